// The flavored compiler's driver and its token steps: parsing (with the
// preprocessor), the pattern's matching switches, whole-subject matching,
// anchors and the dot with the flavor's line breaks, stacked and ungreedy
// quantifiers, groups decided while parsing, backreferences to duplicate
// names, calls with the flavor's capture rules, and lookbehinds that step
// back by their length.
#include "flavors/regex_compiler_flavored.h"

#include <algorithm>

#include "buffer/block_store.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_parser_flavored.h"
#include "pattern/text_services.h"
#include "regex/regex_feature_sets.h"
#include "text/case_folding.h"

namespace vtq {

namespace {

// Perl, Python 3.3 on and Ruby 1.9 on read a string by code points, and so
// does PCRE in its UTF modes: the PCRE flavors, Delphi's TRegEx and the
// TPerlRegEx of the Unicode Delphis (both pass UTF-8 with the UTF option),
// and R, whose strings beyond ASCII reach PCRE as UTF-8. Read by UTF-16
// units: the older Pythons, the TPerlRegEx of the ANSI Delphis, and PHP's
// preg functions, whose patterns are in UTF mode only with the u modifier.
bool WorksOnCodePoints(TRegexFlavor f) {
  return (f >= rfPerl508 && f <= rfPerl522) || f == rfPython33 || f == rfPython35 ||
         (f >= rfPCRE40 && f < rfTPerlRegEx2007) || (f > rfTPerlRegEx2007 && f < rfPHPpreg4303) ||
         (f >= rfR2140 && f <= rfR3013) || (f >= rfRuby19 && f <= rfRuby22);
}

// Java 5 on reads a surrogate pair as one character with the dot, though its
// searches step by UTF-16 units.
bool DotReadsCodePoints(TRegexFlavor f) { return WorksOnCodePoints(f) || (f >= rfJava5 && f <= rfJava8); }

// Tcl's engine (PostgreSQL's too) matches a caseless character by its lower
// and upper case only, a literal as a class member: k leaves out the Kelvin
// sign, the Kelvin sign takes in k but not K, the long s takes in S. Whether
// those differ from what a caseless character token matches: every unit of
// c's lower case (found among the units of c's case classes).
bool FoldsToLowerAndUpperOnly(TRegexFlavor f, char16_t c, uint8_t mode) {
  if (!RegexFlavorFoldsToLowerAndUpper(f) || mode != cmUnicode) return false;
  const char16_t lo = patsvc::LowerOf(c, mode);
  std::u16string own = patsvc::CaseVariantsOf(c, mode);  // c, its lower and upper case, sorted
  std::u16string token;
  for (char16_t u : own + patsvc::CaseVariantsOf(c, cmFoldSimple) + patsvc::CaseVariantsOf(c, cmFoldLowerUpper))
    if (patsvc::LowerOf(u, mode) == lo) token.push_back(u);
  std::sort(token.begin(), token.end());
  token.erase(std::unique(token.begin(), token.end()), token.end());
  return token != own;
}

// Lookaround that the compiler runs forwards, and every lookaround.
constexpr TAspectSet6 kLookaheads = AspectsOf<TAspectSet6>({faLookahead, faNegativeLookahead, faLookaheadInLookbehind});
constexpr TAspectSet6 kLookarounds = RegexLookaroundOrDefine - AspectsOf<TAspectSet6>({faDefineGroup});
// Calls in the "(?P>" syntax, and calls in the "\g<" and "\g'" syntaxes.
constexpr TAspectSet6 kAtomicCalls = AspectsOf<TAspectSet6>(
    {faRecursionPython, faCallPython, faCallBackwardPython, faCallForwardPython, faNamedCallPython});
constexpr TAspectSet6 kCapturingCalls = AspectsOf<TAspectSet6>(
    {faRecursionAngle, faRecursionQuote, faCallAngle, faCallQuote, faCallBackwardAngle, faCallBackwardQuote,
     faCallForwardAngle, faCallForwardQuote, faNamedCallAngle, faNamedCallQuote});
// Conditions the parser decided: false, and true.
constexpr TAspectSet6 kFalseConditions =
    AspectsOf<TAspectSet6>({faConditionBeyondLastGroup, faConditionGroupZero, faRecursionConditionMissingGroup});
constexpr TAspectSet6 kTrueConditions = AspectsOf<TAspectSet6>({faConditionGroupZeroTrue});
// Groups that compile as their content only.
constexpr TAspectSet6 kPlainGroups =
    AspectsOf<TAspectSet6>({faNonCapturingGroup, faGroupInLookahead, faGroupInLookbehind, faConditionCapturingGroup});
// Reasons that make the flavor ignore a quantifier.
constexpr TAspectSet3 kIgnoringReasons = AspectsOf<TAspectSet3>(
    {faQuantifierAfterAnchor, faQuantifierAfterDollar, faQuantifierAfterBoundary, faQuantifierAfterPosixBoundary,
     faQuantifierAfterLookaround, faQuantifierIgnored, faQuantifierIgnoredSecond, faQuantifierAfterDefine});

bool IsQuantifierToken(const TRegexTreeToken* t) {
  return t && t->Aspect.Kind == rakQuantifiers && t->TokenType == rttToken;
}
bool IsSuffix(const TRegexTreeToken* t) { return t->Aspect == faLazy || t->Aspect == faPossessive; }

// The token a run of quantifiers applies to.
TRegexTreeToken* QuantifiedToken(const TRegexTreeToken* q) {
  TRegexTreeToken* t = q->PrevSignificant();
  while (t && t->TokenType != rttWhitespace && IsQuantifierToken(t)) t = t->PrevSignificant();
  return t;
}

// The shared pattern-engine set of a line-break set.
TPatternChar* LineBreakChars(TLineBreakSet set) {
  switch (set) {
    case lbsLF: return CharSetLF();
    case lbsCR: return CharSetCR();
    case lbsLFCR: return CharSetCRLF();
    case lbsLFVTFFCR: return CharSetLineBreakAscii();
    case lbsAll: return CharSetLineBreakUnicode();
    case lbsLFCRNELLSPS: return CharSetLineBreakNoVtFf();
    case lbsLFCRLSPS: return CharSetLineBreakNoNel();
  }
  return CharSetLineBreakUnicode();
}

}  // namespace

TPatternToken* TRegexCompilerFlavored::AlternativesGroup(const std::vector<TPatternToken*>& Alternatives) {
  TPatternToken* g = TPatternToken::CreateGroup(nullptr, false, false);
  TPatternToken* prev = nullptr;
  for (TPatternToken* a : Alternatives) {
    a->Parent = g;
    if (prev)
      prev->Alternative = a;
    else
      g->Child = a;
    prev = a;
  }
  return g;
}

// ---- construction ----

TRegexCompilerFlavored::TRegexCompilerFlavored(bool APlaceholders) : TRegexCompiler(TDeferParts{}) {
  TRegexCompilerFlavored::CreateParts(APlaceholders);
}

TRegexCompilerFlavored::TRegexCompilerFlavored(TDeferParts) : TRegexCompiler(TDeferParts{}) {}

TRegexCompilerFlavored::~TRegexCompilerFlavored() { Preprocessor.reset(); }

void TRegexCompilerFlavored::CreateParts(bool APlaceholders) {
  Parser.reset(new TRegexParserFlavored(APlaceholders));
  Tree = std::make_unique<TRegexTreeFlavored>();
  Tree->Options = std::make_unique<TRegexOptionsFlavored>();
}

TRegexParserFlavored* TRegexCompilerFlavored::FlavoredParser() const {
  return static_cast<TRegexParserFlavored*>(Parser.get());
}

bool TRegexCompilerFlavored::Stacked() const {
  return Has(faQuantifierAfterQuantifier) || Has(faIntervalAfterQuantifier) || Has(faStarAfterQuantifier);
}

// ---- parsing ----

TRegexTreeToken* TRegexCompilerFlavored::ParseRange(int32_t StartPos, int32_t EndPos) {
  TRegexParserFlavored* parser = FlavoredParser();
  parser->Helpful = Helpful;
  TRegexTreeFlavored* tree = FlavoredTree();
  tree->Flavor = Flavor;
  tree->FlavorName = FlavorName.empty() ? RegexFlavorName(Flavor) : FlavorName;
  static_cast<TRegexOptionsFlavored&>(*Tree->Options).RestrictToFlavor(Flavor);
  if (RegexFlavorNeedsPreprocessor(Flavor) && Source) {
    if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
    Preprocessor->Enabled = true;
    std::unique_ptr<TKVEditorData> copy = Preprocessor->ProcessedCopy(*Source, StartPos, EndPos);
    OriginalSource = Source;
    Source = copy.release();
  }
  // The explicit-capture switch of a named group lasts for one parse, and
  // every entry point assigns the caller's options before parsing.
  return TRegexCompiler::ParseRange(StartPos, EndPos);
}

void TRegexCompilerFlavored::ReleaseSource(bool Free) {
  if (!OriginalSource) {
    TRegexCompiler::ReleaseSource(Free);
    return;
  }
  delete Source;
  if (Free) delete OriginalSource;
  Source = nullptr;
  OriginalSource = nullptr;
}

// ---- the pattern ----

void TRegexCompilerFlavored::CreatePattern() {
  TRegexCompiler::CreatePattern();
  TPattern* p = Pattern;
  p->CheckEmptyMatch = Has(faCheckEmptyMatch);
  p->AllowEmptyAfterMatch = Has(faAllowEmptyAfterMatch);
  p->NoEmptyAfterMatchAtEnd = Has(faNoEmptyAfterMatchAtEnd);
  p->AdvanceAfterEmpty = Has(faAdvanceAfterEmpty);
  p->NoEmptyAtEndAfterEmpty = Has(faNoEmptyAtEndAfterEmpty);
  p->ResetInnerCaptures = Has(faResetInnerCaptures);
  p->FailEmptyIteration = Has(faFailEmptyIteration);
  // Tcl's and PostgreSQL's engine leave unset a group the last iteration of
  // its repeat did not reach (tclsh: "((a)|b)+" over "ab" leaves group 2
  // unset), and give a group in a repeat that may run zero times the span of
  // the last non-empty iteration ("(a*)*" over "a": group 1 is "a", "(a*)+"
  // ends with an empty iteration).
  const TRegexFlavor f = FlavoredTree()->Flavor;
  if (f >= rfTcl84 && f <= rfPostgresERE)
    p->ResetInnerCaptures = p->FailEmptyIteration = p->FailEmptyIterationOnlyOptional = true;
  // tclsh: regsub -all {\n|^x} "a\nx" Y gives "aYY".
  p->SearchStartAfterLineFeedIsStart = f >= rfTcl84 && f <= rfTclERE86 && f != rfPostgres && f != rfPostgresBRE;
  p->CodePoints = WorksOnCodePoints(FlavoredTree()->Flavor);
  // perl: "(c??|x){1,2}" over "x" where the match must not be empty gives
  // group 1 the empty second iteration (the empty first one went straight
  // on to what follows the repeat, and failed there).
  p->EmptyIterationEndsRepeat = f >= rfPerl508 && f <= rfPerl522;
  // java: an iteration that matched the empty string goes straight on to
  // what follows the repeat, below the minimum too: "(a*|\w){1,2}[a-c]"
  // over "1b" gives group 1 (1,1), "(c{0,2}\b(.?)){2,}" over "1b" matches
  // the empty string at 0.
  if (f >= rfJava4 && f <= rfJava8) p->EmptyIterationEndsRepeat = p->EmptyIterationEndsRepeatBelowMinimum = true;
  // pcre2: "(a*?){0,2}" over "a" where the match must not be empty gives
  // group 1 "a" (the second iteration after an empty first one).
  p->BoundedRepeatTakesEmptyIterations = f >= rfPCRE40 && f <= rfPCRE1020;
  if (Has(faAtomicGroup)) p->AtomicCompactsStack = Has(faAtomicCompactsStack);
  if (Has(faLookahead)) p->LookaroundCompactsStack = Has(faLookaroundCompactsStack);
  if (Has(faNegativeLookahead)) p->NegativeUndoAtOnce = Has(faNegativeUndoAtOnce);
  if (Has(faPossessive)) p->PossessiveCompactsStack = Has(faPossessiveCompactsStack);
  p->BackrefUnsetMatchesEmpty = Has(faBackrefMissingEmpty);
  p->SearchStartIsEdge = Has(faSearchStartIsEdge);
}

TPattern* TRegexCompilerFlavored::FinishPattern() {
  if (AlternationPending) AddToken(TPatternToken::CreateEmpty());
  if (Has(faMatchWholeSubject)) {
    // Whole-subject matching: every top-level alternative starts at the
    // subject's start and ends at its end.
    TPatternToken* head = Pattern->Start;
    TPatternToken* first = nullptr;
    TPatternToken* prevEdge = nullptr;
    while (head) {
      TPatternToken* nextHead = head->Alternative;
      head->Alternative = nullptr;
      TPatternToken* edge = TPatternToken::CreateSubjectEdge(true);
      edge->Next = head;
      if (prevEdge)
        prevEdge->Alternative = edge;
      else
        first = edge;
      prevEdge = edge;
      head = nextHead;
    }
    if (first) Pattern->Start = first;
    Pattern->AnchorWhole();
  }
  Pattern->LongestMatch = FlavoredTree()->LongestMatch;
  Pattern->ShortestMatch = FlavoredTree()->ShortestMatch;
  return TRegexCompiler::FinishPattern();
}

// ---- groups by name and number ----

TPatternGroup* TRegexCompilerFlavored::GroupForToken(TRegexTreeToken* TreeToken) {
  if (SharedGroupNames) return TRegexCompiler::GroupForToken(TreeToken);
  TPatternGroup* g = nullptr;
  if (TreeToken->GroupNumber >= 1) g = Pattern->Groups->FindByNumber(TreeToken->GroupNumber);
  if (!g && !TreeToken->GroupName.empty()) g = Pattern->Groups->FindByName(TreeToken->GroupName);
  if (!g) {
    g = new TPatternGroup(TreeToken->GroupName, TreeToken->GroupNumber);
    Pattern->AddGroup(g);
    return g;
  }
  if (TreeToken->GroupNumber != 0 && TreeToken->GroupNumber != g->Number) {
    // Another group of the same name.
    TPatternGroup* n = new TPatternGroup(TreeToken->GroupName, TreeToken->GroupNumber);
    Pattern->AddGroup(n);
    TPatternGroup* last = g->SameNameTail ? g->SameNameTail : g;
    while (last->NextSameName) last = last->NextSameName;
    last->NextSameName = n;
    g->SameNameTail = n;
    return n;
  }
  if (g->Name.empty()) {
    g->Name = TreeToken->GroupName;
  } else if (!TreeToken->GroupName.empty() && g->Name != TreeToken->GroupName &&
             !Pattern->FindGroupByName(TreeToken->GroupName)) {
    Pattern->AddGroupName(TreeToken->GroupName, g);
  }
  return g;
}

// ---- the token walk ----

void TRegexCompilerFlavored::CompileTokens(TRegexTreeToken* First) {
  if (First == Tree->Root.get()) {  // a new regex
    JoinedLiterals.clear();
    WrittenOutRepeat = nullptr;
  }
  TRegexTreeToken* t = First;
  while (t && (t->IsCommentOrWhitespace() || t->TokenType == rttWhitespace)) t = t->Next.get();
  if (t && t->TokenType == rttToken && t->Aspect == faLineBreakAfterParenIgnored) return;
  if (t) TRegexCompiler::CompileTokens(t);
}

bool TRegexCompilerFlavored::IgnoredQuantifier(const TRegexTreeToken* Quantifier, bool Stacked) {
  const TRegexTreeToken* q = Quantifier;
  if (q && IsSuffix(q)) {
    const TRegexTreeToken* p = q->PrevSignificant();
    if (IsQuantifierToken(p)) q = p;
  }
  while (q) {
    if (q->Aspect == faIntervalAfterQuantifierSeparate) return true;
    if (q->ReasonAspect.Kind == rakQuantifiers && kIgnoringReasons.Contains(q->ReasonAspect.Index)) return true;
    if (!Stacked) return false;
    const TRegexTreeToken* p = q->PrevSignificant();
    q = IsQuantifierToken(p) ? p : nullptr;
  }
  return false;
}

void TRegexCompilerFlavored::OpenStackedNestings(TRegexTreeToken* Token) {
  if (!Stacked()) return;
  int count = 0;
  for (TRegexTreeToken* q = Token->NextSignificant(); IsQuantifierToken(q); q = q->NextSignificant())
    if (!IsSuffix(q) && !IgnoredQuantifier(q, false)) ++count;
  for (int i = 1; i < count; ++i) OpenNesting(nullptr);
}

void TRegexCompilerFlavored::CompileToken(TRegexTreeToken* Token) {
  if (Token->Aspect.Kind != rakQuantifiers) OpenStackedNestings(Token);
  TRegexCompiler::CompileToken(Token);
}

void TRegexCompilerFlavored::CompileLiteral(TRegexTreeToken* Token) {
  if (!JoinedLiterals.empty() && JoinedLiterals.front() == Token && CompileFullFoldLiteral(Token)) return;
  OpenStackedNestings(Token);
  const TRegexTreeToken* next = Token->Next.get();
  if (next && next->Aspect == faQuoteStart && !IsByteSource() && !Token->Text.empty()) {
    AddToken(TPatternToken::CreateText(Token->Text, Tree->CaseInsensitiveAt(Token)));
    return;
  }
  if (CompileFullFoldLiteral(Token)) return;
  // Text that has such a character goes character by character, each of
  // them to a class of its lower and upper case.
  const uint8_t mode = Tree->CaseInsensitiveAt(Token);
  bool own = false;
  if (!IsByteSource())
    for (char16_t c : Token->Text) own = own || FoldsToLowerAndUpperOnly(FlavoredTree()->Flavor, c, mode);
  if (!own) {
    TRegexCompiler::CompileLiteral(Token);
    return;
  }
  PosKVEdit p = Source->PosAt(Token->StartPos);
  while (p.Offset < Token->EndPos && p.Offset < Source->Size) {
    const int32_t before = p.Offset;
    const char16_t c = Source->NextChar(p);
    AddToken(CaselessChar(c, mode));
    if (p.Offset <= before) break;  // a buffer that does not advance ends the literal
  }
}

TPatternToken* TRegexCompilerFlavored::CaselessChar(char16_t C, uint8_t Mode) const {
  if (C == 0) return TPatternToken::CreateCharClass(TPatternChar::CreateChar(0), false);
  if (FoldsToLowerAndUpperOnly(FlavoredTree()->Flavor, C, Mode))
    return TPatternToken::CreateCharClass(TPatternChar::CreateCaseless(C, Mode), false);
  return TPatternToken::CreateChar(C, Mode, false);
}

namespace {

// Java repeats a group whose body has one width (no alternation, no
// repetition of a varying count, outside lookarounds) by matching the body
// again and again and counting back over the iterations on backtracking: the
// captures made inside an iteration stay (java: "(?:(\w))*(\w+\w)" over "b1"
// gives group 1 "1", "(?:(a))*c|b" over "ab" gives group 1 "a" from the
// failed attempt at the start). Any other repeated group restores them.
// A dot or a negated class of an engine that reads code points: an atomic
// choice of a surrogate pair or a single unit, one character either way.
bool ReadsOneCharacter(const TPatternToken* x) {
  if (x->Kind != tkGroup || !x->Atomic || !x->Child || x->MinCount != 1 || x->MaxCount != 1) return false;
  for (const TPatternToken* a = x->Child; a; a = a->Alternative) {
    int32_t lo = 0, hi = 0;
    a->GetLengthRange(lo, hi, true);
    if (lo < 1 || hi > 2) return false;
  }
  return true;
}

bool JavaFixedWidthBody(const TPatternToken* body) {
  return !ForEachTokenEntering(
      body, [](const TPatternToken* t) { return !t->ZeroWidth && !ReadsOneCharacter(t); },
      [](const TPatternToken* t) { return t->Alternative != nullptr || t->MinCount != t->MaxCount; });
}

// Perl repeats a capturing group whose body has one width above zero and no
// group inside as a whole ("(b)?", "(bb)*", "(b|x){0,2}", "(?:(b))?"), and
// a count of zero leaves the group unset: "(?:(b)?c)*" over "bcc" ends with
// group 1 unset where other engines keep "b" from the first iteration.
bool PerlSimpleCapture(const TPatternToken* t) {
  const TPatternToken* g = t;
  if (!g->CaptureGroup) {
    g = t->Child;
    if (g->Kind != tkGroup || !g->CaptureGroup || g->Next || g->Alternative || g->MinCount != 1 ||
        g->MaxCount != 1 || g->ZeroWidth || g->Atomic || !g->Child)
      return false;
  }
  if (g->BalanceGroup || g->Child->ChainNeedsCapture(false)) return false;
  int32_t min = 0, max = 0;
  g->Child->GetLengthRange(min, max, true);
  if (min <= 0) return false;
  if (min == max) return true;
  // The same number of characters each time, some of which may be pairs of
  // UTF-16 units (the dot, the negated classes).
  return !ForEachTokenEntering(
      g->Child, [](const TPatternToken* x) { return !ReadsOneCharacter(x); },
      [](const TPatternToken* x) {
        return x->Alternative != nullptr || x->MinCount != x->MaxCount ||
               x->Kind == tkBackref || x->Kind == tkPlaceholder || x->Kind == tkCall;
      });
}

// Tcl's engine gives a repeated group with captures the spans of its last
// iteration as the shortest one that lets the match go on after the longest
// run of the others: tclsh "^(a+)+$" over "aaa" gives group 1 (2,3),
// "^(a{1,2})+$" over "aaaa" (3,4). A greedy repeat x{m,n} with m >= 1 that
// captures becomes (?:x'){m-1,n-1}x, x' being x without its captures. A
// body with a backreference, an event, or of many tokens stays as it is.
void SplitOffLastIteration(TPatternToken* t) {
  constexpr int kMaxBodyTokens = 200;
  int tokens = 0;
  const bool unsuitable = ForEachToken(t->Child, [&tokens](const TPatternToken* x) {
    return ++tokens > kMaxBodyTokens || x->Kind == tkBackref || x->Kind == tkCall || x->Kind == tkPlaceholder ||
           x->Kind == tkGroupCondition || x->Kind == tkRecursionCondition || x->OnMatch || x->OnFail || x->Data ||
           x->BalanceGroup || x->OpensCapture;
  });
  if (unsuitable || t->Atomic || t->Possessive || t->OnMatch || t->OnFail || t->Data || t->BalanceGroup ||
      !(t->CaptureGroup || t->Child->ChainNeedsCapture(false)))
    return;
  TPatternToken* last = TPatternToken::CreateGroup(t->Child, false, false);
  ForEachTokenAtLevel(last->Child, [t, last](TPatternToken* x) {
    if (x->Parent == t) x->Parent = last;
    return false;
  });
  last->CaptureGroup = t->CaptureGroup;
  if (last->CaptureGroup && last->CaptureGroup->Token == t) last->CaptureGroup->Token = last;
  // A copy made without the pattern's groups names none of them.
  TPatternCloneContext plain;
  TPatternToken* prefix = last->Clone(nullptr, plain);
  prefix->MinCount = t->MinCount - 1;
  prefix->MaxCount = t->MaxCount == kPatternUnbounded ? kPatternUnbounded : t->MaxCount - 1;
  prefix->Next = last;
  last->Parent = t;
  t->Child = prefix;
  t->CaptureGroup = nullptr;
  t->MinCount = t->MaxCount = 1;
}

// The group t, which captures, becomes a plain group around a capturing
// group that holds t's body.
void MoveCaptureInside(TPatternToken* t) {
  TPatternToken* inner = TPatternToken::CreateGroup(t->Child, false, false);
  ForEachTokenAtLevel(inner->Child, [t, inner](TPatternToken* x) {
    if (x->Parent == t) x->Parent = inner;
    return false;
  });
  inner->CaptureGroup = t->CaptureGroup;
  if (inner->CaptureGroup->Token == t) inner->CaptureGroup->Token = inner;
  inner->Parent = t;
  t->Child = inner;
  t->CaptureGroup = nullptr;
}

}  // namespace

void TRegexCompilerFlavored::CompileQuantifier(TRegexTreeToken* Token) {
  if (Token == WrittenOutRepeat) {
    WrittenOutRepeat = nullptr;
    return;
  }
  if (IgnoredQuantifier(Token, false)) return;
  const TRegexTreeToken* target = QuantifiedToken(Token);
  if (target) {
    // An optional anchor compiled to nothing; a lookaround took its
    // quantifier itself.
    if (target->Aspect.Kind == rakAnchors && target->TokenType == rttToken && target->IsOptional()) return;
    if (target->TokenType == rttToken && AspectIn(target->Aspect, kLookarounds)) {
      // An optional lookaround without a group inside compiled to nothing.
      if (target->IsOptional() && !target->ContainsCapturingGroup()) return;
      const TRegexTreeToken* first = target->Quantifier();
      if (!first || first->ReasonAspect != faQuantifierIgnored) return;
    }
  }
  if (Stacked() && !IsSuffix(Token)) {
    // Every further quantifier of a run repeats what the one before built.
    bool earlier = false;
    for (const TRegexTreeToken* p = Token->PrevSignificant(); IsQuantifierToken(p); p = p->PrevSignificant())
      if (!IsSuffix(p) && !IgnoredQuantifier(p, false)) earlier = true;
    if (earlier && CurrentNesting()) CloseNesting();
  }
  TRegexCompiler::CompileQuantifier(Token);
  if (!LastToken) return;
  // An interval whose maximum is below its minimum never matches (Perl).
  if (Token->RepeatMax >= 0 && Token->RepeatMin > Token->RepeatMax && !IsSuffix(Token)) {
    AddToken(TPatternToken::CreateFail());
    return;
  }
  if (LastToken->Possessive)
    LastToken->Lazy = false;
  else if (FlavoredTree()->UngreedyAt(Token))
    LastToken->Lazy = !LastToken->Lazy;
  // Java's repeats other than "?" take no iteration past the minimum of a
  // capturing group that always matches the empty string: "(\b)*", "(\b)*?"
  // and "(\b){0,2}" leave their group unset, "(\b)+" sets it, and so does
  // "(\b)?" (greedy or lazy).
  TPatternToken* t = LastToken;
  const TRegexFlavor f = FlavoredTree()->Flavor;
  if (f >= rfJava4 && f <= rfJava8 && !IsSuffix(Token) && Token->Aspect != faQuestionMark && t->CaptureGroup &&
      t->Kind == tkGroup && t->Child && !t->ZeroWidth && t->MaxCount > t->MinCount) {
    int32_t min = 0, max = 0;
    t->Child->GetLengthRange(min, max, true);
    if (max == 0) t->MaxCount = t->MinCount;
  }
  if (t->Kind == tkGroup && t->Child && !t->ZeroWidth && !IsSuffix(Token)) {
    if (f >= rfJava4 && f <= rfJava8) {
      if (t->MaxCount >= 2 && JavaFixedWidthBody(t->Child)) {
        // "(?:(a))*" compiled as "(a)*": the capture is the body's, so it
        // goes back into a group of its own inside the repeated one.
        if (t->CaptureGroup && target && target->IsGroupContainer() && !target->IsCapturingGroup())
          MoveCaptureInside(t);
        t->KeepsInnerCaptures = t->Child->ChainNeedsCapture(false);
      }
    } else if (f >= rfPerl508 && f <= rfPerl522) {
      t->UnsetWhenSkipped = t->MinCount == 0 && t->MaxCount >= 1 && PerlSimpleCapture(t);
    } else if (f >= rfTcl84 && f <= rfPostgresERE && !FlavoredTree()->ShortestMatch && !t->Lazy &&
               t->MinCount >= 1 && t->MaxCount >= 2) {
      const TRegexTreeToken* next = Token->NextSignificant();
      if (!(next && IsQuantifierToken(next) && IsSuffix(next))) SplitOffLastIteration(t);
    }
  }
}

// ---- characters, the dot, alternation ----

void TRegexCompilerFlavored::CompileCharacter(TRegexTreeToken* Token) {
  // An escape that Perl reads into literal text around it (the text's first
  // character, or one taken in with the text before it).
  if (CompileFullFoldLiteral(Token)) return;
  const TRegexAspect a = Token->Aspect;
  if (a == faControlNoLetterLiteral) {
    AddToken(TPatternToken::CreateText(u"\\c", Tree->CaseInsensitiveAt(Token)));
    return;
  }
  if (AspectIn(a, kStrictOctalEscapes)) {
    AddToken(TPatternToken::CreateFail());
    return;
  }
  // An escape that stands for a letter, folded as a literal is.
  const uint8_t mode = Tree->CaseInsensitiveForToken(Token);
  if (!IsByteSource() && Token->Char != 0 && FoldsToLowerAndUpperOnly(FlavoredTree()->Flavor, Token->Char, mode) &&
      a != faQuoteEnd && a != faQuoteStart && a != faAnyLineBreakEscape && a != faLiteralLineBreak) {
    AddToken(CaselessChar(Token->Char, mode));
    return;
  }
  // Ruby's "\x73" is the character s below 0x80, folded as s is (it matches
  // the long s); only above it is a byte.
  const TRegexFlavor f = FlavoredTree()->Flavor;
  if (!IsByteSource() && f >= rfRuby19 && f <= rfRuby22 && a == faHexTwoDigits && Token->Char > 0 &&
      Token->Char < 0x80) {
    AddToken(TPatternToken::CreateChar(Token->Char, mode, false));
    return;
  }
  TRegexCompiler::CompileCharacter(Token);
}

// An engine of code points reads a surrogate pair as one character with a
// class too: a class that takes both halves of a pair (a negated class or
// shorthand, mostly) becomes (?>[\x{D800}-\x{DBFF}][\x{DC00}-\x{DFFF}]|class)
// outside a lookbehind, as the dot does: atomic, so that backtracking never
// takes the first half of a pair alone.
void TRegexCompilerFlavored::AddToken(TPatternToken* Token) {
  const TNesting* n = CurrentNesting();
  // A class, or a negated single character (what [^a] becomes), other than a
  // surrogate.
  auto takes = [Token](char16_t u) {
    if (Token->Kind == tkChar) return Token->Ch != u;
    return Token->CharSet->Contains(u) != Token->Negated;
  };
  const bool set = Token != nullptr && ((Token->Kind == tkCharClass && Token->CharSet != nullptr) ||
                                        (Token->Kind == tkChar && Token->Negated && (Token->Ch < 0xD800 || Token->Ch > 0xDFFF)));
  if (WrappingPair || !set || !DotReadsCodePoints(FlavoredTree()->Flavor) || IsByteSource() ||
      (n && (n->BackwardHead || n->Stepping)) || !(takes(0xD800) && takes(0xDBFF) && takes(0xDC00) && takes(0xDFFF))) {
    TRegexCompiler::AddToken(Token);
    return;
  }
  WrappingPair = true;
  OpenNesting(nullptr);
  TRegexCompiler::AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xD800, 0xDBFF), false));
  TRegexCompiler::AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xDC00, 0xDFFF), false));
  AlternationPending = true;
  TRegexCompiler::AddToken(Token);
  CloseNesting();
  if (LastToken) LastToken->Atomic = true;
  WrappingPair = false;
}

