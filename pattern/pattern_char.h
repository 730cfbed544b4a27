#pragma once
// Sets of UTF-16 code units, as the pattern engine tests one character
// against a class. A set covers the code units Low..High with one bit per
// code unit, in 64-bit words aligned to multiples of 64 units (word i holds
// the units from (Low / 64 + i) * 64 on); the bits of units outside
// Low..High are always clear, so anything outside the bounds is never a
// member, and two sets with the same bounds and members have equal maps. Sets are over
// code units, never over code points: a supplementary character is two
// surrogates, and a set can only hold each surrogate.
//
// Ownership: a consuming operation (Merge, Invert, InvertAscii,
// InvertCodePage) deletes its receiver unless the receiver is Shared, so
// sets are created with new and handled through raw pointers; the token that
// holds a non-shared set deletes it. Shared sets (the predefined ones, and
// those published with ShareOrFree) live until the process ends.
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "pattern/block_pool.h"
#include "text/encoding_id.h"

namespace vtq {

class TKVEditorData;
struct PosKVEdit;

// Membership of the code units Low..High: bit u % 64 of word u / 64 - Low / 64.
// (A class's map is a few words, made and freed with its set on every
// compile: from the block pool.)
using TPatternCharMap = std::vector<uint64_t, TBlockPoolAllocator<uint64_t>>;

// A set of bytes of a single-byte code page: byte b is bit (b mod 8) of
// byte (b div 8).
using TPatternByteSet = std::array<uint8_t, 32>;

inline bool ByteSetContains(const TPatternByteSet& s, uint8_t b) {
  return (s[b >> 3] >> (b & 7)) & 1;
}
inline void ByteSetInclude(TPatternByteSet& s, uint8_t b) { s[b >> 3] |= uint8_t(1u << (b & 7)); }
inline void ByteSetExclude(TPatternByteSet& s, uint8_t b) { s[b >> 3] &= uint8_t(~(1u << (b & 7))); }

class TPatternChar {
 public:
  // A set or two per class of every compile: from the block pool.
  VTQ_BLOCK_POOL_OPERATORS

  bool Shared = false;
  TPatternCharMap Map;
  uint16_t Low = 1;   // an empty set without a map has High < Low
  uint16_t High = 0;

  // ---- constructors: each returns a new, unshared set ----
  static TPatternChar* CreateAll();
  static TPatternChar* CreateEmpty();
  static TPatternChar* CreateChar(char16_t u);
  static TPatternChar* CreateCaseless(char16_t u, uint8_t mode);
  // First character lowest, last highest; must not be empty.
  static TPatternChar* CreateFromSorted(const std::u16string& s);
  static TPatternChar* CreateRange(char16_t a, char16_t b);
  // No members yet, with a map that already covers lo..hi (lo <= hi): the
  // members added in that span never grow it.
  static TPatternChar* CreateCovering(char16_t lo, char16_t hi);
  static TPatternChar* CreateChars(const std::u16string& s);
  static TPatternChar* CreateCharsCaseless(const std::u16string& s, uint8_t mode);
  static TPatternChar* CreateBlock(uint8_t block, bool negated);
  static TPatternChar* CreateCategories(uint32_t mask);
  // The set of CreateCategories(mask), built once per mask and shared; nullptr
  // once a bounded number of masks has been cached (the caller then creates it).
  static const TPatternChar* SharedCategories(uint32_t mask);
  static TPatternChar* CreateScript(uint8_t script, bool negated);
  TPatternChar* Clone() const;

  // ---- queries ----
  bool Contains(char16_t u) const {
    const size_t i = size_t(u >> 6) - size_t(Low >> 6);  // wraps (and fails) below Low's word
    return i < Map.size() && ((Map[i] >> (u & 63)) & 1) != 0;
  }
  // Number of code units the map covers (0 without a map).
  size_t Span() const { return HasMap() ? size_t(High) - Low + 1 : 0; }
  bool IsEmpty() const;
  bool IsSingleChar(char16_t& u) const;
  bool Equals(const TPatternChar* other) const;
  bool Disjoint(const TPatternChar* other) const;
  bool Intersects(const TPatternChar* other) const;
  bool ContainsSet(const TPatternChar* other) const;
  bool ContainsAllOf(const std::u16string& s) const;
  bool ContainsAnyOf(const std::u16string& s) const;
  bool ContainsRun(TKVEditorData* buffer, const PosKVEdit& cursor, int32_t endOffset) const;
  bool HasNoCasePair(uint8_t mode) const;
  bool IntersectsBlock(uint8_t block) const;
  bool IntersectsCategories(uint32_t mask) const;
  bool IntersectsScript(uint8_t script) const;
  // Number of members (a helper for tests and the optimizer's heuristics).
  int MemberCount() const;

