// The regex parser's frame: construction, the parse loop with its two grammar
// matchers, token creation with the tree's token limit, the tree-building
// operations the actions share, and the finishing of the tree (closing what
// the text left open, numbering late groups, checking references).
#include "regex/regex_parser.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <string>
#include <typeinfo>
#include <unordered_map>

#include "buffer/unicode_string_data.h"
#include "pattern/single_unit_test.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_feature_sets.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Ends a grammar run quietly at the token limit; only RunGrammar catches it.
struct ETokenLimitReached {};

bool IsRangeHyphen(const TRegexTreeToken* t) { return t && t->TokenType == rttClassItem && t->Aspect == faClassRange; }

bool IsClassLineBreak(char16_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

const TAspectSet6 kConditionalGroups = TAspectSet6::Range(139, 149) + TAspectSet6::Range(151, 157);
const TAspectSet6 kLookarounds = TAspectSet6{74, 75, 85, 86, 87} + TAspectSet6::Range(77, 82);
const TAspectSet5 kWordBoundaryAnchors = TAspectSet5{20, 31, 32} + TAspectSet5::Range(23, 29);
const TAspectSet1 kAlternationsEndingAlternatives{7, 8, 9, 13, 14};

// Reference and condition sets of the tree finishing.
constexpr TAspectSet6 kNamedRefsAnyType{60, 61};
constexpr TAspectSet6 kNamedRefs = TAspectSet6::Range(39, 43) + TAspectSet6{48, 49};
constexpr TAspectSet6 kNumberedRefsAnyType{28, 29};
constexpr TAspectSet6 kNumberedRefs =
    TAspectSet6{3, 4} + TAspectSet6::Range(7, 12) + TAspectSet6::Range(15, 20) + TAspectSet6::Range(44, 47);
constexpr TAspectSet6 kConditions{139, 140, 146, 147, 148};
constexpr TAspectSet6 kBalancing{70, 71};
constexpr TAspectSet6 kForwardCalls = TAspectSet6::Range(115, 119);
constexpr TAspectSet6 kNumberedCalls = TAspectSet6::Range(104, 108) + TAspectSet6{154};
constexpr TAspectSet6 kNamedCalls = TAspectSet6::Range(120, 123) + TAspectSet6{156};

}  // namespace

bool CountTreeToken(TRegexTree& Tree, TRegexTreeToken* Token) {
  if (++Tree.TokenCount <= TRegexTree::kMaxTokens) return false;
  Token->TokenType = rttTooLong;
  Token->EndPos = Token->StartPos;
  return true;
}

void SetPlaceholderToken(TRegexTree& Tree, TRegexTreeToken* Token, TPatternPlaceholder* Found,
                         const std::u16string& Text) {
  if (Found) {
    Token->TokenType = Found->IsInvalid() ? rttInvalidPlaceholder : rttPlaceholder;
    Token->Placeholder = Found;
  } else {
    Token->TokenType = rttInvalidPlaceholder;
    Tree.OwnedPlaceholders.push_back(std::make_unique<TPatternPlaceholderInvalid>(Text));
    Token->Placeholder = Tree.OwnedPlaceholders.back().get();
  }
}

TRegexParser::TRegexParser(bool Placeholders) { BuildGrammar(Placeholders); }

TRegexParser::TRegexParser(bool, TDeferGrammar) {}

TRegexParser::~TRegexParser() {
  // The class grammar shares groups of the main grammar's pattern.
  ClassMatcher.reset();
  Matcher.reset();
  while (BranchReset) BranchReset = std::move(BranchReset->Previous);
}

bool TRegexParser::Took(const TPatternGroup* G) { return G && G->Length() > 0; }

int32_t TRegexParser::CharBytesBeforeInStore(int32_t Pos) {
  PosKVEdit p = Source->PosAt(Pos);
  Source->PrevChar(p);
  return Pos - p.Offset;
}

int32_t TRegexParser::CharBytesAt(int32_t Pos) {
  if (Source->FixedCharBytes > 0) return Source->FixedCharBytes;
  PosKVEdit p = Source->PosAt(Pos);
  Source->NextChar(p);
  return p.Offset - Pos;
}

char16_t TRegexParser::CharBeforeInStore(int32_t Pos) {
  PosKVEdit p = Source->PosAt(Pos);
  return Source->PrevChar(p);
}

char16_t TRegexParser::CharAt(int32_t Pos) {
  if (SourceUnits) {  // (as the string store's NextChar reads it)
    const size_t i = size_t(Pos / 2);
    return Pos >= 0 && i < SourceUnits->size() ? (*SourceUnits)[i] : u'\0';
  }
  PosKVEdit p = Source->PosAt(Pos);
  return Source->NextChar(p);
}

bool TRegexParser::CachedOption(TOptionCaches& Caches, const TRegexTreeToken* T,
                                bool (TRegexTree::*At)(const TRegexTreeToken*) const) {
  // An answer that holds for every token is looked up once per set of mode
  // modifiers: a walk of the tree per group would make parsing quadratic.
  const bool whole = !T || ModeModifierCount == 0 || Tree->ModesHoldForWholeRegex();
  if (whole) {
    if (Caches.Whole.Count != ModeModifierCount) Caches.Whole = {ModeModifierCount, (Tree->*At)(nullptr)};
    return Caches.Whole.Value;
  }
  // A token with no mode modifier before it in its chain, in a group that
  // is no mode span, has the setting of its group; climbing that way
  // reaches a chain whose answer is known, so deep nesting costs no walk
  // to the top for every token.
  if (Caches.Last.Count == ModeModifierCount && Caches.LastParent == T->Parent) return Caches.Last.Value;
  std::vector<const TRegexTreeToken*> path;
  const TRegexTreeToken* t = T;
  bool value;
  for (;;) {
    auto it = Caches.ByParent.find(t->Parent);
    if (it != Caches.ByParent.end() && it->second.Count == ModeModifierCount) {
      value = it->second.Value;
      if (t == T) {
        Caches.LastParent = T->Parent;
        Caches.Last = it->second;
      }
      break;
    }
    path.push_back(t);
    bool modifierBefore = false;
    for (const TRegexTreeToken* s = t; s && !modifierBefore; s = s->Prev)
      modifierBefore = AspectIn(s->Aspect, RegexModeModifierGroups);
    const TRegexTreeToken* p = t->Parent;
    if (modifierBefore || !p || p->Aspect == faModeSpan) {
      value = (Tree->*At)(t);
      break;
    }
    t = p;
  }
  for (const TRegexTreeToken* x : path) Caches.ByParent[x->Parent] = {ModeModifierCount, value};
  if (!path.empty()) {
    Caches.LastParent = T->Parent;
    Caches.Last = {ModeModifierCount, value};
  }
  return value;
}

bool TRegexParser::FreeSpacingHere() { return CachedOption(FreeSpacingCache, Tree->Current, &TRegexTree::FreeSpacingAt); }

bool TRegexParser::ExplicitCaptureHere(const TRegexTreeToken* T) {
  return CachedOption(ExplicitCaptureCache, T, &TRegexTree::ExplicitCaptureAt);
}

bool TRegexParser::KnownGroupName(const std::u16string& N) const { return Tree->GroupNames.count(N) != 0; }

bool TRegexParser::AskCheckBackRef(int32_t ANumber, const std::u16string& AName) const {
  return OnCheckBackRef && OnCheckBackRef(ANumber, AName, false);
}

std::u16string TRegexParser::TextFrom(int32_t Pos) { return Source->GetText(LastPos, Pos); }

// --- Parsing ---

void TRegexParser::Parse(TKVEditorData* ASource, int32_t FromOffset, int32_t ToOffset, TRegexTree* ATree) {
  if (!ASource || !ATree) return;
  Source = ASource;
  Tree = ATree;
  // (The exact type: a cheaper test than a cast, once per parse.)
  SourceUnits = typeid(*Source) == typeid(TKVEditorDataUnicodeString)
                    ? &static_cast<TKVEditorDataUnicodeString*>(Source)->Text
                    : nullptr;
  FromOffset = std::clamp(FromOffset, 0, Source->Size);
  ToOffset = std::clamp(ToOffset, FromOffset, Source->Size);
  ParseEnd = ToOffset;
  // An action asks for a restart after it changed an option of the tree;
  // the second run sees the option, so a handful of runs always suffices.
  int runs = 0;
  do {
    Tree->Clear();
    RestartRequested = false;
    ResetState();
    LastPos = FromOffset;
    RunGrammar(Source, FromOffset, ToOffset);
  } while (RestartRequested && ++runs < 16);
  FinishTree();
  Tree = nullptr;
  Source = nullptr;
  SourceUnits = nullptr;
}

void TRegexParser::RunGrammar(TKVEditorData* Text, int32_t From, int32_t To) {
  ClassDepth = 0;
  CloseSearches.clear();
  PlainStepCount = 0;
  PairStepCount = 0;
  SettledStepCount = 0;
  GrammarSearchCount = 0;
  // (A string store's cursor is its offset alone: its LocatePos leaves the
  // cursor as it is, so the two virtual calls are spared for it.)
  const bool stringStore = typeid(*Text) == typeid(TKVEditorDataUnicodeString);
  const PosKVEdit from = stringStore ? PosKVEdit{From, 0, nullptr} : Text->PosAt(From);
  const PosKVEdit to = stringStore ? PosKVEdit{To, 0, nullptr} : Text->PosAt(To);
  // The matchers must not keep the text after the run, also when an action
  // raises.
  struct ClearOnExit {
    TRegexParser& p;
    ~ClearOnExit() {
      p.Matcher->Clear();
      p.ClassMatcher->Clear();
    }
  } clearOnExit{*this};
  // Plain steps read UTF-16 units in place.
  const bool plainSteps = PlainStepsAllowed && Text->HasFixedUnits() && Text->FixedCharBytes == 2;
  const std::u16string* units = nullptr;
  if (plainSteps) {
    // (This class's literal event only ever extends or starts a literal
    // token, and always accepts; a derived parser's may look at each
    // character.)
    // (Learned once per grammar: only a new grammar is looked at.)
    if (!MainPlain.Start || MainPlain.Start != Matcher->Pattern->Start || !ClassPlain.Start ||
        ClassPlain.Start != ClassMatcher->Pattern->Start) {
      const TPatternTokenEvent literal = TPatternTokenEvent::Bind<&TRegexParser::ParseLiteral>(this);
      const TPatternTokenEvent* literalRuns = typeid(*this) == typeid(TRegexParser) ? &literal : nullptr;
      // (The same for its class-character event, which extends or starts a
      // class literal.)
      const TPatternTokenEvent classChar = TPatternTokenEvent::Bind<&TRegexParser::ParseClassChar>(this);
      const TPatternTokenEvent* classCharRuns = literalRuns ? &classChar : nullptr;
      LearnPlainSteps(*Matcher->Pattern, Settled, MainPlain, literalRuns, classCharRuns);
      LearnPlainSteps(*ClassMatcher->Pattern, Settled, ClassPlain, literalRuns, classCharRuns);
    }
    // (The exact type: a cheaper test than a cast, once per run.)
    if (stringStore) units = &static_cast<TKVEditorDataUnicodeString*>(Text)->Text;
  }
  try {
    TPatternMatcher* main = Matcher.get();
    TPatternMatcher* cls = ClassMatcher.get();
    TPatternMatcher* running = nullptr;
    PosKVEdit at = from;
    for (;;) {
      // The grammar of the text inside a class, or the main one.
      TPatternMatcher* next = ClassDepth > 0 ? cls : main;
      bool moved = false;
      // (After an empty match the grammar's search decides how to go on.)
      const bool afterEmpty = running && running->MatchStart.Offset == running->MatchEnd.Offset;
      for (bool again = plainSteps && !afterEmpty; again;) {
        TPlainSteps& steps = next == cls ? ClassPlain : MainPlain;
        // (A string store's next unit is looked at here, to spare a call.)
        if (units && !(at.Offset < To && size_t(at.Offset) / 2 < units->size() && (*units)[size_t(at.Offset) / 2] < 128 &&
                       steps.Starts[(*units)[size_t(at.Offset) / 2]]))
          break;
        bool stepped = false;
        if (!TakePlainSteps(Text, units, *next, steps, next == cls, at, To, stepped)) return;
        moved = moved || stepped;
        // Again with the other grammar when a step opened or closed a class.
        TPatternMatcher* now = ClassDepth > 0 ? cls : main;
        again = stepped && now != next;
        next = now;
      }
      // (Nothing of the grammar matches at the end: the search would fail.)
      if (plainSteps && at.Offset >= To && (next == cls ? ClassPlain : MainPlain).NothingAtEnd) break;
      ++GrammarSearchCount;
      bool found;
      if (!running || next != running || moved) {
        found = next->FindInRange(at, to, From, To, Text, running != nullptr || moved, false);
        running = next;
      } else {
        found = running->FindNext();
      }
      if (!found) break;
      at = running->MatchEnd;
    }
  } catch (const ETokenLimitReached&) {
  }
}

