// The road of one regex edit: compiling at most once per change, the error
// display, automatic re-runs of the last test command and the highlighting
// switch.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include "app/dm_vanto.h"
#include "app/program.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/ui/frame_grep.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

struct TPipelineWindow : IVantoMainWindow {
  int Errors = 0;
  bool ErrorInReplace = false;
  TCompileError Error;
  std::u16string Message = u"(none)";
  int LineBreakUpdates = 0;
  bool Highlighting = false;
  void FillHistoryList() override {}
  void ShowAction() override {}
  void SaveSettings() override {}
  void SetTestResultMessage(const std::u16string& Text) override { Message = Text; }
  void ShowSearchTextError(const TCompileError& E, bool InReplace) override {
    ++Errors;
    Error = E;
    ErrorInReplace = InReplace;
  }
  void SetTestHighlighting(bool On) override { Highlighting = On; }
  void UpdateTestLineBreaks() override { ++LineBreakUpdates; }
};

class RegexPipelineTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    App();
    vanto.SetMainWindow(&window);
    vanto.OnCompileAction = [this] { ++compiles; };
  }
  // The main window's road for an edit of the regex box.
  void EditRegex(const std::u16string& Regex) {
    vanto.CurrentActionRef().Regex = Regex;
    vanto.RegexChanged();
    vanto.CompileIfHighlighting();
  }
  TDMVanto vanto;
  TPipelineWindow window;
  int compiles = 0;
};

TEST_F(RegexPipelineTest, OneEditCompilesOnceAndReRunsTheRememberedCommand) {
  int runs = 0;
  QObject item;
  vanto.RememberTestCommand([&](QObject* Sender) {
    EXPECT_EQ(Sender, &item);
    EXPECT_NE(vanto.TestPattern(), nullptr);
    ++runs;
  }, &item);
  vanto.FindAction(u"ActionTestUpdate")->trigger();
  ASSERT_TRUE(vanto.AutoUpdate());
  EditRegex(u"a+b");
  EXPECT_EQ(compiles, 1);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(vanto.CompileFailed());
  EXPECT_TRUE(window.Highlighting);
  EXPECT_GE(window.LineBreakUpdates, 1);
  // Nothing changed: no further compile.
  EXPECT_TRUE(vanto.CompileAction(true));
  EXPECT_EQ(compiles, 1);
}

TEST_F(RegexPipelineTest, WithoutAutomaticUpdateAnEditEmptiesTheResultPane) {
  vanto.RememberTestCommand([](QObject*) { FAIL() << "no re-run without automatic update"; }, nullptr);
  window.Message = u"old result";
  EditRegex(u"x");
  EXPECT_EQ(window.Message, u"");
  // On, but no command remembered for the purpose: emptied as well.
  vanto.ForgetTestCommand();
  vanto.SetAutoUpdate(true);
  window.Message = u"old result";
  EditRegex(u"y");
  EXPECT_EQ(window.Message, u"");
}

TEST_F(RegexPipelineTest, AFailedCompileIsReportedAgainOnlyWhenNotQuiet) {
  EditRegex(u"a(b");
  EXPECT_EQ(compiles, 1);
  EXPECT_TRUE(vanto.CompileFailed());
  EXPECT_EQ(window.Errors, 0);  // the highlighting compile is quiet
  EXPECT_FALSE(window.Message.empty());
  EXPECT_EQ(vanto.TestPattern(), nullptr);
  EXPECT_FALSE(vanto.CompileAction(true));
  EXPECT_EQ(compiles, 1);
  EXPECT_FALSE(vanto.CompileAction(false));
  EXPECT_EQ(compiles, 2);
  EXPECT_EQ(window.Errors, 1);
  EXPECT_FALSE(window.ErrorInReplace);
  EXPECT_FALSE(window.Error.Message.empty());
}

TEST_F(RegexPipelineTest, AnEmptyRegexDetachesTheHighlighterWithoutAMessage) {
  EditRegex(u"a");
  ASSERT_TRUE(window.Highlighting);
  window.Message = u"old result";
  EditRegex(u"");
  EXPECT_EQ(compiles, 1);
  EXPECT_TRUE(vanto.CompileFailed());
  EXPECT_FALSE(window.Highlighting);
  // The pane is emptied and no message takes its place, not even when a
  // non-quiet compile tries again.
  EXPECT_EQ(window.Message, u"");
  EXPECT_FALSE(vanto.CompileAction(false));
  EXPECT_EQ(window.Errors, 0);
  EXPECT_EQ(window.Message, u"");
  EXPECT_TRUE(vanto.CompileFailed());
  EXPECT_FALSE(vanto.CompileAction(true));
}

