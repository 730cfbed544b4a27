// The regex writer's character classes: members given as characters, with
// the places that "]", "^", "\" and "-" need in the flavor, class operators,
// and whole sets with their shorthands and ranges.
#include <set>

#include "buffer/edit_data.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capabilities.h"
#include "pattern/pattern_token.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Builds the inside of a bracket class member by member, asking the flavor's capabilities how a
// special character must be written. Members that cannot stand where they turn up are held back in
// flags for the closing bracket, caret, backslash and hyphen, and are placed when the class is
// opened or ended. The string methods that write a new class therefore insert its opening after
// the members, at a position saved beforehand. WriteCharSet works from a set object instead,
// adjusted for case first. Output and ClassOpenEnd tie the steps together, so held-back members
// must be written before the class is closed.
constexpr TUnicodeCategorySet kInvisible = UnicodeGroupSeparator | UnicodeGroupOther;

// Gives 0 when there is no buffer or nothing stands before the position, so callers can compare
// the result with a real character without a check of their own.
char16_t LastChar(TKVEditorData* out, int32_t at) {
  if (!out || at <= 0) return 0;
  const std::u16string s = out->GetText(std::max(0, at - 4), at);
  return s.empty() ? 0 : s.back();
}

}  // namespace

// ---- members given as characters ----

void TRegexGenerator::AddCharClassChars(const std::u16string& Chars, bool& CloseFirst, bool& Caret, bool& Backslash,
                                        bool& Hyphen, uint8_t CaseMode) {
  AddClassMembers(Chars, CloseFirst, Caret, Backslash, Hyphen, CaseMode, false);
}