namespace {

// Whether a grammar alternative surely fails at once on the ASCII unit U,
// touching nothing: its first token is one test of one character (or a text
// whose first character is not U), needed at least once, with no capture,
// condition, look-behind or failure event.
bool AlternativeRejectsUnit(const TPatternToken* T, char16_t U) {
  if (T->MinCount < 1 || T->IsCondition || T->Backward || T->IsAnchor || T->ZeroWidth || T->OpensCapture ||
      T->CaptureGroup != nullptr || T->BalanceGroup != nullptr || T->IsFail || T->IsEmpty || T->OnFail)
    return false;
  switch (T->Kind) {
    case tkChar: case tkCharClass: case tkCategory: case tkScript: case tkBlock:
      return !SingleUnitAccepts(T, U);
    case tkText:
      return !T->Negated && T->Caseless == 0 && !T->Text.empty() && T->Text[0] != U;
    case tkLineBreak:  // (the ASCII line breaks are LF, VT, FF and CR)
      return !T->Negated && (U < 0x0A || U > 0x0D);
    default:
      return false;
  }
}

// Whether the alternative T is one token that takes the ASCII unit U alone
// and ends the grammar's match there, its event deciding the step: a
// single-character test that accepts U, exactly once, with nothing after it
// and no capture, condition or failure event.
bool AlternativeTakesUnitAlone(const TPatternToken* T, char16_t U) {
  if (T->MinCount != 1 || T->MaxCount != 1 || T->Next || T->Parent || T->Child || !T->OnMatch || T->OnFail ||
      T->CaptureGroup || T->BalanceGroup || T->OpensCapture || T->IsCondition || T->Backward || T->IsAnchor ||
      T->ZeroWidth || T->IsFail || T->IsEmpty)
    return false;
  switch (T->Kind) {
    case tkAnyChar: case tkChar: case tkCharClass: case tkCategory: case tkScript: case tkBlock:
      return SingleUnitAccepts(T, U);
    default:
      return false;
  }
}

// The unit after the lead of a two-character step: an ASCII unit, or
// kRangeEnd at the end of the range.
constexpr char16_t kRangeEnd = 128;

bool TokenTouchesNothing(const TPatternToken* T) {
  return !T->IsCondition && !T->Backward && !T->IsAnchor && !T->ZeroWidth && !T->OpensCapture &&
         T->BalanceGroup == nullptr && !T->IsFail && !T->OnFail;
}

// Whether the token T fails at once on U (or at the end of the range),
// touching nothing: a one-character test needed at least once, or a text,
// whose first character rejects U. A capture of the token is never opened
// when its first repeat fails.
bool TokenRejects(const TPatternToken* T, char16_t U) {
  // (The end of the subject, away from it.)
  if (T->Kind == tkSubjectEdge && !T->Backward && !T->OnFail && T->CaptureGroup == nullptr && !T->IsCondition)
    return U != kRangeEnd;
  if (T->MinCount < 1 || !TokenTouchesNothing(T) || T->IsEmpty) return false;
  if (IsSingleUnitKind(T->Kind)) return U == kRangeEnd || !SingleUnitAccepts(T, U);
  if (T->Kind == tkText && !T->Negated && T->Caseless == 0 && !T->Text.empty() && T->CaptureGroup == nullptr)
    return U == kRangeEnd || T->Text[0] != U;
  // (The ASCII line breaks are LF, VT, FF and CR.)
  if (T->Kind == tkLineBreak && !T->Negated && T->CaptureGroup == nullptr)
    return U == kRangeEnd || U < 0x0A || U > 0x0D;
  return false;
}

bool AlternativesReject(const TPatternToken* T, char16_t U);

// Whether the alternative that begins with T fails at once on U: a token
// that TokenRejects, or a group without captures or events whose
// alternatives all fail so.
bool AlternativeFails(const TPatternToken* T, char16_t U) {
  if (TokenRejects(T, U)) return true;
  return T->Kind == tkGroup && T->MinCount >= 1 && TokenTouchesNothing(T) && T->CaptureGroup == nullptr &&
         !T->OnMatch && !T->Negative && T->LookbehindMax == 0 && T->CallGroup == nullptr && T->Child &&
         AlternativesReject(T->Child, U);
}

// Whether every alternative from T on fails at once on U.
bool AlternativesReject(const TPatternToken* T, char16_t U) {
  for (; T; T = T->Alternative)
    if (!AlternativeFails(T, U)) return false;
  return true;
}

// Whether T, a one-character test that may repeat from zero times (not
// lazily), takes nothing at U and what follows it in the chain then fails:
// the matcher only runs T's event, with a repeat count of 0, before the
// alternative fails.
bool RepeatsZeroThenRejects(const TPatternToken* T, char16_t U) {
  return T->MinCount == 0 && !T->Lazy && IsSingleUnitKind(T->Kind) && TokenTouchesNothing(T) &&
         T->CaptureGroup == nullptr && !T->Parent && !T->Child && !T->IsEmpty &&
         (U == kRangeEnd || !SingleUnitAccepts(T, U)) && T->Next && AlternativesReject(T->Next, U);
}

// Whether T is an empty token that ends the grammar's match.
bool EmptyEndsMatch(const TPatternToken* T) {
  return T->Kind == tkEmpty && T->MinCount == 1 && T->MaxCount == 1 && !T->Next && !T->Parent && !T->Child &&
         TokenTouchesNothing(T) && T->CaptureGroup == nullptr;
}

// Whether T may lead a two-character step on U: a one-character test read
// exactly once, touching nothing but its event, followed in the top chain
// by the alternatives that decide the second character.
bool LeadsPair(const TPatternToken* T, char16_t U) {
  return T->MinCount == 1 && T->MaxCount == 1 && IsSingleUnitKind(T->Kind) && TokenTouchesNothing(T) &&
         T->CaptureGroup == nullptr && !T->IsEmpty && T->Next && !T->Parent && !T->Child && SingleUnitAccepts(T, U);
}

}  // namespace

