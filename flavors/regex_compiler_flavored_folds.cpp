// Case folding of the flavors' own: full case folding where the engine folds
// a caseless character to several (Perl, Ruby 1.9 on): a literal matches
// every run of subject characters with the same full folding (the sharp s
// matches "ss", "ss" the sharp s; Ruby's runs stay within the literal's
// characters, see CreateFullFoldText), and a class with a literal member that
// folds to several matches that folding too, tried before the class's single
// characters in Perl, after them in Ruby. Literal text goes on across
// comments and free-spacing white space, as both engines join it, and in
// Perl also into and out of plain groups and across escapes of ASCII
// characters ("s(?:s)" and "s\x{73}" match the sharp s). A lookbehind keeps
// the simple folding (it steps back by a fixed length).
// And classes compared by the lower case of the subject's character (.NET).
#include <algorithm>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_compiler_flavored.h"
#include "pattern/full_fold_text.h"
#include "pattern/pattern_token.h"
#include "pattern/text_services.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

bool IsRuby(TRegexFlavor f) { return f >= rfRuby19 && f <= rfRuby22; }
bool IsPerl(TRegexFlavor f) { return f >= rfPerl508 && f <= rfPerl522; }

// A group Perl's literal text runs through: non-capturing or a mode span, not
// quantified, with one alternative ("s(?:s)" joins, "s(s)", "s(?:s)?" and
// "s(?:s|t)" do not).
bool IsPlainGroup(const TRegexTreeToken* t) {
  if (t->TokenType != rttToken || (t->Aspect != faNonCapturingGroup && t->Aspect != faModeSpan) || t->Quantifier())
    return false;
  for (const TRegexTreeToken* c = t->FirstChild.get(); c; c = c->Next.get())
    if (c->IsAlternationOperator()) return false;
  return true;
}

// An escape of an ASCII character, which Perl reads as part of the literal
// text around it (an escape beyond ASCII folds by the subject's rules in
// Perl's byte-string semantics, and ends the text here).
bool IsAsciiCharacterEscape(const TRegexTreeToken* t) {
  const TRegexAspect a = t->Aspect;
  return t->TokenType == rttToken && a.Kind == rakCharacters && t->Char > 0 && t->Char < 0x80 && a != faQuoteEnd &&
         a != faQuoteStart && a != faAnyLineBreakEscape && a != faLiteralLineBreak && a != faControlNoLetterLiteral;
}

}  // namespace

bool TRegexCompilerFlavored::FoldsClassAfterMembers() const { return IsRuby(FlavoredTree()->Flavor); }

bool TRegexCompilerFlavored::FoldsToSeveralAt(const TRegexTreeToken* Token) const {
  if (IsByteSource() || !RegexFlavorFoldsToSeveral(FlavoredTree()->Flavor)) return false;
  if (!patsvc::IsClosureMode(Tree->CaseInsensitiveAt(Token))) return false;
  const TNesting* n = CurrentNesting();
  return !(n && n->BackwardHead);
}

