/*
 * Lays out the text of an attached editor object in printer pixels, splits it into pages and draws
 * them to a print job or, scaled to the zoom, to an on-screen preview. LayoutPage turns margins,
 * font height and header or footer texts into the text rectangle pageText_; RelayoutText then has
 * the editor measure again and refills pageStarts_, so the first must run before the second. The
 * editor paints by calling back the drawing methods here, which draw while canvas_ points at a
 * painter. Zoom changes the preview's size but not its page breaks, and margins can be dragged
 * with the mouse.
 */
#include "editor/controls/editor_printer_qt.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "editor/core/colors_qt.h"
#include "platform/mem_ini_file.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

// Style is a bit set: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and underlined. All
// four attributes are written, so a clear bit also removes what F had.
QFont StyledPrintFont(QFont F, TTextStyle Style) {
  F.setBold(Style & 1);
  F.setItalic(Style & 2);
  F.setUnderline(Style & 4);
  F.setStrikeOut(Style & 8);
  return F;
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }

// The digits and the minus sign are ASCII, so widening each char is a complete conversion to
// UTF-16.
std::u16string Decimal(int64_t N) {
  std::u16string s;
  for (char c : std::to_string(N)) s += static_cast<char16_t>(c);
  return s;
}

// The rectangle of the header and footer texts: left, centre, right.
constexpr int kLeft = 0, kCenter = 1, kRight = 2;

}  // namespace

// The order matters: printer_ is chosen first, then its metrics are read, then the font is set,
// because SetViewFont ends in LayoutPage, which needs both the printer to measure on and the
// resolution to turn margins into pixels.
TKVEditorPrinter::TKVEditorPrinter(QWidget* Parent) : TKVEditorBaseView(Parent) {
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    ScreenPixelsPerInch = std::max(1, static_cast<int32_t>(std::lround(screen->logicalDotsPerInch())));
  // Print colours.
  ActiveLineHighlight = alhNever;
  // clDefault acts as "no colour of its own" here: RunTextColor turns it into black, and FillRect
  // paints nothing for it while ViewColor is white.
  ActiveLineColor = ActiveLineTextColor = clDefault;
  SelectionBackColor = SelectionTextColor = clDefault;
  MarkBackColor = MarkTextColor = clDefault;
  BracketBackColors = {clDefault, clDefault, clDefault};
  BracketTextColors = {clDefault, clDefault, clDefault};
  TextMarkColors = {clDefault, clDefault};
  TextMarkColors2 = {clDefault, clDefault};
  PageBreakColor = clBlack;
  GutterColor = clWhite;
  GutterTextColor = clBlack;
  ViewColor = clWhite;
  FontColor = clWindowText;
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // paintEvent covers the viewport with a finished image, so Qt need not erase the background
  // first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends move events only while a button is down, and hovering over a margin
  // line would show no cursor or hint.
  viewport()->setMouseTracking(true);
  marginHint_ = new QLabel(this, Qt::ToolTip);
  marginHint_->hide();
  // The application's printer is borrowed. If there is none, a high-resolution PDF printer owned
  // by ownPrinter_ takes its place, so printer_ is set from here on.
  printer_ = ApplicationPrinter();
  if (!printer_) {
    ownPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    ownPrinter_->setOutputFormat(QPrinter::PdfFormat);
    printer_ = ownPrinter_.get();
  }
  metrics_ = ReadMetrics(*printer_);
  QFont f = font();
  f.setPointSize(10);
  SetViewFont(f);
  ReadPrinterMetrics();
  SetMargins(1.0f, 1.0f, 1.0f, 1.0f);
  // Without an available size yet the fit zooms mean nothing: a new printer
  // shows 85 %.
  zoom_ = 85;
  // zoom_ was set directly, past SetZoom, which is why UpdateSize has to be called by hand below.
  ZoomWidth = 85;
  ZoomFull = 65;
  UpdateSize();
}

// The editor is let go of, not deleted. The font metrics go back through the same release call
// that SetViewFont uses when it replaces them.
TKVEditorPrinter::~TKVEditorPrinter() {
  Editor = nullptr;
  ReleaseFontMetrics(FontMetrics);
  FontMetrics = nullptr;
}

// --- The editor object ---

void TKVEditorPrinter::SetEditor(TKVViewableEditor* AEditor) {
  if (AEditor == Editor) return;
  Editor = AEditor;
  // The saved selection holds offsets into the previous editor's text, which mean nothing in
  // another one.
  printSelection_.reset();
  if (!Editor) {
    pageStarts_.clear();
    viewport()->update();
    return;
  }
  // The view must be registered before the calls below: FontChanged and RelayoutText work with the
  // editor through its main view.
  Editor->Views[avMain] = this;
  Editor->View = this;
  Editor->ResumeThreads();
  // The selection is copied before it is cleared. Repaginate hands the copy to CollectLines when
  // only the selection is to be printed.
  if (Editor->HasSelection()) {
    if (TSelectionRange* s = Editor->GetSelection()) printSelection_ = s->CloneOffsets();
    Editor->ClearSelection();
  }
  Editor->FontChanged();
  LayoutPage();
  RelayoutText();
}

// --- The printer ---

void TKVEditorPrinter::SetPrinter(QPrinter* Printer) {
  // A null printer is ignored, so printer_ keeps a valid target. The new printer stays the
  // caller's; it must outlive its use here.
  if (!Printer || Printer == printer_) return;
  printer_ = Printer;
  // Freed only after printer_ points elsewhere, since printer_ may have been this very object.
  ownPrinter_.reset();
  ReadPrinterMetrics();
}

// The area the printer can reach, counted from the corner of the paper: an offset of 150 and a
// width of 4800 give 150 to 4950.
TRect TKVEditorPrinter::PrintableRect() const {
  return {metrics_.OffsetX, metrics_.OffsetY, metrics_.OffsetX + metrics_.PrintableWidth,
          metrics_.OffsetY + metrics_.PrintableHeight};
}

