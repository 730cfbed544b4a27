/*
 * Resolves charset labels to encodings and decides whether two encodings are compatible.
 * CharsetNameToEncoding normalises a raw label, then searches the Unicode labels and after them
 * the general ones; the two narrower lookups expect a label already normalised.
 */
#include "text/charset_names.h"

#include <algorithm>
#include <iterator>

namespace vtq {
namespace {

struct TCharsetLabel {
  std::u16string_view Label;
  EncodingId Encoding;
};

#include "text/charset_names_tables.inc"

// The binary search needs the table sorted by Label in code unit order. encoding is written only
// on a match.
template <size_t N>
bool Lookup(const TCharsetLabel (&table)[N], std::u16string_view label, EncodingId& encoding) {
  const auto it = std::lower_bound(std::begin(table), std::end(table), label,
                                   [](const TCharsetLabel& e, std::u16string_view s) { return e.Label < s; });
  if (it == std::end(table) || it->Label != label) return false;
  encoding = it->Encoding;
  return true;
}

}  // namespace

const EncodingTable<std::u16string_view> EncodingCharsetNames(kEncodingCharsetNames);

std::u16string NormalizeCharsetName(std::u16string_view name) {
  std::u16string out;
  out.reserve(name.size());
  for (char16_t c : name) {
    // Drops controls, spaces, hyphens and underscores, so "UTF-8" and "utf_8" both become "utf8".
    if (c <= u' ' || c == u'-' || c == u'_') continue;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
    out.push_back(c);
  }
  return out;
}

bool UnicodeCharsetToEncoding(std::u16string_view normalised, EncodingId& encoding) {
  return Lookup(kUnicodeCharsetLabels, normalised, encoding);
}

bool CharsetToEncoding(std::u16string_view normalised, EncodingId& encoding) {
  return Lookup(kCharsetLabels, normalised, encoding);
}

bool CharsetNameToEncoding(std::u16string_view name, EncodingId& encoding) {
  const std::u16string normalised = NormalizeCharsetName(name);
  // A name made only of dropped characters ends here.
  if (normalised.empty()) return false;
  return UnicodeCharsetToEncoding(normalised, encoding) || CharsetToEncoding(normalised, encoding);
}

bool EncodingsCompatible(EncodingId a, EncodingId b) {
  if (a == b) return true;
  const auto inAscii = [](EncodingId e) {
    return e == encBytes || AsciiCompatibleEncodings().Contains(e) || AsciiEscapeEncodings().Contains(e);
  };
  if (inAscii(a)) return inAscii(b);
  // An encoding in neither group is compatible only with itself.
  return EbcdicEncodings().Contains(a) && EbcdicEncodings().Contains(b);
}

}  // namespace vtq
