#pragma once
// Answers read from the capability tables: which characters need escaping,
// which line breaks the dot and the anchors know, which word characters a
// word boundary uses, whether a Unicode property or POSIX class name is
// written the way a flavor accepts (and which rule it breaks if not), how a
// recursion or subroutine call behaves, and the related Tcl flavors. None of
// these functions raises; a flavor outside the table has no capabilities.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "flavors/flavor_catalogue.h"
#include "pattern/regex_purposes.h"
#include "platform/set.h"

namespace vtq {

// A set of the characters 0 to 255.
using TFlavorCharSet = Set<uint8_t, 256>;

// Characters that need a backslash outside (inside) a character class.
TFlavorCharSet RegexFlavorMetaChars(TRegexFlavor flavor, bool freeSpacing);
TFlavorCharSet RegexFlavorClassMetaChars(TRegexFlavor flavor, bool freeSpacing);

// The seven shared line-break sets of the pattern engine, by what they hold.
enum TLineBreakSet : uint8_t {
  lbsLF,           // U+000A
  lbsCR,           // U+000D
  lbsLFCR,         // U+000A U+000D
  lbsLFVTFFCR,     // U+000A..U+000D
  lbsAll,          // U+000A..U+000D U+0085 U+2028 U+2029
  lbsLFCRNELLSPS,  // U+000A U+000D U+0085 U+2028 U+2029
  lbsLFCRLSPS,     // U+000A U+000D U+2028 U+2029
};
// The characters of a line-break set, in ascending order.
std::u16string_view LineBreakSetChars(TLineBreakSet set);

// Six-bit line-break masks: bit 0 LF, 1 CR, 2 VT, 3 FF, 4 NEL, 5 LS and PS.
TLineBreakSet LineBreakCharsFromMask(uint32_t mask);
// The line breaks the dot does not match.
TLineBreakSet RegexFlavorDotLineBreaks(TRegexFlavor flavor);
// The line breaks the anchors recognise.
TLineBreakSet RegexFlavorAnchorLineBreaks(TRegexFlavor flavor);

// Word characters of the word boundary with the given kind-5 aspect index.
// Both false: ASCII letters, digits and underscore.
void RegexFlavorBoundaryWordChars(TRegexFlavor flavor, int boundaryIndex, bool& codePage,
                                  bool& unicode);

// The spelling variants of the Unicode category, script and block names, as
// the character-set services build them; the arrays of one kind are parallel
// (entry i of every variant names the same category, script or block). They
// are searched with an ASCII case-insensitive comparison; a block from the
// last entry down to entry 1 (entry 0 is empty).
struct TUnicodeNameVariants {
  // Categories: standard (with spaces), spaces removed, spaces as hyphens,
  // spaces as underscores.
  std::span<const std::u16string> CategoryStandard, CategoryNoSpaces, CategoryHyphens,
      CategoryUnderscores;
  std::span<const std::u16string> ScriptStandard, ScriptNoSpaces, ScriptHyphens,
      ScriptUnderscores;
  // Blocks: entry 0 is empty in every array.
  std::span<const std::u16string> BlockStandard, BlockNoSpaces, BlockNoSpacesHyphens,
      BlockSpacesAsHyphens, BlockHyphensAsSpaces, BlockSpacesAsUnderscores,
      BlockSeparatorsAsUnderscores;
};

// The spelling variants of the character tables' name lists.
const TUnicodeNameVariants& UnicodeNameVariants();

// Unicode property name checks. On failure the result is false and `reason`
// holds the kind-7 index of the rule the name breaks; on success `reason`
// holds the bit of the spelling variant that decided, or its entry value.
bool PropertyPrefixLength(TRegexFlavor flavor, std::u16string_view name, bool checkSeparators,
                          uint8_t& reason, int& position);
bool RegexFlavorCheckCategory(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason,
                              const TUnicodeNameVariants& names);
bool RegexFlavorCheckScript(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason,
                            const TUnicodeNameVariants& names);
bool RegexFlavorCheckBlock(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason,
                           const TUnicodeNameVariants& names);
// The same over the character tables' names.
bool RegexFlavorCheckCategory(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason);
bool RegexFlavorCheckScript(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason);
bool RegexFlavorCheckBlock(TRegexFlavor flavor, std::u16string_view name, uint8_t& reason);
// All, Any, Assigned and Unicode: `aspect` is the kind-7 index the parser
// recognised; it becomes the index of the exact spelling (25, 27, 29, 31) or
// the reason of a failure.
bool RegexFlavorCheckSpecialProperty(TRegexFlavor flavor, std::u16string_view name,
                                     uint8_t& aspect);

// Syntax of the PCRE and Java engines that the capability tables do not
// describe. The PCRE engines (and the tools built on them) read a name in
// `(*NAME)` at the very start of a regex as a start-of-pattern option, not as a
// backtracking control verb; `name` is the text between "(*" and ")".
bool RegexFlavorHasStartOptions(TRegexFlavor flavor);
bool IsPcreStartOptionName(std::u16string_view name);
// "\C", one data unit of the subject: the PCRE engines and Perl up to 5.22.
bool RegexFlavorHasSingleDataUnit(TRegexFlavor flavor);
// The largest count a counted repeat may give ("a{n}", "a{n,m}"); -1 when
// the engine sets none (JavaScript and Java 8 read any count: a count
// beyond 32 bits then repeats as often as the largest one). Perl 5.8 to 5.22
// 32,766; PCRE, PHP, Delphi and R 65,535; glibc's POSIX and GNU syntaxes
// 32,767 (RE_DUP_MAX); Tcl and PostgreSQL 255; Ruby 1.9 to 2.2 100,000;
// Python 3.3 on 4,294,967,294.
int64_t RegexFlavorRepeatLimit(TRegexFlavor flavor);
// Whether the engine's free-spacing mode skips the character as white space.
// TAB, LF, FF, CR and space in every flavor; VT from Perl 5.18, PCRE 8.34 (PHP
// 5.5.10), Java and Python on; NEL, the two direction marks and the two
// Unicode separators (Pattern_White_Space) in Perl 5.18 on and PCRE2. Ruby
// reads VT literally; Tcl and PostgreSQL skip every Unicode space (NBSP,
// U+200B and U+FEFF too), and no other engine skips the other Unicode spaces;
// the program's own engines skip every space and line break their grammar
// knows.
bool RegexFlavorFreeSpacingSkips(TRegexFlavor flavor, char16_t c);
// Whether a "#" comment under free-spacing ends at the line-break character
// c: at LF in every flavor; Java also ends it at CR, NEL and the two Unicode
// separators (which it then reads as literal text unless it skips them), and
// the program's own engines at every line break. Elsewhere VT, FF, CR, NEL and
// the separators belong to the comment.
bool RegexFlavorCommentEndsAt(TRegexFlavor flavor, char16_t c);
// Whether the flavor's engine matches a caseless character, literal or class
// member, by its lower and upper case only (Tcl's and PostgreSQL's): k leaves
// out the Kelvin sign there.
bool RegexFlavorFoldsToLowerAndUpper(TRegexFlavor flavor);
// Whether the flavor's engine matches a caseless class by the lower case of
// the subject's character, as it matches a literal (.NET's): [ks] takes in
// the Kelvin sign as [k] and k do.
bool RegexFlavorClassFoldsByLowerCase(TRegexFlavor flavor);
// Whether the flavor's engine folds a caseless character to several where its
// full case folding does (Perl's, Ruby's from 1.9): the sharp s matches "ss".
bool RegexFlavorFoldsToSeveral(TRegexFlavor flavor);
// Java's own property names: `\p{javaLowerCase}` (Java 5 on) and the binary
// properties after "Is" (`\p{IsAlphabetic}`, Java 7 on). False when the
// flavor does not know the name; else `categories` holds the members when they
// are whole general categories, and 0 when they are not (Other_Lowercase,
// Alphabetic, Bidi_Mirrored ...).
bool RegexFlavorJavaProperty(TRegexFlavor flavor, std::u16string_view name, uint32_t& categories);

// POSIX class names. `canonical` is the lower-case POSIX name ("alnum" ..
// "xdigit", "word", "ascii") or one of "d", "s", "w".
bool RegexFlavorCheckPosixClass(TRegexFlavor flavor, bool propertySyntax, std::u16string_view name,
                                std::u16string_view canonical, TRegexAspect& reason,
                                TRegexAspect& variant);
// The POSIX class names in lower case, and spelled as property syntax
// requires them when the flavor does not accept any case.
extern const char16_t* const PosixClassCanonicalNames[17];
extern const char16_t* const PosixClassPropertyNames[17];

// The class syntax to write a POSIX class with: kind-4 index 37 (bracket),
// 55 (property) or 67 (Is-property), or 0 when none is usable.
uint8_t PosixClassVariant(TRegexFlavor flavor, std::u16string_view canonical);
uint8_t NegatedPosixClassVariant(TRegexFlavor flavor, std::u16string_view canonical);
uint8_t PosixPunctClassVariant(TRegexFlavor flavor, std::u16string_view canonical);
// Under case-insensitive matching, whether the case class matches letters of
// both cases.
bool PosixCaseClassIgnoresCase(TRegexFlavor flavor, std::u16string_view name, bool insideClass,
                               bool negated, uint8_t variant);

// Behaviour of the call with the given kind-6 aspect index: no backtracking
// into it, captures restored on return, its match stored in the called group.
void RegexFlavorCallBehavior(TRegexFlavor flavor, int callIndex, bool& atomic, bool& restores,
                             bool& stores);

// Related flavors of a Tcl ARE flavor (the PostgreSQL ones for any other).
TRegexFlavor TclBREFlavorOf(TRegexFlavor flavor);
TRegexFlavor TclEREFlavorOf(TRegexFlavor flavor);

}  // namespace vtq
