// The Create panel's explanation trees: when a changed regex is explained
// (ticks of the Create timer, at once for a focused tree), the detail level,
// the repetition node's place, flavor comparison and the compare state kept
// over a change of preset, and the context of an empty regex.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <string>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "data/vanto_flavor.h"
#include "editor/controls/editor_control_qt.h"
#include "tests/app/main_window_fixture.h"
#include "tree/vantorique_tree.h"

namespace vtq {
namespace {

constexpr int kCompareSameImage = 80;

class CreateTreesTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    saved_ = VantoFlavors().Items;
  }
  void TearDown() override {
    VantoFlavors().Items = saved_;
    create().ClearComparePreset();
    create().CompareWithAll = false;
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  QTreeWidget& tree() { return *form().TreeCreate(); }
  // The text of the regex box changed as typing changes it: the colourer's
  // new tree waits for the timer.
  void Type(const std::u16string& Regex) { form().EditRegex()->SetText(Regex); }
  std::u16string FirstText() {
    return tree().topLevelItemCount() ? tree().topLevelItem(0)->text(0).toStdU16String() : std::u16string();
  }
  int FirstImage() { return tree().topLevelItemCount() ? tree().topLevelItem(0)->data(0, TDMCreate::kImageRole).toInt() : -1; }
  // Ticks until the trees are rebuilt; the number of ticks it took.
  int TicksToRebuild(int Max) {
    for (int tick = 1; tick <= Max; ++tick) {
      create().TimerTick();
      if (!create().UpdatePending()) return tick;
    }
    return -1;
  }
  // The index in the preset list of a preset whose regex flavor differs
  // from the action's, ticked for comparison.
  int32_t TickOtherPreset(int Skip = 0) {
    TVantoFlavors& list = VantoFlavors();
    for (int32_t i = 0; i < list.Count(); ++i)
      if (list[i].RegexFlavor != vanto().CurrentAction().Flavor.RegexFlavor && Skip-- == 0) {
        list[i].Compare = true;
        return i;
      }
    ADD_FAILURE() << "no other preset";
    return -1;
  }
  std::vector<TVantoFlavor> saved_;
};

TEST_F(CreateTreesTest, AChangedRegexIsExplainedAfterQuietTicksThatGrowWithItsLength) {
  struct {
    size_t Length;
    int Ticks;
  } const cases[] = {{3, 2}, {255, 2}, {256, 3}, {767, 4}, {768, 5}, {1791, 8}, {1792, 9}, {5000, 9}};
  for (const auto& c : cases) {
    create().UpdateTrees(true);
    Type(std::u16string(c.Length, u'a'));
    ASSERT_TRUE(create().UpdatePending()) << c.Length;
    // The tree still shows the old explanation until then.
    EXPECT_EQ(TicksToRebuild(20), c.Ticks) << c.Length;
    ASSERT_GT(tree().topLevelItemCount(), 0);
    EXPECT_EQ(TDMCreate::ItemEnd(tree().topLevelItem(tree().topLevelItemCount() - 1)), static_cast<int>(2 * c.Length));
  }
  // UpdateTrees stops the timer.
  Type(u"abc");
  ASSERT_TRUE(create().UpdatePending());
  create().UpdateTrees(false);
  EXPECT_FALSE(create().UpdatePending());
}

TEST_F(CreateTreesTest, AFocusedTreeIsRebuiltAtOnce) {
  form().activateWindow();
  tree().setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(QTest::qWaitFor([this] { return tree().hasFocus(); }, 5000));
  Type(u"x+y");
  EXPECT_FALSE(create().UpdatePending());
  ASSERT_GT(tree().topLevelItemCount(), 0);
  EXPECT_EQ(TDMCreate::ItemEnd(tree().topLevelItem(tree().topLevelItemCount() - 1)), 6);
}

TEST_F(CreateTreesTest, TheDetailComboSetsTheDetailedFlag) {
  Type(u"a+b");
  create().UpdateTrees(true);
  QComboBox* detail = form().findChild<QComboBox*>(QStringLiteral("ComboCreateDetail"));
  ASSERT_NE(detail, nullptr);
  detail->setCurrentIndex(0);
  ASSERT_NE(create().RegexExplanation(), nullptr);
  EXPECT_FALSE(create().RegexExplanation()->Detailed);
  const int summary = [this] {
    int n = 0;
    for (QTreeWidgetItemIterator it(&tree()); *it; ++it) ++n;
    return n;
  }();
  detail->setCurrentIndex(1);
  ASSERT_NE(create().RegexExplanation(), nullptr);
  EXPECT_TRUE(create().RegexExplanation()->Detailed);
  int detailed = 0;
  for (QTreeWidgetItemIterator it(&tree()); *it; ++it) ++detailed;
  EXPECT_GE(detailed, summary);
  detail->setCurrentIndex(0);
  EXPECT_FALSE(create().RegexExplanation()->Detailed);
}

TEST_F(CreateTreesTest, AQuantifiedTokensRepetitionNodeComesFirst) {
  for (const char16_t* regex : {u"(ab|c)+", u"(?:xy)*?z", u"[ab]{2,3}"}) {
    Type(regex);
    create().UpdateTrees(true);
    bool found = false;
    for (QTreeWidgetItemIterator it(&tree()); *it; ++it) {
      QTreeWidgetItem* item = *it;
      for (int i = 1; i < item->childCount(); ++i)
        if (item->child(i)->data(0, TDMCreate::kImageRole).toInt() == kRepetitionImageIndex) {
          found = true;
          EXPECT_EQ(item->child(i - 1)->data(0, TDMCreate::kImageRole).toInt(), kRepetitionImageIndex)
              << "after another child in " << std::string(QString::fromStdU16String(regex).toUtf8());
        }
      if (item->childCount() && item->child(0)->data(0, TDMCreate::kImageRole).toInt() == kRepetitionImageIndex)
        found = true;
    }
    EXPECT_TRUE(found) << std::string(QString::fromStdU16String(regex).toUtf8());
  }
}

TEST_F(CreateTreesTest, TreesAreRebuiltOnlyWhenBehindUnlessForced) {
  Type(u"ab");
  create().UpdateTrees(true);
  QTreeWidgetItem* first = tree().topLevelItem(0);
  const TVantoriqueTree* explanation = create().RegexExplanation();
  create().UpdateTrees(false);
  EXPECT_EQ(tree().topLevelItem(0), first);
  EXPECT_EQ(create().RegexExplanation(), explanation);
  create().UpdateTrees(true);
  EXPECT_NE(create().RegexExplanation(), nullptr);
  EXPECT_EQ(tree().topLevelItemCount(), 1);
}

TEST_F(CreateTreesTest, AnEmptyRegexHasNoContextAndNoComparison) {
  create().CompareWithAll = true;
  TickOtherPreset();
  TickOtherPreset(1);
  Type(u"");
  create().UpdateTrees(true);
  EXPECT_EQ(tree().topLevelItemCount(), 0);
  EXPECT_EQ(create().ContextToken, nullptr);
  EXPECT_EQ(create().InsertPos, 0);
  EXPECT_FALSE(create().InsertInClass);
  EXPECT_FALSE(create().InsertInLookbehind);
}

TEST_F(CreateTreesTest, AComparisonTopsTheTreeWithTheFlavorsThatAgree) {
  const int32_t other = TickOtherPreset();
  ASSERT_GE(other, 0);
  create().ComparePreset = VantoFlavors()[other];
  Type(u"abc");
  create().UpdateTrees(true);
  EXPECT_EQ(FirstImage(), kCompareSameImage);
  EXPECT_NE(FirstText().find(VantoFlavors()[other].Caption), std::u16string::npos);
  // The summary stays out once comparing is off.
  create().ClearComparePreset();
  create().UpdateTrees(true);
  EXPECT_NE(FirstImage(), kCompareSameImage);
  // Comparing with all ticked presets names them all.
  const int32_t second = TickOtherPreset(1);
  create().CompareWithAll = true;
  create().UpdateTrees(true);
  EXPECT_EQ(FirstImage(), kCompareSameImage);
  EXPECT_NE(FirstText().find(VantoFlavors()[other].Caption), std::u16string::npos);
  EXPECT_NE(FirstText().find(VantoFlavors()[second].Caption), std::u16string::npos);
}

TEST_F(CreateTreesTest, TheReplacementIsComparedWithTheSamePresets) {
  TVantoFlavors& list = VantoFlavors();
  // The action's preset and another with a replacement flavor of its own.
  int32_t own = -1, other = -1;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (!list[i].HasReplace) continue;
    if (own < 0)
      own = i;
    else if (other < 0 && list[i].ReplaceFlavor != list[own].ReplaceFlavor)
      other = i;
  }
  ASSERT_GE(other, 0);
  vanto().CurrentActionRef().SetFlavor(list[own]);
  vanto().CurrentActionRef().Purpose = rpReplace;
  form().ShowAction();
  Type(u"(a)b");
  form().EditReplace()->SetText(u"x");
  list[other].Compare = true;
  create().ComparePreset = list[other];
  create().UpdateTrees(true);
  QTreeWidget& replace = *form().TreeCreateReplace();
  ASSERT_GT(replace.topLevelItemCount(), 0);
  EXPECT_EQ(replace.topLevelItem(0)->data(0, TDMCreate::kImageRole).toInt(), kCompareSameImage);
  EXPECT_NE(replace.topLevelItem(0)->text(0).toStdU16String().find(list[other].Caption), std::u16string::npos);
  // An empty replacement is not compared.
  form().EditReplace()->SetText(u"");
  create().UpdateTrees(true);
  for (int i = 0; i < replace.topLevelItemCount(); ++i)
    EXPECT_NE(replace.topLevelItem(i)->data(0, TDMCreate::kImageRole).toInt(), kCompareSameImage);
}

