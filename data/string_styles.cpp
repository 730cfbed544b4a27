#include "data/string_styles.h"

#include "buffer/encoding_helpers.h"
#include "data/literal_text.h"
#include "data/messages.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

#include "data/string_styles.inc"

namespace {

using namespace literal;

bool Has(const std::u16string& s, std::u16string_view what) { return s.find(what) != std::u16string::npos; }

// A CR not followed by LF, which source files of several languages read as a
// line end (LF) inside literals that take line breaks as they are.
bool IsLoneCR(const std::u16string& s, size_t i) { return s[i] == kCR && (i + 1 >= s.size() || s[i + 1] != kLF); }
bool HasLoneCR(const std::u16string& s) {
  for (size_t i = 0; i < s.size(); ++i)
    if (IsLoneCR(s, i)) return true;
  return false;
}
bool HasAny(const std::u16string& s, std::u16string_view chars) {
  return s.find_first_of(chars) != std::u16string::npos;
}

// The backslash at s[i] of an escaped literal: a final one is doubled, a
// pair becomes four backslashes, one the Keep test accepts stays, every
// other one is doubled. Returns the index of the next character to write.
template <typename Keep>
size_t WriteBackslash(const std::u16string& s, size_t i, std::u16string& out, Keep keep) {
  if (i + 1 >= s.size()) {
    out += u"\\\\";
    return i + 1;
  }
  if (s[i + 1] == kBackslash) {
    out += u"\\\\\\\\";
    return i + 2;
  }
  out += keep(i) ? u"\\" : u"\\\\";
  return i + 1;
}

void WriteControlEscape(char16_t c, std::u16string& out) {
  out += c == kTab ? u"\\t" : c == kLF ? u"\\n" : u"\\r";
}

// The joined-lines form shared by C, Java, JavaScript and R: leading breaks
// skipped, one literal per line, each but the last followed by the escaped
// line feed, the close, " +" and the text's own break run; final breaks
// dropped. WriteLine writes a line's body; Quote gives its quote character.
template <typename WriteLine, typename QuoteOf>
std::u16string JoinedLines(const std::u16string& s, std::u16string_view prefix, WriteLine writeLine, QuoteOf quoteOf) {
  size_t i = 0;
  while (i < s.size() && IsBreak(s[i])) ++i;
  if (i == s.size()) return u"\"\"";
  std::u16string out;
  while (i < s.size()) {
    size_t end = i;
    while (end < s.size() && !IsBreak(s[end])) ++end;
    const std::u16string line = s.substr(i, end - i);
    const char16_t q = quoteOf(line);
    out += prefix;
    out += q;
    writeLine(line, q, out);
    size_t next = end;
    while (next < s.size() && IsBreak(s[next])) ++next;
    if (next == s.size()) {
      out += q;
      break;
    }
    out += u"\\n";
    out += q;
    out += u" +";
    out.append(s, end, next - end);
    i = next;
  }
  return out;
}

char16_t DoubleQuote(const std::u16string&) { return u'"'; }

// A kept \xHH escape at s[i] followed by a hexadecimal digit: C reads every
// hexadecimal digit into the escape, so the literal is closed after the two
// digits and a new one (with Prefix) opened. Returns the index after the
// escape, or 0 when it does not apply.
template <typename Keep>
size_t WriteHexEscapeBeforeHexDigit(const std::u16string& s, size_t i, std::u16string_view prefix, Keep keep,
                                    std::u16string& out) {
  if (!HexAt(s, i) || i + 4 >= s.size() || HexDigitValue(s[i + 4]) < 0 || !keep(i)) return 0;
  out.append(s, i, 4);
  out += u"\" ";
  out += prefix;
  out += u'"';
  return i + 4;
}

// The escaped single-line form of C and Java: between double quotes, TAB,
// LF and CR as \t, \n, \r, a double quote as \", backslashes by Keep.
// OctalNul writes NUL as "\000" (three digits, so a following digit stays a
// character of its own).
template <typename Keep>
std::u16string DoubleQuotedEscaped(const std::u16string& s, std::u16string_view prefix, Keep keep,
                                   bool octalNul = false) {
  std::u16string out(prefix);
  out += u'"';
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == kBackslash) {
      if (const size_t next = WriteHexEscapeBeforeHexDigit(s, i, prefix, keep, out)) {
        i = next;
        continue;
      }
      i = WriteBackslash(s, i, out, keep);
      continue;
    }
    if (IsControlEscaped(c))
      WriteControlEscape(c, out);
    else if (c == u'"')
      out += u"\\\"";
    else if (c == 0 && octalNul)
      out += u"\\000";
    else
      out += c;
    ++i;
  }
  return out + u"\"";
}

