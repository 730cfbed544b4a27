// The text layout dialog: opened from the print preview (no carets) and from
// the preferences (with carets), the engine and bitmap-font rule, a missing
// font, the toggle layout after OK, typed sizes and the fallback list.
#include "editor/controls/text_layout_form_qt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "buffer/block_store.h"
#include "controls_fixture.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/font_combo_box_qt.h"

namespace vtq {
namespace {

class TextLayoutFormTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    int32_t def = 0, toggle = 0;
    layouts_.AddDefaultsFor(9, u"DejaVu Sans Mono", def, toggle, false);
    for (int i = 0; i < 5; ++i) carets_.Add(u"caret" + QString::number(i).toStdU16String(), std::make_unique<TCaretConfig>());
  }
  // The controls that only a caret list enables (the bidirectional ones
  // also need a complex engine).
  std::vector<QWidget*> CaretControls() const {
    return {form_.GroupWordChars,  form_.RadioWordCharsWord, form_.GroupCaretBiDi,  form_.RadioCaretMonoDi,
            form_.GroupSelectWord, form_.GroupCaret,         form_.ComboCaretInsert, form_.BtnCaretOverwrite};
  }
  void ShowForm() {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
  // Clicks a check box or radio button on its box (its middle may lie beyond its text).
  static void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(6, W->height() / 2)); }
  // Picks a face in a font box the way a user does: open, highlight, Enter.
  static void ChooseFont(TscFontComboBox& Box, const QString& Face) {
    Box.showPopup();
    const int row = Box.findText(Face);
    ASSERT_GE(row, 0);
    Box.view()->setCurrentIndex(Box.model()->index(row, 0));
    QTest::keyClick(Box.view(), Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  TTextLayoutConfigList layouts_;
  TCaretConfigList carets_;
  TFormTextLayout form_;
};

TEST_F(TextLayoutFormTest, FromThePreviewTheWordAndCaretSettingsAreOff) {
  std::u16string big;
  for (int i = 0; i < 70000; ++i) big += static_cast<char16_t>(u'a' + i % 26);
  for (const bool hex : {false, true}) {
    auto sample = TKVEditorDataBuffered::CreateFromString(big, 6);
    form_.Fill(layouts_, nullptr, 0, sample.get(), hex);
    for (QWidget* w : CaretControls()) EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(form_.RadioCaretBiDi->isEnabled());
    EXPECT_FALSE(form_.CheckCaretComplex->isEnabled());
    EXPECT_FALSE(form_.RadioCaretBiDi->isChecked());
    EXPECT_FALSE(form_.RadioWordCharsWord->isChecked());
    EXPECT_TRUE(form_.ComboFontMain->PrinterFonts);
    EXPECT_EQ(form_.EditSample->GetHexEditor(), hex);
    EXPECT_EQ(form_.EditSample->File()->Size, 65536 * 2);  // the first 65,536 characters
    EXPECT_EQ(form_.EditSample->Caret(), nullptr);
    EXPECT_FALSE(form_.EditSample->File()->Modified);
    int32_t index = 0, toggle = -1;
    form_.Finish(false, layouts_, nullptr, index, toggle);
  }
  // A small text comes whole; with carets the settings are on again.
  auto small = TKVEditorDataBuffered::CreateFromString(u"abc", 6);
  form_.Fill(layouts_, &carets_, 0, small.get(), false);
  EXPECT_EQ(form_.EditSample->File()->Size, 6);
  for (QWidget* w : CaretControls()) EXPECT_TRUE(w->isEnabled());
  EXPECT_FALSE(form_.ComboFontMain->PrinterFonts);
  EXPECT_EQ(form_.ComboCaretInsert->count(), 5);
  form_.show();
  test::SaveGrab(form_.grab().toImage(), "text_layout_form");
}

TEST_F(TextLayoutFormTest, ComplexEnginesDisableBitmapFontsAndRestoreTheTick) {
  form_.Fill(layouts_, &carets_, 0, nullptr, false);  // layout 0 is left to right
  ShowForm();
  EXPECT_TRUE(form_.RadioLTR->isChecked());
  ASSERT_TRUE(form_.CheckFontBitmap->isEnabled());
  Click(form_.CheckFontBitmap);
  ASSERT_TRUE(form_.CheckFontBitmap->isChecked());
  EXPECT_TRUE(form_.ComboFontMain->FontTypes.Contains(ftRaster));
  EXPECT_FALSE(form_.GroupFontFallback->isEnabled());
  Click(form_.RadioUniscribeLTR);
  EXPECT_EQ(form_.Current()->TextLayout, tlUniscribeLTR);
  EXPECT_FALSE(form_.CheckFontBitmap->isChecked());
  EXPECT_FALSE(form_.CheckFontBitmap->isEnabled());
  EXPECT_TRUE(form_.GroupFontFallback->isEnabled());
  EXPECT_TRUE(form_.RadioCaretBiDi->isEnabled());
  Click(form_.RadioLTR);
  EXPECT_TRUE(form_.CheckFontBitmap->isChecked());
  EXPECT_TRUE(form_.CheckFontBitmap->isEnabled());
  EXPECT_FALSE(form_.RadioCaretBiDi->isEnabled());
  EXPECT_EQ(form_.Current()->TextLayout, tlLTR);
}

TEST_F(TextLayoutFormTest, AMissingFontShowsTheUiFontAndKeepsTheName) {
  layouts_.GetLayouts(1)->FontName = u"No Such Font Anywhere";
  form_.Fill(layouts_, &carets_, 1, nullptr, false);
  EXPECT_EQ(form_.ComboFontMain->DisplayedName(), "Segoe UI");
  EXPECT_EQ(form_.Current()->FontName, u"No Such Font Anywhere");
  // Another layout's installed font is shown as it is.
  form_.Select(0);
  EXPECT_EQ(form_.ComboFontMain->DisplayedName(), "DejaVu Sans Mono");
}

TEST_F(TextLayoutFormTest, ToggleIndexAfterOk) {
  struct Case {
    int Toggle, Expected;
  };
  // From layout 0 (left to right) to layout 5 (right to left).
  for (const Case& c : {Case{2, 2}, Case{7, 0}, Case{-1, 0}}) {
    TTextLayoutConfigList layouts;
    layouts.CopyFrom(layouts_);
    form_.Fill(layouts, nullptr, 0, nullptr, false);
    form_.Select(5);
    int32_t index = 0, toggle = c.Toggle;
    form_.Finish(true, layouts, nullptr, index, toggle);
    EXPECT_EQ(index, 5);
    EXPECT_EQ(toggle, c.Expected) << c.Toggle;
    EXPECT_EQ(layouts.Count(), 8);
  }
  // From 5 to 7, both right to left: the highest left-to-right layout.
  TTextLayoutConfigList layouts;
  layouts.CopyFrom(layouts_);
  form_.Fill(layouts, nullptr, 5, nullptr, false);
  form_.Select(7);
  int32_t index = 5, toggle = 7;
  form_.Finish(true, layouts, nullptr, index, toggle);
  EXPECT_EQ(toggle, 6);
}

TEST_F(TextLayoutFormTest, TypedSizesAndTheFallbackList) {
  *layouts_.GetLayouts(4)->FallbackFonts = {u"DejaVu Sans", u"DejaVu Sans Mono"};
  form_.Fill(layouts_, &carets_, 4, nullptr, false);  // a complex layout
  ShowForm();
  TTextLayoutConfig& layout = *form_.Current();
  const int32_t size = layout.FontSize;
  QLineEdit* edit = form_.UpDownFontSize->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  QTest::keyClicks(edit, "3");
  EXPECT_EQ(layout.FontSize, size);
  edit->selectAll();
  QTest::keyClicks(edit, "12");
  EXPECT_EQ(layout.FontSize, 12);

  // A fallback font already listed is not added twice.
  QListWidget* list = form_.ListFonts;
  const int before = list->count();
  ASSERT_GT(before, 0);
  ChooseFont(*form_.ComboFontFallback, "DejaVu Sans");
  EXPECT_FALSE(form_.BtnFontAdd->isEnabled());
  form_.BtnFontAddClick();
  EXPECT_EQ(list->count(), before);
  ChooseFont(*form_.ComboFontFallback, "DejaVu Serif");
  EXPECT_TRUE(form_.BtnFontAdd->isEnabled());
  QTest::mouseClick(form_.BtnFontAdd, Qt::LeftButton);
  EXPECT_EQ(list->count(), before + 1);
  EXPECT_EQ(layout.FallbackFonts->back(), u"DejaVu Serif");
  EXPECT_FALSE(form_.BtnFontAdd->isEnabled());
  QTest::mouseClick(form_.BtnFontUp, Qt::LeftButton);
  EXPECT_EQ(layout.FallbackFonts->at(layout.FallbackFonts->size() - 2), u"DejaVu Serif");

  // Renaming, a new layout and deleting keep the list and the clones in step.
  form_.EditName->setText("renamed");
  EXPECT_EQ(form_.Entries().Names(4), u"renamed");
  QTest::mouseClick(form_.BtnNew, Qt::LeftButton);
  EXPECT_EQ(form_.Entries().Count(), 9);
  EXPECT_EQ(form_.Entries().Names(8), u"新的文本布局配置");
  EXPECT_EQ(form_.Current()->FontSize, 12);
  QTest::mouseClick(form_.BtnDelete, Qt::LeftButton);
  EXPECT_EQ(form_.Entries().Count(), 8);
  EXPECT_EQ(form_.Selected(), 7);
  int32_t index = 4, toggle = -1;
  form_.Finish(false, layouts_, &carets_, index, toggle);
  EXPECT_EQ(layouts_.Names(4), u"复杂脚本从左到右");  // cancelled: nothing changed
}

}  // namespace
}  // namespace vtq
