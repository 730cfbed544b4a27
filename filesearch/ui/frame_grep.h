#pragma once
// TFrameGREP: the GREP panel. It runs the program's current regex action
// over folders of files with the file-search engine: the user enters the
// folders, the file masks, where target files and backups go, and starts a
// preview, an execution or a quick execution. The engine's threads report
// by posted events (progress, each file, the end of the run); the panel
// shows the progress and keeps the results of the last run. Its settings
// go to the settings file and to GREP files (TVantoGREPAction).
//
// The error display of the search text is also used by the main window's
// compile step: the span of the error is selected in the regex or
// replacement box, the box takes the focus, and the message is shown with a
// tutorial button for its help topic.
//
// There is one panel in the process; it reaches the main window through its
// host (grep_host.h).
#include "filesearch/ui/brontavel_results_view.h"
#include <QEvent>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "filesearch/engine/brontavel_run_mode.h"
#include "filesearch/model/vocabularies.h"
#include "pattern/regex_purposes.h"
#include "shell/messenger.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QSplitter;
class QToolButton;

namespace vtq {

class IGREPHost;
class TBrontProgress;
class TBrontavelCore;
class TBrontavelResults;
class TResultsContext;
class TResultsFile;
class TResultsMatch;
class TCustomHistoryMenu;
class TFileHistoryMenu;
class TFormHistoryMenu;
class THistoryComboBox;
class TKVCustomEditorControl;
class TMemIniFile;
class TPopupExternalEditors;
class TSaveDataFormatDialog;
class TStream;
class TUndoAction;
class TVantoAction;
class TVantoGREPAction;
class TGREPMessageReceiver;

class TFrameGREP : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameGREP(QWidget* Parent = nullptr);
  ~TFrameGREP() override;

  // The main window, the current regex action and the preferences.
  void SetHost(IGREPHost* Host);
  IGREPHost* Host() const { return host_; }
  // The main window's regex and replacement boxes.
  void SetSearchTextBoxes(TKVCustomEditorControl* Regex, TKVCustomEditorControl* Replace);
  // Position is the error's offset in the box's text, Length the number of
  // code units it spans; InReplace names the replacement box.
  void ShowSearchTextError(const std::u16string& Message, const std::u16string& HelpTopic, int32_t Position,
                           int32_t Length, bool InReplace);

  // ---- the controls ----
  QWidget* PanelGREPSettings = nullptr;
  QLabel* LabelGREPFolders = nullptr;
  QLabel* LabelGREPMasks = nullptr;
  QLabel* LabelGREPTarget = nullptr;
  QLabel* LabelGREPBackup = nullptr;
  THistoryComboBox* ComboGREPFolders = nullptr;
  THistoryComboBox* ComboGREPMasks = nullptr;
  QToolButton* BtnGREPBrowse = nullptr;
  QComboBox* ComboTargetType = nullptr;
  THistoryComboBox* ComboTargetLocation = nullptr;
  QToolButton* BtnTargetLocation = nullptr;
  QComboBox* ComboBackupType = nullptr;
  THistoryComboBox* ComboBackupLocation = nullptr;
  QToolButton* BtnBackupLocation = nullptr;
  QCheckBox* CheckGREPRecurse = nullptr;
  QCheckBox* CheckGREPMaskInvert = nullptr;
  QCheckBox* CheckGREPBinary = nullptr;
  QCheckBox* CheckGREPLines = nullptr;
  QCheckBox* CheckGREPInvert = nullptr;
  TBrontProgress* ProgressGREP = nullptr;
  QSplitter* SplitterGREP = nullptr;
  // The results of the last run and their summary.
  TBrontavelResultsView* ResultsView = nullptr;
  TBrontavelResultsView* SummaryView = nullptr;

  // The GREP-file history (section "HistoryGREPOpen"); the main window
  // gives it a menu.
  TFileHistoryMenu* HistoryGREPOpen = nullptr;
  // The caption of a menu that lists it.
  static std::u16string HistoryMenuCaption();
  // The dialogs, made on first use.
  QFileDialog& DialogGREPOpen();
  QFileDialog& DialogGREPSave();
  QFileDialog& DialogGREPTarget();
  TSaveDataFormatDialog& DialogExport();
  // The message boxes: a history entry whose file is gone, and the search
  // text that does not compile.
  TMessenger MsgReopen;
  TMessenger MsgSearchTextError;
  // Opens the program's help at a topic; nothing while there is no help.
  std::function<void(const std::u16string& Topic)> OnHelpTopic;

  // ---- the actions ----
  QAction* ActionPreview = nullptr;
  QAction* ActionExecute = nullptr;
  QAction* ActionQuickExecute = nullptr;
  QAction* ActionUndo = nullptr;
  QAction* ActionWipeBackups = nullptr;
  QAction* ActionAbort = nullptr;
  QAction* ActionClear = nullptr;
  QAction* ActionOpen = nullptr;
  QAction* ActionSave = nullptr;
  QAction* ActionExport = nullptr;
  QAction* ActionBrontavel = nullptr;
  // Enables the actions by the state of the panel and the engine; runs by
  // itself when the loop is idle after a change, like every other update.
  void UpdateActions();
  // Whether a run may start now (the run rule of the three run actions).
  bool CanRun() const;

  // ---- choices ----
  // The target type of the selected item, by the current action's purpose;
  // an index outside 0 to 2 counts as item 0.
  TTargetType GetTargetType() const;
  TBackupType GetBackupType() const;
  // Refills the target choice for a purpose and selects its first item.
  void PurposeChanged(TRegexPurpose Purpose);
  void ComboTargetTypeChange();
  void ComboBackupTypeChange();
  // The location text and history of the mode not shown.
  std::u16string FolderModeText, FileModeText;
  QStringList FolderModeHistory, FileModeHistory;
  bool TargetIsFile = false;