void TRegexCompilerFlavored::CompileDotOrAlternation(TRegexTreeToken* Token) {
  const TNesting* n = CurrentNesting();
  if (n && n->Stepping && AspectIn(Token->Aspect, RegexAlternationOperators)) {
    EndSteppingAlternative();
    return;
  }
  // An engine of code points reads a surrogate pair as one character: the
  // dot is (?>[\x{D800}-\x{DBFF}][\x{DC00}-\x{DFFF}]|.) outside a lookbehind,
  // whose length stays in units.
  if (Token->Aspect != faDot || !DotReadsCodePoints(FlavoredTree()->Flavor) || IsByteSource() ||
      (n && (n->BackwardHead || n->Stepping))) {
    TRegexCompiler::CompileDotOrAlternation(Token);
    return;
  }
  OpenNesting(nullptr);
  AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xD800, 0xDBFF), false));
  AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateRange(0xDC00, 0xDFFF), false));
  AlternationPending = true;
  TRegexCompiler::CompileDotOrAlternation(Token);
  CloseNesting();
  // A pair read whole is not given back as its first half.
  if (LastToken) LastToken->Atomic = true;
}

void TRegexCompilerFlavored::CompileNotLineBreak(TRegexTreeToken* Token) {
  const TRegexOptionsMultiLineBreaks m = FlavoredTree()->MultiLineBreaksAt(Token);
  switch (m) {
    case romlbLF:
      AddToken(TPatternToken::CreateChar(0x000A, 0, true));
      return;
    case romlbCR:
      AddToken(TPatternToken::CreateChar(0x000D, 0, true));
      return;
    case romlbCRLFonly:
    case romlbCRLF:
    case romlbUnicode:
      AddToken(TPatternToken::CreateCharClass(LineBreakChars(TRegexTreeFlavored::MultiLineBreakChars(m)), true));
      return;
    case romlbDefault:
      break;
  }
  const TRegexTreeFlavored* tree = FlavoredTree();
  const TRegexFlavor f = FlavorForChoice(tree->Flavor, tree->FlavoredOptions().FlavorChoice);
  // The dot's line-break mask (its bits from faDot to faDotLineBreakMaskEnd)
  // names the line breaks the dot excludes; the first bit alone is the line feed.
  int mask = 0;
  for (uint8_t bit = faDot.Index; bit <= faDotLineBreakMaskEnd.Index; ++bit)
    if (Has(TRegexAspect{rakDotAlternation, bit})) mask |= 1 << bit;
  if (mask == 1)
    AddToken(TPatternToken::CreateChar(0x000A, 0, true));
  else
    AddToken(TPatternToken::CreateCharClass(LineBreakChars(RegexFlavorDotLineBreaks(f)), true));
}

