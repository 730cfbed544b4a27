/*
 * Reads XML by pulling one tag, attribute or run of text at a time from an editor data buffer,
 * decoding characters as it goes. The declaration parser settles the buffer's encoding first;
 * after it a caller alternates NextElement, NextAttribute and one of the content readers. These
 * share the cursor Position and leave their results in Name, Prefix and Value, which later calls
 * overwrite. InStartTag says that attributes may still follow; HasContent, settled once the start
 * tag is finished, says whether an end tag is to come. Malformed markup is thrown as EKVXMLReader.
 * Dates and data formats are converted by free functions that need no reader.
 */
#include "data/xml_reader.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <vector>

#include "buffer/binary_store.h"
#include "buffer/messages.h"
#include "buffer/stream_reader.h"
#include "data/messages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "text/charset_names.h"
#include "text/encodings.h"
#include "text/unicode.h"

namespace vtq {
namespace {

constexpr int32_t kTextBufferStart = 65536;

bool IsSpace(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }
bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsNameStart(char16_t c) { return IsAsciiLetter(c) || c == u'_'; }
// Names are limited to ASCII here, so an accented letter ends a name. The colon is left out
// because ReadName treats it as the end of the prefix.
bool IsNameChar(char16_t c) { return IsNameStart(c) || IsDigit(c) || c == u'-' || c == u'.'; }
int HexValue(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

// Minutes to add to UTC to get local time. g_zone_known is set after the offset is stored, so a
// thread that sees it true also sees the offset.
std::atomic<int32_t> g_zone_offset{0};
std::atomic<bool> g_zone_known{false};

// Reads characters of a buffer for the declaration parser; every read past
// the end answers 0 and sets Ended.
struct TDeclarationScanner {
  TKVEditorData& Data;
  PosKVEdit& Cursor;
  // Tells a 0 answered past the end from a 0 character in the data; once set it stays set.
  bool Ended = false;
  char16_t Next() {
    if (Cursor.Offset >= Data.Size) {
      Ended = true;
      return 0;
    }
    return Data.NextChar(Cursor);
  }
  bool Match(std::u16string_view S) {
    for (char16_t c : S)
      if (Next() != c || Ended) return false;
    return true;
  }
  // Bytes of the smallest character, at least 1. Left counts bytes too, so a limit in characters
  // has to be multiplied by Width before the two are compared.
  int32_t Width() const { return std::max<int32_t>(Data.MinCharBytes, 1); }
  int32_t Left() const { return Data.Size - Cursor.Offset; }
};

// The encoding implied by the first bytes of UTF-8 data, 0 when they are
// none of the known forms of "<?".
EncodingId EncodingFromLeadingBytes(const TBytes& b) {
  // True when the data begins with the bytes p; data shorter than p does not match. The position
  // of the zero bytes tells width and byte order: 3C 00 3F 00 is "<?" in two-byte units, low byte
  // first.
  const auto is = [&](std::initializer_list<uint8_t> p) {
    return b.size() >= p.size() && std::equal(p.begin(), p.end(), b.begin());
  };
  if (is({0x00, 0x00, 0x00, 0x3C})) return 5;
  if (is({0x00, 0x3C})) return 7;
  if (is({0x3C, 0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00})) return 4;
  if (is({0x3C, 0x00, 0x3F, 0x00})) return 6;
  if (is({0x4C, 0x6F})) return 50;
  if (is({0x3C, 0x3F})) return 1;
  return 0;
}

// Reads Count digits from index First. A field that is cut off or holds a non-digit answers 0
// rather than failing, so a caller that must tell this from a real zero asks FixedNumberValid.
int FixedNumber(std::u16string_view Text, size_t First, size_t Count) {
  if (First + Count > Text.size()) return 0;
  int n = 0;
  for (size_t i = First; i < First + Count; ++i) {
    if (!IsDigit(Text[i])) return 0;
    n = n * 10 + (Text[i] - u'0');
  }
  return n;
}

bool FixedNumberValid(std::u16string_view Text, size_t First, size_t Count) {
  if (First + Count > Text.size()) return false;
  for (size_t i = First; i < First + Count; ++i)
    if (!IsDigit(Text[i])) return false;
  return true;
}

// Being noreturn, it may stand as the last statement of a function that answers a value, as in
// DataFormatFromXML.
[[noreturn]] void InvalidTypedValue(std::u16string_view Text, const char16_t* Type) {
  throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {std::u16string(Text), Type}));
}

}  // namespace

