#pragma once
// Character widths and right overhangs cached per font name and size, so that
// an editor view measures each character of a font once. Two process-wide
// lists hold the caches, one for the screen views and one for printing; users
// share an entry by reference count.
//
// Entries are shared between threads: the count is atomic (raised under the
// list's lock, lowered without it) and the table cells are relaxed atomics.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/persistent.h"

namespace vtq {

// A measure that could not be taken (see TFontMetrics::CharWidth).
inline constexpr int32_t kMeasureFailed = INT32_MIN;

// 65,536 widths in pixels, one per UTF-16 code unit; 0: not measured yet.
class TFontMetricsArray : public TObject {
 public:
  TFontMetricsArray();
  uint16_t Get(char16_t C) const { return cells_[C].load(std::memory_order_relaxed); }
  void Set(char16_t C, uint16_t W) { cells_[C].store(W, std::memory_order_relaxed); }

 private:
  std::unique_ptr<std::atomic<uint16_t>[]> cells_;
};

// 65,536 right overhangs in pixels (0 to 254); 255: not measured yet.
class TFontMetricsOverhangArray : public TObject {
 public:
  static constexpr uint8_t kUnmeasured = 255;
  TFontMetricsOverhangArray();
  uint8_t Get(char16_t C) const { return cells_[C].load(std::memory_order_relaxed); }
  void Set(char16_t C, uint8_t V) { cells_[C].store(V, std::memory_order_relaxed); }

 private:
  std::unique_ptr<std::atomic<uint8_t>[]> cells_;
};

// Style index of the tables: 0 regular, 1 bold, 2 italic, 3 bold italic.
inline int FontStyleIndex(bool Bold, bool Italic) { return (Bold ? 1 : 0) + (Italic ? 2 : 0); }

class TFontMetrics : public TObject {
 public:
  TFontMetrics(std::u16string AName, int32_t ASize, bool ATrueType);
  std::u16string ClassName() const override { return u"TFontMetrics"; }

  std::atomic<int32_t> RefCount{0};
  std::u16string Name;
  int32_t Size;
  bool TrueType;
  std::array<std::unique_ptr<TFontMetricsArray>, 4> Widths;
  // Only for TrueType faces; nullptr otherwise.
  std::array<std::unique_ptr<TFontMetricsOverhangArray>, 4> Overhangs;

  // The width of C in a style, measured once: marks (Mn, Mc, Me) are 0 and
  // stay unmeasured; U+0E33 and U+0EB3 take the width of U+0E32 and U+0EB2.
  // Measure gives the advance of one code unit in the style's font, or
  // kMeasureFailed: the answer is then 0 and nothing is stored, so a later
  // call measures again.
  uint16_t CharWidth(int Style, char16_t C, const std::function<int32_t(char16_t)>& Measure);
  // The right overhang of C in a style, measured once from its C width
  // (negative when the glyph reaches beyond its advance). 0 without tables.
  uint8_t CharOverhang(int Style, char16_t C, const std::function<int32_t(char16_t)>& MeasureCWidth);
  // The stored overhang of a C width.
  static uint8_t OverhangFromCWidth(int32_t C);
};

class TFontMetricList : public TObject {
 public:
  // TrueTypeProbe tells whether a face name is a scalable outline font.
  explicit TFontMetricList(std::function<bool(const std::u16string&)> TrueTypeProbe);
  std::u16string ClassName() const override { return u"TFontMetricList"; }

  std::mutex Lock;
  // Least recently used first; owned.
  std::vector<std::unique_ptr<TFontMetrics>> Items;
  std::function<bool(const std::u16string&)> IsTrueType;
};

// The entry for Name and |Size|, found or created, its count raised by one.
TFontMetrics* GetFontMetrics(TFontMetricList& List, const std::u16string& Name, int32_t Size);
void ReleaseFontMetrics(TFontMetrics* Metrics);

// The process-wide lists (built with the Qt font database's probe).
TFontMetricList& ScreenFontMetrics();
TFontMetricList& PrinterFontMetrics();

}  // namespace vtq
