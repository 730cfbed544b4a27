// Explanations of the tokens of groups and references: groups of every sort,
// lookaround, conditionals, DEFINE with its subroutine definitions, mode
// modifiers and their letters, backreferences, recursion and calls.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "platform/format.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"
#include "tree/vantorique_tree.h"

namespace vtq {

namespace {

// A null token counts as belonging to no set, so callers can pass a first child or a result that
// may be missing without testing it first.
bool In6(const TRegexTreeToken* T, const TAspectSet6& Set) { return T && AspectIn(T->Aspect, Set); }

// A capturing group counts as a definition only if something can refer to it: a number of at least
// 1, or a name. With number 0 and an empty name the answer is false, and the DEFINE walk treats
// the token like any other.
bool Defines(const TRegexTreeToken* T) {
  return In6(T, kCapturingGroupIndexes) && (T->GroupNumber >= 1 || !T->GroupName.empty());
}

}  // namespace

// T is passed by reference because an optional lookaround moves it on to its last quantifier, so
// the caller must continue from the T it gets back. DEFINE is tested before the general group set
// because it needs its own walk over its contents.
void TVantoriqueTree::ExplainGroupToken(Token& T) {
  if (T->Aspect == faDefineGroup) {
    ExplainDefineGroup(T);
  } else if (In6(T, kGroupIndexes)) {
    ExplainGroup(T);
  } else if (In6(T, kBackreferenceIndexes)) {
    ExplainBackreference(T);
  } else if (In6(T, kCallIndexes)) {
    ExplainCall(T);
  } else {
    // A mode modifier; one that is repeated stands beside its quantifier.
    Token q = T->Quantifier();
    // An incomplete quantifier does not count as repetition. The same flag guards the AddAsChild
    // here and the EndChildren at the end of the branch; the two must stay paired or later nodes
    // land on the wrong level.
    const bool repeated = q && q->TokenType != rttIncomplete;
    if (repeated) AddAsChild = true;
    TVantoriqueTreeNode* n = AddNode();
    n->SetToken(T);
    n->ImageIndex = 63;
    n->Text = In6(T, kWholeRegexModeIndexes) ? msg::kModeWholeRegex
              : T->Parent                    ? msg::kModeRestOfGroup
                                             : msg::kModeRestOfRegex;
    if (T->FirstChild) {
      AddAsChild = true;
      Token letter = T->FirstChild.get();
      ExplainModeModifiers(letter);
      EndChildren();
    }
    if (repeated) EndChildren();
  }
}

// T is left on the first token that is not a mode letter, or null at the end of the list.
// ExplainGroup relies on this: after the letters of a mode span are consumed, its content variable
// already points to what follows them.
void TVantoriqueTree::ExplainModeModifiers(Token& T) {
  bool negated = false;
  for (; T && In6(T, kModeLetterIndexes); T = T->Next.get()) {
    if (T->IsError()) {
      AddErrorNode(T);
    } else if (T->Aspect == faModeLetterOff) {
      // The switch to "off" lasts for the rest of the list. For the letters i-sm, i takes the On
      // text, while s and m take the Off text. The flag is set even when the hyphen gets no node
      // of its own outside detailed mode.
      negated = true;
      if (Detailed) {
        TVantoriqueTreeNode* n = AddNode();
        n->SetToken(T);
        n->ImageIndex = 63;
        n->Text = msg::kModeHyphen;
      }
    } else {
      // The last row of the table is the fallback for a letter that no row contains; otherwise the
      // first row that contains the index wins, so both the row order and the final row matter.
      const TModeLetterRow* row = &kModeLetters[std::size(kModeLetters) - 1];
      for (const TModeLetterRow& r : kModeLetters)
        if (r.Indexes.Contains(T->Aspect.Index)) {
          row = &r;
          break;
        }
      TVantoriqueTreeNode* n = AddNode();
      n->SetToken(T);
      n->ImageIndex = 63;
      n->Text = negated ? row->Off : row->On;
    }
  }
}

// Without content no child level is opened at all. Otherwise the content becomes the children of
// the node added last, so this must run before another node is added at the group's own level.
void TVantoriqueTree::ExplainContent(Token Group, Token First) {
  if (!First) return;
  AddAsChild = true;
  ExplainSequence(First, Group->HasAlternation);
  EndChildren();
}

// Kept whole: one case per group syntax of the explanation table.
void TVantoriqueTree::ExplainGroup(Token& T) {
  // g keeps the group itself, because ExplainLookaround may move T on to a quantifier. Everything
  // after the switch must use g to reach the group's content.
  const TRegexTreeToken* g = T;
  Token content = g->FirstChild.get();
  // A group in error still has its inside explained below the error node. For a mode span the
  // letters come first and move content past themselves, so the second call covers only what is
  // left.
  if (g->IsError()) {
    AddErrorNode(g);
    if (g->Aspect == faModeSpan && content) {
      AddAsChild = true;
      ExplainModeModifiers(content);
      EndChildren();
    }
    ExplainContent(g, content);
    return;
  }
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(g);
  const int index = g->Aspect.Index;
  const int32_t number = g->GroupNumber;
  // The notes appear only in detailed mode, each separated by one space from the text before it,
  // so the main text has to be assigned before a note is added.
  auto note = [&](const std::u16string& text) {
    if (Detailed) n->Text += u" " + text;
  };
  bool mixingHint = false;
  switch (index) {
    case 0: case 1: case 33: case 35: case 38:
      if (number >= 1) {
        n->ImageIndex = 72;
        n->Text = Format(msg::kGroupNumbered, {number});
        // A capturing group is described as atomic only if it contains a numbered reference to
        // itself and the flavor has the matching aspect.
        if (Has(g, faNestedRefAtomic) && g->ContainsNumberedBackref(number)) AppendAtomicNote(g);
        // At most one of the two capture notes is added, and the clearing of inner captures takes
        // precedence over the zero-length iteration.
        if (Has(g, faResetInnerCaptures) && TRegexTreeTokenFlavored::IsInRepeatedAlternation(g))
          note(msg::kCaptureCleared);
        else if (Has(g, faFailEmptyIteration) && g->IsVariableRepeat() && content &&
                 Regex().CanRepeatZeroLength(content))
          note(msg::kCaptureZeroLengthIteration);
        // The hint about mixing named and numbered groups is only remembered here, because its
        // node has to be the first child, added after the switch.
        mixingHint = Detailed && Helpful && Regex().HasNamedGroups();
      } else {
        n->ImageIndex = 71;
        n->Text = msg::kGroupPlain;
        note(Has(g, faExplicitCaptureRuleA) || Has(g, faExplicitCaptureRuleB) ? msg::kGroupNoCaptureExplicit
                                                                              : msg::kGroupNoCaptureNamed);
      }
      break;
    case 32: case 34: case 37:
      n->ImageIndex = 72;
      n->Text = Format(msg::kGroupNamed, {g->GroupName});
      // A reference inside a named group can point back to it by name or by number, and each way
      // has its own aspect, so either one is enough for the atomic note.
      if ((Has(g, faNestedNamedRefAtomic) && g->ContainsNamedBackref(g->GroupName)) ||
          (Has(g, faNestedRefAtomic) && number > 0 && g->ContainsNumberedBackref(number)))
        AppendAtomicNote(g);
      if (number > 0) note(Format(msg::kGroupAlsoNumber, {number}));
      break;
    case 67:
      n->ImageIndex = 71;
      n->Text = msg::kGroupBranchReset;
      break;
    case 70: case 71: {
      // A number below 1 means the group to restore is identified by its name. The failure text at
      // the end of this case makes the same test, so both parts of the sentence refer to the group
      // in the same way.
      const int32_t restored = g->OtherGroupNumber;
      n->Text = restored < 1 ? Format(msg::kBalanceRestoreName, {g->OtherGroupName})
                             : Format(msg::kBalanceRestoreNumber, {restored});
      // A capture name takes precedence over a number; with neither, the text says that nothing is
      // captured and the node gets the image of a non-capturing group.
      if (!g->GroupName.empty()) {
        n->Text += Format(msg::kBalanceCaptureName, {g->GroupName});
        n->ImageIndex = 72;
      } else if (number < 1) {
        n->Text += msg::kBalanceNoCapture;
        n->ImageIndex = 71;
      } else {
        n->Text += Format(msg::kBalanceCaptureNumber, {number});
        n->ImageIndex = 72;
      }
      n->Text += restored < 1 ? Format(msg::kBalanceFailName, {g->OtherGroupName})
                              : Format(msg::kBalanceFailNumber, {restored});
      break;
    }
    case 72:
      n->ImageIndex = 73;
      n->Text = msg::kGroupPlain;
      AppendAtomicNote(g);
      break;
    case 74: case 75: case 77: case 82:
      ExplainLookaround(T);
      break;
    case 76: case 83:
      n->ImageIndex = 71;
      n->Text = msg::kGroupPlain;
      note(msg::kGroupNoCaptureInLookaround);
      break;
    case 139: case 140: case 141: case 142: case 143:
      n->ImageIndex = 75;
      n->Text = Format(msg::kCondNumber, {number});
      if (index == 141 || index == 142) note(msg::kCondNeverFails);
      if (index == 143) note(msg::kCondNeverMatches);
      break;
    case 144: case 145: {
      n->ImageIndex = 75;
      // A group that cannot be found is named by the condition's own reference.
      const TRegexTreeToken* target = index == 144 ? g->FindGroupBackward() : g->FindGroupForward();
      if (target)
        n->Text = target->GroupNumber < 1 ? Format(msg::kCondName, {target->GroupName})
                                          : Format(msg::kCondNumber, {target->GroupNumber});
      else
        n->Text = g->GroupName.empty() ? Format(msg::kCondNumber, {number}) : Format(msg::kCondName, {g->GroupName});
      break;
    }
    case 146: case 147: case 148:
      n->ImageIndex = 75;
      n->Text = Format(msg::kCondName, {g->GroupName});
      break;
    case 149: case 151:
      n->ImageIndex = 75;
      n->Text = g->HasAlternation ? msg::kCondTestAlternatives : msg::kCondTest;
      break;
    case 150:
      n->ImageIndex = 71;
      n->Text = msg::kGroupPlain;
      note(msg::kGroupNoCaptureAfterCondition);
      break;
    case 152: case 153:
      n->ImageIndex = 75;
      n->Text = msg::kCondRecursion;
      break;
    case 154: case 155:
      n->ImageIndex = 75;
      n->Text = Format(msg::kCondRecursionNumber, {number});
      if (index == 155) note(msg::kCondRecursionMissing);
      break;
    case 156:
      n->ImageIndex = 75;
      n->Text = Format(msg::kCondRecursionName, {g->GroupName});
      break;
    case 157:
      n->ImageIndex = 75;
      n->Text = msg::kCondVersion;
      break;
    case 161:
      n->ImageIndex = 64;
      n->Text = msg::kGroupModes;
      // ExplainModeModifiers advances content past the letters, so the ExplainContent call after
      // the switch explains only the regex inside the span and does not repeat the letters.
      if (content && In6(content, kModeLetterIndexes)) {
        AddAsChild = true;
        ExplainModeModifiers(content);
        EndChildren();
      }
      break;
    default:
      n->ImageIndex = 71;
      n->Text = msg::kGroupPlain;
      break;
  }
  // This branch opens the child level itself, since the hint must share it with the content. It
  // returns before ExplainContent, which would open a second level, and the hint is shown even if
  // the group is empty.
  if (mixingHint) {
    AddAsChild = true;
    TVantoriqueTreeNode* h = AddNode();
    h->Text = msg::kMixedGroupsHint;
    h->ImageIndex = 79;
    h->ContextCode = 4;
    // The hint covers only the opening of the group: with StartPos 4 and OpenLength 3 its range is
    // 4 to 7.
    h->SetRange(g->StartPos, g->StartPos + g->OpenLength, u"named.html", g);
    // The content follows the hint as its siblings.
    if (content) ExplainSequence(content, g->HasAlternation);
    EndChildren();
    return;
  }
  ExplainContent(g, content);
}

// The note goes to Current, so callers must set the group's text first and call this before adding
// child nodes. The remark about kept captures is left out when the flavor has
// faAtomicCompactsStack.
void TVantoriqueTree::AppendAtomicNote(Token Group) {
  const bool capturing = In6(Group, kCapturingGroupIndexes);
  std::u16string& text = Current->Text;
  text += std::u16string(u"; ") + msg::kAtomic;
  if (Detailed && !Has(Group, faAtomicCompactsStack)) {
    if (capturing)
      text += std::u16string(u"; ") + msg::kAtomicKeepsCapture;
    else if (Group->ContainsCapturingGroup())
      text += std::u16string(u"; ") + msg::kAtomicKeepsNested;
  }
  text += std::u16string(u" ") + (capturing ? msg::kAtomicByBackreference : msg::kAtomicGroup);
}

void TVantoriqueTree::ExplainLookaround(Token& T) {
  const TRegexTreeToken* g = T;
  TVantoriqueTreeNode* n = Current;
  // An optional lookaround swallows its quantifiers.
  Token last = nullptr;
  bool optional = false;
  // Follows stacked quantifiers to the last one. A single quantifier with the reason aspect {3,
  // 37} makes the whole stack count as optional; the self-comparison ends the loop if a quantifier
  // returns itself.
  for (Token q = g->Quantifier(); q && q->Aspect.Kind == rakQuantifiers; q = q->Quantifier()) {
    last = q;
    if (q->ReasonAspect == TRegexAspect{3, 37}) optional = true;
    if (q == q->Quantifier()) break;
  }
  if (optional) {
    n->ImageIndex = 69;
    n->Text = msg::kLookaroundOptional;
    // The node is stretched over the quantifiers, and T is moved to the last of them so that the
    // caller does not explain them again. last cannot be null here, since optional is set only
    // after last is.
    n->EndPos = last->EndPos;
    T = last;
    return;
  }
  n->ImageIndex = 74;
  const int index = g->Aspect.Index;
  const bool positive = index == 74 || index == 77;
  // An empty lookaround has its own texts; reading direction and captures play no part in it.
  if (!g->FirstChild) {
    n->Text = positive ? msg::kLookaroundEmptyPositive : msg::kLookaroundEmptyNegative;
    return;
  }
  const bool backwards = Has(g, faLookbehindBounded) && !Has(g, faLookbehindNotBackwards);
  switch (index) {
    case 74: n->Text = msg::kLookahead; break;
    case 75: n->Text = msg::kNegativeLookahead; break;
    case 77: n->Text = backwards ? msg::kLookbehindBackwards : msg::kLookbehind; break;
    default: n->Text = backwards ? msg::kNegativeLookbehindBackwards : msg::kNegativeLookbehind; break;
  }
  if (!Has(g, positive ? faLookaroundCompactsStack : faNegativeUndoAtOnce) && g->ContainsCapturingGroup())
    n->Text += std::u16string(u"; ") + msg::kLookaroundKeepsCaptures;
}

// --- DEFINE ---

void TVantoriqueTree::ExplainDefineGroup(Token T) {
  if (T->IsError()) {
    AddErrorNode(T);
  } else {
    TVantoriqueTreeNode* n = AddNode();
    n->SetToken(T);
    n->ImageIndex = 69;
    n->Text = msg::kDefine;
    if (Detailed) n->Text += std::u16string(u" ") + msg::kDefineNote;
  }
  AddAsChild = true;
  // The definitions may lie in groups nested to any depth: walk them in
  // document order without recursion. Everything else adds no node.
  Token t = T->FirstChild.get();
  while (t) {
    Token descend = nullptr;
    // An error that defines nothing gets an error node and is not entered. A definition is
    // explained together with its whole content, so the walk does not enter it either. Only other
    // groups are descended into.
    if (t->IsError() && !Defines(t)) {
      AddErrorNode(t);
    } else if (Defines(t)) {
      ExplainSubroutineDefinition(t);
    } else if (In6(t, kGroupIndexes)) {
      descend = t->FirstChild.get();
    }
    if (descend) {
      t = descend;
      continue;
    }
    while (t && t != T && !t->Next) t = t->Parent;
    // Climbing stops at T, which keeps the walk inside the DEFINE group. If a plain group holding
    // definition x is followed by definition y, the walk goes from the group to x, climbs back to
    // the group, moves to y, then reaches T and ends.
    t = t && t != T ? t->Next.get() : nullptr;
  }
  EndChildren();
}

void TVantoriqueTree::ExplainSubroutineDefinition(Token T) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = 72;
  if (!T->GroupName.empty()) {
    n->Text = Format(msg::kDefineNamed, {T->GroupName});
    if (Detailed && T->GroupNumber > 0) n->Text += u" " + Format(msg::kDefineAlsoNumber, {T->GroupNumber});
  } else {
    // The number is at least 1 here, because Defines lets a group without a name through only on
    // that condition.
    n->Text = Format(msg::kDefineNumbered, {T->GroupNumber});
  }
  ExplainContent(T, T->FirstChild.get());
}

