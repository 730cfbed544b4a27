// The action's regex and replacement as source-code text: the dispatch over
// the literal styles, the four regex operators in both directions, and the
// action put on the clipboard.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "buffer/contiguous_store.h"
#include "data/clipboard_ext.h"
#include "data/string_readers.h"
#include "data/vanto_action.h"
#include "data/vanto_test_support.h"
#include "flavors/flavor_capability_names.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using test::SaveAction;
using test::StreamOf;

// The tests convert UTF-16 results to UTF-8 before comparing, so the expected values can be narrow
// literals and a failed check prints readable text.
std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }
std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

// Builds a fresh action owned by the caller, with the flavor set before the purpose. Other options
// keep whatever these two calls leave, so a test that compares options first sets them with
// SetSwitches.
std::unique_ptr<TVantoAction> ActionOn(const char16_t* BuiltIn, TRegexPurpose Purpose = rpMatch) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(BuiltIn));
  a->SetPurpose(Purpose);
  return a;
}

// The tables fill this aggregate by position: {false, true, false, false, false} means
// case-insensitive alone. Reordering the fields would still compile and silently change the
// meaning of every row.
struct TOptionSwitches {
  bool DotAll, CaseInsensitive, MultiLine, FreeSpacing, Ungreedy;
};

// Uses EXPECT rather than ASSERT, so one run reports each of the five switches that differs. Where
// is the input text of the row, which tells failing rows of a table apart.
void ExpectOptions(const TVantoAction& A, TOptionSwitches Expected, const std::string& Where) {
  const TRegexOptionsFlavored& o = *A.Options;
  EXPECT_EQ(o.DotAll, Expected.DotAll) << Where;
  EXPECT_EQ(o.CaseInsensitive, Expected.CaseInsensitive) << Where;
  EXPECT_EQ(o.MultiLine, Expected.MultiLine) << Where;
  EXPECT_EQ(o.FreeSpacing, Expected.FreeSpacing) << Where;
  EXPECT_EQ(o.Ungreedy, Expected.Ungreedy) << Where;
}

// Writes these five switches and leaves the rest of the options alone, StringSyntax and
// MultiLineBreaks among them. Tests that depend on those set them separately.
void SetSwitches(TVantoAction& A, TOptionSwitches S) {
  A.Options->DotAll = S.DotAll;
  A.Options->CaseInsensitive = S.CaseInsensitive;
  A.Options->MultiLine = S.MultiLine;
  A.Options->FreeSpacing = S.FreeSpacing;
  A.Options->Ungreedy = S.Ungreedy;
}

// --- JavaScript and Ruby ------------------------------------------------------------

TEST(ActionAsSource, WritesSlashOperators) {
  // One regex and one set of switches give two expected texts, because the languages use the
  // letters differently. Multi-line becomes "m" in JavaScript and has no letter in Ruby, where "m"
  // stands for dot-all. So x, CR, LF, y with multi-line on ends in "/m" for JavaScript and in a
  // bare "/" for Ruby.
  struct Case {
    std::u16string Regex;
    TOptionSwitches Options;
    std::string JavaScript, Ruby;
  };
  // An empty regex is written as "(?:)", since "//" would start a comment in JavaScript, and it
  // gets no option letters even with all five switches on. In the free-spacing row Ruby gets "# {"
  // instead of "\x23{": there "#" opens a comment, and the space breaks up the interpolation
  // starter without turning the comment into a literal character.
  const Case cases[] = {
      {u"", {true, true, true, true, true}, "/(?:)/", "/(?:)/"},
      {u"a/b\t", {false, true, false, false, false}, "/a\\/b\\t/i", "/a\\/b\t/i"},
      {u"x\r\ny", {false, false, true, false, false}, "/x\\r\\ny/m", "/x\r\ny/"},
      // An escaped slash, an escaped backslash and a trailing backslash stay.
      {u"\\/a\\\\/\\", {true, false, false, false, false}, "/\\/a\\\\\\/\\/", "/\\/a\\\\\\/\\/m"},
      // Ruby's interpolation starters; "#" elsewhere stays.
      {u"#{1}#$x#a#", {false, false, false, false, false}, "/#{1}#$x#a#/", "/\\x23{1}\\x23$x#a#/"},
      {u"#{1}#$x#a#", {true, true, true, true, false}, "/#{1}#$x#a#/im", "/# {1}# $x#a#/mix"},
      {u"\\#{", {false, false, false, false, false}, "/\\#{/", "/\\#{/"},
      // Ruby also interpolates "#@x" and "#@@y".
      {u"#@x #@@y", {false, false, false, false, false}, "/#@x #@@y/", "/\\x23@x \\x23@@y/"},
      // JavaScript's line terminators end the literal: their escapes, also
      // for an escaped one.
      {u"a\u2028b\u2029", {false, false, false, false, false}, "/a\\u2028b\\u2029/", "/a\u2028b\u2029/"},
      {u"\\\u2028\\\n", {false, false, false, false, false}, "/\\u2028\\n/", "/\\\u2028\\\n/"},
  };
  for (const Case& c : cases) {
    // Both writers run on the same JavaScript preset, so the Ruby text is produced here without a
    // Ruby flavor on the action.
    auto a = ActionOn(u"msie");
    a->Regex = c.Regex;
    SetSwitches(*a, c.Options);
    EXPECT_EQ(U8(a->GetRegexAsJavaScriptOp()), c.JavaScript) << U8(c.Regex);
    EXPECT_EQ(U8(a->GetRegexAsRubyOp()), c.Ruby) << U8(c.Regex);
    // The general entry point must give the same text as the direct call, which ties the style
    // value to its writer.
    EXPECT_EQ(a->GetRegexAsString(ssJavaScriptOperator), a->GetRegexAsJavaScriptOp());
    EXPECT_EQ(a->GetRegexAsString(ssRubyOperator), a->GetRegexAsRubyOp());
  }
}

