// The main window's side of forum attachments: the attach menu that turns
// the current action, the test subject, the library, a source-code template
// or the GREP action into an attachment of the forum panel's current
// message, the clipboard's action for the panel's clipboard command, and the
// opening of the program's own attachment kinds inside the program.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/vanto_files.h"
#include "codegen/ui/messages.h"
#include "codegen/ui/template_editor_qt.h"
#include "data/test_scopes.h"
#include "data/vanto_action.h"
#include "data/vanto_library.h"
#include "editor/controls/editor_control_qt.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/vanto_grep_action.h"
#include "forum/ui/frame_forum_uni.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/streams.h"
#include "settings/stream_ini_file.h"
#include "shell/dm_platform.h"
#include "text/case_conversion.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// The file name after the last folder separator.
std::u16string FileNameOnly(const std::u16string& Path) {
  // Either separator counts, whichever comes last: "a/b\c.txt" gives "c.txt". A path without one
  // comes back whole, and one that ends in a separator gives an empty name.
  const size_t slash = Path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

// Reads the line-break flag of an attachment's details: "true" or "false" in any letter case, or a
// whole number, where zero is false and the rest true. Text of another form gives Current, so an
// unreadable flag leaves the setting as it was. "-1" gives true, "00" false, and "12x" gives
// Current.
bool ReadBoolText(const std::u16string& Text, bool Current) {
  const std::u16string lower = UnicodeLowerCase(Text);
  if (lower == u"true") return true;
  if (lower == u"false") return false;
  if (Text.empty()) return Current;
  size_t i = Text[0] == u'-' || Text[0] == u'+' ? 1 : 0;
  // A sign with no digit after it is not a number.
  if (i == Text.size()) return Current;
  bool nonzero = false;
  // The loop runs to the end of the text before it answers, because a later character can still
  // spoil the number: "1x" must give Current, not true.
  for (; i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') return Current;
    nonzero = nonzero || Text[i] != u'0';
  }
  return nonzero;
}

}  // namespace

// Splits the details that travel with a test subject into encoding, scope and line breaks, in that
// order. "a;b;c" fills all three, "a;;c" fills just Encoding, and ";b" fills nothing and leaves
// Matched false. Text after a third semicolon is ignored.
TForumAttachmentDetails ParseForumAttachmentDetails(const std::u16string& Details) {
  // "^([^;]++)(?:;([^;]++)(?:;([^;]++))?+)?+": each part is a non-empty run
  // without ";", and a part that is empty ends the reading there.
  TForumAttachmentDetails parts;
  std::vector<std::u16string> runs;
  size_t from = 0;
  while (runs.size() < 3) {
    const size_t semicolon = Details.find(u';', from);
    const size_t to = semicolon == std::u16string::npos ? Details.size() : semicolon;
    // Also ends the loop after a trailing semicolon: for "a;" the second round starts at offset 2,
    // the end of the text, and finds an empty run.
    if (to == from) break;
    runs.push_back(Details.substr(from, to - from));
    if (semicolon == std::u16string::npos) break;
    from = semicolon + 1;
  }
  if (runs.size() > 0) parts.Encoding = runs[0];
  if (runs.size() > 1) parts.Scope = runs[1];
  if (runs.size() > 2) parts.LineBreaks = runs[2];
  // False when the first part is empty, which includes empty details. OpenForumTestSubject then
  // keeps the default encoding.
  parts.Matched = !runs.empty();
  return parts;
}

