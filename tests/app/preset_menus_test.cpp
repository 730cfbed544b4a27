// The main window's preset lists, the quick copy and paste items of the
// string styles, the convert options and the showing of an action.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QDialog>

#include "app/command_line.h"
#include "app/program.h"
#include "app/style_items.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capability_names.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

// Starts a whole program from an emptied settings folder for each fixture test, drives its
// window's combos and menus as a user would, then checks what the modules behind them hold. The
// presets come from the shared VantoFlavors() list, which some tests edit before asking the form
// to fill its combos again. Two counters, hooked into the compile and convert callbacks, show
// whether a choice caused work; tests reset them after their preparation when only later calls
// matter. The last two tests need no window: one checks the table of string-style items, the other
// the command-line globals.
class PresetMenusTest : public ::testing::Test, public TQtAppReady {
 protected:
  // A program started without settings.
  static std::unique_ptr<TVantoProgram> Start() {
    // The mode is set before SettingsFolder() is asked, and the folder is removed before the
    // program is constructed, so nothing an earlier test saved there can be read at start-up.
    SetPortableMode(false);
    QDir(QString::fromStdU16String(SettingsFolder())).removeRecursively();
    auto program = std::make_unique<TVantoProgram>();
    CreateProgram(*program, {});
    // Set once more because CreateProgram has run in between; the test body then works in
    // non-portable mode whatever start-up did to it.
    SetPortableMode(false);
    return program;
  }
  void SetUp() override {
    // Hooked only after Start() has run as a member initializer, so compilations and conversions
    // during start-up are not counted.
    vanto_.OnCompileAction = [this] { ++compiles_; };
    vanto_.OnConvert = [this] { ++conversions_; };
  }

  static std::vector<std::u16string> Items(const QComboBox* Combo) {
    std::vector<std::u16string> items;
    for (int i = 0; i < Combo->count(); ++i) items.push_back(Combo->itemText(i).toStdU16String());
    return items;
  }
  // The object names of a menu's entries (a sub-menu by its menu's name).
  static std::vector<std::string> Entries(const QMenu* Menu) {
    // An entry without an object name, such as an unnamed separator, yields an empty string and so
    // would show up as a difference in the compared lists.
    std::vector<std::string> names;
    for (QAction* item : Menu->actions())
      names.push_back((item->menu() ? item->menu()->objectName() : item->objectName()).toStdString());
    return names;
  }
  // Two favourite presets with the same three flavors, and one with others.
  void FindPresets(TVantoFlavor& A, TVantoFlavor& SameAsA, TVantoFlavor& Other) {
    // The captions must differ so that a preset is not paired with itself. The results are
    // assigned to the caller's objects, so later edits of the list do not reach them.
    const TVantoFlavors& list = VantoFlavors();
    for (const TVantoFlavor& a : list.Items)
      for (const TVantoFlavor& b : list.Items)
        if (a.Favorite && b.Favorite && a.Caption != b.Caption && a.SameFlavors(b)) {
          A = a;
          SameAsA = b;
          // There is no break here, so the last favourite whose flavors differ from those of the
          // pair ends up in Other.
          for (const TVantoFlavor& c : list.Items)
            if (c.Favorite && !c.SameFlavors(a)) Other = c;
          return;
        }
    // FAIL returns from this helper only; the calling test is marked failed but continues with its
    // presets as it passed them in.
    FAIL() << "no two favourite presets share their flavors";
  }
  void Choose(const char* ComboName, const std::u16string& Caption) {
    QComboBox* combo = form_.Combo(ComboName);
    // findText gives -1 for a missing caption. The check for more than 0 also rules out index 0,
    // the item that opens the dialog instead of naming a preset.
    const int index = combo->findText(QString::fromStdU16String(Caption));
    ASSERT_GT(index, 0) << Utf16ToUtf8(Caption);
    // As the user chooses: the item is selected, then reported.
    combo->setCurrentIndex(index);
    // Qt emits activated only for a user's choice, not for setCurrentIndex, so it has to be
    // emitted by hand. It is sent even if the index did not change, as when a user picks the
    // current item again.
    emit combo->activated(index);
  }

