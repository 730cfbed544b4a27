// Compiling the tree tokens that are neither classes nor groups: the walk
// over a token sequence, literals, characters and escapes, the dot,
// alternation, quantifiers, anchors, Unicode properties, the keep-out token
// and placeholders.
#include <typeinfo>

#include "buffer/edit_data.h"
#include "buffer/unicode_string_data.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_compiler.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Escapes whose value is a byte of the subject's code page.
constexpr TAspectSet2 kByteEscapes{48, 54, 60, 66};
// Unlike the byte escapes, these give a byte only for values below 256: octal 377 is 255 and
// becomes a byte token, octal 400 is 256 and becomes a character token.
constexpr TAspectSet2 kOctalEscapes = TAspectSet2::Range(71, 89);
// The negated forms of the Unicode property tokens.
constexpr TAspectSet7 kNegatedProperties{2, 4, 5};

// Character 0 is built as a class with one item. Literals and escapes in this file come here
// whenever a value is 0, instead of using CreateChar or CreateByte.
TPatternToken* NulClass(bool negated) {
  return TPatternToken::CreateCharClass(TPatternChar::CreateChar(0), negated);
}

}  // namespace

void TRegexCompiler::CompileTokens(TRegexTreeToken* First) {
  for (TRegexTreeToken* t = First; t; t = t->Next.get()) {
    TPatternToken* before = LastToken;
    // In "a(?>)*" the group adds nothing and LastToken is still the "a". Without the check below,
    // the star would set its counts on "a".
    CompileTreeToken(t);
    // A quantified group that compiled to nothing (such as "(?>)") repeats
    // an empty token, not whatever token came before it.
    if (LastToken == before && t->Aspect.Kind == rakGroups && t->TokenType == rttToken && t->Quantifier())
      AddToken(TPatternToken::CreateEmpty());
  }
}

// Stops before the first alternation operator at this level and leaves it uncompiled, so that
// operator does not set AlternationPending.
void TRegexCompiler::CompileAlternativeTokens(TRegexTreeToken* First) {
  for (TRegexTreeToken* t = First; t && !AspectIn(t->Aspect, RegexAlternationOperators); t = t->Next.get())
    CompileTreeToken(t);
}

void TRegexCompiler::CompileTreeToken(TRegexTreeToken* Token) {
  switch (Token->TokenType) {
    case rttWhitespace:
      break;
    case rttToken:
      CompileToken(Token);
      break;
    case rttClassItem:
      CompileCharClass(Token);
      break;
    case rttPlaceholder:
      CompilePlaceholder(Token);
      break;
    case rttOther:
      CompileExtension(Token);
      break;
    default:
      CompileLiteral(Token);
      break;
  }
}

void TRegexCompiler::CompileToken(TRegexTreeToken* Token) {
  switch (Token->Aspect.Kind) {
    // Every token of this kind gives character 0, whatever its index.
    case rakCodePoints:
      AddToken(NulClass(false));
      break;
    case rakDotAlternation:
      CompileDotOrAlternation(Token);
      break;
    case rakCharacters:
      CompileCharacter(Token);
      break;
    case rakQuantifiers:
      CompileQuantifier(Token);
      break;
    case rakClasses:
      CompileClassToken(Token, false);
      break;
    case rakAnchors:
      CompileAnchor(Token);
      break;
    case rakGroups:
      CompileGroup(Token);
      break;
    case rakUnicode:
      CompileUnicode(Token, false);
      break;
    default:
      CompileSpecial(Token);
      break;
  }
}

void TRegexCompiler::CompileExtension(TRegexTreeToken*) {}

// Makes one token for the whole text where that is possible, otherwise one per character or byte.
// The split matters because a quantifier changes only the last token: in "ab*" the star must
// repeat just the "b".
void TRegexCompiler::CompileLiteral(TRegexTreeToken* Token) {
  const uint8_t mode = Tree->CaseInsensitiveAt(Token);
  const bool bytes = IsByteSource();
  // A literal with no neighbours has no quantifier after it at its own level, so its text may stay
  // in one piece.
  if (!bytes && !Token->Prev && !Token->Next && Token->Text.size() > 1 && !SingleCharTokens) {
    AddToken(TPatternToken::CreateText(Token->Text, mode));
    return;
  }
  // The exact type is compared, so a class derived from the string store, which might read
  // characters differently, takes the general path below.
  if (!bytes && typeid(*Source) == typeid(TKVEditorDataUnicodeString)) {
    // A string store's units read in place, as its NextChar reads them (two
    // bytes a unit; none beyond the text).
    const std::u16string& units = static_cast<TKVEditorDataUnicodeString*>(Source)->Text;
    // Offsets count bytes and a unit takes two: StartPos 4 and EndPos 8 read units 2 and 3. An
    // index outside the text reads as 0 and becomes a NUL class.
    for (int32_t o = Token->StartPos; o < Token->EndPos && o < Source->Size; o += 2) {
      const int32_t i = o / 2;
      const char16_t c = i >= 0 && size_t(i) < units.size() ? units[size_t(i)] : u'\0';
      AddToken(c == 0 ? NulClass(false) : TPatternToken::CreateChar(c, mode, false));
    }
    return;
  }
  PosKVEdit p = Source->PosAt(Token->StartPos);
  while (p.Offset < Token->EndPos && p.Offset < Source->Size) {
    const int32_t before = p.Offset;
    if (bytes) {
      const uint8_t b = Source->NextByte(p);
      AddToken(b == 0 ? NulClass(false) : TPatternToken::CreateByte(b, mode != 0, false));
    } else {
      const char16_t c = Source->NextChar(p);
      AddToken(c == 0 ? NulClass(false) : TPatternToken::CreateChar(c, mode, false));
    }
    if (p.Offset <= before) break;  // a buffer that does not advance ends the literal
  }
}

