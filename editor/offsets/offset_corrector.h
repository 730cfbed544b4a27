#pragma once
// Carrying offsets across edits. TOffsetCorrector records text changes, each
// an offset and a length difference, and maps offsets between the text
// before the changes and the text after them. It never looks at text:
// offsets are plain integers in whatever unit the caller counts.
//
// Changes come either in any order (the edits of a user, no segments) or in
// segments: runs of changes made in one pass from the start of a text to its
// end, positions ascending, each already counting the earlier changes of the
// run; segment k + 1 was made on the text segment k produced. A caller calls
// StartSegment before each pass and once more after the last one, which
// closes the last segment with a boundary at the change count.
//
// The two mappers map long ascending series of offsets through all segments
// with one moving cursor per segment, so a whole series costs one pass over
// the changes. They read the corrector at every call and must not outlive it;
// changes added after their Reset are not seen until the next Reset.
//
// No locking: a corrector and its mappers serve one thread at a time.
//
// Kept free of Qt and of the editors: the file search uses it too.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vtq {

struct TOffsetCorrectorChange {
  int32_t Position = 0;  // in the text as it was when the change was made
  int32_t Delta = 0;     // > 0 inserted at Position, < 0 removed from Position on
};

class TOffsetCorrectorMultiLinear;
class TOffsetCorrectorMultiLinearToAfter;
class TOffsetCorrectorMultiLinearToBefore;

class TOffsetCorrector {
 public:
  // Growth steps of the two arrays.
  static constexpr int32_t kChangeGrowth = 4096;
  static constexpr int32_t kSegmentGrowth = 256;

  void AddChange(int32_t Position, int32_t Delta);
  // The replacement of OldLength units at Position by NewLength units: the
  // common front counts as unchanged, only the tail is inserted or removed.
  void AddReplacement(int32_t Position, int32_t OldLength, int32_t NewLength);
  void StartSegment();
  // Drops the changes from NewCount on, and the segments that start after it.
  // A count beyond the changes in use drops nothing.
  void Truncate(int32_t NewCount);
  // Forgets the changes and segments; the arrays keep their memory, the
  // cursor is not touched.
  void Clear();

  // An offset of the text after changes StartIndex .. EndIndex - 1 mapped back
  // to the text before them.
  int32_t AfterToBefore(int32_t Offset, int32_t EndIndex, int32_t StartIndex) const;
  // An offset of the text before changes FromIndex .. ToIndex - 1 mapped to
  // the text after them.
  int32_t BeforeToAfterRange(int32_t Offset, int32_t FromIndex, int32_t ToIndex) const;

  // Starts an ascending series over the newest segment.
  void ResetCursor();
  // The next offset of the series, mapped over the newest segment.
  int32_t BeforeToAfter(int32_t Offset);
  // The same mapping without moving the cursor, for an offset that may lie
  // before the next one of the series.
  int32_t PeekBeforeToAfter(int32_t Offset) const;

  int32_t ChangeCount() const { return change_count_; }
  int32_t ChangeCapacity() const { return int32_t(changes_.size()); }
  const TOffsetCorrectorChange& Change(int32_t Index) const { return changes_[size_t(Index)]; }
  int32_t SegmentCount() const { return segment_count_; }
  int32_t Segment(int32_t Index) const { return segments_[size_t(Index)]; }
  int32_t SegmentCapacity() const { return int32_t(segments_.size()); }
  int32_t LastSegmentStart() const { return last_segment_start_; }
  int32_t Cursor() const { return cursor_; }
  int32_t CursorDelta() const { return cursor_delta_; }

  // One change applied to one offset, forwards and backwards.
  static int32_t StepForward(int32_t Offset, const TOffsetCorrectorChange& C);
  static int32_t StepBackward(int32_t Offset, const TOffsetCorrectorChange& C);

 private:
  friend class TOffsetCorrectorMultiLinear;
  friend class TOffsetCorrectorMultiLinearToAfter;
  friend class TOffsetCorrectorMultiLinearToBefore;

  std::vector<TOffsetCorrectorChange> changes_;
  int32_t change_count_ = 0;
  std::vector<int32_t> segments_;
  int32_t segment_count_ = 0;
  int32_t last_segment_start_ = 0;
  int32_t cursor_ = 0;
  int32_t cursor_delta_ = 0;
};

// The per-segment cursors both mappers keep.
class TOffsetCorrectorMultiLinear {
 public:
  explicit TOffsetCorrectorMultiLinear(const TOffsetCorrector* Corrector) : Corrector(Corrector) {}

  const TOffsetCorrector* const Corrector;  // not owned
  int32_t ListCount = 0;
  std::vector<int32_t> ListStarts;  // first change of each segment not yet passed
  std::vector<int32_t> ListStops;   // just after each segment's last change
  std::vector<int32_t> ListDeltas;  // summed deltas of the changes passed so far

 protected:
  // One list per closed segment of the corrector as it is now.
  void LoadSegments();
};

// Maps offsets of the text before all segments to the text after them.
class TOffsetCorrectorMultiLinearToAfter : public TOffsetCorrectorMultiLinear {
 public:
  explicit TOffsetCorrectorMultiLinearToAfter(TOffsetCorrector* Corrector);
  // Starts a new series; a newest segment still open is mapped too, and the
  // corrector is left as it was.
  void Reset();
  // The next offset of an ascending series.
  int32_t Correct(int32_t Offset);
  // The same mapping without advancing any cursor.
  int32_t Peek(int32_t Offset) const;

 private:
  TOffsetCorrector* const corrector_;
};

// Maps offsets of the final text back through all segments. The caller must
// have closed the last segment with StartSegment.
class TOffsetCorrectorMultiLinearToBefore : public TOffsetCorrectorMultiLinear {
 public:
  explicit TOffsetCorrectorMultiLinearToBefore(const TOffsetCorrector* Corrector);
  void Reset();
  // The next offset of an ascending series.
  int32_t Correct(int32_t Offset);
};

}  // namespace vtq
