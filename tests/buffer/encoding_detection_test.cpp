// Byte-order marks, encoding detection and the other operations of the byte
// stores, run on the contiguous store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/encoding_detection.h"
#include "buffer/unicode_string_data.h"
#include "recording_listener.h"

namespace vtq {
namespace {

using testing_support::RecordingListener;
using Calls = std::vector<std::string>;

// Taking a std::string lets the data hold zero bytes, provided the caller builds it with the s
// suffix or an explicit length; a plain literal would end at its first zero.
std::unique_ptr<TKVEditorDataBigBuffer> Store(const std::string& bytes, EncodingId e) {
  return TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), e);
}

// U+4E00 becomes 00 4E in little-endian order and 4E 00 in big-endian order.
std::string Utf16(const std::u16string& s, bool bigEndian) {
  std::string out;
  for (char16_t c : s) {
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST(DetectBOM, RecognisesAndDropsMarks) {
  struct Case {
    const char* Name;
    std::string Bytes;
    EncodingId Encoding;
    bool HasBOM;
    int32_t Size;
    std::u16string Text;
  };
  using namespace std::string_literals;
  // FF FE 00 00 must be read as the UTF-32 mark, although its first two bytes are also the UTF-16
  // one, so the longer mark has to win. A mark that is cut short is ordinary text: EF BB 41 keeps
  // its three bytes and gets the fallback encoding 10. In the odd-tail row five bytes less the
  // mark leave three, and a UTF-16 store keeps two of them.
  const std::vector<Case> cases = {
      {"utf16be", "\xFE\xFF\x00\x41"s, 7, true, 2, u"A"},
      {"utf32le empty", "\xFF\xFE\x00\x00"s, 4, true, 0, u""},
      {"utf16le", "\xFF\xFE\x41\x00"s, 6, true, 2, u"A"},
      {"utf32be", "\x00\x00\xFE\xFF\x00\x00\x00\x41"s, 5, true, 4, u"A"},
      {"utf8", "\xEF\xBB\xBF\x41"s, 1, true, 1, u"A"},
      {"one byte", "\xEF"s, 10, false, 1, u"\u00EF"},
      {"cut utf8 mark", "\xEF\xBB\x41"s, 10, false, 3, u"\u00EF\u00BB\u0041"},
      {"utf16le mark, odd tail dropped", "\xFF\xFE\x41\x00\x42"s, 6, true, 2, u"A"},
      {"no mark", "AB"s, 10, false, 2, u"AB"},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, 0);
    // Set beforehand so that the clearing can be seen: finding a mark resets Modified. For data
    // without a mark the flag is not checked.
    d->Modified = true;
    d->DetectBOM(10);
    EXPECT_EQ(d->Encoding, c.Encoding) << c.Name;
    EXPECT_EQ(d->HasBOM, c.HasBOM) << c.Name;
    EXPECT_EQ(d->Size, c.Size) << c.Name;
    EXPECT_EQ(d->GetAllText(), c.Text) << c.Name;
    // The unit width follows the encoding found: two bytes for 6 and 7, four for 4 and 5, one for
    // the others.
    EXPECT_EQ(d->MinCharBytes, c.Encoding == 6 || c.Encoding == 7 ? 2 : c.Encoding == 4 || c.Encoding == 5 ? 4 : 1)
        << c.Name;
    if (c.HasBOM) {
      EXPECT_FALSE(d->Modified) << c.Name;
    }
  }
}

// Binary, Unicode and Escapes switch the three kinds of detection on. Previous is the store's
// label beforehand, which stays when nothing is recognised. Answer is what DetectEncoding returns:
// true means binary data, and the label is then 0 in the rows below.
struct DetectCase {
  const char* Name;
  std::string Bytes;
  bool Binary, Unicode, Escapes;
  EncodingId Previous;
  bool Answer;
  EncodingId Encoding;
};

void RunDetectCases(const std::vector<DetectCase>& cases) {
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Previous);
    EXPECT_EQ(d->DetectEncoding(c.Binary, c.Unicode, c.Escapes), c.Answer) << c.Name;
    EXPECT_EQ(d->Encoding, c.Encoding) << c.Name;
  }
}

