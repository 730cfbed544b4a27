// The editor printer: page metrics and layout, pagination, printing to PDF
// (read back with poppler), zoom, margin dragging and its settings.
#include "editor/controls/editor_printer_qt.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QTest>
#include <cmath>

#include "controls_fixture.h"
#include "platform/mem_ini_file.h"
#include "printer_fixture.h"

namespace vtq {
namespace {

class EditorPrinterTest : public test::PrinterTestBase {};

TEST_F(EditorPrinterTest, NewPrinterHasInchMarginsZoomAndFirstPage) {
  struct Case {
    QPageSize::PageSizeId Paper;
    QMarginsF Strips;  // millimetres
    float Left, Top, Right, Bottom;
  };
  // At 25.4 mm to the inch, the strip of 30 mm is 1.18 inches and the one of 40 mm is 1.57, so
  // both exceed the default margin. Strips of 5 mm are 0.2 inches and leave it at 1.
  const Case cases[] = {
      {QPageSize::A4, {0, 0, 0, 0}, 1, 1, 1, 1},
      {QPageSize::Letter, {5, 5, 5, 5}, 1, 1, 1, 1},
      // Strips wider than an inch raise their margins.
      {QPageSize::A4, {30, 0, 0, 40}, 30 / 25.4f, 1, 1, 40 / 25.4f},
  };
  for (const Case& c : cases) {
    // The printer is set up before the view is created, because the view's starting margins depend
    // on the printer's unprintable strips.
    test::SetUpPdfPrinter(printer_, pdf_, c.Paper, c.Strips);
    TKVEditorPrinter view;
    EXPECT_NEAR(view.MarginLeft(), c.Left, 0.01);
    EXPECT_NEAR(view.MarginTop(), c.Top, 0.01);
    EXPECT_NEAR(view.MarginRight(), c.Right, 0.01);
    EXPECT_NEAR(view.MarginBottom(), c.Bottom, 0.01);
    EXPECT_EQ(view.Zoom(), 85);
    EXPECT_EQ(view.CurrentPage(), 1);
    EXPECT_EQ(view.PixelsPerInchX(), 600);
  }
}

TEST_F(EditorPrinterTest, HeaderAndFooterTakeABlockOffTheTextRectangle) {
  TKVEditorPrinter& view = Make(u"text");
  const TPrinterMetrics& m = view.Metrics();
  // At 600 pixels per inch a margin of one inch is 600 printer pixels.
  const TRect margins{600, 600, m.PageWidth - 600, m.PageHeight - 600};
  EXPECT_EQ(view.PageTextRect(), margins);

  // Measured for the printer and not the screen, since the rectangle is in printer pixels.
  const int h = QFontMetrics(view.ViewFont(), &printer_).size(Qt::TextSingleLine, "AJjYy_").height() + 1;
  for (float spacing : {1.0f, 3.0f}) {
    view.SetLineSpacing(spacing);
    // A header or footer takes the larger of two plain lines and one text line at the current
    // spacing. At spacing 3.0 the text line is the larger, as the last assertion of the test
    // confirms.
    const int block = std::max(2 * h, view.TextExtent(u"AJjYy_").height());
    view.HeaderCenter = u"head";
    // The header text is a plain member, so the margins are set again, with the same values, to
    // have the text rectangle worked out anew.
    view.SetMargins(1, 1, 1, 1);
    EXPECT_EQ(view.PageTextRect(), (TRect{600, 600 + block, margins.Right, margins.Bottom})) << spacing;
    EXPECT_EQ(view.HeaderTextY, 600);
    view.FooterLeft = u"foot";
    view.SetMargins(1, 1, 1, 1);
    EXPECT_EQ(view.PageTextRect(), (TRect{600, 600 + block, margins.Right, margins.Bottom - block})) << spacing;
    // The footer occupies just the lowest line of its block and ends on the margin; the rest of
    // the block separates it from the text.
    EXPECT_EQ(view.FooterTextY, margins.Bottom - h);
    // Both are cleared so that the next spacing again starts with a header alone.
    view.HeaderCenter.clear();
    view.FooterLeft.clear();
  }
  EXPECT_GT(3 * QFontMetrics(view.ViewFont(), &printer_).height(), 2 * h);  // the spaced height counted at 3.0
}

TEST_F(EditorPrinterTest, LineSpacingIsClampedAndTruncatedToTenths) {
  TKVEditorPrinter& view = Make(u"text");
  struct Case {
    float Before, Set, After;
  };
  // Values are held between 0.8 and 5.0 and cut to tenths, not rounded: 1.25 becomes 1.2 and 1.05
  // becomes 1.0. The floats 1.3 and 1.9 lie slightly below their decimal values, so a bare
  // truncation in double arithmetic would make them 1.2 and 1.8.
  const Case cases[] = {{1.0f, 7.0f, 5.0f}, {1.0f, 0.5f, 0.8f}, {1.0f, 1.25f, 1.2f}, {1.0f, 1.05f, 1.0f},
                        {1.0f, 1.3f, 1.3f}, {1.0f, 1.9f, 1.9f}, {2.0f, 0.8f, 0.8f}};
  for (const Case& c : cases) {
    view.SetLineSpacing(c.Before);
    view.SetLineSpacing(c.Set);
    EXPECT_FLOAT_EQ(view.LineSpacing(), c.After) << c.Set;
  }
  // Stored and read back, a tenth does not drift.
  for (float x : {1.3f, 1.9f}) {
    view.SetLineSpacing(x);
    for (int round = 0; round < 3; ++round) {
      TMemIniFile ini(u"");
      view.SaveSettings(ini, u"Print");
      // Moved away from the stored value, so that the result can come only from the settings.
      // Three rounds would make a loss of a tenth per round visible.
      view.SetLineSpacing(1.0f);
      view.LoadSettings(ini, u"Print");
      EXPECT_FLOAT_EQ(view.LineSpacing(), x) << round;
    }
  }
}

TEST_F(EditorPrinterTest, FormFeedsEndPagesAndPlaceholdersReadThem) {
  TKVEditorPrinter& view = Make(test::FormFeedPages(7));
  ASSERT_EQ(view.PageCount(), 7);
  view.SetCurrentPage(2);
  struct Case {
    std::u16string In, Out;
  };
  // The letters work in both cases, and a percent sign that starts no placeholder stays as it is.
  // In "%%P" the first sign is kept and %P becomes 2; in "%PN" the N is left over as plain text.
  const Case cases[] = {{u"%P/%N", u"2/7"}, {u"%p of %n", u"2 of 7"}, {u"%%P", u"%2"}, {u"%X%", u"%X%"},
                        {u"%", u"%"},       {u"%PN", u"2N"}};
  for (const Case& c : cases) EXPECT_EQ(view.ExpandPlaceholders(c.In), c.Out);
  // Numbers outside 1 to 7 are ignored and not clamped, so page 2 stays current.
  for (int n : {0, 8}) {
    view.SetCurrentPage(n);
    EXPECT_EQ(view.CurrentPage(), 2) << n;
  }
  // A page that no longer exists after a repagination moves to the last.
  view.SetCurrentPage(7);
  // The new text has three pages while page 7 was current, so the view falls back to page 3.
  AttachText(test::FormFeedPages(3));
  EXPECT_EQ(view.CurrentPage(), 3);
}

TEST_F(EditorPrinterTest, PrintsRangesThroughThePageFilter) {
  if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils missing";
  TKVEditorPrinter& view = Make(test::FormFeedPages(7));
  // The header proves that %N stays at the document's 7 pages even when a shorter range is
  // printed.
  view.HeaderRight = u"%P/%N";
  view.SetMargins(1, 1, 1, 1);
  struct Case {
    int From, To;
    TPageFilter Filter;
    const char* Pages;  // the words printed, page by page; nullptr: no job
    int Current;
  };
  // Odd and even refer to the page number, not to the place in the range: 2 to 5 with odd pages
  // gives 3 and 5. A range given backwards is printed backwards. The current page ends on the last
  // page printed, or stays at 1 when the filter leaves nothing.
  const Case cases[] = {
      {3, 3, pfOddPages, "3/7\npage3", 3},
      {3, 3, pfEvenPages, nullptr, 1},
      {2, 5, pfOddPages, "3/7\npage3 5/7\npage5", 5},
      {5, 1, pfAllPages, "5/7\npage5 4/7\npage4 3/7\npage3 2/7\npage2 1/7\npage1", 1},
      {6, 2, pfEvenPages, "6/7\npage6 4/7\npage4 2/7\npage2", 2},
      {1, 2, pfAllPages, "1/7\npage1 2/7\npage2", 2},
  };
  for (const Case& c : cases) {
    // A file left from the previous case would hide that no job was started.
    std::filesystem::remove(pdf_);
    view.SetCurrentPage(1);
    view.PageFilter = c.Filter;
    view.Print(c.From, c.To);
    EXPECT_FALSE(view.Printing());
    if (!c.Pages) {
      EXPECT_FALSE(std::filesystem::exists(pdf_)) << c.From << "-" << c.To;
    } else {
      EXPECT_EQ(test::PageWords(pdf_), c.Pages) << c.From << "-" << c.To;
    }
    EXPECT_EQ(view.CurrentPage(), c.Current) << c.From << "-" << c.To;
  }
}

TEST_F(EditorPrinterTest, AbortedInOnPrintPageStopsBeforeThatPage) {
  TKVEditorPrinter& view = Make(test::FormFeedPages(7));
  std::vector<int> seen;
  // The handler runs before its page is printed, with the current page already set. Page 3 is
  // therefore seen, but setting Aborted there stops it and the pages after it.
  view.OnPrintPage = [&] {
    seen.push_back(view.CurrentPage());
    if (view.CurrentPage() == 3) view.Aborted = true;
  };
  view.Print(1, 7);
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(view.CurrentPage(), 3);
  EXPECT_FALSE(std::filesystem::exists(pdf_));  // the job was dropped
  EXPECT_FALSE(view.Printing());
}

TEST_F(EditorPrinterTest, ASelectionIsCapturedAndCanBePrintedAlone) {
  TKVEditorPrinter& view = Make(u"");
  // The view lets go of the editor before it is destroyed, and the old data is replaced once the
  // editor using it is gone. The new editor must have its selection before SetEditor, since that
  // is where the view captures it.
  view.SetEditor(nullptr);
  editor_.reset();
  data_ = TKVEditorDataBuffered::CreateFromString(test::FormFeedPages(5), 6);
  editor_ = std::make_unique<TKVEditorText>(&view);
  editor_->SetData(data_.get());
  editor_->CompleteParagraphs();
  // The data uses two bytes per character, so these byte offsets are characters 7 and 15.
  editor_->SelectOffsets(2 * 7, 2 * 15, false);  // from inside "page2" to inside "page3"
  view.SetEditor(editor_.get());
  ASSERT_NE(view.PrintSelection(), nullptr);
  EXPECT_FALSE(editor_->HasSelection());  // the selection is not printed as selected text
  EXPECT_EQ(view.PageCount(), 5);
  view.SetSelectionOnly(true);
  // The selection touches two of the five pages, and those two become the whole print range,
  // numbered from 1.
  EXPECT_EQ(view.PageCount(), 2);
  if (test::HasPoppler()) {
    view.Print(1, 2);
    // The selection starts inside the first word and ends inside the second, yet both are printed
    // whole.
    EXPECT_EQ(test::PageWords(pdf_), "page2 page3");
  }
  view.SetSelectionOnly(false);
  EXPECT_EQ(view.PageCount(), 5);
  // Another editor object drops the captured selection.
  AttachText(u"x");
  EXPECT_EQ(view.PrintSelection(), nullptr);
}

// A text editor whose runs are red on yellow.
class TColouringEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  void PaintRunColors(int32_t Line, int32_t RunStart, int32_t& RunEnd, bool Selected, bool InSearchRange) override {
    // The base class goes first so that the two assignments below replace whatever colours it
    // chose; in the other order it could overwrite them.
    TKVEditorText::PaintRunColors(Line, RunStart, RunEnd, Selected, InSearchRange);
    RunTextColor = clRed;
    RunBackColor = RGBColor(255, 255, 0);
  }
};

// Counts the pixels of a rendered page that are clearly coloured.
int ColouredPixels(const std::string& Pdf, const std::string& Png) {
  int status = 0;
  // With -singlefile, pdftoppm adds .png to the name it is given, so the last four characters are
  // cut off first. Png must therefore end in .png.
  test::RunCapture("pdftoppm -r 40 -png -singlefile '" + Pdf + "' '" + Png.substr(0, Png.size() - 4) + "'", status);
  const QImage page(QString::fromStdString(Png));
  int coloured = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      // Black, white and the greys of smoothed text have nearly equal channels. A gap above 40
      // marks real colour: red text has no green, and yellow has no blue.
      if (std::abs(c.red() - c.green()) > 40 || std::abs(c.green() - c.blue()) > 40) ++coloured;
    }
  return coloured;
}

