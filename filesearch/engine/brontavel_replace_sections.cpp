// Replacing and deleting inside sections that are decided as a whole: with
// the section's FindAll (several terms) a section is rewritten only when it
// holds every term; with InvertResults only the sections without a match are
// replaced, whole; with terms searched one after the other each pass reads
// the section as the pass before left it. The section's new text is built in
// memory while its matches wait; an accepted section reaches the target in
// one piece (one change for the file's offset corrector), a rejected one
// reaches it unchanged, its counts are taken back and its matches leave the
// results. Nothing of a rejected section ever enters the corrector, so there
// is nothing to roll back.
#include <algorithm>

#include "buffer/block_store.h"
#include "buffer/window_store.h"
#include "editor/offsets/offset_corrector.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_run_mode.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/model/results_file.h"
#include "pattern/pattern_matcher.h"

namespace vtq {

namespace {

// Characters of a UTF-16 text (a surrogate pair is one).
int32_t CodePointCount(const std::u16string& Text) {
  int32_t n = 0;
  for (char16_t c : Text)
    if (c < 0xDC00 || c > 0xDFFF) ++n;
  return n;
}

std::string BytesOf(TKVEditorData& Data, int32_t Start, int32_t End) {
  const TBytes b = Data.GetBytes(Start, End);
  return std::string(b.begin(), b.end());
}

}  // namespace

bool TBrontavelThread::RewritesSections() const {
  const TActionType type = core_.Action.ActionType;
  return (type == TActionType::Replace || type == TActionType::Delete) && !ReplacesMatchesInSections();
}

void TBrontavelThread::ReplaceWholeSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End,
                                           int32_t Number) {
  TBrontavelMatcher& m = *SearchMatcher;
  const bool hex = IsHexSearchType(m.Part.SearchType);
  std::u16string text;
  std::string bytes;
  m.TermIndex = 0;
  if (core_.Action.ActionType == TActionType::Delete) {
    if (KeepSectionOnDelete(Data, Start, End)) {
      if (hex)
        bytes = BytesOf(Data, Start, End);
      else
        text = Data.GetText(Start, End);
    }
  } else if (hex) {
    bytes = ApplyExtraBytes(MatchReplacementBytes());
  } else {
    // The section is the match the replacement reads.
    if (IsRegexSearchType(m.Part.SearchType) && !m.Regexes.empty()) {
      if (!m.CurrentRegex) m.CurrentRegex = m.Regexes.front().get();
      if (m.CurrentRegex->Matcher)
        m.CurrentRegex->Matcher->SetMatch(&Data, Data.PosAt(Start), Data.PosAt(End), Start, End);
    }
    text = ApplyExtra(MatchReplacement(Data, Start, End));
  }
  TResultsMatch* match = WriteReplacement(Start, End, 0, text, bytes, true);
  if (match)
    contexts_.SetSectionContext(match, Start, End, Start, End, Number);
  else if (contexts_.Active())
    contexts_.EndSectionContext(Start, End, Number);
}

