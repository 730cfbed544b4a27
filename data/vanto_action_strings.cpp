// The action's regex and replacement as source-code text: the string-literal
// styles, the four regex operators that carry options (JavaScript, Perl, PHP
// preg, Ruby), and the action on the clipboard as text and as a document.
#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "data/clipboard_ext.h"
#include "data/literal_text.h"
#include "data/string_readers.h"
#include "data/vanto_action.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/literal_escaping.h"
#include "platform/utf.h"

namespace vtq {

namespace {

using literal::kBackslash;

// The built-in presets the operator readers move an action to.
constexpr char16_t kJavaScriptPreset[] = u"msie";
constexpr char16_t kPerlPreset[] = u"perl522";
constexpr char16_t kPHPPregPreset[] = u"phppreg5609";
constexpr char16_t kRubyPreset[] = u"ruby22";

// The regex flavors that keep their preset when an operator of their
// language is pasted.
constexpr std::u16string_view kJavaScriptFlavors[] = {u"javascript", u"quirks", u"chrome"};
constexpr std::u16string_view kPerlFlavors[] = {u"perl",    u"perl510", u"perl512", u"perl514",
                                                u"perl518", u"perl520", u"perl522"};
constexpr std::u16string_view kPHPPregFlavors[] = {
    u"phppreg4303", u"phppreg4402", u"phppreg4403", u"phppreg4405", u"phppreg4406", u"phppreg5103", u"phppreg5200",
    u"phppreg5202", u"phppreg5204", u"phppreg5205", u"phppreg5206", u"phppreg5207", u"phppreg5214", u"phppreg5303",
    u"phppreg5304", u"phppreg5306", u"phppreg5319", u"phppreg5510", u"phppreg5609"};
constexpr std::u16string_view kRubyFlavors[] = {u"ruby", u"ruby19", u"ruby20", u"ruby22"};

// Overwrites the preset record with the built-in one unless the regex flavor
// is one of the list (no validation: the caller sets the options itself).
template <size_t N>
void KeepOrMoveTo(TVantoFlavor& Flavor, const std::u16string_view (&Flavors)[N], const char16_t* BuiltIn) {
  for (std::u16string_view id : Flavors)
    if (RegexFlavorFromID(id) == Flavor.RegexFlavor) return;
  Flavor = TVantoFlavor::FindBuiltIn(BuiltIn);
}

bool IsBlank(char16_t c) { return c <= u' '; }

std::u16string TrimBlanks(const std::u16string& Text) {
  size_t start = 0, end = Text.size();
  while (start < end && IsBlank(Text[start])) ++start;
  while (end > start && IsBlank(Text[end - 1])) --end;
  return Text.substr(start, end - start);
}

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsWordStart(char16_t c) { return IsAsciiLetter(c) || c == u'_'; }
bool IsWordChar(char16_t c) { return IsWordStart(c) || IsDigit(c); }

// The first of the candidates that occurs in none of the texts; the first
// candidate when every one occurs.
char16_t FreeDelimiter(std::u16string_view Candidates, std::initializer_list<const std::u16string*> Texts) {
  for (char16_t d : Candidates) {
    bool used = false;
    for (const std::u16string* t : Texts) used = used || t->find(d) != std::u16string::npos;
    if (!used) return d;
  }
  return Candidates.front();
}

// Text copied with each backslash and the character after it kept together;
// Write(i, Out) writes every other character at i and returns the index of
// the last character it took.
template <typename WriteFn>
std::u16string MapOutsideEscapes(const std::u16string& Text, WriteFn Write) {
  std::u16string out;
  out.reserve(Text.size() + 8);
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == kBackslash) {
      out.push_back(kBackslash);
      if (i + 1 < Text.size()) out.push_back(Text[++i]);
    } else {
      i = Write(i, out);
    }
  }
  return out;
}

// Every occurrence of the delimiter outside an escape gets a backslash.
std::u16string EscapeDelimiter(const std::u16string& Text, char16_t Delimiter) {
  return MapOutsideEscapes(Text, [&](size_t i, std::u16string& out) {
    if (Text[i] == Delimiter) out.push_back(kBackslash);
    out.push_back(Text[i]);
    return i;
  });
}

