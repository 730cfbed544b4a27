// The probe's JSON-lines reader and writer, and one probe case end to end.
#include "tools/probe/json_lines.h"

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "tools/probe/probe_case.h"

namespace vtq {
namespace {

TEST(JsonLines, RoundTripsStringsNumbersAndArrays) {
  const std::string line =
      R"j({"s":"a\"b\\c\n\u0001\u00e9\ud83d\ude00\udc00","n":-12,"f":0.5,"t":true,"z":null,"a":[[0,3],[-1,-1]]})j";
  const TJsonObject o = ParseJsonLine(line);
  ASSERT_EQ(o.Members.size(), 6u);
  EXPECT_EQ(o.Find("s")->String, std::u16string(u"a\"b\\c\n\u0001\u00e9\U0001F600") + char16_t(0xDC00));
  EXPECT_EQ(o.Find("n")->Number, -12);
  EXPECT_EQ(o.Find("a")->Items[1].Items[0].Number, -1);
  // Written back: the pair becomes UTF-8, the lone surrogate stays escaped.
  EXPECT_EQ(WriteJsonLine(o),
            "{\"s\":\"a\\\"b\\\\c\\n\\u0001\u00e9\U0001F600\\udc00\",\"n\":-12,\"f\":0.5,\"t\":true,\"z\":null,"
            "\"a\":[[0,3],[-1,-1]]}");
  // Writing must be stable: text that was written, read and written again stays the same, the
  // escaped lone surrogate included.
  EXPECT_EQ(WriteJsonLine(ParseJsonLine(WriteJsonLine(o))), WriteJsonLine(o));
}

TEST(JsonLines, MalformedLinesRaiseWithTheColumn) {
  const char* bad[] = {"", "[1]", "{\"a\":}", "{\"a\":1,}", "{\"a\":\"x}", "{\"a\":\"\\q\"}", "{\"a\":1} x",
                       "{\"a\":\"\\u12\"}", "{\"a\":01x}", "{\"a\":tru}", "{a:1}"};
  for (const char* line : bad) EXPECT_THROW(ParseJsonLine(line), EJsonLine) << line;
  // The brackets are balanced, so nothing but the nesting depth can make this line fail.
  std::string deep = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
  EXPECT_THROW(ParseJsonLine(deep), EJsonLine);
  // The loop above already requires this line to throw, so only the message is read here. Columns
  // count from 1: in {"a":1,} the comma is character 7 and the brace that should have been a
  // member is character 8.
  try {
    ParseJsonLine("{\"a\":1,}");
  } catch (const EJsonLine& e) {
    EXPECT_NE(std::string(e.what()).find("column 8"), std::string::npos) << e.what();
  }
}

TEST(ProbeCase, MatchesGroupsReplacementAndErrors) {
  TProbeCase c = ProbeCaseFromJson(ParseJsonLine(
      R"j({"flavor":"pcre1020","regex":"(a)|(b)","subject":"xab","all":true,"replace":"<$0>"})j"));
  TProbeResult r = RunProbeCase(c);
  ASSERT_TRUE(r.Compiled);
  ASSERT_EQ(r.Matches.size(), 2u);
  // A group that took no part keeps its place as {-1, -1}, so the index in the list is still the
  // group number.
  EXPECT_EQ(r.Matches[0], (std::vector<TProbeSpan>{{1, 2}, {1, 2}, {-1, -1}}));
  EXPECT_EQ(r.Matches[1], (std::vector<TProbeSpan>{{2, 3}, {-1, -1}, {2, 3}}));
  ASSERT_TRUE(r.Replaced);
  EXPECT_EQ(*r.Replaced, u"x<a><b>");
  EXPECT_EQ(WriteJsonLine(ProbeResultToJson(r)),
            R"j({"matches":[[[1,2],[1,2],[-1,-1]],[[2,3],[-1,-1],[2,3]]],"replaced":"x<a><b>"})j");

  c = ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"pcre1020","regex":"ab(c","subject":"abc"})j"));
  // A regex that does not compile is an answer, with a message and a position, and raises nothing.
  // The exceptions below are for requests that cannot be run at all.
  r = RunProbeCase(c);
  EXPECT_FALSE(r.Compiled);
  EXPECT_FALSE(r.Error.empty());
  EXPECT_GE(r.ErrorPosition, 0);

  EXPECT_THROW(RunProbeCase(ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"nosuch","regex":"a"})j"))), Exception);
  EXPECT_THROW(ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"pcre1020"})j")), Exception);
  EXPECT_THROW(ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"pcre1020","regex":1})j")), Exception);
}

// The split list follows the split flavor: the regex flavor's first, or the
// one named, with its limit; a split that stops early has no list but a status.
TEST(ProbeCase, SplitsByTheSplitFlavor) {
  // A split_limit asks for a split even without "split". The limit counts differently by flavor:
  // Python's 2 allows two cuts and so three items, though the regex itself runs as Perl. Java
  // drops the empty items at the end unless the limit is negative.
  const struct {
    const char* line;
    const char* json;
  } cases[] = {
      {R"j({"flavor":"perl522","regex":"(,)","subject":"a,b,,","split":true})j",
       R"j({"matches":[[[1,2],[1,2]]],"split":["a",",","b",",","",","]})j"},
      {R"j({"flavor":"java8","regex":",","subject":"a,b,,","split":true})j", R"j({"matches":[[[1,2]]],"split":["a","b"]})j"},
      {R"j({"flavor":"java8","regex":",","subject":"a,b,,","split_limit":-1})j",
       R"j({"matches":[[[1,2]]],"split":["a","b","",""]})j"},
      {R"j({"flavor":"python35","regex":",","subject":"a,b,c","split_limit":1})j",
       R"j({"matches":[[[1,2]]],"split":["a","b,c"]})j"},
      {R"j({"flavor":"perl522","regex":",","subject":"a,b,c","split_limit":2,"split_flavor":"python"})j",
       R"j({"matches":[[[1,2]]],"split":["a","b","c"]})j"},
      {R"j({"flavor":"python35","regex":"x*","subject":"ab","split":true})j",
       R"j({"matches":[[[0,0]]],"split_status":"\u4f60\u7684\u6b63\u5219\u8868\u8fbe\u5f0f\u627e\u5230\u96f6\u957f\u5ea6\u5339\u914d\u3002"})j"},
  };
  for (const auto& c : cases) {
    const TProbeResult r = RunProbeCase(ProbeCaseFromJson(ParseJsonLine(c.line)));
    // The expected text goes through the reader and writer too, so both sides spell their escapes
    // the same way.
    EXPECT_EQ(WriteJsonLine(ProbeResultToJson(r)), WriteJsonLine(ParseJsonLine(c.json))) << c.line;
  }
  // A limit has to be a whole number, and 3e9 is above 2147483647, the largest 32-bit signed
  // value.
  EXPECT_THROW(ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"java8","regex":",","split_limit":0.5})j")), Exception);
  EXPECT_THROW(ProbeCaseFromJson(ParseJsonLine(R"j({"flavor":"java8","regex":",","split_limit":3e9})j")), Exception);
}

}  // namespace
}  // namespace vtq