// --- Time zone ---

int32_t LocalTimeZoneOffset() { return g_zone_offset.load(); }

// When the clock or the conversion fails, g_zone_known stays false, so the next reader constructed
// tries again. tm_gmtoff is in seconds east of UTC: 19800 is stored as 330 minutes.
void InitLocalTimeZoneOffset() {
  tzset();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || !localtime_r(&now, &local)) return;
  g_zone_offset.store(static_cast<int32_t>(local.tm_gmtoff / 60));
  g_zone_known.store(true);
}

// --- Declaration ---

bool ParseXMLDeclaration(TKVEditorData& Data, PosKVEdit& Cursor, bool StopAfterEncoding, int32_t* Version) {
  auto* binary = dynamic_cast<TKVEditorDataBinary*>(&Data);
  if (Data.MinCharBytes == 0) Data.SetupEncoding();
  TDeclarationScanner s{Data, Cursor};
  // The scan starts at the head of the data whatever Cursor held, and moves Cursor along. After a
  // false answer Cursor stays where the scan stopped; a caller that wants to read on has to set it
  // again.
  Cursor = Data.PosAt(0);
  if (Data.Size < 8 * s.Width()) return false;
  EncodingId found = Data.Encoding;
  // Only data still marked as encoding 1 is judged by its first bytes; data with another encoding
  // keeps it.
  if (Data.Encoding == 1 && binary) {
    found = EncodingFromLeadingBytes(Data.ReadBytes(Cursor, std::min<int32_t>(Data.Size, 8)));
    if (found == 0) return false;
    if (found != 1) {
      binary->SetEncoding(found);
      // The new encoding may have wider characters, so the minimum of 8 characters is checked
      // again with the new Width.
      if (Data.Size < 8 * s.Width()) return false;
    }
  }
  Cursor = Data.PosAt(0);
  if (!s.Match(u"<?xml")) {
    if (found == 50) binary->SetEncoding(1);
    return false;
  }
  // Each round handles one character: white space, the closing "?>", or the first letter of a
  // pseudo-attribute. That letter is already consumed, which is why the matches below begin at
  // "ncoding=" and "ersion=".
  for (;;) {
    char16_t c = s.Next();
    if (s.Ended) return false;
    if (IsSpace(c)) continue;
    if (c == u'?') return s.Next() == u'>';
    if (c == u'e') {
      if (s.Left() <= 8 * s.Width()) return false;
      if (!s.Match(u"ncoding=")) return false;
      const char16_t quote = s.Next();
      if (quote != u'"' && quote != u'\'') return false;
      std::u16string name;
      for (;;) {
        c = s.Next();
        if (s.Ended) return false;
        if (c == quote) break;
        // Hyphens and underscores are dropped and letters lowered, so "ISO-8859-1" is looked up as
        // "iso88591".
        if (c == u'_' || c == u'-') continue;
        name.push_back(UnicodeLowerTable()[c]);
      }
      EncodingId declared = 0;
      // A name known to CharsetToEncoding switches the buffer at once, and the rest of the
      // declaration is read in that encoding. A name known only to UnicodeCharsetToEncoding leaves
      // the buffer with the encoding found so far.
      if (CharsetToEncoding(name, declared)) {
        if (binary) binary->SetEncoding(declared);
      } else if (!UnicodeCharsetToEncoding(name, declared)) {
        throw EKVXMLReader(Format(msg::kXmlUnsupportedCodePage, {name}));
      }
      // Cursor then stands just after the closing quote of the encoding, not after "?>".
      if (StopAfterEncoding) return true;
      continue;
    }
    // Without a Version to fill, "version" goes through the general skipping further down like
    // "standalone" does.
    if (c == u'v' && Version) {
      if (s.Left() <= 13 * s.Width()) return false;
      if (!s.Match(u"ersion=")) return false;
      const char16_t quote = s.Next();
      const char16_t major = s.Next();
      const char16_t dot = s.Next();
      const char16_t minor = s.Next();
      if ((quote != u'"' && quote != u'\'') || !IsDigit(major) || dot != u'.' || !IsDigit(minor) ||
          s.Next() != quote || s.Ended)
        return false;
      *Version = (major - u'0') * 10 + (minor - u'0');
      continue;
    }
    // Any other pseudo-attribute is passed over: lower-case letters, "=", then a quoted value up
    // to the same kind of quote.
    if (c < u'a' || c > u'z') return false;
    do {
      c = s.Next();
    } while (c >= u'a' && c <= u'z');
    if (c != u'=') return false;
    const char16_t quote = s.Next();
    if (quote != u'"' && quote != u'\'') return false;
    do {
      c = s.Next();
      if (s.Ended) return false;
    } while (c != quote);
  }
}

