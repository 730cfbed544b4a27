/*
 * Edits one source-code template in three tabbed panels, on an object of its own loaded from the
 * template's file. Control handlers write straight into template_ and call Changed, which enables
 * the Save button; that button's state is also the modified flag. The updating_ flag silences the
 * handlers while code fills the controls, and function_ borrows the function of the selected list
 * row. Saving writes into the user's folder and scans the Use model's templates again. The free
 * functions at the end keep one editor and release the Use model's template before it runs,
 * selecting it again afterwards.
 */
#include "codegen/ui/template_editor_qt.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QShowEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDockWidget>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "codegen/ui/dm_use.h"
#include "codegen/ui/messages.h"
#include "codegen/ui/template_editor_modes_qt.h"
#include "codegen/ui/template_placeholders.h"
#include "data/string_styles.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "editor/text/edit_text.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/ui/cscs_list.h"
#include "settings/ui/form_rarog_get_qt.h"
#include "settings/ui/scheme_download.h"
#include "shell/messages.h"
#include "syntax/cscs_parser.h"
#include "syntax/syntax_colors.h"
#include "text/case_conversion.h"

namespace vtq {
namespace {

QString Q(std::u16string_view Text) { return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size())); }
std::u16string U(const QString& Text) { return Text.toStdU16String(); }

// The file name without its folder.
std::u16string NameOf(const std::u16string& Path) {
  // Both separators count, whichever comes last: "a/b\Java.vqsct" gives "Java.vqsct". A path that
  // ends in a separator gives the empty text.
  const size_t slash = Path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

// The name with its extension (from the last dot) replaced by Ext.
std::u16string ChangeFileExt(const std::u16string& Name, const std::u16string& Ext) {
  // The dot is looked for in the whole text, so Name must come without its folder. "my.java" with
  // ".vqsct" becomes "my.vqsct", "Java" becomes "Java.vqsct", and an empty Ext just strips the
  // extension, as SaveAs does for the title.
  const size_t dot = Name.rfind(u'.');
  return (dot == std::u16string::npos ? Name : Name.substr(0, dot)) + Ext;
}

// Puts Arg in place of the first "%s"; a text without one comes back unchanged. Text is taken by
// value because it is edited in place, and Arg is not searched again, so a "%s" inside a folder
// name does no harm.
std::u16string Format1(std::u16string Text, const std::u16string& Arg) {
  const size_t at = Text.find(u"%s");
  if (at != std::u16string::npos) Text.replace(at, 2, Arg);
  return Text;
}

// The position is cast to TTemplateMode in BuildModes and LoadControls, so the order must follow
// that enumeration. The names also make the edits' object names and row labels.
const char* const kModeNames[kTemplateModeCount] = {"DotAll",         "Caseless",        "MultiLine",
                                                    "FreeSpacing",    "ExplicitCapture", "NamedDuplicate",
                                                    "UnGreedy",       "SkipZeroLength",  "SplitCapture",
                                                    "SplitEmpty"};
// These positions index LineBreak, and those of the next table index FlavorChoice. Reordering a
// table would attach the labels to other stored texts.
const char* const kLineBreakNames[kLineBreakTextCount] = {"Default", "LF", "CR", "CRLFonly", "CRLF", "Unicode"};
const char* const kFlavorChoiceNames[kFlavorChoiceTextCount] = {"Default", "Ecma", "BRE", "ERE",
                                                                "Grep",    "EGrep", "Awk"};

// One menu entry: Name becomes the action's object name, Text is what it inserts. For the
// conditionals Text is just the middle part of the two markers.
struct TInsertCommand {
  const char* Name;
  const char16_t* Text;
};

const TInsertCommand kPlaceholders[] = {
    {"BtnPlaceholderRegex", u"%REGEX%"},
    {"BtnPlaceholderReplacement", u"%REPLACEMENT%"},
    {"BtnPlaceholderParam1", u"%PARAM1%"},
    {"BtnPlaceholderParam2", u"%PARAM2%"},
    {"BtnPlaceholderParam3", u"%PARAM3%"},
    {"BtnPlaceholderParam4", u"%PARAM4%"},
    {"BtnPlaceholderModeList", u"%MODELIST%"},
    {"BtnPlaceholderFlavorChoice", u"%FLAVORCHOICE%"},
    {"BtnPlaceholderCaseless", u"%CASELESS%"},
    {"BtnPlaceholderFreeSpacing", u"%FREESPACING%"},
    {"BtnPlaceholderDotAll", u"%DOTALL%"},
    {"BtnPlaceholderMultiLine", u"%MULTILINE%"},
    {"BtnPlaceholderLineBreak", u"%LINEBREAK%"},
    {"BtnPlaceholderExplicitCapture", u"%EXPLICITCAPTURE%"},
    {"BtnPlaceholderNamedDuplicate", u"%NAMEDDUPLICATE%"},
    {"BtnPlaceholderUngreedy", u"%UNGREEDY%"},
    {"BtnPlaceholderSkipZeroLength", u"%SKIPZEROLENGTH%"},
    {"BtnPlaceholderSplitLimit", u"%SPLITLIMIT%"},
    {"BtnPlaceholderSplitCapture", u"%SPLITCAPTURE%"},
    {"BtnPlaceholderSplitEmpty", u"%SPLITEMPTY%"},
    {"BtnPlaceholderGroupCount", u"%GROUPCOUNT%"},
    {"BtnPlaceholdersGroupCountPlus1", u"%GROUPCOUNTPLUS1%"},
};

const TInsertCommand kRegexTreePlaceholders[] = {
    {"BtnRegexTreeComment", u"%REGEXTREECOMMENT%"},
    {"BtnRegexTreeXMLComment", u"%REGEXTREECOMMENTXML%"},
    {"BtnRegexTreeString", u"%REGEXTREESTRING%"},
    {"BtnReplaceTreeComment", u"%REPLACETREECOMMENT%"},
    {"BtnReplaceTreeXMLComment", u"%REPLACETREECOMMENTXML%"},
    {"BtnReplaceTreeString", u"%REPLACETREESTRING%"},
};

// Each marker pair is "%IF<x>%" / "%ENDIF<x>%".
const TInsertCommand kConditionals[] = {
    {"BtnConditionalModes", u"MODELIST"},
    {"BtnConditionalFlavorChoice", u"FLAVORCHOICE"},
    {"BtnConditionalCaseless", u"CASELESS"},
    {"BtnConditionalFreeSpacing", u"FREESPACING"},
    {"BtnConditionalDotAll", u"DOTALL"},
    {"BtnConditionalLineBreak", u"LINEBREAK"},
    {"BtnConditionalMultiLine", u"MULTILINE"},
    {"BtnConditionalExplicitCapture", u"EXPLICITCAPTURE"},
    {"BtnConditionalNamedDuplicate", u"NAMEDDUPLICATE"},
    {"BtnConditionalUngreedy", u"UNGREEDY"},
    {"BtnConditionalSkipZeroLength", u"SKIPZEROLENGTH"},
    {"BtnConditionalSplitLimit", u"SPLITLIMIT"},
    {"BtnConditionalSplitNoLimit", u"SPLITNOLIMIT"},
    {"BtnConditionalSplitCapture", u"SPLITCAPTURE"},
    {"BtnConditionalSplitEmpty", u"SPLITEMPTY"},
};

QLineEdit* NewEdit(QWidget* Parent, const QString& Name) {
  auto* edit = new QLineEdit(Parent);
  edit->setObjectName(Name);
  return edit;
}

QToolButton* NewButton(QWidget* Parent, const char* Name, std::u16string_view Caption) {
  auto* button = new QToolButton(Parent);
  button->setObjectName(QString::fromLatin1(Name));
  button->setText(Q(Caption));
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

QCheckBox* NewCheck(QWidget* Parent, const char* Name, std::u16string_view Caption) {
  auto* check = new QCheckBox(Q(Caption), Parent);
  check->setObjectName(QString::fromLatin1(Name));
  return check;
}

// Fills the box's fixed set of buttons from the front and hides those left over, so Buttons must
// not hold more entries than Box.Button. The first button becomes the default one and a button
// with mrCancel the one for cancelling.
void SetupBox(TMessenger& Box, std::u16string_view Caption, TMessengerBitmapType Picture,
              std::initializer_list<std::pair<std::u16string_view, int32_t>> Buttons, bool EditBox) {
  Box.Caption = Caption;
  Box.BitmapType = Picture;
  size_t i = 0;
  for (const auto& [caption, result] : Buttons) {
    TMessengerButton& b = *Box.Button[i++];
    b.Caption = caption;
    b.ModalResult = result;
    // The index was already advanced when this button was fetched, so 1 stands for the first
    // button.
    b.Default = i == 1;
    b.Cancel = result == mrCancel;
    b.Visible = true;
  }
  for (; i < Box.Button.size(); ++i) Box.Button[i]->Visible = false;
  Box.Edit.Visible = EditBox;
}

}  // namespace

// Starts on an empty template so that the handlers and LoadControls have an object to work on from
// the start. The panels must be built before LoadControls runs at the end, because it writes to
// the controls of all three.
TFormTemplateEditor::TFormTemplateEditor(TDMUse& Use, QWidget* Parent)
    : QDialog(Parent), use_(Use), template_(std::make_unique<TVantoriqueLanguage>()) {
  setObjectName(QStringLiteral("FormTemplateEditor"));
  setWindowTitle(Q(kCapTemplateEditor));
  // The qualification is needed: inside the class the plain name means the member of the same
  // name, not the function.
  ProgramFolder = vtq::ProgramFolder();
  UserSchemeFolder = SettingsFolder();
  Inner = new QMainWindow(this);
  // A QMainWindow is a top-level window even when it has a parent; this flag turns it into an
  // ordinary child that can sit in the dialog's layout. It is used for its dock areas, tool bar
  // and status bar.
  Inner->setWindowFlags(Qt::Widget);
  Inner->setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);
  Inner->setCentralWidget(nullptr);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(Inner);

  auto* bar = new QToolBar(Inner);
  bar->setObjectName(QStringLiteral("BarManager"));
  bar->setMovable(false);
  Inner->addToolBar(bar);
  BtnNew = NewButton(bar, "BtnNew", kCapNew);
  BtnOpen = NewButton(bar, "BtnOpen", kCapOpen);
  MenuOpen = new QMenu(BtnOpen);
  BtnOpen->setMenu(MenuOpen);
  BtnOpen->setPopupMode(QToolButton::InstantPopup);
  BtnSave = NewButton(bar, "BtnSave", kCapSave);
  BtnSaveAs = NewButton(bar, "BtnSaveAs", kCapSaveAs);
  BtnHelp = NewButton(bar, "BtnHelp", kBtnHelp);
  for (QToolButton* b : {BtnNew, BtnOpen, BtnSave, BtnSaveAs, BtnHelp}) bar->addWidget(b);
  connect(BtnNew, &QToolButton::clicked, this, [this] { NewTemplate(); });
  // The menu is filled each time it opens, so it shows the templates of the latest scan, including
  // one saved a moment ago.
  connect(MenuOpen, &QMenu::aboutToShow, this, [this] { FillOpenMenu(); });
  connect(BtnSave, &QToolButton::clicked, this, [this] { Save(); });
  connect(BtnSaveAs, &QToolButton::clicked, this, [this] { SaveAs(); });
  connect(BtnHelp, &QToolButton::clicked, this, [this] {
    if (OnHelp) OnHelp(kHelpTemplateEditor);
  });
  StatusBar = new QStatusBar(Inner);
  Inner->setStatusBar(StatusBar);

  BuildGeneral();
  BuildModes();
  BuildFunctions();
  BuildMenus();
  Inner->addDockWidget(Qt::TopDockWidgetArea, PanelGeneral);
  // Each panel is put on a tab beside the one before, which gives the order general, modes,
  // functions. Raising the first panel then brings it to the front.
  Inner->tabifyDockWidget(PanelGeneral, PanelModes);
  Inner->tabifyDockWidget(PanelModes, PanelFunctions);
  PanelGeneral->raise();
  FormModes = new TFormTemplateEditorModes(this);

  // The Help buttons here carry mrNone, which is how the click handler below tells them from the
  // buttons that answer the question.
  SetupBox(MsgSaveAs, kCapSaveTemplateAs, btNone, {{kBtnOK, mrOk}, {kBtnCancel, mrCancel}, {kBtnHelp, mrNone}}, true);
  MsgSaveAs.Lines = {kTxtSaveTemplateAs};
  SetupBox(MsgExists, kCapTemplateExists, btConfirmation, {{kBtnYes, mrYes}, {kBtnNo, mrNo}, {kBtnHelp, mrNone}},
           false);
  SetupBox(MsgCanClose, kCapTemplateCanClose, btConfirmation,
           {{kBtnYesSave, mrYes}, {kBtnNoDontSave, mrNo}, {kBtnCancel, mrCancel}}, false);
  MsgCanClose.Lines = {kTxtTemplateCanClose};
  MsgCanClose.ButtonLayout.Width = 130;
  // The Help buttons close nothing: they open the editor's topic.
  for (TMessenger* box : {&MsgSaveAs, &MsgExists})
    box->OnButtonClick = [this](TMessenger*, TMessengerButton* Button) {
      // The two boxes share this handler, so it reacts to the button's result and not to its
      // position: Help is third in both, but only mrNone marks it.
      if (Button->ModalResult == mrNone && OnHelp) OnHelp(kHelpTemplateEditor);
    };

  // The program's scheme list, when the Use panel model has one.
  SchemeSource = [this] {
    // The entries are copied out of the list at each call. FillSchemeCombo keeps the copy in
    // schemes_, where positions stay fixed until it fills the box again, whatever happens to the
    // list meanwhile.
    std::vector<TTemplateScheme> schemes;
    if (TCSCSList* list = use_.Schemes)
      for (int32_t i = 0; i < list->GetCount(); ++i)
        schemes.push_back({list->GetName(i), list->GetPath(i), list->IsUserScheme(i)});
    return schemes;
  };
  if (use_.Schemes) UserSchemeFolder = use_.Schemes->UserFolder();
  OnDownloadSchemes = [this] {
    TCSCSList* list = use_.Schemes;
    if (!list) return false;
    // The dialog is made at the first request and used again later; it belongs to this form. It is
    // made from the scheme list, so without a list the answer is false and nothing opens.
    if (!download_) {
      download_ = new TFormRAROGet(*list, this);
      download_->Download.Address = kSchemeServiceAddress;
      download_->Download.Request1 = kSchemeRequestNumber;
    }
    // The proxy is asked for before each run rather than once at creation, so changed settings
    // take effect in a dialog that already exists.
    download_->Download.Proxy = SchemeProxy ? SchemeProxy() : nullptr;
    download_->exec();
    const TSchemeDownload& d = download_->Download;
    // True tells DownloadSchemes that the set of schemes changed and the combo box must be filled
    // again.
    return d.SomethingInstalled || d.SomethingUpdated || d.SomethingUninstalled;
  };
  OnError = [this](const std::u16string& Message) { QMessageBox::warning(this, windowTitle(), Q(Message)); };

  resize(900, 640);
  // Fills the controls from the empty template. Its last step disables Save, so a new form counts
  // as unmodified.
  LoadControls();
}

