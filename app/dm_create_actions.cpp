// TDMCreate: the insert actions of the Create panel. Each lets the regex (or
// replacement) writer write one token in the current flavor's syntax at the
// insertion context, as one undo step; its update handler enables it only
// where the flavor can write the token there. The actions that open a
// dialog live beside it: the character maps and the class dialog in
// dm_create_char_dialogs.cpp, the other insert dialogs in dm_create_dialogs.cpp.
#include <QAction>
#include <algorithm>
#include <QMenu>

#include "app/create_help_contexts.h"
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/shell/dm_platform.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/format.h"

namespace vtq {

namespace {

// Which sub-menu of the regex menu an action goes into.
enum TInsertMenu : uint8_t { imMain, imNonPrintable, imUnicode, imShorthand, imAnchors, imLookaround, imModes, imReplace };

constexpr char kMenuProperty[] = "insertMenu";

}  // namespace

QAction* TDMCreate::FindAction(const char* Name) const {
  for (QAction* action : actions_)
    if (action->objectName() == QLatin1String(Name)) return action;
  return nullptr;
}

bool TDMCreate::PromptText(TMessenger& Box, std::u16string& Text) {
  Box.Edit.SetText(Text);
  if (Box.Execute() != mrOk) return false;
  Text = Box.Edit.GetText();
  return true;
}

void TDMCreate::UpdateActions() {
  if (regex_parse_) SetupGenerator(ContextToken);
  for (const std::function<void()>& update : updates_) update();
}

// Literal text: outside a class escaped as the flavor needs; inside one as
// class members, with the characters that cannot stand where the text goes
// placed where they can (a "]" first, "^", "\" and "-" last).
void TDMCreate::InsertLiteral() {
  std::u16string text;
  if (!PromptText(vanto_.Platform().MsgCreateInsertLiteral, text) || text.empty()) return;
  if (!InsertInClass) {
    generator_->WriteLiteral(text);
    return InsertRegexToken(kInsText);
  }
  bool close_first = false, caret = false, backslash = false, hyphen = false;
  generator_->AddCharClassChars(text, close_first, caret, backslash, hyphen, 0);
  if (!close_first && !caret && !backslash && !hyphen) return InsertRegexToken(kInsText);
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  const TRegexTreeToken* holder = ContextToken ? ContextToken->Parent : nullptr;
  if (!editor || !holder) return;
  const TRegexTreeToken* negation = ContextToken->FindClassNegation();
  const int32_t s = negation ? negation->EndPos : holder->StartPos + holder->OpenLength;
  const int32_t e = holder->EndPos - holder->CloseLength;
  const std::u16string members = GeneratorText();
  // Each goes in before the previous one, so the class ends with the text,
  // then "^", "\" and "-".
  std::u16string tail = members;
  if (caret) tail += u'^';
  if (backslash) tail += u'\\';
  if (hyphen) tail += u'-';
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, kInsText);
  CaretTo(regex_box_, e);
  editor->InsertString(tail);
  if (close_first) {
    CaretTo(regex_box_, s);
    editor->InsertString(u"]");
  }
  FinishEdit(regex_box_);
}