// --- C ---
std::u16string CEscaped(const std::u16string& s, bool wide, bool stringSyntax) {
  return DoubleQuotedEscaped(
      s, wide ? u"L" : u"",
      [&](size_t k) { return IsNRT(s[k + 1]) || (stringSyntax && (HexAt(s, k) || (wide && Uni4At(s, k)))); }, true);
}

std::u16string CJoined(const std::u16string& s, bool wide, bool stringSyntax) {
  return JoinedLines(
      s, wide ? u"L" : u"",
      [&](const std::u16string& line, char16_t, std::u16string& out) {
        for (size_t i = 0; i < line.size();) {
          if (line[i] == kBackslash) {
            const auto keep = [&](size_t k) {
              return IsNRT(line[k + 1]) || (stringSyntax && (HexAt(line, k) || (wide && Uni4At(line, k))));
            };
            const size_t next = WriteHexEscapeBeforeHexDigit(line, i, wide ? u"L" : u"", keep, out);
            i = next ? next : WriteBackslash(line, i, out, keep);
            continue;
          }
          if (line[i] == 0) {
            out += u"\\000";
            ++i;
            continue;
          }
          if (line[i] == u'"') out += u'\\';
          out += line[i++];
        }
      },
      DoubleQuote);
}

// The text's own \n, \r, \t, \uHHHH... and \xHH... turned into characters
// (the last four, respectively two, digits count).
std::u16string DecodeStringSyntax(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != kBackslash || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char16_t d = s[i + 1];
    if (IsNRT(d)) {
      out += d == u'n' ? kLF : d == u'r' ? kCR : kTab;
      ++i;
      continue;
    }
    if (d == u'u' || d == u'x') {
      size_t j = i + 2;
      uint32_t value = 0;
      while (j < s.size() && HexDigitValue(s[j]) >= 0) value = (value << 4 | uint32_t(HexDigitValue(s[j++]))) & 0xFFFF;
      const size_t digits = j - i - 2;
      if (d == u'u' && digits >= 4) {
        out += static_cast<char16_t>(value);
        i = j - 1;
        continue;
      }
      if (d == u'x' && digits >= 2) {
        out += ByteToUnicode(static_cast<uint8_t>(value & 0xFF), DefaultSingleByteEncoding());
        i = j - 1;
        continue;
      }
    }
    out += s[i];
    out += d;
    ++i;
  }
  return out;
}

// --- Java ---
std::u16string JavaEscaped(const std::u16string& s) {
  return DoubleQuotedEscaped(s, u"", [&](size_t k) { return IsNRT(s[k + 1]) || Uni4At(s, k); });
}

// --- Perl, Ruby ---
std::u16string PerlSingleQuoted(const std::u16string& s, bool ruby) {
  std::u16string out = u"'";
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'\'') {
      out += u"\\'";
    } else if (c == kBackslash) {
      if (i + 1 >= s.size()) {
        out += u"\\\\";
      } else if (s[i + 1] == kBackslash) {
        out += u"\\\\\\\\";
        ++i;
      } else if (ruby && s[i + 1] == u'\'') {
        out += u"\\\\\\'";
        ++i;
      } else {
        out += c;
        out += s[++i];
      }
    } else {
      out += c;
    }
  }
  return out + u"'";
}

