#pragma once
// The two kinds of targets many source files share: the one target of a
// "single" run, and the combined targets of a run whose target names come
// from the results (files whose names resolve to one path share it).
//
// Workers write each file's output into a part (the target itself when the
// order allows writing straight into it, else a part of its own); the
// builders keep the parts in the order the action asks for and, at the end
// of the run, put each target together, back it up and commit it through a
// sink. An aborted or stopped run writes and backs up nothing. Callers hold
// the engine's target lock around every call.
//
// Parts hold bytes already in the target's working encoding (UTF-16 LE for a
// stateful one; the conversion runs once when the target is finished).
// Sizes and offsets are 64-bit throughout.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/vocabularies.h"
#include "platform/file_state.h"

namespace vtq {

class TResultsMatch;

// One match's place in a part, moved by the target's size when the part is
// appended; the match (when recorded) is linked to the written target.
struct TSharedTargetRecord {
  int64_t Start = 0, End = 0;
  TResultsMatch* Match = nullptr;
  TSharedTargetRecord Moved(int64_t By) const { return {Start + By, End + By, Match}; }
};

// The output of one source file (or, for the first part of a target written
// in direct order, of every file written straight into it).
struct TSharedTargetPart {
  std::u16string SourcePath;  // the first source, for the alphabetical orders
  TDateTime SourceDate = 0;   // for "new old" and "old new"
  int64_t Items = 0;          // collected items plus replacements, for the total orders
  std::vector<std::u16string> Sources;
  std::string Data;
  std::vector<TSharedTargetRecord> Records;

  int64_t Size() const { return int64_t(Data.size()); }
  // Appends Bytes and records them as one match's place.
  void WriteRecord(const std::string& Bytes);
};

// The texts around the parts, already in the target's working encoding. The
// preamble (a byte-order mark) goes before the header.
struct TSharedTargetTexts {
  std::string Preamble;
  std::string Header;
  std::string FileSeparator;  // between the output of two files
  std::string FileClosing;    // after each file's output
  std::string Footer;
};

// A shared target as finished: written (Error bqeNone) or dropped.
struct TSharedTargetResult {
  std::u16string Path;
  TBrontavelErrorType Error = bqeNone;
  std::u16string Message;
  std::string Bytes;
  std::vector<std::u16string> Sources;
  std::vector<TSharedTargetRecord> Records;
};

// Where finished targets go: the backup of what is at Path (the sink decides
// whether one is needed; false with Message when it cannot be made) and the
// commit of the new bytes.
class TSharedTargetSink {
 public:
  virtual ~TSharedTargetSink() = default;
  virtual bool Backup(const std::u16string& Path, std::u16string& Message) = 0;
  virtual bool Commit(const std::u16string& Path, const std::string& Bytes, std::u16string& Message) = 0;
};

struct TSharedTargetSettings {
  TTargetOrder Order = TTargetOrder::None;
  bool SingleWorker = false;
  TSharedTargetTexts Texts;
  // Set for a stateful target encoding: turns the UTF-16 LE bytes into the
  // target's encoding, once, at the end.
  std::function<std::string(const std::string&)> Convert;
  // The preamble of the combined target at a path, when it depends on the
  // path (else Texts.Preamble).
  std::function<std::string(const std::u16string& Path)> PreambleOf;
  std::string PreambleFor(const std::u16string& Path) const { return PreambleOf ? PreambleOf(Path) : Texts.Preamble; }
};

// Direct order: the parts arrive in the order they are written in ("none",
// "none group", or "alpha inc" with one worker taking files in tree order).
bool IsDirectTargetOrder(TTargetOrder Order, bool SingleWorker);

// Sorts parts for Order: stable, so equal keys keep their arrival order;
// "none" and "none group" keep the arrival order.
void SortSharedParts(std::vector<std::unique_ptr<TSharedTargetPart>>& Parts, TTargetOrder Order);

// The one target of a "single" run.
class TSingleTargetBuilder {
 public:
  TSingleTargetBuilder(std::u16string Path, TSharedTargetSettings Settings);

