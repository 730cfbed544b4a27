// TDMCreate: the insert actions of the Create panel. Each lets the regex (or
// replacement) writer write one token in the current flavor's syntax at the
// insertion context, as one undo step; its update handler enables it only
// where the flavor can write the token there. The actions that open a
// dialog live beside it: the character maps and the class dialog in
// dm_create_char_dialogs.cpp, the other insert dialogs in dm_create_dialogs.cpp.
#include <QAction>
#include <algorithm>
#include <functional>
#include <iterator>
#include <string_view>
#include <QMenu>

#include "app/create_help_contexts.h"
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/dm_platform.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/format.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

// Which sub-menu of the regex menu an action goes into (a member type of
// TCreateActionTable, which TDMCreate names, so not file-local).
enum TInsertMenu : uint8_t { imMain, imNonPrintable, imUnicode, imShorthand, imAnchors, imLookaround, imModes, imReplace };

namespace {

// Name of the dynamic property that holds an action's TInsertMenu as an int. Add writes it and
// FillInsertMenus reads it back as an index into its table of menus, so both have to use the same
// enum values.
constexpr char kMenuProperty[] = "insertMenu";

// Tokens that mean something else inside a character class (an anchor, an
// alternation or a group opener is a literal there, "\b" a backspace, "." a
// dot) or cannot stand in one: their actions are disabled while the
// insertion point is inside a class.
bool OutsideClassOnly(std::string_view Name) {
  // The entries are compared with the name given to Add, character for character. An action
  // renamed there has to be renamed here too, or it stays enabled inside a character class. Add
  // looks a name up once, when it makes the action, and keeps the answer in the update handler.
  static constexpr std::string_view kNames[] = {
      "ActionInsertAnyChar",       "ActionInsertNonLF",         "ActionInsertUnicodeGrapheme",
      "ActionInsertAnchorStart",   "ActionInsertAnchorRealEnd", "ActionInsertAnchorEnd",
      "ActionInsertCaret",         "ActionInsertDollar",        "ActionInsertWordBoundary",
      "ActionInsertNonWordBoundary", "ActionInsertWordStart",   "ActionInsertWordEnd",
      "ActionInsertAttemptStart",  "ActionInsertContinue",      "ActionInsertAlternation",
      "ActionInsertKeep",          "ActionInsertBackreference", "ActionInsertRecurse",
      "ActionInsertCall",          "ActionInsertComment",       "ActionInsertModeI",
      "ActionInsertModeM",         "ActionInsertModeS",         "ActionInsertModeX",
      "ActionInsertModeOffI",      "ActionInsertModeOffM",      "ActionInsertModeOffS",
      "ActionInsertModeOffX"};
  return std::find(std::begin(kNames), std::end(kNames), Name) != std::end(kNames);
}

}  // namespace

// Searches the insert actions first and then the export actions, by object name. The result is
// nullptr for an unknown name, so a caller has to test it unless the name is known to exist.
QAction* TDMCreate::FindAction(const char* Name) const {
  for (const std::vector<QAction*>* list : {&actions_, &export_actions_})
    for (QAction* action : *list)
      if (action->objectName() == QLatin1String(Name)) return action;
  return nullptr;
}

// Text is both the preset and the result, and it is left as it was when the prompt is cancelled. A
// confirmed text can still be empty, so callers that need at least one character test for that
// themselves.
bool TDMCreate::PromptText(TMessenger& Box, std::u16string& Text) {
  Box.Edit.SetText(Text);
  if (Box.Execute() != mrOk) return false;
  Text = Box.Edit.GetText();
  return true;
}

// The writer is set up for the context token before the handlers run, because their rules question
// the writer and its flavor. Without a parse tree it stays as it is, and where there is no writer
// at all the handlers disable the regex actions without asking their rules.
void TDMCreate::UpdateActions() {
  if (regex_parse_) SetupGenerator(ContextToken);
  for (const std::function<void()>& update : updates_) update();
}

// Literal text: outside a class escaped as the flavor needs; inside one as
// class members, with the characters that cannot stand where the text goes
// placed where they can (a "]" first, "^", "\" and "-" last).
void TDMCreate::InsertLiteral() {
  // Starts empty, so the prompt opens with an empty box. Cancelling and confirming nothing both
  // leave the regex untouched.
  std::u16string text;
  if (!PromptText(vanto_.Platform().MsgCreateInsertLiteral, text) || text.empty()) return;
  if (!InsertInClass) {
    generator_->WriteLiteral(text);
    return InsertRegexToken(kInsText);
  }
  // AddCharClassChars leaves the class members in the writer and sets a flag for each special
  // character that has to be placed separately below. With no flag set, the text can go in at the
  // insertion point like any other token.
  bool close_first = false, caret = false, backslash = false, hyphen = false;
  generator_->AddCharClassChars(text, close_first, caret, backslash, hyphen, 0);
  if (!close_first && !caret && !backslash && !hyphen) return InsertRegexToken(kInsText);
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  // The class is taken to be the parent of the context token. Its two ends are needed to place the
  // special characters, so nothing is inserted when there is no context token or it has no parent.
  const TRegexTreeToken* holder = ContextToken ? ContextToken->Parent : nullptr;
  if (!editor || !holder) return;
  const TRegexTreeToken* negation = ContextToken->FindClassNegation();
  // The first place for a member: behind the negation when the class has one, else behind the
  // opening bracket. Offsets count bytes, two to a character here, so for "[^ab]" at offset 0 s is
  // 4 and, below, e is 8, just before the closing bracket.
  const int32_t s = negation ? negation->EndPos : holder->StartPos + holder->OpenLength;
  const int32_t e = holder->EndPos - holder->CloseLength;
  const std::u16string members = GeneratorText();
  // Each goes in before the previous one, so the class ends with the text,
  // then "^", "\" and "-".
  std::u16string tail = members;
  // With "a" as members and the caret and hyphen flags set, the tail becomes "a^-". At the end of
  // the class "^" cannot negate it, and "-" has no right-hand neighbour to form a range with.
  if (caret) tail += u'^';
  if (backslash) tail += u'\\';
  if (hyphen) tail += u'-';
  // Opened before the first insertion and closed by FinishEdit after the last, so that the tail
  // and a "]" at the other end of the class are undone together.
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, kInsText);
  CaretTo(regex_box_, e);
  editor->InsertString(tail);
  // The "]" goes in after the tail because s lies before e: an insertion at e leaves s valid,
  // while one at s would shift e by two bytes. Directly behind the opening bracket or the
  // negation, "]" is read as a member and does not close the class.
  if (close_first) {
    CaretTo(regex_box_, s);
    editor->InsertString(u"]");
  }
  FinishEdit(regex_box_);
}

