#pragma once
// TFormTemplateEditor: the modal window in which users make and change
// source-code templates: the language's properties, the code of every regex
// mode, the functions with their parameters and code, with coloured
// placeholders and a live preview of the code a function makes.
#include <QDialog>
#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "codegen/vantorique_template.h"
#include "data/vanto_action.h"
#include "shell/messenger.h"

class QCheckBox;
class QComboBox;
class QDockWidget;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QMainWindow;
class QMenu;
class QStatusBar;
class QToolButton;

namespace vtq {

class TDMUse;
class TFormRAROGet;
class TProxySettings;
class TFormTemplateEditorModes;
class TKVStringEditorControl;
class TSyntaxParser;
class TUndoBase;

// A colouring scheme the editor offers for a template.
struct TTemplateScheme {
  std::u16string Name;
  std::u16string Path;
  bool User = false;  // it lies in the user's scheme folder
};

class TFormTemplateEditor : public QDialog {
  Q_OBJECT

 public:
  explicit TFormTemplateEditor(TDMUse& Use, QWidget* Parent = nullptr);
  ~TFormTemplateEditor() override;

  TVantoriqueLanguage& Template() const { return *template_; }
  TVantoriqueFunction* CurrentFunction() const { return function_; }
  // Reads the file of the Use panel's template Index and edits it. A read
  // error propagates and leaves the template edited before in place.
  void OpenTemplate(int32_t Index);
  // The Use panel's template of that file name, when there is one.
  void OpenTemplateByFileName(const std::u16string& Name);
  // Fills every control from the template; no unsaved changes after.
  void LoadControls();
  // Whether there are unsaved changes (the save button is enabled).
  bool Modified() const;

  // The commands of the toolbar and the function list.
  void NewTemplate();
  bool Save();
  bool SaveAs();
  void FunctionNew();
  void FunctionDelete();
  void FunctionUp();
  void FunctionDown();
  // Inserts Text at the code's caret; wraps the code's selection in a pair.
  void InsertPlaceholder(const std::u16string& Text);
  void InsertConditional(const std::u16string& Before, const std::u16string& After);
  // The mode-choice dialog, and its text inserted after OK.
  void InsertModeListSpecific();
  // The code of the current function again into the preview.
  void UpdatePreview();

  // --- Colouring schemes ---
  // The schemes offered (the program's scheme list); FillSchemeCombo shows them.
  std::function<std::vector<TTemplateScheme>()> SchemeSource;
  // The user's scheme folder: the scheme editor's working folder.
  std::u16string UserSchemeFolder;
  // Where the scheme editor is looked for (with "../Pagrune Pro 7/" beside it).
  std::u16string ProgramFolder;
  // Refills the scheme box, keeping the scheme shown.
  void FillSchemeCombo();
  // Starts the scheme editor on the scheme shown, or opens its download page.
  void EditScheme();
  // The scheme download dialog; answers whether it changed the schemes. By
  // default, with the Use panel model's scheme list, the download dialog of
  // that list (made once; its proxy settings from SchemeProxy).
  std::function<bool()> OnDownloadSchemes;
  std::function<TProxySettings*()> SchemeProxy;
  // Opens a help topic by name (unset: nothing): the toolbar's Help and the
  // Help buttons of the message boxes.
  std::function<void(const std::u16string& Topic)> OnHelp;
  // Gives an editor box the preferences' editor settings; called for the
  // preview and the code box whenever the window shows (unset: nothing).
  std::function<void(TKVStringEditorControl& Box)> OnApplyEditorSettings;
  // Shows a message (a template that cannot be read); by default a warning box.
  std::function<void(const std::u16string& Message)> OnError;

