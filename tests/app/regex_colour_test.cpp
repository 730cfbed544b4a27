// The colourers of the regex, replacement and convert boxes: typing colours
// the boxes, every edit hands exactly one tree to the Create and Use panels,
// an empty box hands an empty tree, the replacement is coloured again
// against the regex's groups, flavor and helpful switch come from the action
// (the convert boxes' from the convert target), the colours from the
// preferences, and a tree that goes with its box's colouring is let go.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSplitter>
#include <QTest>
#include <QTreeWidget>
#include <string>
#include <thread>

#include "app/dm_create.h"
#include "codegen/ui/dm_use.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "syntax/syntax_regex.h"
#include "syntax/syntax_regex_colors.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// Colour indexes of the regex colourers' runs.
constexpr int32_t kPlainText = 0;
constexpr int32_t kSyntaxError = 2;
constexpr int32_t kRegexToken = 3;
constexpr int32_t kClassBracket = 7;

class RegexColourTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    // Every tree handed on to the panels is counted.
    vanto().OnTreeHandedOn = [this](TRegexBox Box) { ++(Box == rbRegex ? regex_trees : replace_trees); };
  }
  static TSyntaxDataRegex* Data(TKVStringEditorControl* Box) {
    return dynamic_cast<TSyntaxDataRegex*>(Box->GetSyntaxData());
  }
  // The colour of the run at character Index of a box.
  static int32_t ColorAt(TKVStringEditorControl* Box, int Index) {
    TSyntaxDataRegex* data = Data(Box);
    if (!data) return -1;
    int32_t start = 0;
    return data->GetColorAt(2 * Index, start);
  }
  void Type(TKVStringEditorControl* Box, const QString& Text) {
    Box->setFocus();
    Box->SetCaretOffset(static_cast<int32_t>(Box->GetText().size() * sizeof(char16_t)));
    QTest::keyClicks(Box, Text);
  }
  void MakeReplaceAction() {
    TVantoAction& action = vanto().CurrentActionRef();
    action.SetPurpose(rpReplace);
    ASSERT_EQ(action.Purpose, rpReplace);
    form().UpdatePurpose();
  }
  int regex_trees = 0;
  int replace_trees = 0;
};

TEST_F(RegexColourTest, TypingColoursTheBoxesAndEachKeyHandsOneTreeOn) {
  MakeReplaceAction();
  const int before = regex_trees;
  Type(form().EditRegex(), QStringLiteral("a(b)[c]"));
  ASSERT_EQ(form().EditRegex()->GetText(), u"a(b)[c]");
  EXPECT_EQ(regex_trees, before + 7);
  // Painting finds the box coloured: no further pass.
  Grab(form(), "regex_colours_typed");
  form().grab();
  EXPECT_EQ(regex_trees, before + 7);

  struct TRun {
    int Index;
    int32_t Color;
  };
  for (const TRun& run : {TRun{0, kPlainText}, TRun{1, GroupLevelColor(0)}, TRun{2, kPlainText},
                          TRun{3, GroupLevelColor(0)}, TRun{4, kClassBracket}, TRun{6, kClassBracket}})
    EXPECT_EQ(ColorAt(form().EditRegex(), run.Index), run.Color) << "character " << run.Index;

  // The Create and Use panels hold the box's own tree, which the timer explains.
  TSyntaxDataRegex* data = Data(form().EditRegex());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(form().DMCreateModule().RegexParseTree(), data->Tree.get());
  EXPECT_EQ(DMUse()->RegexTree, data->Tree.get());
  EXPECT_EQ(form().DMCreateModule().RegexParseTree()->GroupCount, 1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form().DMCreateModule().UpdatePending(); }));
  EXPECT_GT(form().TreeCreate()->topLevelItemCount(), 0);

  const int replaced = replace_trees;
  Type(form().EditReplace(), QStringLiteral("<$1>"));
  EXPECT_EQ(replace_trees, replaced + 4);
  EXPECT_EQ(ColorAt(form().EditReplace(), 0), kPlainText);
  EXPECT_EQ(ColorAt(form().EditReplace(), 1), kRegexToken);
  EXPECT_EQ(DMUse()->ReplaceTree, Data(form().EditReplace())->Tree.get());
  EXPECT_EQ(form().DMCreateModule().ReplaceParseTree(), DMUse()->ReplaceTree);
}

