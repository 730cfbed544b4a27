// The RTF writer: documents of coloured text, their escaping and formatting
// words, the code page and font tables, and unrtf reading them back.
#include "syntax/rtf_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "export_test_util.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "support/external_program.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

// Plain text, red bold, and a blue background in italic, underlined and struck out.
std::vector<std::unique_ptr<TSyntaxColor>> Entries() {
  TFixedColorsParser p;
  p.Add(u"Plain");
  p.Add(u"Red", clRed, clDefault, fsBold);
  p.Add(u"Marked", clDefault, 0xFF0000, fsItalic | fsUnderline | fsStrikeOut);
  // The move has to be written out: a member of a local is not moved on return by itself, and a
  // vector of unique_ptr cannot be copied.
  return std::move(p.Entries);
}

std::string Rtf(const TRunText& T, const std::u16string& Font = u"Courier New", int32_t Size = 10) {
  TKVSyntaxRTFWriter w(*T.Text, Entries(), T.Runs, Font, Size);
  return w.Bytes();
}

size_t Count(const std::string& Text, const std::string& Part) {
  size_t n = 0;
  // Matches are counted without overlap, since the search resumes after the whole part: "aa"
  // occurs twice in "aaaa". Part must not be empty, or the position would never advance.
  for (size_t i = 0; (i = Text.find(Part, i)) != std::string::npos; i += Part.size()) ++n;
  return n;
}

struct TRtfCase {
  const char* Name;
  std::u16string Text;
  EncodingId Encoding;
  TRunList Runs;
  std::u16string Font = u"Courier New";
};

// Built once and shared by the golden test and the unrtf test. A new case therefore needs an entry
// in the golden file and must also survive the comparison with unrtf.
const std::vector<TRtfCase>& Cases() {
  static const std::vector<TRtfCase> cases = {
      {"empty", u"", encUtf16le, {{0, 0}}},
      {"utf16 runs", u"a\tb é\uFFFD\U0001F600 x\\{y}\r\n\n\r-5 .,\f\x01\x0b\x1fz", encUtf16le,
       {{0, 0}, {2, 1}, {4, 1}, {6, 2}, {11, 0}, {30, 2}}},
      {"win1252 bytes", u"é, ü\tz-1", encWin1252, {{0, 1}, {3, 0}}},
      {"utf8 text", u"Grüße\t中文", encUtf8, {{0, 0}, {5, 2}}},
      {"dos437", u"x y", encDos437, {{0, 0}}},
      {"font name", u"a", encWin1252, {{0, 0}}, u"Mo{n}o\\é中"},
  };
  return cases;
}

TEST(RtfWriter, Golden) {
  std::string out;
  for (const TRtfCase& c : Cases()) out += GoldenLines(c.Name, Rtf(MakeRunText(c.Text, c.Encoding, c.Runs), c.Font));
  ExpectGolden("rtf_golden.tsv", out);
}

TEST(RtfWriter, EmptyTextWithOnePlainRun) {
  // RTF gives font sizes in half points, so size 10 becomes \fs20. The formatting words of the run
  // are written even though it has no text.
  EXPECT_EQ(Rtf(MakeRunText(u"", encUtf16le)),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang0{\\fonttbl{\\f0\\fnil\\cpg1200 Courier New;}}{\\colortbl;}"
            "\\f0\\fs20\\cf0\\highlight0}");
  // A negative size counts by its absolute value.
  EXPECT_NE(Rtf(MakeRunText(u"", encUtf16le), u"X", -9).find("\\fs18\\"), std::string::npos);
}

TEST(RtfWriter, LineBreaks) {
  const std::string doc = Rtf(MakeRunText(u"a\r\nb\nc\rd\fe", encUtf16le));
  // CR LF, a lone LF and a lone CR give one \line each, and the form feed gives \page instead. The
  // line end after each word also closes it, so no blank is needed before the next letter.
  EXPECT_EQ(Count(doc, "\\line\r\n"), 3u) << doc;
  EXPECT_NE(doc.find("a\\line\r\nb\\line\r\nc\\line\r\nd\\page\r\ne}"), std::string::npos) << doc;
  // A CR at the end of one run and its LF in the next are still one break.
  const std::string split = Rtf(MakeRunText(u"a\r\nb", encUtf16le, {{0, 0}, {2, 1}}));
  // The run boundary lies between the two characters, so the writer has to remember the CR when it
  // starts the second run.
  EXPECT_EQ(Count(split, "\\line"), 1u) << split;
}

