// Printing the regex tree: the tree exported as text is shown in the print
// preview, which keeps its settings in the section "Print".
#include <QFont>

#include "app/dm_create.h"
#include "app/form_vantorique.h"
#include "app/vanto_prefs.h"
#include "buffer/file_store.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/controls/print_preview_qt.h"
#include "editor/text/edit_text.h"
#include "tree/tree_export.h"
#include "settings/ui/form_placement_qt.h"

namespace vtq {

namespace {

constexpr char16_t kPrintSection[] = u"Print";

// The preview keeps its size through the settings' form placement.
void InstallFormSizeHooks() {
  TFormSizeHooks& hooks = FormSizeHooks();
  if (hooks.Restore) return;
  hooks.Restore = [](TMemIniFile& Ini, std::u16string_view Section, QWidget* Form) {
    return RestoreFormSize(Ini, Section, Form);
  };
  hooks.Save = [](TMemIniFile& Ini, std::u16string_view Section, QWidget* Form) {
    SaveFormSizeToIni(Ini, Section, Form);
  };
  hooks.FitToWorkArea = [](QWidget* Form) { FitFormToWorkArea(Form); };
}

}  // namespace

void TFormVantorique::PrintTree(const std::u16string& Title) {
  InstallFormSizeHooks();
  if (!print_preview_) {
    print_preview_ = std::make_unique<TKVEditorPrintPreview>(this);
    print_preview_->LoadSettings(prefs_->IniFile(), kPrintSection, true, true);
  }
  TKVEditorPrinter& printer = *print_preview_->EditorPrinter;
  // The regexes' own font, in black.
  printer.FontColor = clBlack;
  printer.SetViewFont(edit_regex_->ViewFont());
  std::unique_ptr<TKVEditorFile> text = create_.ExportTree(1, Title, tefPlainText);
  auto editor = std::make_unique<TKVEditorText>(&printer);
  editor->SetData(text.get());
  editor->CompleteParagraphs();
  // The editor and its text go on every path, detached first.
  struct TDetach {
    TKVEditorPrinter& Printer;
    ~TDetach() { Printer.SetEditor(nullptr); }
  } detach{printer};
  printer.Title = Title;
  printer.SetEditor(editor.get());
  print_preview_->exec();
  if (print_preview_->Printed) {
    print_preview_->SaveSettings(prefs_->IniFile(), kPrintSection, true);
    prefs_->FlushIniFile();
  }
}

}  // namespace vtq
