// Capturing groups and everything that refers to them: the group list with
// branch resets, group names, backreferences, subroutine calls, recursion,
// conditionals on groups, and the reference pass that rewrites every
// recorded reference once all target numbers and names are known.
#include <algorithm>

#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Works for negative values too, because the minus sign and the digits are all ASCII and widen
// unchanged. Relative references count on this: Num(-2) gives "-2", and that sign goes straight
// into the rewritten text.
std::u16string Num(int64_t N) {
  std::u16string s;
  for (char c : std::to_string(N)) s += char16_t(c);
  return s;
}

bool In(int I, int Lo, int Hi) { return I >= Lo && I <= Hi; }

// A wider set than IsCallSyntax below: 55, 109, 124 to 127, 132 and 135 to 137 are call kinds
// without a syntax of their own. RewriteReference tests the two together to leave such calls
// untouched, so a new index has to be placed in the right set.
bool IsCallKind(int K) { return K == 55 || In(K, 104, 127) || K == 132 || In(K, 135, 137); }
bool IsCallSyntax(int K) { return In(K, 104, 108) || In(K, 110, 123); }
bool IsNamedBackrefSyntax(int K) { return In(K, 39, 43) || K == 48 || K == 49; }

// The call syntaxes by family: 0 "(?", 1 "(?&", 2 "(?P>", 3 "\g<", 4 "\g'".
int CallFamily(int C) {
  // The named range has four members instead of five, since it has no plain "(?" form, so it is
  // offset by 119 and starts at family 1. For example, 117 gives 2 and 122 gives 3, which CallForm
  // turns into (?P> and \g<.
  if (In(C, 104, 108)) return C - 104;
  if (In(C, 110, 114)) return C - 110;
  if (In(C, 115, 119)) return C - 115;
  if (In(C, 120, 123)) return C - 119;
  return 0;
}

std::u16string CallForm(int Family, const std::u16string& Arg) {
  switch (Family) {
    case 1: return u"(?&" + Arg + u")";
    case 2: return u"(?P>" + Arg + u")";
    case 3: return u"\\g<" + Arg + u">";
    case 4: return u"\\g'" + Arg + u"'";
    default: return u"(?" + Arg + u")";
  }
}

// The six explicit reference forms from a first index on: \k<n>, \k'n',
// \k{n}, \gn, \g{n}, (?P=n).
std::u16string ExplicitForm(int Offset, const std::u16string& Arg) {
  switch (Offset) {
    case 0: return u"\\k<" + Arg + u">";
    case 1: return u"\\k'" + Arg + u"'";
    case 2: return u"\\k{" + Arg + u"}";
    case 3: return u"\\g" + Arg;
    case 4: return u"\\g{" + Arg + u"}";
    default: return u"(?P=" + Arg + u")";
  }
}

std::u16string NamedForm(int Aspect, const std::u16string& Name) {
  switch (Aspect) {
    case 39: return u"\\k<" + Name + u">";
    case 40: return u"\\k'" + Name + u"'";
    case 41: return u"\\k{" + Name + u"}";
    case 42: return u"\\g{" + Name + u"}";
    default: return u"(?P=" + Name + u")";
  }
}

// A null quantifier and {1,1} both count as no repeat, while {0,1} does count as one.
bool IsRepeat(const TRegexTreeToken* Q) { return Q && !(Q->RepeatMin == 1 && Q->RepeatMax == 1); }

}  // namespace

// ---- the group list ----

TRegexConverterGroup* TRegexConverter::TakeGroup(TRegexTreeToken* Token) {
  // Without a group list there is nothing to track, and the null result is passed on by
  // NumberedGroup.
  if (!Groups) return nullptr;
  // With no group waiting to be reused, a new one is created and its output position noted. The
  // reference pass later compares that position with the start of each reference to tell which
  // comes first and to count relative distances.
  if (!NextBranchGroup) {
    auto created = std::make_unique<TRegexConverterGroup>();
    if (Token) created->AddSource(Token, true);
    created->OutputPos = OutputLength();
    TRegexConverterGroup* g = Groups->Add(std::move(created));
    // Every open branch reset still lacking a first group takes this one, so a group inside a
    // nested reset also becomes the starting point of the outer reset when nothing preceded it
    // there.
    for (auto& r : BranchResets)
      if (!r->FirstGroup) r->FirstGroup = g;
    return g;
  }
  // A later alternative of a branch reset reuses the first one's groups.
  TRegexConverterGroup* g = NextBranchGroup;
  // The flag is true here only when the token brings a name that no group in the list has yet as a
  // source name. A newly created group passes true unconditionally.
  if (Token)
    g->AddSource(Token, !Token->GroupName.empty() && !Groups->FindBySourceName(Token->GroupName));
  // Once the reused groups run out this becomes null, so the following group in the same
  // alternative is created afresh and extends the list.
  NextBranchGroup = Groups->Next(g);
  for (auto& r : BranchResets) {
    if (!NextBranchGroup)
      r->Current = nullptr;
    else if (r->Current && Groups->Next(r->Current) == NextBranchGroup)
      r->Current = NextBranchGroup;
  }
  return g;
}

TRegexConverterGroup* TRegexConverter::NumberedGroup(TRegexTreeToken* Token) {
  TRegexConverterGroup* g = TakeGroup(Token);
  // Zero means not numbered yet. A group reused by a later alternative keeps its number and leaves
  // Count alone: in (?|(a)|(b)) the first group becomes 1, StartBranchAlternative goes back to it,
  // and the second group gets 1 as well.
  if (g && g->Number == 0) g->Number = ++Groups->Count;
  return g;
}

void TRegexConverter::NoteBranchEnd() {
  if (BranchResets.empty()) return;
  TBranchResetGroup& r = *BranchResets.back();
  // A null next group means that this alternative has no earlier group left to reuse. Otherwise
  // the furthest position over all alternatives is kept, judged by list index.
  if (!NextBranchGroup)
    r.Exhausted = true;
  else if (!r.Furthest || NextBranchGroup->Index > r.Furthest->Index)
    r.Furthest = NextBranchGroup;
}

