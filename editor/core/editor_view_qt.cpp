/*
 * Shows an editor in a Qt scroll area: text is painted into an off-screen image and copied from
 * there to the viewport, while key, mouse, wheel, drag and input-method events become calls on the
 * editor. The base view owns fonts, measuring, colours, the image and the carets; the derived
 * views add input and commands. An editor paints through a PaintRect and AfterPaint pair, and the
 * drawing calls between them are clipped to PaintArea. Mouse, drag and timer code share the last
 * mouse position, the scroll directions and the pending flags, so a press, its moves and its
 * release must arrive in that order.
 */
#include "editor/core/editor_view_qt.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QDrag>
#include <QDragEnterEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "editor/core/colors_qt.h"
#include "platform/resources.h"
#include "editor/core/messages.h"
#include "text/unicode.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/core/font_data_qt.h"
#include "editor/core/linear_editor.h"

namespace vtq {

namespace {

// One rule for typing an accented or special character: Prefix followed by Char gives Result. The
// struct stands before the include because ComposeChar reads kComposeTable as rows of these three
// fields.
struct TComposeEntry {
  char16_t Prefix;
  char16_t Char;
  char16_t Result;
};
#include "editor/core/compose_table.inc"

QRect ToQRect(const TRect& R) { return QRect(R.Left, R.Top, R.Width(), R.Height()); }

// Gives an empty or reversed rectangle one pixel in the direction it lacks, so that {10, 5, 10,
// 20} becomes {10, 5, 11, 20} and a paint of it still has an area.
TRect Widened(TRect R) {
  if (R.Right <= R.Left) R.Right = R.Left + 1;
  if (R.Bottom <= R.Top) R.Bottom = R.Top + 1;
  return R;
}

// Tests the four corner pixels of Cell against R. Right and Bottom lie just outside a rectangle,
// which is why the far corners are taken at Right - 1 and Bottom - 1.
bool CornerInside(const TRect& Cell, const TRect& R) {
  auto in = [&R](int32_t x, int32_t y) { return x >= R.Left && x < R.Right && y >= R.Top && y < R.Bottom; };
  return in(Cell.Left, Cell.Top) || in(Cell.Right - 1, Cell.Top) || in(Cell.Left, Cell.Bottom - 1) ||
         in(Cell.Right - 1, Cell.Bottom - 1);
}

// The shape of an editor object's cursor: 0 the view's own, the hand of the
// system's cursor numbers (-21), other values Qt's shapes.
Qt::CursorShape CursorShapeOf(TCursor C, Qt::CursorShape Own) {
  constexpr TCursor kHandPoint = -21;
  if (C == kHandPoint) return Qt::PointingHandCursor;
  // Zero, the other negative numbers and numbers past Qt's last shape fall back to Own. Qt's arrow
  // has the number 0, so an object cannot ask for it here.
  if (C <= 0 || C > Qt::LastCursor) return Own;
  return static_cast<Qt::CursorShape>(C);
}

// F is a copy, so the caller's font keeps its style. The four low bits are independent: a Style of
// 5 is 4 + 1 and gives a bold, underlined font.
QFont StyledFont(QFont F, TTextStyle Style) {
  F.setBold(Style & 1);
  F.setItalic(Style & 2);
  F.setUnderline(Style & 4);
  F.setStrikeOut(Style & 8);
  return F;
}

// A QFont set by point size reports a pixel size of -1; QFontInfo then supplies the height of the
// font that is really used.
int32_t PixelHeight(const QFont& F) { return F.pixelSize() > 0 ? F.pixelSize() : QFontInfo(F).pixelSize(); }

// The Windows key code of a Qt key on the US layout; shifted symbols give
// their key's code.
int KeyCode(int Key) {
  // Letters and digits have the same numbers in Qt and in Windows and pass unchanged. Function
  // keys are shifted as a block: F5 gives 0x70 + 4 = 0x74. A key without an entry gives 0, which
  // HandleKey takes as no code at all.
  if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return Key;
  if (Key >= Qt::Key_0 && Key <= Qt::Key_9) return Key;
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return 0x70 + (Key - Qt::Key_F1);
  switch (Key) {
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Right: return 0x27;
    default: return 0;
  }
}

// The key that types Ch on the current layout is the one pressed, with
// Shift exactly when Shift is held.
bool KeyTypes(char16_t Ch, int Code, bool Shift) {
  // The low byte of KeyForChar's answer is the key code and bit 8 says that Shift is needed; a
  // negative answer means that no key types Ch. An answer of 0x131, for example, matches code 0x31
  // with Shift held.
  const int16_t k = KeyboardLayouts().KeyForChar(Ch);
  return k >= 0 && (k & 0xFF) == Code && (((k >> 8) & 1) != 0) == Shift;
}

QPixmap ResourcePixmap(const char* Name) {
  const ResourceData data = ResourceStore::require(Name);
  QPixmap pixmap;
  pixmap.loadFromData(data.data, static_cast<uint>(data.size), "PNG");
  return pixmap;
}

}  // namespace

void RegisterEditorCoreResources();

// The anchor icon and the three cursors of middle-button scrolling, shared
// by all views.
struct TMiddleScrollImages {
  QPixmap Anchor;
  QCursor Rest, Up, Down;
};

static const TMiddleScrollImages& MiddleScrollImages() {
  // Built at the first call and then kept, so that call has to come after the application object
  // exists, as pixmaps need it. The resources are registered before the first lookup. The cursors'
  // hot spot at 16, 16 agrees with the offset PaintOverlay uses for the anchor.
  static const TMiddleScrollImages images = [] {
    RegisterEditorCoreResources();
    return TMiddleScrollImages{ResourcePixmap("MIDDLESCROLLANCHOR"), QCursor(ResourcePixmap("MIDDLESCROLL"), 16, 16),
                               QCursor(ResourcePixmap("MIDDLESCROLLUP"), 16, 16),
                               QCursor(ResourcePixmap("MIDDLESCROLLDOWN"), 16, 16)};
  }();
  return images;
}

const std::u16string& ComposePrefixes() {
  static const std::u16string prefixes = u"'`:^~,@/&";
  return prefixes;
}

// Without a prefix, or when the table has no row for the pair, C comes back unchanged, so a prefix
// that does not fit is dropped and the typed character still arrives.
char16_t ComposeChar(char16_t Prefix, char16_t C) {
  if (!Prefix) return C;
  for (const auto& e : kComposeTable)
    if (e.Prefix == Prefix && e.Char == C) return e.Result;
  return C;
}

// --- TKVEditorBaseView ---

TKVEditorBaseView::TKVEditorBaseView(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  // paintEvent covers the whole exposed area from the buffer, so Qt need not erase it first;
  // erasing would show as flicker.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setCursor(Qt::IBeamCursor);
  SetViewFont(font());
  UpdateClientArea();
  // The timer switches the caret on or off at each tick, so one tick is half a flash: a flash time
  // of 1000 ms gives 500 ms. It does not go below 100 ms. ShowSystemCaret starts it.
  systemCaretTimer_.setInterval(std::max(QGuiApplication::styleHints()->cursorFlashTime() / 2, 100));
  systemCaretTimer_.callOnTimeout([this] {
    systemCaretPhase_ = !systemCaretPhase_;
    viewport()->update(ToQRect(systemCaretRect_));
  });
}

// The carets are detached first, because they are used by pointer and not deleted here. The editor
// goes next, while the view's members still exist, and the font metrics are released last.
TKVEditorBaseView::~TKVEditorBaseView() {
  for (TKVCaret* c : {caret_, caretGhost_})
    if (c) c->Detach();
  ownedEditor_.reset();
  ReleaseFontMetrics(FontMetrics);
}

// Takes the editor over and frees the one held before. The new editor is told of this view as its
// main and current view before its text bounds are computed. A null editor is allowed, which is
// why so many methods test Editor first.
void TKVEditorBaseView::SetEditor(std::unique_ptr<TKVViewableEditor> AEditor) {
  ownedEditor_ = std::move(AEditor);
  Editor = ownedEditor_.get();
  if (Editor) {
    Editor->Views[avMain] = this;
    Editor->View = this;
    Editor->UpdateTextBounds(this);
  }
}

// The event is queued, so the bars are refreshed from TKVEditorView::event after the current work
// has returned to the event loop. Qt deletes the posted event.
void TKVEditorBaseView::PostUpdate() {
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(kUpdateScrollBarsEvent)));
}

void TKVEditorBaseView::CaretMoved() {
  if (OnCaretMoved) OnCaretMoved();
}

void TKVEditorBaseView::SelectionMoved() {
  if (OnSelectionMoved) OnSelectionMoved();
}

void TKVEditorBaseView::Scrolled() {
  if (OnScrolled) OnScrolled();
}

void TKVEditorBaseView::DataChanged() {
  if (!Editor) return;
  if (OnDataChanged) OnDataChanged();
  if (OnOptimalHeightChanged) {
    // GetOptimalHeight overwrites OptimalHeight, so the old value has to be saved before the call
    // or the comparison would find no change. The height is worked out only when someone listens
    // for it.
    const int32_t before = OptimalHeight;
    const int32_t h = GetOptimalHeight();
    if (h > 0 && h != before) OnOptimalHeightChanged();
  }
}

// Returns whether a handler was there to ask; the answer itself comes back in Refresh, which stays
// as the caller set it when there is no handler.
bool TKVEditorBaseView::RefreshQuery(bool& Refresh) {
  if (!OnRefreshQuery) return false;
  OnRefreshQuery(this, Refresh);
  return true;
}

TRect TKVEditorBaseView::GetClientRect() const { return {0, 0, viewport()->width(), viewport()->height()}; }

// Each caret holds its own copy of the bounds, so both copies are renewed here. SetCaret and
// SetCaretGhost pass the current bounds to a caret that arrives later.
void TKVEditorBaseView::SetTextBounds(const TRect& Bounds) {
  TextBounds = Bounds;
  for (TKVCaret* c : {caret_, caretGhost_})
    if (c) c->TextBounds = Bounds;
}

// With the margin, a viewport of 200 by 100 gives {4, 2, 197, 97}. The area is kept at least 50
// wide and 5 high, so in a tiny viewport it reaches past the edge: 20 by 3 gives {4, 2, 54, 7}.
void TKVEditorBaseView::UpdateClientArea() {
  const TRect c = GetClientRect();
  ClientArea = TextBoundsMargin_ ? TRect{4, 2, c.Right - 3, c.Bottom - 3} : c;
  ClientArea.Right = std::max(ClientArea.Right, ClientArea.Left + 50);
  ClientArea.Bottom = std::max(ClientArea.Bottom, ClientArea.Top + 5);
}

int32_t TKVEditorBaseView::GetOptimalHeight() {
  if (!Editor) return 0;
  // Adds to the editor's height what lies above and below the client area in the whole widget, a
  // horizontal scroll bar included. With a client area from 2 to 97 in a widget 117 high, 300
  // pixels of text need 300 + 2 + 117 - 97 = 322. The result is capped at 2880.
  const int32_t h = Editor->GetOptimalHeight(AV) + ClientArea.Top + height() - ClientArea.Bottom;
  OptimalHeight = std::min(h, 2880);
  return OptimalHeight;
}

// --- The system-style caret ---

void TKVEditorBaseView::CreateSystemCaret(int32_t Width, int32_t Height) {
  systemCaretRect_.Right = systemCaretRect_.Left + Width;
  systemCaretRect_.Bottom = systemCaretRect_.Top + Height;
}

