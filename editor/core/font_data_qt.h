#pragma once
// The Qt side of measuring: a font object with a change handler and the
// pixels per inch of its device, the plain font record the settings store,
// and the measuring of one character.
#include <QFont>
#include <QSize>
#include <cstdint>
#include <functional>
#include <string>

#include "editor/core/font_styles.h"

namespace vtq {

enum TFontPitch : uint8_t { fpDefault, fpVariable, fpFixed };

// A font of a control or a printer: the Qt font, the resolution it is used
// at, and the handler that runs when it changes.
class TFont {
 public:
  QFont Font;
  int32_t PixelsPerInch = 96;
  uint8_t Pitch = fpDefault;
  uint8_t Charset = 1;  // the default character set
  std::function<void()> OnChange;

  void SetName(const std::u16string& Name);
  void SetSize(int32_t Points);
  // A positive height is the cell height in pixels.
  void SetHeight(int32_t Pixels);
  int32_t Height() const { return Font.pixelSize(); }
  void SetStyle(uint8_t Style);
  uint8_t Style() const;
  void SetPitch(uint8_t APitch);
  void SetCharset(uint8_t ACharset) {
    Charset = ACharset;
    Changed();
  }

 private:
  void Changed() {
    if (OnChange) OnChange();
  }
};

struct TKVFontData {
  int32_t Size = 0;  // points; a negative value counts by its absolute value
  uint8_t Pitch = fpDefault;
  uint8_t Style = 0;
  uint8_t Charset = 1;
  std::u16string Name;

  void AssignTo(TFont& Font, bool InPixels) const;
  void AssignFrom(const TFont& Font);
};

// True when the face is a smoothly scalable outline font.
bool IsTrueTypeFont(const std::u16string& Name);
// The advance (rounded) and height of one code unit.
QSize CanvasCharExtent(const QFont& Font, char16_t Ch);
// The C width of one code unit: the negative right bearing, negative when
// the glyph reaches beyond its advance.
int32_t CanvasCharOverhang(const QFont& Font, char16_t Ch);

}  // namespace vtq