// --- Backreferences ---

void TVantoriqueTree::ExplainBackreference(Token T) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  for (const TBackreferenceErrorRow& row : kBackreferenceErrors) {
    if (!row.Indexes.Contains(T->Aspect.Index)) continue;
    n->ImageIndex = row.ImageIndex;
    // The reference's own name or number decides first, but an empty text in the row switches to
    // the other form. A named reference in a row without a name text is therefore described by
    // number.
    const bool byName = !T->GroupName.empty() ? row.WithName[0] != 0 : row.WithNumber[0] == 0;
    n->Text = byName ? Format(row.WithName, {T->GroupName}) : Format(row.WithNumber, {T->GroupNumber});
    return;
  }
  n->ImageIndex = 67;
  // The group of a relative reference; the reference's own number and name
  // when it cannot be found.
  const TRegexTreeToken* group = In6(T, kRelativeBackreferenceIndexes) ? T->FindGroupBackward() : T;
  // From here on group is never null. An absolute reference describes itself, a relative one the
  // group it reaches.
  if (!group) group = T;
  const std::u16string& name = group->GroupName;
  const int32_t number = group->GroupNumber;
  const bool named = !name.empty();
  if (In6(T, kLevelBackreferenceIndexes)) {
    // Levels 0, 1 and -1 have their own wording. Others show a positive count: 2 reads as two
    // levels deeper, and -3 is negated to read as three levels shallower.
    const int32_t level = T->RecursionLevel;
    if (level == 0)
      n->Text = named ? Format(msg::kBackrefLevel0Name, {name}) : Format(msg::kBackrefLevel0Number, {number});
    else if (level == 1)
      n->Text = named ? Format(msg::kBackrefLevelDeeperName, {name}) : Format(msg::kBackrefLevelDeeperNumber, {number});
    else if (level == -1)
      n->Text = named ? Format(msg::kBackrefLevelShallowerName, {name})
                      : Format(msg::kBackrefLevelShallowerNumber, {number});
    else if (level >= 2)
      n->Text = named ? FormatStored(msg::kBackrefLevelsDeeperName, {name, level})
                      : FormatStored(msg::kBackrefLevelsDeeperNumber, {number, level});
    else
      n->Text = named ? FormatStored(msg::kBackrefLevelsShallowerName, {name, -level})
                      : FormatStored(msg::kBackrefLevelsShallowerNumber, {number, -level});
  } else if (named) {
    // The duplicate wording needs both a flavor aspect for such references and a name shared by
    // groups with different numbers. The first group of the name is tested before the first
    // participating one; the remaining aspects share the last text.
    if ((Has(T, faDuplicateNameRef) || Has(T, faNamedRefFirstOfName) || Has(T, faNamedRefAnyOfName) ||
         Has(T, faNamedRefAllOfName)) &&
        ParseTree->IsDuplicateNameDifferentNumber(name))
      n->Text = Format(Has(T, faNamedRefFirstOfName) ? msg::kBackrefDuplicateFirst
                       : Has(T, faNamedRefAnyOfName) ? msg::kBackrefDuplicateFirstParticipating
                                                     : msg::kBackrefDuplicateAny,
                       {name});
    else
      n->Text = Format(msg::kBackrefName, {name});
  } else {
    n->Text = Format(msg::kBackrefNumber, {number});
  }
  if (Detailed)
    n->Text +=
        u" (" + CaseSensitivityText(ParseTree->CaseInsensitiveAt(T)) + u"; " +
        (Has(T, faBackrefMissingEmpty) ? msg::kBackrefIgnoredIfNotParticipated : msg::kBackrefFailsIfNotParticipated) +
        u")";
}

