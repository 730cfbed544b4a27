// The flavored compiler's character classes: negated classes that never
// match a line feed, where a class negation applies, classes that hold
// multi-character strings, and the flavor's meanings of the shorthands and
// of the POSIX class names.
#include <algorithm>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_compiler_flavored.h"
#include "pattern/text_services.h"
#include "regex/regex_feature_sets.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Operand classes whose members simply join the enclosing class.
constexpr TAspectSet4 kJoiningClasses{132, 148, 150};

void FreeUnlessShared(TPatternChar*& s) {
  if (s && !s->Shared) delete s;
  s = nullptr;
}

// The receiver, or a private copy of it when it is shared.
TPatternChar* Own(TPatternChar* s) { return s->Shared ? s->Clone() : s; }

// The byte of c in the single-byte code page; false when it has none.
bool CodePageByte(char16_t c, uint8_t& b) {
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

std::u16string AsciiLower(std::u16string s) {
  for (char16_t& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return s;
}

TPatternChar* Complemented(TPatternChar* s) {
  TPatternChar* c = s->Complement();
  if (!s->Shared) delete s;
  return c;
}

}  // namespace

// ---- negated classes and line feeds ----

bool TRegexCompilerFlavored::AllowsSingleCharClass(TRegexTreeToken* ClassToken) const {
  return !(Has(faNegatedClassFollowsDotAll) && !Tree->DotAllAt(ClassToken));
}

void TRegexCompilerFlavored::InvertCharSet(TRegexTreeToken* Token) {
  TRegexCompiler::InvertCharSet(Token);
  if (!Has(faNegatedClassFollowsDotAll) || Tree->DotAllAt(Token)) return;
  if (ClassSet) {
    ClassSet = Own(ClassSet);
    ClassSet->Exclude(0x000A);
  }
  if (ClassByteSet) ByteSetExclude(*ClassByteSet, 10);
}

void TRegexCompilerFlavored::NegatedClassHook(TRegexTreeToken* ClassToken) {
  if (!Has(faNegatedClassFollowsDotAll) || Tree->DotAllAt(ClassToken)) return;
  if (ClassSet) {
    ClassSet = Own(ClassSet);
    ClassSet->Include(0x000A);
  } else if (!ClassByteSet) {
    ClassSet = TPatternChar::CreateChar(0x000A);
  }
  if (ClassByteSet) ByteSetInclude(*ClassByteSet, 10);
}

void TRegexCompilerFlavored::TakeCharSet(TRegexTreeToken* Token, bool& Negated, TPatternChar*& Set,
                                         std::unique_ptr<TPatternByteSet>& ByteSet) {
  if (Has(faNestedClasses)) {
    TRegexCompiler::TakeCharSet(Token, Negated, Set, ByteSet);
    return;
  }
  // The negation stays for the whole class.
  bool keep = false;
  TRegexCompiler::TakeCharSet(Token, keep, Set, ByteSet);
}

void TRegexCompilerFlavored::MergeCharSet(TRegexTreeToken* Token, TPatternChar*& Set,
                                          std::unique_ptr<TPatternByteSet>& ByteSet, uint8_t CaseMode) {
  const bool joining = Token->Aspect.Kind == rakClasses && kJoiningClasses.Contains(Token->Aspect.Index);
  if (Has(faQuoteStart) && !ClassStrings.empty()) {
    std::vector<std::u16string> strings(ClassStrings.begin(), ClassStrings.end());
    for (auto it = strings.rbegin(); it != strings.rend(); ++it) {
      const char16_t c = (*it)[0];
      uint8_t b = 0;
      const bool hasByte = CodePageByte(c, b);
      bool keep = false;
      if (joining) {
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
    if (!ClassSet) {
      ClassSet = Set;
    } else {
      ClassSet = ClassSet->Merge(Set);
      FreeUnlessShared(Set);
    }
  }
  Set = nullptr;
  if (ByteSet) {
    if (!ClassByteSet) {
      ClassByteSet = std::move(ByteSet);
    } else {
      for (size_t i = 0; i < ByteSet->size(); ++i) (*ClassByteSet)[i] |= (*ByteSet)[i];
    }
  }
  ByteSet.reset();
}

// ---- classes ----

void TRegexCompilerFlavored::CompileCharClass(TRegexTreeToken* ClassToken) {
  const bool nested = ClassToken->Parent && ClassToken->Parent->TokenType == rttClassItem;
  if (!nested) OpenStackedNestings(ClassToken);
  if (ClassToken->Aspect == faEmptyClass) {
    AddToken(ClassToken->FindClassNegation() ? TPatternToken::CreateAnyChar() : TPatternToken::CreateFail());
    return;
  }
  if (!Has(faQuoteStart)) {
    TRegexCompiler::CompileCharClass(ClassToken);
    return;
  }
  std::set<std::u16string> outer;
  if (nested) outer.swap(ClassStrings);
  ClassStrings.clear();
  if (!nested) ClassCaseMode = Tree->CaseInsensitiveAt(ClassToken);
  TRegexCompiler::CompileCharClass(ClassToken);
  ClassStrings.insert(outer.begin(), outer.end());
}

void TRegexCompilerFlavored::AppendToken(TPatternToken* Token) {
  if (!Has(faQuoteStart) || ClassStrings.empty()) {
    AddToken(Token);
    return;
  }
  std::vector<TPatternToken*> alternatives;
  for (const std::u16string& s : ClassStrings) alternatives.push_back(TPatternToken::CreateText(s, ClassCaseMode));
  ClassStrings.clear();
  if (Token->IsFail)
    delete Token;
  else
    alternatives.push_back(Token);
  AddToken(AlternativesGroup(alternatives));
}

TPatternChar* TRegexCompilerFlavored::CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) {
  const TRegexAspect a = Item->Aspect;
  if (AspectIn(a, kStrictOctalEscapes)) return nullptr;
  if (!(a == faQuoteStart) || !Has(faQuoteStart)) return TRegexCompiler::CharToSet(Item, CaseMode);
  // The start of a quote: the quoted literal and the end of the quote
  // belong to it.
  TRegexTreeToken* literal = Item->Next.get();
  if (!literal) return nullptr;
  Item = literal;
  if (literal->TokenType != rttClassLiteral || literal->Text.empty()) return nullptr;
  if (literal->Next && literal->Next->Aspect == faQuoteEnd) Item = literal->Next.get();
  const char16_t c = literal->Text[0];
  uint8_t b = 0;
  if ((ClassSet && ClassSet->Contains(c)) ||
      (ClassByteSet && CodePageByte(c, b) && ByteSetContains(*ClassByteSet, b)))
    return nullptr;
  if (literal->Text.size() == 1 || literal->FindClassNegation() || literal->FindClassOperator()) {
    // A negated class or one with an operator never holds strings: the
    // quoted characters are members one by one.
    return CaseMode ? TPatternChar::CreateCharsCaseless(literal->Text, CaseMode)
                    : TPatternChar::CreateChars(literal->Text);
  }
  ClassStrings.insert(literal->Text);
  return nullptr;
}

TPatternChar* TRegexCompilerFlavored::UnicodePropertyToSet(TRegexTreeToken* Item) {
  if (Item->Aspect == faCategoryInNegatedClassCaseless) return TPatternChar::CreateAll();
  return TRegexCompiler::UnicodePropertyToSet(Item);
}

// ---- shorthand sets ----

TPatternChar* TRegexCompilerFlavored::DigitSet(int A, int B, int C) const {
  if (Has(4, A)) {
    if (Has(4, C)) return CharSetDigitAny();
    if (Has(4, B)) return CharSetDigitExtended();
    return nullptr;
  }
  return Has(4, B) ? CharSetDigitAnyCodePage() : CharSetDigit();
}

TPatternChar* TRegexCompilerFlavored::SpaceSet(int A, int B, int C, int E, int F, int G) const {
  TPatternChar* s;
  if (Has(4, A)) {
    s = CharSetSpaceUnicode()->Clone();
    if (!Has(4, F)) s->Exclude(0x0085);
    if (!Has(4, G)) s->Exclude(0x200B);
    if (!Has(4, B)) {
      s->KeepCodePageChars();
      if (Has(4, F)) s->Include(0x0085);
    }
  } else {
    s = CharSetSpaceAscii()->Clone();
    if (Has(4, F)) s->Include(0x0085);
  }
  if (!Has(4, C)) s->Exclude(0x000B);
  if (!Has(4, E)) s->Exclude(0x000C);
  return s;
}

TPatternChar* TRegexCompilerFlavored::WordSet(int O, int R, int T, int U, int V, int W, int P1, int P2,
                                              int S) const {
  if (!Has(4, O)) return CharSetWord();
  TUnicodeCategorySet mask = Cat(ugcLu) | Cat(ugcLl) | Cat(ugcLt) | Cat(ugcLo) | Cat(ugcNd);
  if (Has(4, T)) mask |= Cat(ugcLm);
  if (Has(4, U)) mask |= UnicodeGroupMark;
  if (Has(4, V)) mask |= Cat(ugcNl);
  if (Has(4, W)) mask |= Cat(ugcNo);
  if (Has(4, P2))
    mask |= UnicodeGroupPunctuation;
  else if (Has(4, P1))
    mask |= Cat(ugcPc);
  if (Has(4, S)) mask |= UnicodeGroupSymbol;
  TPatternChar* s = TPatternChar::CreateCategories(mask);
  if (Has(4, S)) s->Subtract(CharSetSymbolAscii());
  if (Has(4, P2)) s->Subtract(CharSetPunctAscii());
  if (Has(4, P2) || !Has(4, P1)) s->Include(u'_');
  if (!Has(4, R)) s->KeepCodePageChars();
  return s;
}

TPatternChar* TRegexCompilerFlavored::ShorthandToSet(TRegexTreeToken* Item, uint8_t CaseMode) {
  const char16_t c = Item->Char;
  auto maybeComplement = [](TPatternChar* s, bool negated) { return negated ? Complemented(s) : s; };
  switch (Item->Aspect.Index) {
    case 8: {
      TPatternChar* s = DigitSet(10, 9, 11);
      if (!s) return TRegexCompiler::ShorthandToSet(Item, CaseMode);
      return maybeComplement(s, c == u'D');
    }
    case 12:
      return maybeComplement(WordSet(13, 14, 15, 16, 17, 18, 19, 20, 21), c == u'W');
    case 22:
      return maybeComplement(SpaceSet(23, 24, 25, 26, 27, 28), c == u'S');
    case 31:
      return maybeComplement(CharSetHex(), c == u'H');
    case 52:
      return TPatternChar::CreateAll();
    case 109:
    case 113:
    case 110:
    case 114: {
      const bool fromText = Item->Aspect == faPosixCollating || Item->Aspect == faPosixEquivalence;
      if (fromText && Item->Text.empty()) return nullptr;
      const char16_t ch = fromText ? Item->Text[0] : Item->Char;
      return CaseMode ? TPatternChar::CreateCaseless(ch, CaseMode) : TPatternChar::CreateChar(ch);
    }
    case 153:
      return nullptr;
    default:
      return TRegexCompiler::ShorthandToSet(Item, CaseMode);
  }
}

void TRegexCompilerFlavored::CompileClassToken(TRegexTreeToken* Item, bool Negated) {
  const uint8_t index = Item->Aspect.Index;
  switch (index) {
    case 8:
    case 12:
    case 22: {
      const bool upper = Item->Char >= u'A' && Item->Char <= u'Z';
      TPatternChar* s = index == 8    ? DigitSet(10, 9, 11)
                        : index == 12 ? WordSet(13, 14, 15, 16, 17, 18, 19, 20, 21)
                                      : SpaceSet(23, 24, 25, 26, 27, 28);
      const bool both = Has(faUpperShorthandCodePage) && Has(faUpperShorthandInverts);
      if (!s) {
        if (!upper || both) {
          TRegexCompiler::CompileClassToken(Item, Negated);
          return;
        }
        s = TPatternChar::CreateCategories(Cat(ugcNd));
      }
      if (!upper) {
        AddToken(TPatternToken::CreateCharClass(s, Negated));
      } else if (both) {
        AddToken(TPatternToken::CreateCharClass(s, !Negated));
      } else {
        AddToken(TPatternToken::CreateCharClass(Has(faUpperShorthandCodePage) ? s->InvertCodePage() : s->InvertAscii(),
                                                Negated));
      }
      return;
    }
    case 31:
      AddToken(TPatternToken::CreateCharClass(CharSetHex(), (Item->Char == u'H') != Negated));
      return;
    case 52:
      AddToken(TPatternToken::CreateAnyChar());
      return;
    case 54:
    case 153:
      AddToken(TPatternToken::CreateFail());
      return;
    case 109:
    case 113:
    case 110:
    case 114: {
      const bool fromText = index == 109 || index == 113;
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

int TRegexCompilerFlavored::PosixFamily(const TRegexTreeToken* Token) {
  const TRegexAspect a = Token->ReasonAspect == TRegexAspect{} ? Token->Aspect : Token->ReasonAspect;
  if (a == faPosixProperty) return faPosixPropertyCodePage.Index;
  if (a == faPosixIs) return faPosixIsCodePage.Index;
  return faPosixBracketCodePage.Index;
}

// Kept whole: one branch per POSIX class name, each reading the same family bits.
TPatternChar* TRegexCompilerFlavored::PosixNameSet(const std::u16string& AName, TRegexTreeToken* TreeToken,
                                                   bool ClassItem, bool Negated) const {
  const std::u16string name = AsciiLower(AName);
  const int F = PosixFamily(TreeToken);
  auto has = [this](int bit) { return Has(4, bit); };
  auto cp = [](TPatternChar* s, bool keep) {
    if (!keep) {
      s = Own(s);
      s->KeepCodePageChars();
    }
    return s;
  };
  if (name == u"alnum" || name == u"alpha") {
    const bool alnum = name == u"alnum";
    if (!has(F)) return alnum ? CharSetAlnum() : CharSetAlpha();
    TUnicodeCategorySet m = Cat(ugcLu) | Cat(ugcLl) | Cat(ugcLt);
    if (alnum) m |= Cat(ugcNd);
    if (has(94)) m |= Cat(ugcLm);
    if (has(95)) m |= Cat(ugcLo);
    if (has(97)) m |= Cat(ugcNl);
    if (alnum && has(98)) m |= Cat(ugcNo);
    if (has(96)) m |= UnicodeGroupMark;
    return cp(TPatternChar::CreateCategories(m), has(F + 1));
  }
  if (name == u"ascii") return has(79) ? CharSetLatin1() : CharSetAscii();
  if (name == u"blank") {
    if (has(92)) {
      if (has(F + 1)) {
        TPatternChar* s = CharSetSpaceUnicode()->Clone();
        if (!has(90)) s->Exclude(0x200B);
        return s;
      }
      if (!has(F)) return CharSetSpaceAscii();
      return cp(CharSetSpaceUnicode(), false);
    }
    if (has(91) || !has(F)) return CharSetBlank();
    TPatternChar* s = CharSetSpaceHorizontal()->Clone();
    if (has(90)) s->Include(0x200B);
    return cp(s, has(F + 1));
  }
  if (name == u"cntrl") {
    if (has(F + 2)) return has(93) ? TPatternChar::CreateCategories(Cat(ugcCc)) : TPatternChar::CreateRange(0x7F, 0x9F);
    return has(93) ? CharSetControl() : TPatternChar::CreateChar(0x7F);
  }
  if (name == u"digit" || name == u"d") {
    TPatternChar* s = DigitSet(F + 1, 99, 100);
    return s ? s : TPatternChar::CreateCategories(Cat(ugcNd));
  }
  if (name == u"print") {
    TPatternChar* s;
    if (!has(F)) {
      s = CharSetPrint()->Clone();
    } else {
      TUnicodeCategorySet m = 0x3FFF1F;
      if (has(85)) m |= Cat(ugcZs);
      if (has(F + 1) && has(83)) {
        if (has(84)) m |= UnicodeGroupMark;
        if (has(86)) m |= Cat(ugcZl) | Cat(ugcZp);
        s = TPatternChar::CreateCategories(m);
      } else {
        s = TPatternChar::CreateCategories(m);
        s->KeepCodePageChars();
      }
      if (!has(85)) s->Include(0x0020);
    }
    if (has(F + 6)) {
      s = s->Merge(CharSetSpaceAscii());
      if (!has(F + 4)) s->Exclude(0x0009);
    } else if (has(F + 4)) {
      s->Include(0x0009);
    }
    if (has(F + 5)) s->Include(0x0085);
    return s;
  }
  if (name == u"punct") {
    TPatternChar* s;
    if (has(F + 1) && has(80)) {
      if (has(82)) return TPatternChar::CreateCategories(UnicodeGroupPunctuation | UnicodeGroupSymbol);
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation);
      if (has(81)) {
        TPatternChar* sym = TPatternChar::CreateCategories(UnicodeGroupSymbol);
        sym->KeepCodePageChars();
        s = s->Merge(sym);
        delete sym;
      } else if (has(F + 3)) {
        s = s->Merge(CharSetSymbolAscii());
      }
      return s;
    }
    if (!has(F)) return has(F + 3) ? CharSetPunct() : CharSetPunctAscii();
    if (has(81)) {
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation | UnicodeGroupSymbol);
    } else {
      s = TPatternChar::CreateCategories(UnicodeGroupPunctuation);
      if (has(F + 3)) s = s->Merge(CharSetSymbolAscii());
    }
    s->KeepCodePageChars();
    return s;
  }
  if (name == u"space" || name == u"s") return SpaceSet(F, F + 1, 87, 88, 89, 90);
  if (name == u"word" || name == u"w") return WordSet(F, F + 1, 101, 102, 103, 104, 105, 106, 107);
  const TRegexTreeFlavored* tree = FlavoredTree();
  const TRegexFlavor f = FlavorForChoice(tree->Flavor, tree->FlavoredOptions().FlavorChoice);
  const TRegexAspect a = TreeToken->ReasonAspect == TRegexAspect{} ? TreeToken->Aspect : TreeToken->ReasonAspect;
  if (PosixCaseClassIgnoresCase(f, name, ClassItem, Negated, a.Index) && Tree->CaseInsensitiveAt(TreeToken) != 0) {
    if (has(108)) return PosixNameSet(u"alnum", TreeToken, ClassItem, Negated);
    return TPatternChar::CreateCategories(UnicodeGroupCasedLetter);
  }
  // The remaining names, Unicode or ASCII by the family.
  const bool unicode = has(F + 1);
  if (name == u"upper") return unicode ? TPatternChar::CreateCategories(Cat(ugcLu)) : CharSetUpper();
  if (name == u"lower") return unicode ? TPatternChar::CreateCategories(Cat(ugcLl)) : CharSetLower();
  if (name == u"graph") return unicode ? TPatternChar::CreateCategories(0x3FFFFF) : CharSetGraph();
  return CharSetHex();
}

namespace {

// A POSIX bracket item negated by its own caret ([:^alpha:]): the parser
// marks it with Char '^' (a POSIX class item has no character of its own).
// The POSIX bracket items and the variants of their names.
constexpr TAspectSet4 kPosixBracketItems = TAspectSet4::Range(37, 54);

bool IsNegatedPosixItem(const TRegexTreeToken* t) {
  const TRegexAspect a = t->ReasonAspect == TRegexAspect{} ? t->Aspect : t->ReasonAspect;
  return t->Char == u'^' && AspectIn(a, kPosixBracketItems);
}

}  // namespace

void TRegexCompilerFlavored::CompileNamedClass(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) {
  if (IsNegatedPosixItem(TreeToken)) Negated = !Negated;
  AddToken(TPatternToken::CreateCharClass(PosixNameSet(Name, TreeToken, TreeToken->IsInCharClass(), Negated), Negated));
}

TPatternChar* TRegexCompilerFlavored::NamedClassSet(const std::u16string& Name, bool Negated,
                                                    TRegexTreeToken* TreeToken) {
  if (IsNegatedPosixItem(TreeToken)) Negated = !Negated;
  TPatternChar* s = PosixNameSet(Name, TreeToken, true, Negated);
  return Negated ? s->Invert() : s;
}

}  // namespace vtq
