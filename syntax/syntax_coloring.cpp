/*
 * Colours a requested range on the calling thread or through the parser's background pass.
 * ColorSyntaxRange starts or joins a pass, and ColoringPassReported takes its later report. Both
 * work on the editor's two flags: one for a pass in progress, one for a whole repaint owed once it
 * reports.
 */
#include "syntax/syntax_coloring.h"

namespace vtq {

void TSyntaxColoring::ColorSyntaxRange(TSyntaxParser& Parser, TSyntaxData& Data, TSyntaxRangeRequest R) {
  if (R.Threaded) {
    if (Parser.ThreadRunning()) {
      bool reached;
      if (ColoringInBackground()) {
        reached = Parser.RequestParsed(R.From, R.To);
      } else {
        SetColoringInBackground(true);
        reached = Parser.WaitParsed(R.From, R.To, R.Wait);
      }
      ColoringWaitEnded(reached);
    } else if (Data.IsRangeParsed(R.From, R.To)) {
      // The pass may have ended without its report having arrived; this clears the background flag
      // and pays any owed repaint.
      ColoringWaitEnded(true);
    } else {
      SetColoringInBackground(true);
      Data.BeginParse(0, R.Size, PassCallback(), 0);
      Parser.StartThread(R.From, R.To, 0, R.Size, R.Brackets);
      if (Parser.WaitParsed(R.From, R.To, R.Wait)) {
        SetColoringInBackground(false);
      } else {
        RepaintWhenPassEnds() = true;
        MarkColoringDirty(R.From, R.To, R.View);
      }
    }
    return;
  }
  if (Data.IsRangeParsed(R.From, R.To)) return;
  int32_t changedFrom = 0, changedTo = 0;
  try {
    Data.BeginParse(0, R.Size, PassCallback(), 0);
    // An empty or reversed request parses nothing and is passed to EndParse as the empty range
    // [To, To).
    if (R.From < R.To) Parser.ParseRange(R.From, R.To, 0, R.Size, R.Brackets, R.Wait);
    else R.From = R.To;
    Data.EndParse(R.From, R.To, changedFrom, changedTo);
  } catch (...) {
    // A parser that fails colours nothing more: plain text from now on.
    ColoringFailed(R.Size, R.View);
    return;
  }
  ColoredHere(changedFrom, changedTo, R.View);
}

void TSyntaxColoring::ColoringWaitEnded(bool Reached) {
  if (!Reached) {
    RepaintWhenPassEnds() = true;
  } else if (ColoringInBackground()) {
    SetColoringInBackground(false);
    if (RepaintWhenPassEnds()) {
      RepaintWhenPassEnds() = false;
      PaintViews();
    }
  }
}

void TSyntaxColoring::ColoringPassReported(int32_t From, int32_t To, uint8_t Result) {
  if (Result == 2) {
    PassFailed();
    return;
  }
  if (Result == 0) SetColoringInBackground(false);
  PassReported();
  if (RepaintWhenPassEnds()) {
    // A stopped pass (1) keeps the repaint owed, so a later report can still pay it.
    if (Result != 1) {
      RepaintWhenPassEnds() = false;
      PaintViews();
    }
    return;
  }
  if (From >= To) return;
  PassChanged(From, To);
}

}  // namespace vtq
