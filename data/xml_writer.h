#pragma once
// TKVXMLWriter writes every XML document of the system: forward only, the
// caller opening and closing elements in document order and writing
// attributes while a start tag is open. The output is UTF-8 without a
// byte-order mark, collected in a 64 KiB buffer inside the writer and handed
// to the stream when the buffer would overflow and on Flush. Control
// characters and line breaks in values come out as character references,
// which TKVXMLReader turns back into the same characters.
//
// Names are UTF-8 byte strings written as given. The writer keeps no stack of
// names: the caller passes the name again to EndElement, and calls Flush after
// the root's EndElement (the writer does not flush when it is destroyed).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/edit_data.h"
#include "platform/file_state.h"
#include "platform/streams.h"

namespace vtq {

class TKVXMLWriter {
 public:
  static constexpr int32_t kBufferSize = 65536;

  TKVXMLWriter(TStream& Stream, bool Indent);
  TKVXMLWriter(const TKVXMLWriter&) = delete;
  TKVXMLWriter& operator=(const TKVXMLWriter&) = delete;

  // --- Fields ---
  TStream* Stream;  // not owned
  bool Indent;
  bool AsciiHeader = false;       // the declaration names US-ASCII (the text is still UTF-8)
  bool Version11 = false;         // the declaration says 1.1; C1 controls become references
  bool DropInvalidChars = false;  // controls the XML version cannot carry are left out
  int32_t BufferLength = 0;
  int32_t Depth = 0;
  bool StartTagOpen = false;
  bool TextOnly = false;  // the element begun last has held no child element so far

  // --- Operations ---
  // Writes the declaration (and a line feed when indenting); resets Depth
  // and both flags.
  void WriteHeader(bool AsciiHeader, bool Version11, bool DropInvalidChars);
  void BeginElement(std::string_view Name);
  void WriteAttribute(std::string_view Name, std::u16string_view Value);
  void WriteAttributeRaw(std::string_view Name, std::string_view Value);
  void WriteAttributeBool(std::string_view Name, bool Value);
  void WriteText(std::u16string_view Text);
  void WriteRawText(std::string_view Text);
  // Two upper-case hexadecimal digits per byte.
  void WriteHexText(std::string_view Bytes);
  void EndElement(std::string_view Name);
  void EndEmptyElement();
  // An empty value gives an empty-element tag.
  void WriteElement(std::string_view Name, std::u16string_view Value);
  void WriteRawElement(std::string_view Name, std::string_view Value);
  void WriteHexElement(std::string_view Name, std::string_view Bytes);
  // The buffer's bytes in Base64 with a "format" attribute naming its
  // encoding; the pieces go to the stream directly.
  void WriteDataElement(std::string_view Name, TKVEditorData& Data);
  // The buffer's own bytes inside a CDATA section; for UTF-8 data without
  // "]]>" only (TKVEditorDataBinary::FitsInCDATA).
  void WriteCDataElement(std::string_view Name, TKVEditorData& Data);
  void Flush();

 private:
  void Put(const void* Bytes, size_t Count);
  void Put(std::string_view S) { Put(S.data(), S.size()); }
  void PutByte(uint8_t B);
  void PutTabs();
  void CloseStartTag();
  void PutEscaped(std::u16string_view S, bool InAttribute);
  // Ends an open start tag, flushes and writes the bytes to the stream.
  void PutDirect(const uint8_t* Bytes, size_t Count);

  std::array<uint8_t, kBufferSize> Buffer;  // the first BufferLength bytes hold data
};

// "yyyy-mm-ddThh:nn:ss" (no zone, no fraction) and "yyyy-mm-dd".
std::u16string DateTimeToXSD(TDateTime DateTime);
std::u16string DateToXSD(TDateTime Date);

}  // namespace vtq
