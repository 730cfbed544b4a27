// Compiling character classes: the one-item shortcut, the accumulation of a
// class's members into a character set (and, for 8-bit regex text, a byte
// set), ranges, case folding, nested classes with subtraction and
// intersection, shorthands and named classes with their ASCII and Unicode
// meanings.
#include "buffer/edit_data.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_compiler.h"
#include "regex/regex_feature_sets.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Escapes whose value is a byte of the subject's code page.
constexpr TAspectSet2 kByteEscapes{48, 54, 60, 66};
// Nested classes that are operands of the enclosing class.
constexpr TAspectSet4 kOperandClasses = TAspectSet4{0, 132, 135, 141} + TAspectSet4::Range(148, 150);
// Kind-4 items that a one-item class does not compile on their own.
constexpr TAspectSet4 kNoSingleItem = TAspectSet4{0, 53, 54, 132, 134, 135, 137, 144} +
                                      TAspectSet4::Range(139, 141) + TAspectSet4::Range(146, 150);
// Kind-4 items that add nothing to a class.
constexpr TAspectSet4 kEmptyItems{53, 54, 134, 137, 139, 144, 146, 147};
// The negated forms of the Unicode property tokens.
constexpr TAspectSet7 kNegatedProperties{2, 4, 5};

bool ByteSetHasBits(const TPatternByteSet& s) {
  for (uint8_t b : s)
    if (b) return true;
  return false;
}

void FreeUnlessShared(TPatternChar*& s) {
  if (s && !s->Shared) delete s;
  s = nullptr;
}

// One named class: its ASCII set, and its Unicode meaning as categories
// (0 when the Unicode meaning is a set, given by UnicodeSet).
struct NamedClass {
  const char16_t* Name;
  TPatternChar* (*AsciiSet)();
  TUnicodeCategorySet Categories;
  TPatternChar* (*UnicodeSet)();
};

const NamedClass kNamedClasses[] = {
    {u"alnum", CharSetAlnum, 0x31F, nullptr},        {u"alpha", CharSetAlpha, 0x21F, nullptr},
    {u"ascii", CharSetAscii, 0, CharSetAscii},        {u"blank", CharSetBlank, 0, nullptr},
    {u"cntrl", CharSetControl, 0x2000000, nullptr},  {u"digit", CharSetDigit, 256, nullptr},
    {u"d", CharSetDigit, 256, nullptr},               {u"graph", CharSetGraph, 0x3FFFFF, nullptr},
    {u"lower", CharSetLower, 2, nullptr},             {u"print", CharSetPrint, 0x1FFFFFF, nullptr},
    {u"punct", CharSetPunct, 0x3F800, nullptr},       {u"space", CharSetSpaceAscii, 0, CharSetSpaceUnicode},
    {u"s", CharSetSpaceAscii, 0, CharSetSpaceUnicode}, {u"upper", CharSetUpper, 1, nullptr},
    {u"word", CharSetWord, 0xB1F, nullptr},           {u"w", CharSetWord, 0xB1F, nullptr},
};

// Any other name stands for the hexadecimal digits in both meanings.
const NamedClass kOtherName{u"", CharSetHex, 0, CharSetHex};

const NamedClass& FindNamedClass(const std::u16string& name) {
  for (const NamedClass& c : kNamedClasses)
    if (name == c.Name) return c;
  return kOtherName;
}

// Whether a named class takes its Unicode meaning: a POSIX class written in
// property syntax.
bool UnicodeMeaning(const TRegexTreeToken* t) {
  const TRegexAspect a = t->ReasonAspect == TRegexAspect{} ? t->Aspect : t->ReasonAspect;
  return a == faPosixProperty || a == faPosixIs;
}

// The blank class in its Unicode meaning: the horizontal space set with
// U+200B (category Zs and TAB).
TPatternChar* UnicodeBlank() {
  TPatternChar* s = CharSetSpaceHorizontal()->Clone();
  s->Include(0x200B);
  return s;
}

}  // namespace

// ---- named classes ----

void TRegexCompiler::CompileNamedClass(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) {
  const NamedClass& c = FindNamedClass(Name);
  if (!UnicodeMeaning(TreeToken)) {
    AddToken(TPatternToken::CreateCharClass(c.AsciiSet(), Negated));
  } else if (c.Categories) {
    AddToken(TPatternToken::CreateCategory(Negated ? UnicodeGroupAll & ~c.Categories : c.Categories));
  } else if (c.UnicodeSet) {
    AddToken(TPatternToken::CreateCharClass(c.UnicodeSet(), Negated));
  } else {
    AddToken(TPatternToken::CreateCharClass(UnicodeBlank(), Negated));
  }
}