// --- Recursion and calls ---

void TVantoriqueTree::ExplainCall(Token T) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = 68;
  bool atomic = false, restoring = false, capturing = false;
  // Fills the three flags for the flavor in force at this call. They decide the wording and notes
  // below.
  RegexFlavorCallBehavior(Regex().FlavorAt(T), T->Aspect.Index, atomic, restoring, capturing);
  // Notes are collected separately because they belong inside the parenthesis that both branches
  // open and the last statement closes, giving "text (recursion; note; note)".
  std::u16string notes;
  auto addNote = [&](const char16_t* text) {
    if (!notes.empty()) notes += u"; ";
    notes += text;
  };
  // Isolation of captures takes precedence over restoring them, and neither is mentioned when the
  // regex has no groups.
  auto groupNote = [&] {
    if (Has(T, faCallUnsetsCaptures) && ParseTree->HasGroups())
      addNote(msg::kCallIsolatesCaptures);
    else if (restoring && ParseTree->HasGroups())
      addNote(msg::kCallRestoresCaptures);
  };
  if (In6(T, kWholeRegexRecursionIndexes)) {
    n->Text = std::u16string(msg::kRecursionWhole) + u" (" + msg::kRecursion;
    if (Detailed) {
      groupNote();
      // Atomicity is mentioned only if HasBacktrackingCall finds a case for it in the regex.
      if (atomic && Regex().HasBacktrackingCall(ParseTree->Root.get())) addNote(msg::kRecursionAtomic);
    }
  } else {
    const TRegexTreeToken* group;
    if (In6(T, kBackwardCallIndexes))
      group = T->FindGroupBackward();
    else if (In6(T, kForwardCallIndexes))
      group = T->FindGroupForward();
    else
      group = !T->GroupName.empty() ? ParseTree->GroupByName(T->GroupName) : ParseTree->GroupByNumber(T->GroupNumber);
    const bool relative = In6(T, kBackwardCallIndexes) || In6(T, kForwardCallIndexes);
    // A group that cannot be found is named by the call's own reference.
    const std::u16string name = relative && group ? group->GroupName : T->GroupName;
    const int32_t number = relative && group ? group->GroupNumber : T->GroupNumber;
    if (!name.empty())
      n->Text = capturing ? FormatStored(msg::kCallNameCapturing, {name}) : Format(msg::kCallName, {name});
    else
      n->Text = capturing ? FormatStored(msg::kCallNumberCapturing, {number}) : Format(msg::kCallNumber, {number});
    // The call is recursion if its target group encloses it; otherwise, also when no group was
    // found, it is a subroutine call.
    n->Text += std::u16string(u" (") + (group && T->HasAncestor(group) ? msg::kRecursion : msg::kSubroutineCall);
    if (Detailed && group) {
      // A capturing call already says so in its main text, so the notes on isolating or restoring
      // captures are skipped.
      if (!capturing) groupNote();
      if (atomic && group->FirstChild && Regex().HasBacktrackingCall(group->FirstChild.get()))
        addNote(msg::kCallAtomic);
    }
  }
  if (!notes.empty()) n->Text += u"; " + notes;
  n->Text += u")";
}

}  // namespace vtq
