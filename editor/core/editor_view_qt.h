#pragma once
// The editor view controls. TKVEditorBaseView holds the geometry, colours and
// the drawing and measuring primitives through which an editor object paints
// into the view's back buffer; TKVEditorView is the interactive control
// (scroll bars, focus, caret components, events, zoom, keys, mouse and
// wheel); TKVEditorMsgView adds the methods of a standard edit control.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QEvent>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QTimer>
#include <array>

class QMenu;
class QPainter;
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/core/caret_qt.h"
#include "editor/core/colors.h"
#include "editor/core/editor_model.h"
#include "editor/core/font_metrics.h"
#include "editor/core/uniscribe_line_qt.h"
#include "text/line_breaks.h"

namespace vtq {

enum TKVEditorActiveLineHighlight : uint8_t { alhNever, alhFocus, alhAlways };
enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TKVEditorWheel : uint8_t { wheelNone, wheelScroll, wheelZoom };

// Posted to a view: update the scroll bars, place the caret, lines counted.
inline constexpr int kUpdateScrollBarsEvent = 1025;
inline constexpr int kPlaceCaretEvent = 1026;
inline constexpr int kLinesCountedEvent = 1027;

// No colour at all: the background is left as it is.
inline constexpr TColor clNone = 0x1FFFFFFF;

// Style bits of a text run: bold 1, italic 2, underline 4, strike-out 8.
using TTextStyle = uint8_t;

class TKVEditorBaseView : public QAbstractScrollArea, public IKVEditorView, public ICaretView {
 public:
  explicit TKVEditorBaseView(QWidget* Parent = nullptr);
  ~TKVEditorBaseView() override;

  // --- Colours and geometry ---
  TKVEditorActiveLineHighlight ActiveLineHighlight = alhNever;
  TColor ActiveLineColor = RGBColor(166, 202, 240);
  TColor ActiveLineTextColor = clDefault;
  std::array<TColor, 3> BracketBackColors{RGBColor(0, 255, 255), RGBColor(255, 192, 192), RGBColor(255, 128, 128)};
  std::array<TColor, 3> BracketTextColors{clBlack, clBlack, clBlack};
  TColor ColumnGuideColor = clHighlight;
  TColor GutterColor = clBtnFace;
  TColor GutterTextColor = clBtnText;
  std::array<TColor, 2> TextMarkColors{RGBColor(128, 128, 128), clDefault};
  TColor PageBreakColor = clHighlight;
  bool Interactive = false;
  TColor MarkBackColor = RGBColor(211, 229, 248);
  TColor MarkTextColor = clBlack;
  TColor SelectionBackColor = clHighlight;
  TColor SelectionTextColor = clHighlightText;
  TRect ClientArea;
  std::array<TColor, 2> TextMarkColors2{clDefault, RGBColor(128, 128, 128)};
  std::function<void(TKVEditorBaseView* Sender, bool& Refresh)> OnRefreshQuery;
  TKVViewableEditor* Editor = nullptr;  // owned by the main view (SetEditor)
  // Makes the view the editor's main and active view and takes it over.
  void SetEditor(std::unique_ptr<TKVViewableEditor> AEditor);
  bool CaretBetweenChars = false;
  TRect TextBounds;
  TAlternateView AV = avMain;
  TMacroRecorder* Recorder = nullptr;
  TColor FontColor = clWindowText;
  TColor ViewColor = clWindow;
  // The gutter flag: the margin is painted even without line numbers; the
  // folding editor keeps its folding strip only while it is set.
  bool Gutter = true;
  // Typed or pasted text held characters that the text's encoding cannot
  // hold (Lost True); nothing happens here.
  virtual void CharactersLost(bool) {}

  // --- IKVEditorView ---
  TKVViewableEditor* ShownEditor() const override { return Editor; }
  bool HasWindow() const override { return true; }
  bool HasFocus() const override { return viewport()->hasFocus() || hasFocus(); }
  void SetFocus() override { setFocus(); }
  void PostUpdate() override;
  void CaretMoved() override;
  void SelectionMoved() override;
  void Scrolled() override;
  void DataChanged() override;
  bool RefreshQuery(bool& Refresh) override;
  TMacroRecorder* MacroRecorder() const override { return Recorder; }
  TRect GetClientRect() const override;
  void SetTextBounds(const TRect& Bounds) override;

