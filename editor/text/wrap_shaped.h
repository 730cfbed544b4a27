#pragma once
// Word wrap of the complex-script layouts: a paragraph is shaped once as a
// single line and its runs, in text order, fill the displayed lines; a run
// that does not fit breaks at its soft breaks, at the last break opportunity
// of the line, or where its characters stop fitting.
#include <cstdint>
#include <functional>

#include "editor/core/uniscribe_line_qt.h"
#include "editor/text/paragraph_scan.h"
#include "editor/text/wrap_layout.h"

namespace vtq {

// Offset, style and indent of a displayed line, as LayoutWrapped appends them.
using TAppendLine = std::function<void(int32_t Offset, TKVEditorLineBreakStyle Style, int32_t Indent)>;

// Appends the continuation lines of the paragraph that Line holds (shaped
// from buffer offset Start); ParaIndent is the columns reserved before it.
void LayoutShapedParagraph(const TWrapRules& R, TKVEditorData& Data, const TUniscribeLine& Line, int32_t Start,
                           int32_t ParaIndent, const TAppendLine& Append);

// LayoutWrapped for the complex-script layouts: paragraphs FirstPara ..
// LastPara, each shaped (uncached) by Cache.
void LayoutShapedParagraphs(const TWrapRules& R, TKVEditorData& Data, TUniscribeLineCache& Cache, int32_t FirstPara,
                            int32_t LastPara, const std::function<TKVEditorLineBreak(int32_t)>& Entry,
                            const std::function<int32_t(int32_t, int32_t)>& ParaIndent, const TAppendLine& Append);

}  // namespace vtq
