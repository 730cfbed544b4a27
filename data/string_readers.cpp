/*
 * Turns string literals pasted from source code in many languages, SQL dialects and XML back into
 * the text they stand for, which then serves as a regular expression. The hand-written readers
 * walk the input once, tracking which quote is open; what lies between literals, such as a
 * concatenation operator, is dropped, so pieces join up. Escapes that the regex engine can read
 * itself, such as \n, often stay as backslash sequences, while others are decoded or lose their
 * backslash. Several readers wrap input without an opening quote in quotes and run once more.
 * PostgreSQL, PowerShell and Basic literals are found with patterns instead, whose matchers are
 * function statics shared by all calls.
 */
#include "data/string_readers.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "buffer/encoding_helpers.h"
#include "buffer/unicode_string_data.h"
#include "data/literal_text.h"
#include "data/messages.h"
#include "platform/format.h"
#include "platform/persistent.h"
#include "regex/regex_search.h"
#include "text/encodings.h"

namespace vtq {

namespace {

using namespace literal;

// Expects n, r or t, so callers test with IsNRT first; anything else would come out as a tab.
char16_t NRTChar(char16_t c) { return c == u'n' ? kLF : c == u'r' ? kCR : kTab; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The number in Digits (base 8, 10 or 16) as a character: its low 16 bits.
// Beyond the 32-bit integer range, or without digits, it raises the
// conversion error of a string-to-integer conversion.
char16_t CodeToChar(const std::u16string& digits, int base, const std::u16string& shown) {
  // The digits must already be checked against the base, since HexDigitValue is added unchecked
  // here. The range test after each digit ends the loop long before the 64-bit value could
  // overflow.
  int64_t value = 0;
  bool ok = !digits.empty();
  for (char16_t c : digits) {
    value = value * base + HexDigitValue(c);
    if (value > std::numeric_limits<int32_t>::max()) ok = false;
    if (!ok) break;
  }
  // The message shows the text passed in Shown, not the digits: Delphi passes the whole code with
  // its # and $, Basic and XML the digits alone.
  if (!ok) throw EConvertError(Format(msg::kInvalidInteger, {shown}));
  // Codes above 0xFFFF are cut, not split into surrogates: 65 gives A, but 128512 (0x1F600) gives
  // the single unit 0xF600.
  return static_cast<char16_t>(value & 0xFFFF);
}

// Lets a reader that found no literal treat the whole text as the inside of one.
std::u16string Quoted(char16_t q, const std::u16string& s) { return q + s + q; }

// A compiled reader pattern over a text: the matches in order.
class TReaderMatches {
 public:
  // The matcher is borrowed and keeps the search position, so only one reader may use a given
  // matcher at a time.
  TReaderMatches(TPatternMatcher& matcher, const std::u16string& text) : m_(matcher), data_(text) {}
  // The matcher outlives this object but was given the address of data_. The destructor body runs
  // before the members are destroyed, so the matcher is cleared while data_ still exists.
  ~TReaderMatches() { m_.Clear(); }
  // The first call starts the search over data_, later calls go on from the previous match. Group
  // and HasGroup refer to the match found last.
  bool Next() { return first_ ? (first_ = false, m_.FindInData(&data_)) : m_.FindNext(); }
  // The group's text, empty when it did not take part.
  std::u16string Group(int n) {
    TPatternGroup* g = m_.GroupByNumber(n);
    return g && g->HasValue() ? g->GetText() : std::u16string();
  }
  bool HasGroup(int n) {
    TPatternGroup* g = m_.GroupByNumber(n);
    return g && g->HasValue();
  }

 private:
  TPatternMatcher& m_;
  TKVEditorDataUnicodeString data_;
  bool first_ = true;
};

// Writes one UTF-16 unit, or a surrogate pair from 0x10000 on. For 0x1F600 the remainder is
// 0xF600, whose upper bits 0x3D give 0xD83D and whose lower bits 0x200 give 0xDE00. Values past
// the last code point become U+FFFD.
void AppendCodePoint(uint64_t cp, std::u16string& out) {
  if (cp > 0x10FFFF) cp = 0xFFFD;
  if (cp < 0x10000) {
    out += static_cast<char16_t>(cp);
  } else {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  }
}

// Up to Max digits of the base from s[i]; the index after them in End.
uint64_t ReadDigits(const std::u16string& s, size_t i, size_t max, int base, size_t& end) {
  uint64_t value = 0;
  end = i;
  while (end < s.size() && end - i < max) {
    const int d = HexDigitValue(s[end]);
    if (d < 0 || d >= base) break;
    // Clamping to 0x110000, one past the last code point, keeps long digit runs from overflowing
    // and still lets callers see that the value is out of range.
    value = std::min<uint64_t>(value * uint64_t(base) + uint64_t(d), 0x110000);
    ++end;
  }
  // Without a digit the result is 0 and End equals i, so callers that must tell this from a real
  // zero have to look at End.
  return value;
}

// The escapes of Java (JavaScript: ScriptForms) that stand for one character
// the regex engine would read otherwise or not at all: \b, \f, octal codes
// (JavaScript: \0 alone), and in JavaScript also \v and \u{...}. D is the
// letter after the backslash at s[i - 1]; returns the index of the escape's
// last character, or 0 when it is none of them.
size_t ReadJavaLikeCharEscape(const std::u16string& s, size_t i, bool ScriptForms, std::u16string& out) {
  // 0 can serve as "no match" because a backslash precedes s[i], so a real index is at least 1.
  // Nothing is appended to out in that case.
  const char16_t d = s[i];
  size_t end = i + 1;
  if (d == u'b' || d == u'f' || (ScriptForms && d == u'v')) {
    out += d == u'b' ? char16_t(8) : d == u'f' ? char16_t(12) : char16_t(11);
    return i;
  }
  if (!ScriptForms && d >= u'0' && d <= u'7') {
    // A first digit up to 3 allows three digits, otherwise two, so the value never exceeds \377
    // (255). \101 gives A, while \477 is read as \47 followed by a plain 7.
    AppendCodePoint(ReadDigits(s, i, d <= u'3' ? 3 : 2, 8, end), out);
    return end - 1;
  }
  // A \0 with another digit after it is not taken here; the caller then drops the backslash and
  // keeps the 0.
  if (ScriptForms && d == u'0' && (i + 1 >= s.size() || !IsDigit(s[i + 1]))) {
    out += char16_t(0);
    return i;
  }
  if (ScriptForms && d == u'u' && i + 1 < s.size() && s[i + 1] == u'{') {
    const size_t close = s.find(u'}', i + 2);
    if (close != std::u16string::npos && close > i + 2) {
      const uint64_t cp = ReadDigits(s, i + 2, close - i - 2, 16, end);
      // The digits must reach the closing brace exactly. Otherwise nothing is consumed and the
      // caller treats the u like any other escaped character.
      if (end == close) {
        AppendCodePoint(cp, out);
        return close;
      }
    }
  }
  return 0;
}

// The escape rules shared by Java, JavaScript and R inside a literal opened
// by Quote: returns the index after what it consumed.
struct TJavaLikeRules {
  bool Hex = false;      // \xHH stays
  bool Long = false;     // \UHHHHHHHH stays
  bool Raw = false;      // \n, \r and \t become the characters
};

// Open holds the quote that started the current literal, or 0 between literals. With
// KeepLineBreaks the real breaks between literals are copied and the \n escapes inside are
// dropped, so a literal per line ending in \n does not yield each break twice.
std::u16string ParseJavaLike(const std::u16string& Text, bool KeepLineBreaks, std::u16string_view quotes,
                             TJavaLikeRules rules) {
  std::u16string out;
  char16_t open = 0;
  bool found = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      if (quotes.find(c) != std::u16string_view::npos) {
        open = c;
        found = true;
      } else if (KeepLineBreaks && IsBreak(c)) {
        out += c;
      }
      continue;
    }
    if (c == open) {
      open = 0;
    } else if (c == kBackslash && i + 1 < Text.size() && !Uni4At(Text, i) && !(rules.Hex && HexAt(Text, i)) &&
               !(rules.Long && Uni8At(Text, i))) {
      const char16_t d = Text[++i];
      if (IsNRT(d) && rules.Raw) {
        out += NRTChar(d);
      } else if (IsNRT(d)) {
        if (!KeepLineBreaks) {
          out += c;
          out += d;
        }
      } else if (const size_t last = ReadJavaLikeCharEscape(Text, i, rules.Hex, out)) {
        // Last is the final character of the escape; the loop's own increment steps past it.
        i = last;
      } else {
        // Other escaped characters lose their backslash, so \\d in the source becomes the regex
        // token \d, and \" becomes a plain quote.
        out += d;
      }
    } else {
      out += c;
    }
  }
  // No quote was seen, so the text is read again as the inside of a double-quoted literal. The
  // added quote sets found, which limits this to one repeat; line breaks now count as content and
  // are kept.
  if (!found) return ParseJavaLike(Quoted(u'"', Text), false, quotes, rules);
  return out;
}

// Delphi and Delphi Prism: quoted runs and #-codes.
std::u16string ParseDelphiLike(const std::u16string& Text, bool KeepLineBreaks, std::u16string_view quotes) {
  // A doubled quote inside a run is one quote and a code outside it is one character:
  // 'it''s'#13#10 gives it's followed by CR and LF.
  std::u16string out;
  char16_t open = 0;
  bool found = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (open) {
      if (c != open) {
        out += c;
      } else if (i + 1 < Text.size() && Text[i + 1] == open) {
        out += c;
        ++i;
      } else {
        open = 0;
      }
    } else if (quotes.find(c) != std::u16string_view::npos) {
      open = c;
      found = true;
    } else if (c == u'#') {
      size_t j = i + 1;
      const bool hex = j < Text.size() && Text[j] == u'$';
      if (hex) ++j;
      const size_t from = j;
      while (j < Text.size() && (hex ? HexDigitValue(Text[j]) >= 0 : IsDigit(Text[j]))) ++j;
      // A # without digits is skipped, but #$ without hex digits still goes to CodeToChar, which
      // raises the conversion error.
      if (hex || j > from) {
        out += CodeToChar(Text.substr(from, j - from), hex ? 16 : 10, Text.substr(i, j - i));
        // A character code is a literal of its own.
        found = true;
      }
      // j is the first character after the code, so the loop goes on there. For a lone # this
      // leaves i unchanged.
      i = j - 1;
    } else if (KeepLineBreaks && IsBreak(c)) {
      out += c;
    }
  }
  if (!found) return ParseDelphiLike(Quoted(u'\'', Text), false, quotes);
  return out;
}