// The old and the new place are both repainted, or the caret would stay visible where it was. The
// input method is told as well, so that its windows can follow the caret.
void TKVEditorBaseView::SetSystemCaretPos(int32_t X, int32_t Y) {
  const TRect old = systemCaretRect_;
  systemCaretRect_ = {X, Y, X + old.Width(), Y + old.Height()};
  if (systemCaretShown_) {
    viewport()->update(ToQRect(old));
    viewport()->update(ToQRect(systemCaretRect_));
  }
  QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

// The phase starts as on and the timer starts afresh, so the caret can be seen at once and stays
// for a full half flash.
void TKVEditorBaseView::ShowSystemCaret() {
  systemCaretShown_ = true;
  systemCaretPhase_ = true;
  systemCaretTimer_.start();
  viewport()->update(ToQRect(systemCaretRect_));
}

// The caret is drawn over the viewport in paintEvent and is not in the buffer, so a repaint of its
// place is enough to remove it.
void TKVEditorBaseView::DestroySystemCaret() {
  if (systemCaretShown_) viewport()->update(ToQRect(systemCaretRect_));
  systemCaretShown_ = false;
  systemCaretTimer_.stop();
}

// --- Fonts and measuring ---

void TKVEditorBaseView::SetViewFont(const QFont& Font) {
  font_ = Font;
  styledFonts_ = {};
  keptGlyphs_.clear();
  ReleaseFontMetrics(FontMetrics);
  const int32_t size = Font.pointSize() > 0 ? Font.pointSize() : -PixelHeight(Font);
  FontMetrics = GetFontMetrics(ScreenFontMetrics(), Font.family().toStdU16String(), size);
  ControlCharFont = Font;
  ControlCharFont.setPixelSize((std::abs(PixelHeight(Font)) + 1) / 2 + 2);
  if (Editor && Editor->Views[avMain] == this) Editor->UpdateFallbackFonts();
}

// Null until EnsureBuffer has made the first buffer; callers then turn to MeasureBitmap.
QPaintDevice* TKVEditorBaseView::MeasureCanvas() { return buffer_.isNull() ? nullptr : &buffer_; }

// Made once, at the view's size at that moment but at least 100 by 100, and then kept. It serves
// only to measure on, so it does not follow later resizes.
QPaintDevice* TKVEditorBaseView::MeasureBitmap() {
  if (measureBitmap_.isNull())
    measureBitmap_ = QImage(std::max(width(), 100), std::max(height(), 100), QImage::Format_ARGB32_Premultiplied);
  return measureBitmap_.isNull() ? nullptr : &measureBitmap_;
}

// Measures one UTF-16 unit, rounded to whole pixels: its right bearing when CWidth is set,
// otherwise its advance. With a buffer at hand the result is taken from there whatever the unit
// is; the category test applies only without one.
int32_t TKVEditorBaseView::MeasureUnit(const QFont& Font, char16_t C, bool CWidth) {
  auto measure = [&](QPaintDevice* Device) {
    const QFontMetricsF m(Font, Device);
    return static_cast<int32_t>(std::lround(CWidth ? m.rightBearing(QChar(C)) : m.horizontalAdvance(QChar(C))));
  };
  if (QPaintDevice* canvas = MeasureCanvas()) return measure(canvas);
  // Control, format, surrogate, private-use and unassigned units are not
  // measured again; the others are, on the measuring bitmap.
  switch (UnicodeCategoryTable()[C]) {
    case ugcCc: case ugcCf: case ugcCs: case ugcCo: case ugcCn:
      return kMeasureFailed;
    default:
      break;
  }
  if (QPaintDevice* bitmap = MeasureBitmap()) return measure(bitmap);
  return kMeasureFailed;
}

// FontMetrics gets a callback, so the width is looked up by style there while the measuring is
// done on this view's devices. The font reference points into styledFonts_ and holds until
// SetViewFont clears it.
int32_t TKVEditorBaseView::MeasureChar(int Style, char16_t C) {
  const QFont& f = FontOf(static_cast<TTextStyle>(Style)).Font;
  return FontMetrics->CharWidth(Style, C, [&](char16_t ch) { return MeasureUnit(f, ch, false); });
}

int32_t TKVEditorBaseView::MeasureOverhang(int Style, char16_t C) {
  const QFont& f = FontOf(static_cast<TTextStyle>(Style)).Font;
  return FontMetrics->CharOverhang(Style, C, [&](char16_t ch) { return MeasureUnit(f, ch, true); });
}

// Adds up the units one by one, so kerning and ligatures do not count. Only the bold and italic
// bits are kept, as underlining and striking out do not change a width.
int32_t TKVEditorBaseView::TextWidth(const std::u16string& S, TTextStyle Style) {
  int32_t w = 0;
  for (char16_t c : S) w += MeasureChar(Style & 3, c);
  return w;
}

TFontMetricsArray* TKVEditorBaseView::GetCharWidths(bool Bold, bool Italic) const {
  return FontMetrics->Widths[static_cast<size_t>(FontStyleIndex(Bold, Italic))].get();
}

TFontMetricsOverhangArray* TKVEditorBaseView::GetCharOverhangs(bool Bold, bool Italic) const {
  return FontMetrics->Overhangs[static_cast<size_t>(FontStyleIndex(Bold, Italic))].get();
}

// Overhang is taken from the last unit alone, since that is where text may pass the end of its
// box. It is 0 for an empty text, for a text ending in a surrogate and for fonts that are not
// TrueType.
int32_t TKVEditorBaseView::TextWidthOverhang(const std::u16string& S, TTextStyle Style, int32_t& Overhang) {
  const int32_t width = TextWidth(S, Style);
  // A character's overhang is measured alone; half a pair has none of its own.
  const bool pairEnd = !S.empty() && S.back() >= 0xD800 && S.back() <= 0xDFFF;
  Overhang = !S.empty() && !pairEnd && FontMetrics->TrueType ? MeasureOverhang(Style & 3, S.back()) : 0;
  return width;
}

bool TKVEditorBaseView::ProgressStart(int32_t ProgressID, int32_t MaxProgress, bool Delay, bool CanAbort) {
  bool showing = false;
  if (OnProgressStart) OnProgressStart(this, ProgressID, MaxProgress, Delay, CanAbort, showing);
  return showing;
}

bool TKVEditorBaseView::ProgressUpdate(int32_t Progress) {
  // Without a handler the work goes on; a handler stops it by setting go to false.
  bool go = true;
  if (OnProgressUpdate) OnProgressUpdate(this, Progress, go);
  return go;
}

// The larger of the upright and the italic size in each direction, so that a line has room for
// both. A font that is already italic is measured once. Throws when there is nothing to measure
// on.
QSize TKVEditorBaseView::TextExtent(const std::u16string& S) {
  const QString s = QString::fromStdU16String(S);
  QPaintDevice* device = MeasureCanvas();
  if (!device) device = MeasureBitmap();
  if (!device) throw Exception(msg::kTextExtentFailed);
  QSize size = QFontMetrics(font_, device).size(Qt::TextSingleLine, s);
  if (!font_.italic()) {
    QFont italic = font_;
    italic.setItalic(true);
    size = size.expandedTo(QFontMetrics(italic, device).size(Qt::TextSingleLine, s));
  }
  return size;
}

// --- Colours ---

bool TKVEditorBaseView::IsActiveLineHighlighted() const {
  return ActiveLineHighlight == alhAlways || (ActiveLineHighlight == alhFocus && HasFocus());
}

// The order decides where states overlap: selection over mark, mark over active line. A colour
// left at clDefault then falls back to the view's own, so an active line may set only its
// background and keep FontColor for the text.
void TKVEditorBaseView::GetTextColors(bool Selected, bool Marked, bool ActiveLine, TColor& TextColor,
                                      TColor& BackColor) const {
  if (Selected) {
    TextColor = SelectionTextColor;
    BackColor = SelectionBackColor;
  } else if (Marked) {
    TextColor = MarkTextColor;
    BackColor = MarkBackColor;
  } else if (ActiveLine && IsActiveLineHighlighted()) {
    TextColor = ActiveLineTextColor;
    BackColor = ActiveLineColor;
  } else {
    TextColor = FontColor;
    BackColor = ViewColor;
  }
  if (TextColor == clDefault) TextColor = FontColor;
  if (BackColor == clDefault) BackColor = ViewColor;
}

// clDefault is replaced by the view's font or background colour before the palette is asked. The
// palette's text or base colour stands in when a colour cannot be resolved otherwise.
QColor TKVEditorBaseView::Resolve(TColor C, bool Text) const {
  const QColor fallback = palette().color(Text ? QPalette::Text : QPalette::Base);
  if (C == clDefault) return ResolveColor(Text ? FontColor : ViewColor, palette(), fallback);
  return ResolveColor(C, palette(), fallback);
}

// --- Painting ---

void TKVEditorBaseView::EnsureBuffer() {
  const QSize size = viewport()->size().expandedTo(QSize(1, 1));
  if (buffer_.size() == size) return;
  QImage next(size, QImage::Format_RGB32);
  next.fill(Resolve(ViewColor, false));
  if (!buffer_.isNull()) {
    QPainter p(&next);
    p.drawImage(0, 0, buffer_);
  }
  buffer_ = next;
}

QRect TKVEditorBaseView::ViewportRect(const TRect& R) const { return ToQRect(R); }

// Opens a paint and must be followed by AfterPaint. Carets touched by the area are taken out of
// the buffer first and remembered in caretHiddenByPaint_, so that AfterPaint restores just those.
// Inside a paint event this is left out, because paintEvent has already done it for both carets.
void TKVEditorBaseView::PaintRect(const TRect& Rect) {
  EnsureBuffer();
  const TRect r = Widened(Rect);
  if (!InPaintMessage) {
    std::array<TKVCaret*, 2> carets{caret_, caretGhost_};
    for (size_t i = 0; i < 2; ++i) {
      caretHiddenByPaint_[i] = carets[i] && CornerInside(carets[i]->CaretRect, r);
      if (caretHiddenByPaint_[i]) carets[i]->BeginPaint();
    }
  }
  PaintArea = r;
  Painting = true;
}

// Carets that paint themselves are put back before the viewport update is requested, the others
// after it. Inside a paint event only Painting is reset, as paintEvent restores the carets and
// copies the buffer itself.
void TKVEditorBaseView::AfterPaint() {
  Painting = false;
  if (InPaintMessage) return;
  std::array<TKVCaret*, 2> carets{caret_, caretGhost_};
  for (size_t i = 0; i < 2; ++i)
    if (caretHiddenByPaint_[i] && carets[i]->SelfPainted) {
      carets[i]->EndPaint();
      caretHiddenByPaint_[i] = false;
    }
  ++bufferCopies_;
  viewport()->update(ViewportRect(PaintArea));
  for (size_t i = 0; i < 2; ++i)
    if (caretHiddenByPaint_[i]) {
      carets[i]->EndPaint();
      caretHiddenByPaint_[i] = false;
    }
}

// Cuts the margins off one side at a time, fills them, and leaves the rest to the editor. With a
// client area of {4, 2, 197, 97}, a request for {0, 0, 200, 100} fills the strips below row 97,
// right of column 197, above row 2 and left of column 4, and the editor paints {4, 2, 197, 97}.
void TKVEditorBaseView::PaintEmptyArea(const TRect& Rect) {
  TRect r = Rect;
  // While the editor has an update pending its lines may not match the text, so the area is only
  // cleared.
  if (!Editor || !Editor->NoUpdatePending()) {
    FillRect(r, ViewColor);
    return;
  }
  const TRect& c = ClientArea;
  if (r.Bottom > c.Bottom) {
    FillRect({r.Left, std::max(r.Top, c.Bottom), r.Right, r.Bottom}, ViewColor);
    // The max keeps Bottom from passing above Top when the rectangle lies wholly in the margin.
    // The rectangle becomes empty instead, and the editor is not asked to paint it. The other
    // three sides do the same.
    r.Bottom = std::max(r.Top, c.Bottom);
  }
  if (r.Right > c.Right) {
    FillRect({std::max(r.Left, c.Right), r.Top, r.Right, r.Bottom}, ViewColor);
    r.Right = std::max(r.Left, c.Right);
  }
  if (r.Top < c.Top) {
    FillRect({r.Left, r.Top, r.Right, std::min(r.Bottom, c.Top)}, ViewColor);
    r.Top = std::min(r.Bottom, c.Top);
  }
  if (r.Left < c.Left) {
    FillRect({r.Left, r.Top, std::min(r.Right, c.Left), r.Bottom}, ViewColor);
    r.Left = std::min(r.Right, c.Left);
  }
  if (!r.IsEmpty()) Editor->Paint(r, AV);
}

void TKVEditorBaseView::paintEvent(QPaintEvent* Event) {
  EnsureBuffer();
  if (!Painting) {
    // Not while a PaintRect pair is open: its AfterPaint shows the buffer.
    InPaintMessage = true;
    // The guard clears the flag when the block ends, also when painting throws; a flag left set
    // would make later paints skip the carets.
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{InPaintMessage};
    for (TKVCaret* c : {caret_, caretGhost_})
      if (c) c->BeginPaint();
    const QRect q = Event->rect().isEmpty() ? viewport()->rect() : Event->rect();
    // QRect's right and bottom are the last pixels inside, while TRect's lie just outside, hence
    // the + 1.
    const TRect r{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    PaintArea = r;
    PaintEmptyArea(r);
    for (TKVCaret* c : {caret_, caretGhost_})
      if (c) c->EndPaint();
  }
  // The system caret and the overlay go on top of the copied buffer and not into it, so the next
  // repaint removes them without drawing text again.
  QPainter p(viewport());
  p.drawImage(Event->rect(), buffer_, Event->rect());
  if (systemCaretShown_ && systemCaretPhase_) p.fillRect(ToQRect(systemCaretRect_), Resolve(FontColor, true));
  PaintOverlay(p);
}

void TKVEditorView::PaintOverlay(QPainter& Painter) {
  if (WheelScrolling) Painter.drawPixmap(WheelOrigin.X - 16, WheelOrigin.Y - 16, MiddleScrollImages().Anchor);
}

void TKVEditorBaseView::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  EnsureBuffer();
  const TRect old = ClientArea;
  UpdateClientArea();
  // Only the right and bottom edges are compared, because a resize does not move the left and top
  // ones; they depend on the margin setting, and SetTextBoundsMargin informs the editor itself.
  if (Editor && (old.Right != ClientArea.Right || old.Bottom != ClientArea.Bottom)) Editor->TextBoundsChanged(AV);
}

// --- Drawing primitives ---

void TKVEditorBaseView::FillRect(const TRect& Rect, TColor Color) {
  const TRect r = Rect.Intersect(PaintArea);
  if (r.IsEmpty()) return;
  QPainter p(&buffer_);
  p.fillRect(ToQRect(r), Resolve(Color == clDefault ? ViewColor : Color, false));
}

void TKVEditorBaseView::DrawColumnGuide(int32_t X) {
  const int32_t top = std::max(TextBounds.Top, PaintArea.Top);
  const int32_t bottom = std::min(TextBounds.Bottom, PaintArea.Bottom);
  const TRect line = TRect{X - 1, top, X + 1, bottom}.Intersect(PaintArea);
  if (line.IsEmpty()) return;
  QPainter p(&buffer_);
  p.fillRect(ToQRect(line), Resolve(ColumnGuideColor, true));
}

void TKVEditorBaseView::DrawPageBreak(int32_t Y) {
  // A line on or outside the edge of the text is not drawn. Otherwise it is two pixels high: a Y
  // of 50 covers rows 49 and 50.
  if (Y <= TextBounds.Top || Y >= TextBounds.Bottom) return;
  const TRect line = TRect{PaintArea.Left, Y - 1, PaintArea.Right - 1, Y + 1}.Intersect(PaintArea);
  if (line.IsEmpty()) return;
  QPainter p(&buffer_);
  p.fillRect(ToQRect(line), Resolve(PageBreakColor, true));
}

// Writes the two letters on a diagonal, the first at the top left and the second half a cell right
// and down. In a cell of 16 by 20 the second stands 7 pixels to the right and its baseline is 10
// lower than the first's. A kind without letters gets only its background, and clNone leaves the
// background as it is.
void TKVEditorBaseView::DrawControlChar(TPoint Origin, TPoint Size, TKVEditorLineBreakStyle Kind, TColor TextColor,
                                        TColor BackColor) {
  const TRect box{Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y};
  const TRect clip = box.Intersect(PaintArea);
  if (clip.IsEmpty()) return;
  static constexpr const char* kAbbreviations[] = {nullptr, nullptr, "LF", "CR", "FF", "VT", "NL", "LS", "PS"};
  QPainter p(&buffer_);
  p.setClipRect(ToQRect(clip));
  if (BackColor != clNone) p.fillRect(ToQRect(box), Resolve(BackColor, false));
  const char* letters = Kind < 9 ? kAbbreviations[Kind] : nullptr;
  if (!letters) return;
  p.setFont(ControlCharFont);
  p.setPen(Resolve(TextColor, true));
  const int ascent = QFontMetrics(ControlCharFont).ascent();
  p.drawText(QPoint(Origin.X, Origin.Y - 1 + ascent), QString(QChar(letters[0])));
  p.drawText(QPoint(Origin.X + (Size.X + 1) / 2 - 1, Origin.Y + (Size.Y + 1) / 2 - 1 + ascent),
             QString(QChar(letters[1])));
}

// The frame common to the text drawing calls: clip, background, pen and baseline. Draw receives
// the painter and the baseline, which is the top of the box plus the font's ascent, and is not
// called when the box lies outside PaintArea.
void TKVEditorBaseView::DrawRun(TPoint Origin, TPoint Size, TColor TextColor, TColor BackColor, TTextStyle Style,
                                const std::function<void(QPainter&, int)>& Draw) {
  const TRect box{Origin.X, Origin.Y, Origin.X + Size.X, Origin.Y + Size.Y};
  const TRect clip = box.Intersect(PaintArea);
  if (clip.IsEmpty()) return;
  QPainter p(&buffer_);
  p.setClipRect(ToQRect(clip));
  if (BackColor != clNone) p.fillRect(ToQRect(box), Resolve(BackColor, false));
  p.setPen(Resolve(TextColor, true));
  Draw(p, Origin.Y + FontOf(Style).Ascent);
}

namespace {
// Whether S holds a surrogate pair at I.
bool PairAt(const std::u16string& S, size_t I) {
  return I + 1 < S.size() && S[I] >= 0xD800 && S[I] <= 0xDBFF && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF;
}

// The cell width of the character at I: marks share their character's cell,
// and so does the low half of a pair; East Asian wide characters, and the
// pairs of emoji and of the ideographs beyond the BMP, take two with EastAsian.
int32_t CellWidthAt(const std::u16string& S, size_t I, int32_t CharWidth, bool EastAsian) {
  // With a CharWidth of 8 and EastAsian set, U+65E5 gives 16, an e followed by U+0301 gives 8 and
  // 0, and an emoji pair gives 16 and 0. The low half is recognised by a pair starting one unit
  // earlier.
  const char16_t c = S[I];
  const auto cat = UnicodeCategoryTable()[c];
  if (cat == ugcMn || cat == ugcMc || cat == ugcMe || (I > 0 && PairAt(S, I - 1))) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
                    (PairAt(S, I) && ((c >= 0xD83C && c <= 0xD83E) || (c >= 0xD840 && c <= 0xD8BF)));
  return EastAsian && wide ? 2 * CharWidth : CharWidth;
}

constexpr size_t kKeptTextLength = 64;  // longer texts are laid out as they are drawn
constexpr size_t kKeptTexts = 16384;    // beyond this many texts the kept ones are dropped together

// Whether drawText lays S out the same wherever it stands: no control
// characters, line or paragraph separators or object characters.
bool KeepableText(const char16_t* S, size_t Length) {
  for (size_t i = 0; i < Length; ++i) {
    const char16_t c = S[i];
    if (c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029 || c == 0xFFFC) return false;
  }
  return Length > 0;
}
}  // namespace

// Keeps one font per combination of the four style bits, made with its ascent at first use. The
// reference can be held until SetViewFont clears the slots.
const TKVEditorBaseView::TStyledFont& TKVEditorBaseView::FontOf(TTextStyle Style) {
  TStyledFont& f = styledFonts_[Style & 15u];
  if (!f.Made) {
    f.Font = StyledFont(font_, Style);
    f.Ascent = QFontMetrics(f.Font).ascent();
    f.Made = true;
  }
  return f;
}

// Returns laid-out glyphs, or null when the caller has to use drawText. A text's first appearance
// only enters it in the map, the second lays it out, and later ones reuse the result. A later call
// may empty the map, so the pointer must be used before the next call.
const TKVEditorBaseView::TKeptGlyphs* TKVEditorBaseView::GlyphsOf(QPainter& P, const char16_t* S, size_t Length,
                                                                  TTextStyle Style) {
  // Underlined and struck-out texts keep drawText's own decoration.
  if (!KeepGlyphs || (Style & 12u) || Length > kKeptTextLength || !KeepableText(S, Length))
    return nullptr;
  // The key is one unit of style bits followed by the text, which keeps a bold and a plain "a"
  // apart. The string is a member so that its memory is reused from call to call.
  glyphKey_.assign(1, static_cast<char16_t>(Style & 15u));
  glyphKey_.append(S, Length);
  auto it = keptGlyphs_.find(glyphKey_);
  if (it == keptGlyphs_.end()) {
    // Seen once: drawn by drawText, so that texts that never come back
    // cost no more than before.
    if (keptGlyphs_.size() >= kKeptTexts) keptGlyphs_.clear();
    keptGlyphs_.emplace(glyphKey_, TKeptGlyphs{});
    return nullptr;
  }
  TKeptGlyphs& k = it->second;
  if (!k.Laid) {
    // Laid out as drawText does: the painter's font on its device, its
    // direction, one line from the left edge; the positions taken to the
    // baseline's start.
    P.setFont(FontOf(Style).Font);
    QTextLayout layout(QString(reinterpret_cast<const QChar*>(S), static_cast<qsizetype>(Length)), P.font(),
                       P.device());
    QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setTextDirection(P.layoutDirection());
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const qreal ascent = line.ascent();
    for (QGlyphRun& run : line.glyphRuns()) {
      QList<QPointF> positions = run.positions();
      // Qt gives glyph positions from the top of the line. With an ascent of 12 a glyph at y 12
      // moves to 0, so that the run can be drawn at the baseline directly.
      for (QPointF& q : positions) q.ry() -= ascent;
      run.setPositions(positions);
      k.Runs.push_back(run);
    }
    k.Laid = true;
  }
  return &k;
}

int32_t TKVEditorBaseView::KeptGlyphTexts() const {
  // Entries that were seen once but not laid out are left out of the count.
  return static_cast<int32_t>(
      std::count_if(keptGlyphs_.begin(), keptGlyphs_.end(), [](const auto& K) { return K.second.Laid; }));
}

// Places each character at its own x and gathers the glyphs of one font into a single run. The run
// is drawn when the font changes, before a character that needs drawText, and at the end, so the
// characters are still painted in text order.
void TKVEditorBaseView::DrawCharacters(QPainter& P, int32_t X, int Baseline, TTextStyle Style, const std::u16string& S,
                                       const std::function<int32_t(size_t Index)>& Advance) {
  QRawFont batchFont;
  batchGlyphs_.clear();
  batchPositions_.clear();
  auto flush = [&] {
    if (batchGlyphs_.empty()) return;
    QGlyphRun run;
    run.setRawFont(batchFont);
    // setRawData does not copy the arrays, so they may be cleared only after drawGlyphRun has
    // returned.
    run.setRawData(batchGlyphs_.data(), batchPositions_.data(), static_cast<int>(batchGlyphs_.size()));
    P.drawGlyphRun(QPointF(0, Baseline), run);
    batchGlyphs_.clear();
    batchPositions_.clear();
  };
  bool fontSet = false;
  int32_t x = X;
  for (size_t i = 0; i < S.size(); ++i) {
    const size_t units = PairAt(S, i) ? 2 : 1;  // a surrogate pair is drawn whole
    if (const TKeptGlyphs* k = GlyphsOf(P, S.data() + i, units, Style)) {
      for (const QGlyphRun& r : k->Runs) {
        if (!batchGlyphs_.empty() && r.rawFont() != batchFont) flush();
        if (batchGlyphs_.empty()) batchFont = r.rawFont();
        const QList<quint32> glyphs = r.glyphIndexes();
        const QList<QPointF> positions = r.positions();
        for (qsizetype g = 0; g < glyphs.size() && g < positions.size(); ++g) {
          batchGlyphs_.push_back(glyphs[g]);
          batchPositions_.push_back(positions[g] + QPointF(x, 0));
        }
      }
    } else {
      flush();
      if (!fontSet) P.setFont(FontOf(Style).Font);
      fontSet = true;
      P.drawText(QPoint(x, Baseline), QString(reinterpret_cast<const QChar*>(S.data() + i), static_cast<qsizetype>(units)));
    }
    // Advance is asked with the index of the pair's first unit, and the second unit is skipped.
    // With an X of 10 and advances of 8, the characters stand at 10, 18, 26 and so on.
    x += Advance(i);
    i += units - 1;
  }
  flush();
}

// Draws the text as one piece with its natural spacing. Use DrawTextWidths or DrawTextWidthsOffset
// where characters must stay in cells.
void TKVEditorBaseView::DrawText(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                 TColor BackColor, TTextStyle Style) {
  DrawRun(Origin, Size, TextColor, BackColor, Style, [&](QPainter& p, int baseline) {
    if (const TKeptGlyphs* k = GlyphsOf(p, S.data(), S.size(), Style)) {
      for (const QGlyphRun& r : k->Runs) p.drawGlyphRun(QPointF(Origin.X, baseline), r);
      return;
    }
    p.setFont(FontOf(Style).Font);
    p.drawText(QPoint(Origin.X, baseline), QString::fromStdU16String(S));
  });
}

void TKVEditorBaseView::DrawTextWidths(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                       TColor BackColor, TTextStyle Style, int32_t CharWidth) {
  DrawRun(Origin, Size, TextColor, BackColor, Style, [&](QPainter& p, int baseline) {
    // One cell a character, a surrogate pair included.
    DrawCharacters(p, Origin.X, baseline, Style, S, [&](size_t) { return CharWidth; });
  });
}

// One entry per UTF-16 unit, so an index into S is also an index into the result; marks and low
// surrogates have entries of 0.
std::vector<int32_t> TKVEditorBaseView::CellWidths(const std::u16string& S, int32_t CharWidth, bool EastAsian) {
  std::vector<int32_t> widths;
  widths.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) widths.push_back(CellWidthAt(S, i, CharWidth, EastAsian));
  return widths;
}