// A mode switched on or off: in the modifier group at the context when there
// is one (its earlier letter for the mode removed), else in a new group or
// span.
void TDMCreate::InsertModeModifier(std::initializer_list<TRegexAspect> Letters, char16_t Letter, bool On) {
  TKVEditorText* editor = regex_box_ ? regex_box_->TextEditor() : nullptr;
  if (!editor || !generator_) return;
  const TRegexFlavor flavor = generator_->Flavor;
  // Both tests accept nullptr and answer false for it. The context token, its parent and the end
  // of the list of children can therefore be passed without a check of their own.
  auto is_group = [](const TRegexTreeToken* T) { return T && AspectIn(T->Aspect, RegexModeModifiers); };
  auto is_item = [](const TRegexTreeToken* T) { return T && AspectIn(T->Aspect, RegexModeLetters); };
  const TRegexTreeToken* g = nullptr;
  // The group is looked for at the context token itself, then at its parent when the token is a
  // mode letter. Where the flavor allows neither a modifier in mid-regex nor a span, a group at
  // the very start of the regex is used, so that the letter joins it and no second group is put in
  // front.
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
      // Byte offsets into the regex as it is before any of the edits. A pure insertion has From
      // equal to To, and a deletion has an empty Insert.
      int32_t From, To;
      std::u16string Insert;
    };
    // The edits are only collected while the tokens are being read and are applied afterwards.
    // Changing the text starts a new colouring, which frees the tokens this loop walks.
    std::vector<TEdit> edits;
    // Where the new letter goes: right behind the opener at first, then behind the last item that
    // is kept. A deleted letter does not move it.
    int32_t p = g->StartPos + g->OpenLength;
    bool minus = false;
    for (const TRegexTreeToken* item = g->FirstChild.get(); is_item(item); item = item->Next.get()) {
      // A letter that sets the same mode is removed whichever way it was set. Letters can
      // therefore name two aspects, such as "i" and Tcl's "c", which would otherwise contradict
      // each other in one group.
      if (std::find(Letters.begin(), Letters.end(), item->Aspect) != Letters.end()) {
        edits.push_back({item->StartPos, item->EndPos, {}});
      } else if (item->Aspect == faModeLetterOff) {
        // A mode switched on has to stand before the minus sign, so its letter is inserted at the
        // start of that item. Adding "m" to "(?i-s)" gives "(?im-s)".
        if (On) edits.push_back({item->StartPos, item->StartPos, letter});
        minus = true;
        p = item->EndPos;
      } else {
        p = item->EndPos;
      }
    }
    // When the minus state already matches the wanted one, a single letter at p is enough: "(?i)"
    // with "s" on becomes "(?is)", and "(?i-s)" with "m" off becomes "(?i-sm)". With both true the
    // letter was already placed in the loop. Without a minus, switching off brings its own: "(?i)"
    // with "m" off becomes "(?i-m)".
    if (minus != On) edits.push_back({p, p, letter});
    else if (!minus && !On) edits.push_back({p, p, u"-" + letter});
    // The caret goes after the text inserted at p.
    int32_t caret = p;
    // Turns p into an offset of the finished text. For "(?is)" at offset 0 with "i" off, p is 8;
    // deleting the "i" at 4 takes off 2 and inserting "-i" at 8 adds 4, so the caret lands at 10,
    // before the ")" of "(?s-i)". A deletion that starts at p itself removes text behind the caret
    // and does not count.
    for (const TEdit& edit : edits) {
      if (edit.From < p) caret -= edit.To - edit.From;
      if (edit.From <= p) caret += static_cast<int32_t>(edit.Insert.size() * sizeof(char16_t));
    }
    // From the end of the text backwards, a deletion before an insertion at
    // its start, so that no edit moves the offsets of one still to come.
    std::stable_sort(edits.begin(), edits.end(), [](const TEdit& A, const TEdit& B) {
      // Equal starts are ordered by the larger end first. Switching "s" off in "(?is)" deletes 6
      // to 8 and inserts "-s" at 6; were the insertion done first, the deletion would remove the
      // new "-" instead of the old "s".
      return A.From != B.From ? A.From > B.From : A.To > B.To;
    });
    // The edit class of undo step is used because an existing group is rewritten; the new group
    // further down uses the insert class. The step stays open over all the edits and is closed by
    // FinishEditSelecting.
    BeginTokenUndo<TUndoEditRegexToken>(regex_box_, kInsModeModifier);
    for (auto it = edits.begin(); it != edits.end(); ++it) {
      if (it->From < it->To) {
        regex_box_->SelectOffsets(it->From, it->To, false);
        editor->DeleteSelection();
      }
      CaretTo(regex_box_, it->From);
      if (!it->Insert.empty()) editor->InsertString(it->Insert);
    }
    // From and To are the same offset, so this closes the undo step with the caret there and
    // nothing selected.
    return FinishEditSelecting(regex_box_, caret, caret);
  }
  // No group to reuse, so one is built without its closing part: "(?i" for on, "(?-i" for off.
  // What follows completes it either as a span with ":" or as a modifier with ")".
  std::u16string group = (On ? u"(?" : u"(?-") + letter;
  // A span is written only around a selection. Without one the mode becomes a plain modifier, even
  // in a flavor that has spans.
  if (RegexFlavorHas(flavor, faModeSpan) && regex_box_->GetSelectionFrom() != regex_box_->GetSelectionTo())
    return WrapRegexText(kInsModeModifier, group + u":");
  group += u")";
  if (RegexFlavorHas(flavor, faModeModifierAnywhere)) return InsertRegexText(kInsModeModifier, group);
  // The flavor takes a modifier only at the start, so the group goes to offset 0 wherever the
  // insertion context is. The second CaretTo puts the caret back in front of the group, because
  // the insertion may have moved it.
  BeginTokenUndo<TUndoInsertRegexToken>(regex_box_, kInsModeModifier);
  CaretTo(regex_box_, 0);
  editor->InsertString(group);
  CaretTo(regex_box_, 0);
  FinishEdit(regex_box_);
}

