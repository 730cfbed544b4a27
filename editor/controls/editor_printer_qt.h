#pragma once
// The editor printer: a view on which an editor object lays out, wraps,
// colours and paints its lines page by page. Everything is measured on the
// printer in printer pixels; drawing goes to the printer while printing and,
// scaled down, to the control itself (the preview). The page is the text
// rectangle the editor object sees; a page holds as many of its lines as fit.
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/controls/print_job_qt.h"
#include "editor/core/editor_view_qt.h"

class QPainter;

namespace vtq {

class TMemIniFile;

enum TPageFilter : uint8_t { pfAllPages, pfOddPages, pfEvenPages };

// The margin a point of the preview lies on: 0 none, 1 left, 2 top, 3 right, 4 bottom.
enum TPrintMargin : uint8_t { pmNone, pmLeft, pmTop, pmRight, pmBottom };

inline constexpr int32_t kMinZoom = 33;
inline constexpr int32_t kMaxZoom = 200;

class TKVEditorPrinter : public TKVEditorBaseView {
 public:
  explicit TKVEditorPrinter(QWidget* Parent = nullptr);
  ~TKVEditorPrinter() override;

  // --- Plain fields ---
  bool Aborted = false;  // read right after OnPrintPage; Print does not clear it
  std::u16string Title;
  std::u16string HeaderLeft, HeaderCenter, HeaderRight;
  std::u16string FooterLeft, FooterCenter, FooterRight;
  bool HeaderFooterLines = false;
  TPageFilter PageFilter = pfAllPages;
  std::function<void()> OnMarginChanged;
  std::function<void()> OnPrintPage;
  // Mouse moves over the preview (the preview form pans with the middle button).
  std::function<void(QMouseEvent*)> OnMouseMove;

  // --- The editor object (the caller's; detach it before freeing it) ---
  void SetEditor(TKVViewableEditor* AEditor);
  TSelectionRange* PrintSelection() const { return printSelection_.get(); }

  // --- The printer ---
  QPrinter* PrinterObject() const { return printer_; }
  void SetPrinter(QPrinter* Printer);
  void ReadPrinterMetrics();
  const TPrinterMetrics& Metrics() const { return metrics_; }
  int32_t PixelsPerInchX() const { return metrics_.PixelsPerInchX; }
  int32_t PixelsPerInchY() const { return metrics_.PixelsPerInchY; }
  TRect PrintableRect() const;
  int32_t ScreenPixelsPerInch = 96;

  // --- Page settings ---
  float MarginLeft() const { return margins_[0]; }
  float MarginTop() const { return margins_[1]; }
  float MarginRight() const { return margins_[2]; }
  float MarginBottom() const { return margins_[3]; }
  void SetMargins(float Left, float Top, float Right, float Bottom);
  float LineSpacing() const { return static_cast<float>(lineSpacingTenths_) / 10.0f; }
  void SetLineSpacing(float X);
  bool SyntaxColoring() const { return syntaxColoring_; }
  void SetSyntaxColoring(bool Value);
  bool DraggableMargins() const { return draggableMargins_; }
  void SetDraggableMargins(bool Value);
  bool OnlyVisible() const { return onlyVisible_; }
  void SetOnlyVisible(bool Value);
  bool SelectionOnly() const { return selectionOnly_; }
  void SetSelectionOnly(bool Value);
  // The text rectangle of a page and the header and footer positions, in
  // printer pixels from the paper's top-left corner.
  TRect PageTextRect() const { return pageText_; }
  int32_t HeaderTextY = 0, FooterTextY = 0, HeaderLineY = 0, FooterLineY = 0;

  // --- Pages ---
  int32_t CurrentPage() const { return currentPage_; }
  void SetCurrentPage(int32_t N);
  int32_t PageCount() const { return static_cast<int32_t>(pageStarts_.size()) - 1 > 0 ? static_cast<int32_t>(pageStarts_.size()) - 1 : 0; }
  const std::vector<int32_t>& PageStarts() const { return pageStarts_; }
  void Repaginate();
  // Prints FromPage to ToPage (in reverse when FromPage is greater) through
  // the page filter.
  void Print(int32_t FromPage, int32_t ToPage);
  bool Printing() const { return printing_; }
  // %N the page count, %P the current page (either case); other % stay.
  std::u16string ExpandPlaceholders(const std::u16string& S) const;