void TRegexCompilerFlavored::CompileUnicode(TRegexTreeToken* Token, bool Negated) {
  if (Token->Aspect == faNegatedCategoryCaseless || Token->Aspect == faCategoryInNegatedClassCaseless) {
    AddToken(TPatternToken::CreateAnyChar());
    return;
  }
  TRegexCompiler::CompileUnicode(Token, Negated);
}

void TRegexCompilerFlavored::CompileSpecial(TRegexTreeToken* Token) {
  if (Token->Aspect == faBareHexNeverMatches) {
    AddToken(TPatternToken::CreateFail());
    return;
  }
  TRegexCompiler::CompileSpecial(Token);
}

// ---- anchors ----

namespace {

// Perl and PCRE take no line start after a line break that ends the subject;
// Java takes none at the subject end at all, an empty subject included.
uint8_t LineStartAtSubjectEnd(TRegexFlavor f) {
  if (f >= rfJava4 && f <= rfJava8) return 2;
  if (f >= rfPerl508 && f <= rfR3013) return 1;
  return 0;
}

}  // namespace

TPatternToken* TRegexCompilerFlavored::LineAnchor(TRegexTreeToken* Token, uint8_t A, uint8_t B, uint8_t C) {
  const TRegexOptionsMultiLineBreaks m = FlavoredTree()->MultiLineBreaksAt(Token);
  switch (m) {
    case romlbCRLFonly:
      return TPatternToken::CreateAnchor(C);
    case romlbCRLF:
    case romlbUnicode:
      return TPatternToken::CreateAnchor(A, LineBreakChars(TRegexTreeFlavored::MultiLineBreakChars(m)));
    case romlbLF:
    case romlbCR:
      return TPatternToken::CreateAnchor(B, LineBreakChars(TRegexTreeFlavored::MultiLineBreakChars(m)));
    case romlbDefault:
      break;
  }
  const TRegexTreeFlavored* tree = FlavoredTree();
  const TRegexFlavor f = FlavorForChoice(tree->Flavor, tree->FlavoredOptions().FlavorChoice);
  return TPatternToken::CreateAnchor(Has(faAnchorCRLF) ? A : B, LineBreakChars(RegexFlavorAnchorLineBreaks(f)));
}