// A mode switched on or off: in the modifier group at the context when there
// is one (its earlier letter for the mode removed), else in a new group or
// span.
void TDMCreate::InsertModeModifier(std::initializer_list<int> Letters, char16_t Letter, bool On) {
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  if (!editor || !generator_) return;
  const TRegexFlavor flavor = generator_->Flavor;
  auto is_group = [](const TRegexTreeToken* T) {
    return T && T->Aspect.Kind == 6 && T->Aspect.Index >= 158 && T->Aspect.Index <= 161;
  };
  auto is_item = [](const TRegexTreeToken* T) {
    return T && T->Aspect.Kind == 6 && T->Aspect.Index >= 162 && T->Aspect.Index <= 185;
  };
  const TRegexTreeToken* g = nullptr;
  if (is_group(ContextToken))
    g = ContextToken;
  else if (is_item(ContextToken) && is_group(ContextToken->Parent))
    g = ContextToken->Parent;
  else if (!RegexFlavorHas(flavor, faModeModifierAnywhere) && !RegexFlavorHas(flavor, faModeSpan) && regex_parse_ &&
           is_group(regex_parse_->FirstToken()))
    g = regex_parse_->FirstToken();
  const std::u16string letter(1, Letter);
  if (g) {
    // Offsets of the old text: each deletion is counted in shift.
    struct TEdit {
      int32_t From, To;
      std::u16string Insert;
    };
    std::vector<TEdit> edits;
    int32_t p = g->StartPos + g->OpenLength;
    bool minus = false;
    for (const TRegexTreeToken* item = g->FirstChild.get(); is_item(item); item = item->Next.get()) {
      if (std::find(Letters.begin(), Letters.end(), item->Aspect.Index) != Letters.end()) {
        edits.push_back({item->StartPos, item->EndPos, {}});
      } else if (item->Aspect.Index == faModeLetterOff.Index) {
        if (On) edits.push_back({item->StartPos, item->StartPos, letter});
        minus = true;
        p = item->EndPos;
      } else {
        p = item->EndPos;
      }
    }
    if (minus != On) edits.push_back({p, p, letter});
    else if (!minus && !On) edits.push_back({p, p, u"-" + letter});
    // The caret goes after the text inserted at p.
    int32_t caret = p;
    for (const TEdit& edit : edits) {
      if (edit.From < p) caret -= edit.To - edit.From;
      if (edit.From <= p) caret += static_cast<int32_t>(edit.Insert.size() * sizeof(char16_t));
    }
    // From the end of the text backwards, a deletion before an insertion at
    // its start, so that no edit moves the offsets of one still to come.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& A, const TEdit& B) {
      return A.From != B.From ? A.From > B.From : A.To > B.To;
    });
    BeginTokenUndo<TUndoEditRegexToken>(regex_box_, kInsModeModifier);
    for (auto it = edits.begin(); it != edits.end(); ++it) {
      if (it->From < it->To) {
        regex_box_->SelectOffsets(it->From, it->To, false);
        editor->DeleteSelection();
      }
      CaretTo(regex_box_, it->From);
      if (!it->Insert.empty()) editor->InsertString(it->Insert);
    }
    return FinishEditSelecting(regex_box_, caret, caret);
  }
  std::u16string group = (On ? u"(?" : u"(?-") + letter;
  if (RegexFlavorHas(flavor, faModeSpan) && regex_box_->GetSelectionFrom() != regex_box_->GetSelectionTo())
    return WrapRegexText(kInsModeModifier, group + u":");
  group += u")";
  if (RegexFlavorHas(flavor, faModeModifierAnywhere)) return InsertRegexText(kInsModeModifier, group);
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, kInsModeModifier);
  CaretTo(regex_box_, 0);
  editor->InsertString(group);
  CaretTo(regex_box_, 0);
  FinishEdit(regex_box_);
}