std::u16string PerlOrRubyString(const std::u16string& s, bool rawLineBreaks, bool ruby) {
  if (!HasAny(s, u"\t\n\r")) return PerlSingleQuoted(s, ruby);
  std::u16string out = u"\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    // Ruby also interpolates "#{...}" (its "#$" and "#@" are broken up by
    // the escaped sigil).
    if (c == u'"' || c == u'$' || c == u'@' || c == kBackslash ||
        (ruby && c == u'#' && i + 1 < s.size() && s[i + 1] == u'{')) {
      out += kBackslash;
      out += c;
    } else if ((c == kTab || c == kLF || c == kCR) && !rawLineBreaks) {
      WriteControlEscape(c, out);
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

// --- PostgreSQL, Tcl ---
bool InFlavors(TRegexFlavor f, const TRegexFlavor* first, const TRegexFlavor* last) {
  for (; first != last; ++first)
    if (*first == f) return true;
  return false;
}

// A quantifier's braces at s[i] ('{'): {n}, {n,} or {n,m}; the index of the
// closing brace, or 0.
size_t QuantifierEnd(const std::u16string& s, size_t i) {
  size_t j = i + 1;
  auto digits = [&] {
    const size_t from = j;
    while (j < s.size() && s[j] >= u'0' && s[j] <= u'9') ++j;
    return j > from;
  };
  if (!digits()) return 0;
  if (j < s.size() && s[j] == u',') {
    ++j;
    digits();
  }
  return j < s.size() && s[j] == u'}' ? j : 0;
}

// A braced regex: a lone CR is written as the regex escape \r, as Tcl reads
// it as a line end; an escaped one too.
std::u16string TclBraced(const std::u16string& s) {
  std::u16string out = u"{";
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (IsLoneCR(s, i) || (c == kBackslash && i + 1 < s.size() && IsLoneCR(s, i + 1))) {
      out += u"\\r";
      if (c == kBackslash) ++i;
    } else if (c == kBackslash && i + 1 < s.size() && s[i + 1] == kLF) {
      // An escaped LF would continue the line: the regex escape instead.
      out += u"\\n";
      ++i;
    } else if (c == kBackslash) {
      out += c;
      if (i + 1 < s.size()) out += s[++i];
    } else if (c == u'{') {
      const size_t close = QuantifierEnd(s, i);
      if (close) {
        out.append(s, i, close - i + 1);
        i = close;
      } else {
        out += u"\\{";
      }
    } else if (c == u'}') {
      out += u"\\}";
    } else {
      out += c;
    }
  }
  return out + u"}";
}

std::u16string TclQuoted(const std::u16string& s) {
  std::u16string out = u"\"";
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == kBackslash) {
      if (i + 1 >= s.size()) {
        out += u"\\\\";
      } else if (Uni4At(s, i) || HexAt(s, i)) {
        out += c;
      } else if (std::u16string_view(u"\\abfnrtv").find(s[i + 1]) != std::u16string_view::npos) {
        out += c;
        out += s[++i];
      } else {
        out += u"\\\\";
      }
    } else if (IsLoneCR(s, i)) {
      out += u"\\r";
    } else if (c == u'"' || c == u'$' || c == u'[' || c == u']') {
      // Brackets too: a quoted word runs command substitution on them.
      out += kBackslash;
      out += c;
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

// --- Basic ---
std::u16string BasicSingleLine(const std::u16string& s, bool isRegex) {
  if (s.empty()) return u"\"\"";
  std::u16string out;
  bool inRun = false;
  auto constant = [&](std::u16string_view name) {
    if (inRun) {
      out += u"\" & ";
      inRun = false;
    } else if (!out.empty()) {
      out += u" & ";
    }
    out += name;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (!isRegex && c == kBackslash && i + 1 < s.size() && IsNRT(s[i + 1])) {
      const char16_t d = s[++i];
      if (d == u'n') {
        constant(u"vbLf");
      } else if (d == u't') {
        constant(u"vbTab");
      } else if (i + 2 < s.size() && s[i + 1] == kBackslash && s[i + 2] == u'n') {
        constant(u"vbCrLf");
        i += 2;
      } else {
        constant(u"vbCr");
      }
      continue;
    }
    if (!isRegex && c == kBackslash && i + 1 < s.size() && s[i + 1] == kBackslash) {
      // A backslash pair is one escape: its second backslash starts nothing.
      if (!inRun) out += out.empty() ? u"\"" : u" & \"";
      inRun = true;
      out += u"\\\\";
      ++i;
      continue;
    }
    if (c < 32) {
      switch (c) {
        case 0: constant(u"vbNullChar"); break;
        case kTab: constant(u"vbTab"); break;
        case kLF: constant(u"vbLf"); break;
        case 11: constant(u"vbVerticalTab"); break;
        case 12: constant(u"vbFormFeed"); break;
        case kCR:
          if (i + 1 < s.size() && s[i + 1] == kLF) {
            constant(u"vbCrLf");
            ++i;
          } else {
            constant(u"vbCr");
          }
          break;
        default: constant(u"chr(" + U16(std::to_string(int(c))) + u")");
      }
      continue;
    }
    if (!inRun) {
      out += out.empty() ? u"\"" : u" & \"";
      inRun = true;
    }
    if (c == u'"') out += c;
    out += c;
  }
  if (inRun) out += u'"';
  return out;
}

}  // namespace

std::u16string PosixFlavorPrefix(TRegexFlavor Flavor) {
  if (InFlavors(Flavor, std::begin(kBasicPosixFlavors), std::end(kBasicPosixFlavors))) return u"(?b)";
  if (InFlavors(Flavor, std::begin(kExtendedPosixFlavors), std::end(kExtendedPosixFlavors))) return u"(?e)";
  return {};
}

bool PythonFlavorNeedsUnicodePrefix(TRegexFlavor Flavor) {
  return InFlavors(Flavor, std::begin(kPythonUnicodePrefixFlavors), std::end(kPythonUnicodePrefixFlavors));
}

TStringStyle StringStyleFromName(std::u16string_view Name) {
  for (int i = kStringStyleCount - 1; i >= 0; --i)
    if (Name == StringStyleIds[i]) return static_cast<TStringStyle>(i);
  throw Exception(Format(msg::kInvalidStringStyle, {std::u16string(Name)}));
}

std::u16string MakeCString(const std::u16string& Text, bool Wide, bool Raw, bool StringSyntax, bool JoinLines) {
  const bool rawForm = Raw && HasAny(Text, u"\n\r\"\\");
  const std::u16string body = !rawForm ? u"" : StringSyntax ? DecodeStringSyntax(Text) : Text;
  // A raw string cannot hold a lone CR (the compiler reads it as a line end)
  // nor write NUL other than raw.
  if (!body.empty() && !HasLoneCR(body) && body.find(u'\0') == std::u16string::npos) {
    const std::u16string prefix = Wide ? u"LR\"" : u"R\"";
    if (!Has(body, u")\"")) return prefix + u"(" + body + u")\"";
    for (const char16_t* d : RawStringDelimiters) {
      const std::u16string delim(d);
      if (!Has(body, u")" + delim + u"\"")) return prefix + delim + u"(" + body + u")" + delim + u"\"";
    }
  }
  return JoinLines ? CJoined(Text, Wide, StringSyntax) : CEscaped(Text, Wide, StringSyntax);
}

std::u16string MakeCsharpString(const std::u16string& Text) {
  std::u16string out;
  if (HasAny(Text, u"\n\r\\")) {
    out = u"@\"";
    for (char16_t c : Text) {
      if (c == u'"') out += c;
      out += c;
    }
    return out + u"\"";
  }
  out = u"\"";
  for (char16_t c : Text) {
    if (c == kTab)
      out += u"\\t";
    else if (c == u'"')
      out += u"\\\"";
    else
      out += c;
  }
  return out + u"\"";
}

std::u16string MakeDelphiString(const std::u16string& Text, bool JoinLines) {
  if (Text.empty()) return u"''";
  std::u16string out;
  bool inRun = false;
  int32_t count = 0;
  auto closeRun = [&] {
    if (inRun) out += u'\'';
    inRun = false;
  };
  auto code = [&](char16_t c) {
    closeRun();
    out += u'#' + U16(std::to_string(int(c)));
  };
  for (size_t i = 0; i < Text.size();) {
    const char16_t c = Text[i];
    if (IsBreak(c)) {
      if (JoinLines) {
        // The literal ends with its last code: a joiner there would not compile.
        code(kLF);
        size_t next = i;
        while (next < Text.size() && IsBreak(Text[next])) ++next;
        if (next < Text.size()) {
          out += u" +";
          out.append(Text, i, next - i);
        }
        i = next;
        count = 0;
        continue;
      }
      code(c);
      ++i;
      if (c == kLF) {
        if (i < Text.size()) out += u" +\r\n";
        count = 0;
        continue;
      }
    } else if (c < 32) {
      code(c);
      ++i;
    } else if (c == u'\'' && !inRun) {
      out += u"#39";
      ++i;
    } else {
      if (!inRun) out += u'\'';
      inRun = true;
      if (c == u'\'') out += c;
      out += c;
      ++i;
    }
    if (++count >= 255 && i < Text.size()) {
      closeRun();
      out += u" +\r\n";
      count = 0;
    }
  }
  closeRun();
  return out;
}

std::u16string MakeDelphiPrismString(const std::u16string& Text) {
  if (!HasAny(Text, u"\n\r")) return MakeDelphiString(Text, false);
  std::u16string out;
  bool inRun = false;
  auto closeRun = [&] {
    if (inRun) out += u'"';
    inRun = false;
  };
  auto isCode = [](char16_t c) { return c < 32 && !IsBreak(c); };
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (isCode(c)) {
      closeRun();
      out += u'#' + U16(std::to_string(int(c)));
    } else if (c == u'"' && (i + 1 == Text.size() || isCode(Text[i + 1]))) {
      closeRun();
      out += u"#34";
    } else {
      if (!inRun) out += u'"';
      inRun = true;
      if (c == u'"') out += c;
      out += c;
    }
  }
  closeRun();
  return out;
}