TFormTemplateEditor::~TFormTemplateEditor() {
  // A child's signal while the children go (a box's editingFinished on
  // losing the focus) must not reach this half-destroyed form.
  for (QObject* child : findChildren<QObject*>()) child->disconnect(this);
  // The controls let go of the parsers before they are freed.
  EditFunction->SetSyntaxParser(nullptr);
  EditPreview->SetSyntaxParser(nullptr);
  // The undo object is a member and is freed when the members go, while the edit control is a
  // child widget that Qt deletes later. The control must therefore drop its pointer here.
  EditFunction->SetUndo(nullptr);
  EditFunction->OnDataChanged = nullptr;
}

// Builds the page of language, scheme, comment and author fields and connects it to the template.
// There is no apply step: each user edit is stored at once, so Save can write template_ as it
// stands.
void TFormTemplateEditor::BuildGeneral() {
  PanelGeneral = new QDockWidget(Q(kCapGeneral), Inner);
  PanelGeneral->setObjectName(QStringLiteral("PanelGeneral"));
  auto* client = new QWidget(PanelGeneral);
  auto* groupLanguage = new QGroupBox(client);
  auto* form = new QFormLayout(groupLanguage);
  EditLanguage = NewEdit(groupLanguage, QStringLiteral("EditLanguage"));
  form->addRow(QStringLiteral("语言:"), EditLanguage);
  ComboString = new QComboBox(groupLanguage);
  ComboString->setObjectName(QStringLiteral("ComboString"));
  // The items follow StringStyleNames, so an item's index is the numeric value of the
  // TStringStyle. The handler below and LoadControls cast between the two without a lookup.
  for (const char16_t* name : StringStyleNames) ComboString->addItem(Q(name));
  form->addRow(QStringLiteral("字符串样式:"), ComboString);
  ComboRARO = new QComboBox(groupLanguage);
  ComboRARO->setObjectName(QStringLiteral("ComboRARO"));
  BtnRAROEdit = NewButton(groupLanguage, "BtnRAROEdit", kCapSchemeEdit);
  BtnRARODownload = NewButton(groupLanguage, "BtnRARODownload", kCapSchemeDownload);
  auto* schemeRow = new QHBoxLayout;
  schemeRow->addWidget(ComboRARO, 1);
  schemeRow->addWidget(BtnRAROEdit);
  schemeRow->addWidget(BtnRARODownload);
  form->addRow(QStringLiteral("语法着色:"), schemeRow);
  EditComment = NewEdit(groupLanguage, QStringLiteral("EditComment"));
  form->addRow(QStringLiteral("单行注释:"), EditComment);
  EditCommentStart = NewEdit(groupLanguage, QStringLiteral("EditCommentStart"));
  EditCommentStop = NewEdit(groupLanguage, QStringLiteral("EditCommentStop"));
  auto* block = new QHBoxLayout;
  block->setSpacing(7);
  block->addWidget(EditCommentStart);
  block->addWidget(EditCommentStop);
  form->addRow(QStringLiteral("块注释:"), block);
  EditCommentXMLBegin = NewEdit(groupLanguage, QStringLiteral("EditCommentXMLBegin"));
  EditCommentXMLLine = NewEdit(groupLanguage, QStringLiteral("EditCommentXMLLine"));
  EditCommentXMLEnd = NewEdit(groupLanguage, QStringLiteral("EditCommentXMLEnd"));
  auto* xml = new QHBoxLayout;
  xml->setSpacing(7);
  xml->addWidget(EditCommentXMLBegin);
  xml->addWidget(EditCommentXMLLine);
  xml->addWidget(EditCommentXMLEnd);
  form->addRow(QStringLiteral("XML 注释:"), xml);
  auto* groupAuthor = new QGroupBox(QStringLiteral("作者"), client);
  auto* authorForm = new QFormLayout(groupAuthor);
  EditAuthor = NewEdit(groupAuthor, QStringLiteral("EditAuthor"));
  EditAuthorEmail = NewEdit(groupAuthor, QStringLiteral("EditAuthorEmail"));
  EditAuthorWeb = NewEdit(groupAuthor, QStringLiteral("EditAuthorWeb"));
  authorForm->addRow(QStringLiteral("姓名:"), EditAuthor);
  authorForm->addRow(QStringLiteral("电子邮件:"), EditAuthorEmail);
  authorForm->addRow(QStringLiteral("网站:"), EditAuthorWeb);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(7, 7, 7, 7);
  layout->setSpacing(7);
  layout->addWidget(groupLanguage);
  layout->addWidget(groupAuthor);
  layout->addStretch();
  PanelGeneral->setWidget(client);

  // Each edit is paired with a pointer to a member, not with the address of a string. The handler
  // applies it to whatever template_ holds when it runs, so the connections stay valid after New
  // or Open has replaced the template object.
  const std::pair<QLineEdit*, std::u16string TVantoriqueLanguage::*> fields[] = {
      {EditLanguage, &TVantoriqueLanguage::Language},
      {EditComment, &TVantoriqueLanguage::Comment},
      {EditCommentStart, &TVantoriqueLanguage::CommentStart},
      {EditCommentStop, &TVantoriqueLanguage::CommentStop},
      {EditCommentXMLBegin, &TVantoriqueLanguage::CommentXMLBegin},
      {EditCommentXMLLine, &TVantoriqueLanguage::CommentXMLLine},
      {EditCommentXMLEnd, &TVantoriqueLanguage::CommentXMLEnd},
      {EditAuthor, &TVantoriqueLanguage::Author},
      {EditAuthorEmail, &TVantoriqueLanguage::AuthorEmail},
      {EditAuthorWeb, &TVantoriqueLanguage::AuthorWeb},
  };
  // textEdited is emitted for the user's typing and not for setText, so filling the fields from
  // code does not come back as an edit.
  for (const auto& [edit, field] : fields)
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& Text) {
      if (updating_) return;
      (*template_).*field = U(Text);
      Changed();
    });
  connect(ComboString, &QComboBox::currentIndexChanged, this, [this](int Index) {
    // An index of -1, which a combo box reports when nothing is selected, is no string style and
    // must not be cast to one.
    if (updating_ || Index < 0) return;
    template_->StringStyle = static_cast<TStringStyle>(Index);
    if (function_) UpdatePreview();
    Changed();
  });
  // This handler has no updating_ check of its own. FillSchemeCombo blocks the box's signals while
  // it refills it, and LoadControls resets the modified state afterwards.
  connect(ComboRARO, &QComboBox::currentIndexChanged, this, [this] { SchemeChanged(); });
  connect(BtnRAROEdit, &QToolButton::clicked, this, [this] { EditScheme(); });
  connect(BtnRARODownload, &QToolButton::clicked, this, [this] { DownloadSchemes(); });
}

