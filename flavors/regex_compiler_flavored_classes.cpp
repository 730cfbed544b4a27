// The flavored compiler's character classes: negated classes that never
// match a line feed, where a class negation applies, classes that hold
// multi-character strings, and the flavor's meanings of the shorthands and
// of the POSIX class names.
#include <algorithm>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_compiler_flavored.h"
#include "pattern/full_fold_text.h"
#include "pattern/text_services.h"
#include "regex/regex_feature_sets.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Operand classes whose members simply join the enclosing class.
constexpr TAspectSet4 kJoiningClasses =
    AspectsOf<TAspectSet4>({faNestedClass, faClassOperationOperand, faClassOperationUnion});

// The pointer is cleared either way, so the caller cannot reuse it. A shared set belongs to others
// and stays alive.
void FreeUnlessShared(TPatternChar*& s) {
  if (s && !s->Shared) delete s;
  s = nullptr;
}

// The receiver, or a private copy of it when it is shared.
TPatternChar* Own(TPatternChar* s) { return s->Shared ? s->Clone() : s; }

// The byte of c in the single-byte code page; false when it has none.
bool CodePageByte(char16_t c, uint8_t& b) {
  // The 256 byte values are tried in ascending order, so the lowest byte that maps to c is the
  // result. When none does, b keeps the value the caller gave it.
  const EncodingId encoding = DefaultSingleByteEncoding();
  for (unsigned v = 0; v < 256; ++v) {
    if (patsvc::ByteToChar(uint8_t(v), encoding) == c) {
      b = uint8_t(v);
      return true;
    }
  }
  return false;
}

constexpr TUnicodeCategorySet Cat(TUnicodeGeneralCategory c) { return UnicodeCategoryBit(c); }

// Letters outside A to Z pass through unchanged, so the result does not depend on a locale.
std::u16string AsciiLower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return s;
}

// Takes over the argument: it is freed here unless shared, so the caller must go on with the
// returned set and drop its own pointer.
TPatternChar* Complemented(TPatternChar* s) {
  TPatternChar* c = s->Complement();
  if (!s->Shared) delete s;
  return c;
}

}  // namespace

// ---- negated classes and line feeds ----

bool TRegexCompilerFlavored::AllowsSingleCharClass(TRegexTreeToken* ClassToken) const {
  // This holds for positive classes too, because the negation is not looked at here. While the dot
  // leaves out line breaks, the class must stay a class for the line feed to be adjusted in its
  // set.
  if (Has(faNegatedClassFollowsDotAll) && !Tree->DotAllAt(ClassToken)) return false;
  // Tcl's engine (PostgreSQL's too) folds a class member to its lower and
  // upper case only, as it does a literal: [k] leaves out the Kelvin sign.
  // A class of one member stays a class there.
  // A class whose members fold to several characters is a group around it.
  if (ClassFoldsToSeveral) return false;
  const TRegexFlavor f = FlavoredTree()->Flavor;
  return !(RegexFlavorFoldsToLowerAndUpper(f) && Tree->CaseInsensitiveAt(ClassToken) == cmUnicode);
}

// The line feed is taken out after the inversion. Taken out before, it would come back with the
// inverted set. Own comes first because a shared set must not be changed in place.
void TRegexCompilerFlavored::InvertCharSet(TRegexTreeToken* Token) {
  TRegexCompiler::InvertCharSet(Token);
  if (!Has(faNegatedClassFollowsDotAll) || Tree->DotAllAt(Token)) return;
  if (ClassSet) {
    ClassSet = Own(ClassSet);
    ClassSet->Exclude(0x000A);
  }
  if (ClassByteSet) ByteSetExclude(*ClassByteSet, 10);
}

// Works the opposite way to InvertCharSet. The set still lists what the negated class excludes, so
// the line feed is added to it: [^a] becomes the set of a and line feed, and its negation matches
// neither.
void TRegexCompilerFlavored::NegatedClassHook(TRegexTreeToken* ClassToken) {
  AddFullFoldPartners(ClassToken);
  if (!Has(faNegatedClassFollowsDotAll) || Tree->DotAllAt(ClassToken)) return;
  if (ClassSet) {
    ClassSet = Own(ClassSet);
    ClassSet->Include(0x000A);
  } else if (!ClassByteSet) {
    // With neither kind of set present there is nothing to add to, so a set of just the line feed
    // is made. If a byte set exists, the line feed goes there instead and no character set is
    // created.
    ClassSet = TPatternChar::CreateChar(0x000A);
  }
  if (ClassByteSet) ByteSetInclude(*ClassByteSet, 10);
}