  // --- ICaretView: the solid caret drawn by the view ---
  void CreateSystemCaret(int32_t Width, int32_t Height) override;
  void SetSystemCaretPos(int32_t X, int32_t Y) override;
  void ShowSystemCaret() override;
  void DestroySystemCaret() override;
  // The cursor rectangle the input method places its window at.
  TRect SystemCaretRect() const { return systemCaretRect_; }
  bool SystemCaretShown() const { return systemCaretShown_; }

  // --- Fonts and measuring ---
  // Virtual: a printer view measures its font on the printer.
  virtual void SetViewFont(const QFont& Font);
  // Bracket a change of the font or its colour for the editor of a main view.
  void NotifyFontChanging();
  void NotifyFontChanged();
  const QFont& ViewFont() const { return font_; }
  TFontMetrics* FontMetrics = nullptr;
  QFont ControlCharFont;
  int32_t MeasureChar(int Style, char16_t C);
  int32_t MeasureOverhang(int Style, char16_t C);
  int32_t TextWidth(const std::u16string& S, TTextStyle Style);
  // TextWidth plus the overhang of the last character where the font has
  // overhang tables (Overhang 0 otherwise).
  int32_t TextWidthOverhang(const std::u16string& S, TTextStyle Style, int32_t& Overhang);
  TFontMetricsArray* GetCharWidths(bool Bold, bool Italic) const;
  // nullptr for a font without overhang tables.
  TFontMetricsOverhangArray* GetCharOverhangs(bool Bold, bool Italic) const;
  // The extent of S (and of S in italic when the font is not, the larger
  // taken); measured on the canvas, else on the measuring bitmap; raises
  // when both fail. Virtual: a printer view spaces its lines.
  virtual QSize TextExtent(const std::u16string& S);
  // Where measuring happens: the view's canvas (its back buffer; nullptr
  // while it has none), and the measuring bitmap made on first need at the
  // view's size, at least 100 x 100 (nullptr when it cannot be made).
  virtual QPaintDevice* MeasureCanvas();
  virtual QPaintDevice* MeasureBitmap();

  // --- Colours ---
  bool IsActiveLineHighlighted() const;
  void GetTextColors(bool Selected, bool Marked, bool ActiveLine, TColor& TextColor, TColor& BackColor) const;
  QColor Resolve(TColor C, bool Text) const;

  // --- Painting: an open PaintRect draws into the back buffer ---
  bool Painting = false;
  TRect PaintArea;
  bool InPaintMessage = false;
  virtual void PaintRect(const TRect& Rect);
  virtual void AfterPaint();
  void PaintAll() { PaintRect(ClientArea); }
  virtual void PaintEmptyArea(const TRect& Rect);
  QImage& BackBuffer() { return buffer_; }
  int BufferCopies() const { return bufferCopies_; }

