#pragma once
// The encoding catalogue: every text encoding the system reads or writes has a
// one-byte number (EncodingId, called the "data format" in messages) with an
// identifier (its stored form in settings, XML files and the automation
// interface), a short English name, a display name, the Windows code pages that
// map to it and its membership in eleven sets. Three default encodings are
// fixed once at start-up from the process locale.
//
// Numbers 0 to 230 have table entries; 130 of them are in use. Every lookup is
// range-guarded: a number that is not in use, or above 230 (read from a file,
// the clipboard or a setting), gives an empty identifier or name, the default
// display name, and membership in no set.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/set.h"
#include "text/encoding_id.h"

namespace vtq {

// Numbers with table entries: 0 .. kEncodingIdCount - 1.
inline constexpr int kEncodingIdCount = 231;

// A constant table indexed by encoding number. Reading an index outside the
// table answers an empty entry instead of reading past it.
template <typename T>
class EncodingTable {
 public:
  explicit constexpr EncodingTable(const T* items) : items_(items) {}
  constexpr T operator[](size_t id) const {
    return id < static_cast<size_t>(kEncodingIdCount) ? items_[id] : T();
  }
  static constexpr size_t size() { return kEncodingIdCount; }

 private:
  const T* items_;
};

// Identifiers: lower-case ASCII, all different; empty for numbers not in use.
extern const EncodingTable<std::u16string_view> EncodingIdentifiers;
// The same identifiers as 8-bit strings, for writers that produce UTF-8 directly.
extern const EncodingTable<std::string_view> EncodingIdentifiersUtf8;
// Short English names, as the encoding dialog shows them.
extern const EncodingTable<std::u16string_view> EncodingShortNames;

// True when the number has an identifier.
bool EncodingInUse(int id);

// The number whose identifier equals `identifier` exactly (case-sensitive).
// An identifier of no number in use, the empty text included, raises
// vtq::Exception with the message "<identifier> is not a valid data format".
EncodingId EncodingFromIdentifier(std::u16string_view identifier);

// The localised display name; "未知编码" for numbers without one (0, 130,
// 213, 214, 217, numbers not in use and numbers above 230).
std::u16string EncodingDisplayName(int id);

// Maps a Windows code page to its encoding number. True with `encoding` set for
// the code pages the catalogue knows and for 20127 (US-ASCII), which gives the
// default single-byte encoding (taken from the second form's argument, or
// DefaultSingleByteEncoding()); false for every other number, `encoding` then
// left alone.
bool EncodingFromCodePage(int codePage, EncodingId& encoding);
bool EncodingFromCodePage(int codePage, EncodingId& encoding, EncodingId defaultSingleByte);
// The Windows code page of an encoding number: the lowest code page the
// catalogue maps to it (1200 for UTF-16LE, 1252 for Windows-1252); 0 when
// none does.
int EncodingCodePage(int id);

// A set of encoding numbers; a number above 230 is never a member.
using TEncodingSet = Set<EncodingId, 256>;

// 8-bit code pages with a full 256-entry table.
const TEncodingSet& SingleByteEncodings();
// Exactly one byte per character, the 7-bit tables included.
const TEncodingSet& ByteCharEncodings();
// ByteCharEncodings without Windows-1258, whose encoder may write two bytes:
// text converts between two members byte for byte.
const TEncodingSet& ByteRecodableEncodings();
// Encodings that express every character and have no 8-bit character set.
const TEncodingSet& FullUnicodeEncodings();
// Encodings taken to read every byte 0x00-0x7F as the ASCII character.
const TEncodingSet& StrictAsciiEncodings();
// StrictAsciiEncodings plus TCVN and VISCII: the printable ASCII bytes are kept.
const TEncodingSet& AsciiCompatibleEncodings();
// Plain ASCII with other characters written as escapes.
const TEncodingSet& AsciiEscapeEncodings();
// The EBCDIC code pages.
const TEncodingSet& EbcdicEncodings();
// Encodings a text buffer holds as bytes.
const TEncodingSet& DirectEncodings();
// Stateful encodings converted to UTF-16LE when read and back when written.
const TEncodingSet& TranscodedEncodings();
// DirectEncodings and TranscodedEncodings: the numbers a private clipboard
// block may name.
const TEncodingSet& BufferEncodings();

// The encodings the editors edit directly, in the order the encoding dialog
// lists them (117 numbers).
std::span<const EncodingId> EditableEncodings();
// The encodings converted to UTF-16LE for editing, in the dialog's order
// (the 8 members of TranscodedEncodings).
std::span<const EncodingId> ConvertedEncodings();
// The same numbers as a set.
inline const TEncodingSet& ConvertedEncodingSet() { return TranscodedEncodings(); }
// The 81 one-byte code pages in the order code-page lists show them: ASCII,
// the Windows, ISO-8859, DOS, KOI8 and other, EBCDIC and Mac code pages.
std::span<const EncodingId> SingleByteEncodingList();
// The code pages whose bytes 0-127, the control codes included, are ASCII.
inline const TEncodingSet& AsciiControlEncodings() { return StrictAsciiEncodings(); }

// The three default encodings for one ANSI code page.
struct TDefaultEncodings {
  EncodingId Ansi;        // DefaultAnsiEncoding
  EncodingId SystemAnsi;  // SystemAnsiEncoding
  EncodingId SingleByte;  // DefaultSingleByteEncoding
};

// The defaults for ANSI code page `codePage`: the code page's own encoding for
// 874, 932, 936, 949, 950 and 1250-1258, Windows-1252 (10) for any other value,
// 0 included; the single-byte default falls back to Windows-1252 when the ANSI
// encoding is not a single-byte code page.
TDefaultEncodings DefaultEncodingsForCodePage(int codePage);

// The defaults of this process, fixed once at start-up from the locale's ANSI
// code page (AnsiCodePage()) and never changed afterwards.
EncodingId DefaultAnsiEncoding();
EncodingId SystemAnsiEncoding();
EncodingId DefaultSingleByteEncoding();

// The default ANSI code page of a locale, given by name ("ja_JP.UTF-8",
// "ru_RU"); 0 when the name is empty.
int LocaleAnsiCodePage(std::string_view locale);

}  // namespace vtq
