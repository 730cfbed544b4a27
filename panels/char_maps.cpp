/*
 * Keeps what is chosen in the two character maps and converts it to and from hexadecimal text and
 * to escapes for the regex and replacement writers. The 8-bit model indexes its flags by byte
 * value. The Unicode model indexes them by cell of the current view, so View, MapChars and
 * Selected have to change together, and its single mode drops the flags and relies on CurrentChar
 * alone. Flags are read in index order, which makes the output ascending without a sort.
 */
#include "panels/char_maps.h"

#include <algorithm>

#include "buffer/encoding_helpers.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "text/encodings.h"

namespace vtq {

namespace {

#include "panels/char_map_tables.inc"

int HexValue(char16_t C) {
  if (C >= u'0' && C <= u'9') return C - u'0';
  if (C >= u'A' && C <= u'F') return C - u'A' + 10;
  if (C >= u'a' && C <= u'f') return C - u'a' + 10;
  return -1;
}

// The codes as escapes: one alone, several as a class of their own unless
// the insertion point is inside a class already.
void WriteCodes(TRegexGenerator& Writer, const std::vector<char16_t>& Codes, bool InClass) {
  // Outside a class, two escapes side by side would match a sequence rather than either character,
  // so 41 and 42 get a class around them. Inside one they are alternatives already.
  const bool own_class = Codes.size() > 1 && !InClass;
  if (own_class) Writer.WriteCharClassStart(false);
  for (char16_t code : Codes) Writer.WriteCodePointEscape(code, InClass || own_class, true);
  if (own_class) Writer.WriteCharClassClose();
}

}  // namespace

std::u16string HexText(uint32_t Code, int Digits) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text(static_cast<size_t>(Digits), u'0');
  // Digits are filled from the right, and higher ones that do not fit are dropped: 65 with two
  // digits gives 41.
  for (int i = Digits - 1; i >= 0; --i, Code >>= 4) text[static_cast<size_t>(i)] = kDigits[Code & 15];
  return text;
}

std::vector<uint32_t> HexCodes(const std::u16string& Text, int Digits) {
  std::vector<uint32_t> codes;
  uint32_t code = 0;
  int count = 0;
  for (char16_t c : Text) {
    const int v = HexValue(c);
    if (v < 0) continue;
    code = code << 4 | static_cast<uint32_t>(v);
    // Only the digit count ends a code; a separator does not, so with two digits "4 14 2" reads as
    // 41 and 42.
    if (++count == Digits) {
      codes.push_back(code);
      code = 0;
      count = 0;
    }
  }
  return codes;
}

char16_t ControlPicture(uint32_t Code) { return Code < std::size(kControlPictures) ? kControlPictures[Code] : u'\0'; }

// --- The 8-bit map ---

TAsciiMapModel::TAsciiMapModel() : Encoding(DefaultSingleByteEncoding()) {}

bool TAsciiMapModel::IsControlCell(uint8_t Byte) const {
  return AsciiControlEncodings().Contains(Encoding) && (Byte < 32 || Byte == 127);
}

char16_t TAsciiMapModel::CharOfByte(uint8_t Byte) const {
  if (AsciiControlEncodings().Contains(Encoding) && Byte < 128) {
    // A space instead of 0, because 0 tells the caller that the byte has no character to show.
    if (Byte == 0) return u' ';
    const char16_t picture = ControlPicture(Byte);
    return picture ? picture : char16_t(Byte);
  }
  const char16_t ch = ByteToUnicode(Byte, Encoding);
  return UnicodeToByte(ch, Encoding) == Byte ? ch : char16_t(0);
}

void TAsciiMapModel::SetSingleOnly(bool On) {
  if (On == SingleOnly) return;
  SingleOnly = On;
  if (On) Single = true;
}

void TAsciiMapModel::SelectChar(uint32_t Code) {
  Single = true;
  Selected.fill(false);
  if (Code < 256) {
    Selected[Code] = true;
    CurrentByte = static_cast<int32_t>(Code);
  }
}

void TAsciiMapModel::ClickByte(uint8_t Byte) {
  // With the flags cleared first, the toggle below can only switch the byte on, so clicking the
  // selected byte again keeps it.
  if (Single) Selected.fill(false);
  Selected[Byte] = !Selected[Byte];
  CurrentByte = Byte;
}

void TAsciiMapModel::SwitchToSingle() {
  Single = true;
  Selected.fill(false);
  if (CurrentByte >= 0 && CurrentByte < 256) Selected[static_cast<size_t>(CurrentByte)] = true;
}

