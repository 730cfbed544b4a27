// The compiler's driver and its building operations: entry points, linking
// tokens into forward and backward levels, nestings, forward references,
// define groups and combined patterns.
#include "regex/regex_compiler.h"

#include <utility>

#include "buffer/unicode_string_data.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_feature_sets.h"
#include "regex/shared_group_numbers.h"

namespace vtq {

namespace {

// References that a forward reference may stand for, by what they become.
constexpr TAspectSet6 kForwardCallAspects = TAspectSet6::Range(104, 108) + TAspectSet6::Range(110, 123);
constexpr TAspectSet6 kConditionAspects = TAspectSet6::Range(139, 149) + TAspectSet6::Range(151, 157);
constexpr TAspectSet6 kRelativeForwardAspects = TAspectSet6::Range(115, 119) + TAspectSet6{145};

// The size of a tree (in tokens) from which Compile looks for mode
// modifiers that all stand at the regex's start.
constexpr int32_t kLeadingModesMinTokens = 8;

// Frees the owned source buffer of an entry point on every exit.
struct SourceRelease {
  TRegexCompiler& Compiler;
  bool Free;
  ~SourceRelease() { Compiler.ReleaseSource(Free); }
};

}  // namespace

// ---- TRegexCompilerBase ----

TRegexCompilerBase::~TRegexCompilerBase() = default;

void TRegexCompilerBase::Reset() {
  ErrorToken = nullptr;
  if (Tree) Tree->Clear();
}

std::u16string TRegexCompilerBase::ErrorMessage() const {
  return ErrorToken && Tree ? ErrorToken->ErrorMessage(*Tree) : std::u16string();
}

int32_t TRegexCompilerBase::ErrorStart() const { return ErrorToken ? ErrorToken->StartPos : -1; }

int32_t TRegexCompilerBase::ErrorEnd() const { return ErrorToken ? ErrorToken->EndPos : -1; }

std::u16string TRegexCompilerBase::ErrorHelpTopic() const {
  return ErrorToken ? ErrorToken->HelpTopic() : std::u16string();
}

// ---- construction ----

TRegexCompiler::TRegexCompiler(bool APlaceholders) { CreateParts(APlaceholders); }

TRegexCompiler::TRegexCompiler(TDeferParts) {}

// ---- entry points ----

std::unique_ptr<TPattern> TRegexCompiler::CompileRegex(const std::u16string& Regex, bool DotAll,
                                                       bool CaseInsensitive, bool FreeSpacing) {
  TRegexOptions options(DotAll, CaseInsensitive, FreeSpacing);
  return CompileWithOptions(Regex, options);
}

std::unique_ptr<TPattern> TRegexCompiler::CompileWithOptions(const std::u16string& Regex,
                                                             const TRegexOptions& Options) {
  // The buffer lives through the whole compile: the compiler only reads it.
  if (RegexTextInUse) {
    TKVEditorDataUnicodeString buffer(Regex);
    return CompileSource(&buffer, 0, buffer.Size, Options, false);
  }
  struct TInUse {
    bool& Flag;
    explicit TInUse(bool& F) : Flag(F) { Flag = true; }
    ~TInUse() { Flag = false; }
  } inUse(RegexTextInUse);
  RegexText.SetText(Regex);
  return CompileSource(&RegexText, 0, RegexText.Size, Options, false);
}

std::unique_ptr<TPattern> TRegexCompiler::CompileBufferRange(TKVEditorData* Buffer, int32_t StartPos,
                                                             int32_t EndPos, const TRegexOptions& Options) {
  return CompileSource(Buffer, StartPos, EndPos, Options, false);
}

std::unique_ptr<TPattern> TRegexCompiler::CompileSource(TKVEditorData* Buffer, int32_t StartPos, int32_t EndPos,
                                                        const TRegexOptions& Options, bool OwnBuffer) {
  Combining = false;
  Tree->Options->Assign(Options);
  Source = Buffer;
  SourceRelease release{*this, OwnBuffer};
  ParseRange(StartPos, EndPos);
  Compile();
  return HandOut();
}

void TRegexCompiler::StartCombinedPattern() {
  Combining = true;
  Reset();
}

TPattern* TRegexCompiler::AddCombinedRegex(const std::u16string& Regex, const TRegexOptions* Options,
                                           TPatternTokenEvent OnMatch, TPatternActionData* Data) {
  TKVEditorDataUnicodeString buffer(Regex);
  return CompileRange(&buffer, 0, buffer.Size, Options, OnMatch, Data);
}

TPattern* TRegexCompiler::CompileRange(TKVEditorData* Buffer, int32_t StartPos, int32_t EndPos,
                                       const TRegexOptions* Options, TPatternTokenEvent OnMatch,
                                       TPatternActionData* Data) {
  TPatternToken* previous = TopAlternative;
  Tree->Clear();
  if (Options) {
    Tree->Options->Assign(*Options);
  } else {
    Tree->Options->Assign(TRegexOptions());
  }
  Source = Buffer;
  {
    SourceRelease release{*this, false};
    ParseRange(StartPos, EndPos);
    Compile();
  }
  if (Pattern) BindCombined(previous, OnMatch, Data);
  return Pattern;
}

std::unique_ptr<TPattern> TRegexCompiler::FinishCombinedPattern() {
  if (!Pattern) return nullptr;
  FinishPattern();
  std::unique_ptr<TPattern> p = HandOut();
  // The pattern is the caller's now: a regex added after this starts a new
  // combined pattern instead of changing the handed-out one.
  Pattern = nullptr;
  ForgetGroupIndex();
  LastToken = nullptr;
  TopAlternative = nullptr;
  AlternationPending = false;
  return p;
}

std::unique_ptr<TPattern> TRegexCompiler::HandOut() {
  // Pattern keeps pointing at the handed-out pattern until the next Reset.
  return std::move(BuildingPattern);
}

void TRegexCompiler::Compile() {
  if (ErrorToken) {
    DiscardPattern();
    return;
  }
  // Every token asks the tree for the options in effect; without mode
  // modifiers the answers need no walk back through the tree, nor with
  // modifiers only at the regex's start, once the tree has tokens enough
  // for the walks back to cost more than finding the run.
  // (ParseRange's walk for errors counted them; unknown, the tree is walked
  // here.)
  int32_t modes = ParsedModeModifiers;
  if (modes < 0) {
    modes = 0;
    TRegexTree::ForEachToken(Tree->Root.get(), [&modes](const TRegexTreeToken* t) {
      modes += t->TokenType == rttToken && AspectIn(t->Aspect, RegexModeModifiers);
    });
  }
  ParsedModeModifiers = -1;
  Tree->NoModeModifiers = modes == 0;
  if (modes > 0 && Tree->TokenCount >= kLeadingModesMinTokens) Tree->NoteLeadingModes(modes);
  if (Pattern)
    AlternationPending = true;
  else
    CreatePattern();
  try {
    if (Tree->Root) CompileTokens(Tree->Root.get());
    ResolveForwardReferences();
    if (!Combining) FinishPattern();
  } catch (...) {
    DiscardPattern();
    throw;
  }
}

void TRegexCompiler::BindCombined(TPatternToken* Previous, TPatternTokenEvent OnMatch, TPatternActionData* Data) {
  // The last tokens of the top level's alternatives from the new one on.
  ForEachTokenAtLevel(Previous ? Previous->Alternative : Pattern->Start, [&](TPatternToken* t) {
    if (!t->Next && !t->Parent) {
      t->OnMatch = OnMatch;
      t->Data = Data;
    }
    return false;
  });
}

// ---- state ----

void TRegexCompiler::Reset() {
  TRegexCompilerBase::Reset();
  // A pattern still held here was never handed out (an unfinished combined
  // pattern); nothing else refers to it.
  BuildingPattern.reset();
  Pattern = nullptr;
  ForgetGroupIndex();
  LastToken = nullptr;
  TopAlternative = nullptr;
  AlternationPending = false;
  NextNestingIsCondition = false;
  Nestings.clear();
  ClearClassSets();
  ForwardRefs.clear();
}

void TRegexCompiler::ClearClassSets() {
  if (ClassSet && !ClassSet->Shared) delete ClassSet;
  ClassSet = nullptr;
  ClassByteSet.reset();
}

void TRegexCompiler::CreatePattern() {
  BuildingPattern = std::make_unique<TPattern>();
  Pattern = BuildingPattern.get();
  ForgetGroupIndex();
  Pattern->SkipZeroLength = Tree->Options->SkipZeroLength;
}

TPattern* TRegexCompiler::FinishPattern() {
  if (AlternationPending) AddToken(TPatternToken::CreateEmpty());
  if (Pattern->Start) OptimizePattern();
  Pattern->RequiredCharCheck = true;
  return Pattern;
}

void TRegexCompiler::DiscardPattern() {
  BuildingPattern.reset();
  Pattern = nullptr;
  ForgetGroupIndex();
  LastToken = nullptr;
  TopAlternative = nullptr;
  Nestings.clear();
  ForwardRefs.clear();
  ClearClassSets();
}

void TRegexCompiler::OptimizePattern() { Pattern->OptimizeAll(); }

void TRegexCompiler::ReleaseSource(bool Free) {
  if (Free) delete Source;
  Source = nullptr;
}

bool TRegexCompiler::IsByteSource() const { return Source && Source->Encoding == 0; }

// ---- linking ----

void TRegexCompiler::AddToken(TPatternToken* Token) {
  TNesting* n = CurrentNesting();
  // Position tests keep their own direction; everything else in a backward
  // level reads leftwards. A subject-edge test says which edge it tests
  // through its direction, so it keeps it too.
  if (n && n->BackwardHead && Token->AnchorKind == 0 && Token->WordBoundaryKind == 0 &&
      Token->UnicodeBoundaryKind == 0 && Token->Kind != tkSubjectEdge)
    Token->Backward = true;
  if (AlternationPending) {
    if (n) {
      if (n->AltHead) n->AltHead->Alternative = Token;
      n->PrevAltHead = n->AltHead;
      n->AltHead = Token;
      if (!n->BackwardHead) {
        if (LastToken) LastToken->Parent = n->GroupToken;
      } else {
        Token->Parent = n->GroupToken;
        n->BackwardHead = Token;
        n->BackwardCondition = nullptr;
      }
    } else if (TopAlternative) {
      TopAlternative->Alternative = Token;
      TopAlternative = Token;
    } else if (!Pattern->Start) {
      Pattern->Start = Token;
      TopAlternative = Token;
    } else {
      LastToken->Next = Token;
    }
  } else if (n) {
    if (LastToken == n->GroupToken) {
      n->GroupToken->Child = Token;
      n->AltHead = Token;
      if (n->BackwardHead) {
        n->BackwardHead = Token;
        if (Token->IsCondition)
          n->BackwardCondition = Token;
        else
          Token->Parent = n->GroupToken;
      }
    } else if (n->BackwardHead && n->BackwardCondition) {
      TPatternToken* c = n->BackwardCondition;
      if (c->Next)
        Token->Next = c->Next;
      else
        Token->Parent = n->GroupToken;
      c->Next = Token;
      n->BackwardHead = Token;
    } else if (n->BackwardHead) {
      Token->Next = n->BackwardHead;
      n->BackwardHead = Token;
      if (n->PrevAltHead)
        n->PrevAltHead->Alternative = Token;
      else
        n->GroupToken->Child = Token;
      n->AltHead = Token;
    } else {
      LastToken->Next = Token;
    }
  } else if (!Pattern->Start) {
    Pattern->Start = Token;
    TopAlternative = Token;
  } else {
    LastToken->Next = Token;
  }
  LastToken = Token;
  AlternationPending = false;
}

void TRegexCompiler::AppendToken(TPatternToken* Token) { AddToken(Token); }

void TRegexCompiler::OpenNesting(TPatternGroup* Group) {
  TPatternToken* t = TPatternToken::CreateGroup(nullptr, false, false);
  if (NextNestingIsCondition) {
    t->IsCondition = true;
    NextNestingIsCondition = false;
  }
  if (Group) {
    t->CaptureGroup = Group;
    if (!Group->Token) Group->Token = t;
  }
  const TNesting* outer = CurrentNesting();
  const bool backward = outer && outer->BackwardHead;
  AddToken(t);
  std::unique_ptr<TNesting> n = NewNesting();
  n->GroupToken = t;
  if (backward) {
    n->BackwardHead = t;
    t->Backward = true;
  }
  Nestings.push_back(std::move(n));
}

void TRegexCompiler::CloseNesting() {
  TNesting* n = CurrentNesting();
  if (!n) return;
  if (LastToken == n->GroupToken) AddToken(TPatternToken::CreateEmpty());
  TPatternToken* c = n->GroupToken->Child;
  if (c && c->IsCondition && !c->Alternative) {
    // A conditional without an else branch gets empty branches where
    // they are missing.
    if (LastToken == c) AddToken(TPatternToken::CreateEmpty());
    AlternationPending = true;
    AddToken(TPatternToken::CreateEmpty());
  } else if (AlternationPending) {
    AddToken(TPatternToken::CreateEmpty());
  }
  if (!n->BackwardHead) LastToken->Parent = n->GroupToken;
  LastToken = n->GroupToken;
  // A few levels are kept for the next groups opened.
  if (SpareNestings.size() < kSpareNestings) SpareNestings.push_back(std::move(Nestings.back()));
  Nestings.pop_back();
}

std::unique_ptr<TRegexCompiler::TNesting> TRegexCompiler::NewNesting() {
  if (SpareNestings.empty()) return std::make_unique<TNesting>();
  std::unique_ptr<TNesting> n = std::move(SpareNestings.back());
  SpareNestings.pop_back();
  *n = TNesting();
  return n;
}

// ---- groups ----

void TRegexCompiler::UpdateGroupIndex() {
  if (GroupIndexFor == Pattern && GroupIndexTail != nullptr && GroupIndexTail->Next == nullptr) return;
  GroupIndex.Clear();
  GroupIndexTail = nullptr;
  for (TPatternGroup* g = Pattern->Groups; g; g = g->Next) {
    GroupIndex.Add(g->Number, g);
    GroupIndexTail = g;
  }
  GroupIndexFor = Pattern;
}

TPatternGroup* TRegexCompiler::PatternGroupByNumber(int32_t Number) {
  UpdateGroupIndex();
  if (TPatternGroup* found = GroupIndex.Find(Number)) return found;
  return SharedGroupNames ? SharedGroupByNumber(*Pattern, Number) : nullptr;
}

void TRegexCompiler::AddPatternGroup(TPatternGroup* Group) {
  if (!Group) return;
  UpdateGroupIndex();
  if (GroupIndexTail == nullptr) {
    Pattern->AddGroup(Group);
    ForgetGroupIndex();
    return;
  }
  GroupIndexTail->Next = Group;
  // (A group handed in with followers of its own: they are walked once.)
  for (TPatternGroup* g = Group; g; g = g->Next) {
    GroupIndex.Add(g->Number, g);
    GroupIndexTail = g;
  }
}

TPatternGroup* TRegexCompiler::FindGroupByName(const std::u16string& Name, bool UseShared) const {
  if (Name.empty()) return nullptr;
  if (UseShared) return SharedGroups ? SharedGroups->FindByName(Name) : nullptr;
  return Pattern->FindGroupByName(Name);
}

TPatternGroup* TRegexCompiler::GroupForToken(TRegexTreeToken* TreeToken) {
  if (SharedGroupNames) {
    TPatternGroup* g = SharedGroups ? SharedGroups->FindByName(TreeToken->GroupName) : nullptr;
    if (!g) {
      g = new TPatternGroup(TreeToken->GroupName, -1);
      if (SharedGroups)
        SharedGroups->Append(g);
      else
        SharedGroups = g;
    }
    Pattern->AddSharedGroup(g);
    // The number this text gives the group still reaches it.
    if (TreeToken->GroupNumber >= 1 && !SharedGroupByNumber(*Pattern, TreeToken->GroupNumber))
      Pattern->AddGroupName(SharedGroupNumberName(TreeToken->GroupNumber), g);
    return g;
  }
  TPatternGroup* g;
  if (TreeToken->GroupNumber < 1) {
    g = Pattern->Groups->FindByName(TreeToken->GroupName);
  } else {
    g = PatternGroupByNumber(TreeToken->GroupNumber);
    if (g) g->Name = TreeToken->GroupName;
  }
  if (!g) {
    g = new TPatternGroup(TreeToken->GroupName, TreeToken->GroupNumber);
    AddPatternGroup(g);
  }
  return g;
}

void TRegexCompiler::AddForwardReference(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect;
  TPatternToken* t;
  if (AspectIn(a, RegexBackrefs)) {
    t = TPatternToken::CreateBackref(nullptr, Tree->CaseInsensitiveAt(Token));
  } else if (AspectIn(a, kForwardCallAspects)) {
    t = TPatternToken::CreateCall(nullptr, 0);
  } else if (AspectIn(a, RegexGroupConditions)) {
    t = TPatternToken::CreateGroupCondition(nullptr);
  } else {
    t = TPatternToken::CreateRecursionCondition(nullptr);
  }
  // Conditions are tested by whoever sets IsCondition; the provisional token
  // only keeps them zero-width.
  t->IsCondition = false;
  t->ZeroWidth = AspectIn(a, kConditionAspects);
  auto ref = std::make_unique<TRegexForwardRef>();
  ref->TreeToken = Token;
  ref->PatternToken = t;
  ForwardRefs.push_back(std::move(ref));
  AddToken(t);
}

namespace {

// A reference whose group does not exist never matches; made optional it
// matches the empty string, as an optional fail token does.
void MakeUnbound(TPatternToken* t) {
  t->Kind = t->MinCount == 0 ? tkEmpty : tkFail;
  t->IsEmpty = t->MinCount == 0;
  t->IsFail = !t->IsEmpty;
  if (t->IsEmpty) t->MinCount = t->MaxCount = 1;
}

}  // namespace

void TRegexCompiler::ResolveForwardReferences() {
  for (const auto& ref : ForwardRefs) {
    TRegexTreeToken* tt = ref->TreeToken;
    TPatternToken* pt = ref->PatternToken;
    if (!tt->OtherGroupName.empty() ||
        ((tt->Aspect == faBalancingGroupAngle || tt->Aspect == faBalancingGroupQuote) && tt->OtherGroupNumber >= 1)) {
      TPatternGroup* g = tt->OtherGroupNumber >= 1 ? PatternGroupByNumber(tt->OtherGroupNumber)
                                                   : FindGroupByName(tt->OtherGroupName, SharedGroupNames);
      pt->BalanceGroup = g;
      if (g) g->Referenced = true;
      continue;
    }
    const bool isCall = AspectIn(tt->Aspect, kForwardCallAspects);
    TRegexTreeToken* named = tt;
    if (AspectIn(tt->Aspect, kRelativeForwardAspects)) named = tt->FindGroupForward();
    TPatternGroup* g = nullptr;
    if (named) {
      if (named->GroupNumber >= 1)
        g = PatternGroupByNumber(named->GroupNumber);
      else
        g = FindGroupByName(named->GroupName, SharedGroupNames && !isCall);
      if (!g && SharedGroupNames && isCall) g = FindGroupByName(named->GroupName, true);
    }
    if (!g) {
      // The group never turned up: the reference cannot match, and a
      // condition on it is never met (its else branch runs).
      MakeUnbound(pt);
      if (pt->IsFail && AspectIn(tt->Aspect, kConditionAspects)) pt->IsCondition = true;
      continue;
    }
    if (isCall) {
      pt->CallGroup = g;
      if (IsCapturingCall(tt->Aspect.Index)) pt->CaptureGroup = g;
      g->Called = true;
      continue;
    }
    if (AspectIn(tt->Aspect, RegexBackrefs))
      pt->BackrefGroup = g;
    else if (AspectIn(tt->Aspect, RegexGroupConditions))
      pt->ConditionGroup = g;
    else
      pt->RecursionGroup = g;
    g->Referenced = true;
  }
  ForwardRefs.clear();
}

// ---- define groups ----

void TRegexCompiler::CompileDefineGroup(TRegexTreeToken* Token) {
  TPatternToken* last = LastToken;
  const bool pending = AlternationPending;
  const bool condition = NextNestingIsCondition;
  CompileDefineChildren(Token->FirstChild.get());
  LastToken = last;
  AlternationPending = pending;
  NextNestingIsCondition = condition;
}

void TRegexCompiler::CompileDefineChildren(TRegexTreeToken* First) {
  std::vector<TRegexTreeToken*> todo;
  if (First) todo.push_back(First);
  while (!todo.empty()) {
    TRegexTreeToken* c = todo.back();
    todo.pop_back();
    if (c->Next) todo.push_back(c->Next.get());
    if (c->Aspect.Kind != rakGroups) continue;
    const bool capturing = AspectIn(c->Aspect, RegexCapturingGroups);
    if (!capturing || (c->GroupName.empty() && c->GroupNumber < 1)) {
      if (c->FirstChild) todo.push_back(c->FirstChild.get());
      continue;
    }
    TPatternGroup* g;
    if (!c->GroupName.empty()) {
      g = GroupForToken(c);
    } else {
      g = Combining ? PatternGroupByNumber(c->GroupNumber) : nullptr;
      if (!g) {
        g = new TPatternGroup(u"", c->GroupNumber);
        AddPatternGroup(g);
      }
    }
    TPatternToken* t = TPatternToken::CreateGroup(nullptr, false, false);
    t->CaptureGroup = g;
    if (!g->Token) g->Token = t;
    Pattern->ExtraChains.push_back(t);
    std::unique_ptr<TNesting> n = NewNesting();
    n->GroupToken = t;
    Nestings.push_back(std::move(n));
    AlternationPending = false;
    NextNestingIsCondition = false;
    LastToken = t;
    if (c->FirstChild) CompileTokens(c->FirstChild.get());
    CloseNesting();
  }
}

}  // namespace vtq