void TRegexCompiler::CompileCharacter(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  // Quote marks only delimit text and match nothing themselves.
  if (a == faQuoteEnd || a == faQuoteStart) return;
  if (a == faAnyLineBreakEscape) {
    AddToken(TPatternToken::CreateLineBreak(lbkUnicode));
    return;
  }
  if (a == faLiteralLineBreak) {
    AddToken(TPatternToken::CreateLineBreak(lbkCRLF));
    return;
  }
  // Must come before the byte and character cases below, which would otherwise build an ordinary
  // token for the value 0.
  if (Token->Char == 0) {
    AddToken(NulClass(false));
    return;
  }
  const uint8_t mode = Tree->CaseInsensitiveForToken(Token);
  if (AspectIn(a, kByteEscapes) || (AspectIn(a, kOctalEscapes) && Token->Char < 256)) {
    AddToken(TPatternToken::CreateByte(uint8_t(Token->Char & 0xFF), mode != 0, false));
    return;
  }
  AddToken(TPatternToken::CreateChar(Token->Char, mode, false));
}

void TRegexCompiler::CompileDotOrAlternation(TRegexTreeToken* Token) {
  if (Token->Aspect == faDot) {
    if (Tree->DotAllAt(Token))
      AddToken(TPatternToken::CreateAnyChar());
    else
      CompileNotLineBreak(Token);
    return;
  }
  if (Token->Aspect == faNotLineBreakEscape) {
    CompileNotLineBreak(Token);
    return;
  }
  // An alternation operator; the alternative before it may be empty.
  const TNesting* n = CurrentNesting();
  // An empty alternative needs a token of its own. In "a||b" the first operator sets
  // AlternationPending; the second finds it still set and adds an empty token between the two. An
  // operator that comes first, as in "|a", finds no token or no AltHead.
  if (!LastToken || AlternationPending || (n && !n->AltHead))
    AddToken(TPatternToken::CreateEmpty());
  else if (LastToken->IsCondition)
    AddToken(TPatternToken::CreateEmpty());
  // No token is made for the operator itself; the flag tells that the next token begins a new
  // alternative.
  AlternationPending = true;
}

void TRegexCompiler::CompileNotLineBreak(TRegexTreeToken*) {
  AddToken(TPatternToken::CreateCharClass(CharSetLineBreakUnicode(), true));
}

// Changes LastToken in place and adds nothing, so the quantifier must be compiled directly after
// its item. A lazy or possessive suffix is a separate tree token that reaches the same item: "a+?"
// first sets the counts, then Lazy. With no token before it, a quantifier is ignored.
void TRegexCompiler::CompileQuantifier(TRegexTreeToken* Token) {
  TPatternToken* t = LastToken;
  if (!t) return;
  if (Token->Aspect == faLazy) {
    t->Lazy = true;
    return;
  }
  if (Token->Aspect == faPossessive) {
    t->Possessive = true;
    return;
  }
  t->MinCount = Token->RepeatMin;
  // A negative RepeatMax means no upper limit: "a{2,}" gives MinCount 2 and MaxCount
  // kPatternUnbounded.
  t->MaxCount = Token->RepeatMax < 0 ? kPatternUnbounded : Token->RepeatMax;
  // "()?" arrives here as the empty token that CompileGroupBody made. The same object is turned
  // into the group, so a pointer to it in the pattern group's Token stays valid. With a minimum of
  // 1 or more the token is left as it is.
  if (t->Kind == tkEmpty && t->CaptureGroup && t->MinCount == 0) {
    // An empty token always matches and captures; an empty group that may
    // be skipped becomes a group around it, so that skipping it leaves the
    // group unset.
    TPatternToken* e = TPatternToken::CreateEmpty();
    e->Parent = t;
    t->Kind = tkGroup;
    t->IsEmpty = false;
    t->Child = e;
  }
  // "(?!)*" is such a case: the empty negative lookahead compiled to a fail token, and zero
  // repeats are allowed. With a minimum of 1, as in "(?!)+", it stays a fail token.
  if (t->IsFail && t->MinCount == 0) {
    // An optional item that never matches always matches the empty string.
    t->Kind = tkEmpty;
    t->IsEmpty = true;
    t->IsFail = false;
    // The counts now belong to an empty match, which needs to be made just once.
    t->MinCount = t->MaxCount = 1;
  }
}