// The escape of a Perl double-quoted string whose backslash is at s[i], as
// Perl decodes it: appended to Out; the index of its last character.
size_t ReadPerlEscape(const std::u16string& s, size_t i, std::u16string& out) {
  // The caller guarantees a character after the backslash; the braced, \N and \c forms check or
  // compare within bounds beyond that.
  const char16_t d = s[i + 1];
  // Letters and codes run in parallel: the position of the letter in the first string selects the
  // character in the second, so both must change together.
  const std::u16string_view letters = u"tnrfbae";
  const std::u16string_view codes = u"\t\n\r\f\b\a\x1B";
  size_t end = i + 2;
  if (const size_t k = letters.find(d); k != std::u16string_view::npos) {
    out += codes[k];
    return i + 1;
  }
  if (d >= u'0' && d <= u'7') {
    AppendCodePoint(ReadDigits(s, i + 1, 3, 8, end), out);
    return end - 1;
  }
  if ((d == u'x' || d == u'o') && i + 2 < s.size() && s[i + 2] == u'{') {
    const size_t close = s.find(u'}', i + 3);
    if (close != std::u16string::npos) {
      // Reading stops at the first character that is no digit of the base, yet everything up to
      // the brace is consumed; empty braces give character 0.
      AppendCodePoint(ReadDigits(s, i + 3, close - i - 3, d == u'x' ? 16 : 8, end), out);
      return close;
    }
  }
  if (d == u'x') {
    // Takes at most two digits. With none the value is 0 and end is i + 2, so only the backslash
    // and the x are consumed.
    AppendCodePoint(ReadDigits(s, i + 2, 2, 16, end), out);
    return end - 1;
  }
  if (d == u'N' && s.compare(i + 2, 3, u"{U+") == 0) {
    const size_t close = s.find(u'}', i + 5);
    if (close != std::u16string::npos) {
      AppendCodePoint(ReadDigits(s, i + 5, close - i - 5, 16, end), out);
      return close;
    }
  }
  if (d == u'c' && i + 2 < s.size()) {
    const char16_t x = s[i + 2] >= u'a' && s[i + 2] <= u'z' ? char16_t(s[i + 2] - 32) : s[i + 2];
    // Flipping bit 64 of the uppercased character gives the control code: \cA and \ca are both 65
    // ^ 64 = 1, and \c[ is 27.
    out += static_cast<char16_t>(x ^ 64);
    return i + 2;
  }
  // Any other character stands for itself.
  out += d;
  return i + 1;
}

