#include "panels/regex_debug_view.h"

#include "regex/regex_feature_names.h"
#include "regex/regex_tree.h"

namespace vtq {

void TRegexDebugView::Clear() { ++Clears; }

void TRegexDebugView::SelectRegexToken(const TRegexTreeToken* Token) {
  if (!Token) return;
  while (Token->IsInCharClass()) Token = Token->Parent;
  if (Token->Aspect.Kind == rakQuantifiers && Token->TokenType == rttToken) {
    const TRegexTreeToken* repeated = Token->PrevSignificant();
    // A lazy or possessive suffix follows the quantifier it belongs to.
    if (repeated && repeated->Aspect.Kind == rakQuantifiers && repeated->TokenType == rttToken)
      repeated = repeated->PrevSignificant();
    if (repeated) Token = repeated;
  }
  if (Token->StartPos == ActiveRegexStart && Token->EndPos == ActiveRegexEnd) return;
  ActiveRegexStart = Token->StartPos;
  ActiveRegexEnd = Token->EndPos;
  ++MarkChanges;
}

}  // namespace vtq
