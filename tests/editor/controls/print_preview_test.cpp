// The print preview form driven with the keyboard and the mouse: printing
// ranges and closing, the odd and even refusals, the range spinners after a
// repagination, zoom by wheel and keys, and its settings.
#include "editor/controls/print_preview_qt.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QRadioButton>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "controls_fixture.h"
#include "platform/mem_ini_file.h"
#include "printer_fixture.h"

namespace vtq {
namespace {

// The tests lay a text out in the preview's printer, show the form and work its controls with
// simulated clicks, keys and wheel turns. Results are read from the form, from the messages
// gathered in errors_ and from the PDF that the printer writes. Within a test Attach comes first,
// then Show, then input. The fixture owns the editor and its data and hands the printer a bare
// pointer, so Attach and TearDown both detach the editor before freeing it.
class PrintPreviewTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    test::SetUpPdfPrinter(printer_, pdf_);
    // Set before the form is built, so anything the form reads from the application printer while
    // being built comes from the PDF printer.
    SetApplicationPrinter(&printer_);
    preview_ = std::make_unique<TKVEditorPrintPreview>();
    preview_->resize(700, 600);
    // Refusals are collected here for the tests to compare, and each must carry the form's own
    // title as its caption.
    preview_->ShowError = [this](const std::u16string& Text, const std::u16string& Caption) {
      errors_.push_back(Text);
      EXPECT_EQ(Caption, preview_->windowTitle().toStdU16String());
    };
    // A fixed face and size keep line heights, and with them the page breaks, independent of the
    // desktop's default font.
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    preview_->EditorPrinter->SetViewFont(font);
  }
  // The order matters: the printer lets go of the editor, then the editor is freed before the form
  // whose printer it was built with and before the data it points to. The application printer is
  // cleared while printer_ still exists, since members are destroyed only after TearDown.
  void TearDown() override {
    preview_->EditorPrinter->SetEditor(nullptr);
    editor_.reset();
    preview_.reset();
    data_.reset();
    SetApplicationPrinter(nullptr);
  }
  // Can be called again within a test: the old editor is gone before the assignment to data_ frees
  // the text it pointed to. CompleteParagraphs runs before SetEditor, so the printer receives an
  // editor whose paragraphs are done.
  void Attach(const std::u16string& Text) {
    preview_->EditorPrinter->SetEditor(nullptr);
    editor_.reset();
    data_ = TKVEditorDataBuffered::CreateFromString(Text, 6);
    editor_ = std::make_unique<TKVEditorText>(preview_->EditorPrinter);
    editor_->SetData(data_.get());
    editor_->CompleteParagraphs();
    preview_->EditorPrinter->SetEditor(editor_.get());
  }
  // Input needs a window that is really on screen, hence the wait. A failed ASSERT here returns
  // from Show only, not from the calling test.
  void Show() {
    preview_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(preview_.get()));
  }
  // Clicks a check box or radio button on its box.
  static void Click(QWidget* W) { QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(6, W->height() / 2)); }
  void ClickPrint() { QTest::mouseClick(preview_->BtnPrint, Qt::LeftButton); }
  // The key goes to the widget that has the focus, as from a real keyboard, so the form must be
  // showing first.
  void Key(int K, Qt::KeyboardModifiers M = {}) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(K), M); }

  // The initializer of pdf_ reads folder_.Path, so folder_ must stay declared before it.
  test::TOracleFolder folder_;
  std::string pdf_ = folder_.Path + "/out.pdf";
  QPrinter printer_{QPrinter::HighResolution};
  std::unique_ptr<TKVEditorPrintPreview> preview_;
  std::unique_ptr<TKVEditorDataBuffered> data_;
  std::unique_ptr<TKVEditorText> editor_;
  std::vector<std::u16string> errors_;
};