// Perl and PHP: one reader, PHP dropping fewer backslashes in double quotes.
std::u16string ParsePerlLike(const std::u16string& Text, bool php) {
  std::u16string out;
  char16_t open = 0;
  bool found = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      if (c == u'"' || c == u'\'') {
        open = c;
        found = true;
      }
      continue;
    }
    if (c == open) {
      open = 0;
    } else if (c != kBackslash || i + 1 >= Text.size()) {
      out += c;
    } else if (open == u'"') {
      const char16_t d = Text[i + 1];
      if (!php) {
        i = ReadPerlEscape(Text, i, out);
      } else if (d == u'"' || d == u'$' || d == kBackslash) {
        out += d;
        ++i;
      } else if (const size_t last = d == u'u' ? ReadJavaLikeCharEscape(Text, i + 1, true, out) : 0) {
        // \u{...}: a character no regex engine of PHP reads as written.
        i = last;
      } else {
        // Only the backslash is copied; the next round copies the character after it. That
        // character cannot be the closing quote or a backslash, as both were handled above.
        out += c;
      }
    } else if (Text[i + 1] == u'\'' || Text[i + 1] == kBackslash) {
      out += Text[++i];
    } else {
      out += c;
    }
  }
  // Bare text is read as single-quoted, the form that changes least: \d stays \d, and only a
  // doubled backslash shrinks to one.
  if (!found) return ParsePerlLike(Quoted(u'\'', Text), php);
  return out;
}