void TRegexCompilerFlavored::TakeCharSet(TRegexTreeToken* Token, bool& Negated, TPatternChar*& Set,
                                         std::unique_ptr<TPatternByteSet>& ByteSet) {
  // With nested classes an operand can carry its own negation, so the plain step may change the
  // caller's flag.
  if (Has(faNestedClasses)) {
    TRegexCompiler::TakeCharSet(Token, Negated, Set, ByteSet);
    return;
  }
  // The negation stays for the whole class.
  bool keep = false;
  // The plain step gets a local flag in place of the caller's, so whatever it does to the flag is
  // dropped and Negated comes back as it was.
  TRegexCompiler::TakeCharSet(Token, keep, Set, ByteSet);
}

// Works in two steps: first the strings collected so far are tested against the operand, then the
// operand's sets are joined to the class or handed to the plain merge. A string is judged by its
// first character alone.
void TRegexCompilerFlavored::MergeCharSet(TRegexTreeToken* Token, TPatternChar*& Set,
                                          std::unique_ptr<TPatternByteSet>& ByteSet, uint8_t CaseMode) {
  const bool joining = Token->Aspect.Kind == rakClasses && kJoiningClasses.Contains(Token->Aspect.Index);
  if (Has(faQuoteStart) && !ClassStrings.empty()) {
    // The loop erases from ClassStrings, so it walks a copy; the set's own iterators would not
    // survive the erasing.
    std::vector<std::u16string> strings(ClassStrings.begin(), ClassStrings.end());
    // The order matters, as a string that stays takes its first character out of an operand that
    // does not join. With "ab" and "ac" and an operand holding a, "ac" is seen first, removes a
    // and stays; "ab" then finds no a and is erased.
    for (auto it = strings.rbegin(); it != strings.rend(); ++it) {
      const char16_t c = (*it)[0];
      uint8_t b = 0;
      // A character without a byte in the code page cannot be in the byte set, so the flag guards
      // each lookup there.
      const bool hasByte = CodePageByte(c, b);
      bool keep = false;
      if (joining) {
        // In a union the string is dropped when the operand already holds its first character.
        // CharToSet applies the same rule when a quoted string meets the members before it.
        keep = !((Set && Set->Contains(c)) || (ByteSet && hasByte && ByteSetContains(*ByteSet, b)));
      } else {
        if (Set && Set->Contains(c)) {
          Set = Own(Set);
          if (CaseMode)
            Set->ExcludeCaseless(c, CaseMode);
          else
            Set->Exclude(c);
          keep = true;
        }
        if (ByteSet && hasByte && ByteSetContains(*ByteSet, b)) {
          ByteSetExclude(*ByteSet, b);
          // Setting bit 0x20 maps A to Z onto a to z, which makes one range test enough for both
          // cases. Flipping the bit then gives the partner: 0x41 (A) becomes 0x61 (a). Bytes from
          // 0x80 up lose just themselves.
          if (CaseMode && b < 0x80 && ((b | 0x20) >= 'a' && (b | 0x20) <= 'z'))
            ByteSetExclude(*ByteSet, uint8_t(b ^ 0x20));
          keep = true;
        }
      }
      if (!keep) ClassStrings.erase(*it);
    }
  }
  if (!joining) {
    TRegexCompiler::MergeCharSet(Token, Set, ByteSet, CaseMode);
    return;
  }
  // The operand's members join the left operand.
  if (Set) {
    // With no left operand yet, ClassSet takes over the pointer itself. Otherwise the members are
    // merged and the operand is freed unless it is shared.
    if (!ClassSet) {
      ClassSet = Set;
    } else {
      ClassSet = ClassSet->Merge(Set);
      FreeUnlessShared(Set);
    }
  }
  // ClassSet may now own this very set, so the caller's pointer has to be cleared or the set could
  // be freed twice.
  Set = nullptr;
  if (ByteSet) {
    if (!ClassByteSet) {
      ClassByteSet = std::move(ByteSet);
    } else {
      // Each element of the byte set holds a group of membership bits, so a bitwise OR of the
      // elements is the union.
      for (size_t i = 0; i < ByteSet->size(); ++i) (*ClassByteSet)[i] |= (*ByteSet)[i];
    }
  }
  ByteSet.reset();
}

// ---- classes ----