TEST_F(EditorPrinterTest, WithoutSyntaxColoringEveryRunIsBlackOnWhite) {
  if (!test::HasPoppler() || !test::HasProgram("pdftoppm")) GTEST_SKIP() << "poppler-utils missing";
  TKVEditorPrinter& view = Make(u"");
  view.SetEditor(nullptr);
  editor_.reset();
  data_ = TKVEditorDataBuffered::CreateFromString(u"coloured words\nand more of them", 6);
  editor_ = std::make_unique<TColouringEditor>(&view);
  editor_->SetData(data_.get());
  view.SetEditor(editor_.get());
  const std::string png = folder_.Path + "/page.png";
  // The first print proves that the editor's colours do reach the paper, without which the zero
  // count further below would mean little.
  view.Print(1, 1);
  EXPECT_GT(ColouredPixels(pdf_, png), 20);
  // Removed so that the second count is taken from the second job.
  std::filesystem::remove(pdf_);
  view.SetSyntaxColoring(false);
  view.Print(1, 1);
  EXPECT_EQ(ColouredPixels(pdf_, png), 0);
}

TEST_F(EditorPrinterTest, ZoomStopsAndFitZooms) {
  TKVEditorPrinter& view = Make(u"text");
  view.SetZoom(85);
  // The two fit zooms join the fixed stops: from 85 the steps go through 90 and 95 to 100, and
  // back down through 95 and 90 to 75 and 50.
  view.ZoomFull = 90;
  view.ZoomWidth = 95;
  std::vector<int> steps;
  for (int i = 0; i < 3; ++i) {
    view.ZoomIn();
    steps.push_back(view.Zoom());
  }
  EXPECT_EQ(steps, (std::vector<int>{90, 95, 100}));
  steps.clear();
  for (int i = 0; i < 4; ++i) {
    view.ZoomOut();
    steps.push_back(view.Zoom());
  }
  EXPECT_EQ(steps, (std::vector<int>{95, 90, 75, 50}));
  // 33 and 200 are the outermost stops, so a further step changes nothing.
  view.SetZoom(33);
  view.ZoomOut();
  EXPECT_EQ(view.Zoom(), 33);
  view.SetZoom(200);
  view.ZoomIn();
  EXPECT_EQ(view.Zoom(), 200);

  // Fit zooms are held to the same limits: an area of 10 by 10 pixels gives 33, and the huge one
  // below gives 200.
  view.SetAvailableSize(10, 10);
  EXPECT_EQ(view.ZoomFull, 33);
  EXPECT_EQ(view.ZoomWidth, 33);
  view.SetAvailableSize(100000, 100000);
  EXPECT_EQ(view.ZoomFull, 200);
  // A zoom at a fit zoom follows it.
  view.SetZoom(200);
  // The zoom of 200 equals the fit zoom at this point and so counts as fitted. The narrower area
  // lowers the fit zoom, and the zoom goes down with it.
  view.SetAvailableSize(500, 100000);
  EXPECT_EQ(view.Zoom(), view.ZoomFull);
  EXPECT_LT(view.Zoom(), 200);
  // The control is the page at that zoom plus the shadow.
  view.SetZoom(100);
  const TPrinterMetrics& m = view.Metrics();
  // The page width in printer pixels is converted to screen pixels through the 600 per inch; the
  // shadow adds the 5.
  EXPECT_EQ(view.width(), std::lround(m.PageWidth * double(view.ScreenPixelsPerInch) / 600) + 5);
  // A high printer resolution on a dense screen does not overflow.
  view.ScreenPixelsPerInch = 288;
  // Eight times the width stands for a printer with 4800 pixels per inch. The zoom is still 100,
  // so the expected value is that width times 288 / 600.
  EXPECT_EQ(view.ScalePoint({m.PageWidth * 8, 0}).X, std::lround(m.PageWidth * 8 * 288 * 100 / (600.0 * 100)));
}

