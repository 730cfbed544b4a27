#pragma once
// The engine's threads: TBrontavelGlobbingThread lists one drive and then
// hands it to the schedule; TBrontavelThread, the worker, takes files from the
// engine one at a time, searches each with its own clones of the matchers and
// hands the file's results to the run's results. Both free themselves when
// they end.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "filesearch/engine/batch_file_reader.h"
#include "filesearch/engine/brontavel_contexts.h"
#include "filesearch/engine/brontavel_matcher.h"
#include "filesearch/engine/brontavel_read_buffer.h"
#include "filesearch/engine/brontavel_schedule.h"
#include "filesearch/engine/brontavel_shared_targets.h"
#include "filesearch/model/data_formats.h"
#include "platform/file_state.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "text/encoding_id.h"

namespace vtq {

class TBackupControl;
class TBrontavelCore;
class TTargetControl;
class TFSDriveBase;
class TFSFolder;
class TKVEditorData;
class TKVEditorDataWindowed;
class TResultsFileSource;
class TResultsMatch;
class TResultsUniqueMatch;
class TResultsFileTargetCore;

class TBrontavelGlobbingThread : public TThread {
 public:
  TBrontavelGlobbingThread(TBrontavelCore& Core, TFSDriveBase* Drive);

 protected:
  void Execute() override;

 private:
  TBrontavelCore& core_;
  TFSDriveBase* drive_;
};

// The folder of the files a worker reads, kept while its files follow one
// another: its full path, made from its first file's, so that each file's
// path is the folder's and its name (not every name up to the drive again),
// and the folder held open, so that each file opens relative to it (one
// name looked up, not every folder of its path). The folder is known by its
// node: the nodes of a drive's tree stay what they are while its files are
// searched (the drive's listing ended before its first file was given out;
// targets written add nodes, and deleted files leave when the run ends).
class TOpenFolder {
 public:
  TOpenFolder() = default;
  TOpenFolder(const TOpenFolder&) = delete;
  TOpenFolder& operator=(const TOpenFolder&) = delete;
  ~TOpenFolder();
  // The full path of Node as its GetFullPath(IsFolder()) makes it; a file's
  // folder becomes the folder kept.
  std::u16string PathOf(const TFSFolder& Node);
  // Opens the file Node at the full path Path (PathOf's answer) for
  // reading; -1 when that fails, the reason in errno.
  int OpenFile(const TFSFolder& Node, const std::u16string& Path);
  // The folder of the file Node opened (kept as PathOf keeps it, and open
  // while it stays the folder kept); -1 when it cannot be opened or the
  // file is not below a local folder.
  int FolderOf(const TFSFolder& Node);
  // The node of the folder kept, or nil.
  const TFSFolder* Folder() const { return folder_; }

 private:
  const TFSFolder* folder_ = nullptr;  // the node whose files follow
  std::u16string path_;                // its full path, with its separator
  int fd_ = -1;                        // the folder opened, or -1
  std::string name_;                   // a file's name in UTF-8 (kept: no allocation per file)
  void Forget();
};

class TBrontavelThread : public TThread, public TScheduledWorker {
 public:
  explicit TBrontavelThread(TBrontavelCore& Core);
  ~TBrontavelThread() override;

  // This worker's copy of the engine's shared groups, which its matchers'
  // patterns use (declared first: it outlives them).
  std::unique_ptr<TMatcherSharedGroups> SharedGroups;
  std::unique_ptr<TBrontavelMatcher> FilterMatcher, SectionMatcher, SearchMatcher, ExtraMatcher, ContextMatcher;
  uint8_t RunMode = 0;
  // This worker's target and backup controls (brontavel_targets.h,
  // brontavel_backup.h); made by the engine when the action writes targets.
  std::unique_ptr<TTargetControl> TargetControl;
  std::unique_ptr<TBackupControl> BackupControl;

  // From another thread: the running search stops at its next step.
  void AbortMatchers();

 protected:
  void Execute() override;

