// The engine's single target: every file's output of a "single" run goes
// into one file, kept in the action's order and written at the end of the
// run (nothing when the run is aborted or stopped).
#include <algorithm>
#include <climits>
#include <utility>

#include "buffer/block_store.h"
#include "buffer/converting_writer.h"
#include "buffer/encoding_conversion.h"
#include "buffer/encoding_helpers.h"
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/engine/results_target_core.h"
#include "filesearch/model/file_selection.h"
#include "platform/streams.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// TargetForm builds stateful text under this id and the Convert callback reads it back under the
// same id, so the two uses must stay in step.
constexpr EncodingId kUtf16LeEncoding = 6;

// Text in the single target's working encoding (UTF-16 LE for a stateful
// one); bytes as they are for a byte target.
std::string TargetForm(const std::u16string& Text, const std::string& Bytes, EncodingId Encoding) {
  if (Encoding == 0) return Bytes;
  if (Text.empty()) return {};
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, IsStatefulEncoding(Encoding) ? kUtf16LeEncoding
                                                                                           : Encoding);
  const TBytes b = buffer->GetBytes(0, buffer->Size);
  return std::string(b.begin(), b.end());
}

}  // namespace

// False for a null Results or a RunMode of 0. Merge counts here, whereas the per-match and named
// tests below leave it out.
bool TBrontavelCore::WritesSingleTargetOutput() const {
  return Results && Results->RunMode != 0 && Action.TargetType == TTargetType::Single &&
         (Action.ActionType == TActionType::Search || Action.ActionType == TActionType::Collect ||
          Action.ActionType == TActionType::Merge);
}

// A hex search wins over everything and gives 0, the byte form. With a file encoding of 3 and a
// TargetEncoding of 6, a text search gives 6 and a hex search 0; with TargetEncoding 0 the text
// search gives 3.
EncodingId TBrontavelCore::SharedTargetEncoding(EncodingId FileEncoding) const {
  return IsHexSearchType(Action.SearchType) ? EncodingId(0)
         : Action.TargetEncoding != 0       ? Action.TargetEncoding
                                            : FileEncoding;
}

// Turns the action's header, footer and separator into bytes of the given encoding. The preamble
// is left to the callers, because the single target has one for the whole run while combined
// targets look theirs up by path.
TSharedTargetSettings TBrontavelCore::SharedTargetSettings(EncodingId Encoding) const {
  const EncodingId enc = Encoding;
  TSharedTargetSettings s;
  s.Order = Action.TargetOrder;
  s.SingleWorker = Threads.SingleWorkerMode();
  if (Action.UseHeaderFooter) {
    s.Texts.Header = TargetForm(Action.TargetHeaderText, Action.TargetHeaderBytes, enc);
    s.Texts.Footer = TargetForm(Action.TargetFooterText, Action.TargetFooterBytes, enc);
  }
  switch (Action.CollectBetweenType) {
    case TCollectBetweenType::LineBreak: {
      const TLineBreakStyle style = Action.TargetLineBreakStyle;
      const char* lineBreak = style == TLineBreakStyle::Lf ? "\n" : style == TLineBreakStyle::Cr ? "\r" : "\r\n";
      // The same break is passed as text and as bytes, so encoding 0 gets the raw characters,
      // while UTF-16 LE turns CR LF into 0D 00 0A 00.
      s.Texts.FileSeparator = TargetForm(Utf8ToUtf16(lineBreak), lineBreak, enc);
      break;
    }
    case TCollectBetweenType::All:
    case TCollectBetweenType::Same:
      s.Texts.FileSeparator = TargetForm(Action.BetweenText, Action.BetweenBytes, enc);
      break;
    case TCollectBetweenType::File:
      s.Texts.FileSeparator = TargetForm(Action.BetweenFilesText, Action.BetweenFilesBytes, enc);
      break;
    case TCollectBetweenType::Dual:
      // The between text comes first: "," and "#" join to ",#" in a single-byte encoding.
      s.Texts.FileSeparator = TargetForm(Action.BetweenText, Action.BetweenBytes, enc) +
                              TargetForm(Action.BetweenFilesText, Action.BetweenFilesBytes, enc);
      break;
    default:
      break;
  }
  // In a stateful encoding the meaning of a byte depends on those before it, so pieces converted
  // one by one could not simply be joined. They are kept as UTF-16 LE and converted through this
  // callback, which captures enc by value because it outlives this call.
  if (IsStatefulEncoding(enc)) {
    s.Convert = [enc](const std::string& Utf16) {
      TBytes bytes(Utf16.begin(), Utf16.end());
      auto text = TKVEditorDataBuffered::CreateFromBytes(bytes, 0, int32_t(bytes.size()), kUtf16LeEncoding);
      TMemoryStream out;
      WriteToStreamAs(*text, out, enc, false);
      std::string result(size_t(out.Size()), '\0');
      // Writing left the position at the end, so the stream is rewound before its bytes are read
      // into the result.
      out.SetPosition(0);
      if (out.Size() > 0) out.ReadBuffer(result.data(), out.Size());
      return result;
    };
  }
  return s;
}