// Kept whole: one pass over the members, whose escaping depends on what was
// written before them (first member, caret, hyphen, ranges).
void TRegexGenerator::AddClassMembers(const std::u16string& Chars, bool& CloseFirst, bool& Caret, bool& Backslash,
                                      bool& Hyphen, uint8_t CaseMode, bool OpenGoesBefore) {
  // Holds whatever was written or set aside, counterparts in the other case included, so a
  // repeated member is dropped.
  std::set<char16_t> seen;
  uint8_t requested = CaseMode, effective = 0;
  if (CaseMode) {
    effective = CaseInsensitivity(true);
    // When the mode in force already folds at least as much as the caller asks for, no
    // counterparts need to be spelled out.
    if (CaseModeCovers(TCaseMode(effective), TCaseMode(CaseMode))) requested = 0;
  }
  auto needsOther = [&](char16_t c) {
    // A counterpart is needed when the requested folding pairs the character and the folding in
    // force does not. Without the second test both cases would be written where one already
    // matches both.
    return requested && IsCasedChar(c, TCaseMode(requested)) && !(effective && IsCasedChar(c, TCaseMode(effective)));
  };
  const bool freeSpacing = CurrentFreeSpacing();
  const bool stringSyntax = CurrentStringSyntax();
  size_t i = 0;
  // Leading characters that would lengthen the escape before them.
  while (i < Chars.size() && GuardedChars && Output && GuardedPos == Output->Size &&
         GuardedChars->Contains(Chars[i])) {
    const char16_t c = Chars[i++];
    seen.insert(c);
    // Written as an escape, because the bare character would be read as one more digit or letter
    // of the escape that ends at GuardedPos.
    WriteCodePointEscape(c, true, true);
    if (needsOther(c)) {
      const char16_t o = InvertCaseChar(c, TCaseMode(requested));
      if (seen.insert(o).second) {
        // The counterpart needs the same guard, but just while the buffer still ends at the
        // guarded position; once something was appended it can stand bare.
        if (GuardedChars && GuardedPos == Output->Size && GuardedChars->Contains(o))
          WriteCodePointEscape(o, true, true);
        else
          Append(std::u16string(1, o));
      }
    }
  }
  // Taken after the guarded characters, so atStart below compares with the place where the
  // ordinary members begin.
  const int32_t s = Output ? Output->Size : 0;
  for (; i < Chars.size(); ++i) {
    const char16_t c = Chars[i];
    // With "aA" and case pairs requested, "a" writes both letters and the later "A" is skipped
    // here.
    if (!seen.insert(c).second) continue;
    // The first character appended (those set aside before it do not count).
    const bool atStart = !Output || Output->Size == s;
    // The opening bracket is inserted later when OpenGoesBefore is set, so the buffer does not
    // show it yet and "[" has to be assumed as the character before the first member.
    const char16_t prev = atStart && OpenGoesBefore ? u'[' : LastChar(Output, Output ? Output->Size : 0);
    const bool anythingBefore = s != 0 || OpenGoesBefore;
    switch (c) {
      case u' ':
        Append(freeSpacing && Has(faClassFreeSpacing) ? u"\\ " : u" ");
        break;
      case u'#':
        Append(freeSpacing && Has(faClassFreeSpacingComment) ? u"\\#" : u"#");
        break;
      case u'&':
        // Appending to an open class that already ends in "&" would form the "&&" operator, so
        // this one is escaped.
        Append(atStart && s != 0 && (Has(faClassIntersectionOperator) || Has(faClassIntersection)) && prev == u'&'
                   ? u"\\&"
                   : u"&");
        break;
      case u'-':
        if (Has(faClassRange))
          Hyphen = true;
        else
          Append(u"-");
        break;
      case u'[':
        if (!Has(faClassUnescapedBracket) || Has(faNestedClass)) {
          // Where classes nest, a bare "[" would open an inner class.
          Append(u"\\[");
        } else if (Has(faClassSubtraction) && Output && Output->Size != 0) {
          // In a flavor with subtraction "-[" starts the subtracted class, so the bracket needs
          // its escape after a hyphen and nowhere else.
          Append(prev == u'-' ? u"\\[" : u"[");
        } else if (Has(faPosixBracket) && i + 1 < Chars.size() &&
                   (Chars[i + 1] == u'.' || Chars[i + 1] == u':' || Chars[i + 1] == u'=')) {
          // No POSIX bracket expression may form: the follower goes first.
          const char16_t follower = Chars[++i];
          // For "[:a" this gives ":[a": the order of members has no meaning in a class, but "[:"
          // would have one. The follower is consumed here, and is not repeated if it was written
          // earlier.
          if (seen.insert(follower).second) Append(std::u16string(1, follower));
          Append(u"[");
        } else {
          Append(u"[");
        }
        break;
      case u'\\':
        // A literal backslash followed by a letter could still be read as a shorthand or as a
        // string escape. In such flavors it is held back until the end, where no member follows
        // it.
        if (!Has(faClassBackslashLiteral))
          Append(u"\\\\");
        else if (Has(faLineFeedEscape) || Has(faDigitShorthand) || Has(faWordShorthand) || Has(faSpaceShorthand) ||
                 Has(faVerticalSpaceShorthand) || Has(faHorizontalSpaceShorthand) || Has(faHexDigitShorthand) ||
                 Has(faXmlNameShorthands) || stringSyntax)
          Backslash = true;
        else
          Append(u"\\");
        break;
      case u']':
        // A flavor with empty classes reads "[]" as complete, so first place does not make the
        // bracket literal and it must be escaped.
        if (Has(faEmptyClass) || Has(faEmptyClassError))
          Append(u"\\]");
        else
          CloseFirst = true;
        break;
      case u'^':
        // The caret negates directly after the opening bracket and nowhere else, so it is held
        // back in that one place and written as it stands otherwise.
        if (atStart && anythingBefore && Has(faClassNegation) && prev == u'[')
          Caret = true;
        else
          Append(u"^");
        break;
      default:
        // This test precedes the one for invisible characters, so a character that needs its
        // counterpart is written together with it.
        if (needsOther(c)) {
          Append(std::u16string(1, c));
          const char16_t o = InvertCaseChar(c, TCaseMode(requested));
          if (seen.insert(o).second) Append(std::u16string(1, o));
        } else if (UnicodeCategoryIn(c, kInvisible)) {
          WriteChar(c, true);
        } else {
          Append(std::u16string(1, c));
        }
        break;
    }
  }
}

void TRegexGenerator::WriteCharsOrClass(const std::u16string& Chars, bool Negated, uint8_t CaseMode) {
  // One plain member needs no brackets; it goes out as a literal outside a class, with the
  // escaping that applies there.
  if (!Negated && Chars.size() == 1) {
    WriteChar(Chars[0], false);
    return;
  }
  bool closeFirst = false, caret = false, backslash = false, hyphen = false;
  // The opening depends on closeFirst, which is known after the members are written, so its place
  // is remembered and it is inserted there afterwards.
  const int32_t s = Output ? Output->Size : 0;
  AddClassMembers(Chars, closeFirst, caret, backslash, hyphen, CaseMode, true);
  InsertCharClassOpen(Negated, closeFirst, s);
  WriteCharClassEnd(caret, backslash, hyphen);
}

