#include "regex/regex_tree.h"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pattern/replacement.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

const TAspectSet6 kLetterCaseInsensitive{165};
const TAspectSet6 kLetterDotAll{167};
const TAspectSet6 kLetterMultiLine{169};
const TAspectSet6 kLetterFreeSpacing{175};
const TAspectSet6 kLetterExplicitCapture{177};

// Capturing groups as the whole-regex questions count them: the numbered and
// named groups, the named groups with a bad name, and the balancing groups
// when they carry a name.
bool IsCountedCapture(const TRegexTreeToken* t) {
  const TRegexAspect a = t->Aspect;
  if (AspectIn(a, RegexCapturingGroups) || a == faGroupNameDigitFirst || a == faGroupNameNumber) return true;
  return (a == faBalancingGroupAngle || a == faBalancingGroupQuote) && !t->GroupName.empty();
}

bool IsResetMatchStart(const TRegexTreeToken* t) { return t->Aspect == faKeepOut; }

// Tokens that match no characters of their own (after groups are handled):
// quantifiers, anchors, mode modifiers, the match-start reset and the quote
// markers.
bool IsZeroLengthToken(const TRegexTreeToken* t) {
  const TRegexAspect a = t->Aspect;
  return a.Kind == rakQuantifiers || a.Kind == rakAnchors || AspectIn(a, RegexModeModifiers) || IsResetMatchStart(t) ||
         a == faQuoteEnd || a == faQuoteStart;
}

// The token after the next alternation operator or match-start reset that
// follows `t` among its siblings; `found` is False when there is none.
const TRegexTreeToken* SkipPastAlternative(const TRegexTreeToken* t, bool& found) {
  for (const TRegexTreeToken* s = t->Next.get(); s; s = s->Next.get())
    if (s->IsAlternationOperator() || IsResetMatchStart(s)) {
      found = true;
      return s->Next.get();
    }
  found = false;
  return nullptr;
}

// Whether a token list can match the empty string. Group contents are
// walked with an explicit stack; `cache`, when given, keeps the answer for
// the content of every group container walked.
bool ListZeroLength(const TRegexTreeToken* first, std::unordered_map<const TRegexTreeToken*, bool>* cache) {
  std::vector<const TRegexTreeToken*> open;  // containers whose content is being walked
  const TRegexTreeToken* t = first;
  for (;;) {
    bool result = true;  // reaching the end of a list answers True
    bool descended = false;
    while (t) {
      if (t->IsCommentOrWhitespace() || t->IsOptional()) {
        t = t->Next.get();
        continue;
      }
      if (t->IsAlternationOperator()) {
        result = true;
        break;
      }
      bool zero;
      if (t->IsGroupContainer()) {
        if (!t->FirstChild || AspectIn(t->Aspect, RegexLookaroundOrDefine)) {
          zero = true;
        } else if (cache && cache->count(t)) {
          zero = (*cache)[t];
        } else {
          open.push_back(t);
          t = t->FirstChild.get();
          descended = true;
          break;
        }
      } else {
        zero = IsZeroLengthToken(t);
      }
      if (zero) {
        t = t->Next.get();
        continue;
      }
      bool found;
      t = SkipPastAlternative(t, found);
      if (!found) {
        result = false;
        break;
      }
    }
    if (descended) continue;
    // `result` answers for the list just walked; hand it to the container
    // that owns it, which goes on with its own list.
    for (;;) {
      if (open.empty()) return result;
      const TRegexTreeToken* g = open.back();
      open.pop_back();
      if (cache) (*cache)[g] = result;
      if (result) {
        t = g->Next.get();
        break;
      }
      bool found;
      t = SkipPastAlternative(g, found);
      if (found) break;
      result = false;  // the list of g ends without a zero-length alternative
    }
  }
}

}  // namespace

TRegexTree::TRegexTree(bool AIsRegex) : IsRegex(AIsRegex) {}

