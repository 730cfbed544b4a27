// What a search over a lazily read file costs in memory: however long the
// search, the file blocks it keeps in memory are those of the block cache
// and the one or two a reader holds beyond it (the thread's remembered block
// and the matcher's span), never the blocks the cache has let go of.
#include <gtest/gtest.h>

#include <string>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "regex/regex_search.h"
#include "tests/buffer/block_test_support.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

// UTF-8 words, digits and line breaks, with two-byte characters among them.
TBytes Words(int32_t length) {
  static const char* const words[] = {"alpha ", "beta ", "12 ", "gamma\n", "d\xC3\xA9lta ", "software ", "x9 "};
  TBytes out;
  for (uint32_t r = 7; int32_t(out.size()) < length;) {
    r = r * 1103515245u + 12345u;
    const std::string w = words[(r >> 16) % (sizeof(words) / sizeof(words[0]))];
    out.insert(out.end(), w.begin(), w.end());
  }
  out.resize(size_t(length));
  out.back() = '\n';
  return out;
}

TEST(BlockCacheMemory, ALongSearchKeepsNoMoreFileBlocksThanTheCacheAndItsReaders) {
  // Three times as many blocks as the cache holds, so that every search
  // below evicts blocks all the time.
  constexpr int32_t kBlock = 24;
  const TBytes bytes = Words(3 * BlockCacheLimit * kBlock);
  ForgetReadCache();
  const int32_t before = ResidentFileBlocks();
  {
    auto file = testing_support::SmallFileBlocks(testing_support::StreamOf(bytes), kBlock, encUtf8);
    ASSERT_GT(file->BlockCount(), 3 * BlockCacheLimit - 1);
    TKVEditorDataUnicodeString text(file->GetAllText());
    for (const char16_t* regex : {u"\\w+", u"software", u"(?i)D\u00C9LTA|\\d\\s", u"(?m)^.*$"}) {
      for (const bool fast : {true, false}) {
        SCOPED_TRACE(std::string(fast ? "fast paths, " : "general path, ") + "regex #" +
                     std::to_string(std::u16string(regex).size()));
        std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(regex, false, false, false);
        m->FastPaths = fast;
        int64_t finds = 0;
        int32_t mostCached = 0, mostResident = 0;
        for (bool ok = m->FindInData(file.get()); ok; ok = m->FindNext()) {
          ++finds;
          mostCached = std::max(mostCached, BlockCacheCount());
          mostResident = std::max(mostResident, ResidentFileBlocks() - before);
        }
        EXPECT_LE(mostCached, BlockCacheLimit);
        EXPECT_LE(mostResident, BlockCacheLimit + 2);
        // The same finds as over the text held whole.
        std::unique_ptr<TPatternMatcher> whole = CreateRegexMatcher(regex, false, false, false);
        int64_t wholeFinds = 0;
        for (bool ok = whole->FindInData(&text); ok; ok = whole->FindNext()) ++wholeFinds;
        EXPECT_EQ(finds, wholeFinds);
        EXPECT_GT(finds, 100);
      }
    }
  }
  // Once the store is gone and the thread has let its last block go, none
  // of its blocks is left in memory.
  ForgetReadCache();
  EXPECT_EQ(ResidentFileBlocks(), before);
}

}  // namespace
}  // namespace vtq
