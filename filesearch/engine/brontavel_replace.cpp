// Replacing and deleting over whole files. The text between matches is copied
// from the loaded file into the target's stream as the matches go by; only
// one match's replacement is held at a time. Terms that are not searched
// together make one pass each: pass k + 1 reads the stream pass k wrote and
// writes the other stream, and the positions it records are mapped back to
// the file as loaded through the changes of the earlier passes.
//
// Positions of text searches count characters (as the match records do), of
// hex searches bytes; a match's target range uses the same unit.
//
// At the end of the file the target is committed over the file (or its copy)
// after its backup, and the undo record learns of it; a target that cannot be
// backed up is never written.
#include <algorithm>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/converting_writer.h"
#include "buffer/encoding_conversion.h"
#include "buffer/encoding_detection.h"
#include "buffer/encoding_helpers.h"
#include "editor/offsets/offset_corrector.h"
#include "filesearch/engine/brontavel_backup.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_run_mode.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/engine/results_target_core.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "pattern/pattern_replace.h"
#include "platform/files.h"
#include "settings/prefs_base.h"
#include "text/case_conversion.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// The working form of a collected target whose own encoding is stateful: EncodeForTarget writes it
// and ConvertStatefulTarget reads it back, so the two must agree on it.
constexpr EncodingId kUtf16LeEncoding = 6;

// The bytes of Text in Encoding.
std::string EncodeText(const std::u16string& Text, EncodingId Encoding) {
  if (Text.empty()) return {};
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
  const TBytes b = buffer->GetBytes(0, buffer->Size);
  return std::string(b.begin(), b.end());
}

// Counted after encoding, so a match's target length is in the characters of the output encoding
// and not in the UTF-16 units of Text.
int32_t CharCount(const std::u16string& Text, EncodingId Encoding) {
  if (Text.empty()) return 0;
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
  return buffer->CountChars(0, buffer->Size);
}


void WriteBytes(TStream& Stream, const TBytes& Bytes) {
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

void WriteBytes(TStream& Stream, const std::string& Bytes) {
  if (!Bytes.empty()) Stream.WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
}

// The root the target and backup controls place relative paths under: the
// top of the file's branch of the selection.
std::u16string SearchRootOf(const TFSFolder* File) {
  // Climbs until the parent is the topmost node: for top > A > B > file it stops at A. Without a
  // file the root is an empty string.
  const TFSFolder* node = File;
  while (node && node->Parent && node->Parent->Parent) node = node->Parent;
  return node ? node->GetFullPath(false) : std::u16string();
}

}  // namespace

// The replacement for the match SearchMatcher holds at the moment. The matched text is read only
// when the replacement adapts its case to it; an empty match has no case to follow and passes
// none.
std::u16string TBrontavelThread::MatchReplacement(TKVEditorData& Data, int32_t Start, int32_t End) {
  TBrontavelMatcher& m = *SearchMatcher;
  if (m.Part.CaseAdaptive && End > Start) {
    const std::u16string matched = Data.GetText(Start, End);
    return m.ReplacementOfMatch(&matched);
  }
  return m.ReplacementOfMatch(nullptr);
}

std::string TBrontavelThread::MatchReplacementBytes() {
  return SearchMatcher->ReplacementBytesOfMatch();
}

std::u16string TBrontavelThread::CurrentSearchRoot() const { return SearchRootOf(current_file_); }

// Called by BeginReplace for each file, so duplicates are judged within one file, over all its
// passes. There is a set for every term, and at least one even without a matcher.
void TBrontavelThread::PrepareDuplicateLists() {
  duplicate_texts_.clear();
  duplicate_bytes_.clear();
  const size_t terms = size_t(std::max(SearchMatcher ? SearchMatcher->TermCount : 1, 1));
  term_duplicate_texts_.assign(terms, {});
  term_duplicate_bytes_.assign(terms, {});
}

// True when a match of a delete stays in the text. ReplaceMatch asks before WriteReplacement
// records the match but after it has raised the term's count; the cases below depend on that
// order.
bool TBrontavelThread::KeepMatchOnDelete(const std::u16string& Text, const std::string& Bytes, int32_t Term) {
  const TBrontavelAction& action = core_.Action;
  const size_t term = size_t(std::max(Term, 0));
  // Lists compare case-sensitively exactly when the search part does.
  const std::u16string key = action.CaseSensitive ? Text : FoldCaseString(Text, cmUnicode);
  const std::string byteKey = action.CaseSensitive ? Bytes : ByteStringUpperCase(Bytes);
  const bool bytes = source_->BinaryData;
  switch (action.DeleteType) {
    case TDeleteType::Duplicate:
      // insert reports whether the key was new: the first "abc" goes in and is kept, the next one
      // is found there and deleted. Hex searches use the byte sets, text searches the folded or
      // plain text.
      return bytes ? duplicate_bytes_.insert(byteKey).second : duplicate_texts_.insert(key).second;
    case TDeleteType::Duplicateterm:
      if (term >= term_duplicate_texts_.size()) return false;
      return bytes ? term_duplicate_bytes_[term].insert(byteKey).second : term_duplicate_texts_[term].insert(key).second;
    case TDeleteType::Second:
      // This match is not counted yet, so 0 means it is the first of the file.
      return source_->MatchCount == 0;
    case TDeleteType::Secondterm:
      // This match is already in the term's count, so the first one of a term sees 1 here, not 0.
      return term < file_term_counts_.size() && file_term_counts_[term] == 1;
    case TDeleteType::All:
    default:
      return false;
  }
}

