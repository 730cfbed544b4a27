// The preferences dialog driven with the mouse and the keyboard: the working
// copy, the colour pages, the layout lists, OK and Cancel.
#include "app/form_prefs.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/form_vantorique.h"
#include "app_fixture.h"
#include "main_window_fixture.h"
#include "editor/controls/color_comb_button_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/text_layout_config.h"
#include "editor/text/edit_text_syntax.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "filesearch/ui/frame_grep.h"
#include "forum/ui/form_proxy_settings.h"
#include "settings/ui/form_rarog_get_qt.h"
#include "settings/ui/cscs_list.h"
#include "syntax/cscs_parser.h"
#include "panels/test_colors.h"
#include "syntax/syntax_colors.h"
#include "syntax/syntax_regex_colors.h"
#include "syntax/syntax_wildcards.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Every test here starts from default settings and its own dialog, then works it through real
// mouse and key events. The helpers that use ASSERT return void, as gtest requires, and a failed
// ASSERT leaves just the helper: the calling test goes on.
class FormPrefsTest : public ::testing::Test, public TQtAppReady {
 protected:
  // The dialog is built before a test sets its own values in prefs. That works because the tests
  // expect the dialog to read the settings when it is shown, so changes to prefs belong before
  // Show().
  void SetUp() override {
    prefs.SetDefaults();
    form = std::make_unique<TFormPrefs>(prefs, nullptr);
  }
  // form can be null here, since a test may reset it, and a failed assertion can leave the dialog
  // open, so both are checked before closing it.
  void TearDown() override {
    if (form && form->isVisible()) form->reject();
  }
  // Shows the dialog without entering a modal loop of its own.
  void Show() {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  }
  void ClickTab(int Page) {
    QTabBar* bar = form->Pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(Page).center());
    ASSERT_EQ(form->Pages()->currentIndex(), Page);
  }
  // Looks a control up by object name and type together. EXPECT is used because the function
  // returns a value, so after a failure the caller still receives null.
  template <class T>
  T* Find(const char* Name) {
    T* w = form->findChild<T*>(Name);
    EXPECT_NE(w, nullptr) << Name;
    return w;
  }
  void ClickPreset(TFormPrefs::TColorPage& Page, int Index) {
    QAbstractButton* radio = Page.Presets->button(Index);
    // The click lands near the left edge, on the indicator. A button stretched by its layout
    // reacts over its indicator and label, so a click at the centre could miss. The check boxes
    // below are clicked the same way.
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
  }
  void ClickEntry(TFormPrefs::TColorPage& Page, int Row) {
    QListWidget* list = Page.Entries;
    // The row has to be scrolled into view first: visualItemRect gives viewport coordinates, and
    // those of a hidden row lie outside the area that can be clicked.
    list->scrollToItem(list->item(Row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(Row)).center());
    ASSERT_EQ(list->currentRow(), Row);
  }
  // Opens a colour button's popup with the mouse and clicks the palette cell
  // of colour C.
  void ChooseColor(TColorCombButton& Button, TColor C) {
    QTest::mouseClick(&Button, Qt::LeftButton);
    TColorCombButtonForm* popup = Button.Popup();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    // Turns the colour into a cell number. -1 means the palette lacks the colour and fails the
    // check below; if two cells share a colour, the later one is used.
    int cell = -1;
    for (int i = 0; i < TColorCombButtonForm::kCells; ++i)
      if (TColorCombButtonForm::PaletteColor(i) == C) cell = i;
    ASSERT_GE(cell, 0);
    // Finds the cell by asking the popup about each pixel, row by row, so the test needs no
    // knowledge of the cell layout. The first hit is in the cell's top row, and the offset of 3
    // moves the click off its edge.
    for (int y = 0; y < popup->height(); ++y)
      for (int x = 0; x < popup->width(); ++x)
        if (popup->ItemAtPoint(QPoint(x, y)) == cell) {
          QTest::mouseMove(popup, QPoint(x + 3, y + 3));
          QTest::mouseClick(popup, Qt::LeftButton, {}, QPoint(x + 3, y + 3));
          // Waits 20 ms longer than the button's reopen delay, so the caller's next step starts
          // after that delay has run out.
          QTest::qWait(TColorCombButton::kReopenDelay + 20);
          return;
        }
    FAIL() << "no cell of the colour";
  }
  // Declared before the dialog and therefore destroyed after it, so the settings handed to the
  // dialog outlive it.
  TVantoriquePrefs prefs;
  std::unique_ptr<TFormPrefs> form;
};