std::u16string MakeGroovyString(const std::u16string& Text, bool IsRegex) {
  const bool hasBreak = HasAny(Text, u"\n\r");
  const bool hasQuote = Has(Text, u"'");
  const bool hasTriple = Has(Text, u"'''");
  std::u16string out;
  if ((hasBreak || (!IsRegex && hasQuote)) && !hasTriple) {
    out = u"'''";
    for (size_t i = 0; i < Text.size();) {
      if (Text[i] == kBackslash) {
        i = WriteBackslash(Text, i, out, [&](size_t k) { return IsNRT(Text[k + 1]) || Uni4At(Text, k); });
        continue;
      }
      // A final quote would run into the closing quotes.
      if (Text[i] == u'\'' && i + 1 == Text.size()) out += kBackslash;
      out += Text[i++];
    }
    return out + u"'''";
  }
  const bool slashy = IsRegex && (Has(Text, u"\\") || !Has(Text, u"/") || hasQuote);
  const char16_t q = slashy ? u'/' : u'\'';
  out = q;
  for (size_t i = 0; i < Text.size();) {
    const char16_t c = Text[i];
    if (c == kTab || c == kLF || c == kCR) {
      WriteControlEscape(c, out);
    } else if (slashy && c == kBackslash && i + 1 < Text.size() && !IsControlEscaped(Text[i + 1])) {
      // An escape is copied whole: its character (a slash too) is already escaped.
      out += c;
      out += Text[++i];
    } else if (slashy && c == u'/') {
      out += u"\\/";
    } else if (!slashy && c == kBackslash) {
      i = WriteBackslash(Text, i, out, [&](size_t k) { return IsNRT(Text[k + 1]) || Uni4At(Text, k); });
      continue;
    } else if (!slashy && c == u'\'') {
      // Bare quotes would end the literal early.
      out += u"\\'";
    } else {
      out += c;
    }
    ++i;
  }
  return out + q;
}

