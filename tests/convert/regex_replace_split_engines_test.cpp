// Converted replace and split actions against the real engines of this
// machine: python3 (re.sub, re.split), perl (s///g, split), node (replace,
// split), java (replaceAll, split), ruby (gsub, split), php (preg_replace,
// preg_split) and PCRE2 (pcre2_substitute, replace actions only). Every action runs in its source language as
// written; whenever the conversion into another language reports nothing,
// the converted action must give the same text (the same list) there.
// Skipped where an interpreter is missing.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "convert/regex_replace_converter.h"
#include "pattern/pattern_split.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

// The shell's "command -v" exits with 0 when it finds the name, and its output is discarded.
bool HasProgram(const char* Name) {
  return std::system((std::string("command -v ") + Name + " >/dev/null 2>&1").c_str()) == 0;
}

// Two lower-case digits per byte, so "$1" becomes "2431". Tabs, line feeds, commas and colons
// inside a text can then not be mistaken for the separators of the line format.
std::string Hex(const std::string& S) {
  static const char* const digits = "0123456789abcdef";
  std::string h;
  // The unsigned type matters: a byte of 0x80 or above in a signed char would be negative, and c
  // >> 4 would index before the digits.
  for (unsigned char c : S) {
    h += digits[c >> 4];
    h += digits[c & 15];
  }
  return h;
}

// Input lines, fields separated by tabs:
//   R <regex hex> <replacement hex> <subject hex>
//   S <regex hex> <limit> <capture 0/1> <empty 0/1> <subject hex>
// with the limit -2147483647 for none. Output, one line per input line:
// "E" for an error, a replace result as hex, a split result as the number of
// items, a colon and the items as hex separated by commas (a group that did
// not take part counts as an empty string).
const char* const kPython = R"(
import re, sys
def h(s): return s.encode('utf-8').hex()
for line in sys.stdin:
    f = line.rstrip('\n').split('\t')
    try:
        r = bytes.fromhex(f[1]).decode()
        if f[0] == 'R':
            print(h(re.sub(r, bytes.fromhex(f[2]).decode(), bytes.fromhex(f[3]).decode())))
        else:
            limit = int(f[2]); s = bytes.fromhex(f[5]).decode()
            items = re.split(r, s) if limit == -2147483647 else re.split(r, s, maxsplit=limit)
            print('%d:%s' % (len(items), ','.join(h(i or '') for i in items)))
    except Exception:
        print('E')
)";

// The replacement is wrapped in qq with the character \x01 as delimiter, so no quote or slash in
// it can end the string early. With /ee the first evaluation yields that source text and the
// second runs it for each match, which interpolates $1, \U and the like. The limit -1 when
// splitting the input line keeps empty fields at its end.
const char* const kPerl = R"(
use strict; no warnings; use utf8; binmode STDOUT;
sub h { my $s = shift; utf8::encode($s); return unpack('H*', $s); }
sub d { my $s = pack('H*', shift); utf8::decode($s); return $s; }
while (my $line = <STDIN>) {
  chomp $line; my @f = split /\t/, $line, -1;
  my $out = eval {
    my $r = d($f[1]);
    if ($f[0] eq 'R') {
      my ($repl, $s) = (d($f[2]), d($f[3]));
      my $code = "qq\x01" . $repl . "\x01";
      $s =~ s/$r/$code/gee;
      die if $@;
      h($s);
    } else {
      my $s = d($f[5]);
      my @items = $f[2] == -2147483647 ? split(/$r/, $s) : split(/$r/, $s, $f[2]);
      scalar(@items) . ':' . join(',', map { h(defined $_ ? $_ : '') } @items);
    }
  };
  print defined $out ? "$out\n" : "E\n";
}
)";

// The regex for replace carries the flag g, without which just the first match would change. The
// one for split needs no flag. A group that took no part is undefined in the list and is written
// as an empty string.
const char* const kNode = R"(
const lines = require('fs').readFileSync(0, 'utf8').split('\n').filter(l => l.length);
const d = x => Buffer.from(x, 'hex').toString('utf8');
const h = s => Buffer.from(s, 'utf8').toString('hex');
for (const line of lines) {
  const f = line.split('\t');
  try {
    if (f[0] === 'R') {
      console.log(h(d(f[3]).replace(new RegExp(d(f[1]), 'g'), d(f[2]))));
    } else {
      const limit = Number(f[2]), s = d(f[5]), re = new RegExp(d(f[1]));
      const items = limit === -2147483647 ? s.split(re) : s.split(re, limit);
      console.log(items.length + ':' + items.map(i => h(i === undefined ? '' : i)).join(','));
    }
  } catch (e) { console.log('E'); }
}
)";

