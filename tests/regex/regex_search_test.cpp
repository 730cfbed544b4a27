// Per-thread compilers and the regex search helpers.
#include <gtest/gtest.h>

#include <thread>

#include "buffer/unicode_string_data.h"
#include "regex/messages.h"
#include "regex/regex_search.h"

namespace vtq {
namespace {

TEST(RegexThreadCompilers, OnePerThreadUntilFreed) {
  TRegexCompiler* mine = ThreadRegexCompiler();
  TRegexReplaceCompiler* mineReplace = ThreadRegexReplaceCompiler();
  EXPECT_EQ(ThreadRegexCompiler(), mine);
  EXPECT_EQ(ThreadRegexReplaceCompiler(), mineReplace);
  TRegexCompiler* other = nullptr;
  TRegexReplaceCompiler* otherReplace = nullptr;
  std::thread t([&] {
    other = ThreadRegexCompiler();
    otherReplace = ThreadRegexReplaceCompiler();
    // The thread ends without freeing them: its exit does (a leak here
    // fails the sanitized run).
  });
  // The join must come first, as the thread writes both pointers. Its compilers are gone by then,
  // so they are compared as addresses only; the two of this thread are still alive and cannot
  // share an address with them.
  t.join();
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, mine);
  EXPECT_NE(otherReplace, mineReplace);
  FreeThreadRegexCompilers();
  // Not compared with the first pointer, which now dangles and whose address the allocator may
  // hand out again.
  TRegexCompiler* fresh = ThreadRegexCompiler();
  EXPECT_NE(fresh, nullptr);
  EXPECT_NE(ThreadRegexReplaceCompiler(), nullptr);
  FreeThreadRegexCompilers();
}

TEST(RegexSearchHelpers, MatcherFromRegexText) {
  std::unique_ptr<TPatternMatcher> m = CreateRegexMatcher(u"b+", false, true, false);
  TKVEditorDataUnicodeString s(u"aBbc");
  ASSERT_TRUE(m->FindInData(&s));
  // Offsets are in bytes, two per character: b+ takes "Bb", characters 1 to 3, so case is ignored
  // and the range is 2 to 6.
  EXPECT_EQ(m->MatchStart.Offset, 2);
  EXPECT_EQ(m->MatchEnd.Offset, 6);
  try {
    CreateRegexMatcher(u"(", false, false, false);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), msg::kGroupNotClosed);
  }
}

TEST(RegexSearchHelpers, SearchReplaceInPlaceAndIntoAnotherBuffer) {
  TKVEditorDataUnicodeString source(u"a1b22c333"), target;
  RegexSearchReplaceFile(&source, &target, u"(\\d+)", u"<$1>", false, false, false);
  EXPECT_EQ(target.Text, u"a<1>b<22>c<333>");
  EXPECT_EQ(source.Text, u"a1b22c333");
  TKVEditorDataUnicodeString copy;
  RegexSearchReplaceFile(&source, &copy, u"\\d", u"", false, false, false);
  EXPECT_EQ(copy.Text, u"abc");
  // One buffer serves as both source and target, so the result must replace the text that is being
  // searched.
  RegexSearchReplaceFile(&source, &source, u"\\d", u"", false, false, false);
  EXPECT_EQ(source.Text, u"abc");
  // Nothing is written when the replacement does not compile.
  TKVEditorDataUnicodeString untouched(u"abc"), out;
  // The regex has one group, so $5 cannot be resolved, and the error reaches the caller as an
  // exception.
  EXPECT_THROW(RegexSearchReplaceFile(&untouched, &out, u"(b)", u"$5", false, false, false), Exception);
  EXPECT_EQ(out.Text, u"");
  EXPECT_EQ(untouched.Text, u"abc");
}
}  // namespace
}  // namespace vtq