TRegexTree::~TRegexTree() {
  // (The store goes before the token list: the list lets go of its tokens
  // first, and the store then takes them back.)
  if (Root && Root->Store)
    (void)Root.release();
  else
    Root.reset();
  Store.TakeBack();
}

const TRegexOptions& TRegexTree::OptionsOrDefault() const {
  static const TRegexOptions defaults;
  return Options ? *Options : defaults;
}

TRegexTreeToken* TRegexTree::SetRootToken(TRegexTreeTokenLink Token) {
  Root = std::move(Token);
  Current = Root.get();
  return Current;
}

TRegexTreeToken* TRegexTree::NewRootToken() { return SetRootToken(TRegexTreeTokenLink(Store.Take())); }

void TRegexTree::Clear() {
  // (A compile clears the tree before its parse, and the parse once more:
  // the second finds it empty.)
  if (!Root && !Current && TokenCount == 0 && !NoModeModifiers && !LeadingModes && !TopAlternation &&
      GroupCount == 0 && GroupNames.empty() && OwnedPlaceholders.empty() && Store.InUse() == 0)
    return;
  NoModeModifiers = false;
  LeadingModes = nullptr;
  Current = nullptr;
  // (The store's tokens all go back at once; a list of the heap is freed.)
  if (Root && Root->Store)
    (void)Root.release();
  else
    TRegexTreeToken::Release(std::move(Root));
  Store.TakeBack();
  TokenCount = 0;
  TopAlternation = false;
  GroupCount = 0;
  GroupNames.clear();
  OwnedPlaceholders.clear();
}

// --- Mode modifiers ---

bool TRegexTree::ModeSettingInGroup(const TRegexTreeToken* First, const TAspectSet6& Letters, bool ResetValue,
                                    bool& Value) {
  bool on = true, found = false;
  for (const TRegexTreeToken* t = First; t; t = t->Next.get()) {
    if (t->TokenType != rttToken) continue;  // letters in error are passed over
    if (!AspectIn(t->Aspect, RegexModeLetters)) break;
    if (Letters.Contains(t->Aspect.Index)) {
      Value = on;
      found = true;
    } else if (t->Aspect == faModeLetterOff) {
      on = false;
    } else if (t->Aspect == faModeLettersReset) {
      Value = ResetValue;
      found = true;
    }
  }
  return found;
}

void TRegexTree::NoteLeadingModes(int32_t ModifierCount) {
  LeadingModes = nullptr;
  for (int8_t& a : LeadingAnswers) a = -1;
  const TRegexTreeToken* last = nullptr;
  int32_t run = 0;
  for (const TRegexTreeToken* t = Root.get(); t; t = t->Next.get()) {
    if (t->TokenType != rttToken || !AspectIn(t->Aspect, RegexModeModifierGroups)) break;
    last = t;
    ++run;
  }
  // (A closed group: every token inside it ends before the group does.)
  if (last && run == ModifierCount && last->CloseLength > 0) LeadingModes = last;
}

namespace {

// The walk of FindModeSetting back from Token: its earlier siblings, then
// its parent (a span's letters), the parent's earlier siblings, and so on.
inline bool WalkBackForModes(const TRegexTreeToken* Token, const TAspectSet6& Letters, bool ResetValue,
                             bool& Value) {
  for (const TRegexTreeToken* p = Token; p;) {
    if (p->TokenType == rttToken && AspectIn(p->Aspect, RegexModeModifierGroups) && p->FirstChild &&
        TRegexTree::ModeSettingInGroup(p->FirstChild.get(), Letters, ResetValue, Value))
      return true;
    if (p->Prev) {
      p = p->Prev;
      continue;
    }
    p = p->Parent;
    if (!p) return false;
    if (p->TokenType == rttToken && p->Aspect == faModeSpan && p->FirstChild)
      if (TRegexTree::ModeSettingInGroup(p->FirstChild.get(), Letters, ResetValue, Value)) return true;
  }
  return false;
}

}  // namespace