// Margins are inches in the order left, top, right, bottom. Each is raised to the strip the
// printer cannot reach and is not lowered: at 600 pixels per inch an offset of 150 means at least
// 0.25, so 0.1 becomes 0.25 while 1.0 stays.
void TKVEditorPrinter::RaiseMarginsToStrips() {
  const TPrinterMetrics& m = metrics_;
  const TRect p = PrintableRect();
  if (m.PixelsPerInchX <= 0 || m.PixelsPerInchY <= 0) return;
  margins_[0] = std::max(margins_[0], static_cast<float>(m.OffsetX) / m.PixelsPerInchX);
  margins_[1] = std::max(margins_[1], static_cast<float>(m.OffsetY) / m.PixelsPerInchY);
  margins_[2] = std::max(margins_[2], static_cast<float>(m.PageWidth - p.Right) / m.PixelsPerInchX);
  margins_[3] = std::max(margins_[3], static_cast<float>(m.PageHeight - p.Bottom) / m.PixelsPerInchY);
}

// To be run whenever the printer changes. The margins are corrected before FontChanged, whose
// LayoutPage reads them, and the text is laid out again once the fonts are measured. UpdateSize
// runs even if the zoom stays, because another paper size or resolution alters the preview's size.
void TKVEditorPrinter::ReadPrinterMetrics() {
  metrics_ = ReadMetrics(*printer_);
  // Both resolutions are divisors in the margin, zoom and scaling arithmetic, so they must not be
  // 0.
  metrics_.PixelsPerInchX = std::max(metrics_.PixelsPerInchX, 1);
  metrics_.PixelsPerInchY = std::max(metrics_.PixelsPerInchY, 1);
  RaiseMarginsToStrips();
  NotifyFontChanging();
  FontChanged();
  NotifyFontChanged();
  RelayoutText();
  UpdateFitZooms();
  UpdateSize();
}

int TKVEditorPrinter::metric(PaintDeviceMetric Metric) const {
  // The editor objects read a view's resolution: this one measures in printer pixels.
  if (Metric == PdmDpiX && metrics_.PixelsPerInchX > 0) return metrics_.PixelsPerInchX;
  // A resolution that is not positive falls through to the widget's own value.
  if (Metric == PdmDpiY && metrics_.PixelsPerInchY > 0) return metrics_.PixelsPerInchY;
  return TKVEditorBaseView::metric(Metric);
}

// --- Fonts and measuring ---

QPaintDevice* TKVEditorPrinter::MeasureCanvas() { return printer_; }

void TKVEditorPrinter::SetViewFont(const QFont& Font) {
  TKVEditorBaseView::SetViewFont(Font);
  // The printer's widths live in the printer's list, apart from the screen's.
  ReleaseFontMetrics(FontMetrics);
  // Points are passed as a positive size and pixels as a negative one: 10 points give 10, a font
  // of 14 pixels gives -14. Qt reports -1 points for a font set in pixels.
  const int32_t size = Font.pointSize() > 0 ? Font.pointSize() : -std::max(Font.pixelSize(), 1);
  FontMetrics = GetFontMetrics(PrinterFontMetrics(), Font.family().toStdU16String(), size);
  FontChanged();
}

// Does nothing until both printer and metrics exist. It renews the page rectangle and the
// character widths but not the line breaks, so a caller that has an editor attached follows with
// RelayoutText.
void TKVEditorPrinter::FontChanged() {
  if (!printer_ || !FontMetrics) return;
  LayoutPage();
  ResetCharMetrics();
  // The editor is told only if this is its main view.
  if (Editor && Editor->Views[avMain] == this) Editor->UpdateFallbackFonts();
}

// Clears the stored widths of the four bold and italic combinations, the same index that
// DrawRunText passes as Style & 3, and measures the space of each anew. Print calls it before and
// after a job.
void TKVEditorPrinter::ResetCharMetrics() {
  if (!FontMetrics) return;
  for (int style = 0; style < 4; ++style) {
    TFontMetricsArray& widths = *FontMetrics->Widths[static_cast<size_t>(style)];
    // The counter is wider than char16_t on purpose: a 16-bit one would wrap to 0 and the loop
    // would not end.
    for (uint32_t c = 0; c < 0x10000; ++c) widths.Set(static_cast<char16_t>(c), 0);
    MeasureChar(style, u' ');
  }
}

// Line spacing enters the layout here, as a factor on the height alone: a height of 25 at 15
// tenths is 37.5 and becomes 38.
QSize TKVEditorPrinter::TextExtent(const std::u16string& S) {
  QSize size = TKVEditorBaseView::TextExtent(S);
  size.setHeight(RoundEven(size.height() * static_cast<double>(lineSpacingTenths_) / 10.0));
  return size;
}

// --- Page layout ---

void TKVEditorPrinter::SetMargins(float Left, float Top, float Right, float Bottom) {
  // Inches. Values below the unprintable strip are raised right after, so what is stored can be
  // larger than what was passed.
  margins_ = {Left, Top, Right, Bottom};
  RaiseMarginsToStrips();
  LayoutPage();
  RelayoutText();
  viewport()->update();
}

// Computes pageText_ from scratch out of the margins, then cuts the header and footer bands off
// it. Positions are printer pixels from the corner of the paper.
void TKVEditorPrinter::LayoutPage() {
  if (!printer_) return;
  const std::u16string probe = u"AJjYy_";
  const QSize spaced = TextExtent(probe);
  // The height without line spacing, plus one pixel, so that the header text and its line keep
  // their distance whatever spacing the body has.
  const int32_t h = QFontMetrics(ViewFont(), printer_).size(Qt::TextSingleLine, QString::fromStdU16String(probe)).height() + 1;
  // A band takes two plain heights, or one spaced line if that is taller: with h at 100, a spaced
  // height of 250 gives 250 and one of 130 gives 200.
  const int32_t block = std::max(2 * h, spaced.height());
  const TPrinterMetrics& m = metrics_;
  TRect r{RoundEven(margins_[0] * m.PixelsPerInchX), RoundEven(margins_[1] * m.PixelsPerInchY),
          RoundEven(m.PageWidth - margins_[2] * m.PixelsPerInchX),
          RoundEven(m.PageHeight - margins_[3] * m.PixelsPerInchY)};
  // One non-empty text is enough to reserve the band. With the top at 600, h at 100 and a band of
  // 200, the text starts at 600, the line lies at 750 and the body begins at 800.
  if (!HeaderLeft.empty() || !HeaderCenter.empty() || !HeaderRight.empty()) {
    HeaderTextY = r.Top;
    HeaderLineY = r.Top + h + h / 2;
    r.Top += block;
  }
  // The footer mirrors this from below: a bottom of 6000 puts the text at 5900, the line at 5850
  // and the end of the body at 5800.
  if (!FooterLeft.empty() || !FooterCenter.empty() || !FooterRight.empty()) {
    FooterTextY = r.Bottom - h;
    FooterLineY = FooterTextY - h / 2;
    r.Bottom -= block;
  }
  pageText_ = r;
}