// Builds the insert actions of one TDMCreate in menu order: one member per
// group of the menus, each adding its actions with their handlers and enabled
// rules beside them; menu_ says which sub-menu the next action goes into. The
// handlers hold the data module, never the table, which lives only while the
// actions are made.
class TCreateActionTable {
 public:
  explicit TCreateActionTable(TDMCreate& Create) : c_(&Create) {}

  // The order of these calls fixes the order of actions_ and updates_, and with it the order of
  // the menus. The members for the regex set menu_ before their first action where they need a
  // sub-menu; the two for the replacement need not, because Add ignores menu_ for them.
  void Build() {
    Characters();
    Unicode();
    ShorthandClasses();
    OtherShorthands();
    Anchors();
    Groups();
    Lookaround();
    References();
    Modes();
    ReplaceCharacters();
    ReplaceReferences();
  }

 private:
  using TExecute = std::function<void()>;
  using TEnabled = std::function<bool()>;

  // The regex writer, read when the handler runs.
  auto G() const {
    // Returns a function and not the pointer, because SetupGenerator can set another writer after
    // the actions are made. A pointer copied here would be the one from construction time,
    // possibly nullptr.
    return [c = c_] { return c->generator_; };
  }

  // Adds an action; without Execute it waits for its dialog and stays disabled.
  void Add(const char* Name, const char16_t* Caption, bool Replace, int Help, TExecute Execute, TEnabled Enabled) {
    // A local copy of the pointer, so that the handlers below capture the data module and not this
    // table, which is gone by the time they run.
    TDMCreate* c = c_;
    // The data module is the action's QObject parent and deletes it; actions_ only refers to it.
    auto* action = new QAction(ToQString(Caption), c);
    action->setObjectName(QLatin1String(Name));
    action->setProperty("category", Replace ? QStringLiteral("Replace") : QStringLiteral("Insert"));
    action->setProperty("helpContext", Help);
    action->setProperty(kMenuProperty, int(Replace ? imReplace : menu_));
    c->actions_.push_back(action);
    // Returning here also skips the update handler, so UpdateActions never enables such an action.
    if (!Execute) {
      action->setEnabled(false);
      return;
    }
    // Catching up comes first because it can replace the parse tree and the insertion context, on
    // which everything after it relies. Only then is the regex writer bound to the context token,
    // so Execute finds it ready to write. A replacement action needs the regex tree and box as
    // well, and ends quietly when there is no replacement writer.
    QObject::connect(action, &QAction::triggered, c, [c, Replace, Execute = std::move(Execute)] {
      c->CatchUpWithText();
      if (!c->regex_parse_ || !c->regex_box_) return;
      if (!Replace) {
        c->SetupGenerator(c->ContextToken);
      } else if (!c->replace_generator_) {
        return;
      }
      Execute();
    });
    // The tests stand in this order for a reason: the rules in Enabled use the writer without
    // checking it, so it has to be known to exist before they are called. An empty Enabled means
    // that the action needs nothing more than a writer and a suitable place.
    c->updates_.push_back([c, action, Replace, outside = OutsideClassOnly(Name), Enabled = std::move(Enabled)] {
      const bool writer = Replace ? c->replace_generator_ != nullptr : c->generator_ != nullptr;
      action->setEnabled(writer && !(outside && c->InsertInClass) && (!Enabled || Enabled()));
    });
  }

  // A token that the writer writes as it is, at InsertPos.
  void Plain(const char* Name, const char16_t* Caption, int Help, const char16_t* Description, TExecute Write,
             TEnabled Enabled) {
    // Write only fills the writer; InsertRegexToken then moves its text into the box as one undo
    // step. Description is kept as a bare pointer in the handler, so it has to be a constant that
    // outlives the action, whereas Caption is converted at once.
    Add(Name, Caption, false, Help,
        [c = c_, Description, Write = std::move(Write)] {
          Write();
          c->InsertRegexToken(Description);
        },
        std::move(Enabled));
  }

  // A group that encloses the selection.
  void Wrap(const char* Name, const char16_t* Description, int Help, TExecute Write, TEnabled Enabled) {
    // Works like Plain, but the writer holds only the opener and WrapRegexTokens adds the rest
    // around the selection. Description also serves as the caption, so a group that needs a
    // caption of its own calls Add directly.
    Add(Name, Description, false, Help,
        [c = c_, Description, Write = std::move(Write)] {
          Write();
          c->WrapRegexTokens(Description);
        },
        std::move(Enabled));
  }

  void Character(const char* Name, const char16_t* Description, int Help, char16_t Ch) {
    // Has no rule of its own, so it is enabled wherever there is a regex writer, inside a class
    // too. How the character is written is left to InsertRegexChar.
    Add(Name, Description, false, Help, [c = c_, Description, Ch] { c->InsertRegexChar(Description, Ch); }, nullptr);
  }