// Builds the page of texts that a template stores for its modes, line breaks, flavor choices and
// mode list. The edits are made in loops and kept in arrays with the same indexes that
// LoadControls uses to fill them.
void TFormTemplateEditor::BuildModes() {
  PanelModes = new QDockWidget(Q(kCapModes), Inner);
  PanelModes->setObjectName(QStringLiteral("PanelModes"));
  auto* client = new QWidget(PanelModes);
  auto* groupOn = new QGroupBox(QStringLiteral("模式打开"), client);
  auto* groupOff = new QGroupBox(QStringLiteral("模式关闭"), client);
  auto* formOn = new QFormLayout(groupOn);
  auto* formOff = new QFormLayout(groupOff);
  // The inner index is 0 for the text of the mode switched on and 1 for switched off, so the
  // Boolean given to ModeText is on == 0. For m = 0 and on = 1 the edit is named "EditDotAllOff"
  // and stores ModeText(mode 0, false).
  for (int m = 0; m < kTemplateModeCount; ++m)
    for (int on = 0; on < 2; ++on) {
      const QString name = QStringLiteral("Edit") + QString::fromLatin1(kModeNames[m]) +
                           (on == 0 ? QStringLiteral("On") : QStringLiteral("Off"));
      QLineEdit* edit = NewEdit(on == 0 ? groupOn : groupOff, name);
      EditModes[static_cast<size_t>(m)][static_cast<size_t>(on)] = edit;
      (on == 0 ? formOn : formOff)->addRow(QString::fromLatin1(kModeNames[m]) + QLatin1Char(':'), edit);
      // The indexes are captured by value, since the loop variables are gone when the signal
      // arrives. ModeText is assigned to here, so the typed text lands in the template directly.
      connect(edit, &QLineEdit::textEdited, this, [this, m, on](const QString& Text) {
        if (updating_) return;
        template_->ModeText(static_cast<TTemplateMode>(m), on == 0) = U(Text);
        Changed();
      });
    }
  auto* groupLineBreak = new QGroupBox(QStringLiteral("换行符"), client);
  auto* formLineBreak = new QFormLayout(groupLineBreak);
  for (int i = 0; i < kLineBreakTextCount; ++i) {
    QLineEdit* edit = NewEdit(groupLineBreak, QStringLiteral("EditLineBreak") + QString::fromLatin1(kLineBreakNames[i]));
    EditLineBreaks[static_cast<size_t>(i)] = edit;
    formLineBreak->addRow(QString::fromLatin1(kLineBreakNames[i]) + QLatin1Char(':'), edit);
    // The captured i is the position in EditLineBreaks, in LineBreak and in the name table alike;
    // the flavor loop below works in the same way.
    connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& Text) {
      if (updating_) return;
      template_->LineBreak[i] = U(Text);
      Changed();
    });
  }
  auto* groupFlavor = new QGroupBox(QStringLiteral("风格选择"), client);
  auto* formFlavor = new QFormLayout(groupFlavor);
  for (int i = 0; i < kFlavorChoiceTextCount; ++i) {
    QLineEdit* edit =
        NewEdit(groupFlavor, QStringLiteral("EditFlavorChoice") + QString::fromLatin1(kFlavorChoiceNames[i]));
    EditFlavorChoices[static_cast<size_t>(i)] = edit;
    formFlavor->addRow(QString::fromLatin1(kFlavorChoiceNames[i]) + QLatin1Char(':'), edit);
    connect(edit, &QLineEdit::textEdited, this, [this, i](const QString& Text) {
      if (updating_) return;
      template_->FlavorChoice[i] = U(Text);
      Changed();
    });
  }
  auto* groupList = new QGroupBox(QStringLiteral("模式列表"), client);
  auto* formList = new QFormLayout(groupList);
  EditOptListBegin = NewEdit(groupList, QStringLiteral("EditOptListBegin"));
  EditOptListEnd = NewEdit(groupList, QStringLiteral("EditOptListEnd"));
  auto* beginEnd = new QHBoxLayout;
  beginEnd->setSpacing(7);
  beginEnd->addWidget(EditOptListBegin);
  beginEnd->addWidget(new QLabel(QStringLiteral("结束:"), groupList));
  beginEnd->addWidget(EditOptListEnd);
  formList->addRow(QStringLiteral("开始:"), beginEnd);
  EditOptListDelimit = NewEdit(groupList, QStringLiteral("EditOptListDelimit"));
  formList->addRow(QStringLiteral("分隔符:"), EditOptListDelimit);
  EditOptListBlank = NewEdit(groupList, QStringLiteral("EditOptListBlank"));
  formList->addRow(QStringLiteral("空白:"), EditOptListBlank);
  CheckOptListBreak = NewCheck(groupList, "CheckOptListBreak", u"每个模式一行");
  formList->addRow(CheckOptListBreak);
  const std::pair<QLineEdit*, std::u16string TVantoriqueLanguage::*> fields[] = {
      {EditOptListBegin, &TVantoriqueLanguage::OptListBegin},
      {EditOptListEnd, &TVantoriqueLanguage::OptListEnd},
      {EditOptListDelimit, &TVantoriqueLanguage::OptListDelimit},
      {EditOptListBlank, &TVantoriqueLanguage::OptListBlank},
  };
  for (const auto& [edit, field] : fields)
    connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& Text) {
      if (updating_) return;
      (*template_).*field = U(Text);
      Changed();
    });
  connect(CheckOptListBreak, &QCheckBox::toggled, this, [this](bool On) {
    // Unlike textEdited, toggled is also emitted when code changes the box. Without this check
    // LoadControls would store the value back and report a change.
    if (updating_) return;
    template_->OptListBreak = On;
    Changed();
  });
  auto* grid = new QGridLayout(client);
  grid->setContentsMargins(7, 7, 7, 7);
  grid->setSpacing(7);
  grid->addWidget(groupOn, 0, 0);
  grid->addWidget(groupOff, 0, 1);
  grid->addWidget(groupLineBreak, 1, 0);
  grid->addWidget(groupFlavor, 1, 1);
  grid->addWidget(groupList, 2, 0);
  // Row 3 holds no widget. It takes the spare height, so the groups above keep their size at the
  // top of the panel.
  grid->setRowStretch(3, 1);
  PanelModes->setWidget(client);
}