void TKVEditorBaseView::DrawTextWidthsOffset(TPoint Origin, TPoint Size, const std::u16string& S, TColor TextColor,
                                             TColor BackColor, TTextStyle Style, int32_t CharWidth, bool EastAsian) {
  DrawRun(Origin, Size, TextColor, BackColor, Style, [&](QPainter& p, int baseline) {
    DrawCharacters(p, Origin.X, baseline, Style, S,
                   [&](size_t I) { return CellWidthAt(S, I, CharWidth, EastAsian); });
  });
}

void TKVEditorBaseView::DrawShapedRun(TUniscribeLineCache& Cache, TUniscribeLine& Line, int32_t Run,
                                      int32_t FromChar, int32_t ToChar, TPoint Origin, TPoint Size, TColor TextColor,
                                      const TRect& Clip) {
  const TRect clip = Clip.Intersect(PaintArea);
  // An index outside the line's runs draws nothing.
  if (clip.IsEmpty() || Run < 0 || Run >= static_cast<int32_t>(Line.Runs.size())) return;
  // The colour is resolved through the palette here, so that the cache receives a plain red, green
  // and blue value.
  const QColor c = Resolve(TextColor, true);
  const TColor rgb = RGBColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()),
                              static_cast<uint8_t>(c.blue()));
  QPainter p(&buffer_);
  Cache.BeginPaint(&p, ToQRect(clip));
  // A negative FromChar asks for the whole run, otherwise only the characters given by FromChar
  // and ToChar are drawn. Both happen between the cache's BeginPaint and EndPaint.
  if (FromChar < 0) {
    Cache.DrawRun(Line, Run, QRect(Origin.X, Origin.Y, Size.X, Size.Y), rgb);
  } else {
    int32_t x = Origin.X, width = 0;
    Cache.DrawRunPart(Line, Run, FromChar, ToChar, x, Origin.Y, width, Size.Y, rgb);
  }
  Cache.EndPaint();
}

