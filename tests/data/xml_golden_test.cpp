/*
 * Builds one fixed document with the writer, indented and flat, compares it byte for byte with
 * files in the source tree, then runs the reader over those files and the corpus. The generic walk
 * picks its operation from the first letter of an element's name, so the names written here also
 * steer the second test. A file whose declaration is recognized must be walked without a throw.
 * Cut and altered copies go through DriveXmlReader, which swallows EKVXMLReader alone, so another
 * exception fails the test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "buffer/contiguous_store.h"
#include "clip_fuzz_driver.h"
#include "xml_fuzz_driver.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

const std::string kGoldenDir = std::string(VTQ_SOURCE_DIR) + "/tests/data/golden/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A document with every kind of element the writer makes; its element names
// lead the generic reader walk through every whole-element operation.
void EveryElementKind(TKVXMLWriter& w) {
  auto utf8 = TKVEditorDataBigBuffer::Create(TBytes{'A', 'B', 0xC3, 0xA9}, 1);
  // The x is followed by a little-endian surrogate pair: 3D D8 00 DE is D83D DE00, that is
  // U+1F600.
  auto utf16 = TKVEditorDataBigBuffer::Create(TBytes{'x', 0, 0x3D, 0xD8, 0x00, 0xDE}, 6);
  auto empty = TKVEditorDataBigBuffer::Create(TBytes{}, 10);
  w.WriteHeader(false, false, false);
  w.BeginElement("v:root");
  w.WriteAttributeRaw("xmlns:v", "https://example.invalid/ns");
  w.WriteAttributeRaw("version", "1.0");
  // WalkXml passes attributes named b, date and time to the boolean and date conversions, so these
  // values must stay valid.
  w.WriteAttributeBool("b", true);
  w.WriteAttributeRaw("date", "2015-06-01");
  w.WriteAttributeRaw("time", "2015-06-01T10:00:00+02:00");
  w.WriteAttribute("label", u"\"quoted\" <a> & 'b'\t\r\n\u00E9\U0001F600");
  w.WriteElement("text", u"line 1\r\nline 2 <&> \"'\u4E2D");
  w.WriteElement("t", u"");
  // The explicit length is needed because the first byte is zero; without it the string would be
  // empty.
  w.WriteHexElement("hex", std::string("\x00\x01\xAB\xFF", 4));
  w.WriteDataElement("data", *utf8);
  w.WriteDataElement("data", *utf16);
  w.WriteDataElement("data", *empty);
  w.WriteCDataElement("cdata", *utf8);
  w.BeginElement("folder");
  w.WriteAttribute("name", u"outer");
  w.BeginElement("folder");
  w.WriteElement("text", u"inner");
  w.EndElement("folder");
  w.BeginElement("skip");
  w.WriteElement("any", u"thing");
  w.EndElement("skip");
  w.EndElement("folder");
  w.EndElement("v:root");
}

TEST(XmlGolden, WriterProducesTheGoldenBytes) {
  const struct {
    const char* File;
    bool Indent;
  } cases[] = {{"every_kind_indented.xml", true}, {"every_kind_flat.xml", false}};
  for (const auto& c : cases) {
    const std::string doc = test::WriteXml(c.Indent, EveryElementKind);
    // With the variable set, the comparison reads back what was just written. The temporary stream
    // closes at the end of this statement, before ReadFile opens the file.
    if (std::getenv("VTQ_UPDATE_GOLDEN")) std::ofstream(kGoldenDir + c.File, std::ios::binary) << doc;
    EXPECT_EQ(doc, ReadFile(kGoldenDir + c.File)) << c.File;
    if (test::HaveXmlLint()) {
      EXPECT_EQ(test::XmlLint(doc), 0) << c.File;
    }
  }
}

// The generic walk of the fuzzer reads every golden and corpus file to its
// end without a fault, and survives every truncation and many byte changes
// of them (only the reader's own errors may come out).
TEST(XmlGolden, GenericWalkOverTheCorpusAndItsMutations) {
  std::vector<std::string> files;
  for (const char* dir : {"golden", "corpus"})
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VTQ_SOURCE_DIR) + "/tests/data/" + dir))
      files.push_back(entry.path().string());
  ASSERT_GE(files.size(), 4u);
  uint32_t seed = 1;
  for (const auto& file : files) {
    const std::string doc = ReadFile(file);
    TMemoryStream stream;
    stream.Write(doc.data(), static_cast<int64_t>(doc.size()));
    stream.SetPosition(0);
    TKVXMLReader reader(stream, true, true);
    if (reader.DetectEncoding()) {
      EXPECT_NO_THROW(test::WalkXml(reader, 100000)) << file;
    }
    // The stride keeps this to 200 prefixes at most: 1000 bytes give a stride of 6 and 167
    // lengths, from 0 to 996.
    for (size_t n = 0; n < doc.size(); n += 1 + doc.size() / 200)
      test::DriveXmlReader(reinterpret_cast<const uint8_t*>(doc.data()), n);
    for (int i = 0; i < 300; ++i) {
      std::string m = doc;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245 + 12345;
        m[(seed >> 8) % m.size()] = static_cast<char>(seed >> 24);
      }
      test::DriveXmlReader(reinterpret_cast<const uint8_t*>(m.data()), m.size());
      if (i % 10 == 0) test::DriveClipReaders(reinterpret_cast<const uint8_t*>(m.data()), m.size());
    }
    test::DriveClipReaders(reinterpret_cast<const uint8_t*>(doc.data()), doc.size());
  }
}

}  // namespace
}  // namespace vtq