// Builds the function list with the preview under it on the left and the selected function's
// fields on the right. The right-hand group is filled by ShowFunction, and its handlers do nothing
// while function_ is null or updating_ is set.
void TFormTemplateEditor::BuildFunctions() {
  PanelFunctions = new QDockWidget(Q(kCapFunctions), Inner);
  PanelFunctions->setObjectName(QStringLiteral("PanelFunctions"));
  auto* client = new QWidget(PanelFunctions);
  auto* groupList = new QGroupBox(client);
  auto* listLayout = new QVBoxLayout(groupList);
  ListFunctions = new QListWidget(groupList);
  ListFunctions->setObjectName(QStringLiteral("ListFunctions"));
  listLayout->addWidget(ListFunctions, 1);
  auto* listButtons = new QGridLayout;
  BtnFunctionNew = NewButton(groupList, "BtnFunctionNew", kCapNew);
  BtnFunctionDel = NewButton(groupList, "BtnFunctionDel", kCapDelete);
  BtnFunctionUp = NewButton(groupList, "BtnFunctionUp", kCapUp);
  BtnFunctionDown = NewButton(groupList, "BtnFunctionDown", kCapDown);
  listButtons->addWidget(BtnFunctionNew, 0, 0);
  listButtons->addWidget(BtnFunctionDel, 1, 0);
  listButtons->addWidget(BtnFunctionUp, 0, 1);
  listButtons->addWidget(BtnFunctionDown, 1, 1);
  for (QToolButton* b : {BtnFunctionNew, BtnFunctionDel, BtnFunctionUp, BtnFunctionDown})
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  listLayout->addLayout(listButtons);
  EditPreview = new TKVStringEditorControl(groupList);
  EditPreview->setObjectName(QStringLiteral("EditPreview"));
  EditPreview->SetReadOnly(true);
  listLayout->addWidget(EditPreview, 2);

  GroupFunction = new QGroupBox(client);
  GroupFunction->setObjectName(QStringLiteral("GroupFunction"));
  auto* fn = new QGridLayout(GroupFunction);
  fn->setSpacing(7);
  ComboFunctionName = new QComboBox(GroupFunction);
  ComboFunctionName->setObjectName(QStringLiteral("ComboFunctionName"));
  ComboFunctionName->setEditable(true);
  // Without this policy Enter would add the typed text to the list as an item. For the parameter
  // boxes below that would break the match between item index and position in the template's
  // Params.
  ComboFunctionName->setInsertPolicy(QComboBox::NoInsert);
  fn->addWidget(ComboFunctionName, 0, 0, 1, 2);
  auto* purposes = new QHBoxLayout;
  purposes->setSpacing(7);
  CheckMatch = NewCheck(GroupFunction, "CheckMatch", u"匹配");
  CheckReplace = NewCheck(GroupFunction, "CheckReplace", u"替换");
  CheckSplit = NewCheck(GroupFunction, "CheckSplit", u"拆分");
  for (QCheckBox* c : {CheckMatch, CheckReplace, CheckSplit}) purposes->addWidget(c, 1);
  fn->addLayout(purposes, 1, 0, 1, 2);
  // Slot i uses grid row 2 + i, so the four slots fill rows 2 to 5 and the code box follows in row
  // 6. Object names count from 1: slot 0 is "ComboFunctionParam1" with "EditFunctionParam1Value".
  for (int i = 0; i < 4; ++i) {
    auto* box = new QComboBox(GroupFunction);
    box->setObjectName(QStringLiteral("ComboFunctionParam%1").arg(i + 1));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    ComboFunctionParams[static_cast<size_t>(i)] = box;
    QLineEdit* value = NewEdit(GroupFunction, QStringLiteral("EditFunctionParam%1Value").arg(i + 1));
    EditFunctionParamValues[static_cast<size_t>(i)] = value;
    fn->addWidget(box, 2 + i, 0);
    fn->addWidget(value, 2 + i, 1);
    // editTextChanged comes with every keystroke, so a half-typed name is already passed to the
    // template: "v", "va" and "var" one after another. The unused ones are cleared when
    // editingFinished arrives, not while the user is still typing.
    connect(box, &QComboBox::editTextChanged, this, [this, i] { ParamBoxChanged(i); });
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this] { ParamBoxLeft(); });
    connect(value, &QLineEdit::textEdited, this, [this, i] { ParamValueChanged(i); });
  }
  EditFunction = new TKVStringEditorControl(GroupFunction);
  EditFunction->setObjectName(QStringLiteral("EditFunction"));
  // The undo object belongs to the form and the control only points to it. That is why
  // ShowFunction can clear it and why the destructor detaches it first.
  UndoFunction = std::make_unique<TUndoBase>();
  EditFunction->SetUndo(UndoFunction.get());
  fn->addWidget(EditFunction, 6, 0, 1, 2);
  fn->setRowStretch(6, 1);
  auto* options = new QHBoxLayout;
  CheckFunctionModifiers = NewCheck(GroupFunction, "CheckFunctionModifiers", u"模式修饰符");
  CheckFunctionAnchorBegin = NewCheck(GroupFunction, "CheckFunctionAnchorBegin", u"锚定开始");
  CheckFunctionAnchorEnd = NewCheck(GroupFunction, "CheckFunctionAnchorEnd", u"锚定结尾");
  for (QCheckBox* c : {CheckFunctionModifiers, CheckFunctionAnchorBegin, CheckFunctionAnchorEnd})
    options->addWidget(c);
  fn->addLayout(options, 7, 0, 1, 2);
  auto* inserts = new QHBoxLayout;
  BtnFunctionPlaceholders = NewButton(GroupFunction, "BtnFunctionPlaceholders", kCapPlaceholders);
  BtnFunctionConditionals = NewButton(GroupFunction, "BtnFunctionConditionals", kCapConditionals);
  BtnFunctionRegexTree = NewButton(GroupFunction, "BtnFunctionRegexTree", kCapRegexTree);
  for (QToolButton* b : {BtnFunctionPlaceholders, BtnFunctionConditionals, BtnFunctionRegexTree})
    inserts->addWidget(b);
  inserts->addStretch();
  fn->addLayout(inserts, 8, 0, 1, 2);

  auto* columns = new QHBoxLayout(client);
  columns->setContentsMargins(7, 7, 7, 7);
  columns->setSpacing(7);
  columns->addWidget(groupList, 1);
  columns->addWidget(GroupFunction, 1);
  PanelFunctions->setWidget(client);

  // New, delete, up and down move the current row themselves under updating_. Ignoring the signal
  // then keeps ShowFunction from running halfway, when the list and the template's functions do
  // not yet agree.
  connect(ListFunctions, &QListWidget::currentRowChanged, this, [this] {
    if (!updating_) ShowFunction();
  });
  connect(BtnFunctionNew, &QToolButton::clicked, this, [this] { FunctionNew(); });
  connect(BtnFunctionDel, &QToolButton::clicked, this, [this] { FunctionDelete(); });
  connect(BtnFunctionUp, &QToolButton::clicked, this, [this] { FunctionUp(); });
  connect(BtnFunctionDown, &QToolButton::clicked, this, [this] { FunctionDown(); });
  connect(ComboFunctionName, &QComboBox::editTextChanged, this, [this] { FunctionNameChanged(); });
  // These bits must match the ones ShowFunction tests. A function may serve several purposes at
  // once: 3 means match and replace.
  const std::pair<QCheckBox*, uint8_t> purposeBits[] = {{CheckMatch, 1}, {CheckReplace, 2}, {CheckSplit, 4}};
  for (const auto& [check, bit] : purposeBits)
    connect(check, &QCheckBox::toggled, this, [this, bit](bool On) {
      if (updating_ || !function_) return;
      // Sets or clears one bit and leaves the others: with Purposes 3, unticking replace gives 3 &
      // ~2 = 1. The operands are promoted to int, hence the cast back to the byte.
      function_->Purposes = static_cast<uint8_t>(On ? function_->Purposes | bit : function_->Purposes & ~bit);
      Changed();
    });
  // These three flags are stored through member pointers like the texts of the other panels, but
  // on the current function. They refresh the preview at once, which the purpose boxes do not.
  const std::pair<QCheckBox*, bool TVantoriqueFunction::*> flags[] = {
      {CheckFunctionModifiers, &TVantoriqueFunction::Modifiers},
      {CheckFunctionAnchorBegin, &TVantoriqueFunction::AnchorBegin},
      {CheckFunctionAnchorEnd, &TVantoriqueFunction::AnchorEnd},
  };
  for (const auto& [check, flag] : flags)
    connect(check, &QCheckBox::toggled, this, [this, flag](bool On) {
      if (updating_ || !function_) return;
      (*function_).*flag = On;
      UpdatePreview();
      Changed();
    });
  EditFunction->OnDataChanged = [this] { FunctionCodeChanged(); };
}