void TRegexParser::LearnPlainSteps(const TPattern& Grammar, const TSettledTokens& Settled, TPlainSteps& Steps,
                                   const TPatternTokenEvent* Literal, const TPatternTokenEvent* ClassChar) {
  if (Steps.Start == Grammar.Start && Steps.Start != nullptr) return;
  Steps.Start = Grammar.Start;
  Steps.Any = false;
  Steps.NothingAtEnd = false;
  Steps.Intervals = false;
  Steps.Groups = false;
  Steps.Calls = false;
  Steps.Properties = false;
  Steps.ClassProperties = false;
  Steps.HexEscapes = false;
  Steps.HexPair = nullptr;
  Steps.HexBraceDigits = nullptr;
  Steps.HexBraceClose = nullptr;
  Steps.BackrefDigits = false;
  Steps.NamedRefs = false;
  Steps.HashUnlessFreeSpacing = false;
  Steps.PosixClasses = false;
  Steps.Quantifier.fill(-1);
  Steps.LiteralRun.fill(false);
  Steps.ClassCharRun.fill(false);
  for (std::vector<TPatternToken*>& takers : Steps.Takers) takers.clear();
  for (std::unique_ptr<TPairLead>& pair : Steps.Pairs) pair.reset();
  Steps.Starts.fill(false);
  if (!Grammar.Start || !Grammar.Anchored || Grammar.PostMatch) return;
  // (A step ends the grammar's match at its first possible end.)
  const bool pairs = !Grammar.LongestMatch && !Grammar.ShortestMatch;
  Steps.NothingAtEnd = AlternativesReject(Grammar.Start, kRangeEnd);
  for (char16_t u = 0; u < 128; ++u) {
    std::vector<TPatternToken*>& takers = Steps.Takers[u];
    TPatternToken* t = Grammar.Start;
    bool hashGuard = false;
    for (; t; t = t->Alternative) {
      if (AlternativeTakesUnitAlone(t, u)) {
        takers.push_back(t);
      } else if (!AlternativeRejectsUnit(t, u)) {
        // (The comment's '#' first, its event failing unless free-spacing
        // is on: the step asks that itself and passes over it.)
        if (u == u'#' && t == Settled.CommentLead && takers.empty() && !hashGuard &&
            t->OnMatch.Code ==
                TPatternTokenEvent::Bind<&TRegexParser::RequireCommentFreeSpacing>(static_cast<TRegexParser*>(nullptr))
                    .Code) {
          hashGuard = true;
          continue;
        }
        break;  // an alternative that reads further: the grammar's own step
      }
    }
    if (t) takers.clear();
    Steps.HashUnlessFreeSpacing = Steps.HashUnlessFreeSpacing || (hashGuard && !takers.empty());
    // (A guarded '#' is a step of its own: the run's characters before it
    // would not ask.)
    Steps.LiteralRun[u] = Literal && takers.size() == 1 && takers[0]->OnMatch == *Literal && !hashGuard;
    Steps.ClassCharRun[u] = ClassChar && takers.size() == 1 && takers[0]->OnMatch == *ClassChar && !hashGuard &&
                            !IsClassLineBreak(u);
    // A settled step's lead: the grammar's own token, every alternative
    // before it rejecting the character.
    if (t && pairs) {
      bool before = true;
      for (const TPatternToken* a = Grammar.Start; a != t && before; a = a->Alternative)
        before = AlternativeFails(a, u) || AlternativeRejectsUnit(a, u);
      if (before && u == u'{' && t == Settled.IntervalLead && Settled.IntervalLead) Steps.Intervals = true;
      if (before && u == u'[' && t == Settled.PosixLead && Settled.PosixLead && Settled.PosixClose)
        Steps.PosixClasses = true;
      // (The group's first alternative: spaces, then the '?'.)
      if (before && u == u'(' && t == Settled.GroupLead && t && t->Next == Settled.GroupSpace &&
          Settled.GroupSpace && Settled.GroupSpace->Next == Settled.GroupQuestion && Settled.GroupQuestion &&
          Settled.ModeLetters && Settled.ModeSpan && Settled.ModeModifier &&
          std::find(Settled.GroupKind.begin(), Settled.GroupKind.end(), nullptr) == Settled.GroupKind.end()) {
        Steps.Groups = true;
        // (Recursions and calls by number: every alternative after the '?'
        // before "R)", and before the sign, rejects what begins them,
        // touching nothing (a look-ahead counts when its own alternatives
        // all reject it); the sign, read possessively, takes '+' and '-',
        // the number, possessively, the ASCII digits, and the ')' with the
        // event ends the grammar's match.)
        auto questionRejects = [&Settled](char16_t U, const TPatternToken* Last) {
          const TPatternToken* a = Settled.GroupQuestion->Next;
          for (; a && a != Last; a = a->Alternative) {
            if (AlternativeFails(a, U) || AlternativeRejectsUnit(a, U)) continue;
            const bool aheadRejects = a->Kind == tkGroup && a->ZeroWidth && !a->Negative && !a->Backward &&
                                      a->LookbehindMax == 0 && a->MinCount >= 1 && !a->OnFail && !a->IsCondition &&
                                      !a->CaptureGroup && !a->OpensCapture && !a->BalanceGroup && a->Child &&
                                      AlternativesReject(a->Child, U);
            if (!aheadRejects) return false;
          }
          return a == Last;
        };
        const TPatternToken* r = Settled.Recursion;
        const TPatternToken* sign = Settled.CallSign;
        const TPatternToken* number = Settled.CallNumber;
        const TPatternToken* close = Settled.CallClose;
        auto inner = [](const TPatternToken* d) {
          return !d->Parent && !d->Child && !d->Lazy && !d->IsEmpty && !d->OnFail && !d->IsCondition &&
                 !d->Backward && !d->IsAnchor && !d->ZeroWidth && !d->OpensCapture && !d->BalanceGroup &&
                 !d->IsFail;
        };
        bool calls = r && sign && number && close && inner(r) && inner(sign) && inner(number) && inner(close) &&
                     r->Kind == tkText && r->Text == u"R)" && !r->Negated && r->Caseless == 0 && r->OnMatch &&
                     !r->CaptureGroup && !r->Next && r->MinCount == 1 && r->MaxCount == 1 &&
                     r->Alternative == sign && IsSingleUnitKind(sign->Kind) && IsSingleUnitKind(number->Kind) &&
                     IsSingleUnitKind(close->Kind) && sign->Next == number && number->Next == close &&
                     !close->Next && sign->Possessive && sign->MinCount == 0 && sign->MaxCount == 1 &&
                     number->Possessive && number->MinCount == 1 && sign->CaptureGroup && number->CaptureGroup &&
                     sign->CaptureGroup != number->CaptureGroup && !sign->OnMatch && !number->OnMatch &&
                     close->OnMatch && !close->CaptureGroup && close->MinCount == 1 && close->MaxCount == 1;
        for (char16_t d = 0; d < 128 && calls; ++d) {
          const bool digit = d >= u'0' && d <= u'9';
          calls = SingleUnitAccepts(sign, d) == (d == u'+' || d == u'-') && SingleUnitAccepts(number, d) == digit &&
                  SingleUnitAccepts(close, d) == (d == u')');
        }
        calls = calls && questionRejects(u'R', r);
        for (const char16_t c : std::u16string_view(u"+-0123456789"))
          calls = calls && questionRejects(c, sign);
        Steps.Calls = calls;
      }
      // (An escape's alternatives before 'p', and before 'P', reject the
      // letter, and each property's tokens follow one another.)
      // (The same for a class's escape, with the class's property tokens.)
      const bool classEscape = t && t == Settled.ClassEscapeLead;
      if (before && u == u'\\' && t && (t == Settled.EscapeLead || classEscape) && !t->OnMatch) {
        bool properties = true;
        for (size_t k = 0; k < 2 && properties; ++k) {
          const TSettledTokens::TPropertyTokens& p = (classEscape ? Settled.ClassProperty : Settled.Property)[k];
          const TPatternToken* lead = (classEscape ? Settled.ClassPropertyLead : Settled.PropertyLead)[k];
          // (The one-letter form: the braced one's alternative, one
          // character read once, its capture the name's, the end of the
          // grammar's match.)
          const TPatternToken* l = p.Letter;
          properties = lead && p.Open && lead->Next == p.Open && p.Open->Next == p.Caret && p.Caret &&
                       p.Caret->Next == p.Name && p.Name && p.Name->Next == p.Close && p.Close && !p.Close->Next &&
                       !p.Open->OnMatch && !p.Name->OnMatch && IsSingleUnitKind(p.Name->Kind) && l &&
                       p.Open->Alternative == l && !l->Alternative && !l->Next && !l->Parent && !l->Child &&
                       l->OnMatch && !l->OnFail && IsSingleUnitKind(l->Kind) && l->MinCount == 1 &&
                       l->MaxCount == 1 && l->CaptureGroup == p.Name->CaptureGroup && l->CaptureGroup &&
                       !l->IsCondition && !l->Backward && !l->IsAnchor && !l->ZeroWidth && !l->OpensCapture &&
                       !l->BalanceGroup && !l->IsFail && !l->IsEmpty && !l->Lazy;
          const char16_t letter = k == 0 ? u'p' : u'P';
          const TPatternToken* a = t->Next;
          for (; a && a != lead && properties; a = a->Alternative)
            properties = AlternativeFails(a, letter) || AlternativeRejectsUnit(a, letter);
          properties = properties && a == lead;
        }
        Steps.Properties = properties;
        Steps.ClassProperties = properties && classEscape;
      }
      // (A hex escape: the escape's alternatives before 'x' reject it, and
      // the first form after it is exactly two hex digits, the end of the
      // grammar's match.)
      const int hexKind = !t || t->OnMatch           ? -1
                          : t == Settled.EscapeLead      ? 0
                          : t == Settled.ClassEscapeLead ? 1
                                                         : -1;
      if (before && u == u'\\' && hexKind >= 0) {
        const TPatternToken* letter = Settled.HexLetter[size_t(hexKind)];
        TPatternToken* pair = Settled.HexPair[size_t(hexKind)];
        bool hex = letter && pair && letter->Next == pair && !letter->OnMatch && IsSingleUnitKind(letter->Kind) &&
                   letter->MinCount == 1 && letter->MaxCount == 1 && pair->OnMatch && !pair->Next &&
                   !pair->Child && !pair->Parent && IsSingleUnitKind(pair->Kind) && pair->MinCount == 2 &&
                   pair->MaxCount == 2 && pair->CaptureGroup;
        const TPatternToken* a = t->Next;
        for (; a && a != letter && hex; a = a->Alternative)
          hex = AlternativeFails(a, u'x') || AlternativeRejectsUnit(a, u'x');
        hex = hex && a == letter;
        // (The digits' test: ASCII hex digits, and nothing else of ASCII.)
        for (char16_t d = 0; d < 128 && hex; ++d) {
          const bool digit = (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F');
          hex = SingleUnitAccepts(pair, d) == digit;
        }
        if (hex) {
          Steps.HexEscapes = true;
          Steps.HexPair = pair;
          // (The braced form, the two digits' alternative: '{', one to four
          // hex digits read possessively into the same capture, '}' with
          // the event, the end of the grammar's match.)
          const TPatternToken* open = Settled.HexBraceOpen[size_t(hexKind)];
          TPatternToken* digits = Settled.HexBraceDigits[size_t(hexKind)];
          TPatternToken* close = Settled.HexBraceClose[size_t(hexKind)];
          auto single = [](const TPatternToken* t) {
            return !t->Parent && !t->Child && !t->Lazy && !t->IsEmpty && !t->OnFail && !t->IsCondition &&
                   !t->Backward && !t->IsAnchor && !t->ZeroWidth && !t->OpensCapture && !t->BalanceGroup &&
                   !t->IsFail && IsSingleUnitKind(t->Kind);
          };
          bool braces = open && digits && close && pair->Alternative == open && !open->Alternative &&
                        single(open) && single(digits) && single(close) && open->Next == digits &&
                        digits->Next == close && !close->Next && !open->OnMatch && !open->CaptureGroup &&
                        open->MinCount == 1 && open->MaxCount == 1 && !digits->OnMatch &&
                        digits->CaptureGroup == pair->CaptureGroup && digits->MinCount == 1 &&
                        digits->MaxCount == 4 && digits->Possessive && close->OnMatch && !close->CaptureGroup &&
                        close->MinCount == 1 && close->MaxCount == 1 && SingleUnitAccepts(open, u'{') &&
                        SingleUnitAccepts(close, u'}');
          for (char16_t d = 0; d < 128 && braces; ++d) {
            const bool digit = (d >= u'0' && d <= u'9') || (d >= u'a' && d <= u'f') || (d >= u'A' && d <= u'F');
            braces = SingleUnitAccepts(digits, d) == digit && SingleUnitAccepts(open, d) == (d == u'{') &&
                     SingleUnitAccepts(close, d) == (d == u'}');
          }
          if (braces) {
            Steps.HexBraceDigits = digits;
            Steps.HexBraceClose = close;
          }
        }
      }
      // (A reference by number: the escape's alternatives before its first
      // digit reject every digit from '1', the first digit's test takes
      // those of ASCII and the second's every ASCII digit, and the second,
      // read at most once, ends the grammar's match.)
      if (before && u == u'\\' && t && t == Settled.EscapeLead && !t->OnMatch) {
        const TPatternToken* first = Settled.BackrefDigit;
        const TPatternToken* second = Settled.BackrefNextDigit;
        auto plain = [](const TPatternToken* d) {
          return !d->Parent && !d->Child && !d->Lazy && !d->IsEmpty && !d->OnFail && !d->IsCondition &&
                 !d->Backward && !d->IsAnchor && !d->ZeroWidth && !d->OpensCapture && !d->BalanceGroup &&
                 !d->IsFail && IsSingleUnitKind(d->Kind);
        };
        bool refs = first && second && first->Next == second && !second->Next && plain(first) && plain(second) &&
                    first->MinCount == 1 && first->MaxCount == 1 && second->MinCount == 0 && second->MaxCount == 1 &&
                    first->CaptureGroup && second->CaptureGroup == first->CaptureGroup;
        const TPatternToken* a = t->Next;
        for (; a && a != first && refs; a = a->Alternative)
          for (char16_t d = u'1'; d <= u'9' && refs; ++d) refs = AlternativeFails(a, d) || AlternativeRejectsUnit(a, d);
        refs = refs && a == first;
        for (char16_t d = 0; d < 128 && refs; ++d)
          refs = SingleUnitAccepts(first, d) == (d >= u'1' && d <= u'9') &&
                 SingleUnitAccepts(second, d) == (d >= u'0' && d <= u'9');
        Steps.BackrefDigits = refs;
        // (A reference by name: the escape's alternatives before the 'k'
        // reject it; after it the two forms, each an opening then the group
        // with the event: its target's first alternative a sign and a
        // number, read possessively, that reject a name's first character
        // (a word character that is no digit), the name's capture read
        // possessively up to the closing, which no name character, sign or
        // level accepts, and nothing after the closing.)
        auto inner = [](const TPatternToken* d) {
          return !d->Child && !d->Lazy && !d->IsEmpty && !d->OnFail && !d->IsCondition && !d->Backward &&
                 !d->IsAnchor && !d->ZeroWidth && !d->OpensCapture && !d->BalanceGroup && !d->IsFail &&
                 IsSingleUnitKind(d->Kind);
        };
        const TPatternToken* letter = Settled.RefLetter;
        bool named = letter && IsSingleUnitKind(letter->Kind) && !letter->OnMatch && !letter->CaptureGroup &&
                     letter->MinCount == 1 && letter->MaxCount == 1 && !letter->Parent && !letter->Child &&
                     letter->Next == Settled.NamedRef[0].Open && SingleUnitAccepts(letter, u'k');
        a = t->Next;
        for (; a && a != letter && named; a = a->Alternative)
          named = AlternativeFails(a, u'k') || AlternativeRejectsUnit(a, u'k');
        named = named && a == letter;
        for (size_t k = 0; k < 2 && named; ++k) {
          const TRefTokens& r = Settled.NamedRef[k];
          const char16_t close = k == 0 ? u'>' : u'\'';
          named = r.Open && r.Group && r.Sign && r.Number && r.Name && r.Level && r.Close && inner(r.Open) &&
                  inner(r.Sign) && inner(r.Number) && inner(r.Name) && inner(r.Close) && !r.Open->OnMatch &&
                  r.Open->MinCount == 1 && r.Open->MaxCount == 1 && r.Open->Next == r.Group &&
                  (k == 0 ? r.Open->Alternative == Settled.NamedRef[1].Open : true) && r.Group->Kind == tkGroup &&
                  r.Group->Atomic && r.Group->OnMatch && !r.Group->OnFail && !r.Group->CaptureGroup &&
                  !r.Group->Next && r.Group->MinCount == 1 && r.Group->MaxCount == 1 && !r.Group->Negative &&
                  !r.Group->ZeroWidth && r.Group->Child && r.Group->Child->Kind == tkGroup &&
                  r.Group->Child->Child == r.Sign && r.Group->Child->Next == r.Level && r.Level->Next == r.Close &&
                  !r.Close->Next && r.Sign->Next == r.Number && !r.Number->Next && r.Sign->Alternative == r.Name &&
                  !r.Name->Next && r.Sign->Possessive && r.Number->Possessive && r.Name->Possessive &&
                  r.Number->MinCount == 1 && r.Name->MinCount == 0 && r.Name->CaptureGroup &&
                  !r.Sign->OnMatch && !r.Number->OnMatch && !r.Name->OnMatch && !r.Close->OnMatch &&
                  !r.Close->CaptureGroup && r.Close->MinCount == 1 && r.Close->MaxCount == 1 &&
                  r.Level->MinCount == 0 && !r.Level->OnMatch && r.Level->Child && AlternativesReject(r.Level->Child, close);
          for (char16_t d = 0; d < 128 && named; ++d) {
            const bool word = (d >= u'a' && d <= u'z') || (d >= u'A' && d <= u'Z') || (d >= u'0' && d <= u'9') ||
                              d == u'_';
            const bool digit = d >= u'0' && d <= u'9';
            named = SingleUnitAccepts(r.Name, d) == word && SingleUnitAccepts(r.Number, d) == digit &&
                    SingleUnitAccepts(r.Sign, d) == (d == u'-') && SingleUnitAccepts(r.Close, d) == (d == close) &&
                    SingleUnitAccepts(r.Open, d) == (d == (k == 0 ? u'<' : u'\''));
          }
        }
        Steps.NamedRefs = named;
      }
      for (int8_t k = 0; k < 3; ++k)
        if (before && t == Settled.QuantifierLead[size_t(k)] && t) Steps.Quantifier[u] = k;
    }
    if (t && pairs && LeadsPair(t, u)) {
      // Alternatives before the lead that reject u for any reason of their
      // own (a capture that never opens) are passed over too.
      bool before = true;
      for (const TPatternToken* a = Grammar.Start; a != t && before; a = a->Alternative)
        before = AlternativeFails(a, u) || AlternativeRejectsUnit(a, u);
      if (before) {
        auto pair = std::make_unique<TPairLead>();
        pair->Lead = t;
        bool anyPlan = false;
        for (char16_t v = 0; v <= kRangeEnd; ++v) {
          TPairPlan& plan = pair->Plans[v];
          plan.Valid = true;
          for (TPatternToken* a = t->Next; a && !plan.Sure; a = a->Alternative) {
            if (AlternativeFails(a, v)) continue;
            if (RepeatsZeroThenRejects(a, v)) {
              if (a->OnMatch) plan.Actions.push_back({a, pakZeroRepeat});
            } else if (v != kRangeEnd && AlternativeTakesUnitAlone(a, v)) {
              plan.Actions.push_back({a, pakTakeSecond});
            } else if (EmptyEndsMatch(a)) {
              plan.Actions.push_back({a, pakTakeNothing});
              plan.Sure = !a->OnMatch;
            } else {
              plan.Valid = false;  // the grammar reads on: its own step
              break;
            }
          }
          // A lead with an event cannot hand the step back once the event
          // ran: its plan must end in a sure step.
          if (t->OnMatch && !plan.Sure) plan.Valid = false;
          bool takes = false;
          for (const TPairAction& a : plan.Actions) takes = takes || a.Kind != pakZeroRepeat;
          if (!takes) plan.Valid = false;
          if (!plan.Valid) plan.Actions.clear();
          anyPlan = anyPlan || plan.Valid;
        }
        if (anyPlan) Steps.Pairs[u] = std::move(pair);
      }
    }
    Steps.Starts[u] = !takers.empty() || Steps.Pairs[u] != nullptr || Steps.Quantifier[u] >= 0 ||
                      (u == u'{' && Steps.Intervals) || (u == u'(' && Steps.Groups) ||
                      (u == u'[' && Steps.PosixClasses) ||
                      (u == u'\\' && (Steps.Properties || Steps.HexEscapes || Steps.BackrefDigits || Steps.NamedRefs));
    Steps.Any = Steps.Any || Steps.Starts[u];
  }
}

bool TRegexParser::TakePlainSteps(TKVEditorData* Text, const std::u16string* Units, TPatternMatcher& Grammar,
                                  TPlainSteps& Steps, bool InClass, PosKVEdit& At, int32_t To, bool& Moved) {
  if (!Steps.Any) return true;
  TPatternMatcherState state;
  state.Repeat = 1;
  while (At.Offset < To && (ClassDepth > 0) == InClass) {
    // (The cursors of a step are never handed out by address, so that they
    // stay in registers: a cursor copied whole right after its offset was
    // changed in memory reads what two narrower stores wrote, which the
    // processor cannot forward, and such a stall cost a step a third of its
    // time. The store's own step goes through a cursor of its own.)
    PosKVEdit after = At;
    char16_t u;
    if (Units) {  // (a string store's step: the unit at the offset, two bytes on)
      const size_t i = size_t(At.Offset) / 2;
      u = i < Units->size() ? (*Units)[i] : u'\0';
      after.Offset += 2;
    } else {
      PosKVEdit next = At;
      u = Text->NextChar(next);
      after = next;
    }
    if (u >= 128 || after.Offset > To) break;
    if (Steps.Takers[u].empty()) {
      int taken = 0;
      // (Quantifiers and groups only where the next unit may settle them.)
      const size_t next = size_t(At.Offset) / 2 + 1;
      const char16_t second = Units && next < Units->size() ? (*Units)[next] : u'\0';
      if (Units && u == u'\\' && Steps.Properties && (second == u'p' || second == u'P'))
        taken = TakePropertyStep(Steps, Text, *Units, Grammar, At, To, Moved);
      else if (Units && u == u'\\' && Steps.HexEscapes && second == u'x')
        taken = TakeHexStep(Steps, Text, *Units, Grammar, At, To, Moved);
      else if (Units && u == u'\\' && Steps.NamedRefs && second == u'k')
        taken = TakeNamedRefStep(Text, *Units, Grammar, At, To, Moved);
      else if (Units && u == u'\\' && Steps.BackrefDigits && second >= u'1' && second <= u'9')
        taken = TakeBackrefStep(Text, *Units, Grammar, At, To, Moved);
      else if (Units && u == u'[' && Steps.PosixClasses && second == u':')
        taken = TakePosixStep(Text, *Units, Grammar, At, To, Moved);
      else if (Units && (u == u'{'   ? Steps.Intervals
                    : u == u'(' ? Steps.Groups && second == u'?'
                                : Steps.Quantifier[u] >= 0 &&
                                      (second == u'?' || second == u'+' || second == u' ' || second == u'\t')))
        taken = TakeSettledStep(Steps, u, Text, *Units, Grammar, At, To, Moved);
      if (taken == 0 && Steps.Pairs[u]) taken = TakePairStep(*Steps.Pairs[u], Text, Units, Grammar, At, To, Moved);
      if (taken < 0) return false;
      if (taken == 0) break;
      continue;
    }
    // ('#' begins a comment under free-spacing.)
    if (u == u'#' && Steps.HashUnlessFreeSpacing && FreeSpacingHere()) {
      const int taken = Units ? TakeCommentStep(*Units, Grammar, At, To, Moved) : 0;
      if (taken < 0) return false;
      if (taken == 0) break;
      continue;
    }
    // The grammar's captures are empty when such a token matches, as a
    // search of the grammar would leave them.
    if (!Moved) Grammar.ResetGroupsUnlessKnown();
    Moved = true;
    ++PlainStepCount;
    if (Units && Steps.LiteralRun[u]) {
      // The characters after it that the literal event alone takes join
      // its step: the event runs once, at the end of the run.
      const size_t end = std::min(Units->size(), size_t(To) / 2);
      size_t i = size_t(after.Offset) / 2;
      while (i < end && (*Units)[i] < 128 && Steps.LiteralRun[(*Units)[i]]) ++i;
      PlainStepCount += int32_t(i - size_t(after.Offset) / 2);
      after.Offset = int32_t(i * 2);
    }
    if (InClass && Units && Steps.ClassCharRun[u] && Units == SourceUnits && !ClassClosed && LastPos <= At.Offset) {
      // (As the literal run above; the class-character event always
      // accepts.)
      const size_t end = std::min(Units->size(), size_t(To) / 2);
      size_t i = size_t(after.Offset) / 2;
      while (i < end && (*Units)[i] < 128 && Steps.ClassCharRun[(*Units)[i]]) ++i;
      PlainStepCount += int32_t(i - size_t(after.Offset) / 2);
      const int32_t firstEnd = after.Offset;
      after.Offset = int32_t(i * 2);
      At = after;
      AddClassCharRun(firstEnd, after.Offset);
      continue;
    }
    state.Position = after;
    At = after;
    // A failing event passes the character to the next token that takes it,
    // as the matcher backtracks into the next alternative; when none is left
    // the grammar fails here and the run ends, as after a stopping event.
    bool taken = false;
    for (TPatternToken* t : Steps.Takers[u]) {
      state.Token = t;
      const TPatternTokenVerdict verdict = t->OnMatch(&state);
      if (verdict == ptvStop || verdict == ptvAbort) return false;
      if (verdict != ptvFail) {
        taken = true;
        break;
      }
    }
    if (!taken) return false;
  }
  return true;
}

int TRegexParser::TakePairStep(TPairLead& Pair, TKVEditorData* Text, const std::u16string* Units,
                               TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved) {
  // The lead's character, then the second one (or the end of the range).
  // (The cursors stay in registers: see TakePlainSteps.)
  PosKVEdit afterLead = At;
  if (Units) {
    afterLead.Offset += 2;
  } else {
    PosKVEdit next = At;
    Text->NextChar(next);
    afterLead = next;
  }
  PosKVEdit afterSecond = afterLead;
  char16_t v = kRangeEnd;
  if (afterLead.Offset < To) {
    if (Units) {
      const size_t i = size_t(afterLead.Offset) / 2;
      v = i < Units->size() ? (*Units)[i] : u'\0';
      afterSecond.Offset += 2;
    } else {
      PosKVEdit next = afterLead;
      v = Text->NextChar(next);
      afterSecond = next;
    }
    if (v >= 128 || afterSecond.Offset > To) return 0;
  }
  const TPairPlan& plan = Pair.Plans[v];
  if (!plan.Valid) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  TPatternMatcherState state;
  state.Repeat = 1;
  state.Position = afterLead;
  state.Token = Pair.Lead;
  if (Pair.Lead->OnMatch) {
    const TPatternTokenVerdict verdict = Pair.Lead->OnMatch(&state);
    if (verdict == ptvStop || verdict == ptvAbort) return -1;
    // A failing lead hands the character to the grammar untouched.
    if (verdict == ptvFail) return 0;
    // (An accepting event ends the grammar's match right there.)
    if (verdict == ptvAccept) {
      At = afterLead;
      ++PairStepCount;
      return 1;
    }
  }
  for (const TPairAction& a : plan.Actions) {
    state.Token = a.Token;
    state.Position = a.Kind == pakTakeSecond ? afterSecond : afterLead;
    state.Repeat = a.Kind == pakZeroRepeat ? 0 : 1;
    const TPatternTokenVerdict verdict = a.Token->OnMatch ? a.Token->OnMatch(&state) : ptvDefault;
    if (verdict == ptvStop || verdict == ptvAbort) return -1;
    if (verdict == ptvFail || (a.Kind == pakZeroRepeat && verdict != ptvAccept)) continue;
    At = state.Position;
    ++PairStepCount;
    return 1;
  }
  // Every taker declined: the grammar reads the step itself (a lead with an
  // event always ends in a sure taker).
  return 0;
}

namespace {

// The place of unit K of the text At is in (two bytes a unit).
PosKVEdit UnitAt(const PosKVEdit& At, size_t K) {
  PosKVEdit p = At;
  p.Offset = int32_t(K * 2);
  return p;
}

// Gives G the one capture of units From to To of Text (the text At is in),
// reset for Text first, as a search of the grammar leaves it. (Inline with
// what it calls: after the reset only a few stores are left of it.)
[[gnu::noinline, gnu::flatten]] void CaptureUnits(TPatternGroup* G, TKVEditorData* Text,
                                                              const PosKVEdit& At, size_t From, size_t To) {
  G->Reset(Text);
  G->OpenCapture(UnitAt(At, From));
  G->CloseCapture(UnitAt(At, To), 0, 0);
}

// The grammar matchers' knowledge that their groups are reset, kept through
// a step without the grammar that sets captures of its own: forgotten while
// the step runs (an event that raises leaves it forgotten, and the groups
// are then reset by the next run's first step), given back once the step
// has emptied its captures as a reset for the subject the main grammar's
// knowledge is about would. The class grammar, which shares some of these
// groups, keeps its knowledge where it is about the same subject; else it
// forgets it, and its next search resets every group (as it does whenever
// its last reset was not for the subject it searches). A run that took only
// such steps then ends with nothing for either matcher's Clear to walk.
//
// (Inline always: a step names its groups here, and the loop over them is
// then as short as the step's own list.)
class TStepCaptures {
 public:
  [[gnu::always_inline]] TStepCaptures(TPatternMatcher& AMain, TPatternMatcher& AClass)
      : Main(AMain), Class(AClass), MainKnown(AMain.GroupsKnownReset), ClassKnown(AClass.GroupsKnownReset) {
    Main.ForgetGroupsReset();
    Class.ForgetGroupsReset();
  }
  [[gnu::always_inline]] void Done(std::initializer_list<TPatternGroup*> Groups) {
    for (TPatternGroup* g : Groups) g->Reset(Main.GroupsResetFor);
    Main.GroupsKnownReset = MainKnown;
    if (Class.GroupsResetFor == Main.GroupsResetFor) {
      Class.GroupsKnownReset = ClassKnown;
    } else {
      Class.GroupsResetFor = nullptr;
    }
  }

 private:
  TPatternMatcher& Main;
  TPatternMatcher& Class;
  bool MainKnown, ClassKnown;
};

}  // namespace

int TRegexParser::TakeSettledStep(TPlainSteps& Steps, char16_t Lead, TKVEditorData* Text,
                                  const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At, int32_t To,
                                  bool& Moved) {
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  size_t i = size_t(At.Offset) / 2 + 1;
  auto digits = [&](size_t& k) {
    const size_t from = k;
    while (k < end && Units[k] >= u'0' && Units[k] <= u'9') ++k;
    return k - from;
  };
  // The character after the quantifier: ASCII, not a control character
  // other than a tab, or the end of the range. A space or a tab is the
  // start of a suffix only under free-spacing (the grammar's event for the
  // spaces rejects them otherwise, touching nothing). There the grammar's
  // event for the spaces runs and makes them white space, the suffix
  // after them failing: where the run of spaces and tabs, every one of
  // them skipped, ends at the end of the range or before a printable ASCII
  // character other than '?' and '+' (else the grammar reads it).
  size_t spaces = 0;
  TSuffixTokens* suffixTokens =
      Lead == u'{' ? nullptr : &Settled.QuantifierSuffix[size_t(std::max<int8_t>(Steps.Quantifier[Lead], 0))];
  auto suffixAt = [&](size_t k, char16_t& c) {
    c = 0;
    if (k >= end) return true;
    if (Units[k] == u' ' || Units[k] == u'\t') {
      c = u' ';
      if (!FreeSpacingHere()) return true;
      if (!suffixTokens || !suffixTokens->Spaces || !suffixTokens->Spaces->OnMatch) return false;
      size_t j = k;
      for (; j < end && (Units[j] == u' ' || Units[j] == u'\t'); ++j)
        if (!FreeSpacingSkips(Units[j])) return false;
      if (j < end && (Units[j] < u' ' || Units[j] >= 0x7F || Units[j] == u'?' || Units[j] == u'+')) return false;
      spaces = j - k;
      return true;
    }
    if (Units[k] < u' ' || Units[k] >= 0x7F) return false;
    if (Units[k] == u'?' || Units[k] == u'+') c = Units[k];
    return true;
  };
  char16_t suffix = 0;
  if (Lead == u'(') return TakeGroupStep(Text, Units, Grammar, At, To, Moved);
  if (Lead != u'{') {
    // A quantifier with a suffix (without one it is a two-character step).
    if (!suffixAt(i, suffix) || suffix == 0) return 0;
    if (!Moved) Grammar.ResetGroupsUnlessKnown();
    Moved = true;
    const int taken = RunQuantifierEvents(Settled.QuantifierLead[size_t(Steps.Quantifier[Lead])],
                                          Settled.QuantifierSuffix[size_t(Steps.Quantifier[Lead])], suffix,
                                          int32_t(i), At, int32_t(spaces));
    return taken;
  }
  // "{n,m}", "{n}", "{n,}" or "{,m}" (slots 0 to 3 of the close tokens).
  if (i >= end) return 0;
  const size_t minFrom = i;
  const size_t minLength = digits(i);
  size_t maxFrom = 0, maxLength = 0;
  int slot;
  if (i >= end) return 0;
  if (minLength > 0 && Units[i] == u'}') {
    slot = 1;
  } else if (Units[i] == u',') {
    maxFrom = ++i;
    maxLength = digits(i);
    if (i >= end || Units[i] != u'}' || (minLength == 0 && maxLength == 0)) return 0;
    slot = minLength == 0 ? 3 : maxLength == 0 ? 2 : 0;
  } else {
    return 0;
  }
  suffixTokens = &Settled.IntervalSuffix[size_t(slot)];
  if (!suffixAt(i + 1, suffix)) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  // (The steps below touch the grammars' groups themselves.)
  TStepCaptures captures(*Matcher, *ClassMatcher);
  // The digits as the grammar's captures hold them when its '}' matches.
  TKVEditorData* text = Text;
  auto capture = [&](TPatternGroup* g, size_t from, size_t length) {
    if (length == 0)
      g->Reset(text);
    else
      CaptureUnits(g, text, At, from, from + length);
  };
  capture(IntervalMin, minFrom, minLength);
  capture(IntervalMax, maxFrom, maxLength);
  const int taken = RunQuantifierEvents(Settled.IntervalClose[size_t(slot)], Settled.IntervalSuffix[size_t(slot)],
                                        suffix, int32_t(i + 1), At, int32_t(spaces));
  // (Later steps see the captures empty, as after the grammar's next reset.)
  captures.Done({IntervalMin, IntervalMax});
  return taken;
}

int TRegexParser::TakePropertyStep(const TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units,
                                   TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved) {
  // "\\p{" or "\\P{", a caret or none, name characters, '}'.
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  size_t i = size_t(At.Offset) / 2 + 1;
  const TSettledTokens::TPropertyTokens& p =
      (Steps.ClassProperties ? Settled.ClassProperty : Settled.Property)[Units[i] == u'P' ? 1 : 0];
  if (++i >= end) return 0;
  if (Units[i] != u'{') {
    // The one-letter form: the letter is the name's capture.
    if (Units[i] >= 128 || !SingleUnitAccepts(p.Letter, Units[i])) return 0;
    if (!Moved) Grammar.ResetGroupsUnlessKnown();
    Moved = true;
    return TakeCapturedStep(PropertyName, p.Letter, Text, At, i, i + 1, i + 1, 1);
  }
  const size_t caretAt = ++i;
  if (i < end && Units[i] == u'^') ++i;
  const size_t nameFrom = i;
  while (i < end && Units[i] < 128 && SingleUnitAccepts(p.Name, Units[i])) ++i;
  if (i == nameFrom || i >= end || Units[i] != u'}') return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  TPatternMatcherState state;
  state.Token = p.Caret;
  state.Position = UnitAt(At, nameFrom);
  state.Repeat = int32_t(nameFrom - caretAt);
  TPatternTokenVerdict verdict = p.Caret->OnMatch ? p.Caret->OnMatch(&state) : ptvDefault;
  if (verdict == ptvStop || verdict == ptvAbort) return -1;
  if (verdict == ptvFail || verdict == ptvAccept) return 0;
  // (The steps below touch the grammars' groups themselves.)
  TStepCaptures captures(*Matcher, *ClassMatcher);
  CaptureUnits(PropertyName, Text, At, nameFrom, i);
  state.Token = p.Close;
  state.Position = UnitAt(At, i + 1);
  state.Repeat = 1;
  verdict = p.Close->OnMatch ? p.Close->OnMatch(&state) : ptvDefault;
  captures.Done({PropertyName});
  return SettleStep(verdict, state.Position, At);
}

// A step whose one capture holds the units [From, To) when its Event
// matches, with Repeat, at unit After: the capture is set, the event run and
// the step settled. (The step touches the grammars' groups itself; later
// steps see the capture empty, as after the grammar's next reset.)
int TRegexParser::TakeCapturedStep(TPatternGroup* Capture, TPatternToken* Event, TKVEditorData* Text,
                                   PosKVEdit& At, size_t From, size_t To, size_t After, int32_t Repeat) {
  TStepCaptures captures(*Matcher, *ClassMatcher);
  CaptureUnits(Capture, Text, At, From, To);
  TPatternMatcherState state;
  state.Token = Event;
  state.Position = UnitAt(At, After);
  state.Repeat = Repeat;
  const TPatternTokenVerdict verdict = Event->OnMatch(&state);
  captures.Done({Capture});
  return SettleStep(verdict, state.Position, At);
}

// What the last event of a step read without the grammar decides: -1 stops
// the parse, 0 leaves the text to the grammar (a failing event did nothing,
// so the grammar reads it another way), 1 settles the step, which ends at After.
int TRegexParser::SettleStep(TPatternTokenVerdict Verdict, const PosKVEdit& After, PosKVEdit& At) {
  if (Verdict == ptvStop || Verdict == ptvAbort) return -1;
  if (Verdict == ptvFail) return 0;
  ++SettledStepCount;
  At = After;
  return 1;
}

int TRegexParser::TakeHexStep(TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units,
                              TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved) {
  // "\\x" and two hex digits: the grammar's first form after the 'x', read
  // whatever follows.
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  const size_t i = size_t(At.Offset) / 2 + 2;
  if (i < end && Units[i] == u'{' && Steps.HexBraceClose) return TakeHexBraceStep(Steps, Text, Units, Grammar, At, To, Moved);
  TPatternToken* pair = Steps.HexPair;
  // (The digits' test takes the ASCII hex digits and nothing else of ASCII.)
  auto hexDigit = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  if (i + 2 > end || !hexDigit(Units[i]) || !hexDigit(Units[i + 1])) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  return TakeCapturedStep(pair->CaptureGroup, pair, Text, At, i, i + 2, i + 2, 2);
}

int TRegexParser::TakeNamedRefStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar,
                                   PosKVEdit& At, int32_t To, bool& Moved) {
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  const size_t i = size_t(At.Offset) / 2 + 2;
  if (i >= end || (Units[i] != u'<' && Units[i] != u'\'')) return 0;
  const TRefTokens& r = Settled.NamedRef[Units[i] == u'<' ? 0 : 1];
  const char16_t close = Units[i] == u'<' ? u'>' : u'\'';
  auto word = [](char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
  };
  const size_t from = i + 1;
  size_t j = from;
  while (j < end && word(Units[j])) ++j;
  // (A name beginning with a digit is the number's first: the grammar
  // reads it.)
  if (j == from || j >= end || Units[j] != close || (Units[from] >= u'0' && Units[from] <= u'9')) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  return TakeCapturedStep(r.Name->CaptureGroup, r.Group, Text, At, from, j, j + 1, 1);
}

