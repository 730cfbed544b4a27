// The XML reader over any bytes, then the writer's round trip.
// First the generic walk shared with the corpus test in tests/data (every
// reading path gets arbitrary input; only EKVXMLReader may come out). Then,
// for a document that reads to its end, the elements, attributes and leaf
// texts are written again with TKVXMLWriter, and the writer's output must
// read to the same values. Input: the document's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/xml_fuzz_driver.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "fuzz_input.h"
#include "platform/streams.h"
#include "platform/utf.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// What a reading saw: 'S' a start tag, 'A' an attribute, 'T' a leaf element
// read whole as text (its name begins with "t"), 'E' the end of an element.
struct TXmlEvent {
  char Kind;
  std::u16string Name, Value;
  bool operator==(const TXmlEvent& o) const { return Kind == o.Kind && Name == o.Name && Value == o.Value; }
};

struct TXmlReading {
  std::vector<TXmlEvent> Events;
  bool Version11 = false;
};

std::u16string FullName(const TKVXMLReader& R) { return R.Prefix.empty() ? R.Name : R.Prefix + u":" + R.Name; }

// The events of the document; false when the reader raised or the walk ran
// out of steps.
bool Read(std::string_view Bytes, TXmlReading& Out) {
  TMemoryStream stream;
  stream.Write(Bytes.data(), int64_t(Bytes.size()));
  stream.SetPosition(0);
  try {
    TKVXMLReader r(stream, true, false);
    r.DetectEncoding();
    Out.Version11 = r.XMLVersion == 11;
    if (!r.NextElement()) return true;
    size_t depth = 0;
    for (size_t step = 0; step < 4 * Bytes.size() + 16; ++step) {
      const std::u16string name = FullName(r);
      if (!r.Name.empty() && r.Name[0] == u't') {
        Out.Events.push_back({'T', name, r.ReadElementText()});
      } else {
        Out.Events.push_back({'S', name, u""});
        while (r.NextAttribute()) Out.Events.push_back({'A', FullName(r), r.Value});
        if (r.HasContent)
          ++depth;
        else
          Out.Events.push_back({'E', u"", u""});
      }
      for (;;) {
        if (depth == 0) return true;
        if (r.NextElement()) break;
        --depth;
        Out.Events.push_back({'E', u"", u""});
      }
    }
  } catch (const EKVXMLReader&) {
  }
  return false;
}

std::string Write(const TXmlReading& In, bool Indent) {
  TMemoryStream out;
  TKVXMLWriter w(out, Indent);
  w.WriteHeader(false, In.Version11, false);
  std::vector<std::string> open;
  for (size_t i = 0; i < In.Events.size(); ++i) {
    const TXmlEvent& e = In.Events[i];
    switch (e.Kind) {
      case 'S':
        open.push_back(Utf16ToUtf8(e.Name));
        w.BeginElement(open.back());
        break;
      case 'A': w.WriteAttribute(Utf16ToUtf8(e.Name), e.Value); break;
      case 'T': w.WriteElement(Utf16ToUtf8(e.Name), e.Value); break;
      case 'E':
        if (i > 0 && (In.Events[i - 1].Kind == 'S' || In.Events[i - 1].Kind == 'A'))
          w.EndEmptyElement();
        else
          w.EndElement(open.back());
        open.pop_back();
        break;
    }
  }
  w.Flush();
  return out.DataString();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vtq::test::DriveXmlReader(Data, Size);
  TXmlReading first;
  if (!Read(std::string_view(reinterpret_cast<const char*>(Data), Size), first) || first.Events.empty()) return 0;
  const std::string written = Write(first, Size % 2 == 1);
  TXmlReading again;
  Check(Read(written, again), "the writer's output does not read: " + written.substr(0, 200));
  Check(again.Events == first.Events, "the writer's output reads to other values: " + written.substr(0, 200));
  return 0;
}