// Fills the three insert menus from the tables and connects them to their buttons. The buttons
// must exist already, so this runs after BuildFunctions.
void TFormTemplateEditor::BuildMenus() {
  PopupPlaceholders = new QMenu(this);
  PopupPlaceholders->setObjectName(QStringLiteral("PopupPlaceholders"));
  PopupConditionals = new QMenu(this);
  PopupConditionals->setObjectName(QStringLiteral("PopupConditionals"));
  PopupRegexTree = new QMenu(this);
  PopupRegexTree->setObjectName(QStringLiteral("PopupRegexTree"));
  auto add = [this](QMenu* Menu, const char* Name, const QString& Caption, std::function<void()> Run) {
    QAction* action = Menu->addAction(Caption);
    action->setObjectName(QString::fromLatin1(Name));
    connect(action, &QAction::triggered, this, std::move(Run));
  };
  // The captured pointer refers to a string literal, which lives as long as the program; the
  // string for InsertPlaceholder is made when the entry is chosen.
  for (const TInsertCommand& c : kPlaceholders) {
    add(PopupPlaceholders, c.Name, Q(c.Text), [this, t = c.Text] { InsertPlaceholder(t); });
    // The entry that opens the dialog for a chosen set of modes has no text of its own to insert,
    // so it is not in the table. It is added right after the general mode list placeholder.
    if (std::u16string_view(c.Text) == u"%MODELIST%")
      add(PopupPlaceholders, "BtnPlaceholderModeListSpecific", Q(kCapModeListSpecific),
          [this] { InsertModeListSpecific(); });
  }
  for (const TInsertCommand& c : kRegexTreePlaceholders)
    add(PopupRegexTree, c.Name, Q(c.Text), [this, t = c.Text] { InsertPlaceholder(t); });
  for (const TInsertCommand& c : kConditionals) {
    // Both markers come from one word: "CASELESS" gives "%IFCASELESS%" and "%ENDIFCASELESS%". They
    // are captured by value because these strings end with the loop pass.
    const std::u16string before = u"%IF" + std::u16string(c.Text) + u"%";
    const std::u16string after = u"%ENDIF" + std::u16string(c.Text) + u"%";
    add(PopupConditionals, c.Name, Q(before) + QStringLiteral(" … ") + Q(after),
        [this, before, after] { InsertConditional(before, after); });
  }
  const std::pair<QToolButton*, QMenu*> popups[] = {{BtnFunctionPlaceholders, PopupPlaceholders},
                                                    {BtnFunctionConditionals, PopupConditionals},
                                                    {BtnFunctionRegexTree, PopupRegexTree}};
  for (const auto& [button, menu] : popups)
    connect(button, &QToolButton::clicked, this, [button, menu] {
      // The point below the button's left edge is converted to screen coordinates, which popup
      // expects.
      menu->popup(button->mapToGlobal(QPoint(0, button->height())));
    });
}

// There is no separate flag: the enabled state of the Save button is the record of unsaved
// changes. Code that enables or disables the button therefore also decides whether CanDiscard
// asks.
bool TFormTemplateEditor::Modified() const { return BtnSave->isEnabled(); }

void TFormTemplateEditor::Changed() { BtnSave->setEnabled(true); }

void TFormTemplateEditor::SetTitle(const std::u16string& Title) {
  // The plain caption is remembered at the first call. Later titles are built from it, so opening
  // A and then B shows " - [B]" and not " - [A] - [B]".
  if (!base_kept_) {
    base_caption_ = windowTitle();
    base_kept_ = true;
  }
  setWindowTitle(base_caption_ + QStringLiteral(" - [") + Q(Title) + QStringLiteral("]"));
}

// Loads the file again instead of borrowing the Use model's object, so edits stay out of the Use
// panel until they are saved and scanned. Index must be valid. The controls still show the former
// template until the caller runs LoadControls.
void TFormTemplateEditor::OpenTemplate(int32_t Index) {
  // Read first: a file that does not load leaves the template edited before.
  auto loaded = TVantoriqueLanguage::LoadFromFile(use_.GetLanguage(Index).FileName);
  // function_ points into the template that the next line frees, so it is cleared first.
  // LoadControls selects a function of the new one.
  function_ = nullptr;
  template_ = std::move(loaded);
  SetTitle(template_->GetFileTitle());
}

void TFormTemplateEditor::OpenTemplateByFileName(const std::u16string& Name) {
  // A name that no template has gives -1, and the template edited so far stays in place.
  const int32_t index = use_.IndexOfFileName(Name);
  if (index >= 0) OpenTemplate(index);
}

// Copies the whole template into the controls. Handlers are silenced for the bulk of it,
// ShowFunction then shows the first function, and the modified state is cleared as the last step.
// It must follow each replacement of template_, since the controls hold no link to the new object.
void TFormTemplateEditor::LoadControls() {
  updating_ = true;
  TVantoriqueLanguage& t = *template_;
  const std::pair<QLineEdit*, const std::u16string*> texts[] = {
      {EditLanguage, &t.Language},
      {EditComment, &t.Comment},
      {EditCommentStart, &t.CommentStart},
      {EditCommentStop, &t.CommentStop},
      {EditCommentXMLBegin, &t.CommentXMLBegin},
      {EditCommentXMLLine, &t.CommentXMLLine},
      {EditCommentXMLEnd, &t.CommentXMLEnd},
      {EditAuthor, &t.Author},
      {EditAuthorEmail, &t.AuthorEmail},
      {EditAuthorWeb, &t.AuthorWeb},
      {EditOptListBegin, &t.OptListBegin},
      {EditOptListEnd, &t.OptListEnd},
      {EditOptListDelimit, &t.OptListDelimit},
      {EditOptListBlank, &t.OptListBlank},
  };
  for (const auto& [edit, text] : texts) edit->setText(Q(*text));
  for (int m = 0; m < kTemplateModeCount; ++m)
    for (int on = 0; on < 2; ++on)
      EditModes[static_cast<size_t>(m)][static_cast<size_t>(on)]->setText(
          Q(t.ModeText(static_cast<TTemplateMode>(m), on == 0)));
  for (int i = 0; i < kLineBreakTextCount; ++i) EditLineBreaks[static_cast<size_t>(i)]->setText(Q(t.LineBreak[i]));
  for (int i = 0; i < kFlavorChoiceTextCount; ++i)
    EditFlavorChoices[static_cast<size_t>(i)]->setText(Q(t.FlavorChoice[i]));
  CheckOptListBreak->setChecked(t.OptListBreak);
  // A combo box emits its change signal for code as well; updating_ keeps the handler from storing
  // the value and counting it as an edit.
  ComboString->setCurrentIndex(static_cast<int>(t.StringStyle));
  FillSchemeCombo();
  int scheme = 0;
  // The template stores a file name without folder, so the folder is cut from the list's path and
  // letter case is ignored. The result is one higher than the position in schemes_ because item 0
  // means no colouring: a match at position 2 selects item 3.
  for (size_t i = 0; i < schemes_.size(); ++i)
    if (!t.SchemeFile.empty() && UnicodeSameText(NameOf(schemes_[i].Path), t.SchemeFile)) {
      scheme = static_cast<int>(i) + 1;
      break;
    }
  ComboRARO->setCurrentIndex(scheme);
  try {
    // Setting an index that is already current emits no signal, as when two templates share a
    // scheme. The direct call makes sure the parsers and the scheme name are set for this template
    // too.
    SchemeChanged();
  } catch (...) {
    // The code stays without colours.
  }
  ListFunctions->clear();
  // List row and position in Functions are the same number from here on. The methods that add,
  // delete, move or rename a function change both sides to keep it so.
  for (const auto& entry : t.Functions) ListFunctions->addItem(Q(entry.first));
  if (ListFunctions->count() > 0) ListFunctions->setCurrentRow(0);
  updating_ = false;
  // The row was selected under updating_, so its signal did nothing; the function is shown here,
  // once everything else is in place.
  ShowFunction();
  // This has to come last: SchemeChanged above calls Changed, which would leave a freshly loaded
  // template marked as modified.
  BtnSave->setEnabled(false);
}