  // --- Drawing primitives (clipped to PaintArea; virtual so a test view can record them) ---
  virtual void FillRect(const TRect& Rect, TColor Color);
  void DrawColumnGuide(int32_t X);
  // One cell of a folding editor's gutter: an icon box (Icon 1 to 11), or the
  // range lines of nesting Level with a folding box (BoxKind 1 folded, 2 open,
  // 0 none), EndLevel being the deepest level that continues below the cell.
  // Only folding views draw it.
  virtual void DrawFoldingGutter(const TRect&, int32_t, int32_t, int32_t, uint8_t, bool) {}
  virtual void DrawControlChar(TPoint Origin, TPoint Size, TKVEditorLineBreakStyle Kind, TColor TextColor,
                               TColor BackColor);
  virtual void DrawPageBreak(int32_t Y);
  virtual void DrawText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor, TColor BackColor,
                        TTextStyle Style);
  virtual void DrawTextWidths(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                              TColor BackColor, TTextStyle Style, int32_t CharWidth);
  // Per-character advances: 0 for combining marks, twice CharWidth for the
  // wide East Asian ranges when EastAsian is set, CharWidth otherwise.
  virtual void DrawTextWidthsOffset(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                    TColor BackColor, TTextStyle Style, int32_t CharWidth, bool EastAsian);
  // The glyphs of logical run Run of a shaped line, transparently in the
  // run's font and style, in a box at Origin of Size; with FromChar >= 0 only
  // characters FromChar .. ToChar of the run (the run's left end at
  // Origin.X). Clipped to Clip and PaintArea.
  virtual void DrawShapedRun(TUniscribeLineCache& Cache, TUniscribeLine& Line, int32_t Run, int32_t FromChar,
                             int32_t ToChar, TPoint Origin, TPoint Size, TColor TextColor, const TRect& Clip);
  static std::vector<int32_t> CellWidths(const std::u16string& S, int32_t CharWidth, bool EastAsian);
  // Texts seen more than once are drawn from their glyphs, laid out once and
  // kept (per style, until the font changes); off, every text is laid out as
  // it is drawn. Either way the same pixels.
  bool KeepGlyphs = true;
  // How many texts have their glyphs kept.
  int32_t KeptGlyphTexts() const;

  // --- Carets ---
  TKVCaret* Caret() const { return caret_; }
  TKVCaret* CaretGhost() const { return caretGhost_; }
  void SetCaret(TKVCaret* ACaret);
  void SetCaretGhost(TKVCaret* ACaret);
  void SetCaretRect(const TRect& Rect, uint8_t Direction);

  // --- Progress of long operations ---
  std::function<void(TKVEditorBaseView* Sender, int32_t ProgressID, int32_t MaxProgress, bool Delay, bool CanAbort,
                     bool& Showing)>
      OnProgressStart;
  std::function<void(TKVEditorBaseView* Sender, int32_t Progress, bool& Continue)> OnProgressUpdate;
  std::function<void()> OnProgressStop;
  bool ProgressStart(int32_t ProgressID, int32_t MaxProgress, bool Delay, bool CanAbort);
  bool ProgressUpdate(int32_t Progress);
  void ProgressStop() {
    if (OnProgressStop) OnProgressStop();
  }
  // Auto-scroll on behalf of the editor object, which then receives the mouse
  // position through MouseMove on every tick.
  virtual void StartScrollTimer(Qt::KeyboardModifiers, int32_t, int32_t, uint8_t) {}
  virtual void StopScrollTimer() {}

  // --- Events ---
  std::function<void()> OnCaretMoved, OnDataChanged, OnLinesCounted, OnModeChanged, OnOptimalHeightChanged,
      OnScrolled, OnSelectionMoved, OnToggleRTL;
  void ModeChanged() {
    if (OnModeChanged) OnModeChanged();
  }

  int32_t OptimalHeight = 0;
  int32_t GetOptimalHeight();

 protected:
  void UpdateClientArea();
  bool TextBoundsMargin_ = true;
  void paintEvent(QPaintEvent* Event) override;
  // Drawn over the text after the buffer was copied to the screen.
  virtual void PaintOverlay(QPainter&) {}
  void resizeEvent(QResizeEvent* Event) override;
  QRect ViewportRect(const TRect& R) const;
  // A text run clipped to its box and PaintArea, its background filled;
  // Draw gets the painter set up with the style's font and the baseline.
  void DrawRun(TPoint Origin, TPoint Size, TColor TextColor, TColor BackColor, TTextStyle Style,
               const std::function<void(QPainter&, int)>& Draw);
  void EnsureBuffer();

  void scrollContentsBy(int Dx, int Dy) override;

