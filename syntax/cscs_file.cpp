// The stored format of custom colouring schemes: lines and their values.
#include <limits>

#include "buffer/block_store.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "syntax/cscs_parser.h"
#include "text/encodings.h"

namespace vtq {

namespace {

#include "syntax/cscs_tables.inc"

// CheckHeader refuses a shorter file before it looks at any content, so lines_[0] and lines_[1]
// exist when they are read.
constexpr int32_t kHeaderMinLines = 14;
// Also the version from which colour indexes are stored without translation and a text may span
// several lines.
constexpr int32_t kLastVersion = 5;
constexpr int32_t kLastColorIndex = 42;

[[noreturn]] void Malformed() { throw ECSCSError(u"malformed scheme file"); }

// A decimal integer with an optional sign, nothing else; false otherwise.
bool ParseInteger(const std::u16string& S, int32_t& Value) {
  size_t i = 0;
  bool Negative = false;
  if (i < S.size() && (S[i] == u'-' || S[i] == u'+')) Negative = S[i++] == u'-';
  // Refuses an empty string and a lone sign.
  if (i >= S.size()) return false;
  int64_t V = 0;
  for (; i < S.size(); ++i) {
    if (S[i] < u'0' || S[i] > u'9') return false;
    V = V * 10 + (S[i] - u'0');
    // The magnitude may reach 2147483648, one above the largest int32_t, so that "-2147483648"
    // still parses. Leaving here also keeps V from overflowing on long runs of digits.
    if (V > int64_t(std::numeric_limits<int32_t>::max()) + 1) return false;
  }
  V = Negative ? -V : V;
  // Catches the value the loop let through with a positive sign: "2147483648" fails here.
  if (V > std::numeric_limits<int32_t>::max() || V < std::numeric_limits<int32_t>::min()) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

// CR, LF and CR LF each end one line, and a break at the very end adds no empty line:
// "a\r\n\r\nb\n" gives "a", "" and "b".
std::vector<std::u16string> SplitLines(const std::u16string& Text) {
  std::vector<std::u16string> Lines;
  size_t Start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'\r' && Text[i] != u'\n') continue;
    Lines.emplace_back(Text, Start, i - Start);
    if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
    Start = i + 1;
  }
  if (Start < Text.size()) Lines.emplace_back(Text, Start, Text.size() - Start);
  return Lines;
}

}  // namespace

std::vector<std::u16string> TCSCSFile::ReadFileLines(const std::u16string& FileName) {
  TFileStream In(FileName, fmOpenRead | fmShareDenyWrite);
  return LinesFromBytes(ReadStreamToEnd(In));
}

std::vector<std::u16string> TCSCSFile::LinesFromBytes(const std::string& Bytes) {
  // Reading past the end gives 0, so input shorter than a byte order mark matches none of them.
  const auto Byte = [&](size_t i) { return i < Bytes.size() ? static_cast<uint8_t>(Bytes[i]) : 0; };
  std::u16string Text;
  if (Byte(0) == 0xEF && Byte(1) == 0xBB && Byte(2) == 0xBF) {
    Text = Utf8ToUtf16(std::string_view(Bytes).substr(3));
  } else if (Byte(0) == 0xFF && Byte(1) == 0xFE) {
    Text = Utf16FromBytes(std::string_view(Bytes).substr(2));
  } else if (Byte(0) == 0xFE && Byte(1) == 0xFF) {
    Text = Utf16FromBytes(std::string_view(Bytes).substr(2), true);
  } else {
    Text = TKVEditorDataBuffered::CreateFromAnsiString(Bytes, SystemAnsiEncoding())->GetAllText();
  }
  return SplitLines(Text);
}

// Has to succeed before the other readers are used: it sets Version, on which ReadColorIndex and
// ReadText depend, and puts the cursor behind the two header lines.
bool TCSCSFile::CheckHeader() {
  if (static_cast<int32_t>(lines_.size()) < kHeaderMinLines || lines_[0] != u"KVCSCS") return false;
  int32_t V = 0;
  if (!ParseInteger(lines_[1], V) || V < 1 || V > kLastVersion) return false;
  Version = V;
  cursor_ = 2;
  return true;
}

std::u16string TCSCSFile::ReadLine() {
  if (cursor_ >= static_cast<int32_t>(lines_.size())) Malformed();
  return lines_[cursor_++];
}

// Only a leading capital T counts as true; an empty line or other text is false, not an error.
bool TCSCSFile::ReadBool() {
  const std::u16string L = ReadLine();
  return !L.empty() && L[0] == u'T';
}

int32_t TCSCSFile::ReadInteger() {
  int32_t V = 0;
  if (!ParseInteger(ReadLine(), V)) Malformed();
  return V;
}

int32_t TCSCSFile::ReadCount() {
  const int32_t N = ReadInteger();
  // Scheme files come from the network: a count is never taken on trust.
  if (N < 0 || N > LinesLeft()) Malformed();
  return N;
}

// An index out of range becomes 0 instead of failing the load. Files before version 5 go through
// the table of old indexes.
int32_t TCSCSFile::ReadColorIndex() {
  const int32_t V = ReadInteger();
  if (Version >= kLastVersion) return V >= 0 && V <= kLastColorIndex ? V : 0;
  constexpr int32_t OldCount = static_cast<int32_t>(std::size(kCSCSOldColorIndex));
  return V >= 0 && V < OldCount ? kCSCSOldColorIndex[V] : 0;
}

// From version 5 a positive number announces that many lines, joined by CR LF without a final
// break: "2", "a", "b" gives "a\r\nb". A text that is itself a positive number therefore needs a
// count: "1", "42" gives "42".
std::u16string TCSCSFile::ReadText() {
  const std::u16string L = ReadLine();
  int32_t N = 0;
  if (Version < kLastVersion || !ParseInteger(L, N) || N <= 0) return L;
  if (N > LinesLeft()) Malformed();
  std::u16string Result;
  for (int32_t i = 0; i < N; ++i) {
    if (i) Result += u"\r\n";
    Result += ReadLine();
  }
  return Result;
}

// Unlike ReadText, the count is required and the last line gets a break too.
std::u16string TCSCSFile::ReadLines() {
  const int32_t N = ReadCount();
  std::u16string Result;
  for (int32_t i = 0; i < N; ++i) Result += ReadLine() + u"\r\n";
  return Result;
}

}  // namespace vtq