void TRegexCompilerFlavored::CompileCharClass(TRegexTreeToken* ClassToken) {
  // A nested class shares the state of the class around it. The stacked-quantifier step, the
  // foldings and the case mode are therefore set up for the outermost class alone.
  const bool nested = ClassToken->Parent && ClassToken->Parent->TokenType == rttClassItem;
  if (!nested) OpenStackedNestings(ClassToken);
  // An empty class has no members to build a set from. Negated it excludes nothing and matches any
  // character; otherwise it cannot match.
  if (ClassToken->Aspect == faEmptyClass) {
    AddToken(ClassToken->FindClassNegation() ? TPatternToken::CreateAnyChar() : TPatternToken::CreateFail());
    return;
  }
  if (!nested) {
    // Perl: a member that folds to several characters matches them too, and
    // a negated class leaves out every unit with the member's folding.
    ClassFolds = ClassMemberFolds(ClassToken);
    // Recorded before the foldings of a negated class are cleared. Such a class offers no
    // alternatives of several characters, yet AllowsSingleCharClass must still refuse to shrink it
    // to one character.
    ClassFoldsToSeveral = !ClassFolds.empty();
    if (ClassToken->FindClassNegation()) ClassFolds.clear();
    ClassFoldMode = Tree->CaseInsensitiveAt(ClassToken);
    ClassLowerCase = ClassByLowerCase(ClassToken);
  }
  if (!Has(faQuoteStart)) {
    TRegexCompiler::CompileCharClass(ClassToken);
    return;
  }
  // The strings of the outer class are set aside while a nested class compiles, so that the nested
  // operators test just the nested strings. They are joined again at the end, and the set drops
  // duplicates.
  std::set<std::u16string> outer;
  if (nested) outer.swap(ClassStrings);
  // For a top-level class this also clears anything an earlier class left behind.
  ClassStrings.clear();
  if (!nested) ClassCaseMode = Tree->CaseInsensitiveAt(ClassToken);
  TRegexCompiler::CompileCharClass(ClassToken);
  ClassStrings.insert(outer.begin(), outer.end());
}

// Puts the finished class token together with its foldings and quoted strings, as alternatives of
// one group. The pending state is used up here and reset, so that the next class starts without
// it.
void TRegexCompilerFlavored::AppendToken(TPatternToken* Token) {
  if (ClassLowerCase) AddLowerCasePartners(Token);
  ClassLowerCase = false;
  std::vector<TPatternToken*> alternatives;
  // Perl tries a member's folding to several characters before the class,
  // Ruby after it.
  const bool classFirst = !ClassFolds.empty() && FoldsClassAfterMembers();
  if (classFirst) alternatives.push_back(Token);
  // A folding for which no text token can be built is skipped. The others are wrapped in a group
  // so that a chain of several tokens counts as one alternative.
  for (const std::u16string& f : ClassFolds)
    if (TPatternToken* t = CreateFullFoldText(f, ClassFoldMode, classFirst))
      alternatives.push_back(TPatternToken::CreateGroup(t, false, false));
  ClassFolds.clear();
  ClassFoldsToSeveral = false;
  if (Has(faQuoteStart)) {
    // The set is sorted, so "ab" is tried before "abc". The case mode is the one saved for the
    // top-level class, since the strings carry none of their own.
    for (const std::u16string& s : ClassStrings) alternatives.push_back(TPatternToken::CreateText(s, ClassCaseMode));
    ClassStrings.clear();
  }
  if (classFirst) {
    AddToken(AlternativesGroup(alternatives));
    return;
  }
  // The common case: without foldings or strings the class token goes in as it is, with no group
  // around it.
  if (alternatives.empty()) {
    AddToken(Token);
    return;
  }
  // A class made up of strings alone leaves a token that cannot match. It would be a useless last
  // alternative, and as it is not handed on it has to be freed here.
  if (Token->IsFail)
    delete Token;
  else
    alternatives.push_back(Token);
  AddToken(AlternativesGroup(alternatives));
}

// Item is a reference because a quote spans several tokens: it is moved to the last one used, and
// the caller goes on from there. A null result means that no set member was added, which is also
// the case after a string was stored.
TPatternChar* TRegexCompilerFlavored::CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) {
  const TRegexAspect a = Item->Aspect;
  if (AspectIn(a, kStrictOctalEscapes)) return nullptr;
  if (!(a == faQuoteStart) || !Has(faQuoteStart)) return TRegexCompiler::CharToSet(Item, CaseMode);
  // The start of a quote: the quoted literal and the end of the quote
  // belong to it.
  TRegexTreeToken* literal = Item->Next.get();
  // A quote start with nothing after it in the class adds nothing.
  if (!literal) return nullptr;
  // Item moves before the token type is checked, so a quote without a literal, such as \Q\E, still
  // uses up the token after its start.
  Item = literal;
  if (literal->TokenType != rttClassLiteral || literal->Text.empty()) return nullptr;
  if (literal->Next && literal->Next->Aspect == faQuoteEnd) Item = literal->Next.get();
  const char16_t c = literal->Text[0];
  uint8_t b = 0;
  // A quoted text whose first character is already a member adds nothing, whether it has one
  // character or several. The byte is looked up just when a byte set exists.
  if ((ClassSet && ClassSet->Contains(c)) ||
      (ClassByteSet && CodePageByte(c, b) && ByteSetContains(*ClassByteSet, b)))
    return nullptr;
  if (literal->Text.size() == 1 || literal->FindClassNegation() || literal->FindClassOperator()) {
    // A negated class or one with an operator never holds strings: the
    // quoted characters are members one by one.
    return CaseMode ? TPatternChar::CreateCharsCaseless(literal->Text, CaseMode)
                    : TPatternChar::CreateChars(literal->Text);
  }
  // The whole text is kept as one string for AppendToken to turn into an alternative. The case
  // mode is applied there, not here.
  ClassStrings.insert(literal->Text);
  return nullptr;
}