  // A shorthand and its negation, in that order; Write and Enabled are told
  // which.
  void Pair(const char* Name, const char* NonName, const char16_t* Description, const char16_t* NonDescription,
            const std::function<void(bool)>& Write, const std::function<bool(bool)>& Enabled) {
    // Write and Enabled are copied into the handlers together with n, because the references
    // passed in end with this call while the handlers live on.
    for (bool n : {false, true})
      Plain(n ? NonName : Name, n ? NonDescription : Description, hcShorthand, n ? NonDescription : Description,
            [Write, n] { Write(n); }, [Enabled, n] { return Enabled(n); });
  }

  void Characters();
  void Unicode();
  void ShorthandClasses();
  void OtherShorthands();
  void Anchors();
  void Groups();
  void Lookaround();
  void References();
  void Modes();
  void ReplaceCharacters();
  void ReplaceReferences();

  TDMCreate* c_;
  // Stays in force until it is set again, so a group that follows a sub-menu has to set it back to
  // imMain for its actions to land in the main menu.
  TInsertMenu menu_ = imMain;
};

// The text, the non-printable characters and the dots.
void TCreateActionTable::Characters() {
  TDMCreate* c = c_;
  auto g = G();
  Add("ActionInsertLiteral", kInsText, false, hcNone, [c] { c->InsertLiteral(); }, nullptr);
  menu_ = imNonPrintable;
  Character("ActionInsertTab", kInsTab, hcCharacters, u'\t');
  Character("ActionInsertCR", kInsCR, hcCharacters, u'\r');
  Character("ActionInsertLF", kInsLF, hcCharacters, u'\n');
  // Two characters cannot be one member of a class, hence the rule that keeps this out of classes.
  // Both are gathered in the writer before the single insertion, so one undo removes the pair.
  Add("ActionInsertCRLF", kInsCRLF, false, hcCharacters,
      [c] {
        c->generator_->WriteChar(u'\r', false);
        c->generator_->WriteChar(u'\n', false);
        c->InsertRegexToken(kInsCRLF);
      },
      [c] { return !c->InsertInClass; });
  Plain("ActionInsertLineBreakAny", kInsLineBreakAny, hcCharacters, kInsLineBreakAny,
        [g] { g()->WriteLineBreakAny(); }, [c, g] { return !c->InsertInClass && g()->CanWriteLineBreakAny(); });
  Character("ActionInsertBell", kInsBell, hcNone, u'\a');
  Character("ActionInsertBackspace", kInsBackspace, hcNone, u'\b');
  Character("ActionInsertESC", kInsESC, hcNone, u'\x1B');
  Character("ActionInsertFF", kInsFF, hcNone, u'\f');
  Character("ActionInsertVT", kInsVT, hcNone, u'\v');
  menu_ = imMain;
  // This and the next action pass no rule, yet they are disabled inside a class: their names are
  // in the list of OutsideClassOnly.
  Plain("ActionInsertAnyChar", kInsAnyChar, hcCharacters, kInsAnyChar, [g] { g()->WriteAnyChar(false); }, nullptr);
  Plain("ActionInsertNonLF", kInsNonLF, hcCharacters, kInsNonLF, [g] { g()->WriteNonLF(false); }, nullptr);
  Add("ActionInsertASCII", kInsASCII, false, hcCharacters, [c] { c->InsertFromCharMap(false, false); }, nullptr);
}

void TCreateActionTable::Unicode() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imUnicode;
  Add("ActionInsertUnicode", kInsUnicode, false, hcUnicode, [c] { c->InsertFromCharMap(true, false); }, nullptr);
  Add("ActionInsertUnicodeCategory", kInsUnicodeCategory, false, hcUnicode, [c] { c->InsertUnicodeCategory(); },
      [g] { return g()->CanWriteUnicodeCategories(0); });
  Add("ActionInsertUnicodeScript", kInsUnicodeScript, false, hcUnicode, [c] { c->InsertUnicodeScript(); },
      [g] { return g()->CanWriteUnicodeScript(); });
  Add("ActionInsertUnicodeBlock", kInsUnicodeBlock, false, hcUnicode, [c] { c->InsertUnicodeBlock(); },
      [g] { return g()->CanWriteUnicodeBlock(); });
  // No context token counts as not being in a lookbehind, which covers an empty regex. The rule
  // asks for the same thing through InsertInLookbehind, since not every flavor can write the token
  // there.
  Plain("ActionInsertUnicodeGrapheme", kInsUnicodeGrapheme, hcUnicode, kInsUnicodeGrapheme,
        [c, g] { g()->WriteUnicodeGrapheme(c->ContextToken && c->ContextToken->IsInLookbehind(), true); },
        [c, g] { return g()->CanWriteUnicodeGrapheme(c->InsertInLookbehind); });
}