TEST_F(RegexPipelineTest, ReplaceAndSplitActions) {
  TVantoAction& action = vanto.CurrentActionRef();
  action.SetPurpose(rpReplace);
  ASSERT_EQ(action.Purpose, rpReplace);
  // An empty replacement compiles.
  EditRegex(u"(a)");
  EXPECT_FALSE(vanto.CompileFailed());
  EXPECT_EQ(vanto.SplitBehaviour(), 0u);
  // A replacement that does not compile is an error in the replacement; the
  // regex's matches stay highlighted.
  // (A reference to a group the regex does not have.)
  action.Replace = u"${name}";
  vanto.RegexChanged();
  EXPECT_FALSE(vanto.CompileAction(false));
  ASSERT_EQ(window.Errors, 1);
  EXPECT_TRUE(window.ErrorInReplace);
  EXPECT_NE(vanto.TestPattern(), nullptr);
  EXPECT_TRUE(window.Highlighting);
  // A split action takes its split flavor's behaviour set.
  bool tried = false;
  for (int32_t i = 0; i < VantoFlavors().Count(); ++i) {
    const TVantoFlavor& flavor = VantoFlavors()[i];
    if (!flavor.HasSplit || SplitFlavorFlags(flavor.SplitFlavor) == 0) continue;
    action.SetFlavor(flavor);
    action.SetPurpose(rpSplit);
    EditRegex(u",");
    EXPECT_EQ(vanto.SplitBehaviour(), SplitFlavorFlags(flavor.SplitFlavor));
    action.SetPurpose(rpMatch);
    EditRegex(u";");
    EXPECT_EQ(vanto.SplitBehaviour(), 0u);
    tried = true;
    break;
  }
  EXPECT_TRUE(tried);
}

TEST_F(RegexPipelineTest, HighlightingSwitchesTheNavigationPairs) {
  auto visible = [&](const char16_t* Name) { return vanto.FindAction(Name)->isVisible(); };
  EXPECT_TRUE(visible(u"ActionTestShowPrev") && visible(u"ActionTestShowNext"));
  EXPECT_FALSE(visible(u"ActionTestFindFirst") || visible(u"ActionTestFindNext"));
  EditRegex(u"a");
  vanto.FindAction(u"ActionTestHighlight")->trigger();
  EXPECT_FALSE(vanto.Highlight());
  EXPECT_FALSE(window.Highlighting);
  EXPECT_TRUE(visible(u"ActionTestFindFirst") && visible(u"ActionTestFindNext"));
  EXPECT_FALSE(visible(u"ActionTestShowPrev") || visible(u"ActionTestShowNext"));
  // On again with a regex that does not compile: no colouring, no error box.
  vanto.CurrentActionRef().Regex = u"a(";
  vanto.RegexChanged();
  vanto.FindAction(u"ActionTestHighlight")->trigger();
  EXPECT_TRUE(vanto.Highlight());
  EXPECT_FALSE(window.Highlighting);
  EXPECT_EQ(window.Errors, 0);
}

TEST_F(RegexPipelineTest, ScopeAndLineBreakSwitchesActOnlyOnAChange) {
  EditRegex(u"a");
  const int updates = window.LineBreakUpdates;
  const int compiled = compiles;
  int stops = 0;
  vanto.OnStopTest = [&](bool) { ++stops; };
  // The same values again: no stop, no re-colouring, no re-run, no emptying.
  vanto.SetAutoUpdate(true);
  vanto.RememberTestCommand([](QObject*) { FAIL() << "nothing runs again for an unchanged switch"; }, nullptr);
  window.Message = u"kept";
  window.Highlighting = false;
  vanto.SetTestScope(tsFile);
  vanto.SetAutoLineBreaks(true);
  EXPECT_EQ(window.LineBreakUpdates, updates);
  EXPECT_EQ(stops, 0);
  EXPECT_EQ(compiles, compiled);
  EXPECT_FALSE(window.Highlighting);
  EXPECT_EQ(window.Message, u"kept");
  vanto.ForgetTestCommand();
  vanto.SetAutoUpdate(false);
  // A new scope stops the test, colours again and empties the pane.
  vanto.SetTestScope(tsLine);
  EXPECT_EQ(window.LineBreakUpdates, updates + 1);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(window.Highlighting);
  EXPECT_EQ(window.Message, u"");
  EXPECT_TRUE(vanto.FindAction(u"ActionTestListNoLine")->isVisible());
  EXPECT_FALSE(vanto.FindAction(u"ActionTestListNoPage")->isVisible());
  vanto.SetTestScope(tsPage);
  EXPECT_FALSE(vanto.FindAction(u"ActionTestListNoLine")->isVisible());
  EXPECT_TRUE(vanto.FindAction(u"ActionTestListNoPage")->isVisible());
}

