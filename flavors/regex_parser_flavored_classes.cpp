// The structure of a character class in each flavor: brackets, empty
// classes, hyphens, nested classes, subtraction and intersection.
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Both the hyphen rules and the negated-shorthand rule test membership in this set. The second
// part is a span between two aspects, so it depends on the order in which the aspects are
// declared.
constexpr TAspectSet4 kShorthands = AspectsOf<TAspectSet4>({faDigitShorthand, faWordShorthand, faSpaceShorthand}) +
                                    AspectsFromTo<TAspectSet4>(faVerticalSpaceShorthand, faXmlNameShorthands);
// A range hyphen stays in this state until it is known what follows it. RangeToHyphen acts on such
// tokens alone and leaves every other token untouched.
bool IsPendingHyphen(const TRegexTreeToken* t) {
  return t && t->TokenType == rttClassItem && t->Aspect == faClassRange;
}

}  // namespace

// Outside any class the base parser opens it. Inside one, the flavor decides whether "[" nests, is
// a plain character or is an error, and ClassClosed tells whether the bracket comes after an
// operand that has already ended.
TPatternTokenVerdict TRegexParserFlavored::ParseClassOpen(TPatternMatcherState* State) {
  if (ClassDepth <= 0) return TRegexParser::ParseClassOpen(State);
  const int32_t end = MatchEnd(State);
  if (!Has(faNestedClass)) {
    // A true result means the bracket was already taken as text after the closed operand, so it
    // must not be added a second time as a literal or an error.
    if (CheckAfterSubtraction(end)) return ptvDefault;
    if (Has(faClassUnescapedBracket)) return ParseClassChar(State);
    AddTokenAt(end, rttInvalid, faClassUnescapedBracket);
    return ptvDefault;
  }
  if (ClassClosed) {
    const TRegexTreeToken* last = Tree->LastSignificantToken(false);
    if (Has(faClassOperationUnion) && last && last->Aspect == faClassIntersection) {
      OpenClassOperation(faClassOperationUnion.Index, end);
    } else {
      OpenCharClass(faNestedClass.Index, end);
      // This type is what ParseClassClose looks for in its first case. The matching "]" then only
      // ends this token and lowers ClassDepth, skipping the range and hyphen checks.
      Tree->Current->TokenType = rttAfterSubtraction;
      ClassClosed = true;
    }
    return ptvDefault;
  }
  // In [a-[b]] the hyphen was read as the start of a range, but a class cannot end a range. It has
  // to be settled before the nested class opens, while it is still the current token.
  RangeToHyphen(Tree->Current, faRangeToNestedClass.Index);
  // Covers a nested class directly after the negation, as in [^[a]]. The negation token itself
  // takes the new aspect, since it already exists by the time the inner bracket is seen.
  if (Has(faNegationBeforeNestedClass) && AtClassStart())
    if (TRegexTreeToken* negation = Tree->Current->FindClassNegation()) {
      negation->Aspect = faNegationBeforeNestedClass;
      if (Helpful) negation->TokenType = rttInvalid;
    }
  OpenCharClass(faNestedClass.Index, end);
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassLineBreak(TPatternMatcherState* State) {
  // The last character of the match decides whether the break is skipped as free spacing;
  // otherwise it is handled as a class member by the base parser.
  if (Has(faClassFreeSpacing) && Tree->FreeSpacingAt(Tree->Current) && FreeSpacingSkips(CharBefore(MatchEnd(State))))
    return ParseClassWhitespace(State);
  return TRegexParser::ParseClassLineBreak(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassSubtraction(TPatternMatcherState* State) {
  if (Has(faClassSubtraction)) return TRegexParser::ParseClassSubtraction(State);
  // Without subtraction, a flavor that can read the bracket in another way declines the match
  // here. In Helpful mode the base parser still builds the subtraction, which is then marked
  // invalid.
  if (!Helpful && (Has(faClassUnescapedBracket) || Has(faNestedClass))) return ptvFail;
  const TPatternTokenVerdict v = TRegexParser::ParseClassSubtraction(State);
  // A token of type rttAfterSubtraction keeps its type, because ParseClassClose needs it to
  // recognise the closing bracket.
  if (Tree->Current->TokenType != rttAfterSubtraction) Tree->Current->TokenType = rttInvalid;
  return v;
}

// Compares the two ends by character code and puts the error on the hyphen between them. In [z-a]
// the end 0x61 is below the start 0x7A, so the hyphen becomes invalid; equal ends, as in [a-a],
// pass.
void TRegexParserFlavored::CheckReversedRanges(TRegexTreeToken* Class) {
  for (TRegexTreeToken* c = Class->FirstChild.get(); c; c = c->Next.get()) {
    TRegexTreeToken* rangeEnd = nullptr;
    if (!c->IsRangeStart(rangeEnd) || !rangeEnd || rangeEnd->Char >= c->Char) continue;
    TRegexTreeToken* hyphen = c->NextSignificant();
    hyphen->TokenType = rttInvalid;
    hyphen->Aspect = faReversedRangeAllowed;
  }
}

// Flags a negated shorthand that opens a class and has company: [\W\d] and [^\Wa] are errors,
// while [\W] passes because nothing significant follows it. Leading whitespace, comments and the
// negation are stepped over first.
void TRegexParserFlavored::CheckNegatedShorthandFirst(TRegexTreeToken* Class) {
  TRegexTreeToken* first = Class->FirstChild.get();
  while (first && first->IsCommentOrWhitespace()) first = first->Next.get();
  if (first && first->Aspect == faClassNegation) first = first->NextSignificant();
  if (!first || !AspectIn(first->Aspect, kShorthands) || !first->NextSignificant()) return;
  // The shorthand's letter tells the two forms apart: an uppercase one such as W is the negated
  // form, a lowercase w is not.
  if (UnicodeCategoryTable()[first->Char] != ugcLu) return;
  first->TokenType = rttInvalid;
  // The shorthand's own aspect must be saved before the next line overwrites it.
  first->ReasonAspect = first->Aspect;
  first->Aspect = faClassNegatedShorthandAlone;
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassClose(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  TRegexTreeToken* cur = Tree->Current;
  // 1. A nested class after a subtraction.
  if (cur && cur->TokenType == rttAfterSubtraction && ClassDepth > 1) {
    --ClassDepth;
    cur->EndPos = end;
    cur->CloseLength = end - LastPos;
    LastPos = end;
    return ptvDefault;
  }
  // 2. A "]" right after "[" or "[^".
  if (!cur || cur->IsAtClassStart()) {
    // When the flavor knows neither an empty class nor an error for it, a "]" in first position is
    // an ordinary member, and the class stays open.
    if (!cur || (!Has(faEmptyClass) && !Has(faEmptyClassError))) return ParseClassChar(State);
    ClassClosed = true;
    --ClassDepth;
    // A class container stays the current token; any other token gives way to its parent.
    TRegexTreeToken* cls = AspectIn(cur->Aspect, RegexClassContainers) || !cur->Parent ? cur : cur->Parent;
    // After [^] the current token is the negation inside the class, so the class has to be made
    // current before its end and closing length are recorded.
    Tree->Current = cls;
    if (Has(faEmptyClass)) {
      cls->Aspect = faEmptyClass;
    } else {
      cls->Aspect = faEmptyClassError;
      cls->TokenType = rttInvalid;
    }
    cls->EndPos = end;
    cls->CloseLength = end - LastPos;
    LastPos = end;
    return ptvDefault;
  }
  // 3. Any other class.
  const TRegexTreeToken* last = Tree->LastSignificantToken(false);
  if (last && last->Aspect == faIntersectionAtStartIgnored) cur->TokenType = rttInvalid;
  // An operator with nothing after it, as in [a&&], is still the current token when the class
  // closes. Outside Helpful mode it keeps its type even when its aspect changes.
  if (cur->TokenType == rttClassItem && cur->Aspect == faClassIntersectionOperator) {
    if (Has(faIntersectionAtEndIgnored)) {
      cur->Aspect = faIntersectionAtEndIgnored;
      if (Helpful) cur->TokenType = rttInvalid;
    } else if (Helpful) {
      cur->TokenType = rttIncomplete;
    }
  }
  // The one-argument RangeToHyphen reads this index, so it must be set before the base close for a
  // hyphen still pending there to be judged as the last item of the class.
  PendingHyphenIndex = faHyphenLastInClass.Index;
  const TPatternTokenVerdict v = TRegexParser::ParseClassClose(State);
  TRegexTreeToken* cls = Tree->Current;
  if (!Has(faReversedRangeAllowed)) CheckReversedRanges(cls);
  // Hands the closing bracket from an inner token to its parent. If the inner token ends at 10
  // with a closing length of 1, the parent takes both values and the inner one ends at 9 with no
  // delimiters. The parent must be filled in first, since the inner lengths are then cleared.
  auto moveUp = [this](TRegexTreeToken* t) {
    TRegexTreeToken* p = t->Parent;
    if (!p) return false;
    p->EndPos = t->EndPos;
    p->CloseLength = t->CloseLength;
    t->OpenLength = 0;
    t->EndPos -= t->CloseLength;
    t->CloseLength = 0;
    Tree->Current = p;
    return true;
  };
  if (cls->Aspect == faNestedClass) {
    ClassClosed = false;
  } else if (cls->Aspect == faClassOperationOperand) {
    // The bracket travels up two levels, through the operand to the token around it and on to the
    // next parent, yet ClassDepth drops by one. CloseClassOperation counts the same pair of levels
    // in the same way.
    if (moveUp(cls)) {
      --ClassDepth;
      moveUp(Tree->Current);
    }
  } else if (cls->Aspect == faIntersectionContinues) {
    if (moveUp(cls)) --ClassDepth;
  }
  // A union after an intersection operand closes into the operand, also
  // when the "]" closed the items after an intersection inside the union
  // ([a&&[b][c&&[d]e]).
  if (TRegexTreeToken* u = Tree->Current; u->Aspect == faClassOperationUnion && u->Parent) {
    u->Parent->CloseLength = u->CloseLength;
    u->Parent->EndPos = end;
    Tree->Current = u->Parent;
  }
  if (Has(faClassNegatedShorthandAlone)) CheckNegatedShorthandFirst(cls);
  return v;
}

void TRegexParserFlavored::RangeToHyphen(TRegexTreeToken* Token) { RangeToHyphen(Token, PendingHyphenIndex); }

// Settles a hyphen that turned out not to form a range. Index names the situation it was found in,
// and the flavor's support for that situation decides between a literal and an error.
void TRegexParserFlavored::RangeToHyphen(TRegexTreeToken* Token, uint8_t Index) {
  if (!IsPendingHyphen(Token)) return;
  TRegexTreeToken* before = Token->Prev;
  if (Index == faRangeToNestedClass.Index && Has(faRangeStartBeforeNestedClass) && before) {
    // The range start and the hyphen become one item before the nested class.
    before->EndPos = Token->EndPos;
    before->Aspect = faRangeStartBeforeNestedClass;
    before->TokenType = Helpful ? rttInvalid : rttClassItem;
    // The hyphen is about to leave the tree, so Current must not go on pointing at it.
    if (Tree->Current == Token) Tree->Current = before;
    // The local link holds the hyphen while its own successor is moved over to the range start.
    // The back pointer of that successor is then repaired, keeping the sibling list consistent in
    // both directions.
    TRegexTreeTokenLink gone = std::move(before->Next);
    before->Next = std::move(gone->Next);
    if (before->Next) before->Next->Prev = before;
    return;
  }
  // Helpful mode reports the hyphen even where the flavor accepts it, with the final position in
  // the class as the one exception.
  if (!Has(4, Index) || (Helpful && Index != faHyphenLastInClass.Index)) {
    Token->TokenType = rttInvalid;
    Token->Aspect = {rakClasses, Index};
  } else {
    Token->TokenType = rttClassLiteral;
    Token->Aspect = {};
    Token->Char = u'-';
    Token->Text = u"-";
  }
  RejoinClassLiteral(Token);
}

// Classifies a hyphen by what stands before it, then asks the flavor about that case. In [\w-a] it
// follows a shorthand: supported, it is a literal, but Helpful mode marks it invalid. In [\w-] the
// closing bracket comes next, so a supported hyphen is a literal in both modes.
void TRegexParserFlavored::AddLiteralHyphen(int32_t Pos) {
  TRegexAspect h;
  if (AtClassStart()) {
    h = faHyphenFirstInClass;
  } else {
    const TRegexTreeToken* p = Tree->Current;
    while (p && p->IsCommentOrWhitespace()) p = p->Prev;
    if (p && p->Aspect.Kind == rakUnicode)
      h = faHyphenAfterProperty;
    else if (p && p->TokenType == rttClassItem && AspectIn(p->Aspect, kShorthands))
      h = faHyphenAfterShorthand;
    else if (p && p->Aspect == faNestedClass)
      h = faHyphenAfterNestedClass;
    else
      h = faHyphenAfterItem;
  }
  // The end of the pattern counts like a closing bracket, which also keeps CharAt from being
  // called beyond ParseEnd.
  const bool beforeClose = Pos >= ParseEnd || CharAt(Pos) == u']';
  auto item = [this](TRegexAspect aspect, uint8_t type) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = type;
    t->Aspect = aspect;
  };
  if (Has(h)) {
    if (!Helpful || h == faHyphenFirstInClass || beforeClose)
      TRegexParser::AddLiteralHyphen(Pos);
    else
      item(h, rttInvalid);
  } else if (h == faHyphenAfterNestedClass && Has(faHyphenAfterNestedClassItem)) {
    item(faHyphenAfterNestedClassItem, Helpful ? rttInvalid : rttClassItem);
  } else if (Has(faHyphenLastInClass) && beforeClose) {
    TRegexParser::AddLiteralHyphen(Pos);
  } else {
    item(h, rttInvalid);
  }
}

// Returns true when the text up to Pos has been dealt with, and false when the caller should go on
// and read the item itself. In the two cases that open a class around the item, LastPos is set
// back to the start of that class for this purpose.
bool TRegexParserFlavored::CheckAfterSubtraction(int32_t Pos) {
  if (!ClassClosed) return false;
  const TRegexTreeToken* last = Tree->LastSignificantToken(false);
  const bool afterIntersection = last && last->Aspect == faClassIntersection;
  if (Has(faAfterSubtractionIgnored)) {
    // Further ignored text lengthens the existing token instead of adding a new one for each item.
    if (last && last->Aspect == faAfterSubtractionIgnored) {
      Tree->Current->EndPos = Pos;
      LastPos = Pos;
    } else if (afterIntersection) {
      AddTokenAt(Pos, Helpful ? rttInvalid : rttClassItem, faAfterSubtractionIgnored);
    } else {
      TRegexParser::CheckAfterSubtraction(Pos);
    }
    return true;
  }
  // A class operation gathers the items that follow an intersection: it
  // opens over the item, and the item is read again inside it (the
  // operation gives up its opening delimiter when it closes).
  if (Has(faClassOperationOperand) && afterIntersection) {
    OpenClassOperation(faClassOperationOperand.Index, Pos);
    LastPos = Tree->Current->StartPos;
    return false;
  }
  if (Has(faIntersectionContinues) && afterIntersection) {
    OpenCharClass(faIntersectionContinues.Index, Pos);
    if (Helpful) Tree->Current->TokenType = rttInvalid;
    LastPos = Tree->Current->StartPos;
    return false;
  }
  return TRegexParser::CheckAfterSubtraction(Pos);
}

// The current token may be a class that has just closed and still holds its items. Moving to its
// last child makes the operation open from the end of those contents.
void TRegexParserFlavored::OpenClassOperation(uint8_t Index, int32_t Pos) {
  TRegexTreeToken* cur = Tree->Current;
  if (cur && cur->FirstChild) {
    TRegexTreeToken* lastChild = cur->FirstChild.get();
    while (lastChild->Next) lastChild = lastChild->Next.get();
    Tree->Current = lastChild;
  }
  OpenCharClass(Index, Pos);
}

// Ends an operand that was opened without a bracket of its own, giving it the end of T and no
// delimiter lengths. T is moved to the outermost token ended this way, and Current follows only if
// it was T. Returns false, changing nothing, when T is not directly inside such an operand.
bool TRegexParserFlavored::CloseClassOperation(TRegexTreeToken*& T) {
  if (!T || !T->Parent) return false;
  TRegexTreeToken* c = T->Parent;
  const bool wasCurrent = Tree->Current == T;
  if (c->Aspect == faClassOperationOperand) {
    c->EndPos = T->EndPos;
    c->OpenLength = 0;
    c->CloseLength = 0;
    --ClassDepth;
    if (TRegexTreeToken* outer = c->Parent) {
      outer->EndPos = c->EndPos;
      outer->OpenLength = 0;
      outer->CloseLength = 0;
      T = outer;
    } else {
      T = c;
    }
  } else if (c->Aspect == faIntersectionContinues) {
    c->EndPos = T->EndPos;
    c->OpenLength = 0;
    c->CloseLength = 0;
    --ClassDepth;
    T = c;
  } else {
    return false;
  }
  if (wasCurrent) Tree->Current = T;
  return true;
}

// Handles an intersection whose match includes one character after the ampersands. Each time it
// declines, it sets IntersectionDeclined so that ParseClassIntersectionPlain can tell this from a
// run it meets first.
TPatternTokenVerdict TRegexParserFlavored::ParseClassIntersection(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (!Has(faClassIntersection)) {
    if (!Helpful && (Has(faClassUnescapedBracket) || Has(faNestedClass) || Has(faClassIntersectionOperator))) {
      IntersectionDeclined = true;
      return ptvFail;
    }
    OpenCharClass(faClassIntersection.Index, end);
    Tree->Current->TokenType = rttInvalid;
    IntersectionDeclined = false;
    return ptvDefault;
  }
  const bool atStart = AtClassStart();
  if (atStart && (Has(faIntersectionAtStart) || Has(faIntersectionAtStartIgnored))) {
    IntersectionDeclined = true;
    return ptvFail;
  }
  bool helpfulStart = Helpful && atStart;
  if (!helpfulStart) RangeToHyphen(Tree->Current, faHyphenBeforeIntersection.Index);
  const int32_t unit = Source->MinCharBytes > 0 ? Source->MinCharBytes : 1;
  // Lengths are in bytes, so they are divided by the code unit size, and the character after the
  // ampersands is taken off. With 2-byte units, a 10-byte match gives 10 / 2 - 1 = 4 ampersands.
  const int32_t n = (end - LastPos) / unit - 1;
  if (n > 2) {
    if (!Has(faManyAmpersands) && Has(faClassIntersectionOperator)) {
      if (n % 2) {
        IntersectionDeclined = true;
        return ptvFail;
      }
      TRegexTreeToken* t = Tree->Current;
      CloseClassOperation(t);
      // Surplus pairs become operators of their own and the last pair is left for the
      // intersection. For n = 4 the loop runs (4 - 2) / 2 = 1 time.
      for (int32_t i = 0; i < (n - 2) / 2; ++i)
        AddTokenAt(LastPos + 2 * unit, Helpful ? rttIncomplete : rttClassItem, faClassIntersectionOperator);
    } else if (!Has(faManyAmpersands)) {
      // Here the surplus ampersands are members of the class, so n = 4 gives two literals. The
      // intersection then has something on its left and is no longer incomplete.
      for (int32_t i = 0; i < n - 2; ++i) AddClassChar(LastPos + unit);
      helpfulStart = false;
    } else if (n % 2) {
      IntersectionDeclined = true;
      return ptvFail;
    }
  }
  TRegexTreeToken* t = Tree->Current;
  // In a chain of intersections the operand gathered for the previous one must end here, or the
  // new intersection would open inside it.
  CloseClassOperation(t);
  OpenCharClass(faClassIntersection.Index, end);
  if (helpfulStart) Tree->Current->TokenType = rttIncomplete;
  IntersectionDeclined = false;
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassIntersectionPlain(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  const bool declined = IntersectionDeclined;
  // The flag holds for one attempt only, so it is copied and cleared before any return.
  IntersectionDeclined = false;
  if (!Has(faClassIntersectionOperator)) {
    if (declined) return ptvFail;
    if (Helpful) {
      AddTokenAt(end, rttInvalid, faClassIntersectionOperator);
      return ptvDefault;
    }
    return ParseClassChar(State);
  }
  // The operator starts a new operand: a nested class closed before it is
  // no longer the last item of the class ([a-d&&[c]&&c]).
  ClassClosed = false;
  const bool atStart = AtClassStart();
  if (!atStart) RangeToHyphen(Tree->Current, faHyphenBeforeIntersection.Index);
  const int32_t unit = Source->MinCharBytes > 0 ? Source->MinCharBytes : 1;
  // Unlike in ParseClassIntersection, the whole match is counted here, with nothing taken off.
  const int32_t c = (end - LastPos) / unit;
  if (Has(faIntersectionAtStartIgnored) && atStart) {
    TRegexTreeToken* t = NewTokenAt(end);
    if (TRegexTreeToken* negation = t->FindClassNegation()) {
      negation->Aspect = faNegationBeforeNestedClass;
      if (Helpful) negation->TokenType = rttInvalid;
    }
    // A longer run at the start is an error in either mode where the flavor has that aspect;
    // otherwise the operator is ignored, and only Helpful mode marks it invalid.
    if (c > 2 && Has(faIntersectionAtStartError)) {
      t->TokenType = rttInvalid;
      t->Aspect = faIntersectionAtStartError;
    } else {
      t->TokenType = Helpful ? rttInvalid : rttClassItem;
      t->Aspect = faIntersectionAtStartIgnored;
    }
    return ptvDefault;
  }
  const uint8_t lastType = Helpful && atStart ? rttIncomplete : rttClassItem;
  if (c > 2 && !Has(faManyAmpersands)) {
    // Splits the run into pairs, with the last pair added separately because its type can differ.
    // For c = 5 the loop adds 5 / 2 - 1 = 1 operator, the next line adds the second, and the odd
    // ampersand becomes a class character.
    for (int32_t i = 0; i < c / 2 - 1; ++i)
      AddTokenAt(LastPos + 2 * unit, Helpful ? rttIncomplete : rttClassItem, faClassIntersectionOperator);
    AddTokenAt(LastPos + 2 * unit, lastType, faClassIntersectionOperator);
    if (c % 2) AddClassChar(end);
    return ptvDefault;
  }
  // Reached for long runs only when the flavor has faManyAmpersands: an odd run goes to
  // ParseClassChar, an even one becomes a single operator.
  if (c > 2 && c % 2) return ParseClassChar(State);
  AddTokenAt(end, lastType, faClassIntersectionOperator);
  return ptvDefault;
}

// --- Free-spacing inside a class ---

TPatternTokenVerdict TRegexParserFlavored::ParseClassWhitespace(TPatternMatcherState* State) {
  if (!Has(faClassFreeSpacing) || !Tree->FreeSpacingAt(Tree->Current)) return ptvFail;
  // A space the engine does not skip is a member like any other character.
  if (!FreeSpacingSkips(CharBefore(MatchEnd(State)))) return ptvFail;
  // Consecutive whitespace forms one token, as outside a class.
  return TRegexParser::ParseWhitespace(State);
}

// Consumes nothing and adds no token; it only lets a match go on where comments inside a class are
// in force.
TPatternTokenVerdict TRegexParserFlavored::RequireClassComment(TPatternMatcherState*) {
  return Has(faClassFreeSpacingComment) && Tree->FreeSpacingAt(Tree->Current) ? ptvDefault : ptvFail;
}

TPatternTokenVerdict TRegexParserFlavored::ParseClassLineComment(TPatternMatcherState* State) {
  if (!Has(faClassFreeSpacingComment) || !Tree->FreeSpacingAt(Tree->Current)) return ptvFail;
  TRegexTreeToken* t = AddTokenAt(MatchEnd(State), rttClassItem, faClassFreeSpacingComment);
  // The opening length is set to one character only while the text is loaded, so that the
  // comment's first character is left out of it. It goes back to zero because the token has no
  // delimiter.
  t->OpenLength = CharBytesAt(t->StartPos);
  t->LoadInnerText(*Source);
  t->OpenLength = 0;
  return ptvDefault;
}

}  // namespace vtq
