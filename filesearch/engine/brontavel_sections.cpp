// The section search of a worker: the loaded file is cut into lines, line
// break pieces or the pieces that the section terms split off, match or
// capture; each section is searched for the main terms and decided on its
// own (its matches, the whole section, or with InvertResults the sections
// without a match; with the section's FindAll only sections holding every
// term). The output side of the searching types lives here too: what a
// match emits, what a whole section keeps on delete, a split piece, the end
// of a pass. Writing into target files is the target side's.
#include <algorithm>

#include "buffer/window_store.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/model/results_file.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

bool IsSearchingType(TActionType Type) {
  return Type == TActionType::Simple || Type == TActionType::Search || Type == TActionType::Collect;
}

bool IsListingType(TActionType Type) {
  return Type == TActionType::Find || Type == TActionType::Findname || Type == TActionType::Collectname ||
         Type == TActionType::Merge;
}

int32_t OffsetAfterChar(TKVEditorDataWindowed& Data, int32_t Offset) {
  if (Offset >= Data.Size) return Data.Size + 1;
  PosKVEdit p = Data.PosAt(Offset);
  Data.NextChar(p);
  return std::max(p.Offset, Offset + 1);
}

// The last capture of group 1 of the regex that matched last.
bool SectionCapture(TBrontavelMatcher& M, int32_t& Start, int32_t& End) {
  if (!IsRegexSearchType(M.Part.SearchType) || !M.CurrentRegex || !M.CurrentRegex->Matcher) return false;
  TPatternGroup* g = M.CurrentRegex->Group1;
  if (!g || g->CaptureCount <= 0) return false;
  const TPatternGroup::TCapture& c = g->Captures[g->CaptureCount - 1];
  if (c.Start.Offset < 0 || c.Stop.Offset < 0) return false;
  Start = std::min(c.Start.Offset, c.Stop.Offset);
  End = std::max(c.Start.Offset, c.Stop.Offset);
  return true;
}

// Output text with its line breaks in the target's style.
std::u16string InTargetLineBreaks(const std::u16string& Text, TLineBreakStyle Style) {
  switch (Style) {
    case TLineBreakStyle::Crlf:
      return ConvertLineBreaksToCRLF(Text);
    case TLineBreakStyle::Lf:
      return ConvertLineBreaksToLF(Text);
    case TLineBreakStyle::Cr:
      return ConvertLineBreaksToCR(Text);
    default:
      return Text;
  }
}

void DetachGroups(TBrontavelMatcher& M) {
  if (IsRegexSearchType(M.Part.SearchType) && M.CurrentRegex && M.CurrentRegex->Matcher)
    M.CurrentRegex->Matcher->DetachSharedGroups();
}

}  // namespace

