/*
 * Works out where the output for a source file goes and puts it there. A control gets a search
 * root, which fixes the base folder or archive, and then a source, from which the target path is
 * derived, checked and claimed. Output is collected in temporary streams, one of which is finally
 * saved over the target. The histories, each behind its own mutex, let controls share decisions: a
 * target path is accepted once, and a root or number placeholder keeps its first answer. Set the
 * root before naming a target, and create streams after naming, since naming drops the old ones.
 */
#include "filesearch/engine/brontavel_targets.h"

#include <algorithm>
#include <limits>

#include "filesearch/engine/brontavel_file_messages.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/model/file_search_prefs.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/shell.h"

namespace vtq {

namespace {

// Serialises the making of folders by every file control of the process.
std::mutex& FolderLock() {
  static std::mutex lock;
  return lock;
}

char16_t UpperAscii(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

std::u16string WithTrailingSlash(std::u16string Path) {
  if (Path.empty() || Path.back() != u'/') Path += u'/';
  return Path;
}

std::u16string NameOf(const std::u16string& Path) {
  const size_t slash = Path.rfind(u'/');
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

// Replaces the three characters of the placeholder at At: "a%n%.txt" with At 1 and N 12 gives
// "a12.txt".
std::u16string WithNumber(const std::u16string& Text, size_t At, int64_t N) {
  return Text.substr(0, At) + Utf8ToUtf16(std::to_string(N)) + Text.substr(At + 3);
}

// A path that cannot be checked counts as absent, which ends the numbering loops instead of
// throwing out of them.
bool Exists(const std::u16string& Path) {
  try {
    return LongPathExists(Path);
  } catch (const Exception&) {
    return false;
  }
}

// The archive path of the numbered-archive destinations: the number
// placeholder filled, or, when Archive exists, a number from 2 before its
// extension (".zip" added when it has none).
std::u16string NumberedArchive(const TFileControl& Control, const std::u16string& Archive) {
  if (FindNumberPlaceholder(Archive) != std::u16string::npos) return Control.ReplaceNumberInPath(Archive);
  if (!Exists(Archive)) return Archive;
  const size_t slash = Archive.rfind(u'/');
  const size_t dot = Archive.rfind(u'.');
  // A dot only counts after the last slash. If they exist, "/a/pack.zip" leads to "/a/pack2.zip"
  // and "/a.b/pack" to "/a.b/pack2.zip".
  const bool hasExtension = dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash);
  const std::u16string base = hasExtension ? Archive.substr(0, dot) : Archive;
  const std::u16string extension = hasExtension ? Archive.substr(dot) : u".zip";
  for (int64_t n = 2;; ++n) {
    const std::u16string candidate = base + Utf8ToUtf16(std::to_string(n)) + extension;
    if (!Exists(candidate)) return candidate;
  }
}

}  // namespace

// ---- Histories ----

void TTargetFileHistory::Add(const std::u16string& Path) {
  std::lock_guard<std::mutex> guard(lock_);
  // Test and insertion are one step under the lock, so two workers cannot both claim a path. Paths
  // are compared exactly, including case.
  if (!paths_.insert(Path).second) throw EBrontavelCoreException(Path, bqeTargetDuplicate);
}

void TTargetFileHistory::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  paths_.clear();
}

// Keeps the roots sorted for the binary search. Compute runs under the lock, so a root is computed
// once even when several workers ask together; it must not call back into this history, whose
// mutex is not recursive. If it throws, nothing is stored.
TSearchRootHistory::TValues TSearchRootHistory::LookupOrAdd(const std::u16string& Root,
                                                            const std::function<TValues()>& Compute) {
  std::lock_guard<std::mutex> guard(lock_);
  auto at = std::lower_bound(roots_.begin(), roots_.end(), Root,
                             [](const auto& Entry, const std::u16string& Key) { return Entry.first < Key; });
  if (at != roots_.end() && at->first == Root) return at->second;
  TValues values = Compute();
  roots_.insert(at, {Root, values});
  return values;
}

void TSearchRootHistory::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  roots_.clear();
}

