#pragma once
// A shaped displayed line laid out run by run in visual order, for the
// positions of the complex-script layouts.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "editor/core/editor_model.h"
#include "editor/core/uniscribe_line_qt.h"
#include "editor/text/wrap_layout.h"
#include "platform/geometry.h"

namespace vtq {

class TKVEditorText;

// The units of a run and the buffer offset of each, then the run's end.
struct TShapedRunUnits {
  std::vector<int32_t> Offsets;
  std::u16string Text;
};

struct TShapedRunPlace {
  int32_t Visual = 0, Run = 0;  // visual position and logical index
  uint8_t Kind = urkTextLTR;
  int32_t Near = 0;   // layout x of the edge the walk reaches first
  int32_t Width = 0;  // pixels
  int32_t Start = 0, Length = 0;  // buffer offset and bytes
  int32_t Chars = 0;              // UTF-16 units
  int32_t Columns = 0, ColumnStart = 0;
  int32_t TabStop = 0;  // the tab-stop index the walk has before the run
  bool IsRTL() const { return (Kind & 1) != 0; }
  bool IsText() const { return Kind == urkTextLTR || Kind == urkTextRTL; }
  bool IsSpace() const { return Kind == urkSpaceLTR || Kind == urkSpaceRTL; }
  bool IsTab() const { return Kind == urkTabLTR || Kind == urkTabRTL; }
};

// The run places of one shaped line, kept for the next layout of the same
// line (a long line has millions of runs; a key asks for its layout several
// times): what they were computed from, then the places.
struct TShapedPlaces {
  const TUniscribeLine* Line = nullptr;
  uint64_t Stamp = 0;  // the line's shaping
  int32_t S = 0, IndentColumns = 0, IndentPixels = 0, SpaceWidth = 0;
  bool RightToLeft = false;
  TTabRule Tab;
  TIntegerDynArray TabStops;
  std::vector<TShapedRunPlace> Runs;  // in layout order
  std::vector<int32_t> RunStarts;     // bytes from the line's start to each logical run, then the line's length
  int32_t EndX = 0, EndColumn = 0, EndTabStop = 0;
  bool Fits(const TShapedPlaces& Key) const;
};

// The places of the last few long lines laid out (most recent first).
class TShapedPlacesCache {
 public:
  // Lines with fewer runs are laid out again each time.
  static constexpr int32_t kMinRuns = 64;
  static constexpr size_t kEntries = 8;
  std::shared_ptr<const TShapedPlaces> Find(const TShapedPlaces& Key);
  // The entry that fits Key, taken out of the cache when nobody else holds it.
  std::shared_ptr<TShapedPlaces> Take(const TShapedPlaces& Key);
  void Put(std::shared_ptr<TShapedPlaces> Places);
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::shared_ptr<TShapedPlaces>> entries_;
};

class TShapedLineLayout {
 public:
  // Styled: the line as the painter shows it (with the editor's style runs).
  TShapedLineLayout(TKVEditorText& Editor, TAlternateView AV, int32_t LineIndex, bool Styled = false);
  ~TShapedLineLayout();
  TShapedLineLayout(const TShapedLineLayout&) = delete;
  TShapedLineLayout& operator=(const TShapedLineLayout&) = delete;

  bool RightToLeft = false;
  // The view's caret covers a character (block caret) instead of standing
  // between two: a position inside a run against the layout then takes the
  // column of the cell it covers.
  bool Block = false;
  int32_t S = 0, E = 0;
  int32_t IndentColumns = 0, IndentPixels = 0;
  int32_t EndX = 0, EndColumn = 0;
  TUniscribeLine* Line = nullptr;  // held until destruction

 private:
  std::shared_ptr<const TShapedPlaces> Lay(TKVEditorText& Editor, TAlternateView AV, int32_t LineIndex, bool Styled);
  std::shared_ptr<const TShapedPlaces> places_;

 public:
  const std::vector<TShapedRunPlace>& Runs;  // in layout order

  // The run goes the layout's way.
  bool WithLayout(const TShapedRunPlace& P) const;
  // A run's units, read from the buffer when first asked for: a long line
  // has many runs, and only those near the caret or on screen are read.
  const TShapedRunUnits& Units(const TShapedRunPlace& P) const;
  // The place of a run by its visual position and by its logical index.
  const TShapedRunPlace& AtVisual(int32_t Visual) const;
  const TShapedRunPlace& AtLogical(int32_t Run) const;
  // The first run (in layout order) whose far edge lies beyond layout x X,
  // Runs.size() if none.
  size_t RunIndexAtX(int32_t X) const;
  // Columns from the run's near edge to unit K (counted from its logical
  // start); for a block caret inside a run against the layout, the cell it covers.
  int32_t ColumnsInRun(const TShapedRunPlace& P, int32_t K) const;
  // Where a block caret stands on the edge of the run the walk reaches first:
  // the run's start when it goes the layout's way, else its last caret stop
  // in text order (the last space of a run of spaces).
  int32_t NearStop(const TShapedRunPlace& P) const;
  // The run that shows a position (a position on a run boundary with
  // Trailing belongs to the run that ends there) and its unit index; nullptr
  // at the line end.
  const TShapedRunPlace* RunOfPosition(int32_t Offset, bool Trailing, int32_t& K) const;
  int32_t ColumnOf(int32_t Offset, bool Trailing) const;
  // A position at the run's logical end stays with the run (Trailing) unless
  // the next run in text order follows on screen and both go the layout's way.
  bool TrailingAtEnd(const TShapedRunPlace& P) const;
  // The offset where Target column is reached, and the column there. The side
  // the caret comes from (PreferLeft, PreferRight) decides where it stands on
  // a boundary between runs and inside a cluster of several characters.
  int32_t OffsetAtColumn(int32_t Target, bool TabRounding, int32_t& Column, bool& Trailing, bool BetweenChars,
                         bool PreferLeft, bool PreferRight) const;
  // The position a caret takes at the boundary after run Index.
  int32_t BoundaryAfter(size_t Index, bool BetweenChars, bool PreferLeft, bool PreferRight, bool& Trailing) const;
  // The line's visual start (the left end in the left-to-right layout).
  int32_t VisualStart(bool BetweenChars, bool PreferLeft, bool& Trailing) const;
  // The caret stop inside a text run for Distance columns from its near edge,
  // rounded towards the preferred side; Taken receives the stop's columns.
  int32_t PositionInRun(const TShapedRunPlace& P, int32_t Distance, int32_t& Taken, bool BetweenChars, bool PreferLeft,
                        bool PreferRight) const;
  // A layout-x range, and a range of run-relative pixels from the run's left end, in view coordinates.
  TRect ToView(int32_t D0, int32_t D1, TAlternateView AV) const;
  TRect PhysicalToView(const TShapedRunPlace& P, int32_t Left, int32_t Right, TAlternateView AV) const;
  // Layout x X as pixels from the run's left end.
  int32_t LocalX(const TShapedRunPlace& P, int32_t X) const;
  // The runs (indices in layout order) that reach into the layout-x range
  // (Lo, Hi): [First, Stop).
  void RunsWithin(int32_t Lo, int32_t Hi, size_t& First, size_t& Stop) const;

 private:
  TKVEditorText& editor_;
  mutable std::unordered_map<int32_t, TShapedRunUnits> units_;  // by logical run
  TAlternateView av_;
};

}  // namespace vtq
