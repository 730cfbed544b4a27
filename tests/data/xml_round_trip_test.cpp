#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::WriteXml;
using test::XmlSource;

// Random UTF-16 strings weighted towards what escaping must get right:
// controls, line breaks, markup characters, surrogates (paired and lone),
// U+FFFE/U+FFFF and the rest of the plane.
std::u16string RandomUnits(std::mt19937& rng, size_t length) {
  static const std::u16string special = u"\t\n\r <>&\"']\u0085\u0080\u2028";
  std::u16string s;
  for (size_t i = 0; i < length; ++i) {
    switch (rng() % 6) {
      case 0: s.push_back(static_cast<char16_t>(rng() % 0x20)); break;
      case 1: s.push_back(special[rng() % special.size()]); break;
      case 2: s.push_back(static_cast<char16_t>(0xD800 + rng() % 0x800)); break;
      case 3: s.push_back(static_cast<char16_t>(0xFFFE + rng() % 2)); break;
      default: s.push_back(static_cast<char16_t>(rng() % 0x10000)); break;
    }
  }
  return s;
}

// A text after a trip through UTF-8: a surrogate without its partner, which
// has no UTF-8 form, comes back as U+FFFD; everything else as it was.
std::u16string ThroughUtf8(const std::u16string& s) { return Utf8ToUtf16(Utf16ToUtf8(s)); }

TEST(XmlRoundTrip, RandomTextsAndAttributeValuesComeBackEqual) {
  std::mt19937 rng(20150601);
  for (int round = 0; round < 40; ++round) {
    std::vector<std::u16string> values;
    for (int i = 0; i < 8; ++i) values.push_back(RandomUnits(rng, rng() % 64));
    values.push_back(u"");
    const bool indent = round % 2 == 0;
    const std::string doc = WriteXml(indent, [&](TKVXMLWriter& w) {
      w.WriteHeader(false, false, false);
      w.BeginElement("root");
      for (const auto& v : values) {
        w.BeginElement("item");
        w.WriteAttribute("v", v);
        w.EndElement("item");
        w.WriteElement("text", v);
      }
      w.EndElement("root");
    });
    XmlSource x(doc, true, round % 4 < 2);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    for (const auto& v : values) {
      ASSERT_TRUE(x->NextElement());
      ASSERT_EQ(x->Name, u"item");
      ASSERT_TRUE(x->NextAttribute());
      EXPECT_EQ(x->Value, ThroughUtf8(v));
      EXPECT_FALSE(x->NextAttribute());
      ASSERT_TRUE(x->NextElement());
      EXPECT_EQ(x->ReadElementText(), ThroughUtf8(v));
    }
    EXPECT_FALSE(x->NextElement());
    x->CheckEndTag(u"root");
  }
}

// The data elements carry any bytes in any encoding, as Base64 and, for
// UTF-8 without "]]>", as a CDATA section.
TEST(XmlRoundTrip, DataElementsInSeveralEncodings) {
  std::mt19937 rng(7);
  const std::vector<EncodingId> encodings = {0, 1, 6, 7, 10, 48, 100};
  std::vector<TBytes> contents;
  for (size_t n : {0, 1, 2, 3, 4, 57, 1000}) {
    TBytes b(n);
    for (auto& x : b) x = static_cast<uint8_t>(rng());
    contents.push_back(b);
  }
  std::vector<std::unique_ptr<TKVEditorDataBigBuffer>> sources;
  // A UTF-16 buffer holds whole code units only.
  for (EncodingId e : encodings)
    for (const auto& b : contents)
      if (!(e == 6 || e == 7) || b.size() % 2 == 0) sources.push_back(TKVEditorDataBigBuffer::Create(b, e));
  auto cdata = TKVEditorDataBigBuffer::Create(TBytes{'a', ']', ']', '<', 0xC3, 0xA9}, 1);
  ASSERT_TRUE(cdata->FitsInCDATA());
  for (bool indent : {false, true}) {
    const std::string doc = WriteXml(indent, [&](TKVXMLWriter& w) {
      w.WriteHeader(false, false, false);
      w.BeginElement("root");
      for (auto& s : sources) w.WriteDataElement("d", *s);
      w.WriteCDataElement("c", *cdata);
      w.EndElement("root");
    });
    XmlSource x(doc);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    for (auto& s : sources) {
      ASSERT_TRUE(x->NextElement());
      auto back = x->ReadDataElement();
      EXPECT_EQ(back->Encoding, s->Encoding);
      SCOPED_TRACE(testing::Message() << "encoding " << int(s->Encoding) << ", " << s->Size << " bytes");
      EXPECT_EQ(back->ReadBytes(back->PosAt(0), back->Size), s->ReadBytes(s->PosAt(0), s->Size));
    }
    ASSERT_TRUE(x->NextElement());
    auto back = x->ReadTextElement();
    EXPECT_EQ(back->Encoding, 1);
    EXPECT_EQ(back->ReadBytes(back->PosAt(0), back->Size), cdata->ReadBytes(cdata->PosAt(0), cdata->Size));
    EXPECT_FALSE(x->NextElement());
  }
}