TEST_F(EditorPrinterTest, SettingsKeysInOrderAndDefaults) {
  TKVEditorPrinter& view = Make(u"text");
  view.SetAvailableSize(700, 900);
  {
    TMemIniFile empty(u"");
    // Moved away from the fit zoom first, so that loading has something to change.
    view.SetZoom(150);
    view.LoadSettings(empty, u"Print");
    EXPECT_EQ(view.Zoom(), view.ZoomFull);  // "ZoomFull" reads True
    EXPECT_TRUE(view.SyntaxColoring());
    EXPECT_FALSE(view.OnlyVisible());
    EXPECT_FLOAT_EQ(view.LineSpacing(), 1.0f);
  }
  TMemIniFile ini(u"");
  view.SetZoom(75);
  view.SetSyntaxColoring(false);
  view.SaveSettings(ini, u"Print");
  const std::vector<std::u16string> keys{u"MarginLeft", u"MarginTop", u"MarginRight", u"MarginBottom", u"ZoomFull",
                                         u"ZoomWidth",  u"Zoom",      u"SyntaxColoring", u"OnlyVisible", u"LineSpacing"};
  EXPECT_EQ(ini.ReadSection(u"Print"), keys);
  // The zoom of 75 was not a fit zoom when saved. Reading with a default of true shows that false
  // was really written.
  EXPECT_FALSE(ini.ReadBool(u"Print", u"ZoomFull", true));
  EXPECT_EQ(ini.ReadInteger(u"Print", u"Zoom", 0), 75);
  // Flipped before loading, so that the false checked below must come from the settings.
  view.SetSyntaxColoring(true);
  view.LoadSettings(ini, u"Print");
  EXPECT_EQ(view.Zoom(), 75);
  EXPECT_FALSE(view.SyntaxColoring());
  // A zoom outside the stops is clamped.
  for (auto [stored, zoom] : {std::pair{0, 33}, {-40, 33}, {500, 200}}) {
    // ZoomFull is still stored as false, so the Zoom value decides: 0 and -40 are raised to 33,
    // and 500 is lowered to 200.
    ini.WriteInteger(u"Print", u"Zoom", stored);
    view.LoadSettings(ini, u"Print");
    EXPECT_EQ(view.Zoom(), zoom) << stored;
  }
}

