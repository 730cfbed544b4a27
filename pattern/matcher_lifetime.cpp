// A matcher's memory and its destructor, on their own: every regex compile
// frees a matcher (a keystroke in the regex box makes one and lets the last
// one go), most of them never searched, so the dozens of tables and caches
// it owns are empty.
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

#include "pattern/block_pool.h"
#include "pattern/pattern_matcher.h"

[[gnu::cold]] void operator delete(void* block) noexcept;
[[gnu::cold]] void operator delete(void* block, std::size_t size) noexcept;

namespace vtq {

[[gnu::cold]] void KeepMapping(void* mapping, size_t bytes);

namespace {

// The memory of the last matcher the thread freed (see operator new). Not
// kept while the block pool is off, as in builds with the address
// sanitizer: it then sees every matcher's lifetime.
// Trivially destroyed: a matcher freed by a thread_local object's destructor
// after the thread let its block go still finds it (Ended then sends the
// matcher to the heap).
struct TSpareMatcherBlock {
  void* Block;
  size_t Size;
  bool Registered;
  bool Ended;
};
constinit thread_local TSpareMatcherBlock SpareMatcherBlock{};

// Frees the kept block when the thread ends.
struct TSpareMatcherRelease {
  ~TSpareMatcherRelease() {
    ::operator delete(SpareMatcherBlock.Block);
    SpareMatcherBlock.Block = nullptr;
    SpareMatcherBlock.Ended = true;
  }
};

}  // namespace

void* TPatternMatcher::operator new(size_t size) {
  TSpareMatcherBlock& spare = SpareMatcherBlock;
  if (spare.Block != nullptr && spare.Size == size) {
    void* block = spare.Block;
    spare.Block = nullptr;
    return block;
  }
  return ::operator new(size);
}

void TPatternMatcher::operator delete(void* block, size_t size) noexcept {
  TSpareMatcherBlock& spare = SpareMatcherBlock;
  if (spare.Block == nullptr && !spare.Ended && BlockPoolEnabled()) {
    if (!spare.Registered) {
      thread_local TSpareMatcherRelease release;
      spare.Registered = true;
    }
    spare.Block = block;
    spare.Size = size;
    return;
  }
  ::operator delete(block);
}

// A matcher that never searched has no search state to free: one test.
TPatternMatcher::~TPatternMatcher() {
  if (SearchTablesMade)
    DropTables();
  else
    UnhideTables();
}

void TPatternMatcher::MakeTables() {
  UnhideTables();
  new (&Tables) TSearchTables;
  SearchTablesMade = true;
}

void TPatternMatcher::DropTables() {
  Tables.~TSearchTables();
  SearchTablesMade = false;
}

}  // namespace vtq
