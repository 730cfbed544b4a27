/*
 * Collects the output of many source files into shared targets and writes each finished target
 * once, at the end of the run. A worker asks a builder for a part, fills it, and then either
 * closes it or gives it up; the part may be the target itself, so giving it up can mean a cut back
 * instead of a removal. Finish joins the remaining parts, adds the footer, converts the bytes if
 * needed and passes them to a sink, backup first and commit second. Both builders tell whether a
 * target already holds a file's output by its Sources, not its Data, because a preamble or header
 * may be there before the first file.
 */
#include "filesearch/engine/brontavel_shared_targets.h"

#include <algorithm>
#include <utility>

#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/engine/brontavel_temp_storage.h"

namespace vtq {

void TSharedTargetPart::WriteRecord(const std::string& Bytes) {
  // Read before the append, so the pair marks just the new bytes: 3 bytes added to a part of 10
  // give {10, 13}.
  const int64_t start = Size();
  Data += Bytes;
  Records.push_back({start, Size()});
}

bool IsDirectTargetOrder(TTargetOrder Order, bool SingleWorker) {
  return Order == TTargetOrder::None || Order == TTargetOrder::NoneGroup ||
         (Order == TTargetOrder::AlphaInc && SingleWorker);
}

void SortSharedParts(std::vector<std::unique_ptr<TSharedTargetPart>>& Parts, TTargetOrder Order) {
  using P = std::unique_ptr<TSharedTargetPart>;
  // Paths compare by UTF-16 code unit, so "B" sorts before "a". Item counts 3, 1, 3 under TotalInc
  // become 1, 3, 3 with the two 3s in their former order.
  auto sort = [&](auto Less) { std::stable_sort(Parts.begin(), Parts.end(), Less); };
  switch (Order) {
    case TTargetOrder::AlphaInc:
      sort([](const P& A, const P& B) { return A->SourcePath < B->SourcePath; });
      break;
    case TTargetOrder::AlphaDec:
      sort([](const P& A, const P& B) { return A->SourcePath > B->SourcePath; });
      break;
    case TTargetOrder::TotalInc:
      sort([](const P& A, const P& B) { return A->Items < B->Items; });
      break;
    case TTargetOrder::TotalDec:
      sort([](const P& A, const P& B) { return A->Items > B->Items; });
      break;
    case TTargetOrder::NewOld:
      sort([](const P& A, const P& B) { return A->SourceDate > B->SourceDate; });
      break;
    case TTargetOrder::OldNew:
      sort([](const P& A, const P& B) { return A->SourceDate < B->SourceDate; });
      break;
    default:
      break;
  }
}

namespace {

// Appends Part to Target: the file separator when Target already holds a
// file's output, then the data, the records moved by the target's size.
void AppendPartTo(TSharedTargetPart& Target, TSharedTargetPart& Part, const TSharedTargetTexts& Texts) {
  if (!Target.Sources.empty()) Target.Data += Texts.FileSeparator;
  // Taken after the separator is added, since the records must skip it too: with 10 bytes in the
  // target and a separator of 2, a record {0, 4} becomes {12, 16}.
  const int64_t base = Target.Size();
  Target.Data += Part.Data;
  for (const TSharedTargetRecord& r : Part.Records) Target.Records.push_back(r.Moved(base));
  Target.Sources.insert(Target.Sources.end(), Part.Sources.begin(), Part.Sources.end());
  Target.Items += Part.Items;
}

// The footer, the conversion of a stateful encoding, the backup and the
// commit of one finished target.
TSharedTargetResult FinishTarget(const std::u16string& Path, TSharedTargetPart& Target,
                                 const TSharedTargetSettings& Settings, TSharedTargetSink& Sink) {
  TSharedTargetResult result;
  result.Path = Path;
  // The footer is in the working encoding like the rest, so it has to be added before Convert runs
  // over the whole text.
  Target.Data += Settings.Texts.Footer;
  // Without a conversion the bytes are moved out, so Target.Data must not be read after this.
  result.Bytes = Settings.Convert ? Settings.Convert(Target.Data) : std::move(Target.Data);
  result.Sources = std::move(Target.Sources);
  result.Records = std::move(Target.Records);
  // The backup comes first because the commit replaces what is at Path; when it fails, the commit
  // is not tried and the old file stays.
  if (!Sink.Backup(Path, result.Message)) {
    result.Error = bqeBackupFail;
  } else if (!Sink.Commit(Path, result.Bytes, result.Message)) {
    result.Error = bqeTargetFail;
  }
  if (result.Error != bqeNone) {
    // A dropped target keeps no places of matches in it.
    result.Bytes.clear();
    // Path, Sources, Error and Message stay filled in for a dropped target.
    result.Records.clear();
  }
  return result;
}

std::unique_ptr<TSharedTargetPart> NewPart(const std::u16string& Source, TDateTime SourceDate) {
  auto part = std::make_unique<TSharedTargetPart>();
  part->SourcePath = Source;
  part->SourceDate = SourceDate;
  part->Sources.push_back(Source);
  return part;
}

}  // namespace

// ---------------------------------------------------------------------------

TSingleTargetBuilder::TSingleTargetBuilder(std::u16string Path, TSharedTargetSettings Settings)
    : path_(std::move(Path)), settings_(std::move(Settings)) {}

void TSingleTargetBuilder::CreateTarget() {
  target_ = std::make_unique<TSharedTargetPart>();
  target_->Data = settings_.Texts.Preamble + settings_.Texts.Header;
}

// The first call creates the target in every order, but in a sorted order with several workers it
// holds only the preamble and header until Finish.
TSharedTargetPart* TSingleTargetBuilder::GetPart(const std::u16string& Source, TDateTime SourceDate) {
  const TTargetOrder order = settings_.Order;
  bool straight = false;
  if (!target_) {
    CreateTarget();
    straight = order == TTargetOrder::None || order == TTargetOrder::NoneGroup;
  }
  // Adds single-worker "alpha inc" to the direct cases, and lets later files write straight into
  // the target as well as the first.
  if (settings_.SingleWorker && IsDirectTargetOrder(order, true)) straight = true;
  if (straight) {
    // Measured before the separator, so ReleasePart removes that too: with 40 bytes and a
    // separator of 2, the output starts at 42 but the cut goes back to 40.
    target_file_start_ = target_->Size();
    if (!target_->Sources.empty()) target_->Data += settings_.Texts.FileSeparator;
    target_->Sources.push_back(Source);
    if (target_->SourcePath.empty()) target_->SourcePath = Source;
    return target_.get();
  }
  ++parts_made_;
  open_parts_.push_back(NewPart(Source, SourceDate));
  // The pointer stays valid while open_parts_ grows or shrinks, because the vector moves only the
  // owning pointers; it ends when the part is appended, released or dropped by Finish.
  return open_parts_.back().get();
}

// Part must still be alive, as its closing text is written before it is looked up. Parts kept for
// the end enter pending_ in the order the files finish, not the order they were started, and that
// order decides between equal sort keys.
void TSingleTargetBuilder::AddPart(TSharedTargetPart* Part) {
  Part->Data += settings_.Texts.FileClosing;
  if (Part == target_.get()) return;
  auto it = std::find_if(open_parts_.begin(), open_parts_.end(), [&](const auto& P) { return P.get() == Part; });
  if (it == open_parts_.end()) return;
  // Ownership is taken out before the erase, which would otherwise destroy the part.
  std::unique_ptr<TSharedTargetPart> part = std::move(*it);
  open_parts_.erase(it);
  if (settings_.Order == TTargetOrder::NoneGroup)
    Append(*part);
  else
    pending_.push_back(std::move(part));
}

void TSingleTargetBuilder::Append(TSharedTargetPart& Part) { AppendPartTo(*target_, Part, settings_.Texts); }

void TSingleTargetBuilder::ReleasePart(TSharedTargetPart* Part) {
  if (Part == target_.get()) {
    Part->Data.resize(size_t(target_file_start_));
    auto& records = Part->Records;
    // A record ending exactly at the start belongs to an earlier file and stays: with a start of
    // 40, {30, 40} is kept and {42, 47} goes.
    records.erase(std::remove_if(records.begin(), records.end(),
                                 [&](const TSharedTargetRecord& R) { return R.End > target_file_start_; }),
                  records.end());
    if (!Part->Sources.empty()) Part->Sources.pop_back();
    return;
  }
  std::erase_if(open_parts_, [&](const auto& P) { return P.get() == Part; });
}

void TSingleTargetBuilder::ClearRecords() {
  if (target_) target_->Records.clear();
  for (auto& part : open_parts_) part->Records.clear();
  for (auto& part : pending_) part->Records.clear();
}

// The builder's parts are moved out or dropped before the abort check, so it is left empty either
// way. Parts still open, never passed to AddPart, are discarded, and part pointers held by callers
// are no longer valid.
std::vector<TSharedTargetResult> TSingleTargetBuilder::Finish(bool Aborted, TSharedTargetSink& Sink) {
  std::vector<TSharedTargetResult> results;
  auto pending = std::move(pending_);
  pending_.clear();
  open_parts_.clear();
  std::unique_ptr<TSharedTargetPart> target = std::move(target_);
  if (Aborted || !target) return results;
  SortSharedParts(pending, settings_.Order);
  // In order "none group" there is nothing left to join here, since AddPart has already appended
  // each closed part.
  for (auto& part : pending) AppendPartTo(*target, *part, settings_.Texts);
  results.push_back(FinishTarget(path_, *target, settings_, Sink));
  return results;
}

// ---------------------------------------------------------------------------

TCombinedTargets::TCombinedTargets(TSharedTargetSettings Settings) : settings_(std::move(Settings)) {}

// Counts parts, not source files: in direct order several files can share the first part.
size_t TCombinedTargets::PartCount(const std::u16string& Path) const {
  auto it = entries_.find(Path);
  return it == entries_.end() ? 0 : it->second.Parts.size();
}

// Keeps Parts in date or path order as they arrive. The total orders only append here, because
// Items is not known until the output is written; Finish sorts those.
void TCombinedTargets::InsertPart(TEntry& Entry, std::unique_ptr<TSharedTargetPart> Part) {
  auto& parts = Entry.Parts;
  auto at = parts.end();
  const TSharedTargetPart& p = *Part;
  // Gives the place after the last part that Keep accepts, or the beginning if there is none. For
  // AlphaInc, "b" joining "a", "c" lands after "a", and a second "a" lands after the first.
  auto afterLast = [&](auto Keep) {
    auto pos = parts.begin();
    for (auto it = parts.begin(); it != parts.end(); ++it)
      if (Keep(**it)) pos = it + 1;
    return pos;
  };
  switch (settings_.Order) {
    case TTargetOrder::AlphaInc:
      at = afterLast([&](const TSharedTargetPart& Q) { return Q.SourcePath <= p.SourcePath; });
      break;
    case TTargetOrder::AlphaDec:
      at = std::find_if(parts.begin(), parts.end(),
                        [&](const auto& Q) { return Q->SourcePath <= p.SourcePath; });
      break;
    case TTargetOrder::NewOld:
      at = afterLast([&](const TSharedTargetPart& Q) { return Q.SourceDate >= p.SourceDate; });
      break;
    case TTargetOrder::OldNew:
      at = afterLast([&](const TSharedTargetPart& Q) { return Q.SourceDate <= p.SourceDate; });
      break;
    default:
      break;
  }
  parts.insert(at, std::move(Part));
}

TSharedTargetPart* TCombinedTargets::Get(const std::u16string& Path, const std::u16string& Source,
                                         TDateTime SourceDate) {
  auto it = entries_.find(Path);
  if (it != entries_.end()) {
    TEntry& entry = it->second;
    // Order "none" shares the front part even while another file is writing into it; the other
    // direct orders do so only when no writer is left, and otherwise fall through to a part of
    // their own. Parts is not empty here, because Release erases an entry along with its last
    // part.
    if (settings_.Order == TTargetOrder::None || (entry.WritersLeft == 0 && Direct())) {
      TSharedTargetPart& first = *entry.Parts.front();
      entry.BaseSize = first.Size();
      if (!first.Sources.empty()) first.Data += settings_.Texts.FileSeparator;
      first.Sources.push_back(Source);
      ++entry.WritersLeft;
      return &first;
    }
    auto part = NewPart(Source, SourceDate);
    TSharedTargetPart* result = part.get();
    InsertPart(entry, std::move(part));
    return result;
  }
  TEntry& entry = entries_[Path];
  auto part = NewPart(Source, SourceDate);
  if (Direct()) {
    // Written in direct order, the first part is the target itself: it
    // starts with the preamble and the header. Parts of the other orders
    // hold only output; the target gets its header when put together.
    entry.WritersLeft = 1;
    part->Data = settings_.PreambleFor(Path) + settings_.Texts.Header;
  }
  entry.Parts.push_back(std::move(part));
  return entry.Parts.back().get();
}

// Each Get should be matched by one EndWriter or one Release, not both: once the count is back to
// 0, Release would treat the front part as a file's own and drop it whole.
void TCombinedTargets::EndWriter(const std::u16string& Path, TSharedTargetPart* Part) {
  auto it = entries_.find(Path);
  if (it == entries_.end()) return;
  Part->Data += settings_.Texts.FileClosing;
  TEntry& entry = it->second;
  if (Part == entry.Parts.front().get() && entry.WritersLeft > 0) --entry.WritersLeft;
}

void TCombinedTargets::Release(const std::u16string& Path, TSharedTargetPart* Part) {
  auto it = entries_.find(Path);
  if (it == entries_.end()) return;
  TEntry& entry = it->second;
  auto& parts = entry.Parts;
  // The sorted orders leave WritersLeft at 0, so there even the front part goes to the other
  // branch and is removed whole.
  if (entry.WritersLeft > 0 && Part == parts.front().get()) {
    if (--entry.WritersLeft == 0) {
      if (entry.BaseSize != 0 || parts.size() > 1) {
        Part->Data.resize(size_t(entry.BaseSize));
        std::erase_if(Part->Records, [&](const TSharedTargetRecord& R) { return R.End > entry.BaseSize; });
        if (!Part->Sources.empty()) Part->Sources.pop_back();
      } else {
        // No earlier file's output is in this lone part, so it goes entirely; the entry is erased
        // below and the next Get for the path starts again with preamble and header.
        parts.clear();
      }
    }
  } else {
    std::erase_if(parts, [&](const auto& P) { return P.get() == Part; });
  }
  if (parts.empty()) entries_.erase(it);
}

void TCombinedTargets::ClearRecords() {
  for (auto& [path, entry] : entries_)
    for (auto& part : entry.Parts) part->Records.clear();
}

std::vector<TSharedTargetResult> TCombinedTargets::Finish(bool Aborted, TSharedTargetSink& Sink) {
  std::vector<TSharedTargetResult> results;
  auto entries = std::move(entries_);
  entries_.clear();
  if (Aborted) return results;
  const TSharedTargetTexts& texts = settings_.Texts;
  for (auto& [path, entry] : entries) {
    auto& parts = entry.Parts;
    if (parts.empty()) continue;
    if (settings_.Order == TTargetOrder::TotalInc || settings_.Order == TTargetOrder::TotalDec)
      SortSharedParts(parts, settings_.Order);
    std::unique_ptr<TSharedTargetPart> target;
    size_t from = 0;
    const std::string preamble = settings_.PreambleFor(path);
    // In direct order the front part already starts with the preamble and header, and with both
    // empty there is nothing to put before it, so it can serve as the target. Otherwise a fresh
    // target is made, whose empty Sources keep a separator from preceding the first part.
    if (Direct() || (preamble.empty() && texts.Header.empty())) {
      target = std::move(parts.front());
      from = 1;
    } else {
      target = std::make_unique<TSharedTargetPart>();
      target->Data = preamble + texts.Header;
    }
    for (size_t i = from; i < parts.size(); ++i) AppendPartTo(*target, *parts[i], texts);
    results.push_back(FinishTarget(path, *target, settings_, Sink));
  }
  return results;
}

// ---------------------------------------------------------------------------

bool TControlSharedTargetSink::Backup(const std::u16string& Path, std::u16string& Message) {
  // Starts the record that Commit completes and hands to OnWritten, so for each path Backup has to
  // run just before its Commit.
  current_ = TSharedTargetWritten();
  current_.Path = Path;
  target_.SetFullPath(Path);
  target_.ExistsState = 0;
  target_.GetFileInfo(current_.OldDate, current_.OldSize);
  const bool already = IsBackedUp && IsBackedUp(Path);
  // True means the commit may go ahead, also when no backup was needed. A path already backed up
  // in this run is passed over, as the file there may by now be the run's own output.
  if (!backup_ || already || !target_.TargetExists()) return true;
  current_.BackupName = backup_->MakeBackupName(target_, true);
  // A result of 1 is taken as failure; BackupError is preferred as the message and LastError used
  // when it is empty.
  if (backup_->MakeBackup(target_) == 1) {
    Message = backup_->BackupError.empty() ? backup_->LastError : backup_->BackupError;
    current_.BackupName.clear();
    return false;
  }
  backup_->GetFileInfo(current_.OldDate, current_.OldSize);
  current_.BackedUp = true;
  // Noted only after success, so a path whose backup failed is not taken as backed up later.
  if (NoteBackedUp) NoteBackedUp(Path);
  return true;
}

bool TControlSharedTargetSink::Commit(const std::u16string& Path, const std::string& Bytes,
                                      std::u16string& Message) {
  // Without a Backup call for this path, the record starts afresh, so that another target's old
  // date, size or backup name is not reported for it.
  if (current_.Path != Path) {
    current_ = TSharedTargetWritten();
    current_.Path = Path;
  }
  target_.SetFullPath(Path);
  target_.ExistsState = 0;
  auto streams = target_.CreateTempStreams(false, true);
  // Empty output skips the write but still goes on to Commit.
  if (!Bytes.empty()) streams.first->WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  // Lets go of the streams before Commit puts the file in place.
  streams = {};
  if (!target_.Commit(1, 0)) {
    Message = target_.LastError;
    return false;
  }
  // Read after the commit, so that the record describes the new file.
  target_.GetFileInfo(current_.NewDate, current_.NewSize);
  if (OnWritten) OnWritten(current_);
  return true;
}

}  // namespace vtq
