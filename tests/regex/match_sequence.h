#pragma once
// A find-next loop written out as text, and random subjects with characters
// outside ASCII, for the tests that compare two matchers over the same
// subjects.
#include <random>
#include <string>

#include "buffer/edit_data.h"
#include "pattern/pattern_matcher.h"

namespace vtq::testing {

// A find-next loop stops after this many matches: every match of the
// random subjects, the first few thousand of a long text (all of them would
// double the suites' time for little).
inline constexpr int kMatchesCap = 4096;

// The spans of groups 0 to `groups` after a find, "(-)" for a group without
// a value.
inline std::string GroupSpans(TPatternMatcher& m, int groups) {
  std::string out;
  for (int g = 0; g <= groups; ++g) {
    TPatternGroup* group = m.GroupByNumber(g);
    if (group == nullptr || !group->HasValue())
      out += "(-)";
    else
      out += "(" + std::to_string(group->GetStart().Offset) + "," + std::to_string(group->GetStop().Offset) + ")";
  }
  return out;
}

// Every match of a find-next loop over [from, to) with every group's span,
// then the status and where the last find made its last attempt.
inline std::string Matches(TPatternMatcher& m, TKVEditorData& subject, int groups, int32_t from, int32_t to,
                           bool limit) {
  std::string out;
  int n = 0;
  for (bool ok = m.FindFrom(from, to, &subject, limit); ok && n < kMatchesCap; ok = m.FindNext(), ++n)
    out += GroupSpans(m, groups) + ";";
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

// The same loop with every group's whole capture stack (oldest first, "-"
// for an unset entry) and the count of its open starts after each find.
inline std::string CaptureStacks(TPatternMatcher& m, TKVEditorData& subject, int32_t from, int32_t to, bool limit) {
  std::string out;
  int n = 0;
  for (bool ok = m.FindFrom(from, to, &subject, limit); ok && n < kMatchesCap; ok = m.FindNext(), ++n) {
    for (TPatternGroup* g = m.Pattern->Groups; g != nullptr; g = g->Next) {
      out += "[";
      for (int32_t i = 0; i < g->CaptureCount; ++i) {
        const TPatternGroup::TCapture& c = g->Captures[size_t(i)];
        out += c.Stop.Offset < 0 ? std::string("-") : std::to_string(c.Start.Offset) + "," + std::to_string(c.Stop.Offset);
        out += " ";
      }
      out += "/" + std::to_string(g->OpenCount) + "]";
    }
    out += ";";
  }
  return out + "status " + std::to_string(int(m.Status.load())) + " last attempt " + std::to_string(m.FoundOffset);
}

// Letters of both cases, digits, spaces, every line break the anchors know
// (CR, LF, VT, FF, NEL, LS, PS), letters outside ASCII (one folds to "k"),
// a surrogate pair and U+0000.
inline const std::u16string kRandomTextAlphabet = {
    u'a', u'a', u'a', u'b', u'b', u'1', u'A', u'B', u' ', u'\n', u'\r', u'\v', u'\f',
    0x85, 0x2028, 0x2029, u'k', 0x212A, 0x00E9, 0x0100, 0x03B1, 0x4E2D, u'_', u'x', 0};

inline std::u16string RandomText(std::mt19937& rng, int length) {
  std::u16string text;
  for (int k = 0; k < length; ++k) {
    if (rng() % 30 == 0) {
      text += u"\U0001F600";
      continue;
    }
    text += kRandomTextAlphabet[rng() % kRandomTextAlphabet.size()];
  }
  return text;
}

}  // namespace vtq::testing
