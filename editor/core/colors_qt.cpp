/*
 * Maps colour values to QColor: system colours through palette roles when a palette is given,
 * plain values by splitting the low three bytes.
 */
#include "editor/core/colors_qt.h"

namespace vtq {

QColor RGBToQColor(TColor C) {
  if (IsSystemColor(C) || C == clDefault) return QColor(Qt::black);
  return QColor(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

QColor ResolveColor(TColor C, const QPalette& Palette, const QColor& Default) {
  // Must be tested first: clDefault has the high byte 0x20, not 0xFF, so the next line would turn
  // it black.
  if (C == clDefault) return Default;
  if (!IsSystemColor(C)) return RGBToQColor(C);
  switch (C) {
    case clWindow: return Palette.color(QPalette::Base);
    case clWindowText: return Palette.color(QPalette::Text);
    case clHighlight: return Palette.color(QPalette::Highlight);
    case clHighlightText: return Palette.color(QPalette::HighlightedText);
    case clBtnFace: return Palette.color(QPalette::Button);
    case clBtnText: return Palette.color(QPalette::ButtonText);
    default: return Default;
  }
}

}  // namespace vtq