// Makes the current list row the function being edited: offers names for it, sets function_ and
// fills the fields. Without a valid row it clears function_ and hides the fields, so that the
// handlers have nothing to write to.
void TFormTemplateEditor::ShowFunction() {
  updating_ = true;
  // The descriptions of the other templates' functions this one lacks.
  QStringList others;
  for (int32_t i = 0; i < use_.LanguageCount(); ++i)
    for (const auto& entry : use_.GetLanguage(i).Functions) {
      // The comparison is exact, so a description of this template that differs only in letter
      // case does not keep the other template's from being offered.
      const bool held = std::any_of(template_->Functions.begin(), template_->Functions.end(),
                                    [&](const auto& Own) { return Own.first == entry.first; });
      if (!held) others << Q(entry.first);
    }
  others.sort(Qt::CaseInsensitive);
  others.removeDuplicates();
  QStringList unique;
  // removeDuplicates drops only identical texts. After the sort, texts that differ in letter case
  // alone stand side by side, so comparing with the last one kept is enough: of "Split text" and
  // "split text" one remains.
  for (const QString& s : others)
    if (unique.isEmpty() || unique.back().compare(s, Qt::CaseInsensitive) != 0) unique << s;
  ComboFunctionName->clear();
  ComboFunctionName->addItems(unique);
  const int row = ListFunctions->currentRow();
  if (row < 0 || row >= template_->FunctionCount()) {
    function_ = nullptr;
    EditPreview->hide();
    GroupFunction->hide();
    BtnFunctionDel->setEnabled(false);
    BtnFunctionUp->setEnabled(false);
    BtnFunctionDown->setEnabled(false);
    updating_ = false;
    return;
  }
  // A borrowed pointer. The functions are held by unique_ptr, so it survives insertions and swaps
  // in the vector, but not the deletion of the function or of the template.
  function_ = &template_->Function(row);
  EditPreview->show();
  GroupFunction->show();
  // Refilling the box above changed its edit text; the real name is set afterwards, still under
  // updating_, so the function is not renamed on the way.
  ComboFunctionName->setEditText(Q(template_->Functions[static_cast<size_t>(row)].first));
  CheckMatch->setChecked(function_->Purposes & 1);
  CheckReplace->setChecked(function_->Purposes & 2);
  CheckSplit->setChecked(function_->Purposes & 4);
  ShowParams();
  CheckFunctionModifiers->setChecked(function_->Modifiers);
  CheckFunctionAnchorBegin->setChecked(function_->AnchorBegin);
  CheckFunctionAnchorEnd->setChecked(function_->AnchorEnd);
  EditFunction->SetText(function_->Code);
  // The undo list now belongs to this function's text. Left uncleared, an undo could bring the
  // code of the previously shown function into this one.
  UndoFunction->Clear();
  BtnFunctionDel->setEnabled(true);
  BtnFunctionUp->setEnabled(row > 0);
  BtnFunctionDown->setEnabled(row < ListFunctions->count() - 1);
  updating_ = false;
  // The preview comes after updating_ is reset and all fields are set, so it is generated once for
  // the newly shown function.
  UpdatePreview();
}

void TFormTemplateEditor::ShowParams() {
  // The old value is restored at the end instead of false, because ShowFunction calls this in the
  // middle of its own update while ParamBoxLeft calls it with the handlers active.
  const bool was = updating_;
  updating_ = true;
  QStringList names;
  for (const auto& entry : template_->Params) names << Q(entry.first);
  for (size_t i = 0; i < 4; ++i) {
    QComboBox* box = ComboFunctionParams[i];
    box->clear();
    box->addItems(names);
    const int32_t param = function_ ? function_->Param[i] : -1;
    // A slot with -1 or with an index beyond the list counts as unused: its box is emptied and its
    // value edit hidden.
    if (param < 0 || param >= static_cast<int32_t>(template_->Params.size())) {
      box->setCurrentIndex(-1);
      box->setEditText(QString());
      EditFunctionParamValues[i]->hide();
    } else {
      // The items were added in the order of Params, so the function's parameter index is also the
      // item index.
      box->setCurrentIndex(param);
      EditFunctionParamValues[i]->setText(Q(template_->Params[static_cast<size_t>(param)].second->DefaultValue));
      EditFunctionParamValues[i]->show();
    }
  }
  updating_ = was;
}

// Ties a slot to the parameter named in its box, or frees it when the box is empty. The function
// stores an index and the template holds the parameter itself, so several slots and functions can
// refer to the same one.
void TFormTemplateEditor::ParamBoxChanged(int Slot) {
  if (updating_ || !function_) return;
  const auto slot = static_cast<size_t>(Slot);
  const std::u16string name = U(ComboFunctionParams[slot]->currentText());
  QLineEdit* value = EditFunctionParamValues[slot];
  if (name.empty()) {
    function_->Param[slot] = -1;
    value->hide();
  } else {
    const int32_t index = template_->AddParam(name);
    function_->Param[slot] = index;
    TVantoriqueParam& param = *template_->Params[static_cast<size_t>(index)].second;
    // A parameter that already has a default value shows it. One without takes the text now in the
    // value edit, so changing a name to a new one carries the visible value along: "line" with
    // value "s" renamed to "input" gives "input" the value "s".
    if (!param.DefaultValue.empty()) {
      updating_ = true;
      value->setText(Q(param.DefaultValue));
      updating_ = false;
    } else {
      param.DefaultValue = U(value->text());
    }
    value->show();
  }
  UpdatePreview();
  Changed();
}

// Runs when editing of a name ends. Removing parameters can shift the indexes of the rest, so
// ShowParams afterwards reads the names, the slots and the values anew.
void TFormTemplateEditor::ParamBoxLeft() {
  if (updating_ || !function_) return;
  template_->DeleteUnusedParams();
  ShowParams();
}

void TFormTemplateEditor::ParamValueChanged(int Slot) {
  if (updating_ || !function_) return;
  const int32_t param = function_->Param[Slot];
  if (param < 0 || param >= static_cast<int32_t>(template_->Params.size())) return;
  const QString text = EditFunctionParamValues[static_cast<size_t>(Slot)]->text();
  template_->Params[static_cast<size_t>(param)].second->DefaultValue = U(text);
  updating_ = true;
  // Two slots may name the same parameter, and its default value is stored once. If slots 0 and 3
  // both hold index 2, typing in slot 0 also updates the edit of slot 3.
  for (int i = 0; i < 4; ++i)
    if (i != Slot && function_->Param[i] == param) EditFunctionParamValues[static_cast<size_t>(i)]->setText(text);
  updating_ = false;
  UpdatePreview();
  Changed();
}

void TFormTemplateEditor::FunctionCodeChanged() {
  if (updating_ || !function_) return;
  // The function takes the whole text after each change, so Save needs no extra step to collect
  // the code.
  function_->Code = EditFunction->GetText();
  UpdatePreview();
  Changed();
}

void TFormTemplateEditor::FunctionNameChanged() {
  if (updating_ || !function_) return;
  const int row = ListFunctions->currentRow();
  if (row < 0) return;
  const QString text = ComboFunctionName->currentText();
  // The name is stored beside the function in the template's list, not in the function, so it is
  // written by row. The list item gets the same text to stay in step.
  template_->Functions[static_cast<size_t>(row)].first = U(text);
  ListFunctions->item(row)->setText(text);
  Changed();
}

// Generates the selected function's code as the Use panel would, with the current action and regex
// trees but with the edited template. Without an action or a regex tree the preview is empty.
void TFormTemplateEditor::UpdatePreview() {
  if (!function_) return;
  std::u16string code;
  const TVantoAction* action = use_.Action();
  if (action && use_.RegexTree) {
    // The preview shows the parameters' default values.
    for (auto& entry : template_->Params) entry.second->Value = entry.second->DefaultValue;
    // A function under construction may fail to generate. The error's message then takes the place
    // of the code, so the user can go on editing and sees the reason in the preview.
    try {
      code = function_->Generate(*action, *use_.RegexTree, use_.RegexExplanation, use_.ReplaceExplanation);
    } catch (const Exception& E) {
      code = E.Message();
    } catch (const std::exception& E) {
      code = Utf8ToUtf16(E.what());
    }
  }
  // An edit that does not affect the generated code leaves the preview box alone.
  if (EditPreview->GetText() != code) EditPreview->SetText(code);
}

