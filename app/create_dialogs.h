#pragma once
// The insert dialogs of the Create panel for Unicode properties, POSIX
// classes, quantifiers, backreferences, calls and recursion: each made on
// first use and kept, with its choices, until the Create panel goes. Each
// one's Help button opens the help context of the actions that use it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "app/create_help_contexts.h"

#include "panels/posix_dialog_qt.h"
#include "panels/reference_dialogs_qt.h"
#include "panels/unicode_dialogs_qt.h"

namespace vtq {

struct TCreateDialogs {
  TCreateDialogs() = default;
  TCreateDialogs(const TCreateDialogs&) = delete;
  TCreateDialogs& operator=(const TCreateDialogs&) = delete;
  // The dialogs the owner window has not taken with it.
  ~TCreateDialogs() {
    for (QWidget* form : std::initializer_list<QWidget*>{category_, script_, block_, posix_, quantifier_,
                                                         backreference_, backreference_replace_, call_, recurse_})
      delete form;
  }

  // The window the dialogs belong to (nullptr: none): they centre on it and
  // stay above it. Read when a dialog is made; a window that goes first
  // takes its dialogs with it.
  QWidget* Owner = nullptr;
  // What a dialog's Help button runs for a help context (unset: nothing).
  std::function<std::function<void()>(THelpContext)> HelpOn;

  template <class TForm>
  TForm& Get(QPointer<TForm>& Form, THelpContext Help) {
    if (!Form) {
      Form = new TForm(Owner);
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
  QPointer<TFormUnicodeCategory> category_;
  QPointer<TFormUnicodeScript> script_;
  QPointer<TFormUnicodeBlock> block_;
  QPointer<TFormPOSIX> posix_;
  QPointer<TFormQuantifier> quantifier_;
  QPointer<TFormBackreference> backreference_;
  QPointer<TFormBackreferenceReplace> backreference_replace_;
  QPointer<TFormCall> call_;
  QPointer<TFormRecurse> recurse_;
};

}  // namespace vtq