void TRegexConverter::StartBranchAlternative() {
  if (BranchResets.empty()) return;
  // The end of the previous alternative must be noted before NextBranchGroup is set back, because
  // that member is the sole record of how far the alternative got.
  NoteBranchEnd();
  NextBranchGroup = BranchResets.back()->FirstGroup;
}

void TRegexConverter::ConvertBranchReset(TRegexTreeToken* Token) {
  if (!T(6, 67)) {
    AddUnsupported(msg::kNoBranchReset);
    OpenGroup(Token);
    return;
  }
  Output.AppendString(u"(?|");
  auto r = std::make_unique<TBranchResetGroup>();
  // Inside a later alternative of an outer reset, the inner one begins at the group the outer
  // would hand out next. Elsewhere this is null, and TakeGroup fills it in when the first group is
  // created.
  r->FirstGroup = NextBranchGroup;
  BranchResets.push_back(std::move(r));
  PushNest(Token, nullptr, nullptr, nullptr, 4);
}

std::u16string TRegexConverter::ConvertGroupName(const std::u16string& Source) {
  std::u16string name = Source;
  if (!name.empty() && name[0] >= u'0' && name[0] <= u'9') {
    bool integer = true;
    for (char16_t c : name) integer = integer && c >= u'0' && c <= u'9';
    // A purely numeric name from 1 to 26 becomes a single letter, so "3" turns into "C". Larger
    // numbers and zero have just their first digit shifted by 17, which maps 0 to 9 onto A to J:
    // "27" becomes "C7".
    if (integer && !T(6, 52)) {
      int64_t v = 0;
      // Capping at each step keeps a long run of digits from overflowing. The exact value no
      // longer matters above 26.
      for (char16_t c : name) v = std::min<int64_t>(v * 10 + (c - u'0'), 1000000);
      if (v >= 1 && v <= 26)
        name = std::u16string(1, char16_t(u'A' + v - 1));
      else
        name[0] = char16_t(name[0] + 17);
    } else if (!integer && !T(6, 51)) {
      // The same shift serves names that merely begin with a digit, so "2nd" becomes "Cnd".
      name[0] = char16_t(name[0] + 17);
    }
  }
  std::u16string kept;
  // When both hold, only the characters that could end the name in the pattern are dropped.
  // Otherwise everything outside the word categories goes. This can make two different source
  // names equal, so the check for shared names has to come after it.
  const bool both = T(6, 53) && T(6, 54);
  for (char16_t c : name)
    if (both ? (c != u'\'' && c != u')' && c != u'>') : UnicodeCategoryIn(c, UnicodeWordCategories)) kept += c;
  name = kept;
  // MarkNameShared stands ahead of the T tests so that it runs for every name, whether or not
  // duplicates are allowed. If they are not, the first free suffix from 2 up is added: a second
  // "word" becomes "word2", and a third "word3".
  if (Groups && Groups->MarkNameShared(name) && !T(0, 21) && !T(6, 178)) {
    for (int n = 2;; ++n) {
      const std::u16string candidate = name + Num(n);
      if (!Groups->FindByName(candidate)) {
        name = candidate;
        break;
      }
    }
    AddUnsupported(msg::kDuplicateGroupName);
  }
  return name;
}

void TRegexConverter::CompareRepeatedGroupReset(const TRegexTreeToken* Token) {
  if (S(3, 16) != T(3, 16) && TRegexTreeTokenFlavored::IsInRepeatedAlternation(Token))
    CompareFlavorQuantifierBehavior(16, msg::kRepeatClearsGroups, msg::kRepeatKeepsGroups);
}

std::u16string TRegexConverter::CallGroupsText(TRegexFlavor Flavor, bool Restores) {
  if (RegexFlavorHas(Flavor, 6, 125)) return msg::kCallIsolates;
  return Restores ? msg::kCallRestores : msg::kCallNeither;
}

void TRegexConverter::CompareCallBehavior(int SourceAspect, int TargetAspect, const TRegexTreeToken* Token) {
  // A null Token stands for recursion into the whole regex: the tree root is then examined for
  // backtracking, all groups of the tree count, and the comparison of the stored match is skipped.
  // Differences are reported only where the called part could show them, for example atomic
  // behavior only if it can backtrack.
  if (!S(6, SourceAspect)) return;
  bool sAtomic = false, sRestores = false, sKeeps = false, tAtomic = false, tRestores = false, tKeeps = false;
  RegexFlavorCallBehavior(SourceFlavor, SourceAspect, sAtomic, sRestores, sKeeps);
  RegexFlavorCallBehavior(TargetFlavor, TargetAspect, tAtomic, tRestores, tKeeps);
  if (sAtomic != tAtomic && Tree.HasBacktrackingCall(Token ? Token : Tree.Root.get()))
    AddDifference(sAtomic, msg::kCallAtomic, msg::kCallBacktracks);
  if (Token && sKeeps != tKeeps) AddDifference(sKeeps, msg::kCallStoresMatch, msg::kCallKeepsGroup);
  if ((S(6, 125) != T(6, 125) || sRestores != tRestores) &&
      (Token ? Token->ContainsCapturingGroup() : Tree.HasGroups()))
    AddSidePair(Differences, CallGroupsText(SourceFlavor, sRestores), CallGroupsText(TargetFlavor, tRestores));
}

std::u16string TRegexConverter::InfiniteRecursionText(TRegexFlavor Flavor) {
  const std::u16string& name = Flavor == SourceFlavor ? SourceName : TargetName;
  // The first test decides whether infinite recursion is possible at all, and only then does the
  // second choose between crashing and aborting.
  const char16_t* text = !RegexFlavorHas(Flavor, 6, 135)  ? msg::kNoInfiniteRecursion
                         : RegexFlavorHas(Flavor, 0, 39) ? msg::kInfiniteRecursionCrashes
                                                          : msg::kInfiniteRecursionAborts;
  return FormatMessage(text, name);
}