bool TRegexTree::FindModeSetting(const TRegexTreeToken* Token, const TAspectSet6& Letters, bool ResetValue,
                                 bool& Value) const {
  if (NoModeModifiers) return false;
  if (LeadingModes && Token && Token->StartPos >= LeadingModes->EndPos)
    return LeadingModeSetting(Letters, ResetValue, Value);
  return WalkBackForModes(Token, Letters, ResetValue, Value);
}

bool TRegexTree::LeadingModeSetting(const TAspectSet6& Letters, bool ResetValue, bool& Value) const {
  // Past the leading run the walk back from a token passes over no modifier
  // before the run's last group: every token there has the answer of the
  // walk from that group, kept for the options of this class (by the letter
  // sets they pass).
  int slot;
  if (&Letters == &kLetterDotAll && !ResetValue)
    slot = 0;
  else if (&Letters == &kLetterCaseInsensitive && !ResetValue)
    slot = 1;
  else if (&Letters == &kLetterMultiLine && ResetValue)
    slot = 2;
  else if (&Letters == &kLetterFreeSpacing && !ResetValue)
    slot = 3;
  else if (&Letters == &kLetterExplicitCapture && !ResetValue)
    slot = 4;
  else
    return WalkBackForModes(LeadingModes, Letters, ResetValue, Value);
  int8_t& answer = LeadingAnswers[slot];
  if (answer < 0) {
    bool v = false;
    answer = WalkBackForModes(LeadingModes, Letters, ResetValue, v) ? (v ? 2 : 1) : 0;
  }
  if (answer == 0) return false;
  Value = answer == 2;
  return true;
}

bool TRegexTree::DotAllAt(const TRegexTreeToken* Token) const {
  bool v;
  return FindModeSetting(Token, kLetterDotAll, false, v) ? v : OptionsOrDefault().DotAll;
}

uint8_t TRegexTree::CaseInsensitiveAt(const TRegexTreeToken* Token) const {
  if (!IsRegex) return 1;
  bool v;
  if (!FindModeSetting(Token, kLetterCaseInsensitive, false, v)) v = OptionsOrDefault().CaseInsensitive;
  return v ? 1 : 0;
}

uint8_t TRegexTree::CaseInsensitiveForToken(const TRegexTreeToken* Token) const { return CaseInsensitiveAt(Token); }

bool TRegexTree::MultiLineAt(const TRegexTreeToken* Token) const {
  bool v;
  return FindModeSetting(Token, kLetterMultiLine, true, v) ? v : OptionsOrDefault().MultiLine;
}

bool TRegexTree::FreeSpacingAt(const TRegexTreeToken* Token) const {
  bool v;
  return FindModeSetting(Token, kLetterFreeSpacing, false, v) ? v : OptionsOrDefault().FreeSpacing;
}

bool TRegexTree::ExplicitCaptureAt(const TRegexTreeToken* Token) const {
  bool v;
  return FindModeSetting(Token, kLetterExplicitCapture, false, v) ? v : OptionsOrDefault().ExplicitCapture;
}

bool TRegexTree::FindOptionDependent(const TRegexTreeToken* From, const TAspectSet6& Letters,
                                     const std::function<bool(const TRegexTreeToken*)>& Pred) const {
  std::vector<const TRegexTreeToken*> resume;  // where each enclosing list goes on
  const TRegexTreeToken* t = From;
  for (;;) {
    while (t) {
      if (Pred(t)) return true;
      if (t->FirstChild) {
        bool v;
        if (AspectIn(t->Aspect, RegexModeModifiers) && ModeSettingInGroup(t->FirstChild.get(), Letters, false, v)) {
          // The option is fixed from here to the end of the alternative.
          const TRegexTreeToken* s = t->Next.get();
          while (s && !s->IsAlternationOperator()) s = s->Next.get();
          t = s ? s->Next.get() : nullptr;
          continue;
        }
        if (t->IsGroupContainer()) {
          resume.push_back(t->Next.get());
          t = t->FirstChild.get();
          continue;
        }
      }
      t = t->Next.get();
    }
    if (resume.empty()) return false;
    t = resume.back();
    resume.pop_back();
  }
}