// A reader over a buffer the caller keeps, such as a UTF-16 string.
TEST(XmlRoundTrip, ReaderOnAUnicodeStringBuffer) {
  TKVEditorDataUnicodeString data(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\U0001F600\"><t>&#x1F600;&lt;</t></r>");
  auto x = TKVXMLReader::CreateOnData(data, true);
  EXPECT_FALSE(x->OwnsData);
  x->ReadHeader();
  ASSERT_TRUE(x->NextElement());
  ASSERT_TRUE(x->NextAttribute());
  EXPECT_EQ(x->Value, u"\U0001F600");
  EXPECT_FALSE(x->NextAttribute());
  ASSERT_TRUE(x->NextElement());
  EXPECT_EQ(x->ReadElementText(), u"\U0001F600<");
}

// What the writer produces from text a standard parser can carry is
// well-formed XML to xmllint; supplementary characters included.
TEST(XmlRoundTrip, XmlLintAcceptsRandomDocuments) {
  if (!test::HaveXmlLint()) GTEST_SKIP() << "xmllint is not installed";
  std::mt19937 rng(99);
  for (int round = 0; round < 5; ++round) {
    const std::string doc = WriteXml(round % 2 == 0, [&](TKVXMLWriter& w) {
      w.WriteHeader(false, false, false);
      w.BeginElement("root");
      for (int i = 0; i < 20; ++i) {
        std::u16string s;
        for (int n = rng() % 40; n > 0; --n) {
          char16_t c = static_cast<char16_t>(rng() % 0x10000);
          if ((c < 0x20 && c != 9 && c != 10 && c != 13) || c == 0xFFFE || c == 0xFFFF) c = u'>';
          if (c >= 0xD800 && c <= 0xDFFF) {
            s += u"\U0001F600";
            continue;
          }
          s.push_back(c);
        }
        w.BeginElement("e");
        w.WriteAttribute("a", s);
        w.WriteText(s);
        w.EndElement("e");
      }
      w.EndElement("root");
    });
    EXPECT_EQ(test::XmlLint(doc), 0) << round;
  }
}

// Python's standard parser reads back the texts the writer wrote, and the
// attribute values when they hold no raw tab (a standard parser turns the tab
// the writer leaves raw in attributes into a space).
TEST(XmlRoundTrip, StandardParserReadsTheSameTexts) {
  if (std::system("python3 -c 'import xml.etree.ElementTree' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "python3 is not installed";
  std::mt19937 rng(5);
  std::vector<std::u16string> values = {u"\"'<>&\r\n\r\n x", u"\U0001F600\u00E9\u0085", u"]]", u"  a  "};
  for (int i = 0; i < 20; ++i) {
    std::u16string s;
    for (int n = rng() % 30; n > 0; --n) {
      char16_t c = static_cast<char16_t>(rng() % 0x10000);
      if ((c < 0x20 && c != 10 && c != 13) || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) c = u'&';
      s.push_back(c);
    }
    values.push_back(s);
  }
  const std::string doc = WriteXml(true, [&](TKVXMLWriter& w) {
    w.WriteHeader(false, false, false);
    w.BeginElement("root");
    for (const auto& v : values) {
      w.BeginElement("e");
      w.WriteAttribute("a", v);
      w.WriteText(v);
      w.EndElement("e");
    }
    w.EndElement("root");
  });
  char name[] = "/tmp/vtq_etree_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, doc.data(), doc.size()), static_cast<ssize_t>(doc.size()));
  close(fd);
  // One line per element: the UTF-16LE hex of its attribute, a space, of its text.
  const std::string command = std::string("python3 -c \"import sys, xml.etree.ElementTree as E\n"
                                          "for e in E.parse(sys.argv[1]).getroot():\n"
                                          " print(e.get('a').encode('utf-16-le').hex(), (e.text or '').encode('utf-16-le').hex())\" ") +
                              name;
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0);
  std::remove(name);
  const auto hex = [](const std::u16string& s) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (char16_t c : s)
      for (int b : {c & 0xFF, c >> 8}) h += {digits[b >> 4], digits[b & 15]};
    return h;
  };
  std::string expected;
  for (const auto& v : values) expected += hex(v) + " " + hex(v) + "\n";
  EXPECT_EQ(out, expected);
}

}  // namespace
}  // namespace vtq