TPatternChar* TRegexCompilerFlavored::UnicodePropertyToSet(TRegexTreeToken* Item) {
  // The set takes in all characters, whatever category the item names.
  if (Item->Aspect == faCategoryInNegatedClassCaseless) return TPatternChar::CreateAll();
  return TRegexCompiler::UnicodePropertyToSet(Item);
}

// ---- shorthand sets ----

TPatternChar* TRegexCompilerFlavored::DigitSet(TRegexAspect Unicode, TRegexAspect CodePage,
                                               TRegexAspect AnyDecimal) const {
  // With the Unicode bit on, the any-decimal bit goes before the code-page bit, and null is
  // returned when both are off. Without the Unicode bit, the any-decimal bit is not read.
  if (Has(Unicode)) {
    if (Has(AnyDecimal)) return CharSetDigitAny();
    if (Has(CodePage)) return CharSetDigitExtended();
    return nullptr;
  }
  return Has(CodePage) ? CharSetDigitAnyCodePage() : CharSetDigit();
}

TPatternChar* TRegexCompilerFlavored::SpaceSet(TRegexAspect CodePage, TRegexAspect Unicode, TRegexAspect VerticalTab,
                                               TRegexAspect FormFeed, TRegexAspect NextLine,
                                               TRegexAspect ZeroWidth) const {
  // Both branches start from a clone, so the edits below leave the shared sets alone and the
  // result belongs to the caller.
  TPatternChar* s;
  if (Has(CodePage)) {
    s = CharSetSpaceUnicode()->Clone();
    if (!Has(NextLine)) s->Exclude(0x0085);
    if (!Has(ZeroWidth)) s->Exclude(0x200B);
    if (!Has(Unicode)) {
      s->KeepCodePageChars();
      // The narrowing to the code page may have dropped the next line character, so it is put back
      // afterwards. Done before the narrowing, this could be lost.
      if (Has(NextLine)) s->Include(0x0085);
    }
  } else {
    s = CharSetSpaceAscii()->Clone();
    if (Has(NextLine)) s->Include(0x0085);
  }
  // Both starting sets can hold the vertical tab and the form feed, so these two exclusions apply
  // to either branch.
  if (!Has(VerticalTab)) s->Exclude(0x000B);
  if (!Has(FormFeed)) s->Exclude(0x000C);
  // ECMAScript 5 counts the byte order mark as white space; Chrome follows it.
  const TRegexFlavor f = FlavoredTree()->Flavor;
  if (Has(CodePage) && Has(Unicode) && (f == rfJavaScriptChrome || f == rfHTML5Chrome)) s->Include(0xFEFF);
  return s;
}

TPatternChar* TRegexCompilerFlavored::WordSet(const TWordSetBits& Bits) const {
  // Without the code-page bit the other bits are not read and the ASCII word set is the whole
  // answer.
  if (!Has(Bits.CodePage)) return CharSetWord();
  TUnicodeCategorySet mask = Cat(ugcLu) | Cat(ugcLl) | Cat(ugcLt) | Cat(ugcLo) | Cat(ugcNd);
  if (Has(Bits.ModifierLetters)) mask |= Cat(ugcLm);
  if (Has(Bits.Marks)) mask |= UnicodeGroupMark;
  if (Has(Bits.LetterNumbers)) mask |= Cat(ugcNl);
  if (Has(Bits.OtherNumbers)) mask |= Cat(ugcNo);
  const bool punctuation = Has(Bits.Punctuation), connector = Has(Bits.Connector), symbols = Has(Bits.Symbols);
  // The punctuation group already contains the connector category, so the connector bit matters
  // just when punctuation is off.
  if (punctuation)
    mask |= UnicodeGroupPunctuation;
  else if (connector)
    mask |= Cat(ugcPc);
  if (symbols) mask |= UnicodeGroupSymbol;
  TPatternChar* s = TPatternChar::CreateCategories(mask);
  // The symbol and punctuation groups also cover ASCII, which would make characters such as + and
  // ! word characters. The ASCII ones are taken out again and those beyond ASCII stay.
  if (symbols) s->Subtract(CharSetSymbolAscii());
  if (punctuation) s->Subtract(CharSetPunctAscii());
  // The underscore is a connector and falls out with the ASCII punctuation above, so this must
  // come after that step. With the connector bit alone it is in the mask already.
  if (punctuation || !connector) s->Include(u'_');
  if (!Has(Bits.Unicode)) s->KeepCodePageChars();
  return s;
}

