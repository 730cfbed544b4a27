/*
 * Checks bracket highlighting in the syntax editor and the commands built around it: widening a
 * selection, jumping to the partner and inserting a missing bracket. The tests open a text, place
 * the caret by character and compare the highlight, selection, text or undo list afterwards. Data
 * offsets depend on the encoding, so U() converts between them and characters. An editor class
 * whose insertion fails serves the error path.
 */
#include <gtest/gtest.h>

#include "editor/text/edit_text_syntax.h"
#include "tests/editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

class BracketsTest : public KeyboardTest {
 protected:
  TKVEditorSyntax* OpenSyntax(const std::u16string& Text, EncodingId Encoding = kUtf16) {
    return Open<TKVEditorSyntax>(Text, Encoding);
  }
  // The cast is unchecked, so a test must first open a TKVEditorSyntax or a class derived from it.
  TKVEditorSyntax& S() { return static_cast<TKVEditorSyntax&>(*ed_); }
  // Bracket and partner starts in characters (-1: none) and the kind.
  std::string Highlight() {
    // The sign is tested before dividing because -1 / 2 is 0 in C++, which would make a missing
    // bracket look like one at the first character.
    auto chars = [&](int32_t Offset) { return std::to_string(Offset < 0 ? -1 : Offset / U()); };
    return chars(S().BracketStart[avMain]) + " " + chars(S().PartnerStart[avMain]) + " " +
           std::to_string(S().BracketKind[avMain]);
  }
};

// A search counts brackets of its own type only: from the round bracket at 0 in "([)]" it passes
// the square one and ends at 2. A forward selection turns the preference round: with the caret at
// 3 in "(a)(b)" the bracket before the caret is taken, giving 2 and 0 instead of 3 and 5. Kind 2
// marks a bracket without a partner.
TEST_F(BracketsTest, TheOwnFinderHighlightsTheBracketAtTheCaretOrThePairAroundIt) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t selFrom, caret;  // selFrom -1: no selection
    bool match, nesting;
    const char* expected;  // bracket, partner, kind
  } cases[] = {
      {"each type nests apart", u"([)]", -1, 0, true, false, "0 2 0"},
      {"the character after the caret first", u"([)]", -1, 1, true, false, "1 3 0"},
      {"a closing bracket searches back", u"(a)(b)", -1, 2, true, false, "2 0 0"},
      {"after the caret without a selection", u"(a)(b)", -1, 3, true, false, "3 5 0"},
      {"before the end of a forward selection", u"(a)(b)", 1, 3, true, false, "2 0 0"},
      {"no bracket at the caret", u"(ab)", -1, 2, true, false, "-1 -1 0"},
      {"unmatched", u"((a)", -1, 0, true, false, "0 -1 2"},
      {"innermost enclosing pair", u"(a[b]c)", -1, 4, false, true, "2 4 0"},
      {"enclosing pair over a nested one", u"(a[b]c)", -1, 6, false, true, "0 6 0"},
      {"an unmatched closing bracket after the caret", u"ab)c", -1, 1, false, true, "2 -1 2"},
      {"the caret's bracket wins over nesting", u"(a[b]c)", -1, 2, true, true, "2 4 0"},
  };
  for (const auto& c : cases) {
    OpenSyntax(c.text);
    if (c.selFrom >= 0) SelectChars(c.selFrom, c.caret);
    else Put(c.caret);
    S().SetMatchBrackets(c.match);
    S().SetCheckNesting(c.nesting);
    S().UpdateMatchingBrackets(avMain, false, false);
    EXPECT_EQ(Highlight(), c.expected) << c.name;
  }
}

TEST_F(BracketsTest, APartnerBeyondAMillionPositionsIsNotFound) {
  // The partner stands at between + 1, so 999999 puts it at position 1000000, the last one still
  // reached. One character more and the bracket counts as unmatched.
  for (int32_t between : {999999, 1000000}) {
    OpenSyntax(u"(" + std::u16string(static_cast<size_t>(between), u'a') + u")", kUtf8);
    Put(0);
    S().SetMatchBrackets(true);
    S().UpdateMatchingBrackets(avMain, false, false);
    EXPECT_EQ(Highlight(), between < 1000000 ? "0 1000000 0" : "0 -1 2") << between;
  }
}

TEST_F(BracketsTest, SelectToMatchingBracketWidensStepByStep) {
  OpenSyntax(u"x(a(bc)d)");
  Put(5);
  // From the caret between b and c the steps take the inside of the inner pair, then that pair
  // with its brackets, then the inside of the outer pair.
  const char* expected[] = {"4-6", "3-7", "2-8"};
  for (const char* e : expected) {
    S().SelectToMatchingBracket();
    EXPECT_EQ(Selection(), e);
    EXPECT_EQ(At(), std::stoi(std::string(e).substr(2)));
  }
  EXPECT_TRUE(S().MatchBrackets);
  EXPECT_TRUE(S().CheckNesting);
}