std::u16string MakeJavaFreeSpacingString(const std::u16string& Text) {
  return DoubleQuotedEscaped(Text, u"", [&](size_t k) { return Uni4At(Text, k, true); });
}

std::u16string MakeJavaString(const std::u16string& Text, bool JoinLines) {
  if (!JoinLines) return JavaEscaped(Text);
  return JoinedLines(
      Text, u"",
      [](const std::u16string& line, char16_t, std::u16string& out) {
        for (size_t i = 0; i < line.size();) {
          if (line[i] == kBackslash) {
            i = WriteBackslash(line, i, out, [&](size_t k) { return Uni4At(line, k, true); });
            continue;
          }
          if (line[i] == 0) {
            out += u"\\000";
            ++i;
            continue;
          }
          if (line[i] == u'"') out += u'\\';
          out += line[i++];
        }
      },
      DoubleQuote);
}

std::u16string MakeJavaScriptOrRString(const std::u16string& Text, bool JoinLines, bool R) {
  if (!JoinLines) {
    const char16_t q = Has(Text, u"\"") && !Has(Text, u"'") ? u'\'' : u'"';
    std::u16string out(1, q);
    for (size_t i = 0; i < Text.size();) {
      const char16_t c = Text[i];
      if (c == kBackslash) {
        i = WriteBackslash(Text, i, out, [&](size_t k) {
          return IsNRT(Text[k + 1]) || Uni4At(Text, k) || HexAt(Text, k) || (R && Uni8At(Text, k));
        });
        continue;
      }
      if (c == kTab || c == kLF || c == kCR) {
        WriteControlEscape(c, out);
      } else {
        if (c == q) out += kBackslash;
        out += c;
      }
      ++i;
    }
    return out + q;
  }
  bool seenSingle = false, seenDouble = false;
  return JoinedLines(
      Text, u"",
      [R](const std::u16string& line, char16_t, std::u16string& out) {
        for (size_t i = 0; i < line.size();) {
          if (line[i] == kBackslash) {
            i = WriteBackslash(line, i, out, [&](size_t k) {
              return Uni4At(line, k, true) || HexAt(line, k, true) || (R && Uni8At(line, k, true));
            });
            continue;
          }
          if (line[i] == u'"') out += u'\\';
          out += line[i++];
        }
      },
      [&](const std::u16string& line) {
        for (size_t k = line.size(); k-- > 0;) {
          if (line[k] == u'\'') seenSingle = true;
          if (line[k] == u'"') seenDouble = true;
        }
        return seenDouble && !seenSingle ? u'\'' : u'"';
      });
}