// Run as "java Run.java", which compiles and starts the source file in one step. The input line is
// split with -1, as Java otherwise drops empty fields at the end. A reference to a group the regex
// lacks throws, and so gives "E".
const char* const kJava = R"(
import java.io.*; import java.nio.charset.StandardCharsets; import java.util.*;
public class Run {
  static String d(String x) {
    byte[] b = new byte[x.length() / 2];
    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(x.substring(2 * i, 2 * i + 2), 16);
    return new String(b, StandardCharsets.UTF_8);
  }
  static String h(String s) {
    StringBuilder sb = new StringBuilder();
    for (byte b : s.getBytes(StandardCharsets.UTF_8)) sb.append(String.format("%02x", b & 0xff));
    return sb.toString();
  }
  public static void main(String[] a) throws Exception {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    PrintStream out = new PrintStream(new FileOutputStream(FileDescriptor.out), true, "UTF-8");
    for (String line; (line = in.readLine()) != null;) {
      String[] f = line.split("\t", -1);
      try {
        if (f[0].equals("R")) {
          out.println(h(d(f[3]).replaceAll(d(f[1]), d(f[2]))));
        } else {
          int limit = Integer.parseInt(f[2]);
          String s = d(f[5]);
          String[] items = limit == -2147483647 ? s.split(d(f[1])) : s.split(d(f[1]), limit);
          StringBuilder sb = new StringBuilder();
          for (int i = 0; i < items.length; i++) sb.append(i > 0 ? "," : "").append(h(items[i]));
          out.println(items.length + ":" + sb);
        }
      } catch (Exception e) { out.println("E"); }
    }
  }
}
)";

// The extra SyntaxError in the rescue is needed because it is not a StandardError. A nil item is
// written as an empty string.
const char* const kRuby = R"(
def h(s) s.unpack1('H*') end
def d(x) [x].pack('H*').force_encoding('UTF-8') end
STDIN.each_line do |line|
  f = line.chomp.split("\t", -1)
  begin
    re = Regexp.new(d(f[1]))
    if f[0] == 'R'
      puts h(d(f[3]).gsub(re, d(f[2])))
    else
      limit = f[2].to_i; s = d(f[5])
      items = limit == -2147483647 ? s.split(re) : s.split(re, limit)
      puts "#{items.length}:" + items.map { |i| h(i || '') }.join(',')
    end
  rescue StandardError, SyntaxError
    puts 'E'
  end
end
)";

// The opening tag has to follow the parenthesis directly: PHP echoes whatever stands before it,
// and a line feed there would shift every result by one line. This script alone reads the capture
// and empty fields, turning them into preg_split flags. The regex is delimited by "~", so no
// generated regex may contain that character. The @ keeps warnings out of the output.
const char* const kPhp = R"(<?php
function h($s) { return bin2hex($s); }
while (($line = fgets(STDIN)) !== false) {
  $f = explode("\t", rtrim($line, "\n"));
  $re = '~' . hex2bin($f[1]) . '~u';
  if ($f[0] === 'R') {
    $r = @preg_replace($re, hex2bin($f[2]), hex2bin($f[3]));
    echo $r === null ? "E\n" : h($r) . "\n";
  } else {
    $limit = (int)$f[2];
    $flags = ($f[3] === '1' ? PREG_SPLIT_DELIM_CAPTURE : 0) | ($f[4] === '1' ? 0 : PREG_SPLIT_NO_EMPTY);
    $items = @preg_split($re, hex2bin($f[5]), $limit == -2147483647 ? -1 : $limit, $flags);
    echo $items === false ? "E\n" : count($items) . ':' . implode(',', array_map('h', $items)) . "\n";
  }
}
)";

