// The error texts of parse-tree tokens.
#include <string>

#include "pattern/replacement.h"
#include "platform/format.h"
#include "regex/messages.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

// Picks the message shown for a token in error. ErrorMessage sorts by TokenType and passes
// incomplete, invalid and placeholder tokens to a method of their own. IncompleteMessage and
// InvalidMessage then switch on Aspect.Kind and test Aspect.Index from top to bottom, so the last
// return of a case catches every index not named above it. The methods only read the token, whose
// aspect, delimiter lengths and group fields must be set before the call.
bool In(int index, int first, int last) { return index >= first && index <= last; }

std::u16string UnknownToken(std::u16string_view spelling) {
  return Format(msg::kUnknownRegexToken, {std::u16string(spelling)});
}

// The reference text every path ends with when nothing more specific fits.
std::u16string UndefinedGroupReference(const TRegexTreeToken& t) {
  // A name wins: a token carrying both a name and a number is reported by its name.
  if (!t.GroupName.empty()) return Format(msg::kBackrefToUndefinedNamedGroup, {t.GroupName});
  return Format(msg::kBackrefToUndefinedNumberedGroup, {t.GroupNumber});
}

}  // namespace

std::u16string TRegexTreeToken::ErrorMessage(const TRegexTree& Tree) const {
  switch (TokenType) {
    case rttAfterSubtraction:
      return msg::kAfterSubtraction;
    case rttIncomplete:
      return IncompleteMessage(Tree);
    case rttInvalid:
      return InvalidMessage(Tree);
    case rttInvalidPlaceholder:
      return PlaceholderMessage();
    case rttTooLong:
      return Tree.IsRegex ? msg::kRegexTooLong : msg::kReplacementTooLong;
    default:
      // Unknown tokens land here, along with types that are no error. An empty stretch, such as
      // StartPos 7 and EndPos 7, has no text to quote and gets the end-of-regex message instead.
      if (StartPos < EndPos) return UnknownToken(Text);
      return msg::kIncompleteAtRegexEnd;
  }
}

std::u16string TRegexTreeToken::IncompleteMessage(const TRegexTree&) const {
  const int i = Aspect.Index;
  switch (Aspect.Kind) {
    case rakDotAlternation:
      if (i == 6) return msg::kNotInClassN;
      // Parent is null at the top level, hence the test before its aspect is read.
      if (Parent && Parent->Aspect == faDefineGroup) return msg::kNoAlternationInDefine;
      return msg::kOneAlternationInConditional;
    case rakCharacters:
      return msg::kQuoteEndOnlyInQuote;
    case rakQuantifiers:
      if (i == 3 && !Text.empty()) return Format(msg::kQuantifierMaxBelowMin, {Text});
      return msg::kQuantifierNeedsRepeatable;
    case rakClasses:
      // CloseLength stays 0 while a container is open, so this pair of lengths tells an unclosed
      // class from a class item in error.
      if (OpenLength > 0 && CloseLength == 0) return msg::kClassNotClosed;
      return Format(msg::kInvalidPosixClass, {Text});
    case rakAnchors:
      if (i == 20 || In(i, 23, 29) || i == 31 || i == 32) return msg::kWordBoundaryInClass;
      return msg::kAnchorInClass;
    case rakGroups:
      // Goes before the index tests: a group still open is reported as unclosed whatever its
      // index, even 104 or 120.
      if (OpenLength > 0 && CloseLength == 0) return msg::kGroupNotClosed;
      if (i == 3 || i == 4 || In(i, 7, 12) || i == 44 || i == 45) return msg::kBackrefToGroupZero;
      if (In(i, 15, 20) || i == 46 || i == 47) return msg::kRelativeBackrefTooFar;
      if (In(i, 104, 108)) return Format(msg::kCallToUndefinedNumberedGroup, {GroupNumber});
      if (In(i, 110, 119)) {
        // Zero is split off before the direction is looked at. With index 112, GroupNumber 0 gives
        // the zero message and any other number the negative one; index 116 gives the positive
        // one.
        if (GroupNumber == 0) return msg::kCallRelativeZero;
        return i <= 114 ? msg::kCallRelativeNegativeTooFar : msg::kCallRelativePositiveTooFar;
      }
      if (In(i, 120, 123)) {
        if (GroupName.empty()) return msg::kCallNamesNoGroup;
        return Format(msg::kCallToUndefinedNamedGroup, {GroupName});
      }
      if (i == 28) return Format(msg::kBackrefToUndefinedNumberedGroup, {GroupNumber});
      if (In(i, 39, 43) || i == 48 || i == 49) return msg::kBackrefNamesNoGroup;
      if (i == 60) return Format(msg::kBackrefToUndefinedNamedGroup, {GroupName});
      if (i == 70 || i == 71) return Format(msg::kBalancingToUndefinedGroup, {OtherGroupName});
      if (i == 139 || i == 140 || i == 154) return Format(msg::kConditionOnUndefinedNumberedGroup, {GroupNumber});
      if (i == 144 || i == 145) {
        if (GroupNumber == 0) return msg::kConditionRelativeZero;
        return i == 144 ? msg::kConditionRelativeNegativeTooFar : msg::kConditionRelativePositiveTooFar;
      }
      if (In(i, 146, 148) || i == 156) return Format(msg::kConditionOnUndefinedNamedGroup, {GroupName});
      return msg::kModeLettersAfterReset;
    case rakUnicode:
      if (i == 0) return msg::kGraphemeInClass;
      return Format(msg::kInvalidUnicodeProperty, {Text});
    default:  // kinds 0, 8, 9
      return UndefinedGroupReference(*this);
  }
}