TPatternToken* TRegexCompilerFlavored::WordBoundary(uint8_t Kind, bool CodePage) {
  if (Kind < wbSetBoundary) return TPatternToken::CreateWordBoundary(Kind, nullptr);
  return TPatternToken::CreateWordBoundary(Kind, CodePage ? CharSetWordCodePage() : CharSetWord());
}

void TRegexCompilerFlavored::CompileAnchor(TRegexTreeToken* Token) {
  if (Token->IsOptional()) return;
  switch (Token->Aspect.Index) {
    case IndexOf<rakAnchors>(faCaret):
      if (Tree->MultiLineAt(Token)) {
        TPatternToken* t = LineAnchor(Token, akLineStart, akLineStartAny, akLineStartCRLF);
        t->LineStartAtEnd = LineStartAtSubjectEnd(FlavoredTree()->Flavor);
        AddToken(t);
      } else {
        AddToken(TPatternToken::CreateSubjectEdge(true));
      }
      return;
    case IndexOf<rakAnchors>(faDollar):
      if (Tree->MultiLineAt(Token))
        AddToken(LineAnchor(Token, akLineEnd, akLineEndAny, akLineEndCRLF));
      else if (Has(faDollarBeforeFinalBreak))
        AddToken(LineAnchor(Token, akSubjectEndOrFinal, akSubjectEndOrFinalAny, akSubjectEndOrFinalCRLF));
      else
        AddToken(TPatternToken::CreateSubjectEdge(false));
      return;
    case IndexOf<rakAnchors>(faSubjectStartA):
    case IndexOf<rakAnchors>(faSubjectStartBacktick): AddToken(TPatternToken::CreateSubjectEdge(true)); return;
    case IndexOf<rakAnchors>(faAttemptStartA):
    case IndexOf<rakAnchors>(faAttemptStartBacktick): AddToken(TPatternToken::CreateAnchor(akSearchStart)); return;
    case IndexOf<rakAnchors>(faAttemptStartG): AddToken(TPatternToken::CreateAnchor(akPreviousMatchEnd)); return;
    case IndexOf<rakAnchors>(faSubjectEndZ):
      AddToken(LineAnchor(Token, akSubjectEndOrFinal, akSubjectEndOrFinalAny, akSubjectEndOrFinalCRLF));
      return;
    case IndexOf<rakAnchors>(faUpperZSecondMeaning):
    case IndexOf<rakAnchors>(faSubjectVeryEndQuote): AddToken(TPatternToken::CreateSubjectEdge(false)); return;
    case IndexOf<rakAnchors>(faWordBoundary):
      AddToken(Has(faWordBoundaryUnicode) ? WordBoundary(wbBoundary, false)
                                          : WordBoundary(wbSetBoundary, Has(faWordBoundaryCodePage)));
      return;
    case IndexOf<rakAnchors>(faNotWordBoundary):
      if (FlavoredTree()->Flavor >= rfPython24 && FlavoredTree()->Flavor <= rfPython35) {
        // Python's \B holds nowhere in an empty subject: (?!\A\z) before it.
        OpenNesting(nullptr);
        LastToken->ZeroWidth = true;
        LastToken->Negative = true;
        AddToken(TPatternToken::CreateSubjectEdge(true));
        AddToken(TPatternToken::CreateSubjectEdge(false));
        CloseNesting();
      }
      AddToken(Has(faWordBoundaryUnicode) ? WordBoundary(wbNotBoundary, false)
                                          : WordBoundary(wbSetNotBoundary, Has(faWordBoundaryCodePage)));
      return;
    case IndexOf<rakAnchors>(faWordStartAngle):
      AddToken(Has(faAngleBoundaryUnicode) ? WordBoundary(wbWordStart, false) : WordBoundary(wbSetWordStart, false));
      return;
    case IndexOf<rakAnchors>(faWordEndAngle):
      AddToken(Has(faAngleBoundaryUnicode) ? WordBoundary(wbWordEnd, false) : WordBoundary(wbSetWordEnd, false));
      return;
    case IndexOf<rakAnchors>(faPosixWordStart):
      AddToken(Has(faPosixBoundaryUnicode) ? WordBoundary(wbWordStart, false)
                                           : WordBoundary(wbSetWordStart, Has(faPosixBoundaryCodePage)));
      return;
    case IndexOf<rakAnchors>(faPosixWordEnd):
      AddToken(Has(faPosixBoundaryUnicode) ? WordBoundary(wbWordEnd, false)
                                           : WordBoundary(wbSetWordEnd, Has(faPosixBoundaryCodePage)));
      return;
    default:
      TRegexCompiler::CompileAnchor(Token);
      return;
  }
}