 private:
  void ProcessFile(TFSFolder* File);
  void HandOver();
  void FailFile(TBrontavelErrorType Type, const std::u16string& Message);
  void ReportProgressAt(int64_t Offset);
  bool ResultsMemoryFull();
  // ---- loading (brontavel_data_format.cpp) ----
  // The data format of the current file: by its path below the drive and its
  // name (without a backup extension); nothing to detect in hex searches.
  TDataFormatRecord FileDataFormat() const;
  // Whether the data formats have masks (-1 until asked), and the format of
  // every file when they have none: asked once a run (the selection's
  // configuration stays what it is while the run lasts).
  mutable int8_t format_masks_ = -1;
  mutable TDataFormatRecord plain_format_;
  // The opened file as the text to search (the first Length bytes are in
  // the read buffer; a window reads the rest from Stream, which it takes).
  std::unique_ptr<TKVEditorDataWindowed> LoadFileData(std::unique_ptr<TFileStream>& Stream, size_t Length,
                                                      bool Windowed);
  // The detections of the data format in their order: XML declaration, HTML
  // charset, content (Window: the file's first bytes).
  void ApplyDataFormat(TKVEditorDataWindowed& Data, const TDataFormatRecord& Format, const uint8_t* Window,
                       int32_t WindowLength);
  // The content guess cannot change what the search finds.
  bool ContentGuessIsMoot(const TKVEditorDataWindowed& Data, const TDataFormatRecord& Format, const uint8_t* Window,
                          int32_t WindowLength) const;
  // The content guess: binary data, or the encoding the bytes suggest.
  void GuessFromContent(TKVEditorDataWindowed& Data, const uint8_t* Window, int32_t WindowLength, bool TestBinary,
                        bool Unicode, bool Escapes);
  // The content guess may wait for the search (FindInFile), which reads the
  // file as UTF-8 first.
  bool ContentGuessMayWait(const TKVEditorDataWindowed& Data, const TDataFormatRecord& Format, const uint8_t* Window,
                           int32_t WindowLength);
  // The guess a loaded file waits for, with what it looks at.
  struct TWaitingGuess {
    bool Waiting = false;
    const uint8_t* Window = nullptr;
    int32_t WindowLength = 0;
    bool TestBinary = false, Unicode = false, Escapes = false;
    // The encoding the file started in, and its bytes (read as UTF-8 until
    // the wait ends).
    EncodingId Kept = 0;
    const uint8_t* Bytes = nullptr;
    int32_t Length = 0;
  };
  TWaitingGuess waiting_guess_;
  // Makes the waiting guess, if any: true when it changed the encoding.
  bool TakeWaitingGuess(TKVEditorDataWindowed& Data);
  // The bytes from Start to End of the waiting file are all ASCII.
  bool WaitingMatchIsAscii(int32_t Start, int32_t End) const;
  // Whether the search part's one regex matches runs of ASCII characters
  // only (ascii_run_pattern.h): -1 until asked.
  int8_t ascii_run_search_ = -1;
  // The file being loaded is read through a stream window.
  bool loading_windowed_ = false;
  // A file in a stateful encoding decoded whole into UTF-16.
  std::unique_ptr<TKVEditorDataWindowed> DecodeWhole(std::unique_ptr<TKVEditorDataWindowed> Data);
  // The encoding of the loaded file (a decoded file's own, stateful one).
  EncodingId loaded_encoding_ = 0;
  // The searched text was decoded from the file: its offsets are not the
  // file's, so progress is reported per file only.
  bool decoded_ = false;
  // Searches the loaded file whole for the search part's terms.
  void SearchWholeFile(TKVEditorDataWindowed& Data);
  void FindInFile(TKVEditorDataWindowed& Data);
  // The file filter excludes the file (marking it skipped).
  bool FileFilterRejects(TKVEditorDataWindowed& Data);
  void RecordMatches(TKVEditorDataWindowed& Data);
  // One recorded match of a text search: its text and places, and its
  // contexts.
  TResultsMatch* RecordTextMatch(int32_t Start, int32_t End, int32_t Term);
  // ---- measured matches (RecordMatches) ----
  // A file that may hold more matches than the results memory keeps has its
  // matches measured instead of recorded (their places kept, the memory
  // their records and contexts would take counted exactly) until the
  // budget's check drops them all, as it would have dropped the records, or
  // they are recorded after all, in their order: when the file ends, or
  // once the check lets them stay and the next one is not likely to fail.
  bool measuring_ = false;
  int32_t measured_term_ = 0;
  std::vector<int32_t> measured_;  // start and end of each match
  int64_t measured_units_ = 0;     // the UTF-16 units of their texts
  int64_t measured_from_count_ = 0;
  bool measured_from_data_ = false;
  void MeasureMatch(int32_t Start, int32_t End);
  // What the source's GetMemoryUsage would answer with the measured matches
  // recorded.
  int64_t MeasuredMemoryUsage() const;
  // Whether the file likely holds Matches matches of the one literal
  // (a count over its first stretch, projected).
  bool LikelyReaches(TKVEditorDataWindowed& Data, int64_t Matches);
  // Whether to measure on after a check the budget passed.
  bool KeepsMeasuring() const;
  void RecordMeasuredMatches();
  // The budget failed: the source's lists are left as the dropped records
  // would have left them.
  void DropMeasuredMatches();
  bool CountLiteralMatches(TKVEditorDataWindowed& Data, int32_t& From, int32_t Term);
  bool CountRegexMatches(TKVEditorDataWindowed& Data, int32_t& From, int32_t Term);
  void CountRun(const int32_t* Starts, int32_t Found);
  [[noreturn]] void RaiseStopped(uint8_t Status);