void TBrontavelThread::SearchSections(TKVEditorDataWindowed& Data) {
  TKVEditorDataWindowed& Data_ = Data;
  const TBrontavelAction& action = core_.Action;
  TBrontavelMatcher& m = *SearchMatcher;
  term_counts_.assign(size_t(std::max(m.TermCount, 1)), 0);
  section_term_counts_.assign(term_counts_.size(), 0);
  contexts_pruned_ = false;
  section_number_ = 0;
  section_tag_ = pass_tag_ = 0;
  pending_outputs_.clear();
  pending_matches_.clear();
  first_section_kept_ = false;
  kept_section_texts_.clear();
  kept_section_bytes_.clear();
  source_->BinaryData = IsHexSearchType(m.Part.SearchType);
  contexts_.StartFile(&Data, source_.get());
  const TSectionType type = action.Section.SectionType;
  const bool lines = type == TSectionType::Line || type == TSectionType::LineBreaks;
  replacing_sections_ = ReplacesMatchesInSections();
  rewriting_sections_ = RewritesSections();
  if (replacing_sections_ || rewriting_sections_)
    BeginReplace(Data, lines || !SectionMatcher ? 1 : SectionMatcher->PassCount);
  if (lines) {
    BeginSectionTerm(0);
    int32_t pos = 0;
    const int32_t size = Data.Size;
    while (pos < size && !core_.CheckAbort()) {
      // One line: its content ends before the break, a CR LF is one break.
      PosKVEdit p = Data.PosAt(pos);
      int32_t contentEnd = size, next = size;
      while (p.Offset < size) {
        const int32_t before = p.Offset;
        const char16_t c = Data.NextChar(p);
        if (p.Offset <= before) break;
        if (IsLineBreakChar(c)) {
          contentEnd = before;
          if (c == u'\r' && p.Offset < size) {
            PosKVEdit q = p;
            if (Data.NextChar(q) == u'\n') p = q;
          }
          next = std::min(p.Offset, size);
          break;
        }
      }
      ++section_number_;
      const int32_t end = type == TSectionType::Line ? contentEnd : next;
      if (end > pos) {
        SearchSection(Data, pos, end, section_number_, 0);
        if (CheckFileDecided(false)) return;
      }
      pos = next;
    }
    FinishSectionTerm(0);
  } else if (SectionMatcher) {
    TBrontavelMatcher& s = *SectionMatcher;
    for (int32_t i = 0; i < s.PassCount; ++i) {
      BeginSectionTerm(i);
      // Replacing: a later section term reads the text the earlier wrote.
      TKVEditorDataWindowed& Data = replacing_sections_ || rewriting_sections_ ? *ReplaceData() : Data_;
      int32_t from = 0, rest = 0;
      while (from <= Data.Size && !core_.CheckAbort()) {
        if (!s.MatchTerm(&Data, &Data, 0, Data.Size, from, i)) break;
        const int32_t ms = s.MatchStart.Offset, me = s.MatchEnd.Offset;
        int32_t start = -1, end = -1;
        if (type == TSectionType::Split) {
          if (ms > rest) {
            start = rest;
            end = ms;
          }
          rest = std::max(rest, me);
        } else if (type == TSectionType::Section) {
          if (me > ms) {
            start = ms;
            end = me;
          }
        } else if (SectionCapture(s, start, end) && end <= start) {
          start = end = -1;
        } else if (start >= end) {
          start = end = -1;
        }
        if (start >= 0) {
          // The section term's groups stay readable by the search's
          // replacement while the section is searched.
          DetachGroups(s);
          SearchSection(Data, start, end, ++section_number_, i);
          if (CheckFileDecided(false)) return;
        }
        from = me > ms ? me : OffsetAfterChar(Data, ms);
      }
      if (type == TSectionType::Split && rest < Data.Size && !core_.CheckAbort()) {
        SearchSection(Data, rest, Data.Size, ++section_number_, i);
        if (CheckFileDecided(false)) return;
      }
      FinishSectionTerm(i);
    }
  }
  FinishSectionResults();
  if (replacing_sections_ || rewriting_sections_) {
    EndReplace();
    replacing_sections_ = false;
    rewriting_sections_ = false;
  }
  if (SectionMatcher) {
    const uint8_t status = SectionMatcher->Status.load();
    if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexSection);
    if (status == pmsInfiniteRecursion) throw EBrontavelOverallException(u"", bqeRegexCallInfiniteSection);
  }
}

// Replacing and deleting the matches inside sections, one by one: one
// search pass, every section decided by its own matches.
bool TBrontavelThread::ReplacesMatchesInSections() const {
  const TBrontavelAction& action = core_.Action;
  if (action.ActionType != TActionType::Replace && action.ActionType != TActionType::Delete) return false;
  const bool findAll = action.Section.FindAll && SearchMatcher->TermCount > 1;
  return SearchMatcher->PassCount == 1 && !findAll && !action.Section.InvertResults;
}

void TBrontavelThread::BeginSectionTerm(int32_t Index) {
  if (replacing_sections_ || rewriting_sections_) BeginReplacePass(Index);
  // Records are scoped by section term only where replacing rewrites the
  // text between the terms.
  const TBrontavelAction& action = core_.Action;
  const bool scoped = SectionMatcher && SectionMatcher->PassCount > 1 &&
                      action.Context.ContextType != TContextType::None &&
                      (action.ActionType == TActionType::Replace || action.ActionType == TActionType::Delete);
  if (scoped) {
    section_tag_ = Index;
    contexts_.ResetContexts(true, 0);
  } else {
    section_tag_ = 0;
    if (Index > 0) contexts_.ResetContexts(false, 0);
  }
}

