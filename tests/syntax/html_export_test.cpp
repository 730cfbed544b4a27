// The HTML export of coloured text: the page, its CSS rules and classes,
// escaping, links and indentation, and Python's html.parser reading it back.
#include "syntax/html_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export_test_util.h"
#include "platform/utf.h"
#include "support/external_program.h"

namespace vtq::test {
namespace {

// A colourer whose display names give classes, and one entry whose name gives none.
struct THtmlFixture {
  TFixedColorsParser Parser;
  THtmlFixture() {
    // The order of the Add calls fixes the colour indexes that the runs use, 0 to 3. The pages
    // expect a class name to be the letters and digits of the display name in lower case, so
    // "Key-Word (1)" gives "keyword1". A name with neither falls back to "syntax" and its index,
    // here "syntax2".
    Parser.Add(u"Plain text");
    Parser.Add(u"Key-Word (1)", clRed, clDefault, fsBold | fsStrikeOut);
    Parser.Add(u"——", clDefault, clRed, fsItalic | fsUnderline);
    Parser.Add(u"System", clWindowText, clWindow);
  }

  // The page of a text in an encoding with its runs (character index, colour).
  std::string Page(const std::u16string& S, const TRunList& Runs, EncodingId Text = encUtf16le,
                   EncodingId Page = encUtf8, const std::u16string& Title = u"T") {
    // The runs come in as character indexes, and MakeRunText turns them into offsets in the
    // encoded text, which is what AddSyntax takes.
    const TRunText t = MakeRunText(S, Text, Runs);
    TSyntaxDataStatic data;
    for (const TSyntax& run : t.Runs) data.AddSyntax(run.ColorIndex, run.Start);
    std::unique_ptr<TKVEditorFile> page = Exporter.MakePage(*t.Text, data, Parser, Title, Page);
    EXPECT_EQ(page->Encoding, Page);
    // The bytes are returned undecoded, so a page in UTF-16 or a code page has to be compared in
    // that encoding.
    const TBytes bytes = page->GetBytes(0, page->Size);
    return std::string(bytes.begin(), bytes.end());
  }

