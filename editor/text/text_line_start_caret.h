#pragma once
// The caret rectangle at the start of a shaped line for a between-characters
// caret: the line's first visual run decides where it shows.
#include "editor/text/edit_text.h"
#include "editor/text/text_shaped_positions.h"

namespace vtq {

// Fills R and Direction and answers true when P stands at the start of the
// laid-out line L (its column not beyond the indent) and the view's caret
// stands between characters; false leaves them to the run at the position.
bool LineStartCaretRect(TKVEditorText& Editor, TShapedLineLayout& L, const TTextCaretPos& P, TAlternateView AV,
                        TRect& R, uint8_t& Direction);

}  // namespace vtq