// The editor gets the new bounds before the pages are collected, because page starts depend on how
// the lines break in the new width.
void TKVEditorPrinter::RelayoutText() {
  if (!Editor) return;
  Editor->UpdateTextBounds(this);
  Editor->TextBoundsChanged(avMain);
  Repaginate();
}

void TKVEditorPrinter::SetLineSpacing(float X) {
  // Kept within 0.8 and 5.0 and cut to whole tenths, so 1.37 is stored as 13 and 9 as 50.
  const double x = std::clamp(static_cast<double>(X), 0.8, 5.0);
  // Tenths with room for binary rounding: 1.3 stored as a float is 1.29999995.
  const int32_t tenths = static_cast<int32_t>(std::floor(x * 10.0 + 0.0001));
  if (tenths == lineSpacingTenths_) return;
  // Must be stored before the editor is notified, since TextExtent reads it whenever a height is
  // measured.
  lineSpacingTenths_ = tenths;
  if (Editor) {
    Editor->BeginFontChange();
    Editor->UpdateFallbackFonts();
    Editor->EndFontChange();
  }
  LayoutPage();
  RelayoutText();
  viewport()->update();
}

// Colours do not move any text, so a repaint is enough; the two settings further down that alter
// which lines are printed need new pages.
void TKVEditorPrinter::SetSyntaxColoring(bool Value) {
  if (Value == syntaxColoring_) return;
  syntaxColoring_ = Value;
  viewport()->update();
}

void TKVEditorPrinter::SetDraggableMargins(bool Value) {
  if (Value == draggableMargins_) return;
  draggableMargins_ = Value;
  viewport()->update();
}

void TKVEditorPrinter::SetOnlyVisible(bool Value) {
  if (Value == onlyVisible_) return;
  onlyVisible_ = Value;
  if (Editor) Repaginate();
}

// If no selection was saved when the editor was attached, Repaginate passes null even with this
// switched on.
void TKVEditorPrinter::SetSelectionOnly(bool Value) {
  if (Value == selectionOnly_) return;
  selectionOnly_ = Value;
  if (Editor) Repaginate();
}

// --- Pages ---

void TKVEditorPrinter::SetCurrentPage(int32_t N) {
  // A number outside 1 to PageCount is ignored, not clamped, and leaves the current page as it is.
  if (N == currentPage_ || N < 1 || N > PageCount()) return;
  currentPage_ = N;
  viewport()->update();
}

void TKVEditorPrinter::Repaginate() {
  if (!Editor) return;
  Editor->CollectLines(pageStarts_, selectionOnly_ ? printSelection_.get() : nullptr, onlyVisible_);
  // The document may have become shorter than the page on show; the view then moves to the last
  // page.
  if (currentPage_ > PageCount()) {
    SetCurrentPage(PageCount());
  } else {
    viewport()->update();
  }
}

void TKVEditorPrinter::DataChanged() {
  if (Editor) Repaginate();
}

// Replaces %P by the current page and %N by the number of pages, in either case: "%p/%N" on page 2
// of 7 gives "2/7". Any other percent sign is copied, also one at the end, and there is no escape:
// "%%P" on page 2 gives "%2".
std::u16string TKVEditorPrinter::ExpandPlaceholders(const std::u16string& S) const {
  std::u16string out;
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t next = i + 1 < S.size() ? S[i + 1] : 0;
    if (S[i] == u'%' && (next == u'N' || next == u'n')) {
      out += Decimal(PageCount());
      ++i;
    } else if (S[i] == u'%' && (next == u'P' || next == u'p')) {
      out += Decimal(currentPage_);
      ++i;
    } else {
      out += S[i];
    }
  }
  return out;
}

