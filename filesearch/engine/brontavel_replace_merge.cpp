// Output a worker writes into targets that other files share: "merge" puts
// every matching file whole into the run's single target, into the target
// its placeholders name, or into the file its last match names
// ("replacement"); "split" puts pieces of a file into the files their
// matches name. Names made from a match are its replacement (or its text)
// through the extra part; a name that is no valid path fails the file for
// "merge" and writes nothing for "split".
//
// Also here: the extra part applied to a replacement or a name, every match
// of its terms replaced, term after term.
#include <algorithm>
#include <functional>

#include "buffer/block_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/window_store.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_run_mode.h"
#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/model/results_file.h"
#include "pattern/pattern_matcher.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {

namespace {

void CheckExtraStatus(TBrontavelMatcher& X) {
  const uint8_t status = X.Status.load();
  if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexExtra);
  if (status == pmsInfiniteRecursion) throw EBrontavelOverallException(u"", bqeRegexCallInfiniteExtra);
}

// Every match of the extra part's pass in Data replaced; Unit is the width
// of one position step after an empty match (2 for UTF-16 text, 1 for bytes).
template <class TOut, class TPiece, class TReplace>
TOut ReplaceAllIn(TBrontavelMatcher& X, TKVEditorDataBuffered& Data, int32_t Pass, int32_t Unit, TPiece Piece,
                  TReplace Replacement) {
  TOut out;
  int32_t copy = 0, from = 0, previousEnd = -1;
  while (from <= Data.Size) {
    if (!X.MatchTerm(&Data, &Data, 0, Data.Size, from, Pass)) break;
    const int32_t start = X.MatchStart.Offset, end = X.MatchEnd.Offset;
    // No empty match right after a match.
    if (!(end == start && start == previousEnd)) {
      out += Piece(copy, start);
      out += Replacement();
      copy = end;
      previousEnd = end;
      if (end > start) {
        from = end;
        continue;
      }
    }
    if (start >= Data.Size) break;
    from = start + Unit;
  }
  out += Piece(copy, Data.Size);
  return out;
}

}  // namespace

std::u16string TBrontavelThread::ApplyExtra(const std::u16string& Text) {
  if (!ExtraMatcher || Text.empty() || IsHexSearchType(ExtraMatcher->Part.SearchType)) return Text;
  TBrontavelMatcher& x = *ExtraMatcher;
  std::u16string text = Text;
  for (int32_t pass = 0; pass < x.PassCount && !text.empty(); ++pass) {
    auto data = TKVEditorDataBuffered::CreateFromString(text, encUtf16le);
    text = ReplaceAllIn<std::u16string>(
        x, *data, pass, 2, [&](int32_t From, int32_t To) { return data->GetText(From, To); },
        [&] { return x.ReplacementOfMatch(nullptr); });
    CheckExtraStatus(x);
  }
  return text;
}

std::string TBrontavelThread::ApplyExtraBytes(const std::string& Bytes) {
  if (!ExtraMatcher || Bytes.empty() || !IsHexSearchType(ExtraMatcher->Part.SearchType)) return Bytes;
  TBrontavelMatcher& x = *ExtraMatcher;
  std::string bytes = Bytes;
  for (int32_t pass = 0; pass < x.PassCount && !bytes.empty(); ++pass) {
    const TBytes raw(bytes.begin(), bytes.end());
    auto data = TKVEditorDataBuffered::CreateFromBytes(raw, 0, int32_t(raw.size()), 0);
    bytes = ReplaceAllIn<std::string>(
        x, *data, pass, 1,
        [&](int32_t From, int32_t To) {
          const TBytes b = data->GetBytes(From, To);
          return std::string(b.begin(), b.end());
        },
        [&] { return x.ReplacementBytesOfMatch(); });
    CheckExtraStatus(x);
  }
  return bytes;
}

std::u16string TBrontavelThread::CollectOutput(TKVEditorData& Data, int32_t Start, int32_t End,
                                               const std::u16string& Matched) {
  const TActionType type = core_.Action.ActionType;
  if (type != TActionType::Collect && type != TActionType::Collectname) return Matched;
  return ApplyExtra(SearchMatcher->HasReplacement ? MatchReplacement(Data, Start, End) : Matched);
}

