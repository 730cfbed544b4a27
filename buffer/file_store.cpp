#include "buffer/file_store.h"

#include "buffer/converting_writer.h"

#include <cerrno>
#include <cstring>

#include "buffer/encoding_conversion.h"
#include "buffer/encoding_helpers.h"
#include "buffer/messages.h"
#include "platform/file_messages.h"
#include "platform/file_replace.h"
#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/persistent.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Detaches the listener for the life of the scope; putting it back, it tells
// it that the whole content changed.
class TDetachedListener {
 public:
  explicit TDetachedListener(TKVEditorData& d) : d_(d), listener_(d.Listener) {
    if (listener_) listener_->TerminateThreads();
    d_.Listener = nullptr;
  }
  ~TDetachedListener() {
    d_.Listener = listener_;
    if (listener_) listener_->DataLoaded();
  }
  TDetachedListener(const TDetachedListener&) = delete;
  TDetachedListener& operator=(const TDetachedListener&) = delete;

 private:
  TKVEditorData& d_;
  IKVLinearEditor* listener_;
};

}  // namespace

// ---- Without a file ------------------------------------------------------------------

void TKVEditorFile::ResetFileState() {
  FileName.clear();
  Modified = false;
  ReadOnly = false;
  FileReadOnly = false;
  FileDate = -1;
}

void TKVEditorFile::Reset(EncodingId E) {
  if (Listener) Listener->TerminateThreads();
  ClearData();
  ResetFileState();
  Encoding = E;
  SetupEncoding();
  if (Listener) Listener->DataLoaded();
}

void TKVEditorFile::LoadFromDataImpl(TKVEditorData& Data, std::unique_ptr<TKVEditorData> Owned) {
  if (&Data == this) {
    // Its own content: the content stays, the file is forgotten. (An owning
    // pointer to the object itself is not the caller's to give.)
    (void)Owned.release();
    FileName.clear();
    FileDate = -1;
    FileReadOnly = false;
    ReadOnly = false;
    Modified = true;
    return;
  }
  if (Data.Size == 0) {
    Reset(Data.Encoding);
    return;
  }
  TDetachedListener detached(*this);
  Reset(Data.Encoding);
  PosKVEdit at = PosAt(0);
  if (!dynamic_cast<TKVEditorDataBuffered*>(&Data) && !First && Data.Size <= MaxBlockSize) {
    // One block of exactly the needed capacity.
    auto* b = new TKVDataBuffer(nullptr, Data.Size, -1);
    First = Last = b;
    at = PosAt(0);
  }
  if (Owned) {
    InsertDataOwnedAt(at, std::move(Owned));
  } else {
    InsertDataCopyAt(at, Data);
  }
  Modified = true;
}

void TKVEditorFile::LoadFromData(TKVEditorData& Data) { LoadFromDataImpl(Data, nullptr); }

void TKVEditorFile::LoadFromData(std::unique_ptr<TKVEditorData> Data) {
  if (!Data) return;
  TKVEditorData& d = *Data;
  LoadFromDataImpl(d, std::move(Data));
}

void TKVEditorFile::SetText(const std::u16string& S) {
  if (S.empty()) {
    Reset(encUtf16le);
    return;
  }
  TDetachedListener detached(*this);
  Reset(encUtf16le);
  const size_t bytes = S.size() * 2;
  if (!First && bytes <= static_cast<size_t>(MaxBlockSize)) {
    auto* b = new TKVDataBuffer(nullptr, static_cast<int32_t>(bytes), -1);
    First = Last = b;
  }
  PosKVEdit at = PosAt(0);
  InsertStringAt(at, S);
  Modified = false;
}

// ---- Loading a file ----------------------------------------------------------------------

void TKVEditorFile::LoadFromStream(TStream* Source, bool Keep, bool RandomAccessStream, bool OwnsSource,
                                   EncodingId E) {
  ResetFileState();
  TKVEditorDataBuffered::LoadFromStream(Source, Keep, RandomAccessStream, OwnsSource, E);
}