void TBrontavelThread::FinishSectionTerm(int32_t Index) {
  // Matches still waiting for contexts after them get the pieces that
  // follow (sections that are themselves the contexts gave them already).
  contexts_.FinishContexts();
  const TActionType type = core_.Action.ActionType;
  if (type == TActionType::Replace || type == TActionType::Delete)
    FinishPass(SectionMatcher && Index < SectionMatcher->PassCount - 1);
}

void TBrontavelThread::CountTermMatch(int32_t Term, int32_t Count) {
  AddTermCount(Term, Count);
  if (Term >= 0 && size_t(Term) < term_counts_.size()) {
    term_counts_[size_t(Term)] += Count;
    section_term_counts_[size_t(Term)] += Count;
  }
}

void TBrontavelThread::TakeBackSectionCounts() {
  for (size_t t = 0; t < section_term_counts_.size(); ++t) {
    if (section_term_counts_[t] == 0) continue;
    term_counts_[t] -= section_term_counts_[t];
    AddTermCount(int32_t(t), -section_term_counts_[t]);
    section_term_counts_[t] = 0;
  }
}

// Kept whole: the passes, the per-type handling of each match and the
// section decision share the section's pending lists.
void TBrontavelThread::SearchSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number,
                                     int32_t TermIndex) {
  (void)TermIndex;
  if (rewriting_sections_) {
    RewriteSection(Data, Start, End, Number);
    return;
  }
  const TBrontavelAction& action = core_.Action;
  TBrontavelMatcher& m = *SearchMatcher;
  const TActionType type = action.ActionType;
  if (!SectionMatcher || SectionMatcher->PassCount == 1) ReportProgressAt(Start);
  std::fill(section_term_counts_.begin(), section_term_counts_.end(), 0);
  section_match_count_ = 0;
  const bool findAll = action.Section.FindAll && m.TermCount > 1;
  const bool invert = action.Section.InvertResults;
  const bool replaceSections = action.Section.ReplaceSections;
  bool recorded = false;  // contexts were recorded for the section
  bool decided = false;   // an inverted section with a match: nothing to decide
  bool takenWhole = false;  // a match was widened to the section already
  // Each pass reads the section's contexts from where the first began.
  TBrontavelContexts::TMark mark;
  if (m.PassCount > 1) mark = contexts_.Mark();
  for (int32_t p = 0; p < m.PassCount && !decided; ++p) {
    if (p > 0) contexts_.Rewind(mark);
    pass_tag_ = 0;
    source_->SetContextScope(section_tag_, pass_tag_);
    int32_t from = Start;
    while (from < End && !core_.CheckAbort()) {
      if (!m.MatchTerm(&Data, &Data, Start, End, from, p)) break;
      int32_t ms = m.MatchStart.Offset, me = m.MatchEnd.Offset;
      const int32_t term = m.TermIndex;
      CountTermMatch(term);
      int32_t next = me > ms ? me : OffsetAfterChar(Data, ms);
      bool endPass = false;
      if (type == TActionType::Find || type == TActionType::Merge) {
        endPass = !m.Part.Concurrent;
      } else if (invert) {
        // The section has a match: unless every term is wanted, that
        // decides it.
        if (!findAll) {
          decided = true;
          break;
        }
      } else if (type == TActionType::Split && !findAll) {
        // The section goes whole into the file its first match names.
        if (me > ms) {
          if (TakeSplitMatch(Data, ms, me, term, Start, End, Number)) recorded = true;
          decided = true;
          break;
        }
      } else if (replacing_sections_ && replaceSections) {
        // The whole section once, for its first match.
        if (me > ms && !takenWhole) {
          takenWhole = true;
          TResultsMatch* match = ReplaceMatch(Start, End, term, ms, me);
          if (match && ReplacePass() == 0) {
            contexts_.SetSectionContext(match, Start, End, Start, End, Number);
            recorded = true;
          }
          next = End;
        }
      } else if (replacing_sections_) {
        if (me > ms) {
          TResultsMatch* match = ReplaceMatch(ms, me, term);
          if (match && ReplacePass() == 0) {
            contexts_.SetSectionContext(match, ms, me, Start, End, Number);
            recorded = true;
          }
        }
      } else if (IsSearchingType(type)) {
        if (me == ms && type != TActionType::Collect) {
          from = next;
          continue;
        }
        if (ExtraMatcher) DetachGroups(m);
        bool take = true;
        if (replaceSections && !action.Section.FindAll) {
          // The section once, however many terms it holds.
          ms = Start;
          me = End;
          next = End;
          take = !takenWhole;
          takenWhole = true;
        }
        if (findAll && replaceSections) {
          endPass = !m.Part.Concurrent;
        } else if (take && TakeSectionMatch(Data, ms, me, term, Start, End, Number, findAll)) {
          recorded = true;
        }
      }
      if (endPass) break;
      from = next;
    }
    if (ExtraMatcher) {
      const uint8_t status = ExtraMatcher->Status.load();
      if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexExtra);
      if (status == pmsInfiniteRecursion) throw EBrontavelOverallException(u"", bqeRegexCallInfiniteExtra);
    }
    // Without this term the section cannot hold them all.
    if (findAll && !m.Part.Concurrent && size_t(p) < section_term_counts_.size() && section_term_counts_[size_t(p)] == 0)
      break;
  }
  const uint8_t status = m.Status.load();
  if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexSearch);
  if (status == pmsInfiniteRecursion) throw EBrontavelOverallException(u"", bqeRegexCallInfiniteSearch);

  if (!decided) {
    if (findAll) {
      const bool allFound = std::all_of(section_term_counts_.begin(), section_term_counts_.end(),
                                        [](int64_t n) { return n >= 1; });
      if (type == TActionType::Find || type == TActionType::Merge) {
        if (!allFound) TakeBackSectionCounts();
      } else if (allFound == invert) {
        // Rejected: its counts, output and matches are taken back.
        TakeBackSectionCounts();
        pending_outputs_.clear();
        if (!pending_matches_.empty()) {
          contexts_.ForgetMatches(pending_matches_);
          source_->RemoveMatches(pending_matches_);
          contexts_pruned_ = true;
        }
        recorded = false;
      } else if (replaceSections || invert) {
        // Inverted, the section lacks a term: its matches were only
        // counted, so it is shown whole.
        HandleWholeSection(Data, Start, End, Number);
        recorded = true;
      } else if (IsSearchingType(type)) {
        if (action.GroupsMatches()) {
          for (const TPendingOutput& o : pending_outputs_) {
            if (source_->BinaryData)
              source_->AddUniqueMatchBytes(o.Bytes, action.CaseSensitive);
            else
              source_->AddUniqueMatch(o.Text, action.CaseSensitive);
          }
        } else {
          source_->MatchCount += section_match_count_;
          if (section_match_count_ > 0) source_->HasData = true;
          emitting_pending_ = true;
          for (const TPendingOutput& o : pending_outputs_) {
            if (!o.Output) continue;
            current_match_ = o.Match;
            emitting_output_ = &o;
            EmitOutput(o.Text, o.Bytes);
          }
          emitting_output_ = nullptr;
          emitting_pending_ = false;
        }
      } else if (type == TActionType::Split) {
        for (const TPendingOutput& o : pending_outputs_) {
          current_match_ = o.Match;
          WriteSplitPiece(Data, o.Text, Start, End);
        }
      } else {
        source_->MatchCount += section_match_count_;
      }
      pending_outputs_.clear();
      pending_matches_.clear();
      section_match_count_ = 0;
    } else if (invert) {
      // Only sections without any match get here.
      HandleWholeSection(Data, Start, End, Number);
      recorded = true;
    }
  }
  current_match_ = nullptr;
  if (!recorded && (contexts_.Active()))
    contexts_.EndSectionContext(Start, End, Number);
}

