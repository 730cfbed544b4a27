// The presets dialog and the comparison dialog behind the first item of the
// preset, convert and compare lists.
#include <QApplication>

#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "codegen/ui/dm_use.h"
#include "codegen/ui/template_editor_qt.h"
#include "codegen/vantorique_template.h"
#include "data/ui/form_vanto_flavors.h"
#include "platform/exception.h"
#include "shell/help_viewer.h"
#include "shell/dm_platform.h"
#include "shell/messenger.h"

namespace vtq {

namespace {

// The Use panel's template languages and the template editor, for the dialogs.
class TUseTemplates : public IFlavorTemplates {
 public:
  // Takes the preset as a function rather than a value, so RestoreLanguage reads whichever preset
  // is current at that moment.
  TUseTemplates(std::function<TVantoFlavor()> CurrentPreset, std::function<void(const std::u16string&)> ShowError)
      : current_(std::move(CurrentPreset)), show_error_(std::move(ShowError)) {}
  std::vector<std::u16string> GetLanguageNames() override {
    std::vector<std::u16string> names;
    if (DMUse())
      for (const auto& [name, language] : DMUse()->GetLanguageNames()) names.push_back(name);
    return names;
  }
  // Returns -1 when there is no Use module, an index that GetFileTitle answers with an empty
  // title.
  int32_t IndexOfFileName(const std::u16string& FileName) override {
    return DMUse() ? DMUse()->IndexOfFileName(FileName) : -1;
  }
  std::u16string GetFileTitle(int32_t Language) override {
    // Valid indexes run from 0 to LanguageCount() - 1: with three languages, both -1 and 3 give an
    // empty title.
    if (!DMUse() || Language < 0 || Language >= DMUse()->LanguageCount()) return {};
    return DMUse()->GetLanguage(Language).GetFileTitle();
  }
  // The editor entry point clears the Use panel's language itself and takes
  // the current preset's language again afterwards.
  void ClearLanguage() override {}
  void EditTemplates(int32_t Language) override {
    // An Exception from the editor ends here as a message, so the calling dialog carries on; other
    // exception types pass through.
    try {
      ShowTemplateEditor(Language, QApplication::activeWindow());
    } catch (const Exception& E) {
      show_error_(E.Message());
    }
  }
  void RestoreLanguage() override {
    if (DMUse()) DMUse()->SetFlavorLanguage(current_());
  }

 private:
  std::function<TVantoFlavor()> current_;
  std::function<void(const std::u16string&)> show_error_;
};

}  // namespace

// Installs the two dialog launchers without creating a dialog. The template adapter is made first
// because each dialog receives a plain pointer to it, so it must outlive their use of it.
void TFormVantorique::SetupFlavorDialogs() {
  flavor_templates_ = std::make_unique<TUseTemplates>([this] { return vanto_.CurrentActionRef().Flavor; },
                                                      [this](const std::u16string& Message) {
                                                        vanto_.Platform().MsgError.Execute(Message);
                                                      });
  auto prepare = [this](TFormVantoFlavors& Form) {
    Form.Templates = flavor_templates_.get();
    // The ini file is fetched from prefs_ at each save, not when the dialog is set up.
    Form.SaveFlavors = [this](TVantoFlavors& List) { List.SaveToIni(prefs_->IniFile()); };
    Form.OnHelp = [this](int32_t Context) { help_->ShowContext(Context); };
  };
  ExecuteFlavorsDialog = [this, prepare](TVantoFlavor& Preset) {
    // The first call creates and prepares the dialog; later calls reuse the same object, so
    // prepare runs once for it. Preset is passed by reference and Execute's result goes straight
    // back to the caller.
    if (!form_flavors_) {
      form_flavors_ = std::make_unique<TFormVantoFlavors>(this);
      prepare(*form_flavors_);
    }
    return form_flavors_->Execute(Preset);
  };
  // Works the same way with its own dialog object, so the two dialogs share the templates, saving
  // and help but not their form state.
  ExecuteCompareDialog = [this, prepare](TVantoFlavor& Preset) {
    if (!form_compare_flavors_) {
      form_compare_flavors_ = std::make_unique<TFormCompareFlavors>(this);
      prepare(*form_compare_flavors_);
    }
    return form_compare_flavors_->Execute(Preset);
  };
}

}  // namespace vtq