namespace {

// The flavor bits of "\w".
constexpr TRegexCompilerFlavored::TWordSetBits kWordShorthandBits{
    faWordCodePage,  faWordUnicode,   faWordAnyLetter,      faWordAnyMark,  faWordLetterNumbers,
    faWordAnyNumber, faWordConnector, faWordAnyPunctuation, faWordAnySymbol};

// An aspect other than digit or word is taken as white space, so callers pass just the three
// shorthands. The digit result can be null, which each caller has to handle.
TPatternChar* ShorthandSet(const TRegexCompilerFlavored& C, TRegexAspect Shorthand) {
  if (Shorthand == faDigitShorthand) return C.DigitSet(faDigitUnicode, faDigitCodePage, faDigitAnyDecimal);
  if (Shorthand == faWordShorthand) return C.WordSet(kWordShorthandBits);
  return C.SpaceSet(faSpaceCodePage, faSpaceUnicode, faSpaceVerticalTab, faSpaceFormFeed, faSpaceNextLine,
                    faSpaceZeroWidth);
}

}  // namespace

// Gives the shorthand as a set to be joined with other members, so an uppercase letter is
// complemented in the set itself. CompileClassToken, in contrast, can leave the negation to the
// token.
TPatternChar* TRegexCompilerFlavored::ShorthandToSet(TRegexTreeToken* Item, uint8_t CaseMode) {
  const char16_t c = Item->Char;
  auto maybeComplement = [](TPatternChar* s, bool negated) { return negated ? Complemented(s) : s; };
  switch (Item->Aspect.Index) {
    case IndexOf<rakClasses>(faDigitShorthand): {
      TPatternChar* s = ShorthandSet(*this, faDigitShorthand);
      // Null from DigitSet asks for the plain meaning. The plain step gets the item whole, so it
      // deals with \D as well.
      if (!s) return TRegexCompiler::ShorthandToSet(Item, CaseMode);
      return maybeComplement(s, c == u'D');
    }
    case IndexOf<rakClasses>(faWordShorthand): return maybeComplement(ShorthandSet(*this, faWordShorthand), c == u'W');
    case IndexOf<rakClasses>(faSpaceShorthand):
      return maybeComplement(ShorthandSet(*this, faSpaceShorthand), c == u'S');
    case IndexOf<rakClasses>(faHexDigitShorthand): return maybeComplement(CharSetHex(), c == u'H');
    case IndexOf<rakClasses>(faPosixCaseInNegatedClass): return TPatternChar::CreateAll();
    case IndexOf<rakClasses>(faPosixCollating):
    case IndexOf<rakClasses>(faPosixEquivalence):
    case IndexOf<rakClasses>(faPosixCollatingName):
    case IndexOf<rakClasses>(faPosixEquivalenceName): {
      // Two of the forms carry the character as text and the two name forms carry it in Char. Of a
      // longer text the first unit is used.
      const bool fromText = Item->Aspect == faPosixCollating || Item->Aspect == faPosixEquivalence;
      if (fromText && Item->Text.empty()) return nullptr;
      const char16_t ch = fromText ? Item->Text[0] : Item->Char;
      return CaseMode ? TPatternChar::CreateCaseless(ch, CaseMode) : TPatternChar::CreateChar(ch);
    }
    case IndexOf<rakClasses>(faClassFreeSpacingComment): return nullptr;
    default:
      return TRegexCompiler::ShorthandToSet(Item, CaseMode);
  }
}

