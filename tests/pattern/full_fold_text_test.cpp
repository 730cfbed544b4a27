// Caseless text under full case folding, built from ordinary tokens: a text
// matches exactly the subjects whose full folding equals its own.
#include "pattern/full_fold_text.h"

#include <gtest/gtest.h>

#include "matcher_builder.h"
#include "platform/utf.h"
#include "text/case_folding.h"

namespace vtq::mtest {
namespace {

std::u16string FullFolding(const std::u16string& s) {
  std::u16string f;
  for (char16_t c : s) f += FullCaseFold(c);
  return f;
}

// Every text and subject of one or two characters from letters that fold to
// several or take part in such a folding (the sharp s, the ff, fi and ffi
// ligatures, the dotted capital I, a Greek letter with iota subscript, the
// combining dot and iota): the text's tokens, anchored at both ends, match a
// subject when, and only when, the two fold alike.
TEST(FullFoldTextMatcher, MatchesExactlyTheSubjectsThatFoldAlike) {
  const std::u16string letters = u"sS\u017f\u00dff\ufb00\ufb01\ufb03i\u0130\u0307\u1fb3\u03b1\u03b9";
  std::vector<std::u16string> strings;
  for (char16_t a : letters) {
    strings.push_back(std::u16string(1, a));
    for (char16_t b : letters) strings.push_back(std::u16string{a, b});
  }
  int built = 0, matched = 0;
  for (const std::u16string& text : strings) {
    TPatternToken* chain = CreateFullFoldText(text, cmFoldSimple);
    if (!chain) {
      // Nothing folds to several there: no subject of another length folds alike.
      for (const std::u16string& subject : strings) {
        if (FullFolding(subject) == FullFolding(text)) {
          EXPECT_EQ(subject.size(), text.size()) << Utf16ToUtf8(text);
        }
      }
      continue;
    }
    ++built;
    Engine e;
    e.Use(Seq({TPatternToken::CreateSubjectEdge(true), Group(chain), TPatternToken::CreateSubjectEdge(false)}));
    for (const std::u16string& subject : strings) {
      const bool want = FullFolding(subject) == FullFolding(text);
      EXPECT_EQ(e.Find(subject), want) << Utf16ToUtf8(text) << " on " << Utf16ToUtf8(subject);
      matched += want;
    }
  }
  EXPECT_GT(built, 50);
  EXPECT_GT(matched, 200);
}

// Ruby's rule: a run of the folding stands for one character only where it
// is a whole character of the text that folds to several, lies inside one,
// or is whole characters that each fold to one (as ruby answers). (Ruby also
// matches the text after such a character across the subject's foldings: the
// sharp s and s match s and the sharp s there; that is not modelled.)
TEST(FullFoldTextMatcher, WholeCharactersOnly) {
  const struct {
    const char16_t* Text;
    const char16_t* Subject;
    bool Found;
  } cases[] = {
      {u"\ufb00i", u"\ufb03", false}, {u"\ufb00i", u"ffI", true},    {u"f\ufb01", u"\ufb03", false},
      {u"\ufb03", u"\ufb00i", true},  {u"\ufb03", u"f\ufb01", true}, {u"ss", u"\u00df", true},
      {u"ffi", u"\ufb03", true},       {u"\u00dfs", u"sss", true},
      {u"s\u00df", u"\u00dfs", false}, {u"\u00df", u"s\u017f", true},
  };
  for (const auto& k : cases) {
    TPatternToken* chain = CreateFullFoldText(k.Text, cmFoldSimple, true);
    ASSERT_NE(chain, nullptr) << Utf16ToUtf8(k.Text);
    Engine e;
    e.Use(Seq({TPatternToken::CreateSubjectEdge(true), Group(chain), TPatternToken::CreateSubjectEdge(false)}));
    EXPECT_EQ(e.Find(k.Subject), k.Found) << Utf16ToUtf8(k.Text) << " on " << Utf16ToUtf8(k.Subject);
  }
}

// A text without such letters needs nothing of its own; a long run of them
// would need too many alternatives and is left to simple folding; a NUL
// (which the compilers give a class of its own) is left alone.
TEST(FullFoldText, LeavesOrdinaryLongAndNulTextsAlone) {
  EXPECT_EQ(CreateFullFoldText(u"abc", cmFoldSimple), nullptr);
  EXPECT_EQ(CreateFullFoldText(std::u16string(4000, u'\u00df'), cmFoldSimple), nullptr);
  EXPECT_EQ(CreateFullFoldText(std::u16string(50000, u'\u00df'), cmFoldSimple), nullptr);
  // Runs of them apart from each other are built piece by piece.
  std::u16string apart;
  for (int i = 0; i < 300; ++i) apart += u"\u00dfa";
  TPatternToken* pieces = CreateFullFoldText(apart, cmFoldSimple);
  ASSERT_NE(pieces, nullptr);
  pieces->FreeChain();
  EXPECT_EQ(CreateFullFoldText(std::u16string(u"\u00df\0", 2), cmFoldSimple), nullptr);
  // A long text with one such letter is built.
  TPatternToken* t = CreateFullFoldText(std::u16string(3000, u'a') + u"\u00df", cmFoldSimple);
  ASSERT_NE(t, nullptr);
  t->FreeChain();
  EXPECT_EQ(SeveralCharacterFolds(u"a\u00dfb\ufb00\u00df"), (std::vector<std::u16string>{u"ss", u"ff"}));
}

}  // namespace
}  // namespace vtq::mtest