// The word, digit and whitespace shorthands and their negations: where the
// flavor lacks the shorthand, its POSIX class.
void TCreateActionTable::ShorthandClasses() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imShorthand;
  enum TShorthandKind : uint8_t { skWord, skDigit, skWhitespace };
  struct TShorthand {
    const char* Name;
    const char16_t* Description;
    bool Negated;
    TShorthandKind Kind;
  };
  // Shared by the fallbacks below. It reads InsertInClass when it runs, because the syntax of a
  // POSIX class differs inside and outside a bracketed class.
  auto posix = [c, g](const char16_t* Name, bool Negated) {
    g()->WritePosixClass(faPosixProperty.Index, Name, Negated, c->InsertInClass, false, true, true);
  };
  for (const TShorthand& s : {TShorthand{"ActionInsertWord", kInsWord, false, skWord},
                              TShorthand{"ActionInsertNonWord", kInsNonWord, true, skWord},
                              TShorthand{"ActionInsertDigit", kInsDigit, false, skDigit},
                              TShorthand{"ActionInsertNonDigit", kInsNonDigit, true, skDigit},
                              TShorthand{"ActionInsertWhitespace", kInsWhitespace, false, skWhitespace},
                              TShorthand{"ActionInsertNonWhitespace", kInsNonWhitespace, true, skWhitespace}}) {
    // Tells whether the flavor has the shorthand itself at this place. The write handler and the
    // enabled rule both call it, so they agree on when the POSIX fallback is needed. The row s is
    // copied because the list it comes from ends with the loop.
    auto can_shorthand = [c, g, s] {
      switch (s.Kind) {
        case skWord: return g()->CanWriteWordClass(s.Negated, c->InsertInClass);
        case skDigit: return g()->CanWriteDigitClass(s.Negated, c->InsertInClass);
        case skWhitespace: return g()->CanWriteWhitespaceClass(s.Negated, c->InsertInClass);
      }
      return false;
    };
    Plain(s.Name, s.Description, hcShorthand, s.Description,
          [c, g, s, can_shorthand, posix] {
            // The last name in each branch is used without a test of its own: the enabled rule has
            // made sure that one of the forms can be written. The word class prefers "word" to
            // "w", its negation "w" to "word"; digits and whitespace prefer the short name, so
            // "digit" is written only where "d" cannot be.
            const bool n = s.Negated, in_class = c->InsertInClass;
            if (can_shorthand()) {
              if (s.Kind == skWord) g()->WriteWordClass(n);
              else if (s.Kind == skDigit) g()->WriteDigitClass(n);
              else g()->WriteWhitespaceClass(n);
            } else if (s.Kind == skWord && !n) {
              posix(g()->CanWritePosixWord(false, in_class, false) ? u"word" : u"w", false);
            } else if (s.Kind == skWord) {
              posix(g()->CanWritePosixShorthand(true, in_class, false) ? u"w" : u"word", true);
            } else if (s.Kind == skDigit) {
              posix(g()->CanWritePosixShorthand(n, in_class, false) ? u"d" : u"digit", n);
            } else {
              posix(g()->CanWritePosixShorthand(n, in_class, false) ? u"s" : u"space", n);
            }
          },
          [c, g, s, can_shorthand] {
            // Has to accept exactly the forms that the write handler can fall back to. A form
            // accepted here but not handled there would leave an enabled action that writes
            // something the flavor cannot read.
            const bool n = s.Negated, in_class = c->InsertInClass;
            return can_shorthand() || g()->CanWritePosixShorthand(n, in_class, false) ||
                   (s.Kind == skWord ? g()->CanWritePosixWord(n, in_class, false)
                                     : g()->CanWritePosixClassName(n, in_class, false));
          });
  }
}

// The hexadecimal, horizontal, vertical and XML shorthands; then, in the main
// menu, the class and POSIX class dialogs.
void TCreateActionTable::OtherShorthands() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imShorthand;
  auto posix = [c, g](const char16_t* Name, bool Negated) {
    g()->WritePosixClass(faPosixProperty.Index, Name, Negated, c->InsertInClass, false, true, true);
  };
  // Tries the flavor's shorthand, then the POSIX class "xdigit", then spells the characters out as
  // a set. The last way works in any flavor, which is why the positive action is never refused by
  // its rule.
  Pair("ActionInsertHexDigit", "ActionInsertNonHexDigit", kInsHexDigit, kInsNonHexDigit,
       [c, g, posix](bool n) {
         if (g()->CanWriteHexDigitClass(n, c->InsertInClass))
           g()->WriteHShorthand(n);
         else if (g()->CanWritePosixClassName(n, c->InsertInClass, false))
           posix(u"xdigit", n);
         else
           g()->WriteCharSet(CharSetHex(), n, n ? 4 : 3, false, n ? false : c->InsertInClass);
       },
       [c, g](bool n) {
         // Only the negated form inside a class can fail: a negated set cannot be nested there as
         // plain members, so it needs a shorthand or a POSIX class. That is also why the set is
         // written as standing outside a class when n is true.
         return !n || !c->InsertInClass || g()->CanWriteHexDigitClass(true, c->InsertInClass) ||
                g()->CanWritePosixClassName(true, c->InsertInClass, false);
       });
  Pair("ActionInsertHorizontal", "ActionInsertNonHorizontal", kInsHorizontal, kInsNonHorizontal,
       [c, g, posix](bool n) {
         // WriteHShorthand also serves the hexadecimal pair above, as flavors disagree on what
         // that shorthand matches. The test in front of it is what makes sure that it has the
         // horizontal meaning here.
         if (g()->CanWriteHorizontalClass(n, c->InsertInClass))
           g()->WriteHShorthand(n);
         else
           posix(u"blank", n);
       },
       [c, g](bool n) {
         // "blank" is no substitute in a flavor with faPosixBlankIsSpace, so the action is
         // disabled there unless the shorthand exists. The write handler does not repeat this test
         // and relies on it.
         return g()->CanWriteHorizontalClass(n, c->InsertInClass) ||
                (g()->CanWritePosixClassName(n, c->InsertInClass, false) &&
                 !RegexFlavorHas(g()->Flavor, faPosixBlankIsSpace));
       });
  Pair("ActionInsertVertical", "ActionInsertNonVertical", kInsVertical, kInsNonVertical,
       [g](bool n) { g()->WriteVerticalClass(n); },
       [c, g](bool n) { return g()->CanWriteVerticalClass(n, c->InsertInClass); });
  Pair("ActionInsertXMLInitial", "ActionInsertNonXMLInitial", kInsXMLInitial, kInsNonXMLInitial,
       [g](bool n) { g()->WriteXMLInitialClass(n); },
       [c, g](bool n) { return g()->CanWriteXMLClass(n, c->InsertInClass); });
  Pair("ActionInsertXMLConsecutive", "ActionInsertNonXMLConsecutive", kInsXMLConsecutive, kInsNonXMLConsecutive,
       [g](bool n) { g()->WriteXMLNameClass(n); },
       [c, g](bool n) { return g()->CanWriteXMLClass(n, c->InsertInClass); });
  menu_ = imMain;
  Add("ActionInsertCharClass", kInsCharClass, false, hcCharClass, [c] { c->InsertCharClass(); }, nullptr);
  // The rule asks about the positive form only; whether a class can be negated is not part of
  // enabling the action.
  Add("ActionInsertPOSIX", kInsPOSIX, false, hcPosix, [c] { c->InsertPosixClass(); },
      [c, g] { return g()->CanWritePosixClassName(false, c->InsertInClass, false); });
}