// Builds the attach menu and its tool-bar button, then sets the hooks between the window, the
// forum panel and the GREP panel. The menu borrows the forum panel's own actions, so frame_forum_
// must exist before this runs; CreateForumBars makes the panel first.
void TFormVantorique::CreateForumAttachMenu(QToolBar* Bar) {
  menu_forum_attach_ = new QMenu(ToQString(kForumAttachCaption), Bar);
  menu_forum_attach_->setObjectName(QStringLiteral("MenuForumAttach"));
  menu_forum_attach_->setStatusTip(ToQString(kForumAttachHint));
  menu_forum_attach_->addActions({frame_forum_->ActionAddAttachment, frame_forum_->ActionAttachClipboard});
  menu_forum_attach_->addSeparator();
  // Click is captured by value, since the connection outlives both this lambda and its arguments.
  // The new action belongs to the menu.
  const auto item = [this](const char* Name, const char16_t* Caption, const char16_t* Hint, void (TFormVantorique::*Click)()) {
    QAction* action = menu_forum_attach_->addAction(ToQString(Caption));
    action->setObjectName(QString::fromLatin1(Name));
    action->setStatusTip(ToQString(Hint));
    connect(action, &QAction::triggered, this, [this, Click] { (this->*Click)(); });
    return action;
  };
  btn_forum_attach_action_ = item("BtnForumAttachAction", kForumAttachAction, kForumAttachActionHint,
                                  &TFormVantorique::BtnForumAttachActionClick);
  btn_forum_attach_test_ =
      item("BtnForumAttachTest", kForumAttachTest, kForumAttachTestHint, &TFormVantorique::BtnForumAttachTestClick);
  btn_forum_attach_library_ = item("BtnForumAttachLibrary", kForumAttachLibrary, kForumAttachLibraryHint,
                                   &TFormVantorique::BtnForumAttachLibraryClick);
  btn_forum_attach_grep_ =
      item("BtnForumAttachGREP", kForumAttachGREP, kForumAttachGREPHint, &TFormVantorique::BtnForumAttachGREPClick);
  menu_forum_attach_template_ = menu_forum_attach_->addMenu(ToQString(kForumAttachTemplate));
  menu_forum_attach_template_->setObjectName(QStringLiteral("MenuForumAttachTemplate"));
  menu_forum_attach_template_->menuAction()->setStatusTip(ToQString(kForumAttachTemplateHint));
  // Both menus are brought up to date at the moment they open, so nothing has to follow changes of
  // the test subject, the library or the template list in between.
  connect(menu_forum_attach_, &QMenu::aboutToShow, this, [this] { MenuForumAttachPopup(); });
  connect(menu_forum_attach_template_, &QMenu::aboutToShow, this, [this] { MenuForumAttachTemplatePopup(); });

  auto* button = new QToolButton(Bar);
  button->setObjectName(QStringLiteral("BtnForumAttach"));
  button->setText(menu_forum_attach_->title());
  button->setStatusTip(menu_forum_attach_->statusTip());
  button->setMenu(menu_forum_attach_);
  button->setPopupMode(QToolButton::InstantPopup);
  // Puts the button in front of the actions that the bar already holds. With an empty bar value(0)
  // is null, and insertWidget then appends.
  Bar->insertWidget(Bar->actions().value(0), button)->setObjectName(QStringLiteral("BtnForumAttachItem"));

  OnForumAttachStream = [this](std::unique_ptr<TMemoryStream> Stream, const std::u16string& Name, int32_t Kind,
                               const std::u16string& Details) {
    frame_forum_->AttachStream(std::move(Stream), Name, Kind, Details);
  };
  OnForumCanAttach = [this] { return frame_forum_->CanAttach(); };
  // The GREP panel's action travels as a GREP file.
  OnSaveGREPAction = [this](TStream& Stream) {
    // frame_grep_ is tested when the hook runs, not when it is set, so the order in which the two
    // panels are made does not matter here.
    if (frame_grep_) frame_grep_->GREPAction().SaveToFile(Stream);
  };
  OnLoadGREPAction = [this](TStream& Stream) {
    if (frame_grep_) frame_grep_->LoadFromStream(Stream);
  };
  OnGREPHoldsAction = [this] { return frame_grep_ && frame_grep_->HasGREPAction(); };
  frame_forum_->OnAttachClipboard = [this](int32_t& Kind, std::u16string& Details) {
    return ForumAttachClipboard(Kind, Details);
  };
  // The result tells the panel whether the window dealt with the attachment; see
  // OpenForumAttachment.
  frame_forum_->OnOpenAttachment = [this](int32_t Kind, const std::u16string& FileName, const std::u16string& Details,
                                          TMemoryStream& Stream) {
    return OpenForumAttachment(Kind, FileName, Details, Stream);
  };
}