// Every action, in menu order; the update handlers follow the same order.
// Kept whole: it is the table of the two insert menus, one entry per action
// with its handler and enabled rule beside it, and the order of the entries
// is the order of the menus (the `menu` variable switches the sub-menu as the
// table runs). Split up, the order of the menus would be spread over
// several functions that each need the shared `add` helpers.
void TDMCreate::CreateActions() {
  TInsertMenu menu = imMain;
  // Adds an action; without Execute it waits for its dialog and stays disabled.
  auto add = [this, &menu](const char* Name, const char16_t* Caption, bool Replace, int Help,
                           std::function<void()> Execute, std::function<bool()> Enabled) {
    auto* action = new QAction(ToQString(Caption), this);
    action->setObjectName(QLatin1String(Name));
    action->setProperty("category", Replace ? QStringLiteral("Replace") : QStringLiteral("Insert"));
    action->setProperty("helpContext", Help);
    action->setProperty(kMenuProperty, int(Replace ? imReplace : menu));
    actions_.push_back(action);
    if (!Execute) {
      action->setEnabled(false);
      return;
    }
    connect(action, &QAction::triggered, this, [this, Replace, Execute = std::move(Execute)] {
      if (!regex_parse_ || !regex_box_) return;
      if (!Replace) {
        SetupGenerator(ContextToken);
      } else if (!replace_generator_) {
        return;
      }
      Execute();
    });
    updates_.push_back([this, action, Replace, Enabled = std::move(Enabled)] {
      const bool writer = Replace ? replace_generator_ != nullptr : generator_ != nullptr;
      action->setEnabled(writer && (!Enabled || Enabled()));
    });
  };
  auto g = [this] { return generator_; };
  auto r = [this] { return replace_generator_; };
  // A token that the writer writes as it is, at InsertPos.
  auto plain = [this, add](const char* Name, const char16_t* Caption, int Help, const char16_t* Description,
                           std::function<void()> Write, std::function<bool()> Enabled) {
    add(Name, Caption, false, Help,
        [this, Description, Write = std::move(Write)] {
          Write();
          InsertRegexToken(Description);
        },
        std::move(Enabled));
  };
  auto wrap = [this, add](const char* Name, const char16_t* Description, int Help, std::function<void()> Write,
                          std::function<bool()> Enabled) {
    add(Name, Description, false, Help,
        [this, Description, Write = std::move(Write)] {
          Write();
          WrapRegexTokens(Description);
        },
        std::move(Enabled));
  };
  auto character = [this, add](const char* Name, const char16_t* Description, int Help, char16_t Ch) {
    add(Name, Description, false, Help, [this, Description, Ch] { InsertRegexChar(Description, Ch); }, nullptr);
  };
  auto posix = [g, this](const char16_t* Name, bool Negated) {
    g()->WritePosixClass(55, Name, Negated, InsertInClass, false, true, true);
  };

  // --- Characters ---
  add("ActionInsertLiteral", kInsText, false, hcNone, [this] { InsertLiteral(); }, nullptr);
  menu = imNonPrintable;
  character("ActionInsertTab", kInsTab, hcCharacters, 9);
  character("ActionInsertCR", kInsCR, hcCharacters, 13);
  character("ActionInsertLF", kInsLF, hcCharacters, 10);
  add("ActionInsertCRLF", kInsCRLF, false, hcCharacters,
      [this] {
        generator_->WriteChar(13, false);
        generator_->WriteChar(10, false);
        InsertRegexToken(kInsCRLF);
      },
      [this] { return !InsertInClass; });
  plain("ActionInsertLineBreakAny", kInsLineBreakAny, hcCharacters, kInsLineBreakAny,
        [g] { g()->WriteLineBreakAny(); }, [this, g] { return !InsertInClass && g()->CanWriteLineBreakAny(); });
  character("ActionInsertBell", kInsBell, hcNone, 7);
  character("ActionInsertBackspace", kInsBackspace, hcNone, 8);
  character("ActionInsertESC", kInsESC, hcNone, 27);
  character("ActionInsertFF", kInsFF, hcNone, 12);
  character("ActionInsertVT", kInsVT, hcNone, 11);
  menu = imMain;
  plain("ActionInsertAnyChar", kInsAnyChar, hcCharacters, kInsAnyChar, [g] { g()->WriteAnyChar(false); }, nullptr);
  plain("ActionInsertNonLF", kInsNonLF, hcCharacters, kInsNonLF, [g] { g()->WriteNonLF(false); }, nullptr);
  add("ActionInsertASCII", kInsASCII, false, hcCharacters, [this] { InsertFromCharMap(false, false); }, nullptr);

  // --- Unicode ---
  menu = imUnicode;
  add("ActionInsertUnicode", kInsUnicode, false, hcUnicode, [this] { InsertFromCharMap(true, false); }, nullptr);
  add("ActionInsertUnicodeCategory", kInsUnicodeCategory, false, hcUnicode, [this] { InsertUnicodeCategory(); },
      [g] { return g()->CanWriteUnicodeCategories(0); });
  add("ActionInsertUnicodeScript", kInsUnicodeScript, false, hcUnicode, [this] { InsertUnicodeScript(); },
      [g] { return g()->CanWriteUnicodeScript(); });
  add("ActionInsertUnicodeBlock", kInsUnicodeBlock, false, hcUnicode, [this] { InsertUnicodeBlock(); },
      [g] { return g()->CanWriteUnicodeBlock(); });
  plain("ActionInsertUnicodeGrapheme", kInsUnicodeGrapheme, hcUnicode, kInsUnicodeGrapheme,
        [this, g] { g()->WriteUnicodeGrapheme(ContextToken && ContextToken->IsInLookbehind(), true); },
        [this, g] { return g()->CanWriteUnicodeGrapheme(InsertInLookbehind); });

  // --- Shorthand classes ---
  menu = imShorthand;
  struct TShorthand {
    const char* Name;
    const char16_t* Description;
    bool Negated;
    int Kind;  // 0 word, 1 digit, 2 whitespace
  };
  for (const TShorthand& s : {TShorthand{"ActionInsertWord", kInsWord, false, 0},
                              TShorthand{"ActionInsertNonWord", kInsNonWord, true, 0},
                              TShorthand{"ActionInsertDigit", kInsDigit, false, 1},
                              TShorthand{"ActionInsertNonDigit", kInsNonDigit, true, 1},
                              TShorthand{"ActionInsertWhitespace", kInsWhitespace, false, 2},
                              TShorthand{"ActionInsertNonWhitespace", kInsNonWhitespace, true, 2}}) {
    auto can_shorthand = [this, g, s] {
      switch (s.Kind) {
        case 0: return g()->CanWriteWordClass(s.Negated, InsertInClass);
        case 1: return g()->CanWriteDigitClass(s.Negated, InsertInClass);
        default: return g()->CanWriteWhitespaceClass(s.Negated, InsertInClass);
      }
    };
    plain(s.Name, s.Description, hcShorthand, s.Description,
          [this, g, s, can_shorthand, posix] {
            const bool n = s.Negated;
            if (can_shorthand()) {
              if (s.Kind == 0) g()->WriteWordClass(n);
              else if (s.Kind == 1) g()->WriteDigitClass(n);
              else g()->WriteWhitespaceClass(n);
            } else if (s.Kind == 0 && !n) {
              posix(g()->CanWritePosixWord(false, InsertInClass, false) ? u"word" : u"w", false);
            } else if (s.Kind == 0) {
              posix(g()->CanWritePosixShorthand(true, InsertInClass, false) ? u"w" : u"word", true);
            } else if (s.Kind == 1) {
              posix(g()->CanWritePosixShorthand(n, InsertInClass, false) ? u"d" : u"digit", n);
            } else {
              posix(g()->CanWritePosixShorthand(n, InsertInClass, false) ? u"s" : u"space", n);
            }
          },
          [this, g, s, can_shorthand] {
            const bool n = s.Negated;
            return can_shorthand() || g()->CanWritePosixShorthand(n, InsertInClass, false) ||
                   (s.Kind == 0 ? g()->CanWritePosixWord(n, InsertInClass, false)
                                : g()->CanWritePosixClassName(n, InsertInClass, false));
          });
  }
  for (bool n : {false, true}) {
    plain(n ? "ActionInsertNonHexDigit" : "ActionInsertHexDigit", n ? kInsNonHexDigit : kInsHexDigit, hcShorthand,
          n ? kInsNonHexDigit : kInsHexDigit,
          [this, g, n, posix] {
            if (g()->CanWriteHexDigitClass(n, InsertInClass))
              g()->WriteHShorthand(n);
            else if (g()->CanWritePosixClassName(n, InsertInClass, false))
              posix(u"xdigit", n);
            else
              g()->WriteCharSet(CharSetHex(), n, n ? 4 : 3, false, n ? false : InsertInClass);
          },
          [this, g, n] {
            return !n || !InsertInClass || g()->CanWriteHexDigitClass(true, InsertInClass) ||
                   g()->CanWritePosixClassName(true, InsertInClass, false);
          });
  }
  for (bool n : {false, true}) {
    plain(n ? "ActionInsertNonHorizontal" : "ActionInsertHorizontal", n ? kInsNonHorizontal : kInsHorizontal,
          hcShorthand, n ? kInsNonHorizontal : kInsHorizontal,
          [this, g, n, posix] {
            if (g()->CanWriteHorizontalClass(n, InsertInClass))
              g()->WriteHShorthand(n);
            else
              posix(u"blank", n);
          },
          [this, g, n] {
            return g()->CanWriteHorizontalClass(n, InsertInClass) ||
                   (g()->CanWritePosixClassName(n, InsertInClass, false) &&
                    !RegexFlavorHas(g()->Flavor, faPosixBlankIsSpace));
          });
  }
  for (bool n : {false, true})
    plain(n ? "ActionInsertNonVertical" : "ActionInsertVertical", n ? kInsNonVertical : kInsVertical, hcShorthand,
          n ? kInsNonVertical : kInsVertical, [g, n] { g()->WriteVerticalClass(n); },
          [this, g, n] { return g()->CanWriteVerticalClass(n, InsertInClass); });
  for (bool n : {false, true})
    plain(n ? "ActionInsertNonXMLInitial" : "ActionInsertXMLInitial", n ? kInsNonXMLInitial : kInsXMLInitial,
          hcShorthand, n ? kInsNonXMLInitial : kInsXMLInitial, [g, n] { g()->WriteXMLInitialClass(n); },
          [this, g, n] { return g()->CanWriteXMLClass(n, InsertInClass); });
  for (bool n : {false, true})
    plain(n ? "ActionInsertNonXMLConsecutive" : "ActionInsertXMLConsecutive",
          n ? kInsNonXMLConsecutive : kInsXMLConsecutive, hcShorthand, n ? kInsNonXMLConsecutive : kInsXMLConsecutive,
          [g, n] { g()->WriteXMLNameClass(n); }, [this, g, n] { return g()->CanWriteXMLClass(n, InsertInClass); });
  menu = imMain;
  add("ActionInsertCharClass", kInsCharClass, false, hcCharClass, [this] { InsertCharClass(); }, nullptr);
  add("ActionInsertPOSIX", kInsPOSIX, false, hcPosix, [this] { InsertPosixClass(); },
      [this, g] { return g()->CanWritePosixClassName(false, InsertInClass, false); });

  // --- Anchors ---
  menu = imAnchors;
  plain("ActionInsertAnchorStart", kInsAnchorStart, hcAnchors, kInsAnchorStart, [g] { g()->WriteAnchorStart(); },
        [g] { return g()->CanWriteAnchorStart(); });
  plain("ActionInsertAnchorRealEnd", kCapInsertAnchorRealEnd, hcAnchors, kInsAnchorEnd,
        [g] { g()->WriteAnchorRealEnd(); }, [g] { return g()->CanWriteAnchorRealEnd(); });
  plain("ActionInsertAnchorEnd", kInsAnchorEnd, hcAnchors, kInsAnchorEnd, [g] { g()->WriteAnchorEnd(); },
        [g] { return g()->CanWriteAnchorEnd(); });
  plain("ActionInsertCaret", kInsCaret, hcAnchors, kInsCaret, [g] { g()->WriteCaret(); },
        [g] { return g()->CanWriteCaret(); });
  plain("ActionInsertDollar", kInsDollar, hcAnchors, kInsDollar, [g] { g()->WriteDollar(); },
        [g] { return g()->CanWriteDollar(); });
  plain("ActionInsertWordBoundary", kInsWordBoundary, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordBoundary(); },
        [g] { return g()->CanWriteWordBoundary(); });
  plain("ActionInsertNonWordBoundary", kInsNonWordBoundary, hcAnchors, kInsNonWordBoundary,
        [g] { g()->WriteNonWordBoundary(); }, [g] { return g()->CanWriteNonWordBoundary(); });
  plain("ActionInsertWordStart", kCapInsertWordStart, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordStart(); },
        [g] { return g()->CanWriteWordStart(); });
  plain("ActionInsertWordEnd", kCapInsertWordEnd, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordEnd(); },
        [g] { return g()->CanWriteWordEnd(); });
  plain("ActionInsertAttemptStart", kInsAttemptStart, hcAnchors, kInsAttemptStart, [g] { g()->WriteAttemptStart(); },
        [g] { return g()->CanWriteAttemptStart(); });
  plain("ActionInsertContinue", kInsContinue, hcAnchors, kInsContinue, [g] { g()->WriteContinue(); },
        [g] { return g()->CanWriteContinue(); });

  // --- Alternation, quantifier, groups ---
  menu = imMain;
  plain("ActionInsertAlternation", kInsAlternation, hcQuantifier, kInsAlternation, [g] { g()->WriteAlternation(); },
        [this, g] { return g()->CanWriteAlternation(!ContextToken || !ContextToken->Parent); });
  add("ActionInsertQuantifier", kInsQuantifier, false, hcQuantifier, [this] { InsertQuantifier(); }, nullptr);
  wrap("ActionInsertNumberedGroup", kInsNumberedGroup, hcGroups, [g] { g()->WriteNumberedGroup(); },
       [g] { return g()->CanWriteNumberedGroup(); });
  add("ActionInsertNamedGroup", kInsNamedGroup, false, hcGroups,
      [this] {
        std::u16string name;
        if (!PromptText(vanto_.Platform().MsgCreateInsertNamed, name) || name.empty()) return;
        SetupGenerator(ContextToken);
        generator_->WriteNamedGroup(name);
        WrapRegexTokens(kInsNamedGroup);
      },
      [g] { return g()->CanWriteNamedGroup(); });
  wrap("ActionInsertNonCapturingGroup", kInsNonCapturingGroup, hcNonCapturing,
       [g] { g()->WriteNonCapturingGroup(); }, [g] { return g()->CanWriteNonCapturingGroup(); });
  wrap("ActionInsertAtomicGroup", kInsAtomicGroup, hcNonCapturing, [g] { g()->WriteAtomicGroup(); },
       [g] { return g()->CanWriteAtomicGroup(); });
  menu = imLookaround;
  wrap("ActionInsertPositiveLookahead", kInsPositiveLookahead, hcLookaround, [g] { g()->WriteLookahead(false); },
       [g] { return g()->CanWriteLookahead(); });
  wrap("ActionInsertNegativeLookahead", kInsNegativeLookahead, hcLookaround, [g] { g()->WriteLookahead(true); },
       [g] { return g()->CanWriteLookahead(); });
  wrap("ActionInsertPositiveLookbehind", kInsPositiveLookbehind, hcLookaround, [g] { g()->WriteLookbehind(false); },
       [g] { return g()->CanWriteLookbehind(); });
  add("ActionInsertNegativeLookbehind", kCapInsertNegativeLookbehind, false, hcLookaround,
      [this] {
        generator_->WriteLookbehind(true);
        WrapRegexTokens(kInsNegativeLookbehind);
      },
      [g] { return g()->CanWriteLookbehind(); });
  plain("ActionInsertKeep", kInsKeep, hcLookaround, kInsKeep, [g] { g()->WriteKeep(); },
        [g] { return g()->CanWriteKeep(); });
  menu = imMain;
  add("ActionInsertBackreference", kInsBackreference, false, hcBackreference, [this] { InsertBackreference(); },
      [this] { return CanInsertBackreference(false); });
  add("ActionInsertRecurse", kInsRecurse, false, hcRecursion, [this] { InsertRecursion(); },
      [g] { return g()->CanWriteRecursion(); });
  add("ActionInsertCall", kInsCall, false, hcRecursion, [this] { InsertCall(); }, [this] { return CanInsertCall(); });
  add("ActionInsertComment", kInsComment, false, hcComment,
      [this] {
        std::u16string text;
        if (!PromptText(vanto_.Platform().MsgCreateInsertComment, text)) return;
        SetupGenerator(ContextToken);
        generator_->WriteComment(text);
        InsertRegexToken(kInsComment);
      },
      [g] { return g()->CanWriteComment(); });

  // --- Mode modifiers ---
  menu = imModes;
  struct TMode {
    const char* Name;
    char16_t Letter;
    bool On;
  };
  for (const TMode& m : {TMode{"ActionInsertModeI", u'i', true}, TMode{"ActionInsertModeM", u'm', true},
                         TMode{"ActionInsertModeS", u's', true}, TMode{"ActionInsertModeX", u'x', true},
                         TMode{"ActionInsertModeOffI", u'i', false}, TMode{"ActionInsertModeOffM", u'm', false},
                         TMode{"ActionInsertModeOffS", u's', false}, TMode{"ActionInsertModeOffX", u'x', false}}) {
    const std::u16string caption = Format(m.On ? kCapInsertModeOn : kCapInsertModeOff, {std::u16string(1, m.Letter)});
    add(m.Name, caption.c_str(), false, hcModes,
        [this, m] {
          const TRegexFlavor flavor = generator_->Flavor;
          switch (m.Letter) {
            case u'i':
              if (!m.On && RegexFlavorHas(flavor, faModeLetterTclC))
                return InsertModeModifier({faModeLetterI.Index, faModeLetterTclC.Index}, u'c', true);
              return InsertModeModifier({faModeLetterI.Index, faModeLetterTclC.Index}, u'i', m.On);
            case u'm':
              return InsertModeModifier({faModeLetterM.Index}, u'm', m.On);
            case u's':
              return InsertModeModifier({faModeLetterS.Index, faModeLetterMDotAll.Index},
                                        RegexFlavorHas(flavor, faModeLetterMDotAll) ? u'm' : u's', m.On);
            default:
              if (!m.On && RegexFlavorHas(flavor, faModeLetterTclT))
                return InsertModeModifier({faModeLetterX.Index, faModeLetterTclT.Index}, u't', true);
              return InsertModeModifier({faModeLetterX.Index, faModeLetterTclT.Index}, u'x', m.On);
          }
        },
        [g, m] {
          const TRegexFlavor flavor = g()->Flavor;
          const bool off = m.On || RegexFlavorHas(flavor, faModeLetterOff);
          switch (m.Letter) {
            case u'i': return off && RegexFlavorHas(flavor, faModeLetterI);
            case u'm': return off && RegexFlavorHas(flavor, faModeLetterM);
            case u's':
              return off && (RegexFlavorHas(flavor, faModeLetterS) ||
                             (!m.On && RegexFlavorHas(flavor, faModeLetterMDotAll)));
            default: return off && RegexFlavorHas(flavor, faModeLetterX);
          }
        });
  }

  // --- The replacement ---
  add("ActionReplaceLiteral", kInsText, true, hcReplaceCharacters,
      [this] {
        std::u16string text;
        if (!PromptText(vanto_.Platform().MsgCreateReplaceLiteral, text) || !replace_generator_) return;
        replace_generator_->WriteLiteral(text);
        InsertReplaceToken(kInsText);
      },
      nullptr);
  struct TReplaceChar {
    const char* Name;
    const char16_t* Description;
    int Help;
    char16_t Ch;
  };
  for (const TReplaceChar& c :
       {TReplaceChar{"ActionReplaceTab", kInsTab, hcReplaceCharacters, 9},
        TReplaceChar{"ActionReplaceCR", kInsCR, hcReplaceCharacters, 13},
        TReplaceChar{"ActionReplaceLF", kInsLF, hcReplaceCharacters, 10},
        TReplaceChar{"ActionReplaceBell", kInsBell, hcNone, 7}, TReplaceChar{"ActionReplaceBackspace", kInsBackspace, hcNone, 8},
        TReplaceChar{"ActionReplaceESC", kInsESC, hcNone, 27}, TReplaceChar{"ActionReplaceFF", kInsFF, hcNone, 12},
        TReplaceChar{"ActionReplaceVT", kInsVT, hcNone, 11}})
    add(c.Name, c.Description, true, c.Help, [this, c] { InsertReplaceChar(c.Description, c.Ch); }, nullptr);
  add("ActionReplaceCRLF", kInsCRLF, true, hcReplaceCharacters,
      [this] {
        replace_generator_->WriteChar(13, true);
        replace_generator_->WriteChar(10, true);
        InsertReplaceToken(kInsCRLF);
      },
      nullptr);
  add("ActionReplaceASCII", kInsASCII, true, hcReplaceCharacters, [this] { InsertFromCharMap(false, true); }, nullptr);
  add("ActionReplaceUnicode", kInsUnicode, true, hcReplaceCharacters, [this] { InsertFromCharMap(true, true); },
      nullptr);
  struct TReplaceToken {
    const char* Name;
    const char16_t* Description;
    int Help;
    void (TRegexReplaceGenerator::*Write)();
    bool (TRegexReplaceGenerator::*Can)() const;
  };
  auto token = [this, add, r](const TReplaceToken& t) {
    add(t.Name, t.Description, true, t.Help,
        [this, t] {
          (replace_generator_->*t.Write)();
          InsertReplaceToken(t.Description);
        },
        [r, t] { return (r()->*t.Can)(); });
  };
  token({"ActionReplaceWholeMatch", kInsWholeMatch, hcReplaceBackreference, &TRegexReplaceGenerator::WriteWholeMatch,
         &TRegexReplaceGenerator::CanWriteWholeMatch});
  add("ActionReplaceBackreference", kInsBackreference, true, hcReplaceBackreference,
      [this] { InsertReplaceBackreference(); }, [this] { return CanInsertBackreference(true); });
  token({"ActionReplaceHighestGroup", kInsHighestGroup, hcReplaceBackreference,
         &TRegexReplaceGenerator::WriteHighestGroup, &TRegexReplaceGenerator::CanWriteHighestGroup});
  token({"ActionReplaceSubjectLeft", kInsSubjectLeft, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubjectLeft,
         &TRegexReplaceGenerator::CanWriteSubjectLeft});
  token({"ActionReplaceSubjectRight", kInsSubjectRight, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubjectRight,
         &TRegexReplaceGenerator::CanWriteSubjectRight});
  token({"ActionReplaceSubject", kInsSubject, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubject,
         &TRegexReplaceGenerator::CanWriteSubject});
}

void TDMCreate::FillInsertMenus(QMenu* Regex, QMenu* Replace) {
  QMenu* sub[imReplace + 1] = {Regex};
  const std::pair<TInsertMenu, const char16_t*> titles[] = {
      {imNonPrintable, kMenuInsertNonPrintable}, {imUnicode, kMenuInsertUnicode},
      {imShorthand, kMenuInsertShorthand},       {imAnchors, kMenuInsertAnchors},
      {imLookaround, kMenuInsertLookaround},     {imModes, kMenuInsertModes}};
  for (const auto& [which, title] : titles) sub[which] = nullptr;
  sub[imReplace] = Replace;
  for (QAction* action : actions_) {
    const auto which = static_cast<TInsertMenu>(action->property(kMenuProperty).toInt());
    if (!sub[which])
      for (const auto& [w, title] : titles)
        if (w == which) sub[which] = Regex->addMenu(ToQString(title));
    sub[which]->addAction(action);
  }
  for (QMenu* menu : {Regex, Replace})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

}  // namespace vtq