void TKVEditorFile::LoadFromFileStream(std::unique_ptr<TStream> Source, bool AllowLazy, bool ForceLazy,
                                       EncodingId E) {
  const int64_t size = Source->Size();
  if (size > INT32_MAX) throw EInOutError(msg::kFileTooLarge);
  const bool keep = AllowLazy && (ForceLazy || size >= LazyLoadThreshold);
  // The load takes the stream over: it becomes the data's stream or is freed.
  LoadFromStream(Source.release(), keep, true, true, E);
}

void TKVEditorFile::Open(const std::u16string& Name, bool AllowLazy, bool ForceLazy, bool Editable, EncodingId E) {
  ForceLazy = ForceLazy && AllowLazy;
  bool fileReadOnly = true;  // an attribute that cannot be read counts as read-only
  FileReadOnlyAttribute(LongPathName(Name, true), fileReadOnly);

  std::unique_ptr<TStream> stream;
  bool readOnly = false;
  if (fileReadOnly) {
    stream = std::make_unique<TFileStreamBeyondMaxPath>(Name,
                                                        fmOpenRead | (ForceLazy ? fmShareDenyWrite : fmShareDenyNone));
    readOnly = Editable;
  } else if (ForceLazy || Editable) {
    try {
      stream = std::make_unique<TFileStreamBeyondMaxPath>(
          Name, fmOpenReadWrite | (ForceLazy ? fmShareDenyWrite : fmShareDenyNone));
    } catch (const EFOpenError&) {
      // Not writable after all: read the whole file, read-only.
      stream = std::make_unique<TFileStreamBeyondMaxPath>(Name, fmOpenRead | fmShareDenyNone);
      readOnly = true;
      AllowLazy = false;
      ForceLazy = false;
    }
  } else {
    stream = std::make_unique<TFileStreamBeyondMaxPath>(Name, fmOpenRead | fmShareDenyNone);
  }

  LoadFromFileStream(std::move(stream), AllowLazy, ForceLazy, E);
  FileReadOnly = fileReadOnly;
  ReadOnly = readOnly;
  FileName = Name;
  Modified = false;
  RereadFileDate();
}

void TKVEditorFile::LoadFromFile(const std::u16string& Name, bool AllowLazy, bool ForceLazy, bool Editable) {
  TDetachedListener detached(*this);
  Open(Name, AllowLazy, ForceLazy, Editable, DefaultAnsiEncoding());
  DetectEncoding(false, true, false);
}

// ---- The file on disk -------------------------------------------------------------------

void TKVEditorFile::RereadFileDate() {
  TDateTime date = -1;
  FileDate = FileAge(FileName, date) ? date : -1;
}

void TKVEditorFile::RefreshFileDate() { RereadFileDate(); }

bool TKVEditorFile::HasChangedOnDisk() {
  if (!Modified) {
    bool readOnly = false;
    if (!FileReadOnlyAttribute(FileName, readOnly)) return false;
    if (readOnly != FileReadOnly) {
      FileReadOnly = readOnly;
      ReadOnly = readOnly;
    }
  }
  TDateTime date = 0;
  if (!FileAge(FileName, date)) return false;
  return DateTimeToMilliseconds(date) != DateTimeToMilliseconds(FileDate);
}

bool TKVEditorFile::IsOwnFile(const std::u16string& Name) const {
  // File names on this platform are case-sensitive: two spellings are the
  // same file only when they lead to one file.
  if (FileName.empty() || Name.empty()) return false;
  return Name == FileName || SameFile(Name, FileName);
}

// ---- Saving --------------------------------------------------------------------------------