bool TRegexCompilerFlavored::CompileFullFoldLiteral(TRegexTreeToken* Token) {
  if (!JoinedLiterals.empty() && JoinedLiterals.front() == Token) {
    // Compiled with the literal before it.
    JoinedLiterals.erase(JoinedLiterals.begin());
    return true;
  }
  if (!FoldsToSeveralAt(Token)) return false;
  if (Token->TokenType == rttToken && !(IsPerl(FlavoredTree()->Flavor) && IsAsciiCharacterEscape(Token)))
    return false;
  const uint8_t mode = Tree->CaseInsensitiveAt(Token);
  // The engines join literal text on across comments and free-spacing white
  // space (up to a quantified character); Perl into and out of plain groups
  // and across escapes, where a quantified character ends the text before it
  // once a group edge lies between (its quantifier then follows a group).
  const bool perl = IsPerl(FlavoredTree()->Flavor);
  bool crossed = false;
  auto step = [perl, &crossed](TRegexTreeToken* t) -> TRegexTreeToken* {
    while (!t->Next) {
      t = t->Parent;
      if (!perl || !t || !IsPlainGroup(t)) return nullptr;
      crossed = true;
    }
    return t->Next.get();
  };
  std::vector<TRegexTreeToken*> literals{Token};
  for (TRegexTreeToken* n = step(Token); n && !literals.back()->Quantifier();) {
    // Mode letters of a span and mode modifiers: whether the text after them
    // folds alike is asked of the text itself.
    if (n->TokenType == rttWhitespace || n->IsCommentOrWhitespace() ||
        (perl && n->TokenType == rttToken &&
         (AspectIn(n->Aspect, RegexModeLetters) || AspectIn(n->Aspect, RegexModeModifierGroups)))) {
      n = step(n);
      continue;
    }
    if (perl && IsPlainGroup(n)) {
      crossed = true;
      n = n->FirstChild ? n->FirstChild.get() : step(n);
      continue;
    }
    const bool literal = n->TokenType == rttLiteral && Tree->CaseInsensitiveAt(n) == mode;
    const bool escape = perl && IsAsciiCharacterEscape(n) && Tree->CaseInsensitiveForToken(n) == mode;
    if ((!literal && !escape) || (crossed && n->Quantifier())) break;
    literals.push_back(n);
    n = step(n);
  }
  std::u16string text;
  for (const TRegexTreeToken* l : literals) {
    if (l->TokenType == rttToken) {
      text.push_back(l->Char);
      continue;
    }
    PosKVEdit p = Source->PosAt(l->StartPos);
    while (p.Offset < l->EndPos && p.Offset < Source->Size) {
      const int32_t before = p.Offset;
      text.push_back(Source->NextChar(p));
      if (p.Offset <= before) break;
    }
  }
  if (text.empty()) return false;
  // A quantifier takes the last character alone, folded on its own.
  const bool quantified = literals.back()->Quantifier() != nullptr && text.size() > 1;
  const std::u16string_view head = quantified ? std::u16string_view(text).substr(0, text.size() - 1) : text;
  const bool whole = IsRuby(FlavoredTree()->Flavor);
  // Ruby's engine writes a literal that an exact count repeats ("s{2}",
  // "(?:ss){2}") out as text of its own, which then matches as text does:
  // "s{2}" matches the sharp s, "f{3}" the ff ligature and f either way.
  if (whole) {
    TRegexTreeToken* q = literals.back()->Quantifier();
    std::u16string_view unit = std::u16string_view(text).substr(text.size() - 1);
    const TRegexTreeToken* group = Token->Parent;
    if (!q && literals.size() == 1 && group && group->TokenType == rttToken && group->Aspect == faNonCapturingGroup &&
        group->FirstChild.get() == Token && !Token->NextSignificant()) {
      q = group->Quantifier();
      unit = text;
    }
    const TRegexTreeToken* after = q ? q->NextSignificant() : nullptr;
    if (after && after->Aspect.Kind != rakQuantifiers) after = nullptr;
    if (q && q->TokenType == rttToken && q->Aspect != faLazy && q->Aspect != faPossessive && q->RepeatMin >= 2 &&
        q->RepeatMin == q->RepeatMax && unit.size() * size_t(q->RepeatMin) <= 100 &&
        (!after || after->Aspect == faLazy)) {
      std::u16string repeated;
      for (int32_t i = 0; i < q->RepeatMin; ++i) repeated += unit;
      if (TPatternToken* written = CreateFullFoldText(repeated, mode, true)) {
        // The literal's text before its repeated last character.
        const std::u16string_view before = std::u16string_view(text).substr(0, text.size() - unit.size());
        TPatternToken* chain = before.empty() ? nullptr : CreateFullFoldText(before, mode, true);
        JoinedLiterals.assign(literals.begin() + 1, literals.end());
        AddFullFoldChain(chain, before, mode);
        AddFullFoldChain(written, repeated, mode);
        WrittenOutRepeat = q;
        return true;
      }
    }
  }
  TPatternToken* chain = CreateFullFoldText(head, mode, whole);
  TPatternToken* last =
      quantified ? CreateFullFoldText(std::u16string_view(text).substr(text.size() - 1), mode, whole) : nullptr;
  if (!chain && !last) return false;
  JoinedLiterals.assign(literals.begin() + 1, literals.end());
  AddFullFoldChain(chain, head, mode);
  if (quantified) AddFullFoldChain(last, std::u16string_view(text).substr(text.size() - 1), mode);
  return true;
}

