// The regex operators an action writes, checked by the real languages: each
// operator compiles with the option letters the action has, and matches the
// same sample strings as the action's regex handed to the same engine as a
// plain string (the writers' escapes change the source text, not what it
// matches). A language that is not installed is skipped.
#include <algorithm>
#include <cstdlib>

#include "data/vanto_action.h"
#include "flavors/literal_escaping.h"
#include "string_oracle.h"

namespace vtq {
namespace {

using test::HasProgram;
using test::RunCapture;
using test::TOracleFolder;

std::string Hex(const std::u16string& Text) { return test::HexUtf8(Text); }

struct TOperatorCase {
  std::u16string Regex;
  bool DotAll, CaseInsensitive, MultiLine, FreeSpacing;
};

// Regexes with what the operator writers escape or keep: delimiters, escaped
// delimiters and backslashes, controls, interpolation starters, quotes.
const TOperatorCase kCases[] = {
    {u"", false, false, false, false},
    {u"a/b\t", false, true, false, false},
    {u"x\\/y|\\\\/", false, false, true, false},
    {u"^a\r\nb$", false, false, true, false},
    {u"[/!%~]+", false, false, false, false},
    {u"a/b!c", true, true, false, false},
    {u"#{1}#$|#a", false, false, false, false},
    {u"a b # c {\n|d", false, false, false, true},
    {u"it's \\d+", false, true, false, false},
    {u"caf\u00e9.", true, false, false, false},
    // What Perl and Ruby interpolate, JavaScript's line terminators, wide
    // characters, inline options.
    {u"\\w+@example\\.com|a$b|[$@]x|#@y|#@@z", false, false, false, false},
    {u"a\u2028|b\u2029|c\\\u2028|\u0085", false, false, false, false},
    {u"\U0001F600+|(?i:ab)", false, false, false, false},
    {u"x # $y @z\n|w|(?i:caf\u00e9)", false, false, false, true},
};

const std::u16string kSubjects[] = {u"a/b\t",  u"A/B\t",   u"x/y",   u"\\/",    u"a\r\nb", u"a\nb",     u"//!%~",
                                    u"A/B!C",  u"a/b\nc",  u"#",     u"##",     u"#$",     u"ab",       u"d",
                                    u"abc",    u"it's 42", u"IT'S 7", u"caf\u00e9!", u"caf\u00e9\n", u"", u"#a",
                                    u"joe@example.com", u"a", u"@x", u"$x", u"#@y", u"#@@z", u"a\u2028", u"c\u2028",
                                    u"\u0085", u"\U0001F600", u"AB", u"CAF\u00c9", u"w", u"xz"};

// The fixed cases, and with VTQ_ORACLE_RANDOM=<seed> random regexes of the
// same hard characters, each with a text it matches among the subjects.
const std::vector<test::TOracleRegex>& RandomCases() {
  static const std::vector<test::TOracleRegex> cases = test::RandomOracleRegexes();
  return cases;
}

std::vector<TOperatorCase> AllCases() {
  std::vector<TOperatorCase> all(std::begin(kCases), std::end(kCases));
  for (const test::TOracleRegex& r : RandomCases())
    all.push_back({r.Regex, r.DotAll, r.CaseInsensitive, r.MultiLine, r.FreeSpacing});
  return all;
}

std::vector<std::u16string> Subjects() {
  std::vector<std::u16string> all(std::begin(kSubjects), std::end(kSubjects));
  for (const test::TOracleRegex& r : RandomCases()) all.push_back(r.Sample);
  return all;
}

std::string SubjectsHex(const char* Separator) {
  std::string out;
  for (const std::u16string& s : Subjects()) out += std::string(out.empty() ? "" : Separator) + "\"" + Hex(s) + "\"";
  return out;
}

std::unique_ptr<TVantoAction> ActionFor(const TOperatorCase& C, const char16_t* Preset) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(Preset));
  a->Regex = C.Regex;
  a->Options->DotAll = C.DotAll;
  a->Options->CaseInsensitive = C.CaseInsensitive;
  a->Options->MultiLine = C.MultiLine;
  a->Options->FreeSpacing = C.FreeSpacing;
  return a;
}

