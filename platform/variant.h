#pragma once
// A small variant value: the automation form of data handed to other
// programs (an OLE variant on the original platform). It holds nothing, an
// integer of a stated width, a string, a date-time or a one-dimensional
// array of variants (lower bound 0).
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/file_state.h"

namespace vtq {

struct TVariant;
using TVariantArray = std::vector<TVariant>;

// A date-time kept apart from plain numbers.
struct TVariantDate {
  TDateTime Value = 0;
  bool operator==(const TVariantDate&) const = default;
};

struct TVariant {
  std::variant<std::monostate, uint8_t, int32_t, uint32_t, std::u16string, TVariantDate, TVariantArray> Value;

  TVariant() = default;
  TVariant(uint8_t v) : Value(v) {}
  TVariant(int32_t v) : Value(v) {}
  TVariant(uint32_t v) : Value(v) {}
  TVariant(std::u16string v) : Value(std::move(v)) {}
  TVariant(TVariantDate v) : Value(v) {}
  TVariant(TVariantArray v) : Value(std::move(v)) {}
  bool operator==(const TVariant&) const = default;
};

}  // namespace vtq