bool TRegexTree::HasDot() const {
  if (!Root) return false;
  return FindOptionDependentToken(Root.get(), kLetterDotAll, [](const TRegexTreeToken* t) {
    return t->TokenType == rttToken && t->Aspect == faDot;
  });
}

bool TRegexTree::HasLineAnchors() const {
  if (!Root) return false;
  return FindOptionDependentToken(Root.get(), kLetterMultiLine, [](const TRegexTreeToken* t) {
    return t->TokenType == rttToken && (t->Aspect == faCaret || t->Aspect == faDollar);
  });
}

// --- Walks ---

bool TRegexTree::ListCanMatchZeroLength(const TRegexTreeToken* First) { return ListZeroLength(First, nullptr); }

// --- Lookups ---

TRegexTreeToken* TRegexTree::FirstError() const {
  if (TokenCount > kMaxTokens) return Current;
  TRegexTreeToken* found = nullptr;
  AnyToken(Root.get(), [&found](const TRegexTreeToken* t) {
    if (!t->IsError()) return false;
    found = const_cast<TRegexTreeToken*>(t);
    return true;
  });
  return found;
}

TRegexTreeToken* TRegexTree::GroupByNumber(int32_t N) const {
  for (const TRegexTreeToken* t = Root.get(); t; t = t->Next.get())
    if (TRegexTreeToken* g = t->FindGroupByNumber(N)) return g;
  return nullptr;
}

TRegexTreeToken* TRegexTree::GroupByName(const std::u16string& Name) const {
  for (const TRegexTreeToken* t = Root.get(); t; t = t->Next.get())
    if (TRegexTreeToken* g = t->FindGroupByName(Name)) return g;
  return nullptr;
}

TRegexTreeToken* TRegexTree::FindGroup(int32_t N, const std::u16string& Name) const {
  if (N >= 1 && N <= GroupCount) return GroupByNumber(N);
  if (GroupNames.count(Name)) return GroupByName(Name);
  return nullptr;
}

bool TRegexTree::CheckBackRef(int32_t Number, const std::u16string& Name, bool ReplacementText) const {
  if (!Name.empty()) return GroupNames.count(Name) != 0;
  return (Number == 0 && ReplacementText) || (Number >= 1 && Number <= GroupCount);
}

bool TRegexTree::GroupMayNotParticipate(int32_t N, const std::u16string& Name) const {
  const TRegexTreeToken* g = FindGroup(N, Name);
  return g && g->MayNotParticipate();
}

TRegexTreeToken* TRegexTree::TokenAt(int32_t Pos, bool AtEnd) const {
  TRegexTreeToken* t = Root.get();
  if (!t) return nullptr;
  auto walkSiblings = [Pos, AtEnd](TRegexTreeToken* s) {
    while (s->Next && (s->EndPos < Pos || (s->EndPos == Pos && !AtEnd))) s = s->Next.get();
    return s;
  };
  t = walkSiblings(t);
  while (t->EndPos > Pos && t->FirstChild && t->FirstChild->StartPos <= Pos) t = walkSiblings(t->FirstChild.get());
  if (t->EndPos < Pos && t->Parent) return t->Parent;
  return t;
}

TRegexTreeToken* TRegexTree::FirstToken() const {
  TRegexTreeToken* t = Root.get();
  while (t && t->IsCommentOrWhitespace()) t = t->Next.get();
  return t;
}

TRegexTreeToken* TRegexTree::LastSignificantToken(bool UpToParent) const {
  TRegexTreeToken* t = Current;
  while (t && t->IsCommentOrWhitespace()) {
    if (t->Prev)
      t = t->Prev;
    else if (UpToParent)
      t = t->Parent;
    else
      t = nullptr;
  }
  return t;
}

// --- Questions about the whole text ---

bool TRegexTree::HasAlternation() const {
  return TopAlternation || AnyToken(Root.get(), [](const TRegexTreeToken* t) { return t->HasAlternation; });
}