// ---- groups ----

void TRegexCompilerFlavored::CompileGroup(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  if (a.Kind == rakGroups) {
    const bool condTrue = a == faVersionCondition && (Token->Text.starts_with(u"=") || Token->Text.starts_with(u">"));
    if (kFalseConditions.Contains(a.Index) || (a == faVersionCondition && !condTrue)) {
      TRegexTreeToken* second = Token->FirstChild ? Token->FirstChild->NextAlternative() : nullptr;
      if (second)
        CompileSequenceOrGroup(second);
      else
        AddToken(TPatternToken::CreateEmpty());
      return;
    }
    if (kTrueConditions.Contains(a.Index) || condTrue) {
      OpenNesting(nullptr);
      CompileAlternativeTokens(Token->FirstChild.get());
      CloseNesting();
      return;
    }
    if (kPlainGroups.Contains(a.Index)) {
      CompileSequenceOrGroup(Token->FirstChild.get());
      return;
    }
    if (RegexNeverMatchingRefs.Contains(a.Index)) {
      AddToken(TPatternToken::CreateFail());
      return;
    }
    if (RegexEmptyRefs.Contains(a.Index)) return;
  }
  TRegexCompiler::CompileGroup(Token);
}

void TRegexCompilerFlavored::AddBackreferenceToken(TRegexTreeToken* Token, TPatternGroup* Group) {
  auto markAtomic = [this](TPatternGroup* g) {
    for (const auto& n : Nestings)
      for (TPatternGroup* s = g; s; s = s->NextSameName)
        if (n->GroupToken->CaptureGroup == s) n->GroupToken->Atomic = true;
  };
  if (AspectIn(Token->Aspect, RegexNamedBackrefs) || (!Token->GroupName.empty() && Token->GroupNumber < 1)) {
    if (Has(faNamedRefAllOfName) && Group && Group->NextSameName) {
      std::vector<TPatternToken*> refs;
      for (TPatternGroup* g = Group; g; g = g->NextSameName) {
        bool open = false;
        for (const auto& n : Nestings) open = open || n->GroupToken->CaptureGroup == g;
        if (!open) refs.insert(refs.begin(), TPatternToken::CreateBackref(g, Tree->CaseInsensitiveAt(Token)));
      }
      for (TPatternGroup* g = Group; g; g = g->NextSameName) g->Referenced = true;
      // Standing inside every group of its name, the reference cannot match.
      AddToken(refs.empty() ? TPatternToken::CreateFail() : AlternativesGroup(refs));
    } else {
      TRegexCompiler::AddBackreferenceToken(Token, Group);
      if (Has(faNamedRefAnyOfName) && LastToken) LastToken->AnyOfName = true;
    }
    if (Has(faNestedNamedRefAtomic) && Group) markAtomic(Group);
    return;
  }
  TRegexCompiler::AddBackreferenceToken(Token, Group);
  if (Has(faNestedRefAtomic) && Group) markAtomic(Group);
}