TPatternChar* TRegexCompiler::NamedClassSet(const std::u16string& Name, bool Negated, TRegexTreeToken* TreeToken) {
  const NamedClass& c = FindNamedClass(Name);
  if (!UnicodeMeaning(TreeToken)) return Negated ? c.AsciiSet()->Complement() : c.AsciiSet();
  if (c.Categories)
    return TPatternChar::CreateCategories(Negated ? UnicodeGroupAll & ~c.Categories : c.Categories);
  if (c.UnicodeSet) return Negated ? c.UnicodeSet()->Complement() : c.UnicodeSet();
  TPatternChar* blank = UnicodeBlank();
  if (!Negated) return blank;
  TPatternChar* s = blank->Complement();
  delete blank;
  return s;
}

// ---- shorthands and properties ----

void TRegexCompiler::CompileClassToken(TRegexTreeToken* Item, bool Negated) {
  switch (Item->Aspect.Index) {
    case 6:
      AddToken(TPatternToken::CreateChar(0x0008, 0, Negated));
      break;
    case 7:
      AddToken(TPatternToken::CreateChar(u'E', Tree->CaseInsensitiveAt(Item), Negated));
      break;
    case 8:
      AddToken(TPatternToken::CreateCategory((Item->Char == u'D') != Negated ? 0x3FFFFEFF : 256));
      break;
    case 12:
      AddToken(TPatternToken::CreateCategory((Item->Char == u'W') != Negated ? 0x3FFFF4E0 : 0xB1F));
      break;
    case 22:
      AddToken(TPatternToken::CreateCharClass(CharSetSpaceUnicode(), (Item->Char == u'S') != Negated));
      break;
    case 29:
      AddToken(TPatternToken::CreateCharClass(CharSetLineBreakUnicode(), (Item->Char == u'V') != Negated));
      break;
    case 30:
      AddToken(TPatternToken::CreateCharClass(CharSetSpaceHorizontal(), (Item->Char == u'H') != Negated));
      break;
    case 32: {
      const bool name = Item->Char == u'c' || Item->Char == u'C';
      const bool negated = Item->Char == u'C' || Item->Char == u'I' || (!name && Item->Char != u'i');
      AddToken(TPatternToken::CreateCharClass(name ? CharSetXmlName() : CharSetXmlNameStart(), negated != Negated));
      break;
    }
    default:
      CompileNamedClass(Item->Text, Negated, Item);
      break;
  }
}

namespace {

// The shared set of the categories (the class's operations copy a shared set
// before they change it), or a new one once the shared sets are used up.
TPatternChar* ShorthandCategorySet(uint32_t Mask) {
  if (const TPatternChar* shared = TPatternChar::SharedCategories(Mask)) return const_cast<TPatternChar*>(shared);
  return TPatternChar::CreateCategories(Mask);
}

}  // namespace

TPatternChar* TRegexCompiler::ShorthandToSet(TRegexTreeToken* Item, uint8_t) {
  const char16_t c = Item->Char;
  auto maybeComplement = [](TPatternChar* s, bool negated) { return negated ? s->Complement() : s; };
  switch (Item->Aspect.Index) {
    case 6:
      return TPatternChar::CreateChar(0x0008);
    case 7:
      return TPatternChar::CreateChar(u'E');
    case 8:
      return ShorthandCategorySet(c == u'D' ? 0x3FFFFEFF : 256);
    case 12:
      return ShorthandCategorySet(c == u'W' ? 0x3FFFF4E0 : 0xB1F);
    case 22:
      return maybeComplement(CharSetSpaceUnicode(), c == u'S');
    case 29:
      return maybeComplement(CharSetLineBreakUnicode(), c == u'V');
    case 30:
      return maybeComplement(CharSetSpaceHorizontal(), c == u'H');
    case 32:
      if (c == u'c') return CharSetXmlName();
      if (c == u'C') return CharSetXmlName()->Complement();
      if (c == u'i') return CharSetXmlNameStart();
      return CharSetXmlNameStart()->Complement();
    default:
      return NamedClassSet(Item->Text, false, Item);
  }
}