  // ---- operations returning a new set ----
  TPatternChar* Union(const TPatternChar* other) const;
  TPatternChar* Intersection(const TPatternChar* other) const;
  TPatternChar* Complement() const;
  TPatternChar* ComplementAscii() const;
  TPatternChar* ComplementCodePage() const;

  // ---- consuming operations: return the new set, delete the receiver
  // unless it is Shared. The argument of Merge is never freed. ----
  TPatternChar* Merge(const TPatternChar* other);
  TPatternChar* Invert();
  TPatternChar* InvertAscii();
  TPatternChar* InvertCodePage();

  // ---- in-place operations ----
  void Include(char16_t u);
  void IncludeRange(char16_t a, char16_t b);
  void Exclude(char16_t u);
  void ExcludeCaseless(char16_t u, uint8_t mode);
  void Subtract(const TPatternChar* other);
  // The members of other added to the receiver (Union without a new set).
  void IncludeSet(const TPatternChar* other);
  void ExcludeBytes(const TPatternByteSet& bytes, EncodingId encoding);
  void RemoveFromByteSet(TPatternByteSet& bytes, EncodingId encoding) const;
  void KeepCodePageChars();
  void DropUpperOfPairs(uint8_t mode);
  void DropLowerOfPairs(uint8_t mode);
  // Adds the other-case forms; returns the receiver, or a new set when the
  // receiver is Shared (the shared set stays untouched).
  TPatternChar* AddOtherCase(uint8_t mode, uint8_t done);
  void MarkShared() { Shared = true; }
  // Publishes the receiver into slot when the slot is empty (and marks it
  // Shared); otherwise deletes the receiver. Returns what the slot holds.
  TPatternChar* ShareOrFree(std::atomic<TPatternChar*>& slot);

 private:
  bool HasMap() const { return High >= Low && !Map.empty(); }
  // Grows the map so that it covers lo..hi as well as the current bounds.
  void Widen(uint16_t lo, uint16_t hi);
  void SetBounds(uint16_t lo, uint16_t hi);  // fresh all-False map
  // The word of the map that holds unit w * 64 (0 outside the map).
  uint64_t WordAt(size_t w) const {
    const size_t i = w - size_t(Low >> 6);
    return i < Map.size() ? Map[i] : 0;
  }
  void SetBit(uint32_t u) { Map[(u >> 6) - (Low >> 6)] |= uint64_t(1) << (u & 63); }
  void ClearBit(uint32_t u) { Map[(u >> 6) - (Low >> 6)] &= ~(uint64_t(1) << (u & 63)); }
  // Sets (or clears) the units lo..hi, which lie inside the bounds.
  void SetRange(uint32_t lo, uint32_t hi, bool on);
};

// ---- predefined sets, built once on first use and shared by every pattern ----
TPatternChar* CharSetDigit();
TPatternChar* CharSetSign();
TPatternChar* CharSetSignDigit();
TPatternChar* CharSetDigitNonZero();
TPatternChar* CharSetOctal();
TPatternChar* CharSetHexUpper();
TPatternChar* CharSetHexLower();
TPatternChar* CharSetHex();
TPatternChar* CharSetUpper();
TPatternChar* CharSetLower();
TPatternChar* CharSetAlpha();
TPatternChar* CharSetLowerDigit();
TPatternChar* CharSetUpperDigit();
TPatternChar* CharSetAlnum();
TPatternChar* CharSetWord();
TPatternChar* CharSetLF();
TPatternChar* CharSetCR();
TPatternChar* CharSetCRLF();
TPatternChar* CharSetLineBreakAscii();
TPatternChar* CharSetLineBreakUnicode();
TPatternChar* CharSetLineBreakNoVtFf();
TPatternChar* CharSetLineBreakNoNel();
TPatternChar* CharSetSpaceAscii();
TPatternChar* CharSetSpaceUnicode();
TPatternChar* CharSetSpaceHorizontal();
TPatternChar* CharSetAscii();
TPatternChar* CharSetLatin1();
TPatternChar* CharSetBlank();
TPatternChar* CharSetControl();
TPatternChar* CharSetGraph();
TPatternChar* CharSetPrint();
TPatternChar* CharSetPunctAscii();
TPatternChar* CharSetSymbolAscii();
TPatternChar* CharSetPunct();
TPatternChar* CharSetPathSeparator();
TPatternChar* CharSetFileNameInvalid();
TPatternChar* CharSetXmlNameStart();
TPatternChar* CharSetXmlName();
TPatternChar* CharSetWordCodePage();
TPatternChar* CharSetDigitAny();
TPatternChar* CharSetDigitAnyCodePage();
TPatternChar* CharSetDigitExtended();

// Builds every predefined set now (start-up calls it once the Unicode tables
// are loaded; the accessors above also build them on first use).
void InitPredefinedCharSets();

}  // namespace vtq