// --- Carets ---

void TKVEditorBaseView::SetCaret(TKVCaret* ACaret) {
  if (ACaret == caret_) return;
  bool oldVisible = true;
  if (caret_) {
    oldVisible = caret_->Visible;
    if (auto* painted = dynamic_cast<TKVCaretPainted*>(caret_)) {
      painted->SetCanvas(nullptr);
      painted->RepaintHandler = nullptr;
    }
    caret_->Detach();
  }
  // One caret must not fill both roles, so taking over the ghost empties the ghost's place.
  if (ACaret && ACaret == caretGhost_) caretGhost_ = nullptr;
  caret_ = ACaret;
  // A caret between characters and one on a character lead to different measuring, so the editor
  // measures its views again when the kind changes, and also when the last such caret is removed.
  const bool between = ACaret && ACaret->BetweenChars;
  if (between != CaretBetweenChars) {
    CaretBetweenChars = between;
    if (Editor) Editor->RemeasureViews();
  }
  if (!ACaret) return;
  EnsureBuffer();
  if (auto* painted = dynamic_cast<TKVCaretPainted*>(ACaret)) {
    painted->SetCanvas(&buffer_);
    // Lets the caret have the text under it painted again at its own request. PaintArea and
    // Painting are saved and restored, because the request may come while another paint is open.
    painted->RepaintHandler = [this](TKVCaretPainted*, const TRect& R) {
      const TRect savedArea = PaintArea;
      const bool savedPainting = Painting;
      PaintArea = R;
      Painting = true;
      PaintEmptyArea(R);
      PaintArea = savedArea;
      Painting = savedPainting;
      viewport()->update(ToQRect(R));
    };
    QTimer* timer = nullptr;
    if (auto* b = dynamic_cast<TKVCaretBlinking*>(ACaret)) timer = b->Timer.get();
    if (auto* a = dynamic_cast<TKVCaretAlternating*>(ACaret)) timer = a->Timer.get();
    // A blink changes the buffer only, and the buffer is not seen until the viewport repaints. The
    // viewport is the connection's context, so the connection ends with it.
    if (timer) QObject::connect(timer, &QTimer::timeout, viewport(), [this] { viewport()->update(); });
  }
  ACaret->SetView(this);
  ACaret->TextBounds = TextBounds;
  if (Editor && !ClientArea.IsEmpty()) {
    Editor->UpdateTextBounds(this);
    Editor->UpdateCaret(AV, true);
    // The new caret is shown only if the view has the focus and the caret it replaces was visible;
    // with no previous caret it counts as visible.
    if (HasFocus() && oldVisible) ACaret->SetVisible(true);
  }
  viewport()->update();
}

void TKVEditorBaseView::SetCaretGhost(TKVCaret* ACaret) {
  if (ACaret == caretGhost_) return;
  if (caretGhost_) {
    if (auto* painted = dynamic_cast<TKVCaretPainted*>(caretGhost_)) {
      painted->SetCanvas(nullptr);
      painted->RepaintHandler = nullptr;
    }
    caretGhost_->Detach();
  }
  // The mirror of the case in SetCaret: a caret that becomes the ghost stops being the main one.
  if (ACaret && ACaret == caret_) caret_ = nullptr;
  caretGhost_ = ACaret;
  if (ACaret) {
    EnsureBuffer();
    if (auto* painted = dynamic_cast<TKVCaretPainted*>(ACaret)) painted->SetCanvas(&buffer_);
    ACaret->SetView(this);
    ACaret->TextBounds = TextBounds;
  }
  if (Editor) Editor->UpdateTextBounds(this);
}

// Both the old and the new place are repainted, widened by 8 pixels at the sides and 2 above and
// below, for the parts a caret draws outside its rectangle.
void TKVEditorBaseView::SetCaretRect(const TRect& Rect, uint8_t Direction) {
  if (!caret_) return;
  const TRect old = caret_->CaretRect;
  caret_->SetRect(Rect, Direction == 2);
  viewport()->update(ToQRect(old).adjusted(-8, -2, 8, 2));
  viewport()->update(ToQRect(Rect).adjusted(-8, -2, 8, 2));
  QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TKVEditorBaseView::scrollContentsBy(int Dx, int Dy) {
  // UpdateScrollBars sets the bars itself, and Qt reports that here too. Without the flag the
  // editor would be scrolled in answer to its own position.
  if (updatingBars_ || !Editor) return;
  auto* self = static_cast<TKVEditorView*>(this);
  if (Dy) Editor->ScrollToLine(verticalScrollBar()->value() * self->VertScrollScale, AV);
  if (Dx) Editor->ScrollHorizontal(horizontalScrollBar()->value() * self->HorzScrollScale, AV);
  viewport()->update();
}

// Only the main view reports a font change, so an editor with two views is told once.
void TKVEditorBaseView::NotifyFontChanging() {
  if (Editor && Editor->Views[avMain] == this) Editor->BeginFontChange();
}

void TKVEditorBaseView::NotifyFontChanged() {
  if (Editor && Editor->Views[avMain] == this) Editor->EndFontChange();
}

// --- TKVEditorView ---

TKVEditorView::TKVEditorView(QWidget* Parent) : TKVEditorBaseView(Parent) {
  Interactive = true;
  ApplyScrollBarPolicies();
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  viewport()->setMouseTracking(true);
  ScrollTimer.setInterval(16);
  ScrollTimer.callOnTimeout([this] { AutoScrollTick(); });
  WheelTimer.callOnTimeout([this] { WheelTick(); });
  // The lambda shares ownership of the timer, which therefore lives as long as some copy of Clock
  // does. MouseDown reads Clock to recognise a triple click.
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  Clock = [started] { return static_cast<int64_t>(started->elapsed()); };
  DragStarter = [](TKVEditorView* View) {
    if (!View->Editor || !View->Editor->HasSelection()) return;
    auto* mime = new QMimeData;
    // The entry carries no data; its presence marks the drag as coming from an editor view, and
    // DragSourceView looks for it.
    mime->setData(kEditorDragMimeType, QByteArray());
    mime->setText(QString::fromStdU16String(View->Editor->WordAtCaret()));
    auto* drag = new QDrag(View);
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
  };
  // Starts the state machine of DirectionKeyDown and KeyUp in its resting state; at 0 those
  // methods do nothing.
  if (AnyKeyboardLayoutUsesAltGr()) DirectionToggle = 1;
  QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, viewport(),
                   [this] { InputLanguageChanged(); });
}

