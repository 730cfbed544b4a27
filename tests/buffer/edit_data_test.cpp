#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "recording_listener.h"

namespace vtq {
namespace {

// The general operations of every buffer, run on the UTF-16 store.

TEST(EditData, CountLineBreaks) {
  TKVEditorDataUnicodeString d(u"a\r\nb\rc\n\n");
  EXPECT_EQ(d.CountLineBreaks(0, d.Size), 4);
  TKVEditorDataUnicodeString all(u"\v\f\u0085\u2028\u2029\n\r");
  EXPECT_EQ(all.CountLineBreaks(0, all.Size), 7);
  EXPECT_EQ(d.CountLineBreaks(4, 4), 0);
  EXPECT_EQ(d.CountLineBreaks(8, 2), 0);
  // A range that starts on the LF of a CR LF counts that LF.
  EXPECT_EQ(d.CountLineBreaks(4, 6), 1);
}

TEST(EditData, ConvertLineBreaks) {
  struct Case {
    uint8_t style;
    std::u16string in, out;
  } cases[] = {
      {1, u"a\nb\r", u"a\r\nb\r\n"},
      {1, u"\r\r\n\rx\n", u"\r\n\r\n\r\nx\r\n"},
      {2, u"\r\n\rx", u"\n\nx"},
      {2, u"a\r", u"a\n"},
      {3, u"\r\n\n", u"\r\r"},
      {3, u"\rx\n\r", u"\rx\r\r"},
      {1, u"\f\u2028", u"\f\u2028"},
      {4, u"a\r\nb\n", u"a\r\nb\n"},
      {0, u"a\n", u"a\n"},
  };
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString d(c.in);
    d.ConvertLineBreaks(c.style);
    EXPECT_EQ(d.Text, c.out) << int(c.style);
  }
}

TEST(EditData, ConvertLineBreaksReportsEveryEdit) {
  TKVEditorDataUnicodeString d(u"a\nb");
  testing_support::RecordingListener l;
  d.Listener = &l;
  d.ConvertLineBreaks(1);
  EXPECT_EQ(l.calls, (std::vector<std::string>{"Inserted 2 nil 2", "Changed"}));
}

TEST(EditData, WithoutThreadsModifyOnlyCounts) {
  TKVEditorDataUnicodeString d(u"x");
  d.BeginModify(0);
  d.BeginModify(2);
  EXPECT_EQ(d.ModifyLevel.load(), 2);
  EXPECT_EQ(d.Threads.load(), nullptr);
  d.EndModify(0);
  d.EndModify(0);
  EXPECT_EQ(d.ModifyLevel.load(), 0);
}

TEST(EditData, AbortSearchOnNilDoesNothing) {
  AbortSearch(nullptr);
  TKVEditorDataUnicodeString d(u"x");
  AbortSearch(&d);
  EXPECT_TRUE(d.AbortRequested.load());
}

}  // namespace
}  // namespace vtq