// Opens the streams a file's output goes to and starts the first. Needs current_file_ and source_
// set; without a target control or temporary storage it throws, so callers run under the handlers
// of the file.
void TBrontavelThread::CreateTarget(bool TwoStreams) {
  if (RunMode == brmPreview) {
    // The passes of a preview run in memory; nothing reaches the disk.
    for (auto& s : preview_streams_) s = std::make_shared<TMemoryStream>();
    streams_[0] = preview_streams_[0].get();
    streams_[1] = preview_streams_[1].get();
  } else {
    if (!TargetControl || !core_.Temp)
      throw EBrontavelCoreException(u"", bqeTargetFail);
    TargetControl->SetSearchRoot(SearchRootOf(current_file_));
    TargetControl->MakeTargetName(source_->Path);
    TargetControl->CheckReadOnly();
    auto pair = TargetControl->CreateTempStreams(TwoStreams, true);
    streams_[0] = pair.first.get();
    streams_[1] = pair.second.get();
  }
  target_ready_ = true;
  // 0 stands for no stream yet, so StartTargetStream picks stream 1.
  current_stream_ = 0;
  StartTargetStream();
}

// Turns to the other stream and empties it: 0 gives 1, 1 gives 2 when there is a second, 2 gives 1
// again. What that stream held before is lost, so it must have been read by then.
void TBrontavelThread::StartTargetStream() {
  target_written_ = false;
  current_stream_ = current_stream_ == 1 && streams_[1] ? 2 : 1;
  TStream& s = *streams_[size_t(current_stream_ - 1)];
  s.SetSize(0);
  s.SetPosition(0);
  target_size_ = 0;
  // Bytes of a hex search get no mark. A collected target in a stateful encoding gets its mark in
  // ConvertStatefulTarget, when the final bytes are written.
  if (output_encoding_ == 0 || IsStatefulEncoding(output_encoding_)) return;
  bool bom = loaded_bom_;
  // The file selection may overrule whether the target has a byte order mark; the loaded file's
  // own mark is the default.
  if (core_.FileSelection) bom = core_.FileSelection->GetFormatFlag(source_->Path, loaded_bom_, true);
  if (bom) {
    WriteBOM(s, output_encoding_);
    target_size_ = s.Size();
  }
}

// What replacing keeps from match to match and from pass to pass.
struct TBrontavelThread::TReplaceState {
  // Writes is false only for a preview of a single pass: positions and replacements are worked out
  // then, but no stream is made.
  bool Hex = false, Deleting = false, Passes = false, Writes = false;
  // Holds the changes of all passes, one segment for each; Mapper refers to it, so BeginReplace
  // clears the one and drops the other together.
  TOffsetCorrector Corrector;
  std::unique_ptr<TOffsetCorrectorMultiLinearToBefore> Mapper;
  bool Mapped = false;
  // Owns the text of pass 1 and later; Data points to it then, and to the caller's loaded file in
  // the first pass.
  std::unique_ptr<TKVEditorDataWindowed> Reloaded;
  TKVEditorDataWindowed* Data = nullptr;
  int32_t Pass = 0;
  // In the current pass: copied up to Copy; characters up to LastByte.
  int32_t Copy = 0, LastByte = 0, LastChar = 0, Delta = 0;
  // Where the last output starts in the pass's output.
  int32_t LastOutStart = 0;
  // The corrector's changes before the current pass.
  int32_t PassStartChanges = 0;
};

// Here, where the replacing state is complete.
TBrontavelThread::TBrontavelThread(TBrontavelCore& Core) : core_(Core) { SetFreeOnTerminate(true); }

// Defined here because deleting replace_ needs the whole of TReplaceState.
TBrontavelThread::~TBrontavelThread() = default;

// The stream for the current pass, made or switched only at the first write. target_written_ says
// the previous pass is complete, so the next write belongs to a new pass: pass 0 writes stream 1,
// pass 1 stream 2, pass 2 stream 1 again. A file without matches never gets a target.
TStream& TBrontavelThread::ReplaceOutput() {
  if (!target_ready_)
    CreateTarget(replace_->Passes || IsStatefulEncoding(output_encoding_));
  else if (target_written_)
    StartTargetStream();
  return *streams_[size_t(current_stream_ - 1)];
}

