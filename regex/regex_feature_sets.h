#pragma once
// Aspect sets that the parse tree, its walks and its readers share.
#include "pattern/regex_purposes.h"
#include "regex/regex_feature_names.h"

namespace vtq {

// Alternation operators that end an alternative: |, \|, a top-level line
// break and the two empty-alternative errors.
inline constexpr TAspectSet1 RegexAlternationOperators{7, 8, 9, 13, 14};

// The repeating quantifiers: *, +, ?, the intervals and their BRE forms.
inline constexpr TAspectSet3 RegexRepeatingQuantifiers = TAspectSet3::Range(0, 12);
// The suffixes that make the quantifier before them lazy or possessive.
inline constexpr TAspectSet3 RegexQuantifierSuffixes = AspectsOf<TAspectSet3>({faLazy, faPossessive});

// Escapes of a code point with four hexadecimal digits or more, braces or
// "\u"/"\U" (plain or in string syntax): the characters the Unicode map shows.
inline constexpr TAspectSet2 RegexUnicodeEscapes =
    AspectsFromTo<TAspectSet2>(faHexFourDigits, faUnicodeOtherDigits) +
    AspectsFromTo<TAspectSet2>(faStringHexFourDigits, faStringUnicodeOtherDigits);

// Class containers, whose items are their children.
inline constexpr TAspectSet4 RegexClassContainers{0, 132, 135, 141, 148, 149, 150};
// Classes that may own a negation item.
inline constexpr TAspectSet4 RegexClasses{0, 130, 131, 132, 135, 141, 148, 149, 150};
// The class operators: && and the intersection.
inline constexpr TAspectSet4 RegexClassOperators{140, 141};
// The class operations: the subtraction and the class operators.
inline constexpr TAspectSet4 RegexClassOperations = AspectsOf<TAspectSet4>({faClassSubtraction}) + RegexClassOperators;
// The three syntaxes of a POSIX class: "[:alpha:]", "\p{Alpha}", "\p{IsAlpha}".
inline constexpr TAspectSet4 RegexPosixClassForms =
    AspectsOf<TAspectSet4>({faPosixBracket, faPosixProperty, faPosixIs});

// Word boundaries of every syntax.
inline constexpr TAspectSet5 RegexWordBoundaries = TAspectSet5{20, 31, 32} + TAspectSet5::Range(23, 29);

// Group containers, whose content is their children.
inline constexpr TAspectSet6 RegexGroupContainers =
    TAspectSet6{0, 1, 37, 38, 67, 94, 161} + TAspectSet6::Range(30, 35) + TAspectSet6::Range(51, 53) +
    TAspectSet6::Range(69, 72) + TAspectSet6::Range(74, 83) + TAspectSet6::Range(85, 87) +
    TAspectSet6::Range(138, 157);
// Capturing groups (numbered and named).
inline constexpr TAspectSet6 RegexCapturingGroups = TAspectSet6{0, 1, 37, 38} + TAspectSet6::Range(32, 35);
// Capturing groups together with the balancing groups, which capture when named.
inline constexpr TAspectSet6 RegexCapturingOrBalancingGroups = RegexCapturingGroups + TAspectSet6{70, 71};
// Groups that a name lookup finds: the capturing groups, the branch-reset
// group with differing names and the balancing groups.
inline constexpr TAspectSet6 RegexNamedGroupLookup = RegexCapturingGroups + TAspectSet6{69, 70, 71};
// Capturing groups and backreferences of every syntax.
inline constexpr TAspectSet6 RegexCapturesOrBackrefs =
    RegexCapturingOrBalancingGroups + TAspectSet6{3, 4} + TAspectSet6::Range(7, 12) +
    TAspectSet6::Range(15, 20) + TAspectSet6::Range(37, 49);
// Backreferences of every syntax.
inline constexpr TAspectSet6 RegexBackrefs =
    TAspectSet6{3, 4} + TAspectSet6::Range(7, 12) + TAspectSet6::Range(15, 20) + TAspectSet6::Range(39, 49);
// Backreferences by a number relative to the reference.
inline constexpr TAspectSet6 RegexRelativeBackrefs = TAspectSet6::Range(15, 20) + TAspectSet6{46, 47};
// Conditions on a group (by number, relative number or name).
inline constexpr TAspectSet6 RegexGroupConditions = TAspectSet6{139, 140} + TAspectSet6::Range(144, 148);
// Backreferences by number.
inline constexpr TAspectSet6 RegexNumberedBackrefs = TAspectSet6{3, 4, 44, 45} + TAspectSet6::Range(7, 12);
// Backreferences by name.
inline constexpr TAspectSet6 RegexNamedBackrefs = TAspectSet6::Range(39, 43) + TAspectSet6{48, 49};
// References that a flavor accepts but that never match: to group zero, to a
// group that does not exist, inside the group they name, inside a lookbehind.
inline constexpr TAspectSet6 RegexNeverMatchingRefs =
    AspectsOf<TAspectSet6>({faBackrefZeroNeverMatches, faBackrefMissingNeverMatches, faBackrefInsideGroupNeverMatches,
                            faNamedRefInsideGroupNeverMatches, faBackrefInLookbehindAccepted});
// References that a flavor accepts as matching the empty string: to group
// zero, to a group that does not exist, inside the group they name, forwards.
inline constexpr TAspectSet6 RegexEmptyRefs = AspectsOf<TAspectSet6>(
    {faBackrefZeroEmpty, faBackrefMissingEmpty, faBackrefMissingEmptySecond, faBackrefInsideGroupEmpty,
     faForwardBackrefAccepted, faNamedRefInsideGroupEmpty, faForwardNamedRefAccepted});
// Calls of a group: by number, counted backwards or forwards, and by name.
inline constexpr TAspectSet6 RegexNumberedCalls = AspectsFromTo<TAspectSet6>(faCall, faCallQuote);
inline constexpr TAspectSet6 RegexBackwardCalls = AspectsFromTo<TAspectSet6>(faCallBackward, faCallBackwardQuote);
inline constexpr TAspectSet6 RegexForwardCalls = AspectsFromTo<TAspectSet6>(faCallForward, faCallForwardQuote);
inline constexpr TAspectSet6 RegexNamedCalls = AspectsFromTo<TAspectSet6>(faNamedCallAmpersand, faNamedCallQuote);
inline constexpr TAspectSet6 RegexCalls = RegexNumberedCalls + RegexBackwardCalls + RegexForwardCalls + RegexNamedCalls;
// Lookbehind groups, and the positive ones among them.
inline constexpr TAspectSet6 RegexLookbehinds = TAspectSet6::Range(77, 82) + TAspectSet6{86, 87};
inline constexpr TAspectSet6 RegexPositiveLookbehinds = RegexLookbehinds - TAspectSet6{82};
// Lookaround and DEFINE groups: they match no characters of their own.
inline constexpr TAspectSet6 RegexLookaroundOrDefine =
    TAspectSet6{74, 75, 138} + TAspectSet6::Range(77, 82) + TAspectSet6::Range(85, 87);
// Mode-modifier groups (a modifier first in the regex, or elsewhere).
inline constexpr TAspectSet6 RegexModeModifierGroups{158, 160};
// Every mode-modifier token: the two groups, the whole-regex modifier and the span.
inline constexpr TAspectSet6 RegexModeModifiers = TAspectSet6::Range(158, 161);
// The letters of a mode modifier, with "-" (163) and "^" (185).
inline constexpr TAspectSet6 RegexModeLetters = TAspectSet6::Range(162, 185);

// Negated Unicode properties: "\PL", "\P{L}" and "\p{^L}".
inline constexpr TAspectSet7 RegexNegatedProperties =
    AspectsOf<TAspectSet7>({faNegatedPropertyOneLetter, faNegatedPropertyBraces, faPropertyCaretNegation});

// The escapes a flavor treats as syntax errors ("\E", "\g", "\k", ... "\x{").
inline constexpr TAspectSet8 RegexEscapeErrors = TAspectSet8::Range(16, 33);

// Replacement escapes of a code point below 0x100 (one or two hexadecimal
// digits, or "\u" with a Latin-1 value; plain or in string syntax): the
// characters the 8-bit map shows.
inline constexpr TAspectSet9 RegexReplaceByteEscapes =
    AspectsOf<TAspectSet9>({faReplaceHexOneDigit, faReplaceHexTwoDigits, faReplaceUnicodeLatin1,
                            faReplaceStringHexOneDigit, faReplaceStringHexTwoDigits, faReplaceStringUnicodeLatin1});
// Replacement escapes of a code point with four hexadecimal digits, braces or
// "\u"/"\U" (plain or in string syntax): the characters the Unicode map shows.
inline constexpr TAspectSet9 RegexReplaceUnicodeEscapes =
    AspectsOf<TAspectSet9>({faReplaceHexFourDigits, faReplaceHexBraced, faReplaceStringHexFourDigits,
                            faReplaceStringHexBraced}) +
    AspectsFromTo<TAspectSet9>(faReplaceUnicodeFourDigits, faReplaceUnicodeLeadingZeros) +
    AspectsFromTo<TAspectSet9>(faReplaceStringUnicodeFourDigits, faReplaceStringUnicodeLeadingZeros);

}  // namespace vtq
