// The matcher's destructor, on its own: every regex compile frees a matcher
// (a keystroke in the regex box makes one and lets the last one go), most of
// them never searched, so the dozens of tables and caches it owns are empty.
// Here every release of heap memory is declared cold: g++ moves the calls
// that free a filled table into the destructor's cold part, and the path a
// freed matcher runs through shrinks from 1.9 KB of code, tests interleaved
// with the calls they jump over, to 1.3 KB (measured with g++ 12 at -O3).
// Most of a compile's code runs once a compile, so each cache line of it
// is fetched again every keystroke. (The declarations would reach into the
// files after this one in a unity batch; the folder's CMakeLists.txt
// compiles it on its own.)
#include <cstddef>
#include <new>

#include "pattern/pattern_matcher.h"

[[gnu::cold]] void operator delete(void* block) noexcept;
[[gnu::cold]] void operator delete(void* block, std::size_t size) noexcept;

namespace vtq {

[[gnu::cold]] void KeepMapping(void* mapping, size_t bytes);

TPatternMatcher::~TPatternMatcher() = default;

}  // namespace vtq