// Kept whole: the job's steps and its ending on every path.
void TKVEditorPrinter::Print(int32_t FromPage, int32_t ToPage) {
  if (!Editor || PageCount() == 0) return;
  // Pages beyond the document are not there to print.
  FromPage = std::clamp(FromPage, 1, PageCount());
  ToPage = std::clamp(ToPage, 1, PageCount());
  auto wrongParity = [this](int32_t Page) {
    return (PageFilter == pfOddPages && Page % 2 == 0) || (PageFilter == pfEvenPages && Page % 2 == 1);
  };
  // A FromPage above ToPage prints backwards: 5 to 2 runs 5, 4, 3, 2.
  const int32_t step = FromPage <= ToPage ? 1 : -1;
  // Moves the start to a page the filter accepts, since the loop takes FromPage as the one that
  // needs no NewPage. Odd pages from 2 to 5 start at 3 and print 3 and 5; odd pages from 2 to 2
  // leave nothing, and no job is begun.
  if (PageFilter != pfAllPages && wrongParity(FromPage)) {
    if (FromPage == ToPage) return;
    FromPage += step;
  }
  TPrintJob job(*printer_);
  // While this is set, paintEvent and PaintRect return at once, so the preview cannot take over
  // the canvas or the clip rectangle.
  printing_ = true;
  bool ranToEnd = false;
  // Shared by the normal and the failing end. The canvas pointer is dropped first, because the
  // painter belongs to the job being closed. currentPage_ moves to ToPage only after a full run;
  // otherwise it stays at the page where printing stopped.
  auto finish = [&] {
    canvas_ = nullptr;
    if (Aborted) {
      job.Abort();
    } else if (job.Active()) {
      job.End();
    }
    printing_ = false;
    if (ranToEnd) currentPage_ = ToPage;
    ResetCharMetrics();
    if (Editor) Editor->RepaintView(avMain);
    viewport()->update();
  };
  try {
    job.Begin(Title);
    ResetCharMetrics();
    // The body is clipped to the width of the text but to the full height of the paper.
    ClipRect = {pageText_.Left, 0, pageText_.Right, metrics_.PageHeight};
    currentPage_ = FromPage;
    QPainter& p = job.Painter();
    // Positions count from the corner of the paper; the shift makes them relative to the corner of
    // the printable area.
    p.translate(-metrics_.OffsetX, -metrics_.OffsetY);
    canvas_ = &p;
    ranToEnd = true;
    for (int32_t page = FromPage;; page += step) {
      if (PageFilter == pfAllPages || !wrongParity(page)) {
        if (page != FromPage) job.NewPage();
        // Set before the callback and the header, since %P is expanded from currentPage_.
        currentPage_ = page;
        if (OnPrintPage) OnPrintPage();
        // Tested right after the callback, so a handler that sets Aborted stops the job before
        // this page's text is drawn.
        if (Aborted) {
          ranToEnd = false;
          break;
        }
        DrawHeaderFooter(p);
        const auto at = static_cast<size_t>(page);
        Editor->PaintRange(pageStarts_[at - 1], pageStarts_[at] - 1, onlyVisible_);
      }
      // Equality ends the loop in both directions, as the step is one page and the start is not
      // past ToPage. It is tested for filtered pages too.
      if (page == ToPage) break;
    }
  } catch (...) {
    ranToEnd = false;
    finish();
    throw;
  }
  finish();
}

// Used for paper and preview alike, in printer pixels. Clipping is switched off because the texts
// lie outside the body, and save and restore keep that from the caller.
void TKVEditorPrinter::DrawHeaderFooter(QPainter& P) {
  const std::array<const std::u16string*, 3> header{&HeaderLeft, &HeaderCenter, &HeaderRight};
  const std::array<const std::u16string*, 3> footer{&FooterLeft, &FooterCenter, &FooterRight};
  P.save();
  P.setClipping(false);
  // Only bold and italic are taken over from the view font; underline and strikeout are dropped.
  const QFont font = StyledPrintFont(ViewFont(), static_cast<TTextStyle>((ViewFont().bold() ? 1 : 0) |
                                                                          (ViewFont().italic() ? 2 : 0)));
  P.setFont(font);
  P.setPen(Qt::black);
  P.setBrush(Qt::white);
  const QFontMetricsF m(font, printer_);
  auto row = [&](const std::array<const std::u16string*, 3>& Texts, int32_t Y) {
    for (int i = kLeft; i <= kRight; ++i) {
      if (Texts[static_cast<size_t>(i)]->empty()) continue;
      const QString text = QString::fromStdU16String(ExpandPlaceholders(*Texts[static_cast<size_t>(i)]));
      const int32_t width = static_cast<int32_t>(std::lround(m.horizontalAdvance(text)));
      int32_t x = pageText_.Left;
      // Centred on the text rectangle, not on the paper: from 600 to 4500, a text 300 wide starts
      // at 2400.
      if (i == kCenter) x = (pageText_.Left + pageText_.Right - width) / 2;
      if (i == kRight) x = pageText_.Right - width;
      P.drawText(QPointF(x, Y + m.ascent()), text);
    }
  };
  const bool hasHeader = !HeaderLeft.empty() || !HeaderCenter.empty() || !HeaderRight.empty();
  const bool hasFooter = !FooterLeft.empty() || !FooterCenter.empty() || !FooterRight.empty();
  if (hasHeader) row(header, HeaderTextY);
  if (hasFooter) row(footer, FooterTextY);
  if (HeaderFooterLines) {
    // A pen of width 0 is cosmetic in Qt: one device pixel wide, whatever the preview's scale.
    P.setPen(QPen(Qt::black, 0, Qt::SolidLine));
    if (hasHeader) P.drawLine(pageText_.Left, HeaderLineY, pageText_.Right, HeaderLineY);
    if (hasFooter) P.drawLine(pageText_.Left, FooterLineY, pageText_.Right, FooterLineY);
  }
  P.restore();
}

// --- Zoom ---

void TKVEditorPrinter::SetZoom(int32_t Percent) {
  Percent = std::clamp(Percent, kMinZoom, kMaxZoom);
  if (Percent == zoom_) return;
  zoom_ = Percent;
  UpdateSize();
}

// Page size in inches times the screen resolution and zoom, plus 5 pixels for the shadow: 5100
// pixels at 600 per inch, shown at 96 per inch and 85 %, are 693.6, so 694 + 5 = 699.
void TKVEditorPrinter::UpdateSize() {
  const TPrinterMetrics& m = metrics_;
  const double scale = static_cast<double>(ScreenPixelsPerInch) * zoom_ / 100.0;
  const int w = static_cast<int>(std::lround(m.PageWidth * scale / m.PixelsPerInchX)) + 5;
  const int h = static_cast<int>(std::lround(m.PageHeight * scale / m.PixelsPerInchY)) + 5;
  resize(w, h);
  viewport()->update();
}

void TKVEditorPrinter::UpdateFitZooms() {
  // Noted before the values change, so that a view resting on a fit zoom follows it to its new
  // value. If both match, ZoomFull wins.
  const bool wasFull = zoom_ == ZoomFull, wasWidth = zoom_ == ZoomWidth;
  const TPrinterMetrics& m = metrics_;
  auto fit = [this](int64_t Available, int64_t Resolution, int64_t Page) {
    if (Page <= 0) return kMinZoom;
    // Six pixels are held back and the result is cut to a whole percent: 1000 available for 5100
    // pixels at 600 per inch on a 96 per inch screen give 994 * 600 * 100 / (5100 * 96), which is
    // 121.
    const int64_t z = (Available - 6) * Resolution * 100 / (Page * ScreenPixelsPerInch);
    return static_cast<int32_t>(std::clamp<int64_t>(z, kMinZoom, kMaxZoom));
  };
  ZoomFull = fit(availableWidth_, m.PixelsPerInchX, m.PageWidth);
  ZoomWidth = fit(availableHeight_, m.PixelsPerInchY, m.PageHeight);
  if (wasFull) {
    SetZoom(ZoomFull);
  } else if (wasWidth) {
    SetZoom(ZoomWidth);
  }
}

