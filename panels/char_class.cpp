/*
 * Turns a character class of a parsed regex into editable parts and writes such parts out as a
 * class again. LoadCharClass resets the parts and walks the class's items with TClassReader, which
 * sorts them into fields and borrows the writer as scratch space for Unicode properties.
 * WriteCharClass goes the other way and sends the parts to the writer in a fixed order, with three
 * flags for literal characters still to be written. DropUnwritableParts serves between the two,
 * emptying the fields that CharClassAbilities finds the flavor unable to write.
 */
#include "panels/char_class.h"

#include "buffer/edit_data.h"
#include "convert/regex_generator.h"
#include "panels/char_maps.h"
#include "pattern/regex_purposes.h"
#include "regex/regex_feature_sets.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

// Escaped characters that stand for themselves, from "\." to an unknown
// letter escape.
constexpr TAspectSet2 kEscapedMetachars = AspectsFromTo<TAspectSet2>(faEscapedMetaChar, faUnknownLetterEscape);
constexpr TAspectSet2 kByteEscapes = AspectsOf<TAspectSet2>({faHexOneDigit, faHexTwoDigits});
// Tab, CR and LF escapes, plain or in string syntax.
constexpr TAspectSet2 kTabs = AspectsOf<TAspectSet2>({faTabEscape, faStringTabEscape});
constexpr TAspectSet2 kCarriageReturns = AspectsOf<TAspectSet2>({faCarriageReturnEscape, faStringCarriageReturnEscape});
constexpr TAspectSet2 kLineFeeds = AspectsOf<TAspectSet2>({faLineFeedEscape, faStringLineFeedEscape});
// The hyphen of a range, in order or reversed.
constexpr TAspectSet4 kRangeHyphens = AspectsOf<TAspectSet4>({faClassRange, faReversedRange});
// Unicode properties in every syntax ("\pL" to "\P{^L}").
constexpr TAspectSet7 kPropertyItems = AspectsFromTo<TAspectSet7>(faPropertyOneLetter, faNegatedCaretNegation);

// A null token has no aspect, so the answer is false and callers need no check of their own.
bool Is(const TRegexTreeToken* T, TRegexAspect A) { return T && T->Aspect == A; }

// Cuts characters up to U+0020 from both ends, so tabs and other control characters go along with
// spaces. Text made of nothing else lets a reach b and gives an empty string.
std::u16string Trimmed(const std::u16string& S) {
  size_t a = 0, b = S.size();
  while (a < b && S[a] <= u' ') ++a;
  while (b > a && S[b - 1] <= u' ') --b;
  return S.substr(a, b - a);
}

// Keeps codes apart by one space: "41" and then "42" give "41 42", with no space before the first.
void AppendSpaced(std::u16string& List, const std::u16string& Item) {
  if (!List.empty()) List += u' ';
  List += Item;
}

// The name a property item stands for: its braces, an "Is" and case dropped.
std::u16string PropertyName(const std::u16string& Text) {
  // For "\p{IsGreek}" the steps give "IsGreek}", "IsGreek", "Greek" and at last "greek". The
  // length test leaves a name of just "Is" its letters.
  std::u16string name = Text;
  const size_t open = name.find(u'{');
  if (open != std::u16string::npos) name = name.substr(open + 1);
  if (!name.empty() && name.back() == u'}') name.pop_back();
  if (name.size() > 2 && name[0] == u'I' && name[1] == u's') name = name.substr(2);
  for (char16_t& c : name)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return name;
}

// Reads one class item into the parts; returns the item the walk goes on
// after (nullptr: it stops).
class TClassReader {
 public:
  // The reader keeps references, so the token, writer, data and parts must outlive it.
  TClassReader(const TRegexTreeToken& Class, TRegexGenerator& Writer, TKVEditorData& Data, TCharClassParts& Parts)
      : class_(Class), w_(Writer), data_(Data), p_(Parts) {}

  TRegexTreeToken* Operator = nullptr;

  void Run() {
    // The items of an intersection with plain items follow the operator as siblings, so the walk
    // starts at Next there; otherwise they are children of the token.
    TRegexTreeToken* item = class_.Aspect == faClassIntersectionOperator ? class_.Next.get() : class_.FirstChild.get();
    if (item && item->IsCommentOrWhitespace()) item = item->NextSignificant();
    while (item) {
      // Read may use up more than one item: for a range it returns the upper end, and the walk
      // goes on behind that.
      const TRegexTreeToken* last = Read(item);
      if (!last) break;
      item = last->NextSignificant();
    }
  }