  // ---- commands ----
  void RunGREP(TBrontavelRunMode Mode);
  void ClearResults();
  void Clear();
  void Abort();
  // Open and save a GREP file through their dialogs.
  void Open();
  void Save();
  void OpenCommandLineFile();
  void LoadFromStream(TStream& Stream);
  void HistoryGREPOpenHistory(int32_t Index);
  void HistoryGREPOpenMaintainOpen(const std::u16string& FileName);
  void HistoryGREPOpenMaintain(TCustomHistoryMenu* Menu);
  void BtnGREPBrowseClick();
  void BtnTargetLocationClick();
  void BtnBackupLocationClick();
  // Hands the current regex over to the file-search product.
  void ActionBrontavelExecute();
  // Set while the file-search product is the calling application: the
  // hand-off to it runs this (the Send command) instead.
  std::function<void()> OnBrontavelSend;
  // The file-search product's executable, looked for beside the program in
  // portable mode, else on PATH; empty when not found.
  void FindBrontavel();
  std::u16string BrontavelPath;
  // The values handed over for Action, each one argument.
  static QStringList BrontavelArguments(const TVantoAction& Action);

  // ---- settings ----
  void LoadSettings(TMemIniFile& Ini);
  void SaveSettings(TMemIniFile& Ini);

  // The GREP action, made on first use.
  TVantoGREPAction& GREPAction();
  bool HasGREPAction() const { return grep_action_ != nullptr; }

  // ---- the run ----
  // Results of the last run, owned once the run has finished.
  TBrontavelResults* Results() const;
  // The status pieces of the progress caption.
  QStringList GlobbedText, GreppedText;
  std::u16string StillGlobbingText;
  void LoadStatusTexts();
  // The progress caption for the engine's present state.
  std::u16string StatusCaption(const TBrontavelCore& Engine) const;
  // The last message shown in place of the results ("scanning", "undone").
  std::u16string ResultsMessage;
  // The undo record of the last execution, taken from the engine when the
  // run ends; a new run discards it.
  std::unique_ptr<TUndoAction> UndoAction;
  // Puts the files of the last execution back. A record that ends
  // "partially" stays for a retry and the message names each file left.
  void UndoRun();
  // Deletes the backups of the last execution and frees the record.
  void WipeBackups();
  // The handlers of the engine's events, also called by tests.
  void WMGREPStatus();
  void WMGREPFileDone();
  void WMGREPFinished();
  // The height FrameResize gives the summary view for a frame height, or -1
  // when it keeps its height.
  static int32_t SummaryHeight(int32_t Available, int32_t MinSize, int32_t SummaryHeight, int32_t ResultsHeight);

  // Clicks in the results view: the file, the context or the match opens
  // in the Test panel with its span selected (in the target file when an
  // execution wrote one).
  void ResultsFileClick(const TResultsFile& File);
  void ResultsContextClick(const TResultsContext& Context);
  void ResultsMatchClick(const TResultsMatch& Match, bool OnReplacement);

  // What the results views show of a run; Replacements follows each run's
  // purpose, ShowBackups the preference.
  TResultsOptions ResultsOptions;
  // The colourers of the two views, set up with their click events.
  TSyntaxParserBrontavel ResultsParser, SummaryParser;
  // Builds the results text and the summary text of the run's results.
  void ShowResults(bool Incremental);
  // The views' build ends: the final build hides the progress; the summary
  // view is shown only when it holds text.
  void MainViewBuilt();
  void SummaryViewBuilt();
  // Exports the results text to a file the user picks: HTML, RTF or text
  // by its extension, after the running build is shown.
  void Export();
  void ExportTo(const std::u16string& FileName, EncodingId Encoding);

  // Applies the host's preferences of the GREP results to both views and
  // their colourers, and lets the temporary storage read its settings again.
  void ApplyPreferences();

  // The external editors' drop-down, owned by the panel. Before it opens it
  // lists what there is to edit.
  QMenu* CreateExternalEditorsPopup();
  TPopupExternalEditors* ExternalEditors = nullptr;

 protected:
  bool event(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void BuildControls();
  void BuildActions();
  void ScheduleUpdate();
  // Runs a user's command; its failure goes to the host's error display.
  void Guarded(const std::function<void()>& Command);
  void SwitchLocationMode(bool ToFile);
  void TakeResults(bool Final);
  void ExternalEditorsPopup();
  void OpenInTestPanel(const std::u16string& Path, int32_t Start, int32_t End);
  QFileDialog& MakeDialog(std::unique_ptr<QFileDialog>& Dialog, const char* Name, const char16_t* Title,
                          const char16_t* Filter, bool Save);

  IGREPHost* host_ = nullptr;
  TKVCustomEditorControl* regex_ = nullptr;
  TKVCustomEditorControl* replace_ = nullptr;
  std::unique_ptr<TVantoGREPAction> grep_action_;
  std::unique_ptr<TGREPMessageReceiver> receiver_;
  std::unique_ptr<TBrontavelResults> results_;
  TBrontavelResults* running_results_ = nullptr;  // the engine's, during a run
  std::unique_ptr<QFileDialog> dialog_open_, dialog_save_, dialog_target_;
  std::unique_ptr<TSaveDataFormatDialog> dialog_export_;
  std::unique_ptr<TFormHistoryMenu> history_dialog_;
  std::chrono::steady_clock::time_point start_time_;
  bool update_scheduled_ = false;
};

}  // namespace vtq
