// The GREP panel's tool bar in the main window: BtnGREP runs a preview at
// once where nothing would be written, and otherwise offers the run, undo
// and backup actions; BtnGREPEdit loads the results file under the caret
// into the Test panel, or offers the external editors.
#include <QComboBox>
#include <QLayout>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/dm_platform.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/results/brontavel_data.h"
#include "filesearch/model/results_file.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/grep_host.h"
#include "app/command_line.h"
#include "app/dm_vanto.h"
#include "shell/history_menus.h"
#include "shell/product_ads.h"
#include "app/vanto_prefs.h"
#include "platform/exception.h"
#include "settings/prefs_base.h"

namespace vtq {

namespace {

// A tool button whose main part runs Click and whose arrow opens Menu.
QToolButton* NewDropDownButton(QToolBar* Bar, const char* Name, const QString& Caption, QMenu* Menu) {
  auto* button = new QToolButton(Bar);
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Caption);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  button->setMenu(Menu);
  // The tool bar shows and hides a widget through its action, so the action gets a name of its own
  // to be found by: "BtnGREP" becomes "BtnGREPItem".
  Bar->addWidget(button)->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Item"));
  return button;
}

// Opens a button's drop-down below it without waiting for the choice.
void DropDown(QToolButton* Button, QMenu* Menu) {
  // popup() takes screen coordinates; the point is the button's lower left corner. A button
  // without a menu does nothing.
  if (Menu) Menu->popup(Button->mapToGlobal(QPoint(0, Button->height())));
}

}  // namespace

// What the GREP panel needs of the main window, the current regex action
// and the preferences.
class TFormVantorique::TGREPWindowHost : public IGREPHost {
 public:
  explicit TGREPWindowHost(TFormVantorique& Form) : f_(Form) {}
  // The address of the window's live action, not a copy: it is not null, and what it points to
  // changes with the window.
  const TVantoAction* CurrentAction() override { return &f_.vanto_.CurrentAction(); }
  void AddToHistory(std::unique_ptr<TVantoAction> Action) override { f_.vanto_.AddToHistory(std::move(Action), -1); }
  TKVFileEditorControl* SubjectEditor() override { return f_.edit_test_subject_; }
  void ShowGREPPanel() override { f_.ShowPanel(pGREP); }
  void ShowTestPanel() override { f_.ActivatePanel(pTest); }
  // Through the main window's hook, which gives the dialogs the product web
  // address of the settings.
  void ShowBrontavelAd() override { vtq::ShowBrontavelAd(&f_); }
  void ShowPagruneProAd() override { vtq::ShowPagruneProAd(&f_); }
  std::u16string ProgramFolder() override { return vtq::ProgramFolder(); }
  bool PortableMode() override { return vtq::PortableMode(); }
  void ShowError(const std::u16string& Message) override { f_.vanto_.Platform().MsgError.Execute(Message); }
  std::u16string CommandLineGREPFile() override { return CommandLine().CmdGrepFile; }
  // Without preferences each setting has its own fallback: the GREP action is preserved, while
  // backup files below are not shown.
  bool PreserveGREP() override { return !f_.prefs_ || f_.prefs_->PreserveGREP; }
  bool ShowBackupFiles() override { return f_.prefs_ && f_.prefs_->ShowBackupFiles; }
  void ApplyToGREPResults(TKVEditorView& View, TKVEditorText& Editor) override {
    if (f_.prefs_) f_.prefs_->ApplyToGREPResults(View, Editor);
  }
  // Null without preferences, so the panel has to be ready for having no colors.
  const TSyntaxColors* GREPColors() override { return f_.prefs_ ? &f_.prefs_->GetGREPColors() : nullptr; }

 private:
  // The window owns this host through grep_host_, so the reference holds as long as the host
  // lives.
  TFormVantorique& f_;
};

// The panel gets a bare pointer while grep_host_ keeps the ownership, so the host must stay alive
// for as long as the panel can call it.
void TFormVantorique::SetupGREPPanel() {
  grep_host_ = std::make_unique<TGREPWindowHost>(*this);
  frame_grep_->SetHost(grep_host_.get());
}

// Does nothing when the command line names no GREP file. A file that can't be opened is reported
// and the window carries on.
void TFormVantorique::OpenCommandLineGREPFile() {
  if (CommandLine().CmdGrepFile.empty()) return;
  try {
    frame_grep_->OpenCommandLineFile();
  } catch (const Exception& E) {
    vanto_.Platform().MsgError.Execute(E.Message());
  }
}