 private:
  std::u16string TextOf(const TRegexTreeToken* T) { return data_.GetText(T->StartPos, T->EndPos); }
  // Takes what the writer has just produced and empties the writer, so that the next property does
  // not carry this one along.
  std::u16string Written() {
    std::u16string text = w_.Output ? w_.Output->GetAllText() : std::u16string();
    w_.Clear();
    return text;
  }

  // Kept whole: one rule per kind of item, tried in order.
  const TRegexTreeToken* Read(TRegexTreeToken* T) {
    const TRegexAspect a = T->Aspect;
    if (Is(T, faClassNegation)) {
      p_.Negated = true;
      return T;
    }
    // Ranges are tested before single items, or the "a" of "a-z" would land in Chars. The hyphen
    // must be a range operator, not a literal, and have an item after it.
    TRegexTreeToken* hyphen = T->NextSignificant();
    if (hyphen && hyphen->TokenType != rttClassLiteral && AspectIn(hyphen->Aspect, kRangeHyphens) &&
        hyphen->NextSignificant()) {
      TRegexTreeToken* to = hyphen->NextSignificant();
      if (ranges_ < 4) {
        std::u16string from_text = TextOf(T), to_text = TextOf(to);
        // A reversed range is stored in ascending order: "z-a" fills RangeFrom with "a" and
        // RangeTo with "z".
        if (Is(hyphen, faReversedRange)) std::swap(from_text, to_text);
        p_.RangeFrom[static_cast<size_t>(ranges_)] = from_text;
        p_.RangeTo[static_cast<size_t>(ranges_)] = to_text;
      } else {
        // The parts have room for four ranges; from the fifth on, the source text goes to Other,
        // hyphen included.
        p_.Other += data_.GetText(T->StartPos, to->EndPos);
      }
      ++ranges_;
      return to;
    }
    if (T->TokenType == rttClassLiteral) {
      p_.Chars += TextOf(T);
    } else if (AspectIn(a, kEscapedMetachars)) {
      p_.Chars += T->Char;
    } else if (AspectIn(a, RegexUnicodeEscapes)) {
      AppendSpaced(p_.Unicode, HexText(T->Char, 4));
    } else if (AspectIn(a, kByteEscapes)) {
      AppendSpaced(p_.ASCII, HexText(T->Char, 2));
    } else if (T->Categories != 0) {
      // The property is written anew instead of copied, so the field holds the writer's spelling,
      // not that of the source. Scripts and blocks work the same way.
      if (w_.CanWriteUnicodeCategories(T->Categories)) {
        w_.WriteUnicodeCategories(T->Categories, AspectIn(a, RegexNegatedProperties), true, false);
        p_.UnicodeCategory += Written();
      }
    } else if (T->Script != 0) {
      if (w_.CanWriteUnicodeScript()) {
        w_.WriteUnicodeScript(T->Script, AspectIn(a, RegexNegatedProperties));
        p_.UnicodeScript += Written();
      }
    } else if (T->Block != 0) {
      if (w_.CanWriteUnicodeBlockName(T->Block)) {
        w_.WriteUnicodeBlock(T->Block, AspectIn(a, RegexNegatedProperties));
        p_.UnicodeBlock += Written();
      }
    } else if (AspectIn(a, kPropertyItems) &&
               w_.CanWritePosixClass(PropertyName(TextOf(T)), AspectIn(a, RegexNegatedProperties), true, false)) {
      // Reached only by properties without a category, script or block value. One that the writer
      // cannot write as a POSIX class goes on to the tests below.
      p_.POSIX += TextOf(T);
    } else if (AspectIn(a, RegexPosixClassForms)) {
      p_.POSIX += TextOf(T);
    } else if (Is(T, faWordShorthand) && T->Char == u'w') {
      // The flag stands for "\w" alone; a word shorthand with another Char falls through to Other
      // as text. The digit and space shorthands follow the same rule.
      p_.Word = true;
    } else if (Is(T, faDigitShorthand) && T->Char == u'd') {
      p_.Digit = true;
    } else if (Is(T, faSpaceShorthand) && T->Char == u's') {
      p_.Whitespace = true;
    } else if (AspectIn(a, kTabs)) {
      p_.Tab = true;
    } else if (AspectIn(a, kCarriageReturns)) {
      p_.CR = true;
    } else if (AspectIn(a, kLineFeeds)) {
      p_.LF = true;
    } else if (AspectIn(a, RegexClassOperations)) {
      // The walk ends here even if the writer has no class operators; the operand is then dropped
      // and does not end up in Other.
      ReadOperator(T);
      return nullptr;
    } else if (!T->IsError()) {
      p_.Other += TextOf(T);
    }
    return T;
  }

