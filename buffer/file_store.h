#pragma once
// TKVEditorFile: an editable block store bound to a file on disk. It opens the
// file (a large one stays open and is read block by block), remembers the
// file's name, date and read-only attribute, tells whether the file changed
// on disk, and writes the content back with an optional backup copy.
//
// Saving never puts the file's old content at risk: the new content is
// written to a new file beside the target, flushed to disk, and only then
// renamed over the target (the backup, when asked for, is made just before
// that rename). Lazily read blocks keep reading the old file meanwhile: its
// bytes stay reachable through the open stream until the blocks are bound to
// the new file. Only when no file can be made beside the target (a folder
// that may not be written) is an existing writable file overwritten in place,
// after its content was read into memory and the backup made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "platform/file_state.h"
#include "platform/in_out_error.h"

namespace vtq {

// Files of this size or more stay open and are read block by block.
inline constexpr int64_t LazyLoadThreshold = 104857600;

class TKVEditorFile : public TKVEditorDataBuffered {
 public:
  TKVEditorFile() = default;

  // --- Fields ---
  bool FileReadOnly = false;  // the file had the read-only attribute when last looked at
  TDateTime FileDate = -1;    // the file's date when loaded or saved; -1 when none
  std::u16string FileName;    // empty when the data belongs to no file

  // FileName empty, Modified, ReadOnly and FileReadOnly false, FileDate -1.
  void ResetFileState();
  // Forgets the file, then loads as the block store does.
  void LoadFromStream(TStream* Source, bool Keep, bool RandomAccessStream, bool OwnsSource,
                      EncodingId Encoding) override;
  // Loads an open file stream (taken over): a stream of 2 GB or more raises
  // EInOutError; with AllowLazy it stays open as the source of the blocks
  // when ForceLazy is set or it holds LazyLoadThreshold bytes or more.
  virtual void LoadFromFileStream(std::unique_ptr<TStream> Stream, bool AllowLazy, bool ForceLazy, EncodingId E);
  // An empty data in encoding E, bound to no file (the listener is told).
  virtual void Reset(EncodingId E);
  // Opens a file and loads it in encoding E (a byte-order mark still decides).
  // Editable asks for a stream that may be written: a file that cannot be
  // opened so is loaded whole and read-only.
  virtual void Open(const std::u16string& Name, bool AllowLazy, bool ForceLazy, bool Editable, EncodingId E);
  // Open in the default ANSI encoding, then detection of UTF-8 and UTF-16.
  void LoadFromFile(const std::u16string& Name, bool AllowLazy, bool ForceLazy, bool Editable);
  // The content of another data object, bound to no file (Modified set).
  void LoadFromData(TKVEditorData& Data);
  void LoadFromData(std::unique_ptr<TKVEditorData> Data);
  // UTF-16LE content holding S, bound to no file, not modified.
  void SetText(const std::u16string& S);

  // While modified: the file's date differs from FileDate (whole
  // milliseconds). Otherwise the read-only attribute is looked at first and a
  // change is taken over into ReadOnly; a file that is gone answers false.
  bool HasChangedOnDisk() override;
  void RefreshFileDate() override;

  // Writes the content to Name. Backup names a copy of the old file, made
  // when Name is the data's own file (moved there with Move, else copied).
  // Target is 0 or the data's own encoding (its own bytes) or a stateful
  // encoding; any other target raises EConvertError before anything is
  // touched. A target with the read-only attribute is refused.
  virtual void WriteFile(const std::u16string& Name, const std::u16string& Backup, bool Move, bool WriteBOM,
                         EncodingId Target);
  // Writes back to FileName, clearing its read-only attribute first when set.
  void Save(const std::u16string& Backup, bool Move, bool WriteBOM, EncodingId Target);
  // Writes under Name and adopts it (Save when Name is the data's own file).
  void SaveAs(const std::u16string& Name, const std::u16string& Backup, bool Move, bool WriteBOM,
              EncodingId Target);
  void SaveAs(const std::u16string& Name, bool WriteBOM, EncodingId Target);

 protected:
  const char16_t* ClassName() const override { return u"TKVEditorFile"; }

 private:
  // Name leads to the data's own file: the same name, or the same file
  // reached under another spelling.
  bool IsOwnFile(const std::u16string& Name) const;
  void LoadFromDataImpl(TKVEditorData& Data, std::unique_ptr<TKVEditorData> Owned);
  void RereadFileDate();
};

}  // namespace vtq
