#pragma once
// The round trip of every string style with a reader: the literal a writer
// makes reads back as the text. Shared by the round-trip test and the
// larger run of tools/string_round_trip.sh (VTQ_STRING_ROUND_TRIP_COUNT).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "data/string_readers.h"
#include "data/string_styles.h"

namespace vtq::test {

// Pieces the generated texts are made of: the characters and escapes that
// the writers treat specially.
inline const std::vector<std::u16string>& RoundTripPieces() {
  static const std::vector<std::u16string> pieces = {
      u"a", u"b", u"7", u" ", u"'", u"\"", u"\\d", u"\\w", u"\\.", u"\\\\", u"\\$", u"\\@", u"\\#", u"\\{",
      u"\\/", u"\\%", u"\\n", u"\\r", u"\\t", u"\\x41", u"\\u0042", u"$", u"@", u"#", u"{", u"}", u"{2,3}",
      u"/", u"%", u"\t", u"\n", u"\r\n", u"\r", u"`", u"[", u"]", u"&", u"<", u">", u"'''", u"\"\"\"",
      u"$$", u")\"", u"\u00e9", u"\u4e2d", u"\\", u"\u0085", u"\u2028", u"\u2029", u"\U0001F600", u"#@",
      u"\\x41B"};
  return pieces;
}

inline std::vector<std::u16string> RoundTripCorpus(uint32_t Seed, int Count) {
  std::mt19937 random(Seed);
  const auto& pieces = RoundTripPieces();
  std::vector<std::u16string> texts;
  for (int n = 0; n < Count; ++n) {
    std::u16string text;
    const int length = int(random() % 9);
    for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
    texts.push_back(text);
  }
  return texts;
}

struct RoundTripStyle {
  const char* Name;
  std::function<std::u16string(const std::u16string&)> Write;
  std::function<std::u16string(const std::u16string&)> Read;
  // The text the reader gives back for a text and its literal: the text
  // itself, or with the differences the styles make on purpose (escapes kept
  // as regex escapes); nullopt for the known differences that are skipped.
  std::function<std::optional<std::u16string>(const std::u16string&, const std::u16string&)> Expected;
};

// TAB, LF and CR come back as the escapes \t, \n and \r.
inline std::u16string EscapedControls(const std::u16string& s, bool tabOnly = false) {
  std::u16string out;
  for (char16_t c : s) {
    if (c == u'\t')
      out += u"\\t";
    else if (c == u'\n' && !tabOnly)
      out += u"\\n";
    else if (c == u'\r' && !tabOnly)
      out += u"\\r";
    else
      out += c;
  }
  return out;
}

// Walks the escapes of a text left to right (a backslash and the character
// after it are one escape); Escape returns what one escape reads back as.
template <typename Escape>
std::u16string MapEscapes(const std::u16string& s, Escape escape) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size()) {
      out += escape(s, i);
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

inline bool EndsInOddBackslash(const std::u16string& s) {
  size_t n = 0;
  while (n < s.size() && s[s.size() - 1 - n] == u'\\') ++n;
  return n % 2 == 1;
}

inline bool StartsWith(const std::u16string& s, std::u16string_view p) { return s.compare(0, p.size(), p) == 0; }

using Expectation = std::optional<std::u16string>;
inline Expectation Same(const std::u16string& t, const std::u16string&) { return t; }
inline Expectation ControlsEscaped(const std::u16string& t, const std::u16string&) { return EscapedControls(t); }
// \' in a single-quoted Perl or PHP literal is the quote.
inline Expectation PerlLike(const std::u16string& t, const std::u16string& literal) {
  if (!StartsWith(literal, u"'")) return t;
  return MapEscapes(t, [](const std::u16string& s, size_t i) {
    return s[i + 1] == u'\'' ? std::u16string(u"'") : s.substr(i, 2);
  });
}
// A line starting with '@ ends a PowerShell here-string, in PowerShell too.
inline bool HereStringEndsEarly(const std::u16string& t, const std::u16string& literal) {
  return StartsWith(literal, u"@'") && (t.find(u"\n'@") != std::u16string::npos || t.find(u"\r'@") != std::u16string::npos);
}
inline std::u16string One(char16_t c) { return std::u16string(1, c); }

inline std::vector<RoundTripStyle> RoundTripStyles() {
  auto c = [](bool wide, bool raw) {
    return RoundTripStyle{
        wide ? (raw ? "c11L" : "cL") : (raw ? "c11" : "c"),
        [=](const std::u16string& t) { return MakeCString(t, wide, raw, false, false); },
        [](const std::u16string& l) {
          bool syntax = false;
          return ParseCString(l, false, true, syntax);
        },
        [](const std::u16string& t, const std::u16string& l) -> Expectation {
          return StartsWith(l, u"R") || StartsWith(l, u"LR") ? t : EscapedControls(t);
        }};
  };
  auto groovy = [](bool regex) {
    return RoundTripStyle{regex ? "groovy regex" : "groovy replacement",
                          [=](const std::u16string& t) { return MakeGroovyString(t, regex); },
                          [](const std::u16string& l) { return ParseGroovyString(l, false); },
                          [=](const std::u16string& t, const std::u16string& l) -> Expectation {
                            if (regex && EndsInOddBackslash(t)) return std::nullopt;
                            if (StartsWith(l, u"'''")) return t;
                            if (!StartsWith(l, u"/")) return EscapedControls(t);
                            // A slashy literal reads its \/ as a slash.
                            return EscapedControls(MapEscapes(t, [](const std::u16string& s, size_t i) {
                              return s[i + 1] == u'/' ? One(u'/') : s.substr(i, 2);
                            }));
                          }};
  };
  auto python = [](bool regex) {
    return RoundTripStyle{
        regex ? "python regex" : "python replacement",
        [=](const std::u16string& t) { return MakePythonString(t, regex, rfPython35); }, ParsePythonString,
        [](const std::u16string& t, const std::u16string& l) -> Expectation {
          const std::u16string body = l.substr(StartsWith(l, u"r") ? 1 : 0);
          if (StartsWith(body, u"'''") || StartsWith(body, u"\"\"\"")) {
            // A triple-quoted literal cannot end in its own quote.
            if (!t.empty() && t.back() == body[0]) return std::nullopt;
            // Only the escaped form writes a CR, which Python would read as
            // a line end, as the escape \r.
            if (StartsWith(l, u"r")) return t;
            std::u16string escaped;
            for (char16_t c : t) escaped += c == u'\r' ? std::u16string(u"\\r") : std::u16string(1, c);
            return escaped;
          }
          // A raw literal keeps the backslash before its own quote.
          if (StartsWith(l, u"r") && t.find(body[0]) != std::u16string::npos) return std::nullopt;
          return EscapedControls(t);
        }};
  };
  auto scala = [](bool regex) {
    return RoundTripStyle{
        regex ? "scala regex" : "scala replacement",
        [=](const std::u16string& t) { return MakeScalaString(t, regex); }, ParseScalaString,
        [](const std::u16string& t, const std::u16string& l) -> Expectation {
          if (StartsWith(l, u"\"\"\"")) return t;
          // The escaped form keeps \n, \r, \t, \uHHHH and pairs; the reader
          // drops the backslash of every other escape.
          return EscapedControls(MapEscapes(t, [](const std::u16string& s, size_t i) {
            const char16_t d = s[i + 1];
            const bool unicode = d == u'u' && i + 5 < s.size() &&
                                 s.substr(i + 2, 4).find_first_not_of(u"0123456789abcdefABCDEF") == std::u16string::npos;
            return d == u'\\' || d == u'n' || d == u'r' || d == u't' || unicode ? s.substr(i, 2) : One(d);
          }));
        }};
  };
  return {
      c(false, false),
      c(true, false),
      c(false, true),
      c(true, true),
      {"c#", MakeCsharpString, ParseCsharpString,
       [](const std::u16string& t, const std::u16string& l) -> Expectation {
         return StartsWith(l, u"@") ? t : EscapedControls(t, true);
       }},
      {"pascal", [](const std::u16string& t) { return MakeDelphiString(t, false); },
       [](const std::u16string& l) { return ParseDelphiString(l, false); }, Same},
      {"prism", MakeDelphiPrismString, ParseDelphiPrismString, Same},
      groovy(true),
      groovy(false),
      {"java", [](const std::u16string& t) { return MakeJavaString(t, false); },
       [](const std::u16string& l) { return ParseJavaString(l, false); }, ControlsEscaped},
      {"javascriptstring", [](const std::u16string& t) { return MakeJavaScriptString(t, false); },
       [](const std::u16string& l) { return ParseJavaScriptString(l, false); }, ControlsEscaped},
      {"r", [](const std::u16string& t) { return MakeRString(t, false); },
       [](const std::u16string& l) { return ParseRString(l, false); }, ControlsEscaped},
      {"perl", [](const std::u16string& t) { return MakePerlString(t, false); }, ParsePerlString, PerlLike},
      // Ruby's replacement literal is read by the Perl reader.
      {"ruby", [](const std::u16string& t) { return MakeRubyString(t, false); }, ParsePerlString, Same},
      {"phpereg", [](const std::u16string& t) { return MakePHPString(t, true); }, ParsePHPString, PerlLike},
      {"postgres regex", [](const std::u16string& t) { return MakePostgresString(t, true, rfJava8); },
       ParsePostgresString, Same},
      {"postgres replacement", [](const std::u16string& t) { return MakePostgresString(t, false, rfJava8); },
       ParsePostgresString,
       [](const std::u16string& t, const std::u16string& l) -> Expectation {
         if (!StartsWith(l, u"'")) return t;
         // The reader takes a dollar-quoted string anywhere first, also
         // inside a single-quoted literal.
         if (std::count(t.begin(), t.end(), u'$') >= 2) return std::nullopt;
         return EscapedControls(t);
       }},
      {"powershell regex", [](const std::u16string& t) { return MakePowerShellString(t, true); },
       ParsePowerShellString, [](const std::u16string& t, const std::u16string& l) -> Expectation {
         if (HereStringEndsEarly(t, l)) return std::nullopt;
         return t;
       }},
      {"powershell replacement", [](const std::u16string& t) { return MakePowerShellString(t, false); },
       ParsePowerShellString,
       [](const std::u16string& t, const std::u16string& l) -> Expectation {
         // A here-string holds the characters the escapes denote.
         if (!StartsWith(l, u"@'")) return t;
         if (HereStringEndsEarly(t, l)) return std::nullopt;
         return MapEscapes(t, [](const std::u16string& s, size_t i) {
           const char16_t d = s[i + 1];
           return d == u'n' ? One(u'\n') : d == u'r' ? One(u'\r') : d == u't' ? One(u'\t') : s.substr(i, 2);
         });
       }},
      python(true),
      python(false),
      scala(true),
      scala(false),
      {"sql", MakeSQLString, ParseSQLString, Same},
      {"tcl regex", [](const std::u16string& t) { return MakeTclWord(t, true, rfJava8); }, ParseTclWord,
       [](const std::u16string& t, const std::u16string& l) -> Expectation {
         // A backslash before a line break is Tcl's line continuation.
         if (EndsInOddBackslash(t) || t.find(u"\\\r") != std::u16string::npos ||
             t.find(u"\\\n") != std::u16string::npos)
           return std::nullopt;
         // The braced word keeps the backslash it puts before a brace.
         return l.substr(1, l.size() - 2);
       }},
      {"tcl replacement", [](const std::u16string& t) { return MakeTclWord(t, false, rfJava8); }, ParseTclWord,
       [](const std::u16string& t, const std::u16string& l) -> Expectation {
         if (!StartsWith(l, u"\"")) return t;
         // A quoted word keeps a pair as it is: Tcl reads it as one backslash.
         const std::u16string paired = MapEscapes(t, [](const std::u16string& s, size_t i) {
           return s[i + 1] == u'\\' ? One(u'\\') : s.substr(i, 2);
         });
         // A lone CR, which Tcl would read as a line end, is the escape \r.
         std::u16string out;
         for (size_t i = 0; i < paired.size(); ++i) {
           const bool lone = paired[i] == u'\r' && (i + 1 >= paired.size() || paired[i + 1] != u'\n');
           out += lone ? std::u16string(u"\\r") : One(paired[i]);
         }
         return out;
       }},
      {"basic regex", [](const std::u16string& t) { return MakeBasicString(t, true, false); },
       [](const std::u16string& l) { return ParseBasicString(l, true); }, Same},
      {"basic replacement", [](const std::u16string& t) { return MakeBasicString(t, false, false); },
       [](const std::u16string& l) { return ParseBasicString(l, false); }, ControlsEscaped},
      {"xml", [](const std::u16string& t) { return MakeXMLString(t, true); }, ParseXMLString, Same},
  };
}

}  // namespace vtq::test
