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
#include "settings/prefs_base.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// The bytes of Text in Encoding.
std::string EncodeText(const std::u16string& Text, EncodingId Encoding) {
  if (Text.empty()) return {};
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
  const TBytes b = buffer->GetBytes(0, buffer->Size);
  return std::string(b.begin(), b.end());
}

int32_t CharCount(const std::u16string& Text, EncodingId Encoding) {
  if (Text.empty()) return 0;
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
  return buffer->CountChars(0, buffer->Size);
}

// The case style of a matched text: all upper, all lower, a capital first
// and lower after it, or none of these.
TCaseConversion CaseStyleOf(const std::u16string& Text) {
  int upper = 0, lower = 0;
  bool firstUpper = false, seenCased = false;
  for (char16_t c : Text) {
    if (!IsCasedChar(c, cmUnicode)) continue;
    const bool isUpper = LowerCaseChar(c, cmUnicode) != c;
    if (!seenCased) firstUpper = isUpper;
    seenCased = true;
    (isUpper ? upper : lower)++;
  }
  if (!seenCased) return ccNone;
  if (lower == 0 && upper > 1) return ccUpper;
  if (upper == 0) return ccLower;
  if (firstUpper && upper == 1) return ccSentence;
  return ccNone;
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
  const TFSFolder* node = File;
  while (node && node->Parent && node->Parent->Parent) node = node->Parent;
  return node ? node->GetFullPath(false) : std::u16string();
}

}  // namespace

std::u16string TBrontavelThread::MatchReplacement(TKVEditorData& Data, int32_t Start, int32_t End) {
  TBrontavelMatcher& m = *SearchMatcher;
  std::u16string text;
  if (m.Texts.empty() && m.CurrentRegex) {
    TBQMRegex* holder = m.CommonReplaceRegex ? m.CommonReplaceRegex.get() : m.CurrentRegex;
    if (holder->Replacement) text = ReplacementText(*m.CurrentRegex->Matcher, holder->Replacement.get());
  } else if (m.Part.CommonReplace()) {
    text = m.Part.ReplacementText;
  } else if (size_t(m.TermIndex) < m.TextReplacements.size()) {
    text = m.TextReplacements[size_t(m.TermIndex)];
  }
  if (m.Part.CaseAdaptive && End > Start && !text.empty()) {
    const TCaseConversion style = CaseStyleOf(Data.GetText(Start, End));
    if (style != ccNone) text = ConvertCase(text, style, cmUnicode);
  }
  return text;
}

std::string TBrontavelThread::MatchReplacementBytes() {
  TBrontavelMatcher& m = *SearchMatcher;
  if (m.Part.CommonReplace()) return m.Part.ReplaceBytes;
  if (size_t(m.TermIndex) < m.ByteReplacements.size()) return m.ByteReplacements[size_t(m.TermIndex)];
  return {};
}

void TBrontavelThread::PrepareDuplicateLists() {
  duplicate_texts_.clear();
  duplicate_bytes_.clear();
  const size_t terms = size_t(std::max(SearchMatcher ? SearchMatcher->TermCount : 1, 1));
  term_duplicate_texts_.assign(terms, {});
  term_duplicate_bytes_.assign(terms, {});
}

bool TBrontavelThread::KeepMatchOnDelete(const std::u16string& Text, const std::string& Bytes, int32_t Term) {
  const TBrontavelAction& action = core_.Action;
  const size_t term = size_t(std::max(Term, 0));
  // Lists compare case-sensitively exactly when the search part does.
  const std::u16string key = action.CaseSensitive ? Text : FoldCaseString(Text, cmUnicode);
  const std::string byteKey = action.CaseSensitive ? Bytes : ByteStringUpperCase(Bytes);
  const bool bytes = source_->BinaryData;
  switch (action.DeleteType) {
    case TDeleteType::Duplicate:
      return bytes ? duplicate_bytes_.insert(byteKey).second : duplicate_texts_.insert(key).second;
    case TDeleteType::Duplicateterm:
      if (term >= term_duplicate_texts_.size()) return false;
      return bytes ? term_duplicate_bytes_[term].insert(byteKey).second : term_duplicate_texts_[term].insert(key).second;
    case TDeleteType::Second:
      return source_->MatchCount == 0;
    case TDeleteType::Secondterm:
      return term < file_term_counts_.size() && file_term_counts_[term] == 1;
    case TDeleteType::All:
    default:
      return false;
  }
}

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
  current_stream_ = 0;
  StartTargetStream();
}

void TBrontavelThread::StartTargetStream() {
  target_written_ = false;
  current_stream_ = current_stream_ == 1 && streams_[1] ? 2 : 1;
  TStream& s = *streams_[size_t(current_stream_ - 1)];
  s.SetSize(0);
  s.SetPosition(0);
  target_size_ = 0;
  if (output_encoding_ == 0 || IsStatefulEncoding(output_encoding_)) return;
  bool bom = loaded_bom_;
  if (core_.FileSelection) bom = core_.FileSelection->GetFormatFlag(source_->Path, loaded_bom_, true);
  if (bom) {
    WriteBOM(s, output_encoding_);
    target_size_ = s.Size();
  }
}

