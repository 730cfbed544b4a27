// Groups, lookaround, conditionals, other tokens and quantifiers: every
// kind of group opens a scope, converts its contents and closes it;
// references, calls and recursion are recorded for the reference pass
// (regex_converter_references.cpp). Character classes, shorthands, POSIX
// classes and Unicode properties are converted in the class files.
#include <climits>

#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"

namespace vtq {

namespace {

// The numbers are indexes of aspect kind 6, the same ones passed to S and T as S(6, n) and T(6,
// n). Callers use -1 for a token of another kind, which matches none of these tests.
bool IsCapturingKind(int K) { return K == 0 || K == 1 || (K >= 32 && K <= 35) || K == 37 || K == 38; }
// Each of these is also a capturing kind, so ConvertGroup must test for named groups first.
// Otherwise they would be converted as numbered ones.
bool IsNamedKind(int K) { return K == 32 || K == 34 || K == 37; }
bool IsLookaheadKind(int K) { return K == 74 || K == 75 || K == 85; }
bool IsLookbehindKind(int K) { return (K >= 77 && K <= 82) || K == 86 || K == 87; }

// Used to decide which empty groups may be left out. An index added to the dispatch in
// ConvertGroup but not here keeps its empty form in the output.
bool IsGroupKind(int K) {
  return K == 0 || K == 1 || (K >= 30 && K <= 35) || K == 37 || K == 38 || (K >= 51 && K <= 53) || K == 67 ||
         (K >= 69 && K <= 72) || (K >= 74 && K <= 83) || (K >= 85 && K <= 87) || K == 94 || (K >= 138 && K <= 157) ||
         K == 161;
}

// Indexes 13, 23, 26, 58 and 89 are left out on purpose, because ConvertGroup treats them
// separately before it falls back to ConvertBackreference.
bool IsBackrefKind(int K) {
  return K == 3 || K == 4 || (K >= 7 && K <= 12) || (K >= 15 && K <= 20) || K == 24 || K == 28 ||
         (K >= 39 && K <= 50) || K == 54 || K == 56 || K == 60 || K == 62 || K == 88 || K == 90;
}

bool IsQuantifier(const TRegexTreeToken* T, int Index) { return T && T->Aspect.Kind == 3 && T->Aspect.Index == Index; }

// The quantifier that follows a token in its chain: its own quantifier, or
// the lazy or possessive suffix (or further quantifier) right after it.
TRegexTreeToken* NextQuantifier(const TRegexTreeToken* T) {
  if (TRegexTreeToken* q = T->Quantifier()) return q;
  // Only a quantifier may look at the token behind it. For a+? this steps from a to + and from +
  // to ?, and then returns null.
  if (T->Aspect.Kind != 3) return nullptr;
  TRegexTreeToken* n = T->NextSignificant();
  return n && n->Aspect.Kind == 3 ? n : nullptr;
}

// The -1 for a reason of another kind lies outside the index ranges tested in this file, so
// callers can compare the result without checking the kind first.
int SecondaryIndex(const TRegexTreeToken* T, int Kind) {
  return T->ReasonAspect.Kind == Kind ? T->ReasonAspect.Index : -1;
}

}  // namespace

// ---- group list helpers ----

void TRegexConverter::OpenGroup(TRegexTreeToken* Token) {
  // If T(6, 31) is false, the parentheses capture and shift later group numbers, so they are
  // entered through NumberedGroup. Token may be null for a group that has no counterpart in the
  // source, as with stacked quantifiers.
  TRegexConverterGroup* g = nullptr;
  if (T(6, 31)) {
    Output.AppendString(u"(?:");
  } else {
    g = NumberedGroup(Token);
    Output.AppendString(T(6, 1) ? u"\\(" : u"(");
  }
  PushNest(Token, nullptr, nullptr, g, 0);
}

void TRegexConverter::OpenAtomicGroup(TRegexTreeToken* Token) {
  Generator.WriteAtomicGroup();
  PushNest(Token, nullptr, nullptr, nullptr, 0);
}

// Gives the groups inside a dropped token the negative code passed as Number, so their entries
// show that they were not written. Zero means no number yet; a group that already has one keeps
// it.
void TRegexConverter::DropToken(TRegexTreeToken* Token, int32_t Number) {
  if (!Groups) return;
  auto visit = [&](TRegexTreeToken* t) {
    const int k = t->Aspect.Kind == 6 ? t->Aspect.Index : -1;
    // Indexes 70 and 71 count as captures only when they carry a name.
    if (IsCapturingKind(k) || ((k == 70 || k == 71) && !t->GroupName.empty())) {
      TRegexConverterGroup* g = TakeGroup(t);
      if (g->Number == 0) g->Number = Number;
    }
  };
  visit(Token);
  if (Token->FirstChild) TRegexTree::ForEachToken(Token->FirstChild.get(), visit);
}

void TRegexConverter::FinishGroups() {
  if (!Groups) return;
  int32_t p;
  if (!Nesting.empty()) {
    // A negative AltWidth on the innermost scope ends the call with nothing marked. Outside all
    // scopes, TopLevelAlternation decides instead.
    if (Nesting.back()->AltWidth < 0) return;
    p = Nesting.back()->SourceStart;
  } else if (TopLevelAlternation) {
    p = -1;
  } else {
    return;
  }
  // The walk goes backward and stops at the first group that starts at or before p, so it relies
  // on the list being in source order. The group that opened the scope is therefore not marked. At
  // the top level p is -1, which no start position reaches.
  for (auto it = Groups->Items.rbegin(); it != Groups->Items.rend(); ++it) {
    TRegexConverterGroup& g = **it;
    if (!g.Sources.empty() && g.Sources.front().Token && g.Sources.front().Token->StartPos <= p) break;
    g.Finished = true;
  }
}

// ---- groups ----

void TRegexConverter::ConvertGroup(TRegexTreeToken*& Token) {
  // Token is a reference because skipped quantifiers move it forward, and the caller then goes on
  // after the last token consumed. Paths that return early must not leave a scope open, since
  // CloseGroup runs only at the end.
  const int index = Token->Aspect.Kind == 6 ? Token->Aspect.Index : -1;
  const int second = SecondaryIndex(Token, 6);

  // Calls that may recurse without end.
  if (index == 135) {
    // This only reports. The token is still converted further down, where index 135 goes to
    // ConvertCall.
    if (S(6, 135) == T(6, 135)) {
      if (T(6, 135) && T(0, 39))
        Differences.Add(InfiniteRecursionText(TargetFlavor));
      else if (!T(6, 135))
        Unsupported.Add(InfiniteRecursionText(TargetFlavor));
    } else {
      Unsupported.Add(InfiniteRecursionText(SourceFlavor) + u"  " + InfiniteRecursionText(TargetFlavor));
    }
  }

  // A group the target cannot take empty is left out with its quantifiers.
  if (T(6, 2) && IsGroupKind(index) && !Token->HasContent()) {
    // The code -5 marks a group that was left out because it was empty. Its quantifiers must go
    // with it, or they would apply to whatever was written before the group.
    if (IsCapturingKind(index))
      if (TRegexConverterGroup* g = TakeGroup(Token); g && g->Number == 0) g->Number = -5;
    SkipQuantifiers(Token);
    return;
  }

  // References with rules of their own.
  const bool special = index == 13 || index == 23 || index == 26 || index == 58 || index == 89;
  if (special) {
    // With a minimum of zero the item may be skipped in a match, so it is removed together with
    // its quantifiers and no error is raised.
    if (const TRegexTreeToken* q = Token->Quantifier(); q && q->RepeatMin == 0) {
      SkipQuantifiers(Token);
      return;
    }
  }
  if (index == 23) {
    if (!Token->GroupName.empty()) {
      Errors.Add(FormatMessage(msg::kUndefinedNamedGroup, Token->GroupName));
    } else if (Token->GroupNumber < 0) {
      // A relative reference beyond the groups before it stays as written.
      CopyToken(Token);
      Errors.Add(msg::kRelativeBeyond);
    } else {
      std::u16string text = msg::kUndefinedNumberedGroup;
      // The digits are widened one by one because std::to_string gives narrow characters. The
      // message must contain %d: if it is not found, replace throws.
      std::u16string number;
      for (char c : std::to_string(Token->GroupNumber)) number += char16_t(c);
      text.replace(text.find(u"%d"), 2, number);
      Errors.Add(text);
    }
    return;
  }
  if (index == 13) {
    if (!T(6, 13))
      Errors.Add(msg::kGroupZero);
    else if (second >= 0 && T(6, second))
      CopyToken(Token);
    else
      Output.AppendString(u"\\k<0>");
    return;
  }
  // Of the special indexes only 26, 58 and 89 get this far. If T rejects them and the generator
  // can write something that never matches, they pass on to WriteNoMatch below.
  if (IsBackrefKind(index) || (special && (T(6, index) || !Generator.CanWriteNoMatch()))) {
    ConvertBackreference(Token);
    return;
  }
  if (index >= 98 && index <= 103) {
    ConvertRecursion(Token, index);
    return;
  }
  if (second >= 98 && second <= 103) {
    ConvertRecursion(Token, second);
    return;
  }
  if (index == 55 || (index >= 104 && index <= 127) || index == 132 || (index >= 135 && index <= 137)) {
    ConvertCall(Token);
    return;
  }

  // Index 2 does not say what kind of group it is. The real kind is then taken from the reason
  // aspect.
  const int k = index == 2 ? second : index;
  bool stopAtAlternation = false;
  TRegexTreeToken* children = Token->FirstChild.get();
  // A conditional reduced to one branch writes no parentheses of its own.
  auto oneBranch = [&](bool Yes) {
    // False means there is nothing to convert and no scope was opened, so the caller has to
    // return. For contents a|b, Yes converts a and stops at the bar, while the other case starts
    // at b. For |b the first child is the bar itself, and conversion starts right after it.
    if (!Token->FirstChild) return false;
    if (Yes) {
      stopAtAlternation = true;
    } else {
      children = Token->FirstChild->IsAlternationOperator() ? Token->FirstChild->Next.get()
                                                            : Token->FirstChild->NextAlternative();
    }
    PushNest(Token, nullptr, nullptr, nullptr, 3);
    return true;
  };
  auto anyConditional = [&] {
    for (int i = 139; i <= 157; ++i)
      if (i != 150 && T(6, i)) return true;
    return false;
  };

  if (k == 70 || k == 71) {
    ConvertBalancingGroup(Token);
  } else if (IsNamedKind(k)) {
    ConvertNamedGroup(Token);
  } else if (IsCapturingKind(k)) {
    ConvertNumberedGroup(Token);
  } else if (IsLookaheadKind(k) || IsLookbehindKind(k)) {
    // A false result means the lookaround was dropped and has no scope to close.
    if (!ConvertLookaround(Token)) return;
  } else if (k >= 158 && k <= 161) {
    ConvertModeGroup(Token);
    return;
  } else if (k == 13 || k == 23 || k == 26 || k == 58 || k == 89) {
    Generator.WriteNoMatch();
    return;
  } else if (k == 139 || k == 140 || (k >= 144 && k <= 148) || k == 154 || k == 156) {
    ConvertCondition(Token, k);
  } else if (k == 31) {
    OpenGroup(Token);
  } else if (k == 51 || k == 52 || k == 53 || k == 68 || k == 69) {
    if (second == 70 || second == 71)
      ConvertBalancingGroup(Token);
    else
      ConvertNamedGroup(Token);
  } else if (k == 67) {
    ConvertBranchReset(Token);
  } else if (k == 72) {
    if (T(6, 72)) {
      OpenAtomicGroup(Token);
    } else {
      // The contents are still converted, inside an ordinary group, so the parentheses stay
      // balanced after the message.
      AddUnsupported(msg::kNoAtomicGroups);
      OpenGroup(Token);
    }
    if (S(6, 72) && T(6, 72) && Token->ContainsCapturingGroup())
      CompareFlavorGroupBehavior(73, msg::kAtomicCapturesBacktrack, msg::kAtomicCapturesNoBacktrack);
  } else if (k == 76 || k == 83) {
    if (T(6, k)) {
      Output.AppendString(u"(");
      PushNest(Token, nullptr, nullptr, nullptr, 0);
    } else {
      OpenGroup(Token);
    }
  } else if (k == 138) {
    if (!T(6, 138)) AddUnsupported(msg::kNoDefinitionGroups);
    CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
    PushNest(Token, nullptr, nullptr, nullptr, 0);
  } else if (k == 141 || k == 142 || k == 155) {
    if (!oneBranch(false)) return;
  } else if (k == 143) {
    if (!oneBranch(true)) return;
  } else if (k == 149 || k == 151) {
    // Having no conditionals at all is the broader problem and is reported alone. The opening is
    // copied in either case, so that the contents have a scope.
    if (!anyConditional())
      AddUnsupported(msg::kNoConditionals);
    else if (!T(6, 149) && !T(6, 151))
      AddUnsupported(msg::kNoLookaroundConditions);
    CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
    PushNest(Token, nullptr, nullptr, nullptr, 0);
    CompareFlavorGroupBehavior(81, msg::kLookbehindRightToLeft2, msg::kLookbehindAheadFirst);
  } else if (k == 150) {
    // ConvertLookaround sets this flag while it writes the condition. The parenthesis written here
    // captures without an entry in the group list, so it is counted in ExtraGroups, and clearing
    // the flag keeps it to a single one.
    if (PendingExtraGroup) {
      PendingExtraGroup = false;
      ++ExtraGroups;
      Output.AppendString(u"(");
      PushNest(Token, nullptr, nullptr, nullptr, 0);
    } else {
      OpenGroup(Token);
    }
  } else if (k == 152 || k == 153) {
    if (!anyConditional()) {
      AddUnsupported(msg::kNoConditionals);
    } else if (T(6, 152)) {
      // If T(6, 146) holds and a group is called R or R0, the same text could be read as a test of
      // that group, so the clash is reported.
      const std::u16string name = k == 152 ? u"R" : u"R0";
      if (T(6, 146) && Tree.GroupNames.count(name))
        Unsupported.Add(FormatMessage(msg::kRecursionTestName, TargetName, name));
    } else {
      AddUnsupported(msg::kNoRecursionConditions);
    }
    if (T(6, k))
      CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
    else
      Output.AppendString(u"(?(R)");
    PushNest(Token, nullptr, nullptr, nullptr, 0);
  } else if (k == 157) {
    if (T(6, 157)) {
      CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
      PushNest(Token, nullptr, nullptr, nullptr, 0);
    } else {
      // Only the first character of the text decides: = or > selects the first branch, while
      // another character or an empty text selects the second.
      const bool holds = !Token->Text.empty() && (Token->Text[0] == u'=' || Token->Text[0] == u'>');
      if (!oneBranch(holds)) return;
    }
  } else {
    return;
  }
  if (Token->FirstChild) CheckGroupRepetition(Token);
  // CloseGroup removes one scope, so a branch above that opens none must return before this point.
  ConvertTokens(children, stopAtAlternation);
  CloseGroup(Token);
}

void TRegexConverter::ConvertModeGroup(TRegexTreeToken*& Token) {
  // The letters are the group's first children; a span's contents follow them.
  TRegexTreeToken* letters = Token->FirstChild.get();
  const size_t depth = Nesting.size();
  TRegexTreeToken* group = Token;
  // This call may move Token or open no scope, for instance when the letters have no contents of
  // their own. Comparing both with the saved values tells whether a span is left to convert and
  // close. The original token is kept because CloseGroup needs its end position.
  ConvertModifierToken(Token, letters);
  if (Token != group || Nesting.size() == depth) return;
  TRegexTreeToken* content = letters;
  // The letters were already handled by ConvertModifierToken. Converting them again as contents
  // would write them twice.
  while (content && content->Aspect.Kind == 6 && content->Aspect.Index >= 162 && content->Aspect.Index <= 185)
    content = content->Next.get();
  ConvertTokens(content, false);
  CloseGroup(group);
}

bool TRegexConverter::InUnnumberedLookaround(const TRegexTreeToken* Token, uint8_t& Aspect) const {
  // Only a group inside an open lookaround can be one; the answer walks
  // the token's ancestors.
  return !Nesting.empty() && Nesting.back()->Lookarounds > 0 && TRegexTreeTokenFlavored::LookaroundGroupAspect(Token, TargetFlavor, Aspect);
}

void TRegexConverter::ConvertNumberedGroup(TRegexTreeToken* Token) {
  uint8_t lookaround = 0;
  const bool unnumbered = InUnnumberedLookaround(Token, lookaround);
  // Under explicit capture in the source, plain parentheses do not capture. They are copied only
  // where they will not take a number in the output. Otherwise (?: is used, or, failing that, a
  // numbered group that belongs to no source token.
  if (SourceOptions().ExplicitCapture) {
    TRegexConverterGroup* g = nullptr;
    if (TargetOptions().ExplicitCapture) {
      Output.AppendString(T(6, 1) ? u"\\(" : u"(");
    } else if (unnumbered) {
      Output.AppendString(u"(");
    } else if (T(6, 31)) {
      Output.AppendString(u"(?:");
    } else {
      g = NumberedGroup(nullptr);
      Output.AppendString(T(6, 1) ? u"\\(" : u"(");
    }
    PushNest(Token, nullptr, nullptr, g, 0);
    return;
  }
  CompareRepeatedGroupReset(Token);
  TRegexConverterGroup* g = TakeGroup(Token);
  // Plain parentheses would not capture under the target's explicit capture, so the group needs a
  // name. Group 3 becomes g3, or gg3 if the pattern already uses g3, with more letters added until
  // the name is free.
  if (TargetOptions().ExplicitCapture || PendingExtraGroup) {
    if (g->Name.empty()) {
      std::u16string name = u"g";
      for (char c : std::to_string(Token->GroupNumber)) name += char16_t(c);
      while (Tree.GroupNames.count(name)) name.insert(0, u"g");
      g->Name = name;
    }
    if (g->Number == 0) g->Number = T(6, 32) && T(6, 36) ? 0 : ++Groups->Count;
    Output.AppendString((T(6, 32) ? u"(?<" : u"(?P<") + g->Name + u">");
  } else {
    // Groups in such a lookaround get no number of their own, and counting them would shift the
    // groups that follow. The codes -2 and -3 keep apart which lookaround aspect was found.
    if (g->Number == 0) g->Number = unnumbered ? (lookaround == 76 ? -2 : -3) : ++Groups->Count;
    Output.AppendString(T(6, 1) ? u"\\(" : u"(");
  }
  PushNest(Token, nullptr, nullptr, g, 0);
}

void TRegexConverter::ConvertNamedGroup(TRegexTreeToken* Token) {
  CompareRepeatedGroupReset(Token);
  TRegexConverterGroup* g = TakeGroup(Token);
  uint8_t lookaround = 0;
  const bool unnumbered = InUnnumberedLookaround(Token, lookaround);
  // Without a usable named syntax, or in a branch reset where T(6, 68) is false, the group falls
  // back to plain parentheses. A unique name can be replaced by its number, but a name shared by
  // several groups has no single number, hence the message.
  if ((!T(6, 32) && !T(6, 34) && !T(6, 37)) || (!BranchResets.empty() && !T(6, 68))) {
    if (BranchResets.empty() && Tree.IsDuplicateName(Token->GroupName)) AddUnsupported(msg::kNoNamedCapture);
    Output.AppendString(T(6, 1) ? u"\\(" : u"(");
    if (!TargetOptions().ExplicitCapture && g->Number == 0)
      g->Number = unnumbered ? (lookaround == 76 ? -2 : -3) : ++Groups->Count;
  } else {
    if (g->Name.empty()) g->Name = ConvertGroupName(Token->GroupName);
    const int second = SecondaryIndex(Token, 6);
    // The form recorded in the reason aspect is preferred, then the token's own, then 32, 34 and
    // finally 37. This keeps the source's spelling wherever T accepts it.
    int syntax = IsNamedKind(second) && T(6, second) ? second
                 : T(6, Token->Aspect.Index)        ? Token->Aspect.Index
                 : T(6, 32)                         ? 32
                 : T(6, 34)                         ? 34
                                                    : 37;
    Output.AppendString(syntax == 32   ? u"(?<" + g->Name + u">"
                        : syntax == 34 ? u"(?'" + g->Name + u"'"
                                       : u"(?P<" + g->Name + u">");
    // A number left at 0 here is not counted yet, so Groups->Count holds only the numbers given
    // out so far. ConvertNumberedGroup leaves it open under the same two tests.
    if (g->Number == 0 && !((syntax == 32 || syntax == 34) && T(6, 36))) g->Number = ++Groups->Count;
  }
  PushNest(Token, nullptr, nullptr, g, 0);
}

bool TRegexConverter::ConvertLookaround(TRegexTreeToken*& Token) {
  const int k = Token->Aspect.Index;
  if (const TRegexTreeToken* q = Token->Quantifier())
    if (q->RepeatMin == 0 && SecondaryIndex(q, 3) == 37 && !T(3, 37)) {
      DropToken(Token, -4);
      SkipQuantifiers(Token);
      return false;
    }
  if (IsLookbehindKind(k)) {
    // Scope kind 2 stands for lookbehind and 1 for lookahead. CheckVariableWidth searches for kind
    // 2, and CloseGroup gives both a width of zero. The messages go from the broadest problem to
    // the narrowest, and at most one is added.
    PushNest(Token, nullptr, nullptr, nullptr, 2);
    if (!T(6, 74))
      AddUnsupported(msg::kNoLookaround);
    else if (!T(6, 77))
      AddUnsupported(msg::kNoLookbehind);
    else if ((Token->IsInLookbehind() && !T(6, 87)) ||
             ((k == 82 || k == 86) && Token->IsInPositiveLookbehind() && !T(6, 86)))
      AddUnsupported(msg::kNoNestedLookbehind);
  } else {
    PushNest(Token, nullptr, nullptr, nullptr, 1);
    if (!T(6, 74))
      AddUnsupported(msg::kNoLookaround);
    else if (Token->IsInLookbehind() && !T(6, 85))
      AddUnsupported(msg::kNoLookaheadInLookbehind);
  }
  // The condition of a conditional.
  const TRegexTreeToken* parent = Token->Parent;
  const int pk = parent && parent->Aspect.Kind == 6 ? parent->Aspect.Index : -1;
  const TRegexTreeToken* firstChild = parent ? parent->FirstChild.get() : nullptr;
  // Comments and whitespace may come before the condition, so they are passed over before the
  // comparison with Token.
  if (firstChild && firstChild->IsCommentOrWhitespace()) firstChild = firstChild->NextSignificant();
  if ((pk == 149 || pk == 151) && firstChild == Token) {
    if (pk == 151 && !T(6, 151)) {
      Output.AppendString(u"(?=");
    } else if (T(6, 150) && k == 74 && !S(6, 150)) {
      PendingExtraGroup = false;
      Output.AppendString(u"(");
    } else {
      if (T(6, 150) && pk == 149) PendingExtraGroup = true;
      CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
    }
  } else {
    CopySource(Token->StartPos, Token->StartPos + Token->OpenLength);
  }
  const bool behind = IsLookbehindKind(k);
  // Backtracking into a lookaround shows only through the groups it captures, so one without
  // captures is not compared.
  if (S(6, k) && T(6, k) && Token->ContainsCapturingGroup() && !S(6, behind ? 83 : 76) && !T(6, behind ? 83 : 76)) {
    if (k == 75 || k == 82)
      CompareFlavorGroupBehavior(97, msg::kNegativeLookaroundBacktracks, msg::kNegativeLookaroundNoBacktrack);
    else
      CompareFlavorGroupBehavior(96, msg::kLookaroundBacktracks, msg::kLookaroundNoBacktrack);
  }
  return true;
}

void TRegexConverter::CloseGroup(TRegexTreeToken* Token) {
  if (Nesting.empty()) return;
  // Scope kind 3 is a conditional reduced to one branch. It wrote no opening, so it gets no
  // closing parenthesis, but its width still counts for the outer scope.
  if (Nesting.back()->Kind != 3) {
    Output.AppendString(T(6, 1) ? u"\\)" : u")");
    if (Nesting.back()->Kind == 4 && !BranchResets.empty()) {
      // The groups after a branch reset follow the furthest alternative.
      NoteBranchEnd();
      const TBranchResetGroup& r = *BranchResets.back();
      NextBranchGroup = r.Exhausted ? nullptr : r.Furthest;
      BranchResets.pop_back();
    }
    CheckAlternativeWidth();
    FinishGroups();
  }
  if (Nesting.size() > 1) {
    TNestDetails& e = *Nesting.back();
    TNestDetails& outer = *Nesting[Nesting.size() - 2];
    // Lookaround consumes no text, so whatever its contents measure, it adds nothing to the scope
    // around it.
    if (e.Kind == 1 || e.Kind == 2) e.Width = 0;
    LastWidth = e.Width;
    if (e.Width > 0 && outer.Width >= 0) {
      // The sum is made in 64 bits so that it cannot overflow. An outer width of 3 and an inner
      // one of 2 give 5, while a sum above INT32_MAX becomes -2, the mark for a width that is not
      // fixed. A negative inner width replaces both outer values.
      const int64_t sum = int64_t(outer.Width) + e.Width;
      outer.Width = sum > INT32_MAX ? -2 : static_cast<int32_t>(sum);
    } else if (e.Width < 0) {
      outer.Width = outer.AltWidth = e.Width;
    }
  } else {
    LastWidth = Nesting.back()->Width;
  }
  // The closed scope is kept so that CheckOptionalGroup can recognize a quantifier directly behind
  // it. A null token records the end as 0.
  LastClosed = std::move(Nesting.back());
  Nesting.pop_back();
  LastClosed->SourceEnd = Token ? Token->EndPos : 0;
}

void TRegexConverter::CheckVariableWidth(bool Unbounded) {
  if (Nesting.empty() || !T(6, 77)) return;
  if (!T(6, 79) || T(6, 80) || (Unbounded && !T(6, 81))) {
    const char16_t* text = Unbounded ? msg::kNoUnboundedInLookbehind
                           : T(6, 80) ? msg::kVariableInLookbehindWrong
                                      : msg::kNoVariableInLookbehind;
    // If T(6, 88) holds, the open groups remember the problem as well, because their width is no
    // longer fixed even when no lookbehind surrounds them here.
    if (T(6, 88))
      for (auto& e : Nesting)
        if (e->Group) e->Group->Problem = text;
    // The message belongs to a lookbehind, so the open scopes are searched outward for one. If
    // there is none, only the width is marked as not fixed, and CloseGroup passes that on outward.
    for (auto it = Nesting.rbegin(); it != Nesting.rend(); ++it)
      if ((*it)->Kind == 2) {
        AddUnsupported(text);
        return;
      }
    Nesting.back()->Width = Nesting.back()->AltWidth = -2;
    return;
  }
  // The target takes the item; the scope's width is no longer fixed.
  Nesting.back()->Width = -2;
  CompareLookbehindDirection();
}

void TRegexConverter::ConvertOtherToken(TRegexTreeToken*& Token) {
  const int index = Token->Aspect.Kind == 8 ? Token->Aspect.Index : -1;
  switch (index) {
    case 0:
      if (StripComments) break;
      if (TargetOptions().FreeSpacing && T(8, 0)) {
        CopyToken(Token);
      } else if (T(8, 1)) {
        // Outside free spacing the comment has to become an inline one, which ends at the first
        // closing parenthesis, so those are removed: # see (1) becomes (?# see (1).
        std::u16string text = SourceRange(Token->StartPos, Token->EndPos), kept;
        for (char16_t c : text)
          if (c != u')') kept += c;
        Output.AppendString(u"(?" + kept + u")");
      }
      break;
    case 1:
      if (!StripComments && T(8, 1)) CopyToken(Token);
      break;
    case 2:
      if (!StripComments && T(8, 1)) {
        CopyToken(Token);
        // The copied text lacks its closing parenthesis. Unless T(8, 2) holds, one is added so
        // that the comment does not swallow the rest of the pattern.
        if (!T(8, 2)) Output.AppendString(u")");
      }
      break;
    case 3:
      if (!T(8, 3)) AddUnsupported(msg::kNoKeep);
      CopyToken(Token);
      break;
    case 4:
      if (!T(8, 4)) AddUnsupported(msg::kNoCallouts);
      CopyToken(Token);
      break;
    case 34:
      Errors.Add(std::u16string(msg::kHexBraceOnly) + u"; " + msg::kHexBraceNeverMatches);
      CopyToken(Token);
      break;
    default:
      if (Token->IsError()) AddTokenError(Token);
      break;
  }
}

// ---- quantifiers ----

void TRegexConverter::SkipQuantifiers(TRegexTreeToken*& Token) {
  // Token ends on the last quantifier, not behind it, so the caller's normal step forward reaches
  // the next item.
  for (TRegexTreeToken* n = Token->NextSignificant(); n && n->Aspect.Kind == 3; n = Token->NextSignificant())
    Token = n;
}

std::u16string TRegexConverter::QuantifiedLookaroundText(TRegexFlavor Flavor) {
  const std::u16string& name = Flavor == SourceFlavor ? SourceName : TargetName;
  const char16_t* text = RegexFlavorHas(Flavor, 3, 35)   ? msg::kLookaroundQuantifierTried
                         : RegexFlavorHas(Flavor, 3, 36) ? msg::kLookaroundQuantifierIgnored
                         : RegexFlavorHas(Flavor, 3, 37) ? msg::kLookaroundQuantifierSkips
                                                         : msg::kNoLookaroundQuantifier;
  return FormatMessage(text, name);
}

void TRegexConverter::CheckOptionalGroup(TRegexTreeToken* Quantifier) {
  // Applies only if the quantifier starts exactly where the last group ended. Unlike FinishGroups,
  // the walk stops only at groups starting before the closed one, so that group is marked too:
  // after (a)? it may not have taken part.
  if (LastClosed && Groups && LastClosed->SourceEnd == Quantifier->StartPos) {
    for (auto it = Groups->Items.rbegin(); it != Groups->Items.rend(); ++it) {
      TRegexConverterGroup& g = **it;
      if (!g.Sources.empty() && g.Sources.front().Token && g.Sources.front().Token->StartPos < LastClosed->SourceStart)
        break;
      g.Finished = true;
    }
  }
  if (T(3, 27) || T(3, 28)) {
    const TRegexTreeToken* p = Quantifier->PrevSignificant();
    const int k = p && p->Aspect.Kind == 6 ? p->Aspect.Index : -1;
    if (k == 3 || k == 4 || (k >= 7 && k <= 12) || (k >= 15 && k <= 20) || (k >= 39 && k <= 49))
      AddUnsupported(msg::kOptionalBackreference);
  }
}

// Opens, before the item is written, the groups that ConvertQuantifier closes later. The tests in
// both must match, or the parentheses no longer pair up. For a+* with grouping the result is
// (?:a+)*.
void TRegexConverter::OpenStackedQuantifierGroups(TRegexTreeToken* Token) {
  if (Token->Aspect.Kind == 3 || Token->IsCommentOrWhitespace()) return;
  auto stops = [](const TRegexTreeToken* q) {
    // These quantifiers are reported or skipped later instead of being written, so no group may be
    // opened for them.
    if (IsQuantifier(q, 22) || IsQuantifier(q, 26)) return true;
    const int s = SecondaryIndex(q, 3);
    return (s >= 19 && s <= 21) || s == 29 || s == 30 || s == 32 || (s >= 34 && s <= 37) || s == 39;
  };
  const TRegexTreeToken* current = Token;
  bool first = true;
  for (const TRegexTreeToken* q = NextQuantifier(current); q && !stops(q); q = NextQuantifier(current)) {
    current = q;
    const TRegexTreeToken* next = NextQuantifier(current);
    // A possessive suffix turns a++ into (?>a+). The first quantifier needs no group otherwise,
    // since it stands directly behind the item.
    if (PossessiveAsAtomic && IsQuantifier(next, 14))
      OpenAtomicGroup(nullptr);
    else if (!first && GroupStackedQuantifiers)
      OpenGroup(nullptr);
    // Lazy and possessive suffixes belong to the quantifier before them and must not count as a
    // further level.
    while (IsQuantifier(NextQuantifier(current), 13) || IsQuantifier(NextQuantifier(current), 14))
      current = NextQuantifier(current);
    first = false;
  }
}

void TRegexConverter::ConvertQuantifier(TRegexTreeToken*& Token) {
  const int second = SecondaryIndex(Token, 3);
  if (second == 35 || second == 36 || second == 37) {
    // The quantifier is dropped where it makes no difference to the lookaround, for example with a
    // minimum of at least 1 when S(0, 30) is false. Otherwise a message follows unless source and
    // target share the same treatment.
    if (!T(6, 74) || (Token->RepeatMin >= 1 && !S(0, 30)) || second == 36) {
      SkipQuantifiers(Token);
      return;
    }
    if (!(S(3, second) && T(3, second)))
      Unsupported.Add(QuantifiedLookaroundText(SourceFlavor) + u"  " + QuantifiedLookaroundText(TargetFlavor));
  }
  if (IsQuantifier(Token, 22)) {
    AddTokenError(Token);
    SkipQuantifiers(Token);
    return;
  }
  if (second == 29 || second == 30 || second == 32 || second == 34 || second == 39) {
    const TRegexTreeToken* p = Token->PrevSignificant();
    if (!(T(3, second) && !(T(8, 30) && second == 32) && p && p->Aspect.Kind == 5 && T(5, p->Aspect.Index))) {
      SkipQuantifiers(Token);
      return;
    }
  }

  TRegexTreeToken* current = Token;
  const TRegexTreeToken* previous = nullptr;
  // Each pass handles one quantifier or suffix. Token is set only at the end, so the caller
  // continues after the whole chain.
  for (;;) {
    const int index = current->Aspect.Index;
    if (index == 13) {
      if (!T(3, 13))
        AddUnsupported(msg::kNoLazy);
      else if (T(1, 15) && Tree.HasAlternation())
        AddUnsupported(msg::kLazyWithLongest);
      else
        Output.AppendString(u"?");
    } else if (index == 14) {
      // With PossessiveAsAtomic nothing is written for the suffix, because the atomic group opened
      // earlier does its work.
      if (!PossessiveAsAtomic) {
        if (!T(3, 14))
          AddUnsupported(msg::kNoPossessive);
        else if (T(3, 19) && previous && previous->Aspect.Index >= 3 && previous->Aspect.Index <= 6)
          AddUnsupported(msg::kNoPossessiveInterval);
        else
          Output.AppendString(u"+");
      }
    } else if (index != 26 && index != 41) {
      // These three indexes only say that the quantifier is special. The way it was written is
      // found in the reason aspect.
      const int x = (index == 18 || index == 27 || index == 38) ? SecondaryIndex(current, 3) : index;
      const int32_t min = current->RepeatMin, max = current->RepeatMax;
      if (max < 0) {
        CheckVariableWidth(true);
      } else if (min != max) {
        CheckVariableWidth(false);
      } else if (min > 1 && LastWidth > 0) {
        // The item once more for each further repetition; a width beyond
        // 32 bits cannot be fixed.
        const int64_t more = int64_t(min - 1) * LastWidth;
        if (more > INT32_MAX) {
          if (!Nesting.empty()) Nesting.back()->Width = -2;
        } else {
          AddWidth(static_cast<int32_t>(more));
        }
      }
      if (min == 0) CheckOptionalGroup(current);
      if (x >= 0 && T(3, x))
        CopyToken(current);
      else if (!(min == 1 && max == 1))
        Generator.WriteQuantifier(min, max, 0);
    }

    // Greediness under a different ungreedy mode.
    if (SourceOptions().Ungreedy != TargetOptions().Ungreedy && index != 13 && index != 14) {
      TRegexTreeToken* next = current->NextSignificant();
      if (IsQuantifier(next, 13)) {
        current = next;
      } else if (!IsQuantifier(next, 14)) {
        if (T(3, 13))
          Output.AppendString(u"?");
        else
          AddUnsupported(msg::kNoLazy);
      }
    }

    TRegexTreeToken* j = NextQuantifier(current);
    if (j && !IsQuantifier(j, 13) && !IsQuantifier(j, 14)) {
      const int js = SecondaryIndex(j, 3);
      // The rest of the chain is consumed after an error, and clearing j ends the loop. The same
      // happens after a quantified lookaround, for which no groups were opened.
      if ((js >= 19 && js <= 21) || IsQuantifier(j, 22)) {
        AddTokenError(j);
        SkipQuantifiers(current);
        j = nullptr;
      } else if (SecondaryIndex(current, 3) >= 35 && SecondaryIndex(current, 3) <= 37) {
        SkipQuantifiers(current);
        j = nullptr;
      } else if (GroupStackedQuantifiers) {
        CloseGroup(nullptr);
      }
    }
    // Closes the atomic group behind a possessive suffix. If another quantifier follows under
    // GroupStackedQuantifiers, the call above has already closed a scope, and a second one here
    // would close too many.
    if (PossessiveAsAtomic && IsQuantifier(current, 14) && (!j || !GroupStackedQuantifiers)) CloseGroup(nullptr);
    if (!j) break;
    previous = current;
    current = j;
  }
  Token = current;
}

}  // namespace vtq
