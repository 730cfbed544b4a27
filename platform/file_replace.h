#pragma once
// The one way this program replaces the content of a file. Every writer (the
// file store, settings and layouts, exports, libraries, clip files) goes
// through TFileReplace, so a failed or killed write leaves the old file or the
// new one, never a mixture:
// - the new content goes to a temporary file beside the target, made with a
//   name of its own (O_EXCL) and the target's permissions and owner; it is
//   flushed to disk, renamed over the target, and the folder is flushed;
// - a symbolic link stays a link: the file it leads to is replaced;
// - a file with other names (hard links) keeps them: its old content is first
//   copied to a file beside it, the file is then rewritten in place, and the
//   copy is removed once the new content is on disk (a failed write puts the
//   old content back; after a kill the copy is still there, "*.~vtqold...~");
// - a read-only target is refused with the system's reason, and so is a
//   target when no file can be made beside it: the target is left untouched.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace vtq {

class TFileReplace {
 public:
  // Prepares the replacement of FileName: refuses a read-only target, makes
  // the temporary file (or the copy beside a linked file). A file that does
  // not exist yet is created with NewMode (less the umask). Raises
  // EFCreateError with the failing file's name and the system's reason.
  explicit TFileReplace(const std::u16string& fileName, unsigned newMode = 0666);
  // Without Commit the target keeps its old content and the temporary file goes.
  ~TFileReplace();
  TFileReplace(const TFileReplace&) = delete;
  TFileReplace& operator=(const TFileReplace&) = delete;

  // Where the new content is written (empty at first).
  TFileStream& Stream() { return *out_; }
  // The file that is replaced (a link resolved).
  const std::u16string& Target() const { return target_; }
  // The file that holds the old content until Commit: the target, or the
  // copy beside it when the target is rewritten in place.
  const std::u16string& OldContent() const { return in_place_ ? temp_ : target_; }
  // True when the target has other names and is rewritten in place.
  bool InPlace() const { return in_place_; }

  // Puts the new content in place for good. Answers the stream, which now
  // belongs to the target file. Raises EWriteError or EFCreateError; the old
  // content is then kept.
  std::unique_ptr<TFileStream> Commit();

 private:
  void Restore() noexcept;

  std::u16string name_;
  std::u16string target_;
  std::u16string temp_;  // the new content, or the copy of the old one (in place)
  std::unique_ptr<TFileStream> out_;
  bool in_place_ = false;
  bool committed_ = false;
};

// Replaces FileName's content with what Write puts on the stream.
void ReplaceFileContent(const std::u16string& fileName, const std::function<void(TStream&)>& write,
                        unsigned newMode = 0666);

// Makes an empty temporary file of this program's naming beside Target
// (O_EXCL) with Mode (less the umask); false with errno set.
bool CreateReplaceTemporary(const std::u16string& target, unsigned mode, std::u16string& made);

// The file a chain of symbolic links leads to, also when it does not exist
// yet (a dangling link is followed); FileName itself when it is no link.
std::u16string ResolveFileLinks(const std::u16string& fileName);

// True for a name this program gives its temporary files of a replacement
// (not the copies kept beside a linked file). Pid is set to the writer's
// process id.
bool IsReplaceTemporaryName(std::u16string_view fileName, int64_t& pid);

// Removes, from Folder, the temporary files of replacements whose writer has
// ended (a killed or crashed run). Copies kept beside linked files stay: they
// may hold the only whole content. Answers the number removed.
int RemoveStaleReplaceFiles(const std::u16string& folder);

}  // namespace vtq
