#include "filesearch/results/result_strings.h"

namespace vtq {

const TBrontavelResultStrings& ResultStrings() {
  static const TBrontavelResultStrings strings = [] {
    TBrontavelResultStrings s;
    // The note on a build that ran out of memory says what the over-budget
    // warning says.
    s.TooManyMatchesNote = s.TooManyMatches;
    return s;
  }();
  return strings;
}

}  // namespace vtq