// The comparison is exact, including case. An empty identifier is refused before the search, so it
// can't match an entry of the table.
EncodingId DataFormatFromXML(std::u16string_view Identifier) {
  if (!Identifier.empty())
    for (int id = 0; id < kEncodingIdCount; ++id)
      if (EncodingIdentifiers[id] == Identifier) return static_cast<EncodingId>(id);
  InvalidTypedValue(Identifier, u"DataFormat");
}

// --- Dates ---

TDateTime XSDToDate(std::u16string_view Text) {
  // The fields are taken by position from yyyy-mm-dd, and the separators are not looked at. A
  // field that can't be read arrives as 0, and TryEncodeDate decides whether the result is a date.
  TDateTime d;
  if (!TryEncodeDate(FixedNumber(Text, 0, 4), FixedNumber(Text, 5, 2), FixedNumber(Text, 8, 2), d))
    InvalidTypedValue(Text, u"xsd:date");
  return d;
}

TDateTime XSDToDateTime(std::u16string_view Text, bool ConvertZone) {
  TDateTime d;
  // Time fields that are absent count as 0, so "2024-01-31" alone reads as midnight of that day.
  if (!TryEncodeDateTime(FixedNumber(Text, 0, 4), FixedNumber(Text, 5, 2), FixedNumber(Text, 8, 2),
                         FixedNumber(Text, 11, 2), FixedNumber(Text, 14, 2), FixedNumber(Text, 17, 2), 0, d))
    InvalidTypedValue(Text, u"xsd:dateTime");
  // 25 characters is the length with a numeric zone, as in 2024-01-31T12:00:00+02:00: the sign at
  // 19, hours at 20, minutes at 23. A text of another length is not shifted.
  if (ConvertZone && Text.size() == 25 && FixedNumberValid(Text, 20, 2) && FixedNumberValid(Text, 23, 2)) {
    const int64_t zone = FixedNumber(Text, 20, 2) * 60 + FixedNumber(Text, 23, 2);
    const int64_t local = LocalTimeZoneOffset();
    // Moves the written time to UTC and on to local time in one step. With a local offset of 60,
    // 12:00+02:00 moves by 60 - 120 = -60 minutes to 11:00, and 12:00-05:00 by 300 + 60 = 360
    // minutes to 18:00.
    d = IncMinute(d, Text[19] == u'-' ? zone + local : local - zone);
  }
  return d;
}

// --- Reader ---

TKVXMLReader::TKVXMLReader(TStream& Stream, bool Base64Data_, bool UseStreamWindow) : Base64Data(Base64Data_) {
  if (!g_zone_known.load()) InitLocalTimeZoneOffset();
  const int64_t start = Stream.Position();
  const int64_t size = std::max<int64_t>(Stream.Size() - start, 0);
  // Positions in the data are 32-bit, so the end of the range has to fit, not just its length.
  if (start + size > INT32_MAX) throw EKVXMLReader(msg::kDataTooLarge);
  if (UseStreamWindow)
    owned_ = std::make_unique<TKVEditorDataStreamReader>(&Stream, false, static_cast<int32_t>(start),
                                                         static_cast<int32_t>(size), 1);
  else
    owned_ = TKVEditorDataBigBuffer::CreateFromStream(Stream, static_cast<int32_t>(size), 1);
  Data = owned_.get();
  OwnsData = true;
  Position = Data->PosAt(0);
  TextBuffer.reserve(kTextBufferStart);
}

// Reads a buffer that belongs to the caller, which must keep it alive as long as the reader;
// owned_ stays empty.
TKVXMLReader::TKVXMLReader(TKVEditorData& Data_, bool Base64Data_) : Data(&Data_), Base64Data(Base64Data_) {
  if (!g_zone_known.load()) InitLocalTimeZoneOffset();
  if (Data->MinCharBytes == 0) Data->SetupEncoding();
  Position = Data->PosAt(0);
  TextBuffer.reserve(kTextBufferStart);
}