TEST(DetectEncoding, UnicodeAndBinary) {
  using namespace std::string_literals;
  // Zero bytes decide first. In A 0 B 0 C 0 they sit at offsets 1, 3 and 5, which means ASCII
  // letters in little-endian units; at 0, 2 and 4 they mean big-endian. Five bytes cannot be whole
  // units, so the same pattern with an odd size is binary if that was asked for and otherwise
  // keeps label 10. A store already labelled 6 keeps its label despite its zeros.
  RunDetectCases({
      {"utf16le by odd zeros", "A\0B\0C\0"s, false, true, false, 10, false, 6},
      {"utf16be by even zeros", "\0A\0B\0C"s, false, true, false, 10, false, 7},
      {"odd size keeps previous", "A\0B\0C"s, false, true, false, 10, false, 10},
      {"odd size with zeros is binary", "A\0B\0C"s, true, true, false, 10, true, 0},
      {"zeros at both parities", "\0\0AA"s, true, true, false, 10, true, 0},
      {"zeros at both parities without binary", "\0\0AA"s, false, true, false, 10, false, 10},
      {"utf8", "\xC3\xA9"s, false, true, false, 10, false, 1},
      {"utf8 lead before ASCII", "\xC3\x41"s, false, true, false, 10, false, 10},
      {"stray continuation", "\x80"s, false, true, false, 10, false, 10},
      {"utf8 cut at the end of the data", "ab\xE2\x82"s, false, true, false, 10, false, 10},
      {"plain ASCII", "hello"s, true, true, false, 10, false, 10},
      {"binary only: zero", "ab\0c"s, true, false, false, 10, true, 0},
      {"binary only: no zero", "ab\xFF"s, true, false, false, 10, false, 10},
      {"utf16 by its mark: nothing asked", "A\0\0\0"s, true, false, false, 6, false, 6},
      {"utf16 by its mark: zeros are not binary", "A\0\0\x01"s, true, true, false, 6, false, 6},
      // Valid UTF-8 throughout, and what only the loose reading of
      // sequences takes for UTF-8 (an overlong form, a lead above U+10FFFF).
      {"utf8 of every length", "a\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80."s, true, true, false, 10, false, 1},
      {"overlong form", "ab\xC0\xAF"s, true, true, false, 10, false, 1},
      {"lead above the last plane", "\xF7\xBF\xBF\xBF"s, true, true, false, 10, false, 1},
      {"valid utf8 then a stray continuation", "\xC3\xA9\xA9"s, true, true, false, 10, false, 10},
  });
}

// In little-endian order U+0100 is 00 01, which puts a zero at an even offset while the ASCII
// letters around it put theirs at odd ones. Parity alone would call such a text binary.
TEST(DetectEncoding, Utf16WithZeroLowBytesIsNotBinary) {
  // U+0100 and U+4E00 have a zero low byte: zeros at both parities.
  const std::u16string text = u"Hello \u0100 world, \u4E00 again and again";
  RunDetectCases({
      {"utf16le", Utf16(text, false), true, true, false, 10, false, 6},
      {"utf16be", Utf16(text, true), true, true, false, 10, false, 7},
      {"without binary detection", Utf16(text, false), false, true, false, 10, false, 6},
      // A NUL unit is not text: the same data with one added stays binary.
      {"with a NUL unit", Utf16(text + u'\0', false), true, true, false, 10, true, 0},
  });
}

TEST(DetectEncoding, Escapes) {
  // The larger count of references picks the target: two hexadecimal against one decimal give 141,
  // while a tie of one each gives 142. Backslash escapes alone give 140. Finding both families, or
  // a byte above ASCII such as E9, leaves the label at 10, and so do references without their
  // semicolon.
  RunDetectCases({
      {"both families", "caf\\u00E9 and caf&#233;", false, false, true, 10, false, 10},
      {"more hexadecimal", "&#x41;&#x41;&#65;", false, false, true, 10, false, 141},
      {"one of each reference", "&#x41;&#65;", false, false, true, 10, false, 142},
      {"backslash-u", "caf\\u00e9", false, false, true, 10, false, 140},
      {"unfinished reference", "&#65 and &#x41", false, false, true, 10, false, 10},
      {"escape after a high byte", "\xE9&#65;", false, false, true, 10, false, 10},
      {"escapes with unicode detection", "A&#65;", false, true, true, 10, false, 142},
      {"escapes with binary detection", "A&#x41;", true, false, true, 10, false, 141},
      {"empty hexadecimal reference", "&#x;", false, false, true, 10, false, 141},
  });
}

// The window spans offsets 0 to 65535, so the lead E2 is its last byte and both continuation bytes
// lie outside. Since the data goes on, the open sequence is no error, and the complete letter at
// offset 100 supplies the byte above ASCII that UTF-8 needs.
TEST(DetectEncoding, WindowCutsAUtf8Sequence) {
  std::string bytes(100000, 'a');
  bytes[100] = '\xC3';
  bytes[101] = '\xA9';
  bytes[65535] = '\xE2';  // a three-byte lead cut by the 64 KiB window
  bytes[65536] = '\x82';
  bytes[65537] = '\xAC';
  RunDetectCases({{"cut by the window", bytes, false, true, false, 10, false, 1}});
  bytes[70000] = '\0';  // beyond the window: not looked at
  RunDetectCases({{"zero beyond the window", bytes, true, true, false, 10, false, 1}});
}