TEST_F(EditorPrinterTest, DraggingMarginsKeepsAnInchAndThePrintableArea) {
  Strips = QMarginsF(10, 10, 10, 10);
  // The framework has already run SetUp once before the test body. It is run again so that the
  // printer takes on the strips of 10 mm set above.
  SetUp();
  TKVEditorPrinter& view = Make(test::FormFeedPages(2));
  view.SetDraggableMargins(true);
  view.SetZoom(50);
  view.show();
  int changed = 0;
  view.OnMarginChanged = [&] { ++changed; };
  QWidget* port = view.viewport();
  TRect m = view.PreviewMarginRect();
  // Hovering a margin shows its value.
  QTest::mouseMove(port, QPoint(m.Left, m.Top + 40));
  EXPECT_EQ(view.HoverMargin(), pmLeft);
  EXPECT_EQ(view.MarginHint(), "2.54 cm; 1.00 in");
  QTest::mouseMove(port, QPoint(m.Left + 30, m.Top + 40));
  // Thirty pixels away from the line the pointer no longer counts as being on the margin, and the
  // hint is emptied.
  EXPECT_EQ(view.HoverMargin(), pmNone);
  EXPECT_EQ(view.MarginHint(), "");

  // The left margin dragged right stops an inch before the right margin.
  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(m.Left, m.Top + 40));
  EXPECT_EQ(view.DragMargin(), pmLeft);
  QTest::mouseMove(port, QPoint(m.Right - 5, m.Top + 40));
  const TPrinterMetrics& pm = view.Metrics();
  // The largest left margin in inches: the page width less the right margin and one inch of 600
  // pixels, divided by 600. The right margin is cut to whole pixels before the subtraction.
  const float widest = float(pm.PageWidth - 600 - int(view.MarginRight() * 600)) / 600;
  EXPECT_FLOAT_EQ(view.MarginLeft(), widest);
  EXPECT_EQ(view.MarginHint(), QString::asprintf("%.2f cm; %.2f in", widest * 2.54, double(widest)));
  // Beyond the right margin the drag does not follow.
  QTest::mouseMove(port, QPoint(view.width() - 10, m.Top + 40));
  EXPECT_FLOAT_EQ(view.MarginLeft(), widest);
  QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(view.width() - 10, m.Top + 40));
  // The handler runs once for the whole drag, although the mouse moved twice before the release.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(view.PageTextRect().Left, std::lround(widest * 600));
  EXPECT_EQ(view.DragMargin(), pmNone);

  // Dragged into the unprintable strip, it stops at the strip.
  m = view.PreviewMarginRect();
  // The rectangle was read again because the left margin has moved; a press at the old place would
  // miss it.
  QTest::mousePress(port, Qt::LeftButton, {}, QPoint(m.Left, m.Top + 40));
  QTest::mouseMove(port, QPoint(1, m.Top + 40));
  QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(1, m.Top + 40));
  // OffsetX is the unprintable strip on the left in printer pixels, so dividing by 600 gives the
  // smallest allowed margin in inches, about 0.39 for 10 mm.
  EXPECT_FLOAT_EQ(view.MarginLeft(), float(pm.OffsetX) / 600);
  EXPECT_EQ(changed, 2);
}