TEST(ActionAsSource, ReadsJavaScriptOperators) {
  struct Case {
    std::string Text, Regex;
    bool CaseInsensitive, MultiLine;
  };
  // The last slash closes the operator, not the first unescaped one: "/a/b/i" gives "a/b" with
  // "i". In "/abci" the last slash is also the first, so the regex is empty and "abci" is scanned
  // for letters, where "i" counts. Text that does not start with a slash is trimmed and becomes
  // the regex as a whole, with both options off. An escaped slash keeps its backslash, and "g" is
  // skipped.
  const Case cases[] = {
      {"/a\\/b/gim", "a\\/b", true, true},
      {"  /x/m \r\n", "x", false, true},
      {"/abc", "", false, false},
      // The letters of an unclosed operator still count.
      {"/abci", "", true, false},
      {"/", "", false, false},
      {"//", "", false, false},
      {"/a/b/i", "a/b", true, false},
      {"/\\//", "\\/", false, false},
      {" plain text ", "plain text", false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"msie");
    // Starting with everything on shows two things at once: a missing "i" or "m" must switch its
    // option off, and the other three must still be on afterwards.
    SetSwitches(*a, {true, true, true, true, true});
    a->SetRegexFromString(U16(c.Text), ssJavaScriptOperator);
    EXPECT_EQ(U8(a->Regex), c.Regex) << c.Text;
    // Only the two options the operator carries are touched.
    ExpectOptions(*a, {true, c.CaseInsensitive, c.MultiLine, true, true}, c.Text);
  }
}

// Reading an operator can replace the action's flavor. A preset that belongs to the operator's
// language is kept; any other gives way to that language's default, which in these rows is msie,
// perl522, phppreg5609 or ruby22.
TEST(ActionAsSource, ReadingAnOperatorMovesToAPresetOfItsLanguage) {
  struct Case {
    const char16_t* Preset;
    TStringStyle Style;
    const char16_t* After;
  };
  const Case cases[] = {
      // JavaScript: javascript, quirks and chrome stay; XRegExp and others move.
      {u"msie", ssJavaScriptOperator, u"msie"},
      {u"edge", ssJavaScriptOperator, u"edge"},
      {u"xregexp2msie", ssJavaScriptOperator, u"msie"},
      {u"xregexp2quirks", ssJavaScriptOperator, u"msie"},
      {u"perl522", ssJavaScriptOperator, u"msie"},
      // Perl: perl, perl510 ... perl522 stay.
      {u"perl522", ssPerlOperator, u"perl522"},
      {u"msie", ssPerlOperator, u"perl522"},
      // PHP preg: the listed versions stay.
      {u"phppreg5441", ssPHPPregString, u"phppreg5441"},
      {u"phppreg5609", ssPHPPregString, u"phppreg5609"},
      {u"perl522", ssPHPPregString, u"phppreg5609"},
      // Ruby: ruby, ruby19, ruby20, ruby22 stay.
      {u"ruby22", ssRubyOperator, u"ruby22"},
      {u"perl522", ssRubyOperator, u"ruby22"},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(c.Preset);
    // The same text "/a/" works for all four styles, since Perl's "m" may be left out and the PHP
    // reader also accepts a pattern without quotes.
    a->SetRegexFromString(u"/a/", c.Style);
    EXPECT_EQ(U8(a->Flavor.Id), U8(c.After)) << U8(c.Preset) << " " << int(c.Style);
    EXPECT_EQ(U8(a->Regex), "a");
  }
  // The built-in record is taken as it is: a user-defined copy of a Perl
  // preset keeps its own caption; a user-defined preset of another flavor is replaced.
  auto own = ActionOn(u"perl522");
  // The caption is the witness here. Had the reader assigned perl522 again, the built-in caption
  // would have come back, while the Id alone would look the same in both cases.
  own->Flavor.SetCaption(u"My Perl");
  own->SetRegexFromString(u"m/a/", ssPerlOperator);
  EXPECT_EQ(U8(own->Flavor.Caption), "My Perl");
  auto other = ActionOn(u"msie");
  // A caption of its own does not protect a preset of the wrong language: the Perl operator still
  // moves this one to perl522.
  other->Flavor.SetCaption(u"My JS");
  other->SetRegexFromString(u"m/a/", ssPerlOperator);
  EXPECT_EQ(U8(other->Flavor.Id), "perl522");
}

TEST(ActionAsSource, ReadsRubyOperators) {
  struct Case {
    std::string Text, Regex;
    TOptionSwitches Options;
  };
  // "/open" has no closing slash, so its regex is empty and "open" is scanned for letters, none of
  // which is "m", "i" or "x". "word" has no slash at all and is taken whole. In both cases the
  // options are still cleared.
  const Case cases[] = {
      // m is dot-all; multi-line is always switched off.
      {"/a#b/mix", "a#b", {true, true, false, true, false}},
      {"/a/ig", "a", {false, true, false, false, false}},
      {"/open", "", {false, false, false, false, false}},
      {"word", "word", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"ruby22");
    // Multi-line starts on and is expected off in each row, even in the one with "m". Ungreedy
    // starts off, so these rows show that reading does not switch it on, not that an existing
    // value survives.
    SetSwitches(*a, {true, true, true, true, false});
    a->SetRegexFromRubyOp(U16(c.Text));
    EXPECT_EQ(U8(a->Regex), c.Regex) << c.Text;
    ExpectOptions(*a, c.Options, c.Text);
  }
}

// --- Perl ---------------------------------------------------------------------------

TEST(ActionAsSource, WritesPerlOperators) {
  // The delimiter is the first of "/", "!", "%" and "~" that occurs in neither the regex nor, for
  // a replacement, the replacement text. For regex "a/" with replacement "!%" the first three are
  // taken, which gives "s~a/~!%~". When all four occur the writer returns to "/" and escapes the
  // slashes. Option letters come out in the order "simx", and a split is written as a match.
  struct Case {
    TRegexPurpose Purpose;
    std::u16string Regex, Replace;
    TOptionSwitches Options;
    std::string Expected;
  };
  const Case cases[] = {
      {rpMatch, u"a", u"", {false, false, false, false, false}, "m/a/"},
      {rpMatch, u"a/b!c", u"", {true, true, true, true, false}, "m%a/b!c%simx"},
      {rpMatch, u"/!%", u"", {false, true, false, false, false}, "m~/!%~i"},
      // All four occur: slashes, each escaped unless it already is.
      {rpMatch, u"/!%~\\/", u"", {false, false, false, false, false}, "m/\\/!%~\\//"},
      {rpSplit, u"x", u"", {false, false, true, false, false}, "m/x/m"},
      // The replacement's characters count too.
      {rpReplace, u"a/", u"!%", {false, false, false, false, false}, "s~a/~!%~"},
      {rpReplace, u"a", u"b/", {false, false, false, false, false}, "s!a!b/!"},
      {rpReplace, u"/!%~", u"~", {false, false, false, false, false}, "s/\\/!%~/~/"},
      // Group references become Perl's.
      {rpReplace, u"(a)", u"\\1-\\U2\\l3x-\\g<name>-\\G<_n1>-\\g<1>-\\\\-\\$", {false, false, false, false, false},
       "s/(a)/$1-$2$3x-$+{name}-$+{_n1}-\\g<1>-\\\\-\\$/"},
      // A backslash at the end is a literal one: alone it would escape the
      // closing slash.
      {rpReplace, u"a", u"\\g<open-\\", {false, false, false, false, false}, "s/a/\\g<open-\\\\/"},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"perl522", c.Purpose);
    a->Regex = c.Regex;
    a->Replace = c.Replace;
    SetSwitches(*a, c.Options);
    EXPECT_EQ(U8(a->GetPerlOperator()), c.Expected) << U8(c.Regex);
    EXPECT_EQ(a->GetRegexAsString(ssPerlOperator), a->GetPerlOperator());
  }
}

