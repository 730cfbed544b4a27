// The exports of the results text: text in several encodings, HTML with links
// to the paths, RTF; fold points as spaces in the text and HTML exports only.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "filesearch/results/brontavel_data.h"
#include "platform/utf.h"
#include "results_fixture.h"
#include "support/external_program.h"
#include "syntax/syntax_colors.h"
#include "syntax/syntax_parser.h"

namespace vtq::test {
namespace {

// A colouring parser with the 24 colour indexes of the results text.
class TResultsTestParser : public TSyntaxParser {
 public:
  // Index i gets the grey 0x010101 * i, so index 10 is 0x0A0A0A and no two indexes share a colour.
  // The source path alone has a non-zero style.
  TResultsTestParser() {
    for (int i = 0; i < rcColorCount; ++i) {
      colors_[i].FGColor = TColor(0x010101 * i);
      colors_[i].Style = i == rcSourcePath ? 1 : 0;
    }
  }
  int32_t GetColorCount() override { return rcColorCount; }
  // The pointer leads into the parser's own array, so it is valid as long as the parser lives.
  // Index is not checked and must lie between 0 and rcColorCount - 1.
  TSyntaxColor* GetSyntaxColors(int32_t Index) override { return &colors_[Index]; }
  std::u16string GetSyntaxColorNames(int32_t) override { return u""; }
  void ApplyColors(const TSyntaxColors&) override {}
  // From and To are widened to the whole text, which reports everything as parsed in one call. No
  // run is set here; the colours in these tests come from the Append calls.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) override {
    From = ATextStart;
    To = ATextEnd;
  }