// Reads the body of a /regex/flags operator: Text starts with the opening
// slash. The letters after the last slash go to Modifier; a text without a
// closing slash gives an empty regex.
template <typename ModifierFn>
std::u16string ReadSlashOperator(const std::u16string& Text, ModifierFn Modifier) {
  const std::u16string body = Text.substr(1);
  // From the last character back to the second: the first one can only be
  // the closing slash of an empty regex, which is no regex.
  for (size_t j = body.size(); j >= 2; --j) {
    const char16_t c = body[j - 1];
    if (c == u'/') return body.substr(0, j - 1);
    Modifier(c);
  }
  return std::u16string();
}

// The replacement rewritten for the replacement part of a Perl s///.
// Whether the replacement flavor reads the backslash at Pos as the start of
// syntax (an escape or a reference) rather than as a literal backslash: a
// literal one would need an escape there.
bool BackslashIsSyntax(const std::u16string& Text, size_t Pos, TRegexReplaceFlavor Flavor, bool StringSyntax) {
  char16_t unescapable = 0;
  const int32_t at = int32_t(Pos) + 1;
  return EscapeReplaceLiteral(Text, Flavor, StringSyntax, unescapable, at, at).size() != Text.size() ||
         unescapable == kBackslash;
}

std::u16string GetReplaceForPerl(const std::u16string& Text, TRegexReplaceFlavor Flavor, bool StringSyntax) {
  std::u16string out;
  out.reserve(Text.size());
  const size_t n = Text.size();
  size_t j = 0;
  while (j < n) {
    const char16_t c = Text[j];
    if (c == u'$' && j + 1 < n) {
      const char16_t next = Text[j + 1];
      // "$$" that the flavor reads as one dollar stays a pair: the escaping
      // that follows makes it one literal dollar.
      if (next == u'$' && ReplaceFlavorHas(Flavor, faReplaceDoubleDollar)) {
        out += u"$$";
        j += 2;
        continue;
      }
      // "$0" where the flavor reads no whole match there is literal text;
      // Perl would read its program's name, so the dollar is escaped.
      const bool twoDigitGroup = j + 2 < n && Text[j + 2] >= u'1' && Text[j + 2] <= u'9' &&
                                 ReplaceFlavorHas(Flavor, faReplaceTwoDigitDollarGroup) &&
                                 ReplaceFlavorHas(Flavor, faReplaceDollarGroup);
      if (next == u'0' && !ReplaceFlavorHas(Flavor, faReplaceWholeMatchDollarZero) && !twoDigitGroup) {
        out += u"\\$";
        ++j;
        continue;
      }
    }
    if (c != kBackslash) {
      out.push_back(c);
      ++j;
      continue;
    }
    // A literal backslash of the flavor (C# reads every one so); at the end,
    // alone, it would escape the closing delimiter.
    if (j + 1 >= n || !BackslashIsSyntax(Text, j, Flavor, StringSyntax)) {
      out += u"\\\\";
      ++j;
      continue;
    }
    const char16_t next = Text[j + 1];
    // \U1, \l1 ... : the case conversion of a group becomes the plain group.
    if (std::u16string_view(u"FILUfilu").find(next) != std::u16string_view::npos && j + 2 < n &&
        IsDigit(Text[j + 2])) {
      out.push_back(u'$');
      out.push_back(Text[j + 2]);
      j += 3;
      continue;
    }
    // \g<name>: Perl's reference to a named group, $+{name}.
    if ((next == u'g' || next == u'G') && j + 3 < n && Text[j + 2] == u'<' && IsWordStart(Text[j + 3])) {
      size_t k = j + 4;
      while (k < n && IsWordChar(Text[k])) ++k;
      if (k < n && Text[k] == u'>') {
        out += u"$+{";
        out.append(Text, j + 3, k - (j + 3));
        out.push_back(u'}');
        j = k + 1;
        continue;
      }
    }
    if (IsDigit(next)) {
      out.push_back(u'$');
      ++j;
      continue;
    }
    out.push_back(c);
    out.push_back(next);
    j += 2;
  }
  return out;
}

char16_t ClosingBracket(char16_t Opening) {
  switch (Opening) {
    case u'(':
      return u')';
    case u'[':
      return u']';
    case u'{':
      return u'}';
    default:
      return Opening;
  }
}