// Both parts of m// and s/// interpolate Perl variables: "@" before a name
// and "$" before anything but ")", "|", white space or the end.
TEST(ActionAsSource, PerlOperatorsEscapeInterpolation) {
  // FreeSpacing is the one switch that varies, because it decides whether "#" opens a comment in
  // the regex. Preset varies because the replacement is read by that flavor's rules before it is
  // rewritten for Perl.
  struct Case {
    const char16_t* Preset;
    std::u16string Regex, Replace;
    bool FreeSpacing;
    std::string Expected;
  };
  // In "a$b" the "$" is an anchor, but Perl would read "$b" as a variable, and "\$" would match a
  // dollar sign. Wrapping it as "(?:$)" keeps the anchor and separates it from the letter. Inside
  // a class "$" is a plain member, so there a backslash is right.
  const Case cases[] = {
      {u"perl522", u"\\w+@example\\.com", u"", false, "m/\\w+\\@example\\.com/"},
      {u"perl522", u"(\\w+)@x", u"$1@y", false, "s/(\\w+)\\@x/$1\\@y/"},
      // An anchor before a letter stays an anchor; in a class "$" and "@" are members.
      {u"perl522", u"a$b|c$|(d$)|[$@x]|[]$]|[[:alpha:]$]", u"", false,
       "m/a(?:$)b|c$|(d$)|[\\$\\@x]|[]\\$]|[[:alpha:]\\$]/"},
      // "@" alone, "@" before a space and escaped ones stay.
      {u"perl522", u"@ a@ \\@b \\$c", u"", false, "m/@ a@ \\@b \\$c/"},
      // Comments interpolate nothing.
      {u"perl522", u"a # $x @y\n(?#$z)b", u"", true, "m/a # $x @y\n(?#$z)b/x"},
      // Replacement: Perl's own references stay, other dollars are literal;
      // so is "$0", which Perl's replacement reads as no reference.
      {u"perl522", u"a", u"${1}$+{n}$&$0$x$", false, "s/a/${1}$+{n}$&\\$0\\$x\\$/"},
      // Where the flavor reads "$0" as the whole match, Perl's "$&" says so;
      // "\0" that the flavor reads as the whole match too.
      {u"csharp20", u"a", u"<$0>", false, "s/a/<$&>/"},
      {u"tcl86", u"a", u"<\\0>", false, "s/a/<$&>/"},
      {u"csharp20", u"a", u"$$0", false, "s/a/\\$0/"},
      // C#: "$$" is one dollar, so "$$5" is a dollar and a 5.
      {u"csharp20", u"a", u"$$5$1", false, "s/a/\\$5$1/"},
  };
  for (const Case& c : cases) {
    // The purpose follows from the row: an empty replacement makes it a match. A row meant to test
    // s/// with an empty replacement would therefore produce m// instead.
    auto a = ActionOn(c.Preset, c.Replace.empty() ? rpMatch : rpReplace);
    a->Regex = c.Regex;
    a->Replace = c.Replace;
    SetSwitches(*a, {false, false, false, c.FreeSpacing, false});
    EXPECT_EQ(U8(a->GetPerlOperator()), c.Expected) << U8(c.Regex);
  }
}

TEST(ActionAsSource, ReadsPerlOperators) {
  // The reader takes the purpose from "m" or "s", with a bare "/" meaning a match, and drops the
  // backslash before an escaped delimiter, so "m!x\!y!s" gives "x!y". In "m{a{2}}" the first "}"
  // closes, which leaves "a{2". "s#a##" has a closed but empty second part and clears the
  // replacement, while "s/a/" ends before that part begins and keeps "was".
  struct Case {
    std::string Text;
    TRegexPurpose Purpose;
    std::string Regex, Replace;
    TOptionSwitches Options;
  };
  // The action starts as a match with regex "old" and replacement "was".
  const Case cases[] = {
      {"s{a}{b}i", rpReplace, "a", "b", {false, true, false, false, false}},
      {"  m!x\\!y!s", rpMatch, "x!y", "was", {true, false, false, false, false}},
      {"/a\\/b\\d/xmg;", rpMatch, "a/b\\d", "was", {false, false, true, true, false}},
      {"m (a)", rpMatch, "a", "was", {false, false, false, false, false}},
      {"s[a] [b]", rpReplace, "a", "b", {false, false, false, false, false}},
      {"s/a/b/ i", rpReplace, "a", "b", {false, false, false, false, false}},
      {"s#a##", rpReplace, "a", "", {false, false, false, false, false}},
      // Brackets do not nest.
      {"m{a{2}}", rpMatch, "a{2", "was", {false, false, false, false, false}},
      // The text ends early: what was not found keeps its value.
      {"", rpMatch, "old", "was", {false, false, false, false, false}},
      {"m", rpMatch, "old", "was", {false, false, false, false, false}},
      {"m/", rpMatch, "old", "was", {false, false, false, false, false}},
      {"m/abc", rpMatch, "abc", "was", {false, false, false, false, false}},
      {"m/ab\\", rpMatch, "ab", "was", {false, false, false, false, false}},
      {"s/a/", rpReplace, "a", "was", {false, false, false, false, false}},
      {"s{a}b", rpReplace, "a", "was", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"perl522");
    // The two marker values show whether a part was assigned at all. A match leaves "was" in
    // place, and a text that stops before the pattern leaves "old".
    a->Regex = u"old";
    a->Replace = u"was";
    // Four switches start on, yet the row with empty text expects them off: the options are reset
    // even when nothing else can be read.
    SetSwitches(*a, {true, true, true, true, false});
    a->SetRegexFromString(U16(c.Text), ssPerlOperator);
    EXPECT_EQ(a->Purpose, c.Purpose) << c.Text;
    EXPECT_EQ(U8(a->Regex), c.Regex) << c.Text;
    EXPECT_EQ(U8(a->Replace), c.Replace) << c.Text;
    ExpectOptions(*a, c.Options, c.Text);
  }
}

