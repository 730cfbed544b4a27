#pragma once
// A small set of values of an enumeration (or of small integers), as a fixed
// bit-set: Set<TFoo> holds members 0..N-1. Operators follow set algebra:
// + union, - difference, * intersection.
#include <bitset>
#include <cstddef>
#include <initializer_list>

namespace vtq {

template <typename E, size_t N = 256>
class Set {
 public:
  constexpr Set() = default;
  Set(std::initializer_list<E> items) {
    for (E e : items) Include(e);
  }
  static Set Range(E first, E last) {
    Set s;
    for (size_t i = static_cast<size_t>(first); i <= static_cast<size_t>(last); ++i) s.bits_.set(i);
    return s;
  }

  bool Contains(E e) const {
    const size_t i = static_cast<size_t>(e);
    return i < N && bits_.test(i);
  }
  Set& Include(E e) {
    const size_t i = static_cast<size_t>(e);
    if (i < N) bits_.set(i);
    return *this;
  }
  Set& Exclude(E e) {
    const size_t i = static_cast<size_t>(e);
    if (i < N) bits_.reset(i);
    return *this;
  }
  bool Empty() const { return bits_.none(); }
  size_t Count() const { return bits_.count(); }
  void Clear() { bits_.reset(); }

  Set operator+(const Set& o) const { Set s; s.bits_ = bits_ | o.bits_; return s; }
  Set operator-(const Set& o) const { Set s; s.bits_ = bits_ & ~o.bits_; return s; }
  Set operator*(const Set& o) const { Set s; s.bits_ = bits_ & o.bits_; return s; }
  Set& operator+=(const Set& o) { bits_ |= o.bits_; return *this; }
  Set& operator-=(const Set& o) { bits_ &= ~o.bits_; return *this; }
  Set& operator*=(const Set& o) { bits_ &= o.bits_; return *this; }
  bool operator==(const Set& o) const { return bits_ == o.bits_; }
  // True when every member of this set is in o.
  bool SubsetOf(const Set& o) const { return (bits_ & ~o.bits_).none(); }

  template <typename F>
  void ForEach(F f) const {
    for (size_t i = 0; i < N; ++i)
      if (bits_.test(i)) f(static_cast<E>(i));
  }

 private:
  std::bitset<N> bits_;
};

}  // namespace vtq