void TCreateActionTable::Anchors() {
  auto g = G();
  menu_ = imAnchors;
  Plain("ActionInsertAnchorStart", kInsAnchorStart, hcAnchors, kInsAnchorStart, [g] { g()->WriteAnchorStart(); },
        [g] { return g()->CanWriteAnchorStart(); });
  // The caption is its own, but the undo step has the same description as that of
  // ActionInsertAnchorEnd. The word start and word end actions below share the description of the
  // word boundary in the same way.
  Plain("ActionInsertAnchorRealEnd", kCapInsertAnchorRealEnd, hcAnchors, kInsAnchorEnd,
        [g] { g()->WriteAnchorRealEnd(); }, [g] { return g()->CanWriteAnchorRealEnd(); });
  Plain("ActionInsertAnchorEnd", kInsAnchorEnd, hcAnchors, kInsAnchorEnd, [g] { g()->WriteAnchorEnd(); },
        [g] { return g()->CanWriteAnchorEnd(); });
  Plain("ActionInsertCaret", kInsCaret, hcAnchors, kInsCaret, [g] { g()->WriteCaret(); },
        [g] { return g()->CanWriteCaret(); });
  Plain("ActionInsertDollar", kInsDollar, hcAnchors, kInsDollar, [g] { g()->WriteDollar(); },
        [g] { return g()->CanWriteDollar(); });
  Plain("ActionInsertWordBoundary", kInsWordBoundary, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordBoundary(); },
        [g] { return g()->CanWriteWordBoundary(); });
  Plain("ActionInsertNonWordBoundary", kInsNonWordBoundary, hcAnchors, kInsNonWordBoundary,
        [g] { g()->WriteNonWordBoundary(); }, [g] { return g()->CanWriteNonWordBoundary(); });
  Plain("ActionInsertWordStart", kCapInsertWordStart, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordStart(); },
        [g] { return g()->CanWriteWordStart(); });
  Plain("ActionInsertWordEnd", kCapInsertWordEnd, hcAnchors, kInsWordBoundary, [g] { g()->WriteWordEnd(); },
        [g] { return g()->CanWriteWordEnd(); });
  Plain("ActionInsertAttemptStart", kInsAttemptStart, hcAnchors, kInsAttemptStart, [g] { g()->WriteAttemptStart(); },
        [g] { return g()->CanWriteAttemptStart(); });
  Plain("ActionInsertContinue", kInsContinue, hcAnchors, kInsContinue, [g] { g()->WriteContinue(); },
        [g] { return g()->CanWriteContinue(); });
}

// Alternation, the quantifier and the groups that capture or only group.
void TCreateActionTable::Groups() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imMain;
  // The argument is true at the top level of the regex, meaning that there is no context token or
  // that it has no parent. Some flavors allow alternation only in certain places, so the writer
  // has to know.
  Plain("ActionInsertAlternation", kInsAlternation, hcQuantifier, kInsAlternation, [g] { g()->WriteAlternation(); },
        [c, g] { return g()->CanWriteAlternation(!c->ContextToken || !c->ContextToken->Parent); });
  Add("ActionInsertQuantifier", kInsQuantifier, false, hcQuantifier, [c] { c->InsertQuantifier(); }, nullptr);
  Wrap("ActionInsertNumberedGroup", kInsNumberedGroup, hcGroups, [g] { g()->WriteNumberedGroup(); },
       [g] { return g()->CanWriteNumberedGroup(); });
  // Uses Add and not Wrap because the name has to be asked for first. Cancelling or leaving the
  // name empty ends the action before anything is written.
  Add("ActionInsertNamedGroup", kInsNamedGroup, false, hcGroups,
      [c] {
        std::u16string name;
        if (!TDMCreate::PromptText(c->vanto_.Platform().MsgCreateInsertNamed, name) || name.empty()) return;
        // Add has already set the writer up, but that was before the prompt. Doing it again binds
        // the writer to the insertion context as it stands once the prompt is closed.
        c->SetupGenerator(c->ContextToken);
        c->generator_->WriteNamedGroup(name);
        c->WrapRegexTokens(kInsNamedGroup);
      },
      [g] { return g()->CanWriteNamedGroup(); });
  Wrap("ActionInsertNonCapturingGroup", kInsNonCapturingGroup, hcNonCapturing,
       [g] { g()->WriteNonCapturingGroup(); }, [g] { return g()->CanWriteNonCapturingGroup(); });
  Wrap("ActionInsertAtomicGroup", kInsAtomicGroup, hcNonCapturing, [g] { g()->WriteAtomicGroup(); },
       [g] { return g()->CanWriteAtomicGroup(); });
}

void TCreateActionTable::Lookaround() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imLookaround;
  Wrap("ActionInsertPositiveLookahead", kInsPositiveLookahead, hcLookaround, [g] { g()->WriteLookahead(false); },
       [g] { return g()->CanWriteLookahead(); });
  Wrap("ActionInsertNegativeLookahead", kInsNegativeLookahead, hcLookaround, [g] { g()->WriteLookahead(true); },
       [g] { return g()->CanWriteLookahead(); });
  Wrap("ActionInsertPositiveLookbehind", kInsPositiveLookbehind, hcLookaround, [g] { g()->WriteLookbehind(false); },
       [g] { return g()->CanWriteLookbehind(); });
  // Does what Wrap would do; it is written out because its caption differs from the description of
  // its undo step.
  Add("ActionInsertNegativeLookbehind", kCapInsertNegativeLookbehind, false, hcLookaround,
      [c] {
        c->generator_->WriteLookbehind(true);
        c->WrapRegexTokens(kInsNegativeLookbehind);
      },
      [g] { return g()->CanWriteLookbehind(); });
  Plain("ActionInsertKeep", kInsKeep, hcLookaround, kInsKeep, [g] { g()->WriteKeep(); },
        [g] { return g()->CanWriteKeep(); });
}