TKVXMLReader::~TKVXMLReader() = default;

// Throws at the end of the data. The loops that call it rely on this to stop on truncated input,
// and so carry no end check of their own.
char16_t TKVXMLReader::Next() {
  if (AtEnd()) throw EKVXMLReader(msg::kXmlUnexpectedEnd);
  return Data->NextChar(Position);
}

// Decodes from a copy of the cursor, so Position doesn't move. The end of the data answers 0
// instead of throwing.
char16_t TKVXMLReader::Peek() {
  if (AtEnd()) return 0;
  PosKVEdit p = Position;
  return Data->NextChar(p);
}

// Next has already passed the offending character, so the offset is taken back by one smallest
// character, but not below 0.
int32_t TKVXMLReader::ErrorOffset() const { return std::max<int32_t>(Position.Offset - Data->MinCharBytes, 0); }

void TKVXMLReader::Unexpected(char16_t C) const {
  throw EKVXMLReader(Format(msg::kXmlUnexpectedCharacter, {std::u16string(1, C), ErrorOffset()}));
}

void TKVXMLReader::Fail(const char16_t* Template, std::u16string_view A) const {
  throw EKVXMLReader(Format(Template, {std::u16string(A)}));
}

void TKVXMLReader::SkipWhiteSpace() {
  while (!AtEnd()) {
    // Each character is tried on a copy and Position follows only for white space, which leaves
    // the first other character unread.
    PosKVEdit p = Position;
    if (!IsSpace(Data->NextChar(p))) return;
    Position = p;
  }
}

// Unlike DetectEncoding, which merely answers false, this insists on a complete declaration.
void TKVXMLReader::ReadHeader() {
  if (!ParseXMLDeclaration(*Data, Position, false, &XMLVersion)) throw EKVXMLReader(msg::kXmlHeaderMissing);
}

bool TKVXMLReader::DetectEncoding() { return ParseXMLDeclaration(*Data, Position, false, &XMLVersion); }

// Stops before the first character that can't belong to a name. The first colon moves what was
// read into Prefix, so "a:b" gives Prefix "a" and Name "b"; a second colon ends the name. Name can
// come out empty, which callers have to check where it matters.
void TKVXMLReader::ReadName() {
  TextBuffer.clear();
  Prefix.clear();
  bool prefixDone = false;
  for (;;) {
    if (AtEnd()) throw EKVXMLReader(msg::kXmlUnexpectedEnd);
    PosKVEdit p = Position;
    const char16_t c = Data->NextChar(p);
    if (c == u':' && !prefixDone) {
      prefixDone = true;
      Prefix = TextBuffer;
      TextBuffer.clear();
    } else if (!IsNameChar(c)) {
      break;
    } else {
      TextBuffer.push_back(c);
    }
    Position = p;
  }
  Name = TextBuffer;
}

// Expects "&" to be consumed already and reads through the ";". It appends to Out, so the text
// collected before the entity is kept.
void TKVXMLReader::ReadEntity(std::u16string& Out) {
  char16_t c = Next();
  if (c == u'#') {
    c = Next();
    const bool hex = c == u'x';
    if (hex) c = Next();
    uint32_t value = 0;
    int digits = 0;
    for (;; c = Next(), ++digits) {
      if (c == u';') break;
      const int v = hex ? HexValue(c) : (IsDigit(c) ? c - u'0' : -1);
      // The limit is tested after each digit, so the value being multiplied is at most 0x10FFFF
      // and the product can't wrap in 32 bits.
      value = value * (hex ? 16 : 10) + static_cast<uint32_t>(v);
      // A value past the last code point (also one that would overflow) is
      // refused rather than wrapped to another character.
      if (v < 0 || value > 0x10FFFF) throw EKVXMLReader(Format(msg::kXmlInvalidEntity, {ErrorOffset()}));
    }
    if (!hex && digits == 0) throw EKVXMLReader(Format(msg::kXmlInvalidEntity, {ErrorOffset()}));
    if (value > 0xFFFF) {
      // Characters above 0xFFFF become a surrogate pair. For 0x1F600 the remainder is 0xF600: its
      // upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
      Out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      Out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      Out.push_back(static_cast<char16_t>(value));
    }
    return;
  }
  std::u16string name;
  for (; c != u';'; c = Next()) {
    // The longest names accepted, "apos" and "quot", have 4 letters. A fifth letter is refused at
    // once instead of searching for a distant ";".
    if (!IsAsciiLetter(c) || name.size() >= 4) throw EKVXMLReader(Format(msg::kXmlInvalidEntity, {ErrorOffset()}));
    name.push_back(c);
  }
  if (name == u"amp") Out.push_back(u'&');
  else if (name == u"apos") Out.push_back(u'\'');
  else if (name == u"gt") Out.push_back(u'>');
  else if (name == u"lt") Out.push_back(u'<');
  else if (name == u"quot") Out.push_back(u'"');
  else throw EKVXMLReader(Format(msg::kXmlInvalidEntity, {ErrorOffset()}));
}