// Compiles a shorthand or POSIX item to a token of its own. Two negations meet here, the uppercase
// letter's and the caller's Negated, and they cancel out when both are present.
void TRegexCompilerFlavored::CompileClassToken(TRegexTreeToken* Item, bool Negated) {
  const uint8_t index = Item->Aspect.Index;
  switch (index) {
    case IndexOf<rakClasses>(faDigitShorthand):
    case IndexOf<rakClasses>(faWordShorthand):
    case IndexOf<rakClasses>(faSpaceShorthand): {
      const bool upper = Item->Char >= u'A' && Item->Char <= u'Z';
      // \W, \D and \S leave the line feed out where a negated class does
      // (Tcl's newline-sensitive modes).
      const bool lineFeedOut = upper && !Negated && Has(faNegatedClassFollowsDotAll) && !Tree->DotAllAt(Item);
      TPatternChar* s = ShorthandSet(*this, Item->Aspect);
      // With both bits on, an uppercase shorthand is the exact opposite of the lowercase one and a
      // negated token will do. Otherwise it is inverted within the code page or ASCII, so a
      // character beyond that range matches neither \d nor \D.
      const bool both = Has(faUpperShorthandCodePage) && Has(faUpperShorthandInverts);
      if (!s) {
        // The decimal digits by category, as the shorthand's own token has them.
        if ((!upper || both) && !lineFeedOut) {
          TRegexCompiler::CompileClassToken(Item, Negated);
          return;
        }
        s = TPatternChar::CreateCategories(Cat(ugcNd));
      }
      if (!upper) {
        AddToken(TPatternToken::CreateCharClass(s, Negated));
      } else if (both) {
        if (lineFeedOut) {
          s = s->Shared ? s->Clone() : s;
          // The token is negated, so adding the line feed to the set takes it out of the match: \D
          // becomes the negation of digits plus line feed.
          s->Include(0x000A);
        }
        AddToken(TPatternToken::CreateCharClass(s, !Negated));
      } else {
        // The set itself is inverted here, so the token carries just the caller's negation.
        TPatternChar* inverted = Has(faUpperShorthandCodePage) ? s->InvertCodePage() : s->InvertAscii();
        if (lineFeedOut && !inverted->Shared) inverted->Exclude(0x000A);
        AddToken(TPatternToken::CreateCharClass(inverted, Negated));
      }
      return;
    }
    case IndexOf<rakClasses>(faHexDigitShorthand):
      // Comparing the two flags cancels a double negation: \H with Negated set gives true != true,
      // so the class matches the hex digits.
      AddToken(TPatternToken::CreateCharClass(CharSetHex(), (Item->Char == u'H') != Negated));
      return;
    case IndexOf<rakClasses>(faPosixCaseInNegatedClass): AddToken(TPatternToken::CreateAnyChar()); return;
    case IndexOf<rakClasses>(faPosixUpperIgnoresCaseItem):
    case IndexOf<rakClasses>(faClassFreeSpacingComment): AddToken(TPatternToken::CreateFail()); return;
    case IndexOf<rakClasses>(faPosixCollating):
    case IndexOf<rakClasses>(faPosixEquivalence):
    case IndexOf<rakClasses>(faPosixCollatingName):
    case IndexOf<rakClasses>(faPosixEquivalenceName): {
      // The character is chosen as in ShorthandToSet, but the case mode is read from the tree
      // because no caller passes one.
      const bool fromText = index == faPosixCollating.Index || index == faPosixEquivalence.Index;
      if (fromText && Item->Text.empty()) {
        AddToken(TPatternToken::CreateFail());
        return;
      }
      const char16_t ch = fromText ? Item->Text[0] : Item->Char;
      AddToken(TPatternToken::CreateChar(ch, Tree->CaseInsensitiveAt(Item), Negated));
      return;
    }
    default:
      TRegexCompiler::CompileClassToken(Item, Negated);
      return;
  }
}

// ---- POSIX names ----

TRegexAspect TRegexCompilerFlavored::PosixFamily(const TRegexTreeToken* Token) {
  // A default ReasonAspect means that none is set, and the token's own aspect decides. Anything
  // but the property and "is" forms falls to the bracket bits.
  const TRegexAspect a = Token->ReasonAspect == TRegexAspect{} ? Token->Aspect : Token->ReasonAspect;
  if (a == faPosixProperty) return faPosixPropertyCodePage;
  if (a == faPosixIs) return faPosixIsCodePage;
  return faPosixBracketCodePage;
}

