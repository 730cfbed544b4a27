#pragma once
// TBrontavelResultStrings: every text the results text and the results views
// show, apart from the fixed labels. One object per process, filled once on
// first use and never changed afterwards, so build threads read it without a
// lock.
#include <string>

#include "filesearch/results/messages.h"

namespace vtq {

struct TBrontavelResultStrings {
#define VTQ_RESULT_STRING_FIELD(Name) std::u16string Name = msg::k##Name;
  VTQ_RESULT_STRING_FIELDS(VTQ_RESULT_STRING_FIELD)
#undef VTQ_RESULT_STRING_FIELD
};

// The process's one object of result texts.
const TBrontavelResultStrings& ResultStrings();

}  // namespace vtq