TEST(RtfWriter, CharactersAbove127) {
  const std::string doc = Rtf(MakeRunText(u"é\uFFFD\U0001F600é", encUtf16le));
  EXPECT_EQ(Count(doc, "\\uc0"), 1u);
  EXPECT_NE(doc.find("\\highlight0\\uc0\\u233\\u-3\\u-10179\\u-8704\\u233}"), std::string::npos) << doc;
  // Byte mode: the document has the text's own code page.
  const std::string bytes = Rtf(MakeRunText(u"é", encWin1252));
  EXPECT_NE(bytes.find("\\highlight0\\'E9}"), std::string::npos) << bytes;
  EXPECT_EQ(bytes.find("\\uc0"), std::string::npos);
}

TEST(RtfWriter, ASpaceEndsAControlWordOnlyWhereNeeded) {
  const struct {
    std::u16string Text;
    const char* Body;
  } cases[] = {
      {u"\tx", "\\tab x}"},    {u"\t.", "\\tab.}"},    {u"\t-", "\\tab -}"},   {u"\t5", "\\tab 5}"},
      {u"\t ", "\\tab  }"},    {u"é1", "\\u233 1}"},   {u"éa", "\\u233 a}"},   {u"é!", "\\u233!}"},
      {u"a", "\\highlight0 a}"}, {u",", "\\highlight0,}"}, {u"\\{}", "\\highlight0\\\\\\{\\}}"},
  };
  for (const auto& c : cases) {
    const std::string doc = Rtf(MakeRunText(c.Text, encUtf16le));
    EXPECT_TRUE(doc.ends_with(c.Body)) << doc;
  }
}

TEST(RtfWriter, ControlCharactersAreHexEscapes) {
  std::u16string text;
  std::string want = "\\highlight0";
  for (char16_t c = 0; c < 32; ++c) {
    // Tab, LF, form feed and CR have words of their own and are left out here.
    if (c == 9 || c == 10 || c == 12 || c == 13) continue;
    text += c;
    static const char kHex[] = "0123456789ABCDEF";
    // The high four bits give the first digit and the low four the second, so 31 becomes \'1F.
    want += std::string("\\'") + kHex[c >> 4] + kHex[c & 15];
  }
  text += u"\x7F";
  const std::string doc = Rtf(MakeRunText(text, encUtf16le));
  // DEL lies above the control range and is written as the raw byte. No blank follows \highlight0,
  // because the first escape begins with a backslash.
  EXPECT_EQ(doc.substr(doc.find("\\highlight0")), want + "\x7F}");
}

TEST(RtfWriter, RunsOfOneEntryWriteNothingBetweenThem) {
  const std::string doc = Rtf(MakeRunText(u"abcdef", encUtf16le, {{0, 1}, {2, 1}, {4, 0}, {5, 0}}));
  // At the change of entry only what differs is written: the colour and bold are reset, while the
  // highlight, 0 in both, is not repeated.
  EXPECT_NE(doc.find("\\cf1\\highlight0\\b abcd\\cf0\\b0 ef}"), std::string::npos) << doc;
  // The empty entry before the first semicolon is colour 0, the default, so red is number 1.
  // Unused entries of the colour list do not reach the table.
  EXPECT_NE(doc.find("{\\colortbl;\\red255\\green0\\blue0;}"), std::string::npos) << doc;
}

TEST(RtfWriter, StylesAndHighlight) {
  const std::string doc = Rtf(MakeRunText(u"ab", encUtf16le, {{0, 2}, {1, 0}}));
  // The highlight takes its number from the same table as the text colour. Both runs have the
  // default text colour, so \cf0 appears once.
  EXPECT_NE(doc.find("\\cf0\\highlight1\\i\\ul\\strike a\\highlight0\\i0\\ul0\\strike0 b}"), std::string::npos)
      << doc;
  EXPECT_NE(doc.find("{\\colortbl;\\red0\\green0\\blue255;}"), std::string::npos) << doc;
}

