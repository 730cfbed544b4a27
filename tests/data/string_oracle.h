#pragma once
// Oracle tests of the string-literal writers: the literals a writer makes for
// a table of texts go into one program of the real language, which decodes
// them and prints each as hexadecimal UTF-8, one line per literal. One
// process per decoder; a decoder that is not installed is skipped.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "data/string_styles.h"
#include "platform/utf.h"
#include "support/external_program.h"

namespace vtq::test {

// Oracle texts that some styles decode otherwise on purpose (listed beside
// their rules in the tests).
inline const std::u16string kLoneCRText = u"lone\rcr\r";
inline const std::u16string kEscapedLineFeedText = u"\\\nbs";
inline const std::u16string kSigilsText = u"joe@example.com $HOME #{x} #@y #@@z #$w";
inline const std::u16string kQuotesText = u"`tick` 'q' \"dq\" {}";
// A NUL between other characters and one before a digit (where an octal
// escape would take the digit).
inline const std::u16string kNulText(u"nul\0mid\0" u"7end", 12);

inline bool HasNul(const std::u16string& t) { return t.find(u'\0') != std::u16string::npos; }

// Random texts over the characters the writers treat specially, for a run
// with fresh cases: VTQ_ORACLE_RANDOM=<seed> adds 60 of them to the table (a
// failure prints the text; a text worth keeping goes into the fixed table).
inline std::vector<std::u16string> RandomOracleTexts() {
  const char* seed = std::getenv("VTQ_ORACLE_RANDOM");
  if (!seed || !*seed) return {};
  // Backslashes thrice as often as the rest; NUL added on its own.
  static const std::u16string kAlphabet =
      u"ab7\\\\\\'\"`$@#{}/()[]?*+|^.%&<>=!~-:;,\t\n\r \u0085\u2028\u2029\u00e9\u4e2dxnrtu0" + std::u16string(1, u'\0');
  uint64_t state = std::strtoull(seed, nullptr, 10) * 0x9E3779B97F4A7C15ull + 1;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  std::vector<std::u16string> texts;
  for (int i = 0; i < 60; ++i) {
    std::u16string t;
    const int length = 1 + int(next() % 12);
    for (int k = 0; k < length; ++k) {
      if (next() % 16 == 0) {
        t += u"\U0001F600";
        continue;
      }
      t += kAlphabet[next() % kAlphabet.size()];
    }
    texts.push_back(t);
  }
  return texts;
}

// A random regex of the characters the operator and comment writers treat
// specially, valid in every language the oracles run, with a text it
// matches (Sample) and its options.
struct TOracleRegex {
  std::u16string Regex, Sample;
  bool DotAll = false, CaseInsensitive = false, MultiLine = false, FreeSpacing = false;
};

// VTQ_ORACLE_RANDOM=<seed> also gives Count random regexes (none without it):
// atoms that languages interpolate, end lines on or take as delimiters, in
// groups, alternations and repeats.
inline std::vector<TOracleRegex> RandomOracleRegexes(size_t Count = 40) {
  const char* seed = std::getenv("VTQ_ORACLE_RANDOM");
  if (!seed || !*seed) return {};
  struct TAtom {
    const char16_t* Regex;
    const char16_t* Sample;
  };
  static const TAtom kAtoms[] = {
      {u"a", u"a"},         {u"b", u"b"},       {u"\\d", u"7"},         {u"@x", u"@x"},
      {u"\\@", u"@"},      {u"\\$", u"$"},    {u"#", u"#"},             {u"#\\{", u"#{"},
      {u"#@", u"#@"},       {u"#@@y", u"#@@y"}, {u"#\\$", u"#$"},        {u"\\/", u"/"},
      {u"/", u"/"},         {u"\\\\", u"\\"}, {u"'", u"'"},            {u"\"", u"\""},
      {u"`", u"`"},         {u"%", u"%"},       {u"!", u"!"},             {u"~", u"~"},
      {u"\u0085", u"\u0085"}, {u"\u2028", u"\u2028"}, {u"\u2029", u"\u2029"}, {u"\t", u"\t"},
      {u"\\t", u"\t"},     {u"\\n", u"\n"},   {u"\n", u"\n"},           {u"\r", u"\r"},
      {u"\u00e9", u"\u00e9"}, {u"\U0001F600", u"\U0001F600"}, {u"\\{", u"{"}, {u"}", u"}"},
      {u".", u"."},         {u"[@$#/]", u"$"},  {u"(?:a|@)", u"@"},       {u"(?i:ab)", u"AB"},
      {u"$", u""},          {u"^", u""},        {u" ", u" "},             {u"$$", u""},
      {u"@", u"@"},         {u"\\$1", u"$1"},  {u"\\x41", u"A"},         {u"[\\]/]", u"]"}};
  uint64_t state = std::strtoull(seed, nullptr, 10) * 0xD1B54A32D192ED03ull + 7;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  auto atoms = [&](TOracleRegex& r, int count) {
    for (int k = 0; k < count; ++k) {
      const TAtom& a = kAtoms[next() % std::size(kAtoms)];
      r.Regex += a.Regex;
      r.Sample += a.Sample;
    }
  };
  std::vector<TOracleRegex> regexes;
  for (size_t i = 0; i < Count; ++i) {
    TOracleRegex r;
    const int pieces = 1 + int(next() % 4);
    for (int p = 0; p < pieces; ++p) {
      switch (next() % 5) {
        case 0: {  // a repeated group
          TOracleRegex g;
          atoms(g, 1 + int(next() % 2));
          static const char16_t* const kRepeats[] = {u"+", u"?", u"*", u"{2}"};
          const char16_t* repeat = kRepeats[next() % 4];
          r.Regex += (next() % 2 ? u"(" : u"(?:") + g.Regex + u")" + repeat;
          r.Sample += repeat == std::u16string(u"{2}") ? g.Sample + g.Sample : g.Sample;
          break;
        }
        case 1: {  // an alternation, the sample taking the first branch
          TOracleRegex g, h;
          atoms(g, 1 + int(next() % 2));
          atoms(h, 1);
          r.Regex += u"(?:" + g.Regex + u"|" + h.Regex + u")";
          r.Sample += g.Sample;
          break;
        }
        default:
          atoms(r, 1 + int(next() % 3));
      }
    }
    const uint64_t options = next();
    r.DotAll = options & 1;
    r.CaseInsensitive = options & 2;
    r.MultiLine = options & 4;
    // Free-spacing only without "#": a comment there would swallow the group ends.
    r.FreeSpacing = (options & 24) == 24 && r.Regex.find(u'#') == std::u16string::npos;
    regexes.push_back(std::move(r));
  }
  return regexes;
}

// Texts with what the writers treat specially: both quotes, backslash
// escapes, sigils, braces, slashes, controls and line breaks.
inline std::vector<std::u16string> OracleTexts() {
  std::vector<std::u16string> texts = {u"abc",
          u"it's",
          u"say \"hi\"",
          u"'\"both\"'",
          u"\\d+\\w*\\.",
          u"a\\\\b",
          u"\\$x \\@y \\#z",
          u"$x @y #{z} %h",
          u"a{1,2}\\{",
          u"{braces}",
          u"a/b\\/c",
          u"tab\there",
          u"two\nlines",
          u"crlf\r\nend",
          u"\\n\\r\\t",
          u"\\x41\\u0042",
          u"[exec x]",
          u"'''triple'''",
          u"\"\"\"dq\"\"\"",
          u")\"raw",
          u"$$dollars$$",
          u"`back`",
          u"&<>",
          u"caf\u00e9",
          u"end\\",
          // The characters languages interpolate, end lines on or merge
          // into escapes.
          kSigilsText,
          u"a\u0085b\u2028c\u2029d",
          u"caf\u00e9 \U0001F600 \u4e2d",
          u"(?i)ab(?x) c # d\n(?-i:e)",
          kQuotesText,
          u"\\x41B\\x42 \\x4g",
          kLoneCRText, kEscapedLineFeedText, kNulText};
  for (std::u16string& t : RandomOracleTexts()) texts.push_back(std::move(t));
  return texts;
}

// A text with the escapes in Kept decoded, as the language decodes the
// escapes a writer keeps on purpose: n, r, t, x (\xHH) and u (\uHHHH).
inline std::u16string DecodeKeptEscapes(const std::u16string& s, std::u16string_view kept) {
  auto hex = [&](size_t from, size_t count, uint32_t& value) {
    if (from + count > s.size()) return false;
    value = 0;
    for (size_t k = from; k < from + count; ++k) {
      const char16_t c = s[k];
      const int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                                         : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
      if (d < 0) return false;
      value = value * 16 + uint32_t(d);
    }
    return true;
  };
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    const char16_t d = s[i + 1];
    uint32_t value = 0;
    if (kept.find(d) != std::u16string_view::npos) {
      if (d == u'n' || d == u'r' || d == u't') {
        out += d == u'n' ? u'\n' : d == u'r' ? u'\r' : u'\t';
        ++i;
        continue;
      }
      if (d == u'x' && hex(i + 2, 2, value)) {
        out += char16_t(value);
        i += 3;
        continue;
      }
      if (d == u'u' && hex(i + 2, 4, value)) {
        out += char16_t(value);
        i += 5;
        continue;
      }
    }
    out += s[i];
    out += d;
    ++i;
  }
  return out;
}

