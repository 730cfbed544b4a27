// Custom colouring schemes: the stored format, loading and the colourer.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "platform/streams.h"
#include "syntax/cscs_parser.h"
#include "syntax_test_util.h"
#include "cscs_test_util.h"

namespace vtq {
namespace {

using test::TSchemeElement;
using test::TSchemeFile;
using test::TSchemeSub;

// Checks that scheme files load or fail as they should and that loaded schemes give the expected
// colours. A TSchemeFile describes a scheme and Lines() writes it in the stored format; tests
// alter single lines of that to provoke errors, and LoadError or ElementsError turns the outcome
// into a text to compare. For colouring, TColouredText runs a loaded parser over a text, and
// Colours() lists one id per character. The name here appears in the message of a failed load.
// Bracket tests at the end colour with BracketPass and then search with FindAt.
const std::u16string kName = u"/schemes/test.kvcscs";

std::u16string LoadError(TCSCSParser& P, std::vector<std::u16string> Lines) {
  // A load that succeeds returns a marker text instead of an empty one, so success and failure can
  // be compared with the same EXPECT_EQ.
  try {
    P.LoadSchemeLines(std::move(Lines), kName);
  } catch (const Exception& E) {
    return E.Message();
  }
  return u"(loaded)";
}

std::u16string ElementsError(TCSCSParser& P, const TSchemeFile& S) {
  // The element records alone, read as the template editor's reader does.
  std::vector<std::u16string> All = S.Lines();
  TSchemeFile Empty = S;
  Empty.Elements.clear();
  // Works only for a scheme without bracket pairs and subschemes: then the last three lines are
  // the counts of elements, brackets and subschemes. In HugeCountsFailWithoutAllocating these
  // stand at 16, 17 and 18, so 19 - 3 = 16 finds the element count.
  const size_t Header = Empty.Lines().size() - 3;  // up to the element count
  TCSCSFile F(std::vector<std::u16string>(All.begin() + Header, All.end()));
  // The header with the version line has been cut off, so the version has to be handed over; it
  // decides how the element records are read.
  F.Version = S.Version;
  try {
    // Calling the reader directly lets its own message through. A load of the whole file replaces
    // that message with the general "not a valid KVCSCS file". SubSyntaxes[0] is the main scheme,
    // which a new parser already has.
    P.ReadElements(F, *P.SubSyntaxes[0]);
  } catch (const Exception& E) {
    return E.Message();
  }
  return u"(read)";
}

TEST(CSCSFile, HeaderChecks) {
  TSchemeFile S;
  S.Version = 1;
  const std::vector<std::u16string> Valid = S.Lines();
  ASSERT_EQ(Valid.size(), 15u);
  {
    // 13 lines are never a scheme file; 14 pass the header check.
    std::vector<std::u16string> L(Valid.begin(), Valid.begin() + 13);
    EXPECT_FALSE(TCSCSFile(L).CheckHeader());
    L.push_back(u"");
    TCSCSFile F(L);
    EXPECT_TRUE(F.CheckHeader());
    EXPECT_EQ(F.Version, 1);
  }
  TCSCSParser P;
  EXPECT_EQ(LoadError(P, Valid), u"(loaded)");
  std::vector<std::u16string> Longer = Valid;
  Longer.push_back(u"");
  EXPECT_EQ(LoadError(P, Longer), u"(loaded)");
  const std::u16string Bad = u"/schemes/test.kvcscs is not a valid KVCSCS file";
  struct Case {
    size_t Line;
    std::u16string Value;
  };
  // The signature must match exactly, in case and without a trailing space. The versions 0 and 6
  // lie just outside the accepted range of 1 to 5.
  for (const Case& C : {Case{0, u"kvcscs"}, Case{0, u"KVCSCS "}, Case{1, u"0"}, Case{1, u"6"}, Case{1, u"x"}}) {
    std::vector<std::u16string> L = Valid;
    L[C.Line] = C.Value;
    EXPECT_EQ(LoadError(P, L), Bad) << Utf16ToUtf8(C.Value);
  }
  EXPECT_EQ(LoadError(P, std::vector<std::u16string>(Valid.begin(), Valid.begin() + 13)), Bad);
  // A missing line after the header, a bad integer.
  EXPECT_EQ(LoadError(P, std::vector<std::u16string>(Valid.begin(), Valid.end() - 1)), Bad);
  std::vector<std::u16string> L = Valid;
  // A number followed by other characters is refused as a whole, not read as 1.
  L[13] = u"1x";
  EXPECT_EQ(LoadError(P, L), Bad);
  // After a failed load the parser colours plain text.
  EXPECT_EQ(P.SubSyntaxes.size(), 1u);
  EXPECT_EQ(P.GetColorCount(), 1);
}

TEST(CSCSFile, HugeCountsFailWithoutAllocating) {
  TCSCSParser P;
  const std::u16string Bad = u"/schemes/test.kvcscs is not a valid KVCSCS file";
  TSchemeFile S;
  S.Comments = {"a"};
  std::vector<std::u16string> Valid = S.Lines();
  // Comment count, element count, bracket count, subscheme count.
  for (size_t Index : {size_t(11), size_t(16), size_t(17), size_t(18)}) {
    // Each round damages one count in a fresh copy, so the error can only come from that count. A
    // list sized from it before the lines are read would need gigabytes; the expected outcome is
    // the ordinary format error.
    std::vector<std::u16string> L = Valid;
    ASSERT_LT(Index, L.size());
    L[Index] = u"2000000000";
    EXPECT_EQ(LoadError(P, L), Bad) << Index;
  }
  // A version-5 regex of more lines than the file has.
  S.Elements = {TSchemeElement{.Regex = "999999999"}};
  EXPECT_EQ(LoadError(P, S.Lines()), Bad);
}

TEST(CSCSFile, FileErrorsPassUnchanged) {
  TCSCSParser P;
  try {
    P.LoadScheme(u"/nonexistent/dir/none.kvcscs");
    FAIL() << "no error";
  } catch (const EFOpenError&) {
  }
  // A real file: UTF-8 with a byte-order mark and mixed line ends.
  const std::string Path = ::testing::TempDir() + "cscs_utf8.kvcscs";
  TSchemeFile S;
  S.Version = 2;
  S.Elements = {TSchemeElement{.Name = "名", .Regex = "x"}};
  std::string Bytes = "\xEF\xBB\xBF";
  int n = 0;
  // Odd lines end in CR LF and even ones in LF, so the reader must accept both within one file.
  for (const auto& Line : S.Lines()) Bytes += Utf16ToUtf8(Line) + (++n % 2 ? "\r\n" : "\n");
  // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
  // before LoadScheme opens the file.
  std::ofstream(Path, std::ios::binary) << Bytes;
  P.LoadScheme(Utf8ToUtf16(Path));
  EXPECT_EQ(P.GetSyntaxColorNames(1), u"名");
  EXPECT_EQ(P.SyntaxName, u"Test scheme");
  EXPECT_EQ(P.FileTypeWeb, u"https://example.org/type");
  DeleteFileName(Utf8ToUtf16(Path));
}

TEST(CSCSFile, VersionMappings) {
  struct Case {
    int Version, Color, Entry;
  };
  // Version 1 to 4 map 0..21 through the old table; version 5 keeps 0..42.
  for (const Case& C : {Case{4, 22, 0}, Case{5, 22, 23}, Case{4, 43, 0}, Case{5, 43, 0}, Case{4, 1, 3},
                        Case{1, 13, 24}, Case{4, -1, 0}, Case{5, 0, 0}, Case{5, 42, 43}}) {
    TSchemeFile S;
    S.Version = C.Version;
    S.Elements = {TSchemeElement{.Regex = "x", .Color = C.Color}};
    TCSCSParser P;
    P.LoadSchemeLines(S.Lines(), kName);
    // A stored colour becomes its mapped index plus one, and 0 stands for no entry. Version 5
    // turns 22 into 23 directly; version 1 first maps 13 to 23 through the old table and then
    // stores 24. Numbers outside the version's range, such as -1, 43 or, before version 5, 22,
    // give 0.
    EXPECT_EQ(P.SubSyntaxes[0]->Elements[0]->ColorIndex, C.Entry) << C.Version << " " << C.Color;
  }
  {
    // The whole table of old colour indexes.
    const int Expected[22] = {0, 2, 6, 7, 8, 9, 10, 12, 13, 17, 19, 11, 26, 23, 31, 32, 14, 25, 21, 18, 33, 34};
    TSchemeFile S;
    S.Version = 3;
    // One element for each old index lets a single load check the whole table.
    for (int k = 0; k < 22; ++k) S.Elements.push_back(TSchemeElement{.Regex = "x", .Color = k});
    TCSCSParser P;
    P.LoadSchemeLines(S.Lines(), kName);
    for (int k = 0; k < 22; ++k) EXPECT_EQ(P.SubSyntaxes[0]->Elements[k]->ColorIndex, Expected[k] ? Expected[k] + 1 : 0) << k;
  }
  // Version 1 has no go-back: its switch 1 names the main scheme.
  TSchemeFile S;
  S.Version = 1;
  S.Elements = {TSchemeElement{.Regex = "x", .Switch = 1}};
  TCSCSParser P;
  P.LoadSchemeLines(S.Lines(), kName);
  // Later versions use 1 for going back and 2 for the main scheme, so the old 1 has to be
  // renumbered while loading. The same scheme as version 2 below keeps its 1.
  EXPECT_EQ(P.SubSyntaxes[0]->Elements[0]->Switch, 2);
  EXPECT_FALSE(P.HasGoBack);
  S.Version = 2;
  P.LoadSchemeLines(S.Lines(), kName);
  EXPECT_EQ(P.SubSyntaxes[0]->Elements[0]->Switch, 1);
  EXPECT_TRUE(P.HasGoBack);
}

TEST(CSCSFile, TextsAndBlocks) {
  TSchemeFile S;
  S.Comments = {"a", "b"};
  TCSCSParser P;
  P.LoadSchemeLines(S.Lines(), kName);
  EXPECT_EQ(P.Comments, u"a\r\nb\r\n");
  EXPECT_EQ(P.Example, u"");
  S.Comments.clear();
  P.LoadSchemeLines(S.Lines(), kName);
  // The parser is used again here, so a load must clear the comments of the one before.
  EXPECT_EQ(P.Comments, u"");

  // A version-5 regex line "3" takes the next three lines; version 4 reads "3".
  for (int Version : {4, 5}) {
    TSchemeFile R;
    R.Version = Version;
    R.Elements = {TSchemeElement{.Regex = "3"}};
    std::vector<std::u16string> L = R.Lines();
    if (Version == 5) {
      const auto At = std::find(L.begin(), L.end(), u"3");
      L.insert(At + 1, {u"a", u"b", u"c"});
    }
    TCSCSParser P5;
    P5.LoadSchemeLines(L, kName);
    test::TColouredText T(P5, u"3a\r\nb\r\nc");
    // The three lines are joined with CR LF, so the version-5 regex matches the 7 characters
    // behind the "3". In version 4 the regex is the digit itself and matches just the first
    // character.
    EXPECT_EQ(T.Colours(), Version == 5 ? "0 1 1 1 1 1 1 1" : "1 0 0 0 0 0 0 0") << Version;
  }
}

TEST(CSCSFile, BracketGroupMessages) {
  const auto El = [](std::string Pairing, std::string Nesting, bool Within = false) {
    return TSchemeElement{.Regex = "(\\()", .OpenGroup = "1", .Pairing = Pairing, .Nesting = Nesting,
                          .Within = Within};
  };
  const std::u16string Message1 =
      u"This scheme element has a bracket pairing group \"paren\" that is always the same.  It has a bracket "
      u"nesting group that differs depending on the text matched by the regular expression.  \r\n\r\nAll brackets "
      u"that have the same pairing group must also have the same nesting group.  If you want to use a fixed "
      u"pairing group for this element, you also need to use a fixed nesting group.  If you want the nesting "
      u"group to change with the regex match, then the pairing group should change with the regex match in the "
      u"same way.";
  const std::u16string Message2 =
      u"Bracket pairing group \"x\" is used with one bracket nesting group in one scheme element.  The same "
      u"bracket pairing group is used with another bracket nesting group in another scheme element.  \r\n\r\nAll "
      u"brackets that have the same pairing group must also have the same nesting group.  Check all scheme "
      u"elements that use \"x\" as the bracket pairing group and make sure they all use the same bracket nesting "
      u"group (or no nesting group at all).";
  const std::u16string Message3 =
      u"Bracket group \"y\" is restricted to pair brackets within 1 subscheme for certain scheme elements but not "
      u"for others.  You have to make the same choice for all elements that use the same group for bracket "
      u"pairing or bracket nesting.";
  struct Case {
    std::vector<TSchemeElement> Elements;
    std::u16string Error;
  };
  // In the second case the first two elements agree and the third breaks the rule, so a repeated
  // group alone is no error. The last case shows the allowed mixture: a pairing group that changes
  // with the match may have a fixed nesting group, while the reverse in the first case is refused.
  const Case Cases[] = {
      {{El("paren", "\\1")}, Message1},
      {{El("x", "n"), El("x", "n"), El("x", "m")}, Message2},
      {{El("y", "", true), El("y", "", false)}, Message3},
      {{El("p", "z", true), El("q", "z", false)}, u"Bracket group \"z\" is restricted to pair brackets within 1 "
                                                   u"subscheme for certain scheme elements but not for others.  You "
                                                   u"have to make the same choice for all elements that use the same "
                                                   u"group for bracket pairing or bracket nesting."},
      {{El("x", "n"), El("$1", "n")}, u"(read)"},
  };
  for (const Case& C : Cases) {
    TSchemeFile S;
    S.Elements = C.Elements;
    TCSCSParser P;
    EXPECT_EQ(ElementsError(P, S), C.Error);
    // The full load gets a parser of its own, so nothing that the partial read left in P can
    // influence it.
    TCSCSParser Q;
    if (C.Error != u"(read)") {
      EXPECT_EQ(LoadError(Q, S.Lines()), kName + u" is not a valid KVCSCS file");
    }
  }
  // An opening group without pairing or nesting text gets a nameless group.
  TSchemeFile S;
  // Two such elements get two separate groups, told apart by a running number, so their brackets
  // do not share a group by accident.
  S.Elements = {El("", ""), El("", "")};
  TCSCSParser P;
  P.LoadSchemeLines(S.Lines(), kName);
  ASSERT_EQ(P.PairingGroups.size(), 2u);
  EXPECT_TRUE(P.PairingGroups.count(u"namelessbracketgroup1"));
  EXPECT_TRUE(P.PairingGroups.count(u"namelessbracketgroup2"));
  EXPECT_TRUE(P.SupportsBrackets);
  EXPECT_TRUE(P.HasRegexBrackets);
  // An empty bracket text.
  TSchemeFile B;
  B.Brackets = {{"(", ""}};
  EXPECT_EQ(LoadError(P, B.Lines()), kName + u" is not a valid KVCSCS file");
  // Called directly, AddBracket shows its own message, which the load above replaced.
  try {
    P.AddBracket(u"(", u"", true, 0);
    FAIL();
  } catch (const ECSCSError& E) {
    EXPECT_EQ(E.Message(), u"Both brackets must be specified");
  }
}

TEST(CSCSFile, ColourIdsAndSubschemes) {
  TSchemeFile S;
  S.Elements = {{.Regex = "a", .Switch = 3}, {.Regex = "b"}};
  S.Subs = {TSchemeSub{.Name = "A", .Elements = {{.Regex = "c", .Switch = 4}, {.Regex = "d"}, {.Regex = "e"}}},
            TSchemeSub{.Name = "B", .Elements = {{.Regex = "f", .Switch = 3}}}};
  TCSCSParser P;
  P.LoadSchemeLines(S.Lines(), kName);  // two toggles that switch into each other
  ASSERT_EQ(P.SubSyntaxes.size(), 3u);
  // Each scheme takes one id for its plain text and one for each element, in file order. The main
  // scheme has 0 to 2, so A starts at 3 with elements 4 to 6, and B starts at 7 with element 8,
  // which makes 9 colours.
  EXPECT_EQ(P.SubSyntaxes[1]->BaseId, 3);
  EXPECT_EQ(P.SubSyntaxes[2]->BaseId, 7);
  EXPECT_EQ(P.GetColorCount(), 9);
  EXPECT_EQ(P.SubSyntaxes[1]->Elements[2]->Id, 6);
  EXPECT_EQ(P.SubSyntaxes[2]->Elements[0]->Id, 8);
  EXPECT_EQ(P.SubSyntaxOfId(7), 2);
  EXPECT_EQ(P.SubSyntaxOfId(6), 1);
  EXPECT_EQ(P.SubSyntaxOfId(-5), 0);
  EXPECT_EQ(P.GetSyntaxColorNames(7), u"纯文本");
  EXPECT_FALSE(P.LineBased);
  test::TColouredText T(P, u"xacfdx");
  // "a" enters A, where "c" is 4 and enters B; there "f" is 8 and returns to A, where "d" is 5.
  // The last "x" matches nothing and gets the plain id of A, 3, while the first got 0 in the main
  // scheme.
  EXPECT_EQ(T.Colours(), "0 1 4 8 5 3");
}

// --- Colouring ---

TCSCSParser& Load(TCSCSParser& P, const TSchemeFile& S) {
  P.LoadSchemeLines(S.Lines(), kName);
  return P;
}

TEST(CSCSColouring, Passes) {
  struct Case {
    const char* What;
    TSchemeFile Scheme;
    std::u16string Text;
    std::string Colours;
  };
  // An empty match has to colour one character, or the pass would stay in place. In the last case
  // the main scheme switches at "x" without using it up; the subscheme's equally empty match then
  // colours "x" with 3 instead of switching back, so "b" gets the subscheme's plain id 2. In the
  // third case a going-back element in the main scheme has nowhere to go and simply colours its
  // match.
  const Case Cases[] = {
      {"empty match without switch colours one character",
       {.Elements = {{.Regex = "(?=b)"}}}, u"abc", "0 1 0"},
      {"nested subscheme colours the whole match",
       {.Elements = {{.Regex = "abc", .Color = 5, .Switch = 2 + 1}},
        .Subs = {TSchemeSub{.Type = 0, .Color = 7}}},
       u"xabcx", "0 2 2 2 0"},
      {"toggle and go back",
       {.Elements = {{.Regex = "\\{", .Switch = 3}, {.Regex = "<", .Switch = 1}},
        .Subs = {TSchemeSub{.Elements = {{.Regex = "\\}", .Switch = 1}}}}},
       u"<a{b}c<", "2 0 1 3 4 0 2"},
      {"to end of line takes CR LF",
       {.Elements = {{.Regex = "ab", .ToEndOfLine = true}}}, u"ab\r\ncd", "1 1 1 1 0 0"},
      {"lone CR",
       {.Elements = {{.Regex = "ab", .ToEndOfLine = true}}}, u"ab\rcd", "1 1 1 0 0"},
      {"empty toggles into each other do not loop",
       {.Elements = {{.Regex = "(?=x)", .Switch = 3}},
        .Subs = {TSchemeSub{.Elements = {{.Regex = "(?=x)", .Switch = 2}}}}},
       u"axb", "0 3 2"},
  };
  for (const Case& C : Cases) {
    TCSCSParser P;
    Load(P, C.Scheme);
    test::TColouredText T(P, C.Text);
    EXPECT_EQ(T.Colours(), C.Colours) << C.What;
  }
}

// Toggling goes on in a loop: long runs of toggles do not grow the stack.
TEST(CSCSColouring, TogglesColourInALoop) {
  TSchemeFile S;
  S.Elements = {{.Regex = "\"", .Color = 1, .Switch = 3}};
  S.Subs = {TSchemeSub{.Name = "String", .Elements = {{.Regex = "\"", .Color = 2, .Switch = 1}}}};
  TCSCSParser P;
  Load(P, S);
  // Far more than a call per toggle could take on the stack.
  constexpr int32_t kToggles = 150000;
  const std::u16string Text = std::u16string(kToggles, u'"') + u"x";
  test::TColouredText T(P, Text);
  // Neighbouring quotes belong to different schemes and alternate between ids 1 and 3, so each is
  // a run of its own, and the final "x" adds one more.
  EXPECT_EQ(T.Data->RunCount(), kToggles + 1);
  int32_t Start = 0;
  EXPECT_EQ(T.Data->GetColorAt(0, Start), 1);
  EXPECT_EQ(T.Data->GetColorAt(2, Start), 3);
  // The number of toggles is even, so the text ends in the main scheme and "x" gets its plain id
  // 0.
  EXPECT_EQ(T.Data->GetColorAt(2 * kToggles, Start), 0);
}

TEST(CSCSColouring, Failures) {
  struct Case {
    TSchemeFile Scheme;
    std::u16string Text;
    std::u16string Error;
  };
  const Case Cases[] = {
      {{.Elements = {{.Regex = "x", .Switch = 3}},
        .Subs = {TSchemeSub{.Type = 0, .Elements = {{.Regex = "x", .Switch = 4}}},
                 TSchemeSub{.Type = 0, .Elements = {{.Regex = "x", .Switch = 3}}}}},
       u"axb", u"Circular nesting of subschemes not allowed"},
      {{.Elements = {{.Regex = "x", .Switch = 3}}, .Subs = {TSchemeSub{.Type = 0, .Elements = {{.Regex = "x", .Switch = 1}}}}},
       u"axb", u"Toggle back subsyntax only allowed in subsyntaxes of type \"toggle\""},
  };
  for (const Case& C : Cases) {
    TCSCSParser P;
    // Both schemes load without complaint. The errors arise during colouring, once an "x" in the
    // text makes the parser take the switch. A nested subscheme colours the matched text itself,
    // so two that enter each other on the same "x" would descend without end.
    Load(P, C.Scheme);
    try {
      test::TColouredText T(P, C.Text);
      ADD_FAILURE() << "no error";
    } catch (const ECSCSError& E) {
      EXPECT_EQ(E.Message(), C.Error);
    }
  }
}

// From 100 MiB on the buffers read files lazily: a scheme that must scan
// from the start reports such a text done without colouring it.
TEST(CSCSColouring, HugeTextsAreColouredOnlyLineByLine) {
  constexpr int32_t kLazy = 104857600;
  TKVEditorDataUnicodeString Text(std::u16string(kLazy / 2, u'a'));
  ASSERT_EQ(Text.Size, kLazy);
  TSchemeFile LineByLine;
  LineByLine.Elements = {{.Regex = "a", .Color = 3}};
  TSchemeFile Scanning = LineByLine;
  Scanning.Subs = {TSchemeSub{.Elements = {{.Regex = "b"}}}};
  // The sizes must go downwards because the text is only ever shortened: one deleted character, 2
  // bytes, takes it below the limit.
  for (int32_t Size : {kLazy, kLazy - 2}) {
    if (Text.Size != Size) Text.Delete(0, Text.Size - Size);
    for (const TSchemeFile* S : {&LineByLine, &Scanning}) {
      TCSCSParser P;
      Load(P, *S);
      EXPECT_EQ(P.LineBased, S == &LineByLine);
      auto D = P.CreateSyntaxData();
      test::ColourPass(P, *D, Text, 0, 20);
      int32_t Start = 0;
      const bool Coloured = S == &LineByLine || Size < kLazy;
      EXPECT_EQ(D->GetColorAt(0, Start), Coloured ? 1 : 0) << Size << (S == &LineByLine ? " line by line" : "");
      if (!Coloured) {
        // The uncoloured text still has to count as parsed to its end, so that it is treated as
        // done.
        EXPECT_EQ(D->ParsedTo(), Size);
      }
    }
  }
}

TEST(CSCSColouring, HostileRegexStopsWithTheMatcherStatus) {
  TSchemeFile S;
  S.Elements = {{.Regex = "(a|aa)+$"}};
  TCSCSParser P;
  Load(P, S);
  // The pattern can split a run of "a" in very many ways: 5 letters in 8 ways, 60 in more than two
  // trillion, and the "b" makes each of them fail at "$". The lower step limit ends the search
  // quickly, and the matcher's refusal arrives as an ECSCSError.
  for (auto& Sub : P.SubSyntaxes) Sub->Matcher->SearchStepBase = 100000;
  std::u16string Text(60, u'a');
  Text += u"b";
  EXPECT_THROW(test::TColouredText T(P, Text), ECSCSError);
}

TEST(CSCSColouring, ClickableElements) {
  TSchemeFile S;
  S.Elements = {{.Regex = "w+", .Action = 4}, {.Regex = "(m)(n)", .Action = 3, .Param1 = "$2", .Param2 = "<$1>"}};
  TCSCSParser P;
  Load(P, S);
  EXPECT_EQ(P.GetSyntaxColors(1)->Cursor, crHandPoint);
  struct Fired {
    TCSCSAction Action;
    int32_t Start, Stop;
    std::u16string S, P1, P2;
  };
  std::vector<Fired> Got;
  P.OnAction = [&](TKVLinearEditor*, TCSCSAction A, int32_t Start, int32_t Stop, const std::u16string& Str,
                   const std::u16string& P1, const std::u16string& P2) { Got.push_back({A, Start, Stop, Str, P1, P2}); };
  test::TColouredText T(P, u"a www mn b");
  // ClickAt receives only a position, so the parser must first be given the data and the text it
  // refers to.
  P.Prepare(T.Data.get(), T.Text.get());
  EXPECT_TRUE(P.ClickAt(nullptr, 2 * 3));
  EXPECT_TRUE(P.ClickAt(nullptr, 2 * 7));
  EXPECT_FALSE(P.ClickAt(nullptr, 0));
  EXPECT_FALSE(P.HintAt(nullptr, 2 * 3));  // no OnHint
  ASSERT_EQ(Got.size(), 2u);
  EXPECT_EQ(Got[0].Action, actOpenBrowser);
  EXPECT_EQ(Got[0].Start, 4);
  EXPECT_EQ(Got[0].Stop, 10);
  // The click hit the middle "w", but the action gets the whole run, bytes 4 to 10. This element
  // has no parameters of its own, so both arrive as the matched text; the second element fills
  // "$2" and "<$1>" from its captures, giving "n" and "<m>".
  EXPECT_EQ(Got[0].S, u"www");
  EXPECT_EQ(Got[0].P1, u"www");
  EXPECT_EQ(Got[0].P2, u"www");
  EXPECT_EQ(Got[1].S, u"mn");
  EXPECT_EQ(Got[1].P1, u"n");
  EXPECT_EQ(Got[1].P2, u"<m>");
  std::u16string A1, A2;
  // No element covers position 0, so the two general texts of the scheme are returned instead.
  P.GetActionAt(0, A1, A2);
  EXPECT_EQ(A1, u"text one");
  EXPECT_EQ(A2, u"text two");
}

TEST(CSCSColouring, RealisticScheme) {
  TCSCSParser P;
  P.LoadScheme(Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs"));
  EXPECT_EQ(P.SubSyntaxes.size(), 4u);
  EXPECT_FALSE(P.LineBased);
  EXPECT_TRUE(P.SupportsBrackets);
  EXPECT_TRUE(P.HasGoBack);
  const std::u16string Source = u"int a = 12; /* see http://x.org */ \"q\\\"\" #include <f.h>";
  test::TColouredText T(P, Source);
  // Spot checks of the ids: keyword 4, number 5, comment 1 then subscheme
  // Comment (base 10) with its address 12, string 3 then String (13).
  int32_t Start = 0;
  const auto At = [&](size_t Char) { return T.Data->GetColorAt(int32_t(2 * Char), Start); };
  EXPECT_EQ(At(0), 4);
  EXPECT_EQ(At(8), 5);
  EXPECT_EQ(At(12), 1);
  EXPECT_EQ(At(16), 10);
  EXPECT_EQ(At(20), 12);
  EXPECT_EQ(At(35), 3);
  // Character 37 is the backslash of an escaped quote. The quote it protects, character 38, must
  // not end the string; the one at 39 does, with id 15, and the space at 40 is plain again.
  EXPECT_EQ(At(37), 14);
  EXPECT_EQ(At(39), 15);
  EXPECT_EQ(At(33), 11);
  EXPECT_EQ(At(40), 0);
  EXPECT_EQ(At(41), 16);  // the nested include: its own plain colour
  EXPECT_EQ(At(50), 17);
  EXPECT_EQ(P.GetSyntaxColorNames(17), u"File name");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

using test::BracketPass;
using test::FindAt;
using test::TBracketAnswer;

TEST(CSCSBrackets, PlainAndRegexPairs) {
  // Plain nested pair: from the first "(" of (a(b)c) to the last ")".
  TSchemeFile Plain;
  Plain.Brackets = {{"(", ")", true, 0}};
  TSchemeFile Regex;
  Regex.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2"}};
  for (TSchemeFile* S : {&Plain, &Regex}) {
    TCSCSParser P;
    Load(P, *S);
    EXPECT_TRUE(P.SupportsBrackets);
    TKVEditorDataUnicodeString T(u"(a(b)c)");
    auto D = P.CreateSyntaxData();
    BracketPass(P, *D, T);
    EXPECT_EQ(FindAt(P, 0), (TBracketAnswer{0, 2, 12, 14, 0})) << (S == &Plain);
    bool Opening = false;
    // The regex element has no closing text, so it gives an empty text and Opening false even on
    // an opening bracket.
    EXPECT_EQ(P.GetMatchingBracketText(0, Opening), S == &Plain ? u")" : u"");
    EXPECT_EQ(Opening, S == &Plain);
    EXPECT_EQ(FindAt(P, 12), (TBracketAnswer{12, 14, 0, 2, 0}));
    // Byte 6 is the "b". No bracket starts there, so the inner "(" that ends at this position is
    // found.
    EXPECT_EQ(FindAt(P, 6), (TBracketAnswer{4, 6, 8, 10, 0}));
    EXPECT_EQ(FindAt(P, 6, true), (TBracketAnswer{4, 6, 8, 10, 0}));
    EXPECT_EQ(FindAt(P, 2, true), (TBracketAnswer{0, 2, 12, 14, 0}));
    TKVEditorDataUnicodeString U(u"x(y");
    auto E = P.CreateSyntaxData();
    BracketPass(P, *E, U);
    EXPECT_EQ(FindAt(P, 2), (TBracketAnswer{2, 4, -1, -1, 2}));
  }
}

TEST(CSCSBrackets, OverlappingCapturesRecordNothing) {
  TSchemeFile S;
  S.Elements = {{.Regex = "(a(b))", .OpenGroup = "1", .CloseGroup = "2"}};
  TCSCSParser P;
  Load(P, S);
  TKVEditorDataUnicodeString T(u"ab ab");
  auto D = P.CreateSyntaxData();
  BracketPass(P, *D, T);
  // Group 2 lies inside group 1, so one stretch would have to be an opening and a closing bracket
  // at once. Neither is recorded, and the search below finds nothing.
  EXPECT_TRUE(dynamic_cast<TCSCSSyntaxData&>(*D).BracketRecords().empty());
  EXPECT_EQ(FindAt(P, 0).Start, -1);
}

TEST(CSCSBrackets, PartnerLinksSurviveUnchangedRecords) {
  TSchemeFile S;
  S.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2"}};
  TCSCSParser P;
  Load(P, S);
  TKVEditorDataUnicodeString T(u"(a)(b)\r\n(c)");
  auto D = P.CreateSyntaxData();
  // The reference stays in use over several passes, so the checks below see how each pass changes
  // the same list of records.
  auto& R = dynamic_cast<TCSCSSyntaxData&>(*D).BracketRecords();
  BracketPass(P, *D, T);
  // Searching is what fills in the links: each opening bracket is looked up once. Partner is an
  // index into the records, not a text position, so record 0 links to 1 and record 4 to 5.
  for (int32_t At : {0, 6, 16}) FindAt(P, At);
  ASSERT_EQ(R.size(), 6u);
  EXPECT_EQ(R[0].Partner, 1);
  EXPECT_EQ(R[4].Partner, 5);
  // A letter inside the second pair: the same records, links kept.
  T.InsertString(8, u"x");
  D->TextInserted(8, 2);
  BracketPass(P, *D, T);
  ASSERT_EQ(R.size(), 6u);
  EXPECT_EQ(R[2].Partner, 3);
  // The closing bracket moved from byte 10 to 12 but is still record 3, so the links by index
  // remain right although the positions changed.
  EXPECT_EQ(R[3].Start, 12);
  EXPECT_EQ(R[4].Partner, 5);
  // A new bracket: the changed records' links are unknown again.
  T.InsertString(2, u"(");
  D->TextInserted(2, 2);
  BracketPass(P, *D, T);
  ASSERT_EQ(R.size(), 7u);
  // The new bracket is now record 1. The old link from 0 to 1 would pair two opening brackets, so
  // it has to be dropped and searched for again; the outer "(" then turns out to have no partner.
  EXPECT_EQ(R[0].Partner, -2);
  EXPECT_EQ(FindAt(P, 2), (TBracketAnswer{2, 4, 6, 8, 0}));
  EXPECT_EQ(FindAt(P, 0), (TBracketAnswer{0, 2, -1, -1, 2}));
}

}  // namespace
}  // namespace vtq