// Kept whole: the passes over the section's text, the records of its
// matches and the decision share the section's pending state.
void TBrontavelThread::RewriteSection(TKVEditorDataWindowed& Data, int32_t Start, int32_t End, int32_t Number) {
  const TBrontavelAction& action = core_.Action;
  TBrontavelMatcher& m = *SearchMatcher;
  if (!SectionMatcher || SectionMatcher->PassCount == 1) ReportProgressAt(Start);
  std::fill(section_term_counts_.begin(), section_term_counts_.end(), 0);
  section_match_count_ = 0;
  pending_matches_.clear();
  const bool findAll = action.Section.FindAll && m.TermCount > 1;
  const bool invert = action.Section.InvertResults;
  // Inverted or replaced whole, matches are only counted.
  const bool whole = invert || action.Section.ReplaceSections;
  const bool hex = IsHexSearchType(m.Part.SearchType);
  const bool deleting = action.ActionType == TActionType::Delete;
  const bool countOnly = RunMode == brmQuickExecute || ResultsMemoryFull();
  // The section as the passes leave it, and the changes of each pass
  // (characters from the section's start; one segment per pass).
  std::u16string text;
  std::string bytes;
  TOffsetCorrector changes;
  std::vector<int32_t> passEnds;
  struct TPending {
    TResultsMatch* Match;
    int32_t Pass, OutStart, OutLength;
  };
  std::vector<TPending> pending;
  const int32_t sectionChar = ReplaceCharAt(Start);
  bool hasMatch = false, decided = false;
  for (int32_t p = 0; p < m.PassCount && !decided; ++p) {
    changes.StartSegment();
    const int32_t passStart = changes.ChangeCount();
    std::unique_ptr<TKVEditorDataBuffered> own;
    TKVEditorDataBinary* subject = &Data;
    int32_t from = Start, to = End;
    if (p > 0 && !whole) {
      if (hex) {
        const TBytes raw(bytes.begin(), bytes.end());
        own = TKVEditorDataBuffered::CreateFromBytes(raw, 0, int32_t(raw.size()), 0);
      } else {
        own = TKVEditorDataBuffered::CreateFromString(text, encUtf16le);
      }
      subject = own.get();
      from = 0;
      to = own->Size;
    }
    std::u16string outText;
    std::string outBytes;
    int32_t pos = from, copy = from, lastByte = from, lastChar = 0, delta = 0;
    auto charAt = [&](int32_t Offset) {
      if (hex) return Offset - from;
      lastChar += subject->CountChars(lastByte, Offset);
      lastByte = Offset;
      return lastChar;
    };
    while (pos <= to && !core_.CheckAbort()) {
      if (!m.MatchTerm(subject, subject, from, to, pos, p)) break;
      const int32_t ms = m.MatchStart.Offset, me = m.MatchEnd.Offset, term = m.TermIndex;
      if (me <= ms) {
        // Empty matches replace nothing inside sections.
        if (ms >= to) break;
        PosKVEdit next = subject->PosAt(ms);
        subject->NextChar(next);
        pos = std::max(next.Offset, ms + 1);
        continue;
      }
      CountTermMatch(term);
      hasMatch = true;
      pos = me;
      if (whole) {
        // A match decides an inverted section unless every term is wanted.
        decided = invert && !findAll;
        if (decided) break;
        continue;
      }
      if (size_t(term) < file_term_counts_.size()) ++file_term_counts_[size_t(term)];
      const std::u16string matched = hex ? std::u16string() : subject->GetText(ms, me);
      const std::string matchedBytes = hex ? BytesOf(*subject, ms, me) : std::string();
      std::u16string replacement;
      std::string replacementBytes;
      if (deleting) {
        if (KeepMatchOnDelete(matched, matchedBytes, term)) {
          replacement = matched;
          replacementBytes = matchedBytes;
        }
      } else if (hex) {
        replacementBytes = ApplyExtraBytes(MatchReplacementBytes());
      } else {
        replacement = ApplyExtra(MatchReplacement(*subject, ms, me));
      }
      if (hex)
        outBytes += BytesOf(*subject, copy, ms) + replacementBytes;
      else
        outText += subject->GetText(copy, ms) + replacement;
      copy = me;
      const int32_t cs = charAt(ms);
      const int32_t ce = cs + (hex ? me - ms : subject->CountChars(ms, me));
      const int32_t newLength = hex ? int32_t(replacementBytes.size()) : CodePointCount(replacement);
      const int32_t outStart = cs + delta;
      changes.AddReplacement(outStart, ce - cs, newLength);
      delta += newLength - (ce - cs);
      if (countOnly) {
        ++section_match_count_;
        continue;
      }
      // The match in the file as loaded: back through the earlier passes
      // of the section, then through the earlier section terms.
      int32_t rs = cs, re = ce;
      if (p > 0) {
        rs = changes.AfterToBefore(cs, passStart, 0);
        re = changes.AfterToBefore(ce, passStart, 0);
      }
      rs = ReplaceMapBack(sectionChar + rs);
      re = ReplaceMapBack(sectionChar + re);
      TResultsMatch* match = source_->AddMatch(rs, re, term, matched, matchedBytes, section_tag_,
                            m.PassCount > 1 ? p : std::max(ReplacePass(), 0));
      if (hex)
        match->SetReplacementBytes(replacementBytes);
      else
        match->SetReplacementText(replacement);
      match->ShowReplacement = true;
      if (p == 0) contexts_.SetSectionContext(match, ms, me, Start, End, Number);
      pending.push_back({match, p, outStart, newLength});
      pending_matches_.push_back(match);
    }
    if (!whole) {
      if (hex) {
        bytes = outBytes + BytesOf(*subject, copy, to);
      } else {
        text = outText + subject->GetText(copy, to);
      }
    }
    passEnds.push_back(changes.ChangeCount());
    // Without this term the section cannot hold them all.
    if (findAll && !m.Part.Concurrent && size_t(p) < section_term_counts_.size() &&
        section_term_counts_[size_t(p)] == 0)
      break;
  }
  changes.StartSegment();
  const uint8_t status = m.Status.load();
  if (status == pmsCatastrophicBacktracking) throw EBrontavelOverallException(u"", bqeRegexTooComplexSearch);
  if (status == pmsInfiniteRecursion) throw EBrontavelOverallException(u"", bqeRegexCallInfiniteSearch);

  bool accepted = false;
  if (findAll) {
    const bool allFound = std::all_of(section_term_counts_.begin(), section_term_counts_.end(),
                                      [](int64_t n) { return n >= 1; });
    accepted = allFound != invert;
  } else {
    accepted = invert ? !hasMatch : hasMatch;
  }
  if (!accepted) {
    // The section reaches the target as it is.
    if (findAll) TakeBackSectionCounts();
    if (!pending_matches_.empty()) {
      contexts_.ForgetMatches(pending_matches_);
      source_->RemoveMatches(pending_matches_);
      contexts_pruned_ = true;
    }
  } else if (whole) {
    ReplaceWholeSection(Data, Start, End, Number);
  } else {
    source_->MatchCount += section_match_count_;
    if (section_match_count_ > 0) source_->HasData = true;
    WriteReplacement(Start, End, 0, text, bytes, false);
    const int32_t out = LastOutputStart();
    const int32_t last = passEnds.empty() ? 0 : passEnds.back();
    for (const TPending& pm : pending) {
      int32_t s = pm.OutStart, e = pm.OutStart + pm.OutLength;
      // Later passes of the section moved it.
      const int32_t after = passEnds[size_t(pm.Pass)];
      if (after < last) {
        s = changes.BeforeToAfterRange(s, after, last);
        e = std::max(s, changes.BeforeToAfterRange(e, after, last));
      }
      pm.Match->TargetStart = out + s;
      pm.Match->TargetEnd = out + e;
    }
  }
  const bool recorded = accepted && !whole && !pending.empty();
  pending_matches_.clear();
  section_match_count_ = 0;
  if (!recorded && !(accepted && whole) && contexts_.Active()) contexts_.EndSectionContext(Start, End, Number);
}

}  // namespace vtq