  // --- Controls ---
  QMainWindow* Inner = nullptr;
  QToolButton *BtnNew = nullptr, *BtnOpen = nullptr, *BtnSave = nullptr, *BtnSaveAs = nullptr, *BtnHelp = nullptr;
  QMenu* MenuOpen = nullptr;
  QDockWidget *PanelGeneral = nullptr, *PanelModes = nullptr, *PanelFunctions = nullptr;
  QStatusBar* StatusBar = nullptr;
  QLineEdit* EditLanguage = nullptr;
  QComboBox* ComboString = nullptr;
  QComboBox* ComboRARO = nullptr;
  QToolButton *BtnRAROEdit = nullptr, *BtnRARODownload = nullptr;
  QLineEdit *EditComment = nullptr, *EditCommentStart = nullptr, *EditCommentStop = nullptr;
  QLineEdit *EditCommentXMLBegin = nullptr, *EditCommentXMLLine = nullptr, *EditCommentXMLEnd = nullptr;
  QLineEdit *EditAuthor = nullptr, *EditAuthorEmail = nullptr, *EditAuthorWeb = nullptr;
  // By TTemplateMode: index 0 the On edit, 1 the Off edit.
  std::array<std::array<QLineEdit*, 2>, kTemplateModeCount> EditModes{};
  std::array<QLineEdit*, kLineBreakTextCount> EditLineBreaks{};
  std::array<QLineEdit*, kFlavorChoiceTextCount> EditFlavorChoices{};
  QLineEdit *EditOptListBegin = nullptr, *EditOptListEnd = nullptr, *EditOptListDelimit = nullptr,
            *EditOptListBlank = nullptr;
  QCheckBox* CheckOptListBreak = nullptr;
  QListWidget* ListFunctions = nullptr;
  QToolButton *BtnFunctionNew = nullptr, *BtnFunctionDel = nullptr, *BtnFunctionUp = nullptr,
              *BtnFunctionDown = nullptr;
  TKVStringEditorControl* EditPreview = nullptr;
  QGroupBox* GroupFunction = nullptr;
  QComboBox* ComboFunctionName = nullptr;
  QCheckBox *CheckMatch = nullptr, *CheckReplace = nullptr, *CheckSplit = nullptr;
  std::array<QComboBox*, 4> ComboFunctionParams{};
  std::array<QLineEdit*, 4> EditFunctionParamValues{};
  TKVStringEditorControl* EditFunction = nullptr;
  std::unique_ptr<TUndoBase> UndoFunction;  // the code's undo and redo lists
  QCheckBox *CheckFunctionModifiers = nullptr, *CheckFunctionAnchorBegin = nullptr,
            *CheckFunctionAnchorEnd = nullptr;
  QToolButton *BtnFunctionPlaceholders = nullptr, *BtnFunctionConditionals = nullptr,
              *BtnFunctionRegexTree = nullptr;
  QMenu *PopupPlaceholders = nullptr, *PopupConditionals = nullptr, *PopupRegexTree = nullptr;
  TFormTemplateEditorModes* FormModes = nullptr;

  TMessenger MsgSaveAs{this};
  TMessenger MsgExists{this};
  TMessenger MsgCanClose{this};

 public slots:
  void done(int Result) override;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void BuildGeneral();
  void BuildModes();
  void BuildFunctions();
  void BuildMenus();
  void Changed();
  void ShowFunction();
  void ShowParams();
  void ParamBoxChanged(int Slot);
  void ParamBoxLeft();
  void ParamValueChanged(int Slot);
  void FunctionCodeChanged();
  void FunctionNameChanged();
  void SchemeChanged();
  void DownloadSchemes();
  void FillOpenMenu();
  // Asks whether the changes are to be saved: false when the user cancels
  // (or a save is cancelled).
  bool CanDiscard();
  void SetTitle(const std::u16string& Title);
  void SetFunctionParser(std::unique_ptr<TSyntaxParser> Parser);
  void SetPreviewParser(std::unique_ptr<TSyntaxParser> Parser);

  TDMUse& use_;
  std::unique_ptr<TVantoriqueLanguage> template_;
  TVantoriqueFunction* function_ = nullptr;
  bool updating_ = false;
  bool base_kept_ = false;
  QString base_caption_;
  std::vector<TTemplateScheme> schemes_;
  std::unique_ptr<TSyntaxParser> function_parser_, preview_parser_;
  TFormRAROGet* download_ = nullptr;  // made on the first download (a child)
};

// The one template editor of the program, made on first use: shows it
// modally on the Use panel's template Index (-1: an empty template), then
// lets the Use panel follow its preset again. Read errors of the template
// propagate (vtq::Exception) before the window shows.
void ShowTemplateEditor(int32_t Index, QWidget* Parent = nullptr);
// The same on the template of that file name (none when not found).
void ShowTemplateEditorForFile(const std::u16string& FileName, QWidget* Parent = nullptr);
// The editor made by the functions above (nullptr before).
TFormTemplateEditor* TemplateEditor();
// The program's editor, made (and set up) when it does not exist yet.
TFormTemplateEditor& MadeTemplateEditor(QWidget* Parent = nullptr);
// Called once on the program's editor right after it is made: the main
// window sets its help, preferences and proxy hooks there.
std::function<void(TFormTemplateEditor& Editor)>& TemplateEditorSetup();

}  // namespace vtq