// The form closes only when the whole document is printed; a shorter range or an odd filter, each
// tried alone, keeps it open.
TEST_F(PrintPreviewTest, PrintingEveryPageClosesAndAPartKeepsItOpen) {
  Attach(test::FormFeedPages(7));
  Show();
  EXPECT_EQ(preview_->UpDownFrom->value(), 1);
  EXPECT_EQ(preview_->UpDownTo->value(), 7);
  EXPECT_FALSE(preview_->Printed);
  ClickPrint();
  EXPECT_FALSE(preview_->isVisible());
  EXPECT_EQ(preview_->result(), QDialog::Accepted);
  EXPECT_TRUE(preview_->Printed);
  EXPECT_EQ(test::PdfPageCount(pdf_), 7);

  for (int round = 0; round < 2; ++round) {
    Show();
    // The print before left Printed true, so this shows that opening the form again clears it.
    EXPECT_FALSE(preview_->Printed);
    if (round == 0) {
      preview_->UpDownFrom->setValue(2);  // a part of the document
    } else {
      Click(preview_->RadioPagesOdd);  // every page, odd ones only
    }
    ClickPrint();
    EXPECT_TRUE(preview_->isVisible()) << round;
    EXPECT_TRUE(preview_->Printed);
    // Pages 2 to 7 are 6 pages; the odd ones of 1 to 7 are 1, 3, 5 and 7, so 4. Had From stayed at
    // 2 there would be 3, so the range also starts over on showing.
    EXPECT_EQ(test::PdfPageCount(pdf_), round == 0 ? 6 : 4);
    preview_->hide();
    Click(preview_->RadioPagesAll);
  }
}

TEST_F(PrintPreviewTest, FilteredSinglePageIsRefusedAndReversedRangesPrintBackwards) {
  if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils missing";
  Attach(test::FormFeedPages(7));
  Show();
  Click(preview_->RadioPagesOdd);
  preview_->UpDownFrom->setValue(4);
  preview_->UpDownTo->setValue(4);
  ClickPrint();
  ASSERT_EQ(errors_.size(), 1u);
  // The message says that only odd pages and only page 4 were chosen, and that nothing will be
  // printed because 4 is even.
  EXPECT_EQ(errors_[0], u"您选择只打印奇数页，并只打印页面4。\r\n由于第4是偶数，什么都不会被打印。");
  // The refusal comes before printing starts, so not even an empty file is left.
  EXPECT_FALSE(std::filesystem::exists(pdf_));
  EXPECT_FALSE(preview_->Printed);

  Click(preview_->RadioPagesEven);
  preview_->UpDownFrom->setValue(3);
  preview_->UpDownTo->setValue(3);
  ClickPrint();
  ASSERT_EQ(errors_.size(), 2u);
  EXPECT_EQ(errors_[1], u"您选择只打印偶数页，并只打印页面3。\r\n由于页面3是奇数，没有什么将被打印。");

  Click(preview_->RadioPagesOdd);
  ClickPrint();  // 3 of 3 with odd pages prints page 3
  EXPECT_EQ(test::PageWords(pdf_), "page3");

  Click(preview_->RadioPagesAll);
  Click(preview_->CheckReversed);
  preview_->UpDownFrom->setValue(2);
  preview_->UpDownTo->setValue(5);
  ClickPrint();
  // The range is still entered as 2 to 5; the check box alone turns the order round.
  EXPECT_EQ(test::PageWords(pdf_), "page5 page4 page3 page2");
  EXPECT_TRUE(preview_->isVisible());
}

