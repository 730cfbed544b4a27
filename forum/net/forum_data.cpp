/*
 * Converts the forum's values to and from lines of text, one value to a line. TForumDataStrings
 * appends lines when writing and moves Position forward when reading, so a reader must ask for
 * values in the order they were written. Lists and texts are preceded by their line count, which
 * is checked against the lines left before any are taken. Numbers and dates go through strict
 * parsers that raise EConvertError, while a shortage of lines or a bad version raises a forum or
 * string list error.
 */
#include "forum/net/forum_data.h"

#include <cmath>
#include <limits>

#include "forum/net/messages.h"
#include "platform/format.h"
#include "platform/string_list_types.h"
#include "platform/utf.h"
#include "text/messages.h"

namespace vtq {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Days from 30 December 1899 to 1 January 1970.
constexpr int64_t kUnixEpochDays = 25569;

// Days since 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. For 1 January 1970 this gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
  // 146097 + 135080 - 719468 is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, by the same March-based years in eras of 400 years (146097 days).
// Day 0 gives era 4, doe 135080, yoe 369, doy 306 and mp 10, which is January; the last line then
// moves the year from 1969 to 1970.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y = yoe + era * 400 + (m <= 2);
}

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; callers check it first.
int64_t DaysInMonth(int64_t y, int64_t m) {
  static constexpr int8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Parses an optionally signed decimal number; false for anything else or a
// value outside [low, high].
bool ParseDecimal(const std::u16string& s, int64_t low, int64_t high, int64_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  // An empty string or a sign alone is not a number.
  if (i == s.size()) return false;
  uint64_t magnitude = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    magnitude = magnitude * 10 + (s[i] - u'0');
    if (magnitude > (uint64_t{1} << 63)) return false;
  }
  if (negative) {
    // 2^63 has no positive int64_t form, so the lowest value is set directly instead of by
    // negation.
    if (magnitude == (uint64_t{1} << 63)) {
      value = std::numeric_limits<int64_t>::min();
    } else {
      value = -static_cast<int64_t>(magnitude);
    }
  } else {
    if (magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return false;
    value = static_cast<int64_t>(magnitude);
  }
  // The value is stored even when it is out of range, so callers may use it only after true.
  return value >= low && value <= high;
}

// Holds for 0 to 99 only; a larger value would give a character that is no digit.
std::u16string TwoDigits(int64_t v) {
  return std::u16string{static_cast<char16_t>(u'0' + v / 10), static_cast<char16_t>(u'0' + v % 10)};
}

std::u16string Decimal(int64_t v) { return Utf8ToUtf16(std::to_string(v)); }

}  // namespace

int32_t ForumStrToInt(const std::u16string& s) {
  int64_t v = 0;
  if (!ParseDecimal(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) {
    throw EConvertError(Format(msg::kInvalidInteger, {s}));
  }
  return static_cast<int32_t>(v);
}

int64_t ForumStrToInt64(const std::u16string& s) {
  int64_t v = 0;
  if (!ParseDecimal(s, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), v)) {
    throw EConvertError(Format(msg::kInvalidInteger, {s}));
  }
  return v;
}

// Gives the fallback for whatever ForumStrToInt would raise on.
int32_t ForumStrToIntDef(const std::u16string& s, int32_t fallback) {
  int64_t v = 0;
  if (!ParseDecimal(s, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), v)) {
    return fallback;
  }
  return static_cast<int32_t>(v);
}

std::u16string ForumDateTimeToString(TDateTime value) {
  // An infinity or NaN has no date; the empty line it gives is read back by ReadDateTime as 0.
  if (!std::isfinite(value)) return u"";
  // The date is the whole part; the time of day the fraction's magnitude,
  // counted in whole milliseconds of which the seconds are kept.
  const double whole = std::trunc(value);
  // Rounding to milliseconds first keeps a fraction that falls just short of a second from losing
  // it. For -1.25 the whole part is -1 and ms is 21600000, giving 1899-12-29 06:00:00.
  int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  // A fraction that rounds up to a full day is held at 23:59:59, since the date is already fixed
  // and the hour would become 24.
  if (ms >= kMsPerDay) ms = kMsPerDay - 1;
  int64_t y = 0, m = 0, d = 0;
  CivilFromDays(static_cast<int64_t>(whole) - kUnixEpochDays, y, m, d);
  const int64_t seconds = ms / 1000;
  // The year has four digits, the width a reader takes; years 1 to 999 are
  // padded with zeros.
  std::u16string year = Decimal(y);
  if (y >= 0 && year.size() < 4) year.insert(0, 4 - year.size(), u'0');
  return year + u"-" + TwoDigits(m) + u"-" + TwoDigits(d) + u" " + TwoDigits(seconds / 3600) + u":" +
         TwoDigits(seconds / 60 % 60) + u":" + TwoDigits(seconds % 60);
}

TDateTime ForumStringToDateTime(const std::u16string& s) {
  // Characters 1-4 are the year, 6-7 the month, 9-10 the day, 12-13 the
  // hour, 15-16 the minute and 18-19 the second.
  auto part = [&s](size_t first, size_t count) {
    // A string that is too short gives an empty part, which ParseDecimal refuses, where substr
    // alone would throw its own exception. The separators are not examined.
    return first < s.size() ? s.substr(first, count) : std::u16string();
  };
  int64_t y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
  const bool numbers = ParseDecimal(part(0, 4), 1, 9999, y) && ParseDecimal(part(5, 2), 1, 12, mo) &&
                       ParseDecimal(part(8, 2), 1, 31, d) && ParseDecimal(part(11, 2), 0, 23, h) &&
                       ParseDecimal(part(14, 2), 0, 59, mi) && ParseDecimal(part(17, 2), 0, 59, se);
  // The day is compared only once the month is known to be valid; 2023-02-29 is refused here.
  if (!numbers || d > DaysInMonth(y, mo)) throw EConvertError(Format(msg::kInvalidDateTime, {s}));
  const double date = static_cast<double>(DaysFromCivil(y, mo, d) + kUnixEpochDays);
  const double time = static_cast<double>((h * 3600 + mi * 60 + se) * 1000) / kMsPerDay;
  // Before the epoch the time of day counts away from zero, as the date does.
  return date < 0 ? date - time : date + time;
}