TPatternChar* TRegexCompiler::UnicodePropertyToSet(TRegexTreeToken* Item) {
  const bool negated = AspectIn(Item->Aspect, kNegatedProperties);
  if (Item->Categories == UnicodeGroupAll) return negated ? nullptr : TPatternChar::CreateAll();
  if (Item->Categories != 0) {
    // (Shared as the shorthands' sets are: built once per mask.)
    const TUnicodeCategorySet m = Item->UnicodeCategories(*Tree, negated);
    return ShorthandCategorySet(negated ? UnicodeGroupAll & ~m : m);
  }
  if (Item->Script != 0) return TPatternChar::CreateScript(Item->Script, negated);
  if (Item->Block != 0) return TPatternChar::CreateBlock(Item->Block, negated);
  return NamedClassSet(Item->Text, negated, Item);
}

TPatternChar* TRegexCompiler::CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) {
  const TRegexAspect a = Item->Aspect;
  // \Q and \E add nothing to a class.
  if (a == faQuoteEnd || a == faQuoteStart) return nullptr;
  if (AspectIn(a, kByteEscapes) && ClassByteSet) {
    IncludeByte(uint8_t(Item->Char & 0xFF), CaseMode != 0);
    return nullptr;
  }
  return CaseMode ? TPatternChar::CreateCaseless(Item->Char, CaseMode) : TPatternChar::CreateChar(Item->Char);
}

// ---- accumulation ----

void TRegexCompiler::EnsureClassByteSet() {
  if (!ClassByteSet) ClassByteSet = std::make_unique<TPatternByteSet>();
}

void TRegexCompiler::IncludeByte(uint8_t Value, bool Fold) {
  EnsureClassByteSet();
  ByteSetInclude(*ClassByteSet, Value);
  if (Fold && Value >= 'a' && Value <= 'z') ByteSetInclude(*ClassByteSet, uint8_t(Value - 32));
  if (Fold && Value >= 'A' && Value <= 'Z') ByteSetInclude(*ClassByteSet, uint8_t(Value + 32));
}

bool TRegexCompiler::ClassHasByteItems(TRegexTreeToken* FirstItem) const {
  const bool bytes = IsByteSource();
  return TRegexTree::AnyToken(FirstItem, [&](const TRegexTreeToken* t) {
    return (t->TokenType == rttClassLiteral && bytes) || (AspectIn(t->Aspect, kByteEscapes) && t->Char >= 0x80);
  });
}

void TRegexCompiler::InvertCharSet(TRegexTreeToken*) {
  if (!ClassSet && !ClassByteSet) {
    ClassSet = TPatternChar::CreateAll();
    return;
  }
  if (ClassSet) ClassSet = ClassSet->Invert();
  if (ClassByteSet)
    for (uint8_t& b : *ClassByteSet) b = uint8_t(~b);
}

void TRegexCompiler::NegatedClassHook(TRegexTreeToken*) {}

void TRegexCompiler::TakeCharSet(TRegexTreeToken* Token, bool& Negated, TPatternChar*& Set,
                                 std::unique_ptr<TPatternByteSet>& ByteSet) {
  if (Negated) {
    InvertCharSet(Token);
    Negated = false;
  }
  Set = ClassSet;
  ClassSet = nullptr;
  if (ClassByteSet) {
    ByteSet = std::move(ClassByteSet);
    ClassByteSet = std::make_unique<TPatternByteSet>();
  } else {
    ByteSet.reset();
  }
}

void TRegexCompiler::MergeCharSet(TRegexTreeToken* Token, TPatternChar*& Set,
                                  std::unique_ptr<TPatternByteSet>& ByteSet, uint8_t) {
  if (Token->Aspect != faClassSubtraction) InvertCharSet(Token);
  const EncodingId encoding = DefaultSingleByteEncoding();
  if (ClassSet) {
    if (Set) {
      if (Set->Shared) Set = Set->Clone();
      Set->Subtract(ClassSet);
    }
    if (ByteSet) ClassSet->RemoveFromByteSet(*ByteSet, encoding);
    FreeUnlessShared(ClassSet);
  }
  ClassSet = Set;
  Set = nullptr;
  if (ClassByteSet) {
    if (ClassSet) {
      if (ClassSet->Shared) ClassSet = ClassSet->Clone();
      ClassSet->ExcludeBytes(*ClassByteSet, encoding);
    }
    if (ByteSet) {
      for (size_t i = 0; i < ByteSet->size(); ++i) (*ByteSet)[i] &= uint8_t(~(*ClassByteSet)[i]);
      ClassByteSet = std::move(ByteSet);
    } else {
      ClassByteSet.reset();
    }
  } else {
    ClassByteSet = std::move(ByteSet);
  }
  ByteSet.reset();
}