std::u16string TRegexConverter::ZeroLengthRepeatText(TRegexFlavor Flavor) {
  const std::u16string& name = Flavor == SourceFlavor ? SourceName : TargetName;
  const char16_t* text = RegexFlavorHas(Flavor, 3, 17)   ? msg::kZeroLengthBacktracks
                         : RegexFlavorHas(Flavor, 3, 18) ? msg::kZeroLengthInconsistent
                                                          : msg::kZeroLengthMovesOn;
  return FormatMessage(text, name);
}

void TRegexConverter::CheckGroupRepetition(TRegexTreeToken* Token) {
  const TRegexTreeToken* q = Token->Quantifier();
  // A fixed count such as {3} leaves no choice about when to stop, so it is not examined. The
  // zero-length test on the group's content is skipped for a quantifier already marked with aspect
  // 3, 18.
  if (!q || q->RepeatMin == q->RepeatMax) return;
  if (!(q->Aspect.Kind == 3 && q->Aspect.Index == 18) && !Tree.CanRepeatZeroLength(Token->FirstChild.get())) return;
  std::u16string text;
  // Aspect 18 is compared first. The texts per flavor are used only when both sides agree on 18
  // and differ on 17, and two sides that agree on both produce no message.
  if (S(3, 18) != T(3, 18))
    text = std::u16string(msg::kZeroLengthGroupsIntro) + u"  " + msg::kZeroLengthGroupsDisagree;
  else if (S(3, 17) != T(3, 17))
    text = std::u16string(msg::kZeroLengthGroupsIntro) + u"  " + ZeroLengthRepeatText(SourceFlavor) + u"  " +
           ZeroLengthRepeatText(TargetFlavor);
  else
    return;
  (T(3, 18) ? Unsupported : Differences).Add(text);
}

// ---- recording references ----

TRegexConverter::TBackref& TRegexConverter::AddBackref(TRegexTreeToken* Token, int Aspect,
                                                       const TRegexTreeToken* GroupToken) {
  TBackref b;
  b.Token = Token;
  b.Aspect = static_cast<uint8_t>(Aspect);
  // For a relative reference the group found in the tree supplies the name and number, as the
  // token itself has just a distance. A name is looked up before a number, and the number lookup
  // is used only if the name found nothing.
  const TRegexTreeToken* from = GroupToken ? GroupToken : Token;
  if (!from->GroupName.empty()) {
    b.Name = from->GroupName;
    if (Groups) b.Group = Groups->FindBySourceName(b.Name);
  }
  if (from->GroupNumber > 0) {
    b.Number = from->GroupNumber;
    if (Groups && !b.Group) b.Group = Groups->FindBySourceNumber(b.Number);
  }
  // This records whether the group was already closed when the reference was met. A group that has
  // not been converted yet leaves Group null, and RewriteReference looks it up again.
  if (b.Group) b.GroupFinished = b.Group->Finished;
  // The start is taken before the caller writes the reference. The caller copies the token and
  // then sets OutputEnd through the returned reference, so the two positions enclose exactly the
  // text that the reference pass may replace.
  b.OutputStart = OutputLength();
  Backrefs.push_back(std::move(b));
  return Backrefs.back();
}

void TRegexConverter::ConvertBackreference(TRegexTreeToken* Token) {
  const int index = Token->Aspect.Index;
  if (index == 26 && !T(6, 26)) Errors.Add(FormatMessage(msg::kNestedReferenceNotAllowed, SourceName));
  if (index == 58 && !T(6, 58)) Errors.Add(FormatMessage(msg::kNamedClosedBefore, SourceName));
  if (index == 89 && !T(6, 88)) Errors.Add(FormatMessage(msg::kNoBackrefInLookbehind, SourceName));

  const TRegexTreeToken* target = nullptr;
  // AddBackref accepts positive numbers only, so a relative reference must first be resolved to
  // its group token. If there are too few groups in front of it, the text is copied with an error
  // and no reference is recorded.
  if (Token->GroupNumber < 0 && Token->GroupName.empty()) {
    target = Token->FindGroupBackward();
    if (!target) {
      CopyToken(Token);
      Errors.Add(msg::kRelativeBeyond);
      return;
    }
  }
  // A kind 6 reason aspect takes the place of the token's own index in the recorded reference, and
  // so decides how it is rewritten. The checks in this method go on using the original index.
  const int aspect = Token->ReasonAspect.Kind == 6 ? Token->ReasonAspect.Index : index;
  TBackref& b = AddBackref(Token, aspect, target);
  CopyToken(Token);
  b.OutputEnd = OutputLength();
  TRegexConverterGroup* g = b.Group;
  CheckVariableWidth(false);

  bool lookbehindOpen = false;
  int32_t lookbehindOutput = INT32_MAX;
  for (const auto& e : Nesting)
    if (e->Kind == 2) {
      lookbehindOpen = true;
      // The smallest start belongs to the outermost open lookbehind. A group whose output position
      // is at or after it began inside that lookbehind, which is what the second check below
      // depends on.
      lookbehindOutput = std::min(lookbehindOutput, e->OutputStart);
    }
  if (!T(6, 77) && !T(6, 88) && (index == 88 || (S(6, 88) && lookbehindOpen)))
    AddUnsupported(msg::kNoBackrefInLookbehind);
  if (!T(6, 77) && !T(6, 90) && (index == 90 || (S(6, 90) && g && lookbehindOpen && g->OutputPos >= lookbehindOutput)))
    AddUnsupported(msg::kNoBackrefSameLookbehind);
  if (g && !g->Problem.empty() && T(6, 88) && lookbehindOpen) AddUnsupported(g->Problem);
}

