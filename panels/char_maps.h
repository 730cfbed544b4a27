#pragma once
// The two character maps of the insert commands, without their windows: the
// 256 bytes of one single-byte code page, and the 65,536 code points of the
// Basic Multilingual Plane, optionally filtered by general category. Each
// works in single mode (one character) or list mode (any number, written as
// a class of their own when there are several) and writes its choice as
// escapes through the regex or replacement writer of the current flavor.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "text/encoding_id.h"
#include "text/unicode.h"

namespace vtq {

class TRegexGenerator;
class TRegexReplaceGenerator;

// The codes of a list of hexadecimal codes: every character that is not a
// hexadecimal digit is skipped, every Digits digits make one code, and an
// incomplete last code is dropped.
std::vector<uint32_t> HexCodes(const std::u16string& Text, int Digits);

// A code as Digits upper-case hexadecimal digits.
std::u16string HexText(uint32_t Code, int Digits);

// The code-page-437 picture shown for a control code (1-31, 127) by the maps
// and by the POSIX class dialog's previews; 0 for any other code.
char16_t ControlPicture(uint32_t Code);

// The 8-bit map.
class TAsciiMapModel {
 public:
  TAsciiMapModel();

  std::array<bool, 256> Selected{};
  EncodingId Encoding;
  bool Single = false;      // single mode; list mode at first
  bool SingleOnly = false;  // list mode is not offered
  int32_t CurrentByte = 0;  // the grid's current cell; -1 when none

  // The character the map shows for a byte: the control codes of a code
  // page whose low half is ASCII as pictures (byte 0 a space); else the code
  // page's character, 0 when it does not convert back to the same byte.
  char16_t CharOfByte(uint8_t Byte) const;
  // Whether a byte is drawn as a control code (in the pen colour).
  bool IsControlCell(uint8_t Byte) const;

  void SetSingleOnly(bool On);
  void SetEncoding(EncodingId E) { Encoding = E; }
  // Single mode, only this byte selected.
  void SelectChar(uint32_t Code);
  // A click on a byte's cell: in single mode the only selected byte, in list
  // mode toggled.
  void ClickByte(uint8_t Byte);
  // Into single mode: only the current cell's byte stays selected.
  void SwitchToSingle();
  void SwitchToList() { Single = false; }
  // Selects the bytes of a list of two-digit codes; several switch to list
  // mode, none select the current cell's byte.
  void SetSelectionText(const std::u16string& Text);
  // The selected bytes, ascending, as two upper-case hexadecimal digits
  // separated by single spaces.
  std::u16string GetSelectionText() const;
  int32_t SelectedCount() const;
  // Writes the selected bytes as escapes of their values (a class of them
  // when there are several outside a class); false when none is selected.
  bool WriteRegex(TRegexGenerator& Writer, bool InClass) const;
  bool WriteReplacement(TRegexReplaceGenerator& Writer) const;
};

// The Unicode map.
class TUnicodeMapModel {
 public:
  static constexpr int32_t kCodePoints = 65536;
  // The views, by their entry in the view list.
  static int32_t ViewCount();
  static TUnicodeCategorySet ViewMask(int32_t View);
  static std::u16string ViewCaption(int32_t View);

  TUnicodeMapModel();

  // One entry per code point when unfiltered, per MapChars entry when
  // filtered; empty (released) in single mode.
  std::vector<bool> Selected;
  // The code points of the view's categories, ascending; empty unfiltered.
  std::u16string MapChars;
  int32_t View = 0;
  char16_t CurrentChar = 0;
  bool Single = false;
  bool SingleOnly = false;

  bool Filtered() const { return View > 0; }
  // The cells of the view: 65,536 unfiltered, MapChars' length filtered.
  int32_t CellCount() const { return Filtered() ? static_cast<int32_t>(MapChars.size()) : kCodePoints; }
  // The code point of a cell of the view (the cell's index in the view).
  char16_t CellChar(int32_t Cell) const { return Filtered() ? MapChars[static_cast<size_t>(Cell)] : char16_t(Cell); }
  // The cell of a code point in the view; -1 when the view lacks it.
  int32_t CellOf(char16_t Ch) const;
  bool IsHighlighted(int32_t Cell) const;
  // Whether the map crosses a code point out (Cc, Cf, Cs, Co, Cn).
  static bool IsCrossed(char16_t Ch);

  void SetSingleOnly(bool On);
  void SelectChar(uint32_t Code);
  // A click on a cell: the current character in single mode, toggled in list mode.
  void ClickCell(int32_t Cell);
  void SwitchToSingle();
  void SwitchToList();
  // Another view; selections in list mode that the new view holds stay.
  void SetView(int32_t View);
  // Codes of one to four digits (a non-digit ends a shorter one); a code the
  // filtered view lacks shows every code point and starts over.
  void SetSelectionText(const std::u16string& Text);
  // Single mode: the current character as four digits; list mode: every
  // selected code point, each as four digits and a space.
  std::u16string GetSelectionText() const;
  bool WriteRegex(TRegexGenerator& Writer, bool InClass) const;
  bool WriteReplacement(TRegexReplaceGenerator& Writer) const;

 private:
  // The selected code points, ascending.
  std::vector<char16_t> SelectedChars() const;
  std::u16string BuildMapChars(int32_t View) const;
};

}  // namespace vtq
