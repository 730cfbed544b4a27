#include <gtest/gtest.h>

#include "platform/utf.h"
#include "text/text_escaping.h"

namespace vtq {
namespace {

TEST(TextEscaping, HtmlEscape) {
  EXPECT_EQ(HtmlEscape(u"a<b & c>d"), u"a&lt;b &amp; c&gt;d");
  EXPECT_EQ(HtmlEscape(u"\"it's\""), u"\"it's\"");
  EXPECT_EQ(HtmlEscape(u"&amp;"), u"&amp;amp;");
  EXPECT_EQ(HtmlEscape(u""), u"");
}

TEST(TextEscaping, UrlDecode) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"caf%C3%A9+bar", u"café bar"},
      {u"100%zz", u"100?"},
      {u"100%4", u"100%4"},
      {u"%", u"%"},
      {u"%41%42", u"AB"},
      {u"%4g", u"?"},
      {u"%e4%B8%AD", u"中"},
      {u"%F0%9F%98%80", u"\U0001F600"},
      {u"%C3", u"\uFFFD"},         // truncated sequence
      {u"%C3(", u"\uFFFD("},
      {u"%ED%A0%80", u"\uFFFD"},   // encoded surrogate
      {u"é", u"\uFFFD"},           // a unit above 0x7F gives its low byte, ill-formed here
      {u"\u0141", u"A"},           // low 8 bits of U+0141
      {u"a+%2B", u"a +"},
      {u"", u""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(UrlDecode(in), out) << Utf16ToUtf8(in);
}

}  // namespace
}  // namespace vtq