void TRegexConverter::ConvertRecursion(TRegexTreeToken* Token, int Aspect) {
  CheckVariableWidth(false);
  bool anyRecursion = false, anyCall = false;
  for (int i = 98; i <= 103; ++i) anyRecursion = anyRecursion || T(6, i);
  // Index 109 lies within the range but is not a call syntax, so it must not count as support for
  // calls. The same exclusion appears in ConvertCall.
  for (int i = 104; i <= 123; ++i) anyCall = anyCall || (i != 109 && T(6, i));
  if (!anyRecursion) {
    CopyToken(Token);
    AddUnsupported(anyCall ? msg::kNoRecursion : msg::kNoCalls);
  } else if (T(6, Aspect)) {
    // Recursion into the whole regex needs no group number, so it is settled here and never
    // reaches the reference pass. The token's own syntax is kept if possible, then (?R) is tried,
    // and \g<0> is what remains.
    CopyToken(Token);
    CompareCallBehavior(Aspect, Aspect, nullptr);
  } else if (T(6, 98)) {
    Output.AppendString(u"(?R)");
    CompareCallBehavior(Aspect, 98, nullptr);
  } else {
    Output.AppendString(u"\\g<0>");
    CompareCallBehavior(Aspect, 102, nullptr);
  }
}

void TRegexConverter::ConvertCall(TRegexTreeToken* Token) {
  CheckVariableWidth(false);
  const int index = Token->Aspect.Index;
  const int second = Token->ReasonAspect.Kind == 6 ? Token->ReasonAspect.Index : -1;
  bool anyCall = false;
  for (int i = 104; i <= 123; ++i) anyCall = anyCall || (i != 109 && T(6, i));
  if (!anyCall) {
    CopyToken(Token);
    AddUnsupported(msg::kNoCalls);
    return;
  }
  if (!T(6, 137) && (index == 137 || second == 137)) {
    CopyToken(Token);
    AddUnsupported(msg::kNamedCallShared);
    return;
  }
  if (index == 136 && !T(6, 136)) AddUnsupported(msg::kCallZeroRepeat);
  // The token's index may describe a circumstance of the call instead of its syntax, in which case
  // the reason aspect holds the syntax. If neither is a call syntax, the reference pass keeps the
  // call as written.
  const int aspect = IsCallSyntax(second) ? second : index;
  const TRegexTreeToken* target = nullptr;
  if (In(aspect, 115, 119) || (Token->GroupNumber < 0 && Token->GroupName.empty())) {
    target = In(aspect, 115, 119) ? Token->FindGroupForward() : Token->FindGroupBackward();
    if (!target) {
      CopyToken(Token);
      Errors.Add(In(aspect, 115, 119) ? msg::kCallForwardBeyond : msg::kCallRelativeBeyond);
      return;
    }
  }
  TBackref& b = AddBackref(Token, aspect, target);
  if (const TRegexTreeToken* q = Token->Quantifier()) {
    b.Repeated = IsRepeat(q);
  } else {
    // A call without its own quantifier is still repeated if an enclosing token is, so the parents
    // are climbed until a repeat is found. RewriteCall uses the result when it chooses between
    // calling by number and by name.
    for (const TRegexTreeToken* p = Token->Parent; p && !b.Repeated; p = p->Parent) b.Repeated = IsRepeat(p->Quantifier());
  }
  CopyToken(Token);
  b.OutputEnd = OutputLength();
}

void TRegexConverter::ConvertCondition(TRegexTreeToken* Token, int Aspect) {
  const bool any = T(6, 139) || T(6, 140) || T(6, 144) || T(6, 145) || T(6, 146) || T(6, 147) || T(6, 148);
  TBackref* b = nullptr;
  if (!any) {
    AddUnsupported(msg::kNoConditionals);
  } else if ((Aspect == 154 || Aspect == 156) && !T(6, 154) && !T(6, 156)) {
    AddUnsupported(T(6, 152) ? msg::kNoGroupRecursionConditions : msg::kNoRecursionConditions);
  } else if (Token->TokenType != rttIncomplete) {
    const TRegexTreeToken* target = nullptr;
    bool found = true;
    if (Aspect == 145) {
      target = Token->FindGroupForward();
      if (!target) Errors.Add(msg::kConditionForwardBeyond);
      found = target != nullptr;
    } else if (Token->GroupNumber < 0 && Token->GroupName.empty()) {
      target = Token->FindGroupBackward();
      if (!target) Errors.Add(msg::kConditionRelativeBeyond);
      found = target != nullptr;
    }
    // The reference is recorded before the opening is copied, so its range covers the whole
    // "(?(...)" part. RewriteCondition relies on this, as it builds the complete opening and not
    // merely the name or number.
    if (found) b = &AddBackref(Token, Aspect, target);
    CompareFlavorGroupBehavior(81, msg::kLookbehindRightToLeft2, msg::kLookbehindAheadFirst);
  }
  CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
  if (b) b->OutputEnd = OutputLength();
  PushNest(Token, nullptr, nullptr, nullptr, 0);
}