  std::unique_ptr<TKVViewableEditor> ownedEditor_;
  bool updatingBars_ = false;
  QFont font_;
  // The view font in one style (TTextStyle bits), made on first use.
  struct TStyledFont {
    QFont Font;
    int Ascent = 0;
    bool Made = false;
  };
  std::array<TStyledFont, 16> styledFonts_;
  const TStyledFont& FontOf(TTextStyle Style);
  // A text's glyphs as drawText lays them out, positions relative to the
  // start of its baseline; Laid false while it was seen once only.
  struct TKeptGlyphs {
    std::vector<QGlyphRun> Runs;
    bool Laid = false;
  };
  // Keyed by the style's unit followed by the text.
  std::unordered_map<std::u16string, TKeptGlyphs> keptGlyphs_;
  std::u16string glyphKey_;
  // The kept glyphs of S in Style, laid out with P's font (set here) on
  // its second sighting; nullptr where S is drawn by drawText.
  const TKeptGlyphs* GlyphsOf(QPainter& P, const char16_t* S, size_t Length, TTextStyle Style);
  // The characters of S drawn one by one from X, each a surrogate pair or
  // one unit, the next Advance(index of its first unit) further right;
  // consecutive kept glyphs of one font go in one call.
  void DrawCharacters(QPainter& P, int32_t X, int Baseline, TTextStyle Style, const std::u16string& S,
                      const std::function<int32_t(size_t Index)>& Advance);
  std::vector<quint32> batchGlyphs_;
  std::vector<QPointF> batchPositions_;
  QImage buffer_;
  QImage measureBitmap_;
  // One code unit's advance (or its C width) on the canvas, falling back to
  // the measuring bitmap; kMeasureFailed when neither can measure it.
  int32_t MeasureUnit(const QFont& Font, char16_t C, bool CWidth);
  int bufferCopies_ = 0;
  TKVCaret* caret_ = nullptr;
  TKVCaret* caretGhost_ = nullptr;
  std::array<bool, 2> caretHiddenByPaint_{};
  TRect systemCaretRect_;
  bool systemCaretShown_ = false;
  bool systemCaretPhase_ = true;
  QTimer systemCaretTimer_;
};

