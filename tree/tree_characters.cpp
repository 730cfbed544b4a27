// Explanations of literal text, characters and escapes, the NULL character,
// the dot, anchors and word boundaries, character classes with their ranges,
// nested classes and intersections, comments and the other syntax tokens.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "platform/format.h"
#include "text/case_conversion.h"
#include "text/number_text.h"
#include "text/unicode.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"
#include "tree/vantorique_tree.h"

namespace vtq {

namespace {

// Tokens that form a class of their own: ExplainCharClass calls itself for them, and the level for
// a negated class's own items ends at the first one.
constexpr TAspectSet4 kClassTokens{0, 130, 131, 132, 135, 141, 148, 149, 150};
constexpr TAspectSet4 kShorthands{8, 12, 22, 29, 30, 31, 32};
constexpr TAspectSet4 kPosixClasses{37, 40, 48, 55, 57, 65, 67, 69, 77, 109, 110, 113, 114};
// Either of these ends the item list of an intersection operand.
constexpr TAspectSet4 kIntersections{140, 141};
// These are the indices that fall through the switch in ExplainAnchor, so a new word boundary has
// to be added in both places. Here the set selects the message for an anchor inside a class.
constexpr TAspectSet5 kWordBoundaries{20, 23, 24, 25, 26, 27, 28, 29, 31, 32};

bool IsLineBreak(char16_t c) {
  // LF, VT, FF and CR are the range 0A to 0D, followed by next line and the line and paragraph
  // separators. The result only selects the icon of literal text.
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Hexadecimal digits, upper case, at least Digits of them.
std::u16string Hex(unsigned Value, int Digits) {
  std::u16string s;
  // The loop body runs at least once, so 0 yields a digit: Hex(0, 2) is "0" and is padded to "00".
  // Hex(65, 4) collects 1, then 4, giving "41" and after padding "0041".
  do {
    s.insert(s.begin(), u"0123456789ABCDEF"[Value % 16]);
    Value /= 16;
  } while (Value);
  while (static_cast<int>(s.size()) < Digits) s.insert(s.begin(), u'0');
  return s;
}

// Accepts null, since callers pass the result of NextNonWhitespace directly. A token with a range
// aspect but a literal type is an ordinary hyphen, not an operator.
bool IsRangeOperator(const TRegexTreeToken* T) {
  return T && (T->Aspect == faClassRange || T->Aspect == faReversedRange) && T->TokenType != rttLiteral &&
         T->TokenType != rttClassLiteral;
}

// The wording row of literal text by its context.
TLiteralWording LiteralWording(bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // Must be tested first: a list entry reads the same whether or not the class is negated, because
  // the class's own node states the exclusion.
  if (InClass && !SoleItem) return lwListEntry;
  if (ClassOperand) return Excluding ? lwOperandExcluded : lwOperand;
  if (Excluding) return lwSentenceExcluded;
  return InClass ? lwSentenceInClass : lwSentence;
}

}  // namespace

// Keeps the first occurrence of each character in the original order: "banana" becomes "ban".
void TVantoriqueTree::RemoveDuplicateChars(std::u16string& Text) {
  std::u16string out;
  for (char16_t c : Text)
    if (out.find(c) == std::u16string::npos) out += c;
  Text = out;
}

// --- Literal text ---

void TVantoriqueTree::ExplainLiteral(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  std::u16string text = T->Text;
  // A class tests membership, so repeats add nothing. This has to precede the length tests below:
  // [aa] shrinks to one "a" and then gets the wording for a single character.
  if (InClass) RemoveDuplicateChars(text);
  const bool several = text.size() > 1;
  std::u16string name = text.size() == 1 ? CharacterName(text[0]) : std::u16string();
  if (text == u"\r\n") name = msg::kCRLFPair;
  if (!name.empty()) {
    // The helper adds the node itself, so this branch must not call AddNode as well.
    AddCharacterSetNode(T, name, InClass, SoleItem, Excluding, ClassOperand);
  } else {
    TVantoriqueTreeNode* n = AddNode();
    n->SetToken(T);
    // Column 0 of the wording table is for several characters, column 1 for a single one.
    n->Text = Format(kLiteralWordings[LiteralWording(InClass, SoleItem, Excluding, ClassOperand)][several ? 0 : 1],
                     {text});
    // Case sensitivity is mentioned only if the text contains a cased letter; for "123" it would
    // mean nothing.
    if (Detailed && HasCasedChar(text, cmUnicode))
      n->Text += u" (" + CaseSensitivityText(ParseTree->CaseInsensitiveAt(T)) + u")";
  }
  // The icon is set through Current because the node may come from either branch. Only the first
  // character is tested, so a CRLF pair also gets the line break icon.
  const bool lineBreak = !text.empty() && IsLineBreak(text[0]);
  if (ClassOperand && SoleItem)
    Current->ImageIndex = 87;
  else if (InClass)
    Current->ImageIndex = lineBreak ? 91 : several ? 84 : 83;
  else
    Current->ImageIndex = lineBreak ? 90 : several ? 59 : 58;
}

// --- Characters ---

std::u16string DescribeCharCodeAs(TCharCodeForm Form, char16_t C) {
  const std::u16string ch(1, C);
  // Space to tilde, the ASCII characters that can be shown as a glyph. The code point form below
  // uses the Unicode category instead.
  const bool printable = C >= 32 && C <= 126;
  switch (Form) {
    case ccfNone: return {};
    case ccfControl: return FormatStored(msg::kCharControl, {std::u16string(1, char16_t(C + 64)), int(C)});
    case ccfControlHex: return FormatStored(msg::kCharControlHex, {Hex(C, 2), int(C)});
    case ccfCodePoint: {
      // Both comparisons depend on the order of the enumerators in TUnicodeGeneralCategory;
      // reordering them would change which characters appear as glyphs.
      const TUnicodeGeneralCategory cat = UnicodeCategoryTable()[C];
      const bool visible = cat <= ugcLo || (cat >= ugcNd && cat <= ugcSo);
      return visible ? FormatStored(msg::kCharCodePointPrintable, {Hex(C, 4), ch})
                     : FormatStored(msg::kCharCodePoint, {Hex(C, 4)});
    }
    case ccfPosition:
      return printable ? FormatStored(msg::kCharPositionPrintable, {Hex(C, 2), int(C), ch})
                       : FormatStored(msg::kCharPosition, {Hex(C, 2), int(C)});
    case ccfOctal:
      return printable ? FormatStored(msg::kCharOctalPrintable, {IntToOct(C, false, false), int(C), Hex(C, 2), ch})
                       : FormatStored(msg::kCharOctal, {IntToOct(C, false, false), int(C), Hex(C, 2)});
  }
  // Reached only if Form holds a value that none of the cases names.
  return {};
}

// Maps the token's aspect index to the form in which its code is written. Tokens of another kind
// and indices not listed yield an empty string, and ExplainCharacter would insert that into its
// sentence as it is.
std::u16string TVantoriqueTree::DescribeCharCode(const TRegexTreeToken* Token) {
  if (Token->Aspect.Kind != rakCharacters) return {};
  const int i = Token->Aspect.Index;
  TCharCodeForm form = ccfNone;
  if (i == 32 || i == 33)
    form = ccfControl;
  else if (i == 34 || i == 38 || i == 42)
    form = ccfControlHex;
  else if (i == 43 || (i >= 49 && i <= 58) || (i >= 61 && i <= 70))
    form = ccfCodePoint;
  else if (i == 35 || i == 39 || i == 47 || i == 48 || i == 59 || i == 60)
    form = ccfPosition;
  else if (i >= 71 && i <= 89)
    form = ccfOctal;
  return DescribeCharCodeAs(form, Token->Char);
}

void TVantoriqueTree::ExplainCharacter(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  const int index = T->Aspect.Index;
  // AddCharacterNode creates the node itself, so this must return before the AddNode call below.
  if (index >= 4 && index <= 13) {
    AddCharacterNode(T, InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  const bool soleOperand = ClassOperand && SoleItem;
  // The same sentence as case 30 further down, but with the line break icons and the narrower CRLF
  // note.
  if (index == 31) {
    n->ImageIndex = soleOperand ? 87 : InClass ? 91 : 90;
    n->Text = msg::kLineBreakEscape;
    if (Detailed) n->Text += std::u16string(u" ") + msg::kAnchorBreaksCRLF;
    return;
  }
  n->ImageIndex = soleOperand ? 87 : InClass ? 85 : 61;
  switch (index) {
    case 14:
    case 15:
      // The notice takes precedence over the start and end texts, so it has to be tested before
      // the character is compared with E.
      if (InClass && Has(T, faQuoteStart))
        n->Text = Format(msg::kQuoteInClassUnsupported, {FlavorNameAt(T)});
      else
        n->Text = T->Char == u'E' ? msg::kQuoteEnd : msg::kQuoteStart;
      n->ImageIndex = 62;
      return;
    case 30:
      n->Text = msg::kLineBreakEscape;
      if (Detailed) n->Text += std::u16string(u" ") + msg::kAnchorBreaksUnicode;
      return;
    case 73:
    case 76:
    case 82:
    case 85:
      // The 0177 limit is reported if either strict capability is present, otherwise 0377. The
      // range notice replaces the normal character text.
      n->Text = Format(
          !Has(T, faOctalZeroHighStrict) && !Has(T, faOctalHighStrict) ? msg::kOctalBeyond0377 : msg::kOctalBeyond0177,
          {FlavorNameAt(T)});
      n->ImageIndex = InClass ? 89 : 70;
      return;
    default:
      break;
  }
  const bool listEntry = InClass && !SoleItem;
  // A name is preferred; the numeric description is used only when CharacterName has none for this
  // character.
  const std::u16string name = CharacterName(T->Char);
  if (!name.empty()) {
    const char16_t* f = listEntry      ? msg::kNamedListEntry
                        : ClassOperand ? (Excluding ? msg::kNamedOperandExcluded : msg::kNamedOperand)
                                       : (Excluding ? msg::kNamedSentenceExcluded : msg::kNamedSentence);
    n->Text = Format(f, {name});
  } else {
    const char16_t* f = listEntry      ? msg::kCodeListEntry
                        : ClassOperand ? (Excluding ? msg::kCodeOperandExcluded : msg::kCodeOperand)
                                       : (Excluding ? msg::kCodeSentenceExcluded : msg::kCodeSentence);
    n->Text = Format(f, {DescribeCharCode(T)});
  }
  // Added for cased characters only, as for literals, but the mode is looked up for the token
  // itself.
  if (Detailed && IsCasedChar(T->Char, cmUnicode))
    n->Text += u" (" + CaseSensitivityText(ParseTree->CaseInsensitiveForToken(T)) + u")";
}

// --- NULL and dot ---

void TVantoriqueTree::ExplainNullChar(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  AddCharacterSetNode(T, CharacterName(0), InClass, SoleItem, Excluding, ClassOperand);
}

void TVantoriqueTree::ExplainDot(Token T) {
  if (T->IsError()) {
    AddErrorNode(T);
    return;
  }
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  if (T->Aspect == faLineBreakAfterParenIgnored) {
    // Always explained by its invalid-token message.
    n->Text = T->InvalidMessage(*ParseTree);
    n->ImageIndex = 77;
    return;
  }
  n->ImageIndex = 61;
  // Only the plain dot follows the dot-all mode. Another aspect that gets this far is described as
  // excluding line breaks even while that mode is on.
  if (T->Aspect == faDot && ParseTree->DotAllAt(T)) {
    n->Text = msg::kDotAll;
  } else {
    n->Text = msg::kDotNoLineBreak;
    if (Detailed) AppendDotLineBreaks(T);
  }
}

// --- Anchors ---

// Kept whole: one case per anchor of the explanation table.
void TVantoriqueTree::ExplainAnchor(Token T) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = 65;
  const int index = T->Aspect.Index;
  // Adds its text in detailed mode only and supplies the separating space, as the note texts have
  // none of their own.
  auto note = [&](const char16_t* text) {
    if (Detailed) Append(std::u16string(u" ") + text);
  };
  switch (index) {
    case 0:
      // Multi-line mode decides between the start of a line and the start of the string; line
      // break details make sense only for the former.
      if (ParseTree->MultiLineAt(T)) {
        n->Text = kAnchorTexts[arLineStart];
        note(msg::kAnchorLineStartNote);
        if (Detailed) AppendAnchorLineBreaks(T);
      } else {
        n->Text = kAnchorTexts[arStringStart];
      }
      return;
    case 4:
    case 6:
      n->Text = kAnchorTexts[arStringStart];
      return;
    case 1:
      if (ParseTree->MultiLineAt(T)) {
        n->Text = kAnchorTexts[arLineEnd];
        note(msg::kAnchorLineEndNote);
        if (Detailed) AppendAnchorLineBreaks(T);
      } else if (Has(T, faDollarBeforeFinalBreak)) {
        n->Text = kAnchorTexts[arStringEndOrBeforeBreak];
        if (Detailed) AppendAnchorLineBreaks(T);
      } else {
        n->Text = kAnchorTexts[arStringEnd];
      }
      return;
    case 10:
      n->Text = kAnchorTexts[arStringEndOrBeforeBreak];
      if (Detailed) AppendAnchorLineBreaks(T);
      return;
    case 11:
    case 12:
    case 13:
      n->Text = kAnchorTexts[arStringEnd];
      return;
    case 5:
    case 7:
    case 8:
      n->Text = kAnchorTexts[arAttemptStart];
      note(msg::kAnchorAttemptNote);
      return;
    case 9:
      n->Text = kAnchorTexts[arPreviousEnd];
      note(msg::kAnchorAttemptNote);
      return;
    default:
      break;
  }
  // Word boundaries.
  const bool notBoundary = index == 23 || index == 25;
  const bool wordStart = index == 26 || index == 28 || index == 31;
  const bool wordEnd = !notBoundary && !wordStart && index != 20 && index != 24;
  if (notBoundary) {
    n->Text = kAnchorTexts[arNotBoundary];
    note(msg::kNotBoundaryNote);
  } else if (wordStart) {
    n->Text = kAnchorTexts[arWordStart];
    note(msg::kWordStartNote);
  } else if (wordEnd) {
    n->Text = kAnchorTexts[arWordEnd];
    note(msg::kWordEndNote);
  } else {
    n->Text = kAnchorTexts[arBoundary];
    note(msg::kBoundaryNote);
  }
  // The notes with a %s were appended in detailed mode only, so without it there is nothing to
  // fill in.
  if (!Detailed) return;
  bool codePage = false, unicode = false;
  // Both flags start as false, which stands for ASCII. If both come back true, Unicode wins.
  RegexFlavorBoundaryWordChars(Regex().FlavorAt(T), index, codePage, unicode);
  const std::u16string chars = unicode ? msg::kWordCharsUnicode : codePage ? msg::kWordCharsCodePage
                                                                          : msg::kWordCharsAscii;
  // Formats the joined text, so the note with its %s must already have been appended.
  n->Text = Format(n->Text, {chars});
  if (Has(T, faSearchStartIsEdge)) {
    // Makes the next node a child of the anchor's node. EndChildren has to follow, or later nodes
    // would land on this level.
    AddAsChild = true;
    TVantoriqueTreeNode* c = AddNode();
    c->SetToken(T);
    c->ImageIndex = 65;
    if (notBoundary)
      c->Text = Format(msg::kNotBoundaryAtAttempt, {chars});
    else if (index == 27 || index == 29 || index == 32)
      c->Text = msg::kWordEndNotAtAttempt;
    else
      c->Text = Format(std::u16string(kAnchorTexts[arWordEnd]) + u" " + msg::kWordEndNote, {chars});
    EndChildren();
  }
}

// --- Character classes ---

// Kept whole: the class's opening node, its negated own level and its items share
// what the class start decided (single item, exclusion, operand), and the node
// levels opened here are closed here.
void TVantoriqueTree::ExplainCharClass(Token& T, bool InClass, bool IntersectionOperand) {
  const TRegexTreeToken* cls = T;
  Token negation = nullptr;
  Token first;
  bool excluded, nestedNegated, operand;
  if (IntersectionOperand) {
    first = cls->NextNonWhitespace();
    // Nothing stands between this && and the next one or the end. T still has to be advanced here,
    // or the caller's loop would see the same token again.
    if (!first || AspectIn(first->Aspect, kIntersections)) {
      TVantoriqueTreeNode* n = AddNode();
      n->SetToken(cls);
      n->ImageIndex = 89;
      n->Text = msg::kEmptyIntersection;
      // The empty operand makes the whole class unable to match, so the parent's ordinary class
      // icon becomes the one used here.
      if (n->Parent && n->Parent->ImageIndex == 82) n->Parent->ImageIndex = 89;
      T = first;
      return;
    }
    excluded = nestedNegated = false;
    operand = true;
  } else {
    if (cls->Aspect == faEmptyClass) {
      TVantoriqueTreeNode* n = AddNode();
      n->SetToken(cls);
      n->ImageIndex = 82;
      n->Text = cls->FindClassNegation() ? msg::kEmptyClassNegated : msg::kEmptyClass;
      return;
    }
    if (cls->Aspect == faEmptyClassError) {
      AddErrorNode(cls);
      return;
    }
    negation = cls->FindClassNegation();
    // The items start behind the negation token, or at the first child without one. Leading
    // whitespace is skipped so that the single-item test begins with a real item.
    first = negation ? negation->Next.get() : cls->FirstChild.get();
    if (first && first->TokenType == rttWhitespace) first = first->Next.get();
    // Subtraction already excludes, so a negation inside it cancels out: in [a-z-[^b]] both sides
    // are true and the inner class reads as positive.
    excluded = (negation != nullptr) != (cls->Aspect == faClassSubtraction);
    // With nested classes present, as in [^ab[cd]], the negation applies to a and b alone and gets
    // a level of its own below.
    nestedNegated = negation && Regex().ClassHasNestedClass(cls);
    operand = cls->Aspect == faClassSubtraction || cls->Aspect == faClassIntersectionOperator ||
              cls->Aspect == faClassIntersection;
  }

  // The items up to the end of the class, or up to the next && of an operand.
  auto atEnd = [&](Token t) { return !t || (IntersectionOperand && AspectIn(t->Aspect, kIntersections)); };
  bool single = false;
  bool opened = false;
  if (!IntersectionOperand && cls->IsError()) {
    // The error node takes the place of the class's opening node, and the items are still listed
    // beneath it.
    AddErrorNode(cls);
    AddAsChild = opened = true;
  } else {
    // A negated class that also rejects line breaks while dot-all is off. It needs the sentence
    // naming both exclusions, so the single-item shortcut is ruled out.
    const bool lineBreakExclusion = !InClass && !IntersectionOperand && negation &&
                                    Has(cls, faNegatedClassFollowsDotAll) && !ParseTree->DotAllAt(cls);
    // A class with one item or one range is explained by a single node: [a] and [a-z] qualify,
    // while [a-z0] does not because a token follows the range.
    if (!lineBreakExclusion && !nestedNegated && !atEnd(first)) {
      Token second = first->NextNonWhitespace();
      if (atEnd(second)) {
        single = true;
      } else if (IsRangeOperator(second)) {
        Token last = second->NextNonWhitespace();
        single = !atEnd(last) && atEnd(last->NextNonWhitespace());
      }
    }
    if (!single) {
      TVantoriqueTreeNode* n = AddNode();
      n->ImageIndex = 82;
      // If only the class's own items are negated, this node stays positive and the level added
      // below states the exclusion.
      const bool positive = !excluded || nestedNegated;
      if (lineBreakExclusion)
        n->Text = msg::kClassNoLineBreaks;
      else if (operand)
        n->Text = positive ? msg::kClassOperand : msg::kClassOperandExcluded;
      else if (InClass)
        n->Text = positive ? msg::kClassNested : msg::kClassNestedExcluded;
      else
        n->Text = positive ? msg::kClass : msg::kClassExcluded;
      if (lineBreakExclusion && Detailed) AppendDotLineBreaks(cls);
      // The && token does not cover its items, so the node's range runs from the first item to the
      // last.
      if (IntersectionOperand) {
        Token last = first;
        for (Token t = first; !atEnd(t); t = t->NextNonWhitespace()) last = t;
        n->SetRange(first->StartPos, last->EndPos, cls->HelpTopic(), cls);
      } else if (negation && !nestedNegated) {
        n->SetRange(cls->StartPos, cls->EndPos, negation->HelpTopic(), cls);
      } else {
        n->SetToken(cls);
      }
      AddAsChild = opened = true;
    }
  }

  // The class's own items before its first nested class, when only they are negated.
  bool ownLevel = false;
  if (nestedNegated) {
    // Looks for the first nested class or intersection, where the negated part ends.
    Token stop = first;
    while (stop && !(stop->Aspect.Kind == rakClasses &&
                     (AspectIn(stop->Aspect, kClassTokens) || AspectIn(stop->Aspect, kIntersections))))
      stop = stop->Next.get();
    TVantoriqueTreeNode* n = AddNode();
    n->ImageIndex = 82;
    n->Text = msg::kClassOwnItemsExcluded;
    // Without such a token the level ends before the closing bracket: with EndPos 9 and
    // CloseLength 1 it ends at 8.
    n->SetRange(negation->StartPos, stop ? stop->StartPos : cls->EndPos - cls->CloseLength, negation->HelpTopic(),
                negation);
    AddAsChild = ownLevel = true;
  }
  // Clears the flag after closing, so repeated calls end the level only once.
  auto closeOwnLevel = [&] {
    if (ownLevel) EndChildren();
    ownLevel = false;
  };

  // A lone item gets a full sentence in an outermost class or an operand. In a nested class it is
  // worded as a list entry, because it joins the outer list.
  const bool sole = single && (operand || !InClass);
  Token t = first;
  while (t) {
    if (t->Aspect == faClassIntersectionOperator) {
      closeOwnLevel();
      // Leaves t on the operator, so the outer call finds it through T and starts the next operand
      // there.
      if (IntersectionOperand) break;
      if (t->IsError()) {
        AddErrorNode(t);
        t = t->Next.get();
        continue;
      }
      // Each call explains one operand and moves op to the token that stopped it, so a&&b&&c is
      // handled in one pass. The loop ends at null, at another kind of token or at a faulty
      // operator.
      Token op = t;
      while (op && op->Aspect == faClassIntersectionOperator && !op->IsError()) ExplainCharClass(op, true, true);
      t = op;
      continue;
    }
    if (t->TokenType == rttWhitespace) {
      t = t->Next.get();
      continue;
    }
    // A faulty token with children is not caught here, so the class branch below can still explain
    // its contents.
    if (t->IsError() && !t->FirstChild) {
      AddErrorNode(t);
      t = t->Next.get();
      continue;
    }
    // A hyphen counts as a range only with a token on both sides. Three tokens are consumed
    // together, so t moves on behind the last one.
    if (Token hyphen = t->NextNonWhitespace(); IsRangeOperator(hyphen) && hyphen->NextNonWhitespace()) {
      Token last = hyphen->NextNonWhitespace();
      ExplainClassRange(t, hyphen, last, sole, excluded, operand);
      t = last->Next.get();
      continue;
    }
    if (t->TokenType == rttClassLiteral || t->TokenType == rttLiteral) {
      ExplainLiteral(t, true, sole, excluded, operand);
    } else {
      switch (t->Aspect.Kind) {
        case rakCodePoints: ExplainNullChar(t, true, sole, excluded, operand); break;
        case rakCharacters: ExplainCharacter(t, true, sole, excluded, operand); break;
        case rakUnicode: ExplainUnicode(t, true, sole, excluded, operand); break;
        case rakSpecial: ExplainSpecial(t); break;
        case rakClasses:
          if (AspectIn(t->Aspect, kClassTokens)) {
            // Must come before the nested class is explained, or it would be placed under the
            // excluded items.
            closeOwnLevel();
            Token nested = t;
            // If the nested class is the sole content, no list surrounds it, so it is explained as
            // an outermost class.
            ExplainCharClass(nested, !sole, false);
          } else if (t->Aspect == faClassFreeSpacingComment) {
            ExplainComment(t);
          } else {
            ExplainClassItem(t, true, sole, excluded, operand);
          }
          break;
        default: {
          // An anchor in a class.
          if (single) {
            TVantoriqueTreeNode* n = AddNode();
            n->SetToken(cls);
            n->ImageIndex = 82;
            n->Text = excluded ? msg::kEmptyClassNegated : msg::kEmptyClass;
            AddAsChild = true;
          }
          TVantoriqueTreeNode* n = AddNode();
          n->SetToken(t);
          n->ImageIndex = 88;
          n->Text = t->Aspect.Kind == rakAnchors && AspectIn(t->Aspect, kWordBoundaries) ? msg::kBoundaryInClass
                                                                                         : msg::kAnchorInClass;
          if (single) EndChildren();
          break;
        }
      }
    }
    t = t->Next.get();
  }
  closeOwnLevel();

  // The item's node stands for the whole class, so its range is widened to include the brackets
  // and any negation sign.
  if (single && Current) {
    if (!IntersectionOperand) {
      Current->StartPos = cls->StartPos;
      Current->EndPos = cls->EndPos;
    }
  } else if (opened) {
    // AddAsChild still being set means no item node was added, and Current is then the operand's
    // own node. Otherwise the operand is extended to the end of its last item.
    if (IntersectionOperand && !AddAsChild && Current->Parent) Current->Parent->EndPos = Current->EndPos;
    EndChildren();
  }
  // Hands the stopping point back to the caller's operand loop.
  if (IntersectionOperand) T = t;
}

void TVantoriqueTree::ExplainClassRange(Token First, Token Hyphen, Token Last, bool SoleItem, bool Excluding,
                                        bool ClassOperand) {
  if (Hyphen->IsError()) {
    // The error covers the range from its first to its last character, and both ends are still
    // explained beneath it.
    TVantoriqueTreeNode* n = AddErrorNode(Hyphen);
    n->StartPos = First->StartPos;
    n->EndPos = Last->EndPos;
    AddAsChild = true;
    ExplainRangeOperand(First);
    ExplainRangeOperand(Last);
    EndChildren();
    return;
  }
  TVantoriqueTreeNode* n = AddNode();
  n->SetRange(First->StartPos, Last->EndPos, Hyphen->HelpTopic(), Hyphen);
  n->ImageIndex = ClassOperand && SoleItem ? 87 : 86;
  TRangeWording row;
  // The order of LiteralWording again: an entry in a list ignores exclusion, since the class node
  // states it.
  if (!SoleItem)
    row = rwListEntry;
  else if (ClassOperand)
    row = Excluding ? rwOperandExcluded : rwOperand;
  else
    row = Excluding ? rwSentenceExcluded : rwSentence;
  auto literal = [](Token t) { return t->TokenType == rttClassLiteral || t->TokenType == rttLiteral; };
  // Two literal ends fit into one sentence, such as a to z. If either end is an escape or another
  // token, the general sentence is used and both ends become child nodes.
  if (literal(First) && literal(Last)) {
    n->Text = FormatStored(kRangeWordings[row][0], {First->Text, Last->Text});
    // One cased end is enough to make case matter. The mode is read at the first end and applied
    // to the whole range.
    if (Detailed && (HasCasedChar(First->Text, cmUnicode) || HasCasedChar(Last->Text, cmUnicode)))
      n->Text += u" (" + CaseSensitivityText(ParseTree->CaseInsensitiveAt(First)) + u")";
    return;
  }
  n->Text = kRangeWordings[row][1];
  AddAsChild = true;
  ExplainRangeOperand(First);
  ExplainRangeOperand(Last);
  EndChildren();
}

// Passes InClass as true and the other flags as false, so an end of a range is worded as a plain
// list entry whatever the range itself says.
void TVantoriqueTree::ExplainRangeOperand(Token T) {
  if (T->IsError()) {
    if (AspectIn(T->Aspect, kClassTokens)) {
      // ExplainCharClass takes its token by reference, so it gets a copy.
      Token t = T;
      ExplainCharClass(t, true, false);
    } else {
      AddErrorNode(T);
    }
  } else if (T->TokenType == rttClassLiteral || T->TokenType == rttLiteral) {
    ExplainLiteral(T, true, false, false, false);
  } else if (T->Aspect.Kind == rakCharacters) {
    ExplainCharacter(T, true, false, false, false);
  } else if (T->Aspect.Kind == rakClasses) {
    ExplainClassItem(T, true, false, false, false);
  } else {
    ExplainNullChar(T, true, false, false, false);
  }
}

void TVantoriqueTree::ExplainClassItem(Token T, bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  if (AspectIn(T->Aspect, kShorthands)) {
    ExplainShorthand(T, InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  if (AspectIn(T->Aspect, kPosixClasses)) {
    // The node and its icon are created here, before ExplainPosixClass is called; moving this
    // below the call would change the order in which it finds the tree.
    TVantoriqueTreeNode* n = AddNode();
    n->ImageIndex = ClassOperand && SoleItem ? 87 : 85;
    ExplainPosixClass(T, InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  if (T->Aspect == faClassBackspaceEscape) {
    // Inside a class this escape is the backspace character U+0008, not a word boundary.
    AddCharacterSetNode(T, std::u16string(1, u'\b'), InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  if (T->Aspect == faClassQuoteEnd) {
    AddCharacterNode(T, InClass, SoleItem, Excluding, ClassOperand);
    return;
  }
  // Starts at the last row, which serves as the fallback when no index matches, so that row has to
  // stay last in the table.
  const TClassItemRow* row = &kClassItemTexts[std::size(kClassItemTexts) - 1];
  for (const TClassItemRow& r : kClassItemTexts)
    if (r.Index == T->Aspect.Index) row = &r;
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = row->ImageIndex;
  n->Text = FormatStored(row->Text, {FlavorNameAt(T), T->Text});
}

// --- Comments and other syntax ---

void TVantoriqueTree::ExplainComment(Token T) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  n->ImageIndex = 78;
  n->Text = msg::kComment;
  // Drops leading tabs, spaces and number signs: "# note" becomes "note". If nothing else is in
  // the text, the result is npos and the heading stands alone.
  const size_t from = T->Text.find_first_not_of(u"\t #");
  if (from != std::u16string::npos) n->Text += u": " + T->Text.substr(from);
  // An unclosed comment is still shown as a comment, with the error as its child.
  if (T->TokenType == rttInvalid && T->Aspect == faCommentGroupUnclosed) {
    AddAsChild = true;
    AddErrorNode(T);
    EndChildren();
  }
}

void TVantoriqueTree::ExplainSpecial(Token T) {
  TVantoriqueTreeNode* n;
  // Cases that break share the SetToken call at the end. Those that return use helpers instead,
  // and n is never assigned on those paths.
  switch (T->Aspect.Index) {
    case 3:
      n = AddNode();
      n->Text = msg::kKeepText;
      n->ImageIndex = 62;
      break;
    case 4:
      n = AddNode();
      n->Text = msg::kCallout;
      n->ImageIndex = 62;
      break;
    case 5:
      AddCaseConversionNode(T);
      return;
    case 34:
      n = AddNode();
      n->Text = std::u16string(msg::kHexBraceOnly) + u"; " + msg::kHexBraceNeverMatches;
      n->ImageIndex = T->IsInCharClass() ? 89 : 70;
      break;
    default:
      ExplainComment(T);
      return;
  }
  n->SetToken(T);
}

}  // namespace vtq
