// Applying a text-cursor configuration to a view.
#include <QObject>

#include <algorithm>

#include "editor/controls/caret_config.h"
#include "editor/controls/view_colors_qt.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/core/editor_view_qt.h"

namespace vtq {

namespace {

// Picks one of three caret classes for a shape by its blinking mode: 0 gives Steady, 2 gives
// Alternating, and any other value, 1 as well as a stray 7, gives Blinking.
template <class Steady, class Alternating, class Blinking>
std::unique_ptr<TKVCaretPainted> ByBlinking(int32_t Mode) {
  if (Mode == 0) return std::make_unique<Steady>();
  if (Mode == 2) return std::make_unique<Alternating>();
  return std::make_unique<Blinking>();
}

}  // namespace

// Works in three steps: resolve colours and sizes, build a caret and a steady ghost from Shape,
// then swap both into the view. The configuration stays unchanged, so clamped sizes and resolved
// colours are not what SaveToIni writes.
void TCaretConfig::Apply(TKVEditorBaseView& Control) const {
  const TColor background = ColorToRGB(Control, Control.ViewColor);
  const TColor font = ColorToRGB(Control, Control.FontColor);
  // A caret in the background colour would be invisible, so such a colour is replaced by the font
  // colour, just as clDefault is. Resolved values are compared because different TColor values can
  // mean the same colour.
  auto effective = [&](TColor C) {
    if (C == clDefault || ColorToRGB(Control, C) == background) return font;
    return ColorToRGB(Control, C);
  };
  const TColor color = effective(Color), alternate = effective(ColorAlternate), ghostColor = effective(ColorGhost);
  // A size of 0 becomes 1 and one of 500 becomes 99.
  const auto sized = [](int32_t V) { return std::clamp(V, kCaretMinSize, kCaretMaxSize); };
  const int32_t width = sized(Width), height = sized(Height), flagSize = sized(FlagSize);

  std::unique_ptr<TKVCaret> caret;
  // Shape 0 takes only the width; colour and blinking mode are not passed to it.
  if (Shape == 0) {
    auto w = std::make_unique<TKVCaretWindows>();
    w->SetWidth(width);
    caret = std::move(w);
  } else {
    std::unique_ptr<TKVCaretPainted> p;
    switch (Shape) {
      case 2:
      case 3:
        p = ByBlinking<TKVCaretFlag, TKVCaretAlternatingFlag, TKVCaretBlinkingFlag>(Blinking);
        p->SetWidth(width);
        p->FlagSize = flagSize;
        if (Shape == 3) p->FlagKeyboard = false;
        else p->SetKeyboardRightToLeft(CurrentLayoutIsRightToLeft());
        break;
      case 4:
        p = ByBlinking<TKVCaretBottom, TKVCaretAlternatingBottom, TKVCaretBlinkingBottom>(Blinking);
        p->SetHeight(height);
        break;
      case 5: p = ByBlinking<TKVCaretHalf, TKVCaretAlternatingHalf, TKVCaretBlinkingHalf>(Blinking); break;
      case 6: p = ByBlinking<TKVCaretSquare, TKVCaretAlternatingSquare, TKVCaretBlinkingSquare>(Blinking); break;
      default:
        p = ByBlinking<TKVCaretBar, TKVCaretAlternatingBar, TKVCaretBlinkingBar>(Blinking);
        p->SetWidth(width);
        break;
    }
    p->SetColor(color);
    // For a caret that does not alternate the cast gives null and the second colour is unused.
    if (auto* a = dynamic_cast<TKVCaretAlternating*>(p.get())) a->SetColorAlternate(alternate);
    caret = std::move(p);
  }

  std::unique_ptr<TKVCaretPainted> ghost;
  // The ghost follows the caret's shape but is built from the steady classes, and its flag does
  // not follow the keyboard. Shape 0 falls to the default and gets a bar.
  switch (Shape) {
    case 2:
    case 3:
      ghost = std::make_unique<TKVCaretFlag>();
      ghost->SetWidth(width);
      ghost->FlagSize = flagSize;
      ghost->FlagKeyboard = false;
      break;
    case 4:
      ghost = std::make_unique<TKVCaretBottom>();
      ghost->SetHeight(height);
      break;
    case 5: ghost = std::make_unique<TKVCaretHalf>(); break;
    case 6: ghost = std::make_unique<TKVCaretSquare>(); break;
    default:
      ghost = std::make_unique<TKVCaretBar>();
      ghost->SetWidth(width);
      break;
  }
  ghost->SetColor(ghostColor);

  TCaretOwner& owner = TCaretOwner::Of(Control);
  // The old caret stays alive until the view points to the new one; freeing it earlier would leave
  // the view with a dangling pointer. The ghost is swapped in the same order.
  std::unique_ptr<TKVCaret> oldCaret = std::move(owner.Caret);
  owner.Caret = std::move(caret);
  Control.SetCaret(owner.Caret.get());
  oldCaret.reset();
  std::unique_ptr<TKVCaret> oldGhost = std::move(owner.Ghost);
  owner.Ghost = std::move(ghost);
  Control.SetCaretGhost(owner.Ghost.get());
  oldGhost.reset();
}

}  // namespace vtq
