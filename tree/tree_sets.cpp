// Explanations of the tokens that name a set of characters: shorthand
// classes, POSIX bracket classes with equivalence classes and collating
// elements, and the Unicode grapheme, category, script and block tokens,
// with the detailed notes on what each set covers in the flavor.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "platform/format.h"
#include "text/case_conversion.h"
#include "text/unicode.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"
#include "tree/vantorique_tree.h"

namespace vtq {

namespace {

// Tells whether the token's own syntax negates it, apart from the negation of the class around it,
// which callers pass as Excluding. Aspects of any other kind than the two tested here give false.
bool IsNegatedProperty(const TRegexTreeToken* T) {
  const TRegexAspect a = T->Aspect;
  if (a.Kind == rakUnicode)
    return a == faNegatedPropertyOneLetter || a == faNegatedPropertyBraces || a == faPropertyCaretNegation;
  // A POSIX class negated inside its own brackets ([:^alpha:]) carries Char '^';
  // collating and equivalence items keep their character there instead.
  const bool collating =
      a == faPosixCollating || a == faPosixCollatingName || a == faPosixEquivalence || a == faPosixEquivalenceName;
  return a.Kind == rakClasses && T->Char == u'^' && !collating;
}

std::u16string Hex4(unsigned Value) {
  // Filled from the right and padded with zeros: 0x370 gives "0370". Digits above the fourth are
  // dropped.
  std::u16string s(4, u'0');
  for (int i = 3; i >= 0; --i, Value /= 16) s[i] = u"0123456789ABCDEF"[Value % 16];
  return s;
}

std::u16string Joined(std::initializer_list<const char16_t*> Parts) {
  std::u16string s;
  for (const char16_t* p : Parts) {
    if (!s.empty()) s += u", ";
    s += p;
  }
  return s;
}

}  // namespace

// --- Shorthands ---

void TVantoriqueTree::ExplainShorthand(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // Builds the sentence or list entry first and adds the detailed notes behind it. The letter
  // chooses the set and its case the negation.
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = ClassOperand && SoleItem ? 87 : InClass ? 85 : 61;
  // Without a Char the last character of the text decides, so both ways of storing the shorthand
  // reach the same cases below.
  const char16_t ch = T->Char ? T->Char : T->Text.empty() ? u'\0' : T->Text.back();
  // Folds ASCII capitals only, so that one case below serves a shorthand and its negated form.
  const char16_t lower = ch >= u'A' && ch <= u'Z' ? char16_t(ch + 32) : ch;
  const char16_t* name;
  switch (lower) {
    case u'c': name = msg::kSetXmlNameChars; break;
    case u'd': name = msg::kSetDigits; break;
    case u'i': name = msg::kSetXmlInitialChars; break;
    case u's': name = msg::kSetWhitespace; break;
    case u'v': name = msg::kSetVerticalSpace; break;
    case u'w': name = msg::kSetWordChars; break;
    // Hex digits and horizontal space are told apart by the aspect, not by the letter.
    default: name = T->Aspect.Index == faHexDigitShorthand.Index ? msg::kSetHexDigits : msg::kSetHorizontalSpace; break;
  }
  // Only a lower-case ASCII letter counts as the plain form.
  const bool negated = !(ch >= u'a' && ch <= u'z');
  if (!InClass || SoleItem) {
    // Two negations cancel out. For [^\D] both flags are true, so the positive wording is used; \D
    // with Excluding false gets the excluded one.
    const bool positive = negated == Excluding;
    const char16_t* f = ClassOperand ? (positive ? msg::kShorthandOperand : msg::kShorthandOperandExcluded)
                                     : (positive ? msg::kShorthandSentence : msg::kShorthandSentenceExcluded);
    n->Text = Format(f, {name});
  } else {
    // One entry among several shows only its own negation; Excluding belongs to the class as a
    // whole and is left out.
    n->Text = negated ? Format(msg::kShorthandListNegated, {name}) : UnicodeCapitalizeFirstLetter(name);
  }
  if (!Detailed) return;
  Append(u" ");
  switch (lower) {
    case u'c': Append(msg::kXmlNameCharsNote); break;
    // These lists fill the bit structures by position, so their order has to follow the fields.
    // ExplainPosixClass passes other bits to the same functions.
    case u'd': AppendDigitNote(T, {faDigitUnicode, faDigitCodePage, faDigitAnyDecimal}); break;
    case u'i': Append(msg::kXmlInitialCharsNote); break;
    case u's':
      AppendWhitespaceNote(T, {faSpaceUnicode, faSpaceCodePage, faSpaceVerticalTab, faSpaceFormFeed, faSpaceNextLine,
                               faSpaceZeroWidth});
      break;
    case u'v':
      // This list is fixed and reads no flags from the token.
      Append(u"(" + Joined({msg::kLineFeed, msg::kVerticalTab, msg::kFormFeed, msg::kCarriageReturn, msg::kNextLine,
                            msg::kParagraphSeparator, msg::kLineSeparator}) +
             u")");
      break;
    case u'w':
      AppendWordNote(T, {faWordUnicode, faWordAnyLetter, faWordAnyMark, faWordAnyNumber, faWordLetterNumbers,
                         faWordAnyPunctuation, faWordConnector, faWordAnySymbol, faWordCodePage});
      break;
    default: Append(T->Aspect.Index == faHexDigitShorthand.Index ? msg::kHexDigitsNote : msg::kHorizontalSpaceNote); break;
  }
  // Switches on the letter as written, not the folded one, so only capitals get the code page
  // note.
  switch (ch) {
    case u'C':
    case u'I': AppendCodePageNote(T, faXmlNameShorthands); break;
    case u'D': AppendCodePageNote(T, faDigitUnicode); break;
    case u'S': AppendCodePageNote(T, faSpaceUnicode); break;
    case u'V': AppendCodePageNote(T, faVerticalSpaceShorthand); break;
    case u'W': AppendCodePageNote(T, faWordUnicode); break;
    default: break;
  }
}

// --- Detailed notes ---

void TVantoriqueTree::AppendDigitNote(Token T, const TDigitBits& Bits) {
  // AnyDecimal outranks the other two bits, and ASCII is what remains when none is set.
  if (Has(T, Bits.AnyDecimal))
    Append(msg::kDigitAnyDecimal);
  else if (Has(T, Bits.Unicode))
    Append(Has(T, Bits.CodePage) ? msg::kDigitUnicodeCodePage : msg::kDigitUnicode);
  else if (Has(T, Bits.CodePage))
    Append(msg::kDigitCodePage);
  else
    Append(msg::kDigitAscii);
}

void TVantoriqueTree::AppendWhitespaceNote(Token T, const TWhitespaceBits& Bits) {
  std::u16string s = u"(";
  s += Has(T, Bits.Unicode) ? msg::kSpaceUnicode : Has(T, Bits.CodePage) ? msg::kSpaceCodePage : msg::kSpaceAscii;
  // Tab, line feed and carriage return are always listed; the characters below depend on their own
  // bits. With only VerticalTab set, the note has the ASCII wording, these three and the vertical
  // tab.
  s += u", " + Joined({msg::kTab, msg::kLineFeed, msg::kCarriageReturn});
  if (Has(T, Bits.VerticalTab)) s += std::u16string(u", ") + msg::kVerticalTab;
  if (Has(T, Bits.FormFeed)) s += std::u16string(u", ") + msg::kFormFeed;
  if (Has(T, Bits.NextLine)) s += std::u16string(u", ") + msg::kNextLine;
  if (Has(T, Bits.ZeroWidthSpace)) s += std::u16string(u", ") + msg::kZeroWidthSpace;
  Append(s + u")");
}

void TVantoriqueTree::AppendWordNote(Token T, const TWordBits& Bits) {
  // Without the Unicode bit the finer bits are not looked at.
  if (!Has(T, Bits.Unicode)) {
    Append(Has(T, Bits.CodePage) ? msg::kWordCodePage : msg::kWordAscii);
    return;
  }
  std::u16string s = std::u16string(u"(") + msg::kUnicode + u"; ";
  // One of the two is always written, so each later part can start with a comma.
  s += Has(T, Bits.Letters) ? msg::kWordAnyLetter : msg::kWordLetterNoModifier;
  if (Has(T, Bits.Marks)) s += std::u16string(u", ") + msg::kWordAnyMark;
  // Any number already includes digits and letter numbers, so those are listed only without it.
  if (Has(T, Bits.Numbers)) {
    s += std::u16string(u", ") + msg::kWordAnyNumber;
  } else {
    s += std::u16string(u", ") + msg::kWordDigits;
    if (Has(T, Bits.LetterNumbers)) s += std::u16string(u", ") + msg::kWordLetterNumbers;
  }
  // From widest to narrowest: any punctuation includes the connectors, and these include the
  // underscore. Exactly one of the three is listed.
  if (Has(T, Bits.Punctuation))
    s += std::u16string(u", ") + msg::kWordAnyPunctuation;
  else if (Has(T, Bits.Connector))
    s += std::u16string(u", ") + msg::kWordConnector;
  else
    s += std::u16string(u", ") + msg::kWordUnderscore;
  if (Has(T, Bits.Symbols)) s += std::u16string(u", ") + msg::kWordAnySymbol;
  Append(s + u")");
}

void TVantoriqueTree::AppendCodePageNote(Token T, TRegexAspect NotNegatedBit) {
  // Nothing is added when this bit is set. Otherwise the caller's own bit chooses between the two
  // notes.
  if (Has(T, faUpperShorthandInverts)) return;
  Append(std::u16string(u" (") + (Has(T, NotNegatedBit) ? msg::kCodePageNotNegated : msg::kCodePageNoneBeyond) +
         u")");
}

// --- Set names in context ---

void TVantoriqueTree::ApplyClassContext(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // Expects the bare name of the set in Current's text and replaces it by the full wording. Notes
  // must be appended after this call, or they would end up inside the sentence.
  const bool negated = IsNegatedProperty(T);
  const std::u16string name = Current->Text;
  if (!InClass || SoleItem) {
    const TClassContextWording row = ClassOperand ? ccwOperand : ccwSentence;
    // Column 0 is the positive wording, used when the negations of token and class are both absent
    // or cancel out; column 1 is for exactly one of them.
    Current->Text = Format(kClassContextWordings[row][Excluding == negated ? 0 : 1], {name});
  } else {
    // As with shorthands, a list entry reflects its own negation only.
    Current->Text = Format(kClassContextWordings[ccwListEntry][negated ? 1 : 0], {name});
  }
}

// --- POSIX classes ---

// Kept whole: the node's text and notes follow the rows of the POSIX-class table,
// each reading the same group of flavor bits.
void TVantoriqueTree::ExplainPosixClass(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // Adds no node: the caller has already made Current and set its icon.
  TVantoriqueTreeNode* n = Current;
  // For a token of another kind, the POSIX syntax is read from the reason aspect instead.
  const int index = T->Aspect.Kind == rakClasses ? T->Aspect.Index : T->ReasonAspect.Index;
  // The group of seven bits of the token's POSIX syntax (TPosixGroupBit).
  const int group = index == faPosixProperty.Index ? faPosixPropertyCodePage.Index
                    : index == faPosixIs.Index     ? faPosixIsCodePage.Index
                                                   : faPosixBracketCodePage.Index;
  // The three groups share one layout, so adding the same Bit to the group's first index finds the
  // matching flag for whichever syntax the token uses.
  const auto groupBit = [group](TPosixGroupBit Bit) { return TRegexAspect{4, static_cast<uint8_t>(group + Bit)}; };
  const TRegexAspect codePageBit = groupBit(pgbCodePage), unicodeBit = groupBit(pgbUnicode);
  // Where both are set, the notes below mostly let U decide before C.
  const bool C = Has(T, codePageBit), U = Has(T, unicodeBit);
  // Yields whether the flag is set, not a position.
  auto offset = [&](TPosixGroupBit Bit) { return Has(T, groupBit(Bit)); };
  const TRegexAspect a = T->Aspect;
  // Equivalence and collating items show the token's text and return before the notes, also when
  // Detailed is set.
  if (a == faPosixEquivalence || a == faPosixEquivalenceName || a == faPosixCollating || a == faPosixCollatingName) {
    const bool equivalence = a == faPosixEquivalence || a == faPosixEquivalenceName;
    n->Text = Format(equivalence ? msg::kPosixEquivalence : msg::kPosixCollating, {T->Text});
    ApplyClassContext(T, InClass, SoleItem, Excluding, ClassOperand);
    n->SetToken(T);
    return;
  }
  std::u16string name = T->Text;
  const bool upper = name == u"upper";
  bool bothCases = false;
  // Case-insensitive matching can change what upper and lower cover, so only these two names take
  // this path.
  if ((upper || name == u"lower") && ParseTree->CaseInsensitiveAt(T) != 0) {
    if (Has(T, faPosixCaseClassAlnum)) {
      n->Text = Format(msg::kPosixClass, {u"alnum"}) + u" " + Format(msg::kPosixCaseInsensitiveNote, {name});
      // From here on the class is described as alnum, so the detailed note below is the one for
      // alnum. The name as written has already gone into the text.
      name = u"alnum";
    } else {
      const bool negatedProperty = IsNegatedProperty(T);
      // Inside a class the two negations are combined, so [^[:^upper:]] gives false. Outside, only
      // the token's own negation counts.
      const bool selectorBase = InClass ? (Excluding != negatedProperty) : negatedProperty;
      bothCases = PosixCaseClassIgnoresCase(Regex().FlavorAt(T), T->Text, InClass, selectorBase,
                                            T->Aspect.Kind == rakClasses ? 37 : 55);
      // The result is also kept for the detailed note, which has to cover both cases too.
      n->Text = bothCases ? std::u16string(msg::kPosixUpperOrLower) : Format(msg::kPosixClass, {name});
    }
  } else {
    n->Text = Format(msg::kPosixClass, {name});
  }
  // Has to come before the notes, since it rewrites the whole text.
  ApplyClassContext(T, InClass, SoleItem, Excluding, ClassOperand);
  n->SetToken(T);
  if (!Detailed) return;
  Append(u" ");
  // Tested ahead of the names, because name still reads upper or lower here and would pick a note
  // for one case.
  if (bothCases) {
    Append(U ? msg::kPosixCasedUnicode : C ? msg::kPosixCasedCodePage : msg::kPosixCasedAscii);
  } else if (name == u"upper") {
    Append(U ? msg::kPosixUpperUnicode : C ? msg::kPosixUpperCodePage : msg::kPosixUpperAscii);
  } else if (name == u"lower") {
    Append(U ? msg::kPosixLowerUnicode : C ? msg::kPosixLowerCodePage : msg::kPosixLowerAscii);
  } else if (name == u"digit" || name == u"d") {
    // Digits have a code page bit of their own, while the Unicode bit comes from the token's
    // group.
    AppendDigitNote(T, {unicodeBit, faPosixDigitCodePage, faPosixDigitAnyDecimal});
  } else if (name == u"word" || name == u"w") {
    AppendWordNote(T, {unicodeBit, faPosixWordAnyLetter, faPosixWordAnyMark, faPosixWordAnyNumber,
                       faPosixWordLetterNumbers, faPosixWordAnyPunctuation, faPosixWordConnector, faPosixWordAnySymbol,
                       codePageBit});
  } else if (name == u"space" || name == u"s" || (name == u"blank" && Has(T, faPosixBlankIsSpace))) {
    // A blank class comes here only when its bit makes it equal to space; otherwise it goes on to
    // its own branch further down.
    AppendWhitespaceNote(T, {unicodeBit, codePageBit, faPosixSpaceVerticalTab, faPosixSpaceFormFeed,
                             faPosixSpaceNextLine, faPosixZeroWidthSpace});
  } else if (name == u"xdigit") {
    Append(msg::kHexDigitsNote);
  } else if (name == u"alnum" || name == u"alpha") {
    if (U) {
      std::u16string s = std::u16string(u"(") + msg::kUnicode + u"; ";
      s += Has(T, faPosixAlphaModifierLetters) ? msg::kWordAnyLetter : msg::kPosixUpperOrLowerLetters;
      if (Has(T, faPosixAlphaMarks)) s += std::u16string(u", ") + msg::kWordAnyMark;
      if (name == u"alnum") {
        // With neither bit set, alnum covers any number. With faPosixAlphaLetterNumbers set, the
        // list names digits and letter numbers instead.
        if (!Has(T, faPosixAlphaLetterNumbers) && !Has(T, faPosixAlnumOtherNumbers)) {
          s += std::u16string(u", ") + msg::kWordAnyNumber;
        } else {
          s += std::u16string(u", ") + msg::kWordDigits;
          if (Has(T, faPosixAlphaLetterNumbers))
            s += std::u16string(u", ") + msg::kWordLetterNumbers;
          else
            s += std::u16string(u", ") + msg::kPosixOtherNumbers;
        }
      } else if (Has(T, faPosixAlphaLetterNumbers)) {
        // Alpha can include letter numbers, but never lists digits.
        s += std::u16string(u", ") + msg::kWordLetterNumbers;
      }
      Append(s + u")");
    } else if (name == u"alnum") {
      Append(C ? msg::kPosixAlnumCodePage : msg::kPosixAlnumAscii);
    } else {
      Append(C ? msg::kPosixCasedCodePage : msg::kPosixCasedAscii);
    }
  } else if (name == u"blank") {
    // This bit outranks both U and C, giving the ASCII note even for a Unicode class.
    if (Has(T, faPosixBlankKeepsPlain))
      Append(msg::kPosixBlankAscii);
    else if (U)
      Append(Has(T, faPosixZeroWidthSpace) ? msg::kPosixBlankUnicodeZeroWidth : msg::kPosixBlankUnicode);
    else
      Append(C ? msg::kPosixBlankCodePage : msg::kPosixBlankAscii);
  } else if (name == u"graph") {
    Append(std::u16string(u"(") + (U ? msg::kPosixGraphUnicode : C ? msg::kPosixGraphCodePage : msg::kPosixGraphAscii) +
           u")");
  } else if (name == u"print") {
    std::u16string s = u"(";
    // Needs both bits. With U alone, the choice falls through to C and then to the ASCII text.
    if (U && Has(T, faPosixPrintVariant)) {
      s += msg::kPosixGraphUnicode;
      // At most one separator text is added, and the line separators bit is tested first.
      if (Has(T, faPosixPrintLineSeparators))
        s += std::u16string(u", ") + msg::kPosixPrintUnicodeSeparators;
      else if (Has(T, faPosixPrintSpaceSeparators))
        s += std::u16string(u", ") + msg::kPosixPrintUnicodeSpaces;
      if (Has(T, faPosixPrintMarks)) s += std::u16string(u", ") + msg::kWordAnyMark;
    } else if (C) {
      s += msg::kPosixGraphCodePage;
    } else {
      s += msg::kPosixPrintAscii;
    }
    // These three come from the token's own syntax group and are added whichever base text was
    // chosen above.
    if (offset(pgbPrintTab)) s += std::u16string(u", ") + msg::kTab;
    if (offset(pgbPrintNextLine)) s += std::u16string(u", ") + msg::kNextLine;
    if (offset(pgbPrintBreaks))
      s += u", " + Joined({msg::kLineFeed, msg::kFormFeed, msg::kVerticalTab, msg::kCarriageReturn});
    Append(s + u")");
  } else if (name == u"cntrl") {
    // The ISO choice matters only under the ASCII bit; without that bit the ISO note is used.
    if (Has(T, faPosixCntrlAscii))
      Append(offset(pgbCntrlIso) ? msg::kPosixCntrlAsciiIso : msg::kPosixCntrlAscii);
    else
      Append(msg::kPosixCntrlIso);
  } else if (name == u"punct") {
    // As for print, U counts only together with the variant bit, else C and then ASCII decide.
    // Within the Unicode notes, Unicode symbols outrank code page symbols, and these outrank ASCII
    // symbols.
    if (U && Has(T, faPosixPunctVariant))
      Append(Has(T, faPosixPunctUnicodeSymbols) ? msg::kPosixPunctUnicodeSymbols
             : Has(T, faPosixPunctSymbols)      ? msg::kPosixPunctUnicodeCodePageSymbols
             : offset(pgbPunctSymbols)                        ? msg::kPosixPunctUnicodeAsciiSymbols
                                                : msg::kPosixPunctUnicode);
    else if (C)
      Append(Has(T, faPosixPunctSymbols) ? msg::kPosixPunctCodePageSymbols
             : offset(pgbPunctSymbols)                 ? msg::kPosixPunctCodePageAsciiSymbols
                                         : msg::kPosixPunctCodePage);
    else
      Append(offset(pgbPunctSymbols) ? msg::kPosixPunctAsciiSymbols : msg::kPosixPunctAscii);
  } else {
    // Every name not matched above ends here.
    Append(Has(T, faPosixWholeCodePage) ? msg::kPosixWholeCodePage : msg::kPosixAscii7);
  }
}

// --- Unicode tokens ---

void TVantoriqueTree::ExplainUnicode(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // Finds the kind of token by the first of Categories, Script and Block that is not zero, and
  // treats the rest as POSIX classes. Each kind puts its bare name into the node before the class
  // wording is applied.
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = ClassOperand && SoleItem ? 87 : InClass ? 85 : 61;
  // A grapheme keeps its fixed text, with no class wording and no detailed note.
  if (T->Aspect == faGrapheme) {
    n->Text = msg::kGrapheme;
    return;
  }
  std::u16string description;
  if (T->Categories) {
    const TUnicodeCategorySet set = T->UnicodeCategories(*ParseTree, Excluding != IsNegatedProperty(T));
    // Starts at the last row, which stays in use when no set is equal. The search skips rows
    // marked AnyOther and wants an exact match, not an overlap.
    const TCategorySetRow* row = &kCategorySets[std::size(kCategorySets) - 1];
    for (const TCategorySetRow& r : kCategorySets)
      if (!r.AnyOther && r.Set == set) {
        row = &r;
        break;
      }
    n->Text = Format(msg::kUnicodeCategory, {row->Name});
    if (Detailed) description = row->Description;
  } else if (T->Script) {
    const TUnicodeNameList& names = UnicodeScriptNames();
    // An index past the end of the list gives an empty name instead of reading beyond it. Zero
    // never gets here, as it means no script.
    n->Text = Format(msg::kUnicodeScript, {T->Script < names.size() ? names[T->Script] : std::u16string()});
  } else if (T->Block) {
    const TUnicodeNameList& names = UnicodeBlockNames();
    n->Text = Format(msg::kUnicodeBlock, {T->Block < names.size() ? names[T->Block] : std::u16string()});
    // The ranges have a bounds check of their own, apart from the names. A range from 0x370 to
    // 0x3FF reads U+0370–U+03FF.
    if (Detailed && T->Block < UnicodeBlockRanges.size()) {
      const TUnicodeBlockRange& r = UnicodeBlockRanges[T->Block];
      description = u"U+" + Hex4(r.First) + u"\u2013U+" + Hex4(r.Last);
    }
  } else {
    // The call applies the class wording and notes itself, so returning here keeps the text from
    // being wrapped twice.
    ExplainPosixClass(T, InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  // The description is held back until now so that it follows the finished sentence.
  ApplyClassContext(T, InClass, SoleItem, Excluding, ClassOperand);
  if (!description.empty()) Append(u" (" + description + u")");
}

}  // namespace vtq