int TRegexParser::TakeHexBraceStep(TPlainSteps& Steps, TKVEditorData* Text, const std::u16string& Units,
                                   TPatternMatcher& Grammar, PosKVEdit& At, int32_t To, bool& Moved) {
  // "\\x{", one to four hex digits (all of them: the grammar reads them
  // possessively) and '}'.
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  const size_t from = size_t(At.Offset) / 2 + 3;
  size_t i = from;
  auto hexDigit = [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  };
  while (i < end && i < from + 4 && hexDigit(Units[i])) ++i;
  if (i == from || i >= end || Units[i] != u'}') return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  return TakeCapturedStep(Steps.HexBraceDigits->CaptureGroup, Steps.HexBraceClose, Text, At, from, i, i + 1, 1);
}

int TRegexParser::TakeBackrefStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar,
                                  PosKVEdit& At, int32_t To, bool& Moved) {
  // "\\", a digit from '1', then a second ASCII digit or none: the first
  // form after the '\\', read whatever follows. (A digit beyond ASCII after
  // the first is left to the grammar.)
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  const size_t i = size_t(At.Offset) / 2 + 1;
  if (i >= end) return 0;
  const bool two = i + 1 < end && Units[i + 1] >= u'0' && Units[i + 1] <= u'9';
  if (!two && i + 1 < end && Units[i + 1] >= 128) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  // (The steps below touch the grammars' groups themselves.)
  TStepCaptures captures(*Matcher, *ClassMatcher);
  TPatternToken* first = Settled.BackrefDigit;
  TPatternToken* second = Settled.BackrefNextDigit;
  TPatternGroup* number = first->CaptureGroup;  // (the second's too)
  CaptureUnits(number, Text, At, i, i + 1);
  TPatternMatcherState state;
  state.Token = first;
  state.Position = UnitAt(At, i + 1);
  state.Repeat = 1;
  TPatternTokenVerdict verdict = first->OnMatch ? first->OnMatch(&state) : ptvDefault;
  if (verdict != ptvStop && verdict != ptvAbort && verdict != ptvFail && verdict != ptvAccept) {
    // The second digit's capture is opened only when it repeats once.
    if (two) {
      number->OpenCapture(UnitAt(At, i + 1));
      number->CloseCapture(UnitAt(At, i + 2), 0, 0);
    }
    state.Token = second;
    state.Position = UnitAt(At, two ? i + 2 : i + 1);
    state.Repeat = two ? 1 : 0;
    verdict = second->OnMatch ? second->OnMatch(&state) : ptvDefault;
  }
  // (Later steps see the captures empty, as after the grammar's next reset.)
  captures.Done({number});
  return SettleStep(verdict, state.Position, At);
}

