#pragma once
// The folding points of the folding editor: nested ranges of paragraphs,
// each of which can be folded so that only its first displayed line stays
// visible, kept in two chains over the same points:
//   FoldingByStart  by FirstPara ascending;
//   FoldingByEnd    by LastPara descending, then FirstPara ascending.
// Invariants, kept by every operation here:
//   1. two ranges are nested or disjoint, never partly overlapping;
//   2. no two points share a FirstPara (nested ones may share a LastPara);
//   3. no range ends on the FirstPara of a later range;
//   4. Level is the number of enclosing ranges (a range starting on the last
//      paragraph of another counts as enclosed by it), 0 to 63; a point that
//      would get level 64 is discarded.
// Every read and write of the chains happens under FoldingLock, which the
// indentation thread also takes when it replaces points.
//
// Ownership: the points belong to the TFoldingPoints that holds the chains;
// the chains link them raw.
#include <cstdint>
#include <functional>
#include <mutex>

#include "editor/core/text_folding.h"
#include "editor/text/edit_text.h"
#include "platform/threads.h"

namespace vtq {

class TFoldingPoint {
 public:
  // Links the point into the start chain right after AfterByStart and into
  // the end chain right after AfterByEnd, when given; linking at the head of
  // a chain is the caller's work.
  TFoldingPoint(int32_t AFirstPara, int32_t ALastPara, int32_t ALevel, bool AFolded, TFoldingPoint* AfterByStart,
                TFoldingPoint* AfterByEnd);

  int32_t FirstPara;
  int32_t LastPara;
  bool Folded;
  int32_t Level;  // -1 while a new point waits for UpdateFoldingLevels
  TFoldingPoint* NextByStart = nullptr;
  TFoldingPoint* NextByEnd = nullptr;
};

// What a deletion test answers for a point.
enum TDeleteFoldingVerdict : uint8_t {
  dfKeep,
  dfDelete,
  dfStop,  // this and every later point of the chain stay
};
using TDeleteFoldingTest = std::function<TDeleteFoldingVerdict(const TFoldingPoint&)>;

class TFoldingPoints {
 public:
  static constexpr int32_t kMaxLevels = 64;

  TFoldingPoints() = default;
  ~TFoldingPoints();
  TFoldingPoints(const TFoldingPoints&) = delete;
  TFoldingPoints& operator=(const TFoldingPoints&) = delete;

  TFoldingPoint* FoldingByStart = nullptr;
  TFoldingPoint* FoldingByEnd = nullptr;
  mutable TCriticalSection FoldingLock;

  // Adds the ranges of Paras, shifted by the paragraph Base, to the folding:
  // a range with the header of an existing point gives that point its end
  // (and folds it when the entry is folded; an entry never unfolds); other
  // ranges are clipped to nest in the existing points. True when the points
  // changed (the levels are renumbered then).
  bool ApplyFoldingParas(const TTextFoldingParas& Paras, int32_t Base);
  // Renumbers Level along FoldingByStart, discarding points nested deeper
  // than 63.
  void UpdateFoldingLevels();
  // Removes every point whose Folded equals the argument; renumbers levels.
  void RemoveFoldingPoints(bool Folded);
  void ClearFolding();
  // The points lying entirely in paragraphs P0 .. P1, relative to P0.
  TTextFoldingParas CopyFoldingParas(int32_t P0, int32_t P1) const;
  bool Empty() const { return FoldingByStart == nullptr; }

  // ---- following the text's paragraphs ----
  // Removes the points both tests select (walking FoldingByStart with the
  // first, FoldingByEnd with the second); answers the FirstPara of the first
  // point removed, -1 when none was. Levels are renumbered.
  int32_t DeleteFoldingPoints(const TDeleteFoldingTest& ByStart, const TDeleteFoldingTest& ByEnd);
  // Points ending at or after First: LastPara += Delta, and FirstPara too
  // when it is at or after First.
  void ShiftFoldingPoints(int32_t First, int32_t Delta);
  // Count paragraphs were inserted at First.
  void InsertFoldingParas(int32_t First, int32_t Count);
  // Count paragraphs from First were deleted: points with a header or last
  // paragraph among them go, the others move. Answers the FirstPara of the
  // first point removed, -1 when none was.
  int32_t DeleteFoldingParas(int32_t First, int32_t Count);
  // A bulk change replaced OldCount paragraphs from First by NewCount: every
  // point touching the replaced ones goes, enclosing points included.
  void ReplaceFoldingParas(int32_t First, int32_t OldCount, int32_t NewCount);

 private:
  // Level = nesting depth along FoldingByStart (a point that finds 64
  // enclosing points keeps level 63).
  void RenumberLevels();
  // Unlinks P from the end chain (a walk from its head).
  void UnlinkByEnd(TFoldingPoint* P);
  // Unlinks P from both chains; answers its predecessor in the start chain.
  TFoldingPoint* RemovePoint(TFoldingPoint* P);
  // Links P into the end chain right after Before (at the head for nil).
  void LinkByEnd(TFoldingPoint* P, TFoldingPoint* Before);
};

// Folding ranges in byte offsets turned into paragraph ranges over a
// paragraph index (Count entries of Breaks, the last one the end of what has
// been counted): each from the paragraph holding StartOffset to the last
// paragraph starting before StopOffset; ranges outside 0 < Start < Stop <=
// TextSize are left out, and so are one-paragraph ranges and a range with
// the header of the one before it. Ranges that end beyond the counted part
// are appended to Pending, PendingMinStop keeping their smallest stop.
TTextFoldingParas FoldingCharsToParas(const TKVEditorLineBreakArray& Breaks, int32_t Count, int32_t TextSize,
                                      const TTextFoldingChars& Ranges, TTextFoldingChars& Pending,
                                      int32_t& PendingMinStop);
TTextFoldingParas FoldingCharsToParas(const TLineIndex& Breaks, int32_t Count, int32_t TextSize,
                                      const TTextFoldingChars& Ranges, TTextFoldingChars& Pending,
                                      int32_t& PendingMinStop);

}  // namespace vtq
