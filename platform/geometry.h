#pragma once
// Small geometry types of the editor model: a point and a rectangle in pixels.
// A rectangle holds its left and top edges and stops before its right and
// bottom ones.
#include <algorithm>
#include <cstdint>

namespace vtq {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  bool Contains(const TPoint& P) const { return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom; }
  // The common part of two rectangles; empty (all zero) when they do not meet.
  TRect Intersect(const TRect& R) const {
    TRect I{std::max(Left, R.Left), std::max(Top, R.Top), std::min(Right, R.Right), std::min(Bottom, R.Bottom)};
    return I.IsEmpty() ? TRect{} : I;
  }
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace vtq