// Adds a function after the selected one, as a copy of it, or an empty one at the end when none is
// selected. With row 1 selected the new function gets row 2.
void TFormTemplateEditor::FunctionNew() {
  const int row = ListFunctions->currentRow();
  std::unique_ptr<TVantoriqueFunction> made =
      function_ ? function_->Clone() : std::make_unique<TVantoriqueFunction>(template_.get());
  // The copy must refer to the template being edited, which also owns it after the insertion
  // below.
  made->Template = template_.get();
  const int at = row < 0 ? template_->FunctionCount() : row + 1;
  template_->Functions.insert(template_->Functions.begin() + at, {std::u16string(kTxtNewFunction), std::move(made)});
  updating_ = true;
  ListFunctions->insertItem(at, Q(kTxtNewFunction));
  ListFunctions->setCurrentRow(at);
  updating_ = false;
  // The row was changed under updating_, so the new function has to be shown explicitly.
  ShowFunction();
  Changed();
}

void TFormTemplateEditor::FunctionDelete() {
  const int row = ListFunctions->currentRow();
  if (row < 0 || row >= template_->FunctionCount()) return;
  // function_ points to the function that is erased below and must not outlive it; ShowFunction
  // sets it again.
  function_ = nullptr;
  updating_ = true;
  // takeItem gives the item to the caller, so it has to be deleted here.
  delete ListFunctions->takeItem(row);
  template_->Functions.erase(template_->Functions.begin() + row);
  // Selects the function that moved into the gap, or the one before when the last was deleted:
  // removing row 2 of three gives min(2, 1) = 1. Removing the sole function gives -1, and
  // ShowFunction then hides the fields.
  ListFunctions->setCurrentRow(std::min(row, ListFunctions->count() - 1));
  updating_ = false;
  ShowFunction();
  Changed();
}

void TFormTemplateEditor::FunctionUp() {
  const int row = ListFunctions->currentRow();
  if (row <= 0 || row >= template_->FunctionCount()) return;
  // The swap moves the owning pointers, not the functions, so function_ still points to the same
  // function and the fields need no refill.
  std::swap(template_->Functions[static_cast<size_t>(row)], template_->Functions[static_cast<size_t>(row) - 1]);
  updating_ = true;
  // The item is taken out before insertItem runs, so the target row counts in the shortened list.
  // Moving B up in A, B, C leaves A, C and inserts at 0.
  ListFunctions->insertItem(row - 1, ListFunctions->takeItem(row));
  ListFunctions->setCurrentRow(row - 1);
  updating_ = false;
  // ShowFunction does not run here, so the two buttons are set by hand: up stays enabled unless
  // the function reached the top, and down is possible because another function now follows.
  BtnFunctionUp->setEnabled(row - 1 > 0);
  BtnFunctionDown->setEnabled(true);
  Changed();
}

void TFormTemplateEditor::FunctionDown() {
  const int row = ListFunctions->currentRow();
  if (row < 0 || row + 1 >= template_->FunctionCount()) return;
  std::swap(template_->Functions[static_cast<size_t>(row)], template_->Functions[static_cast<size_t>(row) + 1]);
  updating_ = true;
  // The target again counts without the taken item: moving B down in A, B, C leaves A, C and
  // inserts at 2, which gives A, C, B.
  ListFunctions->insertItem(row + 1, ListFunctions->takeItem(row));
  ListFunctions->setCurrentRow(row + 1);
  updating_ = false;
  BtnFunctionDown->setEnabled(row + 1 < ListFunctions->count() - 1);
  BtnFunctionUp->setEnabled(true);
  Changed();
}

// Inserts a menu entry's text into the function's code and returns the focus to the code box, so
// that typing can continue there. Nothing happens without a selected function.
void TFormTemplateEditor::InsertPlaceholder(const std::u16string& Text) {
  if (!function_) return;
  if (TKVEditorText* editor = EditFunction->TextEditor()) editor->InsertString(Text);
  EditFunction->setFocus();
}

// Hands both markers to the editor in one call instead of inserting them as two separate texts.
void TFormTemplateEditor::InsertConditional(const std::u16string& Before, const std::u16string& After) {
  if (!function_) return;
  if (TKVEditorText* editor = EditFunction->TextEditor())
    editor->DropTextBeforeAfter(nullptr, Before, After, false, false);
  EditFunction->setFocus();
}

void TFormTemplateEditor::InsertModeListSpecific() {
  // The dialog object is kept for the life of the form and nothing resets its boxes, so earlier
  // ticks are still set at the next call. An accepted dialog without ticks inserts nothing.
  if (FormModes->exec() != QDialog::Accepted) return;
  const std::u16string text = FormModes->ModeListText();
  if (!text.empty()) InsertPlaceholder(text);
}

// --- Colouring schemes ---

void TFormTemplateEditor::SetFunctionParser(std::unique_ptr<TSyntaxParser> Parser) {
  // The control gets the new parser before the assignment below frees the old one. In the reverse
  // order it would hold a pointer to a deleted parser for a moment.
  EditFunction->SetSyntaxParser(Parser.get());
  function_parser_ = std::move(Parser);
}

void TFormTemplateEditor::SetPreviewParser(std::unique_ptr<TSyntaxParser> Parser) {
  // The same order as for the function's parser: first the control, then the owner.
  EditPreview->SetSyntaxParser(Parser.get());
  preview_parser_ = std::move(Parser);
}

// Fills the box with the schemes available now and selects the one shown before by its name, since
// positions may have shifted. Item 0 means no colouring and item i + 1 belongs to schemes_[i].
void TFormTemplateEditor::FillSchemeCombo() {
  const QString shown = ComboRARO->currentText();
  const bool was = updating_;
  updating_ = true;
  // Clearing and filling would emit index changes, and SchemeChanged would then run against a
  // half-filled list and count as an edit. The blocker holds until the method returns.
  const QSignalBlocker quiet(ComboRARO);
  schemes_ = SchemeSource ? SchemeSource() : std::vector<TTemplateScheme>();
  ComboRARO->clear();
  ComboRARO->addItem(Q(kTxtNoSyntaxColoring));
  for (const TTemplateScheme& s : schemes_) ComboRARO->addItem(Q(s.Name));
  const int again = ComboRARO->findText(shown, Qt::MatchExactly);
  ComboRARO->setCurrentIndex(again < 0 ? 0 : again);
  updating_ = was;
}

// Takes the scheme of the selected item: builds a parser for the function's code and another for
// the preview, and stores the scheme's name in the template. Both controls are without colouring
// for item 0.
void TFormTemplateEditor::SchemeChanged() {
  const int index = ComboRARO->currentIndex();
  if (index <= 0 || index > static_cast<int>(schemes_.size())) {
    SetFunctionParser(nullptr);
    SetPreviewParser(nullptr);
    template_->SchemeFile.clear();
  } else {
    // One is subtracted for the item that means no colouring: item 3 is schemes_[2].
    const TTemplateScheme& scheme = schemes_[static_cast<size_t>(index) - 1];
    // The scheme's own parser already takes the placeholders first; the
    // placeholders alone when the scheme does not load.
    std::unique_ptr<TSyntaxParser> code;
    try {
      auto parser = std::make_unique<TTemplateRAROParser>();
      parser->LoadScheme(scheme.Path);
      code = std::move(parser);
    } catch (...) {
      code = std::make_unique<TTemplatePlaceholderParser>();
    }
    // The preferences' colours are applied to whichever parser was made, so the placeholders
    // follow them even when the scheme failed to load.
    if (use_.SourceColors) code->ApplyColors(*use_.SourceColors);
    SetFunctionParser(std::move(code));
    std::unique_ptr<TSyntaxParser> preview;
    // The preview shows generated code, so it uses the plain scheme parser without placeholder
    // handling. If the scheme does not load, the pointer stays null and the preview has no
    // colouring.
    try {
      auto parser = std::make_unique<TCSCSParser>();
      parser->LoadScheme(scheme.Path);
      if (use_.SourceColors) parser->ApplyColors(*use_.SourceColors);
      preview = std::move(parser);
    } catch (...) {
    }
    SetPreviewParser(std::move(preview));
    // The name alone is stored, without the folder, which is the form LoadControls compares when
    // it looks for the scheme again.
    template_->SchemeFile = NameOf(scheme.Path);
  }
  Changed();
}

// Starts the scheme editor with the selected scheme, or without arguments when no colouring is
// chosen. If no executable is found in the two places tried, its download page opens in the
// browser.
void TFormTemplateEditor::EditScheme() {
  const int index = ComboRARO->currentIndex();
  QStringList arguments;
  if (index > 0 && index <= static_cast<int>(schemes_.size())) {
    const TTemplateScheme& scheme = schemes_[static_cast<size_t>(index) - 1];
    arguments << Q(scheme.Path);
    // A scheme that is not the user's own gets a second argument: a path of the same file name in
    // the user's scheme folder. A user scheme is passed by its own path alone.
    if (!scheme.User) arguments << Q(UserSchemeFolder + NameOf(scheme.Path));
  }
  const QString folder = Q(ProgramFolder);
  // The program's own folder is tried first, then a neighbouring one reached by a relative path,
  // which is made absolute before the check.
  for (const QString& program : {folder + QStringLiteral("RARERAV"),
                                 QFileInfo(folder + QStringLiteral("../Pagrune Pro 7/RARERAV")).absoluteFilePath()}) {
    const QFileInfo file(program);
    if (file.isFile() && file.isExecutable()) {
      QProcess::startDetached(file.absoluteFilePath(), arguments, Q(UserSchemeFolder));
      return;
    }
  }
  QDesktopServices::openUrl(QUrl(Q(kSchemeEditorDownloadUrl)));
}