  // Shared by all pages of one fixture: an OnIndent or OnLink handler stays in force for every
  // later Page call.
  TKVSyntaxToHTMLExport Exporter;
};

constexpr char kHead[] =
    "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><TITLE>T</TITLE>"
    "<STYLE TYPE=\"text/css\">\r\n<!--\r\n";

TEST(HtmlExport, Golden) {
  THtmlFixture f;
  std::string out;
  out += GoldenLines("empty", f.Page(u"", {{0, 0}}));
  out += GoldenLines("runs", f.Page(u"plain a<b&c>\r\nkey\tword\u2028—x", {{0, 0}, {6, 1}, {13, 2}, {20, 3}, {22, 1}}));
  // Set only now, so that the first two golden pages are made without handlers.
  f.Exporter.OnIndent = [](int32_t) { return 2; };
  f.Exporter.OnLink = [](const TSyntax& Run, int32_t, std::u16string& Link) {
    // For other colours Link is left as it came, and such a run becomes a plain SPAN.
    if (Run.ColorIndex == 1) Link = u"file:///a b/\"x\"<y>&z.txt";
  };
  out += GoldenLines("links and indent", f.Page(u"file.txt\nline\r\nnext", {{0, 1}, {8, 0}}, encWin1252,
                                                encWin1252, u"<Results> & \"more\""));
  ExpectGolden("html_golden.tsv", out);
}

TEST(HtmlExport, EmptyTextGivesTheOneLinePage) {
  THtmlFixture f;
  EXPECT_EQ(f.Page(u"", {{0, 0}}, encUtf16le, encWin1252),
            "<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"><TITLE>T"
            "</TITLE></HEAD><BODY></BODY></HTML>");
}

TEST(HtmlExport, RulesAndClasses) {
  THtmlFixture f;
  // Rules follow the first use of a colour, 0, 2, 1, 3, 9, and the second run of colour 2 adds
  // none. Colour 9 has no entry and no name, yet it still gets a class and an empty rule. The rule
  // of "system" is empty too, since both of its colours are system colours.
  const std::string page = f.Page(u"abcdefgh", {{0, 0}, {1, 2}, {2, 1}, {3, 1}, {4, 3}, {5, 2}, {6, 9}});
  // sizeof counts the closing null of the literal, hence the -1 here and below.
  EXPECT_EQ(page.substr(0, sizeof kHead - 1), kHead);
  const std::string rules = page.substr(sizeof kHead - 1, page.find("-->") - (sizeof kHead - 1));
  EXPECT_EQ(rules,
            ".plaintext { }\r\n"
            ".syntax2 { background-color: #FF0000; font-style: italic; text-decoration: underline; }\r\n"
            ".keyword1 { color: #FF0000; font-weight: bold; }\r\n"
            ".system { }\r\n"
            ".syntax9 { }\r\n");
  // One element per run, also where two runs share a class.
  EXPECT_NE(page.find("<SPAN CLASS=\"keyword1\">c</SPAN><SPAN CLASS=\"keyword1\">d</SPAN>"), std::string::npos)
      << page;
  EXPECT_TRUE(page.ends_with("<SPAN CLASS=\"syntax9\">gh</SPAN></PRE></BODY></HTML>")) << page;
}

TEST(HtmlExport, CssRules) {
  TSyntaxColor background, plain, all;
  background.BGColor = clRed;
  EXPECT_EQ(TKVSyntaxToHTMLExport::CssRule(u"syntax2", background), u".syntax2 { background-color: #FF0000; }");
  EXPECT_EQ(TKVSyntaxToHTMLExport::CssRule(u"x", plain), u".x { }");
  // A TColor keeps red in its lowest byte, so 0x563412 is red 12, green 34, blue 56 and is written
  // as #123456.
  all.FGColor = 0x563412;
  all.BGColor = clWindow;  // system colours are left out, and so is strike-out
  all.Style = fsBold | fsItalic | fsUnderline | fsStrikeOut;
  EXPECT_EQ(TKVSyntaxToHTMLExport::CssRule(u"y", all),
            u".y { color: #123456; font-weight: bold; font-style: italic; text-decoration: underline; }");
}

TEST(HtmlExport, TextIsEscapedAndLineBreaksIndented) {
  THtmlFixture f;
  EXPECT_NE(f.Page(u"a<b&c", {{0, 0}}).find(">a&lt;b&amp;c</SPAN>"), std::string::npos);
  const std::u16string text = u"a\r\nb\nc\u0085d\u2029e";
  EXPECT_NE(f.Page(text, {{0, 0}}).find(">a\r\nb\nc\u0085d\u2029e<"), std::string::npos);
  std::vector<int32_t> asked;
  f.Exporter.OnIndent = [&](int32_t Position) {
    asked.push_back(Position);
    // The position is stored before the size is tested, so the second question gets 0 and the
    // others get 4. This shows that each break is asked about separately. CR and LF count as two:
    // the first answer puts four blanks between them, the second puts none after the LF.
    return asked.size() == 2 ? 0 : 4;
  };
  const std::string indented = f.Page(text, {{0, 0}});
  EXPECT_NE(indented.find(">a\r    \nb\n    c\u0085    d\u2029    e<"), std::string::npos) << indented;
  EXPECT_EQ(asked, (std::vector<int32_t>{4, 6, 10, 14, 18}));  // UTF-16 offsets after each break
}

TEST(HtmlExport, LinksAndTitleAreEscaped) {
  THtmlFixture f;
  std::vector<std::pair<int32_t, int32_t>> asked;
  f.Exporter.OnLink = [&](const TSyntax& Run, int32_t End, std::u16string& Link) {
    // The handler receives the start and end of the run as byte offsets, so each of the two UTF-16
    // letters spans two.
    asked.push_back({Run.Start, End});
    if (Run.ColorIndex == 1) Link = u"file:///x\"><script>&";
  };
  const std::string page = f.Page(u"ab", {{0, 1}, {1, 0}}, encUtf16le, encUtf8, u"a<b>&\"");
  EXPECT_NE(page.find("<A HREF=\"file:///x&quot;&gt;&lt;script&gt;&amp;\" CLASS=\"keyword1\">a</A>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<SPAN CLASS=\"plaintext\">b</SPAN>"), std::string::npos);
  // The quote stays as it is in the title, whereas inside the HREF attribute it would end the
  // value and so becomes &quot;.
  EXPECT_NE(page.find("<TITLE>a&lt;b&gt;&amp;\"</TITLE>"), std::string::npos) << page;
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {2, 4}}));
}