int TRegexParser::TakeCommentStep(const std::u16string& Units, TPatternMatcher& Grammar, PosKVEdit& At, int32_t To,
                                  bool& Moved) {
  // The comment's '#' has been let in (free-spacing is on here). Its text
  // is one run of units that are no line break, then a line break that ends
  // it or the end of the range: what the text's grammar reads as at most
  // one repeat, the token asking at the line break refusing to go on. Other
  // units (another line break, one beyond ASCII) are left to the grammar.
  TPatternToken* text = Settled.CommentText;
  TPatternToken* goesOn = Settled.CommentGoesOn;
  if (!text || !goesOn || Settled.CommentLead->Next != text || !text->OnMatch || !goesOn->OnMatch) return 0;
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  const size_t from = size_t(At.Offset) / 2 + 1;
  size_t i = from;
  while (i < end && ((Units[i] >= u' ' && Units[i] < 0x7F) || Units[i] == u'\t')) ++i;
  if (i < end && Units[i] != u'\n') return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  TPatternMatcherState state;
  state.Repeat = 1;
  if (i < end) {
    state.Token = goesOn;
    state.Position = UnitAt(At, i);
    const TPatternTokenVerdict verdict = goesOn->OnMatch(&state);
    if (verdict == ptvStop || verdict == ptvAbort) return -1;
    if (verdict != ptvFail) return 0;
  }
  state.Token = text;
  state.Position = UnitAt(At, i);
  state.Repeat = i > from ? 1 : 0;
  return SettleStep(text->OnMatch(&state), state.Position, At);
}

