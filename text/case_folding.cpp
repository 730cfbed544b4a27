// The case classes of the closure modes, built once per mode from the simple
// case mappings and the general categories of the Unicode tables.
#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "text/case_conversion.h"
#include "text/case_folding.h"
#include "text/unicode.h"

namespace vtq {

namespace {

#include "text/case_folding_tables.inc"

constexpr uint32_t kUnits = 0x10000;

void AppendUtf16(std::u16string& s, char32_t c) {
  if (c >= 0x10000) {
    s.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
    s.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  } else {
    s.push_back(char16_t(c));
  }
}

// The folds looked up by unit: the simple fold of every unit, and the full
// folds of two or more characters with the units of each.
struct TFoldLookup {
  std::array<char16_t, kUnits> Simple;
  std::map<char32_t, char32_t> SimpleBeyond;  // sources beyond U+FFFF
  std::map<char16_t, std::u16string> Full;
  std::map<std::u16string, std::u16string> UnitsOf;
};

const TFoldLookup& Lookup() {
  static const std::unique_ptr<TFoldLookup> lookup = [] {
    auto l = std::make_unique<TFoldLookup>();
    for (uint32_t u = 0; u < kUnits; ++u) l->Simple[u] = char16_t(u);
    for (const TCaseFoldEntry& e : kCaseFoldEntries) {
      if (e.Status == 'C' || e.Status == 'S') {
        if (e.Source < kUnits)
          l->Simple[e.Source] = char16_t(e.Target[0]);
        else
          l->SimpleBeyond[e.Source] = e.Target[0];
      } else if (e.Status == 'F' && e.Source < kUnits) {
        std::u16string folded;
        for (char32_t t : e.Target)
          if (t != 0) AppendUtf16(folded, t);
        l->Full[char16_t(e.Source)] = folded;
        l->UnitsOf[folded].push_back(char16_t(e.Source));
      }
    }
    return l;
  }();
  return *lookup;
}

char16_t SimpleFold(char16_t c, bool turkishAlone) {
  // Simple case folding leaves the dotted capital I and the dotless small i
  // alone; the lower case of their upper case joins them with i.
  if (!turkishAlone && (c == 0x0130 || c == 0x0131)) return u'i';
  return Lookup().Simple[c];
}

char16_t UpperCanonical(char16_t c) {
  const char16_t upper = UnicodeUpperTable()[c];
  if (upper == c) return c;
  // A unit whose simple upper case is a title-case letter has an upper case
  // of two units (a Greek letter with iota subscript): it stays itself.
  if (UnicodeCategoryTable()[upper] == ugcLt) return c;
  if (c >= 0x80 && upper < 0x80) return c;
  return upper;
}

char16_t RawKey(char16_t c, TCaseMode mode) {
  // The closure modes lie beyond the enumeration's named values.
  switch (static_cast<int>(mode)) {
    case static_cast<int>(cmFoldSimple): return SimpleFold(c, true);
    case static_cast<int>(cmFoldLowerUpper): return SimpleFold(c, false);
    case static_cast<int>(cmFoldUpper): return UpperCanonical(c);
    default: return c;
  }
}

// Each unit's class representative, and the next member of its class in a
// ring, so that a class is walked from any member.
struct TFoldClasses {
  std::array<char16_t, kUnits> Key;
  std::array<char16_t, kUnits> Next;
};

uint32_t Root(std::vector<uint32_t>& parent, uint32_t u) {
  while (parent[u] != u) u = parent[u] = parent[parent[u]];
  return u;
}

std::unique_ptr<TFoldClasses> BuildClasses(TCaseMode mode) {
  auto classes = std::make_unique<TFoldClasses>();
  std::vector<uint32_t> parent(kUnits);
  for (uint32_t u = 0; u < kUnits; ++u) parent[u] = u;
  // A unit and its key are one class.
  for (uint32_t u = 0; u < kUnits; ++u) {
    const uint32_t a = Root(parent, u), b = Root(parent, RawKey(char16_t(u), mode));
    if (a != b) parent[std::max(a, b)] = std::min(a, b);
  }
  std::vector<uint32_t> root(kUnits), best(kUnits, kUnits), last(kUnits, kUnits);
  // The representative: the lowest member that is its own key, else the lowest.
  for (uint32_t u = 0; u < kUnits; ++u) {
    root[u] = Root(parent, u);
    if (RawKey(char16_t(u), mode) == u && best[root[u]] == kUnits) best[root[u]] = u;
  }
  // The rings: each member points to the next higher one, the highest to the lowest.
  for (uint32_t u = 0; u < kUnits; ++u) {
    const uint32_t r = root[u];
    classes->Key[u] = char16_t(best[r] != kUnits ? best[r] : r);
    if (last[r] != kUnits) classes->Next[last[r]] = char16_t(u);
    last[r] = u;
  }
  for (uint32_t r = 0; r < kUnits; ++r)
    if (root[r] == r) classes->Next[last[r]] = char16_t(r);
  return classes;
}

const TFoldClasses& Classes(TCaseMode mode) {
  static const std::unique_ptr<TFoldClasses> simple = BuildClasses(cmFoldSimple);
  static const std::unique_ptr<TFoldClasses> lowerUpper = BuildClasses(cmFoldLowerUpper);
  static const std::unique_ptr<TFoldClasses> upper = BuildClasses(cmFoldUpper);
  switch (static_cast<int>(mode)) {
    case static_cast<int>(cmFoldSimple): return *simple;
    case static_cast<int>(cmFoldLowerUpper): return *lowerUpper;
    default: return *upper;
  }
}

}  // namespace

std::span<const TCaseFoldEntry> CaseFoldEntries() { return kCaseFoldEntries; }

char32_t SimpleCaseFold(char32_t c) {
  if (c < kUnits) return Lookup().Simple[c];
  const auto it = Lookup().SimpleBeyond.find(c);
  return it != Lookup().SimpleBeyond.end() ? it->second : c;
}

std::u16string FullCaseFold(char16_t c) {
  const auto it = Lookup().Full.find(c);
  return it != Lookup().Full.end() ? it->second : std::u16string(1, Lookup().Simple[c]);
}

bool FoldsToSeveral(char16_t c) { return Lookup().Full.count(c) != 0; }

std::u16string UnitsFoldingToSeveral() {
  std::u16string units;
  for (const auto& [u, folded] : Lookup().Full) units.push_back(u);
  return units;
}

std::u16string UnitsFoldingTo(std::u16string_view folded) {
  const auto it = Lookup().UnitsOf.find(std::u16string(folded));
  return it != Lookup().UnitsOf.end() ? it->second : std::u16string();
}

char16_t ClosureFoldKey(char16_t c, TCaseMode mode) {
  return IsClosureCaseMode(mode) ? Classes(mode).Key[c] : c;
}

std::u16string ClosureVariants(char16_t c, TCaseMode mode) {
  if (!IsClosureCaseMode(mode)) return std::u16string(1, c);
  const TFoldClasses& classes = Classes(mode);
  std::u16string members(1, c);
  for (char16_t u = classes.Next[c]; u != c; u = classes.Next[u]) members.push_back(u);
  std::sort(members.begin(), members.end());
  return members;
}

}  // namespace vtq