// Single-quoted SQL-like literals: '' is one quote; with Escapes a backslash
// not before n, r or t is dropped and the next character taken.
std::u16string ParseSingleQuotedSQL(const std::u16string& Text, bool Escapes) {
  std::u16string out;
  bool open = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      open = c == u'\'';
      continue;
    }
    if (c == u'\'') {
      if (i + 1 < Text.size() && Text[i + 1] == u'\'') {
        out += c;
        ++i;
      } else {
        open = false;
      }
    } else if (Escapes && c == kBackslash && i + 1 < Text.size()) {
      const char16_t d = Text[++i];
      // \n, \r and \t keep their backslash for the regex engine to read; \\d becomes \d.
      if (IsNRT(d)) out += c;
      out += d;
    } else {
      out += c;
    }
  }
  // The repeat starts with a quote, so this condition cannot hold a second time.
  if (out.empty() && (Text.empty() || Text[0] != u'\'') && !Text.empty())
    return ParseSingleQuotedSQL(Quoted(u'\'', Text), Escapes);
  return out;
}

// PowerShell's backtick escapes undone, a doubled quote read as one.
std::u16string UndoBackticks(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c == u'`' && i + 1 < s.size()) {
      const char16_t d = s[++i];
      // PowerShell's `t becomes the regex escape \t, whereas `$ or a doubled backtick gives the
      // bare second character.
      if (IsNRT(d)) out += kBackslash;
      out += d;
    } else if (c == u'"' && i + 1 < s.size() && s[i + 1] == u'"') {
      out += c;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

std::u16string UndoubleQuote(const std::u16string& s, char16_t q) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // Skips the second quote of each pair and keeps a lone one, so three quotes in a row give two.
    if (s[i] == q && i + 1 < s.size() && s[i + 1] == q) ++i;
  }
  return out;
}

}  // namespace

// StringSyntax is set to true when an escape is left for the regex flavor to read, and is never
// set to false here, so the caller must initialize it.
std::u16string ParseCString(const std::u16string& Text, bool KeepLineBreaks, bool FlavorReadsEscapes,
                            bool& StringSyntax) {
  std::u16string out;
  bool open = false, found = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      if (c == u'"') {
        open = found = true;
      } else if (c == u'R' && i + 1 < Text.size() && Text[i + 1] == u'"') {
        size_t j = i + 2;
        // A raw literal's delimiter may have at most 16 characters, so the parenthesis must come
        // no later than i + 18. If it does not, the R is skipped and the quote after it opens an
        // ordinary literal.
        while (j < Text.size() && j <= i + 18 && Text[j] != kLF && Text[j] != kCR && Text[j] != u'"' &&
               Text[j] != u'(')
          ++j;
        if (j < Text.size() && Text[j] == u'(' && j <= i + 18) {
          found = true;
          // The literal ends only at the parenthesis, the same delimiter and a quote: R"x(a"b)x"
          // has the closing sequence )x" and gives a"b. Its contents are copied without reading
          // any escapes.
          const std::u16string close = u")" + Text.substr(i + 2, j - i - 2) + u"\"";
          const size_t end = Text.find(close, j + 1);
          // An unclosed raw literal takes everything after its opening parenthesis.
          if (end == std::u16string::npos) return out + Text.substr(j + 1);
          out.append(Text, j + 1, end - j - 1);
          i = end + close.size() - 1;
        }
      } else if (KeepLineBreaks && IsBreak(c)) {
        out += c;
      }
      continue;
    }
    if (c == u'"') {
      open = false;
    } else if (c == kBackslash && i + 1 < Text.size()) {
      const char16_t d = Text[i + 1];
      if (IsNRT(d)) {
        // The escape is dropped here because the real line breaks between the literals are copied
        // instead.
        if (KeepLineBreaks) {
        } else if (FlavorReadsEscapes) {
          out += c;
          out += d;
          StringSyntax = true;
        } else {
          out += NRTChar(d);
        }
        ++i;
      } else if (HexAt(Text, i) || Uni4At(Text, i)) {
        const bool hex = d == u'x';
        if (FlavorReadsEscapes) {
          // Only the backslash is written and i stays on it, so the next rounds copy the letter
          // and the digits as ordinary characters.
          out += c;
          StringSyntax = true;
        } else {
          const char16_t code = CodeToChar(Text.substr(i + 2, hex ? 2 : 4), 16, {});
          out += hex ? ByteToUnicode(static_cast<uint8_t>(code), DefaultSingleByteEncoding()) : code;
          i += hex ? 3 : 5;
        }
      } else {
        out += d;
        ++i;
      }
    } else {
      out += c;
    }
  }
  if (!found) return ParseCString(Quoted(u'"', Text), false, FlavorReadsEscapes, StringSyntax);
  return out;
}

