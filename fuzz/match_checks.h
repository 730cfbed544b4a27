#pragma once
// A bounded run of a compiled pattern over a fuzzer's subject: a small step
// allowance, so that a hostile regex ends through the matcher's own limit
// (never through the fuzzer's time-out), at most a few matches, and every
// match and capture within the subject. With a replacement, each match is
// also replaced, as text and into a copy of the subject.
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "fuzz_input.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_replace.h"

namespace vtq::fuzz {

inline constexpr int32_t kMaxMatches = 16;
inline constexpr size_t kMaxReplaceAllChars = 512;
// The fixed part of a whole search's step allowance (the matcher adds its
// per-character share); far below the program's, so that runaway matching
// stops within milliseconds.
inline constexpr int64_t kFuzzSearchSteps = 20000;

inline void CheckCaptures(TPatternMatcher& M, int32_t Size) {
  auto within = [Size](const PosKVEdit& P) { return P.Offset == -1 || (P.Offset >= 0 && P.Offset <= Size); };
  for (TPatternGroup* g = M.Pattern->Groups; g; g = g->Next)
    for (int32_t i = 0; i < g->CaptureCount && size_t(i) < g->Captures.size(); ++i)
      Check(within(g->Captures[size_t(i)].Start) && within(g->Captures[size_t(i)].Stop),
            "a capture of group " + std::to_string(g->Number) + " outside the subject");
}

// Runs M (owning its pattern) over Subject; Utf8Store holds the subject in a
// UTF-8 block store instead of a UTF-16 string.
inline void RunBoundedMatches(TPatternMatcher& M, const std::u16string& Subject, bool Utf8Store,
                              TPatternReplacement* Replacement = nullptr) {
  std::unique_ptr<TKVEditorData> subject;
  if (Utf8Store)
    subject = TKVEditorDataBuffered::CreateFromString(Subject, encUtf8);
  else
    subject = std::make_unique<TKVEditorDataUnicodeString>(Subject);
  const int32_t size = subject->Size;
  M.SearchStepBase = kFuzzSearchSteps;
  bool found = M.FindInData(subject.get());
  for (int32_t n = 0; found && n < kMaxMatches; ++n) {
    Check(M.MatchStart.Offset >= 0 && M.MatchStart.Offset <= size && M.MatchEnd.Offset >= 0 &&
              M.MatchEnd.Offset <= size,
          "a match outside the subject: " + std::to_string(M.MatchStart.Offset) + ".." +
              std::to_string(M.MatchEnd.Offset) + " of " + std::to_string(size));
    CheckCaptures(M, size);
    if (Replacement) ReplacementText(M, Replacement);
    found = M.FindNext();
  }
  M.Clear();
  // Replacing every match runs a search per match: only over short subjects,
  // so that one input stays well within the fuzzer's time-out.
  if (Replacement && Subject.size() <= kMaxReplaceAllChars) {
    // Every match replaced into a new buffer; the subject stays as it was.
    auto target = std::make_unique<TKVEditorDataUnicodeString>(u"");
    M.SearchStepBase = kFuzzSearchSteps;
    ReplaceAllInto(M, Replacement, subject.get(), target.get());
    M.Clear();
    Check(subject->Size == size, "replacing into another buffer changed the subject");
    // And in place, in a copy of the subject.
    auto copy = std::make_unique<TKVEditorDataUnicodeString>(Subject);
    M.SearchStepBase = kFuzzSearchSteps;
    ReplaceAll(M, Replacement, copy.get());
    M.Clear();
  }
}

}  // namespace vtq::fuzz