// Reads an operator part from Pos up to the closing delimiter, which it
// consumes. False when the text ended before anything was read.
bool ReadDelimited(const std::u16string& Text, size_t& Pos, char16_t Closing, std::u16string& Part, bool& Closed) {
  std::u16string out;
  const size_t start = Pos;
  Closed = false;
  while (Pos < Text.size()) {
    const char16_t c = Text[Pos++];
    if (c == Closing) {
      Closed = true;
      break;
    }
    if (c == kBackslash) {
      if (Pos >= Text.size()) break;  // a trailing backslash is dropped
      const char16_t next = Text[Pos++];
      if (next != Closing) out.push_back(c);
      out.push_back(next);
      continue;
    }
    out.push_back(c);
  }
  if (!Closed && Pos == start) return false;
  Part = std::move(out);
  return true;
}

void SkipBlanks(const std::u16string& Text, size_t& Pos) {
  while (Pos < Text.size() && IsBlank(Text[Pos])) ++Pos;
}

// The PHP pattern string's state while its quotes, delimiters and modifiers
// are removed.
enum TPHPQuote : uint8_t { pqNone, pqDouble, pqSingle };
enum TPHPPhase : uint8_t { ppBefore, ppPattern, ppAfter };

}  // namespace

// ---------------------------------------------------------------------------
// Styles

namespace {

// The literal of a style that is not a regex operator, as the regex
// (IsRegex) or the replacement is written: a regex joins its lines when
// free-spacing is on, a replacement never, except in XML, where line breaks
// of a replacement stay raw.
std::u16string WriteLiteral(const std::u16string& Text, TStringStyle Style, bool IsRegex, const TVantoAction& Action) {
  const bool join = IsRegex && Action.Options->FreeSpacing;
  const bool ss = Action.Options->StringSyntax;
  const TRegexFlavor flavor = Action.Flavor.RegexFlavor;
  switch (Style) {
    case ssAsIs:
      return Text;
    case ssBasic:
      return MakeBasicString(Text, IsRegex, join);
    case ssC:
      return MakeCString(Text, false, false, ss, join);
    case ssCWide:
      return MakeCString(Text, true, false, ss, join);
    case ssCpp11Raw:
      return MakeCString(Text, false, true, ss, join);
    case ssCpp11WideRaw:
      return MakeCString(Text, true, true, ss, join);
    case ssCsharp:
      return MakeCsharpString(Text);
    case ssDelphi:
      return MakeDelphiString(Text, join);
    case ssDelphiPrism:
      return MakeDelphiPrismString(Text);
    case ssGroovy:
      return MakeGroovyString(Text, IsRegex);
    case ssJava:
      return MakeJavaString(Text, join);
    case ssJavaScriptString:
    case ssJavaScriptOperator:
      return MakeJavaScriptString(Text, join);
    case ssPerl:
    case ssPerlOperator:
      return MakePerlString(Text, join);
    case ssPHPString:
    case ssPHPPregString:
      return MakePHPString(Text, join);
    case ssPostgres:
      return MakePostgresString(Text, IsRegex, flavor);
    case ssPowerShell:
      return MakePowerShellString(Text, IsRegex);
    case ssPython:
      return MakePythonString(Text, IsRegex, flavor);
    case ssR:
      return MakeRString(Text, join);
    case ssRubyOperator:
      return MakeRubyString(Text, false);
    case ssScala:
      return MakeScalaString(Text, IsRegex);
    case ssSQL:
      return MakeSQLString(Text);
    case ssTcl:
      return MakeTclWord(Text, IsRegex, flavor);
    case ssXML:
      return MakeXMLString(Text, IsRegex ? join : true);
  }
  return Text;
}

// The text a pasted literal of a style that is not a regex operator stands
// for. C literals get whether the flavor switches string syntax
// (CanSwitchSyntax) and may set StringSyntax; PostgreSQL text is taken as it
// is (the paste commands read those literals themselves).
std::u16string ReadLiteral(const std::u16string& Text, TStringStyle Style, bool CanSwitchSyntax, bool& StringSyntax) {
  switch (Style) {
    case ssAsIs:
    case ssPostgres:
      return Text;
    case ssBasic:
      return ParseBasicString(Text, false);
    case ssC:
    case ssCWide:
    case ssCpp11Raw:
    case ssCpp11WideRaw:
      return ParseCString(Text, false, CanSwitchSyntax, StringSyntax);
    case ssCsharp:
      return ParseCsharpString(Text);
    case ssDelphi:
      return ParseDelphiString(Text, false);
    case ssDelphiPrism:
      return ParseDelphiPrismString(Text);
    case ssGroovy:
      return ParseGroovyString(Text, false);
    case ssJava:
      return ParseJavaString(Text, false);
    case ssJavaScriptString:
    case ssJavaScriptOperator:
      return ParseJavaScriptString(Text, false);
    case ssPerl:
    case ssPerlOperator:
    case ssRubyOperator:
      return ParsePerlString(Text);
    case ssPHPString:
    case ssPHPPregString:
      return ParsePHPString(Text);
    case ssPowerShell:
      return ParsePowerShellString(Text);
    case ssPython:
      return ParsePythonString(Text);
    case ssR:
      return ParseRString(Text, false);
    case ssScala:
      return ParseScalaString(Text);
    case ssSQL:
      return ParseSQLString(Text);
    case ssTcl:
      return ParseTclWord(Text);
    case ssXML:
      return ParseXMLString(Text);
  }
  return Text;
}

}  // namespace