// Sets up the state for a new file; BeginReplacePass must follow before any match is handed in.
// The state object is kept from file to file, so everything the last file left is reset here.
void TBrontavelThread::BeginReplace(TKVEditorDataWindowed& Data, int32_t PassCount) {
  TBrontavelMatcher& m = *SearchMatcher;
  if (!replace_) replace_ = std::make_unique<TReplaceState>();
  TReplaceState& r = *replace_;
  r.Hex = IsHexSearchType(m.Part.SearchType);
  r.Deleting = core_.Action.ActionType == TActionType::Delete;
  r.Passes = PassCount > 1;
  // A preview of several passes has to write too, as each pass reads what the one before it wrote.
  r.Writes = RunMode != brmPreview || r.Passes;
  r.Corrector.Clear();
  r.Mapper.reset();
  r.Mapped = false;
  r.Reloaded.reset();
  r.Data = &Data;
  r.Pass = -1;
  source_->BinaryData = r.Hex;
  // 0 stands for plain bytes. A file that was decoded on loading is written in the encoding it was
  // loaded from, not in that of the decoded text.
  output_encoding_ = r.Hex ? 0 : decoded_ ? loaded_encoding_ : Data.Encoding;
  file_term_counts_.assign(size_t(std::max(m.TermCount, 1)), 0);
  if (r.Deleting) PrepareDuplicateLists();
}

void TBrontavelThread::BeginReplacePass(int32_t Pass) {
  TReplaceState& r = *replace_;
  r.Pass = Pass;
  r.Corrector.StartSegment();
  // Positions need mapping only once an earlier pass has changed something; until then the text is
  // still the loaded file.
  r.Mapped = Pass > 0 && r.Corrector.ChangeCount() > 0;
  if (r.Mapped) {
    if (!r.Mapper) r.Mapper = std::make_unique<TOffsetCorrectorMultiLinearToBefore>(&r.Corrector);
    // Each pass starts at the top of its text again, so the mapper has to start over as well.
    r.Mapper->Reset();
  }
  r.Copy = r.LastByte = r.LastChar = r.Delta = 0;
  // Marks where this pass's own changes begin, so ReplaceMapBack undoes the earlier passes'
  // changes only.
  r.PassStartChanges = r.Corrector.ChangeCount();
}

// Character position of a byte offset in the pass's text. It counts from the last known point
// instead of from the start. With LastByte 10 and LastChar 8, offset 16 with 5 characters between
// gives 13 and moves the point there; offset 12 with 3 characters up to 16 then gives 10 and
// leaves the point where it is.
int32_t TBrontavelThread::ReplaceCharAt(int32_t Offset) {
  TReplaceState& r = *replace_;
  if (r.Hex) return Offset;
  if (Offset < r.LastByte) return r.LastChar - r.Data->CountChars(Offset, r.LastByte);
  r.LastChar += r.Data->CountChars(r.LastByte, Offset);
  r.LastByte = Offset;
  return r.LastChar;
}

// A position in the current pass's text as a position in the loaded file. Unlike Mapper it keeps
// no place of its own and can be asked in any order.
int32_t TBrontavelThread::ReplaceMapBack(int32_t Position) const {
  const TReplaceState& r = *replace_;
  return r.PassStartChanges > 0 ? r.Corrector.AfterToBefore(Position, r.PassStartChanges, 0) : Position;
}

int32_t TBrontavelThread::LastOutputStart() const { return replace_->LastOutStart; }

// Kept whole: the output of one match, the copying before it, its record
// and its change share the positions computed here.
TResultsMatch* TBrontavelThread::ReplaceMatch(int32_t Start, int32_t End, int32_t Term, int32_t MatchStart,
                                              int32_t MatchEnd) {
  TReplaceState& r = *replace_;
  TKVEditorDataWindowed& data = *r.Data;
  // Empty matches do not count for a term. The cast makes a negative Term huge, so the comparison
  // turns it away too. This has to come before KeepMatchOnDelete, which looks for a count of 1.
  if (End > Start && size_t(Term) < file_term_counts_.size()) ++file_term_counts_[size_t(Term)];
  // The match's output: its replacement, or itself when kept on delete.
  std::u16string text;
  std::string bytes;
  // With a MatchStart of 0 or more, Start to End is a whole section around the match: the section
  // is what gets replaced, while the match inside it decides the case of the replacement. Text and
  // bytes left empty delete the range.
  const bool wholeSection = MatchStart >= 0;
  if (wholeSection && r.Deleting) {
    if (KeepSectionOnDelete(data, Start, End)) {
      if (r.Hex) {
        const TBytes b = data.GetBytes(Start, End);
        bytes.assign(b.begin(), b.end());
      } else {
        text = data.GetText(Start, End);
      }
    }
  } else if (wholeSection) {
    if (r.Hex)
      bytes = ApplyExtraBytes(MatchReplacementBytes());
    else
      text = ApplyExtra(MatchReplacement(data, MatchStart, MatchEnd));
  } else if (r.Hex) {
    const TBytes b = data.GetBytes(Start, End);
    const std::string matched(b.begin(), b.end());
    if (r.Deleting) {
      if (End > Start && KeepMatchOnDelete({}, matched, Term)) bytes = matched;
    } else {
      bytes = ApplyExtraBytes(MatchReplacementBytes());
    }
  } else if (r.Deleting) {
    if (End > Start) {
      const std::u16string matched = data.GetText(Start, End);
      if (KeepMatchOnDelete(matched, {}, Term)) text = matched;
    }
  } else {
    text = ApplyExtra(MatchReplacement(data, Start, End));
  }
  return WriteReplacement(Start, End, Term, text, bytes, true);
}