TEST(RtfWriter, CodePagesAndFontTables) {
  // UTF-16: the system's ANSI code page, the font names its own code page only.
  const std::string utf16 = Rtf(MakeRunText(u"x", encUtf16le));
  EXPECT_TRUE(utf16.starts_with("{\\rtf1\\ansi\\ansicpg1252\\deff0")) << utf16;
  EXPECT_NE(utf16.find("{\\f0\\fnil\\cpg1200 Courier New;}"), std::string::npos) << utf16;
  EXPECT_EQ(utf16.find("\\fcharset"), std::string::npos);
  // The two DOS code pages have header words of their own, \pc and \pca, which stand in place of
  // \ansi and its code page number.
  EXPECT_TRUE(Rtf(MakeRunText(u"x", encDos437)).starts_with("{\\rtf1\\pc\\deff0"));
  EXPECT_TRUE(Rtf(MakeRunText(u"x", encDos850)).starts_with("{\\rtf1\\pca\\deff0"));
  const std::string mac = Rtf(MakeRunText(u"x", encMacArabic));
  EXPECT_TRUE(mac.starts_with("{\\rtf1\\mac\\ansicpg10004\\deff0")) << mac;
  EXPECT_NE(mac.find("\\fcharset77\\cpg10004 "), std::string::npos) << mac;
  const std::string win1251 = Rtf(MakeRunText(u"ж", encWin1251));
  EXPECT_TRUE(win1251.starts_with("{\\rtf1\\ansi\\ansicpg1251\\deff0")) << win1251;
  EXPECT_NE(win1251.find("\\fcharset204\\cpg1251 "), std::string::npos) << win1251;
  EXPECT_NE(win1251.find("\\'E6}"), std::string::npos) << win1251;
  // Font names cannot break the document.
  const std::string named = Rtf(MakeRunText(u"x", encWin1252), u"A}{\\é中;");
  // Braces and the backslash are escaped, é is its byte in code page 1252, and 中, which that page
  // lacks, becomes a question mark, 3F. Of the two semicolons the first belongs to the name and
  // the second ends the entry.
  EXPECT_NE(named.find("\\cpg1252 A\\}\\{\\\\\\'E9\\'3F;;}}"), std::string::npos) << named;
}

TEST(RtfWriter, FontCharsetsAndCodePagesOfTheCatalogue) {
  const std::pair<int, int> charsets[] = {{8, 238},  {9, 204},  {10, 0},   {11, 161}, {12, 162}, {13, 177},
                                          {14, 178}, {15, 186}, {16, 163}, {17, 222}, {33, 254}, {36, 255},
                                          {100, 128}, {101, 129}, {102, 134}, {103, 136}, {170, 77}, {196, 77},
                                          {1, 0},    {6, 0},    {230, 0},  {231, 0},  {255, 0}};
  for (auto [e, cs] : charsets) EXPECT_EQ(TKVRTFWriter::FontCharset(EncodingId(e)), cs) << e;
  // FontCharset gives 0 both for a real charset 0 and for encodings without one. HasFontCharset
  // tells them apart, and it decides whether the font table carries \fcharset.
  EXPECT_TRUE(TKVRTFWriter::HasFontCharset(encWin1252));
  EXPECT_FALSE(TKVRTFWriter::HasFontCharset(encUtf16le));
  EXPECT_FALSE(TKVRTFWriter::HasFontCharset(encUtf8));
  const std::pair<int, int> codePages[] = {{6, 1200}, {10, 1252}, {33, 437}, {36, 850}, {100, 932},
                                           {170, 10004}, {1, 65001}, {0, 0}, {2, 0}, {255, 0}};
  for (auto [e, cp] : codePages) EXPECT_EQ(EncodingCodePage(e), cp) << e;
}

TEST(RtfWriter, WriterTables) {
  TKVRTFWriter w(encWin1252);
  w.SetFont(u"Arial", encWin1252);
  w.SetFont(u"arial", encWin1252);  // the same font: nothing
  w.SetFont(u"Arial", encUtf16le);
  // A font is identified by its name, in any case, together with its encoding. This call therefore
  // goes back to \f0 and adds no third font.
  w.SetFont(u"ARIAL", encWin1252);  // found again from the end
  w.SetColor(0x123456);
  w.SetColor(0x123456);
  w.SetHighlight(0x123456);
  EXPECT_EQ(w.Header().Fonts.size(), 2u);
  // One is the default entry and the other is 0x123456, which text colour and highlight share.
  EXPECT_EQ(w.Header().Colors.size(), 2u);
  // The body shows what each call wrote: \f0, \f1 and \f0 for the fonts, with nothing for the
  // repeated one, and a single \cf1 for two equal SetColor calls. Red is the low byte, 0x56 = 86.
  EXPECT_EQ(w.Bytes(),
            "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang0{\\fonttbl{\\f0\\fnil\\fcharset0\\cpg1252 Arial;}"
            "{\\f1\\fnil\\cpg1200 Arial;}}{\\colortbl;\\red86\\green52\\blue18;}\\f0\\f1\\f0\\cf1\\highlight1}");
  // Without fonts there is no \deff and no font table.
  TKVRTFWriter bare(encWin1252);
  EXPECT_EQ(bare.Bytes(), "{\\rtf1\\ansi\\ansicpg1252\\deflang0{\\colortbl;}}");
}