// Records (or counts, or groups) one match of a searching type; with
// Pending the match waits for the section's decision.
bool TBrontavelThread::TakeSectionMatch(TKVEditorDataWindowed& Data, int32_t MatchStart, int32_t MatchEnd,
                                        int32_t Term, int32_t Start, int32_t End, int32_t Number, bool Pending) {
  const TBrontavelAction& action = core_.Action;
  const bool raw = source_->BinaryData;
  const bool countOnly = RunMode == 2 || ResultsMemoryFull();
  const bool writes = RunMode != 0 && action.TargetType != TTargetType::None;
  auto text = [&] { return raw ? std::u16string() : Data.GetText(MatchStart, MatchEnd); };
  auto bytes = [&] {
    if (!raw) return std::string();
    const TBytes b = Data.GetBytes(MatchStart, MatchEnd);
    return std::string(b.begin(), b.end());
  };
  if (MatchEnd == MatchStart) return false;
  if (action.GroupsMatches()) {
    if (countOnly && (RunMode == 0 || action.TargetType == TTargetType::None)) {
      if (Pending)
        ++section_match_count_;
      else
        ++source_->MatchCount;
      source_->HasData = true;
    } else if (Pending) {
      pending_outputs_.push_back({nullptr, text(), bytes(), true, {}, {}});
    } else if (raw) {
      source_->AddUniqueMatchBytes(bytes(), action.CaseSensitive);
      source_->HasData = true;
    } else {
      source_->AddUniqueMatch(text(), action.CaseSensitive);
      source_->HasData = true;
    }
    return false;
  }
  current_match_ = nullptr;
  if (countOnly) {
    if (Pending)
      ++section_match_count_;
    else
      ++source_->MatchCount;
    source_->HasData = true;
  } else {
    const int32_t cs = contexts_.CharPosition(MatchStart), ce = contexts_.CharPosition(MatchEnd);
    current_match_ = source_->AddMatch(cs, ce, Term, text(), bytes(), section_tag_, pass_tag_);
    contexts_.SetSectionContext(current_match_, MatchStart, MatchEnd, Start, End, Number);
    if (Pending) pending_matches_.push_back(current_match_);
  }
  // "collect" emits in preview too (the output becomes the replacement).
  if (writes || action.ActionType == TActionType::Collect) {
    std::u16string output = InTargetLineBreaks(
        raw ? std::u16string()
            : CollectOutput(Data, MatchStart, MatchEnd, current_match_ ? current_match_->Text : text()),
        action.TargetLineBreakStyle);
    std::string outputBytes = raw ? CollectOutputBytes(current_match_ ? current_match_->Bytes : bytes()) : std::string();
    if (Pending) {
      TPendingOutput& o = pending_outputs_.emplace_back(
          TPendingOutput{current_match_, std::move(output), std::move(outputBytes), true, {}, {}});
      // A match only counted has no record to read the found text from
      // when the section is accepted.
      if (!current_match_ && core_.WritesPerMatchTargetOutput()) {
        o.Found = text();
        o.FoundBytes = bytes();
      }
    } else
      EmitOutput(output, outputBytes);
  }
  return current_match_ != nullptr;
}