// Only indices 0 and 1 depend on the multi-line mode at the token. With the mode off they give the
// same anchors as indices 4 and 10, which ignore it.
void TRegexCompiler::CompileAnchor(TRegexTreeToken* Token) {
  switch (Token->Aspect.Index) {
    case 0:
      AddToken(Tree->MultiLineAt(Token) ? TPatternToken::CreateAnchor(akLineStart)
                                        : TPatternToken::CreateSubjectEdge(true));
      break;
    case 1:
      AddToken(TPatternToken::CreateAnchor(Tree->MultiLineAt(Token) ? akLineEnd : akSubjectEndOrFinal));
      break;
    case 4:
      AddToken(TPatternToken::CreateSubjectEdge(true));
      break;
    case 10:
      AddToken(TPatternToken::CreateAnchor(akSubjectEndOrFinal));
      break;
    case 12:
      AddToken(TPatternToken::CreateSubjectEdge(false));
      break;
    case 20:
    case 24:
      AddToken(TPatternToken::CreateWordBoundary(1, nullptr));
      break;
    case 23:
    case 25:
      AddToken(TPatternToken::CreateWordBoundary(2, nullptr));
      break;
    case 26:
      AddToken(TPatternToken::CreateWordBoundary(3, nullptr));
      break;
    case 27:
      AddToken(TPatternToken::CreateWordBoundary(4, nullptr));
      break;
    // Any index not listed above becomes the search-start anchor, so a new kind of anchor needs
    // its own case.
    default:
      AddToken(TPatternToken::CreateAnchor(akSearchStart));
      break;
  }
}

// Tries categories, script and block in that order and falls back to a class looked up by the
// token's text.
void TRegexCompiler::CompileUnicode(TRegexTreeToken* Token, bool Negated) {
  if (Token->Aspect == faGrapheme) {
    AddToken(TPatternToken::CreateGrapheme());
    return;
  }
  // Two negations cancel out: a negated property compiled with Negated already true gives the
  // plain property.
  if (AspectIn(Token->Aspect, kNegatedProperties)) Negated = !Negated;
  // The full category set matches any character, so its negation can match none and becomes a fail
  // token.
  if (Token->Categories == UnicodeGroupAll) {
    AddToken(Negated ? TPatternToken::CreateFail() : TPatternToken::CreateAnyChar());
  } else if (Token->Categories != 0) {
    const TUnicodeCategorySet m = Token->UnicodeCategories(*Tree, Negated);
    // The complement is masked with UnicodeGroupAll so that only bits of real categories are set.
    AddToken(TPatternToken::CreateCategory(Negated ? UnicodeGroupAll & ~m : m));
  } else if (Token->Script != 0) {
    AddToken(TPatternToken::CreateScript(Token->Script, Negated));
  } else if (Token->Block != 0) {
    AddToken(TPatternToken::CreateBlock(Token->Block, Negated));
  } else {
    CompileNamedClass(Token->Text, Negated, Token);
  }
}

void TRegexCompiler::CompileSpecial(TRegexTreeToken* Token) {
  // Opening the capture of Pattern->Groups, the group of the whole regex, again at this point
  // makes the reported match start here. Other tokens that reach this method add nothing.
  if (Token->Aspect == faKeepOut && Pattern->Start) AddToken(TPatternToken::CreateCaptureOpen(Pattern->Groups));
}

// Looks the group up by number first, then by name. A token with a placeholder object only stores
// the result there, possibly null, and adds nothing to the pattern; otherwise the token is
// compiled as a backreference.
void TRegexCompiler::CompilePlaceholder(TRegexTreeToken* Token) {
  TPatternGroup* g = nullptr;
  if (Token->GroupNumber >= 1)
    g = PatternGroupByNumber(Token->GroupNumber);
  else if (!Token->GroupName.empty())
    g = Pattern->FindGroupByName(Token->GroupName);
  if (Token->Placeholder) {
    // No backreference token is created on this path, so the group is marked as referenced by
    // hand.
    if (g) g->Referenced = true;
    Token->Placeholder->Group = g;
    return;
  }
  // A backreference needs a group; without one the placeholder cannot match.
  AddToken(g ? TPatternToken::CreateBackref(g, Tree->CaseInsensitiveAt(Token)) : TPatternToken::CreateFail());
}

}  // namespace vtq