// Enables the items that have something to attach. Without the OnForumCanAttach hook, or when it
// answers no, every item set here is disabled, whatever the window holds.
void TFormVantorique::MenuForumAttachPopup() {
  const bool can = OnForumCanAttach && OnForumCanAttach();
  btn_forum_attach_action_->setEnabled(can);
  menu_forum_attach_template_->menuAction()->setEnabled(can);
  btn_forum_attach_test_->setEnabled(can && TestSubjectData().Size > 0);
  btn_forum_attach_library_->setEnabled(can && vanto_.Library().Count() > 0);
  // A missing OnGREPHoldsAction hook counts as "there is an action"; a missing save hook disables
  // the item, since nothing could write the stream.
  btn_forum_attach_grep_->setEnabled(can && OnSaveGREPAction && (!OnGREPHoldsAction || OnGREPHoldsAction()));
}

// The common last step of the attach commands in this menu. It takes over the stream and passes it
// on through the hook; a null stream or a missing hook drops the request without a message.
void TFormVantorique::ForumAttach(std::unique_ptr<TMemoryStream> Stream, const std::u16string& Name, int32_t Kind,
                                  const std::u16string& Details) {
  if (!Stream || !OnForumAttachStream) return;
  // The callers have just written the stream, so its position is at the end. It is handed over at
  // the first byte.
  Stream->Seek(0, soBeginning);
  OnForumAttachStream(std::move(Stream), Name, Kind, Details);
}

void TFormVantorique::BtnForumAttachActionClick() {
  auto stream = std::make_unique<TMemoryStream>();
  // The action is written as it stands now, while the attachment is named after the history entry
  // selected at the moment.
  vanto_.CurrentAction().SaveToStream(*stream, false);
  ForumAttach(std::move(stream), vanto_.GetHistoryActionLabel(vanto_.GetHistoryIndex()), kForumKindAction, u"");
}

void TFormVantorique::BtnForumAttachTestClick() {
  TKVEditorFile& data = TestSubjectData();
  auto stream = std::make_unique<TMemoryStream>();
  data.WriteToStreamWithBOM(*stream, false);
  // The three parts stand in the order that ParseForumAttachmentDetails reads, and the flag is
  // written as "-1" or "0" for ReadBoolText. An empty part would end the reading there, and a
  // semicolon inside a part would shift the ones after it.
  const std::u16string details = std::u16string(EncodingIdentifiers[data.Encoding]) + u";" +
                                 TestScopeIds[vanto_.TestScope()] + u";" + (vanto_.AutoLineBreaks() ? u"-1" : u"0");
  // Just the bare file name goes along, not the folder on the user's disk.
  ForumAttach(std::move(stream), FileNameOnly(data.FileName), kForumKindTestSubject, details);
}

void TFormVantorique::BtnForumAttachLibraryClick() {
  auto stream = std::make_unique<TMemoryStream>();
  vanto_.Library().SaveToStream(*stream);
  ForumAttach(std::move(stream), LabelLibraryName()->text().toStdU16String(), kForumKindLibrary, u"");
}

void TFormVantorique::BtnForumAttachGREPClick() {
  // The menu disables this item without the hook, but calling an empty std::function would throw,
  // so the click tests it again.
  if (!OnSaveGREPAction) return;
  auto stream = std::make_unique<TMemoryStream>();
  try {
    OnSaveGREPAction(*stream);
  } catch (const Exception& E) {
    // After a failed save the half-written stream is dropped with this function and nothing is
    // attached.
    vanto_.Platform().MsgError.Execute(E.Message());
    return;
  }
  ForumAttach(std::move(stream), u"", kForumKindGREP, u"");
}

// Fills the submenu anew each time it opens, since templates can be added while the program runs,
// as SaveForumTemplate does.
void TFormVantorique::MenuForumAttachTemplatePopup() {
  // actions() returns a list of its own, so the loop goes on unharmed while each deleted action
  // takes itself out of the menu.
  for (QAction* action : menu_forum_attach_template_->actions()) delete action;
  TDMUse* use = DMUse();
  if (!use) return;
  for (int32_t i = 0; i < use->LanguageCount(); ++i) {
    // The standard templates are passed over, but i stays the index in the full list. With user
    // templates at 1 and 3 the menu shows two items that carry 1 and 3, not 0 and 1.
    if (!use->IsUserTemplate(i)) continue;
    QAction* action = menu_forum_attach_template_->addAction(ToQString(use->GetLanguage(i).Language));
    action->setData(i);
    connect(action, &QAction::triggered, this, [this, i] { ForumAttachTemplateClick(i); });
  }
}