TKVEditorView::~TKVEditorView() = default;

// A bar that the style leaves out is off. The others are shown permanently or, with
// hideScrollBars_ set, only when there is something to scroll.
void TKVEditorView::ApplyScrollBarPolicies() {
  const bool vertical = scrollBars_ == ssVertical || scrollBars_ == ssBoth;
  const bool horizontal = scrollBars_ == ssHorizontal || scrollBars_ == ssBoth;
  const Qt::ScrollBarPolicy shown = hideScrollBars_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
  setVerticalScrollBarPolicy(vertical ? shown : Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(horizontal ? shown : Qt::ScrollBarAlwaysOff);
}

void TKVEditorView::SetScrollBars(TScrollStyle Style) {
  scrollBars_ = Style;
  ApplyScrollBarPolicies();
  UpdateClientArea();
}

void TKVEditorView::SetHideScrollBars(bool Value) {
  hideScrollBars_ = Value;
  ApplyScrollBarPolicies();
  PostUpdate();
}

void TKVEditorView::SetTextBoundsMargin(bool Value) {
  TextBoundsMargin_ = Value;
  UpdateClientArea();
  if (Editor) Editor->TextBoundsChanged(AV);
}

void TKVEditorView::UpdateScrollBarSide() {
  const Qt::LayoutDirection side = Editor && Editor->IsRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
  // This runs with each update of the bars, so it ends early when the side is already right. The
  // children get their own direction before the view's is changed and so do not inherit it.
  if (layoutDirection() == side) return;
  // The text and the horizontal bar are laid out by the editor, not mirrored.
  viewport()->setLayoutDirection(Qt::LeftToRight);
  horizontalScrollBar()->setLayoutDirection(Qt::LeftToRight);
  setLayoutDirection(side);
}

void TKVEditorView::UpdateScrollBars() {
  if (Editor) UpdateScrollBarSide();
  if (!Editor || scrollBars_ == ssNone) return;
  ++ScrollBarUpdates;
  updatingBars_ = true;
  for (bool vertical : {true, false}) {
    if (vertical && scrollBars_ == ssHorizontal) continue;
    if (!vertical && scrollBars_ == ssVertical) continue;
    TScrollInfo info;
    int32_t scale = 1;
    Editor->GetScrollInfo(vertical, info, scale, AV);
    (vertical ? VertScrollScale : HorzScrollScale) = std::max(scale, 1);
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    const int32_t maxPos = std::max(info.Min, info.Max - std::max(info.Page, 1) + 1);
    bar->setRange(info.Min, maxPos);
    bar->setPageStep(std::max(info.Page, 1));
    bar->setValue(info.Pos);
    // A bar that cannot scroll is shown disabled unless bars are hidden.
    bar->setEnabled(maxPos > info.Min);
  }
  updatingBars_ = false;
}

void TKVEditorView::ScrollRequest(bool Vertical, TScrollRequest Request, int32_t Position) {
  if (!Editor) return;
  if (CaretFollowsScroll == 2) setFocus();
  // Scroll takes its direction as a bit: 1 left, 2 right, 4 up, 8 down. A line step is 1
  // vertically and 4 horizontally.
  const uint8_t back = Vertical ? 4 : 1, forward = Vertical ? 8 : 2;
  switch (Request) {
    case srLineUp: Editor->Scroll(back, AV, false, false, Vertical ? 1 : 4); break;
    case srLineDown: Editor->Scroll(forward, AV, false, false, Vertical ? 1 : 4); break;
    case srPageUp: Editor->Scroll(back, AV, true, false, 1); break;
    case srPageDown: Editor->Scroll(forward, AV, true, false, 1); break;
    case srTop: Editor->Scroll(back, AV, false, true, 1); break;
    case srBottom: Editor->Scroll(forward, AV, false, true, 1); break;
    case srThumb:
      if (Vertical) Editor->ScrollToLine(Position * VertScrollScale, AV);
      else Editor->ScrollHorizontal(Position * HorzScrollScale, AV);
      break;
  }
  if (CaretFollowsScroll == 2) Editor->MoveCaretIntoView();
}

// The step is a tenth of the size but at least 1, so 12 points become 13 and 40 become 44; the
// size does not fall below 1. Both views are told before the first font is set and after the last
// one, the end calls in reverse order.
void TKVEditorView::FontSizeChanged(int32_t Delta) {
  // A split editor zooms the alternate view's font and gives it to both views.
  auto* alternate = Editor ? dynamic_cast<TKVEditorView*>(Editor->Views[avAlternate]) : nullptr;
  auto* main = Editor ? dynamic_cast<TKVEditorView*>(Editor->Views[avMain]) : nullptr;
  const bool split = alternate && main;
  TKVEditorView* worker = split ? alternate : this;
  if (split) {
    main->NotifyFontChanging();
    alternate->NotifyFontChanging();
  } else {
    NotifyFontChanging();
  }
  QFont f = worker->font_;
  if (f.pointSize() > 0) {
    const int size = f.pointSize();
    f.setPointSize(std::max(1, size + Delta * std::max(size / 10, 1)));
  } else {
    const int h = f.pixelSize();
    f.setPixelSize(std::max(1, h + Delta * std::max(h / 10, 1)));
  }
  worker->SetViewFont(f);
  if (split) {
    main->SetViewFont(f);
    alternate->NotifyFontChanged();
    main->NotifyFontChanged();
  } else {
    NotifyFontChanged();
  }
}

bool TKVEditorView::event(QEvent* Event) {
  switch (static_cast<int>(Event->type())) {
    case kUpdateScrollBarsEvent:
      // A deferred refresh: lines a background layout added may be on screen.
      UpdateScrollBars();
      if (!Editor || Editor->ShownLinesMayBeStale(AV)) viewport()->update();
      return true;
    case kPlaceCaretEvent:
      if (Editor) Editor->UpdateCaret(AV, true);
      return true;
    case kLinesCountedEvent:
      if (Editor && OnLinesCounted) OnLinesCounted();
      return true;
    case QEvent::KeyPress: {
      auto* k = static_cast<QKeyEvent*>(Event);
      // Tab is taken here because QWidget's event handler would use it to move the focus before
      // keyPressEvent saw it.
      if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
        keyPressEvent(k);
        return true;
      }
      if (k->matches(QKeySequence::Undo) || k->key() == Qt::Key_Undo || k->key() == Qt::Key_Redo ||
          k->key() == Qt::Key_Copy || k->key() == Qt::Key_Cut || k->key() == Qt::Key_Paste) {
        // The application keys of the keyboard.
        if (Editor && k->modifiers() == Qt::NoModifier) {
          TUndoBase* undo = Editor->Undo;
          switch (k->key()) {
            case Qt::Key_Undo: if (undo && undo->UndoCount() > 0) undo->Undo(); return true;
            case Qt::Key_Redo: if (undo && undo->RedoCount() > 0) undo->Redo(); return true;
            case Qt::Key_Copy: Editor->CopyToClipboard(false); return true;
            case Qt::Key_Cut: Editor->CutToClipboard(false); return true;
            case Qt::Key_Paste: Editor->PasteFromClipboard(false); return true;
            default: break;
          }
        }
      }
      break;
    }
    default:
      break;
  }
  return TKVEditorBaseView::event(Event);
}