std::u16string TNumberPlaceholderHistory::Resolve(const std::u16string& Path) {
  const size_t at = FindNumberPlaceholder(Path);
  if (at == std::u16string::npos) return Path;
  std::lock_guard<std::mutex> guard(lock_);
  for (int64_t n = 1;; ++n) {
    const std::u16string candidate = WithNumber(Path, at, n);
    // Earlier choices are tested before the disk, because a chosen folder may have been created
    // since. If "/out1/" existed beforehand, the first call picks "/out2/", and later calls return
    // "/out2/" again rather than "/out3/".
    if (chosen_.count(candidate)) return candidate;
    if (!Exists(candidate)) {
      chosen_.insert(candidate);
      return candidate;
    }
  }
}

void TNumberPlaceholderHistory::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  chosen_.clear();
}

// Finds the first "%N%" or "%n%". The bound is written as i + 3 because Size - 3 would wrap around
// for texts shorter than three characters.
size_t FindNumberPlaceholder(std::u16string_view Text) {
  for (size_t i = 0; i + 3 <= Text.size(); ++i)
    if (Text[i] == u'%' && UpperAscii(Text[i + 1]) == u'N' && Text[i + 2] == u'%') return i;
  return std::u16string::npos;
}

// Accepts absolute paths whose components are neither empty, "." nor "..", and hold none of the
// listed characters.
bool IsValidTargetPath(std::u16string_view Path) {
  if (Path.size() < 2 || Path[0] != u'/') return false;
  size_t start = 1;
  // The equality lets a trailing slash be seen: for "/a/" start reaches 3, the size, and the empty
  // last component is refused.
  while (start <= Path.size()) {
    size_t end = Path.find(u'/', start);
    if (end == std::u16string_view::npos) end = Path.size();
    const std::u16string_view part = Path.substr(start, end - start);
    if (part.empty() || part == u"." || part == u"..") return false;
    for (char16_t c : part)
      if (c == u'\\' || c == u'*' || c == u'?' || c == u'"' || c == u'<' || c == u'>' || c == u'|' || c == u'\r' ||
          c == u'\n' || c == 0)
        return false;
    start = end + 1;
  }
  return true;
}

// ---- TFileControl ----

TFileControl::TFileControl(TSearchRootHistory* SearchRootHistory, TNumberPlaceholderHistory* SpareNumberHistory,
                           TNumberPlaceholderHistory* NumberHistory, TBrontavelFileSelection* FileSelection)
    : SearchRootHistory(SearchRootHistory),
      SpareNumberHistory(SpareNumberHistory),
      NumberHistory(NumberHistory),
      FileSelection(FileSelection) {}

TFileControl::~TFileControl() = default;