std::u16string ParseCsharpString(const std::u16string& Text) {
  std::u16string out;
  bool verbatim = false, open = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      if (c == u'@') verbatim = true;
      if (c == u'"') open = true;
      continue;
    }
    if (c == u'"') {
      // In a verbatim literal backslashes are plain text and a doubled quote is the only escape.
      if (verbatim && i + 1 < Text.size() && Text[i + 1] == u'"') {
        out += c;
        ++i;
      } else {
        open = false;
      }
    } else if (!verbatim && c == kBackslash && i + 1 < Text.size()) {
      const char16_t d = Text[++i];
      // \n, \r and \t stay as regex escapes, other characters lose the backslash.
      if (IsNRT(d)) out += c;
      out += d;
    } else {
      out += c;
    }
  }
  if (out.empty() && !Text.empty() && Text[0] != u'"') return ParseCsharpString(Quoted(u'"', Text));
  return out;
}

std::u16string ParseDelphiString(const std::u16string& Text, bool KeepLineBreaks) {
  return ParseDelphiLike(Text, KeepLineBreaks, u"'");
}

std::u16string ParseDelphiPrismString(const std::u16string& Text) { return ParseDelphiLike(Text, false, u"'\""); }

std::u16string ParseGroovyString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters) {
  // Close holds the exact sequence that ends the current literal, one character or three equal
  // quotes, so a single quote inside a triple-quoted literal is plain text.
  std::u16string out;
  std::u16string close;  // empty outside a literal
  bool found = false, seenDouble = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (close.empty()) {
      if (c == u'/' || c == u'"' || c == u'\'') {
        found = true;
        if (c != u'/' && Text.compare(i, 3, std::u16string(3, c)) == 0) {
          close.assign(3, c);
          i += 2;
        } else {
          close.assign(1, c);
          if (c == u'"') seenDouble = true;
        }
      } else if (KeepLineBreaks && seenDouble && IsBreak(c)) {
        out += c;
      }
      continue;
    }
    if (Text.compare(i, close.size(), close) == 0) {
      i += close.size() - 1;
      close.clear();
    } else if (close == u"/") {
      // \/ is the slashy literal's own slash; any other backslash is taken
      // with the character after it, so a pair never escapes the slash.
      if (c == kBackslash && i + 1 < Text.size() && Text[i + 1] != u'/') out += Text[i++];
      else if (c == kBackslash && i + 1 < Text.size()) ++i;
      // For \/ the index has moved to the slash, so the slash alone is written. For another pair
      // the backslash is already out and its second character follows, which makes the slash after
      // a doubled backslash the closing one.
      out += Text[i];
    } else if (c == kBackslash && i + 1 < Text.size() && !Uni4At(Text, i)) {
      const char16_t d = Text[++i];
      if (IsNRT(d) && RawCharacters) {
        out += NRTChar(d);
      } else if (IsNRT(d)) {
        if (!(KeepLineBreaks && close == u"\"")) {
          out += c;
          out += d;
        }
      } else {
        out += d;
      }
    } else {
      out += c;
    }
  }
  if (!found) return ParseGroovyString(Quoted(u'"', Text), false, RawCharacters);
  return out;
}

std::u16string ParseGroovyString(const std::u16string& Text, bool KeepLineBreaks) {
  return ParseGroovyString(Text, KeepLineBreaks, false);
}

std::u16string ParseJavaString(const std::u16string& Text, bool KeepLineBreaks) {
  return ParseJavaString(Text, KeepLineBreaks, false);
}

std::u16string ParseJavaScriptOrRString(const std::u16string& Text, bool KeepLineBreaks, bool R) {
  return ParseJavaScriptOrRString(Text, KeepLineBreaks, R, false);
}

std::u16string ParseJavaScriptString(const std::u16string& Text, bool KeepLineBreaks) {
  return ParseJavaScriptString(Text, KeepLineBreaks, false);
}

std::u16string ParseJavaString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters) {
  // Java has no \xHH form, so that backslash is dropped like any unknown one; octal codes are
  // decoded.
  return ParseJavaLike(Text, KeepLineBreaks, u"\"", {false, false, RawCharacters});
}

std::u16string ParseJavaScriptOrRString(const std::u16string& Text, bool KeepLineBreaks, bool R, bool RawCharacters) {
  return ParseJavaLike(Text, KeepLineBreaks, u"\"'", {true, R, RawCharacters});
}

