#pragma once
// Drives TKVXMLReader generically over any bytes: the declaration, then every
// element, attribute, text, data and CDATA element, choosing the whole-element
// operation by the element's name so that every reading path gets arbitrary
// input. Only EKVXMLReader may come out of the reader; anything else (and any
// sanitizer report) is a fault. Shared by the corpus test and the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/xml_reader.h"
#include "platform/streams.h"

namespace vtq::test {

inline void WalkXml(TKVXMLReader& r, size_t Budget) {
  if (!r.NextElement()) return;
  // Elements entered and not yet left, kept by count: the reader checks names.
  size_t depth = 0;
  for (size_t step = 0; step < Budget; ++step) {
    const std::u16string name = r.Name;
    const char16_t kind = name.empty() ? u'x' : name[0];
    switch (kind) {
      case u't': r.ReadElementText(); break;
      case u'h': r.ReadElementBytes(); break;
      case u'c': r.ReadTextElement(); break;
      case u'd': r.ReadDataElement(); break;
      case u'm': r.ReadMixedText(); break;
      case u's': r.SkipElement(); break;
      default: {
        while (r.NextAttribute()) {
          r.AttributeValue();
          if (r.Name == u"b") r.AttributeAsBoolean();
          if (r.Name == u"date") XSDToDate(r.Value);
          if (r.Name == u"time") XSDToDateTime(r.Value, true);
          if (r.Name == u"format") DataFormatFromXML(r.Value);
        }
        if (r.HasContent) ++depth;
        break;
      }
    }
    // End tags until the next start tag; done when the root has ended.
    for (;;) {
      if (depth == 0) return;
      if (r.NextElement()) break;
      --depth;
    }
  }
}

inline void DriveXmlReader(const uint8_t* Data, size_t Size) {
  TMemoryStream stream;
  stream.Write(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);
  const bool base64 = Size == 0 || (Data[Size - 1] & 1) == 0;
  try {
    TKVXMLReader reader(stream, base64, Size % 5 == 0);
    reader.DetectEncoding();
    WalkXml(reader, 4 * Size + 16);
  } catch (const EKVXMLReader&) {
  }
}

}  // namespace vtq::test
