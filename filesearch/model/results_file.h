#pragma once
// TResultsFile: what a search run found in one file. So far the file's path
// and whether it was searched as bytes; the matches, contexts and target
// side come with the file-search model.
#include <cstdint>
#include <string>

#include "platform/persistent.h"

namespace vtq {

class TFSFolder;

class TResultsFile : public TObject {
 public:
  std::u16string ClassName() const override { return u"TResultsFile"; }
  // The full path of the file.
  std::u16string Path;
  // The file's results hold bytes (it was searched as bytes) instead of text.
  bool BinaryData = false;
  // The node of the file in the selection's tree; the node clears it when
  // it goes.
  TFSFolder* Node = nullptr;
  // The number of matches found in the file.
  int32_t MatchCount = 0;
};

}  // namespace vtq
