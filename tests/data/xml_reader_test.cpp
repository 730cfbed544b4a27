/*
 * Checks the XML reader and the XSD date functions with small documents, each paired with an
 * expected value or message. The usual order of calls is ReadHeader, NextElement to enter a start
 * tag, NextAttribute until it returns false, then NextElement again or one operation that takes
 * the whole element. Such an operation consumes the end tag too, so the following NextElement
 * continues behind it. XmlError gives the message an action raises, or an empty string when it
 * raises none, which lets valid and faulty rows share a table.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "platform/date_time.h"
#include "platform/utf.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::XmlError;
using test::XmlSource;

// Offsets in the expected messages count bytes from the start of the document, so they add this
// declaration's 38 bytes to the position within the body.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Works on code units, so a surrogate pair passes through as two units. No byte order mark is
// added; a case that wants one prepends it.
std::string Utf16Le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  return out;
}
std::string Utf16Be(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
  return out;
}
// Widens each UTF-16 unit to four bytes, which is correct only for characters up to U+FFFF. Text
// given to it must hold no surrogate pairs.
std::string Utf32Le(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), '\0', '\0'};
  return out;
}

// --- Declarations and encodings ---

TEST(XmlReader, EncodingFromMarkPatternAndDeclaration) {
  const std::u16string doc16 = u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r a=\"\u00E9\u4E2D\"/>";
  const std::u16string doc32 = u"<?xml version=\"1.0\" encoding=\"utf-32\"?><r a=\"\u00E9\u4E2D\"/>";
  // Encoding 1 is UTF-8, 4 is little-endian UTF-32, 6 and 7 are little-endian and big-endian
  // UTF-16. The last row declares UTF-16 behind a UTF-8 mark and must still give 1, because a
  // declared Unicode name does not override what the bytes show.
  const struct {
    std::string Bytes;
    int Encoding;
  } cases[] = {
      {"\xFF\xFE" + Utf16Le(doc16), 6},
      {Utf16Le(doc16), 6},
      {"\xFE\xFF" + Utf16Be(doc16), 7},
      {Utf16Be(doc16), 7},
      {Utf32Le(doc32), 4},
      {"\xEF\xBB\xBF" + Utf16ToUtf8(doc16), 1},
  };
  for (const auto& c : cases) {
    for (bool window : {true, false}) {
      XmlSource x(c.Bytes, true, window);
      x->ReadHeader();
      EXPECT_EQ(x->Data->Encoding, c.Encoding);
      // The version digits are held as one number: 1.0 gives 10 here, and 1.1 gives 11 in
      // HeaderForms.
      EXPECT_EQ(x->XMLVersion, 10);
      ASSERT_TRUE(x->NextElement());
      EXPECT_EQ(x->Name, u"r");
      ASSERT_TRUE(x->NextAttribute());
      EXPECT_EQ(x->Value, u"\u00E9\u4E2D");
      EXPECT_FALSE(x->NextAttribute());
    }
  }
}

// "<?" in EBCDIC selects code page 037 for the whole document.
TEST(XmlReader, EbcdicDeclaration) {
  std::ifstream in(std::string(VTQ_SOURCE_DIR) + "/tests/data/corpus/ebcdic037.xml", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  XmlSource y(bytes.str());
  y->ReadHeader();
  EXPECT_EQ(y->Data->Encoding, 50);
  ASSERT_TRUE(y->NextElement());
  EXPECT_EQ(y->Name, u"r");
  ASSERT_TRUE(y->NextAttribute());
  EXPECT_EQ(y->Value, u"x");
  EXPECT_FALSE(y->NextAttribute());
  ASSERT_TRUE(y->NextElement());
  EXPECT_EQ(y->ReadElementText(), u"Hello");
  // "<?" in EBCDIC not followed by "xml": back to UTF-8, no declaration.
  XmlSource z(std::string("\x4C\x6F\x81\x82\x83\x84\x85\x86\x87\x88", 10));
  EXPECT_FALSE(z->DetectEncoding());
  EXPECT_EQ(z->Data->Encoding, 1);
}

TEST(XmlReader, DeclaredCodePageAppliesFromTheDeclarationOn) {
  // Letter case, hyphens and underscores in the name make no difference, and the win and cp short
  // forms lead to the same code page. Byte 0x80 proves the choice: it is the euro sign in
  // Windows-1252 but a control character in Latin-1.
  for (const char* name : {"Windows_1252", "WINDOWS-1252", "win-1252", "cp1252", "windows1252"}) {
    XmlSource x(std::string("<?xml version=\"1.0\" encoding=\"") + name + "\"?><t>\xE9\x80</t>");
    x->ReadHeader();
    EXPECT_EQ(x->Data->Encoding, 10) << name;
    ASSERT_TRUE(x->NextElement());
    EXPECT_EQ(x->ReadElementText(), u"\u00E9\u20AC") << name;
  }
  // A Unicode name leaves the encoding found from the bytes.
  XmlSource u("<?xml version=\"1.0\" encoding=\"UCS-2\"?><t/>");
  u->ReadHeader();
  EXPECT_EQ(u->Data->Encoding, 1);
  // The message shows the name as it was looked up, in lower case and without separators:
  // X_Foo-Bar becomes xfoobar.
  EXPECT_EQ(XmlError([] { XmlSource x("<?xml version=\"1.0\" encoding=\"X_Foo-Bar\"?><t/>"); x->ReadHeader(); }),
            u"XML 文件使用不受支持的代码页 xfoobar");
  // The file search asks for the encoding alone.
  auto data = TKVEditorDataBigBuffer::CreateFromAnsiStringAs("<?xml encoding='koi8-r' version=\"1.0\"?>", 1);
  PosKVEdit cursor;
  // In this mode the encoding may stand ahead of the version. The result goes into the buffer
  // itself, whose encoding changes from 1 to 48.
  EXPECT_TRUE(ParseXMLDeclaration(*data, cursor, true));
  EXPECT_EQ(data->Encoding, 48);
}

// A declaration must open the document, and its names are case-sensitive. Mismatched quotes, a
// two-digit minor version, an unknown attribute and a gap inside the closing mark each invalidate
// it, while extra white space between attributes does not.
TEST(XmlReader, HeaderForms) {
  const struct {
    std::string Doc;
    bool Valid;
    int Version;
  } cases[] = {
      {"<?xml version='1.1'?><r/>", true, 11},
      {"<?xml version=\"1.0\" standalone=\"yes\"?><r/>", true, 10},
      {"<?xml  version=\"1.0\"\r\n\tencoding=\"UTF-8\" ?><r/>", true, 10},
      {"<?xml version=\"1.10\"?><r/>", false, 0},
      {"<?xml version=\"1.0'?><r/>", false, 0},
      {"<?xml version=\"1.0\" Standalone=\"yes\"?><r/>", false, 0},
      {"<?xml version=\"1.0\"? ><r/>", false, 0},
      {"<?xml version=\"1.0\" encode=\"x\"?><r/>", false, 0},
      {"<r><?xml version=\"1.0\"?></r>", false, 0},
      {"<?xm", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    XmlSource x(c.Doc);
    // DetectEncoding reports a bad declaration by returning false, whereas ReadHeader raises an
    // error for the same input. Each gets its own source because both read from the front.
    const bool detected = x->DetectEncoding();
    EXPECT_EQ(detected, c.Valid) << c.Doc;
    if (detected) {
      EXPECT_EQ(x->XMLVersion, c.Version) << c.Doc;
    }
    XmlSource y(c.Doc);
    EXPECT_EQ(XmlError([&] { y->ReadHeader(); }), c.Valid ? u"" : u"<？ xml 页眉缺失或无效") << c.Doc;
  }
}

// --- Syntax ---

TEST(XmlReader, SpaceAroundEqualsSignIsRefusedAtItsOffset) {
  for (const std::u16string doc : {u"<?xml version=\"1.0\"?><r a =\"1\"/>", u"<?xml version=\"1.0\"?><r a= \"1\"/>"}) {
    // The search starts at the attribute name, behind the space that follows the element name. In
    // the first document the name is at 24 and the space at 25; in the second the space is at 26.
    const auto space = static_cast<int>(doc.find(u' ', doc.find(u"<r ") + 3));
    const auto message = [&](int offset) {
      return u"意外的字符\" \"在字节位置 " + Utf8ToUtf16(std::to_string(offset)) + u" 在文件中";
    };
    XmlSource utf8(Utf16ToUtf8(doc));
    EXPECT_EQ(XmlError([&] { utf8->ReadHeader(); utf8->NextElement(); utf8->NextAttribute(); }), message(space));
    // The same text in UTF-16 has two bytes for each of its ASCII characters and no mark in front,
    // so the expected offset doubles, from 25 to 50 for the first document.
    XmlSource utf16(Utf16Le(doc));
    EXPECT_EQ(XmlError([&] { utf16->ReadHeader(); utf16->NextElement(); utf16->NextAttribute(); }),
              message(2 * space));
  }
}

// A hexadecimal reference without digits yields U+0000 like an explicit zero, but a decimal one
// without digits is refused. The x and the entity names are case-sensitive, and values above
// 10FFFF are refused, including one too large for 32 bits. Since an empty Value marks a refusal,
// the zero character is spelled as a string of length one.
TEST(XmlReader, CharacterReferences) {
  const struct {
    const char* Text;
    std::u16string Value;  // empty: the invalid-entity message
  } cases[] = {
      {"&#65;", u"A"},
      {"&#0065;", u"A"},
      {"&#x41;", u"A"},
      {"&#x4a;&#x4A;", u"JJ"},
      {"&lt;&gt;&amp;&apos;&quot;", u"<>&'\""},
      {"&#0;", std::u16string(1, u'\0')},
      {"&#x;", std::u16string(1, u'\0')},
      {"&#x1F600;", u"\U0001F600"},
      {"&#1114111;", u"\U0010FFFF"},
      {"&#X41;", u""},
      {"&foo;", u""},
      {"&AMP;", u""},
      {"&amp</t>", u""},
      {"&#;", u""},
      {"&#x110000;", u""},
      {"&#99999999999;", u""},
      {"&#x1G;", u""},
  };
  for (const auto& c : cases) {
    // The row with the missing semicolon brings its own end tag so that the reference runs
    // straight into it; a second one is not appended.
    const std::string doc = kDecl + "<t>" + c.Text + (std::string(c.Text).find("</t>") == std::string::npos ? "</t>" : "");
    XmlSource x(doc);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    std::u16string got;
    const std::u16string error = XmlError([&] { got = x->ReadElementText(); });
    if (c.Value.empty()) {
      // Only the first 11 characters are compared, because the byte offset that follows differs
      // from row to row.
      EXPECT_EQ(error.substr(0, 11), u"无效字符实体字节在位置") << c.Text;
    } else {
      EXPECT_EQ(error, u"") << c.Text;
      EXPECT_EQ(got, c.Value) << c.Text;
    }
  }
}

TEST(XmlReader, AttributesValuesAndBooleans) {
  XmlSource x(kDecl + "<r a=' a\t\r\nb ' b=\"x'y\" c='&lt;&#10;'/>");
  x->ReadHeader();
  ASSERT_TRUE(x->NextElement());
  EXPECT_TRUE(x->InStartTag);
  EXPECT_FALSE(x->HasContent);
  ASSERT_TRUE(x->NextAttribute());
  EXPECT_EQ(x->Name, u"a");
  // Value keeps white space as written, including the carriage return, while AttributeValue trims
  // the ends and turns each inner run into one space.
  EXPECT_EQ(x->Value, u" a\t\r\nb ");
  EXPECT_EQ(x->AttributeValue(), u"a b");
  ASSERT_TRUE(x->NextAttribute());
  EXPECT_EQ(x->Value, u"x'y");
  ASSERT_TRUE(x->NextAttribute());
  EXPECT_EQ(x->Value, u"<\n");
  EXPECT_FALSE(x->NextAttribute());
  EXPECT_FALSE(x->HasContent);
  // After an element closed by its own start tag the name is empty. There is no end tag to match,
  // so CheckEndTag accepts whatever name it is given.
  EXPECT_EQ(x->Name, u"");
  EXPECT_NO_THROW(x->CheckEndTag(u"anything"));

  const struct {
    const char* Value;
    int Result;  // -1: the Boolean message
  } cases[] = {{"1", 1}, {" true ", 1}, {"0", 0}, {"\tfalse\n", 0}, {"TRUE", -1}, {"yes", -1}, {"", -1}};
  for (const auto& c : cases) {
    // The element is left open on purpose of the table: reading stops after its first attribute,
    // so the missing end tag is not reached.
    XmlSource b(kDecl + "<r v=\"" + c.Value + "\">");
    b->ReadHeader();
    b->NextElement();
    b->NextAttribute();
    bool value = false;
    const std::u16string error = XmlError([&] { value = b->AttributeAsBoolean(); });
    if (c.Result < 0) {
      // The offset lies just behind the closing quote: 6 bytes lead up to the value, then come the
      // value and the quote. For TRUE this is 38 + 6 + 4 + 1 = 49.
      const int offset = static_cast<int>(kDecl.size() + 6 + std::string(c.Value).size() + 1);
      EXPECT_EQ(error, u"\"" + b->Value + u"\"不是一个有效的布尔值 (达到的字节偏移量 " +
                           Utf8ToUtf16(std::to_string(offset)) + u")")
          << c.Value;
    } else {
      EXPECT_EQ(error, u"") << c.Value;
      EXPECT_EQ(value, c.Result == 1) << c.Value;
    }
  }
}

// These documents have no declaration and ReadHeader is not called, so offsets are plain
// zero-based positions in the literal. In the first row the unquoted 1 stands at byte 5.
TEST(XmlReader, TagErrors) {
  const struct {
    std::string Doc;
    std::u16string Error;
  } cases[] = {
      {"<r a=1/>", u"意外的字符\"1\"在字节位置 5 在文件中"},
      {"<r 1='x'/>", u"属性名称预期在字节位置 3 在文件中"},
      {"<1/>", u"元素名称预期在字节位置 1 在文件中"},
      {"<r/ >", u"意外的字符\" \"在字节位置 3 在文件中"},
      {"x<r/>", u"意外的字符\"x\"在字节位置 0 在文件中"},
      {"<r", u"意外的文件结尾"},
      {"<!x>", u"意外的字符\"x\"在字节位置 2 在文件中"},
      {"<!DOCTYPe r><r/>", u"无效 < ！文件中的标记"},
      {"<!DOCTYPE r <x>><r/>", u"意外的字符\"<\"在字节位置 12 在文件中"},
      {"<!-- open", u"闭合的 XML 文件中的注释"},
      {"<!-", u"意外的文件结尾"},
      {"<!-x", u"意外的字符\"x\"在字节位置 3 在文件中"},
      {"<? open", u"未闭合的文件中的 XML 处理指令"},
      {"<?", u"未闭合的文件中的 XML 处理指令"},
  };
  for (const auto& c : cases) {
    XmlSource x(c.Doc);
    // A fault may surface on entering the element or only while its attributes are read, so both
    // steps run inside the one guarded action.
    EXPECT_EQ(XmlError([&] {
                x->NextElement();
                while (x->NextAttribute()) {
                }
              }),
              c.Error)
        << c.Doc;
  }
}

TEST(XmlReader, CommentsInstructionsAndDoctypeBeforeTheRoot) {
  // Several false endings are planted here: a double hyphen inside a comment, a > inside the
  // quoted system identifier, and ]> inside a comment and an instruction of the internal subset.
  // None of them may end the construct around it.
  XmlSource x(kDecl +
              "\n<!-- a -- comment -->\r\n<?pi x?>\t<!DOCTYPE r SYSTEM \"a>b.dtd\" [\n"
              "  <!ENTITY e \"x\"> <!-- ]> --> <?p ]> ?>\n]>\n<v:r><!--c--><x:t>a<!-- b -->c<?p?></x:t></v:r>");
  x->ReadHeader();
  ASSERT_TRUE(x->NextElement());
  EXPECT_EQ(x->Prefix, u"v");
  EXPECT_EQ(x->Name, u"r");
  EXPECT_TRUE(x->HasContent);
  ASSERT_TRUE(x->NextElement());
  EXPECT_EQ(x->Prefix, u"x");
  // Comments and instructions within text are dropped and the pieces around them joined.
  EXPECT_EQ(x->ReadElementText(), u"ac");
  // False means that an end tag came instead of a child. Name then holds that tag's name without
  // its prefix, which is what CheckEndTag compares.
  EXPECT_FALSE(x->NextElement());
  EXPECT_EQ(x->Name, u"r");
  EXPECT_NO_THROW(x->CheckEndTag(u"r"));
  EXPECT_EQ(XmlError([&] { x->CheckEndTag(u"root"); }), u"开始标记\"root\"并不符合结束标记\"r\"");
}

TEST(XmlReader, WholeElementRules) {
  {
    // The space after the name leaves the start tag open, as InStartTag shows. ReadElementText
    // refuses that state with its attribute message even though no attribute follows.
    XmlSource x(kDecl + "<a >x</a>");
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    EXPECT_TRUE(x->InStartTag);
    EXPECT_EQ(XmlError([&] { x->ReadElementText(); }), u"类型\"a\"的元素必须不具有任何属性");
  }
  // When a CDATA section is present its content alone is the result: the x in front of it is lost
  // and &amp; stays undecoded. Plain text keeps its white space, line ends included.
  const struct {
    std::string Body;
    std::u16string Text, Error;
  } cases[] = {
      {"<t>x<![CDATA[<y>&amp;]]></t>", u"<y>&amp;", u""},
      {"<t>\r\n x \t</t>", u"\r\n x \t", u""},
      {"<t/>", u"", u""},
      {"<t></t>", u"", u""},
      {"<t>x<b/></t>", u"", u"类型\"t\"的元素不能包含任何子元素"},
      {"<t>x</u>", u"", u"开始标记\"t\"并不符合结束标记\"u\""},
      {"<t>x", u"", u"意外的文件结尾"},
      {"<t><![CDATA[x", u"", u"非封闭的 XML CDATA 文件中"},
      {"<t><![CDAT[x]]></t>", u"", u"意外的字符\"[\"在字节位置 " + Utf8ToUtf16(std::to_string(kDecl.size() + 10)) + u" 在文件中"},
  };
  for (const auto& c : cases) {
    XmlSource x(kDecl + c.Body);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    std::u16string text;
    EXPECT_EQ(XmlError([&] { text = x->ReadElementText(); }), c.Error) << c.Body;
    if (c.Error.empty()) {
      EXPECT_EQ(text, c.Text) << c.Body;
    }
  }
}

TEST(XmlReader, TextElementsKeepCDataBytesUndecoded) {
  XmlSource x(kDecl + "<r><c><![CDATA[\xC3\xA9<]]></c><t>&lt;\xC3\xA9</t><e/></r>");
  x->ReadHeader();
  x->NextElement();
  ASSERT_TRUE(x->NextElement());
  // CDATA comes back as the document's own bytes under the document's encoding: two for the
  // accented letter and one for the bracket, hence a size of 3.
  auto c = x->ReadTextElement();
  EXPECT_EQ(c->Encoding, 1);
  EXPECT_EQ(c->GetAllText(), u"\u00E9<");
  EXPECT_EQ(c->Size, 3);
  ASSERT_TRUE(x->NextElement());
  // Plain text has to have its references resolved, so it is returned as decoded UTF-16, encoding
  // 6.
  auto t = x->ReadTextElement();
  EXPECT_EQ(t->Encoding, 6);
  EXPECT_EQ(t->GetAllText(), u"<\u00E9");
  ASSERT_TRUE(x->NextElement());
  auto e = x->ReadTextElement();
  EXPECT_EQ(e->Size, 0);
  EXPECT_EQ(e->Encoding, 1);
}

// The Base64 flag chooses how the content is read: QUI= with it and 4142 without it both give AB.
// The format attribute is required, may have spaces around its value, and allows no other
// attribute beside it. Errors call the element Data whatever its real name, except for the end tag
// mismatch, which quotes the actual tags.
TEST(XmlReader, DataAndHexElements) {
  const struct {
    std::string Body;
    bool Base64;
    std::string Bytes;
    int Encoding;
    std::u16string Error;
  } cases[] = {
      {"<d format=\"utf8\">QUI=</d>", true, "AB", 1, u""},
      {"<d format=\"utf16le\">eAA=</d>", true, std::string("x\0", 2), 6, u""},
      {"<d format=\"utf8\"/>", true, "", 1, u""},
      {"<d format=\"win1252\"></d>", true, "", 10, u""},
      {"<d format=' utf8 '>4142</d>", false, "AB", 1, u""},
      {"<d format=\"utf8\">4142G</d>", false, "", 0,
       u"意外的字符\"G\"在字节位置 " + Utf8ToUtf16(std::to_string(kDecl.size() + 21)) + u" 在文件中"},
      {"<d format=\"utf8\">QUI=</e>", true, "", 0, u"开始标记\"d\"并不符合结束标记\"e\""},
      {"<d format=\"utf-8\">QUI=</d>", true, "", 0, u"\"utf-8\"不是有效的值类型为\"DataFormat\""},
      {"<d format=\"\">QUI=</d>", true, "", 0, u"\"\"不是有效的值类型为\"DataFormat\""},
      {"<d>QUI=</d>", true, "", 0, u"缺少所需属性 format 元素的类型\"Data\""},
      {"<d fmt=\"utf8\">QUI=</d>", true, "", 0, u"\"fmt\"不是有效的属性类型的元素为\"Data\""},
      {"<d format=\"utf8\" x=\"1\">QUI=</d>", true, "", 0, u"\"x\"不是有效的属性类型的元素为\"Data\""},
      {"<d format=\"utf8\">QUI=<x/></d>", true, "", 0, u"类型\"Data\"的元素不能包含任何子元素"},
  };
  for (const auto& c : cases) {
    XmlSource x(kDecl + c.Body, c.Base64);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    std::unique_ptr<TKVEditorDataBigBuffer> data;
    EXPECT_EQ(XmlError([&] { data = x->ReadDataElement(); }), c.Error) << c.Body;
    // Rows that expect an error leave data null, so their Bytes and Encoding fields are
    // placeholders and must not be checked.
    if (!c.Error.empty()) continue;
    const TBytes bytes = data->ReadBytes(data->PosAt(0), data->Size);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.Bytes) << c.Body;
    EXPECT_EQ(data->Encoding, c.Encoding) << c.Body;
  }

  // White space may separate even the two digits of one byte, and comments or instructions may
  // stand between bytes. An odd digit count is reported where the digits stop: for 414 at body
  // offset 6, the start of the end tag.
  const struct {
    std::string Body;
    std::string Bytes;
    std::u16string Error;
  } hex[] = {
      {"<h>00abFF</h>", std::string("\x00\xAB\xFF", 3), u""},
      {"<h> 0 0\tab\r\nF F </h>", std::string("\x00\xAB\xFF", 3), u""},
      {"<h>41<!-- c -->42<?p?></h>", "AB", u""},
      {"<h/>", "", u""},
      {"<h>414</h>", "", u"缺少一个十六进制半字节字节在位置 " + Utf8ToUtf16(std::to_string(kDecl.size() + 6)) + u" 在文件中"},
      {"<h>4x</h>", "", u"字符\"x\"在字节位置 " + Utf8ToUtf16(std::to_string(kDecl.size() + 4)) + u" 不是有效的十六进制字符"},
      {"<h>41", "", u"意外的文件结尾"},
  };
  for (const auto& c : hex) {
    XmlSource x(kDecl + c.Body);
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    std::string bytes;
    EXPECT_EQ(XmlError([&] { bytes = x->ReadElementBytes(); }), c.Error) << c.Body;
    if (c.Error.empty()) {
      EXPECT_EQ(bytes, c.Bytes) << c.Body;
    }
  }
}

TEST(XmlReader, SkippingAndMixedText) {
  const std::string doc = kDecl + "<m a='1'>  <b x=\"1\">in<c/><d>&amp;</d></b> first <i>x</i> second</m><n/>";
  XmlSource x(doc);
  x->ReadHeader();
  ASSERT_TRUE(x->NextElement());
  // Neither the blank run before the first child nor the text after the second one is returned.
  // The attribute of m, left unread here, does not disturb the call.
  EXPECT_EQ(x->ReadMixedText(), u" first ");
  XmlSource y(doc);
  y->ReadHeader();
  ASSERT_TRUE(y->NextElement());
  y->SkipElement();
  ASSERT_TRUE(y->NextElement());
  EXPECT_EQ(y->Name, u"n");

  // Both operations must report the same error, since content that is passed over is still checked
  // for matching tags and valid references. The bad reference is reported where it breaks off, at
  // body offset 10, not where it starts.
  const struct {
    std::string Body;
    std::u16string Error;
  } faults[] = {
      {"<m><b><c></b></c></m>", u"开始标记\"c\"并不符合结束标记\"b\""},
      {"<m><b></b></x>", u"开始标记\"m\"并不符合结束标记\"x\""},
      {"<m><b>&bad</b></m>", u"无效字符实体字节在位置 " + Utf8ToUtf16(std::to_string(kDecl.size() + 10)) + u" 在文件中"},
      {"<m><b>", u"意外的文件结尾"},
  };
  for (const auto& c : faults) {
    XmlSource s(kDecl + c.Body);
    s->ReadHeader();
    ASSERT_TRUE(s->NextElement());
    EXPECT_EQ(XmlError([&] { s->SkipElement(); }), c.Error) << c.Body;
    XmlSource t(kDecl + c.Body);
    t->ReadHeader();
    ASSERT_TRUE(t->NextElement());
    EXPECT_EQ(XmlError([&] { t->ReadMixedText(); }), c.Error) << c.Body;
  }
}

// Skipping keeps the open names on the heap: a million nested elements are
// skipped, or refused when malformed, without exhausting the stack.
TEST(XmlReader, MillionNestedElementsAreSkippedWithoutRecursion) {
  constexpr int kDepth = 1000000;
  std::string open, close;
  open.reserve(3 * kDepth);
  close.reserve(4 * kDepth);
  for (int i = 0; i < kDepth; ++i) open += "<a>", close += "</a>";
  {
    XmlSource x(kDecl + "<r>" + open + close + "</r><n/>");
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    EXPECT_EQ(XmlError([&] { x->SkipElement(); }), u"");
    // Reaching n proves that the skip stopped exactly behind the end tag of r.
    ASSERT_TRUE(x->NextElement());
    EXPECT_EQ(x->Name, u"n");
  }
  {
    // Dropping one end tag of four characters leaves the outermost a open, so it is the one that
    // meets the end tag of r.
    XmlSource x(kDecl + "<r>" + open + close.substr(4) + "</r>");
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    EXPECT_EQ(XmlError([&] { x->ReadMixedText(); }), u"开始标记\"a\"并不符合结束标记\"r\"");
  }
  {
    // Three characters make one start tag, so this cuts the input after 100000 open elements.
    XmlSource x(kDecl + "<r>" + open.substr(0, 3 * 100000));
    x->ReadHeader();
    ASSERT_TRUE(x->NextElement());
    EXPECT_EQ(XmlError([&] { x->SkipElement(); }), u"意外的文件结尾");
  }
}

// --- Dates ---

// Runs Body with the C library's local zone set to Tz, then puts it back.
template <typename F>
void WithTimeZone(const char* Tz, F Body) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv; afterwards old
  // serves only as a null test.
  const std::string saved = old ? old : "";
  setenv("TZ", Tz, 1);
  // The offset is set up again after each change of TZ, here and after the restore. Body must not
  // throw, or the restoring lines are skipped.
  InitLocalTimeZoneOffset();
  Body();
  // An unset variable is removed again rather than set to an empty string, which the C library
  // treats differently.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  InitLocalTimeZoneOffset();
}

TEST(XmlReader, XsdDatesAndZones) {
  // Dates are checked against the calendar, hour 24 is refused, and the year needs its four
  // digits.
  EXPECT_EQ(XmlError([] { XSDToDate(u"2015-02-30"); }), u"\"2015-02-30\"不是有效的值类型为\"xsd:date\"");
  EXPECT_EQ(XmlError([] { XSDToDateTime(u"2015-06-01T24:00:00", true); }),
            u"\"2015-06-01T24:00:00\"不是有效的值类型为\"xsd:dateTime\"");
  EXPECT_EQ(XmlError([] { XSDToDate(u"15-1-1"); }), u"\"15-1-1\"不是有效的值类型为\"xsd:date\"");
  EXPECT_EQ(DateToXSD(XSDToDate(u"2016/02/29")), u"2016-02-29");  // separators are not checked
  // POSIX zone strings count westward, so UTC-1 lies one hour east of UTC and the offset is +60
  // minutes.
  WithTimeZone("UTC-1", [] {
    EXPECT_EQ(LocalTimeZoneOffset(), 60);
    // A numeric offset is converted to local time: 10:00+02:00 is 08:00 UTC and so 09:00 here, and
    // 00:30+05:00 falls back to 20:30 on the previous day. A Z, a malformed offset or an overlong
    // one leaves the clock time as written.
    const struct {
      const char16_t* Text;
      const char16_t* Local;
    } cases[] = {
        {u"2015-06-01T10:00:00+02:00", u"2015-06-01T09:00:00"},
        {u"2015-06-01T10:00:00-02:30", u"2015-06-01T13:30:00"},
        {u"2015-06-01T00:30:00+05:00", u"2015-05-31T20:30:00"},
        {u"2015-06-01T10:00:00Z", u"2015-06-01T10:00:00"},
        {u"2015-06-01T10:00:00", u"2015-06-01T10:00:00"},
        {u"2015-06-01T10:00:00+02:0x", u"2015-06-01T10:00:00"},
        {u"2015-06-01T10:00:00+02:000", u"2015-06-01T10:00:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToXSD(XSDToDateTime(c.Text, true)), c.Local) << Utf16ToUtf8(c.Text);
    // With false as the second argument even a valid offset is ignored and the written time is
    // kept.
    EXPECT_EQ(DateTimeToXSD(XSDToDateTime(u"2015-06-01T10:00:00+02:00", false)), u"2015-06-01T10:00:00");
  });
}

}  // namespace
}  // namespace vtq