bool TRegexTree::HasGroups() const { return GroupCount >= 1 || !GroupNames.empty(); }

bool TRegexTree::HasNamedGroups() const { return !GroupNames.empty(); }

bool TRegexTree::HasCaptureNonParticipating() const {
  if (!HasGroups()) return false;
  // One walk that carries down whether an ancestor has alternation or is
  // optional, so that deep nesting costs no more than the tokens.
  std::vector<std::pair<const TRegexTreeToken*, bool>> lists;
  if (Root) lists.emplace_back(Root.get(), false);
  while (!lists.empty()) {
    auto [t, inherited] = lists.back();
    lists.pop_back();
    for (; t; t = t->Next.get()) {
      const bool optional = t->IsOptional();
      if (IsCountedCapture(t) && (inherited || optional)) return true;
      if (t->FirstChild) lists.emplace_back(t->FirstChild.get(), inherited || optional || t->HasAlternation);
    }
  }
  return false;
}

bool TRegexTree::HasCaptureZeroLength() const {
  if (!HasGroups()) return false;
  std::unordered_map<const TRegexTreeToken*, bool> cache;
  return AnyToken(Root.get(), [&cache](const TRegexTreeToken* t) {
    if (!IsCountedCapture(t)) return false;
    if (!t->FirstChild) return true;
    auto it = cache.find(t);
    if (it != cache.end()) return it->second;
    const bool zero = ListZeroLength(t->FirstChild.get(), &cache);
    cache[t] = zero;
    return zero;
  });
}

bool TRegexTree::HasLazyQuantifier(const TRegexTreeToken* From) const {
  return From && AnyToken(From, [](const TRegexTreeToken* t) { return t->Aspect == faLazy; });
}

bool TRegexTree::HasMultipleQuantifiers() const {
  int count = 0;
  return AnyToken(Root.get(), [&count](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexRepeatingQuantifiers) && ++count > 1;
  });
}

bool TRegexTree::IsDuplicateName(const std::u16string& Name) const {
  int count = 0;
  return AnyToken(Root.get(), [&](const TRegexTreeToken* t) {
    return AspectIn(t->Aspect, RegexCapturingGroups) && t->GroupName == Name && ++count > 1;
  });
}

bool TRegexTree::IsDuplicateNameDifferentNumber(const std::u16string& Name) const {
  int32_t number = 0;
  return AnyToken(Root.get(), [&](const TRegexTreeToken* t) {
    if (!AspectIn(t->Aspect, RegexCapturingGroups) || t->GroupName != Name || t->GroupNumber == 0) return false;
    if (number == 0) {
      number = t->GroupNumber;
      return false;
    }
    return t->GroupNumber != number;
  });
}

bool TRegexTree::HasDuplicateNames() const {
  if (GroupNames.empty()) return false;
  std::map<std::u16string, int> counts;
  return AnyToken(Root.get(), [&](const TRegexTreeToken* t) {
    if (!AspectIn(t->Aspect, RegexCapturingGroups) || !GroupNames.count(t->GroupName)) return false;
    return ++counts[t->GroupName] > 1;
  });
}

bool TRegexTree::CanMatchZeroLength() const { return ListZeroLength(Root.get(), nullptr); }

bool TRegexTree::StartsWithAnchor() const {
  const TRegexTreeToken* t = FirstToken();
  if (!t || t->TokenType != rttToken) return false;
  if (t->Aspect == faSubjectStartA || t->Aspect == faSubjectStartBacktick) return true;
  return t->Aspect == faCaret && !MultiLineAt(t);
}

bool TRegexTree::EndsWithAnchor() const {
  const TRegexTreeToken* t = LastSignificantToken(false);
  if (!t || t->TokenType != rttToken) return false;
  const TRegexAspect a = t->Aspect;
  if (a == faSubjectEndZ || a == faUpperZSecondMeaning || a == faSubjectVeryEndZ || a == faSubjectVeryEndQuote)
    return true;
  return a == faDollar && !MultiLineAt(t);
}

}  // namespace vtq
