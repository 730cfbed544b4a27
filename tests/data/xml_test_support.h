#pragma once
// Helpers of the XML tests: documents written into memory, readers over
// byte strings, and the system's xmllint as an outside check.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "platform/streams.h"

namespace vtq::test {

// The bytes of a document written by Body (which writes from WriteHeader on
// and leaves the flush to this helper).
inline std::string WriteXml(bool Indent, const std::function<void(TKVXMLWriter&)>& Body) {
  TMemoryStream stream;
  auto writer = std::make_unique<TKVXMLWriter>(stream, Indent);
  Body(*writer);
  writer->Flush();
  return stream.DataString();
}

// A reader over a byte string, through a stream window (as the program
// reads files) or a copy of the bytes.
struct XmlSource {
  TMemoryStream Stream;
  std::unique_ptr<TKVXMLReader> Reader;
  explicit XmlSource(const std::string& Bytes, bool Base64Data = true, bool UseStreamWindow = true) {
    Stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
    Stream.SetPosition(0);
    Reader = std::make_unique<TKVXMLReader>(Stream, Base64Data, UseStreamWindow);
  }
  TKVXMLReader* operator->() { return Reader.get(); }
};

// The message of the EKVXMLReader that Action raises; "" when none.
inline std::u16string XmlError(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const EKVXMLReader& e) {
    return e.Message();
  }
  return u"";
}

// xmllint's verdict on a document: its exit code (0: well-formed).
inline int XmlLint(const std::string& Bytes) {
  char name[] = "/tmp/vtq_xmllint_XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) return -1;
  FILE* f = fdopen(fd, "wb");
  std::fwrite(Bytes.data(), 1, Bytes.size(), f);
  std::fclose(f);
  const std::string command = std::string("xmllint --noout ") + name + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::remove(name);
  return status;
}

inline bool HaveXmlLint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

}  // namespace vtq::test