std::u16string TVantoAction::GetRegexAsString(TStringStyle Style) const {
  if (Style == ssJavaScriptOperator) return GetRegexAsJavaScriptOp();
  if (Style == ssPerlOperator) return GetPerlOperator();
  if (Style == ssPHPPregString) return GetRegexAsPHPPreg();
  if (Style == ssRubyOperator) return GetRegexAsRubyOp();
  return WriteLiteral(Regex, Style, true, *this);
}

std::u16string TVantoAction::GetReplaceAsString(TStringStyle Style) const {
  return WriteLiteral(Replace, Style, false, *this);
}

void TVantoAction::SetRegexFromString(const std::u16string& Text, TStringStyle Style) {
  if (Style == ssJavaScriptOperator) SetRegexFromJavaScriptOp(Text);
  else if (Style == ssPerlOperator) SetFromPerlOperator(Text);
  else if (Style == ssPHPPregString) SetRegexFromPHPPreg(Text);
  else if (Style == ssRubyOperator) SetRegexFromRubyOp(Text);
  else Regex = ReadLiteral(Text, Style, RegexFlavorHas(Flavor.RegexFlavor, faStringSyntaxOption), Options->StringSyntax);
}

void TVantoAction::SetReplaceFromString(const std::u16string& Text, TStringStyle Style) {
  Replace = ReadLiteral(Text, Style, ReplaceFlavorHas(Flavor.ReplaceFlavor, faReplaceStringSyntaxOption),
                        Options->StringSyntax);
}

// ---------------------------------------------------------------------------
// JavaScript and Ruby

// JavaScript's line terminators end a regex literal: each is written as its
// escape, which the regex reads as the same character.
const char16_t* JavaScriptTerminatorEscape(char16_t c) {
  switch (c) {
    case u'\n':
      return u"\\n";
    case u'\r':
      return u"\\r";
    case 0x2028:
      return u"\\u2028";
    case 0x2029:
      return u"\\u2029";
  }
  return nullptr;
}

std::u16string TVantoAction::GetRegexAsJavaScriptOp() const {
  if (Regex.empty()) return u"/(?:)/";
  std::u16string out = u"/";
  for (size_t i = 0; i < Regex.size(); ++i) {
    const char16_t c = Regex[i];
    if (c == kBackslash) {
      // An escaped terminator is the terminator itself: its escape alone.
      const char16_t* escape = i + 1 < Regex.size() ? JavaScriptTerminatorEscape(Regex[i + 1]) : nullptr;
      if (escape) {
        out += escape;
      } else {
        out.push_back(c);
        if (i + 1 < Regex.size()) out.push_back(Regex[i + 1]);
      }
      ++i;
    } else if (const char16_t* escape = JavaScriptTerminatorEscape(c)) {
      out += escape;
    } else if (c == u'\t') {
      out += u"\\t";
    } else if (c == u'/') {
      out += u"\\/";
    } else {
      out.push_back(c);
    }
  }
  out.push_back(u'/');
  if (Options->CaseInsensitive) out.push_back(u'i');
  if (Options->MultiLine) out.push_back(u'm');
  return out;
}

void TVantoAction::SetRegexFromJavaScriptOp(const std::u16string& Text) {
  KeepOrMoveTo(Flavor, kJavaScriptFlavors, kJavaScriptPreset);
  TRegexOptionsFlavored& o = *Options;
  o.CaseInsensitive = false;
  o.MultiLine = false;
  Regex = TrimBlanks(Text);
  if (Regex.empty() || Regex.front() != u'/') return;
  Regex = ReadSlashOperator(Regex, [&o](char16_t c) {
    if (c == u'i') o.CaseInsensitive = true;
    else if (c == u'm') o.MultiLine = true;
  });
}