TEST_F(RegexColourTest, AnEmptyRegexHandsAnEmptyTreeAndEmptiesTheExplanation) {
  form().EditRegex()->SetText(u"a(b)");
  form().DMCreateModule().UpdateTrees(true);
  ASSERT_GT(form().TreeCreate()->topLevelItemCount(), 0);
  const int before = regex_trees;
  form().EditRegex()->SetText(u"");
  EXPECT_EQ(regex_trees, before + 1);
  TRegexTreeFlavored* tree = form().DMCreateModule().RegexParseTree();
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->FirstToken(), nullptr);
  EXPECT_EQ(tree->GroupCount, 0);
  EXPECT_EQ(DMUse()->RegexTree, tree);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form().DMCreateModule().UpdatePending(); }));
  EXPECT_EQ(form().TreeCreate()->topLevelItemCount(), 0);
}

TEST_F(RegexColourTest, TheReplacementIsCheckedAgainstTheRegexsGroups) {
  MakeReplaceAction();
  form().EditRegex()->SetText(u"(a)");
  form().EditReplace()->SetText(u"$2");
  EXPECT_EQ(ColorAt(form().EditReplace(), 0), kSyntaxError);
  // A second group makes the reference valid: the replacement is coloured
  // again with the regex's new tree, and its tree goes on once more.
  const int replaced = replace_trees;
  form().EditRegex()->SetText(u"(a)(b)");
  EXPECT_EQ(replace_trees, replaced + 1);
  EXPECT_EQ(ColorAt(form().EditReplace(), 0), kRegexToken);
  form().EditRegex()->SetText(u"(a)");
  EXPECT_EQ(ColorAt(form().EditReplace(), 0), kSyntaxError);
  form().EditRegex()->SetText(u"(a)[b-d]\\d+ # x");
  form().EditReplace()->SetText(u"<$1 $2>");
  form().DMCreateModule().UpdateTrees(true);
  form().SplitRegex()->setSizes({80, 80});
  Grab(form(), "regex_colours_replacement");
}

TEST_F(RegexColourTest, FlavorAndHelpfulSwitchComeFromTheAction) {
  const TVantoAction& action = vanto().CurrentAction();
  QComboBox* presets = form().Combo("ComboFlavor");
  QComboBox* loose = form().Combo("ComboLoose");
  int other = -1;
  for (int i = 1; i < presets->count() && other < 0; ++i) {
    TVantoFlavor f;
    if (VantoFlavors().FindByCaption(presets->itemText(i).toStdU16String(), f) &&
        f.RegexFlavor != action.Flavor.RegexFlavor)
      other = i;
  }
  ASSERT_GT(other, 0);
  form().EditRegex()->SetText(u"(a)");
  for (const int preset : {other, presets->currentIndex()}) {
    for (const int strict : {1, 0}) {
      presets->setCurrentIndex(preset);
      emit presets->activated(preset);
      loose->setCurrentIndex(strict);
      form().ComboLooseChange();
      auto* tree = form().DMCreateModule().RegexParseTree();
      ASSERT_NE(tree, nullptr);
      EXPECT_EQ(tree->Flavor, action.Flavor.RegexFlavor);
      EXPECT_EQ(tree->FlavorName, action.Flavor.Caption);
      EXPECT_EQ(vanto().SyntaxParserRegex().Loose, action.Helpful);
      EXPECT_EQ(action.Helpful, strict == 0);
    }
  }
}

TEST_F(RegexColourTest, TheConvertBoxesUseTheConvertTargetsFlavors) {
  MakeReplaceAction();
  const TVantoFlavor& own = vanto().CurrentAction().Flavor;
  TVantoFlavor target;
  for (const TVantoFlavor& f : VantoFlavors().Items)
    if (f.HasReplace && f.RegexFlavor != own.RegexFlavor && f.ReplaceFlavor != own.ReplaceFlavor) target = f;
  ASSERT_TRUE(target.HasReplace);
  vanto().SetConvertFlavor(target);
  form().EditRegex()->SetText(u"(x)");
  TRegexTreeFlavored* own_tree = form().DMCreateModule().RegexParseTree();

  form().EditConvertReplace()->SetText(u"$2");
  form().EditConvertRegex()->SetText(u"(a)(b)");
  TDMVanto::RecolorBox(form().EditConvertRegex());
  auto* regex = dynamic_cast<TRegexTreeFlavored*>(Data(form().EditConvertRegex())->Tree.get());
  ASSERT_NE(regex, nullptr);
  EXPECT_EQ(regex->Flavor, target.RegexFlavor);
  EXPECT_EQ(regex->FlavorName, target.Caption);
  auto* replace = dynamic_cast<TRegexTreeReplaceFlavored*>(Data(form().EditConvertReplace())->Tree.get());
  ASSERT_NE(replace, nullptr);
  EXPECT_EQ(replace->ReplaceFlavor, target.ReplaceFlavor);
  // Checked against the converted regex's groups, not the action's.
  EXPECT_EQ(ColorAt(form().EditConvertReplace(), 0), kRegexToken);
  form().EditConvertRegex()->SetText(u"(a)");
  TDMVanto::RecolorBox(form().EditConvertRegex());
  EXPECT_EQ(ColorAt(form().EditConvertReplace(), 0), kSyntaxError);
  // The panels keep the action's trees.
  EXPECT_EQ(form().DMCreateModule().RegexParseTree(), own_tree);
  EXPECT_EQ(DMUse()->RegexTree, own_tree);
}