// Kept whole: the copying before the output, its record and its change
// share the positions computed here.
TResultsMatch* TBrontavelThread::WriteReplacement(int32_t Start, int32_t End, int32_t Term,
                                                  const std::u16string& text, const std::string& bytes,
                                                  bool Record) {
  // Puts one output in place of Start to End. Matches must come in rising order, as both the
  // copying and the counting run forward to Start. With Record false the text still changes and
  // the positions still move, but the results learn nothing.
  TReplaceState& r = *replace_;
  TKVEditorDataWindowed& data = *r.Data;
  const std::string encoded = r.Hex ? bytes : EncodeText(text, output_encoding_);
  TStream* out = nullptr;
  if (r.Writes) {
    out = &ReplaceOutput();
    // The unchanged text since the last match goes out first, in the bytes it was read in.
    if (Start > r.Copy) {
      WriteBytes(*out, data.GetBytes(r.Copy, Start));
      target_size_ += Start - r.Copy;
    }
  }
  // Positions in this pass's text, then in the output.
  int32_t posStart = Start, posEnd = End, outLength = int32_t(encoded.size());
  if (!r.Hex) {
    // Counts on from the last match's start, so a whole pass counts each stretch once, apart from
    // the matches themselves. Hex searches keep the byte offsets set above.
    posStart = r.LastChar + data.CountChars(r.LastByte, Start);
    posEnd = posStart + data.CountChars(Start, End);
    r.LastByte = Start;
    r.LastChar = posStart;
    outLength = CharCount(text, output_encoding_);
  }
  // Delta is how much longer the output has become so far. Replacing "cat" by "horse" in "cat
  // cat": the first goes to 0 and sets Delta to 2, the second is at 4 in the text and so at 6 in
  // the output.
  const int32_t outStart = posStart + r.Delta;
  r.LastOutStart = outStart;
  TResultsMatch* match = nullptr;
  if (End > Start && Record) {
    int32_t recordStart = posStart, recordEnd = posEnd;
    // The results show the file as loaded, so positions found in a later pass's text go back
    // through the earlier passes' changes.
    if (r.Mapped) {
      recordStart = r.Mapper->Correct(posStart);
      recordEnd = r.Mapper->Correct(posEnd);
    }
    // A quick run, or one whose results fill the memory allowed, only counts the match. The caller
    // gets a null pointer then, though the replacement is written all the same.
    if (RunMode == brmQuickExecute || ResultsMemoryFull()) {
      ++source_->MatchCount;
      source_->HasData = true;
    } else {
      std::string matchedBytes;
      std::u16string matchedText;
      if (r.Hex) {
        const TBytes b = data.GetBytes(Start, End);
        matchedBytes.assign(b.begin(), b.end());
      } else {
        matchedText = data.GetText(Start, End);
      }
      match = source_->AddMatch(recordStart, recordEnd, Term, std::move(matchedText), std::move(matchedBytes), 0,
                                std::max(r.Pass, 0));
      if (r.Hex)
        match->SetReplacementBytes(bytes);
      else
        match->SetReplacementText(text);
      // In the output of this pass, in the same unit as the match itself: characters, or bytes for
      // a hex search.
      match->TargetStart = outStart;
      match->TargetEnd = outStart + outLength;
      match->ShowReplacement = true;
    }
  }
  // Noted for matches that were empty, kept or not recorded too: the mapping of later passes must
  // know every place that was written.
  r.Corrector.AddReplacement(outStart, posEnd - posStart, outLength);
  r.Delta += outLength - (posEnd - posStart);
  if (out && !encoded.empty()) {
    WriteBytes(*out, encoded);
    target_size_ += int64_t(encoded.size());
  }
  // The matched bytes are left out by moving past them; the next copying starts behind them.
  r.Copy = End;
  return match;
}

