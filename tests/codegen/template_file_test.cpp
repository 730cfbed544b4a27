// The template file: reading every version, writing the newest, and the
// files that are refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codegen/vantorique_template.h"
#include "support/external_program.h"
#include "tests/codegen/codegen_test_support.h"

namespace vtq {
namespace {

using test::ErrorText;
using test::TemplateBytes;

// Opens in binary mode so that line breaks and a leading mark reach the byte comparisons
// unchanged. A path that cannot be opened gives an empty string and no error, so a caller must
// check the size where an empty result could pass for a match.
std::string ReadFile(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const std::string kGolden = std::string(VTQ_SOURCE_DIR) + "/tests/codegen/data/golden_v6.vqsct";

// The lines of a template file of Version up to the parameter count, each
// field holding its own name, so that a test sees which line went where.
std::vector<std::u16string> Head(int Version) {
  // The version sits at index 3 and, from version 3 on, the style identifier at index 5. Tests
  // below patch lines by these positions, so a line added here moves them.
  std::vector<std::u16string> l = {u"Vantorique Source Code Template", u"any", u"any",
                                   Utf8ToUtf16(std::to_string(Version)), u"Lang"};
  // Two lines that old files carry and the loader has to pass over; they put the style identifier
  // at index 7 instead of 5.
  if (Version <= 2) l.insert(l.end(), {u"skipped 1", u"skipped 2"});
  l.insert(l.end(), {u"perl", u"Scheme", u"Comment", u"CommentStart", u"CommentStop"});
  // Old files have two filler lines where newer ones have three XML comment texts. A loader that
  // took the wrong number would shift each later field by one, which the field names used as
  // values bring to light.
  if (Version <= 2)
    l.insert(l.end(), {u"skipped 3", u"skipped 4"});
  else
    l.insert(l.end(), {u"XMLBegin", u"XMLLine", u"XMLEnd"});
  l.insert(l.end(), {u"Author", u"Email", u"Web", u"DotAllOn", u"CaselessOn", u"MultiLineOn", u"FreeSpacingOn",
                     u"DotAllOff", u"CaselessOff", u"MultiLineOff", u"FreeSpacingOff"});
  // Version 3 adds twelve option texts and six line break texts, 18 lines in one run.
  if (Version >= 3) {
    l.insert(l.end(), {u"ExplicitCaptureOn", u"NamedDuplicateOn", u"UnGreedyOn", u"SkipZeroLengthOn",
                       u"SplitCaptureOn", u"SplitEmptyOn", u"ExplicitCaptureOff", u"NamedDuplicateOff",
                       u"UnGreedyOff", u"SkipZeroLengthOff", u"SplitCaptureOff", u"SplitEmptyOff"});
    for (int i = 0; i < 6; ++i) l.push_back(u"LineBreak" + Utf8ToUtf16(std::to_string(i)));
  }
  if (Version >= 4)
    for (int i = 0; i < 7; ++i) l.push_back(u"Flavor" + Utf8ToUtf16(std::to_string(i)));
  // The last two lines end up in OptListBlank ("none") and OptListBreak ("1" reads as true).
  l.insert(l.end(), {u"(", u")", u", ", u"none", u"1"});
  // Eight more lines stand before the parameter count in version 1 alone. If they were not
  // skipped, "extra" would be read as the count.
  if (Version == 1)
    for (int i = 0; i < 8; ++i) l.push_back(u"extra");
  return l;
}

// Head with two parameters and one function using the second.
std::vector<std::u16string> Whole(int Version) {
  std::vector<std::u16string> l = Head(Version);
  // After the name "Match" come three purpose flags, four parameter indexes, the flags Modifiers,
  // AnchorBegin and AnchorEnd, the number of code lines and the code itself. Flags 1, 0, 1 give
  // Purposes 1 + 4 = 5, and index 1 means parameter "B".
  l.insert(l.end(), {u"2", u"a", u"A default", u"B", u"B default", u"1", u"Match", u"1", u"0", u"1", u"1", u"-1",
                     u"-1", u"-1", u"1", u"0", u"1", u"2", u"x = %REGEX%;", u"%PARAM1%"});
  return l;
}

// The path is not opened; it is the name that the error messages quote.
std::unique_ptr<TVantoriqueLanguage> Load(const std::vector<std::u16string>& Lines) {
  return TVantoriqueLanguage::LoadFromBytes(TemplateBytes(Lines), u"/t/x.vqsct");
}

// Loads the golden file, spot-checks its fields and then demands identical bytes from SaveToBytes
// and SaveToFile. The golden file must be of the newest version, because saving writes no other.
TEST(TemplateFile, TheGoldenFileIsWrittenBackByteForByte) {
  const std::string bytes = ReadFile(kGolden);
  // Stops here when the file is missing, since ReadFile would return an empty string.
  ASSERT_GT(bytes.size(), 100u);
  auto t = TVantoriqueLanguage::LoadFromFile(Utf8ToUtf16(kGolden));
  EXPECT_EQ(t->Language, u"示例语言 (golden)");
  EXPECT_EQ(t->StringStyle, ssPython);
  EXPECT_EQ(t->LoadedFunctionCount, 4);
  EXPECT_EQ(t->FunctionCount(), 4);
  // Tabs and empty lines inside the code survive, and each line ends in CR LF, the last one too.
  EXPECT_EQ(t->Function(0).Code, u"if re.search(%REGEX%, %PARAM1%%IFMODELIST%, %MODELIST%%ENDIFMODELIST%):\r\n\tpass\r\n\r\n");
  EXPECT_EQ(t->Function(1).Purposes, 2);
  EXPECT_EQ(t->Function(2).Code, u"");
  EXPECT_EQ(t->FlavorChoice[6], u"awk");
  EXPECT_TRUE(t->OptListBreak);
  EXPECT_EQ(t->GetFileTitle(), u"golden_v6");
  EXPECT_EQ(t->SaveToBytes(), bytes);
  // Through a file too, into a folder that does not exist yet.
  test::TOracleFolder folder;
  const std::u16string path = Utf8ToUtf16(folder.Path + "/new/sub/g.vqsct");
  // SaveToFile creates the missing folders "new" and "new/sub" and then takes the path over as the
  // template's FileName.
  t->SaveToFile(path);
  EXPECT_EQ(t->FileName, path);
  EXPECT_EQ(ReadFile(folder.Path + "/new/sub/g.vqsct"), bytes);
}

// Runs one set of fields through each version's layout. Texts that a version lacks must come out
// empty, and the fields after the gap must still hold their own names, which shows that no line
// was taken for its neighbour.
TEST(TemplateFile, OlderVersionsLoadAndAreWrittenAsTheNewest) {
  for (int version : {1, 2, 3, 4, 5, 6}) {
    SCOPED_TRACE(version);
    auto t = Load(Whole(version));
    EXPECT_EQ(t->Language, u"Lang");
    EXPECT_EQ(t->StringStyle, ssPerl);
    EXPECT_EQ(t->SchemeFile, u"Scheme");
    EXPECT_EQ(t->CommentStop, u"CommentStop");
    EXPECT_EQ(t->CommentXMLLine, version <= 2 ? u"" : u"XMLLine");
    EXPECT_EQ(t->AuthorWeb, u"Web");
    EXPECT_EQ(t->FreeSpacingOff, u"FreeSpacingOff");
    EXPECT_EQ(t->ExplicitCaptureOn, version <= 2 ? u"" : u"ExplicitCaptureOn");
    EXPECT_EQ(t->SplitEmptyOff, version <= 2 ? u"" : u"SplitEmptyOff");
    EXPECT_EQ(t->LineBreak[5], version <= 2 ? u"" : u"LineBreak5");
    // The flavor texts start with version 4, one version later than the XML and option texts,
    // hence 3 as the limit here and 2 above.
    for (const std::u16string& text : t->FlavorChoice) EXPECT_EQ(text.empty(), version <= 3);
    EXPECT_EQ(t->OptListBlank, u"none");
    EXPECT_TRUE(t->OptListBreak);
    ASSERT_EQ(t->Params.size(), 2u);
    EXPECT_EQ(t->Params[1].first, u"B");
    EXPECT_EQ(t->Params[1].second->DefaultValue, u"B default");
    ASSERT_EQ(t->FunctionCount(), 1);
    const TVantoriqueFunction& f = t->Function(0);
    EXPECT_EQ(t->Functions[0].first, u"Match");
    // Bit 0 and bit 2 from the flags 1, 0, 1.
    EXPECT_EQ(f.Purposes, 5);
    EXPECT_EQ(f.Param[0], 1);
    EXPECT_EQ(f.Param[1], -1);
    EXPECT_TRUE(f.Modifiers);
    EXPECT_FALSE(f.AnchorBegin);
    EXPECT_TRUE(f.AnchorEnd);
    EXPECT_EQ(f.Code, u"x = %REGEX%;\r\n%PARAM1%\r\n");

    // Written as version 6 with the same values.
    const std::string bytes = t->SaveToBytes();
    // Loading the saved bytes and saving once more must give the same bytes, so the upgrade to
    // version 6 settles after one step.
    auto again = TVantoriqueLanguage::LoadFromBytes(bytes, u"/t/y.vqsct");
    EXPECT_EQ(TemplateFileLines(bytes)[3], u"6");
    EXPECT_EQ(again->SaveToBytes(), bytes);
    EXPECT_EQ(again->ExplicitCaptureOn, t->ExplicitCaptureOn);
    EXPECT_EQ(again->FlavorChoice[0], t->FlavorChoice[0]);
    EXPECT_EQ(again->Function(0).Code, f.Code);
  }
}

// Whichever line break the file uses, and with or without the mark at its start, the code in
// memory has CR LF.
TEST(TemplateFile, LineBreaksAndTheMarkMayVary) {
  for (const char16_t* lineBreak : {u"\r\n", u"\n", u"\r"})
    for (bool mark : {true, false}) {
      auto t = TVantoriqueLanguage::LoadFromBytes(TemplateBytes(Whole(6), lineBreak, mark), u"x");
      EXPECT_EQ(t->Function(0).Code, u"x = %REGEX%;\r\n%PARAM1%\r\n");
    }
}

TEST(TemplateFile, FilesThatAreNoTemplates) {
  const std::string invalid = "/t/x.vqsct is not a valid Vantorique Source Code Template";
  // "6x" is refused as well, so the whole line has to be a number and not merely begin with one.
  for (const char16_t* version : {u"0", u"-1", u"abc", u"", u"6x"}) {
    std::vector<std::u16string> lines = Whole(6);
    lines[3] = version;
    EXPECT_EQ(ErrorText([&] { Load(lines); }), invalid) << Utf16ToUtf8(version);
  }
  std::vector<std::u16string> newer = Whole(6);
  newer[3] = u"7";
  // A newer version gets a message of its own, so that the user can tell it from a damaged file.
  EXPECT_EQ(ErrorText([&] { Load(newer); }), "/t/x.vqsct was created with a more recent version of Vantorique");
  std::vector<std::u16string> head = Whole(6);
  // One letter in the other case is enough to refuse the first line.
  head[0] = u"vantorique Source Code Template";
  EXPECT_EQ(ErrorText([&] { Load(head); }), invalid);

  // Unknown style identifiers (they compare with case).
  std::vector<std::u16string> style = Whole(6);
  style[5] = u"Perl";
  EXPECT_NE(ErrorText([&] { Load(style); }), "");

  // Every shorter file fails.
  const std::vector<std::u16string> whole = Whole(6);
  // The cuts run from no line at all to a file that lacks just its last code line. That last one
  // fails because the function still announces two lines of code.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::vector<std::u16string> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(ErrorText([&] { Load(cut); }), "") << n;
  }
  // Counts that are no numbers, and counts far beyond the file.
  for (size_t line : {Head(6).size(), Head(6).size() + 5, whole.size() - 3}) {
    for (const char16_t* count : {u"x", u"999999999"}) {
      std::vector<std::u16string> lines = whole;
      lines[line] = count;
      EXPECT_EQ(ErrorText([&] { Load(lines); }), invalid) << line;
    }
  }
  // Two parameters whose names differ only in case.
  std::vector<std::u16string> twice = whole;
  // Index 3 after the head is the name "B"; as "A" it collides with the first parameter "a".
  twice[Head(6).size() + 3] = u"A";
  EXPECT_EQ(ErrorText([&] { Load(twice); }), invalid);
  EXPECT_NE(ErrorText([] { TVantoriqueLanguage::LoadFromFile(u"/nonexistent/x.vqsct"); }), "");
  // A huge file is not read at all.
  test::TOracleFolder folder;
  folder.Write("big.vqsct", TemplateBytes(whole));
  // The file still begins with a whole template and is stretched to 17 MiB, so the size limit must
  // lie below that.
  std::filesystem::resize_file(folder.Path + "/big.vqsct", 17u << 20);
  const std::u16string big = Utf8ToUtf16(folder.Path + "/big.vqsct");
  EXPECT_EQ(ErrorText([&] { TVantoriqueLanguage::LoadFromFile(big); }),
            Utf16ToUtf8(big) + " is not a valid Vantorique Source Code Template");
}

TEST(TemplateFile, FunctionRecords) {
  std::vector<std::u16string> lines = Head(6);
  // With two parameters the valid indexes are 0 and 1. The first record's "x", "2" and "-7"
  // therefore all become -1, while "1" is kept.
  lines.insert(lines.end(), {u"2",  u"p0", u"",   u"p1", u"", u"3",
                             // purposes all "0", an index "x", one beyond the parameters
                             u"None", u"0", u"0", u"0", u"x", u"2", u"1", u"-7", u"0", u"0", u"0", u"0",
                             // code ending in an empty line
                             u"Code", u"1", u"1", u"0", u"0", u"-1", u"-1", u"-1", u"0", u"0", u"0", u"2", u"a", u"",
                             // a negative line count reads no code
                             u"Neg", u"1", u"1", u"1", u"-1", u"-1", u"-1", u"-1", u"0", u"0", u"0", u"-3"});
  auto t = Load(lines);
  const TVantoriqueFunction& none = t->Function(0);
  EXPECT_EQ(none.Purposes, 0);
  EXPECT_EQ(none.Param[0], -1);
  EXPECT_EQ(none.Param[1], -1);
  EXPECT_EQ(none.Param[2], 1);
  EXPECT_EQ(none.Param[3], -1);
  // The empty line counts as the second of the two, so it adds a CR LF of its own.
  EXPECT_EQ(t->Function(1).Code, u"a\r\n\r\n");
  EXPECT_EQ(t->Function(2).Code, u"");

  std::vector<std::u16string> saved;
  none.SaveToList(saved);
  // A function without a purpose is written with all three flags set, so it comes back with
  // Purposes 7 and not 0. The list starts with the flags because SaveToList leaves out the name.
  EXPECT_EQ(saved, (std::vector<std::u16string>{u"1", u"1", u"1", u"-1", u"-1", u"1", u"-1", u"0", u"0", u"0", u"0"}));
  saved.clear();
  t->Function(1).SaveToList(saved);
  // The final CR LF ends the second line and does not begin a third, so the count stays at 2 over
  // a round trip.
  EXPECT_EQ(std::vector<std::u16string>(saved.end() - 3, saved.end()), (std::vector<std::u16string>{u"2", u"a", u""}));
  auto again = TVantoriqueLanguage::LoadFromBytes(t->SaveToBytes(), u"y");
  EXPECT_EQ(again->Function(1).Code, u"a\r\n\r\n");
  EXPECT_EQ(again->Function(0).Purposes, 7);
}

TEST(TemplateFile, IndexesFollowTheNamesWhenTheFileListsThemInAnotherOrder) {
  std::vector<std::u16string> lines = Head(6);
  // File positions are zeta 0, Alpha 1, mid 2; sorted in memory they are Alpha 0, mid 1, zeta 2.
  // The function's 0, 1, 2 must be translated to 2, 0, 1, or its code would use the wrong values.
  lines.insert(lines.end(), {u"3", u"zeta", u"z", u"Alpha", u"a", u"mid", u"m", u"1", u"F", u"1", u"1", u"1", u"0",
                             u"1", u"2", u"3", u"0", u"0", u"0", u"0"});
  auto t = Load(lines);
  ASSERT_EQ(t->Params.size(), 3u);
  EXPECT_EQ(t->Params[0].first, u"Alpha");
  EXPECT_EQ(t->Params[2].first, u"zeta");
  EXPECT_EQ(t->Params[2].second->DefaultValue, u"z");
  const TVantoriqueFunction& f = t->Function(0);
  EXPECT_EQ(f.Param[0], 2);   // zeta
  EXPECT_EQ(f.Param[1], 0);   // Alpha
  EXPECT_EQ(f.Param[2], 1);   // mid
  EXPECT_EQ(f.Param[3], -1);  // 3 is beyond the list
}

// Parameters are kept sorted by name and functions refer to them by index, so adding or deleting
// one has to renumber the indexes in all functions of the template.
TEST(TemplateModel, AddParamAndDeleteUnusedParams) {
  TVantoriqueLanguage t;
  // Built without a template; AddFunction sets the back pointer. The reference f is used after g
  // is added, so it must stay valid when the list grows.
  TVantoriqueFunction& f = t.AddFunction(u"f", std::make_unique<TVantoriqueFunction>(nullptr));
  TVantoriqueFunction& g = t.AddFunction(u"g", std::make_unique<TVantoriqueFunction>(nullptr));
  EXPECT_EQ(f.Template, &t);
  f.Param[0] = t.AddParam(u"beta");
  f.Param[1] = t.AddParam(u"delta");
  // A name that differs only in case returns the existing index and adds nothing.
  EXPECT_EQ(t.AddParam(u"BETA"), 0);
  EXPECT_EQ(t.Params.size(), 2u);
  // A new name before both moves the indexes at or above it.
  g.Param[3] = t.AddParam(u"Alpha");
  EXPECT_EQ(g.Param[3], 0);
  // "Alpha" takes index 0, which moves beta from 0 to 1 and delta from 1 to 2.
  EXPECT_EQ(f.Param[0], 1);
  EXPECT_EQ(f.Param[1], 2);
  // "gamma" sorts last, after delta at 2, so no index in use changes.
  g.Param[0] = t.AddParam(u"gamma");
  EXPECT_EQ(g.Param[0], 3);
  EXPECT_EQ(f.Param[1], 2);
  t.AddParam(u"omega");  // 4, unused
  t.AddParam(u"chi");    // 2, unused: delta 3, gamma 4, omega 5
  EXPECT_EQ(f.Param[1], 3);
  f.Param[0] = -1;  // beta unused now
  // Of Alpha, beta, chi, delta, gamma and omega, three are referred to by no function. Without
  // beta, chi and omega, delta drops from 3 to 1 and gamma from 4 to 2, while -1 must stay -1.
  t.DeleteUnusedParams();
  std::vector<std::u16string> names;
  for (const auto& p : t.Params) names.push_back(p.first);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"delta", u"gamma"}));
  EXPECT_EQ(g.Param[3], 0);
  EXPECT_EQ(f.Param[1], 1);
  EXPECT_EQ(g.Param[0], 2);
  EXPECT_EQ(f.Param[0], -1);
}