std::u16string MakeJavaScriptString(const std::u16string& Text, bool JoinLines) {
  return MakeJavaScriptOrRString(Text, JoinLines, false);
}

std::u16string MakeRString(const std::u16string& Text, bool JoinLines) {
  return MakeJavaScriptOrRString(Text, JoinLines, true);
}

std::u16string MakePerlString(const std::u16string& Text, bool RawLineBreaks) {
  return PerlOrRubyString(Text, RawLineBreaks, false);
}

std::u16string MakeRubyString(const std::u16string& Text, bool RawLineBreaks) {
  return PerlOrRubyString(Text, RawLineBreaks, true);
}

std::u16string MakePHPString(const std::u16string& Text, bool RawLineBreaks) {
  if (!HasAny(Text, u"\t\n\r")) return PerlSingleQuoted(Text, false);
  std::u16string out = u"\"";
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == u'"' || c == u'$') {
      out += kBackslash;
      out += c;
    } else if (c == kTab || c == kLF || c == kCR) {
      if (RawLineBreaks)
        out += c;
      else
        WriteControlEscape(c, out);
    } else if (c == kBackslash) {
      if (i + 1 >= Text.size()) {
        out += u"\\\\";
      } else if (Text[i + 1] == kBackslash) {
        out += u"\\\\\\\\";
        ++i;
      } else if ((RawLineBreaks && IsNRT(Text[i + 1])) || (!RawLineBreaks && IsControlEscaped(Text[i + 1])) ||
                 Text[i + 1] == u'"' || Text[i + 1] == u'$') {
        // Before a quote or a dollar the backslash is doubled too, so that
        // the escaped character after it keeps its own backslash; so it is
        // before a control character written as its escape.
        out += u"\\\\";
      } else {
        out += c;
      }
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

std::u16string MakePostgresString(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor) {
  if (Text.empty()) return u"''";
  bool escaped = false;
  if (!IsRegex) {
    escaped = HasAny(Text, u"\t\n\r");
    for (size_t i = 0; i + 1 < Text.size() && !escaped; ++i) {
      if (Text[i] != kBackslash) continue;
      if (IsNRT(Text[i + 1])) escaped = true;
      ++i;
    }
  }
  if (escaped) {
    std::u16string out = u"'";
    for (size_t i = 0; i < Text.size();) {
      const char16_t c = Text[i];
      if (c == kBackslash) {
        i = WriteBackslash(Text, i, out, [&](size_t k) { return IsNRT(Text[k + 1]); });
        continue;
      }
      if (c == kTab || c == kLF || c == kCR) {
        WriteControlEscape(c, out);
      } else {
        if (c == u'\'') out += c;
        out += c;
      }
      ++i;
    }
    return out + u"'";
  }
  const std::u16string body = (IsRegex ? PosixFlavorPrefix(Flavor) : std::u16string()) + Text;
  // The tag must not occur in the text, nor be completed by the text's end.
  auto clashes = [&](const std::u16string& tag) {
    return UnicodeLowerCase(Text + tag).find(tag) < Text.size();
  };
  std::u16string tag = u"$$";
  if (clashes(tag)) {
    tag = u"$vtq$";
    for (int n = 2; n <= 999 && clashes(tag); ++n) tag = u"$vtq" + U16(std::to_string(n)) + u"$";
  }
  return tag + body + tag;
}

std::u16string MakePowerShellString(const std::u16string& Text, bool IsRegex) {
  if (ContainsLineBreak(Text)) {
    std::u16string body;
    if (IsRegex) {
      body = Text;
    } else {
      for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == kBackslash && i + 1 < Text.size()) {
          const char16_t d = Text[++i];
          if (IsNRT(d)) {
            body += d == u'n' ? kLF : d == u'r' ? kCR : kTab;
          } else {
            body += kBackslash;
            body += d;
          }
        } else {
          body += Text[i];
        }
      }
    }
    return u"@'\r\n" + body + u"\r\n'@\r\n";
  }
  bool known = false;
  for (size_t i = 0; !IsRegex && i + 1 < Text.size() && !known; ++i) {
    if (Text[i] != kBackslash) continue;
    known = IsNRT(Text[i + 1]);
    ++i;
  }
  std::u16string out;
  if (known) {
    out = u"\"";
    for (size_t i = 0; i < Text.size(); ++i) {
      const char16_t c = Text[i];
      if (c == u'"') {
        out += u"\"\"";
      } else if (c == u'$' || c == u'`') {
        out += u'`';
        out += c;
      } else if (c == kBackslash && i + 1 < Text.size() && IsNRT(Text[i + 1])) {
        out += u'`';
      } else if (c == kBackslash && i + 1 < Text.size() && Text[i + 1] == kBackslash) {
        out += u"\\\\";
        ++i;
      } else {
        out += c;
      }
    }
    return out + u"\"";
  }
  out = u"'";
  for (char16_t c : Text) {
    if (c == u'\'') out += c;
    out += c;
  }
  return out + u"'";
}

