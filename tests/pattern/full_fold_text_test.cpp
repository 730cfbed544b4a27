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

// A text without such letters needs nothing of its own; a long run of them
// would need too many alternatives and is left to simple folding; a NUL
// (which the compilers give a class of its own) is left alone.
TEST(FullFoldText, LeavesOrdinaryLongAndNulTextsAlone) {
  EXPECT_EQ(CreateFullFoldText(u"abc", cmFoldSimple), nullptr);
  EXPECT_EQ(CreateFullFoldText(std::u16string(4000, u'\u00df'), cmFoldSimple), nullptr);
  EXPECT_EQ(CreateFullFoldText(std::u16string(u"\u00df\0", 2), cmFoldSimple), nullptr);
  // A long text with one such letter is built.
  TPatternToken* t = CreateFullFoldText(std::u16string(3000, u'a') + u"\u00df", cmFoldSimple);
  ASSERT_NE(t, nullptr);
  t->FreeChain();
  EXPECT_EQ(SeveralCharacterFolds(u"a\u00dfb\ufb00\u00df"), (std::vector<std::u16string>{u"ss", u"ff"}));
}

}  // namespace
}  // namespace vtq::mtest