inline std::vector<std::u16string> DecodeHexLines(const std::string& output) {
  std::vector<std::u16string> texts;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string bytes;
    for (size_t k = 0; k + 1 < line.size(); k += 2) bytes += char(std::stoi(line.substr(k, 2), nullptr, 16));
    texts.push_back(Utf8ToUtf16(bytes));
    start = end + 1;
  }
  return texts;
}

// One decoder: the program around the literals, and how to run it.
struct TOracleDecoder {
  std::string Program;                    // what must be installed
  std::string FileName;                   // the source file written
  std::function<std::string(const std::vector<std::string>&)> Source;  // literals (UTF-8) -> program
  std::string Command;                    // run in the scratch folder; prints one hex line per literal
};

struct TOracleStyle {
  const char* Name;
  std::function<std::u16string(const std::u16string&)> Write;
  std::u16string KeptEscapes;  // escapes the writer keeps for the regex engine
  // TAB, LF and CR are written as the escapes \t, \n, \r, which the
  // language does not decode (they are meant for the regex engine).
  bool ControlsAsEscapes = false;
  // Texts left out for the style: those that are no valid input for it.
  std::function<bool(const std::u16string&)> Skip = nullptr;
};

inline std::u16string ControlsEscaped(const std::u16string& s) {
  std::u16string out;
  for (char16_t c : s) out += c == u'\t' ? u"\\t" : c == u'\n' ? u"\\n" : c == u'\r' ? u"\\r" : std::u16string(1, c);
  return out;
}