// Replaces one character by one space, so the length stays the same and the value can't break into
// several lines.
std::u16string SanitizeForumLine(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c == 0 || c == u'\r' || c == u'\n') c = u' ';
  }
  return out;
}

// Takes the text up to its first NUL. CR LF, a lone CR and a lone LF each end a line, so
// "a\r\n\rb" gives "a", an empty line and "b".
TForumStringList SplitForumText(std::u16string_view text) {
  const size_t nul = text.find(char16_t{0});
  if (nul != std::u16string_view::npos) text = text.substr(0, nul);
  TForumStringList lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      lines.emplace_back(text.substr(start, i - start));
      i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  // A break at the very end adds no empty line: "a\r\n" is one line.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// --- TForumDataStrings ---

const std::u16string& TForumDataStrings::NextLine() {
  if (Position < 0 || static_cast<size_t>(Position) >= Lines.size()) {
    throw EStringListError(Format(msg::kListIndexError, {Position}));
  }
  return Lines[static_cast<size_t>(Position++)];
}

// Checks that n more lines are left without moving Position. The sum is made in 64 bits so that a
// huge count from the data can't overflow it.
void TForumDataStrings::Need(int32_t n) {
  if (static_cast<int64_t>(Position) + n > static_cast<int64_t>(Lines.size())) {
    throw EForumError(msg::kForumNotEnoughData);
  }
}

bool TForumDataStrings::ReadBool() { return NextLine() == u"1"; }

void TForumDataStrings::WriteBool(bool value) { AddLine(value ? u"1" : u"0"); }

// An empty line stands for character 0, as WriteChar writes it.
char16_t TForumDataStrings::ReadChar() {
  const std::u16string& line = NextLine();
  return line.empty() ? char16_t{0} : line[0];
}

void TForumDataStrings::WriteChar(char16_t value) {
  if (value == 0) {
    AddLine(u"");
  } else {
    // WriteString turns a CR or LF into a space, which keeps the character on its line.
    WriteString(std::u16string(1, value));
  }
}

TDateTime TForumDataStrings::ReadDateTime() {
  const std::u16string& line = NextLine();
  return line.empty() ? 0.0 : ForumStringToDateTime(line);
}

// 0 means no date and is written as an empty line, which ReadDateTime turns back into 0.
void TForumDataStrings::WriteDateTime(TDateTime value) {
  AddLine(value == 0 ? std::u16string() : ForumDateTimeToString(value));
}

int32_t TForumDataStrings::ReadInteger() { return ForumStrToInt(NextLine()); }

void TForumDataStrings::WriteInteger(int32_t value) { AddLine(Decimal(value)); }

uint32_t TForumDataStrings::ReadCardinal() {
  // Read as 64 bits because values above 2147483647 don't fit ReadInteger. Only the low 32 bits
  // are kept, so "-1" gives 4294967295.
  return static_cast<uint32_t>(static_cast<uint64_t>(ForumStrToInt64(NextLine())));
}

void TForumDataStrings::WriteCardinal(uint32_t value) { AddLine(Decimal(value)); }

std::u16string TForumDataStrings::ReadString() { return NextLine(); }

void TForumDataStrings::WriteString(const std::u16string& value) { AddLine(SanitizeForumLine(value)); }

// Appends to the list. A count larger than the lines left raises an error before the list is
// touched.
void TForumDataStrings::ReadStrings(TForumStringList& list) {
  Need(1);
  const int32_t count = ReadInteger();
  Need(count);
  for (int32_t i = 0; i < count; ++i) list.push_back(NextLine());
}

// Each line gets a CR LF, the last one too, so SplitForumText gives the same number of lines back
// when none holds a break or NUL.
std::u16string TForumDataStrings::ReadText() {
  Need(1);
  const int32_t count = ReadInteger();
  Need(count);
  std::u16string text;
  for (int32_t i = 0; i < count; ++i) {
    text += NextLine();
    text += u"\r\n";
  }
  return text;
}

void TForumDataStrings::WriteStrings(const TForumStringList& list) {
  WriteInteger(static_cast<int32_t>(list.size()));
  for (const std::u16string& item : list) AddLine(item);
}

// Version becomes 0, which ReadHeader refuses, so it must be set again before WriteHeader.
void TForumDataStrings::Clear() {
  Lines.clear();
  Position = 0;
  Version = 0;
  Attachment.reset();
}

void TForumDataStrings::WriteHeader(const std::u16string& command) {
  WriteInteger(Version);
  AddLine(command);
}

// Reads the version line only and leaves the command for the caller. A line that is no number
// counts as version 0 and so fails the range check.
void TForumDataStrings::ReadHeader(int32_t highestVersion) {
  Need(1);
  Version = ForumStrToIntDef(NextLine(), 0);
  if (Version < 1 || Version > highestVersion) throw EForumError(msg::kForumBadVersion);
}

// Takes ownership of the stream; one set earlier is replaced.
void TForumDataStrings::SetAttachment(std::unique_ptr<TStream> stream) { Attachment = std::move(stream); }

void TForumDataStrings::CheckAttachment() const {
  if (!Attachment) throw EForumError(msg::kForumAttachmentMissing);
}

}  // namespace vtq