void TKVEditorPrinter::SetAvailableSize(int32_t Width, int32_t Height) {
  availableWidth_ = Width;
  availableHeight_ = Height;
  UpdateFitZooms();
}

// Goes to the next step of 50, 75, 100, 150 and 200, but stops at a fit zoom on the way: from 75
// with ZoomFull at 85 it goes to 85, and from there to 100.
void TKVEditorPrinter::ZoomIn() {
  const int32_t z = zoom_;
  const int32_t limit = z < 50 ? 50 : z < 75 ? 75 : z < 100 ? 100 : z < 150 ? 150 : 200;
  if (z < ZoomFull && ZoomFull < limit) {
    SetZoom(ZoomFull);
  } else if (z < ZoomWidth && ZoomWidth < limit) {
    SetZoom(ZoomWidth);
  } else {
    SetZoom(limit);
  }
}

// The same steps downwards, ending at 33, with ZoomWidth tried first: from 100 with ZoomWidth at
// 85 it stops at 85 instead of 75.
void TKVEditorPrinter::ZoomOut() {
  const int32_t z = zoom_;
  const int32_t floor = z > 150 ? 150 : z > 100 ? 100 : z > 75 ? 75 : z > 50 ? 50 : 33;
  if (floor < ZoomWidth && ZoomWidth < z) {
    SetZoom(ZoomWidth);
  } else if (floor < ZoomFull && ZoomFull < z) {
    SetZoom(ZoomFull);
  } else {
    SetZoom(floor);
  }
}

// From printer pixels to preview pixels, with one division at the end so that rounding happens
// once: 600 at 600 per inch, 96 on screen and 85 % is 81.6, so 82. The products are 64-bit because
// they outgrow 32 bits.
TPoint TKVEditorPrinter::ScalePoint(TPoint P) const {
  const int64_t sx = int64_t{ScreenPixelsPerInch} * zoom_, dx = int64_t{metrics_.PixelsPerInchX} * 100;
  const int64_t dy = int64_t{metrics_.PixelsPerInchY} * 100;
  auto scale = [](int64_t V, int64_t Num, int64_t Den) {
    return static_cast<int32_t>(std::llround(static_cast<double>(V * Num) / static_cast<double>(Den)));
  };
  return {scale(P.X, sx, dx), scale(P.Y, sx, dy)};
}

TRect TKVEditorPrinter::ScaleRect(const TRect& R) const {
  const TPoint a = ScalePoint({R.Left, R.Top}), b = ScalePoint({R.Right, R.Bottom});
  return {a.X, a.Y, b.X, b.Y};
}

// The way back for mouse positions. It is not exact: in the same setting 82 returns 603, not 600,
// as one screen pixel covers about seven printer pixels.
int32_t TKVEditorPrinter::UnscaleX(int32_t X) const {
  return static_cast<int32_t>(std::llround(static_cast<double>(int64_t{X} * metrics_.PixelsPerInchX * 100) /
                                           static_cast<double>(int64_t{ScreenPixelsPerInch} * zoom_)));
}

int32_t TKVEditorPrinter::UnscaleY(int32_t Y) const {
  return static_cast<int32_t>(std::llround(static_cast<double>(int64_t{Y} * metrics_.PixelsPerInchY * 100) /
                                           static_cast<double>(int64_t{ScreenPixelsPerInch} * zoom_)));
}

// --- Drawing ---

void TKVEditorPrinter::PaintRect(const TRect& Rect) {
  // The editor's request to paint has three meanings: ignored during a job, where Print has set
  // the clip; a repaint request when no canvas is open; and the new clip rectangle while the
  // preview is being drawn.
  if (printing_) return;
  if (!canvas_) {
    viewport()->update();
    return;
  }
  ClipRect = Rect;
}

// Text is black unless colouring is on and the run has a real colour of its own. A colour equal to
// the background also becomes black, so the text stays visible.
QColor TKVEditorPrinter::RunTextColor(TColor Text, TColor Back) const {
  if (syntaxColoring_ && Text != clWindowText && Text != clDefault && Text != Back) return Resolve(Text, true);
  return Qt::black;
}

// A painter returned from here has had its state saved, and the caller must call restore. Null
// means there is no canvas or the cell lies outside the clip, and then nothing was saved.
QPainter* TKVEditorPrinter::CanvasFor(const TRect& Cell, bool ClipToCell) {
  if (!canvas_) return nullptr;
  const TRect clip = Cell.Intersect(ClipRect);
  if (clip.IsEmpty()) return nullptr;
  canvas_->save();
  // Clipping to the whole ClipRect lets slanted or wide letters reach beyond their cell.
  canvas_->setClipRect(ToQRect(ClipToCell ? clip : ClipRect));
  return canvas_;
}

void TKVEditorPrinter::FillRect(const TRect& Rect, TColor Color) {
  // The paper is white already, so white fills are skipped, and without syntax colouring nothing
  // is filled at all.
  if (!syntaxColoring_ || Color == clWhite || (Color == clDefault && ViewColor == clWhite)) return;
  QPainter* p = CanvasFor(Rect, true);
  if (!p) return;
  p->fillRect(ToQRect(Rect), Resolve(Color == clDefault ? ViewColor : Color, false));
  p->restore();
}