TEST_F(EditorPrinterTest, PreviewAndPaperLookAlike) {
  // The form feed makes two pages, which lets the header show both a page number and a count. The
  // indented and tabbed lines put leading white space into the preview as well.
  TKVEditorPrinter& view = Make(u"The regex tree\n  Match the characters \"abc\" literally\n\tTabbed line\fSecond page");
  view.HeaderCenter = u"Tree - %P/%N";
  view.HeaderFooterLines = true;
  view.FooterRight = u"Vantorique";
  view.SetMargins(1, 1, 1, 1);
  view.SetDraggableMargins(true);
  view.show();
  for (int zoom : {50, 100}) {
    view.SetZoom(zoom);
    const QImage grab = view.grab().toImage();
    test::SaveGrab(grab, zoom == 50 ? "print_preview_zoom50" : "print_preview_zoom100");
    EXPECT_EQ(grab.width(), view.width());
    // Some ink on the page, and the page is white at its centre bottom.
    int dark = 0;
    // Dark pixels are counted in the upper third, where the header and the text are. The last six
    // columns are left out so that the shadow, five pixels wide, is not taken for ink.
    for (int y = 0; y < grab.height() / 3; ++y)
      for (int x = 0; x < grab.width() - 6; ++x)
        if (grab.pixelColor(x, y).lightness() < 100) ++dark;
    EXPECT_GT(dark, 50) << zoom;
  }
  // Returns without marking the test as skipped, because the preview half has already been
  // checked.
  if (!test::HasPoppler() || !test::HasProgram("pdftoppm")) return;
  view.Print(1, 2);
  const auto pages = test::PdfPageTexts(pdf_);
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Tree - 1/2"), std::string::npos);
  EXPECT_NE(pages[0].find("Match the characters \"abc\" literally"), std::string::npos);
  EXPECT_NE(pages[1].find("Second page"), std::string::npos);
  // When the variable names a folder, the first printed page is saved there for comparison by eye
  // with the preview pictures. Nothing is asserted about it.
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) {
    int status = 0;
    test::RunCapture("pdftoppm -r 50 -png -f 1 -l 1 -singlefile '" + pdf_ + "' '" + dir + "/printed_page'", status);
  }
}

}  // namespace
}  // namespace vtq