int TRegexParser::TakePosixStep(TKVEditorData*, const std::u16string& Units, TPatternMatcher& Grammar,
                                PosKVEdit& At, int32_t To, bool& Moved) {
  // "[", the ':' delimiter, letters, the same delimiter again and "]": the
  // first form of the class's '[' alternative, the letters read as far as
  // they go (a unit beyond ASCII after them is left to the grammar). The
  // delimiter's capture is read by nothing but the grammar's own reference.
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  size_t i = size_t(At.Offset) / 2 + 1;
  if (i >= end || Units[i] != u':') return 0;
  const size_t from = ++i;
  while (i < end && ((Units[i] >= u'a' && Units[i] <= u'z') || (Units[i] >= u'A' && Units[i] <= u'Z'))) ++i;
  if (i == from || i + 1 >= end || Units[i] != u':' || Units[i + 1] != u']') return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  TPatternMatcherState state;
  state.Repeat = 1;
  state.Token = Settled.PosixClose;
  state.Position = UnitAt(At, i + 2);
  const TPatternTokenVerdict verdict = state.Token->OnMatch ? state.Token->OnMatch(&state) : ptvDefault;
  return SettleStep(verdict, state.Position, At);
}

int TRegexParser::TakeGroupStep(TKVEditorData* Text, const std::u16string& Units, TPatternMatcher& Grammar,
                                PosKVEdit& At, int32_t To, bool& Moved) {
  // "(?" then ':', '=', '!', "<=" or "<!", or lower-case mode letters and
  // '-' then ':' or ')', or a named group's opening with an ASCII name
  // ("(?<name>", "(?'name'", "(?P<name>"): no other alternative of the
  // grammar takes these. (A leading '-' is a relative call's sign only
  // before a digit, which ends the letters here.)
  const size_t end = std::min(Units.size(), size_t(To) / 2);
  size_t i = size_t(At.Offset) / 2 + 2;
  if (i >= end || Units[i - 1] != u'?') return 0;
  TPatternToken* last = nullptr;
  size_t lettersFrom = 0, lettersEnd = 0;
  size_t nameFrom = 0, nameEnd = 0;
  size_t signFrom = 0, numberFrom = 0, numberEnd = 0;
  // The name from I on, then Close: the name's capture reads the longest
  // run of name characters (ASCII ones here; any other unit after them is
  // left to the grammar).
  auto named = [&](char16_t Close, TPatternToken* CloseToken) -> TPatternToken* {
    nameFrom = i;
    while (i < end && ((Units[i] >= u'a' && Units[i] <= u'z') || (Units[i] >= u'A' && Units[i] <= u'Z') ||
                       (Units[i] >= u'0' && Units[i] <= u'9') || Units[i] == u'_'))
      ++i;
    nameEnd = i;
    return nameEnd > nameFrom && i < end && Units[i] == Close ? CloseToken : nullptr;
  };
  switch (Units[i]) {
    case u':': last = Settled.GroupKind[0]; break;
    case u'=': last = Settled.GroupKind[1]; break;
    case u'!': last = Settled.GroupKind[2]; break;
    case u'<':
      if (++i >= end) return 0;
      if (Units[i] == u'=')
        last = Settled.GroupKind[3];
      else if (Units[i] == u'!')
        last = Settled.GroupKind[4];
      else
        last = named(u'>', Settled.NamedGroupClose[0]);
      break;
    case u'\'':
      if (++i >= end) return 0;
      last = named(u'\'', Settled.NamedGroupClose[1]);
      break;
    case u'P':
      if (i + 2 >= end || Units[i + 1] != u'<') return 0;
      i += 2;
      last = named(u'>', Settled.NamedGroupClose[2]);
      break;
    case u'R':
      // A recursion.
      if (!MainPlain.Calls || i + 1 >= end || Units[i + 1] != u')') return 0;
      ++i;
      last = Settled.Recursion;
      break;
    default: {
      // A call by number, its sign optional.
      size_t j = i + (Units[i] == u'+' || Units[i] == u'-' ? 1 : 0);
      const size_t digitsFrom = j;
      while (j < end && Units[j] >= u'0' && Units[j] <= u'9') ++j;
      if (MainPlain.Calls && j > digitsFrom && j < end && Units[j] == u')') {
        signFrom = i;
        numberFrom = digitsFrom;
        numberEnd = j;
        i = j;
        last = Settled.CallClose;
        break;
      }
    }
      lettersFrom = i;
      while (i < end && ((Units[i] >= u'a' && Units[i] <= u'z') || Units[i] == u'-')) ++i;
      lettersEnd = i;
      if (lettersEnd == lettersFrom || i >= end) return 0;
      if (Units[i] == u':') last = Settled.ModeSpan;
      if (Units[i] == u')') last = Settled.ModeModifier;
      break;
  }
  if (!last) return 0;
  if (!Moved) Grammar.ResetGroupsUnlessKnown();
  Moved = true;
  // The spaces that free-spacing lets stand before the '?': none here.
  TPatternMatcherState space;
  space.Token = Settled.GroupSpace;
  space.Position = At;
  space.Position.Offset += 2;
  space.Repeat = 0;
  const TPatternTokenVerdict spaces = space.Token->OnMatch ? space.Token->OnMatch(&space) : ptvDefault;
  if (spaces == ptvStop || spaces == ptvAbort) return -1;
  if (spaces == ptvFail || spaces == ptvAccept) return 0;
  PosKVEdit after = At;
  after.Offset = int32_t((i + 1) * 2);
  // (The steps below touch the grammars' groups themselves.)
  TStepCaptures captures(*Matcher, *ClassMatcher);
  // The captures the event reads: the mode letters, or the group's name.
  TPatternGroup* captured = lettersEnd > lettersFrom ? Modifiers : nameEnd > nameFrom ? Name : nullptr;
  if (captured)
    CaptureUnits(captured, Text, At, captured == Modifiers ? lettersFrom : nameFrom,
                 captured == Modifiers ? lettersEnd : nameEnd);
  TPatternMatcherState state;
  state.Repeat = 1;
  state.Token = last;
  state.Position = after;
  // (A call's sign, where it has one, and its number.)
  if (numberEnd > numberFrom) {
    TPatternGroup* sign = Settled.CallSign->CaptureGroup;
    TPatternGroup* number = Settled.CallNumber->CaptureGroup;
    if (numberFrom > signFrom)
      CaptureUnits(sign, Text, At, signFrom, numberFrom);
    else
      sign->Reset(Text);
    CaptureUnits(number, Text, At, numberFrom, numberEnd);
    const TPatternTokenVerdict verdict = last->OnMatch(&state);
    captures.Done({sign, number});
    return SettleStep(verdict, after, At);
  }
  const TPatternTokenVerdict verdict = last->OnMatch ? last->OnMatch(&state) : ptvDefault;
  if (captured)
    captures.Done({captured});
  else
    captures.Done({});
  return SettleStep(verdict, after, At);
}

int TRegexParser::RunQuantifierEvents(TPatternToken* Close, const TSuffixTokens& Tokens, char16_t Suffix,
                                      int32_t AfterClose, PosKVEdit& At, int32_t Spaces) {
  TPatternMatcherState state;
  state.Repeat = 1;
  state.Token = Close;
  state.Position = At;
  state.Position.Offset = AfterClose * 2;
  const PosKVEdit afterClose = state.Position;
  const TPatternTokenVerdict verdict = Close->OnMatch ? Close->OnMatch(&state) : ptvDefault;
  const int settled = SettleStep(verdict, afterClose, At);
  if (settled != 1) return settled;
  if (verdict == ptvAccept) return 1;
  if (Suffix == u' ' && Spaces > 0) {
    // The spaces under free-spacing, all of them at once (no suffix follows:
    // the grammar's match then ends after the quantifier, and the spaces are
    // read again as white space).
    state.Token = Tokens.Spaces;
    state.Repeat = Spaces;
    state.Position.Offset = (AfterClose + Spaces) * 2;
    const TPatternTokenVerdict v = Tokens.Spaces->OnMatch(&state);
    if (v == ptvStop || v == ptvAbort) return -1;
    return 1;
  }
  if (Suffix != u'?' && Suffix != u'+') return 1;
  // The suffix: a failing suffix event leaves it to the next step, as the
  // grammar's empty alternative after it does.
  TPatternToken* t = Suffix == u'?' ? Tokens.Lazy : Tokens.Possessive;
  state.Token = t;
  state.Position.Offset = AfterClose * 2 + 2;
  const TPatternTokenVerdict v = t->OnMatch ? t->OnMatch(&state) : ptvDefault;
  if (v == ptvStop || v == ptvAbort) return -1;
  if (v != ptvFail) At = state.Position;
  return 1;
}

TPatternTokenVerdict TRegexParser::RequireCloseAhead(TPatternMatcherState* State) {
  const char16_t close = static_cast<TParseClose*>(State->Token->Data)->Close;
  const int32_t at = State->Position.Offset;
  auto it = std::find_if(CloseSearches.begin(), CloseSearches.end(),
                         [close](const TCloseSearch& c) { return c.Close == close; });
  if (it == CloseSearches.end()) it = CloseSearches.insert(CloseSearches.end(), TCloseSearch{close});
  if (it->Found >= at) return ptvDefault;
  if (it->NoneFrom >= 0 && it->NoneFrom <= at) return ptvFail;
  PosKVEdit p = Source->PosAt(at);
  if (Source->FindChar(close, p, ParseEnd)) {
    it->Found = p.Offset;
    return ptvDefault;
  }
  it->NoneFrom = at;
  return ptvFail;
}

TPatternTokenVerdict TRegexParser::RequireCommentFreeSpacing(TPatternMatcherState*) {
  return FreeSpacingHere() ? ptvDefault : ptvFail;
}

TRegexTreeToken* TRegexParser::NewToken() {
  TRegexTreeToken* cur = Tree->Current;
  TRegexTreeToken* t;
  if (!cur)
    t = Tree->NewRootToken();
  else if (cur->OpenLength > 0 && cur->CloseLength <= 0)
    t = cur->NewChild();
  else
    t = cur->AddSibling();
  Tree->Current = t;
  t->StartPos = LastPos;
  if (CountTreeToken(*Tree, t)) throw ETokenLimitReached{};
  return t;
}

void TRegexParser::LoadSourceText(TRegexTreeToken* T) {
  if (!SourceUnits) {
    T->LoadText(*Source);
    return;
  }
  // (What the string store's GetText answers: its units between the two
  // offsets, clamped to the store.)
  const int32_t lo = std::clamp(std::min(T->StartPos, T->EndPos), 0, Source->Size);
  const int32_t hi = std::clamp(std::max(T->StartPos, T->EndPos), 0, Source->Size);
  T->Text.assign(*SourceUnits, size_t(lo / 2), size_t(hi / 2 - lo / 2));
}

TRegexTreeToken* TRegexParser::NewTokenAt(int32_t Pos) {
  TRegexTreeToken* t = NewToken();
  t->EndPos = Pos;
  LastPos = Pos;
  return t;
}

// --- Quantifiers ---

void TRegexParser::AddQuantifier(uint8_t Index, int32_t Min, int32_t Max, int32_t Pos, TRegexTreeToken* Target) {
  TRegexTreeToken* q = NewToken();
  if (!Target) Target = q->PrevSignificant();
  uint8_t type = rttToken;
  if (!Target) {
    type = rttIncomplete;
  } else if (Target->TokenType == rttLiteral) {
    // Only the last character of a literal run is repeated.
    SplitOffLastChar(Target);
  } else {
    const TRegexAspect a = Target->Aspect;
    if (a.Kind == rakAnchors) {
      type = rttIncomplete;
      if (AspectIn(a, kWordBoundaryAnchors))
        q->ReasonAspect = faQuantifierAfterBoundary;
      else if (a == faDollar)
        q->ReasonAspect = faQuantifierAfterDollar;
      else
        q->ReasonAspect = faQuantifierAfterAnchor;
    } else if (AspectIn(a, kLookarounds)) {
      type = rttIncomplete;
      q->ReasonAspect = faQuantifierAfterLookaround;
    } else if (a == faDefineGroup) {
      type = rttIncomplete;
      q->ReasonAspect = faQuantifierAfterDefine;
    } else if (a.Kind == rakQuantifiers) {
      type = rttIncomplete;
      q->ReasonAspect = faQuantifierAfterQuantifier;
    } else if (a == faModeModifierAtStart || a == faGlobalModeModifier || a == faModeModifierAnywhere) {
      type = rttIncomplete;
      q->ReasonAspect = faQuantifierAfterModifier;
    } else if ((a.Kind == rakSpecial && !AspectIn(a, RegexEscapeErrors)) ||
               AspectIn(a, kAlternationsEndingAlternatives)) {
      type = rttIncomplete;
    }
  }
  q->TokenType = type;
  q->Aspect = {3, Index};
  q->RepeatMin = Min;
  q->RepeatMax = Max;
  q->EndPos = Pos;
  if (Max >= 0 && Max < Min) {
    q->TokenType = rttIncomplete;
    q->Text = TextFrom(Pos);
  }
  LastPos = Pos;
}