// Backreferences, recursion, calls and the comment.
void TCreateActionTable::References() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imMain;
  Add("ActionInsertBackreference", kInsBackreference, false, hcBackreference, [c] { c->InsertBackreference(); },
      [c] { return c->CanInsertBackreference(false); });
  Add("ActionInsertRecurse", kInsRecurse, false, hcRecursion, [c] { c->InsertRecursion(); },
      [g] { return g()->CanWriteRecursion(); });
  Add("ActionInsertCall", kInsCall, false, hcRecursion, [c] { c->InsertCall(); }, [c] { return c->CanInsertCall(); });
  // Here only cancelling stops the action: unlike a group name, a comment may be empty. The writer
  // is set up again after the prompt, as for the named group.
  Add("ActionInsertComment", kInsComment, false, hcComment,
      [c] {
        std::u16string text;
        if (!TDMCreate::PromptText(c->vanto_.Platform().MsgCreateInsertComment, text)) return;
        c->SetupGenerator(c->ContextToken);
        c->generator_->WriteComment(text);
        c->InsertRegexToken(kInsComment);
      },
      [g] { return g()->CanWriteComment(); });
}

// The four modes switched on and off. Where the flavor has them, Tcl's "c"
// and "t" switch case-insensitivity and free-spacing off, and Ruby's "m" is
// dot-all.
void TCreateActionTable::Modes() {
  TDMCreate* c = c_;
  auto g = G();
  menu_ = imModes;
  struct TMode {
    const char* Name;
    char16_t Letter;
    bool On;
  };
  for (const TMode& m : {TMode{"ActionInsertModeI", u'i', true}, TMode{"ActionInsertModeM", u'm', true},
                         TMode{"ActionInsertModeS", u's', true}, TMode{"ActionInsertModeX", u'x', true},
                         TMode{"ActionInsertModeOffI", u'i', false}, TMode{"ActionInsertModeOffM", u'm', false},
                         TMode{"ActionInsertModeOffS", u's', false}, TMode{"ActionInsertModeOffX", u'x', false}}) {
    // The string lives only for this turn of the loop, which is enough because Add turns the
    // caption into a QString straight away.
    const std::u16string caption = Format(m.On ? kCapInsertModeOn : kCapInsertModeOff, {std::u16string(1, m.Letter)});
    Add(m.Name, caption.c_str(), false, hcModes,
        [c, m] {
          const TRegexFlavor flavor = c->generator_->Flavor;
          switch (m.Letter) {
            case u'i':
              // Such a flavor has a letter for case sensitivity, so "switch i off" becomes "switch
              // c on". Both letters are passed as belonging to the mode, so the old one goes:
              // "(?i)" turns into "(?c)".
              if (!m.On && RegexFlavorHas(flavor, faModeLetterTclC))
                return c->InsertModeModifier({faModeLetterI, faModeLetterTclC}, u'c', true);
              return c->InsertModeModifier({faModeLetterI, faModeLetterTclC}, u'i', m.On);
            case u'm':
              return c->InsertModeModifier({faModeLetterM}, u'm', m.On);
            case u's':
              // Both spellings of dot-all are removed from an existing group, while the new letter
              // is the one the flavor uses, "m" where it has faModeLetterMDotAll.
              return c->InsertModeModifier({faModeLetterS, faModeLetterMDotAll},
                                           RegexFlavorHas(flavor, faModeLetterMDotAll) ? u'm' : u's', m.On);
            default:
              // The same exchange as for "i" and "c": switching free-spacing off turns "(?x)" into
              // "(?t)" where the flavor has that letter.
              if (!m.On && RegexFlavorHas(flavor, faModeLetterTclT))
                return c->InsertModeModifier({faModeLetterX, faModeLetterTclT}, u't', true);
              return c->InsertModeModifier({faModeLetterX, faModeLetterTclT}, u'x', m.On);
          }
        },
        [g, m] {
          const TRegexFlavor flavor = g()->Flavor;
          // Switching on needs no minus sign, so this is true for every "on" action; an "off"
          // action needs a flavor that has faModeLetterOff, unless a letter of its own does the
          // job.
          const bool off = m.On || RegexFlavorHas(flavor, faModeLetterOff);
          // Case sensitivity and tight syntax are switched on by letters of
          // their own ("c", "t") where the flavor has them: no minus needed.
          switch (m.Letter) {
            case u'i': return (off || RegexFlavorHas(flavor, faModeLetterTclC)) && RegexFlavorHas(flavor, faModeLetterI);
            case u'm': return off && RegexFlavorHas(flavor, faModeLetterM);
            case u's':
              return off && (RegexFlavorHas(flavor, faModeLetterS) ||
                             (!m.On && RegexFlavorHas(flavor, faModeLetterMDotAll)));
            default: return (off || RegexFlavorHas(flavor, faModeLetterTclT)) && RegexFlavorHas(flavor, faModeLetterX);
          }
        });
  }
}

