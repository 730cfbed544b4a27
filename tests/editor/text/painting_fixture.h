#pragma once
// A text editor object on a recording view: the view's font measures 8
// pixels per character (5 for a space, 4 for "i", 16 for wide East Asian
// characters, 0 for marks), and every drawing primitive the editor calls is
// logged with its box, text, colours and style before it draws.
#include <QDir>
#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/core/editor_view_qt.h"
#include "platform/utf.h"
#include "text_editor_fixture.h"

namespace vtq::test {

enum TPaintKind : uint8_t { pkOpen, pkClose, pkFill, pkText, pkCells, pkCellsOffset, pkControl, pkPageBreak, pkShaped };

struct TPaintCall {
  TPaintKind Kind = pkFill;
  TRect Box;
  std::u16string Text;
  TColor TextColor = 0, BackColor = 0;
  TFontStyles Style = 0;
  int32_t Extra = 0;  // cell width, control-character kind, or shaped run
};

// The recording over a view of class TBase (with the fixed test widths).
template <class TBase>
class TRecordingViewOf : public TBase {
 public:
  std::vector<TPaintCall> Calls;
  bool Recording = true;

  void PaintRect(const TRect& R) override {
    Log(pkOpen, R);
    TBase::PaintRect(R);
  }
  void AfterPaint() override {
    Log(pkClose, this->PaintArea);
    TBase::AfterPaint();
  }
  void FillRect(const TRect& R, TColor Color) override {
    Log(pkFill, R, u"", 0, Color);
    TBase::FillRect(R, Color);
  }
  void DrawText(TPoint O, TPoint S, const std::u16string& T, TColor Text, TColor Back, TTextStyle Style) override {
    Log(pkText, Box(O, S), T, Text, Back, Style);
    TBase::DrawText(O, S, T, Text, Back, Style);
  }
  void DrawTextWidths(TPoint O, TPoint S, const std::u16string& T, TColor Text, TColor Back, TTextStyle Style,
                      int32_t Cell) override {
    Log(pkCells, Box(O, S), T, Text, Back, Style, Cell);
    TBase::DrawTextWidths(O, S, T, Text, Back, Style, Cell);
  }
  void DrawTextWidthsOffset(TPoint O, TPoint S, const std::u16string& T, TColor Text, TColor Back, TTextStyle Style,
                            int32_t Cell, bool EastAsian) override {
    Log(pkCellsOffset, Box(O, S), T, Text, Back, Style, Cell);
    TBase::DrawTextWidthsOffset(O, S, T, Text, Back, Style, Cell, EastAsian);
  }
  void DrawControlChar(TPoint O, TPoint S, TKVEditorLineBreakStyle Kind, TColor Text, TColor Back) override {
    Log(pkControl, Box(O, S), u"", Text, Back, 0, Kind);
    TBase::DrawControlChar(O, S, Kind, Text, Back);
  }
  void DrawPageBreak(int32_t Y) override {
    Log(pkPageBreak, {0, Y, 0, Y});
    TBase::DrawPageBreak(Y);
  }
  void DrawShapedRun(TUniscribeLineCache& Cache, TUniscribeLine& Line, int32_t Run, int32_t From, int32_t To, TPoint O,
                     TPoint S, TColor Text, const TRect& Clip) override {
    Log(pkShaped, Box(O, S), u"", Text, 0, 0, Run);
    TBase::DrawShapedRun(Cache, Line, Run, From, To, O, S, Text, Clip);
  }

  // The calls of one kind.
  std::vector<TPaintCall> Of(TPaintKind Kind) const {
    std::vector<TPaintCall> out;
    for (const TPaintCall& c : Calls)
      if (c.Kind == Kind) out.push_back(c);
    return out;
  }
  // The texts drawn at a row's top, in drawing order.
  std::vector<TPaintCall> TextsAt(int32_t Y) const {
    std::vector<TPaintCall> out;
    for (const TPaintCall& c : Calls)
      if ((c.Kind == pkText || c.Kind == pkCells || c.Kind == pkCellsOffset) && c.Box.Top == Y) out.push_back(c);
    return out;
  }
  // The colour the last fill or opaque text gave to a pixel.
  TColor BackAt(int32_t X, int32_t Y) const {
    TColor back = 0xFFFFFFFF;
    for (const TPaintCall& c : Calls) {
      if (c.Kind != pkFill && c.Kind != pkText && c.Kind != pkCells && c.Kind != pkCellsOffset && c.Kind != pkControl)
        continue;
      if (c.BackColor == clNone || X < c.Box.Left || X >= c.Box.Right || Y < c.Box.Top || Y >= c.Box.Bottom) continue;
      back = c.BackColor;
    }
    return back;
  }

 private:
  static TRect Box(TPoint O, TPoint S) { return {O.X, O.Y, O.X + S.X, O.Y + S.Y}; }
  void Log(TPaintKind Kind, const TRect& R, const std::u16string& Text = u"", TColor TextColor = 0,
           TColor BackColor = 0, TFontStyles Style = 0, int32_t Extra = 0) {
    if (Recording) Calls.push_back({Kind, R, Text, TextColor, BackColor, Style, Extra});
  }
};
using TRecordingView = TRecordingViewOf<TFixedWidthView>;

inline std::string U8(const std::u16string& S) { return Utf16ToUtf8(S); }

// Saves a view's back buffer as <name>.png in $VTQ_UI_GRABS when it is set.
inline void SaveGrab(TKVEditorBaseView& View, const char* Name) {
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) View.BackBuffer().save(QDir(dir).filePath(Name));
}

class PaintingTest : public TextEditorTest {
 protected:
  TRecordingView* View() const { return static_cast<TRecordingView*>(view_.get()); }

  template <class TEditor = TKVEditorText>
  TEditor* MakePainted(const std::u16string& Text, EncodingId Encoding = kUtf16) {
    TEditor* e = Make<TEditor, TRecordingView>(Text, Encoding);
    View()->ViewColor = RGBColor(255, 255, 255);
    View()->FontColor = RGBColor(0, 0, 0);
    QCoreApplication::processEvents();
    return e;
  }
  int32_t Left() const { return ed_->TextEdges(avMain).Left + ed_->LeftMargin; }
  int32_t Top() const { return ed_->TextEdges(avMain).Top + ed_->TopMargin; }
  int32_t Pitch() const { return ed_->LineHeight + ed_->ExtraLineSpacing; }
  int32_t RowY(int32_t Line) const { return Top() + (Line - ed_->TopLine[avMain]) * Pitch(); }
  // Paints lines First .. Last now, keeping only that paint's calls.
  void PaintLines(int32_t First, int32_t Last, TAlternateView AV = avMain) {
    View()->Calls.clear();
    ed_->PaintLines(First, Last, AV);
  }
  void PaintAll() { PaintLines(ed_->TopLine[avMain], ed_->LastVisibleLine(avMain)); }
  // The drawn texts of a row joined, with the x of each piece.
  std::string RowText(int32_t Line) const {
    std::string s;
    for (const TPaintCall& c : View()->TextsAt(RowY(Line))) s += U8(c.Text);
    return s;
  }
};

}  // namespace vtq::test