// Kept whole: one branch per POSIX class name, each reading the same family bits.
TPatternChar* TRegexCompilerFlavored::PosixNameSet(const std::u16string& AName, TRegexTreeToken* TreeToken,
                                                   bool ClassItem, bool Negated) const {
  // The comparisons below are all with lowercase names, so ASCII case in the pattern's name makes
  // no difference.
  const std::u16string name = AsciiLower(AName);
  // The bits of the token's POSIX group, the code-page bit first.
  const TRegexAspect family = PosixFamily(TreeToken);
  // F picks the bit of the token's own group, while the aspects named directly below are the same
  // for all three groups. Check which kind a bit is before changing a branch.
  const auto F = [family](TPosixGroupBit Bit) { return PosixGroupBit(family, Bit); };
  auto has = [this](TRegexAspect Aspect) { return Has(Aspect); };
  // Narrows to the code page unless keep is set. The set is cloned first when shared, so a shared
  // set can be passed in.
  auto cp = [](TPatternChar* s, bool keep) {
    if (!keep) {
      s = Own(s);
      s->KeepCodePageChars();
    }
    return s;
  };
  if (name == u"alnum" || name == u"alpha") {
    const bool alnum = name == u"alnum";
    if (!has(F(pgbCodePage))) return alnum ? CharSetAlnum() : CharSetAlpha();
    TUnicodeCategorySet m = Cat(ugcLu) | Cat(ugcLl) | Cat(ugcLt);
    if (alnum) m |= Cat(ugcNd);
    if (has(faPosixAlphaModifierLetters)) m |= Cat(ugcLm);
    if (has(faPosixAlphaOtherLetters)) m |= Cat(ugcLo);
    if (has(faPosixAlphaLetterNumbers)) m |= Cat(ugcNl);
    if (alnum && has(faPosixAlnumOtherNumbers)) m |= Cat(ugcNo);
    if (has(faPosixAlphaMarks)) m |= UnicodeGroupMark;
    return cp(TPatternChar::CreateCategories(m), has(F(pgbUnicode)));
  }
  if (name == u"ascii") return has(faPosixWholeCodePage) ? CharSetLatin1() : CharSetAscii();
  if (name == u"blank") {
    // Here blank means white space in general. The zero-width space is tested just for the Unicode
    // reach; the other two results are ASCII or narrowed to the code page.
    if (has(faPosixBlankIsSpace)) {
      if (has(F(pgbUnicode))) {
        TPatternChar* s = CharSetSpaceUnicode()->Clone();
        if (!has(faPosixZeroWidthSpace)) s->Exclude(0x200B);
        return s;
      }
      if (!has(F(pgbCodePage))) return CharSetSpaceAscii();
      return cp(CharSetSpaceUnicode(), false);
    }
    if (has(faPosixBlankKeepsPlain) || !has(F(pgbCodePage))) return CharSetBlank();
    TPatternChar* s = CharSetSpaceHorizontal()->Clone();
    if (has(faPosixZeroWidthSpace)) s->Include(0x200B);
    return cp(s, has(F(pgbUnicode)));
  }
  if (name == u"cntrl") {
    // The two bits give four results. Both on: U+0000 to U+001F and U+007F to U+009F, which is
    // category Cc. ISO alone: U+007F to U+009F. ASCII alone: the shared control set. Neither: just
    // U+007F.
    if (has(F(pgbCntrlIso)))
      return has(faPosixCntrlAscii) ? TPatternChar::CreateCategories(Cat(ugcCc))
                                    : TPatternChar::CreateRange(0x7F, 0x9F);
    return has(faPosixCntrlAscii) ? CharSetControl() : TPatternChar::CreateChar(0x7F);
  }
  if (name == u"digit" || name == u"d") {
    TPatternChar* s = DigitSet(F(pgbUnicode), faPosixDigitCodePage, faPosixDigitAnyDecimal);
    // Unlike ShorthandToSet, there is no plain step to fall back to here, so null is answered with
    // the decimal digit category.
    return s ? s : TPatternChar::CreateCategories(Cat(ugcNd));
  }
  if (name == u"print") {
    TPatternChar* s;
    if (!has(F(pgbCodePage))) {
      s = CharSetPrint()->Clone();
    } else {
      TUnicodeCategorySet m = UnicodeGroupVisible & ~UnicodeGroupMark;
      if (has(faPosixPrintSpaceSeparators)) m |= Cat(ugcZs);
      // Marks and the line and paragraph separators need both bits. In the other cases the set is
      // narrowed to the code page.
      if (has(F(pgbUnicode)) && has(faPosixPrintVariant)) {
        if (has(faPosixPrintMarks)) m |= UnicodeGroupMark;
        if (has(faPosixPrintLineSeparators)) m |= Cat(ugcZl) | Cat(ugcZp);
        s = TPatternChar::CreateCategories(m);
      } else {
        s = TPatternChar::CreateCategories(m);
        s->KeepCodePageChars();
      }
      // Without the space separators the ordinary space is missing as well, so it is added by
      // hand.
      if (!has(faPosixPrintSpaceSeparators)) s->Include(0x0020);
    }
    if (has(F(pgbPrintBreaks))) {
      s = s->Merge(CharSetSpaceAscii());
      // The merged white space brings the tab along, so it is taken out again unless its own bit
      // asks for it.
      if (!has(F(pgbPrintTab))) s->Exclude(0x0009);
    } else if (has(F(pgbPrintTab))) {
      s->Include(0x0009);
    }
    // Added last, so that no narrowing above can drop it.
    if (has(F(pgbPrintNextLine))) s->Include(0x0085);
    return s;
  }
  if (name == u"punct") {
    TPatternChar* s;
    if (has(F(pgbUnicode)) && has(faPosixPunctVariant)) {
      if (has(faPosixPunctUnicodeSymbols))
        return TPatternChar::CreateCategories(UnicodeGroupPunctuation | UnicodeGroupSymbol);
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation);
      if (has(faPosixPunctSymbols)) {
        // The symbols get a set of their own so that the narrowing leaves the punctuation at full
        // Unicode reach. The temporary set is freed once it is merged.
        TPatternChar* sym = TPatternChar::CreateCategories(UnicodeGroupSymbol);
        sym->KeepCodePageChars();
        s = s->Merge(sym);
        delete sym;
      } else if (has(F(pgbPunctSymbols))) {
        s = s->Merge(CharSetSymbolAscii());
      }
      return s;
    }
    if (!has(F(pgbCodePage))) return has(F(pgbPunctSymbols)) ? CharSetPunct() : CharSetPunctAscii();
    if (has(faPosixPunctSymbols)) {
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation | UnicodeGroupSymbol);
    } else {
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation);
      if (has(F(pgbPunctSymbols))) s = s->Merge(CharSetSymbolAscii());
    }
    // Narrowing comes after the merge and so limits punctuation and symbols alike.
    s->KeepCodePageChars();
    return s;
  }
  if (name == u"space" || name == u"s")
    return SpaceSet(F(pgbCodePage), F(pgbUnicode), faPosixSpaceVerticalTab, faPosixSpaceFormFeed, faPosixSpaceNextLine,
                    faPosixZeroWidthSpace);
  if (name == u"word" || name == u"w")
    return WordSet({F(pgbCodePage), F(pgbUnicode), faPosixWordAnyLetter, faPosixWordAnyMark, faPosixWordLetterNumbers,
                    faPosixWordAnyNumber, faPosixWordConnector, faPosixWordAnyPunctuation, faPosixWordAnySymbol});
  const TRegexTreeFlavored* tree = FlavoredTree();
  const TRegexFlavor f = FlavorForChoice(tree->Flavor, tree->FlavoredOptions().FlavorChoice);
  const TRegexAspect a = TreeToken->ReasonAspect == TRegexAspect{} ? TreeToken->Aspect : TreeToken->ReasonAspect;
  // Under the case-insensitive option, upper and lower may stand for letters of both cases. The
  // net negation and whether the name is a class item are part of that decision, so callers must
  // pass the values that really apply.
  if (PosixCaseClassIgnoresCase(f, name, ClassItem, Negated, a.Index) && Tree->CaseInsensitiveAt(TreeToken) != 0) {
    // The recursion goes one level deep, because the name alnum returns from the first branch.
    if (has(faPosixCaseClassAlnum)) return PosixNameSet(u"alnum", TreeToken, ClassItem, Negated);
    // Both cases, within the reach the class has without the option: the
    // ASCII letters, or every cased letter of Unicode.
    return has(F(pgbUnicode)) ? TPatternChar::CreateCategories(UnicodeGroupCasedLetter) : CharSetAlpha();
  }
  // The remaining names, Unicode or ASCII by the family.
  const bool unicode = has(F(pgbUnicode));
  if (name == u"upper") return unicode ? TPatternChar::CreateCategories(Cat(ugcLu)) : CharSetUpper();
  if (name == u"lower") return unicode ? TPatternChar::CreateCategories(Cat(ugcLl)) : CharSetLower();
  if (name == u"graph") return unicode ? TPatternChar::CreateCategories(UnicodeGroupVisible) : CharSetGraph();
  // The last result has no test of its own: any name not handled above gets the hex digits. A new
  // name needs its branch before this line.
  return CharSetHex();
}