void TKVEditorPrinter::DrawRunText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                   TColor BackColor, TTextStyle Style, const std::vector<int32_t>* Advances,
                                   bool ClipToCell) {
  const TRect cell{Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y};
  // clNone leaves the background as it is. Any other colour fills the cell first, white when
  // colouring is off, and then also clips the text to the cell.
  const bool opaque = BackColor != clNone;
  QPainter* p = CanvasFor(cell, opaque || ClipToCell);
  if (!p) return;
  if (opaque)
    p->fillRect(ToQRect(cell), syntaxColoring_ && BackColor != clWindow ? Resolve(BackColor, false) : QColor(Qt::white));
  const QFont font = StyledPrintFont(ViewFont(), Style);
  p->setFont(font);
  p->setPen(RunTextColor(TextColor, opaque ? BackColor : clWhite));
  // Origin is the top of the cell, while drawText expects the baseline.
  const double baseline = Origin.Y + QFontMetricsF(font, printer_).ascent();
  // On paper a run without given widths goes out as one string at the printer's own spacing.
  if (!Advances && printing_) {
    p->drawText(QPointF(Origin.X, baseline), QString::fromStdU16String(S));
  } else {
    // Each character at the advance the printer measured, so that the
    // preview breaks and aligns lines exactly as the paper does.
    int32_t x = Origin.X;
    for (size_t i = 0; i < S.size(); ++i) {
      // A surrogate pair is drawn as one character and moves on by the sum of both units' widths;
      // splitting it would draw two broken halves. A high surrogate at the very end counts as one
      // unit.
      const size_t units = IsHighSurrogate(S[i]) && i + 1 < S.size() ? 2 : 1;
      int32_t advance = 0;
      for (size_t k = 0; k < units; ++k)
        advance += Advances ? (*Advances)[i + k] : MeasureChar(Style & 3, S[i + k]);
      p->drawText(QPointF(x, baseline),
                  QString(reinterpret_cast<const QChar*>(S.data() + i), static_cast<qsizetype>(units)));
      x += advance;
      i += units - 1;
    }
  }
  p->restore();
}

void TKVEditorPrinter::DrawText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                TColor BackColor, TTextStyle Style) {
  DrawRunText(Origin, Size, S, TextColor, BackColor, Style, nullptr, false);
}

void TKVEditorPrinter::DrawTextWidths(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                      TColor BackColor, TTextStyle Style, int32_t CharWidth) {
  // One entry for each UTF-16 unit, as DrawRunText indexes the list by unit; a surrogate pair
  // therefore takes two cells.
  const std::vector<int32_t> advances(S.size(), CharWidth);
  DrawRunText(Origin, Size, S, TextColor, BackColor, Style, &advances, true);
}

void TKVEditorPrinter::DrawTextWidthsOffset(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                            TColor BackColor, TTextStyle Style, int32_t CharWidth, bool EastAsian) {
  const std::vector<int32_t> advances = CellWidths(S, CharWidth, EastAsian);
  DrawRunText(Origin, Size, S, TextColor, BackColor, Style, &advances, true);
}

void TKVEditorPrinter::DrawControlChar(TPoint Origin, TPoint Size, TKVEditorLineBreakStyle Kind, TColor TextColor,
                                       TColor BackColor) {
  const TRect cell{Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y};
  QPainter* p = CanvasFor(cell, true);
  if (!p) return;
  if (BackColor != clNone) p->fillRect(ToQRect(cell), Resolve(BackColor, false));
  static constexpr const char* kAbbreviations[] = {"??", "??", "LF", "CR", "FF", "VT", "NL", "LS", "PS"};
  const char* letters = Kind < 9 ? kAbbreviations[Kind] : "??";
  QFont font = ViewFont();
  const int size = font.pointSize();
  // Half the font size, rounded up and at least 1: 11 points become 6. Fonts set in pixels are
  // halved in the same way.
  if (size > 0) font.setPointSize(std::max(1, (size + 1) / 2));
  else font.setPixelSize(std::max(1, (std::max(font.pixelSize(), 1) + 1) / 2));
  p->setFont(font);
  p->setPen(RunTextColor(TextColor, BackColor));
  const double ascent = QFontMetricsF(font, printer_).ascent();
  p->drawText(QPointF(Origin.X, Origin.Y + ascent), QString(QChar(letters[0])));
  p->drawText(QPointF(Origin.X + Size.X / 2, Origin.Y + Size.Y / 2 + ascent), QString(QChar(letters[1])));
  p->restore();
}

void TKVEditorPrinter::DrawShapedRun(TUniscribeLineCache& Cache, TUniscribeLine& Line, int32_t Run, int32_t FromChar,
                                     int32_t ToChar, TPoint Origin, TPoint Size, TColor TextColor, const TRect& Clip) {
  const TRect clip = Clip.Intersect(ClipRect);
  if (!canvas_ || clip.IsEmpty() || Run < 0 || Run >= static_cast<int32_t>(Line.Runs.size())) return;
  const QColor c = RunTextColor(TextColor, clWhite);
  const TColor rgb = RGBColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                              static_cast<uint8_t>(c.blue()));
  canvas_->save();
  Cache.BeginPaint(canvas_, ToQRect(clip));
  // A negative FromChar asks for the whole run, otherwise just the characters from FromChar to
  // ToChar are drawn.
  if (FromChar < 0) {
    Cache.DrawRun(Line, Run, QRect(Origin.X, Origin.Y, Size.X, Size.Y), rgb);
  } else {
    int32_t x = Origin.X, width = 0;
    Cache.DrawRunPart(Line, Run, FromChar, ToChar, x, Origin.Y, width, Size.Y, rgb);
  }
  Cache.EndPaint();
  canvas_->restore();
}

// --- The preview ---

TRect TKVEditorPrinter::PreviewMarginRect() const {
  // Taken from margins_ and not from pageText_, so the lines follow a drag at once and ignore the
  // header and footer bands.
  const TPrinterMetrics& m = metrics_;
  return ScaleRect({RoundEven(margins_[0] * m.PixelsPerInchX), RoundEven(margins_[1] * m.PixelsPerInchY),
                    RoundEven(m.PageWidth - margins_[2] * m.PixelsPerInchX),
                    RoundEven(m.PageHeight - margins_[3] * m.PixelsPerInchY)});
}