// The saving steps in order: refusals, the replacement (TFileReplace), the
// backup, the rebinding.
void TKVEditorFile::WriteFile(const std::u16string& Name, const std::u16string& Backup, bool Move, bool WriteBOM,
                              EncodingId Target) {
  if (Name.empty()) throw EFCreateError(Format(msg::kCannotCreateFile, {Name, Utf8ToUtf16(std::strerror(ENOENT))}));
  // The data's own encoding needs no conversion. Any other target that is
  // not a stateful encoding has no writer: refused before anything is
  // touched, instead of writing an empty file.
  if (Target == Encoding) Target = encBytes;
  if (Target != encBytes && !IsStatefulEncoding(Target))
    throw EConvertError(Format(msg::kWriteTargetNotStateful, {EncodingIdentifiers[Target]}));
  const bool same = IsOwnFile(Name);
  // Written in a stateful encoding the file no longer holds this data's bytes:
  // nothing is rebound to it, and blocks still in the old file are read first.
  const bool stateful = Target != encBytes;
  const bool rebind = same && Stream != nullptr && !stateful;
  if (stateful && same && Stream != nullptr) ReleaseStream(true);
  auto writeTo = [&](TStream* out) {
    if (stateful)
      WriteToStreamAs(*this, *out, Target, WriteBOM);
    else
      SaveToStream(out, WriteBOM, false, true, false);
  };
  const int32_t bomOffset = WriteBOM ? BomLength(Encoding) : 0;
  const std::u16string target = LongPathName(Name, true);
  const bool withBackup = same && !Backup.empty() && Backup != Name;
  // A file with other names is rewritten in place (TFileReplace keeps the
  // links): blocks still only in that file are read before it is emptied.
  if (same && Stream && FileLinkCount(FileLinkTarget(target)) > 1) ReleaseStream(true);
  const bool exists = FileExists(target);

  // Refusals (a read-only target, no room for a file beside it) come before
  // anything is touched.
  TFileReplace replace(target);
  writeTo(&replace.Stream());
  bool backupMoved = false;
  if (withBackup && exists) {
    // A file rewritten in place has its old content in the copy beside it;
    // moving it away would leave its other names with the new content only.
    backupMoved = Move && !replace.InPlace() && MoveOrCopyFile(replace.Target(), Backup, true);
    if (!backupMoved) MoveOrCopyFile(replace.OldContent(), Backup, false);
  }
  std::unique_ptr<TFileStream> out;
  try {
    out = replace.Commit();
  } catch (...) {
    if (backupMoved) MoveFileReplacing(Backup, replace.Target());  // the old file goes back
    throw;
  }
  // The written stream is the new file now: lazily read blocks come from it.
  if (rebind) BindToStream(out.release(), true, true, bomOffset);
}

void TKVEditorFile::Save(const std::u16string& Backup, bool Move, bool WriteBOM, EncodingId Target) {
  if (FileReadOnly) {
    bool readOnly = false;
    if (FileReadOnlyAttribute(FileName, readOnly) && readOnly && !SetFileReadOnly(FileName, false))
      throw EInOutError(Format(msg::kCannotSaveReadOnlyFile, {FileName}));
    FileReadOnly = false;
  }
  WriteFile(FileName, Backup, Move, WriteBOM, Target);
  Modified = false;
  RereadFileDate();
  ReadOnly = false;
}

void TKVEditorFile::SaveAs(const std::u16string& Name, const std::u16string& Backup, bool Move, bool WriteBOM,
                           EncodingId Target) {
  if (IsOwnFile(Name)) {
    Save(Backup, Move, WriteBOM, Target);
    return;
  }
  WriteFile(Name, Backup, Move, WriteBOM, Target);
  FileName = Name;
  ReadOnly = false;
  FileReadOnly = false;
  if (Stream) {
    // The blocks still read the old file: they read the new one instead.
    auto stream = std::make_unique<TFileStreamBeyondMaxPath>(Name, fmOpenReadWrite | fmShareDenyWrite);
    BindToStream(stream.release(), true, true, WriteBOM ? BomLength(Encoding) : 0);
  }
  Modified = false;
  RereadFileDate();
}

void TKVEditorFile::SaveAs(const std::u16string& Name, bool WriteBOM, EncodingId Target) {
  SaveAs(Name, std::u16string(), true, WriteBOM, Target);
}

}  // namespace vtq