// Checks only the characters, not the meaning: "&nbsp;" passes in skipped text, while ReadEntity
// would refuse it.
void TKVXMLReader::SkipEntity() {
  for (;;) {
    const char16_t c = Next();
    if (c == u';') return;
    if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'#')
      throw EKVXMLReader(Format(msg::kXmlInvalidEntity, {ErrorOffset()}));
  }
}

// Position moves only on a match, so callers can try several alternatives in a row. Encodings that
// keep ASCII as single bytes are compared as bytes; the others go through the text comparison.
bool TKVXMLReader::MatchAscii(std::string_view S) {
  PosKVEdit p = Position;
  auto* binary = dynamic_cast<TKVEditorDataBinary*>(Data);
  bool ok;
  if (binary && AsciiCompatibleEncodings().Contains(Data->Encoding))
    ok = binary->MatchBytesAt(std::string(S), p, Data->Size);
  else
    ok = Data->MatchTextAt(std::u16string(S.begin(), S.end()), p, Data->Size, cmExact);
  if (ok) Position = p;
  return ok;
}

// Callers take a negative answer as not found, otherwise the answer as the offset where S begins,
// and they count on Position then being past S.
int32_t TKVXMLReader::FindAscii(std::string_view S) {
  auto* binary = dynamic_cast<TKVEditorDataBinary*>(Data);
  if (binary && AsciiCompatibleEncodings().Contains(Data->Encoding))
    return binary->FindBytes(std::string(S), Position, Data->Size);
  return Data->FindText(std::u16string(S.begin(), S.end()), Position, Data->Size, cmExact);
}

// Called with "<!-" consumed; the second hyphen is checked here.
void TKVXMLReader::SkipComment() {
  const char16_t c = Next();
  if (c != u'-') Unexpected(c);
  if (FindAscii("-->") < 0) throw EKVXMLReader(msg::kXmlUnclosedComment);
}

void TKVXMLReader::SkipProcessingInstruction() {
  if (FindAscii("?>") < 0) throw EKVXMLReader(msg::kXmlUnclosedProcessingInstruction);
}

void TKVXMLReader::SkipDoctype() {
  // The caller has already consumed "<!D".
  for (char16_t c : std::u16string_view(u"OCTYPE"))
    if (Next() != c) throw EKVXMLReader(msg::kXmlInvalidMarkup);
  for (;;) {
    char16_t c = Next();
    if (c == u'>') return;
    if (c == u'<') Unexpected(c);
    if (c == u'"') {
      while (Next() != u'"') {
      }
    } else if (c == u'[') {
      // The internal subset, up to "]>", with its comments and instructions.
      for (;;) {
        c = Next();
        if (c == u']' && Peek() == u'>') {
          Next();
          return;
        }
        if (c == u'<') {
          // Comments and instructions are jumped as a whole, so that a "]>" inside one doesn't end
          // the subset.
          if (MatchAscii("!--")) {
            if (FindAscii("-->") < 0) throw EKVXMLReader(msg::kXmlUnclosedComment);
          } else if (MatchAscii("?")) {
            SkipProcessingInstruction();
          }
        }
      }
    }
  }
}

std::u16string TKVXMLReader::ReadCData() {
  for (char16_t k : std::u16string_view(u"CDATA[")) {
    const char16_t c = Next();
    if (c != k) Unexpected(c);
  }
  // Called after "<![". The content is taken from start up to the terminator without decoding
  // entities, so "&amp;" stays five characters.
  const PosKVEdit start = Position;
  const int32_t end = FindAscii("]]>");
  if (end < 0) throw EKVXMLReader(msg::kXmlUnclosedCData);
  return Data->ReadText(start, end);
}