TEST(RtfWriter, ABadColourIndexRaises) {
  // The entry list holds indexes 0 to 2, so the second run's 7 points outside it.
  const TRunText t = MakeRunText(u"ab", encUtf16le, {{0, 0}, {1, 7}});
  EXPECT_THROW(Rtf(t), ESyntaxColorsError);
}

TEST(RtfWriter, SavesAndHandsOutTheDocument) {
  TOracleFolder folder;
  const std::string path = folder.Path + "/out.rtf";
  // The temporary stream closes at the end of this statement, so the old file is complete on disk
  // before SaveToFile has to replace it.
  std::ofstream(path) << "old content";
  TKVSyntaxRTFWriter w(*MakeRunText(u"x", encUtf16le).Text, Entries(), {{0, 0}}, u"F", 10);
  w.SaveToFile(Utf8ToUtf16(path));
  std::stringstream saved;
  saved << std::ifstream(path, std::ios::binary).rdbuf();
  EXPECT_EQ(saved.str(), w.Bytes());
  EXPECT_THROW(w.SaveToFile(Utf8ToUtf16(folder.Path + "/missing/out.rtf")), Exception);
  TGlobalMemoryHandle block = w.GetGlobalMemory();
  ASSERT_TRUE(block);
  const std::string bytes = w.Bytes();
  // The block is one byte longer than the document, and the comparison below leaves that last byte
  // out.
  ASSERT_EQ(block->Size(), bytes.size() + 1);
  EXPECT_EQ(std::string(block->Bytes().begin(), block->Bytes().end() - 1), bytes);
}

// unrtf's plain text of each golden document is the source text, except
// where unrtf itself differs: it drops the characters of "\u" words, turns a
// tab into spaces and a line break, and writes "\'hh" bytes as they are.
// Whitespace is compared as single blanks.
std::string Blanked(const std::string& Text) {
  std::string out;
  for (char c : Text) {
    const bool space = c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    if (!space) out += c;
    else if (out.empty() || out.back() != ' ') out += ' ';
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // The loop above can leave one blank at the front, which is cut here. For example, " a\t\n b "
  // becomes "a b".
  return out.empty() || out.front() != ' ' ? out : out.substr(1);
}

TEST(RtfWriter, UnrtfReadsTheTextBack) {
  if (!HasProgram("unrtf")) GTEST_SKIP() << "unrtf is not installed";
  TOracleFolder folder;
  for (const TRtfCase& c : Cases()) {
    const TRunText t = MakeRunText(c.Text, c.Encoding, c.Runs);
    folder.Write("doc.rtf", Rtf(t, c.Font));
    int status = 0;
    // Warnings are discarded, since they are no part of the converted text.
    std::string text = RunCapture("unrtf --text " + folder.Path + "/doc.rtf 2>/dev/null", status);
    ASSERT_EQ(status, 0) << c.Name;
    const size_t rule = text.find("-----------------\n");
    ASSERT_NE(rule, std::string::npos) << text;
    // unrtf prints a header of its own that ends with a rule of dashes, and the text starts on the
    // next line.
    text = text.substr(text.find('\n', rule) + 1);
    // The expected text: a byte-mode document's bytes as they are; from
    // "\u" words nothing; control characters other than whitespace left out.
    std::string want;
    // Other encodings take the second branch, which keeps only ASCII: "Grüße" is expected back as
    // "Gre".
    if (c.Encoding == encWin1252) {
      want = t.Text->GetAnsiText(0, t.Text->Size, encWin1252);
    } else {
      for (char16_t ch : c.Text)
        if ((ch >= 32 && ch < 128) || ch == '\t' || ch == '\r' || ch == '\n' || ch == '\f')
          want += static_cast<char>(ch);
    }
    std::string got;
    // The cast matters where char is signed: bytes from 128 up would be negative, fail the test
    // and lose the accented letters of the byte-mode cases.
    for (char ch : text)
      if (static_cast<unsigned char>(ch) >= 32 || ch == '\t' || ch == '\r' || ch == '\n') got += ch;
    EXPECT_EQ(Blanked(got), Blanked(want)) << c.Name;
  }
}

}  // namespace
}  // namespace vtq::test
