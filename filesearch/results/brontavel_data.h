#pragma once
// TBrontavelData: the results text of a search run as the GREP panel's
// results view shows it. Each line of the text belongs to a results entry: a
// file (TResultsFile), or a match or context line of a file.
#include <cstdint>

#include "platform/persistent.h"

namespace vtq {

class TBrontavelData {
 public:
  TBrontavelData() = default;
  virtual ~TBrontavelData() = default;
  TBrontavelData(const TBrontavelData&) = delete;
  TBrontavelData& operator=(const TBrontavelData&) = delete;

  // The results entry at a line of the text (0-based), or nullptr where the
  // line has none. The results text is not built from a run yet, so no line
  // has an entry.
  virtual TObject* ItemAt(int32_t Line) const;
};

}  // namespace vtq