  // Must stay the first data member: the references below bind to objects the program owns, and
  // members are initialized in the order of their declaration.
  std::unique_ptr<TVantoProgram> program_ = Start();
  TFormVantorique& form_ = *program_->FormVantorique;
  TDMVanto& vanto_ = *program_->DMVanto;
  TDMCreate& create_ = *program_->DMCreate;
  TDMUse& use_ = *program_->DMUse;
  int compiles_ = 0;
  int conversions_ = 0;
};

TEST_F(PresetMenusTest, TheListsStartWithTheDialogItemAndSelectWhatTheModulesHold) {
  form_.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  QComboBox* flavor = form_.Combo("ComboFlavor");
  ASSERT_GT(flavor->count(), 1);
  // The shortcut and the trailing spaces belong to the item's text, so the comparison is exact
  // down to the last space.
  EXPECT_EQ(flavor->itemText(0), QStringLiteral("»»» 更多应用程序和语言…   Alt+F1   "));
  EXPECT_EQ(flavor->currentText().toStdU16String(), vanto_.CurrentAction().Flavor.Caption);
  EXPECT_EQ(form_.Combo("ComboCompare")->itemText(0), QStringLiteral("»»» 更多应用程序和语言…   Ctrl+F3   "));
  EXPECT_EQ(form_.Combo("ComboCompare")->currentText(), QStringLiteral("（没有比较）"));
  QComboBox* convert = form_.Combo("ComboConvert");
  EXPECT_EQ(convert->itemText(0), QStringLiteral("»»» 更多应用程序和语言…   Ctrl+F4   "));
  EXPECT_EQ(convert->currentText().toStdU16String(), vanto_.ConvertTarget().Caption);
}

TEST_F(PresetMenusTest, OnlyAChangeOfFlavorsParsesTheRegexAgain) {
  TVantoFlavor a, same, other;
  FindPresets(a, same, other);
  vanto_.CurrentActionRef().SetFlavor(a);
  form_.ShowAction();
  form_.EditRegex()->SetText(u"a+b");
  // Reset after ShowAction and SetText, so that only compilations caused by the choices below are
  // counted.
  compiles_ = 0;
  int rebuilds = 0;
  create_.OnRebuildTrees = [&](bool) { ++rebuilds; };

  // The preset already selected, and one of the same three flavors.
  Choose("ComboFlavor", a.Caption);
  Choose("ComboFlavor", same.Caption);
  // The action does take the new preset, as its caption shows, although neither a compilation nor
  // a tree rebuild followed.
  EXPECT_EQ(vanto_.CurrentAction().Flavor.Caption, same.Caption);
  EXPECT_EQ(compiles_, 0);
  EXPECT_EQ(rebuilds, 0);
  EXPECT_EQ(vanto_.CurrentAction().Regex, u"a+b");

  Choose("ComboFlavor", other.Caption);
  EXPECT_EQ(vanto_.CurrentAction().Flavor.Caption, other.Caption);
  EXPECT_EQ(compiles_, 1);
  EXPECT_EQ(form_.Combo("ComboFlavor")->currentText().toStdU16String(), other.Caption);
}

