#pragma once
// The Knuth-Morris-Pratt matcher of the buffer searches: the text searches of
// every store (UTF-16 units) and the byte searches of the byte stores. The
// caller feeds the text one unit at a time in reading order and never backs
// up in the buffer; backwards, the pattern is matched from its end.
#include <cstdint>
#include <string>
#include <vector>

namespace vtq {

template <class Unit>
class TKmpMatcher {
 public:
  // Reversed: the text arrives backwards, so the pattern is read from its end.
  TKmpMatcher(const std::basic_string<Unit>& Pattern, bool Reversed)
      : m_(static_cast<int32_t>(Pattern.size())), p_(Pattern.size() + 1), f_(Pattern.size() + 1, 0) {
    for (int32_t i = 1; i <= m_; ++i) p_[size_t(i)] = Pattern[size_t(Reversed ? m_ - i : i - 1)];
    // The failure table, with the shortcut that skips a fall-back position
    // holding the same unit that just failed.
    for (int32_t i = 0, j = 1; j < m_;) {
      while (i > 0 && p_[size_t(j)] != p_[size_t(i)]) i = f_[size_t(i)];
      ++j;
      ++i;
      f_[size_t(j)] = p_[size_t(j)] == p_[size_t(i)] ? f_[size_t(i)] : i;
    }
  }

  int32_t Length() const { return m_; }
  // Takes the next unit of the text; the number of pattern units matched
  // after it (Length() when the pattern is complete).
  int32_t Feed(Unit c) {
    while (k_ > 0 && c != p_[size_t(k_)]) k_ = f_[size_t(k_)];
    return k_++;
  }
  int32_t Matched() const { return k_ - 1; }

 private:
  int32_t m_;
  std::vector<Unit> p_;    // the pattern, counted from 1
  std::vector<int32_t> f_;  // failure links, counted from 1
  int32_t k_ = 1;           // the pattern position the next unit is tested against
};

}  // namespace vtq
