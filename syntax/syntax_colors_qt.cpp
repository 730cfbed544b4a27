// The transfer of a colour scheme onto an editor view.
#include "editor/core/editor_view_qt.h"
#include "syntax/syntax_colors.h"

namespace vtq {

namespace {

// clDefault means that the entry sets no colour, so plain and selected text fall back to a system
// colour here.
TColor OrSystem(TColor C, TColor System) { return C == clDefault ? System : C; }

}  // namespace

void TSyntaxColors::ApplyToView(TKVEditorBaseView& View) const {
  View.NotifyFontChanging();
  View.FontColor = OrSystem(Colors[0]->FGColor, clWindowText);
  View.NotifyFontChanged();
  View.ViewColor = OrSystem(Colors[0]->BGColor, clWindow);
  View.SelectionTextColor = OrSystem(Colors[1]->FGColor, clHighlightText);
  View.SelectionBackColor = OrSystem(Colors[1]->BGColor, clHighlight);
  if (ActiveLine) {
    // Compares with the colours just given to the view, so the plain text entry has to be
    // transferred first. If the view is white, an active line entry with a white background and
    // default text does not differ, and both active line colours become clDefault.
    const bool Differs = (ActiveLine->FGColor != clDefault && ActiveLine->FGColor != View.FontColor) ||
                         (ActiveLine->BGColor != clDefault && ActiveLine->BGColor != View.ViewColor);
    View.ActiveLineColor = Differs ? ActiveLine->BGColor : clDefault;
    View.ActiveLineTextColor = Differs ? ActiveLine->FGColor : clDefault;
  }
  if (SearchRange) {
    View.MarkBackColor = SearchRange->BGColor;
    View.MarkTextColor = SearchRange->FGColor;
  }
  if (PageBreak) View.PageBreakColor = PageBreak->FGColor;
  if (Whitespace) View.TextMarkColors2 = {Whitespace->BGColor, Whitespace->FGColor};
  if (LineBreak) View.TextMarkColors = {LineBreak->FGColor, LineBreak->BGColor};
  // The first entry is tested for all three; the loop reads the other two unchecked, so they have
  // to be set together.
  if (Brackets[0]) {
    for (int i = 0; i < 3; ++i) {
      View.BracketBackColors[i] = Brackets[i]->BGColor;
      View.BracketTextColors[i] = Brackets[i]->FGColor;
    }
  }
  if (Margin) {
    View.GutterColor = Margin->BGColor;
    View.GutterTextColor = Margin->FGColor;
  }
  if (ColumnGuide) View.ColumnGuideColor = ColumnGuide->FGColor;
}

}  // namespace vtq