// The first match of a split section: counted or recorded, and the
// section written into the file the match names.
bool TBrontavelThread::TakeSplitMatch(TKVEditorDataWindowed& Data, int32_t MatchStart, int32_t MatchEnd,
                                      int32_t Term, int32_t Start, int32_t End, int32_t Number) {
  const bool countOnly = RunMode == 2 || ResultsMemoryFull();
  const std::u16string name = MatchTargetName(Data, MatchStart, MatchEnd);
  current_match_ = nullptr;
  if (countOnly) {
    ++source_->MatchCount;
    source_->HasData = true;
  } else {
    const int32_t cs = contexts_.CharPosition(MatchStart), ce = contexts_.CharPosition(MatchEnd);
    std::u16string text;
    std::string bytes;
    if (source_->BinaryData) {
      const TBytes b = Data.GetBytes(MatchStart, MatchEnd);
      bytes.assign(b.begin(), b.end());
    } else {
      text = Data.GetText(MatchStart, MatchEnd);
    }
    current_match_ = source_->AddMatch(cs, ce, Term, std::move(text), std::move(bytes), section_tag_, pass_tag_);
    contexts_.SetSectionContext(current_match_, MatchStart, MatchEnd, Start, End, Number);
  }
  WriteSplitPiece(Data, name, Start, End);
  const bool recorded = current_match_ != nullptr;
  current_match_ = nullptr;
  return recorded;
}