TRegexTreeToken* TRegexParser::SplitOffLastChar(TRegexTreeToken* T) {
  const int32_t lastStart = T->EndPos - CharBytesBefore(T->EndPos);
  if (lastStart <= T->StartPos) return T;
  TRegexTreeToken* last = T->AddSibling();
  last->StartPos = lastStart;
  last->EndPos = T->EndPos;
  last->TokenType = T->TokenType;
  last->Aspect = T->Aspect;
  LoadSourceText(last);
  T->EndPos = lastStart;
  T->Text.resize(T->Text.size() >= last->Text.size() ? T->Text.size() - last->Text.size() : 0);
  if (Tree->Current == T) Tree->Current = last;
  return last;
}

// --- Groups ---

void TRegexParser::OpenGroup(uint8_t Index, int32_t AOpenLength) {
  TRegexTreeToken* t = NewToken();
  t->TokenType = rttToken;
  t->Aspect = {6, Index};
  t->Depth = t->Parent ? t->Parent->Depth + 1 : 0;
  t->OpenLength = AOpenLength;
  t->EndPos = LastPos + AOpenLength;
}

void TRegexParser::OpenGroupAt(uint8_t Index, int32_t Pos) {
  TRegexTreeToken* t = NewToken();
  t->StartPos = Pos - Source->MinCharBytes;
  t->EndPos = Pos;
  t->TokenType = rttToken;
  t->Aspect = {6, Index};
  t->Depth = t->Parent ? t->Parent->Depth : 0;
}

void TRegexParser::OpenNamedGroup(TPatternMatcherState* State) {
  const TRegexAspect aspect = static_cast<TParseAspect*>(State->Token->Data)->Aspect;
  const int32_t end = MatchEnd(State);
  std::u16string name;
  if (!Took(BadName)) {
    OpenGroup(aspect.Index, end - LastPos);
    name = Name->GetText();
  } else {
    OpenGroup(faGroupNameOtherChars.Index, end - LastPos);
    Tree->Current->TokenType = rttInvalid;
    Tree->Current->ReasonAspect = aspect;
    name = BadName->GetText();
  }
  TRegexTreeToken* t = Tree->Current;
  if (!name.empty()) {
    t->GroupName = name;
    if (!KnownGroupName(name)) {
      Tree->GroupNames.insert(name);
      if (NumbersNamedGroupsLast(aspect.Index)) {
        if (BranchResetName(t)) NamedLast.push_back(t);
      } else {
        NumberGroup(t);
      }
    } else {
      bool needsNumber = true;
      if (NumbersNamedGroupsLast(aspect.Index)) needsNumber = BranchResetName(t);
      if (needsNumber) DuplicateNames.push_back(t);
    }
  } else {
    NumberGroup(t);
  }
  LastPos = end;
}

void TRegexParser::NumberGroup(TRegexTreeToken* Token) {
  Token->GroupNumber = NextGroupNumber;
  Tree->GroupCount = std::max(Tree->GroupCount, NextGroupNumber);
  ++NextGroupNumber;
  if (!BranchReset) return;
  for (TBranchResetGroup* r = BranchReset.get(); r; r = r->Previous.get())
    r->HighestNumber = std::max(r->HighestNumber, NextGroupNumber);
  if (!Token->GroupName.empty()) {
    BranchResetName(Token);
    return;
  }
  if (!BranchResetNames) BranchResetNames = std::make_unique<std::vector<std::u16string>>();
  auto& names = *BranchResetNames;
  if (int32_t(names.size()) <= BranchResetNameIndex) {
    names.resize(BranchResetNameIndex + 1);
  } else if (!names[BranchResetNameIndex].empty()) {
    const std::u16string& n = names[BranchResetNameIndex];
    for (auto* list : {&NamedLast, &DuplicateNames}) {
      auto it = std::find_if(list->begin(), list->end(), [&](TRegexTreeToken* g) { return g->GroupName == n; });
      if (it != list->end()) {
        (*it)->GroupNumber = Token->GroupNumber;
        list->erase(it);
      }
    }
  }
  ++BranchResetNameIndex;
  for (TBranchResetGroup* r = BranchReset.get(); r; r = r->Previous.get())
    r->HighestNameIndex = std::max(r->HighestNameIndex, BranchResetNameIndex);
}

bool TRegexParser::BranchResetName(TRegexTreeToken* Token) {
  if (!BranchReset) return true;
  if (!BranchResetNames) BranchResetNames = std::make_unique<std::vector<std::u16string>>();
  auto& names = *BranchResetNames;
  bool answer = true;
  if (int32_t(names.size()) <= BranchResetNameIndex) {
    names.resize(BranchResetNameIndex);
    names.push_back(Token->GroupName);
  } else {
    std::u16string& n = names[BranchResetNameIndex];
    if (n.empty()) {
      n = Token->GroupName;
      Token->GroupNumber = BranchResetNameIndex + BranchReset->StartNumber - BranchReset->StartNameIndex;
      answer = false;
    } else if (n != Token->GroupName && Token->TokenType == rttToken) {
      Token->TokenType = rttInvalid;
      Token->ReasonAspect = Token->Aspect;
      Token->Aspect = faBranchResetNamesDiffer;
    }
  }
  ++BranchResetNameIndex;
  for (TBranchResetGroup* r = BranchReset.get(); r; r = r->Previous.get())
    r->HighestNameIndex = std::max(r->HighestNameIndex, BranchResetNameIndex);
  return answer;
}

void TRegexParser::CloseBranchReset() {
  if (!BranchReset) return;
  NextGroupNumber = BranchReset->HighestNumber;
  BranchResetNameIndex = BranchReset->HighestNameIndex;
  BranchReset = std::move(BranchReset->Previous);
}

void TRegexParser::ApplyModeModifiers() {
  ++ModeModifierCount;
  const int32_t stop = Modifiers->GetStop().Offset;
  // (A string store's cursor is its offset alone: its units are read in
  // place, two bytes each, as its NextChar reads them.)
  PosKVEdit p;
  p.Offset = Modifiers->GetStart().Offset;
  if (!SourceUnits) p = Source->PosAt(p.Offset);
  do {
    char16_t c;
    if (SourceUnits) {
      const size_t i = size_t(p.Offset / 2);
      c = p.Offset >= 0 && i < SourceUnits->size() ? (*SourceUnits)[i] : u'\0';
      p.Offset += 2;
    } else {
      c = Source->NextChar(p);
    }
    uint8_t index;
    switch (c) {
      case u'-': index = faModeLetterOff.Index; break;
      case u'i': index = faModeLetterI.Index; break;
      case u'm': index = faModeLetterM.Index; break;
      case u'n': index = faModeLetterN.Index; break;
      case u's': index = faModeLetterS.Index; break;
      case u'x': index = faModeLetterX.Index; break;
      default: index = faUnknownModeLetter.Index; break;
    }
    OpenGroupAt(index, p.Offset);
    if (index == faUnknownModeLetter.Index) {
      Tree->Current->TokenType = rttInvalid;
      Tree->Current->Char = c;
    }
  } while (p.Offset < stop);
}

// --- Alternation ---

void TRegexParser::AddAlternation(int32_t Pos, uint8_t Index) {
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->Aspect = {1, Index};
  if (TRegexTreeToken* p = t->Parent) {
    if (p->Aspect == faDefineGroup) {
      t->TokenType = rttIncomplete;
    } else if (AspectIn(p->Aspect, kConditionalGroups) && p->HasAlternation) {
      t->TokenType = rttIncomplete;
    } else {
      t->TokenType = rttToken;
      t->Depth = p->Depth;
      p->HasAlternation = true;
      if (p->Aspect == faBranchReset && BranchReset) {
        NextGroupNumber = BranchReset->StartNumber;
        BranchResetNameIndex = BranchReset->StartNameIndex;
      }
    }
  } else {
    t->TokenType = rttToken;
    t->Depth = -1;
    Tree->TopAlternation = true;
  }
  CheckEmptyAlternative();
}

void TRegexParser::CheckEmptyAlternative() {
  TRegexTreeToken* cur = Tree->Current;
  if (!cur || cur->Parent || !cur->StartsAlternative()) return;
  TRegexTreeToken* t = cur->PrevSignificant();
  if (!t) t = cur;
  t->TokenType = rttInvalid;
  t->Aspect = faEmptyAlternativeError;
  t->ReasonAspect = faAlternation;
}

void TRegexParser::CheckTrailingAlternation() {
  TRegexTreeToken* t = Tree->LastSignificantToken(false);
  if (!t || t->Parent) return;
  if (t->Aspect != faAlternation && t->Aspect != faEscapedAlternation && t->Aspect != faLineBreakAlternation) return;
  // The alternation itself is marked; Current may be a comment after it.
  t->TokenType = rttInvalid;
  t->Aspect = faEmptyAlternativeError;
  t->ReasonAspect = faAlternation;
}

// --- Character classes ---

void TRegexParser::OpenCharClass(uint8_t Index, int32_t Pos) {
  ClassClosed = false;
  TRegexTreeToken* t = NewTokenAt(Pos);
  t->OpenLength = t->EndPos - t->StartPos;
  t->TokenType = rttClassItem;
  t->Aspect = {4, Index};
  ++ClassDepth;
}

void TRegexParser::AddClassChar(int32_t Pos) {
  TRegexTreeToken* cur = Tree->Current;
  const bool newToken = IsRangeHyphen(Tree->LastSignificantToken(false)) || !cur || IsRangeHyphen(cur->Prev) ||
                        cur->TokenType != rttClassLiteral || IsClassLineBreak(cur->Char);
  // One unit of a string store that is no surrogate: read in place.
  auto unitBefore = [this, Pos](int32_t From) -> char16_t {
    if (!SourceUnits || Pos - From != 2 || Pos < 2 || size_t(Pos / 2) > SourceUnits->size()) return 0;
    const char16_t u = (*SourceUnits)[size_t(Pos / 2) - 1];
    return u >= 0xD800 && u < 0xE000 ? 0 : u;
  };
  if (newToken) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttClassLiteral;
    t->EndPos = Pos;
    if (const char16_t u = unitBefore(t->StartPos)) {
      t->Char = u;
      t->Text.assign(1, u);
    } else {
      t->Char = CharBefore(Pos);
      t->Text = Source->GetText(t->StartPos, Pos);
    }
  } else {
    // The text grows by the new characters only, so a long run costs no
    // more than its length.
    if (const char16_t u = unitBefore(cur->EndPos))
      cur->Text += u;
    else
      cur->Text += Source->GetText(cur->EndPos, Pos);
    cur->EndPos = Pos;
  }
  LastPos = Pos;
}

void TRegexParser::AddClassCharRun(int32_t FirstEnd, int32_t End) {
  // The first two characters as their events add them: the first may
  // extend the class literal before it or start one, the second starts one
  // of its own after a range's end ("a-z" then "bc"). Every character after
  // them extends the literal the second left Current.
  AddClassChar(FirstEnd);
  if (FirstEnd >= End) return;
  AddClassChar(FirstEnd + 2);
  const int32_t from = FirstEnd + 2;
  if (from >= End) return;
  TRegexTreeToken* cur = Tree->Current;
  cur->Text.append(*SourceUnits, size_t(from / 2), size_t((End - from) / 2));
  cur->EndPos = End;
  LastPos = End;
}

void TRegexParser::AddLiteralHyphen(int32_t) {
  TRegexTreeToken* t = NewToken();
  t->TokenType = rttClassLiteral;
  t->Char = u'-';
  t->Text.assign(1, u'-');
}

void TRegexParser::RangeToHyphen(TRegexTreeToken* Token) {
  if (!IsRangeHyphen(Token)) return;
  Token->TokenType = rttClassLiteral;
  Token->Char = u'-';
  Token->Text.assign(1, u'-');
  RejoinClassLiteral(Token);
}

