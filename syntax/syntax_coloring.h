#pragma once
// The colouring protocol of the editors with syntax colouring (the text
// editor's TKVEditorSyntax and the hex editor's TKVEditorHexSyntax).
//
// A range is coloured on demand: on the calling thread, or by the parser's
// background pass, which the caller waits for at most as long as it says. A
// pass still running when the wait ends reports back later (on the main
// thread), and then the views repaint. The protocol is written here once; an
// editor keeps its two flags under names of its own and answers the steps in
// which the editors differ: what a coloured range repaints (lines or rows),
// and what a failing parser switches off.
#include <cstdint>

#include "editor/core/editor_model.h"
#include "syntax/syntax_parser.h"

namespace vtq {

// One request to colour a range of an editor's text.
struct TSyntaxRangeRequest {
  int32_t From = 0, To = 0;
  int32_t Size = 0;       // the text's size
  bool Wait = false;      // passed on to the parser's waits and range parsing
  bool Brackets = false;  // the parser also finds brackets
  bool Threaded = false;  // the parser asked for its background pass (UseThread)
  TAlternateView View = avMain;
};

class TSyntaxColoring {
 public:
  virtual ~TSyntaxColoring() = default;
  virtual void PaintViews() = 0;

 protected:
  // Makes Data (prepared on Parser) cover at least [From, To) of the request.
  void ColorSyntaxRange(TSyntaxParser& Parser, TSyntaxData& Data, TSyntaxRangeRequest R);
  // A wait for the background pass ended; Reached: the range is coloured,
  // else the views repaint when the pass reports.
  void ColoringWaitEnded(bool Reached);
  // The report of a pass, on the main thread: the changed range and 0
  // finished, 1 stopped, 2 failed.
  void ColoringPassReported(int32_t From, int32_t To, uint8_t Result);

  // --- What the editor answers ---
  // A background pass was started or waited for and has not been seen to finish.
  virtual bool ColoringInBackground() const = 0;
  virtual void SetColoringInBackground(bool Value) = 0;
  // The views repaint whole when the background pass reports.
  virtual bool& RepaintWhenPassEnds() = 0;
  // The report a pass gives at its end (BeginParse's callback).
  virtual TSyntaxParsedEvent PassCallback() = 0;
  // [From, To) of view AV changed colour: what it shows of it repaints.
  virtual void MarkColoringDirty(int32_t From, int32_t To, TAlternateView AV) = 0;
  // A pass on the calling thread ended; it changed [ChangedFrom, ChangedTo) (maybe empty).
  virtual void ColoredHere(int32_t ChangedFrom, int32_t ChangedTo, TAlternateView AV) = 0;
  // The parser failed on the calling thread: colouring goes off and view AV
  // shows the text (Size) plain.
  virtual void ColoringFailed(int32_t Size, TAlternateView AV) = 0;
  // A background pass failed.
  virtual void PassFailed() = 0;
  // A pass that did not fail reported; the background flag is up to date.
  virtual void PassReported() {}
  // A pass reported the changed range [From, To) (From < To) and no whole repaint waits.
  virtual void PassChanged(int32_t From, int32_t To) = 0;
};

}  // namespace vtq