std::u16string ParseJavaScriptString(const std::u16string& Text, bool KeepLineBreaks, bool RawCharacters) {
  return ParseJavaScriptOrRString(Text, KeepLineBreaks, false, RawCharacters);
}

std::u16string ParseRString(const std::u16string& Text, bool KeepLineBreaks) {
  return ParseJavaScriptOrRString(Text, KeepLineBreaks, true);
}

std::u16string ParsePerlString(const std::u16string& Text) { return ParsePerlLike(Text, false); }

std::u16string ParsePHPString(const std::u16string& Text) { return ParsePerlLike(Text, true); }

std::u16string ParsePostgresString(const std::u16string& Text) {
  // Finds a dollar-quoted literal, whose end must repeat the tag of its start: $re$a'b$re$ gives
  // a'b.
  static const std::unique_ptr<TPatternMatcher> matcher =
      CreateRegexMatcher(uR"re(\$((?:[\p{L}_]\w*)?)\$(.*?)\$\1\$)re", true, true, false);
  {
    TReaderMatches m(*matcher, Text);
    // Only the first dollar-quoted literal counts, and its text is taken as it stands. Returning
    // or leaving this block destroys the reader and so clears the matcher.
    if (m.Next()) return m.Group(2);
  }
  return ParseSingleQuotedSQL(Text, true);
}

