// Continuation indents of wrapped lines, and the layout's fallback when it fails.
#include <optional>

#include "editor/text/edit_text.h"
#include "editor/text/paragraph_thread.h"

namespace vtq {

bool TKVEditorText::LayoutParagraphsOrUnwrap(int32_t FirstPara, int32_t LastPara, TAlternateView AV) {
  try {
    LayoutParagraphs(FirstPara, LastPara, AV);
    return true;
  } catch (...) {
    // Lines of a half-done layout are never shown.
    WordWrap = 0;
    LayoutLineCount = -1;
    return false;
  }
}

int32_t TKVEditorText::GetWrapIndent(int32_t Line, TAlternateView AV) {
  int32_t pixels = 0;
  return GetWrapIndentEx(Line, AV, pixels);
}

int32_t TKVEditorText::GetWrapIndentEx(int32_t Line, TAlternateView AV, int32_t& Pixels) {
  Pixels = 0;
  if (WordWrap == 0 || WordWrapIndent == 0 || Line <= 0) return 0;
  // A count waits for the thread to reach the line. A relayout has every
  // line already (provisional ones ahead of the thread), and a merge of what
  // it handed over would move the lines under the caller's index.
  std::optional<TParagraphPause> pause;
  if (!RelayoutRunning()) pause.emplace(*this, TParagraphPause::pkLine, Line, AV);
  if (Line >= ViewLineCount[AV]) return 0;
  if (WordWrapIndent < 0) {
    const TLineIndents& indents = ViewLineIndents(AV);
    if (Line >= static_cast<int32_t>(indents.size())) return 0;  // the view keeps no indents
    const auto value = static_cast<uint32_t>(indents[static_cast<size_t>(Line)]);
    if ((value & 0x80000000u) != 0) {  // columns and pixels packed in one value
      Pixels = static_cast<int32_t>(value & 0xFFFFu);
      return static_cast<int32_t>((value >> 16) & 0x7FFFu);
    }
    Pixels = static_cast<int32_t>(value) * DisplayedSpaceWidth;
    return static_cast<int32_t>(value);
  }
  if (ViewLines(AV)[static_cast<size_t>(Line)].style != lbImplicit) return 0;  // a paragraph's first line
  Pixels = WordWrapIndent * DisplayedSpaceWidth;
  return WordWrapIndent;
}

}  // namespace vtq
