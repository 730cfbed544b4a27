// The presets dialog and the comparison dialog: editing user presets,
// built-in presets left alone, compatible flavor lists, OK and Cancel.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "data/ui/form_vanto_flavors.h"
#include "data/vanto_flavor.h"
#include "flavors/flavor_catalogue.h"
#include "platform/utf.h"
#include "support/qt_application.h"

using namespace vtq;

namespace {

// Drives the preset dialog and the comparison dialog through their widgets and checks the result
// against the program-wide list behind VantoFlavors(). A test sets CurrentFlavor, shows the
// dialog, then clicks, types and picks rows; until OK the edits are found in F.Flavors(), not in
// the program's list. Presets a test needs are added before its dialog is built. Execute() blocks,
// so tests that call it queue their clicks beforehand with a zero timer.
QString Q(const char* s) { return QString::fromUtf8(s); }

// Template languages of the Use panel, as a fake.
class TFakeTemplates : public IFlavorTemplates {
 public:
  // Runs parallel to Titles: one index means the same language in both. Here they differ for C#
  // alone, which has the file title Csharp.
  std::vector<std::u16string> Names = {u"C#", u"Perl", u"Python"};
  std::vector<std::u16string> Titles = {u"Csharp", u"Perl", u"Python"};
  std::vector<std::string> Calls;
  std::vector<std::u16string> GetLanguageNames() override { return Names; }
  int32_t IndexOfFileName(const std::u16string& FileName) override {
    for (size_t i = 0; i < Titles.size(); ++i)
      if (Titles[i] == FileName) return static_cast<int32_t>(i);
    return -1;
  }
  // An index of -1 from IndexOfFileName turns into a huge size_t in the cast, so at() throws for
  // it.
  std::u16string GetFileTitle(int32_t Language) override { return Titles.at(static_cast<size_t>(Language)); }
  void ClearLanguage() override { Calls.push_back("clear"); }
  void EditTemplates(int32_t Language) override {
    Calls.push_back("edit " + std::to_string(Language));
    // The editor added a language before the one shown.
    Names.insert(Names.begin(), u"Ada");
    // Both lists get the new entry at the front to stay aligned. Python moves from 2 to 3, so a
    // dialog that kept the old index would now select Perl.
    Titles.insert(Titles.begin(), u"Ada");
  }
  void RestoreLanguage() override { Calls.push_back("restore"); }
};

QListWidgetItem* Item(TFormVantoFlavors& F, const std::u16string& Caption) {
  const auto found = F.ListFlavors->findItems(QString::fromStdU16String(Caption), Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

// A failed assertion returns from this helper alone and the calling test goes on. Changing the
// current row also makes the dialog store the preset edited so far.
void Pick(TFormVantoFlavors& F, const std::u16string& Caption) {
  QListWidgetItem* item = Item(F, Caption);
  ASSERT_TRUE(item) << Utf16ToUtf8(Caption);
  F.ListFlavors->setCurrentItem(item);
}

// A regex flavor that no replacement flavor goes with, and one with several.
int RegexFlavorWithoutReplace() {
  // ValidReplaceFlavors gives a bit mask in which bit n stands for replacement flavor n, so 0
  // means that none fits. The result is -1 if no such regex flavor exists.
  for (int i = 0; i < kRegexFlavorCount; ++i)
    if (ValidReplaceFlavors(i) == 0) return i;
  return -1;
}

}  // namespace

class FormVantoFlavorsTest : public test::QtApplicationTest {
 protected:
  void SetUp() override { VantoFlavors().LoadBuiltIn(); }
  // The list outlives the test; without this reload a preset such as "Mine" would still be there
  // for the next test in the process.
  void TearDown() override { VantoFlavors().LoadBuiltIn(); }

  // A user preset added to the program's list.
  static TVantoFlavor AddUserPreset(const std::u16string& Caption, const char16_t* From = u"perl522") {
    TVantoFlavor f = TVantoFlavor::FindBuiltIn(From);
    f.SetCaption(Caption);
    VantoFlavors().Add(f);
    VantoFlavors().Sort();
    return f;
  }
};

TEST_F(FormVantoFlavorsTest, BuiltInPresetCanOnlyBePickedTickedAndCopied) {
  TFormVantoFlavors F;
  EXPECT_EQ(F.windowTitle(), Q("选择目标应用程序为您的正则表达式"));
  EXPECT_EQ(F.property("HelpContext").toInt(), 1000);
  EXPECT_GE(F.minimumWidth(), 798);
  EXPECT_GE(F.minimumHeight(), 446);
  ASSERT_EQ(F.ComboStringStyle->count(), 26);
  EXPECT_EQ(F.ComboStringStyle->itemText(0), Q("正如"));
  EXPECT_EQ(F.ComboStringStyle->itemText(25), Q("XML"));

  // Set before show() so that the dialog opens on this row. The isVisible() checks also need a
  // shown window: a child of a hidden one counts as invisible.
  F.CurrentFlavor = TVantoFlavor::FindBuiltIn(u"perl522");
  F.show();
  ASSERT_EQ(F.ListFlavors->count(), VantoFlavors().Count());
  EXPECT_EQ(F.ListFlavors->currentItem()->text(), Q("Perl 5.22"));
  EXPECT_TRUE(F.LabelBuiltIn->isVisible());
  // These controls would alter the preset and must be off; the next group leaves it as it is. The
  // list type is spelled out because the pointers have different classes.
  for (QWidget* w : std::initializer_list<QWidget*>{F.BtnDel, F.EditCaption, F.ComboRegexFlavor, F.ComboStringStyle,
                                                    F.ComboTemplate, F.RadioReplaceNo, F.RadioReplaceCompatible,
                                                    F.RadioReplaceAny, F.RadioSplitAny, F.ComboReplaceFlavor})
    EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (QWidget* w : std::initializer_list<QWidget*>{F.ListFlavors, F.BtnAdd, F.BtnUncheck, F.BtnTemplate})
    EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  if (const char* folder = std::getenv("VTQ_UI_GRABS")) F.grab().save(QString::fromUtf8(folder) + "/flavors_builtin.png");

  // A copy of the built-in preset, under a new caption, then a second one.
  QTest::mouseClick(F.BtnAdd, Qt::LeftButton);
  EXPECT_EQ(F.CurrentFlavor.Caption, u"新的应用程序");
  // The copy takes over the settings, here the regex flavor, but gets an empty Id, since it is no
  // longer the built-in preset.
  EXPECT_TRUE(F.CurrentFlavor.Id.empty());
  EXPECT_EQ(F.CurrentFlavor.RegexFlavor, TVantoFlavor::FindBuiltIn(u"perl522").RegexFlavor);
  EXPECT_FALSE(F.LabelBuiltIn->isVisible());
  EXPECT_TRUE(F.EditCaption->isEnabled());
  EXPECT_EQ(F.ListFlavors->currentItem()->text(), Q("新的应用程序"));
  if (const char* folder = std::getenv("VTQ_UI_GRABS")) F.grab().save(QString::fromUtf8(folder) + "/flavors_user.png");
  QTest::mouseClick(F.BtnAdd, Qt::LeftButton);
  // The first copy already holds the plain caption, so the second one gets a number.
  EXPECT_EQ(F.CurrentFlavor.Caption, u"新的应用程序 (2)");
  F.reject();
}

TEST_F(FormVantoFlavorsTest, RenamingToATakenCaption) {
  AddUserPreset(u"Mine");
  TFormVantoFlavors F;
  F.CurrentFlavor = TVantoFlavor();
  VantoFlavors().FindByCaption(u"Mine", F.CurrentFlavor);
  F.show();
  EXPECT_FALSE(F.LabelExists->isVisible());
  F.EditCaption->selectAll();
  // Typing over the selection gives a caption that differs from "Perl 5.22" in case alone and
  // still counts as taken. The x makes it free, and Backspace makes it taken again before the
  // preset is left.
  QTest::keyClicks(F.EditCaption, Q("perl 5.22"));
  EXPECT_TRUE(F.LabelExists->isVisible());
  QTest::keyClick(F.EditCaption, Qt::Key_X);
  EXPECT_FALSE(F.LabelExists->isVisible());
  QTest::keyClick(F.EditCaption, Qt::Key_Backspace);
  // Going to another preset stores the edited one under a unique caption,
  // and shows the preset gone to.
  Pick(F, u"Python 3.5");
  ASSERT_TRUE(Item(F, u"perl 5.22 (2)"));
  EXPECT_FALSE(Item(F, u"Mine"));
  EXPECT_EQ(F.CurrentFlavor.Caption, u"Python 3.5");
  EXPECT_EQ(F.ListFlavors->currentItem()->text(), Q("Python 3.5"));
  TVantoFlavor renamed;
  EXPECT_TRUE(F.Flavors()->FindByCaption(u"perl 5.22 (2)", renamed));
  EXPECT_FALSE(F.Flavors()->ContainsCaption(u"Mine"));
  // The list stays in logical order.
  const int row = F.ListFlavors->row(Item(F, u"perl 5.22 (2)"));
  EXPECT_EQ(F.ListFlavors->item(row - 1)->text(), Q("Perl 5.22"));
  F.reject();
}

TEST_F(FormVantoFlavorsTest, CompatibleReplacementFlavors) {
  const int lonely = RegexFlavorWithoutReplace();
  ASSERT_GE(lonely, 0);
  // A preset whose replacement flavor does not go with its regex flavor.
  TVantoFlavor odd = TVantoFlavor::FindBuiltIn(u"perl522");
  odd.SetCaption(u"Odd");
  // The replacement flavor is still Perl's, while this regex flavor has an empty mask, so the two
  // cannot be compatible.
  odd.RegexFlavor = static_cast<TRegexFlavor>(lonely);
  VantoFlavors().Add(odd);
  VantoFlavors().Sort();
  // Java 8's replacement flavor goes with more than one regex flavor.
  const TVantoFlavor perl = AddUserPreset(u"Mine", u"java8");
  TFormVantoFlavors F;
  F.CurrentFlavor = odd;
  F.show();
  EXPECT_TRUE(F.RadioReplaceAny->isChecked());
  EXPECT_FALSE(F.RadioReplaceCompatible->isEnabled());
  EXPECT_EQ(F.ComboReplaceFlavor->count(), kRegexReplaceFlavorCount);
  // With "any" the index in the list is the number of the flavor itself. In a compatible list it
  // is a position, which ReplaceFlavorToListIndex works out.
  EXPECT_EQ(F.ComboReplaceFlavor->currentIndex(), static_cast<int>(odd.ReplaceFlavor));

  // A user preset with "compatible": another regex flavor keeps the
  // replacement flavor when it stays valid, else takes the first valid one.
  Pick(F, u"Mine");
  ASSERT_TRUE(F.RadioReplaceCompatible->isChecked());
  const int kept = static_cast<int>(perl.ReplaceFlavor);
  int same = -1, other = -1;
  for (int r = 0; r < kRegexFlavorCount; ++r) {
    if (r == static_cast<int>(perl.RegexFlavor) || ValidReplaceFlavors(r) == 0) continue;
    // Tests the bit of the preset's replacement flavor. With kept = 3, the mask 1010 (binary)
    // gives 1 and the regex flavor can serve as same; 0010 gives 0 and it can serve as other.
    const bool valid = (ValidReplaceFlavors(r) >> kept) & 1u;
    if (valid && same < 0) same = r;
    if (!valid && other < 0) other = r;
  }
  ASSERT_GE(same, 0);
  ASSERT_GE(other, 0);
  F.ComboRegexFlavor->setFocus();
  F.ComboRegexFlavor->setCurrentIndex(same);
  // Qt sends activated for a choice made by the user, not for setCurrentIndex, so the signal is
  // sent by hand once the index is in place.
  emit F.ComboRegexFlavor->activated(same);
  std::vector<std::u16string> names;
  GetValidReplaceFlavorNames(static_cast<TRegexFlavor>(same), names);
  EXPECT_EQ(F.ComboReplaceFlavor->count(), static_cast<int>(names.size()));
  EXPECT_EQ(F.ComboReplaceFlavor->currentIndex(), ReplaceFlavorToListIndex(static_cast<TRegexFlavor>(same), perl.ReplaceFlavor));
  F.ComboRegexFlavor->setCurrentIndex(other);
  emit F.ComboRegexFlavor->activated(other);
  EXPECT_EQ(F.ComboReplaceFlavor->currentIndex(), 0);
  // A regex flavor with no replacement flavor at all turns "compatible" into "any".
  F.ComboRegexFlavor->setCurrentIndex(lonely);
  emit F.ComboRegexFlavor->activated(lonely);
  EXPECT_TRUE(F.RadioReplaceAny->isChecked());
  F.reject();
}

TEST_F(FormVantoFlavorsTest, CancelKeepsTheListOkSavesIt) {
  AddUserPreset(u"Mine");
  AddUserPreset(u"Gone");
  const std::vector<TVantoFlavor> before = VantoFlavors().Items;
  // Adds a copy, renames "Mine" and deletes "Gone". Picking "Gone" is also what commits the new
  // caption, because the dialog stores a preset when it is left.
  auto edit = [](TFormVantoFlavors& F) {
    QTest::mouseClick(F.BtnAdd, Qt::LeftButton);
    Pick(F, u"Mine");
    F.EditCaption->setText(Q("Renamed"));
    Pick(F, u"Gone");
    QTest::mouseClick(F.BtnDel, Qt::LeftButton);
  };
  {
    TFormVantoFlavors F;
    F.CurrentFlavor = TVantoFlavor::FindBuiltIn(u"perl522");
    F.show();
    edit(F);
    EXPECT_TRUE(Item(F, u"Renamed"));
    EXPECT_FALSE(Item(F, u"Gone"));
    QTest::mouseClick(F.BtnCancel, Qt::LeftButton);
  }
  // Must hold before the loop, which indexes the program's list up to the old size.
  ASSERT_EQ(VantoFlavors().Count(), static_cast<int32_t>(before.size()));
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(VantoFlavors().Items[i].Caption, before[i].Caption);

  int saved = 0;
  TFormVantoFlavors F;
  F.SaveFlavors = [&](TVantoFlavors& List) {
    ++saved;
    EXPECT_EQ(&List, &VantoFlavors());
  };
  F.CurrentFlavor = TVantoFlavor::FindBuiltIn(u"perl522");
  // Runs once Execute() has started its event loop. Queued after that call, it would come too
  // late, as the call returns only when the dialog closes.
  QTimer::singleShot(0, &F, [&] {
    edit(F);
    Item(F, u"Python 3.5")->setCheckState(Qt::Checked);
    QTest::mouseClick(F.BtnOk, Qt::LeftButton);
    // Without this way out a dialog that stays open would leave Execute() waiting for good.
    if (F.isVisible()) {
      ADD_FAILURE() << "OK did not close the dialog";
      F.reject();
    }
  });
  TVantoFlavor chosen = TVantoFlavor::FindBuiltIn(u"perl522");
  ASSERT_TRUE(F.Execute(chosen));
  EXPECT_EQ(saved, 1);
  EXPECT_TRUE(VantoFlavors().ContainsCaption(u"Renamed"));
  EXPECT_TRUE(VantoFlavors().ContainsCaption(u"新的应用程序"));
  EXPECT_FALSE(VantoFlavors().ContainsCaption(u"Gone"));
  EXPECT_FALSE(VantoFlavors().ContainsCaption(u"Mine"));
  TVantoFlavor python;
  ASSERT_TRUE(VantoFlavors().FindByCaption(u"Python 3.5", python));
  EXPECT_TRUE(python.Favorite);
  // Equal neighbours pass, since is_sorted objects only when a later item compares as less than
  // the one before it.
  EXPECT_TRUE(std::is_sorted(VantoFlavors().Items.begin(), VantoFlavors().Items.end(),
                             [](const TVantoFlavor& A, const TVantoFlavor& B) {
                               return TVantoFlavors::CompareCaptions(A, B) < 0;
                             }));
  // The preset shown after deleting "Gone" is the one chosen.
  EXPECT_EQ(chosen.Caption, F.CurrentFlavor.Caption);
}

TEST_F(FormVantoFlavorsTest, TemplatesAndTheirEditor) {
  AddUserPreset(u"Mine");
  TFakeTemplates templates;
  TFormVantoFlavors F;
  F.Templates = &templates;
  VantoFlavors().FindByCaption(u"Mine", F.CurrentFlavor);
  F.show();
  // Three languages and the "none" entry in front, so language n is at index n + 1. Index 3 below
  // is therefore language 2, the number passed to the editor.
  ASSERT_EQ(F.ComboTemplate->count(), 4);
  EXPECT_EQ(F.ComboTemplate->itemText(0), Q("（无; 禁用使用面板）"));
  EXPECT_EQ(F.ComboTemplate->currentText(), Q("Perl"));
  F.ComboTemplate->setCurrentIndex(3);
  QTest::mouseClick(F.BtnTemplate, Qt::LeftButton);
  EXPECT_EQ(templates.Calls, (std::vector<std::string>{"clear", "edit 2", "restore"}));
  // The list follows the editor's changes and the preset's template is selected again.
  ASSERT_EQ(F.ComboTemplate->count(), 5);
  // Python is now language 3 at index 4, so the dialog has to find it by name again instead of
  // keeping index 3.
  EXPECT_EQ(F.ComboTemplate->currentText(), Q("Python"));
  EXPECT_EQ(F.CurrentFlavor.Template, u"Python");
  F.ComboTemplate->setCurrentIndex(0);
  Pick(F, u"Perl 5.22");
  TVantoFlavor mine;
  ASSERT_TRUE(F.Flavors()->FindByCaption(u"Mine", mine));
  EXPECT_TRUE(mine.Template.empty());
  F.reject();
}

TEST_F(FormVantoFlavorsTest, ComparisonDialog) {
  // In this dialog a tick stands for Compare, not Favorite. Perl 5.22 is a favourite, yet its row
  // must start without a tick, and OK must set Compare without touching Favorite.
  TFormCompareFlavors F;
  EXPECT_EQ(F.windowTitle(), Q("选择要比较应用程序"));
  EXPECT_EQ(F.property("HelpContext").toInt(), 2200);
  EXPECT_EQ(F.LabelFlavors->text(), Q("应用程序和编程语言进行比较︰"));
  // Favourites are not compare marks.
  TVantoFlavor perl = TVantoFlavor::FindBuiltIn(u"perl522");
  ASSERT_TRUE(perl.Favorite);
  F.CurrentFlavor = perl;
  QTimer::singleShot(0, &F, [&] {
    EXPECT_EQ(Item(F, u"Perl 5.22")->checkState(), Qt::Unchecked);
    // Nothing ticked: OK ticks and compares the preset shown.
    QTest::mouseClick(F.BtnOk, Qt::LeftButton);
    if (F.isVisible()) F.reject();
  });
  ASSERT_TRUE(F.Execute(perl));
  EXPECT_TRUE(perl.Compare);
  TVantoFlavor stored;
  ASSERT_TRUE(VantoFlavors().FindByCaption(u"Perl 5.22", stored));
  EXPECT_TRUE(stored.Compare);
  EXPECT_TRUE(stored.Favorite);
}