  // --- Zoom ---
  int32_t Zoom() const { return zoom_; }
  void SetZoom(int32_t Percent);
  void ZoomIn();
  void ZoomOut();
  int32_t ZoomWidth = 85;  // the page height fits the available height
  int32_t ZoomFull = 65;   // the page width fits the available width
  void SetAvailableSize(int32_t Width, int32_t Height);
  int32_t AvailableWidth() const { return availableWidth_; }
  int32_t AvailableHeight() const { return availableHeight_; }
  // A printer point in preview pixels and back (64-bit products).
  TPoint ScalePoint(TPoint P) const;
  TRect ScaleRect(const TRect& R) const;
  int32_t UnscaleX(int32_t X) const;
  int32_t UnscaleY(int32_t Y) const;

  // --- Margin dragging ---
  TRect PreviewMarginRect() const;
  TPrintMargin MarginAt(int32_t X, int32_t Y) const;
  TPrintMargin DragMargin() const { return dragMargin_; }
  TPrintMargin HoverMargin() const { return hoverMargin_; }
  void HideMarginHint();
  // The text of the margin hint ("" while hidden).
  QString MarginHint() const;

  // --- Settings ---
  void LoadSettings(const TMemIniFile& Ini, std::u16string_view Section);
  void SaveSettings(TMemIniFile& Ini, std::u16string_view Section) const;

  // --- The view's slots ---
  void SetViewFont(const QFont& Font) override;
  QSize TextExtent(const std::u16string& S) override;
  QPaintDevice* MeasureCanvas() override;
  QPaintDevice* MeasureBitmap() override { return MeasureCanvas(); }
  TRect GetClientRect() const override { return pageText_; }
  void CaretMoved() override {}
  void SelectionMoved() override {}
  void Scrolled() override {}
  void DataChanged() override;
  void PostUpdate() override {}
  void PaintRect(const TRect& Rect) override;
  void AfterPaint() override {}
  void PaintEmptyArea(const TRect&) override {}
  void FillRect(const TRect& Rect, TColor Color) override;
  void DrawControlChar(TPoint Origin, TPoint Size, TKVEditorLineBreakStyle Kind, TColor TextColor,
                       TColor BackColor) override;
  void DrawPageBreak(int32_t) override {}
  void DrawText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                TTextStyle Style) override;
  void DrawTextWidths(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                      TTextStyle Style, int32_t CharWidth) override;
  void DrawTextWidthsOffset(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                            TColor BackColor, TTextStyle Style, int32_t CharWidth, bool EastAsian) override;
  void DrawShapedRun(TUniscribeLineCache& Cache, TUniscribeLine& Line, int32_t Run, int32_t FromChar, int32_t ToChar,
                     TPoint Origin, TPoint Size, TColor TextColor, const TRect& Clip) override;
  // The rectangle every drawing operation clips to, in printer pixels.
  TRect ClipRect;

  // Empties the width tables of the printer font and measures the space.
  void ResetCharMetrics();

 protected:
  int metric(PaintDeviceMetric Metric) const override;
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

 private:
  void LayoutPage();
  void RelayoutText();
  void FontChanged();
  void UpdateFitZooms();
  void UpdateSize();
  void RaiseMarginsToStrips();
  void ShowMarginHint(float Inches, QPoint Global);
  void DragTo(int32_t X, int32_t Y);
  void PaintPreview(QPainter& P);
  // Header, footer and their rules on a canvas in page coordinates.
  void DrawHeaderFooter(QPainter& P);
  // The canvas of a drawing operation (nullptr outside a paint or a job),
  // clipped to Cell within ClipRect; false when they do not meet.
  QPainter* CanvasFor(const TRect& Cell, bool ClipToCell);
  void DrawRunText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                   TTextStyle Style, const std::vector<int32_t>* Advances, bool ClipToCell);
  QColor RunTextColor(TColor Text, TColor Back) const;

  QPrinter* printer_ = nullptr;
  std::unique_ptr<QPrinter> ownPrinter_;  // measures when the program has no printer
  TPrinterMetrics metrics_;
  std::array<float, 4> margins_{1.0f, 1.0f, 1.0f, 1.0f};
  int32_t lineSpacingTenths_ = 10;
  bool syntaxColoring_ = true;
  bool draggableMargins_ = false;
  bool onlyVisible_ = false;
  bool selectionOnly_ = false;
  std::unique_ptr<TSelectionRange> printSelection_;
  TRect pageText_;
  int32_t zoom_ = 85;
  int32_t currentPage_ = 1;
  std::vector<int32_t> pageStarts_;
  int32_t availableWidth_ = 0, availableHeight_ = 0;
  bool printing_ = false;
  QPainter* canvas_ = nullptr;  // the printer's or the preview's, while one draws
  TPrintMargin dragMargin_ = pmNone;
  TPrintMargin hoverMargin_ = pmNone;
  QLabel* marginHint_ = nullptr;  // owned by the control
};

}  // namespace vtq