TEST_F(CreateTreesTest, APresetEditOrChangeDropsComparisonsThatNoLongerHold) {
  Type(u"abc");
  const TVantoFlavor own = vanto().CurrentAction().Flavor;
  const int32_t other = TickOtherPreset();
  const int32_t second = TickOtherPreset(1);
  ASSERT_GE(second, 0);

  // Unticked in the list: dropped on the edit (and the trees rebuilt).
  create().ComparePreset = VantoFlavors()[other];
  create().UpdateTrees(true);
  ASSERT_EQ(FirstImage(), kCompareSameImage);
  VantoFlavors()[other].Compare = false;
  create().FlavorChanged(own, false, true, false);
  EXPECT_TRUE(create().HasComparePreset()) << "kept without an edit of the list";
  create().FlavorChanged(own, true, true, false);
  EXPECT_FALSE(create().HasComparePreset());
  EXPECT_NE(FirstImage(), kCompareSameImage);

  // Compare-with-all needs two other ticked presets.
  VantoFlavors()[other].Compare = true;
  create().CompareWithAll = true;
  create().FlavorChanged(own, true, false, false);
  EXPECT_TRUE(create().CompareWithAll);
  VantoFlavors()[second].Compare = false;
  create().FlavorChanged(own, true, false, false);
  EXPECT_FALSE(create().CompareWithAll);

  // The compare preset becoming the action's own gives way to the one before.
  VantoFlavors()[other].Compare = true;
  VantoFlavors()[second].Compare = true;
  TVantoFlavor previous = VantoFlavors()[second];
  create().ComparePreset = VantoFlavors()[other];
  vanto().CurrentActionRef().SetFlavor(VantoFlavors()[other]);
  create().FlavorChanged(previous, false, false, false);
  EXPECT_TRUE(create().HasComparePreset());
  EXPECT_EQ(create().ComparePreset.Caption, previous.Caption);
  // ... unless that one is not ticked for comparison.
  create().ComparePreset = VantoFlavors()[other];
  previous.Compare = false;
  create().FlavorChanged(previous, false, false, false);
  EXPECT_FALSE(create().HasComparePreset());
  vanto().CurrentActionRef().SetFlavor(own);
}

}  // namespace
}  // namespace vtq
