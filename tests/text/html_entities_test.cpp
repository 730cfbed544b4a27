#include "text/html_entities.h"

#include <gtest/gtest.h>

#include <set>

namespace vtq {
namespace {

TEST(HtmlEntities, NameToUnit) {
  const struct { const char* name; char16_t unit; } cases[] = {
      {"nbsp", 0x00A0},  {"thetasym", 0x03D1}, {"euro", 0x20AC}, {"diams", 0x2666},
      {"lang", 0x2329},  {"rang", 0x232A},     {"Alpha", 0x0391}, {"alpha", 0x03B1},
      {"Prime", 0x2033}, {"prime", 0x2032},    {"Yuml", 0x0178},  {"yuml", 0x00FF},
      {"AElig", 0x00C6}, {"zwnj", 0x200C},
      // not in the set: wrong case, the four excluded names, prefixes, extensions
      {"NBSP", 0xFFFF},  {"amp", 0xFFFF},      {"quot", 0xFFFF},  {"lt", 0xFFFF},
      {"gt", 0xFFFF},    {"&nbsp", 0xFFFF},    {"nbsp;", 0xFFFF}, {"nbs", 0xFFFF},
      {"nbspx", 0xFFFF}, {"", 0xFFFF},         {"1", 0xFFFF},     {"\xff", 0xFFFF},
  };
  for (const auto& t : cases) EXPECT_EQ(HtmlEntityToCodePoint(t.name), t.unit) << t.name;
  // A name with an embedded NUL is not a prefix match either.
  EXPECT_EQ(HtmlEntityToCodePoint(std::string_view("nbsp\0x", 6)), 0xFFFF);
}

TEST(HtmlEntities, UnitToName) {
  const struct { char16_t unit; const char* name; } cases[] = {
      {0x00A0, "nbsp"}, {0x00FF, "yuml"}, {0x0178, "Yuml"}, {0x2033, "Prime"}, {0x2666, "diams"},
      {0x0026, ""},     {0x003C, ""},     {0x003E, ""},     {0x0022, ""},      {0x0041, ""},
      {0xFFFF, ""},     {0x0000, ""},     {0x009F, ""},     {0x2667, ""},
  };
  for (const auto& t : cases) EXPECT_EQ(CodePointToHtmlEntity(t.unit), t.name) << int(t.unit);
}

TEST(HtmlEntities, AllNamesRoundTrip) {
  // Walk every unit: each one with a name must map back to itself, and the
  // names must be the 248 distinct entity names.
  std::set<std::string> names;
  for (uint32_t c = 0; c <= 0xFFFF; ++c) {
    const std::string name = CodePointToHtmlEntity(static_cast<char16_t>(c));
    if (name.empty()) continue;
    EXPECT_EQ(HtmlEntityToCodePoint(name), c) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_GE(name.size(), 2u);
    EXPECT_LE(name.size(), 8u);
  }
  EXPECT_EQ(names.size(), 248u);
  for (const auto& name : names) EXPECT_EQ(CodePointToHtmlEntity(HtmlEntityToCodePoint(name)), name);
}

}  // namespace
}  // namespace vtq
