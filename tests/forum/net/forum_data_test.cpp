// The line forms of the forum's values and the reading rules of the line list.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forum/net/forum_data.h"
#include "forum/net/messages.h"
#include "platform/string_list_types.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// Makes a list as if it had just been received: the lines are filled in and reading starts at
// position 0.
TForumDataStrings Reader(std::vector<std::u16string> lines) {
  TForumDataStrings data;
  data.Lines = std::move(lines);
  return data;
}

// 1 February 2003 04:05:06.750 as a date-time (days since 30 December 1899).
constexpr double kFeb2003 = 37653.0 + (4 * 3600 + 5 * 60 + 6.75) / 86400.0;

// Each value must take exactly one line, because a reader finds values by counting lines. Breaks
// and NUL inside a value therefore become spaces, one for each character, so "a\r\nb" is written
// with two.
TEST(ForumLineForms, WrittenLines) {
  struct Case {
    const char* name;
    std::function<void(TForumDataStrings&)> write;
    std::u16string line;
  };
  // Dates count days from 30 December 1899, so 2.0 is 1 January 1900. Part seconds are cut off,
  // not rounded: 86399.4 seconds into the day gives 23:59:59 and not the next midnight. Date 0 is
  // written as an empty line.
  const std::vector<Case> cases = {
      {"true", [](TForumDataStrings& d) { d.WriteBool(true); }, u"1"},
      {"false", [](TForumDataStrings& d) { d.WriteBool(false); }, u"0"},
      {"char #0", [](TForumDataStrings& d) { d.WriteChar(0); }, u""},
      {"char CR", [](TForumDataStrings& d) { d.WriteChar(u'\r'); }, u" "},
      {"char LF", [](TForumDataStrings& d) { d.WriteChar(u'\n'); }, u" "},
      {"char letter", [](TForumDataStrings& d) { d.WriteChar(u'z'); }, u"z"},
      {"date 0", [](TForumDataStrings& d) { d.WriteDateTime(0); }, u""},
      {"date drops fraction", [](TForumDataStrings& d) { d.WriteDateTime(kFeb2003); }, u"2003-02-01 04:05:06"},
      {"date at midnight", [](TForumDataStrings& d) { d.WriteDateTime(2.0); }, u"1900-01-01 00:00:00"},
      {"date last second", [](TForumDataStrings& d) { d.WriteDateTime(37653.0 + 86399.4 / 86400.0); },
       u"2003-02-01 23:59:59"},
      {"integer", [](TForumDataStrings& d) { d.WriteInteger(-2147483647 - 1); }, u"-2147483648"},
      {"cardinal", [](TForumDataStrings& d) { d.WriteCardinal(4294967295u); }, u"4294967295"},
      {"string CR LF", [](TForumDataStrings& d) { d.WriteString(u"a\r\nb"); }, u"a  b"},
      {"string NUL", [](TForumDataStrings& d) { d.WriteString(std::u16string(u"a\0b", 3)); }, u"a b"},
      {"string Chinese", [](TForumDataStrings& d) { d.WriteString(u"论坛"); }, u"论坛"},
  };
  for (const Case& c : cases) {
    TForumDataStrings data;
    c.write(data);
    ASSERT_EQ(data.Lines.size(), 1u) << c.name;
    EXPECT_EQ(data.Lines[0], c.line) << c.name;
  }
}

TEST(ForumLineForms, ReadValues) {
  EXPECT_TRUE(Reader({u"1"}).ReadBool());
  // Exactly "1" is true. Other texts are false without an error, even " 1" with its leading space.
  for (const char16_t* line : {u"0", u"", u"2", u"true", u" 1"}) EXPECT_FALSE(Reader({line}).ReadBool()) << Utf16ToUtf8(line);

  EXPECT_EQ(Reader({u""}).ReadChar(), 0);
  EXPECT_EQ(Reader({u"xy"}).ReadChar(), u'x');

  EXPECT_EQ(Reader({u""}).ReadDateTime(), 0.0);
  EXPECT_DOUBLE_EQ(Reader({u"2003-02-01 04:05:06"}).ReadDateTime(), 37653.0 + (4 * 3600 + 5 * 60 + 6) / 86400.0);
  // An empty line and the written-out day zero both read as 0.0, so the two forms cannot be told
  // apart after reading.
  EXPECT_DOUBLE_EQ(Reader({u"1899-12-30 00:00:00"}).ReadDateTime(), 0.0);

  EXPECT_EQ(Reader({u"4294967295"}).ReadCardinal(), 4294967295u);
  // Unsigned values keep their low 32 bits: 4294967296 becomes 0 and -1 becomes 4294967295. No
  // error is raised for these.
  EXPECT_EQ(Reader({u"4294967296"}).ReadCardinal(), 0u);
  EXPECT_EQ(Reader({u"-1"}).ReadCardinal(), 4294967295u);
  EXPECT_EQ(Reader({u"-17"}).ReadInteger(), -17);
  EXPECT_EQ(Reader({u"a  b"}).ReadString(), u"a  b");
}