// Writing and then reading must return the same regex whichever delimiter was chosen. "[/!%]~"
// holds all four candidates, so it is written as "m/[\/!%]~/" and the reader removes the added
// backslash. "x\/y" goes out between "!" signs and so keeps its own backslash; with "/" as
// delimiter the reader would strip it.
TEST(ActionAsSource, PerlOperatorsReadBackWhatTheyWrite) {
  const std::u16string regexes[] = {u"a", u"a/b", u"a/b!c%d", u"[/!%]~", u"x\\/y", u"\\d+\\s*", u"(?i)Ab"};
  for (TRegexPurpose purpose : {rpMatch, rpReplace}) {
    for (const std::u16string& regex : regexes) {
      auto a = ActionOn(u"perl522", purpose);
      a->Regex = regex;
      // The slash in the replacement rules out "/" as a plain delimiter for s///, so the replacing
      // pass takes other delimiters than the matching pass for the simple regexes.
      a->Replace = u"<$1/$2>";
      SetSwitches(*a, {true, false, true, true, false});
      // The second action starts as a match with no regex assigned, so what it holds afterwards
      // came from the operator text.
      auto b = ActionOn(u"perl522");
      b->SetFromPerlOperator(a->GetPerlOperator());
      EXPECT_EQ(b->Purpose, purpose);
      EXPECT_EQ(U8(b->Regex), U8(regex)) << U8(a->GetPerlOperator());
      // An m// operator carries no replacement, so there is nothing to compare after a match.
      if (purpose == rpReplace) {
        EXPECT_EQ(U8(b->Replace), "<$1/$2>") << U8(a->GetPerlOperator());
      }
      ExpectOptions(*b, {true, false, true, true, false}, U8(regex));
    }
  }
}

// --- PHP preg -----------------------------------------------------------------------

TEST(ActionAsSource, WritesPHPPregStrings) {
  // Two layers of escaping meet here: the regex is wrapped in delimiters, then written as a
  // single-quoted PHP string. A regex of "a" and one backslash has it doubled so that it cannot
  // escape the delimiter. The literal then shows three backslashes before the slash: PHP reads the
  // first two as one and keeps the third, which makes two again.
  struct Case {
    std::u16string Regex;
    TOptionSwitches Options;
    std::string Expected;
  };
  // The "u" letter does not come from a switch. The regex itself calls for it with \p, \P, \X or
  // \x{...}, while plain \x41 does not. A slash in the regex moves the delimiter to "%", and with
  // "/%#&!" all taken it becomes "~".
  const Case cases[] = {
      {u"a'b\\\\c", {false, false, false, false, false}, "'/a\\'b\\\\\\\\c/'"},
      {u"\\p{L}", {true, true, true, true, true}, "'/\\p{L}/usimxU'"},
      {u"\\X\\PL", {false, false, false, false, false}, "'/\\X\\PL/u'"},
      {u"\\x{41}", {false, false, false, false, false}, "'/\\x{41}/u'"},
      {u"\\x41", {false, false, false, false, false}, "'/\\x41/'"},
      {u"a/b", {false, false, false, false, true}, "'%a/b%U'"},
      {u"/%#&!", {false, false, false, false, false}, "'~/%#&!~'"},
      {u"/%#&!~", {false, false, false, false, false}, "'/\\/%#&!~/'"},
      // A trailing backslash is doubled, then escaped for the string.
      {u"a\\", {false, false, false, false, false}, "'/a\\\\\\/'"},
      {u"\\/", {false, false, false, false, false}, "'%\\/%'"},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"phppreg5609");
    a->Regex = c.Regex;
    SetSwitches(*a, c.Options);
    EXPECT_EQ(U8(a->GetRegexAsPHPPreg()), c.Expected) << U8(c.Regex);
    EXPECT_EQ(a->GetRegexAsString(ssPHPPregString), a->GetRegexAsPHPPreg());
  }
}