// Comments and processing instructions are dropped and the text on both sides is joined:
// "a<!--x-->b" gives "ab". The data has to go on to a tag, because Next throws at the end.
std::u16string TKVXMLReader::ReadText() {
  TextBuffer.clear();
  for (;;) {
    const PosKVEdit before = Position;
    const char16_t c = Next();
    if (c == u'&') {
      ReadEntity(TextBuffer);
    } else if (c == u'<') {
      const char16_t d = Peek();
      if (d == u'!') {
        Next();
        const char16_t e = Next();
        if (e == u'-') {
          SkipComment();
          continue;
        }
        if (e == u'[') return ReadCData();
      } else if (d == u'?') {
        Next();
        SkipProcessingInstruction();
        continue;
      }
      // Any other "<" ends the text, with the cursor on it.
      Position = before;
      return TextBuffer;
    } else {
      TextBuffer.push_back(c);
    }
  }
}

// Follows the steps of ReadText without collecting anything, and goes on after a CDATA section
// until a tag begins.
void TKVXMLReader::SkipText() {
  for (;;) {
    const PosKVEdit before = Position;
    const char16_t c = Next();
    if (c == u'&') {
      SkipEntity();
    } else if (c == u'<') {
      const char16_t d = Peek();
      if (d == u'!') {
        Next();
        const char16_t e = Next();
        if (e == u'-') {
          SkipComment();
          continue;
        }
        if (e == u'[') {
          ReadCData();
          continue;
        }
      } else if (d == u'?') {
        Next();
        SkipProcessingInstruction();
        continue;
      }
      Position = before;
      return;
    }
  }
}

// Answers true for a start tag and false for an end tag, with the tag's name in Name. Only white
// space, comments, instructions and a document type may come before it, so element text must be
// read or skipped first.
bool TKVXMLReader::NextElement() {
  for (;;) {
    SkipWhiteSpace();
    char16_t c = Next();
    if (c != u'<') Unexpected(c);
    const PosKVEdit afterLt = Position;
    c = Next();
    if (c == u'!') {
      c = Next();
      if (c == u'-') {
        SkipComment();
        continue;
      }
      if (c == u'D') {
        SkipDoctype();
        continue;
      }
      Unexpected(c);
    }
    if (c == u'?') {
      SkipProcessingInstruction();
      continue;
    }
    const bool endTag = c == u'/';
    if (!endTag) {
      if (!IsNameStart(c)) throw EKVXMLReader(Format(msg::kXmlElementNameExpected, {ErrorOffset()}));
      // Goes back to the first letter so that ReadName collects the whole name.
      Position = afterLt;
    }
    ReadName();
    if (Name.empty()) {
      // Consumes the offending character so that ErrorOffset points at it.
      Next();
      throw EKVXMLReader(Format(msg::kXmlElementNameExpected, {ErrorOffset()}));
    }
    c = Next();
    if (endTag) {
      while (IsSpace(c)) c = Next();
      if (c != u'>') Unexpected(c);
      InStartTag = false;
      HasContent = false;
      return false;
    }
    if (c == u'/') {
      c = Next();
      if (c != u'>') Unexpected(c);
      InStartTag = false;
      HasContent = false;
    } else if (c == u'>') {
      InStartTag = false;
      HasContent = true;
    } else if (IsSpace(c)) {
      // White space after the name means attributes may follow. HasContent is not yet meaningful;
      // NextAttribute settles it when it reaches "/>" or ">".
      InStartTag = true;
      HasContent = false;
    } else {
      Unexpected(c);
    }
    return true;
  }
}