void TKVEditorPrinter::paintEvent(QPaintEvent*) {
  if (printing_) return;
  // At least one pixel each way, because a painter cannot be opened on an empty image.
  const QSize size = viewport()->size().expandedTo(QSize(1, 1));
  QImage image(size, QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Window));
  // The image has the printer's resolution, so that fonts given in points
  // take their printer size, which the painter then scales down.
  image.setDotsPerMeterX(static_cast<int>(std::lround(metrics_.PixelsPerInchX / 0.0254)));
  // Qt wants dots per metre, and an inch is 0.0254 m: 600 per inch become 23622.
  image.setDotsPerMeterY(static_cast<int>(std::lround(metrics_.PixelsPerInchY / 0.0254)));
  {
    // The inner block ends this painter before the image is copied to the viewport.
    QPainter p(&image);
    PaintPreview(p);
  }
  QPainter(viewport()).drawImage(0, 0, image);
}

void TKVEditorPrinter::PaintPreview(QPainter& P) {
  const int w = width(), h = height();
  P.setPen(Qt::NoPen);
  P.setBrush(palette().color(QPalette::Dark));  // the button shadow colour
  P.drawRect(QRect(QPoint(w - 5, 5), QPoint(w, h)));
  P.drawRect(QRect(QPoint(5, h - 5), QPoint(w, h)));
  P.setPen(QPen(Qt::black, 0));
  P.setBrush(Qt::white);
  P.drawRect(QRect(0, 0, w - 6, h - 6));
  // The text is left out while a margin is dragged, since the pages are not laid out again until
  // the button is released.
  if (Editor && dragMargin_ == pmNone && PageCount() > 0) {
    P.save();
    P.setRenderHint(QPainter::TextAntialiasing);
    P.setClipRect(QRect(0, 0, w - 5, h - 5));
    // From here on the editor draws in printer pixels and the painter shrinks them: 96 * 85 / (100
    // * 600) is 0.136.
    P.scale(static_cast<double>(ScreenPixelsPerInch) * zoom_ / (100.0 * metrics_.PixelsPerInchX),
            static_cast<double>(ScreenPixelsPerInch) * zoom_ / (100.0 * metrics_.PixelsPerInchY));
    canvas_ = &P;
    const int32_t page = std::clamp(currentPage_, 1, PageCount());
    try {
      Editor->PaintRange(pageStarts_[static_cast<size_t>(page - 1)], pageStarts_[static_cast<size_t>(page)] - 1,
                         onlyVisible_);
    } catch (...) {
      // The painter lives on the stack of paintEvent, so the pointer must not outlast it, even
      // when painting fails.
      canvas_ = nullptr;
      throw;
    }
    // PaintRect calls may have narrowed the clip to a part of the body; it is reset to the whole
    // page.
    ClipRect = {0, 0, metrics_.PageWidth, metrics_.PageHeight};
    DrawHeaderFooter(P);
    canvas_ = nullptr;
    P.restore();
  }
  if (draggableMargins_) {
    const TRect m = PreviewMarginRect();
    P.setPen(QPen(Qt::blue, 0, Qt::DotLine));
    // Each line lies one pixel outside the text area; MarginAt centres its grab zone on it.
    P.drawLine(m.Left - 1, 0, m.Left - 1, h - 5);
    P.drawLine(m.Right + 1, 0, m.Right + 1, h - 5);
    P.drawLine(0, m.Top - 1, w - 5, m.Top - 1);
    P.drawLine(0, m.Bottom + 1, w - 5, m.Bottom + 1);
  }
}

void TKVEditorPrinter::resizeEvent(QResizeEvent* Event) {
  // Calls the scroll area directly and so passes over the base view's handler: here the text width
  // comes from the page, not from the widget.
  QAbstractScrollArea::resizeEvent(Event);
}

// --- Margin dragging ---

TPrintMargin TKVEditorPrinter::MarginAt(int32_t X, int32_t Y) const {
  // The grab zone is five pixels wide around the drawn line: with the left edge at 100 the line is
  // at 99 and 97 to 101 count. Where zones cross, left and right win over top and bottom.
  const TRect m = PreviewMarginRect();
  if (m.Left - 3 <= X && X <= m.Left + 1) return pmLeft;
  if (m.Right - 1 <= X && X <= m.Right + 3) return pmRight;
  if (m.Top - 3 <= Y && Y <= m.Top + 1) return pmTop;
  if (m.Bottom - 1 <= Y && Y <= m.Bottom + 3) return pmBottom;
  return pmNone;
}

void TKVEditorPrinter::mousePressEvent(QMouseEvent* Event) {
  if (Event->button() == Qt::LeftButton) {
    const QPoint pos = Event->position().toPoint();
    dragMargin_ = MarginAt(pos.x(), pos.y());
  }
  Event->accept();
}

// During a drag only the margin value and its hint change; the layout waits for mouseReleaseEvent.
// The margin constants are one higher than the index into margins_, so pmNone has to be ruled out
// before the lookup.
void TKVEditorPrinter::mouseMoveEvent(QMouseEvent* Event) {
  if (OnMouseMove) OnMouseMove(Event);
  const QPoint pos = Event->position().toPoint();
  if (dragMargin_ != pmNone) {
    DragTo(pos.x(), pos.y());
    ShowMarginHint(margins_[dragMargin_ - 1], Event->globalPosition().toPoint());
    viewport()->update();
    return;
  }
  const TPrintMargin m = MarginAt(pos.x(), pos.y());
  if (m == pmNone) {
    viewport()->unsetCursor();
    HideMarginHint();
  } else {
    viewport()->setCursor(m == pmLeft || m == pmRight ? Qt::SplitHCursor : Qt::SplitVCursor);
    ShowMarginHint(margins_[m - 1], Event->globalPosition().toPoint());
  }
  hoverMargin_ = m;
}

