// TDMCreate: the insert commands and token edits that go through the
// character maps and the character-class dialog. Each dialog is made once,
// on first use, as a child of the main window, and keeps its state between
// uses. While one is shown the Create timer waits, so that no rebuild of the
// parse trees frees the tokens the dialog and the context point at.
#include <QTimer>

#include "app/create_dialogs.h"
#include "app/create_help_contexts.h"
#include "app/create_undo.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/messages.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_tree_flavored.h"
#include "panels/char_class_form_qt.h"
#include "panels/char_maps_qt.h"
#include "regex/regex_feature_sets.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// The regex escapes the 8-bit map edits. The Unicode map edits
// RegexUnicodeEscapes; in the replacement the maps edit RegexReplaceByteEscapes
// and RegexReplaceUnicodeEscapes.
constexpr TAspectSet2 kAsciiMapChars = AspectsOf<TAspectSet2>({faHexOneDigit, faHexTwoDigits, faHexFourDigits}) +
                                       AspectsFromTo<TAspectSet2>(faHexBraced, faUnicodeOtherDigits);

// The Create timer held while a dialog is shown, started again afterwards
// when it was running.
class TTimerHold {
 public:
  explicit TTimerHold(QTimer& Timer) : timer_(Timer), active_(Timer.isActive()) { timer_.stop(); }
  ~TTimerHold() {
    if (active_) timer_.start();
  }

 private:
  QTimer& timer_;
  bool active_;
};

}  // namespace

QWidget* TDMCreate::DialogParent() const { return regex_box_ ? regex_box_->window() : nullptr; }

// The maps serve the regex and the replacement: their Help button opens
// the regex's help context here, the replacement's where a replacement
// command shows them.
TFormASCII& TDMCreate::FormASCII() {
  if (!form_ascii_) form_ascii_ = new TFormASCII(DialogParent());
  form_ascii_->OnHelp = HelpOn(hcCharacters);
  return *form_ascii_;
}

TFormUnicode& TDMCreate::FormUnicode() {
  if (!form_unicode_) form_unicode_ = new TFormUnicode(DialogParent());
  form_unicode_->OnHelp = HelpOn(hcUnicode);
  return *form_unicode_;
}

TFormCharClass& TDMCreate::FormCharClass() {
  if (!form_char_class_) {
    form_char_class_ = new TFormCharClass(DialogParent());
    form_char_class_->OnHelp = HelpOn(hcCharClass);
    form_char_class_->AsciiMap = [this]() -> TFormASCII& { return FormASCII(); };
    form_char_class_->UnicodeMap = [this]() -> TFormUnicode& { return FormUnicode(); };
    SetClassPartDialogs(*form_char_class_);
  }
  return *form_char_class_;
}

// The class dialog's property and POSIX parts go through the Create panel's
// own dialogs. What they write goes inside the class, which they may not
// negate; the categories and POSIX classes replace their part (emptied when
// none is chosen), a script or block is added to it.
void TDMCreate::SetClassPartDialogs(TFormCharClass& Form) {
  Form.OnUnicodeCategory = [this](const std::u16string& Text, TRegexGenerator& Writer) {
    TFormUnicodeCategory& form = Dialogs().Category();
    form.InClass = true;
    form.CanNegateClass = false;
    form.LoadFromText(Text);
    if (form.exec() != QDialog::Accepted) return false;
    form.WriteRegex(Writer);
    return true;
  };
  Form.OnUnicodeScript = [this](const std::u16string&, TRegexGenerator& Writer) {
    TFormUnicodeScript& form = Dialogs().Script();
    if (form.exec() != QDialog::Accepted) return false;
    Writer.WriteUnicodeScript(form.Script, false);
    return true;
  };
  Form.OnUnicodeBlock = [this](const std::u16string&, TRegexGenerator& Writer) {
    TFormUnicodeBlock& form = Dialogs().Block();
    form.Generator = &Writer;
    const bool ok = form.exec() == QDialog::Accepted;
    form.Generator = nullptr;
    if (ok) Writer.WriteUnicodeBlock(form.Block, false);
    return ok;
  };
  Form.OnPOSIX = [this](const std::u16string& Text, TRegexGenerator& Writer) {
    return Dialogs().Posix().Execute(&Text, Writer, true, false);
  };
}