  // The operand after the operator ("&&" or "-" skipped), or the plain
  // items after an intersection up to the class's end.
  void ReadOperator(TRegexTreeToken* T) {
    if (!w_.CanWriteCharClassOperator()) return;
    Operator = T;
    p_.Intersect = !Is(T, faClassSubtraction);
    p_.Subtract = !p_.Intersect;
    if (Is(T, faClassIntersectionOperator)) {
      p_.Operand = data_.GetText(T->EndPos, class_.EndPos - class_.CloseLength);
    } else {
      // Offsets count bytes, so the operator's length is scaled by the unit size: with two-byte
      // units "&&" skips 4 and "-" skips 2.
      const int32_t skip = (Is(T, faClassIntersection) ? 2 : 1) * data_.MinUnitBytes();
      p_.Operand = data_.GetText(T->StartPos + skip, T->EndPos);
    }
  }

  const TRegexTreeToken& class_;
  TRegexGenerator& w_;
  TKVEditorData& data_;
  TCharClassParts& p_;
  int ranges_ = 0;
};

// A range of the dialog: nothing without both ends; two single characters
// as a range (in order, one character when equal); longer ends as typed.
void WriteRange(TRegexGenerator& W, const std::u16string& From, const std::u16string& To) {
  if (From.empty() || To.empty()) return;
  if (From.size() == 1 && To.size() == 1) return W.WriteCharRange(From[0], To[0]);
  // The ends are treated one by one, so they may be mixed: for "a" and "\x7A" the first goes
  // through WriteChar and the second is appended as typed.
  auto end = [&W](const std::u16string& Text) {
    if (Text.size() == 1)
      W.WriteChar(Text[0], true);
    else
      W.Output->AppendString(Text);
  };
  end(From);
  W.WriteCharClassHyphen();
  end(To);
}

}  // namespace

void TCharClassParts::Clear() {
  Chars.clear();
  ASCII.clear();
  Unicode.clear();
  UnicodeCategory.clear();
  UnicodeScript.clear();
  UnicodeBlock.clear();
  for (size_t i = 0; i < RangeFrom.size(); ++i) RangeFrom[i].clear(), RangeTo[i].clear();
  Other.clear();
  Operand.clear();
  Word = Digit = Whitespace = Tab = CR = LF = false;
}

TCharClassAbilities CharClassAbilities(const TRegexGenerator& W) {
  TCharClassAbilities a;
  a.UnicodeCategory = W.CanWriteUnicodeCategories(0);
  a.UnicodeScript = W.CanWriteUnicodeScript();
  a.UnicodeBlock = W.CanWriteUnicodeBlock();
  a.POSIX = W.CanWritePosixClassName(false, true, false);
  a.Word = W.CanWriteWordClass(false, true);
  a.Digit = W.CanWriteDigitClass(false, true);
  a.Whitespace = W.CanWriteWhitespaceClass(false, true);
  a.Operator = W.CanWriteCharClassOperator();
  return a;
}

void DropUnwritableParts(TCharClassParts& P, const TCharClassAbilities& A) {
  if (!A.UnicodeCategory) P.UnicodeCategory.clear();
  if (!A.UnicodeScript) P.UnicodeScript.clear();
  if (!A.UnicodeBlock) P.UnicodeBlock.clear();
  if (!A.POSIX) P.POSIX.clear();
  if (!A.Word) P.Word = false;
  if (!A.Digit) P.Digit = false;
  if (!A.Whitespace) P.Whitespace = false;
  // The Subtract or Intersect choice may stay set, because WriteCharClass writes no operator when
  // the operand is empty.
  if (!A.Operator) P.Operand.clear();
}