  // ---- sections and the output of their matches (brontavel_sections.cpp) ----
  // The file cut into lines or into the pieces the section terms make, each
  // searched and decided on its own.
  void SearchSections(TKVEditorDataWindowed& Data);
  void SearchSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number, int32_t TermIndex);
  void BeginSectionTerm(int32_t Index);
  void FinishSectionTerm(int32_t Index);
  // A section without a match (InvertResults) or accepted whole.
  void HandleWholeSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number);
  // A match of a searching type recorded, counted or grouped, with its
  // contexts; true when contexts were recorded.
  bool TakeSectionMatch(TKVEditorDataWindowed& Data, int32_t MatchStart, int32_t MatchEnd, int32_t Term,
                        int32_t Start, int32_t End, int32_t Number, bool Pending);
  bool TakeSplitMatch(TKVEditorDataWindowed& Data, int32_t MatchStart, int32_t MatchEnd, int32_t Term,
                      int32_t Start, int32_t End, int32_t Number);
  void CountTermMatch(int32_t Term, int32_t Count = 1);
  void TakeBackSectionCounts();
  // Whether a file-listing action's search can stop (marking the file).
  bool CheckFileDecided(bool Final);
  void FinishSectionResults();
  // The output side: one match's (or section's) output to the target,
  // a whole section kept on delete, a split piece, the end of a pass.
  void EmitOutput(const std::u16string& Text, const std::string& Bytes);
  bool KeepSectionOnDelete(TKVEditorDataWindowed& Data, int32_t Start, int32_t End);
  void WriteSplitPiece(const std::u16string& Name, int32_t Start, int32_t End);
  void FinishPass(bool AnotherPass);

  // ---- replacing and deleting into the target (brontavel_replace.cpp) ----
  // Every match of every pass replaced (or kept or dropped by the delete
  // rule) while the text between them is copied into the target's stream;
  // a later pass reads what the earlier one wrote.
  void ReplaceInFile(TKVEditorDataWindowed& Data);
  // The pieces the whole-file and the section searches share: a file, a
  // pass, one match (answering its record, if any) and, by FinishPass, the
  // end of a pass.
  struct TReplaceState;
  void BeginReplace(TKVEditorDataWindowed& Data, int32_t PassCount);
  void BeginReplacePass(int32_t Pass);
  // With MatchStart, Start to End is a whole section replaced (or kept or
  // dropped) for the match at MatchStart to MatchEnd.
  TResultsMatch* ReplaceMatch(int32_t Start, int32_t End, int32_t Term, int32_t MatchStart = -1,
                              int32_t MatchEnd = -1);
  // The output Text (Bytes for hex) written for Start to End, with a
  // record of the match when Record is set.
  TResultsMatch* WriteReplacement(int32_t Start, int32_t End, int32_t Term, const std::u16string& Text,
                                  const std::string& Bytes, bool Record);
  // The character position of Offset in the current pass's text (ascending
  // calls), and where the last written output starts in the pass's output.
  int32_t ReplaceCharAt(int32_t Offset);
  int32_t LastOutputStart() const;
  // A position of the current pass's text in the file as loaded.
  int32_t ReplaceMapBack(int32_t Position) const;
  // Sections whose matches are replaced only once the section is decided
  // (the section's FindAll, InvertResults, terms one after the other):
  // rewritten in memory, written whole when accepted
  // (brontavel_replace_sections.cpp).
  bool RewritesSections() const;
  bool rewriting_sections_ = false;
  void RewriteSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number);
  // The replacement of a whole section (or what "delete" keeps of it).
  void ReplaceWholeSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number);
  void EndReplace();
  // The text the current pass reads, and the pass.
  TKVEditorDataWindowed* ReplaceData() const;
  int32_t ReplacePass() const;
  bool ReplacesMatchesInSections() const;
  bool replacing_sections_ = false;
  TStream& ReplaceOutput();
  // The replacement of the search matcher's current match (text searches).
  std::u16string MatchReplacement(TKVEditorData& Data, int32_t Start, int32_t End);
  std::string MatchReplacementBytes();
  // Whether the delete rule keeps the match with Text (or Bytes) of Term.
  bool KeepMatchOnDelete(const std::u16string& Text, const std::string& Bytes, int32_t Term);
  void PrepareDuplicateLists();
  // The target's streams, made with the first match that needs them.
  void CreateTarget(bool TwoStreams);
  // The other stream emptied, with the byte-order mark when the data format
  // asks for one.
  void StartTargetStream();
  // End of a file: the target committed (after its backup) or dropped.
  void WriteFileTarget();
  void WriteFileTargetOrCopy();
  void CopyUnchangedFile();
  // "find" in execute mode: a file with results copied or moved whole to its
  // target (after the backup of what is there), recorded for undo.
  void ApplyFileTarget();
  void DeleteWholeFile();
  void PlaceWholeFile(bool Move);
  // Collected output into the file's own target ("same", "copy modified",
  // "copy all"): the texts around it in the output encoding, made per file.
  bool WritesOwnTarget() const;
  void PrepareCollectBetween();
  std::string EncodeForTarget(const std::u16string& Text) const;
  void ConvertStatefulTarget();
  void WriteCollected(TStream& Stream, const std::string& Bytes);
  void EmitRecordedMatch(TResultsMatch* Match, const std::u16string& Text, const std::string& Bytes);
  std::string collect_header_, collect_footer_, collect_between_;
  // One file's output for the run's single target, handed to the engine
  // when the file is done (HandSingleTargetOutput).
  void HandSingleTargetOutput();
  // A named target: its path from the placeholders and its encoding, at the
  // file's first output; false (the file failed) when the name is not valid.
  bool StartNamedOutput();
  std::u16string shared_path_;
  bool shared_failed_ = false;
  bool single_started_ = false;
  std::string single_data_;
  std::vector<TSharedTargetRecord> single_records_;
  // ---- merging, split pieces, the extra part (brontavel_replace_merge.cpp) ----
  // "merge": the whole file into the single target, the target its
  // placeholders name, or the file its last match names ("replacement").
  void MergeFile(TKVEditorDataWindowed& Data);
  // A split piece written: Start to End of Data into the file Name (nothing
  // when Name is no valid path); in preview Name is the match's replacement.
  void WriteSplitPiece(TKVEditorDataWindowed& Data, const std::u16string& Name, int32_t Start, int32_t End);
  // The pieces of the file for each named target, handed to the engine when
  // the file is done (nothing when it failed).
  struct TSplitTarget {
    std::u16string Path;
    EncodingId Encoding = 0;
    std::string Data;
    std::vector<TSharedTargetRecord> Records;
    int64_t Items = 0;
  };
  std::vector<TSplitTarget> split_targets_;
  void HandSplitOutput();
  void AddNamedPiece(const std::u16string& Path, const std::function<std::string()>& Piece);
  void EmitToNamedTarget(const std::u16string& Text, const std::string& Bytes);
  bool emitting_pending_ = false;  // the outputs of a section decided later
  // The name a match gives a target: its replacement (or its text) through
  // the extra part.
  std::u16string MatchTargetName(TKVEditorDataWindowed& Data, int32_t Start, int32_t End);
  // Every match of the extra part's terms replaced, term after term.
  std::u16string ApplyExtra(const std::u16string& Text);
  std::string ApplyExtraBytes(const std::string& Bytes);
  std::string DataInOutputEncoding(TKVEditorDataWindowed& Data, int32_t Start, int32_t End);
  // What "collect" writes for the current match (Matched for the other
  // types): its replacement when the search part has one, else the match,
  // through the extra part.
  std::u16string CollectOutput(TKVEditorData& Data, int32_t Start, int32_t End, const std::u16string& Matched);
  std::string CollectOutputBytes(const std::string& Matched);
  // The top of the current file's branch of the selection, under which the
  // controls place relative paths.
  std::u16string CurrentSearchRoot() const;
  // A file's unique matches (matches grouped, files not) written into its own
  // target in the order of CollectSort, with the between text between two.
  void WriteUniqueMatches();
  std::vector<TResultsUniqueMatch*> written_unique_;
  // True when the target must not be written (its backup failed).
  bool PrepareTargetWrite();
  void RecordWrittenTarget();
  void DropTarget();
  // The source's matches and contexts were freed (results memory full):
  // nothing may point at them any more.
  void DropRecordedDetails();

  TBrontavelCore& core_;
  TFSFolder* current_file_ = nullptr;
  int64_t current_size_ = 0;
  // The bytes of the file being searched, kept from file to file (no
  // allocation per file) while no store still holds them.
  std::shared_ptr<TBrontavelReadBuffer> read_buffer_;
  TOpenFolder open_folder_;
  // The small files of the batch taken from the schedule, read before the
  // first of them is searched, with one call into the system for them all
  // (TBatchFileReader), each into its place in ahead_buffer_. A file whose
  // read did not answer its listed size is read again as any other.
  struct TReadAhead {
    const TFSFolder* File = nullptr;
    size_t Offset = 0;
    int32_t Entry = 0;  // in ahead_reader_
  };
  TBatchFileReader ahead_reader_;
  TOpenFolder ahead_folder_;
  std::shared_ptr<TBrontavelReadBuffer> ahead_buffer_;
  TReadAhead ahead_[TBatchFileReader::kMaxFiles];
  int32_t ahead_count_ = 0;
  void ReadAhead(TFSFolder* const* Files, int32_t Count);
  // The bytes of File read ahead, when its read answered the size listed;
  // nil otherwise.
  const uint8_t* TakeReadAhead(const TFSFolder* File, int64_t Listed);
  // The buffer that holds the current file's bytes, and where they begin.
  const std::shared_ptr<TBrontavelReadBuffer>* file_buffer_ = &read_buffer_;
  const uint8_t* file_bytes_ = nullptr;
  int64_t reported_bytes_ = 0;
  int64_t accounted_memory_ = 0;
  bool memory_full_ = false;
  std::unique_ptr<TResultsFileSource> source_;

  // ---- per-file search state ----
  TBrontavelContexts contexts_;
  bool contexts_ready_ = false;
  std::vector<int64_t> term_counts_, section_term_counts_;
  // The run's per-term counts of this worker not yet added to the core's
  // (once per file, not by an atomic per match).
  std::vector<int64_t> pending_term_counts_;
  void AddTermCount(int32_t Term, int64_t Delta);
  void AddPendingTermCounts();
  int32_t section_tag_ = 0, pass_tag_ = 0, section_number_ = 0;
  bool contexts_pruned_ = false;
  TResultsMatch* current_match_ = nullptr;
  // Held back until the section is decided (the section's FindAll).
  struct TPendingOutput {
    TResultsMatch* Match = nullptr;
    std::u16string Text;
    std::string Bytes;
    bool Output = false;
    // What a match that is only counted found, for targets named per match.
    std::u16string Found;
    std::string FoundBytes;
  };
  std::vector<TPendingOutput> pending_outputs_;
  const TPendingOutput* emitting_output_ = nullptr;  // the one being emitted
  std::vector<TResultsMatch*> pending_matches_;
  int64_t section_match_count_ = 0;
  bool first_section_kept_ = false;
  // The texts of the sections kept so far ("duplicate" on whole sections).
  std::unordered_set<std::u16string> kept_section_texts_;
  std::unordered_set<std::string> kept_section_bytes_;

  // ---- the target of the file being written ----
  bool loaded_bom_ = false;
  // Handed to the results after its source.
  std::unique_ptr<TResultsFileTargetCore> written_target_;
  std::unique_ptr<TReplaceState> replace_;
  EncodingId output_encoding_ = 0;
  bool target_ready_ = false;
  bool target_written_ = false;
  int32_t current_stream_ = 0;  // 1 or 2; 0 before the first
  std::shared_ptr<TStream> preview_streams_[2];
  TStream* streams_[2] = {nullptr, nullptr};
  int64_t target_size_ = 0;
  std::u16string backup_name_;
  bool backed_up_ = false;
  TDateTime old_date_ = 0;
  int64_t old_size_ = 0;
  std::unordered_set<std::u16string> duplicate_texts_;
  std::unordered_set<std::string> duplicate_bytes_;
  std::vector<std::unordered_set<std::u16string>> term_duplicate_texts_;
  std::vector<std::unordered_set<std::string>> term_duplicate_bytes_;
  std::vector<int64_t> file_term_counts_;
};

}  // namespace vtq