// A section taken as one match of term 0.
void TBrontavelThread::HandleWholeSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number) {
  const TBrontavelAction& action = core_.Action;
  const TActionType type = action.ActionType;
  if (!IsSearchingType(type) && type != TActionType::Split) return;
  const bool raw = source_->BinaryData;
  const bool countOnly = RunMode == 2 || ResultsMemoryFull();
  const bool writes = RunMode != 0 && action.TargetType != TTargetType::None;
  std::u16string text;
  std::string bytes;
  if (raw) {
    const TBytes b = Data.GetBytes(Start, End);
    bytes.assign(b.begin(), b.end());
  } else {
    text = Data.GetText(Start, End);
  }
  current_match_ = nullptr;
  if ((type == TActionType::Simple || type == TActionType::Search) && countOnly &&
      (RunMode == 0 || action.TargetType == TTargetType::None)) {
    ++source_->MatchCount;
    source_->HasData = true;
    return;
  }
  if (type == TActionType::Collect || type == TActionType::Split) {
    if (text.empty() && bytes.empty()) return;
  }
  if (type != TActionType::Split && action.GroupsMatches()) {
    // Grouped, the section is written with the unique list, not as it comes.
    if (raw)
      source_->AddUniqueMatchBytes(bytes, action.Section.CaseSensitive);
    else
      source_->AddUniqueMatch(text, action.Section.CaseSensitive);
    source_->HasData = true;
    return;
  }
  if (countOnly) {
    ++source_->MatchCount;
    source_->HasData = true;
  } else {
    const int32_t cs = contexts_.CharPosition(Start), ce = contexts_.CharPosition(End);
    current_match_ = source_->AddMatch(cs, ce, 0, text, bytes, section_tag_, 0);
    contexts_.SetSectionContext(current_match_, Start, End, Start, End, Number);
  }
  if (type == TActionType::Split)
    WriteSplitPiece(Data, raw ? text : ApplyExtra(text), Start, End);
  else if (writes || type == TActionType::Collect)
    EmitOutput(InTargetLineBreaks(text, action.TargetLineBreakStyle), bytes);
}

// Only the listing types decide a file before its end.
bool TBrontavelThread::CheckFileDecided(bool Final) {
  const TBrontavelAction& action = core_.Action;
  if (!IsListingType(action.ActionType)) return false;
  const bool invert = action.Section.InvertResults;
  const bool allFound = std::all_of(term_counts_.begin(), term_counts_.end(), [](int64_t n) { return n > 0; });
  const bool noneFound = std::all_of(term_counts_.begin(), term_counts_.end(), [](int64_t n) { return n == 0; });
  if (action.RequiresAllTerms()) {
    if (!invert) {
      if (!allFound) return false;
      source_->SetHasResults();
      return true;
    }
    if (!allFound) {
      if (Final) source_->SetHasResults();
      return false;
    }
    return true;
  }
  if (!invert) {
    if (noneFound) return false;
    source_->SetHasResults();
    return true;
  }
  if (!noneFound) return true;
  if (Final) source_->SetHasResults();
  return false;
}

void TBrontavelThread::FinishSectionResults() {
  const TBrontavelAction& action = core_.Action;
  if (IsListingType(action.ActionType)) {
    if (action.Section.InvertResults) CheckFileDecided(true);
    return;
  }
  bool has = source_->MatchCount != 0;
  if (has && action.RequiresAllTerms() &&
      !std::all_of(term_counts_.begin(), term_counts_.end(), [](int64_t n) { return n > 0; })) {
    source_->ClearAll();
    has = false;
  }
  if (has) {
    if (action.GroupsMatches() && !action.GroupsFiles()) {
      source_->BuildUniqueMatches(action.CaseSensitive, false);
      if (action.CollectMinimum > 0) source_->PruneUniqueBelow(action.CollectMinimum);
      if (source_->MatchCount > 0) source_->SetHasResults();
    } else {
      source_->SetHasResults();
    }
  }
  if (contexts_pruned_) {
    contexts_pruned_ = false;
    source_->DropUnusedContexts();
  }
}

// ---- the output side ----