class TKVEditorView : public TKVEditorBaseView {
 public:
  explicit TKVEditorView(QWidget* Parent = nullptr);
  ~TKVEditorView() override;

  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle Style);
  bool HideScrollBars() const { return hideScrollBars_; }
  void SetHideScrollBars(bool Value);
  bool ReadOnly() const { return Editor && Editor->GetReadOnly(); }
  void SetReadOnly(bool Value) {
    if (Editor) Editor->ReadOnly = Value;
  }
  bool TextBoundsMargin() const { return TextBoundsMargin_; }
  void SetTextBoundsMargin(bool Value);
  // Scroll Lock is toggled on (the platform gives no portable way to read it).
  std::function<bool()> ScrollLockOn = [] { return false; };
  bool DragDropEnabled = true;
  uint8_t CaretFollowsScroll = 1;
  bool ColumnMode = false;
  TKVEditorWheel Wheel = wheelScroll;
  int32_t HorzScrollScale = 1, VertScrollScale = 1;
  uint8_t DirectionToggle = 0;
  char16_t ComposePrefix = 0;
  // Counts of the scroll-bar updates made (for callers that watch them).
  int ScrollBarUpdates = 0;

  // Zoom: the font grows or shrinks by Delta steps of a tenth of its size.
  void FontSizeChanged(int32_t Delta);
  // --- Mouse input ---
  bool LeftButtonDown = false, WordSelecting = false, ParaSelecting = false, DragOverActive = false;
  int64_t LastClickTime = -1000000;  // milliseconds of the last double click
  int32_t LastClickX = -100, LastClickY = -100;
  bool DragPending = false;
  TPoint DragStart;
  bool KeepSelectionPending = false;
  int32_t WheelInterval = 0;
  int32_t WheelStep = 0;
  uint8_t AutoScrollDirections = 0;
  bool EditorAutoScroll = false;
  Qt::KeyboardModifiers MouseShift;
  int32_t MouseX = -1, MouseY = -1;
  bool WheelScrolling = false;
  TPoint WheelOrigin;
  int32_t ScrollStep = 1;
  QTimer ScrollTimer;  // auto-scroll while selecting or dragging, 16 ms
  QTimer WheelTimer;   // middle-button scrolling
  Qt::CursorShape TextCursor = Qt::IBeamCursor;
  Qt::CursorShape RecordingCursor = Qt::ForbiddenCursor;
  // Milliseconds for click timing (a steady clock unless replaced).
  std::function<int64_t()> Clock;
  // Starts a drag of the selection (QDrag unless replaced).
  std::function<void(TKVEditorView*)> DragStarter;
  // The cursor shown over the view.
  Qt::CursorShape CurrentCursor() const { return viewport()->cursor().shape(); }

  void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y, bool DoubleClick);
  void MouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y);
  void AutoScrollTick();
  void WheelTick();
  void StartDrag();
  // A drag from Source over this view at a point; true when a drop is accepted.
  bool DragOver(TKVEditorView* Source, int32_t X, int32_t Y, bool Copy);
  void DragLeave();
  void DragDrop(TKVEditorView* Source, int32_t X, int32_t Y, bool Copy);
  bool IsMacroRecording() const;
  void UpdateMouseCursor();
  // Context menus of the text, of the selection and of the line-number margin.
  QMenu* PopupMenu = nullptr;
  QMenu* SelectionPopupMenu = nullptr;
  QMenu* GutterPopupMenu = nullptr;
  // Opens the menu a context request asks for (from the keyboard, or from
  // the mouse at a point of the viewport); the menu opened, or nullptr.
  QMenu* ContextPopup(bool FromKeyboard, int32_t X, int32_t Y);

  void StartScrollTimer(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y, uint8_t Directions) override;
  void StopScrollTimer() override;
  // The input language changed: the caret learns the keyboard's direction.
  void InputLanguageChanged();

  // Scroll Lock and the direction switch (Ctrl with one Shift key).
  void KeyUp(int Key, Qt::KeyboardModifiers Modifiers, bool LeftShiftDown, bool RightShiftDown);
  void DirectionKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool LeftShiftDown, bool RightShiftDown);

  // Handles the key as the view's key handling does; true when handled.
  bool HandleKey(int Key, Qt::KeyboardModifiers Modifiers);
  // A typed character, combined with a pending accent prefix.
  void HandleChar(char16_t C);
  // Scroll-bar requests (line, page, edge) and thumb positions.
  enum TScrollRequest : uint8_t { srLineUp, srLineDown, srPageUp, srPageDown, srTop, srBottom, srThumb };
  void ScrollRequest(bool Vertical, TScrollRequest Request, int32_t Position = 0);
  void UpdateScrollBars();
  // A right-to-left editor has its vertical bar on the left; the horizontal
  // bar keeps its direction (the editor mirrors the position it reports).
  void UpdateScrollBarSide();

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void inputMethodEvent(QInputMethodEvent* Event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery Query) const override;
  void wheelEvent(QWheelEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  void contextMenuEvent(QContextMenuEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void PaintOverlay(QPainter& Painter) override;

 private:
  std::unique_ptr<TCaretPos> PositionAt(int32_t X, int32_t Y, bool Exact, bool BeyondEOL);
  bool Rectangular(Qt::KeyboardModifiers Shift) const { return bool(Shift & Qt::AltModifier) != ColumnMode; }
  TScrollStyle scrollBars_ = ssVertical;
  bool hideScrollBars_ = false;
  void ApplyScrollBarPolicies();
};

// The edit-control methods of a linear editor's view.
class TKVEditorMsgView : public TKVEditorView {
 public:
  using TKVEditorView::TKVEditorView;
  bool CanUndo() const;
  void UndoLast();
  void SetSel(int32_t Start, int32_t End);
  void Clear();
  void Copy();
  void Cut();
  void Paste();
};

// The MIME type of a selection dragged between editor views of this process.
inline constexpr char kEditorDragMimeType[] = "application/x-vantorique-editor-selection";

// The character an accent prefix and a letter make, or the letter itself.
char16_t ComposeChar(char16_t Prefix, char16_t C);
// The accent prefixes in the order they are tried.
const std::u16string& ComposePrefixes();

}  // namespace vtq