TEST(ActionAsSource, ReadsPHPPregStrings) {
  // Text may be a bare pattern, a quoted string, a whole preg_match call or strings joined with a
  // dot. String escapes are undone first, then delimiters and letters are read. For '/a\\d/' the
  // string layer turns the two backslashes into one, which leaves the regex "a\d".
  struct Case {
    std::string Text, Regex;
    TOptionSwitches Options;
  };
  const Case cases[] = {
      {"\"/a\\/b/i\"", "a/b", {false, true, false, false, false}},
      {"/a\\/b/i", "a/b", {false, true, false, false, false}},
      {"preg_match('/a\\/b/i', $s);", "a/b", {false, true, false, false, false}},
      {"'~x~sixmUe'", "x", {true, true, true, true, true}},
      {"'{a}}i'", "a", {false, true, false, false, false}},
      {"'(a)i'", "a", {false, true, false, false, false}},
      {"'<a>'", "a", {false, false, false, false, false}},
      // String escapes: a backslash before a backslash followed by the delimiter keeps both.
      {"'/a\\\\/b/'", "a\\/b", {false, false, false, false, false}},
      {"'/a\\\\d/'", "a\\d", {false, false, false, false, false}},
      {"'/it\\'s/'", "it's", {false, false, false, false, false}},
      // An escaped quote before the closing delimiter leaves the delimiter alone.
      {"'/\\'a\\'/i'", "'a'", {false, true, false, false, false}},
      {"\"/a\\//\"", "a/", {false, false, false, false, false}},
      {"\"/\\$x\\d/\"", "$x\\d", {false, false, false, false, false}},
      // In single quotes "$" is no escape.
      {"'/\\$x/'", "\\$x", {false, false, false, false, false}},
      // Concatenated strings.
      {"'/ab' . 'c/m'", "abc", {false, false, true, false, false}},
      {"", "", {false, false, false, false, false}},
      {"''", "", {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    auto a = ActionOn(u"phppreg5609");
    // Unlike the JavaScript reader, this one sets all five switches, Ungreedy included, since PHP
    // has a letter for each. Empty text therefore ends with all of them off.
    SetSwitches(*a, {true, true, true, true, true});
    a->SetRegexFromString(U16(c.Text), ssPHPPregString);
    EXPECT_EQ(U8(a->Regex), c.Regex) << c.Text;
    ExpectOptions(*a, c.Options, c.Text);
  }
}

// --- Dispatch over the styles -----------------------------------------------------------

// What each style must call, with the arguments it must pass.
struct TStyleRow {
  // RegexIn changes the action itself, because reading a regex may also change its flavor and
  // options. ReplaceIn returns the text and the caller stores it, but it still receives the
  // action, since the C styles look at its flavor and string-syntax option.
  TStringStyle Style;
  std::function<std::u16string(TVantoAction&)> RegexOut;
  std::function<void(TVantoAction&, const std::u16string&)> RegexIn;
  std::function<std::u16string(TVantoAction&)> ReplaceOut;
  std::function<std::u16string(TVantoAction&, const std::u16string&)> ReplaceIn;
};

// The reference side of the dispatch test: each row calls the writers and parsers directly, with
// the arguments spelled out. Rows must stand in the order of the TStringStyle values, because the
// test uses the style as the index.
std::vector<TStyleRow> StyleTable() {
  using A = TVantoAction;
  using S = const std::u16string&;
  // These two read the option when a row is run, not when the table is built, so one table serves
  // each combination of switches.
  const auto fs = [](A& a) { return a.Options->FreeSpacing; };
  const auto ss = [](A& a) { return a.Options->StringSyntax; };
  // Wraps a one-argument parser as a RegexIn function. The function pointer is captured by value
  // because the row outlives this call.
  const auto plain = [](std::u16string (*Read)(S)) {
    return [Read](A& a, S t) { a.Regex = Read(t); };
  };
  // The same for parsers with a second argument, which must be false here.
  const auto plainKeep = [](std::u16string (*Read)(S, bool)) {
    return [Read](A& a, S t) { a.Regex = Read(t, false); };
  };
  // The third argument says whether the regex flavor has a string-syntax option at all. The fourth
  // is the action's own switch, which reading a C literal can turn on, as the python35 case in
  // PastingACLiteralMaySwitchStringSyntax shows.
  const auto cRegexIn = [](A& a, S t) {
    a.Regex = ParseCString(t, false, RegexFlavorHas(a.Flavor.RegexFlavor, faStringSyntaxOption), a.Options->StringSyntax);
  };
  // Asks the replacement flavor instead of the regex flavor. The two can differ within one preset:
  // java8 is used below because its replacement has the option.
  const auto cReplaceIn = [](A& a, S t) {
    return ParseCString(t, false, ReplaceFlavorHas(a.Flavor.ReplaceFlavor, faReplaceStringSyntaxOption),
                        a.Options->StringSyntax);
  };
  // The four C styles differ in the wide and raw flags and share both readers. The inner lambdas
  // capture by copy, so the returned rows do not refer to locals of StyleTable. Replacements pass
  // false for free-spacing, which concerns the regex alone.
  const auto c = [&](TStringStyle style, bool wide, bool raw) {
    return TStyleRow{style, [=](A& a) { return MakeCString(a.Regex, wide, raw, ss(a), fs(a)); }, cRegexIn,
                     [=](A& a) { return MakeCString(a.Replace, wide, raw, ss(a), false); }, cReplaceIn};
  };
  // Rows that break the pattern deserve care. The operator styles have no operator form for a lone
  // replacement, so they use a string literal of the same language. The Ruby replacement is read
  // by ParsePerlString, and the XML replacement is written with true as its second argument where
  // most others pass false.
  return {
      {ssAsIs, [](A& a) { return a.Regex; }, [](A& a, S t) { a.Regex = t; }, [](A& a) { return a.Replace; },
       [](A&, S t) { return t; }},
      {ssBasic, [=](A& a) { return MakeBasicString(a.Regex, true, fs(a)); },
       [](A& a, S t) { a.Regex = ParseBasicString(t, false); }, [](A& a) { return MakeBasicString(a.Replace, false, false); },
       [](A&, S t) { return ParseBasicString(t, false); }},
      c(ssC, false, false),
      c(ssCWide, true, false),
      c(ssCpp11Raw, false, true),
      c(ssCpp11WideRaw, true, true),
      {ssCsharp, [](A& a) { return MakeCsharpString(a.Regex); }, plain(ParseCsharpString),
       [](A& a) { return MakeCsharpString(a.Replace); }, [](A&, S t) { return ParseCsharpString(t); }},
      {ssDelphi, [=](A& a) { return MakeDelphiString(a.Regex, fs(a)); }, plainKeep(ParseDelphiString),
       [](A& a) { return MakeDelphiString(a.Replace, false); }, [](A&, S t) { return ParseDelphiString(t, false); }},
      {ssDelphiPrism, [](A& a) { return MakeDelphiPrismString(a.Regex); }, plain(ParseDelphiPrismString),
       [](A& a) { return MakeDelphiPrismString(a.Replace); }, [](A&, S t) { return ParseDelphiPrismString(t); }},
      {ssGroovy, [](A& a) { return MakeGroovyString(a.Regex, true); }, plainKeep(ParseGroovyString),
       [](A& a) { return MakeGroovyString(a.Replace, false); }, [](A&, S t) { return ParseGroovyString(t, false); }},
      {ssJava, [=](A& a) { return MakeJavaString(a.Regex, fs(a)); }, plainKeep(ParseJavaString),
       [](A& a) { return MakeJavaString(a.Replace, false); }, [](A&, S t) { return ParseJavaString(t, false); }},
      {ssJavaScriptString, [=](A& a) { return MakeJavaScriptString(a.Regex, fs(a)); }, plainKeep(ParseJavaScriptString),
       [](A& a) { return MakeJavaScriptString(a.Replace, false); },
       [](A&, S t) { return ParseJavaScriptString(t, false); }},
      {ssJavaScriptOperator, [](A& a) { return a.GetRegexAsJavaScriptOp(); },
       [](A& a, S t) { a.SetRegexFromJavaScriptOp(t); }, [](A& a) { return MakeJavaScriptString(a.Replace, false); },
       [](A&, S t) { return ParseJavaScriptString(t, false); }},
      {ssPerl, [=](A& a) { return MakePerlString(a.Regex, fs(a)); }, plain(ParsePerlString),
       [](A& a) { return MakePerlString(a.Replace, false); }, [](A&, S t) { return ParsePerlString(t); }},
      {ssPerlOperator, [](A& a) { return a.GetPerlOperator(); }, [](A& a, S t) { a.SetFromPerlOperator(t); },
       [](A& a) { return MakePerlString(a.Replace, false); }, [](A&, S t) { return ParsePerlString(t); }},
      {ssPHPString, [=](A& a) { return MakePHPString(a.Regex, fs(a)); }, plain(ParsePHPString),
       [](A& a) { return MakePHPString(a.Replace, false); }, [](A&, S t) { return ParsePHPString(t); }},
      {ssPHPPregString, [](A& a) { return a.GetRegexAsPHPPreg(); }, [](A& a, S t) { a.SetRegexFromPHPPreg(t); },
       [](A& a) { return MakePHPString(a.Replace, false); }, [](A&, S t) { return ParsePHPString(t); }},
      // The paste commands read PostgreSQL literals themselves.
      {ssPostgres, [](A& a) { return MakePostgresString(a.Regex, true, a.Flavor.RegexFlavor); },
       [](A& a, S t) { a.Regex = t; }, [](A& a) { return MakePostgresString(a.Replace, false, a.Flavor.RegexFlavor); },
       [](A&, S t) { return t; }},
      {ssPowerShell, [](A& a) { return MakePowerShellString(a.Regex, true); }, plain(ParsePowerShellString),
       [](A& a) { return MakePowerShellString(a.Replace, false); }, [](A&, S t) { return ParsePowerShellString(t); }},
      {ssPython, [](A& a) { return MakePythonString(a.Regex, true, a.Flavor.RegexFlavor); }, plain(ParsePythonString),
       [](A& a) { return MakePythonString(a.Replace, false, a.Flavor.RegexFlavor); },
       [](A&, S t) { return ParsePythonString(t); }},
      {ssR, [=](A& a) { return MakeRString(a.Regex, fs(a)); }, plainKeep(ParseRString),
       [](A& a) { return MakeRString(a.Replace, false); }, [](A&, S t) { return ParseRString(t, false); }},
      {ssRubyOperator, [](A& a) { return a.GetRegexAsRubyOp(); }, [](A& a, S t) { a.SetRegexFromRubyOp(t); },
       [](A& a) { return MakeRubyString(a.Replace, false); }, [](A&, S t) { return ParsePerlString(t); }},
      {ssScala, [](A& a) { return MakeScalaString(a.Regex, true); }, plain(ParseScalaString),
       [](A& a) { return MakeScalaString(a.Replace, false); }, [](A&, S t) { return ParseScalaString(t); }},
      {ssSQL, [](A& a) { return MakeSQLString(a.Regex); }, plain(ParseSQLString),
       [](A& a) { return MakeSQLString(a.Replace); }, [](A&, S t) { return ParseSQLString(t); }},
      {ssTcl, [](A& a) { return MakeTclWord(a.Regex, true, a.Flavor.RegexFlavor); }, plain(ParseTclWord),
       [](A& a) { return MakeTclWord(a.Replace, false, a.Flavor.RegexFlavor); },
       [](A&, S t) { return ParseTclWord(t); }},
      {ssXML, [=](A& a) { return MakeXMLString(a.Regex, fs(a)); }, plain(ParseXMLString),
       [](A& a) { return MakeXMLString(a.Replace, true); }, [](A&, S t) { return ParseXMLString(t); }},
  };
}

TEST(ActionAsSource, EveryStyleCallsItsWriterAndReaderWithItsArguments) {
  const std::vector<TStyleRow> table = StyleTable();
  ASSERT_EQ(table.size(), 26u);
  // Checks that each style sits at its own index. A style left out or placed out of order stops
  // the test here, before a row is compared under the wrong name.
  for (int i = 0; i < kStringStyleCount; ++i) ASSERT_EQ(table[i].Style, i);

  // Texts with line breaks (joined or not by free-spacing), quotes, escapes
  // and a character beyond ASCII; presets with and without the string-syntax
  // switch, and an extended POSIX flavor (postgres and tcl write its option).
  const std::u16string regexes[] = {u"a\"b'c\\d\n#{x}/\u00E9\t$1", u"\\n\\x41 %NAME%"};
  // Paired with regexes by index. The first pair holds real line breaks and both kinds of quotes,
  // the second holds escapes written out as text.
  const std::u16string replacements[] = {u"<\\1>\r\n'$2'\"", u"\\t\\u00e9"};
  // Each text goes to every style, including those it was not written for. Whether the result
  // makes sense does not matter, as long as the dispatcher and the reference row agree.
  const std::u16string pastedTexts[] = {u"'a\\tb' +\r\n  'c\\n'", u"\"x\\ty\" &\n\"z\" + chr(9)",
                                        u"s{a\\n}{b}gi", u"'/p\\/q/Ux'"};
  // java8: only its replacement switches string syntax; python35: both;
  // mysql: only its regex, which is extended POSIX, as is phpereg's.
  const char16_t* const presets[] = {u"perl522", u"postgresql", u"tcl86", u"java8", u"python35", u"mysql", u"phpereg"};
  // The loop below relies on these traits of the presets. If one lost its trait the comparisons
  // would still pass but no longer reach that branch, so the test stops instead.
  ASSERT_TRUE(RegexFlavorHas(TVantoFlavor::FindBuiltIn(u"python35").RegexFlavor, faStringSyntaxOption));
  ASSERT_TRUE(ReplaceFlavorHas(TVantoFlavor::FindBuiltIn(u"java8").ReplaceFlavor, faReplaceStringSyntaxOption));
  ASSERT_FALSE(PosixFlavorPrefix(TVantoFlavor::FindBuiltIn(u"phpereg").RegexFlavor).empty());

  // Seven presets, two values for each of the two switches, two text pairs and 26 styles make 7 *
  // 2 * 2 * 2 * 26 = 1456 combinations, each with four pasted texts. This is why every check
  // carries the combination in its message.
  for (const char16_t* preset : presets) {
    for (bool freeSpacing : {false, true}) {
      for (bool stringSyntax : {false, true}) {
        for (size_t t = 0; t < 2; ++t) {
          for (const TStyleRow& row : table) {
            const std::string where = U8(preset) + " style " + std::to_string(row.Style) + " fs " +
                                      std::to_string(freeSpacing) + " ss " + std::to_string(stringSyntax);
            // Yields two equal actions, one driven through the dispatcher and one through the row.
            // They are built anew for each style because reading can change the flavor and
            // options, which would leak into the next row.
            auto make = [&] {
              auto a = ActionOn(preset, rpReplace);
              a->Regex = regexes[t];
              a->Replace = replacements[t];
              a->Options->FreeSpacing = freeSpacing;
              a->Options->StringSyntax = stringSyntax;
              return a;
            };
            auto a = make();
            auto b = make();
            const std::u16string regexText = a->GetRegexAsString(row.Style);
            EXPECT_EQ(U8(regexText), U8(row.RegexOut(*b))) << where;
            const std::u16string replaceText = a->GetReplaceAsString(row.Style);
            EXPECT_EQ(U8(replaceText), U8(row.ReplaceOut(*b))) << where;

            // Reading back: the action must end exactly like the reference.
            a->SetRegexFromString(regexText, row.Style);
            row.RegexIn(*b, regexText);
            // Compares the saved form of the whole action, so a flavor or option changed on one
            // side shows up even when the regex text is the same.
            EXPECT_EQ(SaveAction(*a), SaveAction(*b)) << where;
            a->SetReplaceFromString(replaceText, row.Style);
            b->Replace = row.ReplaceIn(*b, replaceText);
            EXPECT_EQ(SaveAction(*a), SaveAction(*b)) << where;
            // Pasted source: literals joined across lines, escapes and operators.
            for (const std::u16string& pasted : pastedTexts) {
              // Both actions carry on from the state the previous text left, so they must take the
              // same steps in the same order. The regex comes first because reading it may change
              // the flavor or string-syntax switch that the replacement's reader then uses.
              a->SetRegexFromString(pasted, row.Style);
              row.RegexIn(*b, pasted);
              a->SetReplaceFromString(pasted, row.Style);
              b->Replace = row.ReplaceIn(*b, pasted);
              EXPECT_EQ(SaveAction(*a), SaveAction(*b)) << where << " " << U8(pasted);
            }
          }
        }
      }
    }
  }
}

TEST(ActionAsSource, PastingACLiteralMaySwitchStringSyntax) {
  // A flavor that reads \n itself keeps the escape and switches string syntax on.
  for (const char16_t* preset : {u"python35", u"perl522"}) {
    auto a = ActionOn(preset, rpReplace);
    a->SetRegexFromString(u"\"a\\nb\"", ssC);
    // The second letter of the preset name tells python35 from perl522, so a preset added to this
    // loop must fit that test. For python35 the regex keeps backslash and n and the switch goes
    // on; for perl522 the escape becomes a real line break and the switch stays off.
    EXPECT_EQ(a->Options->StringSyntax, preset[1] == u'y') << U8(preset);
    EXPECT_EQ(U8(a->Regex), preset[1] == u'y' ? "a\\nb" : "a\nb");
  }
  auto a = ActionOn(u"perl522", rpReplace);
  // Postgres: the text is taken as it is.
  a->SetRegexFromString(u"E'a\\\\b'", ssPostgres);
  // Prefix, quotes and the doubled backslash are all still there: for this style no literal is
  // decoded.
  EXPECT_EQ(U8(a->Regex), "E'a\\\\b'");
  a->SetReplaceFromString(u"'x'", ssPostgres);
  EXPECT_EQ(U8(a->Replace), "'x'");
}

TEST(ActionAsSource, StyleTextsFromTheWritersKnownForms) {
  // A few literal forms spelled out, so a writer called with the wrong
  // arguments shows here as well as in the dispatch table.
  auto a = ActionOn(u"perl522", rpReplace);
  a->Regex = u"a\nb";
  a->Replace = u"<&>";
  a->Options->FreeSpacing = true;
  // Free-spacing is on, so the writer must receive true. The replacement after it is checked
  // against a spelled-out text, which does not depend on calling the writer a second time.
  EXPECT_EQ(U8(a->GetRegexAsString(ssXML)), U8(MakeXMLString(u"a\nb", true)));
  EXPECT_EQ(U8(a->GetReplaceAsString(ssXML)), "&lt;&amp;&gt;");
  EXPECT_EQ(U8(a->GetRegexAsString(ssAsIs)), "a\nb");
  EXPECT_EQ(U8(a->GetReplaceAsString(ssSQL)), "'<&>'");
}

// --- The clipboard ------------------------------------------------------------------

class RecordingClipboard : public IClipboardExt {
 public:
  // Stands in for the system clipboard and keeps what the last put delivered. Puts counts the
  // calls, so a second put cannot hide behind identical contents.
  int Puts = 0;
  std::string Format;
  std::string Bytes;
  std::u16string Text;
  // Reading reports an empty clipboard, since these tests only write.
  bool HasFormat(std::string_view) const override { return false; }
  std::unique_ptr<TStream> GetAsStream(std::string_view) override { return nullptr; }
  void PutStreamAndText(std::string_view AFormat, std::unique_ptr<TMemoryStream> Stream,
                        const std::u16string& AText) override {
    ++Puts;
    Format = AFormat;
    // The stream belongs to this call and is destroyed when it returns, so its bytes are copied
    // out here.
    Bytes = Stream->DataString();
    Text = AText;
  }
};

// Any option left on would add a word to the clipboard text. The options are therefore replaced by
// a default set with multi-line cleared, and each row switches on just what it wants to see.
std::unique_ptr<TVantoAction> PlainAction(const char16_t* Preset, TRegexPurpose Purpose) {
  auto a = ActionOn(Preset, Purpose);
  TRegexOptionsFlavored none;
  none.MultiLine = false;
  a->Options->Assign(none);
  return a;
}

TEST(ActionClipboardText, TextHoldsLiteralsAndOptionWords) {
  // With a separator the text is the regex, the option words and, for a replacement, the
  // replacement text. Empty words keep their place: "a/b", tab, nothing, tab, "$1" gives two tabs
  // in a row. With an empty separator the text is the regex alone, even for a replacement.
  struct Case {
    const char16_t* Preset;
    TRegexPurpose Purpose;
    std::function<void(TVantoAction&)> Setup;
    std::u16string Separator;
    TStringStyle Style;
    std::string Text;
  };
  const auto none = [](TVantoAction&) {};
  const Case cases[] = {
      {u"perl522", rpReplace, none, u"", ssPerl, "'a/b'"},
      {u"perl522", rpMatch, none, u"\t", ssAsIs, "a/b\t"},
      {u"perl522", rpReplace, none, u"\t", ssAsIs, "a/b\t\t$1"},
      {u"perl522", rpReplace, none, u" | ", ssPerlOperator, "s!a/b!$1! |  | '$1'"},
      {u"perl522", rpMatch,
       [](TVantoAction& a) {
         a.Options->CaseInsensitive = true;
         a.Options->MultiLine = true;
         // A line-break mode adds its own word between "multiline" and the later options; rows
         // that leave the mode alone show no such word.
         a.Options->MultiLineBreaks = romlbCRLF;
       },
       u";", ssAsIs, "a/b;caseless,multiline,lbcrlf"},
      {u"perl522", rpMatch,
       [](TVantoAction& a) {
         TRegexOptionsFlavored& o = *a.Options;
         o.CaseInsensitive = o.FreeSpacing = o.DotAll = o.MultiLine = o.ExplicitCapture = o.NamedDuplicates = true;
         o.Ungreedy = o.SkipZeroLength = o.StringSyntax = true;
         o.MultiLineBreaks = romlbUnicode;
       },
       u"\n", ssAsIs,
       "a/b\ncaseless,freespacing,dotall,multiline,lbunicode,explicitcapture,namedduplicate,ungreedy,skipzerolength,"
       "stringsyntax"},
      {u"perl522", rpMatch, [](TVantoAction& a) { a.Options->MultiLineBreaks = romlbLF; }, u",", ssAsIs,
       "a/b,lblfonly"},
      {u"perl522", rpMatch, [](TVantoAction& a) { a.Options->MultiLineBreaks = romlbCR; }, u",", ssAsIs,
       "a/b,lbcronly"},
      {u"perl522", rpMatch, [](TVantoAction& a) { a.Options->MultiLineBreaks = romlbCRLFonly; }, u",", ssAsIs,
       "a/b,lbcrlfonly"},
      {u"perl522", rpSplit,
       [](TVantoAction& a) {
         // Split settings join the same comma-separated list as the options. The limit is attached
         // to its word, so 5 gives "splitlimit5".
         a.SplitLimit = 5;
         a.SplitCapture = true;
         a.SplitEmpty = true;
       },
       u" ", ssAsIs, "a/b splitlimit5,splitcapture,splitempty"},
      {u"perl522", rpSplit,
       [](TVantoAction& a) {
         // SplitNoLimit adds no word. With the other two settings off the list is empty, and the
         // text ends in the separator.
         a.SplitLimit = SplitNoLimit;
         a.SplitCapture = false;
         a.SplitEmpty = false;
       },
       u" ", ssAsIs, "a/b "},
      {u"perl522", rpSplit,
       [](TVantoAction& a) {
         // A negative limit other than SplitNoLimit is still a value and is written with its sign.
         a.SplitLimit = -3;
         a.SplitCapture = false;
         a.SplitEmpty = false;
       },
       u" ", ssAsIs, "a/b splitlimit-3"},
  };
  for (const Case& c : cases) {
    auto a = PlainAction(c.Preset, c.Purpose);
    a->Regex = u"a/b";
    a->Replace = u"$1";
    // Runs after the regex and replacement are set, so a row's setup has the last word on the
    // action.
    c.Setup(*a);
    RecordingClipboard clip;
    PutActionOnClipboard(clip, *a, false, c.Style, c.Separator);
    EXPECT_EQ(clip.Puts, 1);
    EXPECT_EQ(clip.Format, "application/x-vantorique-action");
    EXPECT_EQ(U8(clip.Text), c.Text);
  }
}

TEST(ActionClipboardText, TheDocumentFollowsTheRegexOnlySwitch) {
  auto a = ActionOn(u"perl522", rpReplace);
  a->Regex = u"x+";
  a->Replace = u"y";
  // A description without ASCII letters gives the action no identifier.
  a->Description = u"说明";
  // The scope, parameter and test data are filled in so that their absence from the regex-only
  // document means they were left out, not that they were empty to begin with.
  a->TestScope = tsLine;
  a->Parameters = std::make_unique<TVantoActionParams>(false);
  a->Parameters->Add(u"%P%", std::make_unique<TVantoActionParam>(u"p", u"1"));
  a->TestData = TKVEditorDataBigBuffer::Create(TBytes{'s', 'u', 'b'}, encUtf8);
  for (bool regexOnly : {true, false}) {
    RecordingClipboard clip;
    PutActionOnClipboard(clip, *a, regexOnly, ssAsIs, u"");
    // The clipboard carries the same document that saving with the same switch produces, while the
    // text beside it does not depend on the switch.
    EXPECT_EQ(clip.Bytes, SaveAction(*a, regexOnly));
    EXPECT_EQ(U8(clip.Text), "x+");
    // No byte-order mark; the document reads back.
    ASSERT_FALSE(clip.Bytes.empty());
    EXPECT_EQ(clip.Bytes[0], '<');
    auto back = TVantoAction::CreateFromXMLStream(*StreamOf(clip.Bytes));
    EXPECT_EQ(U8(back->Regex), "x+");
    // Comparing each "is missing" test with regexOnly checks both directions: the part must be
    // gone when the switch is on and present when it is off. For the parameters, a null pointer
    // and an empty list both count as missing.
    EXPECT_EQ(back->Description.empty(), regexOnly);
    EXPECT_EQ(back->TestData == nullptr, regexOnly);
    EXPECT_EQ(back->Parameters == nullptr || back->Parameters->Empty(), regexOnly);
    EXPECT_EQ(clip.Bytes.find("testscope") == std::string::npos, regexOnly);
  }
  // Through the installed clipboard; with none installed nothing happens.
  PutActionOnClipboard(*a, true, ssAsIs, u"");
  RecordingClipboard clip;
  // The recorder is a local object, so it must be uninstalled before it goes out of scope;
  // otherwise a later put would reach a destroyed object.
  SetClipboardExt(&clip);
  PutActionOnClipboard(*a, true, ssPerl, u"");
  SetClipboardExt(nullptr);
  // One put, from the call made while the recorder was installed. The earlier call without a
  // clipboard left no trace.
  EXPECT_EQ(clip.Puts, 1);
  EXPECT_EQ(U8(clip.Text), "'x+'");
}

}  // namespace
}  // namespace vtq