// A language with the flavor numbers the converters know it by and the means to run it.
struct Language {
  const char* Name;
  // A negative Split leaves the language out of the split actions.
  int Regex, Replace, Split;
  // Null for an engine that is called inside this process and needs neither script nor file.
  const char* Program;
  const char* Script;
  const char* File;
};
// Cases refer to a language by its index in this table, and RuleNotModelled looks for the names
// "perl", "python3" and "ruby", so renaming an entry would switch its rule off.
const Language kLanguages[] = {
    {"python3", 94, rrfPython35, 12, "python3", kPython, "run.py"},
    {"perl", 20, rrfPerl522, 7, "perl", kPerl, "run.pl"},
    {"node", 80, rrfJavaScriptChrome, 10, "node", kNode, "run.js"},
    {"java", 13, rrfJava7, 6, "java", kJava, "Run.java"},
    {"ruby", 98, rrfRuby19, 13, "ruby", kRuby, "run.rb"},
    {"php", 72, rrfPHPpreg4303, 15, "php", kPhp, "run.php"},
    {"pcre2", 42, rrfPCRE1010, -1, nullptr, nullptr, nullptr},
};

// Undoes Hex: "2431" gives "$1". Digits are taken in pairs, and an odd one at the end is ignored.
std::string Unhex(const std::string& H) {
  std::string r;
  for (size_t i = 0; i + 1 < H.size(); i += 2) r += char(std::stoi(H.substr(i, 2), nullptr, 16));
  return r;
}

// pcre2_substitute over every match; "E" when it fails.
std::string Pcre2Replace(const std::string& Regex, const std::string& Replacement, const std::string& Subject) {
  // The library is used with 16-bit code units, so all three texts are converted to UTF-16 first,
  // and the sizes passed on count code units, not bytes.
  const std::u16string r = Utf8ToUtf16(Regex), t = Utf8ToUtf16(Replacement), s = Utf8ToUtf16(Subject);
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(r.data()), r.size(), 0, &error, &offset, nullptr);
  if (!code) return "E";
  // The room is an estimate: a subject of 2 and a replacement of 2 units get 16 + 16 + 64 = 96
  // units. If a result does not fit, pcre2_substitute returns a negative code and the answer is
  // "E".
  std::u16string out(s.size() * 8 + t.size() * 8 + 64, u'\0');
  // Holds the capacity on the way in and the length of the result on the way out.
  PCRE2_SIZE length = out.size();
  const int rc = pcre2_substitute(code, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0, PCRE2_SUBSTITUTE_GLOBAL,
                                  nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(t.data()), t.size(),
                                  reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
  pcre2_code_free(code);
  // The return value is the number of replacements. Zero means no match, with the subject copied
  // unchanged, and so is a valid result.
  if (rc < 0) return "E";
  out.resize(length);
  return Hex(Utf16ToUtf8(out));
}

