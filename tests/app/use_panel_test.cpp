// The Use panel's code follows the regex: at once for a function that needs
// only the parse trees, after the explanation trees (then rebuilt at once)
// for one that writes the explanation, and for a replace action only once
// the replacement's tree is there.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <string>

#include "app/dm_create.h"
#include "codegen/ui/dm_use.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/regex_tree_flavored.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// A function whose code names what it was made from.
class TEchoFunction : public TVantoriqueFunction {
 public:
  using TVantoriqueFunction::TVantoriqueFunction;
  std::u16string Generate(const TVantoAction& Action, const TRegexTreeFlavored& RegexTree,
                          const TVantoriqueTree* RegexExplanation,
                          const TVantoriqueTreeReplace* ReplaceExplanation) const override {
    ++Calls;
    std::u16string code = u"regex " + Action.Regex + u" groups " + std::u16string(1, char16_t(u'0' + RegexTree.GroupCount));
    if (Action.Purpose == rpReplace) code += u" replace " + Action.Replace;
    if (Param[0] >= 0) code += u" param " + Template->Params[static_cast<size_t>(Param[0])].second->Value;
    // The explanation belongs to this very parse.
    if (RegexExplanation && DMCreate()->RegexParseTree() == &RegexTree) code += u" explained";
    if (ReplaceExplanation) code += u" replacement explained";
    return code;
  }
  mutable int Calls = 0;
};

class UsePanelTest : public TMainWindowTest {
 protected:
  // A template "test.vqsct" with one function of Code for Purposes, the
  // template of the current action's preset.
  TEchoFunction& Choose(const std::u16string& Code, uint8_t Purposes) {
    TVantoriqueLanguage language(u"Test", u"test.vqsct", ssAsIs);
    auto function = std::make_unique<TEchoFunction>(nullptr);
    function->Purposes = Purposes;
    function->Code = Code;
    TEchoFunction& echo = *function;
    language.Functions.emplace_back(u"Echo", std::move(function));
    TVantoriqueLanguage& added = DMUse()->AddLanguage(std::move(language));
    echo.Template = &added;
    echo.Param[0] = added.AddParam(u"name");
    added.Params[0].second->DefaultValue = u"m";
    vanto().CurrentActionRef().Flavor.Template = u"test";
    DMUse()->SetFlavor(vanto().CurrentAction());
    return echo;
  }
  std::u16string Code() { return form().EditUse()->GetText(); }
  void Regex(const std::u16string& Text) { form().EditRegex()->SetText(Text); }
};

TEST_F(UsePanelTest, WithoutAFunctionNothingIsWrittenAndTheTreesWait) {
  EXPECT_FALSE(DMUse()->NeedsRegexTree());
  Regex(u"a(b)");
  EXPECT_TRUE(form().DelayTreeUpdate());
  EXPECT_TRUE(DMCreate()->UpdatePending());
  EXPECT_EQ(Code(), u"");
}

TEST_F(UsePanelTest, CodeWithoutTheExplanationFollowsEveryEditAtOnce) {
  TEchoFunction& echo = Choose(u"x = %REGEX%;", 1);
  QComboBox* functions = form().Combo("ComboUseFunction");
  ASSERT_EQ(functions->count(), 1);
  EXPECT_EQ(functions->currentText(), QStringLiteral("Echo"));
  EXPECT_EQ(DMUse()->FunctionIndex(), 0);
  EXPECT_FALSE(form().LabelUseParam(0)->isHidden());
  EXPECT_EQ(form().LabelUseParam(0)->text(), QStringLiteral("name"));
  EXPECT_EQ(form().ComboUseParam(0)->currentText(), QStringLiteral("m"));
  EXPECT_TRUE(form().ComboUseParam(1)->isHidden());
  EXPECT_FALSE(DMUse()->NeedsRegexTree());
  EXPECT_TRUE(form().DelayTreeUpdate());

  const int calls = echo.Calls;
  Regex(u"a(b)");
  // Written from the edit's parse while the explanation waits for the timer.
  EXPECT_EQ(Code(), u"regex a(b) groups 1 param m");
  EXPECT_EQ(echo.Calls, calls + 1);
  EXPECT_TRUE(DMCreate()->UpdatePending());
  Regex(u"(a)(b)");
  EXPECT_EQ(Code(), u"regex (a)(b) groups 2 param m");
  // The explanation then comes without writing the code again.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !DMCreate()->UpdatePending(); }));
  EXPECT_EQ(echo.Calls, calls + 2);

  // A typed parameter value writes the code again; the code box's undo list
  // stays empty.
  form().ComboUseParam(0)->setEditText(QStringLiteral("x"));
  EXPECT_EQ(Code(), u"regex (a)(b) groups 2 param x explained");
  EXPECT_EQ(form().UndoUse().UndoCount(), 0);
}

TEST_F(UsePanelTest, TheExplanationNeverTakesTheParseOfAnEarlierEdit) {
  Choose(u"%REGEX%", 1);
  Regex(u"a(b)");
  ASSERT_TRUE(DMCreate()->UpdatePending());
  // Without a function the next edit is not parsed at once: the rebuild
  // parses it then.
  DMUse()->SelectFunction(-1);
  Regex(u"(a)(b)(c)");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !DMCreate()->UpdatePending(); }));
  ASSERT_NE(DMCreate()->RegexParseTree(), nullptr);
  EXPECT_EQ(DMCreate()->RegexParseTree()->GroupCount, 3);
  EXPECT_EQ(DMUse()->RegexTree, DMCreate()->RegexParseTree());
}

TEST_F(UsePanelTest, CodeWithTheExplanationRebuildsTheTreesAtOnce) {
  TEchoFunction& echo = Choose(u"%RegexTreeComment%\r\nx = %REGEX%;\r\n", 7);
  ASSERT_EQ(DMUse()->FunctionIndex(), 0);
  ASSERT_TRUE(echo.UsesRegexTree());
  EXPECT_TRUE(DMUse()->NeedsRegexTree());
  EXPECT_FALSE(form().DelayTreeUpdate());
  const int calls = echo.Calls;
  Regex(u"a|(b)");
  EXPECT_FALSE(DMCreate()->UpdatePending());
  EXPECT_EQ(Code(), u"regex a|(b) groups 1 param m explained");
  EXPECT_EQ(echo.Calls, calls + 1);
}

TEST_F(UsePanelTest, AReplaceActionWaitsForTheReplacementsTree) {
  vanto().CurrentActionRef().SetPurpose(rpReplace);
  form().UpdatePurpose();
  ASSERT_TRUE(vanto().CurrentAction().Flavor.HasReplace);
  TEchoFunction& echo = Choose(u"%REPLACEMENT%", 2);
  const int calls = echo.Calls;
  Regex(u"(a)");
  EXPECT_EQ(Code(), u"regex (a) groups 1 replace  param m");
  EXPECT_EQ(echo.Calls, calls + 1);
  form().EditReplace()->SetText(u"<$1>");
  EXPECT_EQ(Code(), u"regex (a) groups 1 replace <$1> param m");
  // A match purpose offers no function of this template.
  vanto().CurrentActionRef().SetPurpose(rpMatch);
  form().UpdatePurpose();
  EXPECT_EQ(form().Combo("ComboUseFunction")->count(), 0);
}

}  // namespace
}  // namespace vtq