TEST(HtmlExport, ExecuteSavesThePage) {
  THtmlFixture f;
  TOracleFolder folder;
  const TRunText t = MakeRunText(u"x", encUtf16le);
  TSyntaxDataStatic data;
  data.AddSyntax(0, 0);
  const std::string path = folder.Path + "/page.html";
  f.Exporter.Execute(*t.Text, data, f.Parser, Utf8ToUtf16(path), u"T", encBytes);
  std::stringstream saved;
  // Read in binary mode, because the page is UTF-16 and a translated line end would shift the code
  // units after it.
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  // Encoding 0: the source's own, here UTF-16LE.
  const std::string page =
      Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(saved.str().data()), saved.str().size() / 2));
  EXPECT_TRUE(page.starts_with("<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-16LE\">"))
      << page;
  // The folder "no" does not exist, so the file cannot be created and Execute has to raise.
  EXPECT_THROW(f.Exporter.Execute(*t.Text, data, f.Parser, Utf8ToUtf16(folder.Path + "/no/page.html"), u"T", 0),
               Exception);
}

// Python's html.parser reads each page back: the text of the PRE element is
// the source text, and every class has one rule.
TEST(HtmlExport, HtmlParserReadsThePageBack) {
  if (!HasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  THtmlFixture f;
  TOracleFolder folder;
  const struct {
    std::u16string Text;
    TRunList Runs;
    EncodingId Encoding;
    const char* Charset;
    // In the order of first use and without repeats: the second case has two runs of colour 1 but
    // lists "keyword1" once.
    std::vector<std::string> Classes;
  } cases[] = {
      {u"plain a<b&c>\r\nkey\tword\u2028—x", {{0, 0}, {6, 1}, {13, 2}, {20, 3}, {22, 1}}, encUtf8, "utf-8",
       {"plaintext", "keyword1", "syntax2", "system"}},
      {u"<<&&>>", {{0, 1}, {2, 1}, {4, 0}}, encWin1252, "cp1252", {"keyword1", "plaintext"}},
      {u"é\r\n", {{0, 2}}, encUtf16le, "utf-16-le", {"syntax2"}},
  };
  const std::string script = std::string(VTQ_SOURCE_DIR) + "/tests/syntax/html_oracle.py";
  // The system's interpreter starts faster than a version manager's shim.
  const std::string python = std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
  for (const auto& c : cases) {
    // The source text is UTF-16 in each case, and only the encoding of the page varies.
    folder.Write("page.html", f.Page(c.Text, c.Runs, encUtf16le, c.Encoding));
    int status = 0;
    // Error output is joined to the result, so that a Python traceback shows up in the failure
    // message.
    const std::string out =
        RunCapture(python + " " + script + " " + folder.Path + "/page.html " + c.Charset + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    std::istringstream lines(out);
    std::string hex, line;
    // The script prints the text as hex on its first line, which keeps line breaks in the text
    // apart from the lines that follow, one class on each.
    std::getline(lines, hex);
    std::string text;
    // Two digits make one byte, so "C3A9" becomes the UTF-8 form of é. A single digit left at the
    // end is ignored.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    EXPECT_EQ(text, Utf16ToUtf8(c.Text));
    std::vector<std::string> classes;
    while (std::getline(lines, line)) classes.push_back(line);
    EXPECT_EQ(classes, c.Classes);
  }
}

}  // namespace
}  // namespace vtq::test
