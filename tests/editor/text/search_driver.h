#pragma once
// A small search driver as the program's find and replace commands run one
// over a text editor object: the editor hands out the pieces of text to
// search, the pattern matcher searches each piece, and the editor makes every
// replacement, so undo, carets and indexes follow.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/text/edit_text.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_replace.h"

namespace vtq::test {

using TPieces = std::vector<std::pair<int32_t, int32_t>>;  // start, stop offsets

class TTextSearchDriver {
 public:
  TTextSearchDriver(TKVEditorText& Editor, TPatternMatcher& Matcher) : editor_(Editor), matcher_(Matcher) {}

  // The pieces of a first pass forward (SearchFirst, then SearchNextBlock)
  // or backward (SearchLast, then SearchPreviousBlock).
  TPieces Pieces(bool Backward, bool InRange, bool WholeLines) {
    TPieces out;
    PosKVEdit start, stop;
    int32_t rangeStart, rangeEnd;
    if (Backward) editor_.SearchLast(start, stop, rangeStart, rangeEnd, false, InRange, WholeLines);
    else editor_.SearchFirst(start, stop, rangeStart, rangeEnd, false, InRange, WholeLines);
    if (start.Offset < 0) return out;
    out.push_back({start.Offset, stop.Offset});
    while (out.size() < 1000) {
      const int32_t from = stop.Offset;
      const bool more = Backward ? editor_.SearchPreviousBlock(from, start, stop, rangeStart, rangeEnd, WholeLines)
                                 : editor_.SearchNextBlock(from, start, stop, rangeStart, rangeEnd, WholeLines);
      if (!more) break;
      out.push_back({start.Offset, stop.Offset});
    }
    return out;
  }

  // Replaces every match of a forward first pass (R nullptr: deletes it),
  // inside one BeginReplaceAll / EndReplaceAll; the number of replacements.
  int ReplaceAll(TPatternReplacement* R, bool InRange, bool WholeLines, TKVEditorData* Collect = nullptr) {
    int count = 0;
    editor_.BeginReplaceAll(false);
    PosKVEdit start, stop;
    int32_t rangeStart, rangeEnd;
    editor_.SearchFirst(start, stop, rangeStart, rangeEnd, false, InRange, WholeLines);
    if (start.Offset >= 0) {
      while (true) {
        int32_t pieceEnd = stop.Offset;
        count += ReplaceInPiece(start, pieceEnd, R, Collect);
        if (matcher_.Status != pmsNone) break;
        if (!editor_.SearchNextBlock(pieceEnd, start, stop, rangeStart, rangeEnd, WholeLines)) break;
      }
    }
    editor_.EndReplaceAll();
    return count;
  }

 private:
  // Replaces the matches that start in [Start, PieceEnd); PieceEnd follows the replacements.
  int ReplaceInPiece(const PosKVEdit& Start, int32_t& PieceEnd, TPatternReplacement* R, TKVEditorData* Collect) {
    TKVEditorData* data = editor_.Data;
    int count = 0;
    PosKVEdit end = data->PosAt(PieceEnd);
    bool found = matcher_.FindInSpan(Start, end, data, false);
    while (found) {
      const int32_t ms = matcher_.MatchStart.Offset, me = matcher_.MatchEnd.Offset;
      // A match at the end of a piece belongs to the next piece, if there is one.
      if (ms >= PieceEnd && PieceEnd < data->Size) break;
      std::unique_ptr<TKVEditorData> replacement;
      if (R) {
        const std::u16string text = ReplacementText(matcher_, R);
        if (matcher_.Status != pmsNone) break;
        replacement = data->NewFromString(text);
      }
      const int32_t before = data->Size;
      int32_t a = ms, b = me;
      editor_.ReplaceMatch(a, b, replacement.release(), false, Collect, -1);
      const int32_t delta = data->Size - before;
      const int32_t lo = std::min(a, b), newEnd = std::max(a, b) + delta;
      PieceEnd = std::max(a, b) > PieceEnd ? newEnd : PieceEnd + delta;
      ++count;
      // Go on behind the replacement, as the engine's own replacing does.
      matcher_.SubjectEnd += delta;
      matcher_.SearchEnd = data->PosAt(PieceEnd);
      if (ms == me) matcher_.MatchStart = data->PosAt(newEnd);
      else if (lo == newEnd) matcher_.MatchStart.Offset = -1;
      matcher_.MatchEnd = data->PosAt(newEnd);
      found = matcher_.FindNext();
    }
    return count;
  }

  TKVEditorText& editor_;
  TPatternMatcher& matcher_;
};

}  // namespace vtq::test
