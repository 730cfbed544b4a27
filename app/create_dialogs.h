#pragma once
// The insert dialogs of the Create panel for Unicode properties, POSIX
// classes, quantifiers, backreferences, calls and recursion: each made on
// first use and kept, with its choices, until the Create panel goes.
#include <QWidget>
#include <memory>

#include "panels/posix_dialog_qt.h"
#include "panels/reference_dialogs_qt.h"
#include "panels/unicode_dialogs_qt.h"

namespace vtq {

struct TCreateDialogs {
  // The window the dialogs belong to (nullptr: none).
  QWidget* Owner = nullptr;

  template <class TForm>
  TForm& Get(std::unique_ptr<TForm>& Form) {
    if (!Form) Form = std::make_unique<TForm>(Owner);
    return *Form;
  }
  TFormUnicodeCategory& Category() { return Get(category_); }
  TFormUnicodeScript& Script() { return Get(script_); }
  TFormUnicodeBlock& Block() { return Get(block_); }
  TFormPOSIX& Posix() { return Get(posix_); }
  TFormQuantifier& Quantifier() { return Get(quantifier_); }
  TFormBackreference& Backreference() { return Get(backreference_); }
  TFormBackreferenceReplace& BackreferenceReplace() { return Get(backreference_replace_); }
  TFormCall& Call() { return Get(call_); }
  TFormRecurse& Recurse() { return Get(recurse_); }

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