// A window without zero bytes is read as UTF-8 by the lead and continuation
// structure alone (overlong forms and surrogates pass): UTF-8 when it has a
// byte above ASCII, nothing open at its end unless the data goes on, and no
// byte out of place; otherwise the encoding stays.
bool LooselyUtf8(const std::string& Window, int32_t Size) {
  int pending = 0;
  bool nonAscii = false;
  for (const char ch : Window) {
    const auto b = static_cast<uint8_t>(ch);
    if (pending > 0) {
      // While a sequence is open, a byte must have the form 10xxxxxx; an ASCII byte or a new lead
      // here means that a continuation byte is missing.
      if ((b & 0xC0) != 0x80) return false;
      --pending;
    } else if (b >= 0x80) {
      nonAscii = true;
      // Leads C0 to DF ask for one more byte, E0 to EF for two and F0 to F7 for three. What
      // remains, 80 to BF and F8 to FF, cannot start a sequence. The coded value is not looked at,
      // which is why C0 80 passes.
      if ((b & 0xE0) == 0xC0) pending = 1;
      else if ((b & 0xF0) == 0xE0) pending = 2;
      else if ((b & 0xF8) == 0xF0) pending = 3;
      else return false;
    }
  }
  // A window of 7 bytes ending in E2 82 still waits for one byte: that passes when the whole data
  // has 100 bytes and fails when it has 7.
  return nonAscii && (pending == 0 || int32_t(Window.size()) < Size);
}

// Checks GuessEncoding first on chosen windows and then on 3000 random ones, where LooselyUtf8
// gives the expected answer. Both binary and Unicode detection are on, so each window also shows
// that data without zero bytes is not called binary.
TEST(GuessEncoding, ZeroFreeWindowsReadByTheirStructure) {
  struct Case {
    const char* Name;
    std::string Bytes;
    int32_t Size;  // of the whole data; the window is all of Bytes
    bool Utf8;
  };
  const std::vector<Case> cases = {
      {"ASCII only", "plain words", 11, false},
      {"well-formed", "caf\xC3\xA9 na\xC3\xAFve", 12, true},
      {"stray continuation after a well-formed start", "caf\xC3\xA9 \xA9", 8, false},
      {"code page letter after ASCII", "caf\xE9 and more", 13, false},
      {"overlong form after ASCII", "abc\xC0\x80 def", 9, true},
      {"surrogate after a well-formed character", "\xC3\xA9\xED\xA0\x80", 5, true},
      {"lead cut at the end of the data", "caf\xC3\xA9\xE2\x82", 7, false},
      {"lead cut where the data goes on", "caf\xC3\xA9\xE2\x82", 100, true},
      {"bad byte past a long well-formed run", std::string(40, 'a') + "\xC3\xA9" + std::string(40, 'b') + "\xFF",
       83, false},
  };
  for (const Case& c : cases) {
    const auto* w = reinterpret_cast<const uint8_t*>(c.Bytes.data());
    const TEncodingGuess g = GuessEncoding(w, int32_t(c.Bytes.size()), c.Size, true, true, false);
    EXPECT_FALSE(g.Binary) << c.Name;
    EXPECT_EQ(!g.KeepPrevious && g.Encoding == encUtf8, c.Utf8) << c.Name;
    // The model is held to the same table, so that the random rounds below compare against
    // something already checked.
    EXPECT_EQ(LooselyUtf8(c.Bytes, c.Size), c.Utf8) << c.Name;
  }
  // Random windows of ASCII, well-formed characters, overlong forms,
  // surrogates, stray and missing continuation bytes and code page letters.
  const char* pieces[] = {"a", "word ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\x80", "\xED\xA0\x80",
                          "\x80", "\xE9", "\xE2\x82", "\xF8", "\xC3"};
  // A fixed seed gives the same windows on each run, so the round number printed with a failure is
  // enough to find its window again.
  uint32_t seed = 12345;
  // The comma operator advances the seed first and then returns its bits 16 to 30, a number from 0
  // to 32767.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int round = 0; round < 3000; ++round) {
    std::string window;
    const int count = 1 + int(next() % 30);
    for (int k = 0; k < count; ++k) {
      const uint32_t r = next() % 100;
      // About seven draws in ten take one of the first three pieces, two ASCII ones and a
      // well-formed letter; the others pick from the remaining nine, indexes 3 to 11. With more
      // bad pieces hardly any window would still be UTF-8, and one answer would go nearly
      // untested.
      window += pieces[r < 70 ? r % 3 : 3 + r % 9];
    }
    // Half of the rounds claim ten more bytes after the window, so that a sequence left open at
    // the end meets both verdicts.
    const int32_t size = int32_t(window.size()) + (next() % 2 ? 0 : 10);
    const auto* w = reinterpret_cast<const uint8_t*>(window.data());
    const TEncodingGuess g = GuessEncoding(w, int32_t(window.size()), size, true, true, false);
    ASSERT_EQ(!g.KeepPrevious && g.Encoding == encUtf8, LooselyUtf8(window, size)) << round;
    ASSERT_FALSE(g.Binary) << round;
  }
}