// Kept whole: one case per editing key, all reading the same modifier state.
bool TKVEditorView::HandleKey(int Key, Qt::KeyboardModifiers Modifiers) {
  // Returns whether the key was used. After false, keyPressEvent goes on to the text of the key.
  // This view is made the active one first, so that the commands act on its caret.
  if (!Editor || Key == 0) return false;
  Editor->SetActiveView(AV);
  const bool shift = Modifiers & Qt::ShiftModifier, ctrl = Modifiers & Qt::ControlModifier,
             alt = Modifiers & Qt::AltModifier;
  // Alt switches to the other kind of selection: rectangular normally, and linear while ColumnMode
  // is on.
  const bool rect = alt != ColumnMode;
  const bool scrollLock = Editor->Options.Contains(editScrollLock) && ScrollLockOn();
  // Scroll Lock reverses the role of Ctrl. The tests of ctrl != scrollLock below mean that Ctrl
  // scrolls while the lock is off, and that the bare key scrolls while it is on.
  const bool ctrlScroll = Editor->Options.Contains(editCtrlScroll) || scrollLock;
  const bool persistent = Editor->Options.Contains(editPersistentSelection);
  const bool arrowOrBack = Key == Qt::Key_Backspace || Key == Qt::Key_Left || Key == Qt::Key_Right ||
                           Key == Qt::Key_Up || Key == Qt::Key_Down;
  if (alt && !ctrl && !shift && !arrowOrBack) return false;  // left to the menus
  bool handled = true;
  bool keepPrefix = false;
  TUndoBase* undo = Editor->Undo;
  switch (Key) {
    case Qt::Key_Backspace:
      if (alt) {
        if (shift) {
          if (undo && undo->RedoCount() > 0) undo->Redo();
        } else if (undo && undo->UndoCount() > 0) {
          undo->Undo();
        }
      } else if (Editor->HasSelection() && !persistent) {
        Editor->DeleteSelection();
      } else if (ctrl) {
        if (shift) Editor->BeheadLine();
        else Editor->BeheadWord();
      } else {
        Editor->Backspace();
      }
      break;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (ctrl) handled = false;
      else Editor->Tab(shift || Key == Qt::Key_Backtab);
      break;
    case Qt::Key_Clear:
      Editor->ScrollCaretToCenter(false);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (ctrl) Editor->InsertPageBreak();
      else Editor->NewLine();
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // The caret commands work in text order. In right-to-left text the left key therefore calls
      // CaretRight, and the right key CaretLeft.
      const bool left = (Key == Qt::Key_Left) != Editor->IsRightToLeft();
      if (left) Editor->CaretLeft(ctrl, shift, rect);
      else Editor->CaretRight(ctrl, shift, rect);
      break;
    }
    case Qt::Key_Up:
    case Qt::Key_Down: {
      const bool up = Key == Qt::Key_Up;
      if (alt && !ctrl && !shift) {
        Editor->CompleteSyntax(up);
      } else if (ctrl && alt) {
        Editor->InstantSearch(up);
      } else if (ctrlScroll) {
        if (ctrl != scrollLock) {
          Editor->Scroll(up ? 4 : 8, AV, false, false, 1);
          if (CaretFollowsScroll != 0) Editor->MoveCaretIntoView();
        } else if (up) {
          Editor->CaretUp(false, false, shift, false, rect);
        } else {
          Editor->CaretDown(false, false, shift, false, rect);
        }
      } else if (up) {
        Editor->CaretUp(false, ctrl, shift, false, rect);
      } else {
        Editor->CaretDown(false, ctrl, shift, false, rect);
      }
      break;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      const bool up = Key == Qt::Key_PageUp;
      if (ctrlScroll && ctrl != scrollLock) {
        // When the caret follows, it is first brought into the view and then moved by a page;
        // otherwise only the view scrolls and the caret stays where it is in the text.
        if (CaretFollowsScroll != 0) {
          Editor->MoveCaretIntoView();
          if (up) Editor->CaretUp(true, false, shift, false, false);
          else Editor->CaretDown(true, false, shift, false, false);
        } else {
          Editor->Scroll(up ? 4 : 8, AV, true, false, 1);
        }
      } else if (up) {
        Editor->CaretUp(true, false, shift, true, rect);
      } else {
        Editor->CaretDown(true, false, shift, true, rect);
      }
      break;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
      const bool home = Key == Qt::Key_Home;
      if (scrollLock) {
        Editor->Scroll(home ? (ctrl ? 4 : 1) : (ctrl ? 8 : 2), AV, false, true, 1);
        if (CaretFollowsScroll != 0) Editor->MoveCaretIntoView();
      } else if (home) {
        Editor->CaretHome(ctrl, false, shift, rect);
      } else {
        Editor->CaretEnd(ctrl, false, shift, rect);
      }
      break;
    }
    case Qt::Key_Insert:
      if (!ctrl && !shift && !alt) {
        Editor->Overwrite = !Editor->Overwrite;
        ModeChanged();
      } else if (ctrl && !shift) {
        Editor->CopyToClipboard(false);
      } else if (shift && !ctrl) {
        Editor->PasteFromClipboard(false);
      } else {
        handled = false;
      }
      break;
    case Qt::Key_Delete:
      if (ctrl) {
        // With Ctrl a selection is deleted even when the persistent option is set; without Ctrl
        // that option protects it and a single character goes instead.
        if (shift) Editor->TruncateLine();
        else if (Editor->HasSelection()) Editor->DeleteSelection();
        else Editor->TruncateWord();
      } else if (shift) {
        Editor->CutToClipboard(false);
      } else if (Editor->HasSelection() && !persistent) {
        Editor->DeleteSelection();
      } else {
        Editor->DeleteChar();
      }
      Editor->ScrollCaretIntoView(AV);
      break;
    default: {
      const int code = KeyCode(Key);
      handled = false;
      if (code) {
        const TShortCut sc = static_cast<TShortCut>(code | (shift ? scShift : 0) | (ctrl ? scCtrl : 0) |
                                                    (alt ? scAlt : 0));
        // A key without modifiers is not offered as a shortcut, or typing a letter could start a
        // command.
        handled = (shift || ctrl || alt) && DispatchEditorShortCut(*Editor, ColumnMode, sc);
      }
      // Only digits and punctuation keys can begin a composition. KeyTypes compares with the
      // current layout, so the keys that count depend on where the layout puts the characters.
      if (!handled && ctrl && code && (code >= 0xBA || (code >= '0' && code <= '9'))) {
        if (alt) {
          if (CurrentLayoutClass() == 0) {
            // On a layout where ? is Shift with the 0xBF key, Ctrl+Alt+Shift with that key types
            // the inverted question mark, U+00BF. The exclamation mark works alike with U+00A1.
            if (KeyTypes(u'?', code, shift)) {
              Editor->InsertTypedCharWide(0x00BF);
              handled = true;
            } else if (KeyTypes(u'!', code, shift)) {
              Editor->InsertTypedCharWide(0x00A1);
              handled = true;
            }
          }
        } else {
          for (char16_t prefix : ComposePrefixes())
            if (KeyTypes(prefix, code, shift)) {
              // Nothing is inserted yet. The prefix waits for the next character, which HandleChar
              // combines with it.
              ComposePrefix = prefix;
              handled = keepPrefix = true;
              break;
            }
        }
      }
    }
  }
  // A command cancels a waiting prefix. An unused key must not, because the character to be
  // combined arrives through HandleChar right after this method has returned false.
  if (handled && !keepPrefix) ComposePrefix = 0;
  return handled;
}

void TKVEditorView::HandleChar(char16_t C) {
  // Control characters and U+007F are dropped and leave a waiting prefix alone. Other units use
  // the prefix up, whether or not it fits them.
  if (!Editor || C < 32 || C == 127) return;
  const char16_t out = ComposeChar(ComposePrefix, C);
  ComposePrefix = 0;
  Editor->InsertTypedCharWide(out);
}

void TKVEditorView::keyPressEvent(QKeyEvent* Event) {
  // Ctrl and Shift alone only feed the direction switch. The scan codes tell left Shift from right
  // Shift, which Qt's key value does not.
  if (Event->key() == Qt::Key_Control || Event->key() == Qt::Key_Shift) {
    const quint32 scan = Event->nativeScanCode();
    DirectionKeyDown(Event->key(), Event->modifiers(), scan == 50, scan == 62);
    Event->accept();
    return;
  }
  const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (HandleKey(Event->key(), mods)) {
    Event->accept();
    return;
  }
  // Alt together with Ctrl is let through to the text below, so layouts that type characters with
  // both keys keep working.
  if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier)) {
    Event->ignore();  // Alt+letter belongs to the menus
    return;
  }
  const QString text = Event->text();
  if (text.isEmpty()) {
    Event->ignore();
    return;
  }
  for (QChar c : text) HandleChar(c.unicode());
  Event->accept();
}

void TKVEditorView::focusInEvent(QFocusEvent* Event) {
  TKVEditorBaseView::focusInEvent(Event);
  if (!Editor) return;
  // The caret is placed before it is shown, or it would appear for a moment at its old position.
  if (caret_) {
    Editor->UpdateCaret(AV, true);
    caret_->SetVisible(true);
  }
  if (ActiveLineHighlight == alhFocus) Editor->PaintCaretLine(AV);
  Editor->SetActiveView(AV);
  viewport()->update();
}

void TKVEditorView::focusOutEvent(QFocusEvent* Event) {
  TKVEditorBaseView::focusOutEvent(Event);
  if (caret_) caret_->SetVisible(false);
  // The highlight of the caret's line depends on the focus, so the line is painted again once the
  // focus has gone.
  if (Editor && ActiveLineHighlight == alhFocus) Editor->PaintCaretLine(AV);
  viewport()->update();
}

void TKVEditorView::inputMethodEvent(QInputMethodEvent* Event) {
  // Only finished text is inserted. Text still being composed is not put into the buffer.
  if (Editor && !Event->commitString().isEmpty()) Editor->InsertString(Event->commitString().toStdU16String());
  Event->accept();
}

QVariant TKVEditorView::inputMethodQuery(Qt::InputMethodQuery Query) const {
  if (Query == Qt::ImCursorRectangle) {
    // The painted caret's rectangle is used when no system caret has a size, otherwise the system
    // caret's. The result is at least one pixel each way, so the input method gets a real place.
    const TRect r = caret_ && !dynamic_cast<TKVCaretWindows*>(caret_) && systemCaretRect_.IsEmpty()
                        ? caret_->CaretRect
                        : systemCaretRect_;
    return QRect(r.Left, r.Top, std::max(r.Width(), 1), std::max(r.Height(), 1));
  }
  if (Query == Qt::ImFont) return font_;
  return TKVEditorBaseView::inputMethodQuery(Query);
}

void TKVEditorView::wheelEvent(QWheelEvent* Event) {
  // Accepted in all cases, so that the parent does not scroll when this view ignores the wheel.
  Event->accept();
  if (!Editor || Wheel == wheelNone) return;
  const int delta = Event->angleDelta().y();
  if (delta == 0) return;
  const bool down = delta < 0;
  const Qt::KeyboardModifiers mods = Event->modifiers();
  const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
  if (Wheel == wheelZoom && ctrl && !shift && !(mods & Qt::AltModifier)) {
    // Zooming stops at a pixel height of 5 on the way down and 100 on the way up.
    const int h = std::abs(PixelHeight(font_));
    if (down && h > 5) FontSizeChanged(-1);
    else if (!down && h < 100) FontSizeChanged(+1);
    return;
  }
  const int n = QApplication::wheelScrollLines();
  // A setting of 1 to 32 lines is taken as lines and anything else as whole pages, and Ctrl
  // selects the other unit. With 3 lines a notch scrolls 3 lines, or a page with Ctrl; in page
  // mode it scrolls a page, or 3 lines with Ctrl.
  const bool lines = n >= 1 && n <= 32;
  const uint8_t dir = down ? 8 : 4;
  const bool activeView = Editor->ActiveView == AV;
  if (shift && (down || activeView)) {
    const bool page = lines ? ctrl : !ctrl;
    if (down) Editor->CaretDown(page, true, false, false, false);
    else Editor->CaretUp(page, true, false, false, false);
  } else if (ctrl) {
    if (lines) Editor->Scroll(dir, AV, true, false, 1);
    else Editor->Scroll(dir, AV, false, false, 3);
  } else if (lines) {
    Editor->Scroll(dir, AV, false, false, n);
  } else {
    Editor->Scroll(dir, AV, true, false, 1);
  }
  if (CaretFollowsScroll == 2) Editor->MoveCaretIntoView();
}

// --- Mouse input ---

bool TKVEditorView::IsMacroRecording() const {
  // While a macro is recorded the mouse methods only show the recording cursor, so the recording
  // is not disturbed by moves of the caret or the selection.
  return Recorder && Recorder->State && Recorder->State->CurrentMacro;
}

std::unique_ptr<TCaretPos> TKVEditorView::PositionAt(int32_t X, int32_t Y, bool Exact, bool BeyondEOL) {
  return Editor->PositionFromPoint(X, Y, AV, Exact, BeyondEOL);
}

namespace {
// The selection holds a position: by its offset for linear positions.
bool SelectionHolds(TSelectionRange* Sel, const TCaretPos* P) {
  if (!Sel || !P) return false;
  if (auto* l = dynamic_cast<const TLinearCaretPos*>(P)) return Sel->ContainsOffset(l->Offset);
  return Sel->Contains(*P);
}
}  // namespace