std::u16string TRegexTreeToken::InvalidMessage(const TRegexTree&) const {
  const int i = Aspect.Index;
  switch (Aspect.Kind) {
    case rakCodePoints:
      return msg::kOctalEscapeForm;
    case rakDotAlternation:
      return msg::kEmptyAlternative;
    case rakCharacters:
      if (i == 2) return msg::kCloseWithoutOpen;
      // The string object is needed: adding Char to the bare literal would move a pointer instead
      // of appending.
      if (i == 13) return UnknownToken(std::u16string(u"\\") + Char);
      if (i == 57 || i == 58) return msg::kUnsupportedLongUnicodeEscape;
      return msg::kOctalEscapeForm;
    case rakClasses:
      if (i == 39) return msg::kPosixClassNameLowerCase;
      if (i == 109) return msg::kUnsupportedCollatingSequence;
      if (i == 154) return UnknownToken(u"\\g");
      if (i == 155) return UnknownToken(u"\\N");
      return msg::kUnsupportedCharacterEquivalent;
    case rakGroups:
      // IncompleteMessage also handles index 20, with another message; the token type decides
      // which one applies.
      if (i == 20) return FormatStored(msg::kRelativeBackrefSyntax, {GroupNumber});
      if (i == 53 || i == 54) return msg::kGroupNameLettersDigits;
      if (i == 69) return msg::kBranchResetNamesDiffer;
      if (i == 91) return msg::kCallInLookbehind;
      if (i == 94) return msg::kDefineInLookbehind;
      if (i == 100 || i == 105 || i == 111 || i == 116) return msg::kAmpersandCallNamedOnly;
      // Parentheses with a count of 1 build a one-character string; braces would make a string of
      // two characters.
      if (i == 162) return Format(msg::kUnknownModeModifier, {std::u16string(1, Char)});
      return msg::kNamedGroupNeedsName;
    case rakSpecial: {
      // The escapes a flavor treats as syntax errors, by index from 16.
      static constexpr char16_t kLetters[] = u"Egk\0lL\0opPuUx";  // 16 .. 28; \0: no text of its own
      // The range test guards the subscript. Index 20 reads entry 4, "l", and reports \l; index 19
      // reads entry 3, a zero, and falls through to the callout message.
      if (In(i, 16, 28) && kLetters[i - 16] != 0) return UnknownToken(std::u16string(u"\\") + kLetters[i - 16]);
      return msg::kCalloutsUnsupported;
    }
    default:  // kinds 3, 5, 7, 9
      return UndefinedGroupReference(*this);
  }
}

std::u16string TRegexTreeToken::PlaceholderMessage() const {
  // Here the number goes before the name, the reverse of UndefinedGroupReference. Group 0 counts
  // as no number and passes on to the name.
  if (GroupNumber > 0) return Format(msg::kBackrefToUndefinedNumberedGroup, {GroupNumber});
  if (!GroupName.empty()) return Format(msg::kBackrefToUndefinedNamedGroup, {GroupName});
  // The text of the placeholder object, which for a rejected placeholder is
  // its message; nothing when the token has no object.
  return Placeholder ? Placeholder->Text : std::u16string();
}

}  // namespace vtq