// The end of a pass of replacing: the rest of the text goes to the stream,
// which the next pass (when one follows) reads as its text.
void TBrontavelThread::FinishPass(bool AnotherPass) {
  if (!replace_ || !replace_->Data) return;
  TReplaceState& r = *replace_;
  // No match so far in any pass: there is no stream, and the next pass reads the same text again.
  if (!r.Writes || !target_ready_) return;
  TKVEditorDataWindowed& data = *r.Data;
  // Still set from an earlier pass when this one had no match. The stream then already holds the
  // whole text, and copying the rest again would double it.
  if (!target_written_) {
    TStream& s = ReplaceOutput();
    if (data.Size > r.Copy) {
      WriteBytes(s, data.GetBytes(r.Copy, data.Size));
      target_size_ += data.Size - r.Copy;
    }
  }
  target_written_ = true;
  r.Copy = 0;
  if (!AnotherPass) return;
  // The next pass reads what this one wrote (without the mark).
  TStream& s = *streams_[size_t(current_stream_ - 1)];
  const int64_t size = s.Size();
  auto bytes = std::make_shared<TBytes>(size_t(size));
  s.SetPosition(0);
  if (size > 0) s.ReadBuffer(bytes->data(), size);
  // The mark is skipped, so offset 0 of the next pass is the first character, as the recorded
  // positions have it.
  const int32_t bom = output_encoding_ != 0 ? MatchByteOrderMark(bytes->data(), int32_t(size)).Length : 0;
  std::unique_ptr<TKVEditorDataWindowed> next =
      TKVEditorDataBigBuffer::CreateFromBytesRange(bytes, bom, int32_t(size), data.Encoding);
  // From the second reload on, data refers to the text freed here, so it must not be used below,
  // and Data has to be set anew at once.
  r.Reloaded = std::move(next);
  r.Data = r.Reloaded.get();
}

TKVEditorDataWindowed* TBrontavelThread::ReplaceData() const { return replace_ ? replace_->Data : nullptr; }

int32_t TBrontavelThread::ReplacePass() const { return replace_ ? replace_->Pass : 0; }

// Lets go of the texts, as Data may point to a file its caller is about to free. The corrector and
// the last positions stay until the next BeginReplace.
void TBrontavelThread::EndReplace() {
  if (replace_) {
    replace_->Reloaded.reset();
    replace_->Data = nullptr;
    replace_->Mapper.reset();
  }
}