// Kept whole: the press's outcomes are tried in order (macro, editor, wheel,
// selection, drag), each able to end the press.
void TKVEditorView::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y,
                              bool DoubleClick) {
  if (!HasFocus()) setFocus();
  DragPending = false;
  if (IsMacroRecording()) {
    viewport()->setCursor(RecordingCursor);
    return;
  }
  if (!Editor) return;
  const int button = Button == Qt::LeftButton ? 0 : Button == Qt::RightButton ? 1 : 2;
  if (Editor->MouseDown(button, static_cast<uint32_t>(Shift) | (DoubleClick ? kMouseDoubleClick : 0u), X, Y)) return;
  // A press during middle-button scrolling ends the scrolling and does nothing else; the caret and
  // the selection stay.
  if (WheelScrolling) {
    WheelScrolling = false;
    WheelTimer.stop();
    viewport()->setCursor(TextCursor);
    Editor->RepaintView(AV);
    return;
  }
  const bool rect = Rectangular(Shift);
  const bool beyond = Editor->Options.Contains(editBeyondEOL);
  if (Button == Qt::MiddleButton && !LeftButtonDown) {
    WheelScrolling = true;
    WheelOrigin = {X, Y};
    viewport()->setCursor(MiddleScrollImages().Rest);
    viewport()->update(QRect(X - 16, Y - 16, 32, 32));
    return;
  }
  if (Button == Qt::RightButton) {
    // A right click keeps an existing selection, so that the menu can act on it. Without one the
    // caret moves to the click.
    if (Editor->HasSelection()) return;
    std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, beyond || rect);
    if (p && !p->Equals(*Editor->GetCaret())) Editor->SetCaret(p.get());
    return;
  }
  if (Button != Qt::LeftButton) return;
  LeftButtonDown = true;
  TUpdateBracket bracket(*Editor);
  if (Shift & Qt::ShiftModifier) {
    std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, beyond || rect);
    if (p) {
      Editor->MouseAnchor = p->Clone();
      Editor->SetCaret(p.get());
      Editor->ExpandSelection(false, rect);
      if (Shift & Qt::ControlModifier) Editor->SelectFullParas();
      // The anchor moves to the selection's From position, so a drag that goes on from here
      // extends the selection from that point and not from the click.
      if (TSelectionRange* sel = Editor->GetSelection()) Editor->MouseAnchor = sel->GetFrom()->Clone();
    }
  } else {
    if (DragDropEnabled && Editor->HasSelection()) {
      TSelectionRange* sel = Editor->GetSelection();
      std::unique_ptr<TCaretPos> p = PositionAt(X, Y, true, sel->Rectangular || beyond);
      // The press may begin a drag or be a plain click, so the caret and selection stay untouched
      // for now. MouseMove decides once the mouse has gone far enough, and MouseUp treats the rest
      // as a click.
      if (p && SelectionHolds(sel, p.get())) {
        DragPending = true;
        DragStart = {X, Y};
        Editor->MouseAnchor = std::move(p);
      }
    }
    if (!DragPending) {
      std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, beyond || rect);
      if (p) {
        Editor->MouseAnchor = p->Clone();
        Editor->SetCaret(p.get());
        if (!Editor->Options.Contains(editPersistentSelection) || DoubleClick || !Editor->HasSelection()) {
          Editor->Select(Editor->MouseAnchor.get(), Editor->MouseAnchor.get(), rect);
          if (Shift & Qt::ControlModifier) Editor->SelectFullParas();
        } else {
          // The old selection is kept for a click. The first move to another position starts a new
          // one in MouseMove.
          KeepSelectionPending = true;
        }
      }
    }
  }
  const int64_t now = Clock();
  // LastClickTime is set only by a double click, so this finds a third press within 499 ms and 4
  // pixels of it and selects the paragraph. DragPending is cleared because that press falls inside
  // the word just selected. The time is then set far back, so a fourth press does not count again.
  if (now - LastClickTime <= 499 && std::abs(X - LastClickX) <= 4 && std::abs(Y - LastClickY) <= 4 && !DoubleClick) {
    Editor->SelectFullParas();
    ParaSelecting = true;
    WordSelecting = DragPending = false;
    LastClickTime = -1000000;
  } else {
    ParaSelecting = false;
    if (DoubleClick && !DragPending) {
      Editor->SelectFullUnits(1);
      WordSelecting = true;
      LastClickTime = now;
      LastClickX = X;
      LastClickY = Y;
    } else {
      WordSelecting = false;
    }
  }
  MouseX = X;
  MouseY = Y;
}

void TKVEditorView::MouseMove(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  if (IsMacroRecording()) {
    viewport()->setCursor(RecordingCursor);
    return;
  }
  if (!Editor || Editor->MouseMove(static_cast<uint32_t>(Shift), X, Y, AV)) return;
  if (WheelScrolling) {
    const int32_t y0 = WheelOrigin.Y;
    int32_t room = 0, distance = 0;
    if (Y < y0 - 16) {
      room = std::min(y0 - TextBounds.Top - 16, 200);
      WheelStep = -1;
      viewport()->setCursor(MiddleScrollImages().Up);
      distance = std::min(room, y0 - Y - 16);
    } else if (Y > y0 + 16) {
      room = std::min(TextBounds.Bottom - y0 - 16, 200);
      WheelStep = 1;
      viewport()->setCursor(MiddleScrollImages().Down);
      distance = std::min(room, Y - y0 - 16);
    } else {
      WheelTimer.stop();
      WheelStep = 0;
      viewport()->setCursor(MiddleScrollImages().Rest);
      return;
    }
    // A press at the text's edge leaves no room: the fastest rate then.
    double seconds = distance > 0 ? room * 0.01 / distance : 0.01;
    seconds = std::clamp(seconds, 0.01, 0.3);
    // The small addition keeps a product that falls just under a whole number from losing a
    // millisecond in the cast.
    WheelInterval = static_cast<int32_t>(seconds * 1000 + 1e-9);
    // A running timer is left alone, or a steady stream of moves would keep postponing its tick.
    // WheelTick uses the new interval from its next start.
    if (!WheelTimer.isActive()) WheelTimer.start(WheelInterval);
    return;
  }
  if (DragPending) {
    const int threshold = QApplication::startDragDistance();
    if (std::abs(X - DragStart.X) > threshold || std::abs(Y - DragStart.Y) > threshold) {
      DragPending = false;
      // The drag now owns the button, so the view must not go on selecting when moves arrive
      // afterwards.
      LeftButtonDown = false;
      StartDrag();
    }
    return;
  }
  // A move to the same place is ignored; it would select the same text again.
  if (X == MouseX && Y == MouseY) return;
  if (LeftButtonDown) {
    // Collects the sides on which the mouse has left the text, in the direction bits of Scroll.
    // Inside the text the selection follows the mouse at once; outside it is extended by
    // AutoScrollTick.
    AutoScrollDirections = 0;
    if (Y < TextBounds.Top) AutoScrollDirections |= 4;
    else if (Y >= TextBounds.Bottom) AutoScrollDirections |= 8;
    if (X < TextBounds.Left) AutoScrollDirections |= 1;
    else if (X >= TextBounds.Right) AutoScrollDirections |= 2;
    if (AutoScrollDirections == 0) {
      const bool rect = Rectangular(Shift);
      TUpdateBracket bracket(*Editor);
      std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, Editor->Options.Contains(editBeyondEOL) || rect);
      if (p) {
        if (KeepSelectionPending) {
          std::unique_ptr<TCaretPos> old = Editor->GetCaret()->Clone();
          Editor->SetCaret(p.get());
          if (!old->Equals(*p)) {
            Editor->Select(old.get(), p.get(), rect);
            KeepSelectionPending = false;
          }
        } else {
          Editor->SetCaret(p.get());
          if (Editor->MouseAnchor) Editor->Select(Editor->MouseAnchor.get(), p.get(), rect);
        }
        if (WordSelecting) Editor->SelectFullUnits(1);
        else if (ParaSelecting || (Shift & Qt::ControlModifier)) Editor->SelectFullParas();
      }
    }
    ScrollTimer.start();
  } else {
    const TCursor c = Editor->GetCursorAt(X, Y, AV);
    viewport()->setCursor(CursorShapeOf(c, TextCursor));
  }
  MouseShift = Shift;
  MouseX = X;
  MouseY = Y;
}

void TKVEditorView::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int32_t X, int32_t Y) {
  if (!Editor || Editor->ActiveView != AV) return;
  if (IsMacroRecording()) {
    viewport()->setCursor(RecordingCursor);
    return;
  }
  const int button = Button == Qt::LeftButton ? 0 : Button == Qt::RightButton ? 1 : 2;
  // The release of the middle button ends here, so scrolling continues until the next press.
  if (Editor->MouseUp(button, static_cast<uint32_t>(Shift), X, Y) || WheelScrolling) return;
  if (DragPending) {
    // A click inside the selection that never became a drag.
    DragPending = false;
    TUpdateBracket bracket(*Editor);
    Editor->CaretToPoint(X, Y);
    std::unique_ptr<TCaretPos> caret = Editor->GetCaret()->Clone();
    Editor->Select(caret.get(), caret.get(), Rectangular(Shift));
  }
  ScrollTimer.stop();
  AutoScrollDirections = 0;
  if (Button == Qt::LeftButton && LeftButtonDown) {
    LeftButtonDown = false;
    Editor->MouseAnchor.reset();
    Editor->ScrollCaretIntoView(AV);
  }
}

void TKVEditorView::AutoScrollTick() {
  if (!Editor) return;
  if (!Editor->NoUpdatePending()) {
    ScrollTimer.stop();
    return;
  }
  if (AutoScrollDirections == 0) return;
  TUpdateBracket bracket(*Editor);
  // A false result means the text cannot move farther, so the ticks become idle until a mouse move
  // sets directions again.
  if (!Editor->Scroll(AutoScrollDirections, AV, false, false, ScrollStep)) AutoScrollDirections = 0;
  if (EditorAutoScroll) {
    // The editor started this scrolling through StartScrollTimer, so it gets the last mouse
    // position as a move and does its own selecting.
    Editor->MouseMove(static_cast<uint32_t>(MouseShift), MouseX, MouseY, AV);
  } else if (!DragOverActive) {
    TSelectionRange* sel = Editor->GetSelection();
    const bool rect = sel && sel->Rectangular;
    std::unique_ptr<TCaretPos> p =
        PositionAt(MouseX, MouseY, false, Editor->Options.Contains(editBeyondEOL) || rect);
    // The mouse may be at rest while the text moves under it, so the position is worked out again
    // at each tick. During a drag over the view this is skipped, as the selection is what is being
    // dragged.
    if (p) {
      Editor->SetCaret(p.get());
      if (Editor->MouseAnchor) Editor->Select(Editor->MouseAnchor.get(), p.get(), rect);
      if (WordSelecting) Editor->SelectFullUnits(1);
      else if (ParaSelecting || (MouseShift & Qt::ControlModifier)) Editor->SelectFullParas();
    }
  }
}

void TKVEditorView::WheelTick() {
  if (!Editor) return;
  // Each tick starts the timer again with the latest interval. When nothing scrolls the timer
  // stops, and the next mouse move away from the anchor starts it anew.
  if (Editor->Scroll(WheelStep >= 0 ? 8 : 4, AV, false, false, std::abs(WheelStep))) WheelTimer.start(WheelInterval);
  else WheelTimer.stop();
  viewport()->update();
}

void TKVEditorView::StartDrag() {
  if (DragStarter) DragStarter(this);
}

