// The per-flavor texts of invalid and incomplete tokens. Every text comes
// from the generated table; a row picks it by the flavor's capability bits and
// fills the flavor name (argument 0) and, for some rows, one more argument.
#include "flavors/flavored_token_messages.h"

#include <initializer_list>

#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/format.h"
#include "regex/unicode_property_names.h"
#include "text/case_conversion.h"
#include "text/number_text.h"

namespace vtq {

namespace {

#include "flavors/flavored_token_messages.inc"

constexpr int kTextCount = sizeof(kFlavoredTokenTexts) / sizeof(kFlavoredTokenTexts[0]);

std::u16string_view T(int n) { return n > 0 && n < kTextCount ? kFlavoredTokenTexts[n] : u""; }

bool In(int i, int first, int last) { return i >= first && i <= last; }
bool OneOf(int i, std::initializer_list<int> list) {
  for (int v : list) if (v == i) return true;
  return false;
}

// A flavor's bits of one aspect kind; kind 9 reads the replacement table.
struct Bits {
  int Flavor;
  int Kind;
  bool Has(int i) const {
    return Kind == rakReplacement ? ReplaceFlavorHas(Flavor, i) : RegexFlavorHas(Flavor, Kind, i);
  }
  bool Any(std::initializer_list<int> list) const {
    for (int v : list) if (Has(v)) return true;
    return false;
  }
  bool AnyIn(int first, int last) const {
    for (int v = first; v <= last; ++v) if (Has(v)) return true;
    return false;
  }
  // The bits of `list` the flavor has are exactly `want`.
  bool Exactly(std::initializer_list<int> list, std::initializer_list<int> want) const {
    for (int v : list) if (Has(v) != OneOf(v, want)) return false;
    return true;
  }
};

std::u16string Named(int n, const std::u16string& name) { return FormatStored(T(n), {name}); }
std::u16string Named2(int n, const std::u16string& name, const std::u16string& arg) {
  return FormatStored(T(n), {name, arg});
}

std::u16string Hex8(char16_t c) { return Format(u"%.8X", {static_cast<unsigned>(c)}); }

// The octal rows of regex and replacement tokens share their steps; the
// aspects differ.
struct OctalAspects {
  int Braced, AsciiOnlyA, AsciiOnlyB, ByteA, ByteB, LeadingZero;
};

std::u16string OctalMessage(const Bits& f, bool anyOctal, const OctalAspects& a, char16_t ch,
                            const std::u16string& name) {
  if (!anyOctal) return Named(41, name);
  const std::u16string digits = IntToOct(ch, false, false);
  if (f.Has(a.Braced)) return Named2(42, name, u"\\o{" + digits + u"}");
  if (ch > 0x7F && !f.Has(a.AsciiOnlyA) && !f.Has(a.AsciiOnlyB)) return Named(43, name);
  if (ch > 0xFF && !f.Has(a.ByteA) && !f.Has(a.ByteB)) return Named(44, name);
  if (f.Has(a.LeadingZero)) return Named2(42, name, u"\\0" + digits);
  return Named2(42, name, u"\\" + digits);
}

// P(t): a second sentence about the same flavor, "%s" read as ";它".
std::u16string Clause(int n) { return FormatStored(T(n), {std::u16string(T(1))}); }

std::u16string EscapeVerdict(int flavor) { return std::u16string(T(RegexFlavorHas(flavor, faEscapedLiteral) ? 99 : 100)); }

std::u16string JoinedHint(std::u16string first, int hint, int flavor) {
  return first + u".  " + std::u16string(T(hint)) + u"  " + EscapeVerdict(flavor) + u".";
}

std::u16string Kind5(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits f{flavor, 5};
  const int i = t.Aspect.Index;
  if (OneOf(i, {4, 10, 11})) return Named(f.Has(6) ? 93 : 94, name);
  if (i == 6 || i == 13) {
    const std::u16string first(T(f.Has(4) ? 95 : 96));
    return FormatStored(JoinedHint(first, i == 13 ? 97 : 98, flavor), {name});
  }
  if (i == 12) return Named(f.Any({10, 11}) ? 101 : f.Has(6) ? 93 : 94, name);
  if (OneOf(i, {20, 23, 24, 25})) {
    return Named(f.Has(20) ? 102 : f.Has(24) ? 103 : f.Has(28) ? 104 : f.Has(63) ? 105 : 106, name);
  }
  if (OneOf(i, {26, 27, 31, 32})) {
    if (f.Has(28)) return Named(104, name);
    if (f.Has(63)) return Named(105, name);
    if (f.Has(20)) return FormatStored(std::u16string(T(102)) + Clause(107), {name});
    if (f.Has(24)) return FormatStored(std::u16string(T(103)) + Clause(107), {name});
    return Named(106, name);
  }
  if (i == 28 || i == 29) {
    std::u16string text(T(108));
    if (f.Has(26)) text += Clause(109);
    else if (f.Has(63)) text += Clause(105);
    else if (f.Has(20)) text += Clause(102) + Clause(107);
    else text += Clause(106);
    return FormatStored(JoinedHint(text, 110, flavor), {name});
  }
  return Named(111, name);
}

}  // namespace

std::u16string ShorthandUnsupportedMessage(const TRegexTreeToken& Token, TRegexFlavor Flavor,
                                           const std::u16string& FlavorName) {
  const Bits f{Flavor, 4};
  int i = Token.Aspect.Index;
  if (i == 35 || i == 36) i = Token.ReasonAspect.Index;
  const bool none = !f.Any({8, 12, 22, 29, 30, 31, 32});
  int n;
  if (i == 8) n = none ? 54 : 55;
  else if (i == 12 || i == 22) n = 54;
  else if (i == 29 || i == 30) n = none ? 54 : 56;
  else n = none ? 54 : 57;
  return Named(n, FlavorName);
}

namespace {

std::u16string Kind2(const TRegexTreeToken& t, const TRegexTreeFlavored& tree, int flavor, const std::u16string& name) {
  const Bits f{flavor, 2};
  const int i = t.Aspect.Index;
  static constexpr int kPlain[][2] = {{0, 8}, {1, 8}, {2, 9}, {6, 9}, {3, 10}, {7, 11}, {8, 12}, {9, 13},
                                      {13, 14}, {14, 15}, {15, 16}, {17, 17}, {18, 18}, {21, 19}, {22, 20},
                                      {23, 21}, {24, 22}, {25, 23}, {30, 24}, {33, 26}};
  for (const auto& row : kPlain) if (row[0] == i) return Named(row[1], name);
  if (OneOf(i, {32, 34, 36, 37, 38, 40, 41, 42, 44, 45})) {
    // The widest form of \c the flavor has.
    if (OneOf(i, {42, 44, 45}) && f.Any({38, 39})) return Named(29, name);
    if (OneOf(i, {38, 40, 41, 42, 44, 45}) && f.Any({34, 35})) return Named(28, name);
    if (OneOf(i, {34, 36, 37, 38, 40, 41, 42, 44, 45}) && f.Has(32)) return Named(27, name);
    return Named(f.Has(33) ? 25 : 26, name);
  }
  if (i == 58 || i == 70) {
    if (f.Has(57)) return Named2(40, name, Hex8(t.Char));
  }
  if (OneOf(i, {47, 48, 49, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 64, 65, 66, 67, 68, 69, 70})) {
    const TAspectSet2& h = HexEscapeAspects[(tree.Options && tree.Options->StringSyntax) ? 1 : 0];
    if ((RegexFlavorAspects2[flavor] * h) == TAspectSet2{}) return Named(30, name);
    if (i == 47 || i == 59) return Named(f.Has(48) ? 31 : 32, name);
    if (i == 48 || i == 60) return Named(f.Has(i) ? 33 : 32, name);
    if (i == 49 || i == 61) return Named(f.Has(i) ? 34 : 35, name);
    if (i == 52 || i == 64) return Named(36, name);
    if (In(i, 53, 55) || In(i, 65, 67)) return Named(37, name);
    if (i == 56 || i == 68) return Named(38, name);
    return Named(39, name);  // 57, 69, and 58, 70 without the eight-digit form
  }
  return OctalMessage(f, f.AnyIn(71, 89), OctalAspects{71, 75, 84, 72, 81, 78}, t.Char, name);
}

std::u16string Kind3(const TRegexTreeToken& t, const std::u16string& name) {
  switch (t.Aspect.Index) {
    case 12: return FormatStored(T(45), {name, t.RepeatMax});
    case 13: return Named(t.ReasonAspect == faLeftmostLongest ? 46 : 47, name);
    case 14: return Named(48, name);
    case 18: return Named(49, name);
    case 22: return Named(50, name);
    case 27: return Named(51, name);
    case 38: return Named(52, name);
    default: return Named(53, name);
  }
}

std::u16string Kind4(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits f{flavor, 4};
  const int i = t.Aspect.Index;
  const bool noPosix = !f.Any({37, 55, 67});
  const bool noAscii = !f.Any({40, 57, 69});
  const bool noWord = !f.Any({48, 65, 77});
  const std::u16string lower = UnicodeLowerCase(t.Text);
  const std::u16string cap = PosixClassJavaName(lower);
  switch (i) {
    case 5: return Named(58, name);
    case 6: return Named(59, name);
    case 8: case 12: case 22: case 29: case 30: case 32:
      return ShorthandUnsupportedMessage(t, TRegexFlavor(flavor), name);
    case 35: return Named(60, name);
    case 36: return Named(61, name);
    case 37: return noPosix ? Named(62, name) : Named2(f.Has(55) ? 63 : 64, name, cap);
    case 39: return Named2(65, name, lower);
    case 40: return noAscii ? Named(66, name) : Named2(f.Has(57) ? 63 : 64, name, u"ASCII");
    case 48:
      if (noPosix) return Named(62, name);
      return noWord ? Named(67, name) : Named2(f.Has(65) ? 63 : 64, name, u"Word");
    case 49: return Named(noPosix ? 62 : 68, name);
    case 52: return Named2(69, name, t.Text);
    case 53: case 54: return Named2(70, name, t.Text);
    case 55: return noPosix ? Named(62, name) : f.Has(67) ? Named2(64, name, cap) : Named2(71, name, lower);
    case 56: return Named2(72, name, cap);
    case 57: return noAscii ? Named(66, name) : f.Has(69) ? Named2(64, name, u"ASCII") : Named2(71, name, u"ascii");
    case 65: case 77:
      if (noPosix) return Named(62, name);
      if (noWord) return Named(67, name);
      if (f.Has(i == 65 ? 77 : 65)) return Named2(i == 65 ? 64 : 63, name, u"Word");
      return Named2(71, name, u"word");
    case 67: return noPosix ? Named(62, name) : f.Has(55) ? Named2(63, name, cap) : Named2(71, name, lower);
    case 68: return Named2(73, name, cap);
    case 69: return noAscii ? Named(66, name) : f.Has(57) ? Named2(63, name, u"ASCII") : Named2(71, name, u"ascii");
    case 109: return Named(74, name);
    case 110: return Named(f.Has(109) ? 75 : 74, name);
    case 113: return Named(76, name);
    case 114: return Named(f.Has(113) ? 77 : 76, name);
    case 129: return Named(81, name);
    case 134: return Named(82, name);
    case 135: return Named(83, name);
    case 139: return Named(78, name);
    case 140: return Named(f.Has(141) ? 84 : 85, name);
    case 141: return Named(85, name);
    case 144: return Named(86, name);
    case 145: return Named(87, name);
    case 146: return Named(88, name);
    case 147: return Named(89, name);
    case 149: return Named(90, name);
    case 154: return Named2(91, name, u"\\g");
    case 155: return Named2(91, name, u"\\N");
    default: break;
  }
  if (In(i, 122, 128) || OneOf(i, {136, 137, 138, 151})) {
    if (!f.Has(i)) return Named(78, name);
    return std::u16string(T(f.Has(4) ? 79 : 80));
  }
  return Named(92, name);
}

// Kept whole: one case per kind-6 aspect of the message table.
std::u16string Kind6(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits f{flavor, 6};
  const int i = t.Aspect.Index;
  const std::u16string n = Format(u"%d", {t.GroupNumber});
  const bool dupName = t.ReasonAspect == faDuplicateGroupName;
  const bool noBackref = !(f.Any({3, 4}) || f.AnyIn(7, 12) || f.AnyIn(15, 20) || f.AnyIn(39, 49));
  const bool noRelative = !(f.AnyIn(15, 20) || f.Any({46, 47}));
  const bool noNamed = !f.Any({32, 34, 37});
  const bool noCall = !(f.AnyIn(104, 108) || f.AnyIn(110, 123));
  const bool noCond = !(f.AnyIn(139, 149) || f.AnyIn(151, 157));
  auto R = [&](const std::u16string& s) { return Named2(113, name, s); };
  auto RR = [&](const std::u16string& s) { return Named2(119, name, s); };
  auto M = [&](char16_t c) { return Named2(188, name, std::u16string(1, c)); };
  switch (i) {
    case 2: return Named(114, name);
    case 3: return Named(115, name);
    case 4: return Named(116, name);
    case 7: return f.Has(39) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\k<" + n + u">");
    case 8:
      if (f.Has(40)) return Named(112, name);
      if (f.Has(7)) return Named(117, name);
      return noBackref ? Named(115, name) : R(u"\\k'" + n + u"'");
    case 9: return f.Has(41) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\k{" + n + u"}");
    case 10: return noBackref ? Named(115, name) : R(u"\\g" + n);
    case 11: return f.Has(42) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\g{" + n + u"}");
    case 12: return f.Has(43) ? Named(112, name) : noBackref ? Named(115, name) : R(u"(?P=" + n + u")");
    case 13: case 14: return std::u16string(T(118));
    case 15: case 16: case 17: case 18: case 19: case 20: {
      if (noBackref) return Named(115, name);
      if (noRelative) return Named(120, name);
      static constexpr const char16_t* kOpen[] = {u"\\k<", u"\\k'", u"\\k{", u"\\g", u"\\g{", u"(?P="};
      static constexpr const char16_t* kClose[] = {u">", u"'", u"}", u"", u"}", u")"};
      return RR(kOpen[i - 15] + n + kClose[i - 15]);
    }
    case 24: return Named(f.Has(56) ? 121 : 122, name);
    case 28: return Named(f.Has(60) ? 123 : 124, name);
    case 56: return Named(f.Has(24) ? 125 : 122, name);
    case 60: return Named(f.Has(28) ? 126 : 124, name);
    case 31: return Named(127, name);
    case 32: case 39: return Named(noNamed ? 128 : dupName ? 129 : 130, name);
    case 33: case 35: case 38: return std::u16string(T(131));
    case 34: case 40: return Named(noNamed ? 128 : dupName ? 129 : f.Has(32) ? 117 : 130, name);
    case 37: case 43: return Named(noNamed ? 128 : dupName ? 129 : 132, name);
    case 41: return noNamed ? Named(128, name) : R(u"\\k{" + t.GroupName + u"}");
    case 42: return noNamed ? Named(128, name) : R(u"\\g{" + t.GroupName + u"}");
    case 50: return Named(134, name);
    case 51: return Named(135, name);
    case 52: return Named(136, name);
    case 53: case 54: case 55: return std::u16string(T(137));
    case 62: return Named(138, name);
    case 67: return Named(139, name);
    case 69: return std::u16string(T(140));
    case 70: case 71: return Named(141, name);
    case 72: return Named(142, name);
    case 74: case 75: return Named(143, name);
    case 77: case 82: return Named(f.Any({74, 75, 77, 78, 79, 80, 81, 82, 85, 86, 87}) ? 144 : 143, name);
    case 78: return Named(t.HasAlternation ? 145 : 146, name);
    case 79: return Named(f.Has(78) ? 147 : 148, name);
    case 80: return Named(149, name);
    case 81: return Named(150, name);
    case 85: return Named(151, name);
    case 86: return Named(f.Has(87) ? 152 : 153, name);
    case 87: return Named(153, name);
    case 88: case 89: return Named(154, name);
    case 90: return Named(155, name);
    case 91: return std::u16string(T(156));
    case 94: return std::u16string(T(157));
    case 104: return Named(f.Has(122) ? 161 : 162, name);
    case 109: case 124: return Named(170, name);
    case 135: return Named(171, name);
    case 136: return Named(172, name);
    case 137: return Named(173, name);
    case 138: return Named(174, name);
    case 139: return Named(175, name);
    case 144: return Named(f.Has(139) ? 176 : 175, name);
    case 145: return Named(f.Has(144) ? 177 : f.Has(139) ? 176 : 175, name);
    case 146:
      if (t.ReasonAspect == faForwardNamedRef) return Named(178, name);
      if (!f.Has(147) && !f.Has(148)) return Named(f.Has(139) ? 179 : 175, name);
      return Named(180, name);
    case 147: case 148:
      if (t.ReasonAspect == faForwardNamedRef) return Named(178, name);
      return Named(f.Has(146) ? 181 : f.Has(139) ? 179 : 175, name);
    case 149: return Named(noCond ? 175 : 182, name);
    case 151: return Named(noCond ? 175 : f.Has(149) ? 183 : 182, name);
    case 152: return Named(noCond ? 175 : 184, name);
    case 153: return Named(noCond ? 175 : f.Has(152) ? 185 : 184, name);
    case 154: case 156: return Named(noCond ? 175 : !f.Any({152, 153, 154, 156}) ? 184 : 186, name);
    case 157: return std::u16string(T(187));
    case 158: return Named(189, name);
    case 160: return Named(f.AnyIn(158, 161) ? 190 : 189, name);
    case 161: return Named(f.AnyIn(158, 161) ? 191 : 189, name);
    case 162: return M(t.Char);
    case 163: return Named(192, name);
    case 185: return Named(193, name);
    default: break;
  }
  if (In(i, 44, 49)) return Named(noBackref ? 115 : 133, name);
  if (In(i, 98, 103)) {
    if (!f.AnyIn(98, 103)) return Named(158, name);
    return Named(f.Exactly({98, 102}, {102}) ? 159 : 160, name);
  }
  if (In(i, 105, 123)) {
    if (noCall) return Named(162, name);
    if (f.Exactly({104, 105, 106, 107, 108, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123},
                  {104}))
      return Named(163, name);
    if (OneOf(i, {105, 111, 116})) return Named(f.Has(120) ? 164 : f.Has(122) ? 161 : 165, name);
    if (OneOf(i, {106, 112, 117})) return Named(f.Has(121) ? 166 : 161, name);
    if (OneOf(i, {107, 108, 113, 114, 122, 123})) return Named(f.Has(120) ? 167 : 165, name);
    if (i == 110) return Named(f.Has(113) ? 161 : 168, name);
    if (i == 115) return Named(f.Has(118) ? 161 : 169, name);
    if (i == 118 || i == 119) return Named(!f.AnyIn(115, 119) ? 169 : f.Has(120) ? 167 : 165, name);
    if (i == 120) return Named(f.Has(121) ? 165 : 161, name);
    return Named(161, name);  // 121
  }
  if (In(i, 165, 184)) {
    static constexpr char16_t kLetters[] = u"icssmmmnpwxtnJUdbe?X";  // 165 .. 184; 183 is q
    return M(i == 183 ? u'q' : kLetters[i - 165]);
  }
  return M(u'q');
}

std::u16string Kind7(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits f{flavor, 7};
  const int i = t.Aspect.Index;
  switch (i) {
    case 0: return Named(194, name);
    case 5: return Named(195, name);
    case 6: return Named(196, name);
    case 9: return Named(197, name);
    case 14: case 15: {
      static constexpr uint32_t kNd = 1u << 8, kCn = 1u << 29, kMn = 1u << 5;
      const uint32_t c = t.Categories;
      const char16_t* n = c == kNd ? (i == 14 ? u"DecimalNumber" : u"DecimalDigitNumber")
                          : c == kCn ? (i == 14 ? u"Unassigned" : u"NotAssigned")
                          : c == kMn ? u"NonSpacingMark"
                                     : (i == 14 ? u"SpacingMark" : u"SpacingCombiningMark");
      return FormatStored(T(198), {name, n, t.Text});
    }
    case 16: case 17: case 18: return Named2(199, name, u"\\p{" + t.Text + u"}");
    case 23: return Named(200, name);
    case 44: return Named(201, name);
    case 51: return Named(202, name);
    case 52: return Named(203, name);
    case 53: return Named(204, name);
    case 54: return Named(205, name);
    case 55: return Named(206, name);
    case 56: return Named(207, name);
    case 57: return Named(208, name);
    case 62: return Named2(209, name, t.Text);
    case 63: return Named2(210, name, t.Text);
    default: break;
  }
  if (In(i, 35, 38)) return Named(211 + (i - 35), name);
  if (OneOf(i, {42, 43, 45, 46, 47, 48, 49})) {
    if (f.Has(44)) return Named(201, name);
    if (i == 43 || i == 47) return Named(215, name);
    if (i == 45) return Named(f.Exactly({42, 43, 45, 46, 47, 48, 49}, {42}) ? 216 : 217, name);
    if (i == 46 || i == 49) return Named(216, name);
    return Named(f.Has(49) ? 218 : 216, name);  // 42, 48
  }
  if (!f.AnyIn(0, 63) && !Bits{flavor, 2}.AnyIn(49, 58) && !Bits{flavor, 2}.AnyIn(61, 70)) return Named(219, name);
  if (!f.AnyIn(1, 6)) return Named(220, name);
  if (In(i, 25, 32)) {
    const std::u16string prop = UnicodeSpecialPropertyName(i);
    if (i == 30) return f.Has(29) ? FormatStored(T(221), {name, u"\\p{Assigned}", u"\\p{IsAssigned}"})
                                  : FormatStored(T(221), {name, u"\\P{Cn}", u"\\p{IsAssigned}"});
    if (i == 29) return f.Has(30) ? FormatStored(T(221), {name, u"\\p{IsAssigned}", u"\\p{Assigned}"})
                                  : FormatStored(T(221), {name, u"\\P{Cn}", u"\\p{Assigned}"});
    if (i == 27) return Named2(222, name, u"Any");
    return Named2(f.Has(27) ? 223 : 222, name, prop);
  }
  const std::initializer_list<int> categories = {1, 2, 7, 8, 10, 11, 12, 13};
  if (!OneOf(i, categories)) {
    if (i == 33 || i == 34) {
      if (!f.Any({33, 34})) return Named(224, name);
      return Named(i == 33 ? 225 : 226, name);
    }
    if (!f.Any({39, 40, 41})) return Named(227, name);
    if (i == 39) return Named(f.Has(40) ? 228 : 229, name);
    if (i == 40) return Named(f.Has(39) ? 230 : 229, name);
    return Named(f.Has(39) ? 230 : 228, name);
  }
  if (!f.Any(categories)) return Named(231, name);
  if (i == 1 || i == 2) {
    const std::u16string up = UnicodeUpperCase(t.Text);
    return FormatStored(T(198), {name, up, u"\\p" + up});
  }
  if (i == 10) return Named(232, name);
  if (OneOf(i, {7, 8, 13})) return Named(f.Has(10) ? 233 : 232, name);
  const std::u16string sentence = UnicodeSentenceCase(t.Text);  // 11, 12
  return FormatStored(T(198), {name, sentence, u"\\p{Is" + sentence + u"}"});
}

std::u16string Kind8(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits f{flavor, 8};
  const int i = t.Aspect.Index;
  switch (i) {
    case 1: return Named(f.Has(0) ? 234 : 235, name);
    case 2: return Named(f.Has(1) ? 236 : f.Has(0) ? 234 : 235, name);
    case 4: return Named(237, name);
    case 8: case 9: case 12: case 13: return Named(238, name);
    case 10: case 14: return Named(239, name);
    case 11: case 15: return Named(240, name);
    case 29: return Named(194, name);
    default: break;
  }
  if (In(i, 16, 33) && i != 22) {
    static constexpr const char16_t* kEscapes[] = {u"\\E", u"\\g", u"\\k", u"\\k", u"\\l", u"\\L", u"", u"\\o",
                                                   u"\\p", u"\\P", u"\\u", u"\\U", u"\\x", u"", u"\\b{",
                                                   u"\\B{", u"\\c{", u"\\x{"};
    return Named2(91, name, kEscapes[i - 16]);
  }
  return Named(241, name);
}

}  // namespace

std::u16string TRegexTreeTokenFlavored::InvalidMessage(const TRegexTree& Tree) const {
  if (Aspect.Kind == rakReplacement) {
    if (auto* tree = dynamic_cast<const TRegexTreeReplaceFlavored*>(&Tree)) return ReplaceTokenMessage(*tree);
  } else if (auto* tree = dynamic_cast<const TRegexTreeFlavored*>(&Tree)) {
    return RegexTokenMessage(*tree);
  }
  return TRegexTreeToken::InvalidMessage(Tree);
}

std::u16string TRegexTreeTokenFlavored::RegexTokenMessage(const TRegexTreeFlavored& Tree) const {
  std::u16string name;
  const int flavor = Tree.FlavorNameAt(this, name);
  const int i = Aspect.Index;
  switch (Aspect.Kind) {
    case rakCodePoints: return Named(2, name);
    case rakDotAlternation:
      if (i == 10) return Named(3, name);
      if (i == 11) return Named(4, name);
      if (i == 13) return std::u16string(T(5));
      if (i == 14) return Named(6, name);
      return Named(7, name);
    case rakCharacters: return Kind2(*this, Tree, flavor, name);
    case rakQuantifiers: return Kind3(*this, name);
    case rakClasses: return Kind4(*this, flavor, name);
    case rakAnchors: return Kind5(*this, flavor, name);
    case rakGroups: return Kind6(*this, flavor, name);
    case rakUnicode: return Kind7(*this, flavor, name);
    default: return Kind8(*this, flavor, name);
  }
}

std::u16string TRegexTreeTokenFlavored::ReplaceTokenMessage(const TRegexTreeReplaceFlavored& Tree) const {
  const std::u16string& name = Tree.FlavorName;
  const Bits f{Tree.ReplaceFlavor, 9};
  const int i = Aspect.Index;
  const int n = GroupNumber;
  auto WithNumber = [&](int text) { return FormatStored(T(text), {name, n}); };
  const std::initializer_list<int> whole = {20, 21, 22, 23, 24, 38};
  const std::initializer_list<int> numbered = {25, 26, 27, 28, 39, 42, 45};
  auto WholeMatch = [&] { return Named(f.Exactly(whole, {24}) ? 248 : f.Exactly(whole, {21}) ? 249 : 250, name); };
  switch (i) {
    case 8: return Named(242, name);
    case 10: return Named(243, name);
    case 12: return Named(f.Has(17) ? 244 : 245, name);
    case 14: return Named(f.Has(17) ? 246 : 247, name);
    case 18: return Named(244, name);
    case 20: case 21: case 23: return WholeMatch();
    case 25: return WithNumber(251);
    case 33: case 34: return Named(252, name);
    case 36: case 37: return Named(f.Has(121) ? 253 : f.Has(120) ? 254 : 252, name);
    case 38:
      if (f.Has(40)) return Named(255, name);
      if (f.Exactly(whole, {21, 23, 24})) return Named(256, name);
      return WholeMatch();
    case 39:
      if (f.Has(40)) return WithNumber(257);
      if (f.Exactly(numbered, {26, 28})) return WithNumber(251);
      if (f.Exactly(numbered, {25})) return n < 10 ? WithNumber(258) : WithNumber(259);
      if (f.Exactly(numbered, {25, 27})) return WithNumber(258);
      if (f.Exactly(numbered, {25, 26, 27, 28})) return WithNumber(260);
      return WithNumber(261);
    case 40: case 41: return Named(f.Has(43) ? 262 : f.Has(47) ? 263 : 264, name);
    case 42: return WithNumber(f.Exactly(numbered, {25, 26, 27, 28}) ? 260 : 251);
    case 43: return Named(264, name);
    case 45: return WithNumber(f.Has(42) ? 265 : 266);
    case 47: return Named(f.Has(43) ? 262 : 264, name);
    case 48: case 49: return Named(f.Has(51) ? 267 : f.Has(50) ? 268 : 269, name);
    case 50: case 51: return Named(269, name);
    case 54: return Named(270, name);
    case 55: return Named(f.Has(56) ? 271 : 272, name);
    case 56: return Named(272, name);
    case 57: return Named(f.Has(58) ? 273 : 274, name);
    case 58: return Named(274, name);
    case 59: case 60: return Named(275, name);
    case 120: return Named(f.Has(121) ? 253 : 252, name);
    default: break;
  }
  if (In(i, 61, 68)) return Named(276 + (i - 61), name);
  if ((i == 83 || i == 119) && (f.Has(82) || f.Has(118))) return FormatStored(T(290), {name, Hex8(Char)});
  if (OneOf(i, {69, 70, 71, 74, 78, 79, 80, 81, 82, 83}) || OneOf(i, {108, 109, 110, 113, 114, 115, 116, 117, 118, 119})) {
    const bool stringSyntax = (Tree.Options && Tree.Options->StringSyntax);
    const bool anyHex = stringSyntax ? f.AnyIn(108, 119) : (f.AnyIn(69, 74) || f.AnyIn(78, 83));
    if (!anyHex) return Named(284, name);
    if (i == 69 || i == 108) return Named(f.Any({70, 79, 109, 115}) ? 31 : 32, name);
    if (i == 70 || i == 109) return Named(f.Has(i) ? 33 : 32, name);
    if (i == 71 || i == 110) return Named(f.Has(i) ? 34 : 285, name);
    if (i == 74 || i == 113) return Named(286, name);
    if (In(i, 78, 80) || In(i, 114, 116)) return Named(287, name);
    if (i == 81 || i == 117) return Named(288, name);
    if (i == 82 || i == 118 || i == 83 || i == 119) return Named(289, name);
  }
  return OctalMessage(f, f.AnyIn(88, 103), OctalAspects{88, 92, 99, 90, 97, 94}, Char, name);
}

std::u16string TRegexTreeTokenFlavored::IncompleteMessage(const TRegexTree& Tree) const {
  const int i = Aspect.Index;
  auto Joined = [](int first, int second) { return std::u16string(T(first)) + u"; " + std::u16string(T(second)); };
  if ((Aspect.Kind == rakSpecial && i == 5) || (Aspect.Kind == rakReplacement && i == 120))
    return std::u16string(T(Char == u'L' || Char == u'U' ? 291 : 292));
  switch (Aspect.Kind) {
    case rakCodePoints:
      if (i == 33) return Joined(293, 294);
      if (i == 34) return Joined(293, 295);
      if (i == 36) return Joined(296, 297);
      if (i == 37) return Joined(296, 298);
      break;
    case rakCharacters:
      if (i == 71) return std::u16string(T(293));
      if (In(i, 59, 61) || In(i, 64, 70)) return Text;
      break;
    case rakClasses:
      if (i == 140 || i == 141) return std::u16string(T(299));
      if (i == 110) return FormatStored(T(300), {Text});
      if (i == 114) return FormatStored(T(301), {Text});
      break;
    case rakGroups:
      if (ReasonAspect == faDuplicateGroupName) return std::u16string(T(302));
      if (i == 157) return std::u16string(T(303));
      break;
    case rakSpecial:
      if (i == 6) return std::u16string(T(304));
      if (i == 7) return std::u16string(T(305));
      if (OneOf(i, {8, 9, 12, 13})) return std::u16string(T(306));
      if (i == 10 || i == 14) return std::u16string(T(307));
      if (i == 11 || i == 15) return std::u16string(T(308));
      if (i == 34) return Joined(296, 309);
      break;
    case rakReplacement:
      if (i == 74 || i == 75) return std::u16string(T(296));
      if (i == 76) return Joined(296, 310);
      if (i == 77) return Joined(296, 311);
      if (i == 86) return Joined(293, 312);
      if (i == 87) return Joined(293, 313);
      if (i == 88 || i == 89) return std::u16string(T(293));
      break;
    default:
      break;
  }
  return TRegexTreeToken::IncompleteMessage(Tree);
}

}  // namespace vtq