// ---- calls ----

bool TRegexCompilerFlavored::IsCapturingCall(uint8_t Index) const {
  if (kAtomicCalls.Contains(Index)) return Has(faAtomicCallStores);
  if (kCapturingCalls.Contains(Index)) return Has(faCapturingCallStores);
  return Has(faCallStores);
}

void TRegexCompilerFlavored::DropCallCapture(TPatternToken* Token) { Token->CaptureGroup = nullptr; }

void TRegexCompilerFlavored::CompileCall(TRegexTreeToken* Token) {
  TPatternToken* before = LastToken;
  TRegexCompiler::CompileCall(Token);
  TPatternToken* t = LastToken;
  if (!t || t == before) return;
  const uint8_t index = Token->Aspect.Index;
  TRegexAspect restores = faAtomicCallRestores;
  if (kAtomicCalls.Contains(index)) {
    t->Atomic = Has(faAtomicCallAtomic);
  } else if (kCapturingCalls.Contains(index)) {
    t->Atomic = Has(faCapturingCallAtomic);
    restores = faCapturingCallRestores;
  } else {
    t->Atomic = Has(faCallAtomic);
  }
  t->CallMode = Has(faCallUnsetsCaptures) ? cmUnsetCaptures : Has(restores) ? cmDropCaptures : cmKeepCaptures;
  if (!IsCapturingCall(index) || (t->CallGroup && t->CallGroup == Pattern->Groups)) DropCallCapture(t);
}

