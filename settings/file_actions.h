#pragma once
// The programs the desktop associates with a file type, for the GREP panel's
// menu of external editors: a file extension's MIME type from the shared MIME
// database, its default application from mimeapps.list (or the desktop's
// MIME cache), that application's Exec line, and its "Edit" action when it
// has one. Icons go through IFileIconLists, which the GUI implements.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vtq {

// The small and the large image list of a menu, seen from here.
class IFileIconLists {
 public:
  virtual ~IFileIconLists() = default;
  // Adds the file's own icon to both lists; the index of the added image, or
  // -1 when there is no icon.
  virtual int32_t AddFileIcon(const std::u16string& FileName) = 0;
  // Adds icon number Index inside the file to both lists; the same answer.
  virtual int32_t AddIcon(const std::u16string& FileName, int32_t Index) = 0;
};

// Names of the images already in the lists, position = image index.
using TIconCache = std::vector<std::u16string>;

// The image index of icon Index of FileName (cache key "file,index"), added
// on first use; -1 without lists or when nothing could be added.
int32_t GetIconIndex(const std::u16string& FileName, int32_t Index, IFileIconLists* Lists, TIconCache* Cache);
// The image index of the file's own icon (cache key the file name).
int32_t GetFileIconIndex(const std::u16string& FileName, IFileIconLists* Lists, TIconCache* Cache);

// The program of an Exec line: its first word, quotes honoured, field codes
// dropped.
std::u16string ExtractCommandProgram(const std::u16string& Command);

// The MIME type of an extension (".txt", any case) from the globs of the
// shared MIME database; empty when none knows it.
std::u16string MimeTypeOfExtension(const std::u16string& Extension);

// The desktop entry file of the default application for a MIME type; empty
// when there is none.
std::u16string DefaultApplicationFile(const std::u16string& MimeType);

struct TFileAction {
  std::u16string OpenProgram;
  std::u16string EditProgram;
  bool OpenExists = false;
  bool EditExists = false;
  int32_t OpenIcon = -1;
  int32_t EditIcon = -1;
};

class TFileActions {
 public:
  // Lists and Cache may be absent; neither is owned.
  TFileActions(IFileIconLists* Lists, TIconCache* Cache);

  // The cached action of an extension, else one read now and cached; none
  // (also cached) when no file type or no application is known for it.
  const TFileAction* GetAction(const std::u16string& Key);
  // Keys looked up so far.
  size_t Count() const { return actions_.size(); }

 private:
  IFileIconLists* lists_;
  TIconCache* cache_;
  std::map<std::u16string, std::unique_ptr<TFileAction>> actions_;
};

}  // namespace vtq
