#pragma once
// The case-style detection shared by the UTF-16 and the byte-string detection:
// the caller classifies each unit, the detector narrows the styles still
// possible. Internal to the case tools.
#include <cstdint>

#include "text/case_conversion.h"

namespace vtq {

enum class CaseUnitKind : uint8_t {
  kUpper,          // a cased letter in upper (or title) case
  kLower,          // a cased letter in lower case
  kContinuesWord,  // clears "at word start": uncased letters, digits, connectors
  kNeutral,        // leaves "at word start": apostrophes
  kSeparator,      // sets "at word start"
};

constexpr uint8_t CaseStyleBit(TCaseStyle s) { return static_cast<uint8_t>(1u << s); }

class CaseStyleDetector {
 public:
  // Takes the next unit; false when no style is possible any more (the
  // result is then csNone and the rest need not be fed).
  bool Feed(CaseUnitKind kind) {
    switch (kind) {
      case CaseUnitKind::kLower:
        if (first_letter_pending_) {
          Remove(csSentence);
          first_letter_pending_ = false;
        }
        Remove(csUpper);
        if (at_word_start_) Remove(csTitle);
        break;
      case CaseUnitKind::kUpper:
        if (first_letter_pending_)
          first_letter_pending_ = false;
        else
          Remove(csSentence);
        Remove(csLower);
        if (!at_word_start_) Remove(csTitle);
        break;
      case CaseUnitKind::kContinuesWord:
        at_word_start_ = false;
        return true;
      case CaseUnitKind::kNeutral:
        return true;
      case CaseUnitKind::kSeparator:
        at_word_start_ = true;
        return true;
    }
    at_word_start_ = false;
    return possible_ != 0;
  }

  TCaseStyle Result() const {
    switch (possible_) {
      case CaseStyleBit(csUpper): return csUpper;
      case CaseStyleBit(csLower): return csLower;
      case CaseStyleBit(csSentence):
      case CaseStyleBit(csTitle) | CaseStyleBit(csSentence): return csSentence;
      case CaseStyleBit(csTitle): return csTitle;
      default: return csNone;
    }
  }

 private:
  static constexpr uint8_t Bit(TCaseStyle s) { return CaseStyleBit(s); }
  void Remove(TCaseStyle s) { possible_ &= static_cast<uint8_t>(~Bit(s)); }

  uint8_t possible_ = Bit(csUpper) | Bit(csLower) | Bit(csTitle) | Bit(csSentence);
  bool first_letter_pending_ = true;
  bool at_word_start_ = true;
};

}  // namespace vtq
