// The action data module's three history menus and the regex undo actions.
#include <QAction>

#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/history_menus.h"
#include "shell/undo_dx.h"
#include "app/vanto_files.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"

namespace vtq {

namespace {

constexpr char16_t kHistoryTestOpen[] = u"HistoryTestOpen";
constexpr char16_t kHistoryTestURL[] = u"HistoryTestURL";
constexpr char16_t kHistoryLibraryOpen[] = u"HistoryLibraryOpen";

struct THistoryTexts {
  const char16_t *ItemHint, *Clear, *ClearHint, *Freshen, *FreshenHint, *Maintain, *MaintainHint, *Empty;
};

void SetTexts(TCustomHistoryMenu& Menu, const THistoryTexts& Texts) {
  Menu.SItemHint = Texts.ItemHint;
  Menu.SClear = Texts.Clear;
  Menu.SClearHint = Texts.ClearHint;
  Menu.SFreshen = Texts.Freshen;
  Menu.SFreshenHint = Texts.FreshenHint;
  Menu.SMaintain = Texts.Maintain;
  Menu.SMaintainHint = Texts.MaintainHint;
  Menu.SEmpty = Texts.Empty;
}

// What an undo object sets on a QAction: enabled state, caption, and the
// hint's short part as tool tip and its long part in the status bar.
class TUndoActionLink : public IUndoAction {
 public:
  explicit TUndoActionLink(QAction& Action) : action_(Action) {}
  void SetEnabled(bool Enabled) override { action_.setEnabled(Enabled); }
  void SetCaption(const std::u16string& Caption) override { action_.setText(ToQString(Caption)); }
  void SetHint(const std::u16string& Hint) override {
    const size_t bar = Hint.find(u'|');
    action_.setToolTip(ToQString(Hint.substr(0, bar)));
    action_.setStatusTip(ToQString(bar == std::u16string::npos ? Hint : Hint.substr(bar + 1)));
  }

 private:
  QAction& action_;
};

}  // namespace

void TDMVanto::CreateHistoryMenus() {
  history_library_open_ = std::make_unique<TFileHistoryMenu>(this);
  history_library_open_->setObjectName(QString::fromUtf16(kHistoryLibraryOpen));
  SetTexts(*history_library_open_, {kHistoryLibraryOpenItemHint, kHistoryClear, kHistoryLibraryOpenClearHint,
                                    kHistoryFreshen, kHistoryLibraryOpenFreshenHint, kHistoryMaintain,
                                    kHistoryLibraryOpenMaintainHint, kHistoryLibraryOpenEmpty});
}

// An empty library history offers the library beside the program.
void TDMVanto::LoadHistoryMenus(TMemIniFile& Ini) {
  HistoryTestOpen().LoadHistory(Ini, kHistoryTestOpen);
  HistoryTestURL().LoadHistory(Ini, kHistoryTestURL);
  HistoryLibraryOpen().LoadHistory(Ini, kHistoryLibraryOpen);
  if (HistoryLibraryOpen().GetCount() == 0) {
    const std::u16string library = ChangeFileExt(ProgramPath(), u".vql");
    if (FileExists(library)) HistoryLibraryOpen().AddItem(library);
  }
}

// The Test panel's menus are made with the Test commands' state on first use.
void TDMVanto::SaveHistoryMenus(TMemIniFile& Ini) const {
  auto& self = const_cast<TDMVanto&>(*this);
  self.HistoryTestOpen().SaveHistory(Ini, kHistoryTestOpen);
  self.HistoryTestURL().SaveHistory(Ini, kHistoryTestURL);
  self.HistoryLibraryOpen().SaveHistory(Ini, kHistoryLibraryOpen);
}

// Undo and Redo step through the regex undo object, and show its state on
// every pass of the update handlers.
void TDMVanto::BindRegexUndoActions() {
  QAction* undo = FindAction(u"ActionRegexUndo");
  QAction* redo = FindAction(u"ActionRegexRedo");
  if (!undo || !redo) return;
  connect(undo, &QAction::triggered, this, [this] {
    if (regex_undo_ && regex_undo_->UndoCount() > 0) regex_undo_->Undo();
    UpdateActions();
  });
  connect(redo, &QAction::triggered, this, [this] {
    if (regex_undo_ && regex_undo_->RedoCount() > 0) regex_undo_->Redo();
    UpdateActions();
  });
  AddUpdateHandler([this] { UpdateRegexUndoActions(); });
}

void TDMVanto::UpdateRegexUndoActions() {
  QAction* undo = FindAction(u"ActionRegexUndo");
  QAction* redo = FindAction(u"ActionRegexRedo");
  if (!regex_undo_ || !undo || !redo) return;
  TUndoActionLink undo_link(*undo), redo_link(*redo);
  regex_undo_->UpdateUndoAction(undo_link);
  regex_undo_->UpdateRedoAction(redo_link);
}

}  // namespace vtq