void TRegexParser::RejoinClassLiteral(TRegexTreeToken* Token) {
  TRegexTreeToken* p = Token->Prev;
  TRegexTreeToken* q = p ? p->Prev : nullptr;
  if (!p || !q || p->TokenType != rttClassLiteral || q->TokenType != rttClassLiteral || p->Char == u'-' ||
      q->Char == u'-')
    return;
  if (IsRangeHyphen(q->PrevSignificant())) return;
  q->EndPos = p->EndPos;
  q->Text += p->Text;
  TRegexTreeTokenLink gone = std::move(q->Next);
  q->Next = std::move(gone->Next);
  if (q->Next) q->Next->Prev = q;
  if (Tree->Current == gone.get()) Tree->Current = q;
}

bool TRegexParser::CheckAfterSubtraction(int32_t Pos) {
  if (!ClassClosed) return false;
  if (!Tree->Current || Tree->Current->TokenType != rttAfterSubtraction) {
    TRegexTreeToken* t = NewToken();
    t->TokenType = rttAfterSubtraction;
  }
  Tree->Current->EndPos = Pos;
  LastPos = Pos;
  return true;
}

// --- Around a grammar run ---

void TRegexParser::ResetState() {
  ClassClosed = false;
  InQuote = false;
  PropertyCaret = false;
  NextGroupNumber = 1;
  ModeModifierCount = 0;
  FreeSpacingCache.clear();
  ExplicitCaptureCache.clear();
  NamedLast.clear();
  DuplicateNames.clear();
  if (BranchResetNames) {
    BranchResetNames->clear();
    BranchResetNameIndex = 0;
  }
  while (BranchReset) BranchReset = std::move(BranchReset->Previous);
}

namespace {

// Gives each group in Duplicates the number of the first group of its name
// in document order (what the tree's GroupByName finds), gathered in one walk
// however many duplicates there are; Duplicates is emptied. (Out of
// FinishTree's line: few regexes repeat a name, and every compile runs
// FinishTree, whose code would otherwise hold this one's and jump over it.)
[[gnu::cold]] [[gnu::noinline]] void NumberDuplicateNames(TRegexTree& Tree,
                                                         std::vector<TRegexTreeToken*>& Duplicates) {
  std::unordered_map<std::u16string, const TRegexTreeToken*> first;
  TRegexTree::AnyToken(Tree.Root.get(), [&first](const TRegexTreeToken* t) {
    if (AspectIn(t->Aspect, RegexNamedGroupLookup) && !t->GroupName.empty()) first.emplace(t->GroupName, t);
    return false;
  });
  for (TRegexTreeToken* g : Duplicates) {
    auto it = first.find(g->GroupName);
    if (it != first.end()) g->GroupNumber = it->second->GroupNumber;
  }
  Duplicates.clear();
}

}  // namespace

void TRegexParser::FinishTree() {
  RangeToHyphen(Tree->Current);
  if (Tree->Current) {
    CheckTrailingAlternation();
    for (TRegexTreeToken* t = Tree->Current; t; t = t->Parent) {
      if (t->OpenLength <= 0 || t->CloseLength > 0 || t->Aspect == faCommentGroupUnclosed) continue;
      // A container the text left open ends where the parsed range ends.
      t->EndPos = ParseEnd;
      if (!t->IsError()) t->TokenType = rttIncomplete;
      if (t->Aspect == faBranchReset) CloseBranchReset();
    }
  }
  for (TRegexTreeToken* g : NamedLast) {
    g->GroupNumber = NextGroupNumber;
    Tree->GroupCount = std::max(Tree->GroupCount, NextGroupNumber);
    ++NextGroupNumber;
  }
  NamedLast.clear();
  if (!DuplicateNames.empty()) NumberDuplicateNames(*Tree, DuplicateNames);
  const TAspectSet6 recursionConditions{152, 153, 154, 156};
  // (The exact class: both checks are this class's own, and one walk makes
  // them both. A condition that becomes a name test changes nothing the
  // reference checks of other tokens read, so each token may have both at
  // once.)
  if (typeid(*this) == typeid(TRegexParser)) {
    ValidateConditionsAndReferences(Tree->Root.get(), recursionConditions);
    return;
  }
  ValidateConditions(Tree->Root.get(), recursionConditions);
  ValidateReferences(Tree->Root.get());
}

namespace {

// Post-order walk of a sibling chain: the children of kind-6 tokens are
// visited before the token itself. Iterative, since groups nest deeply.
// A mode modifier standing alone ("(?i)") holds only its letters, and
// neither it nor they are references or conditions: every aspect the
// checks below look for lies before theirs.
constexpr bool NoneFromModeTokens(const TAspectSet6& Set) {
  for (int i = faModeModifierAtStart.Index; i < int(TAspectSet6::kWidth); ++i)
    if (Set.Contains(i)) return false;
  return true;
}
static_assert(NoneFromModeTokens(kNamedRefsAnyType) && NoneFromModeTokens(kNamedRefs) &&
              NoneFromModeTokens(kNumberedRefsAnyType) && NoneFromModeTokens(kNumberedRefs) &&
              NoneFromModeTokens(kConditions) && NoneFromModeTokens(kBalancing) &&
              NoneFromModeTokens(kForwardCalls) && NoneFromModeTokens(kNumberedCalls) &&
              NoneFromModeTokens(kNamedCalls) && NoneFromModeTokens(TAspectSet6{152, 153, 154, 156}) &&
              faConditionPositiveRelative.Index < faModeModifierAtStart.Index);
static_assert(RegexModeModifierGroups.Contains(faModeModifierAtStart.Index) &&
              RegexModeModifierGroups.Contains(faModeModifierAnywhere.Index) &&
              faUnknownModeLetter.Index > faModeModifierAtStart.Index &&
              faModeLetterOff.Index > faModeModifierAtStart.Index &&
              faModeLetterI.Index > faModeModifierAtStart.Index &&
              faModeLetterM.Index > faModeModifierAtStart.Index && faModeLetterN.Index > faModeModifierAtStart.Index &&
              faModeLetterS.Index > faModeModifierAtStart.Index && faModeLetterX.Index > faModeModifierAtStart.Index);
bool IsStandaloneModeModifier(const TRegexTreeToken* T) { return AspectIn(T->Aspect, RegexModeModifierGroups); }

template <class Visit>
void WalkGroupsPostOrder(TRegexTreeToken* First, bool AllTokens, Visit&& visit, bool SkipModeModifiers = false) {
  // The open groups: the first few on the stack (most regexes nest a few
  // deep), deeper ones on the heap.
  TRegexTreeToken* near[16];
  size_t nearCount = 0;
  std::vector<TRegexTreeToken*> far;
  TRegexTreeToken* t = First;
  for (;;) {
    while (t) {
      if (SkipModeModifiers && IsStandaloneModeModifier(t)) {
        t = t->Next.get();
        continue;
      }
      if (t->Aspect.Kind == rakGroups && t->FirstChild) {
        if (nearCount < std::size(near))
          near[nearCount++] = t;
        else
          far.push_back(t);
        t = t->FirstChild.get();
        continue;
      }
      if (AllTokens || t->Aspect.Kind == rakGroups) visit(t);
      t = t->Next.get();
    }
    if (!far.empty()) {
      t = far.back();
      far.pop_back();
    } else if (nearCount > 0) {
      t = near[--nearCount];
    } else {
      return;
    }
    visit(t);
    t = t->Next.get();
  }
}

// Whether a sibling chain holds a group token, or (with Placeholders) a
// placeholder. The walk above enters group tokens only, so a chain without
// them is all it visits.
bool ChainHoldsGroup(const TRegexTreeToken* First, bool Placeholders, bool SkipModeModifiers = false) {
  for (const TRegexTreeToken* t = First; t; t = t->Next.get())
    if ((t->Aspect.Kind == rakGroups && !(SkipModeModifiers && IsStandaloneModeModifier(t))) ||
        (Placeholders && t->TokenType == rttPlaceholder))
      return true;
  return false;
}

}  // namespace

void TRegexParser::ValidateConditions(TRegexTreeToken* First, const TAspectSet6& Indices) {
  // Only group tokens can be conditions.
  if (!ChainHoldsGroup(First, false)) return;
  WalkGroupsPostOrder(First, false, [&](TRegexTreeToken* t) { ValidateCondition(t, Indices); });
}

void TRegexParser::ValidateCondition(TRegexTreeToken* T, const TAspectSet6& Indices) {
  if (T->Aspect.Kind != rakGroups || !Indices.Contains(T->Aspect.Index)) return;
  std::u16string name;
  switch (T->Aspect.Index) {
    case 152: name = u"R"; break;
    case 153: name = u"R0"; break;
    case 154:
      name = u"R";
      for (char c : std::to_string(T->GroupNumber)) name += char16_t(c);
      break;
    default: return;
  }
  if (!KnownGroupName(name)) return;
  T->TokenType = rttToken;
  T->Aspect = faConditionBareName;
  T->GroupName = name;
  T->GroupNumber = 0;
}

void TRegexParser::ValidateReferences(TRegexTreeToken* First) {
  // Only group tokens and placeholders are checked.
  if (!ChainHoldsGroup(First, true)) return;
  WalkGroupsPostOrder(First, true, [&](TRegexTreeToken* t) { ValidateReference(t); });
}

void TRegexParser::ValidateConditionsAndReferences(TRegexTreeToken* First, const TAspectSet6& Indices) {
  // Only group tokens and placeholders are checked (not the mode modifiers
  // standing alone, such as a leading "(?m)").
  if (!ChainHoldsGroup(First, true, true)) return;
  WalkGroupsPostOrder(
      First, true,
      [&](TRegexTreeToken* t) {
        // (Only group tokens and placeholders have anything to check.)
        if (t->Aspect.Kind == rakGroups) {
          ValidateCondition(t, Indices);
          ValidateReference(t);
        } else if (t->TokenType == rttPlaceholder) {
          ValidateReference(t);
        }
      },
      true);
}

void TRegexParser::ValidateReference(TRegexTreeToken* T) {
  if (T->TokenType == rttPlaceholder) {
    const bool undefined = T->GroupNumber > 0 ? T->GroupNumber > Tree->GroupCount
                                              : (!T->GroupName.empty() && !KnownGroupName(T->GroupName));
    if (undefined && !AskCheckBackRef(T->GroupNumber, T->GroupName)) T->TokenType = rttInvalidPlaceholder;
    return;
  }
  if (T->Aspect.Kind != rakGroups) return;
  const TRegexAspect a = T->Aspect;
  const bool plain = T->TokenType == rttToken;
  auto incomplete = [T](TRegexAspect to) {
    T->TokenType = rttIncomplete;
    if (T->ReasonAspect == TRegexAspect{}) T->ReasonAspect = T->Aspect;
    T->Aspect = to;
  };
  if (AspectIn(a, kNamedRefsAnyType) || (plain && AspectIn(a, kNamedRefs))) {
    if (!KnownGroupName(T->GroupName) && !AskCheckBackRef(T->GroupNumber, T->GroupName)) incomplete(faForwardNamedRef);
  } else if (AspectIn(a, kNumberedRefsAnyType) || (plain && AspectIn(a, kNumberedRefs))) {
    if (Tree->GroupCount < T->GroupNumber && !AskCheckBackRef(T->GroupNumber, T->GroupName))
      incomplete(faForwardBackref);
  } else if (a == faConditionPositiveRelative && plain) {
    if (!T->FindGroupForward()) T->TokenType = rttIncomplete;
  } else if (AspectIn(a, kConditions)) {
    const bool undefined =
        Tree->GroupCount < T->GroupNumber || (!T->GroupName.empty() && !KnownGroupName(T->GroupName));
    if (undefined && !AskCheckBackRef(T->GroupNumber, T->GroupName)) {
      T->TokenType = rttIncomplete;
      T->ReasonAspect = {};
    }
  } else if (plain) {
    if (AspectIn(a, kBalancing)) {
      const bool undefined = Tree->GroupCount < T->OtherGroupNumber ||
                             (T->OtherGroupNumber == 0 && !KnownGroupName(T->OtherGroupName));
      if (undefined && !AskCheckBackRef(T->OtherGroupNumber, T->OtherGroupName)) T->TokenType = rttIncomplete;
    } else if (AspectIn(a, kForwardCalls)) {
      if (!T->FindGroupForward()) T->TokenType = rttIncomplete;
    } else if (AspectIn(a, kNumberedCalls)) {
      if (Tree->GroupCount < T->GroupNumber) T->TokenType = rttIncomplete;
    } else if (AspectIn(a, kNamedCalls)) {
      if (!KnownGroupName(T->GroupName)) T->TokenType = rttIncomplete;
    }
  }
}

bool TRegexParser::NumbersNamedGroupsLast(uint8_t Index) {
  const TRegexAspect a{rakGroups, Index};
  return a == faNamedGroupAngle || a == faNamedGroupQuote || a == faBalancingGroupAngle || a == faBalancingGroupQuote;
}

bool TRegexParser::ScriptBeforeBlock() { return true; }

}  // namespace vtq