// An end of range that stands on the last page follows the page count, so 3 of 3 becomes 5 of 5,
// while an end set to 2 stays at 2.
TEST_F(PrintPreviewTest, RangeFollowsARepaginationFromItsEnd) {
  // A text of three pages at the preview's margins.
  Attach(test::FormFeedPages(1) + std::u16string(400, u'\n'));
  TKVEditorPrinter& printer = *preview_->EditorPrinter;
  // Lines per page are measured, not assumed; the 400 line breaks make sure there is a second page
  // start to read.
  const int perPage = printer.PageStarts()[1] - printer.PageStarts()[0];
  std::u16string text;
  // The empty line after the last break counts too: at 50 lines a page, 149 written lines plus
  // that one fill exactly three pages.
  for (int i = 0; i < 3 * perPage - 1; ++i) text += u"line\n";
  Attach(text);
  ASSERT_EQ(printer.PageCount(), 3);
  const int lineHeight = editor_->LineHeight + editor_->ExtraLineSpacing;
  // The top margin below is what remains of the page height after one inch at the bottom (600
  // pixels), 38 lines and half a line of slack against rounding, turned into inches. With a height
  // of 7000 and lines of 100 pixels it is 2550 / 600 = 4.25.
  const TPrinterMetrics& m = printer.Metrics();
  // A larger top margin leaves room for 38 lines, which makes five pages.
  const float top = float(m.PageHeight - 600 - 38 * lineHeight - lineHeight / 2) / 600;
  for (int to : {3, 2}) {
    // Brings back the three pages, since the pass before left five.
    printer.SetMargins(1, 1, 1, 1);
    Show();
    ASSERT_EQ(preview_->UpDownTo->maximum(), 3);
    preview_->UpDownTo->setValue(to);
    printer.SetMargins(1, top, 1, 1);  // as a drag of the top margin leaves it
    printer.OnMarginChanged();
    ASSERT_EQ(printer.PageCount(), 5);
    EXPECT_EQ(preview_->UpDownTo->maximum(), 5);
    EXPECT_EQ(preview_->UpDownTo->value(), to == 3 ? 5 : 2);
    EXPECT_EQ(preview_->LabelPage->text(), "页 1 / 5");
    preview_->hide();
  }
}

TEST_F(PrintPreviewTest, KeysAndWheelPageAndZoom) {
  Attach(test::FormFeedPages(5));
  Show();
  TKVEditorPrinter& printer = *preview_->EditorPrinter;
  struct Case {
    int Key;
    Qt::KeyboardModifiers Modifiers;
    int Page;
  };
  // Each row starts from the page the row before reached, so their order counts: from page 1 to 2,
  // 3, 2, 5, 1, 5 and 1.
  const Case cases[] = {{Qt::Key_PageDown, {}, 2}, {Qt::Key_PageDown, {}, 3},         {Qt::Key_PageUp, {}, 2},
                        {Qt::Key_End, {}, 5},      {Qt::Key_Home, {}, 1},             {Qt::Key_PageDown, Qt::ControlModifier, 5},
                        {Qt::Key_PageUp, Qt::ControlModifier, 1}};
  for (const Case& c : cases) {
    Key(c.Key, c.Modifiers);
    EXPECT_EQ(printer.CurrentPage(), c.Page) << c.Key;
  }
  EXPECT_FALSE(preview_->BtnPageUp->isEnabled());
  EXPECT_TRUE(preview_->BtnPageLast->isEnabled());
  QTest::mouseClick(preview_->BtnPageLast, Qt::LeftButton);
  EXPECT_EQ(printer.CurrentPage(), 5);
  EXPECT_FALSE(preview_->BtnPageDown->isEnabled());

  // Between 100 and 150 lies no fit zoom of this window.
  ASSERT_TRUE(printer.ZoomFull < 100 && printer.ZoomWidth < 100);
  printer.SetZoom(100);
  Key(Qt::Key_Plus, Qt::KeypadModifier);
  EXPECT_EQ(printer.Zoom(), 150);
  EXPECT_EQ(preview_->LabelZoom->text(), "150%");
  Key(Qt::Key_Minus, Qt::KeypadModifier);
  EXPECT_EQ(printer.Zoom(), 100);
  Key(Qt::Key_Plus);  // the plus of the main keys does not zoom
  EXPECT_EQ(printer.Zoom(), 100);

  // Sends the event straight to the printer's viewport; a Delta of 120 is one notch of an ordinary
  // wheel, positive for away from the user.
  auto wheel = [&](int Delta, Qt::KeyboardModifiers M) {
    QWidget* port = printer.viewport();
    QWheelEvent e(QPointF(20, 20), port->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, Delta), Qt::NoButton, M,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &e);
  };
  printer.SetZoom(200);
  preview_->UpdateZoomControls();
  wheel(120, Qt::ControlModifier);
  // 200 is the top step, so a notch up changes nothing and zooming in is disabled until a notch
  // down gives 150.
  EXPECT_EQ(printer.Zoom(), 200);
  EXPECT_FALSE(preview_->BtnZoomIn->isEnabled());
  wheel(-120, Qt::ControlModifier);
  EXPECT_EQ(printer.Zoom(), 150);
  EXPECT_TRUE(preview_->BtnZoomIn->isEnabled());
  // Without Ctrl the wheel scrolls the page.
  const int before = preview_->ScrollBox->verticalScrollBar()->value();
  // At 150 the page is taller than the window, as ZoomFull lies below 100, so there is room to
  // scroll.
  wheel(-120, {});
  EXPECT_GT(preview_->ScrollBox->verticalScrollBar()->value(), before);
  EXPECT_EQ(printer.Zoom(), 150);
  // Escape closes the form.
  Key(Qt::Key_Escape);
  EXPECT_FALSE(preview_->isVisible());
}

