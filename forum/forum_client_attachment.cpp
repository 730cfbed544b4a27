// The content of forum attachments: its kinds, compression for posting,
// taking it from a reply, and the temporary copies that open it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum/forum_messages.h"
#include "forum/forum_store_data.h"
#include "forum/forum_zlib.h"
#include "forum/net/forum_data.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "settings/system_folders.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

#include "forum/forum_tables.inc"

// A file name is cut to this many characters.
constexpr size_t kMaxAttachmentName = 100;

// The screenshot kind travels uncompressed.
constexpr int32_t kScreenshotKind = 3;

// Looks a kind up in kForumKinds row by row and returns a pointer into that table, so nothing is
// to be freed. An unknown kind gives null, which the callers turn into their own fallback text.
const TForumKindRow* FindKind(int32_t kind) {
  for (const auto& row : kForumKinds)
    if (row.Kind == kind) return &row;
  return nullptr;
}

// The extension of a file name with its dot ("" when none).
std::u16string ExtensionOf(const std::u16string& name) {
  const size_t dot = name.rfind(u'.');
  const size_t slash = name.find_last_of(u"/\\");
  // A dot before the last separator belongs to a folder: "dir.d/readme" has its dot at 3 and its
  // slash at 5, so there is no extension.
  if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash)) return {};
  return name.substr(dot);
}

std::u16string NameOf(const std::u16string& path) {
  const size_t slash = path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Cuts a text to at most `length` units without splitting a surrogate pair.
std::u16string CutText(const std::u16string& text, size_t length) {
  if (text.size() <= length) return text;
  // A high surrogate as the last kept unit would lose its partner, so the cut moves one unit back.
  // With two letters followed by a pair and a length of 3, unit 2 is the high half and only the
  // two letters remain.
  if (length > 0 && text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF) --length;
  return text.substr(0, length);
}

// A file the desktop would run rather than show: a desktop entry, a script,
// a program of this or another system.
bool LooksLikeProgram(const std::u16string& extension, std::string_view content) {
  static constexpr const char16_t* kProgramExtensions[] = {
      u".desktop", u".sh",  u".bash", u".zsh", u".csh", u".ksh", u".py",  u".pl",  u".rb",      u".php",
      u".js",      u".jar", u".exe",  u".com", u".bat", u".cmd", u".msi", u".run", u".appimage", u".bin",
      u".ps1",     u".vbs", u".scr",  u".lnk", u".so",  u".out", u".elf", u".apk", u".deb",     u".rpm"};
  // The list is in lower case, so ".EXE" has to be folded before it can match.
  const std::u16string lower = UnicodeLowerCase(extension);
  for (const char16_t* known : kProgramExtensions)
    if (lower == known) return true;
  // The first bytes count as well as the name, so a "notes.txt" starting with "#!" is treated as a
  // program. The ELF literal is split because \x would otherwise take the E as a further hex
  // digit.
  return content.starts_with("#!") || content.starts_with("\x7F" "ELF") || content.starts_with("MZ");
}

// Writes `bytes` into a file that does not exist yet, readable by its owner
// only. False when the name is taken (errno EEXIST) or on failure.
bool WriteNewPrivateFile(const std::u16string& path, std::string_view bytes) {
  const std::string name = Utf16ToUtf8(path);
  // O_EXCL makes the existence check and the creation one step, so an existing file or link is
  // never written through.
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    // write may accept only part of the bytes; `done` carries the progress and an interrupted call
    // is repeated from there.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // close and unlink can change errno, and Open reads it to tell a taken name from a real
      // failure.
      const int saved = errno;
      ::close(fd);
      ::unlink(name.c_str());
      errno = saved;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return ::close(fd) == 0;
}

// Returns the whole content wherever the stream stood and leaves it rewound; a null stream gives
// an empty string. The position moves even when a const method such as WriteTo calls this.
std::string StreamBytes(TStream* stream) {
  if (!stream) return {};
  stream->SetPosition(0);
  std::string bytes = ReadStreamToEnd(*stream);
  stream->SetPosition(0);
  return bytes;
}

std::unique_ptr<TMemoryStream> MemoryStreamOf(std::string_view bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  stream->SetPosition(0);
  return stream;
}

}  // namespace

std::u16string ForumKindExtension(int32_t kind) {
  const TForumKindRow* row = FindKind(kind);
  return row ? std::u16string(row->Extension) : std::u16string();
}

std::u16string ForumKindDescription(int32_t kind) {
  const TForumKindRow* row = FindKind(kind);
  return row ? std::u16string(row->Description) : std::u16string(kForumUnknownKind);
}

// The extension is compared with its dot, as ExtensionOf returns it, whereas ForumKindExtension
// yields one without a dot. Anything not in the table, an empty extension included, gets
// kForumOtherExtensionKind.
int32_t ForumKindOfExtension(const std::u16string& extension) {
  const std::u16string lower = UnicodeLowerCase(extension);
  for (const auto& row : kForumKindExtensions)
    if (lower == row.Extension) return row.Kind;
  return kForumOtherExtensionKind;
}