// The first caller settles the encoding and the BOM flag for the whole run. If that file has
// encoding 3 and the action names none, a later file of encoding 6 is told 3 as well. Call this
// before AddToSingleTarget, which reads the stored values; FinishSharedTargets lifts the choice
// again.
EncodingId TBrontavelCore::SingleTargetEncodingFor(EncodingId FileEncoding, bool LoadedBom) {
  std::lock_guard<std::mutex> guard(target_lock_);
  if (!single_target_encoding_set_) {
    single_target_encoding_ = SharedTargetEncoding(FileEncoding);
    single_target_bom_ = LoadedBom;
    single_target_encoding_set_ = true;
  }
  return single_target_encoding_;
}

namespace {

void AddOutput(TSharedTargetPart& Part, int64_t Items, const std::string& Data,
               const std::vector<TSharedTargetRecord>& Records) {
  // Taken before Data is appended, since the records count from the start of their own Data. With
  // 100 bytes already in the part, a record at 5 to 9 moves to 105 to 109.
  const int64_t base = Part.Size();
  Part.Data += Data;
  Part.Items += Items;
  for (const TSharedTargetRecord& r : Records) Part.Records.push_back(r.Moved(base));
}

}  // namespace

void TBrontavelCore::AddToSingleTarget(const std::u16string& Source, TDateTime SourceDate, int64_t Items,
                                       std::string Data, std::vector<TSharedTargetRecord> Records) {
  std::lock_guard<std::mutex> guard(target_lock_);
  // The builder is made on the first output, so a run without output leaves none for
  // FinishSharedTargets to write.
  if (!single_target_) {
    TSharedTargetSettings settings = SharedTargetSettings(single_target_encoding_);
    settings.Texts.Preamble =
        SharedTargetPreamble(Action.TargetLocation, single_target_encoding_, single_target_bom_, true);
    single_target_ = std::make_unique<TSingleTargetBuilder>(Action.TargetLocation, std::move(settings));
  }
  TSharedTargetPart* part = single_target_->GetPart(Source, SourceDate);
  // After CloseTargets the text still goes in, but no record may be kept, because records point at
  // matches.
  if (targets_closed_) Records.clear();
  AddOutput(*part, Items, Data, Records);
  single_target_->AddPart(part);
}

bool TBrontavelCore::WritesPerMatchTargetOutput() const {
  return Results && Results->RunMode != 0 && Action.TargetType == TTargetType::Replacement &&
         (Action.ActionType == TActionType::Search || Action.ActionType == TActionType::Collect);
}

bool TBrontavelCore::WritesNamedTargetOutput() const {
  return Results && Results->RunMode != 0 && Action.TargetType == TTargetType::Placeholders &&
         (Action.ActionType == TActionType::Search || Action.ActionType == TActionType::Collect);
}

// The first file that leads to Path fixes its encoding and preamble; for later files FileEncoding
// and LoadedBom are ignored. The preamble is stored because the builder asks for it by path
// through PreambleOf.
EncodingId TBrontavelCore::CombinedTargetEncodingFor(const std::u16string& Path, EncodingId FileEncoding,
                                                     bool LoadedBom) {
  std::lock_guard<std::mutex> guard(target_lock_);
  auto it = combined_encodings_.find(Path);
  if (it == combined_encodings_.end()) {
    it = combined_encodings_.emplace(Path, SharedTargetEncoding(FileEncoding)).first;
    combined_preambles_[Path] = SharedTargetPreamble(Path, it->second, LoadedBom, true);
  }
  return it->second;
}

void TBrontavelCore::AddToCombinedTarget(const std::u16string& Path, const std::u16string& Source,
                                         TDateTime SourceDate, int64_t Items, std::string Data,
                                         std::vector<TSharedTargetRecord> Records) {
  std::lock_guard<std::mutex> guard(target_lock_);
  auto found = combined_encodings_.find(Path);
  // Output for a path that CombinedTargetEncodingFor has not registered is ignored, so that call
  // has to come first.
  if (found == combined_encodings_.end()) return;
  // Targets are grouped by encoding because header, footer and separator are already encoded in
  // the settings; paths of equal encoding share one group.
  auto& targets = combined_targets_[found->second];
  if (!targets) {
    TSharedTargetSettings settings = SharedTargetSettings(found->second);
    // Called under the target lock, like every use of the builders.
    settings.PreambleOf = [this](const std::u16string& P) {
      auto preamble = combined_preambles_.find(P);
      return preamble == combined_preambles_.end() ? std::string() : preamble->second;
    };
    targets = std::make_unique<TCombinedTargets>(std::move(settings));
  }
  TSharedTargetPart* part = targets->Get(Path, Source, SourceDate);
  if (targets_closed_) Records.clear();
  AddOutput(*part, Items, Data, Records);
  targets->EndWriter(Path, part);
}