void TAsciiMapModel::SetSelectionText(const std::u16string& Text) {
  Selected.fill(false);
  const std::vector<uint32_t> codes = HexCodes(Text, 2);
  // Two digits give at most 255, so the index stays in range. A repeated code sets the same flag,
  // so "41 41" counts as one below and does not switch to list mode.
  for (uint32_t code : codes) Selected[code] = true;
  if (SelectedCount() > 1)
    Single = false;
  else if (codes.empty() && CurrentByte >= 0 && CurrentByte < 256)
    Selected[static_cast<size_t>(CurrentByte)] = true;
}

std::u16string TAsciiMapModel::GetSelectionText() const {
  std::u16string text;
  for (int b = 0; b < 256; ++b) {
    if (!Selected[static_cast<size_t>(b)]) continue;
    if (!text.empty()) text += u' ';
    text += HexText(static_cast<uint32_t>(b), 2);
  }
  return text;
}

int32_t TAsciiMapModel::SelectedCount() const {
  return static_cast<int32_t>(std::count(Selected.begin(), Selected.end(), true));
}

bool TAsciiMapModel::WriteRegex(TRegexGenerator& Writer, bool InClass) const {
  std::vector<char16_t> codes;
  // The codes are gathered before any output because WriteCodes needs their number to decide on a
  // class.
  for (int b = 0; b < 256; ++b)
    if (Selected[static_cast<size_t>(b)]) codes.push_back(char16_t(b));
  if (codes.empty()) return false;
  WriteCodes(Writer, codes, InClass);
  return true;
}

bool TAsciiMapModel::WriteReplacement(TRegexReplaceGenerator& Writer) const {
  bool any = false;
  for (int b = 0; b < 256; ++b) {
    if (!Selected[static_cast<size_t>(b)]) continue;
    Writer.WriteCodePointEscape(char16_t(b), true);
    any = true;
  }
  return any;
}

// --- The Unicode map ---

int32_t TUnicodeMapModel::ViewCount() { return static_cast<int32_t>(std::size(kUnicodeMapViews)); }

TUnicodeCategorySet TUnicodeMapModel::ViewMask(int32_t View) {
  return View >= 0 && View < ViewCount() ? kUnicodeMapViews[View].Mask : 0;
}

std::u16string TUnicodeMapModel::ViewCaption(int32_t View) {
  return View >= 0 && View < ViewCount() ? kUnicodeMapViews[View].Caption : u"";
}

TUnicodeMapModel::TUnicodeMapModel() : Selected(kCodePoints, false) {}

bool TUnicodeMapModel::IsCrossed(char16_t Ch) {
  return (UnicodeCategoryBit(TUnicodeGeneralCategory(UnicodeCategoryTable()[Ch])) & UnicodeGroupOther) != 0;
}

int32_t TUnicodeMapModel::CellOf(char16_t Ch) const {
  if (!Filtered()) return Ch;
  // The search relies on MapChars being ascending, as BuildMapChars makes it.
  const auto it = std::lower_bound(MapChars.begin(), MapChars.end(), Ch);
  return it != MapChars.end() && *it == Ch ? static_cast<int32_t>(it - MapChars.begin()) : -1;
}

bool TUnicodeMapModel::IsHighlighted(int32_t Cell) const {
  if (Cell < 0 || Cell >= CellCount()) return false;
  if (Single) return CellChar(Cell) == CurrentChar;
  return static_cast<size_t>(Cell) < Selected.size() && Selected[static_cast<size_t>(Cell)];
}

std::u16string TUnicodeMapModel::BuildMapChars(int32_t AView) const {
  const TUnicodeCategorySet mask = ViewMask(AView);
  std::u16string chars;
  // The counter is wider than char16_t, which would wrap from 65535 to 0 and never reach the
  // limit.
  for (int32_t c = 0; c < kCodePoints; ++c)
    if (mask & UnicodeCategoryBit(TUnicodeGeneralCategory(UnicodeCategoryTable()[c]))) chars += char16_t(c);
  return chars;
}

void TUnicodeMapModel::SetSingleOnly(bool On) {
  if (On == SingleOnly) return;
  SingleOnly = On;
  if (On) SwitchToSingle();
}

void TUnicodeMapModel::SelectChar(uint32_t Code) {
  SwitchToSingle();
  CurrentChar = char16_t(Code);
}

void TUnicodeMapModel::ClickCell(int32_t Cell) {
  if (Cell < 0 || Cell >= CellCount()) return;
  if (Single) {
    CurrentChar = CellChar(Cell);
  } else if (static_cast<size_t>(Cell) < Selected.size()) {
    Selected[static_cast<size_t>(Cell)] = !Selected[static_cast<size_t>(Cell)];
  }
}

