#pragma once
// TVantoLibrary: a library of actions (.vql files), a list of captions sorted
// without regard to case (duplicates accepted) that owns one action per
// entry. Libraries are written as XML and read as XML or in the older binary
// format.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/vanto_action.h"
#include "platform/streams.h"

namespace vtq {

class TVantoLibrary {
 public:
  TVantoLibrary() = default;
  ~TVantoLibrary() { Clear(); }
  TVantoLibrary(const TVantoLibrary&) = delete;
  TVantoLibrary& operator=(const TVantoLibrary&) = delete;

  bool RegexOnly = false;  // SaveToStream writes every action regex-only (ExportToFile)
  bool Modified = false;   // changed since loaded

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  const std::u16string& Caption(int32_t Index) const { return items_.at(static_cast<size_t>(Index)).first; }
  TVantoAction& Action(int32_t Index) const { return *items_.at(static_cast<size_t>(Index)).second; }
  // Inserts at the caption's place, after entries of an equal caption (so
  // a library keeps its order through saving and loading); answers the index.
  int32_t Add(const std::u16string& Caption, std::unique_ptr<TVantoAction> Action);
  // Removes an entry and hands its action to the caller.
  std::unique_ptr<TVantoAction> Extract(int32_t Index);
  // Removes an entry and frees its action.
  void Delete(int32_t Index) { Extract(Index); }
  // Frees every action, from the last to the first.
  void Clear();

  // Empties the library and reads it (XML or binary) from the stream's
  // position. An error leaves the actions read before it.
  void LoadFromStream(TStream& Stream);
  // The XML document, indented.
  void SaveToStream(TStream& Stream) const;
  void LoadFromFile(const std::u16string& FileName);
  void SaveToFile(const std::u16string& FileName) const;
  // Saves with every action regex-only.
  void ExportToFile(const std::u16string& FileName);

  // The "libraryfile" element whose start tag the reader has just read.
  void ReadLibraryFile(TKVXMLReader& Reader, bool OlderFormat);
  // One "action" element per entry.
  void WriteActions(TKVXMLWriter& Writer, bool ActionsRegexOnly) const;

 private:
  void LoadBinary(TStream& Stream);
  std::vector<std::pair<std::u16string, std::unique_ptr<TVantoAction>>> items_;
};

}  // namespace vtq