bool IsCharClassOperator(const TRegexTreeToken* T) { return T && AspectIn(T->Aspect, RegexClassOperations); }

void LoadCharClass(const TRegexTreeToken& ClassToken, TRegexGenerator& Writer, TKVEditorData& RegexData,
                   TCharClassParts& Parts, TRegexTreeToken*& Operator) {
  // A new object is assigned because Clear would keep the old POSIX text, negation and operator
  // choice.
  Parts = TCharClassParts();
  // Output left from earlier would otherwise be taken as part of the first property read.
  Writer.Clear();
  TClassReader reader(ClassToken, Writer, RegexData, Parts);
  reader.Run();
  Operator = reader.Operator;
}

// Kept whole: the class is written in one pass, part by part, in the order
// its members go into the class.
void WriteCharClass(const TCharClassParts& P, TRegexGenerator& W, const TRegexTreeToken* ClassToken,
                    bool KeepOperator) {
  bool caret = false, backslash = false, hyphen = false;
  // 1. The opening and the literal characters.
  if (KeepOperator && IsCharClassOperator(ClassToken)) {
    // Subtraction is 1 and intersection 0, the same coding that step 7 derives from P.Subtract.
    const uint8_t op = Is(ClassToken, faClassSubtraction) ? 1 : 0;
    if (!P.Chars.empty())
      W.WriteNestedCharClassChars(op, P.Negated, P.Chars, caret, backslash, hyphen, 0);
    else
      W.WriteNestedCharClassStart(op, P.Negated);
  } else if (!P.Chars.empty()) {
    W.WriteCharClassCharsAt(P.Negated, P.Chars, caret, backslash, hyphen, 0);
  } else {
    W.WriteCharClassStart(P.Negated);
  }
  // 2, 3. Characters by their codes.
  for (uint32_t code : HexCodes(P.ASCII, 2)) W.WriteCodePointEscape(char16_t(code), true, true);
  for (uint32_t code : HexCodes(P.Unicode, 4)) W.WriteCodePointEscape(char16_t(code), true, false);
  // 4. Shorthands; the word class holds the digits, whitespace tab, CR and LF.
  if (P.Word)
    W.WriteWordClass(false);
  else if (P.Digit)
    W.WriteDigitClass(false);
  if (P.Whitespace) {
    W.WriteWhitespaceClass(false);
  } else {
    if (P.Tab) W.WriteControlChar(9, true, true);
    if (P.CR) W.WriteControlChar(13, true, true);
    if (P.LF) W.WriteControlChar(10, true, true);
  }
  // 5. Ranges.
  for (size_t i = 0; i < P.RangeFrom.size(); ++i) WriteRange(W, P.RangeFrom[i], P.RangeTo[i]);
  // 6. Items typed as regex text, as they are.
  W.Output->AppendString(Trimmed(P.UnicodeCategory) + Trimmed(P.UnicodeScript) + Trimmed(P.UnicodeBlock) +
                         Trimmed(P.POSIX) + Trimmed(P.Other));
  // 7. The operand class, its brackets and caret taken off.
  std::u16string operand = Trimmed(P.Operand);
  // For "[^aeiou]" the three tests leave "aeiou" and set operand_negated. Each test stands alone,
  // so an operand typed without brackets works too.
  bool operand_negated = false;
  if (!operand.empty() && operand.front() == u'[') operand.erase(0, 1);
  if (!operand.empty() && operand.front() == u'^') operand.erase(0, 1), operand_negated = true;
  if (!operand.empty() && operand.back() == u']') operand.pop_back();
  // An operand such as "[]" is empty by now, and neither operator nor nested class is written.
  if (!operand.empty()) {
    // A pending hyphen or caret goes out before the nested class opens; resetting its flag keeps
    // WriteCharClassEnd from writing it a second time.
    if (hyphen) W.WriteChar(u'-', true), hyphen = false;
    if (caret) W.WriteChar(u'^', true), caret = false;
    W.WriteNestedCharClassStart(P.Subtract ? 1 : 0, operand_negated);
    W.Output->AppendString(operand);
    W.WriteCharClassClose();
  }
  // 8. What is still pending, and the closing bracket.
  W.WriteCharClassEnd(caret, backslash, hyphen);
}

}  // namespace vtq