// ---- classes ----

bool TRegexCompiler::AllowsSingleCharClass(TRegexTreeToken*) const { return true; }

// Kept whole: one walk over the class's items, which adds each to the set being
// built and applies the class operations in the order they stand.
void TRegexCompiler::CompileCharClass(TRegexTreeToken* ClassToken) {
  const uint8_t mode = Tree->CaseInsensitiveAt(ClassToken);
  TRegexTreeToken* item = ClassToken->FirstChild.get();
  while (item && item->IsCommentOrWhitespace()) item = item->Next.get();
  bool negated = false;
  if (item && item->TokenType == rttClassItem && item->Aspect == faClassNegation) {
    negated = true;
    item = item->Next.get();
  }
  const bool nested = ClassToken->Parent && ClassToken->Parent->TokenType == rttClassItem;
  const bool bytes = IsByteSource();

  // A class of one item compiles as that item.
  if (item && !item->Next && !nested && AllowsSingleCharClass(ClassToken)) {
    const TRegexAspect a = item->Aspect;
    if (item->TokenType == rttClassLiteral) {
      PosKVEdit p = Source->PosAt(item->StartPos);
      const char16_t value = bytes ? char16_t(Source->NextByte(p)) : Source->NextChar(p);
      if (p.Offset == item->EndPos && value != 0) {
        AddToken(bytes ? TPatternToken::CreateByte(uint8_t(value), mode != 0, negated)
                       : TPatternToken::CreateChar(value, mode, negated));
        return;
      }
    } else if (item->TokenType == rttWhitespace) {
      // nothing of its own: the class is empty
    } else if (a.Kind == rakCodePoints) {
      AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateChar(0), negated));
      return;
    } else if (a.Kind == rakCharacters) {
      // \Q and \E make no token: the class is empty
      if (a != faQuoteEnd && a != faQuoteStart) {
        CompileCharacter(item);
        if (negated) LastToken->Negated = !LastToken->Negated;
        return;
      }
    } else if (a.Kind == rakClasses) {
      if (!AspectIn(a, kNoSingleItem)) {
        CompileClassToken(item, negated);
        return;
      }
    } else if (a.Kind == rakUnicode) {
      CompileUnicode(item, negated);
      return;
    } else {
      // Not a class item at all.
      AddToken(negated ? TPatternToken::CreateEmpty() : TPatternToken::CreateFail());
      return;
    }
  }

  if (ClassHasByteItems(item)) EnsureClassByteSet();
  // Without case folding, bytes and class operations, the ranges and
  // literals of the class go straight into one set whose map is made once
  // over all of their bounds, instead of a set each that is then merged into
  // the class's set. (Every step is a union, so the members and bounds come
  // out as the merges would leave them.)
  uint32_t directLow = 0xFFFF, directHigh = 0;
  bool direct = mode == 0 && !nested && !ClassByteSet && !ClassSet;
  for (TRegexTreeToken* it = item; it && direct; it = it->Next.get()) {
    TRegexTreeToken* rangeEnd = nullptr;
    if (it->IsRangeStart(rangeEnd) && rangeEnd) {
      directLow = std::min<uint32_t>(directLow, std::min(it->Char, rangeEnd->Char));
      directHigh = std::max<uint32_t>(directHigh, std::max(it->Char, rangeEnd->Char));
      it = rangeEnd;
    } else if (it->TokenType == rttClassLiteral) {
      for (char16_t c : it->Text) {
        directLow = std::min<uint32_t>(directLow, c);
        directHigh = std::max<uint32_t>(directHigh, c);
      }
    } else if ((it->TokenType == rttClassItem && AspectIn(it->Aspect, kOperandClasses)) ||
               it->Aspect == faClassIntersectionOperator) {
      direct = false;
    }
  }
  direct = direct && directLow <= directHigh;
  // The class's set when these may go into it in place (made on first use).
  auto directSet = [&]() -> TPatternChar* {
    if (!direct) return nullptr;
    if (!ClassSet) ClassSet = TPatternChar::CreateCovering(char16_t(directLow), char16_t(directHigh));
    return ClassSet->Shared ? nullptr : ClassSet;
  };
  TRegexTreeToken* pendingOperator = nullptr;
  TPatternChar* pendingSet = nullptr;
  std::unique_ptr<TPatternByteSet> pendingBytes;
  for (TRegexTreeToken* it = item; it; it = it->Next.get()) {
    TPatternChar* s = nullptr;
    TRegexTreeToken* rangeEnd = nullptr;
    if (it->IsRangeStart(rangeEnd) && rangeEnd) {
      char16_t lo = it->Char, hi = rangeEnd->Char;
      if (lo > hi) std::swap(lo, hi);
      if (ClassByteSet && hi <= 255) {
        for (unsigned v = lo; v <= hi; ++v) IncludeByte(uint8_t(v), mode != 0);
      } else if (TPatternChar* set = directSet()) {
        set->IncludeRange(lo, hi);
      } else {
        s = TPatternChar::CreateRange(lo, hi);
        if (mode) s = s->AddOtherCase(mode, 0);
      }
      it = rangeEnd;
    } else if (it->TokenType == rttClassLiteral) {
      if (ClassByteSet && bytes) {
        PosKVEdit p = Source->PosAt(it->StartPos);
        while (p.Offset < it->EndPos && p.Offset < Source->Size) IncludeByte(Source->NextByte(p), mode != 0);
      } else if (TPatternChar* set = !it->Text.empty() ? directSet() : nullptr) {
        for (char16_t c : it->Text) set->Include(c);
      } else {
        s = mode ? TPatternChar::CreateCharsCaseless(it->Text, mode) : TPatternChar::CreateChars(it->Text);
      }
    } else if (it->TokenType == rttWhitespace) {
    } else if (it->TokenType == rttClassItem && AspectIn(it->Aspect, kOperandClasses)) {
      TRegexTreeToken* operand = it;
      while (operand->Next && operand->Next->Aspect == faIntersectionContinues) operand = operand->Next.get();
      TPatternChar* left = nullptr;
      std::unique_ptr<TPatternByteSet> leftBytes;
      TakeCharSet(operand, negated, left, leftBytes);
      CompileCharClass(operand);
      MergeCharSet(operand, left, leftBytes, mode);
      it = operand;
      continue;
    } else if (it->Aspect == faClassIntersectionOperator) {
      if (pendingOperator) MergeCharSet(pendingOperator, pendingSet, pendingBytes, mode);
      pendingOperator = it;
      TakeCharSet(it, negated, pendingSet, pendingBytes);
      continue;
    } else {
      switch (it->Aspect.Kind) {
        case rakCodePoints:
          s = TPatternChar::CreateChar(0);
          break;
        case rakCharacters:
          s = CharToSet(it, mode);
          break;
        case rakClasses:
          if (it->Aspect == faIntersectionAtStartIgnored) negated = false;
          if (!AspectIn(it->Aspect, kEmptyItems)) s = ShorthandToSet(it, mode);
          break;
        case rakUnicode:
          s = UnicodePropertyToSet(it);
          break;
        default:
          break;
      }
    }
    if (s) {
      if (!ClassSet) {
        ClassSet = s;
      } else {
        ClassSet = ClassSet->Merge(s);
        if (!s->Shared) delete s;
      }
    }
  }
  if (pendingOperator) MergeCharSet(pendingOperator, pendingSet, pendingBytes, mode);
  FreeUnlessShared(pendingSet);

  if (nested) {
    if (negated) InvertCharSet(ClassToken);
    return;
  }
  if (negated) NegatedClassHook(ClassToken);
  const bool members = (ClassSet && !ClassSet->IsEmpty()) || (ClassByteSet && ByteSetHasBits(*ClassByteSet));
  TPatternToken* token;
  if (members) {
    token = ClassByteSet ? TPatternToken::CreateByteClass(*ClassByteSet, ClassSet, negated)
                         : TPatternToken::CreateCharClass(ClassSet, negated);
    ClassSet = nullptr;
    ClassByteSet.reset();
  } else {
    token = negated ? TPatternToken::CreateAnyChar() : TPatternToken::CreateFail();
    ClearClassSets();
  }
  AppendToken(token);
}

}  // namespace vtq