// The CR LF line end inside a literal that spans source lines: the
// language reads a source line end as LF.
inline constexpr char kSourceLineEnd[] = "the language reads a CR LF source line end as LF";

// A decoding that differs from the text for a reason the writers' rules
// give: the style, the text, and the rule.
struct TOracleKnownDifference {
  const char* Style;
  std::u16string Text;
  const char* Rule;
};

inline void RunOracle(const TOracleDecoder& decoder, const std::vector<TOracleStyle>& styles,
                      const std::vector<TOracleKnownDifference>& known) {
  if (!HasProgram(decoder.Program)) GTEST_SKIP() << decoder.Program << " is not installed";
  const std::vector<std::u16string> texts = OracleTexts();
  std::vector<std::string> literals;
  for (const TOracleStyle& style : styles)
    for (const std::u16string& text : texts)
      if (!style.Skip || !style.Skip(text)) literals.push_back(Utf16ToUtf8(style.Write(text)));
  TOracleFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  folder.Write(decoder.FileName, decoder.Source(literals));
  int status = 0;
  const std::string output = RunCapture("cd '" + folder.Path + "' && " + decoder.Command + " 2>&1", status);
  ASSERT_EQ(status, 0) << decoder.Program << " failed:\n" << output;
  std::printf("oracle %s: %zu cases\n", decoder.Program.c_str(), literals.size());
  const std::vector<std::u16string> decoded = DecodeHexLines(output);
  ASSERT_EQ(decoded.size(), literals.size()) << output;
  size_t n = 0;
  for (const TOracleStyle& style : styles) {
    for (const std::u16string& text : texts) {
      if (style.Skip && style.Skip(text)) continue;
      const std::u16string& got = decoded[n];
      const std::string& literal = literals[n++];
      const std::u16string expected = style.ControlsAsEscapes ? ControlsEscaped(text) : text;
      if (got == expected || got == DecodeKeptEscapes(expected, style.KeptEscapes)) continue;
      bool listed = false;
      for (const TOracleKnownDifference& k : known) listed |= k.Style == std::string(style.Name) && k.Text == text;
      if (!listed)
        ADD_FAILURE() << style.Name << ": text [" << Utf16ToUtf8(text) << "] literal [" << literal << "] decoded ["
                      << Utf16ToUtf8(got) << "]";
    }
  }
}

// Joins the literals, one a line, each with Before and After around it.
inline std::string EachLiteral(const std::vector<std::string>& literals, const std::string& before,
                               const std::string& after) {
  std::string out;
  for (const std::string& l : literals) out += before + l + after + "\n";
  return out;
}

}  // namespace vtq::test
