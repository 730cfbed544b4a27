#pragma once
// The case classes of the closure modes (cmFoldSimple .. cmFoldUpper of
// text/case_conversion.h); FoldCaseChar and CaseVariants reach them.
#include <string>

#include "text/case_conversion.h"

namespace vtq {

// The representative of c's class; c itself under another mode.
char16_t ClosureFoldKey(char16_t c, TCaseMode mode);
// The members of c's class in ascending order; c alone under another mode.
std::u16string ClosureVariants(char16_t c, TCaseMode mode);

}  // namespace vtq