std::u16string TVantoAction::GetRegexAsRubyOp() const {
  if (Regex.empty()) return u"/(?:)/";
  const bool fs = Options->FreeSpacing;
  std::u16string out = u"/";
  for (size_t i = 0; i < Regex.size(); ++i) {
    const char16_t c = Regex[i];
    if (c == kBackslash) {
      out.push_back(c);
      if (i + 1 < Regex.size()) out.push_back(Regex[++i]);
    } else if (c == u'/') {
      out += u"\\/";
    } else if (c == u'#' && i + 1 < Regex.size() &&
               (Regex[i + 1] == u'$' || Regex[i + 1] == u'{' || Regex[i + 1] == u'@')) {
      // "#{", "#$", "#@" and "#@@" would start an interpolation.
      out += fs ? u"# " : u"\\x23";
    } else {
      out.push_back(c);
    }
  }
  out.push_back(u'/');
  if (Options->DotAll) out.push_back(u'm');
  if (Options->CaseInsensitive) out.push_back(u'i');
  if (fs) out.push_back(u'x');
  return out;
}

void TVantoAction::SetRegexFromRubyOp(const std::u16string& Text) {
  KeepOrMoveTo(Flavor, kRubyFlavors, kRubyPreset);
  TRegexOptionsFlavored& o = *Options;
  o.DotAll = false;
  o.CaseInsensitive = false;
  o.MultiLine = false;
  o.FreeSpacing = false;
  Regex = TrimBlanks(Text);
  if (Regex.empty() || Regex.front() != u'/') return;
  Regex = ReadSlashOperator(Regex, [&o](char16_t c) {
    if (c == u'i') o.CaseInsensitive = true;
    else if (c == u'm') o.DotAll = true;
    else if (c == u'x') o.FreeSpacing = true;
  });
}

// ---------------------------------------------------------------------------
// Perl

// Both parts of m// and s/// interpolate variables: "@" before a name and
// "$" before nearly anything. What would start one is written so that Perl
// reads the characters the text means.
bool PerlArrayNameFollows(const std::u16string& Text, size_t i) {
  if (i + 1 >= Text.size()) return false;
  const char16_t n = Text[i + 1];
  return IsWordChar(n) || n > 0x7F || std::u16string_view(u":'{$").find(n) != std::u16string_view::npos;
}

// The index of the character that ends a comment of a free-spacing regex
// starting at i ("#" to the line feed, "(?#" to the ")"); Perl interpolates
// nothing inside one.
size_t PerlCommentEnd(const std::u16string& Text, size_t i, bool FreeSpacing) {
  if (FreeSpacing && Text[i] == u'#') return std::min(Text.find(u'\n', i), Text.size());
  if (Text.compare(i, 3, u"(?#") == 0) return std::min(Text.find(u')', i), Text.size());
  return i;
}

// The regex of m// or s///: inside a class "$" and "@" are escaped; outside,
// "@" before a name is escaped and "$" before anything but "(", ")", "|",
// white space or the end is wrapped in a group, so that it stays an anchor.
std::u16string EscapePerlPatternInterpolation(const std::u16string& Text, bool FreeSpacing) {
  bool inClass = false;
  return MapOutsideEscapes(Text, [&](size_t i, std::u16string& out) {
    const char16_t c = Text[i];
    if (!inClass) {
      const size_t end = PerlCommentEnd(Text, i, FreeSpacing);
      if (end > i) {
        out.append(Text, i, end - i);
        return end - 1;
      }
    }
    if (inClass) {
      if (c == u'[' && i + 1 < Text.size() && Text[i + 1] == u':') {
        // A POSIX class inside the class: copied up to its ":]".
        const size_t close = Text.find(u":]", i + 2);
        if (close != std::u16string::npos) {
          out.append(Text, i, close + 2 - i);
          return close + 1;
        }
      }
      if (c == u']') inClass = false;
      if (c == u'$' || c == u'@') out.push_back(kBackslash);
      out.push_back(c);
    } else if (c == u'[') {
      inClass = true;
      out.push_back(c);
      // A "]" first in the class (after an optional "^") is a member.
      size_t k = i + 1;
      if (k < Text.size() && Text[k] == u'^') out.push_back(Text[k++]);
      if (k < Text.size() && Text[k] == u']') out.push_back(Text[k++]);
      return k - 1;
    } else if (c == u'@' && PerlArrayNameFollows(Text, i)) {
      out += u"\\@";
    } else if (c == u'$' && i + 1 < Text.size() &&
               std::u16string_view(u"()| \r\n\t").find(Text[i + 1]) == std::u16string_view::npos) {
      out += u"(?:$)";
    } else {
      out.push_back(c);
    }
    return i;
  });
}

