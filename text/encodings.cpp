/*
 * Answers catalogue queries by encoding number, identifier or code page from constant tables, and
 * fixes the default encodings of the process. Code pages are found by binary search, while sets
 * are built from ranges of numbers on first use. The defaults come from AnsiCodePage(), pass
 * through the same search and one of those sets, and then decide what US-ASCII maps to in the
 * two-argument EncodingFromCodePage.
 */
#include "text/encodings.h"

#include <algorithm>
#include <cstdint>

#include "platform/exception.h"
#include "platform/format.h"
#include "platform/locale.h"
#include "text/messages.h"

namespace vtq {
namespace {

struct CodePageEntry {
  uint16_t CodePage;
  uint8_t Id;
};

struct IdRange {
  uint8_t First;
  uint8_t Last;
};

#include "text/encodings_tables.inc"

// The guards here and in EncodingTable test against kEncodingIdCount, so it has to equal the count
// that comes with the tables.
static_assert(kTableCount == kEncodingIdCount);

constexpr int kUsAsciiCodePage = 20127;

template <size_t N>
TEncodingSet MakeSet(const IdRange (&ranges)[N]) {
  TEncodingSet s;
  for (const IdRange& r : ranges) s += TEncodingSet::Range(r.First, r.Last);
  return s;
}

// The table must be sorted by ascending code page, as std::lower_bound requires.
template <size_t N>
const CodePageEntry* FindCodePage(const CodePageEntry (&table)[N], int codePage) {
  if (codePage < 0 || codePage > 0xFFFF) return nullptr;
  const CodePageEntry* end = table + N;
  const CodePageEntry* it = std::lower_bound(
      table, end, codePage, [](const CodePageEntry& e, int cp) { return e.CodePage < cp; });
  // The search stops at the first entry not below codePage, which may be a different one: 933 in
  // kAnsiDefaults stops at 936 and gives nullptr.
  return (it != end && it->CodePage == codePage) ? it : nullptr;
}

}  // namespace

// The extern declarations in the header give these constants external linkage; constexpr alone
// would keep them local to this translation unit.
constexpr EncodingTable<std::u16string_view> EncodingIdentifiers{kIdentifiers};
constexpr EncodingTable<std::string_view> EncodingIdentifiersUtf8{kIdentifiersUtf8};
constexpr EncodingTable<std::u16string_view> EncodingShortNames{kShortNames};

bool EncodingInUse(int id) { return id >= 0 && id < kEncodingIdCount && !kIdentifiers[id].empty(); }

EncodingId EncodingFromIdentifier(std::u16string_view identifier) {
  // Numbers not in use have an empty identifier, so an empty text would match one of them; it goes
  // straight to the exception instead.
  if (!identifier.empty()) {
    for (int id = kEncodingIdCount - 1; id >= 0; --id)
      if (kIdentifiers[id] == identifier) return static_cast<EncodingId>(id);
  }
  throw Exception(Format(msg::kNotAValidDataFormat, {identifier}));
}

std::u16string EncodingDisplayName(int id) {
  if (id < 0 || id >= kEncodingIdCount || kDisplayNames[id].empty()) return msg::kUnknownEncoding;
  return std::u16string(kDisplayNames[id]);
}

bool EncodingFromCodePage(int codePage, EncodingId& encoding, EncodingId defaultSingleByte) {
  // Handled before the table search because the answer depends on the caller's default, not on a
  // fixed entry.
  if (codePage == kUsAsciiCodePage) {
    encoding = defaultSingleByte;
    return true;
  }
  const CodePageEntry* e = FindCodePage(kCodePages, codePage);
  if (!e) return false;
  encoding = e->Id;
  return true;
}

int EncodingCodePage(int id) {
  // The entries are sorted by code page: the first match is the lowest.
  for (const CodePageEntry& e : kCodePages)
    if (e.Id == id) return e.CodePage;
  return 0;
}

bool EncodingFromCodePage(int codePage, EncodingId& encoding) {
  return EncodingFromCodePage(codePage, encoding, DefaultSingleByteEncoding());
}

// Name selects both the accessor and its range table, k followed by Name. The local static is
// built once, even when threads race for the first call.
#define VTQ_ENCODING_SET(Name)                     \
  const TEncodingSet& Name() {                     \
    static const TEncodingSet s = MakeSet(k##Name); \
    return s;                                      \
  }
VTQ_ENCODING_SET(SingleByteEncodings)
VTQ_ENCODING_SET(ByteCharEncodings)
VTQ_ENCODING_SET(ByteRecodableEncodings)
VTQ_ENCODING_SET(FullUnicodeEncodings)
VTQ_ENCODING_SET(StrictAsciiEncodings)
VTQ_ENCODING_SET(AsciiCompatibleEncodings)
VTQ_ENCODING_SET(AsciiEscapeEncodings)
VTQ_ENCODING_SET(EbcdicEncodings)
VTQ_ENCODING_SET(DirectEncodings)
VTQ_ENCODING_SET(TranscodedEncodings)
VTQ_ENCODING_SET(BufferEncodings)
#undef VTQ_ENCODING_SET

std::span<const EncodingId> EditableEncodings() { return kEditableEncodings; }
std::span<const EncodingId> ConvertedEncodings() { return kConvertedEncodings; }
std::span<const EncodingId> SingleByteEncodingList() { return kSingleByteEncodingList; }

TDefaultEncodings DefaultEncodingsForCodePage(int codePage) {
  const CodePageEntry* e = FindCodePage(kAnsiDefaults, codePage);
  const EncodingId ansi = e ? e->Id : encWin1252;
  // Code page 932 gives encWin932, which is multi-byte, so SingleByte becomes encWin1252 while
  // both ANSI fields keep encWin932.
  const EncodingId singleByte = SingleByteEncodings().Contains(ansi) ? ansi : encWin1252;
  return TDefaultEncodings{ansi, ansi, singleByte};
}

namespace {

// Computed on first use, which the initialiser below makes happen during
// start-up; constant from then on, so any thread reads it without locks.
const TDefaultEncodings& ProcessDefaults() {
  static const TDefaultEncodings defaults = DefaultEncodingsForCodePage(AnsiCodePage());
  return defaults;
}

// This can run before other files' initialisers, as the set it consults is also built on first
// use.
[[maybe_unused]] const bool kDefaultsFixedAtStartup = (ProcessDefaults(), true);

}  // namespace

EncodingId DefaultAnsiEncoding() { return ProcessDefaults().Ansi; }
EncodingId SystemAnsiEncoding() { return ProcessDefaults().SystemAnsi; }
EncodingId DefaultSingleByteEncoding() { return ProcessDefaults().SingleByte; }

int LocaleAnsiCodePage(std::string_view locale) {
  return locale.empty() ? 0 : AnsiCodePageForLocaleName(locale);
}

}  // namespace vtq