std::string Sorted(std::string s) {
  std::sort(s.begin(), s.end());
  return s;
}

// Runs the program; every output line is "<letters>|<matches of the
// operator>|<matches of the plain regex>", one per case.
void CheckLines(const std::string& Program, const std::string& FileName, const std::string& Command,
                const std::vector<std::string>& Letters, const std::vector<std::string>& Literals) {
  TOracleFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  folder.Write(FileName, Program);
  int status = 0;
  const std::string output = RunCapture("cd '" + folder.Path + "' && " + Command + " 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  std::printf("oracle %s: %zu operators\n", FileName.c_str(), Letters.size());
  size_t start = 0;
  for (size_t i = 0; i < Letters.size(); ++i) {
    const size_t end = output.find('\n', start);
    ASSERT_NE(end, std::string::npos) << output;
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const size_t bar1 = line.find('|'), bar2 = line.rfind('|');
    ASSERT_TRUE(bar1 != std::string::npos && bar2 > bar1) << line;
    EXPECT_EQ(Sorted(line.substr(0, bar1)), Sorted(Letters[i])) << Literals[i];
    const std::string byOperator = line.substr(bar1 + 1, bar2 - bar1 - 1);
    EXPECT_EQ(byOperator.size(), Subjects().size()) << line;
    EXPECT_EQ(byOperator.find_first_not_of("01"), std::string::npos) << line;
    EXPECT_EQ(byOperator, line.substr(bar2 + 1)) << Literals[i];
  }
}

TEST(ActionOperatorOracle, JavaScript) {
  if (!HasProgram("node")) GTEST_SKIP() << "node is not installed";
  std::string cases;
  std::vector<std::string> letters, literals;
  for (const TOperatorCase& c : AllCases()) {
    if (c.FreeSpacing || c.DotAll) continue;  // JavaScript's operator carries neither
    if (c.Regex.find(u"(?i") != std::u16string::npos) continue;  // nor inline options
    const std::string op = Utf16ToUtf8(ActionFor(c, u"msie")->GetRegexAsJavaScriptOp());
    cases += "  [" + op + ", \"" + Hex(c.Regex) + "\"],\n";
    literals.push_back(op);
    letters.push_back(std::string(c.CaseInsensitive ? "i" : "") + (c.MultiLine ? "m" : ""));
  }
  const std::string program =
      "const dec = h => Buffer.from(h, 'hex').toString('utf8');\n"
      "const subjects = [" + SubjectsHex(", ") + "].map(dec);\n"
      "const cases = [\n" + cases + "];\n"
      "for (const [op, raw] of cases) {\n"
      "  const r = new RegExp(dec(raw), op.flags);\n"
      "  const m = re => subjects.map(s => re.test(s) ? 1 : 0).join('');\n"
      "  console.log(op.flags + '|' + m(op) + '|' + m(r));\n"
      "}\n";
  CheckLines(program, "o.js", "node o.js", letters, literals);
}

TEST(ActionOperatorOracle, Perl) {
  if (!HasProgram("perl")) GTEST_SKIP() << "perl is not installed";
  std::string cases;
  std::vector<std::string> letters, literals;
  for (const TOperatorCase& c : AllCases()) {
    // The operator keeps a CR LF as it is, and Perl reads a CR LF source line end as LF.
    if (c.Regex.find(u"\r\n") != std::u16string::npos) continue;
    // m// as qr//: the same delimiters, escapes and modifiers.
    const std::string op = "qr" + Utf16ToUtf8(ActionFor(c, u"perl522")->GetPerlOperator()).substr(1);
    cases += "  [" + op + ", '" + Hex(c.Regex) + "'],\n";
    literals.push_back(op);
    letters.push_back(std::string(c.DotAll ? "s" : "") + (c.CaseInsensitive ? "i" : "") + (c.MultiLine ? "m" : "") +
                      (c.FreeSpacing ? "x" : ""));
  }
  const std::string program =
      "use strict; use warnings; no warnings qw(regexp); use utf8; use re qw(regexp_pattern);\n"
      "binmode STDOUT;\n"
      "sub dec { my $s = pack('H*', $_[0]); utf8::decode($s); return $s; }\n"
      "my @subjects = map { dec($_) } (" + SubjectsHex(", ") + ");\n"
      "my @cases = (\n" + cases + ");\n"
      "for my $c (@cases) {\n"
      "  my ($op, $raw) = @$c;\n"
      "  my (undef, $mods) = regexp_pattern($op);\n"
      "  $raw = dec($raw);\n"
      "  my $r = qr/(?^$mods:$raw)/;\n"
      "  my $m = sub { my $re = shift; join('', map { $_ =~ $re ? 1 : 0 } @subjects) };\n"
      "  (my $letters = $mods) =~ tr/u//d;  # the character set, not an option\n"
      "  print $letters, '|', $m->($op), '|', $m->($r), \"\\n\";\n"
      "}\n";
  CheckLines(program, "o.pl", "perl o.pl", letters, literals);
}

TEST(ActionOperatorOracle, PerlSubstitution) {
  if (!HasProgram("perl")) GTEST_SKIP() << "perl is not installed";
  struct Case {
    std::u16string Regex, Replace, Subject, Expected;
    const char16_t* Preset = u"perl522";
  };
  const Case cases[] = {
      // What the replacement part would interpolate.
      {u"(\\w+)@x", u"$1@y", u"joe@x", u"joe@y"},
      {u"a", u"$$5-$0-cost$", u"xa", u"x$5-a-cost$", u"csharp20"},
      // "$0" is the whole match only where the flavor reads it so.
      {u"a", u"<$0>", u"xa", u"x<$0>"},
      {u"a", u"$$0|$0", u"xa", u"x$0|a", u"csharp20"},
      {u"a", u"<\\0>", u"xa", u"x<a>", u"tcl86"},
      {u"(a)/(b)", u"\\2-\\1!", u"xa/by", u"xb-a!y"},
      {u"(a)!(%)", u"/\\U2\\l1/", u"a!%", u"/%a/"},
      {u"~(x)", u"[\\1]{\\1}", u"~x~x", u"[x]{x}~x"},
      {u"(\\w+)", u"<\\1>\\\\", u"ab cd", u"<ab>\\ cd"},
      {u"(?<w>b)/", u"[\\g<w>]", u"ab/c", u"a[b]c"},
      // A bracket or an arrow after a reference would take an element.
      {u"(a)", u"$1[1]$&{x}$1->[0]", u"a", u"a[1]a{x}a->[0]"},
      // Backslashes the flavor reads literally, one at the end.
      {u"a", u"x\\", u"a", u"x\\"},
      {u"(a)", u"\\n\\}$1\\", u"a", u"\\n\\}a\\", u"csharp20"},
  };
  std::string lines;
  for (const Case& c : cases) {
    auto a = std::make_unique<TVantoAction>();
    a->SetFlavor(TVantoFlavor::FindBuiltIn(c.Preset));
    a->SetPurpose(rpReplace);
    a->Regex = c.Regex;
    a->Replace = c.Replace;
    a->Options->MultiLine = false;
    lines += "{ my $t = dec('" + Hex(c.Subject) + "'); $t =~ " + Utf16ToUtf8(a->GetPerlOperator()) +
             "; print unpack('H*', $t), \"\\n\"; }\n";
  }
  TOracleFolder folder;
  folder.Write("s.pl", "use strict; use warnings;\nsub dec { return pack('H*', $_[0]); }\n" + lines);
  std::printf("oracle s.pl: %zu substitutions\n", std::size(cases));
  int status = 0;
  const std::string output = RunCapture("cd '" + folder.Path + "' && perl s.pl 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  const std::vector<std::u16string> got = test::DecodeHexLines(output);
  ASSERT_EQ(got.size(), std::size(cases)) << output;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(Utf16ToUtf8(got[i]), Utf16ToUtf8(cases[i].Expected));
}

// A random replacement: pieces of literal text (written in the flavor's own
// escapes) and references to the whole match or group 1, as the flavor
// writes them.
struct TReplacePiece {
  std::u16string Literal;
  int Group = -1;  // -1: the literal; 0: the whole match; 1: group 1
};

struct TRandomSubstitution {
  std::u16string Regex, Subject, Replace;
  bool CaseInsensitive, FreeSpacing;
  std::vector<TReplacePiece> Pieces;
};

// With VTQ_ORACLE_RANDOM=<seed>: the random regexes, each made group 1 of
// the regex and applied to its sample, with random replacements of the hard
// characters in the replacement flavors of the given presets.
std::vector<TRandomSubstitution> RandomSubstitutions(const char16_t* Preset,
                                                     const std::vector<std::u16string>& References) {
  const char* seed = std::getenv("VTQ_ORACLE_RANDOM");
  if (!seed || !*seed) return {};
  static const char16_t* const kLiterals[] = {
      u"a",  u"1", u"@x", u"@", u"$", u"$$", u"$x", u"#{y}", u"#@z", u"\\", u"\\n", u"/", u"!", u"%", u"~",
      u"{", u"}", u"'", u"\"", u"`", u"&", u"[1]", u"\t", u"\n", u"\u00e9", u"\U0001F600", u"\u2028", u"-"};
  uint64_t state = std::strtoull(seed, nullptr, 10) * 0xA24BAED4963EE407ull + 3;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  const TRegexReplaceFlavor flavor = TVantoFlavor::FindBuiltIn(Preset).ReplaceFlavor;
  std::vector<TRandomSubstitution> out;
  for (const test::TOracleRegex& r : RandomCases()) {
    // A CR LF in the source reads as LF in Perl.
    if (r.Regex.find(u"\r\n") != std::u16string::npos) continue;
    TRandomSubstitution c{u"(" + r.Regex + u")", r.Sample, u"", r.CaseInsensitive, r.FreeSpacing, {}};
    const int pieces = 1 + int(next() % 6);
    for (int p = 0; p < pieces; ++p) {
      if (next() % 3 == 0) {
        const size_t k = next() % References.size();
        c.Pieces.push_back({References[k], k == 0 ? 0 : 1});
        c.Replace += References[k];
        continue;
      }
      const std::u16string text = kLiterals[next() % std::size(kLiterals)];
      // A digit right after a numbered reference would make it another group.
      const bool afterNumber = !c.Replace.empty() && c.Pieces.back().Group >= 0 && c.Replace.back() >= u'0' &&
                               c.Replace.back() <= u'9';
      if (afterNumber && text[0] >= u'0' && text[0] <= u'9') continue;
      c.Pieces.push_back({text, -1});
      c.Replace += text;
    }
    // Each literal escaped where it stands, from the last to the first: what
    // follows it decides (a "$" before "&" or "0" is a reference).
    std::vector<size_t> starts;
    size_t at = 0;
    for (const TReplacePiece& p : c.Pieces) {
      starts.push_back(at);
      at += p.Literal.size();
    }
    char16_t unescapable = 0;
    for (size_t p = c.Pieces.size(); p-- > 0 && !unescapable;)
      if (c.Pieces[p].Group < 0)
        c.Replace = EscapeReplaceLiteral(c.Replace, flavor, false, unescapable, int32_t(starts[p] + 1),
                                         int32_t(starts[p] + c.Pieces[p].Literal.size()));
    if (unescapable) continue;
    out.push_back(std::move(c));
  }
  return out;
}

// Random replacements through s///: Perl's result equals the subject with
// its first match replaced by the pieces, built from Perl's own match.
TEST(ActionOperatorOracle, PerlSubstitutionRandom) {
  if (!HasProgram("perl")) GTEST_SKIP() << "perl is not installed";
  struct TFlavorRefs {
    const char16_t* Preset;
    std::vector<std::u16string> References;  // first: the whole match; the rest: group 1
  };
  const TFlavorRefs flavors[] = {
      {u"perl522", {u"$&", u"$1", u"${1}", u"\\1"}},
      {u"csharp20", {u"$0", u"$1", u"${1}"}},
  };
  std::string cases;
  std::vector<std::string> operators;
  for (const TFlavorRefs& f : flavors) {
    for (const TRandomSubstitution& c : RandomSubstitutions(f.Preset, f.References)) {
      auto a = std::make_unique<TVantoAction>();
      a->SetFlavor(TVantoFlavor::FindBuiltIn(f.Preset));
      a->SetPurpose(rpReplace);
      a->Regex = c.Regex;
      a->Replace = c.Replace;
      a->Options->DotAll = false;
      a->Options->MultiLine = false;
      a->Options->CaseInsensitive = c.CaseInsensitive;
      a->Options->FreeSpacing = c.FreeSpacing;
      const std::string op = Utf16ToUtf8(a->GetPerlOperator());
      std::string pieces;
      for (const TReplacePiece& p : c.Pieces)
        pieces += p.Group >= 0 ? "[" + std::to_string(p.Group) + "], " : "'" + Hex(p.Literal) + "', ";
      const std::string mods = std::string(c.CaseInsensitive ? "i" : "") + (c.FreeSpacing ? "x" : "");
      cases += "  [sub { my $t = shift; $t =~ " + op + "; $t }, '" + Hex(c.Subject) + "', '" + Hex(c.Regex) +
               "', '" + mods + "', [" + pieces + "]],\n";
      operators.push_back(Utf16ToUtf8(f.Preset) + ": " + op);
    }
  }
  if (operators.empty()) GTEST_SKIP() << "no random cases without VTQ_ORACLE_RANDOM";
  const std::string program =
      "use strict; use warnings; no warnings qw(regexp); use utf8;\n"
      "$SIG{__WARN__} = sub { my $m = shift; $m =~ s/\\s+/_/g; print 'warning:', $m };\n"
      "sub dec { my $s = pack('H*', $_[0]); utf8::decode($s); return $s; }\n"
      "sub hex8 { my $s = shift; utf8::encode($s); return unpack('H*', $s); }\n"
      "my @cases = (\n" + cases + ");\n"
      "for my $c (@cases) {\n"
      "  my ($op, $subject, $raw, $mods, $pieces) = @$c;\n"
      "  my $t = dec($subject);\n"
      "  my $r = qr/(?^$mods:${\\ dec($raw)})/;\n"
      "  my $want = $t;\n"
      "  if ($t =~ $r) {\n"
      "    my @g = map { defined $-[$_] ? substr($t, $-[$_], $+[$_] - $-[$_]) : '' } (0, 1);\n"
      "    my $by = join('', map { ref $_ ? $g[$_->[0]] : dec($_) } @$pieces);\n"
      "    $want = substr($t, 0, $-[0]) . $by . substr($t, $+[0]);\n"
      "  }\n"
      "  print hex8($op->($t)), ' ', hex8($want), \"\\n\";\n"
      "}\n";
  TOracleFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  folder.Write("r.pl", program);
  int status = 0;
  const std::string output = RunCapture("cd '" + folder.Path + "' && perl r.pl 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  std::printf("oracle r.pl: %zu random substitutions\n", operators.size());
  size_t start = 0;
  for (const std::string& op : operators) {
    const size_t end = output.find('\n', start);
    ASSERT_NE(end, std::string::npos) << output;
    const std::string line = output.substr(start, end - start);
    start = end + 1;
    const size_t space = line.find(' ');
    EXPECT_EQ(line.substr(0, space), line.substr(space + 1)) << op;
  }
}

TEST(ActionOperatorOracle, RubyOperator) {
  if (!HasProgram("ruby")) GTEST_SKIP() << "ruby is not installed";
  std::string cases;
  std::vector<std::string> letters, literals;
  for (const TOperatorCase& c : AllCases()) {
    if (c.MultiLine) continue;  // Ruby's ^ and $ always match at line breaks
    const std::string op = Utf16ToUtf8(ActionFor(c, u"ruby22")->GetRegexAsRubyOp());
    cases += "  [" + op + ", \"" + Hex(c.Regex) + "\"],\n";
    literals.push_back(op);
    letters.push_back(std::string(c.DotAll ? "m" : "") + (c.CaseInsensitive ? "i" : "") + (c.FreeSpacing ? "x" : ""));
  }
  const std::string program =
      "# encoding: utf-8\n"
      "def dec(h) [h].pack('H*').force_encoding('UTF-8') end\n"
      "subjects = [" + SubjectsHex(", ") + "].map { |h| dec(h) }\n"
      "cases = [\n" + cases + "]\n"
      "cases.each do |op, raw|\n"
      "  r = Regexp.new(dec(raw), op.options)\n"
      "  l = ''\n"
      "  l += 'm' if op.options & Regexp::MULTILINE != 0\n"
      "  l += 'i' if op.options & Regexp::IGNORECASE != 0\n"
      "  l += 'x' if op.options & Regexp::EXTENDED != 0\n"
      "  m = ->(re) { subjects.map { |s| re.match?(s) ? 1 : 0 }.join }\n"
      "  puts l + '|' + m.(op) + '|' + m.(r)\n"
      "end\n";
  CheckLines(program, "o.rb", "ruby o.rb", letters, literals);
}

TEST(ActionOperatorOracle, PHPPregOperator) {
  if (!HasProgram("php")) GTEST_SKIP() << "php is not installed";
  std::string cases;
  std::vector<std::string> letters, literals;
  std::vector<TOperatorCase> all = AllCases();
  all.push_back({u"\\p{L}+\\x{e9}", false, true, false, false});
  all.push_back({u"a\\\\", false, false, false, false});
  for (const TOperatorCase& c : all) {
    const std::string op = Utf16ToUtf8(ActionFor(c, u"phppreg5609")->GetRegexAsPHPPreg());
    std::string mods = std::string(c.DotAll ? "s" : "") + (c.CaseInsensitive ? "i" : "") + (c.MultiLine ? "m" : "") +
                       (c.FreeSpacing ? "x" : "");
    if (c.Regex.find(u"\\p") != std::u16string::npos) mods += "u";
    // The plain regex between delimiters that no case uses.
    cases += "  [" + op + ", '" + Hex(c.Regex) + "', '" + mods + "'],\n";
    literals.push_back(op);
    letters.push_back(mods);
  }
  const std::string program =
      "<?php\n"
      "$subjects = array_map('hex2bin', [" + SubjectsHex(", ") + "]);\n"
      "$cases = [\n" + cases + "];\n"
      "foreach ($cases as [$op, $raw, $mods]) {\n"
      "  $d = strrpos($op, $op[0]);\n"
      "  $l = substr($op, $d + 1);\n"
      "  $r = \"\\x01\" . hex2bin($raw) . \"\\x01\" . $mods;\n"
      "  $m = function ($re) use ($subjects) { $o = ''; foreach ($subjects as $s) {\n"
      "    $x = preg_match($re, $s); if ($x === false) return 'error'; $o .= $x; } return $o; };\n"
      "  echo $l, '|', $m($op), '|', $m($r), \"\\n\";\n"
      "}\n";
  CheckLines(program, "o.php", "php o.php", letters, literals);
}

}  // namespace
}  // namespace vtq