std::string TBrontavelThread::CollectOutputBytes(const std::string& Matched) {
  const TActionType type = core_.Action.ActionType;
  if (type != TActionType::Collect && type != TActionType::Collectname) return Matched;
  return ApplyExtraBytes(SearchMatcher->HasReplacement ? MatchReplacementBytes() : Matched);
}

std::u16string TBrontavelThread::MatchTargetName(TKVEditorDataWindowed& Data, int32_t Start, int32_t End) {
  TBrontavelMatcher& m = *SearchMatcher;
  std::u16string name;
  if (IsHexSearchType(m.Part.SearchType)) {
    // A name from bytes reads them in the system's code page.
    std::string bytes = m.HasReplacement ? MatchReplacementBytes() : [&] {
      const TBytes b = Data.GetBytes(Start, End);
      return std::string(b.begin(), b.end());
    }();
    bytes = ApplyExtraBytes(bytes);
    if (bytes.empty()) return {};
    const TBytes raw(bytes.begin(), bytes.end());
    auto text = TKVEditorDataBuffered::CreateFromBytes(raw, 0, int32_t(raw.size()), DefaultAnsiEncoding());
    return text->GetText(0, text->Size);
  }
  name = m.HasReplacement ? MatchReplacement(Data, Start, End) : Data.GetText(Start, End);
  return ApplyExtra(name);
}

// The bytes of Data from Start to End in the output encoding (as they are
// when that is the data's own or bytes).
std::string TBrontavelThread::DataInOutputEncoding(TKVEditorDataWindowed& Data, int32_t Start, int32_t End) {
  if (output_encoding_ == 0 || (output_encoding_ == Data.Encoding && !IsStatefulEncoding(output_encoding_))) {
    const TBytes b = Data.GetBytes(Start, End);
    return std::string(b.begin(), b.end());
  }
  return EncodeForTarget(Data.GetText(Start, End));
}

void TBrontavelThread::MergeFile(TKVEditorDataWindowed& Data) {
  if (RunMode == brmPreview || core_.CheckAbort()) return;
  const TBrontavelAction& action = core_.Action;
  const bool single = action.TargetType == TTargetType::Single;
  std::u16string path;
  if (!single) {
    if (!TargetControl) return;
    try {
      TTargetControl& control = *TargetControl;
      if (action.TargetType == TTargetType::Replacement) {
        TBrontavelMatcher& m = *SearchMatcher;
        path = MatchTargetName(Data, m.MatchStart.Offset, std::max(m.MatchStart.Offset, m.MatchEnd.Offset));
        if (!control.IsValidPathData(path)) {
          source_->ErrorType = bqeInvalidTargetReplacement;
          source_->ErrorDetail = path;
          return;
        }
        control.SetPaths(source_->Path, path);
        path = control.FullPath;
      } else {
        control.SetSearchRoot(CurrentSearchRoot());
        path = control.MakeTargetName(source_->Path);
      }
    } catch (const EBrontavelCoreException& E) {
      source_->ErrorType = E.ErrorType;
      source_->ErrorDetail = E.Message();
      return;
    }
    output_encoding_ = core_.CombinedTargetEncodingFor(path, output_encoding_, loaded_bom_);
  }
  PrepareCollectBetween();
  std::string data = collect_header_ + DataInOutputEncoding(Data, 0, Data.Size) + collect_footer_;
  if (single)
    core_.AddToSingleTarget(source_->Path, source_->GetFileDate(), 1, std::move(data), {});
  else
    core_.AddToCombinedTarget(path, source_->Path, source_->GetFileDate(), 1, std::move(data), {});
}

// ---- split pieces ----

void TBrontavelThread::WriteSplitPiece(TKVEditorDataWindowed& Data, const std::u16string& Name, int32_t Start,
                                       int32_t End) {
  if (!IsValidTargetPath(Name)) return;
  if (RunMode == brmPreview) {
    WriteSplitPiece(Name, Start, End);
    return;
  }
  if (!TargetControl || core_.CheckAbort()) return;
  TTargetControl& control = *TargetControl;
  try {
    control.SetPaths(source_->Path, Name);
  } catch (const EBrontavelCoreException&) {
    return;  // a read-only target: nothing is written
  }
  AddNamedPiece(control.FullPath, [&] { return DataInOutputEncoding(Data, Start, End); });
  if (current_match_) current_match_->SetReplacementText(Name);
}

