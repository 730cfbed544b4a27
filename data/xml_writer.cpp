/*
 * Turns calls for elements, attributes and values into UTF-8 XML text. Small pieces gather in
 * Buffer through Put, while PutDirect and pieces larger than the buffer go straight to the stream,
 * after a Flush that keeps the output in order. BeginElement leaves its start tag unclosed so that
 * attributes can follow; the next content, child or end call decides whether it becomes ">" or
 * "/>". StartTagOpen, TextOnly and Depth carry that state between calls. WriteHeader sets the
 * escaping options that PutEscaped passes to EscapeUnit, so it must come before any value that
 * depends on them.
 */
#include "data/xml_writer.h"

#include <cstdio>
#include <cstring>

#include "buffer/binary_store.h"
#include "buffer/stream_reader.h"
#include "platform/date_time.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The bytes of one code unit (or of a surrogate pair, Pair set) under the
// escaping rules; the count written into Out (at most 8 bytes), 0 when the
// unit is left out.
int EscapeUnit(char16_t c, char32_t Pair, bool InAttribute, bool Version11, bool Drop, char* Out) {
  // Zero can mean "no pair" because a combined pair is at least 0x10000. U+1F600 comes out as F0
  // 9F 98 80.
  if (Pair) {
    Out[0] = static_cast<char>(0xF0 | (Pair >> 18));
    Out[1] = static_cast<char>(0x80 | ((Pair >> 12) & 0x3F));
    Out[2] = static_cast<char>(0x80 | ((Pair >> 6) & 0x3F));
    Out[3] = static_cast<char>(0x80 | (Pair & 0x3F));
    return 4;
  }
  if (c < 0x20) {
    switch (c) {
      case 0x00:
        if (Drop) return 0;
        std::memcpy(Out, "&#0;", 4);
        return 4;
      case 0x09:
        Out[0] = '\t';
        return 1;
      case 0x0A:
        std::memcpy(Out, "&#10;", 5);
        return 5;
      case 0x0D:
        std::memcpy(Out, "&#13;", 5);
        return 5;
      default:
        break;
    }
    // Version 1.0 has no way to carry these controls, even as references; with Version11 they are
    // kept as references, and Drop then removes only the null character.
    if (Drop && !Version11) return 0;
    // A single decimal digit is enough up to 8, so the digit replaces the 0 of the template: 7
    // gives "&#7;".
    if (c <= 0x08) {
      std::memcpy(Out, "&#0;", 4);
      Out[2] = static_cast<char>('0' + c);
      return 4;
    }
    std::memcpy(Out, "&#x", 3);
    int n = 3;
    // The leading digit is written only when it isn't zero: 0x0B gives "&#xB;" and 0x1F gives
    // "&#x1F;".
    if (c >= 0x10) Out[n++] = kHexDigits[c >> 4];
    Out[n++] = kHexDigits[c & 15];
    Out[n++] = ';';
    return n;
  }
  switch (c) {
    case u'"':
      // Attribute values are delimited by double quotes, so a quote would end the value early; in
      // element text it stays as it is.
      if (!InAttribute) break;
      std::memcpy(Out, "&quot;", 6);
      return 6;
    case u'&':
      std::memcpy(Out, "&amp;", 5);
      return 5;
    case u'<':
      std::memcpy(Out, "&lt;", 4);
      return 4;
    default:
      break;
  }
  if (c < 0x80) {
    Out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    if (Version11 && c <= 0x9F && c != 0x85) {
      std::memcpy(Out, "&#x", 3);
      Out[3] = kHexDigits[c >> 4];
      Out[4] = kHexDigits[c & 15];
      Out[5] = ';';
      return 6;
    }
    Out[0] = static_cast<char>(0xC0 | (c >> 6));
    Out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  // A surrogate without its partner has no UTF-8 form: U+FFFD stands for it.
  if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
  Out[0] = static_cast<char>(0xE0 | (c >> 12));
  Out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  Out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

TKVXMLWriter::TKVXMLWriter(TStream& Stream, bool Indent) : Stream(&Stream), Indent(Indent) {}

// BufferLength never exceeds kBufferSize, so the free space can't go negative. With 65530 bytes
// held, a piece of 10 doesn't fit in the remaining 6: the buffer is flushed and the piece starts
// at 0.
void TKVXMLWriter::Put(const void* Bytes, size_t Count) {
  if (Count > static_cast<size_t>(kBufferSize - BufferLength)) {
    Flush();
    // A piece larger than the whole buffer goes to the stream on its own.
    if (Count > static_cast<size_t>(kBufferSize)) {
      Stream->WriteBuffer(Bytes, static_cast<int64_t>(Count));
      return;
    }
  }
  std::memcpy(Buffer.data() + BufferLength, Bytes, Count);
  BufferLength += static_cast<int32_t>(Count);
}

void TKVXMLWriter::PutByte(uint8_t B) { Put(&B, 1); }

void TKVXMLWriter::PutTabs() {
  for (int32_t i = 0; i < Depth; ++i) PutByte('\t');
}

void TKVXMLWriter::Flush() {
  if (BufferLength > 0) {
    const int32_t n = BufferLength;
    // Cleared before the write, so if the stream raises, a later Flush doesn't send the same bytes
    // again.
    BufferLength = 0;
    Stream->WriteBuffer(Buffer.data(), n);
  }
}

void TKVXMLWriter::CloseStartTag() {
  if (StartTagOpen) {
    PutByte('>');
    StartTagOpen = false;
  }
}

void TKVXMLWriter::PutDirect(const uint8_t* Bytes, size_t Count) {
  // The ">" goes into the buffer, so it has to be put before the flush to reach the stream ahead
  // of Bytes.
  CloseStartTag();
  Flush();
  if (Count > 0) Stream->WriteBuffer(Bytes, static_cast<int64_t>(Count));
}

void TKVXMLWriter::PutEscaped(std::u16string_view S, bool InAttribute) {
  char out[8];
  for (size_t i = 0; i < S.size(); ++i) {
    const char16_t c = S[i];
    char32_t pair = 0;
    // Both halves must lie in the same S; a pair split over two calls becomes two U+FFFD. D83D
    // DE00 combines to 0x1F600, and the extra step of i skips the low half.
    if (IsHighSurrogate(c) && i + 1 < S.size() && IsLowSurrogate(S[i + 1])) {
      pair = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (S[i + 1] - 0xDC00);
      ++i;
    }
    const int n = EscapeUnit(c, pair, InAttribute, Version11, DropInvalidChars, out);
    if (n > 0) Put(out, static_cast<size_t>(n));
  }
}

void TKVXMLWriter::WriteHeader(bool AsciiHeader_, bool Version11_, bool DropInvalidChars_) {
  AsciiHeader = AsciiHeader_;
  Version11 = Version11_;
  DropInvalidChars = DropInvalidChars_;
  Put(Version11 ? "<?xml version=\"1.1\" encoding=\"" : "<?xml version=\"1.0\" encoding=\"");
  Put(AsciiHeader ? "US-ASCII\"?>" : "UTF-8\"?>");
  if (Indent) PutByte('\n');
  Depth = 0;
  StartTagOpen = false;
  TextOnly = false;
}

void TKVXMLWriter::BeginElement(std::string_view Name) {
  if (Indent) {
    // An open tag here belongs to the parent, so this is its first child and the depth grows once;
    // later siblings find the tag closed and reuse the depth.
    if (StartTagOpen) {
      Put(">\n");
      ++Depth;
    }
    PutTabs();
  } else if (StartTagOpen) {
    PutByte('>');
  }
  PutByte('<');
  Put(Name);
  StartTagOpen = true;
  TextOnly = true;
}

void TKVXMLWriter::WriteAttribute(std::string_view Name, std::u16string_view Value) {
  PutByte(' ');
  Put(Name);
  Put("=\"");
  PutEscaped(Value, true);
  PutByte('"');
}

// Value is not escaped, so the caller must pass text free of double quotes, "&" and "<".
void TKVXMLWriter::WriteAttributeRaw(std::string_view Name, std::string_view Value) {
  PutByte(' ');
  Put(Name);
  Put("=\"");
  Put(Value);
  PutByte('"');
}

void TKVXMLWriter::WriteAttributeBool(std::string_view Name, bool Value) {
  WriteAttributeRaw(Name, Value ? "1" : "0");
}

void TKVXMLWriter::WriteText(std::u16string_view Text) {
  CloseStartTag();
  PutEscaped(Text, false);
}

void TKVXMLWriter::WriteRawText(std::string_view Text) {
  CloseStartTag();
  Put(Text);
}

void TKVXMLWriter::WriteHexText(std::string_view Bytes) {
  CloseStartTag();
  const TBytes hex = EncodeHexBinary(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size());
  Put(hex.data(), hex.size());
}

void TKVXMLWriter::EndEmptyElement() {
  Put(Indent ? "/>\n" : "/>");
  StartTagOpen = false;
  // The enclosing element now has a child, so its own EndElement must take the indented branch.
  TextOnly = false;
}

void TKVXMLWriter::EndElement(std::string_view Name) {
  if (StartTagOpen) {
    EndEmptyElement();
    return;
  }
  // After plain text the end tag follows on the same line, since tabs would become part of the
  // value. When child elements came before, Depth steps back first, which aligns the end tag with
  // its start tag.
  if (TextOnly) {
    TextOnly = false;
  } else if (Indent) {
    --Depth;
    PutTabs();
  }
  Put("</");
  Put(Name);
  Put(Indent ? ">\n" : ">");
}

void TKVXMLWriter::WriteElement(std::string_view Name, std::u16string_view Value) {
  BeginElement(Name);
  // Writing empty text would already close the start tag and give a separate end tag instead of
  // "/>".
  if (Value.empty()) {
    EndEmptyElement();
  } else {
    WriteText(Value);
    EndElement(Name);
  }
}

void TKVXMLWriter::WriteRawElement(std::string_view Name, std::string_view Value) {
  BeginElement(Name);
  if (Value.empty()) {
    EndEmptyElement();
  } else {
    WriteRawText(Value);
    EndElement(Name);
  }
}

void TKVXMLWriter::WriteHexElement(std::string_view Name, std::string_view Bytes) {
  BeginElement(Name);
  if (Bytes.empty()) {
    EndEmptyElement();
  } else {
    WriteHexText(Bytes);
    EndElement(Name);
  }
}

void TKVXMLWriter::WriteDataElement(std::string_view Name, TKVEditorData& Data) {
  BeginElement(Name);
  WriteAttributeRaw("format", EncodingIdentifiersUtf8[Data.Encoding]);
  const auto piece = [this](const TBytes& Bytes) { PutDirect(Bytes.data(), Bytes.size()); };
  auto* binary = dynamic_cast<TKVEditorDataBinary*>(&Data);
  // A stream reader is kept off the piecewise path even when it is also a binary buffer; its bytes
  // are read whole and encoded in one go. With no data nothing closes the start tag, so EndElement
  // writes "/>" after the format attribute.
  if (binary && Data.Size > 0 && !dynamic_cast<TKVEditorDataStreamReader*>(&Data)) {
    binary->WriteToBase64(piece);
  } else if (Data.Size > 0) {
    const TBytes bytes = Data.ReadBytes(Data.PosAt(0), Data.Size);
    piece(EncodeBase64(bytes.data(), bytes.size()));
  }
  EndElement(Name);
}

void TKVXMLWriter::WriteCDataElement(std::string_view Name, TKVEditorData& Data) {
  BeginElement(Name);
  // The ">" is written by hand with the section opening. Were the flag still set, PutDirect would
  // put a second ">" inside the CDATA section. TextOnly stays true, so the end tag directly
  // follows "]]>".
  StartTagOpen = false;
  Put("><![CDATA[");
  auto* binary = dynamic_cast<TKVEditorDataBinary*>(&Data);
  if (binary && !dynamic_cast<TKVEditorDataStreamReader*>(&Data)) {
    binary->WriteToBytes([this](const TBytes& Bytes, int32_t Offset, int32_t Count) {
      PutDirect(Bytes.data() + Offset, static_cast<size_t>(Count));
    });
  } else if (Data.Size > 0) {
    const TBytes bytes = Data.ReadBytes(Data.PosAt(0), Data.Size);
    PutDirect(bytes.data(), bytes.size());
  }
  Put("]]>");
  EndElement(Name);
}

std::u16string DateTimeToXSD(TDateTime DateTime) {
  const auto p = DecodeDateTime(DateTime);
  char buf[32];
  // Zero padding keeps every field at a fixed position, as in "2024-03-05T07:08:09", which
  // XSDToDateTime relies on.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.Year, p.Month, p.Day, p.Hour, p.Minute,
                p.Second);
  return Utf8ToUtf16(buf);
}

std::u16string DateToXSD(TDateTime Date) {
  const auto p = DecodeDateTime(Date);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.Year, p.Month, p.Day);
  return Utf8ToUtf16(buf);
}

}  // namespace vtq
