#pragma once
// TBrontavelImportFileList: text files whose contents name the paths a run
// marks. Each file is read whole and cut into paths by Kind; the paths are
// completed against BasePath, kept when they are well-formed absolute paths,
// looked up in the selection's trees (nodes are created) and marked by
// MarkMode. ApplyImportFileList raises EBrontavelOverallException with
// bqeImportFileList for every failure, and changes nothing of the selection
// before all paths are found.
#include <cstdint>
#include <string>
#include <vector>

#include "filesearch/model/fs_tree.h"
#include "filesearch/model/vocabularies.h"

namespace vtq {

class TBrontavelFileSelection;

enum TImportListKind : uint8_t {
  ilkLine = 0,       // one path per line
  ilkComma = 1,      // separated by ","
  ilkSemicolon = 2,  // separated by ";"
  ilkTab = 3,        // separated by tabs
  ilkSearch = 4,     // every match of the built-in path regex
  ilkRegex = 5,      // every match of Regex (its group "path" when it has one)
  ilkSplit = 6,      // the text between matches of Regex
};

enum TImportMarkMode : uint8_t { immMark = 0, immRecurse = 1, immUnmark = 2 };

class TBrontavelImportFileList : public TObject {
 public:
  TBrontavelImportFileList() = default;
  TBrontavelImportFileList(const TBrontavelImportFileList& Other) { Assign(Other); }
  TBrontavelImportFileList& operator=(const TBrontavelImportFileList&) = delete;
  std::u16string ClassName() const override { return u"TBrontavelImportFileList"; }

  std::vector<std::u16string> Files;
  TImportListKind Kind = ilkLine;
  std::u16string Regex;
  std::u16string BasePath;
  TImportMarkMode MarkMode = immMark;
  bool ClearMarksFirst = false;
  bool ClearExcludesFirst = false;
  bool ClearMasksFirst = false;

  void Assign(const TBrontavelImportFileList& Other);
  bool HasFiles() const { return !Files.empty(); }
  // The paths the files name, sorted and without duplicates.
  std::vector<std::u16string> CollectPaths() const;
};

// The built-in regex of the search kind: absolute POSIX paths delimited by
// characters that cannot appear in paths.
extern const char16_t kImportPathRegex[];

// The mark a found node gets.
TFSMark ImportMarkFor(const TFSFolder& Node, TImportMarkMode Mode);

// Marks the selection's nodes of every path the list names.
void ApplyImportFileList(TBrontavelFileSelection& Selection, const TBrontavelImportFileList& List);

}  // namespace vtq