// Turns the mouse position into a margin in inches. A position beyond the opposite edge of the
// text is ignored, and one in the unprintable strip is set to the printable edge.
void TKVEditorPrinter::DragTo(int32_t X, int32_t Y) {
  const TPrinterMetrics& m = metrics_;
  const TRect printable = PrintableRect();
  const int32_t px = UnscaleX(X), py = UnscaleY(Y);
  switch (dragMargin_) {
    case pmLeft:
      if (px < pageText_.Right) {
        // Leaves at least an inch between the margins: a page 5100 wide at 600 per inch with a
        // right margin of 1 inch caps the left one at 3900, or 6.5 inches.
        const int32_t cap = m.PageWidth - m.PixelsPerInchX - static_cast<int32_t>(margins_[2] * m.PixelsPerInchX);
        const int32_t p = px < printable.Left ? printable.Left : std::min(px, cap);
        margins_[0] = static_cast<float>(p) / m.PixelsPerInchX;
      }
      break;
    case pmRight:
      if (px > pageText_.Left) {
        // The lowest position allowed is an inch to the right of the left margin: 600 + 600 = 1200
        // for a left margin of 1 inch.
        const int32_t low = static_cast<int32_t>(margins_[0] * m.PixelsPerInchX) + m.PixelsPerInchX;
        const int32_t p = px > printable.Right ? printable.Right : std::max(px, low);
        margins_[2] = static_cast<float>(m.PageWidth - p) / m.PixelsPerInchX;
      }
      break;
    case pmTop:
      if (py < pageText_.Bottom) {
        const int32_t cap = m.PageHeight - m.PixelsPerInchY - static_cast<int32_t>(margins_[3] * m.PixelsPerInchY);
        const int32_t p = py < printable.Top ? printable.Top : std::min(py, cap);
        margins_[1] = static_cast<float>(p) / m.PixelsPerInchY;
      }
      break;
    case pmBottom:
      if (py > pageText_.Top) {
        const int32_t low = static_cast<int32_t>(margins_[1] * m.PixelsPerInchY) + m.PixelsPerInchY;
        const int32_t p = py > printable.Bottom ? printable.Bottom : std::max(py, low);
        margins_[3] = static_cast<float>(m.PageHeight - p) / m.PixelsPerInchY;
      }
      break;
    case pmNone:
      break;
  }
}

void TKVEditorPrinter::mouseReleaseEvent(QMouseEvent* Event) {
  Event->accept();
  if (dragMargin_ == pmNone) return;
  // Cleared before the repaint, because PaintPreview omits the text while a drag is on.
  // OnMarginChanged comes last, so its handler sees the new page count.
  dragMargin_ = pmNone;
  LayoutPage();
  RelayoutText();
  viewport()->update();
  if (OnMarginChanged) OnMarginChanged();
}

void TKVEditorPrinter::leaveEvent(QEvent* Event) {
  TKVEditorBaseView::leaveEvent(Event);
  viewport()->unsetCursor();
  HideMarginHint();
}

void TKVEditorPrinter::ShowMarginHint(float Inches, QPoint Global) {
  // Shows both units, for example "2.54 cm; 1.00 in".
  const QString text = QString::asprintf("%.2f cm; %.2f in", Inches * 2.54, static_cast<double>(Inches));
  setToolTip(QStringLiteral("|") + text);
  marginHint_->setText(text);
  marginHint_->adjustSize();
  marginHint_->move(Global + QPoint(10, 10));
  marginHint_->show();
}

void TKVEditorPrinter::HideMarginHint() {
  setToolTip(QString());
  marginHint_->hide();
  marginHint_->clear();
}

QString TKVEditorPrinter::MarginHint() const { return marginHint_->isVisible() ? marginHint_->text() : QString(); }

// --- Settings ---

void TKVEditorPrinter::LoadSettings(const TMemIniFile& Ini, std::u16string_view Section) {
  // The present values serve as defaults, so a missing key changes nothing, and SetMargins still
  // raises values that are too small for the printer.
  SetMargins(static_cast<float>(Ini.ReadFloat(Section, u"MarginLeft", margins_[0])),
             static_cast<float>(Ini.ReadFloat(Section, u"MarginTop", margins_[1])),
             static_cast<float>(Ini.ReadFloat(Section, u"MarginRight", margins_[2])),
             static_cast<float>(Ini.ReadFloat(Section, u"MarginBottom", margins_[3])));
  // A fit setting is restored as the fit for the present window, not as the old percentage.
  // ZoomFull is asked first, and with no keys at all it is the one taken.
  if (Ini.ReadBool(Section, u"ZoomFull", true)) {
    SetZoom(ZoomFull);
  } else if (Ini.ReadBool(Section, u"ZoomWidth", true)) {
    SetZoom(ZoomWidth);
  } else {
    SetZoom(Ini.ReadInteger(Section, u"Zoom", zoom_));  // clamped to 33..200
  }
  SetSyntaxColoring(Ini.ReadBool(Section, u"SyntaxColoring", syntaxColoring_));
  SetOnlyVisible(Ini.ReadBool(Section, u"OnlyVisible", onlyVisible_));
  SetLineSpacing(static_cast<float>(Ini.ReadFloat(Section, u"LineSpacing", LineSpacing())));
}

void TKVEditorPrinter::SaveSettings(TMemIniFile& Ini, std::u16string_view Section) const {
  Ini.WriteFloat(Section, u"MarginLeft", margins_[0]);
  Ini.WriteFloat(Section, u"MarginTop", margins_[1]);
  Ini.WriteFloat(Section, u"MarginRight", margins_[2]);
  Ini.WriteFloat(Section, u"MarginBottom", margins_[3]);
  // The fit flags are derived by comparing the zoom with both fit values. Both can be true at
  // once, and LoadSettings then takes ZoomFull.
  Ini.WriteBool(Section, u"ZoomFull", zoom_ == ZoomFull);
  Ini.WriteBool(Section, u"ZoomWidth", zoom_ == ZoomWidth);
  Ini.WriteInteger(Section, u"Zoom", zoom_);
  Ini.WriteBool(Section, u"SyntaxColoring", syntaxColoring_);
  Ini.WriteBool(Section, u"OnlyVisible", onlyVisible_);
  Ini.WriteFloat(Section, u"LineSpacing", LineSpacing());
}

}  // namespace vtq