// Takes the builders out and resets the run's state under the lock, then writes without holding
// it. Errors and written files are reported to Results target by target.
void TBrontavelCore::FinishSharedTargets() {
  std::unique_ptr<TSingleTargetBuilder> builder;
  std::map<EncodingId, std::unique_ptr<TCombinedTargets>> combined;
  // A list made now takes the single target's place.
  std::unique_ptr<TSingleTargetBuilder> list;
  if (WritesListTarget() && !CheckAbort()) list = BuildListTarget();
  {
    std::lock_guard<std::mutex> guard(target_lock_);
    builder = std::move(single_target_);
    // The move happens even when list is null after an abort, so a single target's output is not
    // written in the list's place.
    if (WritesListTarget()) builder = std::move(list);
    single_target_encoding_set_ = false;
    targets_closed_ = false;
    combined = std::move(combined_targets_);
    // A moved-from map has no guaranteed content, so it is cleared explicitly for the next run.
    combined_targets_.clear();
    combined_encodings_.clear();
  }
  // PreambleOf reads combined_preambles_, so the map has to last until the builders have finished.
  // The destructor empties it on every way out, including the early return and an exception.
  struct TForgetPreambles {
    std::map<std::u16string, std::string>& Preambles;
    ~TForgetPreambles() { Preambles.clear(); }
  } forget{combined_preambles_};
  if ((!builder && combined.empty()) || !TargetControl) return;
  TControlSharedTargetSink sink(*TargetControl, BackupControl.get());
  sink.IsBackedUp = [this](const std::u16string& P) { return IsBackedUp(P); };
  sink.NoteBackedUp = [this](const std::u16string& P) { NoteBackedUp(P); };
  std::map<std::u16string, TSharedTargetWritten> written;
  sink.OnWritten = [this, &written](const TSharedTargetWritten& W) {
    AddUndoFile(u"", W.Path, W.BackupName, W.NewDate, W.OldDate, W.NewSize, W.OldSize, W.BackedUp,
                single_target_encoding_ == 0);
    // Kept by path so that report can join each finished result with the dates, sizes and backup
    // name of its file.
    written[W.Path] = W;
  };
  // The sources by path, for the written targets' source lists.
  std::map<std::u16string, TResultsFileSource*> sources;
  // With duplicate paths emplace keeps the first source.
  for (TResultsFileSource* f : Results->Files) sources.emplace(f->Path, f);
  auto report = [&](const std::vector<TSharedTargetResult>& Finished) {
    for (const TSharedTargetResult& r : Finished) {
      // A failed target adds an error, named by its path when there is no message, and the loop
      // goes on with the others.
      if (r.Error != bqeNone) {
        Results->AddError(r.Error, r.Message.empty() ? r.Path : r.Message, false);
        continue;
      }
      auto w = written.find(r.Path);
      if (w != written.end()) AddSharedTargetResults(r, w->second, sources);
    }
  };
  if (builder) report(builder->Finish(CheckAbort(), sink));
  // CheckAbort is asked again for each group, so an abort during an earlier one is passed on to
  // the rest.
  for (auto& [encoding, targets] : combined) report(targets->Finish(CheckAbort(), sink));
  Results->Flush();
}

// A written shared target joins the results: its sources, the matches
// whose output it holds (placed where the output landed) and its node in
// the file selection's tree.
void TBrontavelCore::AddSharedTargetResults(const TSharedTargetResult& Result, const TSharedTargetWritten& Written,
                                            const std::map<std::u16string, TResultsFileSource*>& Sources) {
  auto target = std::make_unique<TResultsFileTargetCore>(Result.Path);
  target->NewDate = Written.NewDate;
  target->OldDate = Written.OldDate;
  target->Size = Written.NewSize;
  target->OldSize = Written.OldSize;
  target->BackedUp = Written.BackedUp;
  target->SetBackupName(Written.BackupName);
  for (const std::u16string& path : Result.Sources) {
    auto source = Sources.find(path);
    if (source != Sources.end()) target->AddSourceFile(source->second);
  }
  // Records without a match are skipped. Positions are 64-bit but matches take 32-bit ones, so
  // larger values are clamped: 3000000000 becomes 2147483647.
  for (const TSharedTargetRecord& record : Result.Records)
    if (record.Match)
      record.Match->AddToTarget(target.get(), int32_t(std::min<int64_t>(record.Start, INT32_MAX)),
                                int32_t(std::min<int64_t>(record.End, INT32_MAX)), record.Match->ShowReplacement);
  BindTargetNode(*target, Written.NewDate, Written.NewSize);
  // Ownership passes to Results here, so the node has to be bound before the move leaves target
  // empty.
  Results->AddResultsFile(std::move(target), 0);
}

// Drops the records held so far, and the flag makes later additions drop theirs, while the
// collected text stays to be written. A second call does nothing until FinishSharedTargets resets
// the flag.
void TBrontavelCore::CloseTargets() {
  std::lock_guard<std::mutex> guard(target_lock_);
  if (targets_closed_) return;
  targets_closed_ = true;
  if (single_target_) single_target_->ClearRecords();
  for (auto& [encoding, targets] : combined_targets_)
    if (targets) targets->ClearRecords();
}

}  // namespace vtq
