// Bracket searches of custom colouring schemes: the kinds of plain bracket
// pairs, the enclosing and ahead searches, nesting partners, closing texts,
// and what a search answers before the text is coloured to its end.
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "cscs_test_util.h"

namespace vtq {
namespace {

using test::BracketPass;
using test::FindAt;
using test::TBracketAnswer;
using test::TSchemeBracket;
using test::TSchemeElement;
using test::TSchemeFile;
using test::TSchemeSub;

// Checks which bracket a search reports for a position and where its partner lies. Load feeds a
// scheme's lines to a parser, BracketPass colours a text into the parser's syntax data, and FindAt
// answers from that data, so a search has to follow a pass. An answer holds the found bracket's
// start and stop, its partner's start and stop, and a result: 0 for a pair, 1 for a badly nested
// pair, 2 with -1, -1 for no partner. An empty answer means no bracket. Offsets count bytes, so in
// UTF-16 texts character n starts at 2n.
void Load(TCSCSParser& P, const TSchemeFile& S) { P.LoadSchemeLines(S.Lines(), u"brackets.kvcscs"); }

// Runs for the plain kinds: a tag "<...>" (id 1), "{" entering the toggle
// subscheme Block (id 2), and in Block (base id 3) "}" going back (id 4)
// and "xx" (id 5).
TSchemeFile KindScheme(TSchemeBracket Pair) {
  TSchemeFile S;
  // Switch 1 goes back, 2 names the main scheme and 3 the first entry of Subs, so "{" enters Block
  // here and "}" leaves it.
  S.Elements = {{.Regex = "<[^>]*>", .Color = 1}, {.Regex = "\\{", .Color = 2, .Switch = 3}};
  S.Subs = {TSchemeSub{.Name = "Block", .Elements = {{.Regex = "\\}", .Color = 3, .Switch = 1},
                                                     {.Regex = "xx", .Color = 4}}}};
  S.Brackets = {Pair};
  return S;
}

TEST(CSCSPlainBrackets, EveryKindSearchesItsOwnStretch) {
  struct Case {
    const char* What;
    TSchemeBracket Pair;
    std::u16string Text;
    int32_t Position;
    TBracketAnswer Expected;
  };
  const TSchemeBracket Paren0{"(", ")", true, 0};
  // The last two rows differ only in their kind. In "{(a)xxb)x}" the first ")x" lies at characters
  // 3 and 4, but "xx" is a run of its own, so that text straddles two runs. Kind 6 passes over it
  // and takes the ")x" at characters 7 and 8, bytes 14 to 18; kind 4 accepts it at bytes 6 to 10.
  // The other rows likewise set one kind against another on the same or a similar text.
  const Case Cases[] = {
      {"kind 0: anywhere, nested", Paren0, u"(<a(b)c>)", 0, {0, 2, 16, 18, 0}},
      {"kind 1: within the run", {"(", ")", true, 1}, u"(<a(b)c>)", 6, {6, 8, 10, 12, 0}},
      {"kind 1: not beyond the run", {"(", ")", true, 1}, u"(<a(b)c>)", 0, {0, 2, -1, -1, 2}},
      {"kind 2: the delimiters of a run", {"<", ">", false, 2}, u"x<ab>y<c", 2, {2, 4, 8, 10, 0}},
      {"kind 2: the closing delimiter", {"<", ">", false, 2}, u"x<ab>y<c", 8, {8, 10, 2, 4, 0}},
      {"kind 2: inside a run is no bracket", {"<", ">", false, 2}, u"x<ab>y<c", 12, {}},
      {"kind 0: the same text is an unmatched bracket", {"<", ">", false, 0}, u"x<ab>y<c", 12, {12, 14, -1, -1, 2}},
      {"kind 3: within the runs of its colour", {"(", ")", true, 3}, u"<(a)>(b)", 2, {2, 4, 6, 8, 0}},
      {"kind 3: not into another colour", {"(", ")", true, 3}, u"<(a>)", 2, {2, 4, -1, -1, 2}},
      {"kind 0: into another colour", Paren0, u"<(a>)", 2, {2, 4, 8, 10, 0}},
      {"kind 4: within the subscheme's stretch", {"(", ")", false, 4}, u"{(a)}", 2, {2, 4, 6, 8, 0}},
      {"kind 4: not beyond the stretch", {"(", ")", false, 4}, u"{(a}b)", 2, {2, 4, -1, -1, 2}},
      {"kind 4: from the closing side", {"(", ")", false, 4}, u"(a{b)}", 8, {8, 10, -1, -1, 2}},
      {"kind 0: beyond the stretch", Paren0, u"{(a}b)", 2, {2, 4, 10, 12, 0}},
      {"kind 5: the entering element opens the stretch", {"{", "}", true, 5}, u"x{a}y", 2, {2, 4, 6, 8, 0}},
      {"kind 5: the going-back element closes it", {"{", "}", true, 5}, u"x{a}y", 6, {6, 8, 2, 4, 0}},
      {"kind 5: inside the stretch is no bracket", {"{", "}", true, 5}, u"x{a{b}y", 6, {}},
      {"kind 0: the same text counts anywhere", {"{", "}", true, 0}, u"x{a{b}y", 6, {6, 8, 10, 12, 0}},
      {"kind 6: texts across runs do not count", {"(", ")x", false, 6}, u"{(a)xxb)x}", 2, {2, 4, 14, 18, 0}},
      {"kind 4: texts across runs count", {"(", ")x", false, 4}, u"{(a)xxb)x}", 2, {2, 4, 6, 10, 0}},
  };
  for (const Case& C : Cases) {
    TCSCSParser P;
    Load(P, KindScheme(C.Pair));
    // The pair comes from the scheme's bracket list and no element has a capture group for
    // brackets, so this flag must stay unset.
    EXPECT_FALSE(P.HasRegexBrackets);
    TKVEditorDataUnicodeString T(C.Text);
    auto D = P.CreateSyntaxData();
    BracketPass(P, *D, T);
    EXPECT_EQ(FindAt(P, C.Position), C.Expected) << C.What;
  }
}

TEST(CSCSPlainBrackets, SchemeFileWithEveryKind) {
  TCSCSParser P;
  P.LoadScheme(Utf8ToUtf16(VTQ_SOURCE_DIR "/tests/syntax/data/plain_brackets.kvcscs"));
  ASSERT_EQ(P.Brackets.size(), 7u);
  EXPECT_EQ(P.Brackets[6]->OpenText, u"\u00ab");
  EXPECT_FALSE(P.LineBasedBrackets);
  struct Case {
    std::u16string Text;
    int32_t Position;
    TBracketAnswer Expected;
  };
  // In the second text the "[" run ends where the string begins. The "]" inside the string and the
  // one after it both lie in other runs, so kind 1 reports no partner, while kind 0 in the first
  // text stops at the ")" of the string, character 5, byte 10.
  const Case Cases[] = {
      {u"(a \"b)\" c)", 0, {0, 2, 10, 12, 0}},  // kind 0 counts the ")" in the string
      {u"[a \"b]\" c]", 0, {0, 2, -1, -1, 2}},  // kind 1 stays in its run
      {u"{ab}", 0, {0, 2, 6, 8, 0}},            // kind 5: the Block stretch
      {u"\"\u00ab\"\u00bb", 2, {2, 4, -1, -1, 2}},  // kind 6: the String stretch ends first
      {u"\u00abxx\u00bb", 0, {0, 2, 6, 8, 0}},
  };
  for (const Case& C : Cases) {
    TKVEditorDataUnicodeString T(C.Text);
    auto D = P.CreateSyntaxData();
    BracketPass(P, *D, T);
    EXPECT_EQ(FindAt(P, C.Position), C.Expected) << Utf16ToUtf8(C.Text);
  }
}

// Positions are byte offsets of the buffer's encoding.
TEST(CSCSPlainBrackets, Utf8Text) {
  TSchemeFile S = KindScheme({"\u00ab", "\u00bb", true, 0});
  S.Brackets.push_back({"(", ")", true, 4});
  TCSCSParser P;
  Load(P, S);
  // "«é«x»»" then "{(é)}": « and » take two bytes, é two, the rest one.
  auto T = TKVEditorDataBuffered::CreateFromString(u"\u00ab\u00e9\u00abx\u00bb\u00bb{(\u00e9)}", encUtf8);
  auto D = P.CreateSyntaxData();
  BracketPass(P, *D, *T);
  EXPECT_EQ(FindAt(P, 0), (TBracketAnswer{0, 2, 9, 11, 0}));
  // Byte 11 is both the end of the outer "»" and the start of "{". The brace belongs to no pair of
  // this scheme, so the bracket that ends at the position is the one found.
  EXPECT_EQ(FindAt(P, 11), (TBracketAnswer{9, 11, 0, 2, 0}));
  EXPECT_EQ(FindAt(P, 6, test::bmEnclosing), (TBracketAnswer{4, 6, 7, 9, 0}));
  EXPECT_EQ(FindAt(P, 12), (TBracketAnswer{12, 13, 15, 16, 0}));
}

// The same answers from plain pairs and from capture groups.
TEST(CSCSBrackets, EnclosingAndAheadSearches) {
  TSchemeFile Plain;
  Plain.Brackets = {{"(", ")", true, 0}};
  TSchemeFile Regex;
  // A match fills just one of the two groups, so a single element records opening and closing
  // brackets alike, and both belong to the same pairing group.
  Regex.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2"}};
  struct Case {
    const char* What;
    std::u16string Text;
    int32_t Position;
    test::TBracketMode Mode;
    TBracketAnswer Expected;
    const char16_t* PlainText;  // GetMatchingBracketText after a plain search
    bool Opening;
  };
  // The found bracket comes first in an answer, its partner second. In "(a b)" byte 4 is the
  // space: enclosing gives 0 to 2 with partner 8 to 10, ahead gives the same pair the other way
  // round. In "(a (b) c)" the search ahead from byte 4 must skip the complete inner pair and land
  // on character 8, byte 16.
  const Case Cases[] = {
      {"enclosing: the opening bracket", u"(a b)", 4, test::bmEnclosing, {0, 2, 8, 10, 0}, u")", true},
      {"ahead: the closing bracket of the same pair", u"(a b)", 4, test::bmAhead, {8, 10, 0, 2, 0}, u"(", false},
      {"enclosing: an unclosed opening bracket", u"(a b", 4, test::bmEnclosing, {0, 2, -1, -1, 2}, u")", true},
      {"ahead: an unopened closing bracket", u"a b)", 2, test::bmAhead, {6, 8, -1, -1, 2}, u"(", false},
      {"enclosing: nothing before, so ahead", u"a b)", 2, test::bmEnclosing, {6, 8, -1, -1, 2}, u"(", false},
      {"ahead: over an inner pair", u"(a (b) c)", 4, test::bmAhead, {16, 18, 0, 2, 0}, u"(", false},
      {"enclosing: not a pair that ends before", u"(a) b", 8, test::bmEnclosing, {}, nullptr, false},
  };
  for (TSchemeFile* S : {&Plain, &Regex}) {
    for (const Case& C : Cases) {
      TCSCSParser P;
      Load(P, *S);
      TKVEditorDataUnicodeString T(C.Text);
      auto D = P.CreateSyntaxData();
      BracketPass(P, *D, T);
      EXPECT_EQ(FindAt(P, C.Position, C.Mode), C.Expected) << C.What << (S == &Plain ? " (plain)" : " (regex)");
      // The regex scheme is left out because its element has no closing text to offer.
      if (S == &Plain && C.PlainText) {
        // Opening starts with the opposite of the expected value, so a call that leaves it
        // untouched fails the check below.
        bool Opening = !C.Opening;
        EXPECT_EQ(P.GetMatchingBracketText(C.Position, Opening), C.PlainText) << C.What;
        EXPECT_EQ(Opening, C.Opening) << C.What;
      }
    }
  }
}

TEST(CSCSBrackets, NestingGroupsFindBadlyNestedPairs) {
  TSchemeFile S;
  S.Elements = {
      {.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2", .Pairing = "paren", .Nesting = "n"},
      {.Regex = "(\\[)|(\\])", .OpenGroup = "1", .CloseGroup = "2", .Pairing = "square", .Nesting = "n"},
      {.Regex = "(<)|(>)", .OpenGroup = "1", .CloseGroup = "2", .Pairing = "angle"},
  };
  struct Case {
    std::u16string Text;
    int32_t Position;
    TBracketAnswer Expected;
  };
  // In "([)]" the "(" pairs with the ")" at byte 4, but the "[" between them is still open there.
  // Both belong to nesting group "n", so the pair is reported with result 1 instead of 0. The
  // partner is still given, so a badly nested pair differs from an unmatched bracket.
  const Case Cases[] = {
      {u"([])", 0, {0, 2, 6, 8, 0}},
      {u"([])", 2, {2, 4, 4, 6, 0}},
      {u"([)]", 0, {0, 2, 4, 6, 1}},
      {u"([)]", 2, {2, 4, 6, 8, 1}},
      {u"(<)>", 0, {0, 2, 4, 6, 0}},  // no nesting group: pairs cross freely
      {u"[(])", 2, {2, 4, 6, 8, 1}},
  };
  for (const Case& C : Cases) {
    TCSCSParser P;
    Load(P, S);
    TKVEditorDataUnicodeString T(C.Text);
    auto D = P.CreateSyntaxData();
    BracketPass(P, *D, T);
    EXPECT_EQ(FindAt(P, C.Position), C.Expected) << Utf16ToUtf8(C.Text) << " at " << C.Position;
  }
}

TEST(CSCSBrackets, WithinOneSubschemeStopsAtOtherSubschemes) {
  for (bool Within : {true, false}) {
    TSchemeFile S;
    S.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2", .Within = Within},
                  {.Regex = "\"", .Switch = 3}};
    S.Subs = {TSchemeSub{.Name = "String", .Elements = {{.Regex = "\"", .Switch = 1}}}};
    TCSCSParser P;
    Load(P, S);
    TKVEditorDataUnicodeString T(u"(\"s\")");
    auto D = P.CreateSyntaxData();
    BracketPass(P, *D, T);
    // The ")" at byte 8 is back in the main scheme, yet the String stretch lies between it and the
    // "(". With Within set, the search ends at that stretch and does not resume behind it.
    EXPECT_EQ(FindAt(P, 0), (Within ? TBracketAnswer{0, 2, -1, -1, 2} : TBracketAnswer{0, 2, 8, 10, 0}));
  }
}

// Tags "<b>" open and "</b>" close the pairing group "tag"; an opening tag's
// closing text is "</b>".
TSchemeFile TagScheme() {
  TSchemeFile S;
  // Group 0 is the whole match, so the complete tag is the bracket, and $1 puts the captured name
  // into the closing text. The two patterns cannot match the same tag, since \w does not accept
  // the slash.
  S.Elements = {{.Regex = "<(\\w+)>", .OpenGroup = "0", .Pairing = "tag", .CloseText = "</$1>"},
                {.Regex = "</(\\w+)>", .CloseGroup = "0", .Pairing = "tag"}};
  return S;
}

TEST(CSCSBrackets, ClosingTextOfACaptureGroup) {
  TCSCSParser P;
  Load(P, TagScheme());
  TKVEditorDataUnicodeString T(u"<b>x</b> <em>");
  auto D = P.CreateSyntaxData();
  BracketPass(P, *D, T);
  EXPECT_EQ(FindAt(P, 2), (TBracketAnswer{0, 6, 8, 16, 0}));
  struct Case {
    int32_t Position;
    std::u16string Text;
    bool Opening;
  };
  // The search above found "<b>", yet byte 18 yields "</em>": for capture groups the text follows
  // the position asked about, not the last answer. Byte 6 is just behind "<b>" and byte 10 lies in
  // a closing tag, so both give an empty text and Opening false.
  for (const Case& C : {Case{0, u"</b>", true}, Case{4, u"</b>", true}, Case{18, u"</em>", true},
                        Case{10, u"", false}, Case{6, u"", false}}) {
    bool Opening = false;
    EXPECT_EQ(P.GetMatchingBracketText(C.Position, Opening), C.Text) << C.Position;
    EXPECT_EQ(Opening, C.Opening) << C.Position;
  }
}

// The closing text matches again with the matcher the colouring thread uses.
TEST(CSCSBrackets, ClosingTextWhileTheThreadColours) {
  TCSCSParser P;
  Load(P, TagScheme());
  std::u16string Source;
  for (int i = 0; i < 2000; ++i) Source += u"<b>x</b> ";
  TKVEditorDataUnicodeString T(Source);
  auto D = P.CreateSyntaxData();
  BracketPass(P, *D, T);
  // The first tag covers bytes 0 to 6, before the invalidated part, so its record stays available
  // to the loop below while the thread colours the rest.
  D->InvalidateFrom(20);
  P.Prepare(D.get(), &T);
  D->BeginParse(0, T.Size, [](int32_t, int32_t, int32_t, uint8_t) {}, 0);
  P.StartThread(20, T.Size, 0, T.Size, true);
  int Asked = 0;
  // The second condition guarantees one question even when the thread has finished before the loop
  // starts.
  while (P.ThreadRunning() || Asked == 0) {
    bool Opening = false;
    ASSERT_EQ(P.GetMatchingBracketText(0, Opening), u"</b>");
    EXPECT_TRUE(Opening);
    ++Asked;
  }
  EXPECT_EQ(D->ParsedTo(), T.Size);
  // The source ends with a space, so the last "</b>" covers the 8 bytes that stop at T.Size - 2.
  // Its "<b>" starts 18 bytes before the end, the length of one repeated piece.
  EXPECT_EQ(FindAt(P, T.Size - 4), (TBracketAnswer{T.Size - 10, T.Size - 2, T.Size - 18, T.Size - 12, 0}));
}

TEST(CSCSBrackets, OpeningBracketAtTheEndOfTheColouredPart) {
  TSchemeFile S;
  S.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2"}};
  TCSCSParser P;
  Load(P, S);
  TKVEditorDataUnicodeString T(u"(a)(b)");
  auto D = P.CreateSyntaxData();
  // Coloured up to "(a)(b": the second "(" may still get its partner.
  BracketPass(P, *D, T, 10);
  EXPECT_EQ(D->ParsedTo(), 10);
  EXPECT_EQ(FindAt(P, 0), (TBracketAnswer{0, 2, 4, 6, 0}));
  // An empty answer, not result 2: the ")" at byte 10 has not been coloured yet, so calling the
  // bracket unmatched would be premature. The full pass below settles it.
  EXPECT_EQ(FindAt(P, 6), TBracketAnswer{});
  BracketPass(P, *D, T);
  EXPECT_EQ(FindAt(P, 6), (TBracketAnswer{6, 8, 10, 12, 0}));
}

TEST(CSCSBrackets, PendingEditMovesOrDropsTheAnswer) {
  TSchemeFile S;
  S.Elements = {{.Regex = "(\\()|(\\))", .OpenGroup = "1", .CloseGroup = "2"}};
  TCSCSParser P;
  Load(P, S);
  TKVEditorDataUnicodeString T(u"(a) (b)");
  auto D = P.CreateSyntaxData();
  BracketPass(P, *D, T);
  T.InsertString(6, u"xy");
  D->TextInserted(6, 4);
  P.Prepare(D.get(), &T);
  // No new pass has run. The old record at byte 8 is moved by the 4 inserted bytes to 12, and its
  // partner from 12 to 16.
  EXPECT_EQ(FindAt(P, 12), (TBracketAnswer{12, 14, 16, 18, 0}));  // after the edit: moved
  EXPECT_EQ(FindAt(P, 0), (TBracketAnswer{0, 2, 4, 6, 0}));      // before it: unchanged
  // A deleted bracket: the record inside the edited stretch answers nothing.
  T.Delete(0, 2);
  // The text is changed first and the syntax data told afterwards, because the last argument is
  // the size left after the deletion.
  D->TextDeleted(0, 2, T.Size);
  EXPECT_EQ(FindAt(P, 0), TBracketAnswer{});
}

}  // namespace
}  // namespace vtq