void TRegexConverter::ConvertBalancingGroup(TRegexTreeToken* Token) {
  const bool has = T(6, 70) || T(6, 71);
  if (!has) AddUnsupported(msg::kNoBalancingGroups);
  const bool angle = Token->Aspect.Index == 70 || (Token->ReasonAspect.Kind == 6 && Token->ReasonAspect.Index == 70);
  Output.AppendString(angle ? u"(?<" : u"(?'");
  TRegexConverterGroup* g = nullptr;
  if (!Token->GroupName.empty() || Token->GroupNumber > 0) {
    // TakeGroup is used here instead of NumberedGroup, so a new group keeps number 0 until
    // ConvertGroupReferences numbers it after the groups already counted.
    g = TakeGroup(Token);
    if (g->Number == 0) {
      if (!T(6, 32) && !T(6, 34) && !T(6, 37)) {
        g->Name.clear();
        Output.AppendString(Token->GroupName.empty() ? Num(Token->GroupNumber) : Token->GroupName);
      } else {
        g->Name = Token->GroupName.empty() ? Num(Token->GroupNumber) : ConvertGroupName(Token->GroupName);
        Output.AppendString(g->Name);
      }
    }
  }
  Output.AppendString(u"-");
  const std::u16string balanced = Token->OtherGroupName.empty() ? Num(Token->OtherGroupNumber) : Token->OtherGroupName;
  if (Token->TokenType != rttIncomplete && has) {
    // AddBackref reads the token's own name and number, but the reference here is to the other
    // group, so the record is filled by hand. Its range covers only the text after the hyphen, and
    // the rewrite replaces just that name or number.
    TBackref b;
    b.Token = Token;
    b.Aspect = angle ? 70 : 71;
    b.Name = Token->OtherGroupName;
    b.Number = Token->OtherGroupName.empty() ? Token->OtherGroupNumber : 0;
    if (Groups) {
      b.Group = b.Name.empty() ? Groups->FindBySourceNumber(b.Number) : Groups->FindBySourceName(b.Name);
      if (b.Group) b.GroupFinished = b.Group->Finished;
    }
    b.OutputStart = OutputLength();
    Output.AppendString(balanced);
    b.OutputEnd = OutputLength();
    Backrefs.push_back(std::move(b));
  } else {
    Output.AppendString(balanced);
  }
  Output.AppendString(angle ? u">" : u"'");
  PushNest(Token, nullptr, nullptr, g, 0);
}

// ---- the reference pass ----

void TRegexConverter::ReplaceBackref(TBackref& B, const std::u16string& Text) {
  Output.ReplaceString(B.OutputStart, B.OutputEnd, Text);
}

void TRegexConverter::ConvertGroupReferences() {
  if (Groups && !Groups->Items.empty()) {
    // Groups still at 0 are numbered in list order after all those counted during conversion and
    // the extra ones. With two counted groups and one extra, the first such group becomes 4. This
    // must be complete before a reference is rewritten.
    Groups->Count += ExtraGroups;
    for (const auto& g : Groups->Items)
      if (g->Number == 0) g->Number = ++Groups->Count;
  }
  // References are recorded in output order and rewritten from the last to the first. A
  // replacement may change the length of the text, and going backward keeps that change behind the
  // positions of the references still waiting.
  for (size_t i = Backrefs.size(); i-- > 0;) RewriteReference(Backrefs[i]);
}

void TRegexConverter::RewriteReference(TBackref& B) {
  TRegexConverterGroup* g = B.Group;
  // A group that follows its reference did not exist when the reference was recorded, so the
  // lookup is repeated now that the list is complete. One that still cannot be found is reported
  // as an error on the token.
  if (!g && Groups) {
    g = B.Number >= 1 ? Groups->FindBySourceNumber(B.Number) : Groups->FindBySourceName(B.Name);
    if (g) B.GroupFinished = g->Finished;
  }
  if (!g) {
    AddTokenError(B.Token);
    return;
  }
  const bool nested = g->Contains(B.Token);
  const bool forward = g->StartsAfter(B.Token);
  const int a = B.Aspect;

  int32_t r = 0;
  // The distance is counted afresh over the groups in the output. With groups at 0, 10 and 20 and
  // a reference at 30 to the second, the loop passes two groups and gives -2. The forward branch
  // walks back from the target: groups at 40 and 50 and a reference at 30 to the second give 2.
  if (In(a, 15, 20) || a == 46 || a == 47 || In(a, 110, 114) || a == 144) {
    for (const TRegexConverterGroup* x = g; x && x->OutputPos <= B.OutputStart; x = Groups->Next(x)) --r;
  } else if (In(a, 115, 119) || a == 145) {
    for (const TRegexConverterGroup* x = g; x && x->OutputPos >= B.OutputStart; x = Groups->Prev(x)) ++r;
  }

  if (IsCallKind(a) && !IsCallSyntax(a)) {
    // A call whose syntax has no form of its own here stays as written.
  } else if (a == 70 || a == 71) {
    // Only the name or number is replaced, and only if conversion changed it, because the recorded
    // range of a balancing group excludes the delimiters.
    if (!B.Name.empty() && !g->Name.empty() && g->Name != B.Name)
      ReplaceBackref(B, g->Name);
    else if (B.Name.empty() && g->Number > 0 && g->Number != B.Number)
      ReplaceBackref(B, Num(g->Number));
  } else if (IsCallSyntax(a)) {
    RewriteCall(B, *g, r);
  } else if (a == 139 || a == 140 || In(a, 144, 148)) {
    RewriteCondition(B, *g, r, forward);
  } else if (a == 154) {
    if (B.Number != g->Number) ReplaceBackref(B, u"(?(R" + Num(g->Number) + u")");
    if (T(6, 146)) {
      // A condition on recursion into group 1 is written (?(R1), which reads the same as a
      // condition on a group named R1. The message is added when such a name exists among the
      // converted groups.
      const std::u16string name = u"R" + Num(g->Number);
      if (Groups->FindByName(name)) Unsupported.Add(FormatMessage(msg::kRecursionTestName, TargetName, name));
    }
  } else if (a == 156) {
    if (B.Name != g->Name && !g->Name.empty()) ReplaceBackref(B, u"(?(R&" + g->Name + u")");
  } else {
    RewriteBackreference(B, *g, r, nested, forward);
  }
}

