/*
 * Explains a replacement text as a list of nodes that say what each token inserts, converts or
 * ignores. Build walks the flat token chain and passes each token to ExplainToken, which chooses
 * wording and image by the token's aspect and hands literal text to ExplainLiteralText. Whether a
 * quote is open is kept in Build and passed along by reference, because it changes the meaning of
 * later tokens. After the tokens, detailed mode may add a notice on zero-length matches, which
 * also depends on the regex.
 */
#include "tree/vantorique_tree_replace.h"

#include "flavors/flavor_capabilities.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"
#include "tree/vantorique_tree.h"

namespace vtq {

// Sorts replacement escapes by index into code point, position and octal forms; other indexes keep
// ccfNone. ExplainToken uses the result when a character has no name.
std::u16string TVantoriqueTreeReplace::DescribeCharCode(const TRegexTreeToken* Token) {
  if (Token->Aspect.Kind != rakReplacement) return {};
  const int i = Token->Aspect.Index;
  TCharCodeForm form = ccfNone;
  if (i == 71 || i == 74 || i == 78 || (i >= 80 && i <= 83) || i == 110 || i == 113 || i == 114 ||
      (i >= 116 && i <= 119))
    form = ccfCodePoint;
  else if (i == 69 || i == 70 || i == 79 || i == 108 || i == 109 || i == 115)
    form = ccfPosition;
  else if (i >= 88 && i <= 103)
    form = ccfOctal;
  return DescribeCharCodeAs(form, Token->Char);
}

// The qualified call reaches the base method; without the qualifier the method would call itself
// without end.
TVantoriqueTreeNode* TVantoriqueTreeReplace::AddNodeAtEnd() { return TVantoriqueTreeBase::AddNodeAtEnd(); }

// Changes the current node and adds none, so the caller must have added the node first, as
// ExplainToken does.
void TVantoriqueTreeReplace::SetInsertCharacterText(const std::u16string& Name) {
  Current->Text = Format(msg::kInsertCharacter, {Name});
  Current->ImageIndex = 61;
}

// Either argument may be null: without a replacement the tree stays empty, and without a regex
// just the zero-length notice is left out.
void TVantoriqueTreeReplace::Build(const TRegexTreeFlavored* Regex, const TRegexTreeReplaceFlavored* Replacement) {
  ClearNodes();
  ParseTree = Replacement;
  try {
    if (Replacement && Replacement->Root) {
      if (Replacement->Current && Replacement->Current->TokenType == rttTooLong) {
        AddErrorNode(Replacement->Current);
      } else {
        if (!AlikeFlavors.empty())
          AddAlikeNodes(msg::kReplaceAlikeText1, msg::kAlikeText2, msg::kReplaceAlikeDetailed);
        else if (!SameFlavor.empty())
          AddSameFlavorNodes(msg::kReplaceSameFlavorText1, msg::kReplaceSameFlavorText2);
        // Lives outside the loop because a quote opened by one token stays open until a later
        // token closes it.
        bool inQuote = false;
        for (const TRegexTreeToken* t = Replacement->Root.get(); t; t = t->Next.get()) ExplainToken(t, inQuote);
        // The notice needs a regex that parsed without error, as it is about the matches that will
        // be replaced and not about the replacement text.
        if (Detailed && Regex && Regex->Root && Regex->CanMatchZeroLength() && !Regex->FirstError()) {
          const int replace = Replacement->ReplaceFlavor;
          const TRegexFlavor flavor = Regex->FlavorAt(nullptr);
          // The notice stands at the top level after everything else.
          while (Current && Current->Parent) Current = Current->Parent;
          AddAsChild = false;
          // Here a zero-length match is an error for the replacement, so the finding becomes the
          // parent node and the error its child, in place of the usual notice.
          if (ReplaceFlavorHas(replace, faReplaceNoZeroLength)) {
            TVantoriqueTreeNode* n = AddNodeAtEnd();
            n->ImageIndex = 79;
            n->ContextCode = 9;
            n->HelpTopic = u"zerolength.html";
            n->Text = msg::kZeroLengthFound;
            AddAsChild = true;
            n = AddNodeAtEnd();
            n->ImageIndex = 79;
            n->ContextCode = 16;
            n->HelpTopic = u"zerolength.html";
            n->Text = Format(msg::kReplaceZeroLengthError, {Replacement->FlavorName});
            EndChildren();
          } else if (!RegexFlavorHas(flavor, faMatchWholeSubject)) {
            // The rules come from two sides: advancing after an empty match and checking for one
            // are the regex flavor's, while those on empty matches after a match or at the end are
            // the replacement flavor's.
            AddZeroLengthNotice(Replacement->Options && Replacement->Options->SkipZeroLength,
                                ReplaceFlavorHas(replace, faReplaceAllowEmptyAfterMatch),
                                RegexFlavorHas(flavor, faAdvanceAfterEmpty),
                                ReplaceFlavorHas(replace, faReplaceNoEmptyAfterMatchAtEnd),
                                ReplaceFlavorHas(replace, faReplaceNoEmptyAtEndAfterEmpty),
                                RegexFlavorHas(flavor, faCheckEmptyMatch), ParsedEnd(), Replacement->FlavorName);
          }
        }
      }
    }
  } catch (const EAbort&) {
    // The truncation after the node limit: keep what was built.
  } catch (...) {
    EndBuild();
    throw;
  }
  EndBuild();
}

void TVantoriqueTreeReplace::ExplainLiteralText(const TRegexTreeToken* T) {
  TVantoriqueTreeNode* n = AddNode();
  const std::u16string& text = T->Text;
  // Size counts UTF-16 units, so a character beyond the basic plane has size 2 and is worded as a
  // string. Single characters use their name if they have one.
  if (text.size() == 1) {
    const std::u16string name = CharacterName(text[0]);
    n->Text = name.empty() ? Format(msg::kInsertLiteralCharacter, {text}) : Format(msg::kInsertCharacter, {name});
    n->ImageIndex = 58;
  } else {
    // The pair is two units long but is described as one line break, not as a string with
    // unprintable characters.
    n->Text = text == u"\r\n" ? Format(msg::kInsertCharacter, {msg::kCRLFPair})
                              : Format(msg::kInsertLiteralString, {text});
    n->ImageIndex = 59;
  }
  n->SetToken(T);
}

// Kept whole: one case per replacement token of the explanation table.
void TVantoriqueTreeReplace::ExplainToken(const TRegexTreeToken* T, bool& InQuote) {
  // The early cases return before AddNode below because their helpers add a node themselves;
  // moving them after it would leave an extra, empty node.
  if (T->IsError()) {
    AddErrorNode(T);
    return;
  }
  if (T->TokenType == rttLiteral) {
    ExplainLiteralText(T);
    return;
  }
  const TRegexAspect a = T->Aspect;
  // Aspects of other kinds get -1, so their index cannot be mistaken for one of the replacement
  // numbers tested below.
  const int index = a.Kind == rakReplacement ? a.Index : -1;
  if (AspectIn(a, kReplaceInvalidReferenceAsText)) {
    ExplainLiteralText(T);
    if (Detailed) Current->Text += std::u16string(u" ") + msg::kInvalidReferenceAsText;
    return;
  }
  // Index 120 is shared by quoting and case conversion. Q always opens a quote, but E closes one
  // only while InQuote is set: in \Qa\E it goes on to the quote end below, in \Ua\E it gets a case
  // conversion node.
  if (index == 120 && T->Char != u'Q' && !(T->Char == u'E' && InQuote)) {
    AddCaseConversionNode(T);
    return;
  }
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(T);
  auto note = [&](const char16_t* text) { n->Text += std::u16string(u" ") + text; };
  if (AspectIn(a, kReplaceGroupReference)) {
    n->ImageIndex = 67;
    // The name is preferred when the reference has one; the number serves for the rest.
    n->Text = !T->GroupName.empty() ? Format(msg::kInsertNamedGroup, {T->GroupName})
                                    : Format(msg::kInsertNumberedGroup, {T->GroupNumber});
    switch (index) {
      case 33: note(msg::kConvertedUpper); break;
      case 34: note(msg::kConvertedLower); break;
      case 35: note(msg::kConvertedFirstUpper); break;
      case 36: note(msg::kConvertedFirstLetterUpper); break;
      case 37: note(msg::kConvertedWordsUpper); break;
      default: break;
    }
    return;
  }
  if (AspectIn(a, kReplaceCharacterEscape)) {
    // A character without a name falls back to the description of its code.
    std::u16string name = CharacterName(T->Char);
    if (name.empty()) name = DescribeCharCode(T);
    n->Text = Format(msg::kInsertEscapedCharacter, {name});
    n->ImageIndex = 61;
    return;
  }
  if (index == 121) {
    n->ImageIndex = 62;
    n->Text = T->Char == u'L'   ? msg::kBackrefsToLower
              : T->Char == u'U' ? msg::kBackrefsToUpper
                                : msg::kBackrefsStopConversion;
    return;
  }
  if (AspectIn(a, kReplaceLiteralEscape)) {
    n->ImageIndex = 60;
    n->Text = Format(msg::kInsertLiteralCharacter, {std::u16string(1, T->Char)});
    return;
  }
  if (AspectIn(a, kReplaceWholeMatch)) {
    n->Text = msg::kInsertWholeMatch;
    n->ImageIndex = 67;
    return;
  }
  if (AspectIn(a, kReplaceNullCharacter)) {
    SetInsertCharacterText(CharacterName(0));
    return;
  }
  // The first row whose set holds the aspect wins, so rows that overlap would depend on their
  // order in the table.
  for (const TReplaceCharacterRow& row : kReplaceInsertCharacters)
    if (AspectIn(a, row.Indexes)) {
      SetInsertCharacterText(row.Name);
      return;
    }
  switch (index) {
    case 9: case 11:
      n->Text = msg::kIgnoredBackslash;
      n->ImageIndex = 69;
      return;
    case 13: case 15:
      n->Text = msg::kIgnoredDollar;
      n->ImageIndex = 69;
      return;
    case 46:
      n->Text = msg::kIgnoredInterpolation;
      n->ImageIndex = 69;
      if (Detailed) note(msg::kInterpolationNote);
      return;
    case 48: case 50:
      n->Text = msg::kInsertHighestCapturing;
      n->ImageIndex = 67;
      return;
    case 49: case 51:
      n->Text = msg::kInsertHighestGroup;
      n->ImageIndex = 67;
      if (Detailed) note(msg::kHighestGroupNote);
      return;
    case 52:
      n->ImageIndex = 69;
      n->Text = !T->GroupName.empty() ? Format(msg::kIgnoredUndefinedName, {T->GroupName})
                                      : Format(msg::kIgnoredUndefinedNumber, {T->GroupNumber});
      return;
    case 55: case 56:
      n->Text = msg::kInsertLeftContext;
      n->ImageIndex = 67;
      return;
    case 57: case 58:
      n->Text = msg::kInsertRightContext;
      n->ImageIndex = 67;
      return;
    case 59: case 60:
      n->Text = msg::kInsertSubject;
      n->ImageIndex = 67;
      return;
    default:
      break;
  }
  // Whatever no case above has taken is worded as a quote marker, and any character but Q clears
  // InQuote. A new kind of token therefore needs its own case before this point.
  n->ImageIndex = 62;
  if (T->Char == u'Q') {
    n->Text = msg::kQuoteStart;
    InQuote = true;
  } else {
    n->Text = msg::kQuoteEnd;
    InQuote = false;
  }
}

}  // namespace vtq