void TFormVantorique::ForumAttachTemplateClick(int32_t Index) {
  TDMUse* use = DMUse();
  // The index was taken when the menu was filled, so it is tested against the list as it is now.
  if (!use || Index < 0 || Index >= use->LanguageCount()) return;
  // The folder and the name are joined without a separator, so UserTemplateFolder has to end in
  // one. SaveForumTemplate relies on the same.
  const std::u16string path = use->UserTemplateFolder + FileNameOnly(use->GetLanguage(Index).FileName);
  auto stream = std::make_unique<TMemoryStream>();
  try {
    // The file is opened for reading and closed to writers, so that it does not change during the
    // copy. A file that is gone or locked ends in the message below, with nothing attached.
    TFileStream file(path, fmOpenRead | fmShareDenyWrite);
    stream->CopyFrom(file, 0);
  } catch (const Exception& E) {
    vanto_.Platform().MsgError.Execute(E.Message());
    return;
  }
  ForumAttach(std::move(stream), FileNameOnly(path), kForumKindTemplate, u"");
}

// Offers the regex action on the clipboard to the panel's clipboard command. A null result means
// that there is none; Kind and Details are then left untouched.
std::unique_ptr<TMemoryStream> TFormVantorique::ForumAttachClipboard(int32_t& Kind, std::u16string& Details) {
  std::unique_ptr<TVantoAction> action;
  try {
    action = ActionFromClipboard();
  } catch (const Exception&) {
    // No message here: a clipboard that does not hold a readable action is an ordinary case, and
    // null says enough.
    return nullptr;
  }
  if (!action) return nullptr;
  auto stream = std::make_unique<TMemoryStream>();
  action->SaveToStream(*stream, false);
  // This stream goes straight back to the panel and not through ForumAttach, so it is rewound
  // here.
  stream->Seek(0, soBeginning);
  Kind = kForumKindAction;
  Details.clear();
  return stream;
}

// True means that the window dealt with the attachment, which includes a refusal by the user and
// an error already shown. False is left for an unknown kind and for a GREP attachment without a
// load hook.
bool TFormVantorique::OpenForumAttachment(int32_t Kind, const std::u16string& FileName, const std::u16string& Details,
                                          TMemoryStream& Stream) {
  // A damaged attachment is reported here; it is never handed to the desktop.
  try {
    switch (Kind) {
      case kForumKindText:
      case kForumKindTestSubject: OpenForumTestSubject(Kind, Details, Stream); return true;
      case kForumKindBinary: {
        if (!vanto_.TestSubjectMayBeReplaced()) return true;
        // The subject is emptied as bytes and the editor put into hex mode before the data
        // arrives, so binary content is not first taken for text.
        TestSubjectData().Reset(encBytes);
        SetTestSubjectHex(true);
        TestSubjectData().LoadFromStream(&Stream, false, true, false, encBytes);
        ShowPanel(pTest);
        return true;
      }
      case kForumKindSettings: {
        TStreamIniFile ini(Stream);
        // The settings take effect in two steps: they are read into prefs_, and ApplySettings then
        // carries them to the window.
        prefs_->LoadFromIniFile(ini);
        ApplySettings();
        return true;
      }
      case kForumKindAction: {
        // The action is read completely before the history is touched, so a stream that fails to
        // parse adds no entry.
        std::unique_ptr<TVantoAction> action = TVantoAction::CreateFromXMLStream(Stream);
        vanto_.AddToHistory(std::move(action), -1);
        ShowPanel(pRegex);
        return true;
      }
      case kForumKindLibrary:
        vanto_.LoadLibraryFromStream(Stream);
        ShowPanel(pLibrary);
        return true;
      case kForumKindTemplate: SaveForumTemplate(FileName, Stream); return true;
      case kForumKindGREP:
        if (!OnLoadGREPAction) return false;
        OnLoadGREPAction(Stream);
        ShowPanel(pGREP);
        return true;
      default: return false;
    }
  } catch (const EAbort&) {
    // This handler stands ahead of the general one so that an abort ends the opening quietly,
    // without a message box.
    return true;
  } catch (const Exception& E) {
    vanto_.Platform().MsgError.Execute(E.Message());
    return true;
  }
}