void TRegexConverter::RewriteCall(TBackref& B, TRegexConverterGroup& G, int32_t R) {
  const int original = B.Aspect;
  int c = original;
  const int kind = In(c, 120, 123) ? 0 : In(c, 110, 114) ? 1 : In(c, 115, 119) ? 2 : 3;  // named, relative, forward, numbered
  auto member = [&](int Family) {
    // The member of the call's kind in a family (0 plain .. 4 \g').
    switch (kind) {
      case 0: return Family == 0 ? 120 : 119 + Family;
      case 1: return 110 + Family;
      case 2: return 115 + Family;
      default: return 104 + Family;
    }
  };
  // Different syntaxes may differ in being atomic, restoring groups or keeping the match. The
  // call's own syntax stays if it behaves the same in both flavors, otherwise a family that does
  // is sought. If none matches, c is unchanged and the comparison at the end reports the
  // difference.
  if (S(6, c)) {
    bool a0 = false, r0 = false, k0 = false;
    RegexFlavorCallBehavior(SourceFlavor, c, a0, r0, k0);
    auto same = [&](int Index) {
      bool a = false, r = false, k = false;
      RegexFlavorCallBehavior(TargetFlavor, Index, a, r, k);
      return a == a0 && r == r0 && k == k0;
    };
    if (T(6, c) && same(c)) {
    } else if ((T(6, 121) || T(6, 106)) && same(121)) {
      c = member(2);
    } else if ((T(6, 122) || T(6, 107)) && same(122)) {
      c = member(3);
    } else if ((T(6, 104) || T(6, 110) || T(6, 115) || T(6, 120)) && same(104)) {
      c = member(0);
    }
  }
  auto anyOf = [&](int Lo, int Hi) {
    for (int i = Lo; i <= Hi; ++i)
      if (T(6, i)) return true;
    return false;
  };
  std::u16string text;
  if (In(c, 115, 119) && anyOf(115, 119)) {
    // The plus sign is added by hand, since Num writes none for a positive distance. Index 118
    // with a distance of 2 gives \g<+2>. In the relative branch below, the minus is already part
    // of Num(R).
    if (!T(6, c)) c = T(6, 115) ? 115 : T(6, 118) ? 118 : 119;
    text = CallForm(c - 115, u"+" + Num(R));
  } else if (In(c, 110, 114) && anyOf(110, 114)) {
    if (!T(6, c)) c = T(6, 110) ? 110 : T(6, 113) ? 113 : 114;
    text = CallForm(c - 110, Num(R));
  } else if (In(c, 104, 108) || G.Name.empty() || (B.Repeated && !T(3, 38))) {
    // A relative or named call that ends up here moves to the numbered range but keeps its family,
    // so 118 becomes 107 and is written \g<n>. Only if that index is unavailable does the search
    // start again at 104.
    const int family = CallFamily(c);
    c = family == 1 ? 105 : family == 2 ? 106 : family == 3 ? 107 : family == 4 ? 108 : 104;
    if (B.OutputStart < G.OutputPos && !T(6, 109)) AddUnsupported(msg::kCallBeforeGroup);
    if (!T(6, c)) c = T(6, 104) ? 104 : T(6, 105) ? 105 : T(6, 106) ? 106 : T(6, 107) ? 107 : 108;
    text = CallForm(c - 104, Num(G.Number));
  } else {
    const int family = CallFamily(c);
    c = family == 2 ? 121 : family == 3 ? 122 : family == 4 ? 123 : 120;
    if (B.OutputStart < G.OutputPos && !T(6, 124)) AddUnsupported(msg::kCallBeforeGroup);
    if (!T(6, c)) c = T(6, 120) ? 120 : T(6, 121) ? 121 : T(6, 122) ? 122 : 123;
    // Indexes 120 to 123 correspond to families 1 to 4, so 122 is written as \g<name>.
    text = CallForm(c == 120 ? 1 : c - 119, G.Name);
  }
  ReplaceBackref(B, text);
  // The syntax as recorded is compared with the one finally written, so this has to wait until c
  // has its last value.
  CompareCallBehavior(original, c, G.FirstToken());
}

void TRegexConverter::RewriteCondition(TBackref& B, TRegexConverterGroup& G, int32_t R, bool Forward) {
  const int a = B.Aspect;
  std::u16string text;
  // A number is used if the group has no name, if no named form is available, or if the group
  // comes later and only a numbered condition can cope with that. Relative conditions remain
  // relative where their own index is supported, and otherwise take the absolute number.
  if (G.Name.empty() || (!T(6, 146) && !T(6, 147) && !T(6, 148)) || (Forward && !T(6, 60) && T(6, 50))) {
    if (a == 144 && T(6, 144))
      text = u"(?(" + Num(R) + u")";
    else if (a == 145 && T(6, 145))
      text = u"(?(+" + Num(R) + u")";
    else
      text = u"(?(" + Num(G.Number) + u")";
  } else {
    if (Forward && !T(6, 60)) AddUnsupported(msg::kNamedConditionBeforeGroup);
    const int form = In(a, 146, 148) && T(6, a) ? a : T(6, 146) ? 146 : T(6, 147) ? 147 : 148;
    text = form == 146 ? u"(?(" + G.Name + u")" : form == 147 ? u"(?(<" + G.Name + u">)" : u"(?('" + G.Name + u"')";
  }
  ReplaceBackref(B, text);
}