// A "$" reference of the replacement flavor at i that Perl's replacement
// part reads the same way: its length, or 0.
size_t PerlKeepsDollarReference(const std::u16string& Text, size_t i, TRegexReplaceFlavor Flavor) {
  if (i + 1 >= Text.size()) return 0;
  const char16_t n = Text[i + 1];
  if (IsDigit(n)) {
    size_t k = i + 1;
    while (k < Text.size() && IsDigit(Text[k])) ++k;
    return k - i;
  }
  if ((n == u'&' && ReplaceFlavorHas(Flavor, faReplaceWholeMatchDollarAmpersand)) ||
      (n == u'`' && ReplaceFlavorHas(Flavor, faReplaceDollarTextBefore)) ||
      (n == u'\'' && ReplaceFlavorHas(Flavor, faReplaceDollarTextAfter)))
    return 2;
  if (n == u'{' || (n == u'+' && i + 2 < Text.size() && Text[i + 2] == u'{')) {
    // ${1} and $+{name}: Perl's own forms, which the rewriting also makes.
    const size_t open = n == u'{' ? i + 1 : i + 2;
    size_t k = open + 1;
    const bool digits = n == u'{';
    while (k < Text.size() && (digits ? IsDigit(Text[k]) : IsWordChar(Text[k]))) ++k;
    if (k > open + 1 && k < Text.size() && Text[k] == u'}') return k + 1 - i;
  }
  return 0;
}

// The replacement part of s/// after the rewriting of the group references:
// "@" before a name is escaped; a "$" keeps its meaning where Perl reads the
// same reference ("$0" becomes "$&", the whole match, as Perl's "$0" is the
// program's name); a doubled "$" that the flavor reads as one is "\$", and
// every other "$" is escaped.
std::u16string EscapePerlReplacementInterpolation(const std::u16string& Text, TRegexReplaceFlavor Flavor) {
  return MapOutsideEscapes(Text, [&](size_t i, std::u16string& out) {
    const char16_t c = Text[i];
    if (c == u'@') {
      if (PerlArrayNameFollows(Text, i)) out.push_back(kBackslash);
      out.push_back(c);
    } else if (c != u'$') {
      out.push_back(c);
    } else if (const size_t length = PerlKeepsDollarReference(Text, i, Flavor)) {
      out += length == 2 && Text[i + 1] == u'0' ? std::u16string(u"$&") : Text.substr(i, length);
      i += length - 1;
      // "$1[0]", "$&{x}" and "$1->[0]" would take an element: the bracket or
      // the arrow gets a backslash, which a Perl string drops.
      const size_t after = i + 1;
      if (after < Text.size() && (Text[after] == u'[' || Text[after] == u'{' ||
                                  (Text.compare(after, 2, u"->") == 0 && after + 2 < Text.size() &&
                                   (Text[after + 2] == u'[' || Text[after + 2] == u'{'))))
        out.push_back(kBackslash);
    } else {
      out += u"\\$";
      if (i + 1 < Text.size() && Text[i + 1] == u'$' && ReplaceFlavorHas(Flavor, faReplaceDoubleDollar)) ++i;
    }
    return i;
  });
}

std::u16string TVantoAction::GetPerlOperator() const {
  const bool replace = Purpose == rpReplace;
  const char16_t d = replace ? FreeDelimiter(u"/!%~", {&Regex, &Replace}) : FreeDelimiter(u"/!%~", {&Regex});
  std::u16string out;
  out.push_back(replace ? u's' : u'm');
  out.push_back(d);
  out += EscapeDelimiter(EscapePerlPatternInterpolation(Regex, Options->FreeSpacing), d);
  out.push_back(d);
  if (replace) {
    const TRegexReplaceFlavor flavor = Flavor.HasReplace ? Flavor.ReplaceFlavor : TRegexReplaceFlavor(0);
    out += EscapeDelimiter(EscapePerlReplacementInterpolation(GetReplaceForPerl(Replace, flavor, Options->StringSyntax), flavor), d);
    out.push_back(d);
  }
  if (Options->DotAll) out.push_back(u's');
  if (Options->CaseInsensitive) out.push_back(u'i');
  if (Options->MultiLine) out.push_back(u'm');
  if (Options->FreeSpacing) out.push_back(u'x');
  return out;
}