std::u16string ParsePowerShellString(const std::u16string& Text) {
  // A doubled quote inside a quoted string is one quote, as the writer
  // doubles them.
  static const std::unique_ptr<TPatternMatcher> matcher = CreateRegexMatcher(
      uR"re('((?:[^'\r\n]|'')*)'|"((?>[^"`\r\n]++|`[^\r\n]|"")*+)"|^@'\r?\n(.*?)\r?\n'@$|^@"\r?\n(.*?)\r?\n"@$)re", true,
      false, true);
  std::u16string out;
  TReaderMatches m(*matcher, Text);
  // The groups are, in order, a single-quoted string, a double-quoted string, and the here-strings
  // @'...'@ and @"..."@. Backticks are undone only in the double-quoted kinds. Text without such a
  // string gives an empty result, as there is no second attempt with added quotes.
  while (m.Next()) {
    if (m.HasGroup(1))
      out += UndoubleQuote(m.Group(1), u'\'');
    else if (m.HasGroup(2))
      out += UndoBackticks(m.Group(2));
    else if (m.HasGroup(3))
      out += m.Group(3);
    else
      out += UndoBackticks(m.Group(4));
  }
  return out;
}

std::u16string ParsePythonString(const std::u16string& Text) {
  size_t from = 0, to = Text.size();
  while (from < to && Text[from] <= u' ') ++from;
  while (to > from && Text[to - 1] <= u' ') --to;
  std::u16string s = Text.substr(from, to - from);
  if (s.size() <= 2) return {};
  if (s[0] == u'u' || s[0] == u'U') {
    // Dropping the u first lets the raw test below also accept ur"...".
    s.erase(0, 1);
    if (s.size() <= 2) return {};
  }
  std::u16string out;
  if (s[0] == u'r' || s[0] == u'R') {
    size_t i = 1;
    if (i >= s.size()) return {};
    const char16_t q = s[i];
    std::u16string close(1, q);
    // Seven characters are three quotes on each side and at least one between. Six quotes are read
    // as an empty one-quote literal, which gives the same empty result.
    if (s.size() - i >= 7 && s.compare(i, 3, std::u16string(3, q)) == 0) close.assign(3, q);
    for (i += close.size(); i < s.size(); ++i) {
      if (s.compare(i, close.size(), close) == 0) break;
      out += s[i];
      // The character after a backslash is copied along with it, so r"a\"b" does not end at the
      // inner quote; the backslash stays in the text.
      if (s[i] == kBackslash && i + 1 < s.size()) out += s[++i];
    }
    return out;
  }
  size_t i = 0;
  // Stays empty for text without an opening quote, which is then read to its end.
  std::u16string close;
  if (s[0] == u'"' || s[0] == u'\'') {
    close.assign(1, s[0]);
    if (s.size() > 5 && s[1] == s[0] && s[2] == s[0]) close.assign(3, s[0]);
    i = close.size();
  }
  for (; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (!close.empty() && s.compare(i, close.size(), close) == 0) break;
    if (c != kBackslash || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const char16_t d = s[i + 1];
    size_t end = i + 2;
    if (IsNRT(d) || Uni4At(s, i) || HexAt(s, i)) {
      // Copies the backslash only; the rest of the escape follows as ordinary characters for the
      // regex engine.
      out += c;
    } else if (IsBreak(d)) {
      // A backslash before a line break continues the literal on the next line, so both vanish,
      // and CR LF counts as one break.
      ++i;
      if (d == kCR && i + 1 < s.size() && s[i + 1] == kLF) ++i;
    } else if (d == u'\\' || d == u'\'' || d == u'"') {
      out += d;
      ++i;
    } else if (const size_t k = std::u16string_view(u"abfv").find(d); k != std::u16string_view::npos) {
      // The two strings run in parallel: position k of the letter selects its control character.
      out += std::u16string_view(u"\a\b\f\v")[k];
      ++i;
    } else if (d >= u'0' && d <= u'7') {
      AppendCodePoint(ReadDigits(s, i + 1, 3, 8, end), out);
      i = end - 1;
    } else if (d == u'U' && ReadDigits(s, i + 2, 8, 16, end) <= 0x10FFFF && end == i + 10) {
      // Reached only with exactly eight hex digits in the code point range; otherwise the
      // backslash is kept below. The test relies on ReadDigits reporting larger values as
      // 0x110000.
      AppendCodePoint(ReadDigits(s, i + 2, 8, 16, end), out);
      i = end - 1;
    } else {
      // Python keeps the backslash of an escape it does not know (\d, and
      // \N{name}, which the regex engine reads itself).
      out += c;
    }
  }
  return out;
}

std::u16string ParseScalaString(const std::u16string& Text) {
  std::u16string out;
  bool open = false, found = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (!open) {
      if (Text.compare(i, 3, u"\"\"\"") == 0) {
        found = true;
        size_t end = Text.find(u"\"\"\"", i + 3);
        // The literal ends with the last three quotes of a run, so that a
        // text ending in a quote keeps it.
        while (end != std::u16string::npos && end + 3 < Text.size() && Text[end + 3] == u'"') ++end;
        // Marks the end of the content, which is raw. In """a"""" the search finds the first
        // closing quote, the loop moves one on, and the result is a with one quote.
        const size_t stop = end == std::u16string::npos ? Text.size() : end;
        out.append(Text, i + 3, stop - i - 3);
        i = end == std::u16string::npos ? Text.size() : end + 2;
      } else if (c == u'"') {
        open = found = true;
      }
      continue;
    }
    if (c == u'"') {
      open = false;
    } else if (c == kBackslash && i + 1 < Text.size() && !Uni4At(Text, i)) {
      const char16_t d = Text[++i];
      if (IsNRT(d)) out += c;
      out += d;
    } else {
      out += c;
    }
  }
  if (!found) {
    // Unquoted text of several lines is returned unchanged, backslashes included. A single line is
    // read as the inside of a "..." literal, where \\d becomes \d.
    if (Text.find_first_of(u"\r\n") != std::u16string::npos) return Text;
    return ParseScalaString(Quoted(u'"', Text));
  }
  return out;
}

std::u16string ParseSQLString(const std::u16string& Text) { return ParseSingleQuotedSQL(Text, false); }

std::u16string ParseTclWord(const std::u16string& Text) {
  std::u16string out;
  // A backslash-newline (LF, or CR LF) in either kind of word is one space.
  auto lineContinuation = [&](size_t& i) {
    // On success i is left on the LF, and the caller's loop steps past it. On failure neither i
    // nor out changes, and the caller handles the backslash.
    if (i + 1 < Text.size() && Text[i + 1] == kLF) {
      i += 1;
    } else if (i + 2 < Text.size() && Text[i + 1] == kCR && Text[i + 2] == kLF) {
      i += 2;
    } else {
      return false;
    }
    out += u' ';
    return true;
  };
  // Characters outside a quoted or braced word are skipped, so a bare word gives an empty result.
  for (size_t i = 0; i < Text.size(); ++i) {
    const char16_t c = Text[i];
    if (c == u'"') {
      for (++i; i < Text.size() && Text[i] != u'"'; ++i) {
        if (Text[i] != kBackslash || i + 1 >= Text.size()) {
          out += Text[i];
        } else if (!lineContinuation(i)) {
          const char16_t d = Text[++i];
          // Escapes with these letters keep their backslash for the regex engine; others lose it,
          // so \\d becomes \d and \$ becomes $.
          if (std::u16string_view(u"0abfnrtuvx").find(d) != std::u16string_view::npos) out += kBackslash;
          out += d;
        }
      }
    } else if (c == u'{') {
      int depth = 1;
      for (++i; i < Text.size(); ++i) {
        const char16_t d = Text[i];
        if (d == kBackslash && i + 1 < Text.size()) {
          if (!lineContinuation(i)) {
            // Both characters of a backslash pair are copied and neither is counted, so \{ and \}
            // do not affect the depth.
            out += d;
            out += Text[++i];
          }
          continue;
        }
        if (d == u'{') ++depth;
        // Only the brace that brings the depth to 0 ends the word, and it is not copied: {a{2}}
        // gives a{2}.
        if (d == u'}' && --depth == 0) break;
        out += d;
      }
    }
  }
  return out;
}

std::u16string BasicCharToText(char16_t C, bool Raw) {
  // Unless Raw is set, tab, LF and CR are written as two-character regex escapes, so they stay
  // visible in the result.
  if (!Raw && (C == kTab || C == kLF || C == kCR)) return C == kTab ? u"\\t" : C == kLF ? u"\\n" : u"\\r";
  return std::u16string(1, C);
}

std::u16string ParseBasicString(const std::u16string& Text, bool RawCharacters) {
  // \G ties each match to the end of the previous one, so reading stops at the first thing that is
  // not a string, a Chr call or a known constant, with only &, _ and whitespace between. "a" &
  // Chr(34) & vbCrLf gives a, a double quote and \r\n.
  static const std::unique_ptr<TPatternMatcher> matcher = CreateRegexMatcher(
      uR"re((?i)\G[&_\s]*+(?:"((?:[^"\r\n]++|"")*+)"|chr\s*+\(\s*+(?:([0-9]++)|&[Hh]([0-9A-Fa-f]++)|&[Oo]([0-7]++))[SILsil%&]?+\s*+\)|\b(?:vb|ControlChars\.)(Cr|CrLf|FormFeed|Lf|NewLine|NullChar|NullString|Quote|Tab|VerticalTab)\b|\b((?:System\.)?Environment.Newline)\b))re",
      false, false, false);
  std::u16string out;
  bool any = false;
  {
    TReaderMatches m(*matcher, Text);
    while (m.Next()) {
      any = true;
      if (m.HasGroup(1)) {
        out += UndoubleQuote(m.Group(1), u'"');
      } else if (m.HasGroup(2) || m.HasGroup(3) || m.HasGroup(4)) {
        // The group that took part tells the base: 2 is decimal, 3 is &H hexadecimal and 4 is &O
        // octal.
        const int n = m.HasGroup(2) ? 2 : m.HasGroup(3) ? 3 : 4;
        const std::u16string digits = m.Group(n);
        out += BasicCharToText(CodeToChar(digits, n == 2 ? 10 : n == 3 ? 16 : 8, digits), RawCharacters);
      } else if (m.HasGroup(5)) {
        std::u16string name = m.Group(5);
        // The pattern ignores case, so the name is lowered before it is compared.
        for (char16_t& ch : name)
          if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
        if (name == u"crlf" || name == u"newline") {
          out += BasicCharToText(kCR, RawCharacters) + BasicCharToText(kLF, RawCharacters);
        } else {
          const char16_t ch = name == u"cr"          ? kCR
                              : name == u"formfeed"  ? u'\f'
                              : name == u"lf"        ? kLF
                              : name == u"quote"     ? u'"'
                              : name == u"tab"       ? kTab
                              : name == u"verticaltab" ? u'\v'
                                                     : u'\0';
          out += BasicCharToText(ch, RawCharacters);
        }
      } else {
        // What remains is Environment.NewLine, read as CR and LF.
        out += BasicCharToText(kCR, RawCharacters) + BasicCharToText(kLF, RawCharacters);
      }
    }
  }
  // Runs again with added quotes only if nothing matched; the leading quote then rules out a
  // further repeat.
  if (!any && !Text.empty() && Text[0] != u'"') return ParseBasicString(Quoted(u'"', Text), RawCharacters);
  return out;
}

std::u16string ParseXMLString(const std::u16string& Text) {
  static constexpr std::pair<std::u16string_view, char16_t> kEntities[] = {
      {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&apos;", u'\''}, {u"&quot;", u'"'}};
  std::u16string out;
  // Each character is read once and results are not scanned again, so &amp;lt; gives &lt; and not
  // <.
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'&') {
      out += Text[i];
      continue;
    }
    bool done = false;
    for (const auto& [name, ch] : kEntities) {
      if (Text.compare(i, name.size(), name) == 0) {
        out += ch;
        i += name.size() - 1;
        done = true;
        break;
      }
    }
    if (done || Text.compare(i, 2, u"&#") != 0) {
      // An ampersand that starts no known entity is kept as text.
      if (!done) out += Text[i];
      continue;
    }
    const bool hex = i + 2 < Text.size() && (Text[i + 2] == u'x' || Text[i + 2] == u'X');
    size_t j = i + (hex ? 3 : 2);
    const size_t from = j;
    while (j < Text.size() && (hex ? HexDigitValue(Text[j]) >= 0 : IsDigit(Text[j]))) ++j;
    // Without a digit or the closing semicolon the ampersand is plain text, and the characters
    // after it are read normally.
    if (j == from || j >= Text.size() || Text[j] != u';') {
      out += Text[i];
      continue;
    }
    out += CodeToChar(Text.substr(from, j - from), hex ? 16 : 10, Text.substr(from, j - from));
    i = j;
  }
  return out;
}

}  // namespace vtq