TEST_F(RegexColourTest, ATreeThatGoesWithItsColouringIsLetGo) {
  MakeReplaceAction();
  form().EditRegex()->SetText(u"(a)");
  form().EditReplace()->SetText(u"$1");
  form().DMCreateModule().UpdateTrees(true);
  ASSERT_NE(form().DMCreateModule().RegexParseTree(), nullptr);
  form().EditRegex()->SetSyntaxParser(nullptr);
  EXPECT_EQ(form().DMCreateModule().RegexParseTree(), nullptr);
  EXPECT_EQ(DMUse()->RegexTree, nullptr);
  EXPECT_EQ(DMUse()->RegexExplanation, nullptr);
  // The replacement's group checks no longer read the freed tree.
  TDMVanto::RecolorBox(form().EditReplace());
  EXPECT_NE(ColorAt(form().EditReplace(), 0), -1);
  form().DMCreateModule().UpdateTrees(true);
  EXPECT_EQ(form().TreeCreate()->topLevelItemCount(), 0);

  form().EditRegex()->SetSyntaxParser(&vanto().SyntaxParserRegex());
  form().ReparseRegex();
  EXPECT_EQ(form().DMCreateModule().RegexParseTree(), Data(form().EditRegex())->Tree.get());
  EXPECT_EQ(ColorAt(form().EditReplace(), 0), kRegexToken);
}

// A tree reported off the main thread is not taken there: the box is
// coloured again on the main thread, whose pass hands the tree on.
TEST_F(RegexColourTest, ATreeFromAnotherThreadReachesThePanelsOnTheMainThread) {
  form().EditRegex()->SetText(u"(a)");
  TRegexTree* tree = Data(form().EditRegex())->Tree.get();
  DMUse()->RegexTree = nullptr;
  const int before = regex_trees;
  std::thread reporter([&] { vanto().SyntaxParserRegexTree(nullptr, tree); });
  reporter.join();
  EXPECT_EQ(DMUse()->RegexTree, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return regex_trees > before; }));
  EXPECT_EQ(regex_trees, before + 1);
  EXPECT_EQ(DMUse()->RegexTree, Data(form().EditRegex())->Tree.get());
}

TEST_F(RegexColourTest, TheColoursComeFromThePreferences) {
  form().EditRegex()->SetText(u"a(b)[c]");
  TSyntaxColorsRegex regex;
  TSyntaxColorsRegExWOB white_on_black;
  struct TCase {
    int32_t Preset;
    const TSyntaxColors& Scheme;
  };
  for (const TCase& c : {TCase{1, white_on_black}, TCase{0, regex}}) {
    form().Prefs().RegexColorsPreset = c.Preset;
    form().ApplySettings();
    for (TSyntaxParserRegexReplace* parser :
         {static_cast<TSyntaxParserRegexReplace*>(&vanto().SyntaxParserRegex()),
          static_cast<TSyntaxParserRegexReplace*>(&vanto().SyntaxParserReplace()),
          static_cast<TSyntaxParserRegexReplace*>(&vanto().SyntaxParserConvertRegex()),
          static_cast<TSyntaxParserRegexReplace*>(&vanto().SyntaxParserConvertReplace())}) {
      EXPECT_EQ(parser->ColorError->BGColor, c.Scheme.GetColors(kSyntaxError)->BGColor);
      EXPECT_EQ(parser->ColorSpecial->FGColor, c.Scheme.GetColors(kRegexToken)->FGColor);
    }
    EXPECT_EQ(vanto().SyntaxParserRegex().ColorNest1->BGColor,
              c.Scheme.GetColors(GroupLevelColor(0))->BGColor);
  }
  form().Prefs().RegexColorsPreset = 1;
  form().ApplySettings();
  Grab(form(), "regex_colours_white_on_black");
}

}  // namespace
}  // namespace vtq