// One piece into the file's part of the shared target at Path (made on the
// first piece), with the header before the first piece and the between text
// before every later one; Piece gives the bytes in the target's encoding.
void TBrontavelThread::AddNamedPiece(const std::u16string& Path, const std::function<std::string()>& Piece) {
  auto found = std::find_if(split_targets_.begin(), split_targets_.end(),
                            [&](const TSplitTarget& T) { return T.Path == Path; });
  const bool fresh = found == split_targets_.end();
  if (fresh) {
    split_targets_.push_back({Path, core_.CombinedTargetEncodingFor(Path, output_encoding_, loaded_bom_), {}, {}, 0});
    found = split_targets_.end() - 1;
  }
  TSplitTarget& target = *found;
  const EncodingId own = output_encoding_;
  output_encoding_ = target.Encoding;
  PrepareCollectBetween();
  if (fresh)
    target.Data += collect_header_;
  else if (core_.Action.CollectBetweenType != TCollectBetweenType::Dual)
    target.Data += collect_between_;
  const std::string piece = Piece();
  target.Records.push_back({int64_t(target.Data.size()), int64_t(target.Data.size() + piece.size()), current_match_});
  target.Data += piece;
  ++target.Items;
  output_encoding_ = own;
}

// "search" and "collect" into targets named per match: the match's output
// (the collected text, or the match itself for "search") names the file,
// and the text the match found goes into it. A name that is no valid path,
// or a read-only target without OverwriteReadOnly, fails the file: none of
// its pieces is written.
void TBrontavelThread::EmitToNamedTarget(const std::u16string& Text, const std::string& Bytes) {
  if (!TargetControl || core_.CheckAbort() || source_->ErrorType != bqeNone) return;
  const bool raw = source_->BinaryData;
  const std::u16string name = raw ? Utf8ToUtf16(Bytes) : Text;
  if (!IsValidTargetPath(name)) {
    source_->ErrorType = bqeInvalidTargetReplacement;
    source_->ErrorDetail = name;
    return;
  }
  // What the match found: its record, or, when only counted, the text kept
  // with a section's pending output, or the range the search matcher stands
  // on.
  std::u16string found;
  std::string foundBytes;
  if (current_match_) {
    found = current_match_->Text;
    foundBytes = current_match_->Bytes;
  } else if (emitting_pending_) {
    if (emitting_output_) {
      found = emitting_output_->Found;
      foundBytes = emitting_output_->FoundBytes;
    }
  } else if (TKVEditorData* data = SearchMatcher && !emitting_pending_ ? SearchMatcher->LastSubject : nullptr) {
    const int32_t start = SearchMatcher->MatchStart.Offset;
    const int32_t end = std::max(start, SearchMatcher->MatchEnd.Offset);
    if (raw) {
      const TBytes b = data->GetBytes(start, end);
      foundBytes.assign(b.begin(), b.end());
    } else {
      found = data->GetText(start, end);
    }
  }
  TTargetControl& control = *TargetControl;
  try {
    control.SetPaths(source_->Path, name);
  } catch (const EBrontavelCoreException& E) {
    source_->ErrorType = E.ErrorType;
    source_->ErrorDetail = E.Message();
    return;
  }
  AddNamedPiece(control.FullPath, [&] { return raw ? foundBytes : EncodeForTarget(found); });
}

void TBrontavelThread::HandSplitOutput() {
  std::vector<TSplitTarget> targets = std::move(split_targets_);
  split_targets_.clear();
  if (source_->ErrorType != bqeNone || !source_->Matched || core_.CheckAbort()) return;
  const EncodingId own = output_encoding_;
  for (TSplitTarget& t : targets) {
    output_encoding_ = t.Encoding;
    PrepareCollectBetween();
    t.Data += collect_footer_;
    core_.AddToCombinedTarget(t.Path, source_->Path, source_->GetFileDate(), t.Items, std::move(t.Data),
                              std::move(t.Records));
  }
  output_encoding_ = own;
}

}  // namespace vtq