// Kept whole: the choice of prefix and quotes reads every property of the text
// gathered at the start.
namespace {

// FreeSpacing: the regex is compiled with re.VERBOSE, which would skip the
// white space that an escape such as \n or \x20 decodes to: such escapes
// reach the regex as they stand.
std::u16string PythonString(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor, bool FreeSpacing) {
  const bool hasBreak = HasAny(Text, u"\n\r");
  const bool hasDouble = Has(Text, u"\""), hasSingle = Has(Text, u"'");
  const bool tripleDouble = Has(Text, u"\"\"\""), tripleSingle = Has(Text, u"'''");
  bool known = false, other = false;
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != kBackslash) continue;
    if (IsNRT(Text[i + 1]) || HexAt(Text, i))
      known = true;
    else
      other = true;
    ++i;
  }
  size_t trailing = 0;
  while (trailing < Text.size() && Text[Text.size() - 1 - trailing] == kBackslash) ++trailing;
  const bool oddEnd = trailing % 2 == 1;
  const bool bothQuotes = hasDouble && hasSingle;
  const bool hasNul = Text.find(char16_t(0)) != std::u16string::npos;

  // Backslashes of an escaped literal: Python's own escapes stay.
  auto escapedBody = [FreeSpacing](const std::u16string& s, char16_t quote, bool escapeBreaks) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
      const char16_t c = s[i];
      if (c == kBackslash) {
        i = WriteBackslash(s, i, out, [&](size_t k) {
          return (!FreeSpacing && IsNRT(s[k + 1])) || Uni4At(s, k, FreeSpacing) || HexAt(s, k, FreeSpacing);
        });
        continue;
      }
      // A CR is always escaped: Python reads one in the source as a line end;
      // so is NUL, which no Python source may hold.
      if (c == 0) {
        out += u"\\x00";
      } else if ((escapeBreaks && (c == kTab || c == kLF)) || c == kCR) {
        WriteControlEscape(c, out);
      } else {
        if (c == quote) out += kBackslash;
        out += c;
      }
      ++i;
    }
    return out;
  };

  std::u16string literal;
  if ((!hasBreak && !bothQuotes) || (tripleDouble && tripleSingle) || oddEnd) {
    // The breaks stay as they are (escaped below): NEL, LS and PS are no
    // line ends in Python source, and a converted CR would read back as LF.
    const std::u16string& s = Text;
    const char16_t q = hasDouble ? u'\'' : u'"';
    if (!other || (!IsRegex && (known || hasBreak || bothQuotes)) || oddEnd || hasNul) {
      literal = q + escapedBody(s, q, true) + q;
    } else {
      literal = u"r";
      literal += q;
      for (char16_t c : s) {
        if (IsControlEscaped(c)) {
          WriteControlEscape(c, literal);
        } else {
          if (c == q) literal += kBackslash;
          literal += c;
        }
      }
      literal += q;
    }
  } else {
    // A text ending in the quote character would close the literal early:
    // take the other triple quote, else escape that last quote.
    std::u16string q = tripleDouble ? u"'''" : u"\"\"\"";
    if (!Text.empty() && Text.back() == q[0] && !tripleSingle) q = u"'''";
    const bool quoteAtEnd = !Text.empty() && Text.back() == q[0];
    // A raw literal cannot hold a lone CR, which Python reads as LF.
    if (other && (IsRegex || !known) && !quoteAtEnd && !HasLoneCR(Text) && !hasNul) {
      literal = u"r" + q + Text + q;
    } else {
      std::u16string body = escapedBody(Text, u'\0', false);
      if (quoteAtEnd) body.insert(body.size() - 1, 1, kBackslash);
      literal = q + body + q;
    }
  }
  if (PythonFlavorNeedsUnicodePrefix(Flavor)) {
    for (size_t i = 0; i + 1 < literal.size(); ++i) {
      if (literal[i] != kBackslash) continue;
      if (Uni4At(literal, i)) return u"u" + literal;
      ++i;
    }
  }
  return literal;
}

}  // namespace