void TUnicodeMapModel::SwitchToSingle() {
  Single = true;
  // Clearing alone keeps the memory of up to 65,536 flags; shrink_to_fit asks for its release.
  // SwitchToList takes the empty vector as the sign that flags must be made anew.
  Selected.clear();
  Selected.shrink_to_fit();
}

void TUnicodeMapModel::SwitchToList() {
  Single = false;
  if (!Selected.empty()) return;
  Selected.assign(static_cast<size_t>(CellCount()), false);
  const int32_t cell = CellOf(CurrentChar);
  if (cell >= 0) Selected[static_cast<size_t>(cell)] = true;
}

void TUnicodeMapModel::SetView(int32_t AView) {
  if (AView < 0 || AView >= ViewCount() || (!Filtered() && AView == 0)) return;
  std::u16string chars = AView > 0 ? BuildMapChars(AView) : std::u16string();
  if (!Single) {
    // SelectedChars reads the flags through the old View and MapChars, so it has to run before
    // those are replaced. Going from all characters to a view of upper-case letters, A would move
    // from cell 65 to cell 0; characters the new view lacks lose their selection.
    const std::vector<char16_t> kept = SelectedChars();
    std::vector<bool> selected(AView > 0 ? chars.size() : size_t(kCodePoints), false);
    for (char16_t c : kept) {
      if (AView == 0) {
        selected[c] = true;
        continue;
      }
      const auto it = std::lower_bound(chars.begin(), chars.end(), c);
      if (it != chars.end() && *it == c) selected[static_cast<size_t>(it - chars.begin())] = true;
    }
    Selected = std::move(selected);
  }
  MapChars = std::move(chars);
  View = AView;
}

void TUnicodeMapModel::SetSelectionText(const std::u16string& Text) {
  // At most two passes run: a code outside the filtered view restarts with view 0, where any
  // four-digit code has a cell.
  for (;;) {
    Selected.assign(static_cast<size_t>(CellCount()), false);
    uint32_t code = 0;
    int digits = 0, found = 0;
    bool restart = false;
    auto take = [&] {
      ++found;
      if (!Filtered()) {
        Selected[code] = true;
      } else {
        CurrentChar = char16_t(code);
        const int32_t cell = CellOf(char16_t(code));
        // The comma expression sets the flag and returns nothing. The code and digit count can be
        // left unreset, as the next pass starts with fresh ones.
        if (cell < 0) return restart = true, void();
        Selected[static_cast<size_t>(cell)] = true;
      }
      code = 0;
      digits = 0;
    };
    for (char16_t c : Text) {
      const int v = HexValue(c);
      if (v >= 0) {
        code = code << 4 | static_cast<uint32_t>(v);
        // The fourth digit ends a code without a separator, so "00410042" gives 41 and 42, while
        // in "41 " the space ends it.
        if (++digits == 4) take();
      } else if (digits > 0) {
        take();
      }
      if (restart) break;
    }
    if (restart) {
      SetView(0);
      if (Single) Selected.assign(kCodePoints, false);
      continue;
    }
    // Text without codes falls back to the current character in single mode; even one code selects
    // list mode.
    if (found == 0)
      SwitchToSingle();
    else
      Single = false;
    return;
  }
}

std::vector<char16_t> TUnicodeMapModel::SelectedChars() const {
  std::vector<char16_t> chars;
  for (size_t i = 0; i < Selected.size(); ++i)
    if (Selected[i]) chars.push_back(CellChar(static_cast<int32_t>(i)));
  return chars;
}

std::u16string TUnicodeMapModel::GetSelectionText() const {
  if (Single) return HexText(CurrentChar, 4);
  std::u16string text;
  for (char16_t c : SelectedChars()) text += HexText(c, 4) + u' ';
  return text;
}

bool TUnicodeMapModel::WriteRegex(TRegexGenerator& Writer, bool InClass) const {
  if (Single) {
    // Single mode has a current character at all times, U+0000 included, so this succeeds without
    // a selection test.
    Writer.WriteCodePointEscape(CurrentChar, InClass, false);
    return true;
  }
  const std::vector<char16_t> chars = SelectedChars();
  if (chars.empty()) return false;
  WriteCodes(Writer, chars, InClass);
  return true;
}

bool TUnicodeMapModel::WriteReplacement(TRegexReplaceGenerator& Writer) const {
  Writer.WriteCodePointEscape(CurrentChar, false);
  return true;
}

}  // namespace vtq