void TVantoAction::SetFromPerlOperator(const std::u16string& Text) {
  KeepOrMoveTo(Flavor, kPerlFlavors, kPerlPreset);
  TRegexOptionsFlavored& o = *Options;
  o.DotAll = false;
  o.CaseInsensitive = false;
  o.MultiLine = false;
  o.FreeSpacing = false;
  size_t pos = 0;
  SkipBlanks(Text, pos);
  if (pos >= Text.size()) return;
  const char16_t kind = Text[pos];
  const bool substitute = kind == u's';
  if (substitute) SetPurpose(rpReplace);
  if (kind == u'm' || substitute) {
    ++pos;
    SkipBlanks(Text, pos);
    if (pos >= Text.size()) return;
  }
  const char16_t opening = Text[pos++];
  const char16_t closing = ClosingBracket(opening);
  bool closed = false;
  if (!ReadDelimited(Text, pos, closing, Regex, closed) || !closed) return;
  if (substitute) {
    if (closing != opening) {
      // s{...}{...}: the replacement has brackets of its own.
      const size_t next = Text.find(opening, pos);
      if (next == std::u16string::npos) return;
      pos = next + 1;
    }
    if (!ReadDelimited(Text, pos, closing, Replace, closed) || !closed) return;
  }
  for (; pos < Text.size() && IsAsciiLetter(Text[pos]); ++pos) {
    switch (Text[pos]) {
      case u'i':
        o.CaseInsensitive = true;
        break;
      case u'm':
        o.MultiLine = true;
        break;
      case u's':
        o.DotAll = true;
        break;
      case u'x':
        o.FreeSpacing = true;
        break;
      default:
        break;
    }
  }
}

// ---------------------------------------------------------------------------
// PHP preg

std::u16string TVantoAction::GetRegexAsPHPPreg() const {
  const char16_t d = FreeDelimiter(u"/%#&!~", {&Regex});
  std::u16string out = u"'";
  out.push_back(d);
  bool unicode = false;
  const size_t n = Regex.size();
  for (size_t p = 0; p < n; ++p) {
    const char16_t c = Regex[p];
    if (c == u'\'') {
      out += u"\\'";
    } else if (c == kBackslash && (p + 1 >= n || Regex[p + 1] == kBackslash)) {
      // One backslash of the pattern is two in the single-quoted string.
      out += u"\\\\";
      if (p + 1 < n) {
        out += u"\\\\";
        ++p;
      } else {
        out.push_back(kBackslash);
      }
    } else if (c == kBackslash) {
      const char16_t next = Regex[++p];
      if (next == u'P' || next == u'X' || next == u'p' || (next == u'x' && p + 1 < n && Regex[p + 1] == u'{'))
        unicode = true;
      out.push_back(c);
      out.push_back(next);
    } else {
      if (c == d) out.push_back(kBackslash);
      out.push_back(c);
    }
  }
  out.push_back(d);
  if (unicode) out.push_back(u'u');
  if (Options->DotAll) out.push_back(u's');
  if (Options->CaseInsensitive) out.push_back(u'i');
  if (Options->MultiLine) out.push_back(u'm');
  if (Options->FreeSpacing) out.push_back(u'x');
  if (Options->Ungreedy) out.push_back(u'U');
  out.push_back(u'\'');
  return out;
}