// Builds the GREP tool bar with its two split buttons, and the pop-up menu of the results views.
// The menus share the panel's own actions, so enabling or triggering one acts the same in every
// place. frame_grep_ must already be in the page's layout.
void TFormVantorique::CreateGREPBar() {
  QWidget* page = panels_[pGREP]->widget();
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  // Runs from the back because takeAt moves the later items down by one; going forward would skip
  // the item behind each spacer. takeAt also hands the item to the caller, hence the delete. With
  // the spacers gone the panel can fill the page.
  for (int i = layout->count() - 1; i >= 0; --i)
    if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
  layout->setStretchFactor(frame_grep_, 1);

  auto* bar = new QToolBar(page);
  bar->setObjectName(QStringLiteral("BarGREP"));
  layout->insertWidget(0, bar);
  popup_grep_action_ = new QMenu(bar);
  popup_grep_action_->setObjectName(QStringLiteral("PopupGREPAction"));
  // The actions are enabled or disabled just before the menu shows, so it reflects the panel's
  // state at that moment.
  connect(popup_grep_action_, &QMenu::aboutToShow, frame_grep_, &TFrameGREP::UpdateActions);
  popup_grep_action_->addActions({frame_grep_->ActionPreview, frame_grep_->ActionExecute,
                                  frame_grep_->ActionQuickExecute});
  popup_grep_action_->addSeparator();
  popup_grep_action_->addActions({frame_grep_->ActionUndo, frame_grep_->ActionWipeBackups});
  btn_grep_ = NewDropDownButton(bar, "BtnGREP", ToQString(kPanelGREPCaption), popup_grep_action_);
  btn_grep_edit_ =
      NewDropDownButton(bar, "BtnGREPEdit", ToQString(kBtnGREPEdit), frame_grep_->CreateExternalEditorsPopup());
  // The results views' pop-up menu: every command of the panel, with the
  // GREP-file history under the open command.
  auto* popup = new QMenu(frame_grep_);
  popup->setObjectName(QStringLiteral("PopupGREP"));
  connect(popup, &QMenu::aboutToShow, frame_grep_, &TFrameGREP::UpdateActions);
  popup->addActions({frame_grep_->ActionPreview, frame_grep_->ActionExecute, frame_grep_->ActionQuickExecute,
                     frame_grep_->ActionAbort});
  popup->addSeparator();
  popup->addActions({frame_grep_->ActionUndo, frame_grep_->ActionWipeBackups});
  popup->addSeparator();
  popup->addActions({frame_grep_->ActionClear, frame_grep_->ActionOpen});
  // Added at this point to stand directly under the open command, as a menu keeps the order of its
  // additions.
  QMenu* history = popup->addMenu(ToQString(TFrameGREP::HistoryMenuCaption()));
  history->setObjectName(QStringLiteral("PopupGREPOpen"));
  // The panel holds the file history; the window supplies the captions and the submenu to show it
  // in.
  TFileHistoryMenu& files = *frame_grep_->HistoryGREPOpen;
  files.SClear = kHistoryClear;
  files.SFreshen = kHistoryFreshen;
  files.SMaintain = kHistoryMaintain;
  files.SetPopupMenu(history);
  popup->addActions({frame_grep_->ActionSave, frame_grep_->ActionExport});
  popup->addSeparator();
  popup->addAction(frame_grep_->ActionBrontavel);
  // Both views share the one menu, which the panel owns as its parent.
  for (TBrontavelResultsView* view : {frame_grep_->ResultsView, frame_grep_->SummaryView}) view->PopupMenu = popup;
  connect(btn_grep_, &QToolButton::clicked, this, [this] { BtnGREPClick(); });
  connect(btn_grep_edit_, &QToolButton::clicked, this, [this] { BtnGREPEditClick(); });
}

// Starts a preview when the regex action is not a replacement and the target type is the first
// entry or none (index 0 or -1). Otherwise it opens the menu, so that the user picks the command.
void TFormVantorique::BtnGREPClick() {
  // A disabled QAction ignores trigger(), so the enabled states must be current before the preview
  // is triggered.
  frame_grep_->UpdateActions();
  if (vanto_.CurrentAction().Purpose != rpReplace && frame_grep_->ComboTargetType->currentIndex() <= 0)
    frame_grep_->ActionPreview->trigger();
  else
    DropDown(btn_grep_, popup_grep_action_);
}

// Looks at the results line under the caret. If it stands for a file, that file is loaded into the
// Test panel; on other lines, or without results, the cast gives null and the external editors
// drop down.
void TFormVantorique::BtnGREPEditClick() {
  TBrontavelResultsView* view = frame_grep_->ResultsView;
  if (view && view->Document)
    if (const auto* file = dynamic_cast<const TResultsFile*>(view->Document->ItemAt(view->CaretLine()))) {
      // A refusal ends the click; the editors' menu is not offered in its place.
      if (!vanto_.TestSubjectMayBeReplaced()) return;
      try {
        // Loaded before the panel is switched, so that after a failure the user is still at the
        // results, with the message.
        edit_test_subject_->LoadFromFile(file->Path);
      } catch (const Exception& E) {
        vanto_.Platform().MsgError.Execute(E.Message());
        return;
      }
      ActivatePanel(pTest);
      return;
    }
  DropDown(btn_grep_edit_, btn_grep_edit_->menu());
}

}  // namespace vtq
