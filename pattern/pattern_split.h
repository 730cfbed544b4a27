#pragma once
// Splitting: TPatternMatcherSplitter splits a range of a text buffer at the
// matches of its pattern and hands the pieces, and optionally the captured
// groups of each match, to its caller through three callbacks. What a split
// produces differs between programming languages (what a limit counts, what a
// zero or negative limit means, whether empty strings, groups and
// non-participating groups appear, whether trailing empty strings survive);
// the split flavor's flags (SplitFlags, pattern/split_flavors.h) reproduce
// each language's behaviour.
//
// Empty items are counted in three pending counters and handed out only by
// the flush callback, which the splitter calls before every non-empty item
// and at the end; so trailing empty items can be dropped. The flush callback
// turns each pending count into that many empty items and sets the counters
// back to 0; it keeps the sum of the five counters equal to the number of
// items handed out by adding the empty pieces to PieceCount and the empty
// groups to GroupCount.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "pattern/pattern_matcher.h"
#include "pattern/replacement.h"
#include "pattern/split_flavors.h"

namespace vtq {

// The limit value that means "no limit".
inline constexpr int32_t kSplitNoLimit = -2147483647;

// Hands out the text of SplitData from the cursor to the stop offset.
using TSplitPieceEvent = std::function<void(const PosKVEdit& Start, int32_t Stop)>;
// Hands out the pending empty items.
using TSplitFlushEvent = std::function<void()>;

class TPatternMatcherSplitter : public TPatternMatcher {
 public:
  using TPatternMatcher::TPatternMatcher;

  TKVEditorData* SplitData = nullptr;  // not owned; set before a split
  // Kept for the caller's callbacks; the splitter does not use them.
  void* CallerData1 = nullptr;
  void* CallerData2 = nullptr;
  PosKVEdit PieceStart;
  int32_t PieceCount = 0;
  int32_t GroupCount = 0;
  int32_t PendingEmptyPieces = 0;
  int32_t PendingEmptyGroups = 0;
  int32_t PendingUnsetGroups = 0;
  TSplitFlavorFlags SplitFlags = 0;

  // Whether SplitFlags allow the limit. A caller that gets false does not
  // split and sets Status to pmsInvalidSplitLimit.
  bool IsValidLimit(int32_t Limit) const;

  // Splits SplitData between the offsets (clipped to the buffer). Limit is
  // kSplitNoLimit for none. True when the split ran to its end; false when it
  // stopped on a status (Status tells why: a refused zero-length match, a
  // search cut short by the step limit or an abort): the range after the
  // last item handed out is then not handed out as if it were complete.
  bool Split(const TSplitPieceEvent& Piece, const TSplitPieceEvent& Group, const TSplitFlushEvent& Flush,
             int32_t StartOffset, int32_t EndOffset, int32_t Limit, bool WithGroups, bool WithEmpty);

  // The number of items so far: the sum of the five counters.
  int64_t ItemCount() const;

 private:
  // One split's callbacks, and what the flags ask of it for the kind of its
  // limit (Allowance: the number of items allowed).
  struct TSplitRun {
    const TSplitPieceEvent& Piece;
    const TSplitPieceEvent& Group;
    const TSplitFlushEvent& Flush;
    int64_t Allowance = 0;
    bool TakeGroups = false;
    bool TakeEmpty = false;
    bool KeepTrailingPiece = false;
    bool EmptyAtEnd = false;
    bool KeepTrailingEmptyGroups = false;
    bool KeepTrailingUnsetGroups = false;
    bool CountsAll = false;
  };
  // Hands out the pending empty items (when empty items are taken).
  void FlushPending(const TSplitRun& R);
  // The end of a split: trailing empty and unset groups dropped unless the
  // rules keep them, the rest flushed.
  void FinishPending(const TSplitRun& R);
  // The end at a reached limit: a pending empty piece survives only as a
  // trailing piece may. Always true.
  bool FinishAtLimit(const TSplitRun& R);
  // Hands out what the current match splits off: the piece before it and its
  // groups. True when the split ends there, at its limit.
  bool EmitMatch(const TSplitRun& R);
  // Hands out the groups of the current match (all, or the last that took
  // part). True when the limit that counts every item is reached.
  bool EmitGroups(const TSplitRun& R);
};

// A splitter with a replacement of its own (owned), for a combined
// replace-and-split view.
class TPatternMatcherReplacerSplitter : public TPatternMatcherSplitter {
 public:
  using TPatternMatcherSplitter::TPatternMatcherSplitter;
  ~TPatternMatcherReplacerSplitter() override;

  std::unique_ptr<TPatternReplacement> Replacement;

  std::u16string ReplacementText();
  void InsertReplacement(TKVEditorData* Buffer, PosKVEdit& Cursor);
};

// The items of a split as strings, in order, with the pending empty items
// flushed as empty strings. Nothing is reserved from the limit.
struct TSplitItems {
  std::vector<std::u16string> Items;
  bool Complete = true;  // false when the split stopped on a status
};

// Splits Data[StartOffset, EndOffset) with the splitter's pattern and flags
// (SplitData is set to Data). An invalid limit gives no items and sets Status
// to pmsInvalidSplitLimit.
TSplitItems SplitToStrings(TPatternMatcherSplitter& Splitter, TKVEditorData* Data, int32_t StartOffset,
                           int32_t EndOffset, int32_t Limit, bool WithGroups, bool WithEmpty);

}  // namespace vtq