// Kept whole: one pass is the loop over its matches with the copying between
// them; the passes share the correctors and the streams.
void TBrontavelThread::ReplaceInFile(TKVEditorDataWindowed& Data) {
  TBrontavelMatcher& m = *SearchMatcher;
  const TBrontavelAction& action = core_.Action;
  const bool hex = IsHexSearchType(m.Part.SearchType);
  const bool deleting = action.ActionType == TActionType::Delete;
  source_->BinaryData = hex;
  output_encoding_ = hex ? 0 : Data.Encoding;
  const bool passes = m.PassCount > 1;
  const bool writes = RunMode != brmPreview || passes;
  contexts_.StartFile(&Data, source_.get());
  source_->SetContextScope(0, 0);
  file_term_counts_.assign(size_t(std::max(m.TermCount, 1)), 0);
  if (deleting) PrepareDuplicateLists();

  TOffsetCorrector corrector;
  std::unique_ptr<TOffsetCorrectorMultiLinearToBefore> mapper;
  std::unique_ptr<TKVEditorDataWindowed> reloaded;
  TKVEditorDataWindowed* data = &Data;
  for (int32_t pass = 0; pass < m.PassCount; ++pass) {
    if (core_.CheckAbort()) return;
    corrector.StartSegment();
    const bool mapped = pass > 0 && corrector.ChangeCount() > 0;
    if (mapped) {
      if (!mapper) mapper = std::make_unique<TOffsetCorrectorMultiLinearToBefore>(&corrector);
      mapper->Reset();
    }
    TStream* out = nullptr;
    auto output = [&]() -> TStream& {
      if (!target_ready_)
        CreateTarget(passes || IsStatefulEncoding(output_encoding_));
      else if (target_written_)
        StartTargetStream();
      out = streams_[size_t(current_stream_ - 1)];
      return *out;
    };
    int32_t from = 0, copy = 0, lastByte = 0, lastChar = 0, delta = 0, previousEnd = -1;
    while (from <= data->Size && !core_.CheckAbort()) {
      if (!m.MatchTerm(data, data, 0, data->Size, from, pass)) {
        if (m.Status.load() > pmsAborted) RaiseStopped(m.Status.load());
        break;
      }
      const int32_t start = m.MatchStart.Offset, end = m.MatchEnd.Offset;
      const int32_t term = m.TermIndex;
      if (end == start && start == previousEnd) {
        // No empty match right after a match.
        if (start >= data->Size) break;
        PosKVEdit next = data->PosAt(start);
        data->NextChar(next);
        from = std::max(next.Offset, start + 1);
        continue;
      }
      if (m.PassCount == 1) ReportProgressAt(start);
      if (end > start && size_t(term) < file_term_counts_.size()) ++file_term_counts_[size_t(term)];
      // The match's output: its replacement, or itself when kept on delete.
      std::u16string text;
      std::string bytes;
      if (hex) {
        const TBytes b = data->GetBytes(start, end);
        const std::string matched(b.begin(), b.end());
        if (deleting) {
          if (end > start && KeepMatchOnDelete({}, matched, term)) bytes = matched;
        } else {
          bytes = MatchReplacementBytes();
        }
      } else if (deleting) {
        if (end > start) {
          const std::u16string matched = data->GetText(start, end);
          if (KeepMatchOnDelete(matched, {}, term)) text = matched;
        }
      } else {
        text = MatchReplacement(*data, start, end);
      }
      const std::string encoded = hex ? bytes : EncodeText(text, output_encoding_);
      if (writes) {
        TStream& s = output();
        if (start > copy) {
          WriteBytes(s, data->GetBytes(copy, start));
          target_size_ += start - copy;
        }
      }
      // Positions in this pass's text, then in the output.
      int32_t posStart = start, posEnd = end, outLength = int32_t(encoded.size());
      if (!hex) {
        posStart = lastChar + data->CountChars(lastByte, start);
        posEnd = posStart + data->CountChars(start, end);
        lastByte = start;
        lastChar = posStart;
        outLength = CharCount(text, output_encoding_);
      }
      const int32_t outStart = posStart + delta;
      if (end > start) {
        int32_t recordStart = posStart, recordEnd = posEnd;
        if (mapped) {
          recordStart = mapper->Correct(posStart);
          recordEnd = mapper->Correct(posEnd);
        }
        if (RunMode == brmQuickExecute || ResultsMemoryFull()) {
          ++source_->MatchCount;
          source_->HasData = true;
        } else {
          std::string matchedBytes;
          std::u16string matchedText;
          if (hex) {
            const TBytes b = data->GetBytes(start, end);
            matchedBytes.assign(b.begin(), b.end());
          } else {
            matchedText = data->GetText(start, end);
          }
          TResultsMatch* match =
              source_->AddMatch(recordStart, recordEnd, term, std::move(matchedText), std::move(matchedBytes), 0, pass);
          if (hex)
            match->SetReplacementBytes(bytes);
          else
            match->SetReplacementText(text);
          match->TargetStart = outStart;
          match->TargetEnd = outStart + outLength;
          match->ShowReplacement = true;
          if (pass == 0) contexts_.FindMatchContext(match, start, end);
        }
      }
      corrector.AddReplacement(outStart, posEnd - posStart, outLength);
      delta += outLength - (posEnd - posStart);
      if (writes && !encoded.empty()) {
        WriteBytes(*out, encoded);
        target_size_ += int64_t(encoded.size());
      }
      copy = end;
      previousEnd = end;
      if (end > start) {
        from = end;
      } else {
        if (start >= data->Size) break;
        PosKVEdit next = data->PosAt(start);
        data->NextChar(next);
        from = std::max(next.Offset, start + 1);
      }
    }
    if (pass == 0) contexts_.FinishContexts();
    if (!writes) continue;
    // The rest of the pass's text, also when nothing matched in a later
    // pass: the stream must hold the whole text.
    if (!target_ready_) continue;
    if (!target_written_) {
      TStream& s = output();
      if (data->Size > copy) {
        WriteBytes(s, data->GetBytes(copy, data->Size));
        target_size_ += data->Size - copy;
      }
    }
    if (pass + 1 < m.PassCount) {
      // The next pass reads what this one wrote (without the mark).
      TStream& s = *streams_[size_t(current_stream_ - 1)];
      const int64_t size = s.Size();
      auto bytes = std::make_shared<TBytes>(size_t(size));
      s.SetPosition(0);
      if (size > 0) s.ReadBuffer(bytes->data(), size);
      const int32_t bom = output_encoding_ != 0 ? MatchByteOrderMark(bytes->data(), int32_t(size)).Length : 0;
      reloaded = TKVEditorDataBigBuffer::CreateFromBytesRange(bytes, bom, int32_t(size), data->Encoding);
      data = reloaded.get();
      target_written_ = true;
    } else {
      target_written_ = true;
    }
  }
  if (source_->MatchCount > 0) source_->SetHasResults();
}