// Kept whole: the delimiter, body and modifier rules of a preg string in order.
void TVantoAction::SetRegexFromPHPPreg(const std::u16string& Text) {
  KeepOrMoveTo(Flavor, kPHPPregFlavors, kPHPPregPreset);
  TRegexOptionsFlavored& o = *Options;
  o.DotAll = false;
  o.CaseInsensitive = false;
  o.MultiLine = false;
  o.FreeSpacing = false;
  o.Ungreedy = false;
  const auto modifier = [&o](char16_t c) {
    switch (c) {
      case u'U':
        o.Ungreedy = true;
        break;
      case u'i':
        o.CaseInsensitive = true;
        break;
      case u'm':
        o.MultiLine = true;
        break;
      case u's':
        o.DotAll = true;
        break;
      case u'x':
        o.FreeSpacing = true;
        break;
      default:
        break;
    }
  };
  // Removes everything of S that is not pattern; answers whether a quote was seen.
  const auto scan = [&modifier](std::u16string& S, TPHPQuote Quote) {
    TPHPPhase phase = ppBefore;
    char16_t delimiter = u'/';
    bool quoteSeen = false;
    size_t i = 0;
    while (i < S.size()) {
      const char16_t c = S[i];
      if (Quote == pqNone) {
        S.erase(i, 1);
        if (c == u'"' || c == u'\'') {
          Quote = c == u'"' ? pqDouble : pqSingle;
          quoteSeen = true;
        }
        continue;
      }
      if ((Quote == pqDouble && c == u'"') || (Quote == pqSingle && c == u'\'')) {
        S.erase(i, 1);
        Quote = pqNone;
        continue;
      }
      if (c == kBackslash && i + 1 < S.size()) {
        const char16_t next = S[i + 1];
        if (next == delimiter || next == kBackslash || next == u'"' || next == u'\'' ||
            (Quote == pqDouble && next == u'$')) {
          // A backslash escaped for the string that escapes the delimiter
          // for the pattern: both stay, and the delimiter is no end. (Only
          // after an escaped backslash: an escaped quote before the closing
          // delimiter must not take the delimiter into the pattern.)
          S.erase(i, 1);
          ++i;
          if (next == kBackslash && i < S.size() && S[i] == delimiter) ++i;
          continue;
        }
      }
      switch (phase) {
        case ppAfter:
          modifier(c);
          S.erase(i, 1);
          break;
        case ppBefore:
          S.erase(i, 1);
          delimiter = c == u'<' ? u'>' : ClosingBracket(c);
          phase = ppPattern;
          break;
        case ppPattern:
          if (c == delimiter) {
            S.erase(i, 1);
            phase = ppAfter;
          } else {
            ++i;
          }
          break;
      }
    }
    return quoteSeen;
  };
  Regex = Text;
  if (scan(Regex, pqNone)) return;
  // No quotes: the text is the contents of a single-quoted string.
  Regex = Text;
  scan(Regex, pqSingle);
}

// ---------------------------------------------------------------------------
// The clipboard

void PutActionOnClipboard(IClipboardExt& Clipboard, const TVantoAction& Action, bool RegexOnly, TStringStyle Style,
                          const std::u16string& Separator) {
  std::u16string text = Action.GetRegexAsString(Style);
  if (!Separator.empty()) {
    text += Separator;
    const TRegexOptionsFlavored& o = *Action.Options;
    std::u16string words;
    const auto word = [&words](bool on, std::u16string_view name) {
      if (!on) return;
      words.push_back(u',');
      words += name;
    };
    word(o.CaseInsensitive, u"caseless");
    word(o.FreeSpacing, u"freespacing");
    word(o.DotAll, u"dotall");
    word(o.MultiLine, u"multiline");
    switch (o.MultiLineBreaks) {
      case romlbLF:
        word(true, u"lblfonly");
        break;
      case romlbCR:
        word(true, u"lbcronly");
        break;
      case romlbCRLFonly:
        word(true, u"lbcrlfonly");
        break;
      case romlbCRLF:
        word(true, u"lbcrlf");
        break;
      case romlbUnicode:
        word(true, u"lbunicode");
        break;
      case romlbDefault:
        break;
    }
    word(o.ExplicitCapture, u"explicitcapture");
    word(o.NamedDuplicates, u"namedduplicate");
    word(o.Ungreedy, u"ungreedy");
    word(o.SkipZeroLength, u"skipzerolength");
    word(o.StringSyntax, u"stringsyntax");
    if (Action.Purpose == rpSplit) {
      if (Action.SplitLimit != SplitNoLimit)
        word(true, u"splitlimit" + Utf8ToUtf16(std::to_string(Action.SplitLimit)));
      word(Action.SplitCapture, u"splitcapture");
      word(Action.SplitEmpty, u"splitempty");
    }
    if (!words.empty()) text.append(words, 1);
    if (Action.Purpose == rpReplace) text += Separator + Action.GetReplaceAsString(Style);
  }
  auto stream = std::make_unique<TMemoryStream>();
  Action.SaveToStream(*stream, RegexOnly);
  Clipboard.PutStreamAndText(kVantoriqueActionFormat, std::move(stream), text);
}

void PutActionOnClipboard(const TVantoAction& Action, bool RegexOnly, TStringStyle Style,
                          const std::u16string& Separator) {
  if (IClipboardExt* clipboard = ClipboardExt()) PutActionOnClipboard(*clipboard, Action, RegexOnly, Style, Separator);
}

}  // namespace vtq