TEST_F(FormPrefsTest, ChangingAPresetColourSwitchesToACustomCopyAndLeavesThePresetAlone) {
  prefs.RegexColorsPreset = 1;  // "黑底白字"
  Show();
  ClickTab(TFormPrefs::pgRegexColors);
  TFormPrefs::TColorPage& page = form->ColorPage(0);
  EXPECT_EQ(page.Presets->checkedId(), 1);
  // The backgrounds are copied out as values, because GetRegexColors answers with the scheme of
  // the current preset and will name another one after the change.
  const TSyntaxColors& preset = form->Working().GetRegexColors();
  std::vector<TColor> before;
  for (int32_t i = 0; i < preset.GetCount(); ++i) before.push_back(preset.GetColors(i)->BGColor);
  ClickEntry(page, 3);
  const TColor yellow = TColorCombButtonForm::PaletteColor(26);
  ChooseColor(*page.Back, yellow);
  EXPECT_EQ(page.Presets->checkedId(), page.CustomPreset);
  EXPECT_EQ(page.Presets->checkedButton()->text(), QString::fromUtf16(u"自定义配置"));
  EXPECT_EQ(form->Working().RegexColorsPreset, TVantoriquePrefs::kRegexCustomPreset);
  // Fetched again, since the working copy now uses the custom preset. Comparing addresses shows
  // that this is the custom scheme itself and not an altered preset.
  const TSyntaxColors& custom = form->Working().GetRegexColors();
  ASSERT_EQ(&custom, &form->Working().CustomRegexColors());
  // Entry 3 must be yellow while every other entry keeps the preset's background. This shows that
  // the custom scheme was filled from preset 1 before the change was made.
  for (int32_t i = 0; i < custom.GetCount(); ++i)
    EXPECT_EQ(custom.GetColors(i)->BGColor, i == 3 ? yellow : before[static_cast<size_t>(i)]) << i;
  Grab(*form, "prefs_regex_colors_custom");
  // A style box changes the custom entry too, without touching the preset.
  QTest::mouseClick(page.Bold, Qt::LeftButton, {}, QPoint(8, page.Bold->height() / 2));
  EXPECT_NE(custom.GetColors(3)->Style & fsBold, 0);
  // Going back to the preset must bring back its old colours and lose the bold style. Row 3 is
  // still selected, so the buttons and the style box have to reload from the preset's entry 3.
  ClickPreset(page, 1);
  EXPECT_EQ(form->Working().RegexColorsPreset, 1);
  const TSyntaxColors& again = form->Working().GetRegexColors();
  for (int32_t i = 0; i < again.GetCount(); ++i)
    EXPECT_EQ(again.GetColors(i)->BGColor, before[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(again.GetColors(3)->Style & fsBold, 0);
  EXPECT_EQ(page.Back->SelectedColor(), before[3]);
  EXPECT_FALSE(page.Bold->isChecked());
}

TEST_F(FormPrefsTest, EntryButtonsTakeTheDefaultsOfTheirEntry) {
  prefs.SyntaxColorsPreset = 1;
  Show();
  // The four colour pages follow each other in the tab order, so page index 0 to 3 added to
  // pgRegexColors gives the matching tab. On each page entry 0 falls back to the window colours
  // and entry 1 to the highlight colours.
  for (int index = 0; index < 4; ++index) {
    ClickTab(TFormPrefs::pgRegexColors + index);
    TFormPrefs::TColorPage& page = form->ColorPage(index);
    ClickEntry(page, 0);
    EXPECT_EQ(page.Back->DefaultColor(), clWindow) << index;
    EXPECT_EQ(page.Text->DefaultColor(), clWindowText) << index;
    ClickEntry(page, 1);
    EXPECT_EQ(page.Back->DefaultColor(), clHighlight) << index;
    EXPECT_EQ(page.Text->DefaultColor(), clHighlightText) << index;
  }
  // Entry 0 of the white-on-black source-code preset has colours of its own;
  // the buttons' defaults stay those of the window.
  ClickTab(TFormPrefs::pgUseColors);
  TFormPrefs::TColorPage& use = form->ColorPage(2);
  const TSyntaxColor& plain = *form->Working().GetSyntaxColors().GetColors(0);
  // A precondition: if entry 0 had clDefault as background, the checks below could not tell its
  // own colour from the fallback.
  ASSERT_NE(plain.BGColor, clDefault);
  ClickEntry(use, 0);
  EXPECT_EQ(use.Back->DefaultColor(), clWindow);
  EXPECT_EQ(use.Back->SelectedColor(), plain.BGColor);
  ClickEntry(use, 4);
  // Later entries fall back to entry 0 instead of the window. Where entry 0 itself has clDefault
  // as its text colour, the window's text colour takes its place.
  EXPECT_EQ(use.Back->DefaultColor(), plain.BGColor);
  EXPECT_EQ(use.Text->DefaultColor(), plain.FGColor == clDefault ? clWindowText : plain.FGColor);
  Grab(*form, "prefs_use_colors");
}

TEST_F(FormPrefsTest, CancelLeavesTheSettingsAndTheNextShowingUnchanged) {
  Show();
  ClickTab(TFormPrefs::pgTestColors);
  TFormPrefs::TColorPage& page = form->ColorPage(1);
  ClickEntry(page, 2);
  ChooseColor(*page.Back, TColorCombButtonForm::PaletteColor(26));
  // The check box is on another page, and it has to be visible to take the click.
  ClickTab(TFormPrefs::pgEdit);
  auto* wrap = Find<QCheckBox>("CheckTestWrap");
  QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
  EXPECT_TRUE(wrap->isChecked());
  QTest::keyClick(form.get(), Qt::Key_Escape);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->result(), QDialog::Rejected);
  // The settings are checked at three depths: a plain switch, the preset number, and the custom
  // scheme that the colour change would have filled.
  EXPECT_FALSE(prefs.TestWrap);
  EXPECT_EQ(prefs.HighlightColorsPreset, 0);
  EXPECT_NE(prefs.CustomHighlightColors().GetColors(2)->BGColor, TColorCombButtonForm::PaletteColor(26));
  // The same dialog object is shown again, so its controls and working copy must be taken afresh
  // from the settings and not keep the cancelled edits.
  Show();
  EXPECT_FALSE(Find<QCheckBox>("CheckTestWrap")->isChecked());
  EXPECT_EQ(form->ColorPage(1).Presets->checkedId(), 0);
  EXPECT_EQ(form->Working().HighlightColorsPreset, 0);
}

TEST_F(FormPrefsTest, OkCopiesTheControlsIntoTheSettings) {
  Show();
  auto* wrap = Find<QCheckBox>("CheckRegexWrap");
  QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
  auto* grep_tab = Find<QSpinBox>("SpinGREPTabSize");
  // Selecting the whole text makes the typed digits replace the old number instead of being added
  // to it. The 1 typed here is below the minimum of 2 that the test tab size has, so the two boxes
  // need separate ranges.
  grep_tab->setFocus();
  grep_tab->selectAll();
  QTest::keyClicks(grep_tab, "1");
  auto* test_tab = Find<QSpinBox>("SpinTestTabSize");
  EXPECT_EQ(test_tab->minimum(), 2);
  EXPECT_EQ(test_tab->maximum(), 20);
  test_tab->setFocus();
  test_tab->selectAll();
  QTest::keyClicks(test_tab, "13");
  ClickTab(TFormPrefs::pgOperation);
  // Picks the third radio button in child order, which the check after OK expects to stand for
  // roChangeableAsToggles.
  QAbstractButton* toggles = Find<QWidget>("RadioRegexOptions")->findChildren<QRadioButton*>().at(2);
  QTest::mouseClick(toggles, Qt::LeftButton, {}, QPoint(8, toggles->height() / 2));
  auto* status = Find<QCheckBox>("CheckStatusBar");
  QTest::mouseClick(status, Qt::LeftButton, {}, QPoint(8, status->height() / 2));
  Grab(*form, "prefs_operation");
  ClickTab(TFormPrefs::pgGREP);
  auto* masks = Find<QRadioButton>("RadioHideMasks");
  // The editors start with the regex colourer because the masks are regular expressions by
  // default. The click on the other radio button must replace the colourer at once, before OK.
  EXPECT_NE(dynamic_cast<TSyntaxParserFileMaskRegex*>(form->FileMasks()->GetSyntaxParser()), nullptr);
  QTest::mouseClick(masks, Qt::LeftButton, {}, QPoint(8, masks->height() / 2));
  // File masks are coloured as wildcards, in both editors.
  EXPECT_NE(dynamic_cast<TSyntaxParserFileMaskWildcard*>(form->FileMasks()->GetSyntaxParser()), nullptr);
  EXPECT_NE(dynamic_cast<TSyntaxParserFileMaskWildcard*>(form->FolderMasks()->GetSyntaxParser()), nullptr);
  auto* hidden = Find<QCheckBox>("CheckHideHidden");
  QTest::mouseClick(hidden, Qt::LeftButton, {}, QPoint(8, hidden->height() / 2));
  TKVStringEditorControl* files = form->FileMasks();
  files->setFocus();
  // Ctrl+End puts the caret behind the default masks, so the typed text is appended, as the last
  // check of this test expects.
  QTest::keyClick(files, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(files, ";*.tmp");
  // Each mask editor undoes its own typing.
  TKVStringEditorControl* folders = form->FolderMasks();
  folders->setFocus();
  QTest::keyClick(folders, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClicks(folders, ";x");
  // One undo takes back both typed characters, and the comparison with the defaults shows that
  // nothing else was lost.
  QTest::keyClick(folders, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(folders->GetText(), TConfigHideFormats::CreateDefault()->FolderMasks);
  EXPECT_NE(files->Undo(), folders->Undo());
  Grab(*form, "prefs_grep");
  QTest::mouseClick(form->OkButton(), Qt::LeftButton);
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_FALSE(prefs.RegexWrap);
  EXPECT_EQ(prefs.ResultsTabSize, 1);
  EXPECT_EQ(prefs.TestTabSize, 13);
  EXPECT_EQ(prefs.RegexOptions, TVantoriquePrefs::roChangeableAsToggles);
  EXPECT_FALSE(prefs.ShowStatusBar);
  EXPECT_FALSE(prefs.HideFormats().RegexMasks);
  EXPECT_FALSE(prefs.HideFormats().HideHidden);
  EXPECT_EQ(prefs.HideFormats().FileMasks, TConfigHideFormats::CreateDefault()->FileMasks + u";*.tmp");
}

TEST_F(FormPrefsTest, ALayoutOfTheOtherDirectionMakesThePreviousOneItsPartner) {
  prefs.ForumTextLayout = 1;
  prefs.ForumTextLayoutToggleRTL = -1;
  prefs.ConvertTextLayout = 1;
  prefs.ConvertTextLayoutToggleRTL = -1;
  // The test relies on layout 5 of the default list being right to left; layouts 1 and 2 are
  // treated as left to right.
  ASSERT_TRUE(prefs.TextLayouts->GetLayouts(5)->IsRightToLeft());
  Show();
  Grab(*form, "prefs_edit");
  auto* forum = Find<QComboBox>("ComboForumLayout");
  forum->setFocus();
  // Four steps down from the proportional layout: the right-to-left one.
  for (int i = 0; i < 4; ++i) QTest::keyClick(forum, Qt::Key_Down);
  // Starting at 1, four steps pass over 2, 3 and 4 and end at 5.
  EXPECT_EQ(forum->currentIndex(), 5);
  auto* convert = Find<QComboBox>("ComboConvertLayout");
  convert->setFocus();
  QTest::keyClick(convert, Qt::Key_Down);
  EXPECT_EQ(convert->currentIndex(), 2);
  QTest::mouseClick(form->OkButton(), Qt::LeftButton);
  EXPECT_EQ(prefs.ForumTextLayout, 5);
  // The partner is 1, the layout in the settings when the dialog opened, and not 4, the last one
  // the keys passed over.
  EXPECT_EQ(prefs.ForumTextLayoutToggleRTL, 1);
  // Both left to right: the partner stays.
  EXPECT_EQ(prefs.ConvertTextLayout, 2);
  EXPECT_EQ(prefs.ConvertTextLayoutToggleRTL, -1);
}

TEST_F(FormPrefsTest, EveryPageShowsItsControls) {
  Show();
  const char* names[] = {"prefs_page_edit", "prefs_page_operation", "prefs_page_grep", "prefs_page_regex_colors",
                         "prefs_page_test_colors", "prefs_page_use_colors", "prefs_page_grep_colors"};
  ASSERT_EQ(form->Pages()->count(), TFormPrefs::kPageCount);
  const char16_t* captions[] = {u"编辑", u"操作", u"GREP", u"正则表达式的颜色", u"测试颜色", u"使用的颜色",
                                u"GREP 的颜色"};
  // Both name arrays are indexed by page number, so a new page needs an entry in each of them at
  // the same position.
  for (int i = 0; i < TFormPrefs::kPageCount; ++i) {
    EXPECT_EQ(form->Pages()->tabText(i), QString::fromUtf16(captions[i]));
    ClickTab(i);
    Grab(*form, names[i]);
  }
  EXPECT_EQ(form->windowTitle(), QString::fromUtf16(u"Vantorique 首选项"));
  // The regex sample holds its three lines; the highlight sample its six.
  EXPECT_EQ(form->ColorPage(0).Sample->GetText().substr(0, 9), u"literal\\*");
  EXPECT_EQ(form->ColorPage(0).Entries->count(), form->Working().GetRegexColors().GetCount());
}

// The GREP colour page previews the results colours on the results sample:
// a colour chosen for an entry shows in the sample at once.
TEST_F(FormPrefsTest, TheGREPSampleShowsTheResultsColours) {
  Show();
  ClickTab(TFormPrefs::pgGREPColors);
  TFormPrefs::TColorPage& page = form->ColorPage(3);
  TKVStringEditorControl& sample = *page.Sample;
  // The 20 characters compared are the 19 of the heading and its line break.
  EXPECT_EQ(sample.GetText().substr(0, 20), u"First and only step\n");
  auto* parser = dynamic_cast<TSyntaxParserBrontavel*>(sample.GetSyntaxParser());
  ASSERT_NE(parser, nullptr);
  auto* editor = dynamic_cast<TKVEditorSyntax*>(sample.TextEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->GetSyntaxData(), nullptr);
  EXPECT_EQ(editor->GetSyntaxData()->GetSyntax(0).ColorIndex, rcStepHeader);
  const TSyntaxColors& scheme = form->Working().GetGREPColors();
  // Entry numbers of the scheme and the parser's colour indices are separate numberings: entry 2
  // supplies rcMatch and entry 0 supplies rcPlain.
  EXPECT_EQ(parser->GetSyntaxColors(rcMatch)->BGColor, scheme.GetColors(2)->BGColor);
  // "黑底白字", then the match entry's background changed by the mouse.
  ClickPreset(page, 1);
  EXPECT_EQ(parser->GetSyntaxColors(rcPlain)->BGColor, form->Working().GetGREPColors().GetColors(0)->BGColor);
  ClickEntry(page, 2);
  const TColor yellow = TColorCombButtonForm::PaletteColor(26);
  ChooseColor(*page.Back, yellow);
  EXPECT_EQ(page.Presets->checkedId(), page.CustomPreset);
  EXPECT_EQ(parser->GetSyntaxColors(rcMatch)->BGColor, yellow);
  // The colourer is still the same object, so colour changes have to be passed into the existing
  // parser and not made by replacing it.
  EXPECT_EQ(sample.GetSyntaxParser(), parser);
  Grab(*form, "prefs_grep_colors_sample");
}

TEST_F(FormPrefsTest, HelpOpensTheDialogsContextOrTheFocusedBoxs) {
  std::vector<int32_t> asked;
  form->OnHelp = [&](int32_t Context) { asked.push_back(Context); };
  Show();
  QTest::mouseClick(form->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help), Qt::LeftButton);
  struct Case {
    const char* Box;
    int32_t Context;
  } cases[] = {{"CheckTestSpaces", 2130}, {"CheckRegexLineBreaks", 2140}, {"CheckUseSpacesForTabs", 2140},
               {"CheckTestWrap", 9000}};
  // Each box gets the focus and F1 goes to whatever widget then holds it. CheckTestWrap reports
  // 9000, the same context as the Help button, so a box without its own context falls back to the
  // dialog's.
  for (const Case& c : cases) {
    Find<QCheckBox>(c.Box)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  }
  EXPECT_EQ(asked, (std::vector<int32_t>{9000, 2130, 2140, 2140, 9000}));
  EXPECT_TRUE(form->isVisible());
}

// --- The source-code sample and the installed schemes ---

class SchemeThatRaises : public TCSCSList {
 public:
  using TCSCSList::TCSCSList;
  // Raises for one scheme, picked by name, and leaves the others to the base class, so the dialog
  // meets a good scheme and a failing one in the same list.
  TCSCSParser* GetParser(int32_t Index) override {
    if (GetName(Index) == u"Raises") throw Exception(u"the scheme raised");
    return TCSCSList::GetParser(Index);
  }
};

TEST_F(FormPrefsTest, TheLanguageListShowsEachSchemesSampleOrWhyItHasNone) {
  // mkdtemp writes the final name over the X characters, so this must be a writable array, and the
  // path is taken from it afterwards.
  char name[] = "/tmp/vtq_prefs_schemes_XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const fs::path folder = name;
  {
    // The test scheme with two lines of example text.
    std::ifstream in(VTQ_SOURCE_DIR "/tests/syntax/data/c_like.kvcscs", std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    size_t at = 0;
    // Each round moves to the start of the next line, so after 14 rounds the position is at the
    // fifteenth line. It must hold the example's line count, 0, which is replaced by 2 and two
    // lines of text.
    for (int line = 0; line < 14; ++line) at = text.find("\r\n", at) + 2;
    ASSERT_EQ(text.substr(at, 3), "0\r\n");
    text.replace(at, 3, "2\r\n/* a comment */\r\nint x = \"text\";\r\n");
    std::ofstream(folder / "c_like.kvcscs", std::ios::binary) << text;
  }
  std::ofstream(folder / "broken.kvcscs", std::ios::binary) << "KVCSCS\r\n5\r\nBroken\r\n*.x\r\n";
  std::ofstream(folder / "raises.kvcscs", std::ios::binary) << "KVCSCS\r\n5\r\nRaises\r\n*.r\r\n";
  {
    // The list must outlive the dialog that is given its address, which is why the dialog is
    // closed and reset before this block ends.
    SchemeThatRaises schemes(folder.u16string() + u"/", u"");
    ASSERT_EQ(schemes.GetCount(), 3);
    form = std::make_unique<TFormPrefs>(prefs, &schemes);
    Show();
    ClickTab(TFormPrefs::pgUseColors);
    QComboBox* languages = form->LanguageList();
    ASSERT_EQ(languages->count(), 3);
    TKVStringEditorControl* sample = form->ColorPage(2).Sample;
    struct Case {
      const char16_t* Name;
      bool Parser;
      std::u16string Text;
    } cases[] = {
        {u"C-like test scheme", true, schemes.GetParser(schemes.IndexOfFile(u"c_like.kvcscs"))->Example},
        {u"Broken", false, u""},
        {u"Raises", false, u"the scheme raised"},
    };
    for (const Case& c : cases) {
      const int index = languages->findText(QString::fromUtf16(c.Name));
      ASSERT_GE(index, 0);
      languages->setFocus();
      // Steps with the arrow keys in whichever direction the entry lies, so the test does not
      // depend on the order of the schemes.
      while (languages->currentIndex() != index)
        QTest::keyClick(languages, languages->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
      // A scheme without a parser leaves the sample uncoloured. The text is then empty for the
      // broken file and the exception's message for the one that raises.
      EXPECT_EQ(sample->GetSyntaxParser() != nullptr, c.Parser) << index;
      EXPECT_EQ(sample->GetText(), c.Text) << index;
      if (c.Parser) {
        EXPECT_EQ(c.Text, u"/* a comment */\r\nint x = \"text\";\r\n");
        Grab(*form, "prefs_use_colors_scheme");
      }
    }
    form->reject();
    form.reset();
  }
  fs::remove_all(folder);
}

// --- The main window's preferences command ---

class PrefsCommandTest : public TMainWindowTest {};

TEST_F(PrefsCommandTest, OkSavesTheSettingsAndAppliesThemToTheOpenEditorsAtOnce) {
  TKVStringEditorControl* regex = form().EditRegex();
  // Wrapping has to be on at the start (-1); otherwise the 0 expected after OK would prove
  // nothing.
  ASSERT_EQ(regex->WordWrap(), -1);
  QAction* command = vanto().FindAction(u"ActionMainPrefs");
  ASSERT_NE(command, nullptr);
  bool reached = false;
  // Queued before the command is triggered, because trigger() returns only after the dialog has
  // closed. The lambda then runs inside the dialog's own event loop. A failed ASSERT leaves just
  // the lambda, so the reached flag tells the test whether it got through.
  QTimer::singleShot(0, &form(), [&] {
    TFormPrefs* dialog = form().FormPrefs();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    reached = true;
    auto* wrap = dialog->findChild<QCheckBox*>("CheckRegexWrap");
    QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
    auto* grep_tab = dialog->findChild<QSpinBox*>("SpinGREPTabSize");
    grep_tab->setFocus();
    grep_tab->selectAll();
    QTest::keyClicks(grep_tab, "3");
    QTest::mouseClick(dialog->OkButton(), Qt::LeftButton);
  });
  command->trigger();
  ASSERT_TRUE(reached);
  EXPECT_FALSE(form().Prefs().RegexWrap);
  EXPECT_EQ(regex->WordWrap(), 0);
  EXPECT_EQ(regex->ScrollBars(), ssBoth);
  // The next start reads what the dialog changed.
  TVantoriquePrefs next;
  // A second settings object is filled with defaults and then loaded, so the values checked come
  // from what OK stored and not from the memory of the running program.
  next.SetDefaults();
  next.Load();
  EXPECT_EQ(next.ResultsTabSize, 3);
  EXPECT_FALSE(next.RegexWrap);
  // The GREP results views take the GREP settings, their colourers the scheme.
  TFrameGREP* grep = form().FrameGREP();
  ASSERT_NE(grep, nullptr);
  for (TBrontavelResultsView* view : {grep->ResultsView, grep->SummaryView}) EXPECT_EQ(view->Editor->TabSize, 3);
  EXPECT_EQ(grep->ResultsParser.GetSyntaxColors(rcMatch)->BGColor,
            form().Prefs().GetGREPColors().GetColors(2)->BGColor);
  // The Create panel's trees take the Convert layout's font.
  const TTextLayoutConfig& convert = *form().Prefs().TextLayouts->GetLayouts(form().Prefs().ConvertTextLayout);
  EXPECT_EQ(form().TreeCreate()->font().pointSize(), convert.FontSize);
  EXPECT_EQ(form().TreeCreate()->font().family(), QString::fromStdU16String(convert.FontName));

  // Cancel changes nothing, and the dialog is made once.
  TFormPrefs* made = form().FormPrefs();
  QTimer::singleShot(0, &form(), [&] {
    auto* wrap = made->findChild<QCheckBox*>("CheckRegexWrap");
    // The box shows the value accepted before. The click turns it on, and Cancel must drop that,
    // leaving both the setting and the open editor without wrapping.
    EXPECT_FALSE(wrap->isChecked());
    QTest::mouseClick(wrap, Qt::LeftButton, {}, QPoint(8, wrap->height() / 2));
    QTest::mouseClick(made->CancelButton(), Qt::LeftButton);
  });
  command->trigger();
  EXPECT_EQ(form().FormPrefs(), made);
  EXPECT_FALSE(form().Prefs().RegexWrap);
  EXPECT_EQ(regex->WordWrap(), 0);
}

// The scheme download's settings button reaches the program's proxy
// settings through the forum's proxy dialog.
TEST_F(PrefsCommandTest, TheSchemeDownloadEditsTheProgramsProxySettings) {
  // The hook is a static member of the download form, and it must already be set once the main
  // window exists.
  ASSERT_TRUE(TFormRAROGet::ProxySettingsEditor);
  TProxySettings& settings = form().Prefs().ProxySettings;
  bool shown = false;
  QTimer::singleShot(0, &form(), [&] {
    auto* dialog = form().findChild<TFormProxySettings*>("SchemeProxySettings");
    ASSERT_NE(dialog, nullptr);
    shown = dialog->isVisible();
    // The dialog has to point at the program's own settings object, since edits to a copy would
    // not reach it.
    EXPECT_EQ(dialog->Settings, &settings);
    QTest::keyClick(dialog, Qt::Key_Escape);
  });
  // The call blocks until the dialog closes, so the Escape key is queued beforehand. It returns
  // false for a cancelled dialog, and shown proves that the dialog really appeared.
  EXPECT_FALSE(TFormRAROGet::ProxySettingsEditor(settings));
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace vtq