void TRegexConverter::RewriteBackreference(TBackref& B, TRegexConverterGroup& G, int32_t R, bool Nested,
                                           bool Forward) {
  const bool named = !G.Name.empty();
  // An unnamed group with a number below 1 cannot be referred to. Its negative values select the
  // message, and the reference text is left as it was written.
  if (!named && G.Number < 1) {
    if (G.Number == -5)
      AddUnsupported(msg::kEmptyGroupReference);
    else
      Unsupported.Add(FormatMessage(G.Number == -4 ? msg::kDroppedLookbehindReference : msg::kLookaroundGroupReference,
                                    SourceName, TargetName));
    return;
  }
  // Nested means that the reference lies inside the group it refers to. It is removed from the
  // output after being reported, and the forward case below is handled in the same way.
  if (Nested && T(6, named ? 57 : 25)) {
    Unsupported.Add(FormatMessage(msg::kNestedReferenceIgnored, SourceName, TargetName));
    ReplaceBackref(B, std::u16string());
    return;
  }
  if (Forward && T(6, named ? 61 : 29)) {
    Unsupported.Add(FormatMessage(msg::kForwardReferenceIgnored, SourceName, TargetName));
    ReplaceBackref(B, std::u16string());
    return;
  }
  bool anyBackref = T(6, 3) || T(6, 4);
  for (int i = 7; i <= 49 && !anyBackref; ++i)
    anyBackref = (In(i, 7, 12) || In(i, 15, 20) || In(i, 39, 49)) && T(6, i);
  if (!anyBackref) {
    AddUnsupported(msg::kNoBackreferences);
    return;
  }

  int a = B.Aspect;
  bool reported = false;
  bool anyLevel = false;
  for (int i = 44; i <= 49; ++i) anyLevel = anyLevel || T(6, i);
  if (In(a, 44, 49) && anyLevel) {
    // Keep the three characters in front and the level part at the end.
    const std::u16string old = Output.GetText(B.OutputStart, B.OutputEnd);
    // The last sign is the one that starts the level, since a relative number has a sign of its
    // own. In \k<2+1> the level starts at index 4, so a group now numbered 3 gives \k<3+1>. In
    // \k<-1+0> the search finds the plus and not the minus. Without a level, only the closing
    // delimiter is kept.
    size_t levelAt = old.find_last_of(u"+-");
    if (levelAt == std::u16string::npos || levelAt < 3) levelAt = old.size() - 1;
    std::u16string part;
    if (a == 44 || a == 45) {
      // A numbered reference to a named group switches to the name when T(6, 50) is false, and the
      // index changes with it so that the name is marked as backreferenced further down.
      if (named && !T(6, 50)) {
        a = a == 44 ? 48 : 49;
        part = G.Name;
      } else {
        part = Num(G.Number);
      }
    } else if (a == 46 || a == 47) {
      part = Num(R);
    } else {
      part = G.Name;
    }
    const std::u16string text = old.substr(0, std::min<size_t>(3, old.size())) + part + old.substr(levelAt);
    if (text != old) ReplaceBackref(B, text);
  } else {
    if (In(a, 44, 49)) {
      AddUnsupported(msg::kNoRecursionLevel);
      reported = true;
    }
    bool anyRelative = T(6, 46) || T(6, 47);
    for (int i = 15; i <= 20; ++i) anyRelative = anyRelative || T(6, i);
    bool anyExplicit = T(6, 44) || T(6, 45);
    for (int i = 7; i <= 12; ++i) anyExplicit = anyExplicit || T(6, i);
    bool anyNamed = false;
    for (int i : {39, 40, 41, 42, 43, 48, 49}) anyNamed = anyNamed || T(6, i);
    const bool forwardBitsOnly60 = T(6, 60) && !T(6, 28);
    const bool nestedBitsOnly56 = T(6, 56) && !T(6, 24);
    const bool explicitAspect = In(a, 7, 12) || a == 44 || a == 45;
    if ((In(a, 15, 20) || a == 46 || a == 47) && anyRelative) {
      if (In(a, 15, 20) && T(6, a))
        ReplaceBackref(B, ExplicitForm(a - 15, Num(R)));
      else {
        // The old text is cleared first because the generator writes the new reference at the
        // start position, where the old one would otherwise remain beside it.
        ReplaceBackref(B, std::u16string());
        Generator.WriteRelativeBackreference(R, B.OutputStart);
      }
    } else if ((anyExplicit && (explicitAspect || !T(6, 4) || (a == 4 && Forward && !T(6, 6))) &&
                (!named || T(6, 50)) && (!Forward || !forwardBitsOnly60)) ||
               (Nested && nestedBitsOnly56)) {
      // The existing syntax is kept with the new number if it is one of the six explicit forms and
      // available. In the other cases the generator picks the form.
      if (T(6, a) && a != 3 && a != 4 && In(a, 7, 12))
        ReplaceBackref(B, ExplicitForm(a - 7, Num(G.Number)));
      else {
        ReplaceBackref(B, std::u16string());
        Generator.WriteNumberedBackreference(G.Number, B.OutputStart);
      }
    } else if (!named || !anyNamed ||
               (!IsNamedBackrefSyntax(a) && !T(6, 63) && Groups->IsDuplicateName(G.Name) && T(6, 50))) {
      ReplaceBackref(B, std::u16string());
      if (G.Number > 9) {
        // Setting the index to 4, or to 3 for a single digit, records that a named reference has
        // become a numbered one, so it no longer marks the group's name as backreferenced.
        a = 4;
        if (!T(6, 4)) {
          AddUnsupported(msg::kOnlyNineBackreferences);
          reported = true;
        } else if (Forward && T(6, 28) && !T(6, 6)) {
          if (T(2, 88) || T(6, 5)) {
            Unsupported.Add(FormatMessage(msg::kGroupsTenBefore, TargetName) + (T(2, 88) ? msg::kTenOctal : msg::kTenLiteral));
            reported = true;
          }
        }
      } else {
        a = 3;
        if (T(6, 4) || !T(6, 5)) {
          const std::u16string next = Output.GetText(B.OutputStart, B.OutputStart + 2);
          if (!next.empty() && next[0] >= u'0' && next[0] <= u'9')
            Output.ReplaceString(B.OutputStart, B.OutputStart + 2, std::u16string{u'[', next[0], u']'});
        }
      }
      Output.InsertString(B.OutputStart, u"\\" + Num(G.Number));
    } else {
      if (IsNamedBackrefSyntax(a) && T(6, a)) {
        ReplaceBackref(B, NamedForm(a, G.Name));
      } else {
        ReplaceBackref(B, std::u16string());
        Generator.WriteNamedBackreference(G.Name, B.OutputStart);
        // The index is moved to a named form even if the source used a number, because the test
        // below must see that the output now refers to the group by name.
        a = T(6, 39) ? 39 : T(6, 40) ? 40 : T(6, 41) ? 41 : T(6, 42) ? 42 : 43;
      }
    }
  }
  // CheckDuplicateGroupNames reads this flag, so it gives the right answer only after all
  // references have been rewritten.
  if (IsNamedBackrefSyntax(a)) G.NameBackreferenced = true;
  if (reported) return;

  // What the target makes of the reference.
  if (Nested && !(named ? (T(6, 56) || (S(6, 58) && T(6, 58))) : (T(6, 24) || (S(6, 26) && T(6, 26))))) {
    AddUnsupported(msg::kNestedReferenceNotAllowed);
  } else if (!Nested && Forward && !T(6, named ? 60 : 28)) {
    AddUnsupported(msg::kForwardReferenceNotAllowed);
  } else if (B.GroupFinished || Nested || Forward || B.Token->IsInLookbehind()) {
    // In these cases the group may not have taken part in the match when the reference is tried.
    // The difference in self references is examined only if the first comparison returned false
    // and the reference is nested.
    if (!CompareFlavorGroupBehavior(21, msg::kIgnoresUnsetGroups, msg::kBacktracksUnsetGroups) && Nested)
      CompareFlavorGroupBehavior(named ? 59 : 27, msg::kSelfReferenceAtomic, msg::kSelfReferenceBacktracks);
  }
}

