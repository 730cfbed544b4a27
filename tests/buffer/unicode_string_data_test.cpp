/*
 * Exercises a text buffer that keeps its content as UTF-16 but is addressed by byte offset, so the
 * character at index 2 starts at offset 4. Tests build a short text, apply an edit or a query,
 * then compare the resulting text, byte size and cursor. Where notifications matter, a recording
 * listener is attached and its calls are compared as strings, in order. Edits report the specific
 * change first and "Changed" after it, while replacing or clearing the whole content reports
 * "TerminateThreads" and then "Loaded". One test also runs the same checks on a block store.
 */
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "recording_listener.h"

namespace vtq {
namespace {

using testing_support::RecordingListener;
using Calls = std::vector<std::string>;

// The listener is attached in the constructor body, after data already holds its text, so the
// record starts empty and the tests can compare the whole call list exactly.
struct Fixture {
  explicit Fixture(const std::u16string& text) : data(text) { data.Listener = &listener; }
  TKVEditorDataUnicodeString data;
  RecordingListener listener;
};

TEST(UnicodeStringData, CreateSetsEncodingAndWidths) {
  TKVEditorDataUnicodeString d(u"abc");
  EXPECT_EQ(d.Encoding, 6);
  // Size counts bytes, not characters: three characters of two bytes give 6.
  EXPECT_EQ(d.Size, 6);
  EXPECT_EQ(d.MinCharBytes, 2);
  EXPECT_EQ(d.MaxCharBytes, 2);
  EXPECT_EQ(d.FixedCharBytes, 2);
  EXPECT_EQ(d.LineBreakLengths, (std::array<int32_t, 9>{0, 4, 2, 2, 2, 2, 2, 2, 2}));
  EXPECT_FALSE(d.Modified);
}

// The position is advanced past the inserted text: offset 0 plus one two-byte character gives 2.
// The last number in the listener record is the byte length of the insertion.
TEST(UnicodeStringData, InsertReportsAndMovesTheCursor) {
  Fixture f(u"bc");
  f.listener.keepInserted = true;
  PosKVEdit p = f.data.PosAt(0);
  f.data.InsertStringAt(p, u"a");
  EXPECT_EQ(f.data.Text, u"abc");
  EXPECT_EQ(f.data.Size, 6);
  EXPECT_EQ(p.Offset, 2);
  EXPECT_TRUE(f.data.Modified);
  EXPECT_EQ(f.listener.calls, (Calls{"Inserted 0 \"a\" 2", "Changed"}));
}

// The listener's keep flags decide whether the removed and inserted texts are handed over or
// arrive as nil; the edit itself is the same either way. A replace reports start, old byte length
// and new byte length, here 2, 2 and 6.
TEST(UnicodeStringData, DeleteAndReplaceReportWhatTheListenerKeeps) {
  struct Case {
    bool keepDeleted, keepInserted;
    Calls deleteCalls, replaceCalls;
  } cases[] = {
      {false, false, {"Deleted 2 nil 2", "Changed"}, {"Replaced 2 nil nil 2 6", "Changed"}},
      {true, true, {"Deleted 2 \"b\" 2", "Changed"}, {"Replaced 2 \"b\" \"XYZ\" 2 6", "Changed"}},
  };
  for (const Case& c : cases) {
    Fixture del(u"abc");
    del.listener.keepDeleted = c.keepDeleted;
    del.listener.keepInserted = c.keepInserted;
    PosKVEdit p = del.data.PosAt(2);
    del.data.DeleteAt(p, 4);
    EXPECT_EQ(del.data.Text, u"ac");
    // A delete leaves the cursor at the start of the gap, whereas the replace below leaves it
    // after the new text: 2 + 6 = 8.
    EXPECT_EQ(p.Offset, 2);
    EXPECT_EQ(del.listener.calls, c.deleteCalls);

    Fixture rep(u"abc");
    rep.listener.keepDeleted = c.keepDeleted;
    rep.listener.keepInserted = c.keepInserted;
    PosKVEdit q = rep.data.PosAt(2);
    rep.data.ReplaceStringAt(q, 4, u"XYZ");
    EXPECT_EQ(rep.data.Text, u"aXYZc");
    EXPECT_EQ(rep.data.Size, 10);
    EXPECT_EQ(q.Offset, 8);
    EXPECT_EQ(rep.listener.calls, c.replaceCalls);
  }
}

TEST(UnicodeStringData, ReplaceShrinkingGrowingAndEqual) {
  struct Case {
    int32_t from, to;
    std::u16string by, expect;
  } cases[] = {
      {0, 6, u"x", u"xdef"}, {2, 4, u"1234", u"a1234cdef"}, {4, 8, u"ZZ", u"abZZef"}, {12, 12, u"!", u"abcdef!"}};
  for (const Case& c : cases) {
    TKVEditorDataUnicodeString d(u"abcdef");
    d.ReplaceString(c.from, c.to, c.by);
    EXPECT_EQ(d.Text, c.expect);
    EXPECT_EQ(d.Size, static_cast<int32_t>(2 * c.expect.size()));
  }
}

TEST(UnicodeStringData, ReadTextForwardsAndBackwards) {
  TKVEditorDataUnicodeString d(u"abcd");
  EXPECT_EQ(d.ReadText(d.PosAt(6), 2), u"bc");
  // Ends given in reverse select the same range, and the text still comes back in reading order.
  EXPECT_EQ(d.ReadText(d.PosAt(2), 6), u"bc");
  EXPECT_EQ(d.GetText(8, 0), u"abcd");
  EXPECT_EQ(d.GetText(4, 4), u"");
  TKVEditorDataUnicodeString empty;
  EXPECT_EQ(empty.GetAllText(), u"");
  EXPECT_EQ(empty.CountChars(0, 0), 0);
}

TEST(UnicodeStringData, SteppingAndAlignment) {
  TKVEditorDataUnicodeString d(u"\u00E9\u0100");
  PosKVEdit p = d.PosAt(0);
  uint8_t b = 0;
  EXPECT_TRUE(d.NextAnsiChar(p, b));
  EXPECT_EQ(b, 0xE9);
  // U+0100 does not fit in one byte, so the call returns false, yet the cursor still moves on to
  // offset 4.
  EXPECT_FALSE(d.NextAnsiChar(p, b));
  EXPECT_EQ(b, 0x00);
  EXPECT_EQ(p.Offset, 4);
  EXPECT_EQ(d.PrevChar(p), u'\u0100');
  // Moves past either end stop at the boundary: 4 is the size of this two-character text, and
  // going back stops at 0.
  d.SkipChars(p, 10);
  EXPECT_EQ(p.Offset, 4);
  d.BackChars(p, 10);
  EXPECT_EQ(p.Offset, 0);

  TKVEditorDataUnicodeString a(u"abc");
  struct Case {
    int32_t offset;
    bool forward;
    int32_t expect;
  } cases[] = {{3, true, 4}, {3, false, 2}, {-2, true, 0}, {9, false, 6}, {2, true, 2}};
  for (const Case& c : cases) {
    PosKVEdit q;
    q.Offset = c.offset;
    a.AlignPos(q, c.forward);
    EXPECT_EQ(q.Offset, c.expect) << c.offset;
  }
}

TEST(UnicodeStringData, ValidOffsetsAndCounting) {
  TKVEditorDataUnicodeString d(u"abcde");
  EXPECT_FALSE(d.IsValidOffset(3));
  // The end of the data, 10, is a valid offset; an odd offset or one beyond the end is not.
  EXPECT_TRUE(d.IsValidOffset(10));
  EXPECT_FALSE(d.IsValidOffset(12));
  EXPECT_FALSE(d.IsValidOffset(-2));
  EXPECT_EQ(d.CountChars(0, 10), 5);
  EXPECT_EQ(d.CountChars(10, 2), 4);
  PosKVEdit p = d.PosAt(8);
  // Counting from a position also moves it to the target: from 8 back to 2 is 6 bytes, so 3
  // characters.
  EXPECT_EQ(d.CountCharsFromPos(p, 2), 3);
  EXPECT_EQ(p.Offset, 2);
}

TEST(UnicodeStringData, GlobalMemoryLayouts) {
  TKVEditorDataUnicodeString d(u"A");
  struct Case {
    uint8_t kind;
    std::vector<uint8_t> bytes;
  } cases[] = {{1, {0x03, 0x06, 0xF1, 0xF2, 0x41, 0x00}}, {0, {0x41, 0x00, 0x00, 0x00}}, {2, {0x41, 0x00, 0, 0}}};
  for (const Case& c : cases) {
    TGlobalMemoryHandle h = d.GetGlobalMemory(c.kind, 0xF1, 0xF2);
    EXPECT_EQ(h->Bytes(), c.bytes) << int(c.kind);
    EXPECT_EQ(h->Flags(), GMEM_MOVEABLE | GMEM_DDESHARE);
    EXPECT_EQ(h->LockCount(), 0);
  }
}

TEST(UnicodeStringData, SetTextWithTheSameTextDoesNothing) {
  Fixture f(u"same");
  // Set by hand so that the early exit for equal text shows: Modified stays true here, while a
  // real change below resets it to false.
  f.data.Modified = true;
  f.data.SetText(u"same");
  EXPECT_TRUE(f.listener.calls.empty());
  EXPECT_TRUE(f.data.Modified);
  f.data.SetText(u"other");
  EXPECT_EQ(f.listener.calls, (Calls{"TerminateThreads", "Loaded"}));
  EXPECT_FALSE(f.data.Modified);
  EXPECT_EQ(f.data.Size, 10);
}

TEST(UnicodeStringData, AppendingReportsAppendedAndKeepsModified) {
  TKVEditorDataUnicodeString src(u"xy");
  Fixture f(u"ab");
  f.listener.keepInserted = true;
  f.data.AppendDataUnmodified(src);
  EXPECT_EQ(f.data.Text, u"abxy");
  EXPECT_FALSE(f.data.Modified);
  EXPECT_FALSE(f.data.Appending);
  EXPECT_EQ(f.listener.calls, (Calls{"Appended \"xy\" 4", "Changed"}));

  TKVEditorDataUnicodeString alone(u"ab");
  alone.AppendDataUnmodified(src);
  EXPECT_TRUE(alone.Modified);  // without a listener an append still marks it
}

TEST(UnicodeStringData, InsertFormsAndOwnership) {
  Fixture f(u"ac");
  f.listener.keepInserted = true;
  auto owned = std::make_unique<TKVEditorDataUnicodeString>(u"b");
  // The address is taken before the move, because owned is null afterwards.
  TKVEditorData* raw = owned.get();
  f.data.InsertDataOwned(2, std::move(owned));
  EXPECT_EQ(f.data.Text, u"abc");
  ASSERT_EQ(f.listener.kept.size(), 1u);
  EXPECT_EQ(f.listener.kept[0].get(), raw);  // the listener got the source itself

  TKVEditorDataUnicodeString d(u"--");
  d.InsertBytes(2, TBytes{0x41, 0x00, 0x42, 0x00, 0x43});  // odd last byte left out
  EXPECT_EQ(d.Text, u"-AB-");
  // The start counts from 1 and the end is exclusive, so 2 to 4 of "hello" gives "el".
  d.AppendSubString(u"hello", 2, 4);
  EXPECT_EQ(d.Text, u"-AB-el");
  d.AppendSubString(u"hi", 0, 99);  // clipped to the string
  EXPECT_EQ(d.Text, u"-AB-elhi");
  d.ReplaceBytes(0, 2, TBytes{0x5A, 0x00});
  EXPECT_EQ(d.Text, u"ZAB-elhi");
  d.InsertData(0, d);  // a buffer inserted into itself
  EXPECT_EQ(d.Text, u"ZAB-elhiZAB-elhi");
  TKVEditorDataUnicodeString src(u"0123");
  PosKVEdit p = d.PosAt(0);
  // The reversed source range 6 to 2 still yields "12", and the target position ends after those 4
  // bytes.
  d.InsertDataRange(p, src, 6, 2);
  EXPECT_EQ(d.Text.substr(0, 2), u"12");
  EXPECT_EQ(p.Offset, 4);
}

// The length of the first text sets how much is cut at the position, then the second is put in;
// null skips that half. Swapping the two reverses an edit.
TEST(UnicodeStringData, ApplyEditAtUndoesAndRedoes) {
  TKVEditorDataUnicodeString d(u"abcdef");
  TKVEditorDataUnicodeString removed(u"cd"), inserted(u"XYZ");
  PosKVEdit p = d.PosAt(4);
  d.ApplyEditAt(p, &removed, &inserted);
  EXPECT_EQ(d.Text, u"abXYZef");
  p = d.PosAt(4);
  d.ApplyEditAt(p, &inserted, nullptr);
  EXPECT_EQ(d.Text, u"abef");
  p = d.PosAt(4);
  d.ApplyEditAt(p, nullptr, &removed);
  EXPECT_EQ(d.Text, u"abcdef");
}

TEST(EditData, AReplayedChangeOutsideTheDataIsRefusedWhole) {
  // An undo step replayed over a text it no longer fits: a clear error, nothing moved.
  auto block = TKVEditorDataBuffered::CreateFromString(u"abcdef", 6);
  TKVEditorDataUnicodeString plain(u"abcdef");
  TKVEditorData* stores[] = {block.get(), &plain};
  for (TKVEditorData* d : stores) {
    TKVEditorDataUnicodeString removed(u"cdefgh"), inserted(u"XY");
    PosKVEdit beyond = d->PosAt(0);
    beyond.Offset = 20;
    EXPECT_THROW(d->ApplyEditAt(beyond, nullptr, &inserted), EKVEditorDataError);
    PosKVEdit inside = d->PosAt(0);
    inside.Offset = 4;
    // The removed text is 12 bytes, so from offset 4 it would reach 16 in 12 bytes of data. The
    // range is refused before either half is applied, leaving the text intact.
    EXPECT_THROW(d->ApplyEditAt(inside, &removed, &inserted), EKVEditorDataError);
    EXPECT_EQ(d->GetAllText(), u"abcdef");
  }
}

TEST(UnicodeStringData, BytesComparisonsAndStreams) {
  TKVEditorDataUnicodeString d(u"abab\u20AC");
  EXPECT_EQ(d.GetBytes(8, 10), (TBytes{0xAC, 0x20}));
  EXPECT_TRUE(d.RangesEqual(d.PosAt(0), 4, d.PosAt(4), 8));
  EXPECT_FALSE(d.RangesEqual(d.PosAt(0), 4, d.PosAt(6), 8));  // range 2 too short
  EXPECT_FALSE(d.RangesEqual(d.PosAt(0), 4, d.PosAt(2), 6));
  TKVEditorDataUnicodeString same(u"abab\u20AC"), other(u"abab");
  EXPECT_TRUE(d.SameData(same));
  EXPECT_FALSE(d.SameData(other));
  TMemoryStream s;
  d.WriteRangeToStream(s, d.PosAt(2), 4);
  d.WriteToStream(s);
  // The range from 2 to 4 adds one character and the whole buffer adds 10 bytes. The explicit
  // length 12 is needed because the literal contains zero bytes.
  EXPECT_EQ(s.DataString(), std::string("b\0a\0b\0a\0b\0\xAC\x20", 12));
  auto copy = d.CopyRange(10, 4);
  EXPECT_EQ(copy->GetAllText(), u"ab\u20AC");
}

TEST(UnicodeStringData, ClearStopsAndEmpties) {
  Fixture f(u"abc");
  f.data.Clear();
  EXPECT_EQ(f.data.Size, 0);
  EXPECT_EQ(f.data.Text, u"");
  EXPECT_EQ(f.listener.calls, (Calls{"TerminateThreads", "Loaded"}));
}

TEST(UnicodeStringData, NewFromStringAndRangeOrdering) {
  TKVEditorDataUnicodeString d;
  auto n = d.NewFromString(u"q");
  EXPECT_EQ(n->GetAllText(), u"q");
  RangePosKVEdit r;
  r.StartPos.Offset = 8;
  r.EndPos.Offset = 2;
  EXPECT_EQ(r.Ordered().StartPos.Offset, 2);
  EXPECT_EQ(r.Ordered().EndPos.Offset, 8);
  r.EndPos.Offset = 8;
  r.EndPos.BlockOffset = 1;  // equal offsets keep their order
  EXPECT_EQ(r.Ordered().EndPos.BlockOffset, 1);
}

}  // namespace
}  // namespace vtq
