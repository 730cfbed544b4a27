// Editing a class subtraction or intersection that the flavor lacks: the
// operator is written in the flavor's own class operators, as one undo step
// "字符类" with the new text selected. An intersection with plain items
// becomes one with a nested class, closed before the next operator or the
// end of the class; a negated operand keeps its negation. Where the flavor
// has no class operator to write, nothing changes.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/token_in_flavor.h"

namespace vtq {
namespace {

// Every regex below has its operator at character 4, after "[a-z".
constexpr int32_t kOperatorAt = 9;  // a byte offset inside the operator

// How a case finds its flavor.
enum TOperatorPath : uint8_t {
  // The flavor's parser marks the operator invalid and the flavor writes
  // class operators of its own.
  opInvalid,
  // No flavor's parser marks this operator invalid while the flavor has
  // another way to write it: the test marks the valid token of a flavor
  // that writes class operators, so that the rewrite runs on it.
  opMarked,
  // The parser marks it invalid and the flavor writes no class operator.
  opUnwritable,
};

struct TOperatorCase {
  const char* Name;
  std::u16string Regex;
  uint8_t Aspect;  // of the operator token
  TOperatorPath Path;
  // What the edit gives, with the writer's nested-class start in place of
  // "%": Sub and Neg are that start's arguments; empty: nothing changes.
  std::u16string Expected;
  int Sub;
  bool Neg;
  // The selected text after the edit, "%" again the start.
  std::u16string Selected;
};

class ClassOperatorTest : public TMainWindowTest {
 protected:
  void TearDown() override { form().EditRegex()->SetUndo(nullptr); }
  TDMCreate& create() { return form().DMCreateModule(); }
  // Whether the case's path can be taken in the flavor.
  static bool Fits(const TOperatorCase& C, TRegexFlavor Flavor) {
    TRegexGenerator g;
    g.Flavor = Flavor;
    if (g.CanWriteCharClassOperator() != (C.Path != opUnwritable)) return false;
    return TokenInFlavor(C.Regex, Flavor, kOperatorAt, [&C](const TRegexTreeToken& T) {
      return (T.TokenType == rttInvalid) == (C.Path != opMarked) && T.Aspect.Kind == 4 && T.Aspect.Index == C.Aspect;
    });
  }
  void UseFlavor(TRegexFlavor Flavor) {
    TVantoFlavor preset = vanto().CurrentAction().Flavor;
    preset.RegexFlavor = Flavor;
    vanto().CurrentActionRef().SetFlavor(preset);
    form().ShowAction();
  }
  std::u16string Start(int Sub, bool Neg) {
    create().SetupGenerator(create().ContextToken);
    TRegexGenerator& g = *create().Generator();
    g.Clear();
    g.WriteNestedCharClassStart(Sub, Neg);
    const std::u16string text = create().GeneratorText();
    g.Clear();
    return text;
  }
  static std::u16string Fill(std::u16string Text, const std::u16string& Start) {
    if (const size_t at = Text.find(u'%'); at != std::u16string::npos) Text.replace(at, 1, Start);
    return Text;
  }
  TUndoBase undo;
};

TEST_F(ClassOperatorTest, AnInvalidOperatorIsWrittenInTheFlavorsOwnSyntax) {
  const TOperatorCase cases[] = {
      {"intersection with a class", u"[a-z&&[aeiou]]", 141, opInvalid, u"[a-z%aeiou]]", 0, false, u"%"},
      // Written as a subtraction where that is the flavor's operator: the
      // operand's negation goes into the new operator.
      {"intersection with a negated class", u"[a-z&&[^aeiou]]", 141, opInvalid, u"[a-z%aeiou]]", 0, true, u"%"},
      {"subtraction", u"[a-z-[aeiou]]", 135, opMarked, u"[a-z%aeiou]]", 1, false, u"%"},
      {"subtraction of a negated class", u"[a-z-[^aeiou]]", 135, opMarked, u"[a-z%aeiou]]", 1, true, u"%"},
      // The plain items become a nested class of their own.
      {"intersection with plain items", u"[a-z&&aeiou]", 140, opMarked, u"[a-z%aeiou]]", 0, false, u"%aeiou"},
      {"intersection with plain items before another operator", u"[a-z&&aeiou&&[b]]", 140, opMarked,
       u"[a-z%aeiou]&&[b]]", 0, false, u"%aeiou"},
      {"subtraction without a class operator to write", u"[a-z-[aeiou]]", 135, opUnwritable, u"", 0, false, u""},
      {"intersection without a class operator to write", u"[a-z&&[aeiou]]", 141, opUnwritable, u"", 0, false,
       u""},
  };
  std::vector<std::string> untried;
  for (const TOperatorCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int flavor = 0;
    while (flavor < kRegexFlavorCount && !Fits(c, TRegexFlavor(flavor))) ++flavor;
    if (flavor == kRegexFlavorCount) {
      untried.push_back(c.Name);
      continue;
    }
    SCOPED_TRACE(flavor);
    UseFlavor(TRegexFlavor(flavor));
    form().EditRegex()->SetUndo(nullptr);
    form().EditRegex()->SetText(c.Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
    TRegexTreeToken* t = create().RegexParseTree()->TokenAt(kOperatorAt, false);
    ASSERT_NE(t, nullptr);
    if (c.Path == opMarked) t->TokenType = rttInvalid;
    create().SetRegexInsertContext(t, kOperatorAt, 0);
    const std::u16string start = Start(c.Sub, c.Neg);
    create().SetRegexInsertContext(t, kOperatorAt, 0);
    const int32_t steps = undo.UndoCount();
    create().EditRegexToken();
    const std::u16string regex = form().EditRegex()->GetText();
    if (c.Expected.empty()) {
      EXPECT_EQ(Utf16ToUtf8(regex), Utf16ToUtf8(c.Regex));
      EXPECT_EQ(undo.UndoCount(), steps);
      continue;
    }
    EXPECT_EQ(Utf16ToUtf8(regex), Utf16ToUtf8(Fill(c.Expected, start)));
    ASSERT_EQ(undo.UndoCount(), steps + 1);
    EXPECT_EQ(undo.UndoItems(steps)->GetCaption(), u"编辑 字符类");
    const int32_t a = form().EditRegex()->GetSelectionFrom(), b = form().EditRegex()->GetSelectionTo();
    const int32_t from = std::min(a, b), to = std::max(a, b);
    EXPECT_EQ(Utf16ToUtf8(regex.substr(from / 2, (to - from) / 2)), Utf16ToUtf8(Fill(c.Selected, start)));
    undo.Undo();
    EXPECT_EQ(Utf16ToUtf8(form().EditRegex()->GetText()), Utf16ToUtf8(c.Regex));
  }
  // Every path has a flavor to try it in.
  EXPECT_TRUE(untried.empty()) << "no flavor for: " << ::testing::PrintToString(untried);
}

}  // namespace
}  // namespace vtq
