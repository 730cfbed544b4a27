#pragma once
// TKVXMLReader: the pull reader of every XML document the system reads. It
// is not a general XML parser: it reads what TKVXMLWriter writes plus what
// other tools commonly add (byte-order marks, other encodings, comments,
// processing instructions, a DOCTYPE, CDATA sections, character
// references). The caller drives it element by element and attribute by
// attribute and checks the structure itself; the reader checks syntax,
// resolves references, decodes typed values and raises EKVXMLReader with the
// byte position of every fault.
//
// The text is a TKVEditorData read one character at a time through a cursor;
// byte positions in messages are offsets from the start of the XML text
// (after a byte-order mark): the reading offset after the offending
// character less the encoding's smallest character width.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "buffer/contiguous_store.h"
#include "buffer/edit_data.h"
#include "platform/exception.h"
#include "platform/file_state.h"
#include "platform/streams.h"
#include "text/encoding_id.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EKVXMLReader, Exception);

class TKVXMLReader {
 public:
  // Reads Stream from its position to its end: through a stream window
  // (the stream stays the caller's) or a copy of the bytes. A byte-order
  // mark chooses the encoding and is dropped, else UTF-8.
  TKVXMLReader(TStream& Stream, bool Base64Data, bool UseStreamWindow);
  // Reads an existing buffer from its start; the buffer stays the caller's.
  TKVXMLReader(TKVEditorData& Data, bool Base64Data);
  static std::unique_ptr<TKVXMLReader> CreateOnData(TKVEditorData& Data, bool Base64Data) {
    return std::make_unique<TKVXMLReader>(Data, Base64Data);
  }
  ~TKVXMLReader();
  TKVXMLReader(const TKVXMLReader&) = delete;
  TKVXMLReader& operator=(const TKVXMLReader&) = delete;

  // --- Fields ---
  TKVEditorData* Data = nullptr;
  bool OwnsData = false;
  PosKVEdit Position;
  int32_t XMLVersion = 0;  // 10 for "1.0", 11 for "1.1"; 0 until read
  std::u16string Prefix;   // of the last element, end tag or attribute name
  std::u16string Name;     // local name of the same; cleared by the "/>" NextAttribute reads
  std::u16string Value;    // the last attribute's value, references resolved
  bool InStartTag = false;
  bool HasContent = false;
  bool Base64Data = true;  // data elements hold Base64 (else hexadecimal) text

  // --- Declaration ---
  // Raises the header message when the text has no valid declaration.
  void ReadHeader();
  // True when a declaration was read (an unsupported encoding still raises).
  bool DetectEncoding();

  // --- Elements and attributes ---
  // True at the next start tag, False at the next end tag; comments,
  // processing instructions and a DOCTYPE before it are skipped.
  bool NextElement();
  // True with the next attribute in Name, Prefix and Value; False at the end
  // of the start tag (or at once when no attributes are pending).
  bool NextAttribute();
  // Value trimmed, with every run of white space inside it one space.
  std::u16string AttributeValue() const;
  // "1"/"true" and "0"/"false" after trimming Value in place.
  bool AttributeAsBoolean();
  void CheckEndTag(std::u16string_view ExpectedName) const;

  // --- Whole elements, right after NextElement answered True for them ---
  // ElementName defaults to Name; it is the name of messages and end-tag checks.
  std::u16string ReadElementText(std::u16string_view ElementName = {});
  std::string ReadElementBytes(std::u16string_view ElementName = {});
  std::unique_ptr<TKVEditorDataBigBuffer> ReadTextElement(std::u16string_view ElementName = {});
  std::unique_ptr<TKVEditorDataBigBuffer> ReadDataElement();
  std::u16string ReadMixedText();
  void SkipElement(std::u16string_view ElementName = {});

 private:
  bool AtEnd() const { return Position.Offset >= Data->Size; }
  char16_t Next();               // raises the end-of-file message at the end
  char16_t Peek();               // the next character without moving; 0 at the end
  int32_t ErrorOffset() const;   // offset of the character read last
  [[noreturn]] void Unexpected(char16_t C) const;
  [[noreturn]] void Fail(const char16_t* Template, std::u16string_view A) const;
  void SkipWhiteSpace();
  void ReadName();
  void ReadEntity(std::u16string& Out);
  void SkipEntity();
  void SkipComment();                // after "<!-"
  void SkipProcessingInstruction();  // after "<?"
  void SkipDoctype();                // after "<!D"
  bool MatchAscii(std::string_view S);             // at the cursor; moves past it when it matches
  int32_t FindAscii(std::string_view S);           // start of S from the cursor on (cursor after it), -1 when absent
  std::u16string ReadCData();                      // after "<![": the section's text
  std::u16string ReadText();
  void SkipText();
  std::string ReadHexBytes();
  // Reads the attributes of an element whose start tag was just read and,
  // when it has content, skips everything up to its end tag, checking every
  // end tag on the way. Iterative: nesting depth costs heap, not stack.
  void SkipOpenElement(std::u16string_view ElementName);
  std::u16string ElementNameOr(std::u16string_view ElementName) const {
    return std::u16string(ElementName.empty() ? std::u16string_view(Name) : ElementName);
  }
  void EndWholeElement(std::u16string_view ElementName);

  std::unique_ptr<TKVEditorData> owned_;
  std::u16string TextBuffer;
};

// Reads the XML declaration of Data from its start with Cursor, relabelling
// Data by the byte pattern of "<?" and by a declared encoding. True when a
// valid declaration was read (with StopAfterEncoding: right after the
// encoding); Version, when given, receives the version times ten. A declared
// encoding that neither charset table knows raises EKVXMLReader.
bool ParseXMLDeclaration(TKVEditorData& Data, PosKVEdit& Cursor, bool StopAfterEncoding,
                         int32_t* Version = nullptr);

// The encoding whose identifier is exactly Identifier; raises the
// typed-value message with "DataFormat" for any other text.
EncodingId DataFormatFromXML(std::u16string_view Identifier);

// "yyyy-mm-dd" (fixed positions; separators are not checked).
TDateTime XSDToDate(std::u16string_view Text);
// "yyyy-mm-ddThh:nn:ss", with ConvertZone a "+hh:mm" / "-hh:mm" zone moved
// to local time; any other length (a trailing "Z" too) is local time.
TDateTime XSDToDateTime(std::u16string_view Text, bool ConvertZone);

// The local time zone's offset from UTC in minutes, as it was when the first
// reader was created (0 until then).
int32_t LocalTimeZoneOffset();
// Takes the offset from the C library's local time now.
void InitLocalTimeZoneOffset();

}  // namespace vtq