// Signed reading rejects 2147483648, one above its maximum, while unsigned reading fails only on
// malformed or far larger numbers. Dates need a real day, an hour below 24 and the time part.
TEST(ForumLineForms, ConversionErrors) {
  const std::vector<std::pair<std::u16string, std::function<void(TForumDataStrings&)>>> cases = {
      {u"x", [](TForumDataStrings& d) { d.ReadInteger(); }},
      {u"", [](TForumDataStrings& d) { d.ReadInteger(); }},
      {u"2147483648", [](TForumDataStrings& d) { d.ReadInteger(); }},
      {u"12x", [](TForumDataStrings& d) { d.ReadCardinal(); }},
      {u"99999999999999999999", [](TForumDataStrings& d) { d.ReadCardinal(); }},
      {u"2003-02-30 04:05:06", [](TForumDataStrings& d) { d.ReadDateTime(); }},
      {u"2003-02-01 24:05:06", [](TForumDataStrings& d) { d.ReadDateTime(); }},
      {u"2003-02-01", [](TForumDataStrings& d) { d.ReadDateTime(); }},
      {u"yyyy-02-01 04:05:06", [](TForumDataStrings& d) { d.ReadDateTime(); }},
  };
  for (const auto& [line, read] : cases) {
    TForumDataStrings data = Reader({line});
    EXPECT_THROW(read(data), EConvertError) << Utf16ToUtf8(line);
  }
}

TEST(ForumLineForms, RoundTripsOfDates) {
  for (double date : {kFeb2003, 1.5, 2958465.0 /* 9999-12-31 */, 45000.999988}) {
    TForumDataStrings data;
    data.WriteDateTime(date);
    const double back = data.ReadDateTime();
    // Seconds survive; the milliseconds do not.
    EXPECT_NEAR(back, date, 1.0 / 86400.0) << Utf16ToUtf8(data.Lines[0]);
    // Cutting off can only make a date earlier; rounding would break this check.
    EXPECT_LE(back, date) << Utf16ToUtf8(data.Lines[0]);
  }
}

TEST(ForumLineForms, EarlyYearsKeepFourDigits) {
  // A reader takes the year from the first four characters, so a writer pads it.
  for (const std::u16string line : {u"0203-02-01 04:05:06", u"0001-01-01 00:00:00", u"0999-12-31 23:59:59"}) {
    TForumDataStrings data = Reader({line});
    // The written line is appended behind the one just read, so the last line is the result to
    // compare.
    data.WriteDateTime(data.ReadDateTime());
    EXPECT_EQ(data.Lines.back(), line);
  }
}

TEST(ForumLineList, MultiLineValues) {
  // The first line is the number of lines that follow. Each of them gets a line break in the
  // result, the last one too, and a count of zero or less gives an empty text.
  EXPECT_EQ(Reader({u"2", u"a", u"b"}).ReadText(), u"a\r\nb\r\n");
  EXPECT_EQ(Reader({u"0"}).ReadText(), u"");
  EXPECT_EQ(Reader({u"-3"}).ReadText(), u"");

  TForumDataStrings data = Reader({u"2", u"c", u"d"});
  TForumStringList list = {u"kept"};
  // Reading appends to the given list and leaves its earlier entries alone. The position moves
  // past the count and both lines, to 3.
  data.ReadStrings(list);
  EXPECT_EQ(list, (TForumStringList{u"kept", u"c", u"d"}));
  EXPECT_EQ(data.Position, 3);

  TForumDataStrings out;
  // Unlike WriteString, this writes the entries unchanged, so a CR inside one survives. An empty
  // entry still counts as a line.
  out.WriteStrings({u"a\rb", u""});
  EXPECT_EQ(out.Lines, (TForumStringList{u"2", u"a\rb", u""}));
}