void TRegexCompilerFlavored::AddFullFoldChain(TPatternToken* Chain, std::u16string_view Plain, uint8_t Mode) {
  if (!Chain) {
    for (char16_t u : Plain) AddToken(CaselessChar(u, Mode));
    return;
  }
  // One group token holds the chain, so that it joins the compiler's chain
  // as a single token.
  AddToken(TPatternToken::CreateGroup(Chain, false, false));
}

std::vector<std::u16string> TRegexCompilerFlavored::ClassMemberFolds(TRegexTreeToken* ClassToken) const {
  if (!FoldsToSeveralAt(ClassToken)) return {};
  std::u16string members;
  for (TRegexTreeToken* it = ClassToken->FirstChild.get(); it; it = it->Next.get()) {
    TRegexTreeToken* rangeEnd = nullptr;
    if (it->IsRangeStart(rangeEnd) && rangeEnd) {
      const char16_t lo = std::min(it->Char, rangeEnd->Char), hi = std::max(it->Char, rangeEnd->Char);
      for (uint32_t u = lo; u <= hi; ++u)
        if (patsvc::FoldsToSeveral(char16_t(u))) members.push_back(char16_t(u));
      it = rangeEnd;
      continue;
    }
    if (it->TokenType != rttClassLiteral) continue;
    PosKVEdit p = Source->PosAt(it->StartPos);
    while (p.Offset < it->EndPos && p.Offset < Source->Size) {
      const int32_t before = p.Offset;
      members.push_back(Source->NextChar(p));
      if (p.Offset <= before) break;
    }
  }
  return SeveralCharacterFolds(members);
}

void TRegexCompilerFlavored::AddFullFoldPartners(TRegexTreeToken* Token) {
  if (!ClassSet || !FoldsToSeveralAt(Token)) return;
  std::u16string partners;
  for (char16_t u : patsvc::UnitsFoldingToSeveral())
    if (ClassSet->Contains(u)) partners += patsvc::UnitsFoldingTo(patsvc::FullFoldOf(u));
  if (partners.empty()) return;
  if (ClassSet->Shared) ClassSet = ClassSet->Clone();
  for (char16_t u : partners) ClassSet->Include(u);
}

bool TRegexCompilerFlavored::ClassByLowerCase(TRegexTreeToken* ClassToken) const {
  if (IsByteSource() || !RegexFlavorClassFoldsByLowerCase(FlavoredTree()->Flavor) ||
      Tree->CaseInsensitiveAt(ClassToken) != cmUnicode)
    return false;
  // Only literal members: shorthands and properties keep their own case rules.
  for (const TRegexTreeToken* it = ClassToken->FirstChild.get(); it; it = it->Next.get()) {
    if (it->TokenType == rttClassLiteral || it->IsCommentOrWhitespace() || it->TokenType == rttWhitespace) continue;
    if (it->TokenType == rttClassItem &&
        (it->Aspect == faClassNegation || it->Aspect == faClassRange || it->Aspect.Kind == rakCharacters))
      continue;
    return false;
  }
  return true;
}

void TRegexCompilerFlavored::AddLowerCasePartners(TPatternToken* Token) {
  if (Token->Kind != tkCharClass || !Token->CharSet) return;
  static const std::u16string cased = [] {
    std::u16string units;
    for (uint32_t u = 0; u <= 0xFFFF; ++u)
      if (patsvc::LowerOf(char16_t(u), cmUnicode) != char16_t(u)) units.push_back(char16_t(u));
    return units;
  }();
  // The lower case of each member, then every unit whose lower case is in.
  for (int pass = 0; pass < 2; ++pass) {
    std::u16string partners;
    for (char16_t u : cased) {
      const char16_t lower = patsvc::LowerOf(u, cmUnicode);
      if (pass == 0 && Token->CharSet->Contains(u) && !Token->CharSet->Contains(lower)) partners.push_back(lower);
      if (pass == 1 && !Token->CharSet->Contains(u) && Token->CharSet->Contains(lower)) partners.push_back(u);
    }
    if (partners.empty()) continue;
    if (Token->CharSet->Shared) Token->CharSet = Token->CharSet->Clone();
    for (char16_t u : partners) Token->CharSet->Include(u);
  }
}

}  // namespace vtq
