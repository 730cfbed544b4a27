#pragma once
// Colour values resolved for painting with Qt.
#include <QColor>
#include <QPalette>

#include "editor/core/colors.h"

namespace vtq {

// RGB values directly; the system colours through the palette's roles; the
// default colour (and an unknown system colour) as Default.
QColor ResolveColor(TColor C, const QPalette& Palette, const QColor& Default);
// An RGB colour value only (system colours as black).
QColor RGBToQColor(TColor C);

}  // namespace vtq