// Every match of every pass over the whole file.
void TBrontavelThread::ReplaceInFile(TKVEditorDataWindowed& Data) {
  TBrontavelMatcher& m = *SearchMatcher;
  BeginReplace(Data, m.PassCount);
  contexts_.StartFile(&Data, source_.get());
  source_->SetContextScope(0, 0);
  for (int32_t pass = 0; pass < m.PassCount; ++pass) {
    if (core_.CheckAbort()) break;
    BeginReplacePass(pass);
    // Fetched anew in each pass, since FinishPass may have put another text in place.
    TKVEditorDataWindowed& data = *replace_->Data;
    int32_t from = 0, previousEnd = -1;
    // from may equal Size, so an empty match at the very end is found too.
    while (from <= data.Size && !core_.CheckAbort()) {
      if (!m.MatchTerm(&data, &data, 0, data.Size, from, pass)) {
        // Running out of matches, or an abort, just ends the pass; a status beyond pmsAborted is
        // an error of the search and is raised.
        if (m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
        break;
      }
      const int32_t start = m.MatchStart.Offset, end = m.MatchEnd.Offset;
      // No empty match right after a match.
      if (!(end == start && start == previousEnd)) {
        if (m.PassCount == 1) ReportProgressAt(start);
        TResultsMatch* match = ReplaceMatch(start, end, m.TermIndex);
        // Contexts are taken from the loaded file, and only the first pass has offsets that fit
        // it.
        if (match && pass == 0) contexts_.FindMatchContext(match, start, end);
        // For a pattern such as a* on "aab": 0 to 2 is replaced, the empty match at 2 is passed
        // over as it touches that end, and the one at 3 is replaced. With "x" the result is "xbx".
        previousEnd = end;
        if (end > start) {
          from = end;
          continue;
        }
      }
      if (start >= data.Size) break;
      PosKVEdit next = data.PosAt(start);
      data.NextChar(next);
      // After an empty match the search goes on behind the next whole character, and at least one
      // byte on, so the loop ends.
      from = std::max(next.Offset, start + 1);
    }
    if (pass == 0) contexts_.FinishContexts();
    FinishPass(pass + 1 < m.PassCount);
  }
  EndReplace();
  if (source_->MatchCount > 0) source_->SetHasResults();
}

// Whether a search or collect writes a target for each file. Replace and delete are not counted
// here: their streams come from ReplaceOutput.
bool TBrontavelThread::WritesOwnTarget() const {
  const TBrontavelAction& action = core_.Action;
  if (RunMode == brmPreview) return false;
  if (action.ActionType != TActionType::Search && action.ActionType != TActionType::Collect) return false;
  return action.TargetType == TTargetType::Same || action.TargetType == TTargetType::CopyModified ||
         action.TargetType == TTargetType::CopyAll;
}

// Stateful encodings are written as UTF-16 LE and converted once at the end
// (ConvertStatefulTarget): their pieces cannot be joined byte by byte.
std::string TBrontavelThread::EncodeForTarget(const std::u16string& Text) const {
  if (IsStatefulEncoding(output_encoding_)) return EncodeText(Text, kUtf16LeEncoding);
  // A hex search has output encoding 0, yet a line break between its matches is still text; it is
  // written in the default ANSI encoding.
  return EncodeText(Text, output_encoding_ == 0 ? DefaultAnsiEncoding() : output_encoding_);
}

// Run once, when the collected text is complete. The whole stream is read into memory before it is
// emptied, because the converted text goes back into the same stream.
void TBrontavelThread::ConvertStatefulTarget() {
  TStream& s = *streams_[size_t(current_stream_ - 1)];
  const int64_t size = s.Size();
  TBytes bytes(static_cast<size_t>(size));
  s.SetPosition(0);
  if (size > 0) s.ReadBuffer(bytes.data(), size);
  auto text = TKVEditorDataBuffered::CreateFromBytes(bytes, 0, int32_t(size), kUtf16LeEncoding);
  s.SetSize(0);
  s.SetPosition(0);
  bool bom = false;
  if (core_.FileSelection) bom = core_.FileSelection->GetFormatFlag(source_->Path, loaded_bom_, true);
  target_size_ = WriteToStreamAs(*text, s, output_encoding_, bom);
}

// The header, footer and between texts of one file's output.
void TBrontavelThread::PrepareCollectBetween() {
  const TBrontavelAction& action = core_.Action;
  const bool bytes = IsHexSearchType(action.SearchType);
  // Hex searches take the texts given as bytes, all others the encoded text.
  auto form = [&](const std::u16string& Text, const std::string& Bytes) {
    return bytes ? Bytes : EncodeForTarget(Text);
  };
  collect_header_.clear();
  collect_footer_.clear();
  collect_between_.clear();
  if (action.UseHeaderFooter) {
    collect_header_ = form(action.FileHeaderText, action.FileHeaderBytes);
    collect_footer_ = form(action.FileFooterText, action.FileFooterBytes);
  }
  switch (action.CollectBetweenType) {
    case TCollectBetweenType::LineBreak: {
      const TLineBreakStyle style = action.TargetLineBreakStyle;
      collect_between_ = EncodeForTarget(style == TLineBreakStyle::Lf   ? u"\n"
                                         : style == TLineBreakStyle::Cr ? u"\r"
                                                                        : u"\r\n");
      break;
    }
    case TCollectBetweenType::All:
    case TCollectBetweenType::Same:
    case TCollectBetweenType::Dual:
      collect_between_ = form(action.BetweenText, action.BetweenBytes);
      break;
    default:
      break;
  }
}

void TBrontavelThread::WriteCollected(TStream& Stream, const std::string& Bytes) {
  WriteBytes(Stream, Bytes);
  target_size_ += int64_t(Bytes.size());
}

// Writes each distinct match of the file once, in the order asked. The footer is missing here on
// purpose of order: WriteFileTargetOrCopy adds it just before the commit.
void TBrontavelThread::WriteUniqueMatches() {
  const TBrontavelAction& action = core_.Action;
  const int32_t n = source_->GetUniqueAlphaCount();
  // The alphabetical and the counted list must both be complete, since either may be read below by
  // the same index.
  if (n == 0 || int32_t(source_->GetUniqueCountedCount()) != n) return;
  PrepareCollectBetween();
  CreateTarget(false);
  TStream& out = *streams_[size_t(current_stream_ - 1)];
  WriteCollected(out, collect_header_);
  for (int32_t i = 0; i < n; ++i) {
    TResultsUniqueFileMatch* item = nullptr;
    switch (action.CollectSort) {
      case TResultsSortMatchesOption::AlphaInc:
        item = source_->GetUniqueMatchesAlpha(i);
        break;
      case TResultsSortMatchesOption::AlphaDec:
        // Descending orders read the ascending list from its end: with 5 items, i = 0 takes item
        // 4.
        item = source_->GetUniqueMatchesAlpha(n - 1 - i);
        break;
      case TResultsSortMatchesOption::TotalInc:
        item = source_->GetUniqueMatchesCounted(i);
        break;
      default:
        item = source_->GetUniqueMatchesCounted(n - 1 - i);
        break;
    }
    if (i > 0) WriteCollected(out, collect_between_);
    const std::string data = source_->BinaryData ? item->Bytes : EncodeForTarget(item->Text);
    // target_size_ is the count of bytes written so far, so the mark and the header are included.
    item->TargetStart = int32_t(target_size_);
    WriteCollected(out, data);
    item->TargetEnd = int32_t(target_size_);
    if (RunMode != brmQuickExecute) written_unique_.push_back(item);
  }
}

// Backs up what stands at the target's path before it is overwritten. Note the sense of the
// result: true means the backup failed and nothing may be written, false that the caller may go
// on, also when no backup was needed.
bool TBrontavelThread::PrepareTargetWrite() {
  TTargetControl& target = *TargetControl;
  backup_name_.clear();
  backed_up_ = false;
  target.GetFileInfo(old_date_, old_size_);
  // A path is backed up once in a run, so a second write to it does not replace the first backup
  // with text already changed.
  backed_up_ = !core_.IsBackedUp(target.FullPath) && target.TargetExists();
  if (!backed_up_ || !BackupControl) return false;
  backup_name_ = BackupControl->MakeBackupName(target, true);
  if (BackupControl->MakeBackup(target) == 1) {
    source_->ErrorType = bqeBackupFail;
    source_->ErrorDetail = BackupControl->BackupError.empty() ? BackupControl->LastError : BackupControl->BackupError;
    // Nothing will be written, so the matches must not point into a target.
    for (auto& match : source_->Matches) match->TargetStart = match->TargetEnd = 0;
    backed_up_ = false;
    return true;
  }
  TDateTime date = 0;
  int64_t size = 0;
  BackupControl->GetFileInfo(date, size);
  old_date_ = date;
  old_size_ = size;
  core_.NoteBackedUp(target.FullPath);
  return false;
}

void TBrontavelThread::RecordWrittenTarget() {
  TTargetControl& control = *TargetControl;
  TDateTime newDate = 0;
  int64_t newSize = 0;
  // Read after the write, so the results and the undo record hold the date and size of the file as
  // it is now.
  control.GetFileInfo(newDate, newSize);
  // The results learn of the written file; its matches point into it, and
  // the one file it was written from (a copy elsewhere too) knows it.
  auto target = control.FullPath == source_->Path
                    ? std::make_unique<TResultsFileTargetCore>(source_.get())
                    : std::make_unique<TResultsFileTargetCore>(control.FullPath, source_.get(), true);
  target->NewDate = newDate;
  target->Size = newSize;
  target->OldDate = old_date_;
  target->OldSize = old_size_;
  target->BackedUp = backed_up_;
  target->SetBackupName(backup_name_);
  for (auto& match : source_->Matches)
    match->AddToTarget(target.get(), match->TargetStart, match->TargetEnd, match->ShowReplacement);
  for (TResultsUniqueMatch* item : written_unique_) {
    item->Target = target.get();
    target->AddCollected(item);
  }
  written_unique_.clear();
  // Must come before the move below, which leaves target empty.
  core_.BindTargetNode(*target, newDate, newSize);
  written_target_ = std::move(target);
  // An empty source path tells that the file was written over itself.
  core_.AddUndoFile(control.FullPath == source_->Path ? std::u16string() : source_->Path, control.FullPath,
                    backup_name_, newDate, old_date_, newSize, old_size_, backed_up_, source_->BinaryData);
}

void TBrontavelThread::DropTarget() {
  split_targets_.clear();
  shared_path_.clear();
  shared_failed_ = false;
  single_started_ = false;
  single_data_.clear();
  single_records_.clear();
  // Only while target_ready_ is set do the streams still belong to the control; after a commit it
  // is false and there is nothing left to free.
  if (target_ready_ && RunMode != brmPreview && TargetControl) TargetControl->FreeStreams();
  for (auto& s : preview_streams_) s.reset();
  streams_[0] = streams_[1] = nullptr;
  target_ready_ = false;
  target_written_ = false;
  current_stream_ = 0;
  target_size_ = 0;
}

// Finds the path of a target named for this file that several files may share. On failure it
// returns false with shared_failed_ set, and the error, when there is one to tell, goes to this
// file's results.
bool TBrontavelThread::StartNamedOutput() {
  if (!TargetControl) {
    shared_failed_ = true;
    return false;
  }
  try {
    TTargetControl& control = *TargetControl;
    control.SetSearchRoot(SearchRootOf(current_file_));
    shared_path_ = control.MakeTargetName(source_->Path);
  } catch (const EBrontavelCoreException& E) {
    source_->ErrorType = E.ErrorType;
    source_->ErrorDetail = E.Message();
    shared_failed_ = true;
    return false;
  }
  // Has to be settled before any text is encoded, as EncodeForTarget goes by output_encoding_.
  output_encoding_ = core_.CombinedTargetEncodingFor(shared_path_, output_encoding_, loaded_bom_);
  return true;
}

// Gives the file's collected output to the core in one piece, under its own path when
// StartNamedOutput found one, else for the single target. The members are cleared in either case,
// so nothing reaches the next file.
void TBrontavelThread::HandSingleTargetOutput() {
  shared_failed_ = false;
  if (!single_started_) return;
  // A file without results (all terms required, not all found) writes nothing.
  if (source_->ErrorType == bqeNone && source_->Matched && !core_.CheckAbort()) {
    single_data_ += collect_footer_;
    if (!shared_path_.empty())
      core_.AddToCombinedTarget(shared_path_, source_->Path, source_->GetFileDate(), source_->MatchCount,
                                std::move(single_data_), std::move(single_records_));
    else
      core_.AddToSingleTarget(source_->Path, source_->GetFileDate(), source_->MatchCount, std::move(single_data_),
                              std::move(single_records_));
  }
  shared_path_.clear();
  single_started_ = false;
  single_data_.clear();
  single_records_.clear();
}

void TBrontavelThread::WriteFileTarget() {
  // Output for shared and split targets is handed over first; what follows deals with the file's
  // own target.
  HandSingleTargetOutput();
  HandSplitOutput();
  try {
    WriteFileTargetOrCopy();
  } catch (const EBrontavelOverallException&) {
    // Goes on to the caller, while a plain core exception ends with this file and becomes its
    // error.
    throw;
  } catch (const EBrontavelCoreException& E) {
    DropTarget();
    source_->ErrorType = E.ErrorType;
    source_->ErrorDetail = E.Message();
  }
}

// "copy all": a file without changes is copied as it is.
void TBrontavelThread::CopyUnchangedFile() { PlaceWholeFile(false); }

// What a find does with the whole matching file: copy, move or delete it. Other target types leave
// it alone.
void TBrontavelThread::ApplyFileTarget() {
  const TTargetType type = core_.Action.TargetType;
  const bool move = type == TTargetType::Move || type == TTargetType::MoveRecurse;
  if (move || type == TTargetType::CopyModified || type == TTargetType::CopyRecurse) PlaceWholeFile(move);
  if (type == TTargetType::Delete) DeleteWholeFile();
}

// "delete": the file goes only once its backup is on disk; the undo record
// brings it back from there. A file whose backup fails, or that is
// read-only without OverwriteReadOnly, stays as it is.
void TBrontavelThread::DeleteWholeFile() {
  TTargetControl& control = *TargetControl;
  // The file is its own target here, so the backup made next is of the file about to go.
  control.SetPaths(source_->Path, source_->Path);
  if (PrepareTargetWrite()) return;
  // PrepareTargetWrite also lets the caller go on when it made no backup, which is enough for
  // writing but not for deleting.
  if (!backed_up_ || backup_name_.empty()) {
    source_->ErrorType = bqeBackupFail;
    source_->ErrorDetail = source_->Path;
    return;
  }
  if (!DeleteFileName(control.FullPath)) {
    source_->ErrorType = bqeTargetFail;
    source_->ErrorDetail = control.FullPath;
    return;
  }
  SyncFolder(control.Folder);
  // New date and size are 0, as no file is left at the path.
  core_.AddUndoFile(std::u16string(), control.FullPath, backup_name_, 0, old_date_, 0, old_size_, true,
                    source_->BinaryData);
  core_.NoteDeletedFile(current_file_);
}

void TBrontavelThread::PlaceWholeFile(bool Move) {
  TTargetControl& control = *TargetControl;
  control.SetSearchRoot(SearchRootOf(current_file_));
  control.MakeTargetName(source_->Path);
  control.CheckReadOnly();
  if (PrepareTargetWrite()) return;
  if (control.CopyOrMove(Move)) {
    RecordWrittenTarget();
  } else {
    source_->ErrorType = bqeTargetFail;
    source_->ErrorDetail = control.LastError;
  }
}

void TBrontavelThread::WriteFileTargetOrCopy() {
  const TBrontavelAction& action = core_.Action;
  written_unique_.clear();
  if (action.ActionType == TActionType::Find) {
    if (RunMode != brmPreview && source_->Matched && TargetControl && source_->ErrorType == bqeNone &&
        !core_.CheckAbort())
      ApplyFileTarget();
    return;
  }
  // Grouped matches are written only now, as their order and counts are known once the whole file
  // has been searched.
  if (WritesOwnTarget() && action.GroupsMatches() && !action.GroupsFiles() && source_->MatchCount > 0 &&
      source_->ErrorType == bqeNone && !core_.CheckAbort())
    WriteUniqueMatches();
  if (!target_ready_) {
    if (RunMode != brmPreview && action.TargetType == TTargetType::CopyAll && TargetControl &&
        (action.ActionType == TActionType::Replace || action.ActionType == TActionType::Delete) &&
        source_->ErrorType == bqeNone && !source_->SkippedBinary && !source_->Skipped && !core_.CheckAbort())
      CopyUnchangedFile();
    return;
  }
  const bool writesFile = RunMode != brmPreview && action.TargetType != TTargetType::None &&
                          action.TargetType != TTargetType::Single &&
                          action.TargetType != TTargetType::Placeholders;
  // Output may already be in the streams, but an error or an abort must leave the file on disk
  // untouched, so it is dropped before backup and commit.
  if (!writesFile || source_->MatchCount == 0 || source_->ErrorType != bqeNone || core_.CheckAbort()) {
    DropTarget();
    return;
  }
  TTargetControl& control = *TargetControl;
  if (WritesOwnTarget()) {
    // The footer has to be in before the conversion, which takes the stream as the complete text.
    WriteCollected(*streams_[size_t(current_stream_ - 1)], collect_footer_);
    if (IsStatefulEncoding(output_encoding_)) ConvertStatefulTarget();
  }
  // The backup comes after the target is complete and before the commit puts it in place.
  if (PrepareTargetWrite()) {
    DropTarget();
    return;
  }
  const TDateTime date = FileSearchPrefs().PreserveFileDate ? old_date_ : 0;
  // Kept aside as the number, 1 or 2, of the stream with the last pass's output; that is the one
  // to commit.
  const int32_t stream = current_stream_;
  target_ready_ = false;  // Commit frees the control's streams
  streams_[0] = streams_[1] = nullptr;
  if (control.Commit(stream, date)) {
    RecordWrittenTarget();
  } else {
    source_->ErrorType = bqeTargetFail;
    source_->ErrorDetail = control.LastError;
  }
  DropTarget();
}

}  // namespace vtq
