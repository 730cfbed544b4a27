#pragma once
// Asking an editor where positions of its longest line stand: columns, caret
// rectangles, offsets at columns and hits at x, for the tests of the walk's
// remembered points (an answer from them equals a walk from the line's start).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/text/edit_text.h"

namespace vtq::test {

// The displayed line with the most text.
inline int32_t LongestLine(TKVEditorText& E, TAlternateView AV = avMain) {
  int32_t best = 0, bestLength = -1;
  for (int32_t line = 0; line + 1 < E.ViewLineCount[AV]; ++line) {
    int32_t s, e;
    E.LineBounds(line, AV, s, e);
    if (e - s > bestLength) {
      bestLength = e - s;
      best = line;
    }
  }
  return best;
}

// The answers for probes spread over the longest line, asked in an order that
// reaches far points first. Cold: every question walks from the line's start.
inline std::vector<int32_t> AskPositions(TKVEditorText& E, bool Cold) {
  std::vector<int32_t> a;
  const int32_t line = LongestLine(E);
  int32_t s, e;
  E.LineBounds(line, avMain, s, e);
  std::vector<int32_t> probes;
  for (int32_t o = e; o >= s; o -= 211) probes.push_back(E.AlignOffset(o, false));
  probes.push_back(s);
  uint32_t seed = 7;
  for (size_t i = probes.size(); i > 1; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(probes[i - 1], probes[(seed >> 8) % i]);
  }
  std::swap(probes[0], *std::max_element(probes.begin(), probes.end()));
  auto cold = [&] {
    if (Cold) E.WalkAnchors.Clear();
  };
  for (int32_t o : probes) {
    cold();
    const int32_t column = E.ColumnOfOffset(o, line, false, avMain);
    a.insert(a.end(), {o, column});
    cold();
    TTextCaretPos p(o);
    p.Line = line;
    p.DesiredX = -1;
    E.LastHitLine = line;
    uint8_t direction = 0;
    const TRect rect = E.CaretRectFromPosition(&p, avMain, direction);
    E.LastHitLine = -1;
    a.insert(a.end(), {rect.Left, rect.Right, rect.Top, p.DesiredX});
    cold();
    int32_t from = 0, to = 0;
    E.ColumnsToOffsets(line, column, column + 3, from, to, avMain);
    a.insert(a.end(), {from, to});
    for (int32_t dx : {-3, 0, 2}) {
      cold();
      std::unique_ptr<TTextCaretPos> hit;
      if (E.FindPositionInLine(nullptr, hit, avMain, std::max(p.DesiredX + dx, 0), line, false, true))
        a.insert(a.end(), {hit->Offset, hit->Column, hit->VirtualSpaces});
    }
  }
  return a;
}

// Answers from the points the editor holds equal walks from the line's start;
// leaves points for the next step.
inline void ExpectWarmEqualsCold(TKVEditorText& E, const char* Step) {
  SCOPED_TRACE(Step);
  const std::vector<int32_t> warm = AskPositions(E, false);
  ASSERT_GE(E.WalkAnchors.PointCount(), 2u);  // the warm answers came from points
  const std::vector<int32_t> cold = AskPositions(E, true);
  ASSERT_EQ(warm.size(), cold.size());
  for (size_t i = 0; i < warm.size(); ++i) ASSERT_EQ(warm[i], cold[i]) << "answer " << i;
  AskPositions(E, false);
}

}  // namespace vtq::test