namespace {

// A POSIX bracket item negated by its own caret ([:^alpha:]): the parser
// marks it with Char '^' (a POSIX class item has no character of its own).
// The POSIX bracket items and the variants of their names.
constexpr TAspectSet4 kPosixBracketItems = AspectsFromTo<TAspectSet4>(faPosixBracket, faPosixUpperIgnoresCaseItem);

bool IsNegatedPosixItem(const TRegexTreeToken* t) {
  const TRegexAspect a = t->ReasonAspect == TRegexAspect{} ? t->Aspect : t->ReasonAspect;
  // The aspect is checked too, because a caret in Char marks a negation just for the POSIX bracket
  // items.
  return t->Char == u'^' && AspectIn(a, kPosixBracketItems);
}

}  // namespace

// The item's own caret is applied before the set is chosen, since PosixNameSet needs the net
// negation. [:^alpha:] with Negated set ends up not negated. The set comes back positive and the
// token carries the negation.
void TRegexCompilerFlavored::CompileNamedClass(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) {
  if (IsNegatedPosixItem(TreeToken)) Negated = !Negated;
  AddToken(TPatternToken::CreateCharClass(PosixNameSet(Name, TreeToken, TreeToken->IsInCharClass(), Negated), Negated));
}

// Here the name is a member among others, so the negation has to be worked into the set instead of
// being left to a token.
TPatternChar* TRegexCompilerFlavored::NamedClassSet(const std::u16string& Name, bool Negated,
                                                    TRegexTreeToken* TreeToken) {
  if (IsNegatedPosixItem(TreeToken)) Negated = !Negated;
  TPatternChar* s = PosixNameSet(Name, TreeToken, true, Negated);
  return Negated ? s->Invert() : s;
}

}  // namespace vtq