TEST(SetEncoding, ReinterpretsAndTellsTheListener) {
  // The explicit length 5 keeps the zero bytes, at which the literal would otherwise end.
  auto d = Store(std::string("A\0B\0C", 5), 10);
  RecordingListener listener;
  d->Listener = &listener;
  d->SetEncoding(6);
  EXPECT_EQ(listener.calls, (Calls{"TerminateThreads", "Loaded"}));
  EXPECT_EQ(d->Size, 4);  // the partial unit is dropped
  EXPECT_EQ(d->GetAllText(), u"AB");
  // Cleared so that the next check sees new calls alone: setting the encoding the store already
  // has must not disturb the listener.
  listener.calls.clear();
  d->SetEncoding(6);
  EXPECT_TRUE(listener.calls.empty());
  // Detection passes through encoding 0 and back, telling the listener each time.
  EXPECT_FALSE(d->DetectEncoding(false, true, false));
  EXPECT_EQ(d->Encoding, 6);
  EXPECT_EQ(listener.calls, (Calls{"TerminateThreads", "Loaded", "TerminateThreads", "Loaded"}));
}

// The mark goes out first and the stored bytes follow unchanged, even the single byte labelled as
// UTF-16. Afterwards HasBOM tells whether a mark was asked for and the encoding is a Unicode one,
// so windows-1252 ends with false although a mark was requested.
TEST(WriteToStreamWithBOM, WritesTheMarkOfUnicodeEncodingsOnly) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    bool WithBOM;
    std::string Written;
    bool HasBOM;
  };
  using namespace std::string_literals;
  const std::vector<Case> cases = {
      {"utf8", 1, true, "\xEF\xBB\xBF" "A"s, true},
      {"utf8 without", 1, false, "A"s, false},
      {"utf16be", 7, true, "\xFE\xFF" "A"s, true},
      {"decimal references", 142, true, "&#65279;A"s, true},
      {"html entities: no mark, yet the flag", 143, true, "A"s, true},
      {"windows-1252", 10, true, "A"s, false},
  };
  for (const auto& c : cases) {
    auto d = Store("A", c.Encoding);
    // Starts from the opposite of the expected value, so a call that left the flag alone would
    // fail.
    d->HasBOM = !c.HasBOM;
    TMemoryStream out;
    d->WriteToStreamWithBOM(out, c.WithBOM);
    EXPECT_EQ(out.DataString(), c.Written) << c.Name;
    EXPECT_EQ(d->HasBOM, c.HasBOM) << c.Name;
  }
}

TEST(ByteStores, ForgetBOMKeepsModified) {
  auto d = Store("\xEF\xBB\xBF" "A", 0);
  d->DetectBOM(10);
  ASSERT_TRUE(d->HasBOM);
  // Set after DetectBOM, because finding the mark clears it.
  d->Modified = true;
  d->ForgetBOM(false);
  EXPECT_FALSE(d->HasBOM);
  EXPECT_TRUE(d->Modified);
}

TEST(ByteStores, FitsInCDATA) {
  struct Case {
    const char* Name;
    std::string Bytes;
    EncodingId Encoding;
    bool Fits;
  };
  // The bytes ]]> would end a CDATA section early, so they must not occur as an unbroken run;
  // a]]b> has another byte between them and passes. Empty data and the two rows in other encodings
  // are refused whatever they contain.
  const std::vector<Case> cases = {
      {"empty utf8", "", 1, false},
      {"plain utf8", "a]]b>", 1, true},
      {"closing sequence", "a]]>b", 1, false},
      {"closing sequence at the end", "\xC3\xA9]]>", 1, false},
      {"utf16 whatever it holds", "a\0b\0", 6, false},
      {"windows-1252", "ab", 10, false},
  };
  for (const auto& c : cases) EXPECT_EQ(Store(c.Bytes, c.Encoding)->FitsInCDATA(), c.Fits) << c.Name;
}