void TFormTemplateEditor::DownloadSchemes() {
  // The box is filled again only after a real change, so closing the dialog without one leaves the
  // selection as it is.
  if (OnDownloadSchemes && OnDownloadSchemes()) FillSchemeCombo();
}

// --- New, open, save, close ---

bool TFormTemplateEditor::CanDiscard() {
  // Answers whether the edited template may be replaced or the form closed. Nothing is asked when
  // there are no unsaved changes.
  if (!Modified()) return true;
  switch (MsgCanClose.Execute()) {
    case mrYes:
      // The answer is that of Save: cancelling the name box of a template not yet named also stops
      // the action that asked.
      return Save();
    case mrNo:
      return true;
    default:
      return false;
  }
}

void TFormTemplateEditor::NewTemplate() {
  if (!CanDiscard()) return;
  // Cleared before the template it points into is freed by the next line.
  function_ = nullptr;
  template_ = std::make_unique<TVantoriqueLanguage>();
  LoadControls();
}

void TFormTemplateEditor::FillOpenMenu() {
  MenuOpen->clear();
  if (use_.LanguageCount() == 0) {
    MenuOpen->addAction(Q(kTxtNoTemplates))->setEnabled(false);
    return;
  }
  for (int32_t i = 0; i < use_.LanguageCount(); ++i) {
    const TVantoriqueLanguage& language = use_.GetLanguage(i);
    QString caption = Q(language.Language) + QStringLiteral(" (") + Q(NameOf(language.FileName)) + QLatin1Char(')');
    // A single ampersand in a menu caption marks a shortcut letter and is not shown; doubled,
    // "A&B" appears as written.
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    connect(MenuOpen->addAction(caption), &QAction::triggered, this, [this, i] {
      if (!CanDiscard()) return;
      // OpenTemplate throws before it changes anything, so after a failed load the controls still
      // match the former template. The message is reported and LoadControls is skipped.
      try {
        OpenTemplate(i);
      } catch (const Exception& E) {
        StatusBar->showMessage(Q(E.Message()));
        if (OnError) OnError(E.Message());
        return;
      }
      LoadControls();
    });
  }
}

bool TFormTemplateEditor::Save() {
  // A template that has no file yet needs a name first.
  if (template_->FileName.empty()) return SaveAs();
  // The target is the user's folder even for a template opened from the program's folder, whose
  // file stays untouched. The scan prefers a user's file of the same name, so the saved one takes
  // its place. The folder text must end in a separator, since the name is simply appended.
  template_->SaveToFile(use_.UserTemplateFolder + NameOf(template_->FileName));
  // Reached only when the file was written: an exception from SaveToFile leaves the template
  // marked as modified.
  BtnSave->setEnabled(false);
  // Frees the Use model's template objects and loads them anew. ShowTemplateEditor and
  // ShowTemplateEditorForFile cleared that model's selection beforehand, so it holds no pointer to
  // a freed template.
  use_.ScanTemplates();
  return true;
}

bool TFormTemplateEditor::SaveAs() {
  std::u16string name;
  for (;;) {
    MsgSaveAs.Lines = {Format1(kTxtSaveTemplateAs, use_.UserTemplateFolder)};
    MsgSaveAs.Edit.SetText(NameOf(template_->FileName));
    if (MsgSaveAs.Execute() != mrOk) return false;
    name = MsgSaveAs.Edit.StoredText();
    // The box comes back until the name is non-empty and has none of these characters or is
    // cancelled. Refusing separators keeps the file in the user's folder: "sub/Java" is asked for
    // again.
    if (!name.empty() && name.find_first_of(u"\\/:*?") == std::u16string::npos) break;
  }
  name = ChangeFileExt(name, u".vqsct");
  // Goes backwards like IndexOfFileName's rule that the later of two counts, and asks once, for
  // the first match found. The template's own file counts too, so saving under an unchanged name
  // also asks.
  for (int32_t i = use_.LanguageCount() - 1; i >= 0; --i) {
    if (!UnicodeSameText(NameOf(use_.GetLanguage(i).FileName), name)) continue;
    const bool user = use_.IsUserTemplate(i);
    // The wording depends on where the existing file lies: a user's template would be overwritten,
    // while one of the program's would be hidden by the new file.
    MsgExists.Lines = {Format1(user ? kTxtExistsCustom : kTxtExistsStandard, name),
                       user ? kTxtExistsCustom2 : kTxtExistsStandard2};
    if (MsgExists.Execute() != mrYes) return false;
    break;
  }
  template_->SaveToFile(use_.UserTemplateFolder + name);
  BtnSave->setEnabled(false);
  use_.ScanTemplates();
  SetTitle(ChangeFileExt(name, u""));
  return true;
}

void TFormTemplateEditor::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A spontaneous event comes from the window system, as when a minimized window is restored; the
  // form was not opened anew, so schemes and editor settings stay as they are.
  if (Event->spontaneous()) return;
  if (use_.Schemes && UserSchemeFolder.empty()) UserSchemeFolder = use_.Schemes->UserFolder();
  FillSchemeCombo();
  if (OnApplyEditorSettings)
    for (TKVStringEditorControl* box : {EditPreview, EditFunction}) OnApplyEditorSettings(*box);
}

void TFormTemplateEditor::done(int Result) {
  // Closing by button, by Escape or by the window frame ends up here through QDialog. Returning
  // without the base call keeps the dialog open, and a form that is not visible closes without
  // asking.
  if (isVisible() && !CanDiscard()) return;
  QDialog::done(Result);
}

// --- The program's one editor ---

namespace {
// A QPointer turns null by itself when the form is deleted, for instance with its parent window.
// MadeEditor then makes a new form instead of using a dangling pointer.
QPointer<TFormTemplateEditor>& Editor() {
  static QPointer<TFormTemplateEditor> editor;
  return editor;
}

// Makes the editor at the first call, or again after it was deleted. Parent matters only then;
// later calls return the existing form with the parent it has. The Use model must exist, as the
// form keeps a reference to it.
TFormTemplateEditor& MadeEditor(QWidget* Parent) {
  if (!Editor()) {
    Editor() = new TFormTemplateEditor(*DMUse(), Parent);
    // The setup runs once for each form made, before the form is handed out, so its callbacks are
    // in place when the first template is loaded.
    if (TemplateEditorSetup()) TemplateEditorSetup()(*Editor());
  }
  return *Editor();
}

void ShowModally(TFormTemplateEditor& Form) {
  // The callers have just opened a template or left the former one, and neither step fills the
  // controls, so it is done before the dialog runs.
  Form.LoadControls();
  Form.exec();
  // After exec returns, the template of the current preset is selected again, from the objects of
  // the latest scan. This ends the pause begun by ClearLanguage.
  DMUse()->SetFlavorLanguage(DMUse()->Flavor());
}
}  // namespace

TFormTemplateEditor* TemplateEditor() { return Editor(); }

TFormTemplateEditor& MadeTemplateEditor(QWidget* Parent) { return MadeEditor(Parent); }

// Returns the stored function itself so that the program can assign to it. An assignment takes
// effect for editors made afterwards, not for one that exists.
std::function<void(TFormTemplateEditor& Editor)>& TemplateEditorSetup() {
  static std::function<void(TFormTemplateEditor&)> setup;
  return setup;
}

// Opens the editor on the template at Index in the Use model's list. An index outside the list,
// such as -1, opens it on the template the form already holds.
void ShowTemplateEditor(int32_t Index, QWidget* Parent) {
  TFormTemplateEditor& form = MadeEditor(Parent);
  // Lets the Use model go of its template and function before the editor runs, because a save
  // inside it scans the folder and frees those objects.
  DMUse()->ClearLanguage();
  try {
    if (Index >= 0 && Index < DMUse()->LanguageCount()) form.OpenTemplate(Index);
  } catch (...) {
    // A file that fails to load throws before the dialog opens, so ShowModally never gets to
    // restore the selection. It is restored here and the error goes on to the caller.
    DMUse()->SetFlavorLanguage(DMUse()->Flavor());
    throw;
  }
  ShowModally(form);
}

void ShowTemplateEditorForFile(const std::u16string& FileName, QWidget* Parent) {
  TFormTemplateEditor& form = MadeEditor(Parent);
  DMUse()->ClearLanguage();
  try {
    // An empty name skips the lookup and keeps the form's current template, as an unknown name
    // does. The order of clearing, opening and restoring is the same as for an index.
    if (!FileName.empty()) form.OpenTemplateByFileName(FileName);
  } catch (...) {
    DMUse()->SetFlavorLanguage(DMUse()->Flavor());
    throw;
  }
  ShowModally(form);
}

}  // namespace vtq