// --- TForumClientAttachment ---

TForumClientAttachment::~TForumClientAttachment() {
  // The temporary copy made by Open lives as long as this object.
  if (!TempFile.empty()) DeleteFileName(TempFile);
}

void TForumClientAttachment::ReadFrom(TForumData& reader) {
  TForumAttachment::ReadFrom(reader);
  TForumStoreData* store = dynamic_cast<TForumStoreData*>(&reader);
  if (!store || Id != 0) return;
  // An unsent attachment's content follows its record; ReadBytes refuses a
  // size beyond what the store holds.
  Data = MemoryStreamOf(store->ReadBytes(Size));
}

void TForumClientAttachment::WriteTo(TForumData& writer) const {
  TForumAttachment::WriteTo(writer);
  TForumStoreData* store = dynamic_cast<TForumStoreData*>(&writer);
  if (!store || Id != 0) return;
  std::string content = StreamBytes(Data.get());
  // ReadFrom takes back exactly Size bytes, so the content is cut or zero-filled to that length;
  // otherwise whatever follows in the store would be read from the wrong place. With Size 10 and 7
  // bytes of data, three zero bytes are added.
  content.resize(static_cast<size_t>(std::max(Size, 0)), '\0');
  store->WriteBytes(content);
}

void TForumClientAttachment::Assign(const TPersistent* source) {
  const char16_t own = Status;
  TForumAttachment::Assign(source);
  // When the base copy leaves no status, the one held before the call returns, except that '?'
  // becomes 'N'.
  if (Status == 0) Status = own == u'?' ? u'N' : own;
}

void TForumClientAttachment::SetData(std::unique_ptr<TMemoryStream> stream, const std::u16string& fileName,
                                     int32_t kind, const std::u16string& details) {
  Data = std::move(stream);
  Size = Data ? static_cast<int32_t>(Data->Size()) : 0;
  if (Data) Data->SetPosition(0);
  Kind = kind;
  Details = details;
  // An empty name keeps the present FileName; only the content, kind and details are replaced.
  if (fileName.empty()) return;
  FileName = fileName;
  if (ExtensionOf(fileName).empty()) {
    const std::u16string extension = ForumKindExtension(kind);
    if (!extension.empty()) FileName += u"." + extension;
  }
  if (FileName.size() > kMaxAttachmentName) {
    const std::u16string extension = ExtensionOf(FileName);
    if (extension.size() > kMaxAttachmentName)
      FileName = CutText(FileName, kMaxAttachmentName);
    else
      FileName = CutText(FileName.substr(0, FileName.size() - extension.size()),
                         kMaxAttachmentName - extension.size()) +
                 extension;
  }
}

void TForumClientAttachment::LoadFromFile(const std::u16string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  const std::string bytes = ReadStreamToEnd(file);
  // Size is a 32-bit count. The check comes before any member changes, so a file that is too large
  // leaves the attachment as it was.
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EForumError(msg::kForumAttachmentTooLarge);
  FileName = NameOf(path);
  Data = MemoryStreamOf(bytes);
  Size = static_cast<int32_t>(bytes.size());
  Kind = ForumKindOfExtension(ExtensionOf(FileName));
  Details.clear();
}

void TForumClientAttachment::WriteForPost(TForumDataStrings& request) {
  const std::string content = StreamBytes(Data.get());
  Size = static_cast<int32_t>(content.size());
  std::string payload;
  CompressedSize = 0;
  Compression = 0;
  if (Kind != kScreenshotKind) {
    std::string compressed = ForumDeflate(content, -1);
    // Compression is used only when it saves space: 1000 bytes deflated to 400 are sent as 'z'
    // with CompressedSize 400. At equal or greater length, as with empty content, the raw bytes go
    // out and both fields stay 0.
    if (compressed.size() < content.size()) {
      CompressedSize = static_cast<int32_t>(compressed.size());
      Compression = u'z';
      payload = std::move(compressed);
    }
  }
  if (Compression == 0) payload = content;
  // The size and compression fields must be settled before the record is written, because they
  // describe the payload attached after it.
  WriteTo(request);
  request.SetAttachment(MemoryStreamOf(payload));
}

void TForumClientAttachment::TakeData(TForumDataStrings& reply, int64_t maxSize) {
  reply.CheckAttachment();
  if (Compression == u'z') {
    // Size comes with the record, so it is held to the caller's limit before it is passed on for
    // inflating.
    if (Size < 0 || Size > maxSize) throw EForumError(msg::kForumAttachmentTooLarge);
    const std::string compressed = StreamBytes(reply.Attachment.get());
    Data = MemoryStreamOf(ForumInflate(compressed, Size, Size));
    return;
  }
  if (auto* memory = dynamic_cast<TMemoryStream*>(reply.Attachment.get())) {
    // A memory stream is taken over without copying; the reply gives up ownership first, so the
    // stream never has two owners. Another stream type is copied below.
    reply.Attachment.release();
    Data.reset(memory);
    Data->SetPosition(0);
  } else {
    Data = MemoryStreamOf(StreamBytes(reply.Attachment.get()));
    reply.Attachment.reset();
  }
}

