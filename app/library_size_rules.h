#pragma once
// The size rules of the Library panel's item part: from top to bottom the
// description (D), the regex box (R, which takes what is left), the
// parameter grid (G) and the test box (T), each optional part below a
// splitter of its own. Plain arithmetic, so that tests need no window.
#include <cstdint>

namespace vtq {

// The smallest size of every part of the item (pixels).
inline constexpr int32_t kLibraryItemPartMin = 50;
// The smallest width of the list part (pixels).
inline constexpr int32_t kLibraryListMin = 160;

enum TLibrarySplitter : uint8_t { lsDescription, lsParam, lsTest };

// How many minimum sizes the other parts keep when the splitter sizes its
// part: a splitter accepts a size n only when m <= n <= C - k * m.
int32_t LibrarySplitterReserve(TLibrarySplitter Splitter, bool GridVisible, bool TestVisible);
// The nearest size the splitter accepts (Client: the item's client height).
int32_t LibrarySplitterClamp(TLibrarySplitter Splitter, int32_t Size, int32_t Client, bool GridVisible,
                             bool TestVisible, int32_t Min = kLibraryItemPartMin);

struct TLibraryItemHeights {
  int32_t Description = 0, Grid = 0, Test = 0;
};

// The heights after a resize: A is the item's height less three splitter
// heights, Now the current heights and Regex the regex box's. False when
// nothing changes (Now stays).
bool LibraryItemHeights(int32_t A, bool GridVisible, bool TestVisible, int32_t Regex, TLibraryItemHeights& Now,
                        int32_t Min = kLibraryItemPartMin);

// The width of the list part after a resize, or -1 when it stays: when the
// description is narrower than M - W (M the list's minimum, W the splitter's
// width), the list gets max(M, panel width - M - W).
int32_t LibraryListWidth(int32_t DescriptionWidth, int32_t PanelWidth, int32_t SplitterWidth,
                         int32_t Min = kLibraryListMin);

}  // namespace vtq