// ---- lookaround ----

void TRegexCompilerFlavored::SetLookbehindLength(TPatternToken* GroupToken) {
  int32_t mn = 0, mx = 0;
  if (GroupToken->Child) GroupToken->Child->GetLengthRange(mn, mx, true);
  GroupToken->LookbehindMin = mn;
  GroupToken->LookbehindMax = mx;
}

void TRegexCompilerFlavored::EndSteppingAlternative() {
  TNesting* n = CurrentNesting();
  TPatternToken* g = n->GroupToken;
  const bool negative = g->Negative;
  CloseNesting();
  SetLookbehindLength(g);
  AlternationPending = !negative;
  OpenNesting(nullptr);
  LastToken->ZeroWidth = true;
  LastToken->Negative = negative;
  CurrentNesting()->Stepping = true;
}

void TRegexCompilerFlavored::CompileLookaround(TRegexTreeToken* Token) {
  const TRegexTreeToken* q = Token->Quantifier();
  const bool optional = q && Token->IsOptional();
  if (optional && !Token->ContainsCapturingGroup()) return;
  const uint8_t index = Token->Aspect.Index;
  TPatternToken* before = LastToken;
  TPatternToken* group = nullptr;
  if (kLookaheads.Contains(index) || !Token->FirstChild || Has(faLookbehindUnbounded)) {
    TRegexCompiler::CompileLookaround(Token);
    if (LastToken != before) group = LastToken;
  } else {
    const bool negative = index == faNegativeLookbehind.Index || index == faNegativeLookbehindInLookbehind.Index;
    bool alternation = false;
    for (TRegexTreeToken* c = Token->FirstChild.get(); c; c = c->Next.get())
      alternation = alternation || (c->TokenType == rttToken && AspectIn(c->Aspect, RegexAlternationOperators));
    const bool split = alternation && Has(faLookbehindAlternatives) && !Has(faLookbehindBounded);
    const bool outer = split && !negative;
    if (outer) OpenNesting(nullptr);
    TPatternToken* outerToken = outer ? LastToken : nullptr;
    // Once one alternative has matched, the lookbehind is done: the engines
    // do not come back to try another (Ruby 1.9 to 2.2 excepted).
    const TRegexFlavor flavor = FlavoredTree()->Flavor;
    if (outerToken && !(flavor >= rfRuby19 && flavor <= rfRuby22)) outerToken->Atomic = true;
    OpenNesting(nullptr);
    LastToken->ZeroWidth = true;
    LastToken->Negative = negative;
    CurrentNesting()->Stepping = split;
    CompileTokens(Token->FirstChild.get());
    TPatternToken* last = CurrentNesting()->GroupToken;
    CloseNesting();
    SetLookbehindLength(last);
    if (outer) CloseNesting();
    group = outer ? outerToken : last;
  }
  if (!q || !group || q->ReasonAspect == faQuantifierIgnored) return;
  if (optional) {
    if (q->ReasonAspect == faQuantifierAfterLookaround) {
      group->MinCount = 0;
      // A lazy quantifier tries the lookaround last: the match without it
      // comes first and leaves its groups unset.
      const TRegexTreeToken* suffix = q->NextSignificant();
      const bool lazy = suffix && suffix->Aspect == faLazy;
      group->Lazy = lazy != FlavoredTree()->UngreedyAt(q);
    } else {
      // As if the lookaround had not been compiled: it never runs.
      group->MinCount = 0;
      group->MaxCount = 0;
    }
  } else if (Has(faDotNetFlavor)) {
    group->MinCount = group->MaxCount = q->RepeatMin;
  }
}

}  // namespace vtq
