/*
 * Cuts a range of a buffer at the matches of a pattern and hands out the text between them, and
 * captured groups when asked, through callbacks. Split turns the limit into an allowance, then
 * gives usable matches to EmitMatch, which hands out the piece before the match and lets
 * EmitGroups add the groups. Non-empty items go out at once; empty ones are only counted as
 * pending, so that trailing ones can still be dropped. The Flush callback must move the pending
 * counts into PieceCount and GroupCount, as SplitToStrings does. SplitData has to be set before
 * Split is called.
 */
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
    // Caught here because the loop in Split tests the allowance only after a match has been
    // emitted, which would already be one piece too many.
    if (Limit == 1 && bit(sfMaxPieces)) r.Outcome = TSplitLimit::loWholeRange;
    r.Allowance = Limit;
  } else if (Limit == 0) {
    r.Kind = 2;
    if (!bit(sfZeroUnbounded)) r.Outcome = bit(sfMaxPiecesDropRest) ? TSplitLimit::loNothing : TSplitLimit::loWholeRange;
  } else {
    r.Kind = 3;
    // With sfNegativeAbsolute a limit of -3 allows 3 items; without it the range comes back whole.
    // When the unbounded switch applies, Allowance keeps its default.
    if (Limit == -1 ? !bit(sfMinusOneUnbounded) : !bit(sfNegativeUnbounded)) {
      if (!bit(sfNegativeAbsolute)) r.Outcome = TSplitLimit::loWholeRange;
      r.Allowance = -int64_t{Limit};
    }
  }
  return r;
}

}  // namespace

// Pending empties count too, so a limit sees them before they are flushed; a flush that moves them
// into the other counters leaves the sum unchanged.
int64_t TPatternMatcherSplitter::ItemCount() const {
  return int64_t{PieceCount} + GroupCount + PendingEmptyPieces + PendingEmptyGroups + PendingUnsetGroups;
}

bool TPatternMatcherSplitter::IsValidLimit(int32_t Limit) const {
  auto bit = [&](unsigned b) { return SplitFlagSet(SplitFlags, b); };
  if (Limit == kSplitNoLimit) return bit(sfNoLimit);
  const bool negativeAllowed = bit(sfNegativeUnbounded) || bit(sfNegativeAbsolute) || bit(sfMinusOneAllowed);
  // -1 is accepted on its own switches, while other negative limits also need one of the counting
  // modes.
  if (Limit == -1) return bit(sfMinusOneUnbounded) || negativeAllowed;
  const bool counted = bit(sfMaxPieces) || bit(sfMaxSplits) || bit(sfMaxPiecesDropRest);
  if (Limit < 0) return counted && negativeAllowed;
  return counted;
}

void TPatternMatcherSplitter::FlushPending(const TSplitRun& R) {
  if (R.TakeEmpty && R.Flush) R.Flush();
}

// Ends the pending run when no non-empty item follows: empty and unset groups survive only with
// their keep switches. Pending pieces must be settled by the caller beforehand.
void TPatternMatcherSplitter::FinishPending(const TSplitRun& R) {
  if (!R.TakeEmpty) return;
  if (!R.KeepTrailingEmptyGroups) PendingEmptyGroups = 0;
  if (!R.KeepTrailingUnsetGroups) PendingUnsetGroups = 0;
  if (R.Flush) R.Flush();
}

bool TPatternMatcherSplitter::FinishAtLimit(const TSplitRun& R) {
  if (R.TakeEmpty && !R.KeepTrailingPiece) PendingEmptyPieces = 0;
  FinishPending(R);
  return true;
}