TEST_F(PresetMenusTest, TheDialogItemChangesNothingUnlessConfirmed) {
  TVantoFlavor a, same, other;
  FindPresets(a, same, other);
  const std::u16string before = vanto_.CurrentAction().Flavor.Caption;
  // The window's own presets dialog, cancelled with Escape, and a cancelled
  // stand-in: the selection comes back.
  QString title;
  // Has to be queued before activated is emitted: the modal dialog runs its own event loop inside
  // that emit, and the timer fires there. If no dialog is found, title stays empty and the check
  // of the title fails.
  QTimer::singleShot(0, [&title] {
    QWidget* dialog = QApplication::activeModalWidget();
    // Fallback for when Qt reports no active modal widget: the first visible top-level window with
    // the dialog's object name is taken.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!dialog && w->isVisible() && w->objectName() == QStringLiteral("FormVantoFlavors")) dialog = w;
    if (!dialog) return;
    title = dialog->windowTitle();
    QTest::keyClick(dialog, Qt::Key_Escape);
    // If Escape did not close the dialog, it is rejected directly; otherwise the emit below would
    // not return.
    if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
  });
  emit form_.Combo("ComboFlavor")->activated(0);
  EXPECT_EQ(title, QString::fromUtf8("选择目标应用程序为您的正则表达式"));
  EXPECT_EQ(form_.Combo("ComboFlavor")->currentText().toStdU16String(), before);
  int shown = 0;
  form_.ExecuteFlavorsDialog = [&](TVantoFlavor& Preset) {
    ++shown;
    EXPECT_EQ(Preset.Caption, before);
    return false;
  };
  // The keyboard shortcut must lead to the same dialog call as the first item of the combo.
  QTest::keyClick(&form_, Qt::Key_F1, Qt::AltModifier);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(vanto_.CurrentAction().Flavor.Caption, before);
  EXPECT_EQ(form_.Combo("ComboFlavor")->currentIndex(), form_.Combo("ComboFlavor")->findText(QString::fromStdU16String(before)));

  // Confirmed: the action takes the dialog's preset, the convert target is
  // taken again from the list.
  form_.ExecuteFlavorsDialog = [&](TVantoFlavor& Preset) {
    Preset = other;
    return true;
  };
  // The conversion counter has not been reset since SetUp, so the total of 1 expected below also
  // shows that the cancelled rounds converted nothing.
  emit form_.Combo("ComboFlavor")->activated(0);
  EXPECT_EQ(vanto_.CurrentAction().Flavor.Caption, other.Caption);
  EXPECT_EQ(form_.Combo("ComboFlavor")->currentText().toStdU16String(), other.Caption);
  // The new preset converts the action once, on the road of every change;
  // the convert target taken again from the list adds no conversion.
  EXPECT_EQ(conversions_, 1);
}

TEST_F(PresetMenusTest, TheCompareItemsShiftWithoutTheComparedItem) {
  TVantoFlavors& list = VantoFlavors();
  const TVantoFlavor& current = vanto_.CurrentAction().Flavor;
  std::vector<int32_t> others;
  // Collects the list positions of the first two presets that differ from the action's own. Their
  // ascending order is also their order in the combo.
  for (int32_t i = 0; i < list.Count() && others.size() < 2; ++i)
    if (list[i].Differs(current)) others.push_back(i);
  ASSERT_EQ(others.size(), 2u);
  QComboBox* compare = form_.Combo("ComboCompare");

  // One other preset ticked: the item after "no comparison" is that preset.
  list[others[0]].Compare = true;
  // The ticks are set directly in the list, so the combo has to be filled again before its items
  // can be checked.
  form_.FillCompareCombo();
  EXPECT_EQ(Items(compare), (std::vector<std::u16string>{compare->itemText(0).toStdU16String(), u"（没有比较）",
                                                          list[others[0]].Caption}));
  // With one preset ticked the layout is 0 dialog, 1 no comparison, 2 the preset.
  emit compare->activated(2);
  EXPECT_TRUE(create_.HasComparePreset());
  EXPECT_EQ(create_.ComparePreset.Caption, list[others[0]].Caption);
  EXPECT_FALSE(create_.CompareWithAll);
  EXPECT_EQ(compare->currentIndex(), 2);
  emit compare->activated(1);
  EXPECT_FALSE(create_.HasComparePreset());

  // Two ticked: all, none, then the presets.
  list[others[1]].Compare = true;
  form_.FillCompareCombo();
  // Five items: dialog, all, no comparison and two presets. "No comparison" has moved from index 1
  // to 2 and the presets now start at 3. The caption of the "all" item says 3 applications: two
  // ticked plus the action's own.
  ASSERT_EQ(compare->count(), 5);
  // The number counts the action's own preset too.
  EXPECT_EQ(compare->itemText(1), QStringLiteral("» 对比了 3 个应用"));
  EXPECT_EQ(compare->itemText(2), QStringLiteral("（没有比较）"));
  emit compare->activated(1);
  EXPECT_TRUE(create_.CompareWithAll);
  EXPECT_EQ(compare->currentIndex(), 1);
  // Index 4 is the second ticked preset. Choosing a single preset must also end the comparison
  // with all.
  emit compare->activated(4);
  EXPECT_FALSE(create_.CompareWithAll);
  EXPECT_EQ(create_.ComparePreset.Caption, compare->itemText(4).toStdU16String());
  emit compare->activated(2);
  EXPECT_FALSE(create_.HasComparePreset());
  EXPECT_FALSE(create_.CompareWithAll);
}

