// The replacement writer.
#include "convert/regex_replace_generator.h"

#include "convert/number_forms.h"

#include "flavors/flavor_capabilities.h"
#include "text/number_text.h"
#include "flavors/literal_escaping.h"
#include "pattern/pattern_token.h"
#include "text/unicode.h"

namespace vtq {

namespace {





// Categories written as code-point escapes: Zs Zl Zp Cc Cf Cs Co Cn.
constexpr TUnicodeCategorySet kInvisible = UnicodeGroupSeparator | UnicodeGroupOther;

}  // namespace

bool TRegexReplaceGenerator::Has(int Index) const { return ReplaceFlavorHas(ReplaceFlavor, Index); }

bool TRegexReplaceGenerator::HasAny(std::initializer_list<int> Indices) const {
  for (int i : Indices)
    if (Has(i)) return true;
  return false;
}

void TRegexReplaceGenerator::Clear() {
  Text.clear();
  PendingStart = PendingEnd = 0;
  GuardedPos = -1;
}

std::u16string TRegexReplaceGenerator::GetText() {
  MarkLiteral(0);
  return Text;
}

void TRegexReplaceGenerator::WriteText(const std::u16string& AText) { Text += AText; }

void TRegexReplaceGenerator::SetGuardedChars(TPatternChar* Chars) {
  GuardedChars = Chars;
  GuardedPos = int32_t(Text.size());
}

void TRegexReplaceGenerator::WriteLiteral(const std::u16string& Lit) {
  size_t i = 0;
  while (i < Lit.size() && GuardedChars && GuardedPos == int32_t(Text.size()) && GuardedChars->Contains(Lit[i]))
    WriteCodePointEscape(Lit[i++], true);
  if (i >= Lit.size()) return;
  const int32_t start = int32_t(Text.size()) + 1;
  Text.append(Lit, i);
  MarkLiteral(start);
}

void TRegexReplaceGenerator::MarkLiteral(int32_t Start) {
  const int32_t length = int32_t(Text.size());
  if (PendingStart > 0 && Start > 0 && Start == PendingEnd + 1) {
    PendingEnd = length;
    return;
  }
  if (PendingStart > 0) {
    char16_t unescapable = 0;
    Text = EscapeReplaceLiteral(Text, ReplaceFlavor, StringSyntax, unescapable, PendingStart, PendingEnd);
    if (unescapable && OnUnescapable) OnUnescapable(unescapable);
    PendingStart = PendingEnd = 0;
    if (Start <= 0) return;
    PendingEnd = int32_t(Text.size());
    PendingStart = PendingEnd + Start - length;
    return;
  }
  if (Start <= 0) return;
  PendingStart = Start;
  PendingEnd = length;
}

// ---- characters ----

void TRegexReplaceGenerator::WriteChar(char16_t Ch, bool AllowShort) {
  if (Ch == 0 && Has(84)) {
    Text += u"\\0";
    return;
  }
  if (Ch >= 0x01 && Ch <= 0x1A) {
    WriteControlChar(Ch, AllowShort);
    return;
  }
  if (Ch == 0x1B && Has(63)) {
    Text += u"\\e";
    return;
  }
  if (Ch != u' ' && CategoryIn(Ch, kInvisible)) {
    WriteCodePointEscape(Ch, AllowShort);
    return;
  }
  char16_t unescapable = 0;
  const std::u16string escaped = EscapeReplaceLiteral(std::u16string(1, Ch), ReplaceFlavor, StringSyntax, unescapable);
  if (unescapable)
    WriteCodePointEscape(Ch, AllowShort);
  else
    Text += escaped;
}

void TRegexReplaceGenerator::WriteControlChar(char16_t Ch, bool AllowShort) {
  if (Ch == 0x07 && Has(61)) {
    Text += u"\\a";
  } else if (Ch == 0x08 && Has(62)) {
    Text += u"\\b";
  } else if (Ch == 0x0C && Has(64)) {
    Text += u"\\f";
  } else if (Ch == 0x0A && Has(65, 105)) {
    Text += u"\\n";
  } else if (Ch == 0x0D && Has(66, 106)) {
    Text += u"\\r";
  } else if (Ch == 0x09 && Has(67, 107)) {
    Text += u"\\t";
  } else if (Ch == 0x0B && Has(68)) {
    Text += u"\\v";
  } else {
    WriteCodePointEscape(Ch, AllowShort);
  }
}

bool TRegexReplaceGenerator::WriteCodePointEscape(char16_t Ch, bool AllowShort) {
  GuardedPos = -1;
  GuardedChars = nullptr;
  auto guardHex = [this]() { SetGuardedChars(CharSetHex()); };
  if (AllowShort && Ch < 0x100 && Has(70, 109)) {
    Text += u"\\x" + HexDigitsText(Ch, 2);
    if (Has(71, 110) || Has(72, 111) || Has(73, 112)) guardHex();
    return true;
  }
  if ((AllowShort && Ch < 0x100 && Has(79, 115)) || Has(80, 116) || (Ch < 0x80 && Has(78, 114))) {
    Text += u"\\u" + HexDigitsText(Ch, 4);
    return true;
  }
  if (Has(71, 110)) {
    Text += u"\\x" + HexDigitsText(Ch, 4);
    if (Has(72, 111) || Has(73, 112)) guardHex();
    return true;
  }
  if (Has(74, 113)) {
    Text += u"\\x{" + HexShortText(Ch) + u"}";
    return true;
  }
  if (Has(81, 117)) {
    Text += u"\\u{" + HexShortText(Ch) + u"}";
    return true;
  }
  Text += Ch;
  return false;
}

void TRegexReplaceGenerator::WriteOctalEscape(int32_t Value, bool LeadingZero, bool AllowShort) {
  bool any = false;
  for (int i = 88; i <= 103; ++i) any = any || Has(i);
  if (!any || Value < 0 || Value > 511) {
    WriteChar(char16_t(Value & 0xFFFF), AllowShort);
    return;
  }
  const uint32_t v = uint32_t(Value);
  const std::u16string z = IntToOct(v, true, false);
  if (Has(88)) {
    Text += u"\\o{" + z.substr(1) + u"}";
    return;
  }
  if (v >= 64) {
    const bool form = v >= 256 ? Has(90) : v >= 128 ? Has(92) : Has(94);
    if (form)
      Text += u"\\" + z;
    else
      WriteChar(char16_t(v), AllowShort);
    return;
  }
  if (LeadingZero) {
    if (Has(94))
      Text += (v < 8 ? u"\\00" : u"\\0") + z;
    else
      Text += (v < 8 ? u"\\0" : u"\\") + z;
    return;
  }
  if (v >= 8 && Has(95)) {
    Text += u"\\" + z;
  } else if (v < 8 && Has(96)) {
    Text += u"\\" + z;
  } else if (v < 8 && Has(103)) {
    Text += u"\\" + z.substr(1);
  } else {
    WriteChar(char16_t(v), AllowShort);
  }
}

// ---- references ----

void TRegexReplaceGenerator::WriteNamedBackreference(const std::u16string& Name, int32_t) {
  if (Has(43))
    Text += u"${" + Name + u"}";
  else if (Has(47))
    Text += u"$+{" + Name + u"}";
  else
    Text += u"\\g<" + Name + u">";
}

bool TRegexReplaceGenerator::CanWriteNamedBackreference(const std::u16string&) const { return HasAny({40, 41, 43, 47}); }

void TRegexReplaceGenerator::WriteNumberedBackreference(int32_t Number, int32_t) {
  const std::u16string n = DecimalText(Number);
  if (Has(42))
    Text += u"${" + n + u"}";
  else if (Has(45))
    Text += u"$+{" + n + u"}";
  else if (Has(39))
    Text += u"\\g<" + n + u">";
  else if (Has(26))
    Text += u"$" + n;
  else
    Text += u"\\" + n;
  // A digit written right after "$1" or "\1" would extend the number.
  if (!HasAny({39, 42, 45})) SetGuardedChars(CharSetDigit());
}

bool TRegexReplaceGenerator::CanWriteNumberedBackreference(int32_t Number) const {
  if (HasAny({39, 42, 45})) return true;
  return Number <= 9 ? HasAny({25, 26}) : HasAny({27, 28});
}

void TRegexReplaceGenerator::WriteCaseStart(uint8_t Mode) {
  switch (Mode) {
    case 1: Text += u"\\U"; break;
    case 2: Text += u"\\L"; break;
    case 6: Text += u"\\u\\L"; break;
    case 7: Text += u"\\l\\U"; break;
    case 8: Text += u"\\u"; break;
    case 9: Text += u"\\l"; break;
    default: break;
  }
}

void TRegexReplaceGenerator::WriteCaseEnd(uint8_t Mode) {
  if (Mode == 1 || Mode == 2 || Mode == 6 || Mode == 7) Text += u"\\E";
}

void TRegexReplaceGenerator::WriteNamedBackreferenceCased(const std::u16string& Name, uint8_t Mode) {
  WriteCaseStart(Mode);
  WriteNamedBackreference(Name);
  WriteCaseEnd(Mode);
}

void TRegexReplaceGenerator::WriteNumberedBackreferenceCased(int32_t Number, uint8_t Mode) {
  if (Mode == 0) {
    WriteNumberedBackreference(Number);
  } else if (!HasAny({33, 34, 35, 36, 37})) {
    WriteCaseStart(Mode);
    WriteNumberedBackreference(Number);
    WriteCaseEnd(Mode);
  } else {
    Text += (Mode == 1 ? u"\\U" : Mode == 2 ? u"\\L" : Mode == 3 ? u"\\I" : u"\\F") + DecimalText(Number);
  }
}

bool TRegexReplaceGenerator::CanWriteCaseConversion(uint8_t Mode) const {
  if (Has(120)) return Mode <= 2 || (Mode >= 6 && Mode <= 9);
  if (Has(121)) return Mode <= 2;
  return Mode == 0;
}

bool TRegexReplaceGenerator::CanWriteBackreferenceCase(uint8_t Mode) const {
  if (Has(120) || Has(121)) return CanWriteCaseConversion(Mode);
  switch (Mode) {
    case 0: return true;
    case 1: return Has(33);
    case 2: return Has(34);
    case 3: return Has(37);
    case 4: return Has(36);
    case 6: return Has(35);
    default: return false;
  }
}

// ---- special references ----

void TRegexReplaceGenerator::WriteWholeMatch() {
  if (Has(21))
    Text += u"$&";
  else if (Has(20))
    Text += u"\\&";
  else if (Has(22))
    Text += u"&";
  else if (Has(38))
    Text += u"\\g<0>";
  else if (Has(24))
    Text += u"$0";
  else
    Text += u"\\0";
}

bool TRegexReplaceGenerator::CanWriteWholeMatch() const { return HasAny({20, 21, 22, 23, 24, 38}); }

void TRegexReplaceGenerator::WriteSubject() { Text += Has(60) ? u"$_" : u"\\_"; }
bool TRegexReplaceGenerator::CanWriteSubject() const { return HasAny({59, 60}); }
void TRegexReplaceGenerator::WriteSubjectLeft() { Text += Has(56) ? u"$`" : u"\\`"; }
bool TRegexReplaceGenerator::CanWriteSubjectLeft() const { return HasAny({55, 56}); }
void TRegexReplaceGenerator::WriteSubjectRight() { Text += Has(58) ? u"$'" : u"\\'"; }
bool TRegexReplaceGenerator::CanWriteSubjectRight() const { return HasAny({57, 58}); }
void TRegexReplaceGenerator::WriteHighestGroup() { Text += HasAny({50, 51}) ? u"$+" : u"\\+"; }
bool TRegexReplaceGenerator::CanWriteHighestGroup() const { return HasAny({50, 51}); }

}  // namespace vtq