// Leaves the class open. The caller receives the three flags and has to hand them on to
// WriteCharClassEnd or WritePendingClassChars, or those members are missing from the class.
void TRegexGenerator::WriteCharClassCharsAt(bool Negated, const std::u16string& Chars, bool& Caret, bool& Backslash,
                                            bool& Hyphen, uint8_t CaseMode) {
  Caret = Backslash = Hyphen = false;
  bool closeFirst = false;
  const int32_t s = Output ? Output->Size : 0;
  AddClassMembers(Chars, closeFirst, Caret, Backslash, Hyphen, CaseMode, true);
  InsertCharClassOpen(Negated, closeFirst, s);
}

// Adds to a class that is already open, so nothing is inserted in front and the preceding
// character is read from the buffer.
void TRegexGenerator::WriteCharClassChars(const std::u16string& Chars, uint8_t CaseMode) {
  bool closeFirst = false, caret = false, backslash = false, hyphen = false;
  AddCharClassChars(Chars, closeFirst, caret, backslash, hyphen, CaseMode);
  // The members set aside are not lost: the caret, backslash and hyphen
  // come last, as the end of a class writes them; the "]" goes first.
  if (closeFirst) PlaceCloseFirst();
  WritePendingClassChars(caret, backslash, hyphen);
}

void TRegexGenerator::PlaceCloseFirst() {
  // Right after the opening of the class when the writer wrote it.
  if (ClassOpenEnd >= 0 && Output && ClassOpenEnd <= Output->Size)
    Output->InsertString(ClassOpenEnd, u"]");
  else if (!Has(faClassBackslashLiteral))
    Append(u"\\]");
}

// Expects an open class and writes at its end. The flags are cleared on return, so a second call
// with them adds nothing.
void TRegexGenerator::WritePendingClassChars(bool& Caret, bool& Backslash, bool& Hyphen) {
  // A caret right after the opening bracket would negate the class.
  const bool afterOpen = Caret && Output && Output->Size == ClassOpenEnd && LastChar(Output, Output->Size) == u'[';
  // Where escapes work in a class the caret is simply escaped. Otherwise another held-back member
  // goes in front of it, so hyphen and caret after "[" come out as "-^".
  if (afterOpen && !Has(faClassBackslashLiteral)) {
    Append(u"\\^");
    Caret = false;
  } else if (afterOpen && (Hyphen || Backslash)) {
    // Without escapes in classes a hyphen stands literally first, and a
    // backslash before the caret keeps it from the first place.
    if (Hyphen) Append(u"-");
    if (Backslash) Append(u"\\");
    Hyphen = Backslash = false;
  }
  if (Caret) Append(u"^");
  if (Backslash) Append(Has(faClassBackslashLiteral) ? u"\\" : u"\\\\");
  // The hyphen comes last, where it cannot form a range; a flavor that does not take it literally
  // there gets the escaped form.
  if (Hyphen) Append(Has(faHyphenLastInClass) ? u"-" : u"\\-");
  Caret = Backslash = Hyphen = false;
}

// Op 0 is intersection and Op 1 is subtraction. Each can be expressed by the other with the right
// side negated: subtracting [b] becomes "&&[^b]", and intersecting with [b] becomes "-[^b]".
// Negated is changed for the caller, who must open the right-hand class after this call.
void TRegexGenerator::WriteCharClassOperator(uint8_t Op, bool& Negated) {
  if (!Has(faClassSubtraction) || (Op == 0 && Has(faClassIntersection))) {
    Append(u"&&");
    if (Op == 1) Negated = !Negated;
  } else {
    Append(u"-");
    if (Op == 0) Negated = !Negated;
  }
}

// Negated is passed by value, so the flip made by the operator reaches the class start here and
// not the caller.
void TRegexGenerator::WriteNestedCharClassStart(uint8_t Op, bool Negated) {
  WriteCharClassOperator(Op, Negated);
  WriteCharClassStart(Negated);
}