// ---- duplicate names ----

std::u16string TRegexConverter::DuplicateNamesText(TRegexFlavor Flavor) {
  // The order matters if a flavor has several of these aspects: the first that applies decides the
  // text, and leftmost is the fallback.
  if (RegexFlavorHas(Flavor, 6, 63)) return msg::kDuplicateNamesOneGroup;
  if (RegexFlavorHas(Flavor, 6, 65)) return msg::kDuplicateNamesLeftmostParticipating;
  if (RegexFlavorHas(Flavor, 6, 66)) return msg::kDuplicateNamesAllRightToLeft;
  return msg::kDuplicateNamesLeftmost;
}

bool TRegexConverter::NamesInSequenceOrRepeat(const TRegexTreeToken* First, bool InRepeat,
                                              std::vector<std::u16string>& Names) {
  auto has = [](const std::vector<std::u16string>& L, const std::u16string& N) {
    return std::binary_search(L.begin(), L.end(), N);
  };
  auto add = [](std::vector<std::u16string>& L, const std::u16string& N) {
    auto it = std::lower_bound(L.begin(), L.end(), N);
    if (it == L.end() || *it != N) L.insert(it, N);
  };
  // Names collects what was seen in all alternatives, and growing what can precede the current
  // token within its own. Both stay sorted for the binary search. (?<a>x)|(?<a>y) gives false,
  // because the operator sets growing back to the start. Putting it inside a repeated group gives
  // true, as one pass may capture by either alternative and the next by the other.
  const std::vector<std::u16string> atStart = Names;
  std::vector<std::u16string> growing = Names;
  for (const TRegexTreeToken* t = First; t; t = t->Next.get()) {
    if (t->IsAlternationOperator()) {
      growing = atStart;
      continue;
    }
    if (t->Aspect.Kind != 6 || !t->IsGroupContainer()) continue;
    if (t->IsCapturingGroup() && !t->GroupName.empty()) {
      if (has(growing, t->GroupName) || (InRepeat && has(Names, t->GroupName))) return true;
      add(Names, t->GroupName);
      add(growing, t->GroupName);
    }
    if (t->FirstChild) {
      const TRegexTreeToken* q = t->Quantifier();
      // The recursion receives growing as its Names, so names found inside the group count as
      // preceding whatever follows it. They are then merged into Names as well, or a later
      // alternative under a repeat would miss them.
      if (NamesInSequenceOrRepeat(t->FirstChild.get(), InRepeat || IsRepeat(q), growing)) return true;
      for (const std::u16string& n : growing) add(Names, n);
    }
  }
  return false;
}

void TRegexConverter::CheckDuplicateGroupNames() {
  if (!Groups || !Groups->NamesShared) return;
  if (!(S(0, 21) || S(6, 178)) || !(T(0, 21) || T(6, 178))) return;
  auto bits = [](TRegexFlavor F) {
    std::vector<int> v;
    for (int b = 62; b <= 66; ++b)
      if (RegexFlavorHas(F, 6, b)) v.push_back(b);
    return v;
  };
  std::vector<int> s = bits(SourceFlavor), t = bits(TargetFlavor);
  auto holds = [](const std::vector<int>& v, int b) { return std::find(v.begin(), v.end(), b) != v.end(); };
  // Aspect 62 matters only if a shared name is really used by a backreference. Without one, a side
  // that has it is treated as having just 64, which can make the two lists equal and end the
  // check.
  if (holds(s, 62) || holds(t, 62)) {
    bool shared = false;
    for (const auto& g : Groups->Items) shared = shared || (g->NameBackreferenced && g->NameShared);
    if (!shared) {
      if (holds(s, 62)) s = {64};
      if (holds(t, 62)) t = {64};
    } else if (holds(t, 62)) {
      AddUnsupported(msg::kSharedNameReferences);
      return;
    }
  }
  if (s == t) return;
  const std::u16string texts = FormatMessage(DuplicateNamesText(SourceFlavor), SourceName) + u"  " +
                               FormatMessage(DuplicateNamesText(TargetFlavor), TargetName);
  // With 64 on either side the difference is reported wherever the duplicates stand. Otherwise it
  // counts only if two groups of the same name can both capture during one match, in sequence or
  // through a repeat.
  if (holds(s, 64) || holds(t, 64)) {
    Differences.Add(std::u16string(msg::kDuplicateNamesIntro) + u"  " + texts);
  } else {
    std::vector<std::u16string> names;
    if (NamesInSequenceOrRepeat(Tree.Root.get(), false, names))
      Differences.Add(std::u16string(msg::kDuplicateNamesSequenceIntro) + u"  " + texts);
  }
}

}  // namespace vtq