bool TBrontavelThread::PrepareTargetWrite() {
  TTargetControl& target = *TargetControl;
  backup_name_.clear();
  backed_up_ = false;
  target.GetFileInfo(old_date_, old_size_);
  backed_up_ = !core_.IsBackedUp(target.FullPath) && target.TargetExists();
  if (!backed_up_ || !BackupControl) return false;
  backup_name_ = BackupControl->MakeBackupName(target, true);
  if (BackupControl->MakeBackup(target) == 1) {
    source_->ErrorType = bqeBackupFail;
    source_->ErrorDetail = BackupControl->BackupError.empty() ? BackupControl->LastError : BackupControl->BackupError;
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
  control.GetFileInfo(newDate, newSize);
  // The results learn of the written file; its matches point into it.
  auto target = control.FullPath == source_->Path
                    ? std::make_unique<TResultsFileTargetCore>(source_.get())
                    : std::make_unique<TResultsFileTargetCore>(control.FullPath, source_.get(), false);
  target->NewDate = newDate;
  target->Size = newSize;
  target->OldDate = old_date_;
  target->OldSize = old_size_;
  target->BackedUp = backed_up_;
  target->SetBackupName(backup_name_);
  for (auto& match : source_->Matches)
    match->AddToTarget(target.get(), match->TargetStart, match->TargetEnd, match->ShowReplacement);
  written_target_ = std::move(target);
  core_.AddUndoFile(control.FullPath == source_->Path ? std::u16string() : source_->Path, control.FullPath,
                    backup_name_, newDate, old_date_, newSize, old_size_, backed_up_, source_->BinaryData);
}

void TBrontavelThread::DropTarget() {
  if (target_ready_ && RunMode != brmPreview && TargetControl) TargetControl->FreeStreams();
  for (auto& s : preview_streams_) s.reset();
  streams_[0] = streams_[1] = nullptr;
  target_ready_ = false;
  target_written_ = false;
  current_stream_ = 0;
  target_size_ = 0;
}

void TBrontavelThread::WriteFileTarget() {
  if (!target_ready_) return;
  const TBrontavelAction& action = core_.Action;
  const bool writesFile = RunMode != brmPreview && action.TargetType != TTargetType::None &&
                          action.TargetType != TTargetType::Single &&
                          action.TargetType != TTargetType::Placeholders;
  if (!writesFile || source_->MatchCount == 0 || source_->ErrorType != bqeNone || core_.CheckAbort()) {
    DropTarget();
    return;
  }
  TTargetControl& control = *TargetControl;
  if (PrepareTargetWrite()) {
    DropTarget();
    return;
  }
  const TDateTime date = FileSearchPrefs().PreserveFileDate ? old_date_ : 0;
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