void TRegexGenerator::WriteNestedCharClassChars(uint8_t Op, bool Negated, const std::u16string& Chars, bool& Caret,
                                                bool& Backslash, bool& Hyphen, uint8_t CaseMode) {
  WriteCharClassOperator(Op, Negated);
  WriteCharClassCharsAt(Negated, Chars, Caret, Backslash, Hyphen, CaseMode);
}

// ---- whole sets ----

bool TRegexGenerator::DigitClassIsAscii() const { return Has(faDigitShorthand) && !Has(faDigitUnicode); }
// True when the shorthand covers neither code page nor Unicode letters, so it can stand for the
// ASCII word set without matching more.
bool TRegexGenerator::WordClassIsAscii() const {
  return Has(faWordShorthand) && !Has(faWordCodePage) && !Has(faWordUnicode);
}
// NeedA and NeedB demand that the shorthand include form feed and vertical tab. Flavors differ on
// these two, and a set holding them would lose them in a narrower shorthand.
bool TRegexGenerator::WhitespaceClassIsAscii(bool NeedA, bool NeedB) const {
  return Has(faSpaceShorthand) && !Has(faSpaceCodePage) && !Has(faSpaceUnicode) && (!NeedA || Has(faSpaceFormFeed)) &&
         (!NeedB || Has(faSpaceVerticalTab));
}

void TRegexGenerator::WriteSetItem(char16_t C, bool EscapeNonAscii, bool AllowShort) {
  if (C >= 0x80 && EscapeNonAscii)
    WriteCodePointEscape(C, true, AllowShort);
  else
    WriteChar(C, true);
}