// Loads text into the Test panel with the encoding, scope and line-break mode of its details. Each
// part is judged for itself: one that can't be read falls back to a default or to the current
// setting and does not stop the load.
void TFormVantorique::OpenForumTestSubject(int32_t Kind, const std::u16string& Details, TMemoryStream& Stream) {
  // Asked before anything is changed, so a refusal leaves scope, line-break mode and subject
  // alone.
  if (!vanto_.TestSubjectMayBeReplaced()) return;
  const TForumAttachmentDetails parts = ParseForumAttachmentDetails(Details);
  EncodingId encoding = DefaultAnsiEncoding();
  try {
    if (parts.Matched) encoding = EncodingFromIdentifier(parts.Encoding);
  } catch (const Exception&) {
    encoding = DefaultAnsiEncoding();
  }
  if (!parts.Scope.empty()) {
    try {
      vanto_.SetTestScope(TestScopeFromName(parts.Scope));
    } catch (const Exception&) {
      // A scope of no name keeps the one in use.
    }
  }
  if (!parts.LineBreaks.empty()) vanto_.SetAutoLineBreaks(ReadBoolText(parts.LineBreaks, vanto_.AutoLineBreaks()));
  // The subject gets its encoding, and the editor its hex or text mode, before the load, which is
  // given the same encoding.
  TestSubjectData().Reset(encoding);
  SetTestSubjectHex(encoding == encBytes);
  if (QComboBox* scope = Combo("ComboTestScope")) scope->setCurrentIndex(vanto_.TestScope());
  TestSubjectData().LoadFromStream(&Stream, false, true, false, encoding);
  // Plain text has its encoding detected from the loaded content. A test subject keeps the one
  // chosen above.
  if (Kind == kForumKindText) TestSubjectData().DetectEncoding(false, true, false);
  // The combo names the text's own line-break style, so it is refreshed after the load.
  UpdateTestLineBreaks();
  ShowPanel(pTest);
}

// Asks for a name until the template is saved or the dialog is cancelled. Every "continue" goes
// back to the question with the name typed last still in the box.
void TFormVantorique::SaveForumTemplate(const std::u16string& FileName, TMemoryStream& Stream) {
  TFormTemplateEditor& editor = MadeTemplateEditor(this);
  TDMUse& use = *DMUse();
  std::u16string proposed = FileNameOnly(FileName);
  for (;;) {
    editor.MsgSaveAs.Lines = {Format(kTxtSaveTemplateAs, {use.UserTemplateFolder})};
    editor.MsgSaveAs.Edit.SetText(proposed);
    if (editor.MsgSaveAs.Execute() != mrOk) return;
    std::u16string name = editor.MsgSaveAs.Edit.StoredText();
    proposed = name;
    // Separators are refused, so the name stays a plain file name inside the template folder:
    // "a/b" brings the question back.
    if (name.empty() || name.find_first_of(u"\\/:*?") != std::u16string::npos) continue;
    // The extension is settled before the lookup, so that the name looked up is the name written:
    // "my.txt" is looked up and saved as "my.vqsct".
    name = ChangeFileExt(name, u".vqsct");
    const int32_t existing = use.IndexOfFileName(name);
    if (existing >= 0) {
      const bool own = use.IsUserTemplate(existing);
      editor.MsgExists.Lines = {Format(own ? kTxtExistsCustom : kTxtExistsStandard, {name}),
                                own ? kTxtExistsCustom2 : kTxtExistsStandard2};
      // An answer other than Yes leads back to the name and does not cancel the save.
      if (editor.MsgExists.Execute() != mrYes) continue;
    }
    QDir().mkpath(ToQString(use.UserTemplateFolder));
    {
      // The block around the file closes it before the templates are scanned again below. fmCreate
      // replaces a file of the same name, which the user has agreed to by now.
      TFileStream file(use.UserTemplateFolder + name, fmCreate);
      Stream.Seek(0, soBeginning);
      file.CopyFrom(Stream, 0);
    }
    // The list is read anew so that the saved template shows up in it, and the language is then
    // set again for the flavor in use.
    use.ClearLanguage();
    use.ScanTemplates();
    use.SetFlavorLanguage(use.Flavor());
    return;
  }
}

}  // namespace vtq
