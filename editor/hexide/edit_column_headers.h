#pragma once
// One caption of the folding editor's column-header row: a text anchored at
// a text column, with an optional vertical guide line through the text at
// that column.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vtq {

class TKVEditorColumnHeader {
 public:
  // Alignment 0: the caption starts at Position; 1: it ends just before
  // Position; 2: it is centred on Position; other values behave as 0.
  TKVEditorColumnHeader(int32_t APosition, std::u16string ACaption, uint8_t AAlignment, bool AExtraFlag,
                        bool AColumnGuide)
      : Position(APosition),
        Caption(std::move(ACaption)),
        Alignment(AAlignment),
        ExtraFlag(AExtraFlag),
        ColumnGuide(AColumnGuide) {}

  int32_t Position;
  std::u16string Caption;
  uint8_t Alignment;
  bool ExtraFlag;  // carried and copied; the editor does not read it
  bool ColumnGuide;

  std::unique_ptr<TKVEditorColumnHeader> Clone() const {
    return std::make_unique<TKVEditorColumnHeader>(Position, Caption, Alignment, ExtraFlag, ColumnGuide);
  }
  // The column the caption starts at; the caption is Columns wide (by
  // default one column per character).
  int32_t StartColumn() const { return StartColumn(static_cast<int32_t>(Caption.size())); }
  int32_t StartColumn(int32_t Columns) const;
};

using TKVEditorColumnHeaders = std::vector<std::unique_ptr<TKVEditorColumnHeader>>;

// The text columns a character of the header row takes: none for a combining
// mark, two for a wide East Asian character (its real width beside the
// one-column cells), one otherwise. Under FullWidth a column is as wide as a
// full-width character, so every character but a mark takes one.
int32_t HeaderCharColumns(char16_t C, bool FullWidth);
int32_t HeaderTextColumns(std::u16string_view S, bool FullWidth);

// The header row: captions in list order, Filler before and between them,
// each at its column by the columns its characters take; a caption reaching
// back over the text built so far keeps only its part right of it (a wide
// character cut in two gives way to Filler). Captions are given full-width
// forms when FullWidth.
std::u16string BuildColumnHeaderText(const TKVEditorColumnHeaders& Headers, char16_t Filler, bool FullWidth);

// Extends a header row by Count columns of a ruler: column c (0-based) shows
// the decimal number c + FirstNumber where that number is a multiple of
// Every (its digits taking the columns after it, or one "X" when it has more
// digits than Every), Filler elsewhere.
void ExtendColumnRuler(std::u16string& Text, int32_t Count, int32_t Every, int32_t FirstNumber, char16_t Filler,
                       bool FullWidth);

}  // namespace vtq
