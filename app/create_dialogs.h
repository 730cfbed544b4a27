#pragma once
// The insert dialogs of the Create panel for Unicode properties, POSIX
// classes, quantifiers, backreferences, calls and recursion: each made on
// first use and kept, with its choices, until the Create panel goes. Each
// one's Help button opens the help context of the actions that use it.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/create_help_contexts.h"

#include "panels/posix_dialog_qt.h"
#include "panels/reference_dialogs_qt.h"
#include "panels/unicode_dialogs_qt.h"

namespace vtq {

struct TCreateDialogs {
  // The window the dialogs belong to (nullptr: none).
  QWidget* Owner = nullptr;
  // What a dialog's Help button runs for a help context (unset: nothing).
  std::function<std::function<void()>(THelpContext)> HelpOn;

  template <class TForm>
  TForm& Get(std::unique_ptr<TForm>& Form, THelpContext Help) {
    if (!Form) {
      Form = std::make_unique<TForm>(Owner);
      if (HelpOn) Form->OnHelp = HelpOn(Help);
    }
    return *Form;
  }
  TFormUnicodeCategory& Category() { return Get(category_, hcUnicode); }
  TFormUnicodeScript& Script() { return Get(script_, hcUnicode); }
  TFormUnicodeBlock& Block() { return Get(block_, hcUnicode); }
  TFormPOSIX& Posix() { return Get(posix_, hcPosix); }
  TFormQuantifier& Quantifier() { return Get(quantifier_, hcQuantifier); }
  TFormBackreference& Backreference() { return Get(backreference_, hcBackreference); }
  TFormBackreferenceReplace& BackreferenceReplace() { return Get(backreference_replace_, hcReplaceBackreference); }
  TFormCall& Call() { return Get(call_, hcRecursion); }
  TFormRecurse& Recurse() { return Get(recurse_, hcRecursion); }

 private:
  std::unique_ptr<TFormUnicodeCategory> category_;
  std::unique_ptr<TFormUnicodeScript> script_;
  std::unique_ptr<TFormUnicodeBlock> block_;
  std::unique_ptr<TFormPOSIX> posix_;
  std::unique_ptr<TFormQuantifier> quantifier_;
  std::unique_ptr<TFormBackreference> backreference_;
  std::unique_ptr<TFormBackreferenceReplace> backreference_replace_;
  std::unique_ptr<TFormCall> call_;
  std::unique_ptr<TFormRecurse> recurse_;
};

}  // namespace vtq