// Folder keeps its trailing slash, so Folder + FileName gives the path again: "/a/b.txt" splits
// into "/a/" and "b.txt". Without a slash Folder is empty, and EnsureFolder then fails unless
// FolderReady is set.
void TFileControl::SetFullPath(const std::u16string& Path) {
  FullPath = Path;
  ArchivePath.clear();
  const size_t slash = Path.rfind(u'/');
  Folder = slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
  FileName = slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

bool TFileControl::ExistsInFolder(const std::u16string& Name) const {
  return ArchivePath.empty() && Exists(Folder + Name);
}

// ExistsState is 0 while unknown, 1 for absent, 2 for a file and 3 for a folder. The answer is
// kept until MakeTargetName or SetPaths puts it back to 0.
bool TFileControl::TargetExists() {
  if (ExistsState == 0) {
    bool isFolder = false;
    if (!ArchivePath.empty() || !FileOrFolderExists(FullPath, isFolder))
      ExistsState = 1;
    else
      ExistsState = isFolder ? 3 : 2;
  }
  return ExistsState >= 2;
}

bool TFileControl::EnsureFolder() {
  if (FolderReady) return true;
  // Successive files for one folder skip the process-wide lock and the disk.
  if (!Folder.empty() && Folder == LastCreatedFolder) {
    FolderReady = true;
    return true;
  }
  std::lock_guard<std::mutex> guard(FolderLock());
  bool made = false;
  try {
    made = !Folder.empty() && ForceFolders(Folder);
  } catch (const Exception&) {
    made = false;
  }
  if (made) {
    LastCreatedFolder = Folder;
    FolderReady = true;
  }
  return made;
}

void TFileControl::CheckReadOnly() {
  if (!ArchivePath.empty()) return;
  ReadOnly = FileIsReadOnly(FullPath);
  // When the source is its own target the exception carries an empty path. If overwriting is
  // allowed, ReadOnly stays set so that the attribute can be restored after writing.
  if (ReadOnly && !FileSearchPrefs().OverwriteReadOnly)
    throw EBrontavelCoreException(SourceFile != FullPath ? FullPath : std::u16string(), bqeReadOnlyAttr);
}

bool TFileControl::ClearReadOnly() {
  if (FileExists(FullPath) && FileIsReadOnly(FullPath) && !SetFileReadOnly(FullPath, false)) {
    LastError = msg::kCannotClearReadOnly;
    return false;
  }
  return true;
}

void TFileControl::RestoreReadOnly() {
  if (FileExists(FullPath) && !FileIsReadOnly(FullPath)) SetFileReadOnly(FullPath, true);
}

// A read-only target needs no clearing first: the file is replaced by a
// rename, which the folder's permissions allow, and the old file (which a
// backup may share) keeps its own mode.
bool TFileControl::CopyOrMove(bool Move) {
  // A file copied or moved onto itself counts as done and is left untouched.
  if (SourceFile == FullPath) return true;
  if (!EnsureFolder()) {
    LastError = Format(msg::kCannotCreateTargetFolder, {Folder});
    return false;
  }
  const bool ok = ReplaceFileFrom(SourceFile, FullPath, Move, TReplaceModeFrom::Source);
  if (!ok) LastError = Format(msg::kCannotCreateTargetFile, {FullPath});
  // The new file takes the source's mode, so the old target's read-only state has to be set again.
  if (ReadOnly) RestoreReadOnly();
  return ok;
}

// A failed lookup gives zero for both values; for an archive path the caller's values stay as they
// were.
void TFileControl::GetFileInfo(TDateTime& Date, int64_t& Size) {
  if (!ArchivePath.empty()) return;
  if (!GetFileTimeAndSize(FullPath, Date, Size)) {
    Date = 0;
    Size = 0;
  }
}

// Returns the lowest free number from 1 but reserves nothing, so a repeated call gives the same
// path until something exists there.
std::u16string TFileControl::ReplaceNumberInPath(const std::u16string& Path) const {
  const size_t at = FindNumberPlaceholder(Path);
  if (at == std::u16string::npos) return Path;
  for (int64_t n = 1;; ++n) {
    const std::u16string candidate = WithNumber(Path, at, n);
    if (!Exists(candidate)) return candidate;
  }
}

std::u16string TFileControl::ReplaceNumberInName(const std::u16string& Name) const {
  const size_t at = FindNumberPlaceholder(Name);
  if (at == std::u16string::npos) return Name;
  for (int64_t n = 1;; ++n) {
    const std::u16string candidate = WithNumber(Name, at, n);
    if (!ExistsInFolder(candidate)) return candidate;
  }
}

// ---- TTargetControl ----

TTargetControl::TTargetControl(TTargetType TargetType, TTargetDest TargetDest, std::u16string TargetLocation,
                               TTargetFileHistory* TargetFileHistory, TSearchRootHistory* SearchRootHistory,
                               TNumberPlaceholderHistory* SpareNumberHistory, TNumberPlaceholderHistory* NumberHistory,
                               TBrontavelFileSelection* FileSelection, TBrontavelTemp* Temp)
    : TFileControl(SearchRootHistory, SpareNumberHistory, NumberHistory, FileSelection),
      TargetType(TargetType),
      TargetDest(TargetDest),
      TargetLocation(std::move(TargetLocation)),
      TargetFileHistory(TargetFileHistory),
      Temp(Temp) {}

TTargetControl::~TTargetControl() = default;

// Fixes what depends only on the root, so the work is skipped while the root stays the same.
// Placeholder destinations depend on each source and are expanded in MakeTargetName.
void TTargetControl::SetSearchRoot(const std::u16string& Root) {
  if (Root == SearchRoot) return;
  SearchRoot = Root;
  PathExtracter.SetPath(Root);
  switch (TargetDest) {
    case TTargetDest::SingleFolder:
    case TTargetDest::FolderTree:
      // MakeTargetName appends names directly to TargetBase, hence the slash.
      TargetBase = WithTrailingSlash(PathExtracter.ReplacePlaceholders(TargetLocation, true, true));
      break;
    case TTargetDest::Archive:
      TargetArchive = PathExtracter.ReplacePlaceholders(TargetLocation, true, true);
      break;
    case TTargetDest::NumberedArchive: {
      auto compute = [&]() -> TSearchRootHistory::TValues {
        return {std::u16string(), NumberedArchive(*this, PathExtracter.ReplacePlaceholders(TargetLocation, true, true))};
      };
      const TSearchRootHistory::TValues values =
          SearchRootHistory ? SearchRootHistory->LookupOrAdd(Root, compute) : compute();
      TargetBase = values.first;
      TargetArchive = values.second;
      break;
    }
    case TTargetDest::Placeholders:
      break;
  }
}

// Derives the target path from the source and the target settings, then resets what belonged to
// the previous target. It throws for an invalid path, an archive destination, a read-only target
// that may not be overwritten, or a path already claimed.
std::u16string TTargetControl::MakeTargetName(const std::u16string& Source) {
  SourceFile = WithoutTrailingSlash(Source);
  if (TargetType == TTargetType::Single) {
    SetFullPath(TargetLocation);
    FolderReady = false;
  } else if (TargetType == TTargetType::Same) {
    SetFullPath(SourceFile);
    // The target lies in the source's own folder, so there is none to make.
    FolderReady = true;
  } else if (TargetType == TTargetType::Placeholders || TargetDest == TTargetDest::Placeholders) {
    PathExtracter.SetPath(Source);
    // Expanded as written: a relative result or one with "." or ".."
    // components is refused, never resolved against some folder.
    SetFullPath(PathExtracter.ReplacePlaceholders(TargetLocation, false, false));
    if (!IsValidPath(FullPath)) throw EBrontavelCoreException(FullPath, bqeInvalidTargetPlaceholders);
    // The folder's number is settled first, because the name's number is sought inside that
    // folder. For "/out%n%/a%n%.txt" with nothing there yet, this gives "/out1/" and then
    // "a1.txt". FullPath is rebuilt from both parts afterwards.
    if (NumberHistory) Folder = NumberHistory->Resolve(Folder);
    FileName = ReplaceNumberInName(FileName);
    FullPath = Folder + FileName;
    FolderReady = false;
  } else {
    switch (TargetDest) {
      case TTargetDest::SingleFolder:
        SetFullPath(TargetBase + NameOf(SourceFile));
        break;
      case TTargetDest::FolderTree: {
        // With root "/src" and base "/out/", "/src/a/b.txt" becomes "/out/a/b.txt". A source that
        // does not start with the root contributes just its name, and leading slashes go because
        // the base already ends in one.
        const std::u16string root = WithoutTrailingSlash(SearchRoot);
        std::u16string rest = SourceFile.rfind(root, 0) == 0 ? SourceFile.substr(root.size()) : NameOf(SourceFile);
        while (!rest.empty() && rest.front() == u'/') rest.erase(0, 1);
        SetFullPath(TargetBase + rest);
        break;
      }
      case TTargetDest::Archive:
      case TTargetDest::NumberedArchive:
        // No target is written into an archive: refused for this file, so
        // that nothing is written to another file's path.
        throw EBrontavelCoreException(Format(msg::kCannotCreateTargetFile, {TargetArchive}), bqeTargetFail);
      case TTargetDest::Placeholders:
        break;
    }
    FolderReady = false;
  }
  ExistsState = 0;
  TargetDisplayName = NameOf(FileName);
  TempStream1.reset();
  TempStream2.reset();
  CheckReadOnly();
  // Claimed last, so a path refused by the checks above does not enter the history.
  if (TargetFileHistory) TargetFileHistory->Add(FullPath);
  return FullPath;
}

// For a target path chosen by the caller. Unlike MakeTargetName it claims nothing in the history
// and leaves the temporary streams alone.
void TTargetControl::SetPaths(const std::u16string& Source, const std::u16string& Target) {
  SourceFile = WithoutTrailingSlash(Source);
  SetFullPath(WithoutTrailingSlash(Target));
  TargetDisplayName = ArchivePath.empty() ? FileName : NameOf(FileName);
  FolderReady = false;
  ExistsState = 0;
  CheckReadOnly();
}

TTargetControl::TStreamPair TTargetControl::CreateTempStreams(bool Two, bool Assign) {
  auto make = [&]() -> std::shared_ptr<TBrontavelTempFile> {
    if (!ArchivePath.empty() || Folder.empty()) return Temp->NewTempStream(u"bnq", u"", kTempSmallRequest);
    // An eighth of the memory budget must cover a small request. If that were 1000, a budget of
    // 8000 would pass (1000 > 999) and 7999 would not (999 > 999).
    if (Temp->MemoryBudget() / 8 > kTempSmallRequest - 1)
      return Temp->NewMemoryStream(u"bnq", Folder, kTempSmallRequest);
    return Temp->NewTempStream(u"bnq", Folder, std::numeric_limits<int64_t>::max());
  };
  TStreamPair pair{make(), Two ? make() : nullptr};
  // Without Assign the control keeps its present streams and only the caller holds the new ones.
  if (Assign) SetStreams(pair);
  return pair;
}

// Preview streams are created without a target folder, and the display name comes from the caller
// because no target path is derived.
TTargetControl::TStreamPair TTargetControl::CreatePreviewStreams(bool Two, const std::u16string& DisplayName) {
  TStreamPair pair{std::shared_ptr<TBrontavelTempFile>(Temp->NewTempStream(u"pre", u"", kTempSmallRequest)),
                   Two ? std::shared_ptr<TBrontavelTempFile>(Temp->NewTempStream(u"pre", u"", kTempSmallRequest))
                       : nullptr};
  SetStreams(pair);
  TargetDisplayName = DisplayName;
  return pair;
}

void TTargetControl::SetStreams(const TStreamPair& Pair) {
  TempStream1 = Pair.first;
  TempStream2 = Pair.second;
}

// Gives up this control's references only; a stream lives on while a caller still holds the pair.
void TTargetControl::FreeStreams() {
  TempStream1.reset();
  TempStream2.reset();
}

// A read-only target needs no clearing: the new file replaces it by a rename
// and takes its mode, so it is read-only again at once.
bool TTargetControl::Commit(int32_t StreamIndex, TDateTime Date) {
  bool ok = false;
  // Any index other than 2 means the first stream. This is a reference to the member, so
  // FreeStreams may only run once the stream is no longer needed.
  const std::shared_ptr<TBrontavelTempFile>& stream = StreamIndex == 2 ? TempStream2 : TempStream1;
  if (!EnsureFolder()) {
    LastError = Format(msg::kCannotCreateTargetFolder, {Folder});
  } else if (!stream) {
    LastError = Format(msg::kCannotCreateTargetFile, {FullPath});
  } else {
    std::u16string message;
    ok = stream->SaveAs(FullPath, message);
    // Date is applied only after a successful save, and 0 leaves the file's time as it is.
    if (ok && Date > 0) SetFileModifiedLocal(FullPath, Date);
    if (!ok) LastError = Format(msg::kCannotCreateTargetFile, {FullPath}) + u"\r\n" + message;
  }
  if (ReadOnly) RestoreReadOnly();
  // Both streams go even after a failure, so another attempt needs new ones.
  FreeStreams();
  return ok;
}

}  // namespace vtq