bool TKVXMLReader::NextAttribute() {
  // Makes a further call after the tag has ended harmless, so callers can loop over the attributes
  // even of a plain "<a>".
  if (!InStartTag) return false;
  SkipWhiteSpace();
  const PosKVEdit before = Position;
  char16_t c = Next();
  if (c == u'/') {
    c = Next();
    if (c != u'>') Unexpected(c);
    HasContent = false;
    InStartTag = false;
    // No end tag will follow "/>", and the empty Name lets CheckEndTag accept this. After a plain
    // ">" Name still holds the last attribute's name, if there was one.
    Name.clear();
    Prefix.clear();
    return false;
  }
  if (c == u'>') {
    HasContent = true;
    InStartTag = false;
    return false;
  }
  if (!IsNameStart(c)) throw EKVXMLReader(Format(msg::kXmlAttributeNameExpected, {ErrorOffset()}));
  Position = before;
  ReadName();
  c = Next();
  if (c != u'=') Unexpected(c);
  const char16_t quote = Next();
  if (quote != u'"' && quote != u'\'') Unexpected(quote);
  TextBuffer.clear();
  for (c = Next(); c != quote; c = Next()) {
    if (c == u'&') ReadEntity(TextBuffer);
    else TextBuffer.push_back(c);
  }
  Value = TextBuffer;
  return true;
}

// Trims both ends and turns each inner run of white space into one space: " a \n b " gives "a b".
// Value itself stays as read.
std::u16string TKVXMLReader::AttributeValue() const {
  size_t first = 0, last = Value.size();
  while (first < last && Value[first] <= u' ') ++first;
  while (last > first && Value[last - 1] <= u' ') --last;
  std::u16string out;
  out.reserve(last - first);
  bool inRun = false;
  for (size_t i = first; i < last; ++i) {
    const bool space = IsSpace(Value[i]);
    if (!space) out.push_back(Value[i]);
    else if (!inRun) out.push_back(u' ');
    inRun = space;
  }
  return out;
}

bool TKVXMLReader::AttributeAsBoolean() {
  size_t first = 0, last = Value.size();
  while (first < last && Value[first] <= u' ') ++first;
  while (last > first && Value[last - 1] <= u' ') --last;
  // Value is replaced by its trimmed form, which is also what the error message shows. The words
  // are matched by case, so "True" is refused.
  Value = Value.substr(first, last - first);
  if (Value == u"1" || Value == u"true") return true;
  if (Value == u"0" || Value == u"false") return false;
  throw EKVXMLReader(Format(msg::kXmlInvalidBoolean, {Value, Position.Offset}));
}

void TKVXMLReader::CheckEndTag(std::u16string_view ExpectedName) const {
  if (!Name.empty() && Name != ExpectedName)
    throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {std::u16string(ExpectedName), Name}));
}

// Only white space, comments and instructions may stand before the end tag; a child element is an
// error.
void TKVXMLReader::EndWholeElement(std::u16string_view ElementName) {
  if (NextElement()) Fail(msg::kXmlNoChildrenAllowed, ElementName);
  if (Name != ElementName)
    throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {std::u16string(ElementName), Name}));
}

std::u16string TKVXMLReader::ReadElementText(std::u16string_view ElementName) {
  const std::u16string name = ElementNameOr(ElementName);
  // Set even for "<a >", where a space follows the name. A caller that allows attributes runs
  // NextAttribute until it answers false, after which Name may be an attribute's.
  if (InStartTag) Fail(msg::kXmlNoAttributesAllowed, name);
  if (!HasContent) return {};
  std::u16string text = ReadText();
  EndWholeElement(name);
  return text;
}

std::string TKVXMLReader::ReadElementBytes(std::u16string_view ElementName) {
  const std::u16string name = ElementNameOr(ElementName);
  if (InStartTag) Fail(msg::kXmlNoAttributesAllowed, name);
  if (!HasContent) return {};
  std::string bytes = ReadHexBytes();
  EndWholeElement(name);
  return bytes;
}

std::unique_ptr<TKVEditorDataBigBuffer> TKVXMLReader::ReadTextElement(std::u16string_view ElementName) {
  const std::u16string name = ElementNameOr(ElementName);
  if (InStartTag) Fail(msg::kXmlNoAttributesAllowed, name);
  if (!HasContent) return TKVEditorDataBigBuffer::Create(TBytes(), Data->Encoding);
  std::unique_ptr<TKVEditorDataBigBuffer> result;
  // Applies only when the section follows the start tag directly; with white space before it, the
  // content goes through ReadText.
  if (MatchAscii("<![CDATA[")) {
    // The section's bytes, undecoded, in the file's encoding.
    const PosKVEdit start = Position;
    const int32_t end = FindAscii("]]>");
    if (end < 0) throw EKVXMLReader(msg::kXmlUnclosedCData);
    result = TKVEditorDataBigBuffer::Create(Data->ReadBytes(start, end), Data->Encoding);
  } else {
    result = TKVEditorDataBigBuffer::CreateFromString(ReadText());
  }
  EndWholeElement(name);
  return result;
}