TEST_F(BracketsTest, GoToMatchingBracketSwitchesMatchingOnAndJumpsToThePartner) {
  OpenSyntax(u"(ab)");
  Put(0);
  S().GoToMatchingBracket();
  EXPECT_TRUE(S().MatchBrackets);
  EXPECT_EQ(At(), 3);
  // The first jump ended just before the closing bracket, which is now the bracket after the
  // caret, so the same command leads back.
  S().GoToMatchingBracket();
  EXPECT_EQ(At(), 0);
}

TEST_F(BracketsTest, InsertMatchingBracketClosesWhatIsOpenAsOneUndoStep) {
  struct Case {
    const char* name;
    const char16_t* text;
    int32_t caret;
    const char* expected;
    int32_t caretAfter;
  } cases[] = {
      {"inside a balanced pair", u"(a(b)c)", 4, "(a(b)c)", 4},
      {"after an unclosed bracket", u"f(ab", 4, "f(ab)", 5},
      {"after an unclosed square bracket", u"[(a)b", 5, "[(a)b]", 6},
      {"before an unopened bracket", u"x)", 1, "x()", 1},
  };
  for (const auto& c : cases) {
    OpenSyntax(c.text);
    Put(c.caret);
    S().InsertMatchingBracket();
    EXPECT_EQ(Text(), c.expected) << c.name;
    EXPECT_EQ(At(), c.caretAfter) << c.name;
    EXPECT_TRUE(S().InsertPushesAll && S().InsertPushesSelStart) << c.name;
    // The balanced case inserts nothing and so has no undo step to look at.
    if (Text() != Utf16ToUtf8(c.text)) {
      EXPECT_EQ(EditSteps(), 1) << c.name;
      EXPECT_EQ(Utf16ToUtf8(undo_.UndoItems(undo_.UndoCount() - 1)->ClassName()),
                "TKVEditorUndoInsertMatchingBracket")
          << c.name;
      UndoEdit();
      EXPECT_EQ(Text(), Utf16ToUtf8(c.text)) << c.name;
    }
  }
}

// Makes InsertMatchingBracket fail in the middle of its work, after it has decided to insert.
class TFailingSyntaxEditor : public TKVEditorSyntax {
 public:
  using TKVEditorSyntax::TKVEditorSyntax;
  void InsertString(const std::u16string&) override { throw Exception(u"no memory"); }
};

TEST_F(BracketsTest, TheInsertionFlagsComeBackAfterAFailure) {
  // The text needs an unopened bracket: in a balanced one nothing would be inserted and nothing
  // thrown.
  auto* e = Open<TFailingSyntaxEditor>(u"x)");
  Put(1);
  EXPECT_THROW(e->InsertMatchingBracket(), Exception);
  EXPECT_TRUE(e->InsertPushesAll);
  EXPECT_TRUE(e->InsertPushesSelStart);
  EXPECT_EQ(e->PendingEdit, nullptr);
  // The recording must be closed on the way out of the exception too, or later edits would join a
  // step that never ends.
  EXPECT_EQ(recording_.Nesting, 0);
}

TEST_F(BracketsTest, EditsMoveTheHighlightOrDropIt) {
  OpenSyntax(u"<%ab%>xyz");
  Put(8);
  // A two-character bracket as a parser finds it, and its partner.
  S().BracketStart[avMain] = 0;
  // The highlight is set by hand and the edits go straight to the data, so the test sees only how
  // the editor adjusts stored offsets: bracket 0 to 2, partner 4 to 6.
  S().BracketEnd[avMain] = 2 * U();
  S().PartnerStart[avMain] = 4 * U();
  S().PartnerEnd[avMain] = 6 * U();
  data_->InsertString(3 * U(), u"q");  // before the partner: it moves
  EXPECT_EQ(S().PartnerStart[avMain], 5 * U());
  EXPECT_EQ(S().BracketStart[avMain], 0);
  data_->InsertString(1 * U(), u"q");  // inside the bracket: its highlight goes
  EXPECT_EQ(S().BracketStart[avMain], -1);
  // Bracket and partner are adjusted separately: the bracket is dropped while its partner just
  // moves on from 5 to 6.
  EXPECT_EQ(S().PartnerStart[avMain], 6 * U());
  EXPECT_TRUE(S().BracketsStale[avMain]);
  data_->Delete(5 * U(), 7 * U());  // over the partner's start
  EXPECT_EQ(S().PartnerStart[avMain], -1);

}

}  // namespace
}  // namespace vtq::test