// ActionInsertASCII, ActionInsertUnicode and their replacement twins: the
// map in list mode for the regex (single-only for the replacement), the
// 8-bit map on the test subject's code page when that is a one-byte one.
void TDMCreate::InsertFromCharMap(bool Unicode, bool Replace) {
  TTimerHold hold(timer_);
  // Shows the map and lets it write its choice; false when cancelled or
  // nothing was chosen.
  auto run = [this, Replace](auto& Map) {
    Map.SetSingleOnly(Replace);
    if (Replace) Map.OnHelp = HelpOn(hcReplaceCharacters);
    if (!Map.Execute()) return false;
    if (Replace) return replace_generator_ && Map.WriteReplacement(*replace_generator_);
    SetupGenerator(ContextToken);
    return Map.WriteRegex(*generator_, InsertInClass);
  };
  if (!Unicode) {
    IVantoMainWindow* window = vanto_.MainWindow();
    if (TKVFileEditorControl* subject = window ? window->TestSubjectControl() : nullptr)
      if (subject->File() && ByteCharEncodings().Contains(subject->File()->Encoding))
        FormASCII().SetEncoding(subject->File()->Encoding);
  }
  if (!(Unicode ? run(FormUnicode()) : run(FormASCII()))) return;
  const char16_t* description = Unicode ? kInsUnicode : kInsASCII;
  if (Replace)
    InsertReplaceToken(description);
  else
    InsertRegexToken(description);
}

// ActionInsertCharClass: a new class from the dialog's parts.
void TDMCreate::InsertCharClass() {
  if (!regex_source_) return;
  TTimerHold hold(timer_);
  SetupGenerator(ContextToken);
  if (!FormCharClass().Execute(regex_parse_, nullptr, *generator_, *regex_source_, true)) return;
  if (!GeneratorText().empty()) InsertRegexToken(kInsCharClass);
}

// A valid character escape: the Unicode map for the code-point escapes, the
// 8-bit map for the two-digit ones, preset to the character.
void TDMCreate::EditCharacterWithMap(TRegexTreeToken* T) {
  const bool unicode = AspectIn(T->Aspect, RegexUnicodeEscapes);
  if (!unicode && !AspectIn(T->Aspect, kAsciiMapChars)) return;
  TTimerHold hold(timer_);
  const bool in_class = T->IsInCharClass();
  auto run = [this, T, in_class](auto& Map) {
    Map.SetSingleOnly(false);
    Map.SelectChar(T->Char);
    if (!Map.Execute()) return false;
    SetupGenerator(ContextToken);
    return Map.WriteRegex(*generator_, in_class);
  };
  if (unicode ? run(FormUnicode()) : run(FormASCII())) ReplaceRegexToken(unicode ? kInsUnicode : kInsASCII);
}

// A valid escape of the replacement: the map in single mode, preset to it.
void TDMCreate::EditReplaceCharacterWithMap(TRegexTreeToken* R) {
  const bool unicode = AspectIn(R->Aspect, RegexReplaceUnicodeEscapes);
  if (!unicode && !AspectIn(R->Aspect, RegexReplaceByteEscapes)) return;
  TTimerHold hold(timer_);
  auto run = [this, R](auto& Map) {
    Map.SetSingleOnly(true);
    Map.OnHelp = HelpOn(hcReplaceCharacters);
    Map.SelectChar(R->Char);
    return Map.Execute() && replace_generator_ && Map.WriteReplacement(*replace_generator_);
  };
  if (unicode ? run(FormUnicode()) : run(FormASCII())) ReplaceReplaceToken(unicode ? kInsUnicode : kInsASCII);
}

// A valid class token is edited in the class dialog. (An invalid class
// operator is not rewritten yet.)
void TDMCreate::EditCharClass(TRegexTreeToken* T) {
  if (T->TokenType == rttInvalid || !regex_source_) return;
  TTimerHold hold(timer_);
  if (!FormCharClass().Execute(regex_parse_, T, *generator_, *regex_source_, true)) return;
  if (!GeneratorText().empty()) ReplaceRegexToken(kInsCharClass);
}

}  // namespace vtq
