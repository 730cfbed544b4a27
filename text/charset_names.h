#pragma once
// Charset labels as web pages and XML declarations write them ("windows-1252",
// "Shift_JIS", "UTF-8"): their normalised form, the encoding number a label
// names, the label written into HTML the system produces, and whether
// relabelling a text from one encoding to another keeps its ASCII text
// readable. The tables are constants; every lookup is range-guarded and
// never fails.
#include <string>
#include <string_view>

#include "text/encodings.h"

namespace vtq {

// The name with A-Z lower-cased and every character up to U+0020, "-" and
// "_" removed; other characters (".", ":", "+", non-ASCII) stay as they are.
std::u16string NormalizeCharsetName(std::u16string_view name);

// Exact lookups of a normalised label: the Unicode labels ("utf8",
// "utf16", "ucs2", ...) and the others ("windows1252", "shiftjis", ...).
// True with `encoding` set when the label is known; `encoding` untouched
// otherwise.
bool UnicodeCharsetToEncoding(std::u16string_view normalised, EncodingId& encoding);
bool CharsetToEncoding(std::u16string_view normalised, EncodingId& encoding);

// Normalises the label and looks it up, the Unicode labels first. False for
// an empty or unknown label; `encoding` is then untouched.
bool CharsetNameToEncoding(std::u16string_view name, EncodingId& encoding);

// True when relabelling a text from encoding a to encoding b keeps its ASCII
// text readable: equal numbers, both ASCII-compatible or ASCII-escape
// encodings (or 0), or both EBCDIC.
bool EncodingsCompatible(EncodingId a, EncodingId b);

// The charset label written into HTML for each encoding number; empty for
// numbers not in use and above 230.
extern const EncodingTable<std::u16string_view> EncodingCharsetNames;

}  // namespace vtq
