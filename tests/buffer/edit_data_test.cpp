/*
 * Checks operations common to the editor buffers on the UTF-16 store: counting and converting line
 * breaks, nested modification, the abort flag and the widths derived from an encoding id. Offsets
 * are bytes, two per UTF-16 unit. A recording listener turns its calls into strings, which show
 * the edits that a conversion reports.
 */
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
  // A range whose end lies before its start counts nothing, although a CR LF lies between 2 and 8.
  EXPECT_EQ(d.CountLineBreaks(8, 2), 0);
  // A range that starts on the LF of a CR LF counts that LF.
  EXPECT_EQ(d.CountLineBreaks(4, 6), 1);
}

TEST(EditData, ConvertLineBreaks) {
  // CR, LF and CR LF are rewritten, while FF and LS stay; the targets lbFF and lbImplicit change
  // nothing. In "\r\r\n\rx\n" the inner CR LF is one break, so the result has four breaks, not
  // five.
  struct Case {
    TKVEditorLineBreakStyle style;
    std::u16string in, out;
  } cases[] = {
      {lbCRLF, u"a\nb\r", u"a\r\nb\r\n"},
      {lbCRLF, u"\r\r\n\rx\n", u"\r\n\r\n\r\nx\r\n"},
      {lbLF, u"\r\n\rx", u"\n\nx"},
      {lbLF, u"a\r", u"a\n"},
      {lbCR, u"\r\n\n", u"\r\r"},
      {lbCR, u"\rx\n\r", u"\rx\r\r"},
      {lbCRLF, u"\f\u2028", u"\f\u2028"},
      {lbFF, u"a\r\nb\n", u"a\r\nb\n"},
      {lbImplicit, u"a\n", u"a\n"},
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
  d.ConvertLineBreaks(lbCRLF);
  // Only a CR goes in, two bytes at offset 2, and the LF stays in place.
  EXPECT_EQ(l.calls, (std::vector<std::string>{"Inserted 2 nil 2", "Changed"}));
}

TEST(EditData, WithoutThreadsModifyOnlyCounts) {
  TKVEditorDataUnicodeString d(u"x");
  d.BeginModify(0);
  d.BeginModify(2);
  EXPECT_EQ(d.ModifyLevel.load(), 2);
  // With no thread attached, the calls keep the nesting level and create no thread list.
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

namespace vtq {
namespace {

TEST(EditData, SetupEncodingWidthsAndLineBreakLengths) {
  using Row = std::array<int32_t, 9>;
  const Row oneByte{0, 2, 1, 1, 1, 1, 1, 1, 1};
  // fixed is the common width where min and max agree, and 0 where the width varies. The lengths
  // are bytes, indexed by line break style.
  struct Case {
    EncodingId id;
    int32_t min, max, fixed;
    Row lengths;
  } cases[] = {
      {1, 1, 3, 0, {0, 2, 1, 1, 1, 1, 2, 3, 3}},
      {5, 4, 4, 4, {0, 8, 4, 4, 4, 4, 4, 4, 4}},
      {7, 2, 2, 2, {0, 4, 2, 2, 2, 2, 2, 2, 2}},
      {16, 1, 2, 0, oneByte},
      {100, 1, 2, 0, oneByte},
      {107, 1, 2, 0, oneByte},
      {108, 1, 4, 0, oneByte},
      {140, 1, 6, 0, {0, 2, 1, 1, 1, 1, 6, 6, 6}},
      {141, 1, 8, 0, {0, 2, 1, 1, 1, 1, 6, 8, 8}},
      {142, 1, 8, 0, {0, 2, 1, 1, 1, 1, 6, 7, 7}},
      {143, 1, 10, 0, {0, 2, 1, 1, 1, 1, 6, 7, 7}},
      {158, 1, 2, 0, oneByte},
      {161, 1, 3, 0, oneByte},
      {196, 1, 2, 0, oneByte},
      {0, 1, 1, 1, oneByte},
      {10, 1, 1, 1, oneByte},
      {200, 1, 1, 1, oneByte},
      {255, 1, 1, 1, oneByte},
  };
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString d;
    d.Encoding = c.id;
    d.SetupEncoding();
    EXPECT_EQ(d.MinCharBytes, c.min) << int(c.id);
    EXPECT_EQ(d.MaxCharBytes, c.max) << int(c.id);
    EXPECT_EQ(d.FixedCharBytes, c.fixed) << int(c.id);
    EXPECT_EQ(d.LineBreakLengths, c.lengths) << int(c.id);
    // lbPS must be the last index; for id 1 it holds 3, the UTF-8 length of U+2029.
    EXPECT_EQ(d.LineBreakLengths[lbPS], c.lengths[8]);
  }
}

}  // namespace
}  // namespace vtq