  // The part a worker writes the output of the file at Source into: the
  // target itself for the first file in order "none" and "none group" and
  // for every file in single-worker direct order, else a new part.
  TSharedTargetPart* GetPart(const std::u16string& Source, TDateTime SourceDate);
  // The file's output is complete: its closing text is written; a part of
  // its own is appended at once ("none group") or kept for the end.
  void AddPart(TSharedTargetPart* Part);
  // The worker abandons what it wrote for a file (the file failed): its own
  // part is dropped, what it wrote into the target is cut back.
  void ReleasePart(TSharedTargetPart* Part);
  // Puts the target together and hands it to Sink; nothing when Aborted.
  // Empty result when no file had output.
  std::vector<TSharedTargetResult> Finish(bool Aborted, TSharedTargetSink& Sink);

  // Forgets every match place (the results' memory is used up).
  void ClearRecords();
  bool HasTarget() const { return target_ != nullptr; }
  const TSharedTargetPart* Target() const { return target_.get(); }
  int32_t PartsMade() const { return parts_made_; }
  size_t PendingCount() const { return pending_.size(); }

 private:
  void CreateTarget();
  void Append(TSharedTargetPart& Part);

  std::u16string path_;
  TSharedTargetSettings settings_;
  std::unique_ptr<TSharedTargetPart> target_;
  bool target_has_file_ = false;
  int64_t target_file_start_ = 0;
  std::vector<std::unique_ptr<TSharedTargetPart>> open_parts_;
  std::vector<std::unique_ptr<TSharedTargetPart>> pending_;
  int32_t parts_made_ = 0;
};

// The combined targets of a run naming its targets from the results. Paths
// are compared exactly (names differ by case here).
class TCombinedTargets {
 public:
  explicit TCombinedTargets(TSharedTargetSettings Settings);

  // The part a worker writes the output of Source into for the resolved
  // target Path.
  TSharedTargetPart* Get(const std::u16string& Path, const std::u16string& Source, TDateTime SourceDate);
  // The file's output into Part is complete.
  void EndWriter(const std::u16string& Path, TSharedTargetPart* Part);
  // The worker abandons what it wrote into Part for a file.
  void Release(const std::u16string& Path, TSharedTargetPart* Part);
  // Every target put together and handed to Sink, in path order; nothing
  // when Aborted. The list is empty afterwards.
  std::vector<TSharedTargetResult> Finish(bool Aborted, TSharedTargetSink& Sink);

  void ClearRecords();
  size_t Count() const { return entries_.size(); }
  size_t PartCount(const std::u16string& Path) const;

 private:
  struct TEntry {
    std::vector<std::unique_ptr<TSharedTargetPart>> Parts;
    int32_t WritersLeft = 0;
    int64_t BaseSize = 0;  // 64-bit: a cut back past 2 GiB must not wrap
  };
  bool Direct() const { return IsDirectTargetOrder(settings_.Order, settings_.SingleWorker); }
  void InsertPart(TEntry& Entry, std::unique_ptr<TSharedTargetPart> Part);

  TSharedTargetSettings settings_;
  std::map<std::u16string, TEntry> entries_;
};

class TTargetControl;
class TBackupControl;

// What a written shared target leaves for the undo record.
struct TSharedTargetWritten {
  std::u16string Path, BackupName;
  TDateTime NewDate = 0, OldDate = 0;
  int64_t NewSize = 0, OldSize = 0;
  bool BackedUp = false;
};

// The sink of a real run: the target control puts the bytes at the path
// through a temporary stream beside it (the file holds its old bytes or its
// new ones at every moment); an existing file is backed up first, once per
// path per run, when the action makes backups.
class TControlSharedTargetSink : public TSharedTargetSink {
 public:
  TControlSharedTargetSink(TTargetControl& Target, TBackupControl* Backup) : target_(Target), backup_(Backup) {}
  // The run's registry of backed-up paths (may be left unset).
  std::function<bool(const std::u16string&)> IsBackedUp;
  std::function<void(const std::u16string&)> NoteBackedUp;
  // Called for every committed target.
  std::function<void(const TSharedTargetWritten&)> OnWritten;

  bool Backup(const std::u16string& Path, std::u16string& Message) override;
  bool Commit(const std::u16string& Path, const std::string& Bytes, std::u16string& Message) override;

 private:
  TTargetControl& target_;
  TBackupControl* backup_;
  TSharedTargetWritten current_;
};

}  // namespace vtq