// The items of each menu as the preset's style s and the Use language's u
// make them: plain item, Use item, preset item, sub-menu, for the regex and
// then for the replacement.
TEST_F(PresetMenusTest, QuickCopyAndPasteItemsFollowBothStringStyles) {
  // A case's Template picks one of these languages by its file name without the extension: "java"
  // stands for java.vqsct. The Plain language has the as-is style, which adds no quick item to the
  // menus.
  use_.AddLanguage({u"Java", u"java.vqsct", ssJava});
  use_.AddLanguage({u"Plain", u"plain.vqsct", ssAsIs});
  use_.AddLanguage({u"C#", u"csharp.vqsct", ssCsharp});
  struct TCase {
    TStringStyle Preset;
    const char16_t* Template;
    std::vector<std::string> Copy, Paste;
  };
  // The rows cover no quick item, one from the preset alone, one shared item when both styles are
  // C#, two when they differ, and one from the Use language alone. Copy and paste lists differ for
  // the wide C style: its copy item ends in CL, its paste item in C.
  const TCase cases[] = {
      {ssAsIs, u"plain",
       {"ActionMainCopyRegex", "MenuMainCopyRegex", "ActionMainCopyReplace", "MenuMainCopyReplace"},
       {"ActionMainPasteRegex", "MenuMainPasteRegex", "ActionMainPasteReplace", "MenuMainPasteReplace"}},
      {ssCsharp, u"",
       {"ActionMainCopyRegex", "ItemMainCopyRegexCsharp", "MenuMainCopyRegex", "ActionMainCopyReplace",
        "ItemMainCopyReplaceCsharp", "MenuMainCopyReplace"},
       {"ActionMainPasteRegex", "ItemMainPasteRegexCsharp", "MenuMainPasteRegex", "ActionMainPasteReplace",
        "ItemMainPasteReplaceCsharp", "MenuMainPasteReplace"}},
      {ssCsharp, u"csharp",
       {"ActionMainCopyRegex", "ItemMainCopyRegexCsharp", "MenuMainCopyRegex", "ActionMainCopyReplace",
        "ItemMainCopyReplaceCsharp", "MenuMainCopyReplace"},
       {"ActionMainPasteRegex", "ItemMainPasteRegexCsharp", "MenuMainPasteRegex", "ActionMainPasteReplace",
        "ItemMainPasteReplaceCsharp", "MenuMainPasteReplace"}},
      {ssCWide, u"java",
       {"ActionMainCopyRegex", "ItemMainCopyRegexJava", "ItemMainCopyRegexCL", "MenuMainCopyRegex",
        "ActionMainCopyReplace", "ItemMainCopyReplaceJava", "ItemMainCopyReplaceCL", "MenuMainCopyReplace"},
       {"ActionMainPasteRegex", "ItemMainPasteRegexJava", "ItemMainPasteRegexC", "MenuMainPasteRegex",
        "ActionMainPasteReplace", "ItemMainPasteReplaceJava", "ItemMainPasteReplaceC", "MenuMainPasteReplace"}},
      {ssAsIs, u"java",
       {"ActionMainCopyRegex", "ItemMainCopyRegexJava", "MenuMainCopyRegex", "ActionMainCopyReplace",
        "ItemMainCopyReplaceJava", "MenuMainCopyReplace"},
       {"ActionMainPasteRegex", "ItemMainPasteRegexJava", "MenuMainPasteRegex", "ActionMainPasteReplace",
        "ItemMainPasteReplaceJava", "MenuMainPasteReplace"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(StringStyleIds[c.Preset]) + " / " + Utf16ToUtf8(c.Template));
    // A reference into the current action, so each case overwrites both fields in place and
    // nothing but the style and the template changes between cases.
    TVantoFlavor& flavor = vanto_.CurrentActionRef().Flavor;
    flavor.StringStyle = c.Preset;
    flavor.Template = c.Template;
    // The Use language must follow the new template before the menus are rebuilt, because their
    // items depend on both styles.
    use_.SetFlavorLanguage(flavor);
    form_.UpdateCopyPasteShortcuts();
    EXPECT_EQ(Entries(form_.MenuMainCopy()), c.Copy);
    EXPECT_EQ(Entries(form_.MenuMainPaste()), c.Paste);
  }

  // A link's caption is its item's without accelerators and with its
  // source; it runs the item's action.
  vanto_.CurrentActionRef().Flavor.StringStyle = ssCWide;
  // The template is still "java" from the last case, so the Use style is Java and the preset style
  // is wide C: two different links for each half of a menu.
  form_.UpdateCopyPasteShortcuts();
  for (QMenu* menu : {form_.MenuMainCopy(), form_.MenuMainPaste()}) {
    int links = 0;
    for (QAction* item : menu->actions()) {
      // Only the quick links have names starting with "Item"; the plain entries are named
      // "Action..." and are skipped here.
      if (!item->objectName().startsWith(QStringLiteral("Item"))) continue;
      ++links;
      const bool use = item->objectName().contains(QStringLiteral("Java"));
      EXPECT_TRUE(item->text().endsWith(use ? QStringLiteral("（使用）") : QStringLiteral("（味）")))
          << item->text().toStdString();
    }
    // Two styles times two halves, regex and replacement, make 4 links in each menu.
    EXPECT_EQ(links, 4);
  }
  // Position 1 follows the plain copy item and is the Java link for the regex, as in the row for
  // ssCWide with "java" above.
  QAction* link = form_.MenuMainCopy()->actions()[1];
  QAction* action = vanto_.FindAction(u"ActionMainCopyRegexJava");
  EXPECT_EQ(link->text(), action->text() + QStringLiteral("（使用）"));
  // The spy is attached before the trigger and must see exactly one signal, so the link neither
  // misses the action nor runs it twice.
  QSignalSpy ran(action, &QAction::triggered);
  link->trigger();
  EXPECT_EQ(ran.count(), 1);
}

TEST_F(PresetMenusTest, ShowActionNeverWritesBackIntoTheAction) {
  TVantoFlavor a, same, other;
  FindPresets(a, same, other);
  TVantoAction& action = vanto_.CurrentActionRef();
  action.SetFlavor(other);
  // The second group is left open on purpose of the check: an incomplete regex must reach the
  // editor and stay in the action unchanged.
  action.Regex = u"(a)(b";
  action.Replace = u"$1";
  action.Helpful = false;
  // A separate copy is needed because action refers to the very object that ShowAction displays;
  // comparing it with itself would prove nothing.
  const std::unique_ptr<TVantoAction> before = TVantoAction::Clone(action);
  form_.ShowAction();
  EXPECT_EQ(action.Regex, before->Regex);
  EXPECT_EQ(action.Replace, before->Replace);
  EXPECT_EQ(action.Helpful, before->Helpful);
  EXPECT_EQ(action.Purpose, before->Purpose);
  EXPECT_TRUE(action.Flavor.Equals(before->Flavor));
  EXPECT_EQ(form_.EditRegex()->GetText(), u"(a)(b");
  EXPECT_EQ(form_.EditReplace()->GetText(), u"$1");
  // Helpful set to false is shown as the second item, index 1.
  EXPECT_EQ(form_.Combo("ComboLoose")->currentIndex(), 1);
  EXPECT_EQ(form_.Combo("ComboFlavor")->currentText().toStdU16String(), other.Caption);
}

// Free-spacing is offered where the flavor has the option or its mode
// letter; comments can be stripped where it has comment groups or, under
// free-spacing, line comments.
TEST_F(PresetMenusTest, TheConvertOptionsFollowTheTargetsFlavor) {
  QAction* spacing_item = form_.findChild<QAction*>(QStringLiteral("ComboConvertFreeSpacingItem"));
  QAction* comments_item = form_.findChild<QAction*>(QStringLiteral("ComboConvertCommentsItem"));
  ASSERT_TRUE(spacing_item && comments_item);
  const TVantoFlavor* plain = nullptr;
  // Looks for the first preset that offers neither option nor a choice of flavor variants. The
  // range test relies on the order of the enumerators between its two ends. The pointer refers
  // into the list, so it is used only before a preset is added further down.
  for (const TVantoFlavor& f : VantoFlavors().Items)
    if (!RegexFlavorHas(f.RegexFlavor, faCommentGroup) && !RegexFlavorHas(f.RegexFlavor, faFreeSpacingOffered) &&
        !RegexFlavorHas(f.RegexFlavor, faModeLetterX) && !RegexFlavorHas(f.RegexFlavor, faFreeSpacingComment) &&
        f.RegexFlavor != rfDotNET11 && f.RegexFlavor != rfDotNET20 &&
        (f.RegexFlavor < rfStdReEcmaAnsiVC2008 || f.RegexFlavor > rfStdReAwkWideCBXE3)) {
      plain = &f;
      break;
    }
  ASSERT_NE(plain, nullptr);
  vanto_.SetConvertFlavor(*plain);
  form_.UpdateConvert(false);
  // Visibility is a property of the action itself, so it can be checked although this test does
  // not show the window.
  EXPECT_FALSE(spacing_item->isVisible());
  EXPECT_FALSE(comments_item->isVisible());
  EXPECT_EQ(form_.Combo("ComboConvertFlavorChoice")->count(), 1);

  // C# (the default): both lists; free-spacing on converts again.
  vanto_.SetConvertFlavor(VantoFlavors().GetDefault());
  form_.UpdateConvert(false);
  ASSERT_TRUE(spacing_item->isVisible());
  ASSERT_TRUE(comments_item->isVisible());
  EXPECT_EQ(Items(form_.Combo("ComboConvertFreeSpacing")), (std::vector<std::u16string>{u"精确间距", u"无间距"}));
  EXPECT_EQ(Items(form_.Combo("ComboConvertComments")), (std::vector<std::u16string>{u"保留意见", u"条评论"}));
  EXPECT_EQ(Items(form_.Combo("ComboConvertFlavorChoice")), (std::vector<std::u16string>{u"默认风格", u"ECMAScript 的味道"}));
  conversions_ = 0;
  // These combos are changed through setCurrentIndex alone, without activated. Each of the three
  // changes below stores its option in the module and converts once, which makes the expected
  // total of 3.
  form_.Combo("ComboConvertFreeSpacing")->setCurrentIndex(1);
  EXPECT_TRUE(vanto_.ConvertFreeSpacing());
  form_.Combo("ComboConvertComments")->setCurrentIndex(1);
  EXPECT_TRUE(vanto_.ConvertStripComments());
  form_.Combo("ComboConvertFlavorChoice")->setCurrentIndex(1);
  EXPECT_EQ(vanto_.ConvertFlavorChoice(), rofcEcma);
  EXPECT_EQ(conversions_, 3);

  // A target with the same flavors does not convert again.
  TVantoFlavor same = vanto_.ConvertTarget();
  same.SetCaption(u"C# copy");
  same.Favorite = true;
  VantoFlavors().Add(same);
  VantoFlavors().Sort();
  // The copy is marked as a favourite, added and sorted in before the combo is filled, so that
  // Choose can find its caption. The counter is reset afterwards, leaving only the choice itself
  // to be counted.
  form_.FillConvertCombo();
  conversions_ = 0;
  Choose("ComboConvert", u"C# copy");
  EXPECT_EQ(vanto_.ConvertTarget().Caption, u"C# copy");
  EXPECT_EQ(conversions_, 0);
}

TEST(StyleItems, TheTableCoversEveryStyleAndNamesExistingActions) {
  App();
  TDMVanto vanto;
  // A fatal check, because the loop below indexes the table with every style number and would run
  // past the end of a shorter one.
  ASSERT_EQ(StyleItemRows().size(), static_cast<size_t>(kStringStyleCount));
  for (int s = 0; s < kStringStyleCount; ++s) {
    const TStyleItemRow& row = StyleItemRows()[s];
    // Rows must stand in the order of the style numbers, since a row is found by its position.
    EXPECT_EQ(row.Style, std::u16string_view(StringStyleIds[s]));
    for (const TStyleItem& item : row.Items) {
      // Compares two truth values: the as-is style must have no item names at all, and every other
      // style must name all of its items.
      EXPECT_EQ(item.Item.empty(), s == ssAsIs);
      if (!item.Item.empty()) {
        // The length is passed along, so the conversion does not depend on a terminating zero.
        EXPECT_NE(vanto.FindAction(QString::fromUtf16(item.Action.data(), item.Action.size())), nullptr);
      }
    }
  }
  // The four C styles paste through the "c" items; the operator styles
  // share the replacement items of their string forms.
  EXPECT_EQ(StyleItems(ssCpp11WideRaw).Items[sikPasteRegex].Item, u"ItemMainPasteRegexC");
  // Copying, unlike pasting, keeps an item of its own for this style: CLRaw against the common C.
  EXPECT_EQ(StyleItems(ssCpp11WideRaw).Items[sikCopyRegex].Item, u"ItemMainCopyRegexCLRaw");
  EXPECT_EQ(StyleItems(ssPerlOperator).Items[sikCopyRegex].Action, u"ActionMainCopyPerlOp");
  EXPECT_EQ(StyleItems(ssPerlOperator).Items[sikCopyReplace].Item, u"ItemMainCopyReplacePerl");
  EXPECT_EQ(StyleItems(ssPHPPregString).Items[sikPasteRegex].Action, u"ActionMainPasteRegexPHPOp");
  EXPECT_EQ(StyleItems(ssJavaScriptOperator).Items[sikPasteReplace].Action, u"ActionMainPasteReplaceJavaScript");
}

TEST(CommandLine, TheStartUpStepsLeaveTheGlobalsEmpty) {
  ParseCommandLine();
  RegisterRunningObject();
  const TCommandLine& c = CommandLine();
  // CommandLine() is read after both start-up calls. Each tested string must still be empty and
  // each flag false; accordingly no action is built and no running instance is found.
  EXPECT_TRUE(c.CmdTestFile.empty() && c.CmdLibraryFile.empty() && c.CmdGrepFile.empty() && c.CmdAppName.empty());
  EXPECT_FALSE(c.CmdTestClipboard || c.CmdPutOnClipboard || c.CmdConvert || c.ClientWaiting);
  EXPECT_TRUE(c.CmdConvertTarget.Caption.empty());
  EXPECT_EQ(ActionFromCommandLine(), nullptr);
  EXPECT_FALSE(FindRunningInstance(u"TFormVantorique"));
}

}  // namespace
}  // namespace vtq