std::u16string MakePythonString(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor) {
  return PythonString(Text, IsRegex, Flavor, false);
}

std::u16string MakePythonFreeSpacingString(const std::u16string& Text, TRegexFlavor Flavor) {
  return PythonString(Text, true, Flavor, true);
}

std::u16string MakeScalaString(const std::u16string& Text, bool IsRegex) {
  const bool hasBreak = HasAny(Text, u"\n\r");
  const bool triple = Has(Text, u"\"\"\"");
  bool known = false, other = false;
  for (size_t i = 0; i + 1 < Text.size(); ++i) {
    if (Text[i] != kBackslash) continue;
    (IsNRT(Text[i + 1]) ? known : other) = true;
    ++i;
  }
  if (!((!hasBreak && !other) || triple || (!IsRegex && known))) return u"\"\"\"" + Text + u"\"\"\"";
  std::u16string out = u"\"";
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == kBackslash) {
      if (i + 1 >= Text.size()) {
        out += u"\\\\";
      } else if (Text[i + 1] == kBackslash) {
        out += u"\\\\\\\\";
        ++i;
      } else if (Uni4At(Text, i)) {
        out += u"\\\\";
      } else {
        out += c;
        if (!IsControlEscaped(Text[i + 1])) out += Text[++i];
      }
    } else if (c == kTab || c == kLF || c == kCR) {
      WriteControlEscape(c, out);
    } else if (c == u'"') {
      out += u"\\\"";
    } else {
      out += c;
    }
  }
  return out + u"\"";
}

std::u16string MakeSQLString(const std::u16string& Text) {
  std::u16string out = u"'";
  for (char16_t c : Text) {
    if (c == u'\'') out += c;
    out += c;
  }
  return out + u"'";
}

std::u16string MakeTclWord(const std::u16string& Text, bool IsRegex, TRegexFlavor Flavor) {
  if (IsRegex) return TclBraced(PosixFlavorPrefix(Flavor) + Text);
  bool braced = !HasAny(Text, u"{}") && !HasLoneCR(Text);
  for (size_t i = 0; i < Text.size() && braced; ++i)
    if (Text[i] == kBackslash) braced = i + 1 < Text.size() && Text[i + 1] >= u'0' && Text[i + 1] <= u'9';
  return braced ? TclBraced(Text) : TclQuoted(Text);
}

std::u16string MakeBasicString(const std::u16string& Text, bool IsRegex, bool JoinLines) {
  if (!JoinLines) return BasicSingleLine(Text, IsRegex);
  size_t i = 0;
  while (i < Text.size() && IsBreak(Text[i])) ++i;
  if (i == Text.size()) return u"\"\"";
  std::u16string out;
  while (i < Text.size()) {
    size_t end = i;
    while (end < Text.size() && !IsBreak(Text[end])) ++end;
    out += BasicSingleLine(Text.substr(i, end - i), IsRegex);
    size_t next = end;
    while (next < Text.size() && IsBreak(Text[next])) ++next;
    if (next == Text.size()) break;
    out += u" & chr(10) & _";
    out.append(Text, end, next - end);
    i = next;
  }
  return out;
}

std::u16string MakeXMLString(const std::u16string& Text, bool RawLineBreaks) {
  std::u16string out;
  for (char16_t c : Text) {
    switch (c) {
      case u'"': out += u"&quot;"; break;
      case u'&': out += u"&amp;"; break;
      case u'\'': out += u"&apos;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case kTab:
      case kLF:
      case kCR:
        if (RawLineBreaks)
          out += c;
        else
          WriteControlEscape(c, out);
        break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vtq
