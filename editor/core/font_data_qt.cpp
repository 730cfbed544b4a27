/*
 * Moves font settings between a plain record and a live Qt font, and measures single characters in
 * pixels. Each TFont setter ends by running the change handler, so AssignTo takes the handler out,
 * applies the whole record and then runs it once. The process-wide metric lists use IsTrueTypeFont
 * to decide whether a new entry gets overhang tables.
 */
#include "editor/core/font_data_qt.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QStringList>
#include <cmath>
#include <cstdlib>

#include "editor/core/font_metrics.h"

namespace vtq {

void TFont::SetName(const std::u16string& Name) {
  Font.setFamily(QString::fromStdU16String(Name));
  Changed();
}

void TFont::SetSize(int32_t Points) {
  Font.setPointSize(std::max(1, std::abs(Points)));
  Changed();
}

void TFont::SetHeight(int32_t Pixels) {
  Font.setPixelSize(std::max(1, std::abs(Pixels)));
  Changed();
}

void TFont::SetStyle(uint8_t Style) {
  Font.setBold(Style & fsBold);
  Font.setItalic(Style & fsItalic);
  Font.setUnderline(Style & fsUnderline);
  Font.setStrikeOut(Style & fsStrikeOut);
  Changed();
}

uint8_t TFont::Style() const {
  return (Font.bold() ? fsBold : 0) | (Font.italic() ? fsItalic : 0) | (Font.underline() ? fsUnderline : 0) |
         (Font.strikeOut() ? fsStrikeOut : 0);
}

void TFont::SetPitch(uint8_t APitch) {
  Pitch = APitch;
  // Qt keeps only a fixed flag, so default and variable pitch look alike there; the Pitch field
  // keeps them apart for AssignFrom.
  Font.setFixedPitch(APitch == fpFixed);
  Changed();
}

void TKVFontData::AssignTo(TFont& Font, bool InPixels) const {
  // A moved-from std::function has no specified state, so OnChange is also cleared; otherwise the
  // setters could report a half-applied font.
  std::function<void()> handler = std::move(Font.OnChange);
  Font.OnChange = nullptr;
  Font.SetName(Name);
  Font.SetPitch(Pitch);
  Font.SetCharset(Charset);
  if (InPixels) {
    // Halves round to even (the default rounding mode).
    const double height = std::abs(Size) / 72.0 * Font.PixelsPerInch;
    // 9 points at 100 pixels per inch give 12.5, set as 12.
    Font.SetHeight(static_cast<int32_t>(std::nearbyint(height)));
  } else {
    Font.SetSize(std::abs(Size));
  }
  Font.SetStyle(Style);
  if (handler) {
    Font.OnChange = std::move(handler);
    Font.OnChange();
  }
}

void TKVFontData::AssignFrom(const TFont& Font) {
  Name = Font.Font.family().toStdU16String();
  Pitch = Font.Pitch;
  Charset = Font.Charset;
  const int points = Font.Font.pointSize();
  // Qt reports -1 points for a font sized in pixels: 13 pixels at 96 per inch then give 9.75,
  // stored as 10.
  Size = points > 0 ? points
                    : static_cast<int32_t>(std::nearbyint(Font.Font.pixelSize() * 72.0 / Font.PixelsPerInch));
  Style = Font.Style();
}

bool IsTrueTypeFont(const std::u16string& Name) {
  const QString family = QString::fromStdU16String(Name);
  return QFontDatabase::families().contains(family, Qt::CaseInsensitive) &&
         QFontDatabase::isSmoothlyScalable(family);
}

QSize CanvasCharExtent(const QFont& Font, char16_t Ch) {
  const QFontMetricsF m(Font);
  return QSize(static_cast<int>(std::lround(m.horizontalAdvance(QChar(Ch)))), static_cast<int>(std::lround(m.height())));
}

int32_t CanvasCharOverhang(const QFont& Font, char16_t Ch) {
  const QFontMetricsF m(Font);
  // A bearing of -1.6 becomes -2, which CharOverhang stores as 2.
  return static_cast<int32_t>(std::lround(m.rightBearing(QChar(Ch))));
}

TFontMetricList& ScreenFontMetrics() {
  static TFontMetricList* list = new TFontMetricList(IsTrueTypeFont);  // kept until the process ends
  return *list;
}

TFontMetricList& PrinterFontMetrics() {
  // With a list of its own, a lookup for printing cannot evict a screen entry.
  static TFontMetricList* list = new TFontMetricList(IsTrueTypeFont);
  return *list;
}

}  // namespace vtq