// Returns true when the limit has been reached and the whole split must end.
bool TPatternMatcherSplitter::EmitGroups(const TSplitRun& R) {
  auto bit = [&](unsigned b) { return SplitFlagSet(SplitFlags, b); };
  TPatternGroup* g0 = Pattern->Groups;
  TPatternGroup* first = g0 ? g0->Next : nullptr;
  TPatternGroup* only = nullptr;
  if (bit(sfLastGroupOnly)) {
    for (TPatternGroup* g = first; g != nullptr; g = g->Next)
      if (g->Participated()) only = g;
    first = only;
  }
  // With sfLastGroupOnly the loop runs once, for the last group in the list that took part, or not
  // at all when none did.
  for (TPatternGroup* g = first; g != nullptr; g = only ? nullptr : g->Next) {
    const bool took = g->CaptureCount > 0 && g->Captures[static_cast<size_t>(g->CaptureCount - 1)].Stop.Offset >= 0;
    if (!took) {
      if (bit(sfStopAtUnsetGroup)) break;
      if (R.TakeEmpty && bit(sfUnsetGroups) && (bit(sfUnsetGroupFirst) || PieceCount + GroupCount > 0))
        ++PendingUnsetGroups;
    } else {
      // A capture may have its stop before its start: one running from 9 to 5 is handed out as 5
      // to 9, beginning at the lower position.
      const auto& c = g->Captures[static_cast<size_t>(g->CaptureCount - 1)];
      const int32_t a = std::min(c.Start.Offset, c.Stop.Offset);
      const int32_t b = std::max(c.Start.Offset, c.Stop.Offset);
      if (a < b) {
        FlushPending(R);
        if (R.Group) R.Group(c.Start.Offset <= c.Stop.Offset ? c.Start : c.Stop, b);
        ++GroupCount;
      } else if (R.TakeEmpty && bit(sfEmptyGroups) && (bit(sfEmptyGroupFirst) || PieceCount + GroupCount > 0)) {
        ++PendingEmptyGroups;
      }
    }
    if ((R.CountsAll && ItemCount() >= R.Allowance) || bit(sfLastGroupOnly)) break;
  }
  // Under sfLimitCountsAllEach alone, reaching the allowance ends only this match's groups; the
  // result stays false and the caller goes on.
  return bit(sfLimitCountsAll) && ItemCount() >= R.Allowance;
}

bool TPatternMatcherSplitter::EmitMatch(const TSplitRun& R) {
  auto bit = [&](unsigned b) { return SplitFlagSet(SplitFlags, b); };
  const int32_t ms = MatchStart.Offset;
  // The piece before the match.
  if (ms > PieceStart.Offset) {
    FlushPending(R);
    if (R.Piece) R.Piece(PieceStart, ms);
    ++PieceCount;
  } else if (R.TakeEmpty && (bit(sfEmptyPieceFirst) || PieceCount + GroupCount > 0)) {
    ++PendingEmptyPieces;
  }
  // Tested between the piece and its groups, so a piece that uses up the allowance keeps the
  // groups of the same match out.
  if (R.CountsAll && ItemCount() >= R.Allowance) return R.TakeEmpty ? FinishAtLimit(R) : true;
  // The groups of the match.
  if (R.TakeGroups && EmitGroups(R)) {
    // Pending empties are flushed as they are here, without the trailing-item switches that
    // FinishPending applies.
    FlushPending(R);
    return true;
  }
  // The text after this match is dropped: with an allowance of 2, "a,b,c" split at commas gives
  // "a" and "b", and "c" is not handed out.
  if (bit(sfMaxPiecesDropRest) && !R.CountsAll && int64_t{PieceCount} + PendingEmptyPieces >= R.Allowance)
    return FinishAtLimit(R);
  PieceStart = MatchEnd;
  return false;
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
  // The start is clamped first and then bounds the end, so a reversed range becomes an empty one
  // at the start.
  const int32_t start = std::clamp(StartOffset, 0, data->Size);
  const int32_t end = std::clamp(EndOffset, start, data->Size);
  PieceStart = data->PosAt(start);

  const TSplitLimit read = ReadSplitLimit(SplitFlags, Limit);
  if (read.Outcome == TSplitLimit::loNothing) return true;
  if (read.Outcome == TSplitLimit::loWholeRange) {
    if (Piece) Piece(PieceStart, end);
    return true;
  }
  const unsigned kind = read.Kind;
  TSplitRun r{Piece, Group, Flush};
  r.Allowance = read.Allowance;
  r.TakeGroups = (bit(sfGroups) || bit(sfLastGroupOnly)) && (bit(sfGroupsCallerChooses) ? WithGroups : true);
  r.TakeEmpty = bit(sfEmptyStrings) && (bit(sfEmptyCallerChooses) ? WithEmpty : true);
  // Each of these switches is a run of four consecutive flags indexed by kind 0 to 3, so the flag
  // order must match TSplitLimit::Kind.
  r.KeepTrailingPiece = r.TakeEmpty && bit(sfKeepTrailingPiece + kind);
  r.EmptyAtEnd = r.TakeEmpty && bit(sfZeroLengthAtEnd + kind);
  r.KeepTrailingEmptyGroups = r.TakeEmpty && bit(sfKeepTrailingEmptyGroups + kind);
  r.KeepTrailingUnsetGroups = r.TakeEmpty && bit(sfKeepTrailingUnsetGroups + kind);
  r.CountsAll = bit(sfLimitCountsAll) || bit(sfLimitCountsAllEach);

  if (!FindFrom(start, end, data, true)) {
    if (Status != pmsNone) return false;
    if ((end > 0 || bit(sfEmptySubjectPiece)) && Piece) Piece(PieceStart, end);
    return true;
  }
  if (end == 0 && bit(sfEmptySubjectMatchNoPiece)) return true;

  bool more = true;
  while (more) {
    const int32_t ms = MatchStart.Offset;
    bool used = true;
    if (ms >= MatchEnd.Offset) {
      // A zero-length match splits at offset 0 or at the range end only with the matching switch,
      // and directly at the start of the current piece only when empties are taken. An unused
      // match leaves PieceStart alone, so its surroundings stay in one piece.
      used = bit(sfZeroLengthSplits) && (ms > 0 || (r.TakeEmpty && bit(sfZeroLengthAtStart))) &&
             (ms < end || r.EmptyAtEnd) && (ms > PieceStart.Offset || r.TakeEmpty);
      if (!used && bit(sfZeroLengthStops)) {
        Status = pmsZeroLengthMatch;
        return false;
      }
    }
    if (used && EmitMatch(r)) return true;
    // Here the allowance counts cuts and the rest follows as an extra piece: 2 on "a,b,c,d" gives
    // "a", "b" and "c,d".
    if (bit(sfMaxSplits) && int64_t{PieceCount} + PendingEmptyPieces >= r.Allowance) break;
    // Here the rest is itself one of the allowed pieces, so searching stops one earlier: 2 on
    // "a,b,c,d" gives "a" and "b,c,d".
    more = (!bit(sfMaxPieces) || int64_t{PieceCount} + PendingEmptyPieces < r.Allowance - 1) && FindNext();
  }

  // A search cut short leaves the rest of the range unsplit: it is not handed
  // out as the last piece.
  if (Status != pmsNone) return false;

  // A non-empty rest makes the pending empties inner items, so they are flushed whole; otherwise
  // they are trailing and the keep switches decide.
  if (PieceStart.Offset < end) {
    FlushPending(r);
    if (Piece) Piece(PieceStart, end);
  } else if (r.TakeEmpty) {
    if (r.KeepTrailingPiece)
      ++PendingEmptyPieces;
    else
      PendingEmptyPieces = 0;
    FinishPending(r);
  }
  // An empty subject that gave no item is the one empty piece (Java's answer
  // also where the regex matches there).
  if (end == 0 && bit(sfEmptySubjectPiece) && ItemCount() == 0 && Piece) Piece(PieceStart, end);
  return true;
}