// A new function starts with all three purposes and no parameters, and a clone carries over the
// template pointer and the changed fields.
TEST(TemplateModel, CloneAndBlankFunctions) {
  TVantoriqueLanguage t;
  TVantoriqueFunction blank(&t);
  EXPECT_EQ(blank.Purposes, 7);
  EXPECT_EQ(blank.Param[2], -1);
  blank.Purposes = 2;
  // The template has no parameters at all, so this also shows that Clone copies an index without
  // checking it.
  blank.Param[1] = 4;
  blank.AnchorEnd = true;
  blank.Code = u"c\r\n";
  auto copy = blank.Clone();
  EXPECT_EQ(copy->Template, &t);
  EXPECT_EQ(copy->Purposes, 2);
  EXPECT_EQ(copy->Param[1], 4);
  EXPECT_TRUE(copy->AnchorEnd);
  EXPECT_EQ(copy->Code, u"c\r\n");
  // Only the regex tree's placeholders, in any case.
  for (const auto& [code, uses] : std::vector<std::pair<std::u16string, bool>>{{u"%RegexTreeString%", true},
                                                                              {u"%regextreecommentxml%", true},
                                                                              {u"%REPLACETREECOMMENT%", false},
                                                                              {u"%REGEXTREE%", false}}) {
    blank.Code = code;
    EXPECT_EQ(blank.UsesRegexTree(), uses) << Utf16ToUtf8(code);
  }
}

}  // namespace
}  // namespace vtq