std::unique_ptr<TKVEditorDataBigBuffer> TKVXMLReader::ReadDataElement() {
  // Saved now because NextAttribute overwrites Name, which the end tag is compared with.
  const std::u16string name = Name;
  if (!NextAttribute())
    throw EKVXMLReader(Format(msg::kXmlMissingAttribute, {u"format", u"Data"}));
  if (Name != u"format") throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Name, u"Data"}));
  const EncodingId format = DataFormatFromXML(AttributeValue());
  // "format" must be the only attribute. This call also finishes the start tag, without which
  // HasContent would not be settled.
  if (NextAttribute()) throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Name, u"Data"}));
  if (!HasContent) return TKVEditorDataBigBuffer::Create(TBytes(), format);
  auto result = TKVEditorDataBigBuffer::CreateFromEncodedText(Position, Data->Size, *Data, format, Base64Data, false);
  if (NextElement()) Fail(msg::kXmlNoChildrenAllowed, u"Data");
  if (Name != name) throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {name, Name}));
  return result;
}

std::string TKVXMLReader::ReadHexBytes() {
  std::string bytes;
  // The first digit of a pair waiting for its second, -1 when none. White space and comments don't
  // reset it, so "4 A" still gives one byte, 4 * 16 + 10 = 74.
  int high = -1;
  for (;;) {
    const PosKVEdit before = Position;
    const char16_t c = Next();
    if (IsSpace(c)) continue;
    const int v = HexValue(c);
    if (v >= 0) {
      if (high < 0) {
        high = v;
      } else {
        bytes.push_back(static_cast<char>(high * 16 + v));
        high = -1;
      }
      continue;
    }
    if (c == u'<') {
      if (MatchAscii("!-")) {
        SkipComment();
        continue;
      }
      if (MatchAscii("?")) {
        SkipProcessingInstruction();
        continue;
      }
      Position = before;
      // A digit left without a partner, as in "4A6", is refused rather than padded.
      if (high >= 0) throw EKVXMLReader(Format(msg::kXmlMissingHexDigit, {before.Offset}));
      return bytes;
    }
    throw EKVXMLReader(Format(msg::kXmlInvalidHexDigit, {std::u16string(1, c), ErrorOffset()}));
  }
}

// Keeps its own stack instead of calling itself, so deep nesting doesn't use up the call stack.
// For "<a><b/><c>x</c></a>" the stack goes a, then a c, then a, then empty; "b" is not pushed
// since it has no end tag.
void TKVXMLReader::SkipOpenElement(std::u16string_view ElementName) {
  // The names of the open elements, innermost last (copied before the
  // attributes overwrite Name).
  std::vector<std::u16string> open;
  open.emplace_back(ElementName);
  while (NextAttribute()) {
  }
  if (!HasContent) return;
  SkipText();
  while (!open.empty()) {
    if (NextElement()) {
      std::u16string child = Name;
      while (NextAttribute()) {
      }
      if (HasContent) open.push_back(std::move(child));
    } else {
      if (Name != open.back())
        throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {open.back(), Name}));
      open.pop_back();
      // Returns before skipping text: what follows the end tag belongs to the parent, and
      // ReadMixedText still wants to read it.
      if (open.empty()) return;
    }
    SkipText();
  }
}

void TKVXMLReader::SkipElement(std::u16string_view ElementName) { SkipOpenElement(ElementNameOr(ElementName)); }

// Answers the first run of text between the children that isn't blank, dropping the children: "<p>
// <b>x</b>hello<i/>more</p>" gives "hello". When every run is blank, the last one is the answer.
std::u16string TKVXMLReader::ReadMixedText() {
  const std::u16string name = Name;
  while (NextAttribute()) {
  }
  if (!HasContent) return {};
  const auto blank = [](const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
  };
  std::u16string result = ReadText();
  while (NextElement()) {
    SkipOpenElement(Name);
    if (blank(result)) result = ReadText();
    else SkipText();
  }
  if (Name != name) throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {name, Name}));
  return result;
}

}  // namespace vtq
