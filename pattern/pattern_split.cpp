#include "pattern/pattern_split.h"

#include <algorithm>

#include "pattern/pattern_replace.h"

namespace vtq {

namespace {

// An unbounded limit. Limits are held in 64 bits so that the absolute value
// of the most negative limit and "limit - 1" never overflow.
constexpr int64_t kUnbounded = 2147483647;

// What a split limit asks for. Kind selects the switches that come one per
// kind of limit (0 none, 1 positive, 2 zero, 3 negative); Allowance is the
// number of items allowed, unbounded when the limit sets none.
struct TSplitLimit {
  enum TOutcome : uint8_t { loSplit, loWholeRange, loNothing };
  TOutcome Outcome = loSplit;
  int64_t Allowance = kUnbounded;
  unsigned Kind = 0;
};

TSplitLimit ReadSplitLimit(TSplitFlavorFlags flags, int32_t Limit) {
  auto bit = [&](unsigned b) { return SplitFlagSet(flags, b); };
  TSplitLimit r;
  if (Limit == kSplitNoLimit) return r;
  if (Limit > 0) {
    r.Kind = 1;
    if (Limit == 1 && bit(sfMaxPieces)) r.Outcome = TSplitLimit::loWholeRange;
    r.Allowance = Limit;
  } else if (Limit == 0) {
    r.Kind = 2;
    if (!bit(sfZeroUnbounded)) r.Outcome = bit(sfMaxPiecesDropRest) ? TSplitLimit::loNothing : TSplitLimit::loWholeRange;
  } else {
    r.Kind = 3;
    if (Limit == -1 ? !bit(sfMinusOneUnbounded) : !bit(sfNegativeUnbounded)) {
      if (!bit(sfNegativeAbsolute)) r.Outcome = TSplitLimit::loWholeRange;
      r.Allowance = -int64_t{Limit};
    }
  }
  return r;
}

}  // namespace

int64_t TPatternMatcherSplitter::ItemCount() const {
  return int64_t{PieceCount} + GroupCount + PendingEmptyPieces + PendingEmptyGroups + PendingUnsetGroups;
}

bool TPatternMatcherSplitter::IsValidLimit(int32_t Limit) const {
  auto bit = [&](unsigned b) { return SplitFlagSet(SplitFlags, b); };
  if (Limit == kSplitNoLimit) return bit(sfNoLimit);
  const bool negativeAllowed = bit(sfNegativeUnbounded) || bit(sfNegativeAbsolute) || bit(sfMinusOneAllowed);
  if (Limit == -1) return bit(sfMinusOneUnbounded) || negativeAllowed;
  const bool counted = bit(sfMaxPieces) || bit(sfMaxSplits) || bit(sfMaxPiecesDropRest);
  if (Limit < 0) return counted && negativeAllowed;
  return counted;
}

bool TPatternMatcherSplitter::Split(const TSplitPieceEvent& Piece, const TSplitPieceEvent& Group,
                                    const TSplitFlushEvent& Flush, int32_t StartOffset, int32_t EndOffset,
                                    int32_t Limit, bool WithGroups, bool WithEmpty) {
  auto bit = [&](unsigned b) { return SplitFlagSet(SplitFlags, b); };
  TKVEditorData* data = SplitData;
  PieceCount = 0;
  GroupCount = 0;
  PendingEmptyPieces = 0;
  PendingEmptyGroups = 0;
  PendingUnsetGroups = 0;
  if (data == nullptr || !Pattern) return true;
  Pattern->AllowEmptyAfterMatch = bit(sfAllowEmptyAfterMatch);
  const int32_t start = std::clamp(StartOffset, 0, data->Size);
  const int32_t end = std::clamp(EndOffset, start, data->Size);
  PieceStart = data->PosAt(start);
  auto piece = [&](const PosKVEdit& from, int32_t to) {
    if (Piece) Piece(from, to);
  };
  auto wholeRange = [&] {
    piece(PieceStart, end);
    return true;
  };

  const TSplitLimit read = ReadSplitLimit(SplitFlags, Limit);
  if (read.Outcome == TSplitLimit::loNothing) return true;
  if (read.Outcome == TSplitLimit::loWholeRange) return wholeRange();
  const int64_t allowance = read.Allowance;
  const unsigned kind = read.Kind;

  const bool takeGroups =
      (bit(sfGroups) || bit(sfLastGroupOnly)) && (bit(sfGroupsCallerChooses) ? WithGroups : true);
  const bool takeEmpty = bit(sfEmptyStrings) && (bit(sfEmptyCallerChooses) ? WithEmpty : true);
  const bool keepTrailingPiece = takeEmpty && bit(sfKeepTrailingPiece + kind);
  const bool emptyAtEnd = takeEmpty && bit(sfZeroLengthAtEnd + kind);
  const bool keepTrailingEmptyGroups = takeEmpty && bit(sfKeepTrailingEmptyGroups + kind);
  const bool keepTrailingUnsetGroups = takeEmpty && bit(sfKeepTrailingUnsetGroups + kind);
  const bool countsAll = bit(sfLimitCountsAll) || bit(sfLimitCountsAllEach);

  auto flush = [&] {
    if (takeEmpty && Flush) Flush();
  };
  auto finish = [&] {
    if (!takeEmpty) return;
    if (!keepTrailingEmptyGroups) PendingEmptyGroups = 0;
    if (!keepTrailingUnsetGroups) PendingUnsetGroups = 0;
    if (Flush) Flush();
  };
  // Finishing when the limit is reached: a pending empty piece survives only
  // as a trailing piece may.
  auto finishAtLimit = [&] {
    if (takeEmpty && !keepTrailingPiece) PendingEmptyPieces = 0;
    finish();
    return true;
  };

  if (!FindFrom(start, end, data, true)) {
    if (Status != pmsNone) return false;
    if (end > 0) piece(PieceStart, end);
    return true;
  }

  bool more = true;
  while (more) {
    const int32_t ms = MatchStart.Offset;
    const int32_t me = MatchEnd.Offset;
    bool used = true;
    if (ms >= me) {
      used = bit(sfZeroLengthSplits) && (ms > 0 || (takeEmpty && bit(sfZeroLengthAtStart))) &&
             (ms < end || emptyAtEnd) && (ms > PieceStart.Offset || takeEmpty);
      if (!used && bit(sfZeroLengthStops)) {
        Status = pmsZeroLengthMatch;
        return false;
      }
    }
    if (used) {
      // The piece before the match.
      if (ms > PieceStart.Offset) {
        flush();
        piece(PieceStart, ms);
        ++PieceCount;
      } else if (takeEmpty && (bit(sfEmptyPieceFirst) || PieceCount + GroupCount > 0)) {
        ++PendingEmptyPieces;
      }
      if (countsAll && ItemCount() >= allowance) {
        if (!takeEmpty) return true;
        return finishAtLimit();
      }

      // The groups of the match.
      if (takeGroups) {
        TPatternGroup* g0 = Pattern->Groups;
        TPatternGroup* first = g0 ? g0->Next : nullptr;
        TPatternGroup* only = nullptr;
        if (bit(sfLastGroupOnly)) {
          for (TPatternGroup* g = first; g != nullptr; g = g->Next)
            if (g->Participated()) only = g;
          first = only;
        }
        for (TPatternGroup* g = first; g != nullptr; g = only ? nullptr : g->Next) {
          const bool took = g->CaptureCount > 0 &&
                            g->Captures[static_cast<size_t>(g->CaptureCount - 1)].Stop.Offset >= 0;
          if (!took) {
            if (bit(sfStopAtUnsetGroup)) break;
            if (takeEmpty && bit(sfUnsetGroups) && (bit(sfUnsetGroupFirst) || PieceCount + GroupCount > 0))
              ++PendingUnsetGroups;
          } else {
            const auto& c = g->Captures[static_cast<size_t>(g->CaptureCount - 1)];
            const int32_t a = std::min(c.Start.Offset, c.Stop.Offset);
            const int32_t b = std::max(c.Start.Offset, c.Stop.Offset);
            if (a < b) {
              flush();
              if (Group) Group(c.Start.Offset <= c.Stop.Offset ? c.Start : c.Stop, b);
              ++GroupCount;
            } else if (takeEmpty && bit(sfEmptyGroups) && (bit(sfEmptyGroupFirst) || PieceCount + GroupCount > 0)) {
              ++PendingEmptyGroups;
            }
          }
          if ((countsAll && ItemCount() >= allowance) || bit(sfLastGroupOnly)) break;
        }
        if (bit(sfLimitCountsAll) && ItemCount() >= allowance) {
          flush();
          return true;
        }
      }

      if (bit(sfMaxPiecesDropRest) && !countsAll && int64_t{PieceCount} + PendingEmptyPieces >= allowance)
        return finishAtLimit();
      PieceStart = MatchEnd;
    }
    if (bit(sfMaxSplits) && int64_t{PieceCount} + PendingEmptyPieces >= allowance) break;
    more = (!bit(sfMaxPieces) || int64_t{PieceCount} + PendingEmptyPieces < allowance - 1) && FindNext();
  }

  // A search cut short leaves the rest of the range unsplit: it is not handed
  // out as the last piece.
  if (Status != pmsNone) return false;

  if (PieceStart.Offset < end) {
    flush();
    piece(PieceStart, end);
  } else if (takeEmpty) {
    if (keepTrailingPiece)
      ++PendingEmptyPieces;
    else
      PendingEmptyPieces = 0;
    finish();
  }
  return true;
}

TPatternMatcherReplacerSplitter::~TPatternMatcherReplacerSplitter() = default;

std::u16string TPatternMatcherReplacerSplitter::ReplacementText() {
  return vtq::ReplacementText(*this, Replacement.get());
}

void TPatternMatcherReplacerSplitter::InsertReplacement(TKVEditorData* Buffer, PosKVEdit& Cursor) {
  vtq::InsertReplacement(*this, Replacement.get(), Buffer, Cursor);
}

TSplitItems SplitToStrings(TPatternMatcherSplitter& Splitter, TKVEditorData* Data, int32_t StartOffset,
                           int32_t EndOffset, int32_t Limit, bool WithGroups, bool WithEmpty) {
  TSplitItems out;
  Splitter.SplitData = Data;
  if (!Splitter.IsValidLimit(Limit)) {
    Splitter.Status = pmsInvalidSplitLimit;
    out.Complete = false;
    return out;
  }
  auto text = [&](const PosKVEdit& from, int32_t to) { out.Items.push_back(Data->ReadText(from, to)); };
  auto flush = [&] {
    const int64_t empties =
        int64_t{Splitter.PendingEmptyPieces} + Splitter.PendingEmptyGroups + Splitter.PendingUnsetGroups;
    for (int64_t i = 0; i < empties; ++i) out.Items.emplace_back();
    Splitter.PieceCount += Splitter.PendingEmptyPieces;
    Splitter.GroupCount += Splitter.PendingEmptyGroups + Splitter.PendingUnsetGroups;
    Splitter.PendingEmptyPieces = Splitter.PendingEmptyGroups = Splitter.PendingUnsetGroups = 0;
  };
  out.Complete = Splitter.Split(text, text, flush, StartOffset, EndOffset, Limit, WithGroups, WithEmpty);
  return out;
}

}  // namespace vtq