TEST_F(PrintPreviewTest, TextLayoutsAndTheirSelectionAreKept) {
  Attach(u"text");
  Show();
  EXPECT_FALSE(preview_->BtnTextLayout->isEnabled());
  preview_->hide();
  TMemIniFile empty(u"");
  preview_->LoadSettings(empty, u"Print", false, true);
  // The ini is empty, so these are the built-in layouts.
  ASSERT_EQ(preview_->TextLayouts->Count(), 8);
  Show();
  EXPECT_TRUE(preview_->BtnTextLayout->isEnabled());

  // Choosing a layout in the dialog applies it to the printer.
  int asked = 0;
  // Takes the dialog's place: it changes the list and the index through its references and returns
  // true to accept. The new font name in layout 3 lets the check on ViewFont tell that the edited
  // layout was applied.
  preview_->RunTextLayoutDialog = [&](TTextLayoutConfigList& Layouts, int32_t& Index, int32_t&, TKVEditorData* Sample,
                                      bool Hex) {
    ++asked;
    EXPECT_EQ(Sample, editor_->Data);
    EXPECT_FALSE(Hex);
    Layouts.GetLayouts(3)->FontName = u"DejaVu Serif";
    Index = 3;
    return true;
  };
  QTest::mouseClick(preview_->BtnTextLayout, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(preview_->TextLayoutSelected, 3);
  EXPECT_EQ(preview_->EditorPrinter->ViewFont().family(), "DejaVu Serif");

  TMemIniFile ini(u"");
  preview_->SaveSettings(ini, u"Print", true);
  EXPECT_EQ(ini.ReadInteger(u"Print", u"TextLayoutSelected", -1), 3);
  EXPECT_EQ(ini.ReadInteger(u"Print", u"PrintTextLayoutCount", -1), 8);
  // A second form reads the ini, so what it shows can only have come through the saved settings.
  TKVEditorPrintPreview again;
  again.LoadSettings(ini, u"Print", false, true);
  EXPECT_EQ(again.TextLayoutSelected, 3);
  EXPECT_EQ(again.TextLayouts->GetLayouts(3)->FontName, u"DejaVu Serif");
  // A hand-edited selection outside the list is clamped before use.
  ini.WriteInteger(u"Print", u"TextLayoutSelected", 40);
  again.LoadSettings(ini, u"Print", false, true);
  // With 8 layouts, the stored 40 must have come down to 7 or less by the time the dialog is
  // asked; returning false declines the choice.
  again.RunTextLayoutDialog = [](TTextLayoutConfigList& Layouts, int32_t& Index, int32_t&, TKVEditorData*, bool) {
    EXPECT_LT(Index, Layouts.Count());
    return false;
  };
  again.BtnTextLayoutClick();
  test::SaveGrab(preview_->grab().toImage(), "print_preview_form");
}

}  // namespace
}  // namespace vtq