TEST(ForumLineList, TooFewLines) {
  // The first list promises three lines and has two; the second lacks even the count. Both must
  // give the same forum error.
  for (const auto& lines : std::vector<TForumStringList>{{u"3", u"a", u"b"}, {}}) {
    TForumDataStrings data = Reader(lines);
    try {
      data.ReadText();
      ADD_FAILURE() << "no error for " << lines.size() << " lines";
    } catch (const EForumError& e) {
      EXPECT_EQ(e.Message(), msg::kForumNotEnoughData);
    }
  }
  // Single values do not check: past the end the list's index error comes.
  TForumDataStrings data = Reader({u"1"});
  data.ReadBool();
  EXPECT_THROW(data.ReadBool(), EStringListError);
  // The only line has been read, so zero more lines are available but one is not.
  EXPECT_NO_THROW(data.Need(0));
  EXPECT_THROW(data.Need(1), EForumError);
}

// CR LF is one break, but LF CR is two and leaves an empty line between. A break at the very end
// starts no further line, and a NUL ends the text: "a\nb" is all that is taken from the seven
// characters.
TEST(ForumLineList, SplittingTexts) {
  const std::vector<std::pair<std::u16string, TForumStringList>> cases = {
      {u"a\r\nb\rc\nd", {u"a", u"b", u"c", u"d"}},
      {u"a\r\n", {u"a"}},
      {u"a\r\n\r\n", {u"a", u""}},
      {u"\n", {u""}},
      {u"", {}},
      {std::u16string(u"a\nb\0c\nd", 7), {u"a", u"b"}},
      {u"a\n\rb", {u"a", u"", u"b"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(SplitForumText(text), lines) << Utf16ToUtf8(text);
}

TEST(ForumLineList, HeaderAndVersion) {
  TForumDataStrings request;
  request.Version = 2;
  request.WriteHeader(u"LISTGROUPS");
  EXPECT_EQ(request.Lines, (TForumStringList{u"2", u"LISTGROUPS"}));

  for (const auto& [line, version] : std::vector<std::pair<std::u16string, int>>{{u"1", 1}, {u"2", 2}}) {
    TForumDataStrings reply = Reader({line, u"OK"});
    // The argument is the highest version accepted, so 1 and 2 pass and 3 does not. Only the
    // version line is consumed, which leaves "OK" as the next line to read.
    reply.ReadHeader(2);
    EXPECT_EQ(reply.Version, version);
    EXPECT_EQ(reply.GetVersion(), version);
    EXPECT_EQ(reply.Position, 1);
  }
  // A line that is not a number gives the same bad version error as a number out of range, not a
  // conversion error.
  for (const char16_t* line : {u"3", u"x", u"0", u"-1", u""}) {
    TForumDataStrings reply = Reader({line});
    try {
      reply.ReadHeader(2);
      ADD_FAILURE() << "accepted " << Utf16ToUtf8(line);
    } catch (const EForumError& e) {
      EXPECT_EQ(e.Message(), msg::kForumBadVersion);
    }
  }
  TForumDataStrings empty;
  // An empty reply must also end in a forum error here, not in the list's index error that single
  // values give.
  EXPECT_THROW(empty.ReadHeader(2), EForumError);
}

TEST(ForumLineList, AttachmentAndClear) {
  TForumDataStrings data;
  EXPECT_THROW(data.CheckAttachment(), EForumError);
  data.SetAttachment(std::make_unique<TMemoryStream>());
  EXPECT_NO_THROW(data.CheckAttachment());
  // Sets every field away from its default, so that Clear has something to reset in each, the
  // attachment included.
  data.Lines = {u"1"};
  data.Position = 1;
  data.Version = 2;
  data.Clear();
  EXPECT_TRUE(data.Lines.empty());
  EXPECT_EQ(data.Position, 0);
  EXPECT_EQ(data.Version, 0);
  EXPECT_EQ(data.Attachment, nullptr);
}

}  // namespace
}  // namespace vtq