// The replacement's text and characters.
void TCreateActionTable::ReplaceCharacters() {
  TDMCreate* c = c_;
  Add("ActionReplaceLiteral", kInsText, true, hcReplaceCharacters,
      [c] {
        std::u16string text;
        // The writer is tested again after the prompt, because it was last checked before the
        // prompt opened and the pointer may have been cleared since.
        if (!TDMCreate::PromptText(c->vanto_.Platform().MsgCreateReplaceLiteral, text) || !c->replace_generator_)
          return;
        c->replace_generator_->WriteLiteral(text);
        c->InsertReplaceToken(kInsText);
      },
      nullptr);
  struct TReplaceChar {
    const char* Name;
    const char16_t* Description;
    int Help;
    char16_t Ch;
  };
  for (const TReplaceChar& r :
       {TReplaceChar{"ActionReplaceTab", kInsTab, hcReplaceCharacters, u'\t'},
        TReplaceChar{"ActionReplaceCR", kInsCR, hcReplaceCharacters, u'\r'},
        TReplaceChar{"ActionReplaceLF", kInsLF, hcReplaceCharacters, u'\n'},
        TReplaceChar{"ActionReplaceBell", kInsBell, hcNone, u'\a'},
        TReplaceChar{"ActionReplaceBackspace", kInsBackspace, hcNone, u'\b'},
        TReplaceChar{"ActionReplaceESC", kInsESC, hcNone, u'\x1B'},
        TReplaceChar{"ActionReplaceFF", kInsFF, hcNone, u'\f'},
        TReplaceChar{"ActionReplaceVT", kInsVT, hcNone, u'\v'}})
    Add(r.Name, r.Description, true, r.Help, [c, r] { c->InsertReplaceChar(r.Description, r.Ch); }, nullptr);
  Add("ActionReplaceCRLF", kInsCRLF, true, hcReplaceCharacters,
      [c] {
        c->replace_generator_->WriteChar(u'\r', true);
        c->replace_generator_->WriteChar(u'\n', true);
        c->InsertReplaceToken(kInsCRLF);
      },
      nullptr);
  Add("ActionReplaceASCII", kInsASCII, true, hcReplaceCharacters, [c] { c->InsertFromCharMap(false, true); }, nullptr);
  Add("ActionReplaceUnicode", kInsUnicode, true, hcReplaceCharacters, [c] { c->InsertFromCharMap(true, true); },
      nullptr);
}

// The replacement's references to the match, the groups and the subject.
void TCreateActionTable::ReplaceReferences() {
  TDMCreate* c = c_;
  struct TReplaceToken {
    const char* Name;
    const char16_t* Description;
    int Help;
    // Member pointers let one row of data name both the call that writes the token and the call
    // that tells whether the flavor has it, so the two stay together.
    void (TRegexReplaceGenerator::*Write)();
    bool (TRegexReplaceGenerator::*Can)() const;
  };
  // The handlers copy the member pointers and the description out of the row, which is a
  // temporary. They may use replace_generator_ unchecked, because Add tests it before it runs
  // Execute or asks Enabled.
  auto token = [this, c](const TReplaceToken& t) {
    Add(t.Name, t.Description, true, t.Help,
        [c, write = t.Write, description = t.Description] {
          std::invoke(write, *c->replace_generator_);
          c->InsertReplaceToken(description);
        },
        [c, can = t.Can] { return std::invoke(can, *c->replace_generator_); });
  };
  token({"ActionReplaceWholeMatch", kInsWholeMatch, hcReplaceBackreference, &TRegexReplaceGenerator::WriteWholeMatch,
         &TRegexReplaceGenerator::CanWriteWholeMatch});
  // Stands between the simple tokens because the order of these calls is the order in the menu. It
  // needs a dialog, and its rule is shared with the regex action, with true choosing the
  // replacement.
  Add("ActionReplaceBackreference", kInsBackreference, true, hcReplaceBackreference,
      [c] { c->InsertReplaceBackreference(); }, [c] { return c->CanInsertBackreference(true); });
  token({"ActionReplaceHighestGroup", kInsHighestGroup, hcReplaceBackreference,
         &TRegexReplaceGenerator::WriteHighestGroup, &TRegexReplaceGenerator::CanWriteHighestGroup});
  token({"ActionReplaceSubjectLeft", kInsSubjectLeft, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubjectLeft,
         &TRegexReplaceGenerator::CanWriteSubjectLeft});
  token({"ActionReplaceSubjectRight", kInsSubjectRight, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubjectRight,
         &TRegexReplaceGenerator::CanWriteSubjectRight});
  token({"ActionReplaceSubject", kInsSubject, hcReplaceSubject, &TRegexReplaceGenerator::WriteSubject,
         &TRegexReplaceGenerator::CanWriteSubject});
}

// Every action, in menu order; the update handlers follow the same order.
void TDMCreate::CreateActions() { TCreateActionTable(*this).Build(); }

// Both menus must exist, and the actions must have been created before. The menus only show the
// actions; these remain the property of the data module.
void TDMCreate::FillInsertMenus(QMenu* Regex, QMenu* Replace) {
  QMenu* sub[imReplace + 1] = {Regex};
  // Each sub-menu kind other than the main and replacement menus needs a row here. Without one,
  // its entry in sub stays null when the first of its actions is added.
  const std::pair<TInsertMenu, const char16_t*> titles[] = {
      {imNonPrintable, kMenuInsertNonPrintable}, {imUnicode, kMenuInsertUnicode},
      {imShorthand, kMenuInsertShorthand},       {imAnchors, kMenuInsertAnchors},
      {imLookaround, kMenuInsertLookaround},     {imModes, kMenuInsertModes}};
  for (const auto& [which, title] : titles) sub[which] = nullptr;
  sub[imReplace] = Replace;
  for (QAction* action : actions_) {
    const auto which = static_cast<TInsertMenu>(action->property(kMenuProperty).toInt());
    // A sub-menu is made when its first action turns up, which puts it at that action's place in
    // the main menu: the non-printable characters come after the literal text and before the dots.
    // Later actions of the same kind find it already there.
    if (!sub[which])
      for (const auto& [w, title] : titles)
        if (w == which) sub[which] = Regex->addMenu(ToQString(title));
    sub[which]->addAction(action);
  }
  // Enabling is brought up to date each time either menu opens. The sub-menus need no connection
  // of their own, because they are opened from the regex menu.
  for (QMenu* menu : {Regex, Replace})
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

}  // namespace vtq
