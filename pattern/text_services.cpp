/*
 * Thin forwarding layer between the pattern code and the text tables and conversions. Case modes
 * come in as plain bytes and are cast to the case-mode type just before the call, while table
 * lookups and block bounds are answered here. Only the ANSI check and the ANSI byte decoder add
 * logic of their own, around a shared conversion flag and a variable step length.
 */
#include "pattern/text_services.h"

#include "buffer/encoding_helpers.h"
#include "text/case_conversion.h"
#include "text/case_folding.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/encodings.h"
#include "text/unicode.h"

namespace vtq::patsvc {

// The unit is the index itself, with no bounds check, so the table must have an entry for each of
// the 65536 units; the halves of a surrogate pair are looked up separately.
uint8_t CategoryOf(char16_t u) { return uint8_t(UnicodeCategoryTable()[u]); }

uint8_t ScriptOf(char16_t u) { return UnicodeScriptTable()[u]; }

bool BlockRange(uint8_t block, char16_t& first, char16_t& last) {
  if (block == 0 || block >= UnicodeBlockRanges.size()) {
    // With first above last, a test first <= u <= last holds for no unit, even if the caller
    // ignores the result.
    first = 0xFFFF;
    last = 0;
    return false;
  }
  first = UnicodeBlockRanges[block].First;
  last = UnicodeBlockRanges[block].Last;
  return first <= last;
}

std::u16string JoinedDigitChars() {
  std::u16string s;
  for (std::u16string_view d : UnicodeDigitChars) s += d;
  return s;
}

namespace {
// The cast checks nothing: a byte that names no mode is passed on as it is.
TCaseMode Mode(uint8_t m) { return static_cast<TCaseMode>(m); }
}  // namespace

char16_t LowerOf(char16_t u, uint8_t mode) { return LowerCaseChar(u, Mode(mode)); }
char16_t UpperOf(char16_t u, uint8_t mode) { return UpperCaseChar(u, Mode(mode)); }
char16_t InvertOf(char16_t u, uint8_t mode) { return InvertCaseChar(u, Mode(mode)); }
bool IsCased(char16_t u, uint8_t mode) { return IsCasedChar(u, Mode(mode)); }
bool SameFolded(char16_t a, char16_t b, uint8_t mode) { return SameCharFolded(a, b, Mode(mode)); }
char16_t FoldOf(char16_t u, uint8_t mode) { return FoldCaseChar(u, Mode(mode)); }
std::u16string CaseVariantsOf(char16_t u, uint8_t mode) { return CaseVariants(u, Mode(mode)); }
std::u16string FoldString(const std::u16string& s, uint8_t mode) { return FoldCaseString(s, Mode(mode)); }
std::u16string FullFoldOf(char16_t u) { return FullCaseFold(u); }
// The vtq:: qualifier is needed here and in the next two functions: without it the name finds the
// function itself, which would call itself without end.
bool FoldsToSeveral(char16_t u) { return vtq::FoldsToSeveral(u); }
std::u16string UnitsFoldingToSeveral() { return vtq::UnitsFoldingToSeveral(); }
std::u16string UnitsFoldingTo(std::u16string_view folded) { return vtq::UnitsFoldingTo(folded); }
bool IsClosureMode(uint8_t mode) { return IsClosureCaseMode(mode); }
bool ModeCovers(uint8_t first, uint8_t second) { return CaseModeCovers(Mode(first), Mode(second)); }
std::u16string LowerString(const std::u16string& s, uint8_t mode) { return LowerCaseString(s, Mode(mode)); }
std::u16string UpperString(const std::u16string& s, uint8_t mode) { return UpperCaseString(s, Mode(mode)); }
std::u16string UnicodeLower(const std::u16string& s) { return UnicodeLowerCase(s); }
std::string BytesUpper(const std::string& s) { return ByteStringUpperCase(s); }


char16_t ByteToChar(uint8_t b, EncodingId encoding) { return ByteToUnicode(b, encoding); }

bool CanEncodeAnsi(char16_t u) {
  // the check leaves the thread's conversion-loss flag set for a lost
  // character; it is not the caller's conversion, so the flag is restored
  const bool before = ConversionLost;
  const bool ok = CanEncodeInSystemAnsi(u);
  // Writing back the saved value, not false, keeps a loss recorded before this call.
  ConversionLost = before;
  return ok;
}

std::u16string AnsiBytesToText(const std::string& bytes) {
  // Under a double-byte system code page a lead byte and its trail are one
  // character; the decoder reads single-byte code pages one byte at a time.
  const EncodingId ansi = SystemAnsiEncoding();
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  std::u16string s;
  // Enough for the whole result, since each pass adds one unit and consumes at least one byte.
  s.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    int32_t used = 0;
    s.push_back(MultiByteToUnicode(ansi, data + i, bytes.size() - i, used));
    // Stepping by at least one byte ends the loop even when the decoder reports none used. Three
    // bytes read as a pair and a single move i from 0 to 2 to 3 and give two units.
    i += size_t(used > 0 ? used : 1);
  }
  return s;
}

}  // namespace vtq::patsvc