TPatternMatcherReplacerSplitter::~TPatternMatcherReplacerSplitter() = default;

std::u16string TPatternMatcherReplacerSplitter::ReplacementText() {
  // The member name hides the free function inside the class, so the call must be qualified.
  return vtq::ReplacementText(*this, Replacement.get());
}

void TPatternMatcherReplacerSplitter::InsertReplacement(TKVEditorData* Buffer, PosKVEdit& Cursor) {
  vtq::InsertReplacement(*this, Replacement.get(), Buffer, Cursor);
}

TSplitItems SplitToStrings(TPatternMatcherSplitter& Splitter, TKVEditorData* Data, int32_t StartOffset,
                           int32_t EndOffset, int32_t Limit, bool WithGroups, bool WithEmpty) {
  TSplitItems out;
  Splitter.SplitData = Data;
  // Split does not validate the limit itself, so this has to come first.
  if (!Splitter.IsValidLimit(Limit)) {
    Splitter.Status = pmsInvalidSplitLimit;
    out.Complete = false;
    return out;
  }
  auto text = [&](const PosKVEdit& from, int32_t to) { out.Items.push_back(Data->ReadText(from, to)); };
  // Pending items are all empty strings, so their order among themselves does not matter: 2 pieces
  // and 1 group append 3 empty strings. Zeroing the counts afterwards keeps the next flush from
  // appending them again.
  auto flush = [&] {
    const int64_t empties =
        int64_t{Splitter.PendingEmptyPieces} + Splitter.PendingEmptyGroups + Splitter.PendingUnsetGroups;
    for (int64_t i = 0; i < empties; ++i) out.Items.emplace_back();
    Splitter.PieceCount += Splitter.PendingEmptyPieces;
    Splitter.GroupCount += Splitter.PendingEmptyGroups + Splitter.PendingUnsetGroups;
    Splitter.PendingEmptyPieces = Splitter.PendingEmptyGroups = Splitter.PendingUnsetGroups = 0;
  };
  // Pieces and groups share one callback, so they land in Items in the order found. When Split
  // fails, the items gathered so far remain and Complete is false.
  out.Complete = Splitter.Split(text, text, flush, StartOffset, EndOffset, Limit, WithGroups, WithEmpty);
  return out;
}

}  // namespace vtq
