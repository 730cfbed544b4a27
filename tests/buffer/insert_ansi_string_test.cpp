#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "recording_listener.h"

namespace vtq {
namespace {

// A byte string of any encoding is converted into the target's encoding.
TEST(InsertAnsiString, ConvertsIntoTheTargetEncoding) {
  struct Case {
    const char* bytes;
    EncodingId from;
    std::u16string expected;
  } cases[] = {
      {"a", 10, u"abc"},                  // Windows-1252 into "bc" at 0
      {"\xE9", 10, u"\u00e9bc"},          // é in Windows-1252
      {"\xC3\xA9", 1, u"\u00e9bc"},       // é in UTF-8
      {"", 10, u"bc"},
  };
  for (const auto& c : cases) {
    TKVEditorDataUnicodeString d(u"bc");
    d.InsertAnsiString(0, c.bytes, c.from);
    EXPECT_EQ(d.Text, c.expected) << c.bytes;
  }
  // Into a UTF-8 block store, appended at the end.
  auto b = TKVEditorDataBuffered::CreateFromString(u"x", 1);
  b->AppendAnsiString("\xE9", 10);
  EXPECT_EQ(b->GetAllText(), u"x\u00e9");
  EXPECT_EQ(b->Size, 3);
}

// The wrapper goes to a listener that keeps inserted data; the cursor moves past
// the insertion.
TEST(InsertAnsiString, ListenerMayKeepTheWrapper) {
  TKVEditorDataUnicodeString d(u"ac");
  testing_support::RecordingListener listener;
  listener.keepInserted = true;
  d.Listener = &listener;
  PosKVEdit p = d.PosAt(2);
  d.InsertAnsiStringAt(p, "b", 10);
  EXPECT_EQ(d.Text, u"abc");
  EXPECT_EQ(p.Offset, 4);
  EXPECT_EQ(listener.kept.size(), 1u);
  d.Listener = nullptr;
}

}  // namespace
}  // namespace vtq