// Kept whole: the set's forms (one character, a whole shorthand, shorthands with
// the rest, members and ranges) are tried in the writer's order over one
// case-adjusted set, which the guard object releases on every path.
void TRegexGenerator::WriteCharSet(TPatternChar* Set, bool Negated, uint8_t CaseRule, bool EscapeNonAscii,
                                   bool InClass) {
  struct Release {
    TRegexGenerator& G;
    // Whatever set CharSet points to at the end is freed unless it is shared, so a caller must not
    // use an unshared Set after the call.
    ~Release() {
      if (G.CharSet && !G.CharSet->Shared) delete G.CharSet;
      G.CharSet = nullptr;
    }
  } release{*this};
  CharSet = Set;
  const uint8_t m = CaseInsensitivity(true);
  // Rules 1 and 2 want both cases. Without folding in force the other case has to be in the set
  // itself.
  if (m == 0 && (CaseRule == 1 || CaseRule == 2)) {
    CharSet = CharSet->AddOtherCase(1, 0);
  } else if (m != 0 && CaseRule != 0 && !CharSet->HasNoCasePair(m)) {
    // The two drops change the set in place, so a shared one is copied first.
    if (CharSet->Shared) CharSet = CharSet->Clone();
    if (CaseRule == 1 || CaseRule == 3)
      CharSet->DropUpperOfPairs(m);
    else
      CharSet->DropLowerOfPairs(m);
  }
  char16_t single = 0;
  // Tested after the case adjustment: a set of "A" and "a" under folding can shrink to one letter
  // and needs no class.
  if (!Negated && CharSet->IsSingleChar(single)) {
    WriteChar(single, InClass);
    return;
  }
  // The three whole-shorthand forms carry their own negation, so they are tried before the set is
  // inverted or a class is opened.
  if (WordClassIsAscii() && CharSet->Equals(CharSetWord())) {
    WriteWordClass(Negated);
    return;
  }
  if (DigitClassIsAscii() && CharSet->Equals(CharSetDigit())) {
    WriteDigitClass(Negated);
    return;
  }
  if (WhitespaceClassIsAscii(true, true) && CharSet->Equals(CharSetSpaceAscii())) {
    WriteWhitespaceClass(Negated);
    return;
  }
  if (!InClass) {
    InsertCharClassOpen(Negated, CharSet->Contains(u']') && !Has(faEmptyClass) && !Has(faEmptyClassError),
                        Output ? Output->Size : 0);
  } else if (Negated) {
    // A class that is already open cannot be negated for these members alone, so the complement is
    // written instead.
    CharSet = CharSet->Invert();
  }
  const bool word = WordClassIsAscii() && ShorthandAllowed(false, true) && CharSet->ContainsSet(CharSetWord());
  if (word) WriteWordClass(false);
  // The word shorthand includes the digits, so a digit shorthand beside it would be redundant.
  const bool digit = !word && DigitClassIsAscii() && ShorthandAllowed(false, true) &&
                     CharSet->ContainsSet(CharSetDigit());
  if (digit) WriteDigitClass(false);
  const bool space = WhitespaceClassIsAscii(true, true) && ShorthandAllowed(false, true) &&
                     CharSet->ContainsSet(CharSetSpaceAscii());
  if (space) WriteWhitespaceClass(false);
  bool caret = false, backslash = false, hyphen = false, closeInClass = false;
  const bool freeSpacing = CurrentFreeSpacing();
  TPatternChar* set = CharSet;
  // Writes the run of consecutive members from c, up to limit, and returns its last character, so
  // the loop's own increment resumes behind it.
  auto writeRun = [&](uint32_t c, uint32_t limit) {
    uint32_t last = c;
    while (last < limit && set->Contains(char16_t(last + 1))) ++last;
    // A range pays from four characters on: 0 to 3 becomes "0-3", while 0 to 2 becomes "012".
    if (last - c >= 3) {
      WriteSetItem(char16_t(c), EscapeNonAscii, last < 0x100);
      Append(u"-");
      WriteSetItem(char16_t(last), EscapeNonAscii, true);
    } else {
      for (uint32_t k = c; k <= last; ++k) WriteSetItem(char16_t(k), EscapeNonAscii, k == last || last < 0x100);
    }
    return last;
  };
  // The counter is wider than a character, so it can pass 0xFFFF and end the loop instead of
  // wrapping to 0.
  for (uint32_t c = set->Low; c <= set->High && c <= 0xFFFF; ++c) {
    if (!set->Contains(char16_t(c))) continue;
    const char16_t ch = char16_t(c);
    if (ch == u'\\') {
      if (Has(faClassBackslashLiteral))
        backslash = true;
      else
        Append(u"\\\\");
    } else if (ch == u' ') {
      if (!space) Append(freeSpacing && Has(faClassFreeSpacing) ? u"\\ " : u" ");
    } else if (ch == u'#') {
      Append(freeSpacing && Has(faClassFreeSpacingComment) ? u"\\#" : u"#");
    } else if (ch == u'-') {
      // Set aside to stand last, inside an open class as well: an escaped
      // hyphen is no escape in a flavor whose classes take "\\" literally.
      if (!Has(faClassRange))
        Append(u"-");
      else if (Has(faHyphenLastInClass))
        hyphen = true;
      else
        Append(u"\\-");
    } else if (ch >= u'0' && ch <= u'6') {
      // A run from "6" can still reach four characters, "6-9". From "7" on at most three remain,
      // so the next branch writes them singly. The letters split at "W" for the same reason.
      if (!digit && !word) c = writeRun(c, u'9');
    } else if (ch >= u'7' && ch <= u'9') {
      if (!digit && !word) WriteSetItem(ch, EscapeNonAscii, true);
    } else if ((ch >= u'A' && ch <= u'W') || (ch >= u'a' && ch <= u'w')) {
      if (!word) c = writeRun(c, ch <= u'Z' ? u'Z' : u'z');
    } else if ((ch >= u'X' && ch <= u'Z') || (ch >= u'x' && ch <= u'z') || ch == u'_') {
      if (!word) WriteSetItem(ch, EscapeNonAscii, true);
    } else if (ch == u']') {
      // Outside an open class the unescaped "]" was already placed by InsertCharClassOpen, so
      // nothing is written for it here.
      if (Has(faEmptyClass) || Has(faEmptyClassError))
        Append(u"\\]");
      else if (InClass)
        closeInClass = true;  // placed first in the open class below
    } else if (ch == u'^') {
      if (Has(faClassNegation))
        caret = true;
      else
        Append(u"^");
    } else if (ch >= 0x80) {
      c = writeRun(c, 0xFFFF);
    } else if (!(space && CharSetSpaceAscii()->Contains(ch))) {
      WriteChar(ch, true);
    }
  }
  if (!InClass) {
    WriteCharClassEnd(caret, backslash, hyphen);
  } else {
    // The "]" goes in before the pending members. It moves the end of the buffer past
    // ClassOpenEnd, so a caret no longer counts as standing directly after the bracket.
    if (closeInClass) PlaceCloseFirst();
    WritePendingClassChars(caret, backslash, hyphen);
  }
}

}  // namespace vtq
