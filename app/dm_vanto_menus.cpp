// The action data module's three history menus and the regex undo actions.
#include <QAction>

#include "app/dm_vanto.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/shell/history_menus.h"
#include "app/shell/undo_dx.h"
#include "app/vanto_files.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"

namespace vtq {

namespace {

constexpr char16_t kHistoryTestOpen[] = u"HistoryTestOpen";
constexpr char16_t kHistoryTestURL[] = u"HistoryTestURL";
constexpr char16_t kHistoryLibraryOpen[] = u"HistoryLibraryOpen";
// How many recently opened test files are kept.
constexpr int32_t kTestOpenMaxSaved = 100;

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
  HistoryTestOpen = std::make_unique<TFileHistoryMenu>(this);
  HistoryTestOpen->setObjectName(QString::fromUtf16(kHistoryTestOpen));
  HistoryTestOpen->MaxSavedCount = kTestOpenMaxSaved;
  SetTexts(*HistoryTestOpen, {kHistoryTestOpenItemHint, kHistoryClear, kHistoryTestOpenClearHint, kHistoryFreshen,
                              kHistoryTestOpenFreshenHint, kHistoryMaintain, kHistoryTestOpenMaintainHint,
                              kHistoryTestOpenEmpty});
  HistoryLibraryOpen = std::make_unique<TFileHistoryMenu>(this);
  HistoryLibraryOpen->setObjectName(QString::fromUtf16(kHistoryLibraryOpen));
  SetTexts(*HistoryLibraryOpen, {kHistoryLibraryOpenItemHint, kHistoryClear, kHistoryLibraryOpenClearHint,
                                 kHistoryFreshen, kHistoryLibraryOpenFreshenHint, kHistoryMaintain,
                                 kHistoryLibraryOpenMaintainHint, kHistoryLibraryOpenEmpty});
  HistoryTestURL = std::make_unique<THistoryMenu>(this);
  HistoryTestURL->setObjectName(QString::fromUtf16(kHistoryTestURL));
  SetTexts(*HistoryTestURL, {kHistoryTestURLItemHint, kHistoryClear, kHistoryTestURLClearHint, u"", u"",
                             kHistoryMaintain, kHistoryTestURLMaintainHint, kHistoryTestURLEmpty});
}

// An empty library history offers the library beside the program.
void TDMVanto::LoadHistoryMenus(TMemIniFile& Ini) {
  HistoryTestOpen->LoadHistory(Ini, kHistoryTestOpen);
  HistoryTestURL->LoadHistory(Ini, kHistoryTestURL);
  HistoryLibraryOpen->LoadHistory(Ini, kHistoryLibraryOpen);
  if (HistoryLibraryOpen->GetCount() == 0) {
    const std::u16string library = ChangeFileExt(ProgramPath(), u".vql");
    if (FileExists(library)) HistoryLibraryOpen->AddItem(library);
  }
}

void TDMVanto::SaveHistoryMenus(TMemIniFile& Ini) const {
  HistoryTestOpen->SaveHistory(Ini, kHistoryTestOpen);
  HistoryTestURL->SaveHistory(Ini, kHistoryTestURL);
  HistoryLibraryOpen->SaveHistory(Ini, kHistoryLibraryOpen);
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
  AddUpdateHandler([this, undo, redo] {
    if (!regex_undo_) return;
    TUndoActionLink undo_link(*undo), redo_link(*redo);
    regex_undo_->UpdateUndoAction(undo_link);
    regex_undo_->UpdateRedoAction(redo_link);
  });
}

}  // namespace vtq