TEST_F(RegexPipelineTest, APerGroupCommandSurvivesTheRebuildOfItsMenu) {
  int runs = 0;
  QObject old_item, new_item, other_item;
  old_item.setProperty("tag", 2);
  new_item.setProperty("tag", 2);
  other_item.setProperty("tag", 3);
  vanto.RememberTestCommand([](QObject*) {}, &old_item);
  vanto.BeginTestCommandItems();
  vanto.ForgetTestCommandItem(&old_item);
  EXPECT_FALSE(vanto.HasTestCommand());
  vanto.RebindTestCommandItem(&other_item, [](QObject*) {});
  EXPECT_FALSE(vanto.HasTestCommand());
  vanto.RebindTestCommandItem(&new_item, [&](QObject* Sender) {
    EXPECT_EQ(Sender, &new_item);
    ++runs;
  });
  ASSERT_TRUE(vanto.HasTestCommand());
  vanto.SetAutoUpdate(true);
  EditRegex(u"b");
  EXPECT_EQ(runs, 1);
  // Find and Show empty the slot.
  vanto.ForgetTestCommand();
  EXPECT_FALSE(vanto.HasTestCommand());
}

// The main window's road: the boxes' edits reach the action, and a
// non-quiet compile shows the error at its span through the GREP panel.
TEST(RegexPipelineWindow, TheErrorDisplaySelectsTheSpanAndShowsTheMessage) {
  App();
  SetPortableMode(false);
  TVantoProgram program;
  CreateProgram(program, {});
  TFormVantorique& form = *program.FormVantorique;
  form.resize(1000, 600);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  TDMVanto& vanto = *program.DMVanto;
  int compiles = 0;
  vanto.OnCompileAction = [&] { ++compiles; };
  form.EditRegex()->SetText(u"ab(c");
  EXPECT_EQ(vanto.CurrentAction().Regex, u"ab(c");
  EXPECT_EQ(compiles, 1);
  EXPECT_TRUE(vanto.CompileFailed());

  std::vector<std::u16string> shown;
  std::u16string help;
  TFrameGREP& grep = *form.FrameGREP();
  grep.OnHelpTopic = [&](const std::u16string& Topic) { help = Topic; };
  grep.MsgSearchTextError.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown = Sender->Lines;
    QMetaObject::invokeMethod(Form, [Form] { Form->done(mrHelp); }, Qt::QueuedConnection);
  };
  EXPECT_FALSE(vanto.CompileAction(false));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], vanto.CurrentAction().GetCompileError(false).Message);
  const TCompileError error = vanto.CurrentAction().GetCompileError(false);
  EXPECT_EQ(form.EditRegex()->GetSelectionFrom(), error.Start);
  EXPECT_EQ(form.EditRegex()->GetSelectionTo(), error.End);
  EXPECT_EQ(help, error.HelpTopic);
  Grab(form, "compile_error");

  // A regex that compiles colours the subject with the match highlighter;
  // highlighting off leaves it without a colourer.
  form.EditRegex()->SetText(u"b+");
  EXPECT_FALSE(vanto.CompileFailed());
  EXPECT_EQ(form.EditTestSubject()->GetSyntaxParser(), &vanto.TestHighlighter());
  EXPECT_TRUE(vanto.TestHighlighter().HasPattern());
  vanto.FindAction(u"ActionTestHighlight")->trigger();
  EXPECT_EQ(form.EditTestSubject()->GetSyntaxParser(), nullptr);
  vanto.FindAction(u"ActionTestHighlight")->trigger();
  EXPECT_EQ(form.EditTestSubject()->GetSyntaxParser(), &vanto.TestHighlighter());
}

}  // namespace
}  // namespace vtq
