#pragma once
// How a search run treats the files it searches.
#include <cstdint>

namespace vtq {

// Preview writes no file; execute writes targets, backups and the undo
// record; quick execute does so without keeping the single matches.
enum TBrontavelRunMode : uint8_t { brmPreview = 0, brmExecute = 1, brmQuickExecute = 2 };

}  // namespace vtq
