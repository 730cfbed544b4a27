#pragma once
// The tables of the regex explanation, generated from tree/data/*.tsv by
// tools/gen_tree_tables.py: wordings by the context of a character or class,
// names of control characters and category sets, and the texts and index
// sets chosen by a token's aspect.
#include "pattern/regex_purposes.h"
#include "text/unicode.h"

namespace vtq {

#include "tree/tree_tables.inc"

// Rows of the wording tables: a list entry, an operand or a whole sentence.
enum TLiteralWording : uint8_t {
  lwListEntry, lwOperandExcluded, lwOperand, lwSentenceExcluded, lwSentenceInClass, lwSentence
};
enum TRangeWording : uint8_t {
  rwListEntry, rwOperand, rwOperandExcluded, rwSentence, rwSentenceExcluded
};
enum TClassContextWording : uint8_t { ccwOperand, ccwSentence, ccwListEntry };
enum TConditionalBranchRow : uint8_t {
  cbRecursionIntoGroup, cbRecursionOfRegex, cbGroupMatched, cbLookaroundTest, cbVersionCompared, cbVersion
};
enum TQuantifierCountRow : uint8_t { qcOnce, qcExactly, qcBetween };
enum TAnchorRow : uint8_t {
  arLineStart, arStringStart, arLineEnd, arStringEndOrBeforeBreak, arStringEnd, arAttemptStart, arPreviousEnd,
  arBoundary, arNotBoundary, arWordStart, arWordEnd
};

}  // namespace vtq
