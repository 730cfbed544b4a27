// Options of both sides, mode modifiers and the anchors some flavors imply
// around the whole regex.
#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/flavor_options.h"

namespace vtq {

namespace {

// Indexes 158 to 161 are the mode groups. ConvertModifiers lets 158 and 159 act on the global
// options, 160 on the innermost open group, and the remaining form on its own contents.
bool IsModeGroupAspect(TRegexAspect A) { return A.Kind == 6 && A.Index >= 158 && A.Index <= 161; }

}  // namespace

// Settles source options first, then target options, because the later steps compare the two. Each
// adjustment is made on GlobalTargetOptions and handed back through TargetOpts at the end. With
// TargetIsSource the incoming values of TargetOpts are ignored, but it is still overwritten.
void TRegexConverter::ConvertOptions(TRegexOptionsFlavored& TargetOpts, bool TargetIsSource) {
  GlobalSourceOptions.Assign(Tree.FlavoredOptions());
  SourceFlavor = FlavorForChoiceName(SourceFlavor, GlobalSourceOptions.FlavorChoice, SourceName);

  GlobalTargetOptions.Assign(TargetIsSource ? static_cast<const TRegexOptionsFlavored&>(GlobalSourceOptions)
                                            : TargetOpts);
  // Must be read before RestrictToFlavor, which can leave FreeSpacing off for the target.
  // ConvertLeadingModifiers and ConvertModifiers compare this saved wish with the restricted
  // option to decide whether an x letter has to be written.
  FreeSpacingWanted = GlobalTargetOptions.FreeSpacing;
  GlobalTargetOptions.RestrictToFlavor(TargetFlavor);
  TargetFlavor = FlavorForChoiceName(TargetFlavor, GlobalTargetOptions.FlavorChoice, TargetName);
  Generator.Flavor = TargetFlavor;

  // Explicit capture.
  if (!T(0, 18) && !T(0, 19)) {
    // With neither aspect the caller's choice does not count: the option is true exactly when the
    // regex has named groups.
    GlobalTargetOptions.ExplicitCapture = Tree.HasNamedGroups();
  } else if (GlobalTargetOptions.ExplicitCapture && T(0, 19) && !T(6, 32) && !T(6, 34) && !T(6, 37) &&
             Tree.HasNamedGroups()) {
    GlobalTargetOptions.ExplicitCapture = false;
  }

  // Skipping zero-length matches.
  if (GlobalSourceOptions.SkipZeroLength != GlobalTargetOptions.SkipZeroLength && CanMatchEmpty)
    AddSidePair(Differences, SkipZeroLengthText(SourceFlavor), SkipZeroLengthText(TargetFlavor));

  // Dot-all carried through the target's multi-line option: where the
  // target ties the two, multi-line off lets the dot match line breaks.
  DotAllViaMultiLine = false;
  // Requires a regex without line anchors, since changing MultiLine would change what those match.
  // Example: source DotAll on and target off gives target DotAll on and MultiLine off. The flag
  // then stops ConvertModifiers from writing a letter for the MultiLine difference, which would
  // undo this.
  if (T(0, 12) && !S(0, 12) && GlobalSourceOptions.DotAll != GlobalTargetOptions.DotAll && Tree.HasDot() &&
      !Tree.HasLineAnchors()) {
    GlobalTargetOptions.DotAll = GlobalSourceOptions.DotAll;
    GlobalTargetOptions.MultiLine = !GlobalSourceOptions.DotAll;
    DotAllViaMultiLine = true;
  }

  // Line breaks chosen to match the source's.
  LineBreaksMatched = false;
  // An explicit choice by the caller is kept; only the default is replaced.
  if (GlobalTargetOptions.MultiLineBreaks == romlbDefault) {
    // Two bit masks of the source's line break aspects: d holds 1/0 to 1/5 in bits 0 to 5, a holds
    // 5/15 to 5/19 shifted down to bits 0 to 4. For example, 5/15 and 5/17 alone give a = 1 + 4 =
    // 5.
    uint32_t d = 0, a = 0;
    for (int bit = 0; bit <= 5; ++bit)
      if (S(1, bit)) d |= 1u << bit;
    for (int bit = 15; bit <= 19; ++bit)
      if (S(5, bit)) a |= 1u << (bit - 15);
    TRegexOptionsMultiLineBreaks chosen = romlbDefault;
    // The masks must match exactly: d = 1 with a = 0 selects LF, all six and all five bits select
    // Unicode, and d = 3 with a = 1 and no 5/14 selects CRLF. Any other mix keeps the default, as
    // does a match whose target option is lacking.
    if (T(0, 13) && d == 1 && a == 0)
      chosen = romlbLF;
    else if (T(0, 17) && d == 0x3F && a == 0x1F)
      chosen = romlbUnicode;
    else if (T(0, 16) && d == 3 && (a & 1) && !S(5, 14) && (a & 0x1E) == 0)
      chosen = romlbCRLF;
    if (chosen != romlbDefault) {
      GlobalTargetOptions.MultiLineBreaks = chosen;
      LineBreaksMatched = true;
    }
  }

  // Group names used twice.
  DuplicateNamesByModifier = false;
  // The target option is preferred. Where only the modifier exists, NamedDuplicates stays false on
  // purpose: the difference makes ConvertLeadingModifiers start a group and ConvertModifiers write
  // J.
  if (!GlobalTargetOptions.NamedDuplicates && (T(0, 21) || T(6, 178)) && Tree.HasDuplicateNames()) {
    if (T(0, 21))
      GlobalTargetOptions.NamedDuplicates = true;
    else
      DuplicateNamesByModifier = true;
  }

  TargetOpts.Assign(GlobalTargetOptions);
}

// Walks the tree in source order from the token after From and returns the first 159 group that
// has letters, with FirstLetter set to the first of them. From itself is never returned, so a
// caller can pass the last result back in to find the next one. Both results are null when none is
// left.
TRegexTreeToken* TRegexConverter::FindLeadingModifiers(const TRegexTreeToken* From, TRegexTreeToken*& FirstLetter) {
  FirstLetter = nullptr;
  const TRegexTreeToken* t = From;
  while (t) {
    if (t->FirstChild && t->IsGroupContainer()) {
      t = t->FirstChild.get();
    } else if (t->Next) {
      t = t->Next.get();
    } else {
      // At the last sibling, climb to the nearest ancestor that has a following sibling. Running
      // out of ancestors ends the search.
      const TRegexTreeToken* p = t->Parent;
      while (p && !p->Next) p = p->Parent;
      t = p ? p->Next.get() : nullptr;
    }
    if (t && t->Aspect.Kind == 6 && t->Aspect.Index == 159 && t->FirstChild) {
      FirstLetter = t->FirstChild.get();
      return const_cast<TRegexTreeToken*>(t);
    }
  }
  return nullptr;
}

// Writes the modifiers needed ahead of the regex itself, either because a source group cannot stay
// where it is or because the target options could not take over a source option.
void TRegexConverter::ConvertLeadingModifiers() {
  TRegexTreeToken* root = Tree.Root.get();
  // The target lacks 159, so the first such group is converted here, at the front, and
  // ConvertModifiers folds in the letters of those after it.
  if (S(6, 159) && !T(6, 159) && root && !IsModeGroupAspect(root->Aspect)) {
    TRegexTreeToken* letter = nullptr;
    if (TRegexTreeToken* g = FindLeadingModifiers(root, letter)) {
      ConvertModifiers(g, letter);
      return;
    }
  }
  const TRegexTreeToken* first = Tree.FirstToken();
  // A regex that opens with a 158 group needs no extra one: ConvertModifiers compares the same
  // global options when it is given that group.
  if (!first || (first->Aspect.Kind == 6 && first->Aspect.Index == 158)) return;

  const TRegexOptionsFlavored& s = GlobalSourceOptions;
  const TRegexOptionsFlavored& t = GlobalTargetOptions;
  // Apart from the paired dot and line test, only options that are on in the source and off in the
  // target count. The call with two nulls acts as a 158 group without letters, so ConvertModifiers
  // works purely from the option differences.
  bool needed = DuplicateNamesByModifier;
  needed = needed || (T(6, 165) && s.CaseInsensitive && !t.CaseInsensitive);
  needed = needed || (T(6, 175) && FreeSpacingWanted && !t.FreeSpacing);
  needed = needed || ((T(6, 167) || T(6, 170)) && s.DotAll && !t.DotAll);
  needed = needed || (T(6, 169) && s.MultiLine && !t.MultiLine);
  needed = needed || ((T(6, 168) || T(6, 171) || T(6, 172) || T(6, 173) || T(6, 174)) &&
                      (s.DotAll != t.DotAll || s.MultiLine != t.MultiLine));
  needed = needed || (T(6, 177) && s.ExplicitCapture && !t.ExplicitCapture);
  needed = needed || (T(6, 179) && s.Ungreedy && !t.Ungreedy);
  if (needed) ConvertModifiers(nullptr, nullptr);
}

// Applies a letter list in order to Opts. The flags are only ever set, never cleared, so several
// lists can be read into the same variables; ExtendedX keeps the last value seen, 1 for on and 2
// for off.
void TRegexConverter::ReadModifierLetters(TRegexTreeToken* First, TRegexOptionsFlavored& Opts, bool& Reset,
                                          bool& LiteralRest, uint8_t& ExtendedX, bool& Basic, bool& Extended) {
  bool v = true;
  for (TRegexTreeToken* l = First; l; l = l->Next.get()) {
    if (l->IsError()) {
      AddTokenError(l);
      continue;
    }
    if (l->Aspect.Kind != 6) continue;
    switch (l->Aspect.Index) {
      // Negates every later letter of this list; nothing turns it back. The letters 165, 163, 169
      // give CaseInsensitive on and MultiLine off.
      case 163: v = false; break;
      case 165: Opts.CaseInsensitive = v; break;
      case 166: Opts.CaseInsensitive = !v; break;
      case 167: case 170: Opts.DotAll = v; break;
      // One letter sets both options to opposite values: DotAll on and MultiLine off, or the
      // reverse when negated.
      case 168: Opts.DotAll = v; Opts.MultiLine = !v; break;
      case 169: Opts.MultiLine = v; break;
      case 171: case 172: Opts.MultiLine = v; Opts.DotAll = !v; break;
      case 173: Opts.DotAll = !v; Opts.MultiLine = !v; break;
      case 174: Opts.DotAll = v; Opts.MultiLine = v; break;
      case 175: Opts.FreeSpacing = v; break;
      case 176: Opts.FreeSpacing = !v; break;
      case 177: Opts.ExplicitCapture = v; break;
      case 178: Opts.NamedDuplicates = v; break;
      case 179: Opts.Ungreedy = v; break;
      case 180: Opts.MultiLineBreaks = v ? romlbLF : romlbDefault; break;
      case 181: Basic = true; break;
      case 182: Extended = true; break;
      case 183: LiteralRest = true; break;
      case 184: ExtendedX = v ? 1 : 2; break;
      // Letters that follow apply on top of the defaults, so order matters. An earlier negation
      // stays in force.
      case 162: case 164: case 185:
        Opts.SetFlavorDefaults(SourceFlavor);
        Reset = true;
        break;
      default: break;
    }
  }
}

void TRegexConverter::ConvertModifierToken(TRegexTreeToken*& Token, TRegexTreeToken* FirstLetter) {
  if (!Token->FirstChild || !Token->IsGroupContainer()) {
    // A quantifier after a modifier without contents belongs to the item before the modifier. It
    // is written first so that it still follows that item: a(?i)* becomes a*(?i). Token ends on
    // the quantifier, as both have been handled.
    if (TRegexTreeToken* q = Token->Quantifier()) {
      if (Token->PrevSignificant() && !q->IsError()) {
        TRegexTreeToken* quantifier = q;
        ConvertQuantifier(quantifier);
        ConvertModifiers(Token, FirstLetter);
        Token = quantifier;
      } else {
        SkipQuantifiers(Token);
      }
      return;
    }
  }
  // A non-null result is the literal rest, which ConvertModifiers has already written, so Token
  // moves on to it.
  if (TRegexTreeToken* after = ConvertModifiers(Token, FirstLetter)) Token = after;
}

// Picks the options the group acts on, reads its letters into the source side, then writes letters
// for what differs on the target side. Target options are updated along with each letter written,
// so that they describe what is in force in the output. A null G stands for a leading group the
// source does not have. Returns the token of a literal rest, otherwise null.
TRegexTreeToken* TRegexConverter::ConvertModifiers(TRegexTreeToken* G, TRegexTreeToken* L) {
  const int aspect = G ? G->Aspect.Index : 158;
  if (G && G->IsError()) {
    AddTokenError(G);
    if (G->Aspect.Kind == 6 && G->IsGroupContainer()) PushNest(G, nullptr, nullptr, nullptr, 0);
    return nullptr;
  }

  // The option objects of the scope.
  TRegexOptionsFlavored* src = nullptr;
  // Stays null when the target has no such group form. Source options are still tracked then, but
  // no letters are written.
  TRegexOptionsFlavored* tgt = nullptr;
  const bool span = aspect != 158 && aspect != 159 && aspect != 160;
  if (aspect == 158 || aspect == 159) {
    src = &GlobalSourceOptions;
    if (T(6, 158)) tgt = &GlobalTargetOptions;
  } else if (aspect == 160) {
    if (Nesting.empty()) {
      src = &GlobalSourceOptions;
      if (T(6, 160)) tgt = &GlobalTargetOptions;
    } else {
      TNestDetails& e = *Nesting.back();
      // The enclosing group gets its own copy on the first modifier inside it, so the change ends
      // with that group. Later modifiers in the same group reuse the copy.
      if (!e.SourceOptions) e.SetSourceOptions(std::make_unique<TRegexOptionsFlavored>(SourceOptions()));
      src = e.SourceOptions.get();
      if (T(6, 160)) {
        if (!e.TargetOptions) e.SetTargetOptions(std::make_unique<TRegexOptionsFlavored>(TargetOptions()));
        tgt = e.TargetOptions.get();
      }
    }
  } else {
    // Both copies are taken before PushNest, while SourceOptions() and TargetOptions() still
    // answer for the surrounding scope. Ownership then moves to the new entry, which is why src
    // and tgt are fetched from it afterwards.
    auto s = std::make_unique<TRegexOptionsFlavored>(SourceOptions());
    std::unique_ptr<TRegexOptionsFlavored> t;
    if (T(6, 161)) {
      t = std::make_unique<TRegexOptionsFlavored>(TargetOptions());
      Output.AppendString(u"(?");
    } else if (T(6, 31)) {
      Output.AppendString(u"(?:");
    } else {
      // With no other group form available a capturing group is used. It has no source token, and
      // NumberedGroup is called before the parenthesis is written.
      NumberedGroup(nullptr);
      Output.AppendString(T(6, 1) ? u"\\(" : u"(");
    }
    PushNest(G, std::move(s), std::move(t), nullptr, 0);
    src = Nesting.back()->SourceOptions.get();
    tgt = Nesting.back()->TargetOptions.get();
  }

  // The letters, into the source options.
  bool reset = false, literalRest = false, basic = false, extended = false;
  uint8_t extendedX = 0;
  ReadModifierLetters(L, *src, reset, literalRest, extendedX, basic, extended);
  // A target without 159 gets the letters of all later such groups merged into this one. Each list
  // is read by its own call, so a negation in one does not reach into the next.
  if (S(6, 159) && !T(6, 159)) {
    const TRegexTreeToken* from = G;
    TRegexTreeToken* letter = nullptr;
    while (from) {
      TRegexTreeToken* next = FindLeadingModifiers(from, letter);
      if (!next) break;
      if (next != G) ReadModifierLetters(letter, *src, reset, literalRest, extendedX, basic, extended);
      from = next;
    }
  }

  // Literal rest of the regex.
  if (literalRest) {
    TRegexTreeToken* rest = G ? G->Next.get() : nullptr;
    if (T(6, 183)) {
      Output.AppendString(u"(?q");
      if (tgt && tgt->CaseInsensitive != src->CaseInsensitive) {
        tgt->CaseInsensitive = src->CaseInsensitive;
        Output.AppendString(src->CaseInsensitive ? u"i" : u"c");
      }
      Output.AppendString(u")");
      if (rest) CopyToken(rest);
    } else {
      // Everything written so far is dropped. The rest is then written as literal text, for which
      // case sensitivity is the one option carried over.
      Output.Clear();
      if (tgt && tgt->CaseInsensitive != src->CaseInsensitive) {
        if (src->CaseInsensitive)
          Output.AppendString(u"(?i)");
        else if (T(6, 166))
          Output.AppendString(u"(?c)");
        else if (T(6, 163))
          Output.AppendString(u"(?-i)");
        tgt->CaseInsensitive = src->CaseInsensitive;
      }
      if (rest) WriteLiteral(SourceRange(rest->StartPos, rest->EndPos), false, true);
    }
    return rest;
  }

  std::u16string on, off;
  if (tgt) {
    // The target is put on its defaults before the comparisons, so only departures from them get
    // letters, and ^ comes first in the group.
    if (reset && T(6, 185)) {
      tgt->SetFlavorDefaults(TargetFlavor);
      on += u'^';
    }
    if (tgt->CaseInsensitive != src->CaseInsensitive) {
      if (src->CaseInsensitive && T(6, 165)) {
        on += u'i';
        tgt->CaseInsensitive = true;
      } else if (!src->CaseInsensitive && T(6, 166)) {
        on += u'c';
        tgt->CaseInsensitive = false;
      } else if (!src->CaseInsensitive && T(6, 163) && T(6, 165)) {
        off += u'i';
        tgt->CaseInsensitive = false;
      }
    }
    // A leading group the source lacks needs no dot or line letters when the regex has no dot or
    // line anchor to be affected.
    const bool matters = G || Tree.HasDot() || Tree.HasLineAnchors();
    if (T(6, 172)) {
      const bool dotDiffers = tgt->DotAll != src->DotAll;
      const bool lineDiffers = tgt->MultiLine != src->MultiLine && !DotAllViaMultiLine;
      if (matters && (dotDiffers || lineDiffers)) {
        const bool d = src->DotAll, m = DotAllViaMultiLine ? tgt->MultiLine : src->MultiLine;
        // One letter states both options at once, so switching off needs no minus: w for both, s
        // for DotAll alone, n for MultiLine alone, p for neither. Where DotAll travels through
        // MultiLine, the target's own MultiLine is kept.
        on += d && m ? u'w' : d ? u's' : m ? u'n' : u'p';
        tgt->DotAll = d;
        tgt->MultiLine = m;
      }
    } else {
      if (tgt->DotAll != src->DotAll && (G || Tree.HasDot())) {
        // The dot option is written as s or m depending on the target; 0 means it has no letter
        // for it, and the option is left unchanged.
        const char16_t letter = T(6, 167) ? u's' : T(6, 170) ? u'm' : 0;
        if (letter) {
          if (src->DotAll) {
            on += letter;
            tgt->DotAll = true;
          } else if (T(6, 163)) {
            off += letter;
            tgt->DotAll = false;
          }
        }
      }
      if (tgt->MultiLine != src->MultiLine && !DotAllViaMultiLine && (G || Tree.HasLineAnchors()) && T(6, 169)) {
        if (src->MultiLine) {
          on += u'm';
          tgt->MultiLine = true;
        } else if (T(6, 163)) {
          off += u'm';
          tgt->MultiLine = false;
        }
      }
    }
    // Only a group with its own contents follows the source here. Elsewhere the caller's wish for
    // the target decides, whatever the source letters say.
    const bool freeWanted = span ? src->FreeSpacing : FreeSpacingWanted;
    if (tgt->FreeSpacing != freeWanted) {
      if (freeWanted && T(6, 175)) {
        on += u'x';
        tgt->FreeSpacing = true;
      } else if (!freeWanted && T(6, 176)) {
        on += u't';
        tgt->FreeSpacing = false;
      } else if (!freeWanted && T(6, 163) && T(6, 175)) {
        off += u'x';
        tgt->FreeSpacing = false;
      }
    }
    // Changes the option only when its letter can be written; switching off also needs the minus
    // of 163.
    auto onOff = [&](bool wanted, bool& current, int bit, char16_t letter) {
      if (current == wanted || !T(6, bit)) return;
      if (wanted) {
        on += letter;
        current = true;
      } else if (T(6, 163)) {
        off += letter;
        current = false;
      }
    };
    onOff(src->ExplicitCapture, tgt->ExplicitCapture, 177, u'n');
    onOff(src->NamedDuplicates || DuplicateNamesByModifier, tgt->NamedDuplicates, 178, u'J');
    onOff(src->Ungreedy, tgt->Ungreedy, 179, u'U');
    // The letter can express just LF and the default, so other source values write nothing. A line
    // break option already matched in ConvertOptions is left alone.
    if (!LineBreaksMatched && T(6, 180)) {
      if (src->MultiLineBreaks == romlbLF && tgt->MultiLineBreaks != romlbLF) {
        on += u'd';
        tgt->MultiLineBreaks = romlbLF;
      } else if (src->MultiLineBreaks == romlbDefault && tgt->MultiLineBreaks != romlbDefault && T(6, 163)) {
        off += u'd';
        tgt->MultiLineBreaks = romlbDefault;
      }
    }
    // No option object holds this setting, so it is passed on from the source letters instead of
    // being compared.
    if (extendedX && T(6, 184)) (extendedX == 1 ? on : off) += u'X';
    if (basic && T(6, 181))
      on += u'b';
    else if (extended && T(6, 182))
      on += u'e';
  }

  if (span) {
    // The opening is already in the output. With i on and s off this adds i-s: to complete (?i-s:,
    // while a target without options got a finished opening and needs no colon.
    Output.AppendString(on);
    if (!off.empty()) Output.AppendString(u"-" + off);
    if (tgt) Output.AppendString(u":");
  } else if (!on.empty() || !off.empty()) {
    Output.AppendString(u"(?" + on + (off.empty() ? u"" : u"-" + off) + u")");
  }

  if (basic) {
    // Done after the letters are written, so that they are chosen for the flavor in force before
    // the switch. The source flavor changes even when the target cannot follow.
    SourceFlavor = TclBREFlavorOf(SourceFlavor);
    if (T(6, 181)) TargetFlavor = TclBREFlavorOf(TargetFlavor);
  } else if (extended) {
    SourceFlavor = TclEREFlavorOf(SourceFlavor);
    if (T(6, 182)) TargetFlavor = TclEREFlavorOf(TargetFlavor);
  }
  Generator.Flavor = TargetFlavor;
  return nullptr;
}

// Adds the anchors a source implies and the target does not. Both anchors are checked before
// either is written, so the output never gets just one. It also resets the flags that
// WriteImplicitEnd reads, so it has to run first.
void TRegexConverter::WriteImplicitStart() {
  StartAnchored = EndAnchored = false;
  ImplicitAnchors = false;
  if (!S(0, 38) || T(0, 38)) return;
  if (Generator.CanWriteAnchorStart() && Generator.CanWriteAnchorRealEnd()) {
    ImplicitAnchors = true;
    Generator.WriteAnchorStart();
    // Without the group the anchors would bind to the outer alternatives only: a|b must become
    // start, (?:a|b), end.
    if (Tree.TopAlternation) Generator.WriteNonCapturingGroup();
  } else {
    AddSidePair(Unsupported, msg::kImpliesAnchors, msg::kNoWayToAnchor);
  }
}

// Closes what WriteImplicitStart opened, the group before the anchor. The opposite case, a target
// that implies anchors, is reported here unless both StartAnchored and EndAnchored have been set
// by then.
void TRegexConverter::WriteImplicitEnd() {
  if (T(0, 38) && !S(0, 38) && !(StartAnchored && EndAnchored)) {
    AddSidePair(Unsupported, msg::kMatchesPart, msg::kImpliesAnchors);
  } else if (ImplicitAnchors) {
    if (Tree.TopAlternation) Generator.WriteGroupClose();
    Generator.WriteAnchorRealEnd();
  }
}

}  // namespace vtq
