#pragma once
// TCSCSList: the catalogue of the installed custom colouring schemes, the
// ".kvcscs" files of a user folder and of the program's folder, listed by
// scheme name with their file masks. A scheme's colourer is loaded the first
// time it is asked for. A file of the user folder hides the program
// folder's file of the same name when it is itself listed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtq {

class TCSCSParser;

class TCSCSList {
 public:
  // Both folders end in "/"; an empty ProgramFolder means a single folder.
  // The list is read at once.
  TCSCSList(std::u16string UserFolder, std::u16string ProgramFolder);
  virtual ~TCSCSList();
  TCSCSList(const TCSCSList&) = delete;
  TCSCSList& operator=(const TCSCSList&) = delete;

  // Reads the folders again; the loaded colourers are freed.
  virtual void Refresh();
  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  void GetNames(std::vector<std::u16string>& Names) const;
  const std::u16string& GetName(int32_t Index) const { return entries_.at(Index).Name; }
  const std::u16string& GetPath(int32_t Index) const { return entries_.at(Index).Path; }
  // The masks, ending in ";" unless empty.
  const std::u16string& GetExtensions(int32_t Index) const { return entries_.at(Index).Extensions; }
  // The file name without its folder.
  std::u16string GetFilename(int32_t Index) const;
  // True unless the scheme's file lies in the program folder.
  bool IsUserScheme(int32_t Index) const;
  // By full path, else by a file name in the program folder, else in the
  // user folder; -1 when none matches.
  int32_t IndexOfFile(const std::u16string& FileName) const;
  // The scheme's colourer, loaded on first use; nullptr when it does not
  // load (the next call tries again). The list keeps it.
  virtual TCSCSParser* GetParser(int32_t Index);
  // Lists one scheme file; a file without a valid header is left out.
  void ReadHeader(const std::u16string& Path);

  const std::u16string& UserFolder() const { return user_folder_; }
  const std::u16string& ProgramFolder() const { return program_folder_; }

 private:
  struct TEntry {
    std::u16string Path;
    std::u16string Name;
    std::u16string Extensions;
    std::unique_ptr<TCSCSParser> Parser;
  };
  // The scheme files of a folder, by file name.
  static std::vector<std::u16string> SchemeFiles(const std::u16string& Folder);

  std::vector<TEntry> entries_;
  std::u16string user_folder_;
  std::u16string program_folder_;
};

}  // namespace vtq
