#include "filesearch/engine/brontavel_threads.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "buffer/contiguous_store.h"
#include "buffer/encoding_detection.h"
#include "buffer/stream_reader.h"
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_run_mode.h"
#include "filesearch/engine/results_target_core.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "pattern/pattern_matcher.h"
#include "regex/html_encoding_detector.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {

namespace {

constexpr int64_t kProgressStep = 1048576;  // a mebibyte, not a million
constexpr char16_t kFileTooLarge[] = u"文件太大（2 GB 或更大）。";
// A read buffer up to this size is kept for the next file: a tree with
// files of some ten or a hundred MiB then reads each into pages it already
// has (a fresh buffer is faulted in page by page). A larger one
// is let go, so that a worker does not hold gigabytes for the small files
// after a huge one.
constexpr size_t kKeptReadBuffer = size_t(256) << 20;
// The files a worker takes from the schedule at once: as many as fit in a
// mebibyte as listed, sixteen at most.
constexpr int32_t kFileBatch = 16;
constexpr int64_t kFileBatchBytes = int64_t(1) << 20;
static_assert(kFileBatch <= TBatchFileReader::kMaxFiles);
// The most a batch's files read ahead take (a batch is listed at a
// mebibyte or so; the files past this are read one by one).
constexpr size_t kReadAheadBytes = size_t(2) << 20;

// A file's room among those read ahead: its listed size and the byte that
// tells it grew, each file's bytes at a 64-byte boundary.
size_t ReadAheadRoom(int64_t Listed) { return (size_t(Listed) + 1 + 63) & ~size_t(63); }

// A file's name in UTF-8 (an ASCII name unit by unit) into Out.
void Utf8NameOf(const std::u16string& Name, std::string& Out) {
  Out.resize(Name.size());
  size_t i = 0;
  for (; i < Name.size() && Name[i] < 0x80; ++i) Out[i] = char(Name[i]);
  if (i < Name.size()) Out = Utf16ToUtf8(Name);
}

// Reads a file its listing found, of Listed bytes, into Buffer (Want bytes
// at most): one open, one read for a file of the listed size (a regular file
// answers fewer bytes than asked only at its end) and one close, without
// asking the size or whether the name is a folder now. The bytes read, or -1
// when anything failed (the caller opens the file again to tell why).
int64_t ReadListedFile(TOpenFolder& Folder, const TFSFolder& Node, const std::u16string& Path, uint8_t* Buffer,
                       int64_t Want, int64_t Listed) {
  const int fd = Folder.OpenFile(Node, Path);
  if (fd < 0) return -1;
  int64_t got = 0;
  while (got < Want) {
    const ssize_t n = ::read(fd, Buffer + got, size_t(Want - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {  // a folder: EISDIR
      got = -1;
      break;
    }
    if (n == 0) break;
    got += n;
    if (got >= Listed) break;
  }
  ::close(fd);
  return got;
}

}  // namespace

TOpenFolder::~TOpenFolder() { Forget(); }

void TOpenFolder::Forget() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  folder_ = nullptr;
  path_.clear();
}

std::u16string TOpenFolder::PathOf(const TFSFolder& Node) {
  if (Node.IsFolder()) return Node.GetFullPath(true);
  const std::u16string& name = Node.Name;
  if (Node.Parent != nullptr && Node.Parent == folder_) {
    std::u16string path;
    path.reserve(path_.size() + name.size());
    path.append(path_).append(name);
    return path;
  }
  std::u16string path = Node.GetFullPath(false);
  Forget();
  // (Siblings share every name above their own.)
  if (Node.Parent != nullptr && path.size() > name.size() &&
      std::u16string_view(path).substr(path.size() - name.size()) == name) {
    folder_ = Node.Parent;
    path_.assign(path, 0, path.size() - name.size());
  }
  return path;
}

int TOpenFolder::OpenFile(const TFSFolder& Node, const std::u16string& Path) {
  // A file of the folder kept whose path is the folder's and a name below
  // it (a local path, not the drive's root) opens relative to the folder.
  const bool relative = folder_ != nullptr && Node.Parent == folder_ && path_.size() > 1 && path_.back() == u'/' &&
                        Path.size() == path_.size() + Node.Name.size();
  if (!relative) return ::open(Utf16ToUtf8(Path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) {
    fd_ = ::open(Utf16ToUtf8(std::u16string_view(path_).substr(0, path_.size() - 1)).c_str(),
                 O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return ::open(Utf16ToUtf8(Path).c_str(), O_RDONLY | O_CLOEXEC);
  }
  // The name in UTF-8, into the string kept.
  Utf8NameOf(Node.Name, name_);
  return ::openat(fd_, name_.c_str(), O_RDONLY | O_CLOEXEC);
}

int TOpenFolder::FolderOf(const TFSFolder& Node) {
  if (Node.IsFolder() || Node.Parent == nullptr) return -1;
  if (Node.Parent != folder_) PathOf(Node);
  if (folder_ != Node.Parent || path_.size() <= 1 || path_.back() != u'/') return -1;
  if (fd_ < 0)
    fd_ = ::open(Utf16ToUtf8(std::u16string_view(path_).substr(0, path_.size() - 1)).c_str(),
                 O_PATH | O_DIRECTORY | O_CLOEXEC);
  return fd_;
}

// ---- listing ----

TBrontavelGlobbingThread::TBrontavelGlobbingThread(TBrontavelCore& Core, TFSDriveBase* Drive)
    : core_(Core), drive_(Drive) {
  SetFreeOnTerminate(true);
}

void TBrontavelGlobbingThread::Execute() {
  try {
    drive_->AbortCheck = [this] { return Terminated() || core_.CheckAbort(); };
    try {
      drive_->Refresh(true, false);
    } catch (...) {
      drive_->AbortCheck = nullptr;
      throw;
    }
    drive_->AbortCheck = nullptr;
    // The previous run's results chose the files; this run records its own.
    if (drive_->Selection && drive_->Selection->OnlyResults()) drive_->ClearResults();
  } catch (const EBrontavelOverallException& E) {
    core_.ReportError(E.ErrorType, E.Message(), true);
  } catch (const EAbort&) {
  } catch (const std::bad_alloc&) {
    core_.ReportError(bqeOutOfMemory, u"", true);
  } catch (const Exception& E) {
    core_.ReportError(bqeException, E.Message(), false);
  }
  core_.GlobbingDone(drive_);
}

// ---- the worker ----

void TBrontavelThread::AbortMatchers() {
  for (auto* m : {FilterMatcher.get(), SectionMatcher.get(), SearchMatcher.get(), ExtraMatcher.get(),
                  ContextMatcher.get()})
    if (m) m->Abort();
}

void TBrontavelThread::Execute() {
  try {
    TBrontavelContexts::TOptions contexts =
        TBrontavelContexts::FromAction(core_.Action, FileSearchPrefs().ContextLimit);
    contexts.ScopesByPass = TBrontavelContexts::ScopesByPass(core_.Action, SearchMatcher ? SearchMatcher->PassCount : 0,
                                                             SectionMatcher ? SectionMatcher->PassCount : 0);
    contexts_.Setup(contexts, ContextMatcher.get());
    // The files come a few at a time (one hold of the schedule's and the
    // drive's locks for them); each is searched only while the run goes on,
    // as each would have been asked for.
    TFSFolder* files[kFileBatch];
    bool halted = core_.CheckAbort();
    while (!halted) {
      const int32_t count = core_.NextFiles(this, files, kFileBatch, kFileBatchBytes);
      if (count == 0) break;
      ReadAhead(files, count);
      for (int32_t i = 0; i < count; ++i) {
        if (i > 0 && core_.CheckAbort()) {
          halted = true;
          break;
        }
        ProcessFile(files[i]);
        AddPendingTermCounts();
      }
    }
  } catch (const EBrontavelOverallException& E) {
    core_.ReportError(E.ErrorType, E.Message(), true);
  } catch (const std::bad_alloc&) {
    core_.ReportError(bqeOutOfMemory, u"", true);
  } catch (const EAbort&) {
  } catch (const Exception& E) {
    core_.ReportError(bqeException, E.Message(), false);
  }
  AddPendingTermCounts();  // those of a file that ended the run
  FreeThreadHtmlEncodingDetector();
  core_.WorkerDone(this);
}

void TBrontavelThread::AddTermCount(int32_t Term, int64_t Delta) {
  if (Term < 0) return;
  if (size_t(Term) >= pending_term_counts_.size()) pending_term_counts_.resize(size_t(Term) + 1, 0);
  pending_term_counts_[size_t(Term)] += Delta;
}

void TBrontavelThread::AddPendingTermCounts() {
  for (size_t t = 0; t < pending_term_counts_.size(); ++t) {
    if (pending_term_counts_[t] != 0) core_.AddTermCount(int32_t(t), pending_term_counts_[t]);
    pending_term_counts_[t] = 0;
  }
}

void TBrontavelThread::HandOver() {
  if (source_) core_.Results->AddResultsFile(std::move(source_), accounted_memory_);
  if (written_target_) core_.Results->AddResultsFile(std::move(written_target_), 0);
  accounted_memory_ = 0;
}

void TBrontavelThread::FailFile(TBrontavelErrorType Type, const std::u16string& Message) {
  source_->ErrorType = Type;
  source_->ErrorDetail = Message;
  HandOver();
}

void TBrontavelThread::ReportProgressAt(int64_t Offset) {
  if (decoded_ || Offset - reported_bytes_ <= kProgressStep) return;
  core_.AddWorkerProgress(0, Offset - reported_bytes_);
  reported_bytes_ = Offset;
}

bool TBrontavelThread::ResultsMemoryFull() {
  if (memory_full_) return true;
  if (!core_.Results->OverBudget.load()) {
    if ((source_->MatchCount & 0xFFFF) != 0xFFFF) return false;
    const int64_t usage = measuring_ ? MeasuredMemoryUsage() : source_->GetMemoryUsage();
    const bool over = core_.Results->AddMemory(usage - accounted_memory_);
    accounted_memory_ = usage;
    if (!over) return false;
  }
  memory_full_ = true;
  // Keep the counts, drop the details.
  const int64_t counted = source_->MatchCount;
  if (measuring_) DropMeasuredMatches();
  source_->Clear();
  source_->MatchCount = counted;
  DropRecordedDetails();
  return true;
}

[[noreturn]] void TBrontavelThread::RaiseStopped(uint8_t Status) {
  const TBrontavelErrorType type =
      Status == pmsInfiniteRecursion ? bqeRegexCallInfiniteSearch : bqeRegexTooComplexSearch;
  throw EBrontavelOverallException(u"", type);
}

void TBrontavelThread::ReadAhead(TFSFolder* const* Files, int32_t Count) {
  ahead_count_ = 0;
  ahead_reader_.Clear();
  // Only in a run that writes no file (a file of the batch cannot change
  // through the run between its read and its search), and only the files
  // ProcessFile reads whole by the size their listing saw.
  if (RunMode != brmPreview) return;
  if (!core_.HasTerms && !FilterMatcher && core_.Action.ActionType == TActionType::Find) return;
  auto listed = [](const TFSFolder* File) -> int64_t {
    const TFSFile* f = AsFile(File);
    return f && f->Parent && f->FileSize >= 0 && f->FileSize <= kProgressStep ? f->FileSize : -1;
  };
  size_t total = 0;
  for (int32_t i = 0; i < Count; ++i)
    if (const int64_t size = listed(Files[i]); size >= 0) total += ReadAheadRoom(size);
  if (total == 0 || !ahead_reader_.Usable()) return;
  total = std::min(total, kReadAheadBytes);
  // A store may still hold the last batch's bytes.
  if (ahead_buffer_ && (ahead_buffer_.use_count() > 1 || ahead_buffer_->capacity() > kKeptReadBuffer))
    ahead_buffer_.reset();
  if (!ahead_buffer_) ahead_buffer_ = std::make_shared<TBrontavelReadBuffer>();
  ahead_buffer_->Reserve(total);
  uint8_t* bytes = ahead_buffer_->data();
  size_t at = 0;
  std::string name;
  for (int32_t i = 0; i < Count; ++i) {
    const int64_t size = listed(Files[i]);
    if (size < 0 || at + ReadAheadRoom(size) > total) continue;
    // The folder kept changes: its files are read before it is closed.
    if (ahead_reader_.Count() > 0 && Files[i]->Parent != ahead_folder_.Folder()) ahead_reader_.Run();
    const int folder = ahead_folder_.FolderOf(*Files[i]);
    if (folder < 0) continue;
    Utf8NameOf(Files[i]->Name, name);
    if (!ahead_reader_.Add(folder, name, bytes + at, uint32_t(size + 1))) break;
    ahead_[ahead_count_++] = {Files[i], at, ahead_reader_.Count() - 1};
    at += ReadAheadRoom(size);
  }
  ahead_reader_.Run();
}

const uint8_t* TBrontavelThread::TakeReadAhead(const TFSFolder* File, int64_t Listed) {
  for (int32_t i = 0; i < ahead_count_; ++i)
    if (ahead_[i].File == File) {
      ahead_[i].File = nullptr;  // taken once
      return ahead_reader_.Got(ahead_[i].Entry) == Listed ? ahead_buffer_->data() + ahead_[i].Offset : nullptr;
    }
  return nullptr;
}

// Kept whole: the steps of one file in their order, each failure handled
// where the file's results still go to the run.
void TBrontavelThread::ProcessFile(TFSFolder* File) {
  current_file_ = File;
  measuring_ = false;
  split_targets_.clear();
  reported_bytes_ = 0;
  source_ = core_.Results->CreateSourceFile(File, open_folder_.PathOf(*File));
  const TFSFile* file = AsFile(File);
  current_size_ = file ? file->FileSize : 0;
  const TBrontavelAction& action = core_.Action;
  if (!core_.HasTerms && !FilterMatcher && action.ActionType == TActionType::Find) {
    source_->SetHasResults();
    WriteFileTarget();
  } else if (current_size_ > INT32_MAX) {
    // Buffer sizes and offsets are 32-bit: never searched with a wrapped size.
    FailFile(bqeFileRead, kFileTooLarge);
    core_.AddWorkerProgress(1, current_size_);
    return;
  } else {
    // Files that listing actions only decide on are read through a window
    // above 1 MiB; the others whole.
    const bool listing = action.ActionType == TActionType::Find || action.ActionType == TActionType::Findname ||
                         action.ActionType == TActionType::Collectname || action.ActionType == TActionType::Rename;
    std::unique_ptr<TFileStream> stream;
    if (read_buffer_ && (read_buffer_.use_count() > 1 || read_buffer_->capacity() > kKeptReadBuffer))
      read_buffer_.reset();
    if (!read_buffer_) read_buffer_ = std::make_shared<TBrontavelReadBuffer>();
    TBrontavelReadBuffer& buffer = *read_buffer_;
    size_t length = 0;  // the bytes read into the buffer
    bool windowed = false;
    const uint8_t* ahead = nullptr;  // the bytes read ahead, if any
    try {
      int64_t size = -1;
      if (file && file->FileSize >= 0 && file->FileSize <= kProgressStep) {
        if ((ahead = TakeReadAhead(File, file->FileSize)) != nullptr) {
          size = file->FileSize;
          length = size_t(size);
        } else {
          // A small file is read whole by the size its listing saw, without
          // asking the size again; one byte more tells that it grew since.
          const size_t want = size_t(file->FileSize) + 1;
          buffer.Reserve(want);  // grows only
          const int64_t got =
              ReadListedFile(open_folder_, *File, source_->Path, buffer.data(), int64_t(want), file->FileSize);
          if (got >= 0 && got <= file->FileSize) {
            size = got;
            length = size_t(got);
          }
        }
      }
      if (size < 0) {
        // A large file, or a small one whose read failed (opening raises
        // what failed: a folder now, say) or that grew since its listing.
        stream = std::make_unique<TFileStream>(source_->Path, fmOpenRead | fmShareDenyNone);
        size = stream->Size();
        if (size > INT32_MAX) throw EBrontavelCoreException(kFileTooLarge, bqeFileRead);
        windowed = listing && size > kProgressStep;
        // The whole file, or the first 64 KiB that the detection looks at.
        length = size_t(windowed ? std::min<int64_t>(size, 65536) : size);
        buffer.Reserve(length);
        if (length > 0) stream->ReadBuffer(buffer.data(), int64_t(length));
      }
      current_size_ = size;
    } catch (const EBrontavelCoreException& E) {
      FailFile(E.ErrorType, E.Message());
      core_.AddWorkerProgress(1, current_size_);
      return;
    } catch (const Exception& E) {
      FailFile(bqeFileOpen, E.Message());
      core_.AddWorkerProgress(1, current_size_);
      return;
    }
    if (current_size_ > 0 || action.Section.SectionType == TSectionType::WholeFile) {
      file_buffer_ = ahead ? &ahead_buffer_ : &read_buffer_;
      file_bytes_ = ahead ? ahead : read_buffer_->data();
      std::unique_ptr<TKVEditorDataWindowed> data = LoadFileData(stream, length, windowed);
      if (core_.OnFileLoaded) core_.OnFileLoaded(windowed);
      // Output is written in the action's target encoding, else the file's.
      output_encoding_ = IsHexSearchType(action.SearchType) ? 0
                         : action.TargetEncoding != 0     ? action.TargetEncoding
                                                          : loaded_encoding_;
      if (core_.WritesSingleTargetOutput())
        output_encoding_ = core_.SingleTargetEncodingFor(output_encoding_, loaded_bom_);
      try {
        // A binary file is not searched when binary files are left out.
        if (!source_->SkippedBinary && !(FilterMatcher && FileFilterRejects(*data))) {
          if (core_.HasTerms)
            SearchWholeFile(*data);
          else
            source_->SetHasResults();
          if (action.ActionType == TActionType::Merge && source_->Matched) MergeFile(*data);
        }
        data.reset();
        WriteFileTarget();
      } catch (const EBrontavelOverallException& E) {
        DropTarget();
        // The run ends: the file's results are dropped, and the error names
        // the file when it has no text of its own.
        const std::u16string path = source_->Path;
        written_target_.reset();
        source_.reset();
        throw EBrontavelOverallException(E.Message().empty() ? path : E.Message(), E.ErrorType);
      }
    }
  }
  HandOver();
  core_.AddWorkerProgress(1, current_size_ - reported_bytes_);
  core_.PostFileDone();
}

void TBrontavelThread::SearchWholeFile(TKVEditorDataWindowed& Data) {
  if (core_.Action.UsesSections())
    SearchSections(Data);
  else if (core_.Action.ActionType == TActionType::Find || core_.Action.ActionType == TActionType::Merge)
    FindInFile(Data);
  else if (core_.Action.ActionType == TActionType::Replace || core_.Action.ActionType == TActionType::Delete)
    try {
      ReplaceInFile(Data);
    } catch (const EBrontavelOverallException&) {
      throw;
    } catch (const EBrontavelCoreException& E) {
      // The target cannot be made (read-only, a duplicate, no valid name):
      // this file fails, the run goes on.
      DropTarget();
      source_->ErrorType = E.ErrorType;
      source_->ErrorDetail = E.Message();
    }
  else
    RecordMatches(Data);
}

// Kept whole: the three filter types share the walk over the passes.
bool TBrontavelThread::FileFilterRejects(TKVEditorDataWindowed& Data) {
  TBrontavelMatcher& f = *FilterMatcher;
  const TFilterType type = core_.Action.FilterFile.FilterType;
  auto reject = [this] {
    source_->MarkSkipped();
    return true;
  };
  if (Data.Size == 0) return type == TFilterType::None ? false : reject();
  std::vector<bool> found(size_t(std::max(f.TermCount, 1)), false);
  int32_t left = f.TermCount;
  for (int32_t p = 0; p < f.PassCount; ++p) {
    int32_t from = 0;
    bool matched = false;
    while (from < Data.Size && !core_.CheckAbort()) {
      if (!f.MatchTerm(&Data, &Data, 0, Data.Size, from, p)) break;
      matched = true;
      if (type == TFilterType::None) return reject();
      if (type == TFilterType::Any) return false;
      // "all"
      if (f.PassCount > 1) break;
      if (!found[size_t(f.TermIndex)]) {
        found[size_t(f.TermIndex)] = true;
        if (--left == 0) return false;
      }
      from = std::max(f.MatchEnd.Offset, f.MatchStart.Offset + 1);
    }
    if (!matched && type == TFilterType::All && f.PassCount > 1) return reject();
    if (matched && type == TFilterType::All && f.PassCount > 1 && p == f.PassCount - 1) return false;
  }
  if (type == TFilterType::None) return false;
  if (type == TFilterType::Any) return reject();
  return left > 0 ? reject() : false;
}

// "find": a file is listed when its terms occur (all of them with FindAll),
// or, with InvertResults, when they do not; the search stops as soon as the
// answer is known.
void TBrontavelThread::FindInFile(TKVEditorDataWindowed& Data) {
  TBrontavelMatcher& m = *SearchMatcher;
  if (waiting_guess_.Waiting) {
    // The one term is searched in the file read as UTF-8 before the content
    // guess is made (see ContentGuessMayWait): no match there is no match in
    // either reading, and a match of ASCII bytes alone is one in either. Only
    // a match that takes another byte (an overlong form read as an ASCII
    // letter) waits for the guess, and the file is searched again in the
    // encoding it answers.
    if (core_.CheckAbort()) return;
    const bool hit = m.MatchTerm(&Data, &Data, 0, Data.Size, 0, 0);
    uint8_t stopped = m.Status.load();
    if (stopped == pmsNone && (!hit || WaitingMatchIsAscii(m.MatchStart.Offset, m.MatchEnd.Offset))) {
      waiting_guess_.Waiting = false;
      Data.SetEncoding(waiting_guess_.Kept);
      if (hit) AddTermCount(m.TermIndex, 1);
      if (hit != core_.Action.Section.InvertResults) source_->SetHasResults();
      return;
    }
    if (stopped == pmsAborted) {
      if (core_.Action.Section.InvertResults) source_->SetHasResults();
      return;
    }
    // A search that ran out of steps is made again below, as it would have
    // been after the guess.
    if (stopped > pmsAborted) m.Status.compare_exchange_strong(stopped, 0);
    Data.SetEncoding(waiting_guess_.Kept);
    TakeWaitingGuess(Data);
  }
  bool found = core_.Action.FindAll;
  if (found && m.Part.Concurrent && m.TermCount > 1) {
    // One pass finds any term: the file is decided once every term was seen.
    std::vector<bool> seen(size_t(m.TermCount), false);
    int32_t left = m.TermCount, from = 0;
    while (left > 0 && from < Data.Size && !core_.CheckAbort()) {
      if (!m.MatchTerm(&Data, &Data, 0, Data.Size, from, 0)) {
        if (m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
        break;
      }
      AddTermCount(m.TermIndex, 1);
      if (!seen[size_t(m.TermIndex)]) {
        seen[size_t(m.TermIndex)] = true;
        --left;
      }
      from = std::max(m.MatchEnd.Offset, m.MatchStart.Offset + 1);
    }
    if ((left == 0) != core_.Action.Section.InvertResults) source_->SetHasResults();
    return;
  }
  const bool all = found;
  for (int32_t term = 0; term < m.PassCount; ++term) {
    if (core_.CheckAbort()) return;
    const bool hit = m.MatchTerm(&Data, &Data, 0, Data.Size, 0, term);
    if (!hit && m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
    if (hit) AddTermCount(m.TermIndex, 1);
    if (all && !hit) {
      found = false;
      break;
    }
    if (!all && hit) {
      found = true;
      break;
    }
  }
  if (found != core_.Action.Section.InvertResults) source_->SetHasResults();
}

// The rest of a pass when each match is only counted: the matches of a
// plain literal found a stretch at a time, each counted and reported as
// progress as the loop of RecordMatches would. False when the term is not
// searched that way (nothing counted, From unmoved).
bool TBrontavelThread::CountLiteralMatches(TKVEditorDataWindowed& Data, int32_t& From, int32_t Term) {
  TBrontavelMatcher& m = *SearchMatcher;
  constexpr int32_t kBatch = 256;
  int32_t starts[kBatch];
  bool first = true;
  while (From < Data.Size && !core_.CheckAbort()) {
    const int32_t found = m.MatchLiteralRun(Data, From, Data.Size, Term, starts, nullptr, kBatch);
    if (found < 0) {
      // (Only the first stretch can turn out unsearchable this way: the
      // term and the data stay what they are.)
      if (first) return false;
      break;
    }
    first = false;
    CountRun(starts, found);
  }
  return true;
}

// Found matches starting at Starts (ascending), counted and reported as
// progress as the loop of RecordMatches would count and report them.
void TBrontavelThread::CountRun(const int32_t* Starts, int32_t Found) {
  if (Found == 0) return;
  TBrontavelMatcher& m = *SearchMatcher;
  // (The starts ascend: when the last reports nothing, none does.)
  if (m.PassCount == 1 && !decoded_ && Starts[Found - 1] - reported_bytes_ > kProgressStep)
    for (int32_t i = 0; i < Found; ++i) ReportProgressAt(Starts[i]);
  CountTermMatch(m.TermIndex, Found);
  source_->MatchCount += Found;
  source_->HasData = true;
}

// The same for a regex: its matches a stretch at a time (MatchRegexRun),
// each counted as the loop of RecordMatches would count it; a search that
// stopped is raised as there. False when the term is not a regex.
bool TBrontavelThread::CountRegexMatches(TKVEditorDataWindowed& Data, int32_t& From, int32_t Term) {
  TBrontavelMatcher& m = *SearchMatcher;
  constexpr int32_t kBatch = 256;
  int32_t starts[kBatch];
  bool first = true;
  while (From < Data.Size && !core_.CheckAbort()) {
    bool ended = false;
    const int32_t found = m.MatchRegexRun(Data, From, Term, starts, kBatch, ended);
    if (found < 0) {
      if (first) return false;
      break;
    }
    first = false;
    CountRun(starts, found);
    if (ended) {
      if (m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
      break;
    }
  }
  return true;
}

TResultsMatch* TBrontavelThread::RecordTextMatch(int32_t Start, int32_t End, int32_t Term) {
  // Counted as the matches advance, the count the contexts go on from.
  const int32_t charStart = contexts_.CharPosition(Start);
  int32_t chars = 0;
  std::u16string text = contexts_.TextAndChars(Start, End, chars);
  TResultsMatch* match = source_->AddMatch(charStart, charStart + chars, Term, std::move(text), {}, 0, 0);
  contexts_.FindMatchContext(match, Start, End);
  return match;
}

void TBrontavelThread::MeasureMatch(int32_t Start, int32_t End) {
  measured_.push_back(Start);
  measured_.push_back(End);
  // What AddMatch and the contexts would add.
  measured_units_ += contexts_.UnitsBetween(Start, End);
  contexts_.MeasureMatch(Start, End);
  ++source_->MatchCount;
  source_->HasData = true;
}

int64_t TBrontavelThread::MeasuredMemoryUsage() const {
  return source_->MemoryUsageWithTextRecords(contexts_.MeasuredContexts(), contexts_.MeasuredUnits(),
                                             int64_t(measured_.size() / 2), measured_units_);
}

bool TBrontavelThread::LikelyReaches(TKVEditorDataWindowed& Data, int64_t Matches) {
  // The matches of the first sixteenth (a mebibyte at least), as many
  // again over each sixteenth after it. (A file that holds fewer would have
  // its matches measured and then recorded, its lines read twice; one that
  // holds more but not in its first stretch is recorded as it comes.)
  TBrontavelMatcher& m = *SearchMatcher;
  int32_t least = 0;
  const std::string& needle = *m.RunNeedle(Data, least);
  const int32_t sample = int32_t(std::min<int64_t>(Data.Size, std::max<int64_t>(Data.Size / 16, 1 << 20)));
  constexpr int32_t kBatch = 256;
  int32_t starts[kBatch];
  int64_t found = 0;
  PosKVEdit cursor = Data.PosAt(0);
  while (cursor.Offset < sample) {
    const int32_t n = Data.FindManyBytes(needle, cursor, sample, !m.Part.CaseSensitive, starts, kBatch);
    if (n < 0) return false;
    found += n;
  }
  return found * (int64_t(Data.Size) / std::max(sample, 1)) >= Matches;
}

bool TBrontavelThread::KeepsMeasuring() const {
  // The usage so far, spread over its matches, for the next 65,536: when
  // even a quarter more than that would leave room, the next check is not
  // likely to fail, and the matches are recorded from here on. (Only the
  // time differs: a check that passes leaves the records either way.)
  const int64_t matches = int64_t(measured_.size() / 2);
  if (matches == 0) return true;
  const int64_t next = MeasuredMemoryUsage() / matches * 65536;
  return core_.Results->MemoryLeft() <= next + next / 4;
}

void TBrontavelThread::RecordMeasuredMatches() {
  measuring_ = false;
  contexts_.StopMeasuring();
  source_->MatchCount = measured_from_count_;
  source_->HasData = measured_from_data_;
  for (size_t i = 0; i + 1 < measured_.size(); i += 2) RecordTextMatch(measured_[i], measured_[i + 1], measured_term_);
  measured_.clear();
}

void TBrontavelThread::DropMeasuredMatches() {
  // Records added one by one grow the lists, which keep their places when
  // the records go; the last context inserted is the lists' hint.
  const size_t matches = measured_.size() / 2, contexts = size_t(contexts_.MeasuredContexts());
  source_->Matches.reserve(TResultsFileSource::CapacityAfterInsertions(source_->Matches.capacity(),
                                                                       source_->Matches.size(), matches));
  source_->Contexts.reserve(TResultsFileSource::CapacityAfterInsertions(source_->Contexts.capacity(),
                                                                        source_->Contexts.size(), contexts));
  if (matches > 0) source_->UniqueStale = true;
  if (contexts > 0) source_->ContextHint = int32_t(contexts - 1);
  measuring_ = false;
  contexts_.StopMeasuring();
  measured_.clear();
}

// The searching types: every non-empty match of every term is recorded (or
// only counted once the results memory is full); an empty match is skipped
// and the search goes on one character further.
void TBrontavelThread::RecordMatches(TKVEditorDataWindowed& Data) {
  TBrontavelMatcher& m = *SearchMatcher;
  const bool hex = IsHexSearchType(m.Part.SearchType);
  source_->BinaryData = hex;
  contexts_.StartFile(&Data, source_.get());
  source_->SetContextScope(0, 0);
  term_counts_.assign(size_t(std::max(m.TermCount, 1)), 0);
  section_term_counts_.assign(term_counts_.size(), 0);
  const bool allTerms = core_.Action.RequiresAllTerms();
  // What the run does with a match stays the same over the file (the
  // action, the run mode and the targets do not change).
  const bool grouped = core_.Action.GroupsMatches();
  const bool emits = WritesOwnTarget() || core_.GathersSharedOutput();
  // Recorded matches that write nothing of a plain literal: their starts
  // found a batch at a time, as one search per match from the end of the
  // one before would find them (MatchLiteralRun), then taken one by one.
  constexpr int32_t kBatch = 64;
  int32_t batch[kBatch], batchEnds[kBatch];
  const bool batches = !grouped && !emits && !hex && core_.Action.ActionType != TActionType::Collect;
  // A file long enough to hold as many matches as the first check of the
  // budget counts (65,535 records) has its matches measured first, when its
  // one term is a plain literal searched as bytes (or by its lead's bytes)
  // and its contexts can be measured. (Matches do not overlap: each takes
  // leastBytes at least.)
  constexpr int64_t kFirstCheck = 65535;
  measured_.clear();
  int32_t leastBytes = 0;
  measuring_ = batches && core_.MeasuresRecords && RunMode == 0 && !memory_full_ && m.PassCount == 1 &&
               m.RunNeedle(Data, leastBytes) && int64_t(Data.Size) >= kFirstCheck * int64_t(leastBytes) &&
               source_->Matches.empty() && source_->Contexts.empty() && contexts_.CanMeasure() &&
               !core_.Results->OverBudget.load() && LikelyReaches(Data, kFirstCheck);
  if (measuring_) {
    ++core_.MeasuredFiles;
    measured_term_ = 0;
    measured_units_ = 0;
    measured_from_count_ = source_->MatchCount;
    measured_from_data_ = source_->HasData;
    contexts_.StartMeasuring();
  }
  for (int32_t term = 0; term < m.PassCount; ++term) {
    // Later passes read the contexts again and find those recorded.
    if (term > 0) contexts_.ResetContexts(false, 0);
    int32_t from = 0;
    bool batched = batches;
    // Whether the counted matches may still be taken a stretch at a time:
    // a term that cannot be (a regex, say) is not asked again each match.
    bool countsRuns = !grouped && !emits;
    // The batch's starts not yet taken, and where the search after its
    // last one begins (past the stretch it looked at).
    int32_t batchNext = 0, batchCount = 0, batchResume = 0;
    while (from < Data.Size && !core_.CheckAbort()) {
      // Once every match from here on is only counted and writes nothing,
      // a plain literal's are counted a stretch at a time.
      if (countsRuns && (RunMode == 2 || memory_full_)) {
        if (CountLiteralMatches(Data, from, term) || CountRegexMatches(Data, from, term)) break;
        countsRuns = false;
      }
      int32_t start = 0, end = 0;
      if (batched && batchNext == batchCount) {
        // (The batch begins where the next search would: at the last
        // match's end, or past the stretch the batch before looked at.)
        int32_t at = std::max(from, batchResume);
        if (at >= Data.Size) break;
        batchCount = m.MatchLiteralRun(Data, at, Data.Size, term, batch, batchEnds, kBatch);
        batchNext = 0;
        batchResume = at;
        if (batchCount < 0) {
          batched = false;
          // Measuring takes the batches' matches only.
          if (measuring_) RecordMeasuredMatches();
        } else if (batchCount == 0) {
          // No match within the stretch looked at: on after it.
          from = at;
          continue;
        }
      }
      if (batched) {
        // (An abort fails every search from its moment on.)
        if (m.Status.load() != 0) break;
        start = batch[batchNext];
        end = batchEnds[batchNext++];
      } else {
        if (!m.MatchTerm(&Data, &Data, 0, Data.Size, from, term)) {
          if (m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
          break;
        }
        start = m.MatchStart.Offset;
        end = m.MatchEnd.Offset;
      }
      if (end == start) {
        PosKVEdit next = Data.PosAt(start);
        Data.NextChar(next);
        from = std::max(next.Offset, start + 1);
        continue;
      }
      CountTermMatch(m.TermIndex);
      if (m.PassCount == 1) ReportProgressAt(start);
      const TBrontavelAction& action = core_.Action;
      if (grouped) {
        // Grouped: into the unique matches, or only counted where nothing
        // is kept and nothing written.
        const bool countOnly = RunMode == 2 || ResultsMemoryFull();
        if (countOnly && (RunMode == 0 || action.TargetType == TTargetType::None)) {
          ++source_->MatchCount;
          source_->HasData = true;
        } else if (hex) {
          const TBytes b = Data.GetBytes(start, end);
          source_->AddUniqueMatchBytes(std::string(b.begin(), b.end()), action.CaseSensitive);
          source_->HasData = true;
        } else {
          source_->AddUniqueMatch(Data.GetText(start, end), action.CaseSensitive);
          source_->HasData = true;
        }
      } else if (RunMode == 2 || ResultsMemoryFull()) {
        ++source_->MatchCount;
        source_->HasData = true;
        // Only counted, the match still writes its output.
        if (emits) {
          if (hex) {
            const TBytes b = Data.GetBytes(start, end);
            EmitRecordedMatch(nullptr, {}, CollectOutputBytes(std::string(b.begin(), b.end())));
          } else {
            EmitRecordedMatch(nullptr, CollectOutput(Data, start, end, Data.GetText(start, end)), {});
          }
        }
      } else if (measuring_ && ((source_->MatchCount & 0xFFFF) != 0xFFFF || KeepsMeasuring())) {
        // (Right after a check that passed, the matches so far may be
        // recorded, and the rest as they come.)
        MeasureMatch(start, end);
      } else if (hex) {
        const TBytes b = Data.GetBytes(start, end);
        TResultsMatch* match = source_->AddMatch(start, end, m.TermIndex, {}, std::string(b.begin(), b.end()), 0, 0);
        contexts_.FindMatchContext(match, start, end);
        // "collect" keeps its output as the replacement in preview too.
        if (emits || action.ActionType == TActionType::Collect)
          EmitRecordedMatch(match, {}, CollectOutputBytes(match->Bytes));
      } else {
        if (measuring_) RecordMeasuredMatches();
        TResultsMatch* match = RecordTextMatch(start, end, m.TermIndex);
        if (emits || action.ActionType == TActionType::Collect)
          EmitRecordedMatch(match, CollectOutput(Data, start, end, match->Text), {});
      }
      from = end;
    }
    // The file ended (or the run) with the matches measured: recorded now.
    if (measuring_) RecordMeasuredMatches();
    contexts_.FinishContexts();
    // A term searched on its own and not found: the file cannot hold them all.
    if (allTerms && m.PassCount > 1 && term_counts_[size_t(term)] == 0) break;
  }
  if (allTerms && std::any_of(term_counts_.begin(), term_counts_.end(), [](int64_t n) { return n == 0; })) {
    // Not every term occurs: the file has no results and its output is not written.
    source_->ClearAll();
    return;
  }
  bool has = source_->MatchCount > 0;
  const TBrontavelAction& action = core_.Action;
  if (has && action.GroupsMatches()) {
    source_->BuildUniqueMatches(action.CaseSensitive, false);
    // Grouped per file: the rare ones go (over all files the run prunes).
    if (!action.GroupsFiles() && action.CollectMinimum > 0) source_->PruneUniqueBelow(action.CollectMinimum);
    has = source_->MatchCount > 0;
  }
  if (has) source_->SetHasResults();
}

}  // namespace vtq