bool TKVEditorView::DragOver(TKVEditorView* Source, int32_t X, int32_t Y, bool Copy) {
  if (IsMacroRecording() || !Editor || !Source || !Source->Editor) return false;
  MouseX = X;
  MouseY = Y;
  std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, Editor->Options.Contains(editBeyondEOL));
  bool accept = false;
  if (p) {
    // These tests match the ones in DragDrop and must be kept alike, or the view would announce a
    // drop that it then refuses. Another view's text is judged by the editor; the view's own text
    // may not be dropped into the selection it came from.
    if (Source != this) {
      accept = Editor->CanDropFrom(Source->Editor);
    } else {
      TSelectionRange* sel = Editor->GetSelection();
      const auto* l = dynamic_cast<const TLinearCaretPos*>(p.get());
      if (Copy) accept = !(sel && l && sel->ContainsOffsetInside(l->Offset));
      else accept = !(sel && sel->Contains(*p));
    }
  }
  if (caretGhost_) {
    if (accept) {
      uint8_t direction = 0;
      const TRect r = Editor->CaretRectFromPosition(p.get(), AV, direction);
      caretGhost_->SetRect(r, direction == 2);
      caretGhost_->SetVisible(true);
    } else {
      caretGhost_->SetVisible(false);
    }
  }
  DragOverActive = accept;
  if (accept) {
    AutoScrollDirections = 0;
    // The view scrolls while the mouse is within 64 pixels of an edge: with text from 0 to 400,
    // above row 64 it goes up and from row 336 on it goes down. Unlike selecting, this has to work
    // inside the view, as a drag outside belongs to another window.
    if (Y < TextBounds.Top + 64) AutoScrollDirections |= 4;
    else if (Y >= TextBounds.Bottom - 64) AutoScrollDirections |= 8;
    if (X < TextBounds.Left + 64) AutoScrollDirections |= 1;
    else if (X >= TextBounds.Right - 64) AutoScrollDirections |= 2;
    if (AutoScrollDirections) ScrollTimer.start();
    else ScrollTimer.stop();
  } else {
    ScrollTimer.stop();
  }
  return accept;
}

void TKVEditorView::DragLeave() {
  DragOverActive = false;
  ScrollTimer.stop();
  if (caretGhost_) caretGhost_->SetVisible(false);
}

void TKVEditorView::DragDrop(TKVEditorView* Source, int32_t X, int32_t Y, bool Copy) {
  if (IsMacroRecording() || !Editor || !Source || !Source->Editor) return;
  // Hides the ghost caret and stops the scrolling before the text changes, since no leave event
  // follows a drop.
  DragLeave();
  std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, Editor->Options.Contains(editBeyondEOL));
  if (!p) return;
  if (Source == this) {
    TSelectionRange* sel = Editor->GetSelection();
    const auto* l = dynamic_cast<const TLinearCaretPos*>(p.get());
    if (Copy) {
      if (!(sel && l && sel->ContainsOffsetInside(l->Offset))) Editor->DuplicateSelection(p.get());
    } else if (!(sel && sel->Contains(*p))) {
      Editor->MoveSelection(p.get());
    }
  } else {
    Editor->FinishDragMove(Source->Editor, p.get(), !Copy);
  }
}

// Picks the menu by place. From the keyboard it opens at the caret's lower right corner, and the
// selection's menu needs the caret within the selection. With the mouse the gutter comes first,
// then the selection, then the general menu. Returns null when the place has no menu, and
// contextMenuEvent then passes the event on.
QMenu* TKVEditorView::ContextPopup(bool FromKeyboard, int32_t X, int32_t Y) {
  if (!Editor) return nullptr;
  QMenu* menu = nullptr;
  QPoint at(X, Y);
  TSelectionRange* sel = Editor->HasSelection() ? Editor->GetSelection() : nullptr;
  if (FromKeyboard) {
    const TRect caret = Editor->GetCaretRect();
    at = QPoint(caret.Right, caret.Bottom);
    const auto* offset = dynamic_cast<const TLinearCaretPos*>(Editor->GetCaret());
    if (sel && SelectionPopupMenu && offset && sel->ContainsOffset(offset->Offset)) {
      Editor->ScrollCaretIntoView(AV);
      menu = SelectionPopupMenu;
    } else {
      menu = PopupMenu;
    }
  } else if (GutterPopupMenu && Editor->IsInTextArea(X, Y, AV, true)) {
    menu = GutterPopupMenu;
  } else if (SelectionPopupMenu && sel) {
    std::unique_ptr<TCaretPos> p = PositionAt(X, Y, false, sel->Rectangular);
    menu = p && SelectionHolds(sel, p.get()) ? SelectionPopupMenu : PopupMenu;
  } else {
    menu = PopupMenu;
  }
  if (menu) menu->popup(viewport()->mapToGlobal(at));
  return menu;
}

void TKVEditorView::contextMenuEvent(QContextMenuEvent* Event) {
  const bool keyboard = Event->reason() == QContextMenuEvent::Keyboard;
  if (ContextPopup(keyboard, Event->pos().x(), Event->pos().y())) Event->accept();
  else Event->ignore();
}

void TKVEditorView::StartScrollTimer(Qt::KeyboardModifiers Shift, int32_t X, int32_t Y, uint8_t Directions) {
  MouseShift = Shift;
  MouseX = X;
  MouseY = Y;
  AutoScrollDirections = Directions;
  // Marks the scrolling as the editor's own, which makes AutoScrollTick report to the editor
  // instead of selecting by itself. StopScrollTimer clears the mark.
  EditorAutoScroll = true;
  ScrollTimer.start();
}

void TKVEditorView::StopScrollTimer() {
  ScrollTimer.stop();
  EditorAutoScroll = false;
  AutoScrollDirections = 0;
}

void TKVEditorView::resizeEvent(QResizeEvent* Event) {
  // The caret stays in view when it was visible (or always follows scrolling).
  const bool keepCaret = Editor && (CaretFollowsScroll == 2 || Editor->IsCaretVisible(AV));
  TKVEditorBaseView::resizeEvent(Event);
  if (keepCaret && width() > 0 && height() > 0) Editor->ScrollCaretIntoView(AV);
}

void TKVEditorView::InputLanguageChanged() {
  if (caret_) caret_->SetKeyboardRightToLeft(CurrentLayoutIsRightToLeft());
}

void TKVEditorView::UpdateMouseCursor() {
  if (IsMacroRecording()) {
    viewport()->setCursor(RecordingCursor);
    return;
  }
  const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
  if (Editor && ClientArea.Contains({at.x(), at.y()})) {
    const TCursor c = Editor->GetCursorAt(at.x(), at.y(), AV);
    viewport()->setCursor(CursorShapeOf(c, TextCursor));
  } else {
    viewport()->setCursor(TextCursor);
  }
}

// Follows the keys that switch the text direction: 1 is rest, 2 means Ctrl is down, 3 and 4 mean
// that the left or right Shift joined it. With both Shift keys, or neither known, it returns to
// rest.
void TKVEditorView::DirectionKeyDown(int Key, Qt::KeyboardModifiers Modifiers, bool LeftShiftDown,
                                     bool RightShiftDown) {
  if (DirectionToggle == 0) return;
  const Qt::KeyboardModifiers m = Modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (Key == Qt::Key_Control && m == Qt::ControlModifier && DirectionToggle == 1) {
    DirectionToggle = 2;
  } else if (Key == Qt::Key_Shift && m == (Qt::ControlModifier | Qt::ShiftModifier) && DirectionToggle == 2) {
    DirectionToggle = LeftShiftDown && !RightShiftDown ? 3 : RightShiftDown && !LeftShiftDown ? 4 : 1;
  }
}

// Acts on the release of Shift while Ctrl is still held. For example, Ctrl and then left Shift
// lead to state 3, and the release sets direction 1 if BidiLayout is 2. Any other release only
// returns to rest, as does a Shift whose direction is already set.
void TKVEditorView::KeyUp(int Key, Qt::KeyboardModifiers Modifiers, bool, bool) {
  if (DirectionToggle == 0 || !Editor) return;
  const bool shiftWithCtrl = Key == Qt::Key_Shift && (Modifiers & Qt::ControlModifier);
  const uint8_t state = DirectionToggle;
  DirectionToggle = 1;
  if (!shiftWithCtrl) return;
  uint8_t direction = 0;
  if (state == 3 && Editor->BidiLayout == 2) direction = 1;
  else if (state == 4 && Editor->BidiLayout == 1) direction = 2;
  if (!direction) return;
  // A handler takes the switch over completely; the editor's direction is set here only when there
  // is none.
  if (OnToggleRTL) OnToggleRTL();
  else Editor->SetTextDirection(direction);
}

void TKVEditorView::keyReleaseEvent(QKeyEvent* Event) {
  // X11 key codes of the left and right Shift keys.
  const quint32 scan = Event->nativeScanCode();
  KeyUp(Event->key(), Event->modifiers(), scan == 50, scan == 62);
  TKVEditorBaseView::keyReleaseEvent(Event);
}

void TKVEditorView::mousePressEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseDown(Event->button(), Event->modifiers(), p.x(), p.y(), false);
}

void TKVEditorView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  // Qt sends this event in place of the second press. For the right and middle buttons it is
  // passed on as an ordinary press.
  MouseDown(Event->button(), Event->modifiers(), p.x(), p.y(), Event->button() == Qt::LeftButton);
}

void TKVEditorView::mouseMoveEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseMove(Event->modifiers(), p.x(), p.y());
}

void TKVEditorView::mouseReleaseEvent(QMouseEvent* Event) {
  const QPoint p = Event->position().toPoint();
  MouseUp(Event->button(), Event->modifiers(), p.x(), p.y());
}

namespace {
// Null for data that is not from an editor view and for a drag from another application, where Qt
// has no source object. DragOver and DragDrop refuse a null source.
TKVEditorView* DragSourceView(QDropEvent* Event) {
  if (!Event->mimeData()->hasFormat(kEditorDragMimeType)) return nullptr;
  return dynamic_cast<TKVEditorView*>(Event->source());
}
}  // namespace

void TKVEditorView::dragEnterEvent(QDragEnterEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (DragOver(DragSourceView(Event), p.x(), p.y(), Event->modifiers() & Qt::ControlModifier)) Event->accept();
  else Event->ignore();
}

void TKVEditorView::dragMoveEvent(QDragMoveEvent* Event) {
  const QPoint p = Event->position().toPoint();
  if (DragOver(DragSourceView(Event), p.x(), p.y(), Event->modifiers() & Qt::ControlModifier)) Event->accept();
  else Event->ignore();
}

void TKVEditorView::dragLeaveEvent(QDragLeaveEvent*) { DragLeave(); }

void TKVEditorView::dropEvent(QDropEvent* Event) {
  const QPoint p = Event->position().toPoint();
  const bool copy = Event->modifiers() & Qt::ControlModifier;
  DragDrop(DragSourceView(Event), p.x(), p.y(), copy);
  // Tells the source which action was carried out, chosen by the same Ctrl state that DragDrop was
  // given.
  Event->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
  Event->accept();
}

// --- TKVEditorMsgView ---

bool TKVEditorMsgView::CanUndo() const { return Editor && Editor->Undo && Editor->Undo->UndoCount() > 0; }

void TKVEditorMsgView::UndoLast() {
  if (CanUndo()) Editor->Undo->Undo();
}

// Start 0 with End -1 selects everything, and a Start of -1 removes the selection. Other offsets
// go through WordBoundary, so the selected ends can differ from the given ones. An editor that is
// not linear is left unchanged.
void TKVEditorMsgView::SetSel(int32_t Start, int32_t End) {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  if (!linear) return;
  if (Start == 0 && End == -1) linear->SelectAll();
  else if (Start == -1) linear->ClearSelection();
  else linear->SelectOffsets(linear->WordBoundary(Start, false), linear->WordBoundary(End, true), false);
}

// Without a selection this deletes a single character at the caret; it does not empty the text.
void TKVEditorMsgView::Clear() {
  if (!Editor) return;
  if (Editor->HasSelection()) Editor->DeleteSelection();
  else Editor->DeleteChar();
}

void TKVEditorMsgView::Copy() {
  if (Editor) Editor->CopyToClipboard(false);
}

void TKVEditorMsgView::Cut() {
  if (Editor) Editor->CutToClipboard(false);
}

void TKVEditorMsgView::Paste() {
  if (Editor) Editor->PasteFromClipboard(false);
}

}  // namespace vtq
