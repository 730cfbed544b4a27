/*
 * Keeps a text as one UTF-8 string and lets general code walk it by character, with byte offsets
 * as positions. NextChar holds the only decoder; PrevChar finds the start of the character before
 * and decodes through it, and the skipping and one-byte readers are built on these two, so both
 * directions agree. The class keeps no position of its own: each call moves the one it is given.
 * Calls that would edit the data end in Fail, while the comparisons answer false and the writers
 * do nothing.
 */
#pragma once
// A minimal read-only UTF-8 store for tests of the general buffer operations
// over a variable-width encoding: characters of the Basic Multilingual Plane,
// one to three bytes each.
#include <string>

#include "buffer/edit_data.h"
#include "platform/utf.h"

namespace vtq::testing_support {

class Utf8Data : public TKVEditorData {
 public:
  // Size counts bytes, not characters: "é" alone gives 2.
  explicit Utf8Data(const std::u16string& text) : bytes_(Utf16ToUtf8(text)) {
    Encoding = 1;
    Size = static_cast<int32_t>(bytes_.size());
    SetupEncoding();
  }
  // Called while bytes_ and the overrides below still exist; once a base destructor runs, both are
  // gone.
  ~Utf8Data() override { StopThreads(); }

  std::unique_ptr<TKVEditorData> NewFromString(const std::u16string& S) override {
    return std::make_unique<Utf8Data>(S);
  }
  // Reading uses nothing but c.Offset, so there is no further place to look up.
  void LocatePos(PosKVEdit&) override {}
  void RelocatePos(PosKVEdit&) override {}
  // At the end this returns 0 and sets the offset to Size. A U+0000 in the text also returns 0 but
  // moves on by one, so loops should test the offset.
  char16_t NextChar(PosKVEdit& c) override {
    if (c.Offset >= Size) {
      c.Offset = Size;
      return 0;
    }
    const uint8_t b = Byte(c.Offset);
    if (b < 0x80) {
      c.Offset += 1;
      return b;
    }
    if (b < 0xE0) {
      // For "é" (C3 A9) this is 0x03 << 6 | 0x29, which is 0xE9.
      const char16_t ch = static_cast<char16_t>(((b & 0x1F) << 6) | (Byte(c.Offset + 1) & 0x3F));
      c.Offset += 2;
      return ch;
    }
    // Every lead byte from 0xE0 up is taken as a three-byte form, so the text must stay within the
    // Basic Multilingual Plane.
    const char16_t ch =
        static_cast<char16_t>(((b & 0x0F) << 12) | ((Byte(c.Offset + 1) & 0x3F) << 6) | (Byte(c.Offset + 2) & 0x3F));
    c.Offset += 3;
    return ch;
  }
  char16_t PrevChar(PosKVEdit& c) override {
    if (c.Offset <= 0) {
      c.Offset = 0;
      return 0;
    }
    // Goes back over continuation bytes (10xxxxxx) to the lead byte: from offset 3 after E4 B8 AD
    // through 2 and 1 to 0.
    int32_t start = c.Offset - 1;
    while (start > 0 && (Byte(start) & 0xC0) == 0x80) --start;
    // Decoding moves its position forward, so it works on a copy and c ends at the start of the
    // character.
    PosKVEdit p;
    p.Offset = start;
    const char16_t ch = NextChar(p);
    c.Offset = start;
    return ch;
  }
  void SkipChars(PosKVEdit& c, int32_t n) override {
    while (n-- > 0 && c.Offset < Size) NextChar(c);
  }
  void BackChars(PosKVEdit& c, int32_t n) override {
    while (n-- > 0 && c.Offset > 0) PrevChar(c);
  }
  // The position moves and b gets the low byte even when the result is false.
  bool NextAnsiChar(PosKVEdit& c, uint8_t& b) override {
    const char16_t ch = NextChar(c);
    b = static_cast<uint8_t>(ch);
    return ch < 256;
  }
  bool PrevAnsiChar(PosKVEdit& c, uint8_t& b) override {
    const char16_t ch = PrevChar(c);
    b = static_cast<uint8_t>(ch);
    return ch < 256;
  }
  void AlignPos(PosKVEdit&, bool) override {}
  void DeleteAt(PosKVEdit&, int32_t) override { Fail(u"DeleteAt"); }
  void InsertDataAt(PosKVEdit&, TKVEditorData&) override { Fail(u"InsertDataAt"); }
  void InsertDataCopyAt(PosKVEdit&, TKVEditorData&) override { Fail(u"InsertDataCopyAt"); }
  void InsertDataRangeAt(PosKVEdit&, TKVEditorData&, const PosKVEdit&, int32_t) override { Fail(u"InsertDataRangeAt"); }
  void InsertDataOwnedAt(PosKVEdit&, std::unique_ptr<TKVEditorData>) override { Fail(u"InsertDataOwnedAt"); }
  void InsertStringAt(PosKVEdit&, const std::u16string&) override { Fail(u"InsertStringAt"); }
  void InsertSubStringAt(PosKVEdit&, const std::u16string&, int32_t, int32_t) override { Fail(u"InsertSubStringAt"); }
  void InsertBytesAt(PosKVEdit&, const TBytes&, int32_t, int32_t) override { Fail(u"InsertBytesAt"); }
  void ReplaceDataAt(PosKVEdit&, int32_t, TKVEditorData&) override { Fail(u"ReplaceDataAt"); }
  void ReplaceDataCopyAt(PosKVEdit&, int32_t, TKVEditorData&) override { Fail(u"ReplaceDataCopyAt"); }
  void ReplaceDataOwnedAt(PosKVEdit&, int32_t, std::unique_ptr<TKVEditorData>) override { Fail(u"ReplaceDataOwnedAt"); }
  void ReplaceStringAt(PosKVEdit&, int32_t, const std::u16string&) override { Fail(u"ReplaceStringAt"); }
  void ReplaceSubStringAt(PosKVEdit&, int32_t, const std::u16string&, int32_t, int32_t) override {
    Fail(u"ReplaceSubStringAt");
  }
  void ReplaceBytesAt(PosKVEdit&, int32_t, const TBytes&, int32_t, int32_t) override { Fail(u"ReplaceBytesAt"); }
  std::unique_ptr<TKVEditorData> CopyRangeAt(const PosKVEdit& c, int32_t stop) override {
    return std::make_unique<Utf8Data>(ReadText(c, stop));
  }
  // Both ends are byte offsets, stop not included, and neither is checked against Size.
  TBytes ReadBytes(const PosKVEdit& c, int32_t stop) override {
    return TBytes(bytes_.begin() + c.Offset, bytes_.begin() + stop);
  }
  bool RangesEqual(const PosKVEdit&, int32_t, const PosKVEdit&, int32_t) override { return false; }
  bool SameData(TKVEditorData&) override { return false; }
  void WriteToStream(TStream&) override {}
  void WriteRangeToStream(TStream&, const PosKVEdit&, int32_t) override {}
  TGlobalMemoryHandle GetGlobalMemory(uint8_t, uint8_t, uint8_t) override { return nullptr; }

 private:
  // Past the end this gives 0, so looking ahead never leaves the string; i must not be negative.
  uint8_t Byte(int32_t i) const { return i < Size ? static_cast<uint8_t>(bytes_[static_cast<size_t>(i)]) : 0; }
  [[noreturn]] static void Fail(const char16_t* op) { NotImplemented(u"Utf8Data", op); }
  std::string bytes_;
};

}  // namespace vtq::testing_support
