/*
 * Keeps character measurements in tables that fill on demand, one cell per UTF-16 code unit and
 * style. A user gets an entry from GetFontMetrics, asks it for widths and overhangs, passing a
 * callback that runs only when the cell is still unmeasured, and hands it back with
 * ReleaseFontMetrics. Release only lowers the count; entries are deleted by a later GetFontMetrics
 * call that finds no match.
 */
#include "editor/core/font_metrics.h"

#include <algorithm>
#include <cstdlib>

#include "text/unicode.h"

namespace vtq {

namespace {
constexpr size_t kCells = 65536;
constexpr size_t kKeepUnreferenced = 5;

bool SameFaceName(const std::u16string& A, const std::u16string& B) {
  if (A.size() != B.size()) return false;
  const auto& lower = UnicodeTables().Lower;
  for (size_t i = 0; i < A.size(); ++i)
    if (A[i] != B[i] && lower[A[i]] != lower[B[i]]) return false;
  return true;
}
}  // namespace

TFontMetricsArray::TFontMetricsArray() : cells_(new std::atomic<uint16_t>[kCells]) {
  for (size_t i = 0; i < kCells; ++i) cells_[i].store(0, std::memory_order_relaxed);
}

TFontMetricsOverhangArray::TFontMetricsOverhangArray() : cells_(new std::atomic<uint8_t>[kCells]) {
  // Zero is a valid overhang, so unmeasured cells need a different mark.
  for (size_t i = 0; i < kCells; ++i) cells_[i].store(kUnmeasured, std::memory_order_relaxed);
}

TFontMetrics::TFontMetrics(std::u16string AName, int32_t ASize, bool ATrueType)
    : Name(std::move(AName)), Size(std::abs(ASize)), TrueType(ATrueType) {
  for (auto& w : Widths) w = std::make_unique<TFontMetricsArray>();
  if (TrueType)
    for (auto& o : Overhangs) o = std::make_unique<TFontMetricsOverhangArray>();
}

uint16_t TFontMetrics::CharWidth(int Style, char16_t C, const std::function<int32_t(char16_t)>& Measure) {
  // The mask drops underline and strike-out, which have no tables of their own.
  TFontMetricsArray& table = *Widths[static_cast<size_t>(Style & 3)];
  if (uint16_t w = table.Get(C)) return w;
  const auto cat = UnicodeCategoryTable()[C];
  if (cat == ugcMn || cat == ugcMc || cat == ugcMe) return 0;
  char16_t measured = C;
  // Both characters decompose into a mark and the vowel measured here, and the mark adds no width.
  if (C == 0x0E33) measured = 0x0E32;
  else if (C == 0x0EB3) measured = 0x0EB2;
  uint16_t w = table.Get(measured);
  if (!w) {
    const int32_t m = Measure(measured);
    if (m == kMeasureFailed) return 0;
    w = static_cast<uint16_t>(std::clamp<int32_t>(m, 0, 0xFFFF));
  }
  // Threads may measure the same character at once; each store replaces a whole cell, so no lock
  // is needed.
  table.Set(measured, w);
  table.Set(C, w);
  return w;
}

// The cap keeps 255 free for unmeasured cells: -3 gives 3, -300 gives 254, and 2 gives 0.
uint8_t TFontMetrics::OverhangFromCWidth(int32_t C) { return C < 0 ? static_cast<uint8_t>(std::min(-C, 254)) : 0; }

uint8_t TFontMetrics::CharOverhang(int Style, char16_t C, const std::function<int32_t(char16_t)>& MeasureCWidth) {
  TFontMetricsOverhangArray* table = Overhangs[static_cast<size_t>(Style & 3)].get();
  if (!table) return 0;
  uint8_t v = table->Get(C);
  if (v != TFontMetricsOverhangArray::kUnmeasured) return v;
  const int32_t c = MeasureCWidth(C);
  // This test must come before the conversion, because negating INT32_MIN overflows.
  if (c == kMeasureFailed) return 0;
  v = OverhangFromCWidth(c);
  table->Set(C, v);
  return v;
}

TFontMetricList::TFontMetricList(std::function<bool(const std::u16string&)> TrueTypeProbe)
    : IsTrueType(std::move(TrueTypeProbe)) {}

TFontMetrics* GetFontMetrics(TFontMetricList& List, const std::u16string& Name, int32_t Size) {
  std::lock_guard<std::mutex> guard(List.Lock);
  const int32_t s = std::abs(Size);
  auto& items = List.Items;
  for (size_t i = items.size(); i-- > 0;) {
    if (items[i]->Size == s && SameFaceName(items[i]->Name, Name)) {
      // Only the owning pointer moves to the back; the entry keeps its address, so pointers held
      // by other users stay valid.
      std::unique_ptr<TFontMetrics> found = std::move(items[i]);
      items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
      items.push_back(std::move(found));
      items.back()->RefCount.fetch_add(1);
      return items.back().get();
    }
  }
  // One pass from the least recently used end, never the most recent entry:
  // a list whose entries are all in use grows instead.
  for (size_t i = 0; items.size() > kKeepUnreferenced && i + 1 < items.size();) {
    // After an erase, i already names the next entry. With seven entries, the two oldest
    // unreferenced, both go and five remain before the new one is added.
    if (items[i]->RefCount.load() == 0) items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  const bool trueType = List.IsTrueType ? List.IsTrueType(Name) : false;
  items.push_back(std::make_unique<TFontMetrics>(Name, s, trueType));
  items.back()->RefCount.fetch_add(1);
  return items.back().get();
}

void ReleaseFontMetrics(TFontMetrics* Metrics) {
  // The pointer must not be used after this, since a later miss on any thread may delete the
  // entry.
  if (Metrics) Metrics->RefCount.fetch_sub(1);
}

}  // namespace vtq