// Runs a language's script over its input lines; one output line each.
std::vector<std::string> RunLanguage(const Language& L, const std::vector<std::string>& Lines) {
  // A language without cases is not started; its empty answer still agrees with the caller's count
  // of lines.
  if (Lines.empty()) return {};
  // Splits each line by hand and answers in the format of the scripts, so the caller need not tell
  // the two kinds of engine apart.
  if (!L.Program) {
    std::vector<std::string> out;
    for (const std::string& line : Lines) {
      std::vector<std::string> f;
      for (size_t from = 0;;) {
        const size_t tab = line.find('\t', from);
        // The piece after the last tab is stored even when it is empty, so a replace line with an
        // empty subject still has its four fields.
        f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
        if (tab == std::string::npos) break;
        from = tab + 1;
      }
      out.push_back(f.size() == 4 && f[0] == "R" ? Pcre2Replace(Unhex(f[1]), Unhex(f[2]), Unhex(f[3])) : "E");
    }
    return out;
  }
  // The process id and the language name keep test processes running at the same time out of each
  // other's directories.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vtq_convert_replace_engines_" + std::to_string(getpid()) + "_" + L.Name);
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / L.File, in = dir / "in.txt", out = dir / "out.txt";
  // The temporary stream is destroyed at the end of this statement, which writes the script out
  // before the program starts.
  std::ofstream(script) << L.Script;
  {
    // The braces around this stream close it, and so flush the input, before the command reads the
    // file.
    std::ofstream f(in);
    for (const std::string& l : Lines) f << l << '\n';
  }
  const std::string command =
      std::string(L.Program) + " " + script.string() + " < " + in.string() + " > " + out.string() + " 2>/dev/null";
  std::vector<std::string> lines;
  // A failing exit status leaves lines empty, which the caller notices because the number of
  // output lines no longer equals the number of input lines.
  if (std::system(command.c_str()) == 0) {
    std::ifstream f(out);
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  std::filesystem::remove_all(dir);
  return lines;
}

// An engine's output readable: hex pieces decoded.
std::string Readable(const std::string& Out) {
  // Used for failure messages. A split result "2:61,62" becomes 2:["a" "b"], a replace result "61"
  // becomes "a", and "E" stays as it is.
  std::string r, piece;
  auto flush = [&] {
    for (size_t i = 0; i + 1 < piece.size(); i += 2) r += char(std::stoi(piece.substr(i, 2), nullptr, 16));
    piece.clear();
  };
  // Hex digits contain no colon, so a colon marks a split result.
  const size_t colon = Out.find(':');
  if (colon == std::string::npos) {
    if (Out == "E") return Out;
    piece = Out;
    flush();
    return "\"" + r + "\"";
  }
  // The count stays in front because it tells an empty list, 0:[""], from a list with one empty
  // string, 1:[""].
  r = Out.substr(0, colon + 1) + "[\"";
  for (size_t i = colon + 1; i < Out.size(); ++i) {
    if (Out[i] == ',') {
      flush();
      r += "\" \"";
    } else {
      piece += Out[i];
    }
  }
  // The last item has no comma after it and is still waiting in piece.
  flush();
  return r + "\"]";
}

// Disagreements the converter cannot avoid, each with its reason:
// "source->target regex / replacement" or "source->target regex limit capture empty".
const std::map<std::string, std::string> kExpectedDisagreements = {};

std::string ReplaceRegex(std::mt19937& R) {
  static const char* const kAtoms[] = {"(a)", "(b)?", "(ab|b)", "a", "b*", "x", "(?:a|b)", "(a*)", "1", "(?<n>a)"};
  std::string s;
  const int n = 1 + int(R() % 3);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  return s;
}

std::string ReplaceText(std::mt19937& R) {
  static const char* const kAtoms[] = {"$1",  "${1}", "\\1", "\\g<1>", "$2",   "$&",  "$0",  "\\0", "${n}",
                                       "\\g<n>", "$+{n}", "\\k<n>", "$`", "$'",  "$$",  "\\\\", "&",  "\\&",
                                       "x",   "1",    "-",   "\\n",    "\\U$1\\E", "\\u"};
  std::string s;
  const int n = 1 + int(R() % 4);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  return s;
}

std::string SplitRegex(std::mt19937& R) {
  static const char* const kAtoms[] = {",", "(,)", "(;)?", "b", ",?", "(?:,|;)", " "};
  std::string s;
  const int n = 1 + int(R() % 2);
  for (int i = 0; i < n; ++i) s += kAtoms[R() % std::size(kAtoms)];
  // Drawn after the atoms in every call, so each regex uses the same kind of draws whether or not
  // it gets the extra branch.
  if (R() % 4 == 0) s += "|;";
  return s;
}

const char* const kSubjects[] = {"a", "ab", "ba1", "aab b", "b$a&", "12ab"};
// No empty subject is listed. The languages differ there: Python's re.split gives one empty
// string, Ruby's split an empty list.
const char* const kSplitSubjects[] = {"a", "a,b", ",a,,b,", "a;b,c d", "a,;b,", "x,,;y b", "a b,"};

// One action on one subject for one pair of languages. The test fills it by position in a braced
// list, so the order of the fields is part of its use.
struct Case {
  // Indexes into kLanguages.
  size_t Source, Target;
  // The two lines are what the scripts read. Key identifies the action without its subject, so an
  // expected disagreement covers all subjects; Shown adds the conversion and the subject for
  // messages.
  std::string SourceLine, TargetLine, Shown, Key;
  bool Replace = false;
  std::string Regex, SourceText, TargetText;  // the source regex and both replacement texts
};

// Rules of the languages that the flavors of this program leave out; a
// case that meets one is not compared. Answers the rule.
const char* RuleNotModelled(const Case& C) {
  if (!C.Replace) return nullptr;
  const std::string source = kLanguages[C.Source].Name, target = kLanguages[C.Target].Name;
  // The replacement text as written in the named language, from whichever side of the case has
  // that language, or null if neither has. Source and target always differ, so at most one side
  // fits.
  auto side = [&](const std::string& Name) -> const std::string* {
    if (source == Name) return &C.SourceText;
    if (target == Name) return &C.TargetText;
    return nullptr;
  };
  if (const std::string* t = side("perl");
      t && (t->find("$$") != std::string::npos || t->find("$0") != std::string::npos ||
            t->find("$\\") != std::string::npos))
    return "perl interpolates every variable of a replacement ($$ the process, $0 the program, $\\ the output "
           "separator); its replacement flavor knows the match variables only";
  if (target == "python3")
    for (size_t i = 0; i + 1 < C.TargetText.size(); ++i) {
      // Looks at target texts alone. With python3 as the source, a template it refuses gives "E",
      // and the test drops that case by itself.
      if (C.TargetText[i] != '\\') continue;
      const char n = C.TargetText[i + 1];
      if (std::isalpha(static_cast<unsigned char>(n)) && std::string("gnrtabfv").find(n) == std::string::npos)
        return "python3 here refuses an unknown letter escape in a template, which Python 3.5 keeps as text";
      // Steps over the escaped character. In a text of two backslashes and a "k", the second
      // backslash would otherwise seem to begin the escape \k.
      ++i;
    }
  if (const std::string* t = side("ruby");
      t && (C.Regex.find("(?<") != std::string::npos || t->find("\\k<") != std::string::npos))
    return "with a named group Ruby numbers no group for a reference, and reads \\k<name> in a replacement, "
           "which its replacement flavor does not have";
  return nullptr;
}

TEST(ConverterRealEngines, ReplaceAndSplitActionsAgreeWithTheEngines) {
  // One missing program skips the whole test, not just the pairs of that language. An entry
  // without a program has nothing to look for.
  for (const Language& l : kLanguages)
    if (l.Program && !HasProgram(l.Program)) GTEST_SKIP() << l.Program << " is missing";

  std::mt19937 random(82);
  std::vector<std::pair<std::string, std::string>> replaceActions;
  for (int i = 0; i < 50; ++i) replaceActions.push_back({ReplaceRegex(random), ReplaceText(random)});
  std::vector<std::string> splitRegexes;
  // Draws until 14 different regexes are found. Seven atoms allow at most 2 * (7 + 49) = 112, so
  // the loop has plenty to choose from.
  for (std::set<std::string> seen; splitRegexes.size() < 14;)
    if (std::string r = SplitRegex(random); seen.insert(r).second) splitRegexes.push_back(r);
  // The limit goes into the input lines as a decimal number, and the scripts compare it with
  // -2147483647, so kSplitNoLimit has to keep that value.
  const int32_t limits[] = {kSplitNoLimit, 0, 1, 2, -1, -2};

  TRegexConverter c;
  TRegexReplaceConverter rc;
  std::vector<Case> cases;
  // The input lines carry a regex but no options, so the conversions start with these four
  // switched off on both sides.
  auto options = [](int Flavor) {
    TRegexOptionsFlavored o;
    o.SetFlavorDefaults(TRegexFlavor(Flavor));
    o.MultiLine = o.CaseInsensitive = o.DotAll = o.FreeSpacing = false;
    return o;
  };
  for (size_t s = 0; s < std::size(kLanguages); ++s) {
    for (size_t t = 0; t < std::size(kLanguages); ++t) {
      if (s == t) continue;
      const Language &from = kLanguages[s], &to = kLanguages[t];
      c.SetSourceFlavor(TRegexFlavor(from.Regex));
      c.SetTargetFlavor(TRegexFlavor(to.Regex));
      rc.SetSourceFlavor(TRegexReplaceFlavor(from.Replace));
      rc.SetTargetFlavor(TRegexReplaceFlavor(to.Replace));
      const std::string pair = std::string(from.Name) + "->" + to.Name + " ";
      for (const auto& [regex, replacement] : replaceActions) {
        TRegexOptionsFlavored so = options(from.Regex), to_ = options(to.Regex);
        TRegexConverterGroupList groups;
        // Set for each action, because the split loop below leaves Purpose at 2 when the next pair
        // of languages begins.
        c.Purpose = 1;
        const std::string convertedRegex = Utf16ToUtf8(c.Convert(Utf8ToUtf16(regex), so, to_, groups));
        if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
        TRegexOptionsFlavored rso, rto;
        const std::string converted = Utf16ToUtf8(rc.Convert(Utf8ToUtf16(replacement), rso, rto, groups, &c));
        // The replacement converter was handed c, so the regex converter's Differences are tested
        // once more after it.
        if (!rc.Errors.Empty() || !rc.Unsupported.Empty() || !rc.Differences.Empty() || !c.Differences.Empty())
          continue;
        for (const char* subject : kSubjects)
          cases.push_back({s, t, "R\t" + Hex(regex) + "\t" + Hex(replacement) + "\t" + Hex(subject),
                           "R\t" + Hex(convertedRegex) + "\t" + Hex(converted) + "\t" + Hex(subject),
                           pair + regex + " / " + replacement + " => " + convertedRegex + " / " + converted +
                               " on \"" + subject + "\"",
                           pair + regex + " / " + replacement, true, regex, replacement, converted});
      }
      // Placed after the replace actions, so a pair with pcre2 still gets its replace cases and
      // loses just the split ones.
      if (from.Split < 0 || to.Split < 0) continue;
      c.SetSourceSplitFlavor(TRegexSplitFlavor(from.Split));
      c.SetTargetSplitFlavor(TRegexSplitFlavor(to.Split));
      for (const std::string& regex : splitRegexes)
        for (const int32_t limit : limits)
          for (int flags = 0; flags < 4; ++flags) {
            TRegexOptionsFlavored so = options(from.Regex), to_ = options(to.Regex);
            TRegexConverterGroupList groups;
            c.Purpose = 2;
            const std::string converted = Utf16ToUtf8(c.Convert(Utf8ToUtf16(regex), so, to_, groups));
            if (!c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty()) continue;
            // Changed in place by ConvertSplitOptions. The key and the source line therefore take
            // their values from flags and limit: flags 2 is written as "0 1", capture off and
            // empty on.
            bool capture = flags & 1, empty = flags & 2;
            int32_t l = limit;
            c.ConvertSplitOptions(l, capture, empty);
            if (!c.Unsupported.Empty() || !c.Differences.Empty()) continue;
            const std::string key = pair + regex + " " + std::to_string(limit) + " " + std::to_string(flags & 1) +
                                    " " + std::to_string(flags >> 1);
            for (const char* subject : kSplitSubjects)
              cases.push_back({s, t,
                               "S\t" + Hex(regex) + "\t" + std::to_string(limit) + "\t" + std::to_string(flags & 1) +
                                   "\t" + std::to_string(flags >> 1) + "\t" + Hex(subject),
                               "S\t" + Hex(converted) + "\t" + std::to_string(l) + "\t" + std::to_string(capture) +
                                   "\t" + std::to_string(empty) + "\t" + Hex(subject),
                               key + " => " + converted + " " + std::to_string(l) + " " + std::to_string(capture) +
                                   " " + std::to_string(empty) + " on \"" + subject + "\"",
                               key, false, regex, "", ""});
          }
    }
  }
  ASSERT_GT(cases.size(), 1000u);

  // One run per language: the source lines of its cases, then the target lines.
  std::vector<std::vector<std::string>> input(std::size(kLanguages));
  // For each case, the position of its source line in the source language's input and of its
  // target line in the target language's input.
  std::vector<std::pair<size_t, size_t>> at(cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    // The size before the push is the index the line is about to get.
    at[i].first = input[cases[i].Source].size();
    input[cases[i].Source].push_back(cases[i].SourceLine);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    at[i].second = input[cases[i].Target].size();
    input[cases[i].Target].push_back(cases[i].TargetLine);
  }
  std::vector<std::vector<std::string>> output(std::size(kLanguages));
  for (size_t l = 0; l < std::size(kLanguages); ++l) {
    output[l] = RunLanguage(kLanguages[l], input[l]);
    // Results are found by line position, so a missing or extra line would pair cases with foreign
    // results. The assertion stops the test before any such lookup.
    ASSERT_EQ(output[l].size(), input[l].size()) << kLanguages[l].Name;
  }

  std::set<std::string> failures;
  size_t compared = 0, comparedPcre2 = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string& want = output[cases[i].Source][at[i].first];
    // An "E" from the target is not passed over: the source produced a result, so a refusal of the
    // converted action is a disagreement.
    const std::string& got = output[cases[i].Target][at[i].second];
    if (want == "E") continue;  // the source language refuses the action itself
    // Neither a refused source nor a rule left out is counted, so compared holds just the cases
    // whose results are really set against each other.
    if (RuleNotModelled(cases[i])) continue;
    ++compared;
    // Pairs with the in-process engine have their own count, so that losing them all could not
    // hide behind the total.
    if (!kLanguages[cases[i].Source].Program || !kLanguages[cases[i].Target].Program) ++comparedPcre2;
    if (want != got && !kExpectedDisagreements.count(cases[i].Key))
      failures.insert(cases[i].Shown + ": " + Readable(want) + " vs " + Readable(got));
  }
  // Without these floors the test would pass if conversions stopped being silent and hardly a case
  // were left.
  EXPECT_GT(compared, 3000u);
  EXPECT_GT(comparedPcre2, 300u);
  for (const std::string& f : failures) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace vtq::testing
