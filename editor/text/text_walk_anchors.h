#pragma once
// Remembered points of the walk along long displayed lines, so that a caret
// rectangle, a column or a hit near the end of a line of megabytes starts
// from the nearest point before it instead of the line's start.
//
// A point is the walk's state between two characters: the offset of the next
// one, the column and x reached and the tab-stop index. Points are kept per
// line start (with the indent the walk started from and a fingerprint of
// every setting the walk reads); a walk records a point each kSpacing bytes
// past the last one it knows. An edit keeps the points well before it and
// moves the lines after it; anything else that changes widths drops them.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace vtq {

// Whether the walk along a line may read its blocks of bytes with AVX2 where
// the processor has it (tests turn it off to compare the two ways).
inline bool WalkUsesAvx2 = true;

struct TWalkAnchor {
  int32_t Offset = 0, Column = 0, X = 0, StopIndex = 0;
};

struct TWalkAnchorKey {
  int32_t Start = 0;  // the displayed line's first offset
  int32_t IndentColumns = 0, IndentPixels = 0;
  uint64_t Fingerprint = 0;  // the settings and style runs the walk reads
  bool operator==(const TWalkAnchorKey&) const = default;
};

class TWalkAnchors {
 public:
  // Bytes between two recorded points.
  static constexpr int32_t kSpacing = 2048;
  // Bytes before an edit whose points an edit drops: the decoding of a
  // character and the marks after it look this far at most.
  static constexpr int32_t kEditMargin = 64;
  // Lines remembered at once.
  static constexpr size_t kLines = 4;

  // The last point of the line that satisfies Pred (a predicate that holds
  // for a prefix of the points: offset, column or x below a target) and lies
  // before End; nullptr when none does.
  template <class TPred>
  const TWalkAnchor* Find(const TWalkAnchorKey& Key, int32_t End, TPred Pred) {
    TLine* line = Lookup(Key, false);
    if (!line) return nullptr;
    const auto& a = line->Points;
    auto it = std::partition_point(a.begin(), a.end(),
                                   [&](const TWalkAnchor& P) { return P.Offset < End && Pred(P); });
    return it == a.begin() ? nullptr : &*(it - 1);
  }

  // Where a walk of the line should record its next point.
  int32_t NextRecord(const TWalkAnchorKey& Key) {
    TLine* line = Lookup(Key, false);
    return line && !line->Points.empty() ? line->Points.back().Offset + kSpacing : Key.Start + kSpacing;
  }

  // Records a point of a walk of the line (points come in increasing order;
  // one at or before the last known point is ignored).
  void Record(const TWalkAnchorKey& Key, const TWalkAnchor& Point) {
    TLine* line = Lookup(Key, true);
    if (!line->Points.empty() && Point.Offset <= line->Points.back().Offset) return;
    line->Points.push_back(Point);
  }

  // The text changed: [Offset, Offset + Removed) became Inserted bytes.
  void Changed(int32_t Offset, int32_t Removed, int32_t Inserted) {
    const int32_t delta = Inserted - Removed;
    for (auto it = lines_.begin(); it != lines_.end();) {
      TLine& l = *it;
      if (Offset + Removed <= l.Key.Start) {
        // The whole line moves with the text after the change.
        l.Key.Start += delta;
        for (TWalkAnchor& p : l.Points) p.Offset += delta;
        ++it;
        continue;
      }
      if (Offset - kEditMargin <= l.Key.Start) {
        it = lines_.erase(it);
        continue;
      }
      const int32_t keep = Offset - kEditMargin;
      l.Points.erase(std::partition_point(l.Points.begin(), l.Points.end(),
                                          [&](const TWalkAnchor& P) { return P.Offset < keep; }),
                     l.Points.end());
      ++it;
    }
  }

  // The widths changed from Offset on (a style run, for instance).
  void ChangedFrom(int32_t Offset) { Changed(Offset, 0, 0); }

  void Clear() { lines_.clear(); }

  size_t PointCount() const {
    size_t n = 0;
    for (const TLine& l : lines_) n += l.Points.size();
    return n;
  }

  // The points of a line (tests).
  const std::vector<TWalkAnchor>* PointsOf(const TWalkAnchorKey& Key) {
    TLine* line = Lookup(Key, false);
    return line ? &line->Points : nullptr;
  }

 private:
  struct TLine {
    TWalkAnchorKey Key;
    std::vector<TWalkAnchor> Points;
  };

  TLine* Lookup(const TWalkAnchorKey& Key, bool Create) {
    for (auto it = lines_.begin(); it != lines_.end(); ++it) {
      if (!(it->Key == Key)) continue;
      if (it != lines_.begin()) std::rotate(lines_.begin(), it, it + 1);  // most recent first
      return &lines_.front();
    }
    if (!Create) return nullptr;
    // A line of the same start with other settings is stale.
    lines_.erase(std::remove_if(lines_.begin(), lines_.end(), [&](const TLine& L) { return L.Key.Start == Key.Start; }),
                 lines_.end());
    if (lines_.size() >= kLines) lines_.pop_back();
    lines_.insert(lines_.begin(), TLine{Key, {}});
    return &lines_.front();
  }

  std::vector<TLine> lines_;
};

}  // namespace vtq