void TForumClientAttachment::ResetPassingStatus() {
  // GetData, SaveToFile and Open call this first, so using the content drops a status that is not
  // a lasting one.
  if (!IsLastingStatus(Status)) Status = 0;
}

// The stream is rewound but still owned by the attachment, so the pointer is valid only until Data
// is replaced. It is null when there is no content.
TMemoryStream* TForumClientAttachment::GetData() {
  ResetPassingStatus();
  if (Data) Data->SetPosition(0);
  return Data.get();
}

void TForumClientAttachment::SaveToFile(const std::u16string& fileName) {
  ResetPassingStatus();
  WriteFileReplacing(fileName, StreamBytes(Data.get()));
}

std::u16string TForumClientAttachment::CleanFileName(const std::u16string& text) {
  // Both separators are among the removed characters, so the result cannot name a folder:
  // "a/b:c.txt" becomes "abc.txt".
  static constexpr std::u16string_view kRemoved = u"\"*/:<>?\\|";
  std::u16string clean;
  for (char16_t c : text)
    if (c >= 32 && kRemoved.find(c) == std::u16string_view::npos) clean.push_back(c);
  return clean;
}

// The name a temporary copy starts from: the cleaned file name without any
// ".." and without leading dots, so that it names a plain file inside the
// temporary folder; the number of the attachment when nothing is left.
std::u16string TForumClientAttachment::TemporaryName() const {
  std::u16string name = CleanFileName(FileName);
  // Erasing one dot at a time shrinks each run to a single dot: "a...b" becomes "a..b", then
  // "a.b".
  for (size_t at; (at = name.find(u"..")) != std::u16string::npos;) name.erase(at, 1);
  while (!name.empty() && name.front() == u'.') name.erase(0, 1);
  return name;
}

void TForumClientAttachment::Open() {
  ResetPassingStatus();
  const std::string content = StreamBytes(Data.get());
  // A repeated opening rewrites the same copy with the current content instead of creating
  // another.
  if (!TempFile.empty()) {
    try {
      WriteFileReplacing(TempFile, content, 0600);
      ForumOpenFile(TempFile, LooksLikeProgram(ExtensionOf(TempFile), content) ? TForumOpenKind::ShowInFolder
                                                                               : TForumOpenKind::Open);
    } catch (const std::exception&) {
      // A copy that was opened before: failing again is not worth a message.
    }
    return;
  }
  const std::u16string number = Format(u"%d", {Id});
  const std::u16string kindExtension = KindExtension().empty() ? u"" : u"." + KindExtension();
  std::u16string name = TemporaryName(), extension;
  if (!name.empty()) {
    extension = ExtensionOf(name);
    name.resize(name.size() - extension.size());
    if (extension.empty()) extension = kindExtension;
    if (name.empty()) name = number;
  } else {
    name = number;
    extension = kindExtension;
  }
  const std::u16string folder = SystemFolders().Temp;
  std::u16string path = folder + name + extension;
  // Names are tried until one is free: "report.pdf", then "report[2].pdf", "report[3].pdf". An
  // error other than a taken name ends the search at once.
  for (int32_t copy = 2; !WriteNewPrivateFile(path, content); ++copy) {
    if (errno != EEXIST || copy > 100000) throw EForumError(Format(msg::kForumTempFileFailed, {path, Utf8ToUtf16(std::strerror(errno))}));
    path = folder + name + Format(u"[%d]", {copy}) + extension;
  }
  // Recorded before the file is opened, so the destructor removes the copy even if ForumOpenFile
  // throws.
  TempFile = path;
  ForumOpenFile(TempFile, LooksLikeProgram(extension, content) ? TForumOpenKind::ShowInFolder : TForumOpenKind::Open);
}

std::u16string TForumClientAttachment::KindExtension() const { return ForumKindExtension(Kind); }
std::u16string TForumClientAttachment::KindDescription() const { return ForumKindDescription(Kind); }

void TForumClientAttachment::ClearNewMarks() {
  if (Status == u'N' || Status == u'U') Status = 0;
}

// Withdraws this attachment from the places that refer to it by plain pointer: the list waiting to
// be opened, the current attachment and the slot notifier. It frees nothing, and the destructor
// does not call it.
void TForumClientAttachment::Release() {
  if (TForumAttachmentList* toOpen = ForumAttachmentsToOpen().load()) toOpen->Remove(this);
  if (CurrentForumAttachment() == this) CurrentForumAttachment() = nullptr;
  if (IForumSlotNotifier* slots = ForumSlotNotifier()) slots->CancelAttachment(this);
}

}  // namespace vtq