TEST(ByteStores, FindBytesNoCaseInRange) {
  auto d = Store("xxabcxx", 10);
  int32_t start = -1, end = -1;
  EXPECT_TRUE(d->FindBytesNoCaseInRange("ABC", 0, 7, start, end));
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 5);
  // A range given from 7 down to 0 searches backwards, and the results come in the same direction.
  EXPECT_TRUE(d->FindBytesNoCaseInRange("ABC", 7, 0, start, end));
  EXPECT_EQ(start, 5);  // backwards: the far end of the match first
  EXPECT_EQ(end, 2);
  EXPECT_FALSE(d->FindBytesNoCaseInRange("ABD", 0, 7, start, end));
}

// On a read-only store these edits return without an error and leave no trace: the cursor stays at
// 1, Modified stays false and the listener hears nothing. A caller that needs to know must look at
// ReadOnly itself.
TEST(ReadOnlyStores, EditsDoNothing) {
  auto d = Store("abc", 10);
  RecordingListener listener;
  d->Listener = &listener;
  TKVEditorDataUnicodeString source(u"xyz");
  PosKVEdit p = d->PosAt(1);
  d->InsertStringAt(p, u"q");
  d->InsertDataAt(p, source);
  d->InsertDataCopyAt(p, source);
  d->InsertDataRangeAt(p, source, source.PosAt(0), 2);
  d->InsertDataOwnedAt(p, std::make_unique<TKVEditorDataUnicodeString>(u"owned"));
  d->InsertSubStringAt(p, u"abc", 1, 3);
  d->InsertBytesAt(p, TBytes{1, 2}, 0, 2);
  d->DeleteAt(p, 3);
  d->AppendString(u"tail");
  EXPECT_EQ(p.Offset, 1);
  EXPECT_EQ(d->Size, 3);
  EXPECT_FALSE(d->Modified);
  EXPECT_TRUE(d->ReadOnly);
  EXPECT_TRUE(listener.calls.empty());
  EXPECT_EQ(d->GetAllText(), u"abc");
  // Replacing is the exception: it throws instead of being ignored, and the text is still
  // unchanged afterwards.
  EXPECT_THROW(d->ReplaceStringAt(p, 2, u"z"), EKVEditorDataError);
  EXPECT_EQ(d->GetAllText(), u"abc");
}

// A byte store answers NewFromString with an editable block store holding the
// text in the store's own encoding.
TEST(ByteStores, NewFromStringGivesAnEditableStoreOfTheSameEncoding) {
  auto d = Store("abc", 10);
  auto n = d->NewFromString(u"x\u00e9");
  // A null result fails this cast too, so the assertion also guards the dereferences below.
  ASSERT_NE(dynamic_cast<TKVEditorDataBuffered*>(n.get()), nullptr);
  EXPECT_EQ(n->Encoding, d->Encoding);
  EXPECT_EQ(n->GetAllText(), u"x\u00e9");
}

TEST(EscapeScanner, CountsEachForm) {
  struct Case {
    const char* Text;
    int32_t Hex, Decimal;
    bool BackslashU;
  };
  // The columns are hexadecimal count, decimal count and whether a backslash escape was seen. A
  // reference counts once its semicolon arrives, so &#65x; counts as nothing, while &#x; counts as
  // hexadecimal without any digit. A doubled introducer hides what follows: neither && nor a
  // double backslash starts an escape with its second character.
  const std::vector<Case> cases = {
      {"&#x1F600;", 1, 0, false},  {"&#128512;", 0, 1, false}, {"\\U00e9", 0, 0, true},
      {"\\u00e", 0, 0, false},     {"&&#65;", 0, 0, false},     {"&#65x;", 0, 0, false},
      {"&#X41;&#x;", 2, 0, false}, {"\\\\u0041", 0, 0, false},  {"&#;", 0, 0, false},
  };
  for (const auto& c : cases) {
    TEscapeScanner s;
    // The scanner gets one byte at a time and keeps its place in a half-read escape between calls.
    for (const char* p = c.Text; *p; ++p) s.Feed(static_cast<uint8_t>(*p));
    EXPECT_EQ(s.HexReferences, c.Hex) << c.Text;
    EXPECT_EQ(s.DecimalReferences, c.Decimal) << c.Text;
    EXPECT_EQ(s.BackslashU, c.BackslashU) << c.Text;
  }
}

}  // namespace
}  // namespace vtq
