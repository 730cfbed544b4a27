/*
 * Checks the exact bytes the XML writer produces, by comparing whole documents or cut-out pieces
 * with literals. Most tests hand a body to WriteXml, which runs it on a writer over a memory
 * stream, flushes and returns the string. The buffering test builds its own writer, since it must
 * see the sizes of the separate writes, and the date test calls the formatting functions directly.
 * Where xmllint is installed, it serves as an outside judge of well-formedness.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "platform/date_time.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::WriteXml;

// Shared by both layouts, so that only the indent switch can account for a difference. It has an
// element with just an attribute, which closes as "/>", and one with text, whose tags stay on one
// line.
void SmallDocument(TKVXMLWriter& w) {
  // The three switches choose US-ASCII, version 1.1 and the dropping of control characters, in
  // that order.
  w.WriteHeader(false, false, false);
  w.BeginElement("root");
  w.BeginElement("e");
  w.WriteAttributeRaw("a", "1");
  w.EndElement("e");
  w.WriteElement("t", u"x");
  w.EndElement("root");
}

TEST(XmlWriter, LayoutWithAndWithoutIndentation) {
  EXPECT_EQ(WriteXml(true, SmallDocument),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n\t<e a=\"1\"/>\n\t<t>x</t>\n</root>\n");
  EXPECT_EQ(WriteXml(false, SmallDocument),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><e a=\"1\"/><t>x</t></root>");
  // Deeper nesting: one tab per level, end tags of parents on their own lines.
  EXPECT_EQ(WriteXml(true,
                     [](TKVXMLWriter& w) {
                       w.WriteHeader(false, false, false);
                       w.BeginElement("a");
                       w.BeginElement("b");
                       // Empty text gives the short form <c/>, not a start and end tag.
                       w.WriteElement("c", u"");
                       w.EndElement("b");
                       // The explicit length 3 is needed because the literal begins with a NUL;
                       // without it the string would be empty.
                       w.WriteHexElement("h", std::string("\x00\xAB\xFF", 3));
                       w.EndElement("a");
                     }),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n\t<b>\n\t\t<c/>\n\t</b>\n\t<h>00ABFF</h>\n</a>\n");
}

TEST(XmlWriter, FourDeclarations) {
  const struct {
    bool Ascii, V11;
    const char* Declaration;
  } cases[] = {{false, false, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"},
               {true, false, "<?xml version=\"1.0\" encoding=\"US-ASCII\"?>"},
               {false, true, "<?xml version=\"1.1\" encoding=\"UTF-8\"?>"},
               {true, true, "<?xml version=\"1.1\" encoding=\"US-ASCII\"?>"}};
  for (const auto& c : cases)
    EXPECT_EQ(WriteXml(false, [&](TKVXMLWriter& w) { w.WriteHeader(c.Ascii, c.V11, false); }), c.Declaration);
}

// The escaping of single code units in text and in attributes, under each
// combination of the version and dropping switches.
TEST(XmlWriter, EscapingTable) {
  // Unit is the input; the other fields are expected outputs. Text and Attribute are for version
  // 1.0 with nothing dropped. The last three are for text only: 1.0 with dropping, 1.1 without and
  // 1.1 with. For U+0007 dropping gives nothing in 1.0 but still "&#7;" in 1.1, while NUL is
  // dropped in both.
  struct Case {
    std::u16string Unit;
    std::string Text, Attribute, Dropped10, Version11, Dropped11;
  };
  const std::vector<Case> cases = {
      {u"\"'<>&", "\"'&lt;>&amp;", "&quot;'&lt;>&amp;", "\"'&lt;>&amp;", "\"'&lt;>&amp;", "\"'&lt;>&amp;"},
      {std::u16string(1, u'\0'), "&#0;", "&#0;", "", "&#0;", ""},
      {u"\u0007", "&#7;", "&#7;", "", "&#7;", "&#7;"},
      {u"\t", "\t", "\t", "\t", "\t", "\t"},
      {u"\n", "&#10;", "&#10;", "&#10;", "&#10;", "&#10;"},
      {u"\r", "&#13;", "&#13;", "&#13;", "&#13;", "&#13;"},
      {u"\u000B", "&#xB;", "&#xB;", "", "&#xB;", "&#xB;"},
      {u"\u001F", "&#x1F;", "&#x1F;", "", "&#x1F;", "&#x1F;"},
      {u"\u0085", "\xC2\x85", "\xC2\x85", "\xC2\x85", "\xC2\x85", "\xC2\x85"},
      {u"\u0080", "\xC2\x80", "\xC2\x80", "\xC2\x80", "&#x80;", "&#x80;"},
      {u"\u009F", "\xC2\x9F", "\xC2\x9F", "\xC2\x9F", "&#x9F;", "&#x9F;"},
      {u"\u00E9\u4E2D", "\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD",
       "\xC3\xA9\xE4\xB8\xAD", "\xC3\xA9\xE4\xB8\xAD"},
      // A valid pair is one four-byte sequence; a lone half, which has no
      // UTF-8 form, is written as U+FFFD.
      {u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80",
       "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xDC00)) + char16_t(0xD800), "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD",
       "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"a" + std::u16string(1, char16_t(0xDBFF)) + u"b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b",
       "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b", "a\xEF\xBF\xBD" "b"},
  };
  const std::string head10 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string head11 = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>";
  for (const auto& c : cases) {
    // Writes Unit into a single element and returns only its escaped form, by cutting the known
    // head and opening from the front and the length of the closing from the end. For a line feed
    // in text, "<e>&#10;</e>" after the head gives "&#10;".
    const auto body = [&](bool v11, bool drop, bool attribute) {
      std::string doc = WriteXml(false, [&](TKVXMLWriter& w) {
        w.WriteHeader(false, v11, drop);
        w.BeginElement("e");
        if (attribute) w.WriteAttribute("a", c.Unit);
        else w.WriteText(c.Unit);
        w.EndElement("e");
      });
      const std::string& head = v11 ? head11 : head10;
      const std::string open = attribute ? "<e a=\"" : "<e>";
      const std::string close = attribute ? "\"/>" : "</e>";
      // Guards the cut below. It also requires that text dropped entirely still leaves "<e></e>",
      // since "<e/>" would not match the opening "<e>".
      EXPECT_EQ(doc.substr(0, head.size() + open.size()), head + open);
      return doc.substr(head.size() + open.size(), doc.size() - head.size() - open.size() - close.size());
    };
    EXPECT_EQ(body(false, false, false), c.Text) << c.Text;
    EXPECT_EQ(body(false, false, true), c.Attribute) << c.Text;
    EXPECT_EQ(body(false, true, false), c.Dropped10) << c.Text;
    EXPECT_EQ(body(true, false, false), c.Version11) << c.Text;
    EXPECT_EQ(body(true, true, false), c.Dropped11) << c.Text;
  }
}

TEST(XmlWriter, DataAndCDataElements) {
  // The second argument is the encoding id, which comes out as the format attribute: 1 is utf8, 6
  // is utf16le and 10 is win1252. The bytes 41 42 become "QUI=" in Base64, and 78 00 become
  // "eAA=".
  auto utf8 = TKVEditorDataBigBuffer::Create(TBytes{'A', 'B'}, 1);
  auto utf16 = TKVEditorDataBigBuffer::Create(TBytes{'x', 0}, 6);
  auto empty = TKVEditorDataBigBuffer::Create(TBytes{}, 10);
  EXPECT_EQ(WriteXml(false,
                     [&](TKVXMLWriter& w) {
                       w.BeginElement("r");
                       w.WriteDataElement("d", *utf8);
                       w.WriteDataElement("d", *utf16);
                       // With no bytes the element closes at once but keeps its format, so the
                       // encoding is not lost.
                       w.WriteDataElement("d", *empty);
                       w.WriteCDataElement("c", *utf8);
                       w.EndElement("r");
                     }),
            "<r><d format=\"utf8\">QUI=</d><d format=\"utf16le\">eAA=</d><d format=\"win1252\"/>"
            "<c><![CDATA[AB]]></c></r>");
}

// Counts the writes that reach a stream.
class CountingStream : public TMemoryStream {
 public:
  // Byte counts as requested, one entry per call in call order.
  std::vector<int64_t> Writes;
  // Records the size, then forwards, so the content can still be compared afterwards.
  int64_t Write(const void* buffer, int64_t count) override {
    Writes.push_back(count);
    return TMemoryStream::Write(buffer, count);
  }
};

TEST(XmlWriter, LongDocumentsReachTheStreamInBufferSizedWrites) {
  // Each "<" becomes the four bytes "&lt;", so one text alone exceeds the 65536-byte limit checked
  // below and has to be split over several writes.
  const std::u16string text(20000, u'<');  // 80,000 bytes escaped
  const std::string longName(70000, 'n');   // one piece longer than the buffer
  CountingStream stream;
  TKVXMLWriter w(stream, true);
  w.WriteHeader(false, false, false);
  w.BeginElement("root");
  for (int i = 0; i < 3; ++i) w.WriteElement("t", text);
  // With no content the element becomes a single tag, so the long name appears once in the output.
  w.BeginElement(longName);
  w.EndElement(longName);
  w.EndElement("root");
  // Sends what is still buffered; the checks below need the complete document.
  w.Flush();
  // Three texts of 80,000 bytes cannot fit in three writes of 65536, which hold 196,608 bytes.
  ASSERT_GT(stream.Writes.size(), 3u);
  // Every write fits the buffer, but for the one name longer than the buffer.
  for (size_t i = 0; i < stream.Writes.size(); ++i)
    EXPECT_TRUE(stream.Writes[i] <= 65536 || stream.Writes[i] == 70000) << i << ": " << stream.Writes[i];
  // Comparing the whole content catches bytes lost, repeated or reordered where one write ends and
  // the next begins.
  std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n";
  std::string escaped;
  for (int i = 0; i < 20000; ++i) escaped += "&lt;";
  for (int i = 0; i < 3; ++i) expected += "\t<t>" + escaped + "</t>\n";
  expected += "\t<" + longName + "/>\n</root>\n";
  EXPECT_EQ(stream.DataString(), expected);
}

TEST(XmlWriter, XsdDates) {
  TDateTime dt;
  // Asserted, because the checks below mean nothing if dt was not set.
  ASSERT_TRUE(TryEncodeDateTime(2015, 6, 1, 9, 5, 7, 0, dt));
  EXPECT_EQ(DateTimeToXSD(dt), u"2015-06-01T09:05:07");
  // The same value with its time of day left out.
  EXPECT_EQ(DateToXSD(dt), u"2015-06-01");
  // Day zero of TDateTime is 30 December 1899.
  EXPECT_EQ(DateToXSD(0), u"1899-12-30");
}

TEST(XmlWriter, XmlLintAcceptsWhatTheWriterWrites) {
  if (!test::HaveXmlLint()) GTEST_SKIP() << "xmllint is not installed";
  const std::string doc = WriteXml(true, [](TKVXMLWriter& w) {
    w.WriteHeader(false, false, false);
    w.BeginElement("root");
    w.WriteAttribute("a", u"q\"'<>&\t\r\n\U0001F600 \u0085\u4E2D");
    w.WriteElement("t", u"\"'<>&\t\r\n\U0001F600\u00E9\u0080");
    // The brackets run straight into the end tag, so the sequence "]]>", which XML forbids in
    // text, does not arise.
    w.WriteElement("u", u"]]");
    w.EndElement("root");
  });
  EXPECT_EQ(test::XmlLint(doc), 0) << doc;
  // A counter-check with mismatched tags: without it, a helper that returned 0 for everything
  // would pass the line above.
  EXPECT_NE(test::XmlLint("<a><b></a>"), 0);
}

}  // namespace
}  // namespace vtq
