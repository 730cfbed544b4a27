// The smallest cases of differences from the real engines that generated
// cases once showed: caseless matching beyond ASCII, splits and replacements
// of empty subjects, replacement errors, line starts at the subject end,
// lookbehind alternatives, lazy lookarounds and case escapes before empty
// groups. Each answer is the one the engine gives.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "suite_harness.h"

namespace vtq::conformance {
namespace {

// What a case asks and how the answer is written:
//   kFind    every match, each "a-b" with its groups after it in brackets,
//            "a-b[c-d,-]" ("-" a group that took no part), "error" when the
//            regex does not compile
//   kReplace the text after replacing every match, or "error"
//   kSplit   the items as ["a","b"], or "error"
enum TAsk { kFind, kReplace, kSplit };

struct TFidelityCase {
  const char* Flavor;
  TAsk Ask;
  const char16_t* Regex;
  const char16_t* Subject;
  const char* Want;
  const char16_t* Replace = u"";
  bool Caseless = false;
  bool MultiLine = false;  // for the flavors that write no mode group
};

std::string Answer(const TFidelityCase& c) {
  TProbeCase p;
  p.Flavor = U16(c.Flavor);
  p.Regex = c.Regex;
  p.Subject = c.Subject;
  p.All = true;
  if (c.Caseless) p.CaseInsensitive = true;
  if (c.MultiLine) p.MultiLine = true;
  if (c.Ask == kReplace) p.Replace = std::u16string(c.Replace);
  p.Split = c.Ask == kSplit;
  const TProbeResult r = RunProbeCase(p);
  if (!r.Compiled) return "error";
  if (c.Ask == kReplace) return r.Replaced ? Utf16ToUtf8(*r.Replaced) : "error";
  if (c.Ask == kSplit) {
    if (!r.SplitItems) return "error";
    std::string s = "[";
    for (const std::u16string& item : *r.SplitItems) s += (s.size() > 1 ? ",\"" : "\"") + Utf16ToUtf8(item) + "\"";
    return s + "]";
  }
  std::string s;
  for (const auto& m : r.Matches) {
    if (!s.empty()) s += ' ';
    s += std::to_string(m[0].first) + "-" + std::to_string(m[0].second);
    if (m.size() < 2) continue;
    s += '[';
    for (size_t g = 1; g < m.size(); ++g) {
      if (g > 1) s += ',';
      s += m[g].first < 0 ? "-" : std::to_string(m[g].first) + "-" + std::to_string(m[g].second);
    }
    s += ']';
  }
  return s;
}

void Check(std::initializer_list<TFidelityCase> cases) {
  for (const TFidelityCase& c : cases)
    EXPECT_EQ(Answer(c), c.Want) << c.Flavor << " /" << Utf16ToUtf8(c.Regex) << "/ over \"" << Utf16ToUtf8(c.Subject)
                                 << "\"" << (c.Ask == kReplace ? " replaced by \"" + Utf16ToUtf8(c.Replace) + "\"" : "");
}

// Perl and PCRE fold by simple case folding, Python 3.5 joins the lower-case
// letters that share an upper case, Chrome compares upper cases (and never
// folds a non-ASCII letter to an ASCII one).
TEST(EngineFidelity, CaselessBeyondAscii) {
  Check({
      // The three sigmas are one class.
      {"perl522", kFind, u"\u03c3+", u"\u03a3\u03c2\u03c3", "0-3", u"", true},
      {"pcre1020", kFind, u"\u03c2", u"\u03a3\u03c3", "0-1 1-2", u"", true},
      {"python35", kFind, u"\u03a3+", u"\u03c2\u03c3", "0-2", u"", true},
      {"chrome", kFind, u"\u03c3", u"\u03c2\u03a3", "0-1 1-2", u"", true},
      // The long s and the micro sign.
      {"perl522", kFind, u"s\u00b5", u"\u017f\u03bc", "0-2", u"", true},
      {"pcre1020", kFind, u"[s][\u03bc]", u"\u017f\u00b5", "0-2", u"", true},
      {"python35", kFind, u"S\u039c", u"\u017f\u00b5", "0-2", u"", true},
      {"chrome", kFind, u"s", u"\u017f", "", u"", true},
      {"chrome", kFind, u"\u00b5", u"\u03bc\u039c", "0-1 1-2", u"", true},
      // The dotless and the dotted i: Python joins them to i, the others do not.
      {"python35", kFind, u"i", u"\u0131\u0130I", "0-1 1-2 2-3", u"", true},
      {"perl522", kFind, u"i", u"\u0131\u0130I", "2-3", u"", true},
      {"pcre1020", kFind, u"I", u"\u0131\u0130i", "2-3", u"", true},
      {"chrome", kFind, u"i", u"\u0131\u0130I", "2-3", u"", true},
      // A range takes the Kelvin sign and the long s with its letters.
      {"perl522", kFind, u"[a-z]+", u"\u212a\u017f", "0-2", u"", true},
      {"pcre1020", kFind, u"[^a-z]", u"\u212a\u017f-", "2-3", u"", true},
      {"python35", kFind, u"[j-t]+", u"\u212a\u017f", "0-2", u"", true},
      // Chrome: no Kelvin sign for k, no Angstrom sign for a ring, no title
      // case for a letter with iota subscript.
      {"chrome", kFind, u"k", u"\u212aK", "1-2", u"", true},
      {"chrome", kFind, u"\u00e5", u"\u212b\u00c5", "1-2", u"", true},
      {"chrome", kFind, u"\u1f80", u"\u1f88\u1f80", "1-2", u"", true},
      {"perl522", kFind, u"k\u00e5", u"\u212a\u212b", "0-2", u"", true},
      // Ruby folds as Perl does (as ruby matches them): the long s, the
      // Kelvin sign and the sigmas, in a class too, but not the dotted i.
      {"ruby22", kFind, u"s\u03c3", u"\u017f\u03c2", "0-2", u"", true},
      {"ruby22", kFind, u"[k_][\u00b5_]", u"\u212a\u039c", "0-2", u"", true},
      {"ruby22", kFind, u"[a-z]+", u"\u212a\u017f", "0-2", u"", true},
      {"ruby22", kFind, u"i", u"\u0131\u0130I", "2-3", u"", true},
      // Tcl's lower and upper take in its whole alnum class under -nocase,
      // digits too (as tclsh matches them); alpha stays letters.
      {"tcl86", kFind, u"[[:lower:]]+", u"09!AZ_az", "0-2 3-5 6-8", u"", true},
      {"tcl86", kFind, u"[^[:upper:]]", u"a5!", "2-3", u"", true},
      {"tcl86", kFind, u"[[:alpha:]]+", u"09AZ", "2-4", u"", true},
      // Tcl folds a literal and a class member to its lower and upper case
      // only, one member or more: k leaves out the Kelvin sign, the Kelvin
      // sign takes in k but not K (as tclsh's regexp -indices answers).
      {"tcl86", kFind, u"k", u"\u212a", "", u"", true},
      {"tcl86", kFind, u"\u212a", u"K\u212ak", "1-2 2-3", u"", true},
      {"tcl86", kFind, u"ka", u"\u212aa", "", u"", true},
      {"tcl86", kFind, u"[k]", u"\u212aK", "1-2", u"", true},
      {"tcl86", kFind, u"[^k]", u"\u212aK", "0-1", u"", true},
      {"tcl86", kFind, u"[i]", u"\u0130i", "1-2", u"", true},
      // Case-sensitive matching is untouched.
      {"perl522", kFind, u"\u03c3", u"\u03a3\u03c2", ""},
  });
}

// Perl joins caseless literal text into and out of plain groups and across
// escapes before it folds it (perl 5.36 matches the sharp s with "s(?:s)"),
// not across a capturing, quantified or alternating group; Ruby joins none
// of them, but writes a literal that an exact count repeats out as text.
TEST(EngineFidelity, TextFoldingToSeveral) {
  Check({
      {"perl522", kFind, u"s(?:s)", u"\u00df", "0-1", u"", true},
      {"perl522", kFind, u"s\\x{73}", u"\u00df", "0-1", u"", true},
      {"perl522", kFind, u"\\x73(?i:S)", u"\u00df", "0-1", u"", true},
      {"perl522", kFind, u"^(?:f)f(?:(?:i))$", u"\ufb03", "0-1", u"", true},
      {"perl522", kFind, u"s(s)", u"\u00dfss", "1-3[2-3]", u"", true},
      {"perl522", kFind, u"s(?:s|t)", u"\u00df", "", u"", true},
      {"perl522", kFind, u"s(?:s)?", u"\u00df", "", u"", true},
      {"perl522", kFind, u"(?-i:s)s", u"\u00df", "", u"", true},
      {"ruby22", kFind, u"s(?:s)", u"\u00df", "", u"", true},
      {"ruby22", kFind, u"s{2}", u"\u00dfs", "0-1", u"", true},
      {"ruby22", kFind, u"x(?:s){2}", u"x\u00df", "0-2", u"", true},
      {"ruby22", kFind, u"f{3}", u"f\ufb00", "0-2", u"", true},
      {"ruby22", kFind, u"s{2}s", u"s\u00df", "", u"", true},
      {"ruby22", kFind, u"s{1,2}", u"\u00df", "", u"", true},
      {"ruby22", kFind, u"\\x73", u"\u017f", "0-1", u"", true},
  });
}

// An empty subject: without a match Java, Python and JavaScript answer one
// empty item (Perl none); JavaScript answers none when the regex matches it.
TEST(EngineFidelity, SplitsOfAnEmptySubject) {
  Check({
      {"java8", kSplit, u"x", u"", "[\"\"]"},
      {"python35", kSplit, u"x", u"", "[\"\"]"},
      {"chrome", kSplit, u"x", u"", "[\"\"]"},
      {"perl522", kSplit, u"x", u"", "[]"},
      {"chrome", kSplit, u"x*", u"", "[]"},
      {"java8", kSplit, u"x*", u"", "[\"\"]"},
      // A subject that is not empty splits as before.
      {"chrome", kSplit, u"x", u"axb", "[\"a\",\"b\"]"},
      {"java8", kSplit, u"x", u"ax", "[\"a\"]"},
  });
}

// Java and PCRE2 read the replacement text at a match: a group the regex
// lacks is an error there and no error without a match; PCRE2 refuses an
// unset group at the match that leaves it unset.
TEST(EngineFidelity, ReplacementErrorsAtAMatch) {
  Check({
      {"pcre1020", kReplace, u"x", u"ab", "ab", u"$1"},
      {"pcre1020", kReplace, u"a", u"ab", "error", u"$1"},
      {"java8", kReplace, u"x", u"ab", "ab", u"$1"},
      {"java8", kReplace, u"a", u"ab", "error", u"$1"},
      {"pcre1020", kReplace, u"(a)|b", u"ab", "error", u"[$1]"},
      {"pcre1020", kReplace, u"(a)|b", u"aa", "[a][a]", u"[$1]"},
      // Perl: an unset group inserts nothing.
      {"perl522", kReplace, u"(a)|b", u"ab", "[a][]", u"[$1]"},
  });
}

// Perl's \u and \l act on the next character produced, also when the group
// they stand before captured nothing.
TEST(EngineFidelity, CaseEscapeBeforeAnEmptyGroup) {
  Check({
      {"perl522", kReplace, u"(a)(x?)", u"a", "A", u"\\u$2$1"},
      {"perl522", kReplace, u"(A)(x?)", u"A", "a", u"\\l$2$1"},
      {"perl522", kReplace, u"(a)(x?)", u"a", "A", u"\\u$1$2"},
      {"perl522", kReplace, u"(ab)(x?)", u"ab", "Ab", u"\\u$2\\L$1"},
  });
}

// Perl, PCRE and Java take no line start after a line break that ends the
// subject; Java none in an empty subject either. Python and JavaScript do.
TEST(EngineFidelity, LineStartAtTheSubjectEnd) {
  Check({
      {"perl522", kFind, u"(?m)^", u"a\n", "0-0"},
      {"pcre1020", kFind, u"(?m)^", u"a\nb\n", "0-0 2-2"},
      {"java8", kFind, u"(?m)^", u"a\n", "0-0"},
      {"perl522", kFind, u"(?m)^", u"", "0-0"},
      {"java8", kFind, u"(?m)^", u"", ""},
      {"python35", kFind, u"(?m)^", u"a\n", "0-0 2-2"},
      {"chrome", kFind, u"^", u"a\n", "0-0 2-2", u"", false, true},
  });
}

// A lookbehind is not entered again once one of its alternatives matched;
// a lazy quantifier on a lookaround tries it last.
TEST(EngineFidelity, LookaroundBacktracking) {
  Check({
      {"pcre1020", kFind, u"(?<=(b)|(ab))c\\2", u"abcab", ""},
      {"pcre1020", kFind, u"(?<=(b)|(ab))c(?(1)x|y)", u"abcy", ""},
      {"pcre1020", kFind, u"(?<=(b)|(ab))c(?(1)x|y)", u"abcx", "2-4[1-2,-]"},
      {"pcre1020", kFind, u"(?=(a))??", u"a", "0-0[-] 1-1[-]"},
      {"perl522", kFind, u"(?=(a))??", u"a", "0-0[-] 1-1[-]"},
      {"java8", kFind, u"(?=(a))??", u"a", "0-0[-] 1-1[-]"},
  });
}

// Java changes a group's value only when the group captures again: what the
// body of a refused negative lookaround or a left positive one captured
// stays, also through later starts of the same search. Perl clears it.
TEST(EngineFidelity, JavaKeepsLookaroundCaptures) {
  Check({
      {"java8", kFind, u"(?<!(a)(?:b|c))", u"abab", "0-0[-] 1-1[-] 3-3[0-1]"},
      {"java8", kFind, u"(?<!(b)c)?", u"bcbb", "0-0[-] 1-1[-] 2-2[0-1] 3-3[-] 4-4[-]"},
      {"java8", kFind, u"(?<!(ab|b))", u"abcabb", "0-0[-] 1-1[-] 3-3[1-2] 4-4[-]"},
      {"java8", kFind, u"(?!(a)b).", u"abc", "1-2[0-1] 2-3[-]"},
      {"java8", kFind, u"(?:(?=(a))x|a)b", u"ab", "0-2[0-1]"},
      {"java8", kFind, u"(?:(?=(a)b)ac|a)", u"ab", "0-1[0-1]"},
      {"perl522", kFind, u"(?!(a)b).", u"abc", "1-2[-] 2-3[-]"},
      {"perl522", kFind, u"(?:(?=(a)b)ac|a)", u"ab", "0-1[-]"},
  });
}

// Group spans once matching has backtracked over iterations of a repeat.
// Java repeats a fixed-width group by counting back over its iterations: the
// captures made inside them stay, even from an attempt that failed at an
// earlier start; a group with alternatives restores them, as other engines
// do, and an iteration that matched the empty string ends the repeat, even
// below its minimum. Perl leaves a repeated fixed-width group without groups inside unset
// when it runs zero times, and an empty iteration goes straight on to what
// follows the repeat; PCRE takes a bounded repeat's further iterations after
// an empty one. Tcl gives a repeated group the shortest last iteration
// after the longest run of the others (a repeat that may run zero times
// excepted).
TEST(EngineFidelity, GroupSpansAfterBacktracking) {
  Check({
      {"java8", kFind, u"(?:(\\w))*(\\w+\\w)", u"b1", "0-2[1-2,0-2]"},
      {"java8", kFind, u"(?:(a))*c|b", u"ab", "1-2[0-1]"},
      {"java8", kFind, u"((a))*c|b", u"ab", "1-2[-,0-1]"},
      {"java8", kFind, u"(?:(a)\\1)*c|b", u"aab", "2-3[0-1]"},
      {"java8", kFind, u"(?:(?=a|x)(a))*c|b", u"ab", "1-2[0-1]"},
      {"java8", kFind, u"(?:(a)|x)*c|b", u"ab", "1-2[-]"},
      {"java8", kFind, u"(?:(.))*(\\w+\\w)", u"b1", "0-2[1-2,0-2]"},
      {"java8", kFind, u"(a*|\\w){1,2}[a-c]", u"1b", "0-2[1-1]"},
      {"java8", kFind, u"(c{0,2}\\b(.?)){2,}", u"1b", "0-0[0-0,0-0] 2-2[2-2,2-2]"},
      {"pcre1020", kFind, u"(?:(\\w))*(\\w+\\w)", u"b1", "0-2[-,0-2]"},
      {"perl522", kFind, u"((b)?)*", u"babb", "0-1[1-1,-] 1-1[1-1,-] 2-4[4-4,-] 4-4[4-4,-]"},
      {"perl522", kFind, u"(?:(b)?c)*", u"bcc", "0-3[-] 3-3[-]"},
      {"perl522", kFind, u"(?:(b)?)*c", u"bc", "0-2[-]"},
      {"perl522", kFind, u"(?:(b+)?c)*", u"bcc", "0-3[0-1] 3-3[-]"},
      {"perl522", kFind, u"(?:(b.)?c)*", u"bxcc", "0-4[-] 4-4[-]"},
      {"pcre1020", kFind, u"(?:(b)?c)*", u"bcc", "0-3[0-1] 3-3[-]"},
      {"perl522", kReplace, u"(c??|x){1,2}", u"xc", "<|><|x><|><|c><|>", u"<$1|$&>"},
      {"pcre1020", kReplace, u"(a*?){0,2}", u"caa", "<|>c<|><a|a><|><a|a><|>", u"<$1|$0>"},
      {"pcre1020", kReplace, u"(c??|x){1,2}", u"xc", "<|><x|x><|><c|c><|>", u"<$1|$0>"},
      {"tcl86", kFind, u"^(a+)+$", u"aaa", "0-3[2-3]"},
      {"tcl86", kFind, u"^(a{1,2})+$", u"aaaa", "0-4[3-4]"},
      {"tcl86", kFind, u"(b|\\w+)+", u"abb", "0-3[2-3]"},
      {"tcl86", kFind, u"(a+)+b", u"aaab", "0-4[2-3]"},
      {"tcl86", kFind, u"^(a+)*$", u"aaa", "0-3[0-3]"},
  });
}

// Perl, Python, Ruby and PCRE in its UTF modes (the PCRE flavors, Delphi, R)
// read a string by code points: a character beyond U+FFFF is one character,
// and no match starts inside it. JavaScript without the u flag and PHP's preg
// functions without the u modifier read UTF-16 units.
TEST(EngineFidelity, CodePoints) {
  Check({
      {"perl522", kFind, u"^.$", u"\U0001F600", "0-2"},
      {"python35", kFind, u"^.$", u"\U0001F600", "0-2"},
      {"python35", kFind, u"(.)(.)", u"a\U0001F600", "0-3[0-1,1-3]"},
      {"chrome", kFind, u"^.$", u"\U0001F600", ""},
      {"perl522", kReplace, u"x*", u"\U0001F600", "-\U0001F600-", u"-"},
      {"python35", kReplace, u"x*", u"a\U0001F600", "-a-\U0001F600-", u"-"},
      {"perl522", kSplit, u"", u"\U0001F600b", "[\"\U0001F600\",\"b\"]"},
      // A negated class or shorthand reads the pair whole too (Java's classes
      // as well).
      {"perl522", kFind, u"[^a]", u"\U0001F600b", "0-2 2-3"},
      {"python35", kReplace, u"[^a]", u"\U0001F600", "-", u"-"},
      {"java8", kFind, u"^\\W\\D$", u"\U0001F600\U0001F600", "0-4"},
      {"java8", kReplace, u"[^x]", u"x\U0001F600", "x-", u"-"},
      {"perl522", kFind, u"^[^a]{2}$", u"\U0001F600b", "0-3"},
      {"pcre1020", kFind, u"[^a]", u"\U0001F600b", "0-2 2-3"},
      {"pcre1020", kFind, u"^.$", u"\U0001F600", "0-2"},
      {"pcre1020", kReplace, u"x*", u"\U0001F600", "-\U0001F600-", u"-"},
      {"pcre836", kFind, u"\\W", u"a\U0001F600", "1-3"},
      {"delphixe6", kSplit, u"", u"\U0001F600b", "[\"\",\"\U0001F600\",\"b\"]"},
      {"r3013", kFind, u"(.)(\\S)", u"\U0001F600\U0001F600", "0-4[0-2,2-4]"},
      {"delphixe7", kReplace, u"\\D", u"\U0001F600", "<>", u"<>"},
      {"ruby22", kReplace, u"b*", u"\U0001F600", "-\U0001F600-", u"-"},
      {"phppreg5611", kFind, u"^..$", u"\U0001F600", "0-2"},
      // A grapheme cluster takes the pair whole, and the marks after it.
      {"pcre1020", kFind, u"\\X", u"\U0001F600\u0301a", "0-3 3-4"},
      {"perl522", kFind, u"(?<=\\X)a", u"\U0001F600a", "2-3"},
      {"phppreg5611", kFind, u"\\X", u"\U0001F600", "0-2"},
  });
}

// Perl 5.22 refuses whitespace between "(" and "?" under free-spacing (5.20
// still read a group); a quantifier on a lookaround stands; an interval
// whose maximum is below its minimum is no error, one after nothing is text.
TEST(EngineFidelity, PerlGroupSyntax) {
  Check({
      {"perl522", kFind, u"(?x)( ?:a)", u"aa", "error"},
      {"perl522", kFind, u"(?x)( a)", u"a", "0-1[0-1]"},
      {"perl520", kFind, u"(?x)( ?:a)", u"a", "0-1"},
      {"perl522", kFind, u"a(?!b)+", u"abac", "2-3"},
      {"perl522", kFind, u"(?=a)*b", u"ab", "1-2"},
      // An interval whose maximum is below its minimum cannot match (5.18 on);
      // 5.14 still refused it.
      {"perl522", kFind, u"a{2,1}", u"aa", ""},
      {"perl522", kFind, u"(?:a{2,1}|b)", u"aab", "2-3"},
      {"perl522", kFind, u"(a){3,2}|c", u"aaac", "3-4[-]"},
      {"perl514", kFind, u"a{2,1}", u"aa", "error"},
      // An interval that follows nothing is literal text where the flavor
      // reads literal braces; Perl 5.22 requires them escaped.
      {"perl520", kFind, u"({1,2})", u"a{1,2}", "1-6[1-6]"},
      {"perl520", kFind, u"x|{2}", u"x{2}", "0-1 1-4"},
      {"perl520", kFind, u"(?:{2})", u"{2}", "0-3"},
      {"perl520", kFind, u"a|*", u"a", "error"},
      {"perl522", kFind, u"({1,2})", u"{1,2}", "error"},
  });
}

// Python's \B holds nowhere in an empty subject; Chrome's \s takes the byte
// order mark.
TEST(EngineFidelity, ShorthandEdges) {
  Check({
      {"python35", kFind, u"\\B", u"", ""},
      {"python35", kFind, u"\\B", u" ", "0-0 1-1"},
      {"python35", kFind, u"\\B", u"a", ""},
      {"python27", kFind, u"x?\\B", u"", ""},
      {"perl522", kFind, u"\\B", u"", "0-0"},
      {"chrome", kFind, u"\\s", u"\ufeff\u0085", "0-1"},
      // Tcl's newline-sensitive mode keeps the line feed out of \W and \D as
      // out of a negated class.
      {"tcl86", kFind, u"(?n)\\W", u"\n", ""},
      {"tcl86", kFind, u"(?n)\\D", u"\na", "1-2"},
      {"tcl86", kFind, u"\\W", u"\n", "0-1"},
  });
}

}  // namespace
}  // namespace vtq::conformance
