#pragma once
// The GREP panel's settings as one record, and GREP files (".vqg"): the
// record together with the regex part of a regex action. Files are written
// as XML version "4.4"; versions 4.0 to 4.4 and 3.0 to 3.2 are read, and the
// older binary form ("Vantorique GREP", version byte 2).
//
// Readers raise Exception with the not-a-GREP-file or the newer-version
// message, or EKVXMLReader for a damaged document; nothing is returned then.
#include <memory>
#include <string>

#include "filesearch/model/vocabularies.h"

namespace vtq {

class TStream;
class TVantoAction;

// The schema location of "xmlns:vtq" in GREP files.
inline constexpr char kGREPFileNamespace[] = "https://www.kavrel.example/vantorique44.xsd";

struct TGREPSettings {
  // Folders separated by "," or ";" outside double quotes, trimmed.
  std::u16string Folders;
  std::u16string Masks;
  TTargetType TargetType = TTargetType::None;
  std::u16string TargetLocation;
  TBackupType BackupType = TBackupType::None;
  std::u16string BackupLocation;
  bool Recurse = false;
  bool InvertMasks = false;
  bool Binary = false;
  bool Lines = false;
  bool InvertResults = false;

  bool operator==(const TGREPSettings&) const = default;
};

// Writes the XML form of Settings and the regex part of Action.
void WriteGREPFile(TStream& Stream, const TGREPSettings& Settings, const TVantoAction& Action);
// Reads a GREP file from the stream's position into Settings (changed only
// on success) and answers its regex action.
std::unique_ptr<TVantoAction> ReadGREPFile(TStream& Stream, TGREPSettings& Settings);

// The items of a folder list: cut at "," and ";" outside double quotes
// (a quote toggles and stays in the item), each trimmed of blanks, control
// characters and double quotes; empty items are left out.
std::vector<std::u16string> SplitFolderList(const std::u16string& Folders);

// The text trimmed of characters up to U+0020 at both ends.
std::u16string TrimBlanks(const std::u16string& Text);

}  // namespace vtq
