/*
 * Computes sizes for the Library panel so that its parts keep a minimum size where the space
 * allows. The splitter functions limit a drag, while the other two correct sizes after a resize.
 * None of them keeps state, and the regex box's height is an input that is never returned, as it
 * takes the rest.
 */
#include "app/library_size_rules.h"

#include <algorithm>

namespace vtq {

int32_t LibrarySplitterReserve(TLibrarySplitter Splitter, bool GridVisible, bool TestVisible) {
  switch (Splitter) {
    case lsDescription:
      return 1 + (GridVisible ? 1 : 0) + (TestVisible ? 1 : 0);
    case lsParam:
      return TestVisible ? 3 : 2;
    case lsTest:
      return GridVisible ? 3 : 2;
  }
  return 1;
}

int32_t LibrarySplitterClamp(TLibrarySplitter Splitter, int32_t Size, int32_t Client, bool GridVisible,
                             bool TestVisible, int32_t Min) {
  const int32_t most = Client - LibrarySplitterReserve(Splitter, GridVisible, TestVisible) * Min;
  // Without this, std::clamp would get an upper bound below its lower one. With both optional
  // parts, a description splitter and Min 50, a Client of 400 allows up to 250, and one of 180
  // gives 50.
  if (most < Min) return Min;
  return std::clamp(Size, Min, most);
}

bool LibraryItemHeights(int32_t A, bool GridVisible, bool TestVisible, int32_t Regex, TLibraryItemHeights& Now,
                        int32_t m) {
  // Works on a copy, so hidden parts keep their heights and Now is written only on success.
  TLibraryItemHeights h = Now;
  int32_t& D = h.Description;
  if (GridVisible && TestVisible) {
    int32_t &G = h.Grid, &T = h.Test;
    if (A <= 4 * m) {
      D = G = T = A / 4;
    } else if (D < m) {
      D = m;
      G = T = (A - m) / 2;
    } else if (G < m) {
      D = T = (A - m) / 2;
      G = m;
    } else if (T < m) {
      D = G = (A - m) / 2;
      T = m;
    } else if (Regex < m) {
      // With A = 400 and m = 50 each part gets 350 / 3 = 116, which leaves 52 for the regex box.
      D = G = T = (A - m) / 3;
    } else {
      return false;
    }
  } else if (GridVisible || TestVisible) {
    int32_t& P = GridVisible ? h.Grid : h.Test;
    if (A <= 3 * m) {
      D = P = A / 3;
    } else if (D < m) {
      D = m;
      P = A - m;
    } else if (P < m) {
      D = A - m;
      P = m;
    } else if (Regex < m) {
      D = P = (A - m) / 2;
    } else {
      return false;
    }
  } else {
    if (A <= 2 * m) {
      D = A / 2;
    } else if (D < m) {
      D = m;
    } else if (Regex < m) {
      D = A - m;
    } else {
      return false;
    }
  }
  Now = h;
  return true;
}

int32_t LibraryListWidth(int32_t DescriptionWidth, int32_t PanelWidth, int32_t SplitterWidth, int32_t Min) {
  if (DescriptionWidth >= Min - SplitterWidth) return -1;
  return std::max(Min, PanelWidth - Min - SplitterWidth);
}

}  // namespace vtq