// Preview, or no target: "collect" keeps its output as the match's
// replacement. Writing the output into targets is the target side's.
void TBrontavelThread::EmitOutput(const std::u16string& Text, const std::string& Bytes) {
  const TBrontavelAction& action = core_.Action;
  // The output of "collect" is also the match's replacement.
  auto keep_as_replacement = [&] {
    if (source_->BinaryData)
      current_match_->SetReplacementBytes(Bytes);
    else
      current_match_->SetReplacementText(Text);
  };
  if (RunMode == 0 || action.TargetType == TTargetType::None) {
    if (current_match_ &&
        (action.ActionType == TActionType::Collect || action.ActionType == TActionType::Collectname))
      keep_as_replacement();
    return;
  }
  if (core_.WritesPerMatchTargetOutput()) {
    EmitToNamedTarget(Text, Bytes);
    if (current_match_ && action.ActionType == TActionType::Collect) keep_as_replacement();
    return;
  }
  if (core_.GathersSharedOutput()) {
    // A shared target: the file's output is gathered and handed to the
    // engine when the file is done.
    if (shared_failed_) return;
    if (!single_started_ && core_.WritesNamedTargetOutput() && !StartNamedOutput()) return;
    if (!single_started_) {
      PrepareCollectBetween();
      single_data_ = collect_header_;
      single_started_ = true;
    } else {
      single_data_ += collect_between_;
    }
    const std::string data = source_->BinaryData ? Bytes : EncodeForTarget(Text);
    single_records_.push_back(
        {int64_t(single_data_.size()), int64_t(single_data_.size() + data.size()), current_match_});
    single_data_ += data;
    if (current_match_ && action.ActionType == TActionType::Collect) keep_as_replacement();
    return;
  }
  if (!WritesOwnTarget()) return;
  // The file's own target: the header before the first output, the between
  // text before every later one.
  TStream* out = nullptr;
  if (!target_ready_) {
    PrepareCollectBetween();
    CreateTarget(false);
    out = streams_[size_t(current_stream_ - 1)];
    WriteCollected(*out, collect_header_);
  } else {
    out = streams_[size_t(current_stream_ - 1)];
    WriteCollected(*out, collect_between_);
  }
  const std::string data = source_->BinaryData ? Bytes : EncodeForTarget(Text);
  if (current_match_) {
    current_match_->TargetStart = int32_t(target_size_);
    current_match_->TargetEnd = int32_t(target_size_ + int64_t(data.size()));
    if (action.ActionType == TActionType::Collect) keep_as_replacement();
  }
  WriteCollected(*out, data);
}

void TBrontavelThread::EmitRecordedMatch(TResultsMatch* Match, const std::u16string& Text, const std::string& Bytes) {
  current_match_ = Match;
  EmitOutput(InTargetLineBreaks(Text, core_.Action.TargetLineBreakStyle), Bytes);
  current_match_ = nullptr;
}

// "duplicate" keeps a section whose text is new in the file, "second" the
// first section of the file; the other delete types keep nothing.
bool TBrontavelThread::KeepSectionOnDelete(TKVEditorDataWindowed& Data, int32_t Start, int32_t End) {
  const TBrontavelAction& action = core_.Action;
  switch (action.DeleteType) {
    case TDeleteType::Duplicate: {
      const TUniqueKeyRule rule{source_->BinaryData, action.CaseSensitive};
      if (source_->BinaryData) {
        const TBytes b = Data.GetBytes(Start, End);
        return kept_section_bytes_.insert(rule.BytesKey(std::string(b.begin(), b.end()))).second;
      }
      return kept_section_texts_.insert(rule.TextKey(Data.GetText(Start, End))).second;
    }
    case TDeleteType::Second:
      if (first_section_kept_) return false;
      first_section_kept_ = true;
      return true;
    default:
      return false;
  }
}

// A split piece goes to the file its output names; in preview the name is
// the match's replacement.
void TBrontavelThread::WriteSplitPiece(const std::u16string& Name, int32_t Start, int32_t End) {
  (void)Start;
  (void)End;
  if (RunMode == 0 && current_match_) current_match_->SetReplacementText(Name);
}

void TBrontavelThread::DropRecordedDetails() {
  contexts_.ResetContexts(true, 0);
  // The output gathered for shared targets no longer names matches.
  for (TSharedTargetRecord& r : single_records_) r.Match = nullptr;
  for (TSplitTarget& t : split_targets_)
    for (TSharedTargetRecord& r : t.Records) r.Match = nullptr;
  if (core_.Action.CombinesSourcesInTarget()) core_.CloseTargets();
  // Matches of a section still being decided are counts now.
  source_->MatchCount -= int64_t(pending_matches_.size());
  section_match_count_ += int64_t(pending_matches_.size());
  pending_matches_.clear();
  for (TPendingOutput& o : pending_outputs_) o.Match = nullptr;
  current_match_ = nullptr;
}

}  // namespace vtq