 private:
  TSyntaxColor colors_[rcColorCount];
};

// Binary mode keeps the CR LF pairs and the byte order mark as they are on disk. A file that
// cannot be opened reads as an empty string, so a missing export shows up as a failed comparison.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The low byte goes first whatever the machine's own order: u'é', 0x00E9, becomes E9 00. No byte
// order mark is added, so callers put FF FE in front.
std::string Utf16Bytes(const std::u16string& Text) {
  std::string out;
  for (char16_t c : Text) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

// The document's text with the spaces of its fold points, as the view
// indents it.
std::u16string IndentedText(TBrontavelData& D) {
  std::u16string out;
  int32_t at = 0;
  // This needs the fold points in ascending order of offset. Each one adds Level spaces just
  // before the character at its offset, and the text between two of them is copied unchanged.
  for (int32_t i = 0; i < D.FoldPointCount; ++i) {
    const auto& f = D.FoldPoints[size_t(i)];
    out += D.GetText(at, f.Offset) + std::u16string(size_t(f.Level), u' ');
    at = f.Offset;
  }
  // The rest after the last fold point; without any fold points this is the whole text.
  return out + D.GetText(at, D.Size);
}

class ResultsExportTest : public ::testing::Test {
 protected:
  // A path line, a count, and a numbered match over three lines.
  void SetUp() override {
    // The name holds characters that the link must percent-encode and others that the shown HTML
    // text must escape, so the two treatments can be told apart.
    d_.Append(u"/data/a b#<x>%.txt", rcSourcePath, &file_);
    d_.Append(u"\r\n", rcPlain, nullptr);
    d_.Append(u"TARGET:   ", rcPlain, nullptr);
    d_.Append(u"/out/a&b.txt", rcTargetPath, &file_);
    d_.Append(u"\r\n", rcPlain, nullptr);
    // The count carries the same object as the paths but another colour. It must not become a
    // link, which shows that the colour decides and not the object.
    d_.Append(u"3 matches", rcTotals, &file_);
    d_.Append(u"\r\n", rcPlain, nullptr);
    d_.AppendLineNumber(3, rcLineNumber, nullptr);
    // The two inner line breaks are what give the document its fold points: "two" and "three" are
    // to stand under "one", behind the number's column.
    d_.AppendLines(u"one\r\ntwo\r\nthree", rcMatch, nullptr, false, true, true);
    d_.EnsureLineBreak();
  }
  std::string Path(const std::string& Name) const { return folder_.Path + "/" + Name; }

  TOracleFolder folder_;
  // Declared before d_, so it is destroyed after the document whose runs were given its address.
  TResultsFileSource file_;
  TBrontavelData d_;
  TResultsTestParser parser_;
};

TEST(ResultsExportKind, FollowsTheExtension) {
  // Case does not matter, and a missing or unknown extension means text. The dot in
  // "/r.htm/results" belongs to a folder and must not count.
  struct TCase {
    const char16_t* Name;
    TResultsExportKind Kind;
  } cases[] = {
      {u"/r/results.HTM", TResultsExportKind::Html}, {u"r.html", TResultsExportKind::Html},
      {u"r.Rtf", TResultsExportKind::Rtf},           {u"r.log", TResultsExportKind::Text},
      {u"/r/results", TResultsExportKind::Text},     {u"/r.htm/results", TResultsExportKind::Text},
      {u"r.txt", TResultsExportKind::Text},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultsExportKindOf(c.Name), c.Kind) << Utf16ToUtf8(c.Name);
}

TEST(ResultsExportLinks, ArePercentEncodedFileUris) {
  // An absolute path gets the file scheme and keeps its slashes; other characters are encoded by
  // their UTF-8 bytes, so ä becomes %C3%A4. A relative path stays relative, and its colon has to
  // be encoded, or "c:" would be read as a scheme.
  struct TCase {
    const char16_t* Path;
    const char16_t* Link;
  } cases[] = {
      {u"/a/b", u"file:///a/b"},
      {u"/a b/c#d%e\"f<g>.txt", u"file:///a%20b/c%23d%25e%22f%3Cg%3E.txt"},
      {u"/数据/ä.txt", u"file:///%E6%95%B0%E6%8D%AE/%C3%A4.txt"},
      {u"sub/b.txt", u"sub/b.txt"},
      {u"c:d.txt", u"c%3Ad.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResultsPathLink(c.Path), c.Link) << Utf16ToUtf8(c.Path);
}

TEST_F(ResultsExportTest, TextShowsTheIndentation) {
  const std::u16string view = IndentedText(d_);
  // This pins the expected text itself, since two texts that both lacked the indentation would
  // also be equal. The number takes ten columns, eight for the right-aligned 3 and two spaces, so
  // the following lines start with ten spaces.
  EXPECT_NE(view.find(u"       3  one\r\n          two\r\n          three\r\n"), std::u16string::npos);
  d_.ExportText(Utf8ToUtf16(Path("r.log")), encUtf8);
  EXPECT_EQ(ReadFile(Path("r.log")), "\xEF\xBB\xBF" + Utf16ToUtf8(view));
  d_.ExportText(Utf8ToUtf16(Path("r1252.txt")), encWin1252);
  EXPECT_EQ(ReadFile(Path("r1252.txt")), Utf16ToUtf8(view));  // ASCII only: the same bytes, no mark
  d_.ExportText(Utf8ToUtf16(Path("r16")), encUtf16le);
  EXPECT_EQ(ReadFile(Path("r16")), "\xFF\xFE" + Utf16Bytes(view));
}

TEST_F(ResultsExportTest, TextWithoutFoldPointsIsTheDocument) {
  // Plain Append calls make no fold points, even with a line break inside the text, so nothing is
  // inserted. The é tells the encodings apart: E9 00 in UTF-16, C3 A9 in UTF-8 and E9 in
  // Windows-1252, which has no mark.
  TBrontavelData plain;
  plain.Append(u"/a.txt", rcSourcePath, nullptr);
  plain.Append(u"\r\nline é\r\n", rcPlain, nullptr);
  plain.ExportText(Utf8ToUtf16(Path("p16.txt")), encUtf16le);
  EXPECT_EQ(ReadFile(Path("p16.txt")), "\xFF\xFE" + Utf16Bytes(u"/a.txt\r\nline é\r\n"));
  plain.ExportText(Utf8ToUtf16(Path("p8.txt")), encUtf8);
  EXPECT_EQ(ReadFile(Path("p8.txt")), "\xEF\xBB\xBF/a.txt\r\nline \xC3\xA9\r\n");
  plain.ExportText(Utf8ToUtf16(Path("p1252.txt")), encWin1252);
  EXPECT_EQ(ReadFile(Path("p1252.txt")), "/a.txt\r\nline \xE9\r\n");
}

TEST_F(ResultsExportTest, HtmlLinksThePathsAndIndents) {
  d_.ExportHTML(Utf8ToUtf16(Path("r.html")), parser_, encUtf8);
  const std::string page = ReadFile(Path("r.html"));
  EXPECT_NE(page.find("Brontavel \xE7\xBB\x93\xE6\x9E\x9C"), std::string::npos);  // the title
  // In a link a bare # would start the fragment and cut the path short, and a bare % would begin
  // an escape.
  EXPECT_NE(page.find("\"file:///data/a%20b%23%3Cx%3E%25.txt\""), std::string::npos);
  EXPECT_NE(page.find("\"file:///out/a%26b.txt\""), std::string::npos);
  EXPECT_NE(page.find("/data/a b#&lt;x&gt;%.txt"), std::string::npos);  // the shown text, escaped
  // Two links: the paths; the count and the line number are none.
  size_t links = 0;
  for (size_t at = page.find("<A HREF"); at != std::string::npos; at = page.find("<A HREF", at + 1)) ++links;
  EXPECT_EQ(links, 2u);
  // The spaces follow the line break, before the next line's text.
  EXPECT_NE(page.find(">one\r\n          </SPAN><SPAN CLASS=\"syntax1\">two\r\n          </SPAN>"), std::string::npos);
  // A second export starts its fold points from the first again.
  d_.ExportHTML(Utf8ToUtf16(Path("again.html")), parser_, encUtf8);
  EXPECT_EQ(ReadFile(Path("again.html")), page);
}

// A fold point that no line start asks for (the text's very first) does
// not hold up the ones after it.
TEST_F(ResultsExportTest, HtmlPassesOverAFoldPointAtTheStart) {
  TBrontavelData d;
  d.Indent = 4;
  d.StartLine(true, false);
  d.Append(u"a\r\nb", rcPlain, nullptr);
  d.AppendLines(u"\r\nc", rcPlain, nullptr, true, false, false);
  // The fold points lie at offset 0, from StartLine, and at offset 6, before "c"; the break before
  // "b" has none. Without both of them the check below would not test the passing over.
  ASSERT_EQ(d.FoldPointCount, 2);
  d.ExportHTML(Utf8ToUtf16(Path("start.html")), parser_, encUtf8);
  // The page starts with "a" directly, without the four spaces of the first fold point, and the
  // second one's four spaces still follow their line break.
  EXPECT_NE(ReadFile(Path("start.html")).find(">a\r\nb</SPAN><SPAN CLASS=\"syntax0\">\r\n    </SPAN>"), std::string::npos);
}

// Python's HTML parser and URL decoding read the links back: each is the
// path shown, whatever characters its name holds.
TEST_F(ResultsExportTest, PythonReadsTheLinksBackAsThePaths) {
  if (!HasProgram("python3")) GTEST_SKIP() << "python3 missing";
  TBrontavelData d;
  // Left bare, the double quote would end the attribute, and ? or # would move the rest of the
  // name out of the URL's path. The last path is relative, so its scheme must come back empty.
  const std::u16string paths[] = {u"/a b/c#d%e\"f<g>&h'.txt", u"/数据/ä?x=1.txt", u"rel/päth;1.txt"};
  for (const auto& p : paths) {
    d.Append(p, rcSourcePath, nullptr);
    d.Append(u"\r\n", rcPlain, nullptr);
  }
  d.ExportHTML(Utf8ToUtf16(Path("links.html")), parser_, encUtf8);
  // HTMLParser hands over attribute names in lower case, so 'href' also matches the HREF that the
  // export writes. The script prints the scheme and the decoded path, one link to a line.
  folder_.Write("read.py",
                "import sys, html.parser, urllib.parse\n"
                "class P(html.parser.HTMLParser):\n"
                "    def handle_starttag(self, tag, attrs):\n"
                "        for k, v in attrs:\n"
                "            if k == 'href':\n"
                "                u = urllib.parse.urlsplit(v)\n"
                "                p = urllib.parse.unquote(u.path)\n"
                "                print(u.scheme + '|' + p)\n"
                "P().feed(open(sys.argv[1], encoding='utf-8').read())\n");
  int status = 0;
  const std::string out = RunCapture("python3 " + Path("read.py") + " " + Path("links.html"), status);
  // Stops here when the script itself fails, so that its failure is not mistaken for a wrong link.
  ASSERT_EQ(status, 0);
  EXPECT_EQ(out, "file|" + Utf16ToUtf8(paths[0]) + "\nfile|" + Utf16ToUtf8(paths[1]) + "\n|" +
                     Utf16ToUtf8(paths[2]) + "\n");
}

TEST_F(ResultsExportTest, EmptyDocumentGivesAnEmptyPage) {
  TBrontavelData empty;
  empty.ExportHTML(Utf8ToUtf16(Path("e.htm")), parser_, encUtf8);
  const std::string page = ReadFile(Path("e.htm"));
  EXPECT_NE(page.find("<TITLE>Brontavel \xE7\xBB\x93\xE6\x9E\x9C</TITLE></HEAD><BODY></BODY>"), std::string::npos) << page;
  EXPECT_EQ(page.find("<PRE"), std::string::npos) << page;
}

TEST_F(ResultsExportTest, RtfKeepsTheLinesAtTheMargin) {
  d_.ExportRTF(Utf8ToUtf16(Path("r.rtf")), parser_, u"Courier New", 10);
  const std::string rtf = ReadFile(Path("r.rtf"));
  // Searching backwards from position 0 can match at the very start alone, so this is a test for
  // the prefix.
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u);
  // Needed for the next check: if "two" were missing altogether, the search for its indented form
  // would pass for the wrong reason.
  EXPECT_NE(rtf.find("two"), std::string::npos);
  EXPECT_EQ(rtf.find("          two"), std::string::npos);
  EXPECT_EQ(rtf.find("file:"), std::string::npos);
}

TEST_F(ResultsExportTest, AnUnwritableFileRaisesAndLeavesNothing) {
  // The folder "missing" is not created, so the file cannot be opened, and the export has to raise
  // rather than return as if it had written something.
  EXPECT_ANY_THROW(d_.ExportText(Utf8ToUtf16(Path("missing/r.txt")), encUtf8));
  EXPECT_ANY_THROW(d_.ExportHTML(Utf8ToUtf16(Path("missing/r.html")), parser_, encUtf8));
}

}  // namespace
}  // namespace vtq::test
