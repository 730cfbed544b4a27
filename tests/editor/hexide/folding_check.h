#pragma once
// Reading and checking the folding points in tests: the chains as text, and
// the four invariants with both chains in their orders over the same points
// and Level equal to the nesting depth.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "editor/hexide/folding_points.h"

namespace vtq {

// Paragraphs "p0\n", "p1\n", ...: paragraph i starts at byte 3 i.
inline std::u16string Numbered(int Count) {
  std::u16string s;
  for (int i = 0; i < Count; ++i) {
    if (i) s += u'\n';
    s += u'p';
    s += char16_t(u'0' + i % 10);
  }
  return s;
}


inline std::string ByStart(const TFoldingPoints& f) {
  std::string s;
  for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart)
    s += "(" + std::to_string(p->FirstPara) + "," + std::to_string(p->LastPara) + ")";
  return s;
}

inline std::string ByEnd(const TFoldingPoints& f) {
  std::string s;
  for (const TFoldingPoint* p = f.FoldingByEnd; p; p = p->NextByEnd)
    s += "(" + std::to_string(p->FirstPara) + "," + std::to_string(p->LastPara) + ")";
  return s;
}

// The four invariants, both chains in their orders over the same points, and
// Level equal to the nesting depth.
inline void CheckInvariants(const TFoldingPoints& f, const std::string& where) {
  std::vector<const TFoldingPoint*> byStart, byEnd;
  for (const TFoldingPoint* p = f.FoldingByStart; p; p = p->NextByStart) byStart.push_back(p);
  for (const TFoldingPoint* p = f.FoldingByEnd; p; p = p->NextByEnd) byEnd.push_back(p);
  ASSERT_EQ(std::set<const TFoldingPoint*>(byStart.begin(), byStart.end()),
            std::set<const TFoldingPoint*>(byEnd.begin(), byEnd.end()))
      << where;
  ASSERT_EQ(byStart.size(), byEnd.size()) << where;
  for (size_t i = 1; i < byStart.size(); ++i) ASSERT_LT(byStart[i - 1]->FirstPara, byStart[i]->FirstPara) << where;
  for (size_t i = 1; i < byEnd.size(); ++i) {
    const TFoldingPoint *a = byEnd[i - 1], *b = byEnd[i];
    ASSERT_TRUE(a->LastPara > b->LastPara || (a->LastPara == b->LastPara && a->FirstPara < b->FirstPara))
        << where << " " << ByEnd(f);
  }
  for (size_t i = 0; i < byStart.size(); ++i) {
    const TFoldingPoint* b = byStart[i];
    int32_t depth = 0;
    for (size_t j = 0; j < i; ++j) {
      const TFoldingPoint* a = byStart[j];
      ASSERT_NE(a->LastPara, b->FirstPara) << where << " " << ByStart(f);
      if (b->FirstPara <= a->LastPara) {
        ASSERT_LE(b->LastPara, a->LastPara) << where << " partial overlap " << ByStart(f);
        ++depth;
      }
    }
    ASSERT_EQ(b->Level, depth) << where << " " << ByStart(f);
    ASSERT_LT(b->Level, 64) << where;
  }
}

}  // namespace vtq
