// The build entry, the walk over the parse tree, alternation and
// quantifiers, and the wordings several token families share.
#include "tree/vantorique_tree.h"

#include "flavors/flavor_capabilities.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "regex/regex_feature_sets.h"
#include "text/case_folding.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"

namespace vtq {

namespace {

// Conditional groups, whose children are explained like alternatives.
const TAspectSet6 kConditionals = TAspectSet6::Range(139, 149) + TAspectSet6::Range(151, 157);
// Class tokens and class operands, explained by the class walk.
constexpr TAspectSet4 kClassTokens{0, 130, 131, 132, 135, 141, 148, 149, 150};
// Anchors whose error message has two sentences.
constexpr TAspectSet5 kSplitErrorAnchors{6, 13, 28, 29};

// Accepts null, so callers can pass the parent of a top-level token, which is null, without a
// check of their own. Index 150 lies between the two ranges and is not treated as a conditional.
bool IsConditional(const TRegexTreeToken* T) { return T && AspectIn(T->Aspect, kConditionals); }

// Words one bound of a range, with -1 standing for no upper limit. An optional item with bounds 0
// and 1 gets the words for zero and one, while bounds 2 and 5 come out as plain digits.
std::u16string CountWord(int32_t Count) {
  switch (Count) {
    case 0: return msg::kCountZero;
    case 1: return msg::kCountOne;
    case -1: return msg::kCountUnlimited;
    default: return Format(u"%d", {Count});
  }
}

}  // namespace

bool TVantoriqueTree::Has(Token T, int Kind, int Index) const {
  return RegexFlavorHas(Regex().FlavorAt(T), Kind, Index);
}

std::u16string TVantoriqueTree::FlavorNameAt(Token T) const {
  std::u16string name;
  Regex().FlavorNameAt(T, name);
  return name;
}

// Writes to whatever node is Current, so it must run after the node has been added and before
// another node takes its place.
void TVantoriqueTree::Append(const std::u16string& Text) { Current->Text += Text; }

// --- Build ---

void TVantoriqueTree::Build(const TRegexTreeFlavored* ARegex, TRegexPurpose Purpose) {
  // The old nodes go first, so a null regex or one without a root leaves an empty tree instead of
  // the previous explanation.
  ClearNodes();
  if (!ARegex || !ARegex->Root) {
    EndBuild();
    return;
  }
  // Regex() casts this pointer, and Has and the wording routines go through Regex(), so it must be
  // set before the first token is explained.
  ParseTree = ARegex;
  try {
    const TRegexTreeFlavored& regex = *ARegex;
    if (regex.Current && regex.Current->TokenType == rttTooLong) {
      AddErrorNode(regex.Current);
    } else {
      // The alike list takes precedence: when both lists are filled, the same-flavor nodes are not
      // added.
      if (!AlikeFlavors.empty())
        AddAlikeNodes(msg::kAlikeText1, msg::kAlikeText2, msg::kAlikeDetailed);
      else if (!SameFlavor.empty())
        AddSameFlavorNodes(msg::kSameFlavorText1, msg::kSameFlavorText2);
      std::u16string name;
      // Null in place of a token asks for the flavor without tying it to a position. The call also
      // fills the name, which the zero-length notice needs at the end.
      const TRegexFlavor flavor = regex.FlavorNameAt(nullptr, name);
      const bool anchored = RegexFlavorHas(flavor, faMatchWholeSubject);
      if (Detailed && anchored) {
        TVantoriqueTreeNode* n = AddNode();
        n->ImageIndex = 65;
        n->Text = msg::kAnchoredAtStart;
        n->SetRange(0, 0, u"xml.html", nullptr);
      }
      ExplainSequence(regex.Root.get(), regex.TopAlternation);
      if (Detailed) {
        // The closing anchor node and the zero-length notice exclude each other. A flavor that
        // must match the whole subject gets the anchor node. Otherwise the notice needs a regex
        // free of errors that can match nothing, and a purpose other than replacing, because the
        // replacement tree adds its own notice.
        if (anchored) {
          TVantoriqueTreeNode* n = AddNodeAtEnd();
          n->ImageIndex = 65;
          n->Text = msg::kAnchoredAtEnd;
          n->HelpTopic = u"xml.html";
        } else if (Purpose != rpReplace && !regex.FirstError() && regex.CanMatchZeroLength()) {
          // The notice is a top-level node after everything else.
          while (Current && Current->Parent) Current = Current->Parent;
          // Current has just been moved up to a node without a parent, so clearing this flag makes
          // the notice its sibling instead of its child.
          AddAsChild = false;
          AddZeroLengthNotice(
              regex.Options && regex.Options->SkipZeroLength, RegexFlavorHas(flavor, faAllowEmptyAfterMatch),
              RegexFlavorHas(flavor, faAdvanceAfterEmpty), RegexFlavorHas(flavor, faNoEmptyAfterMatchAtEnd),
              RegexFlavorHas(flavor, faNoEmptyAtEndAfterEmpty), RegexFlavorHas(flavor, faCheckEmptyMatch), ParsedEnd(),
              name);
        }
      }
    }
  } catch (const EAbort&) {
    // The truncation after the node limit: keep what was built.
  } catch (...) {
    // The build is closed before the exception travels on, just as on the normal path. An EAbort
    // does not come here: it falls through to the EndBuild below with the partial tree kept.
    EndBuild();
    throw;
  }
  EndBuild();
}

// --- Walk ---

void TVantoriqueTree::ExplainSequence(Token First, bool Alternatives) {
  // An empty group has no first token and so produces no nodes, not even an alternative heading.
  if (!First) return;
  // The branches of a conditional need their own headings even when the caller did not ask for
  // alternatives, for instance when there is just one branch.
  if (IsConditional(First->Parent)) Alternatives = true;
  // The first alternative has no operator in front of it, so its node is opened here. Later ones
  // are opened when the loop reaches their operator.
  if (Alternatives) ExplainAlternative(First, true);
  // The quantifier, class and group routines take t by reference and may move it to the last token
  // they have dealt with. The loop then goes on from there, so those tokens are not explained
  // twice.
  for (Token t = First; t; t = t->Next.get()) {
    if (t->TokenType == rttWhitespace) continue;
    if (t->IsAlternationOperator()) {
      ExplainAlternative(t, false);
    } else if (t->TokenType == rttLiteral) {
      ExplainLiteral(t, false, false, false, false);
    } else if (t->Aspect.Kind == rakQuantifiers) {
      // Quantifiers are caught before the general error test, because a faulty quantifier and its
      // suffix have to be reported together on one node.
      ExplainQuantifier(t);
    } else if (t->IsError() && !t->FirstChild) {
      // Only errors without children end here. An error token that has children goes on to the
      // switch, so the routine for its kind can still explain its content.
      if (AspectIn(t->Aspect, kSplitErrorAnchors))
        AddSplitErrorNode(t, 1, 2);
      else
        AddErrorNode(t);
    } else {
      switch (t->Aspect.Kind) {
        case rakCodePoints: ExplainNullChar(t, false, false, false, false); break;
        case rakDotAlternation: ExplainDot(t); break;
        case rakCharacters: ExplainCharacter(t, false, false, false, false); break;
        case rakClasses:
          if (AspectIn(t->Aspect, kClassTokens))
            ExplainCharClass(t, false, false);
          else
            ExplainClassItem(t, false, false, false, false);
          break;
        case rakAnchors: ExplainAnchor(t); break;
        case rakGroups: ExplainGroupToken(t); break;
        case rakUnicode: ExplainUnicode(t, false, false, false, false); break;
        default: ExplainSpecial(t); break;
      }
    }
    // A routine that takes the token by reference may leave it null, and the loop step would then
    // dereference it.
    if (!t) break;
  }
  // Closes the last alternative. Each earlier one was closed by ExplainAlternative when the next
  // operator came up.
  if (Alternatives) EndChildren();
}

// Kept whole: the alternative's node and its notes follow the explanation table's
// rows in order, on one node.
void TVantoriqueTree::ExplainAlternative(Token T, bool IsFirst) {
  if (!IsFirst) {
    // Returns to the previous alternative's node and cuts its end back to the operator, since it
    // was opened with a provisional end at the close of the group or regex.
    EndChildren();
    if (Current) Current->EndPos = T->StartPos;
  }
  const TRegexTreeToken* parent = T->Parent;
  // The operator that begins the alternative, and whether it is empty.
  Token begins = nullptr;
  // An alternative is empty when nothing but comments or whitespace stands between its start and
  // the next operator or the end of the sequence.
  bool empty;
  if (IsFirst) {
    // The first token may be a comment, or the operator itself. In |a the first alternative is
    // empty and begins is set to that operator; in a|b it stays null.
    Token sig = T->IsCommentOrWhitespace() ? T->NextSignificant() : T;
    if (sig && sig->IsAlternationOperator()) begins = sig;
    empty = !sig || sig->IsAlternationOperator();
  } else {
    begins = T;
    Token next = T->NextSignificant();
    empty = !next || next->IsAlternationOperator();
  }
  TVantoriqueTreeNode* n = AddNode();
  // In a|b the first alternative opens as 0 to 3 and is cut to 0 to 1 when the operator is
  // reached; the second runs from 2 to 3. Inside a group the end leaves out the closing delimiter,
  // so in (a|b) the last alternative ends at 4, not 5.
  n->StartPos = IsFirst ? T->StartPos : T->EndPos;
  n->EndPos = parent ? parent->EndPos - parent->CloseLength : ParsedEnd();
  if (begins && begins->TokenType == rttInvalid && (IsFirst || empty)) {
    // The error text replaces the heading only on an empty alternative, as begins is set for the
    // first one just when it is empty. An invalid operator followed by content keeps an ordinary
    // heading.
    n->ImageIndex = 77;
    n->Text = begins->ErrorMessage(*ParseTree);
    n->HelpTopic = begins->HelpTopic();
    n->Token = begins;
  } else if (IsConditional(parent)) {
    n->ImageIndex = 75;
    n->HelpTopic = parent->HelpTopic();
    n->Token = parent;
    const int index = parent->Aspect.Index;
    // The index ranges split up the set that IsConditional accepts. What is left for the last two
    // rows is index 157, where a leading < or > in the text chooses the comparing wording.
    TConditionalBranchRow row;
    if (index >= 154 && index <= 156)
      row = cbRecursionIntoGroup;
    else if (index == 152 || index == 153)
      row = cbRecursionOfRegex;
    else if (index >= 139 && index <= 148)
      row = cbGroupMatched;
    else if (index == 149 || index == 151)
      row = cbLookaroundTest;
    else if (!parent->Text.empty() && (parent->Text[0] == u'<' || parent->Text[0] == u'>'))
      row = cbVersionCompared;
    else
      row = cbVersion;
    // Drops the operator character, so <10 gives 10. A text of one character or none gives an
    // empty version instead of a substr call past the end.
    const std::u16string version = parent->Text.size() > 1 ? parent->Text.substr(1) : std::u16string();
    n->Text = Format(kConditionalBranches[row][IsFirst ? 0 : 1], {version});
  } else {
    n->ImageIndex = 76;
    n->Text = IsFirst ? msg::kFirstAlternative : msg::kOtherAlternative;
    n->HelpTopic = IsFirst ? std::u16string(u"alternation.html") : T->HelpTopic();
    n->Token = T;
    if (Detailed) {
      // The operator that ends this alternative; for the first one the
      // search starts at its first token.
      Token after = IsFirst ? T : T->NextSignificant();
      while (after && !after->IsAlternationOperator()) after = after->NextSignificant();
      // The longest-match note wins, as the order of alternatives does not matter there. Otherwise
      // a further operator means the next alternative is tried; without one, failure is the
      // group's inside a parent token and the whole match's at the top level.
      const char16_t* note = Has(T, faLeftmostLongest) ? msg::kAlternativesLongest
                             : after                   ? msg::kAlternativeTryNext
                             : parent                  ? msg::kAlternativeGroupFails
                                                       : msg::kAlternativeMatchFails;
      Append(u" ");
      Append(note);
    }
  }
  // Whatever the walk explains next belongs under this heading, until the next operator or the end
  // of the sequence closes it.
  AddAsChild = true;
  if (empty && Detailed) {
    // An empty alternative has no text to mark, so its notice gets a zero-width range at the start
    // of the sequence or just behind the operator.
    const int32_t pos = IsFirst ? T->StartPos : T->EndPos;
    const TRegexTreeToken* token = IsFirst ? nullptr : T;
    const std::u16string altTopic = n->HelpTopic;
    if (n->Parent) {
      TVantoriqueTreeNode* notice = AddNode();
      notice->ImageIndex = 69;
      if (IsConditional(parent)) {
        notice->Text = msg::kEmptyBranchZeroLength;
      } else {
        notice->Text = msg::kEmptyAlternativeOptional;
        // Backtracking into the empty alternative is not mentioned for longest-match flavors,
        // where alternatives are not tried in order.
        if (!Has(T, faLeftmostLongest)) notice->Text += std::u16string(u" ") + msg::kEmptyAlternativeBacktrack;
      }
      notice->SetRange(pos, pos, altTopic, token);
    } else if (Has(T, faLeftmostLongest)) {
      TVantoriqueTreeNode* notice = AddNode();
      notice->ImageIndex = 69;
      notice->Text = msg::kEmptyAlternativeAllowed;
      notice->SetRange(pos, pos, u"alternation.html", token);
    } else if (!Helpful && !Has(T, faLineBreakAfterParenError)) {
      TVantoriqueTreeNode* notice = AddNode();
      notice->ImageIndex = 79;
      notice->ContextCode = 3;
      notice->Text = msg::kEmptyAlternativeTruncates;
      notice->SetRange(pos, pos, u"alternation.html", token);
    }
  }
}

// --- Quantifiers ---

// Kept whole: the quantifier's node, its remarks and its notes follow the rows of
// the explanation table in order, on one node.
void TVantoriqueTree::ExplainQuantifier(Token& T) {
  // T is the caller's loop variable and is moved forward below, so the quantifier itself is kept
  // separately.
  Token q = T;
  Token suffix = q->Quantifier();
  if (suffix && (suffix->Aspect == faLazy || suffix->Aspect == faPossessive)) {
    // a lazy or possessive suffix
  } else {
    // Anything else that Quantifier() returns, such as a second quantifier, is no suffix. It is
    // left to the walk, which explains it as a token of its own.
    suffix = nullptr;
  }
  if (q->IsError()) {
    TVantoriqueTreeNode* n = AddErrorNode(q);
    // One error covers both parts: the node is stretched over the suffix and the walk is moved
    // past it.
    if (suffix) {
      n->EndPos = suffix->EndPos;
      T = suffix;
    }
    return;
  }
  if (suffix && suffix->IsError()) {
    AddErrorNode(suffix)->StartPos = q->StartPos;
    T = suffix;
    return;
  }
  if (Token next = q->Next.get();
      next && next->TokenType == rttInvalid && next->Aspect == faCommentBeforeQuantifierSuffix) {
    TVantoriqueTreeNode* n = AddErrorNode(next);
    // The error token sits behind the quantifier, so the node is widened to start at the
    // quantifier and to take in the suffix if there is one. The walk then resumes after the last
    // of these tokens and does not report the error again.
    n->StartPos = q->StartPos;
    if (suffix) n->EndPos = suffix->EndPos;
    T = suffix ? suffix : next;
    return;
  }
  if (q->Aspect == faIntervalAfterQuantifierSeparate) {
    TVantoriqueTreeNode* n = AddNode();
    n->ImageIndex = 69;
    n->Text = msg::kInvalidQuantifierIgnored;
    n->SetToken(q);
    if (suffix) T = suffix;
    return;
  }

  // Null when nothing stands before the quantifier, which is why the uses below test it.
  Token repeated = q->PrevSignificant();
  AddAsChild = true;
  TVantoriqueTreeNode* n = AddNode();
  if (suffix)
    n->SetRange(q->StartPos, suffix->EndPos, suffix->HelpTopic(), q);
  else
    n->SetToken(q);
  // The quantifier's node is a child of the repeated item's node, which must grow to cover it. In
  // a+? the node for a goes from 0 to 1 up to 0 to 3, with the quantifier at 1 to 3 inside it.
  if (n->Parent) n->Parent->EndPos = n->EndPos;

  // With one of these three remarks the quantifier has no effect, so its counts and greediness are
  // not worded at all.
  const TRegexAspect remark = q->ReasonAspect;
  if (remark == faQuantifierAfterPosixBoundary || remark == faQuantifierIgnored || remark == faQuantifierAfterDefine) {
    n->ImageIndex = 69;
    n->Text = msg::kTokenIgnored;
  } else {
    n->ImageIndex = kRepetitionImageIndex;
    // Picks the second column of the count table when the quantifier repeats another quantifier,
    // as the second one in a{2}{3} does.
    const int further = repeated && repeated->Aspect.Kind == rakQuantifiers ? 1 : 0;
    const int32_t lo = q->RepeatMin, hi = q->RepeatMax;
    std::u16string note;
    // Once is also a case of equal bounds, so it must be tested before the exact count to get its
    // own wording and note.
    if (lo == 1 && hi == 1) {
      n->Text = kQuantifierCounts[qcOnce][further];
      note = kQuantifierOnceNote;
    } else if (lo == hi) {
      n->Text = Format(kQuantifierCounts[qcExactly][further], {lo});
      if (lo == 0) note = kQuantifierZeroNote;
    } else {
      n->Text = FormatStored(kQuantifierCounts[qcBetween][further], {CountWord(lo), CountWord(hi)});
    }
    n->Text += u", ";
    if (suffix && suffix->Aspect == faPossessive) {
      n->Text += msg::kPossessive;
      if (Detailed && !Has(q, faPossessiveCompactsStack) && repeated) {
        // A capturing group that is itself repeated is tested first; only other groups are
        // searched for a capturing group nested inside them.
        if (AspectIn(repeated->Aspect, kCapturingGroupIndexes))
          n->Text += std::u16string(u"; ") + msg::kPossessiveKeepsCapture;
        else if (AspectIn(repeated->Aspect, kGroupIndexes) && repeated->ContainsCapturingGroup())
          n->Text += std::u16string(u"; ") + msg::kPossessiveRestoresNested;
      }
    } else {
      const bool lazySuffix = suffix && suffix->TokenType == rttToken;
      // The ungreedy mode swaps the meaning of the suffix. With the mode off, a plain quantifier
      // is greedy and one with a suffix lazy; with it on, the plain one is lazy and the suffix
      // makes it greedy.
      const bool greedy = lazySuffix == Regex().UngreedyAt(q);
      if (!greedy)
        n->Text += msg::kLazy;
      else if (Has(q, faLeftmostLongest) && (Regex().HasAlternation() || Regex().HasMultipleQuantifiers()))
        n->Text += msg::kGreedyLongest;
      else
        n->Text += msg::kGreedy;
    }
    // Chosen together with the count, but added here so that it follows the finished sentence on
    // greediness.
    if (Detailed && !note.empty()) n->Text += u" " + note;
  }

  Token last = suffix ? suffix : q;
  if (Detailed && Helpful && repeated) {
    if (AspectIn(repeated->Aspect, RegexModeModifiers) && q->TokenType == rttToken) {
      n->Text += std::u16string(u" ") + msg::kRepeatedModeModifier;
    } else if (AspectIn(repeated->Aspect, kCapturingGroupIndexes) &&
               (repeated->GroupNumber >= 1 || !repeated->GroupName.empty()) && q->RepeatMax != 1) {
      const TRegexTreeToken* p = repeated->Parent;
      // No hint is needed when an enclosing capturing group holds nothing but this repetition. In
      // ((a)+) the outer group already keeps the whole text, while in (x(a)+) the x comes first
      // and the hint is given.
      const bool wholeContent = p && AspectIn(p->Aspect, kCapturingGroupIndexes) && !repeated->PrevSignificant() &&
                                !last->NextSignificant();
      if (!wholeContent) {
        AddAsChild = true;
        TVantoriqueTreeNode* h = AddNode();
        h->Text = msg::kRepeatedCaptureHint;
        h->ImageIndex = 79;
        h->ContextCode = 5;
        h->SetRange(q->StartPos, q->EndPos, u"captureall.html", q);
        if (Has(q, faNonCapturingGroup)) {
          h = AddNode();
          h->Text = msg::kRepeatedCaptureNonCapturingHint;
          h->ImageIndex = 79;
          h->ContextCode = 6;
          h->SetRange(q->EndPos, q->EndPos, u"captureall.html", q);
        }
        // Steps back from the hints to the quantifier's node, so that the EndChildren at the end
        // of the method leaves the right level.
        EndChildren();
      }
    }
  }
  if (Detailed && repeated && (repeated->Aspect == faQuoteEnd || repeated->Aspect == faQuoteStart) &&
      repeated->Char == u'E') {
    AddAsChild = true;
    TVantoriqueTreeNode* h = AddNode();
    // The aspect tells which marker stands before the quantifier and so whether the hint speaks of
    // the whole quoted text or of its last character.
    const bool whole = repeated->Aspect == faQuoteStart;
    h->Text = whole ? msg::kQuoteRepeatedWhole : msg::kQuoteRepeatedLast;
    h->ContextCode = whole ? 7 : 8;
    h->ImageIndex = 79;
    h->SetRange(q->StartPos, q->EndPos, u"repeat.html#qe", q);
    EndChildren();
  }
  // Without this the walk would meet the suffix next and explain it as a separate token.
  if (suffix) T = suffix;
  EndChildren();
}

// --- Shared wordings ---

TVantoriqueTree::TCaseSensitivity TVantoriqueTree::CaseSensitivityOf(uint8_t Mode) {
  if (IsUnicodeCaseMode(Mode)) return csvInsensitive;
  return Mode == cmAscii ? csvInsensitiveAscii : csvSensitive;
}

std::u16string TVantoriqueTree::CaseSensitivityText(uint8_t Mode) {
  switch (CaseSensitivityOf(Mode)) {
    case csvInsensitive: return msg::kCaseInsensitive;
    case csvInsensitiveAscii: return msg::kCaseInsensitiveAscii;
    case csvSensitive: break;
  }
  return msg::kCaseSensitive;
}

// An explicit line break mode decides the wording by itself. Only the default mode looks at the
// flavor's capabilities, and it prefers a ready-made phrase to a list when the set matches one.
void TVantoriqueTree::AppendAnchorLineBreaks(Token T) {
  std::u16string s = u" ";
  switch (Regex().MultiLineBreaksAt(T)) {
    case romlbLF: s += std::u16string(u"(") + msg::kLineFeed + u")"; break;
    case romlbCR: s += std::u16string(u"(") + msg::kCarriageReturn + u")"; break;
    case romlbCRLFonly: s += msg::kAnchorBreaksCRLFOnly; break;
    case romlbCRLF: s += msg::kAnchorBreaksCRLF; break;
    case romlbUnicode: s += msg::kAnchorBreaksUnicode; break;
    case romlbDefault: {
      const bool crlf = Has(T, faAnchorCRLF);
      int others = 0;
      for (const TRegexAspect other : {faAnchorCR, faAnchorVT, faAnchorFF, faAnchorNEL, faAnchorLSPS})
        others += Has(T, other) ? 1 : 0;
      // All five other breaks together with the pair make the Unicode phrase, and a lone carriage
      // return with the pair makes the CRLF phrase. A flavor without the pair that has CR and NEL
      // gets a list of line feed, carriage return and next line.
      if (crlf && others == 5) {
        s += msg::kAnchorBreaksUnicode;
      } else if (crlf && others == 1 && Has(T, faAnchorCR)) {
        s += msg::kAnchorBreaksCRLF;
      } else {
        if (crlf) {
          s += std::u16string(u"(") + msg::kCRLFPair;
        } else {
          s += std::u16string(u"(") + msg::kLineFeed;
          if (Has(T, faAnchorCR)) s += std::u16string(u", ") + msg::kCarriageReturn;
        }
        if (Has(T, faAnchorFF)) s += std::u16string(u", ") + msg::kFormFeed;
        if (Has(T, faAnchorVT)) s += std::u16string(u", ") + msg::kVerticalTab;
        if (Has(T, faAnchorNEL)) s += std::u16string(u", ") + msg::kNextLine;
        if (Has(T, faAnchorLSPS)) s += std::u16string(u", ") + msg::kLineSeparator + u", " + msg::kParagraphSeparator;
        s += u")";
      }
      break;
    }
  }
  Append(s);
}

// Collects the line breaks in a bit mask first, so explicit modes and flavor capabilities share
// one list. Mask 3 is line feed and carriage return, and 63 sets all six bits.
void TVantoriqueTree::AppendDotLineBreaks(Token T) {
  unsigned mask = 0;
  switch (Regex().MultiLineBreaksAt(T)) {
    case romlbLF: mask = 1; break;
    case romlbCR: mask = 2; break;
    case romlbCRLFonly:
    case romlbCRLF: mask = 3; break;
    case romlbUnicode: mask = 63; break;
    case romlbDefault:
      // The capability index is used directly as the bit number, so indexes 0 to 5 must stay in
      // the order in which the bits are tested below.
      for (int bit = 0; bit <= 5; ++bit)
        if (Has(T, 1, bit)) mask |= 1u << bit;
      break;
  }
  std::u16string list;
  auto add = [&](const char16_t* name) {
    if (!list.empty()) list += u", ";
    list += name;
  };
  if (mask & 1) add(msg::kLineFeed);
  if (mask & 2) add(msg::kCarriageReturn);
  if (mask & 4) add(msg::kFormFeed);
  if (mask & 8) add(msg::kVerticalTab);
  if (mask & 16) add(msg::kNextLine);
  // One bit stands for two characters, so six bits can list seven names.
  if (mask & 32) {
    add(msg::kLineSeparator);
    add(msg::kParagraphSeparator);
  }
  Append(u" (" + list + u")");
}

}  // namespace vtq
