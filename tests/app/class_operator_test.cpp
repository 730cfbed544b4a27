// Editing a class subtraction or intersection that the flavor lacks: the
// operator is written in the flavor's own class operators, as one undo step
// "字符类" with the new text selected. An intersection with plain items
// becomes one with a nested class, closed before the next operator or the
// end of the class; a negated operand keeps its negation.
#include <gtest/gtest.h>

#include <QAction>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// Every regex below has its operator at character 4, after "[a-z".
constexpr int32_t kOperatorAt = 9;  // a byte offset inside the operator

struct TOperatorCase {
  const char* Name;
  std::u16string Regex;
  uint8_t Aspect;  // of the invalid operator token
  // Which flavors: those with (true) or without (false) a class operator
  // of aspect 140 or 141; any when unset.
  int NeedsOperators;  // -1 any, 0 without, 1 with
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
  // Whether the flavor's parser reads the case's operator as an invalid
  // token of its aspect, and the flavor can write a class operator.
  static bool Fits(const TOperatorCase& C, TRegexFlavor Flavor) {
    TRegexGenerator g;
    g.Flavor = Flavor;
    if (!g.CanWriteCharClassOperator()) return false;
    const bool operators = RegexFlavorHas(Flavor, 4, 140) || RegexFlavorHas(Flavor, 4, 141);
    if (C.NeedsOperators >= 0 && operators != (C.NeedsOperators == 1)) return false;
    TKVEditorDataUnicodeString source(C.Regex);
    TRegexTreeFlavored tree;
    tree.Flavor = Flavor;
    tree.Options = std::make_unique<TRegexOptionsFlavored>();
    TRegexParserFlavored parser(false);
    parser.Parse(&source, 0, source.Size, &tree);
    const TRegexTreeToken* t = tree.TokenAt(kOperatorAt, false);
    return t && t->TokenType == rttInvalid && t->Aspect.Kind == 4 && t->Aspect.Index == C.Aspect;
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
      {"subtraction", u"[a-z-[aeiou]]", 135, -1, u"[a-z%aeiou]]", 1, false, u"%"},
      {"subtraction of a negated class", u"[a-z-[^aeiou]]", 135, -1, u"[a-z%aeiou]]", 1, true, u"%"},
      {"intersection with a class", u"[a-z&&[aeiou]]", 141, -1, u"[a-z%aeiou]]", 0, false, u"%"},
      {"intersection with a negated class", u"[a-z&&[^aeiou]]", 141, -1, u"[a-z%aeiou]]", 0, true, u"%"},
      // The plain items become a nested class of their own.
      {"intersection with plain items", u"[a-z&&aeiou]", 140, -1, u"[a-z%aeiou]]", 0, false, u"%aeiou"},
      {"intersection with plain items before another operator", u"[a-z&&aeiou&&[b]]", 140, 1,
       u"[a-z%aeiou]&&[b]]", 0, false, u"%aeiou"},
      // Without operators of its own the flavor has room for one nested class.
      {"intersection with plain items beside a nested class", u"[a-z&&aeiou-[b]]", 140, 0, u"", 0, false, u""},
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
