// The open library of the action data module and its commands (new, open,
// save as, export, add, update, use, cut, copy, paste, delete, the history of
// library files, reloading on activation and saving on deactivation), the
// Use panel's two commands and the Help menu's commands.
//
// An entry is always found by its action object: the Library panel's list
// may be filtered by the lookup box, and captions need not be unique.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QSysInfo>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "app/about_box.h"
#include "app/command_line.h"
#include "app/dm_vanto.h"
#include "app/file_dialogs.h"
#include "app/messages.h"
#include "app/product_ad_form.h"
#include "app/qt_text.h"
#include "app/tech_support_form.h"
#include "app/vanto_files.h"
#include "buffer/contiguous_store.h"
#include "buffer/file_store.h"
#include "codegen/ui/dm_use.h"
#include "codegen/ui/template_editor_qt.h"
#include "data/clipboard_ext.h"
#include "data/ui/form_library_use.h"
#include "data/vanto_library.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/editor_model.h"
#include "editor/text/edit_text.h"
#include "flavors/flavor_capability_names.h"
#include "pattern/pattern.h"
#include "platform/exception.h"
#include "platform/file_state.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "shell/dm_platform.h"
#include "shell/history_menu_form.h"
#include "ui_history_menu_form.h"
#include "shell/messenger.h"

namespace vtq {

namespace {

// Keeps one library of actions in memory, together with its file, its list in the window and the
// selected entry. Commands that replace the library first save or ask about unsaved changes, then
// drop the selection, and then load or clear; cancelling throws EAbort, which ends the command
// before anything is replaced. FLibrary owns the entries, while FLibrarySelection is a plain
// pointer into it and must be reset before its entry goes. FLibrary->Modified and the recorded
// file date decide between saving, reloading and leaving the file alone. An empty FLibraryFileName
// means that the library has no file yet.
constexpr char16_t kCRLF2[] = u"\r\n\r\n";
// The program's version in the version page's query.
constexpr char16_t kProgramVersion[] = u"450";

std::u16string Quoted(const std::u16string& Name) { return u"\"" + Name + u"\""; }

std::u16string NameWithoutFolder(const std::u16string& FileName) {
  // With "/home/a/b.vql" the last slash is at 7, so "b.vql" is returned; a name without a slash
  // comes back whole.
  const size_t slash = FileName.find_last_of(u'/');
  return slash == std::u16string::npos ? FileName : FileName.substr(slash + 1);
}

// Reads a whole file while holding a shared advisory lock on it, so that no
// writer that locks it changes it under the reader. The file is opened for
// writing when it can be; ReadOnly tells when it could not.
void ReadLockedFile(const std::u16string& FileName, TMemoryStream& Into, bool& ReadOnly) {
  const std::string path = Utf16ToUtf8(FileName);
  ReadOnly = false;
  // Any failure leads to a second try for reading alone, and the error reported is that of the
  // second try. A missing file thus fails twice and throws.
  int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ReadOnly = true;
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) throw Exception(Utf8ToUtf16(std::strerror(errno)));
  // A file nobody may write counts as read-only for everyone, the
  // administrator included.
  struct stat st {};
  // The mask 0222 covers the write bits of owner, group and others: mode 0444 leaves 0 and counts
  // as read-only, while 0644 leaves 0200 and does not.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 0222) == 0) ReadOnly = true;
  ::flock(fd, LOCK_SH | LOCK_NB);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A read interrupted by a signal has failed with no data lost, so it is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close() may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw Exception(Utf8ToUtf16(std::strerror(error)));
    }
    if (n == 0) break;
    Into.Write(buffer, n);
  }
  ::close(fd);
  // Writing left the position at the end; the library's loader reads from the current position.
  Into.Seek(0, soBeginning);
}

// A copy of a text data's bytes in its encoding (none for empty data).
std::unique_ptr<TKVEditorData> CopyOfData(TKVEditorData& Source) {
  // Callers store the result as an entry's TestData, so an empty subject becomes a null pointer
  // there, which the code using entries checks for.
  if (Source.Size <= 0) return nullptr;
  return TKVEditorDataBigBuffer::Create(Source.ReadBytes(Source.PosAt(0), Source.Size), Source.Encoding);
}

std::u16string AskLibraryFileName(TDMVanto::TLibraryFileDialog Kind, const std::u16string& Proposed) {
  const bool open = Kind == TDMVanto::lfdOpen;
  QFileDialog dialog(nullptr, ToQString(open                       ? kDialogLibraryOpen
                                        : Kind == TDMVanto::lfdSave ? kDialogLibrarySave
                                                                    : kDialogLibraryExport));
  dialog.setObjectName(open ? QStringLiteral("DialogLibraryOpen")
                            : Kind == TDMVanto::lfdSave ? QStringLiteral("DialogLibrarySave")
                                                        : QStringLiteral("DialogLibraryExport"));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // "Name|*.ext|Name|*.*" becomes Qt's "Name (*.ext)" filters.
  const QStringList parts = ToQString(kFilterLibraries).split(QLatin1Char('|'));
  QStringList filters;
  // Walks the parts in pairs of name and pattern; a last part without a partner is skipped.
  for (int i = 0; i + 1 < parts.size(); i += 2) filters << parts[i] + QStringLiteral(" (") + parts[i + 1] + u')';
  dialog.setNameFilters(filters);
  // Added by Qt when the typed name has no extension.
  dialog.setDefaultSuffix(QStringLiteral("vql"));
  return ExecFileDialog(dialog, Proposed);
}

}  // namespace

// --- Binding ---

void TDMVanto::BindLibraryActions() {
  // Created before the commands are connected, because the handlers use FLibrary without checking
  // it.
  FLibrary = std::make_unique<TVantoLibrary>();
  FLibraryTestHighlighter = std::make_unique<TSyntaxParserVantoTest>();
  WebHost = kProductWebHostDefault;
  SupportEmail = kSupportEmailDefault;
  const auto bind = [this](const char16_t* Name, auto Handler) {
    // A name without an action is passed over. The handler is captured by value, as it has to
    // outlive this call.
    if (QAction* action = FindAction(Name))
      connect(action, &QAction::triggered, this, [this, Handler] {
        // The user's cancel ends the command silently.
        try {
          Handler();
        } catch (const EAbort&) {
        }
      });
  };
  bind(u"ActionLibraryNew", [this] { ActionLibraryNewExecute(); });
  bind(u"ActionLibraryOpen", [this] { ActionLibraryOpenExecute(); });
  bind(u"ActionLibrarySave", [this] { ActionLibrarySaveExecute(); });
  bind(u"ActionLibraryExport", [this] { ActionLibraryExportExecute(); });
  bind(u"ActionLibraryAdd", [this] { LibraryAdd(false); });
  bind(u"ActionLibraryAddTest", [this] { LibraryAdd(true); });
  // The first flag stands for the regex and the second for the test subject, both here and in
  // LibraryUse(): (true, false) is the regex alone, (false, true) the test alone.
  bind(u"ActionLibraryUpdate", [this] { LibraryUpdate(true, false); });
  bind(u"ActionLibraryUpdateTest", [this] { LibraryUpdate(true, true); });
  bind(u"ActionLibraryUpdateTestOnly", [this] { LibraryUpdate(false, true); });
  bind(u"ActionLibraryUse", [this] { LibraryUse(true, false); });
  bind(u"ActionLibraryUseTest", [this] { LibraryUse(true, true); });
  bind(u"ActionLibraryUseTestOnly", [this] { LibraryUse(false, true); });
  bind(u"ActionLibraryCut", [this] { ActionLibraryCutExecute(); });
  bind(u"ActionLibraryCopy", [this] { ActionLibraryCopyExecute(); });
  bind(u"ActionLibraryPaste", [this] { ActionLibraryPasteExecute(); });
  bind(u"ActionLibraryDelete", [this] { ActionLibraryDeleteExecute(); });
  bind(u"ActionConvertAccept", [this] { ActionConvertAcceptExecute(); });
  bind(u"ActionMainSendTo", [this] { ActionMainSendToExecute(); });

  // The Use panel.
  bind(u"ActionUseCopy", [this] {
    if (!window_) return;
    if (auto* clipboard = dynamic_cast<TClipboardExt*>(ClipboardExt())) clipboard->WriteText(window_->UseCode(), lbCRLF);
  });
  // The template editor on the template the current action's preset names;
  // the Use panel follows the preset again when it closes.
  bind(u"ActionUseTemplateEditor", [this] {
    if (!DMUse()) return;
    try {
      ShowTemplateEditorForFile(FCurrentAction->Flavor.Template, QApplication::activeWindow());
    } catch (const Exception& E) {
      Platform().MsgError.Execute(E.Message());
    }
  });
  // The Help menu.
  const auto topic = [this](int32_t Number) {
    if (OnHelpTopic) OnHelpTopic(std::u16string(u"") + Utf8ToUtf16(std::to_string(Number)) + u".html");
  };
  bind(u"ActionHelpVantorique", [topic] { topic(10); });
  bind(u"ActionHelpGettingStarted", [topic] { topic(100); });
  bind(u"ActionHelpTutorial", [topic] { topic(30000); });
  bind(u"ActionHelpReference", [topic] { topic(31000); });
  bind(u"ActionHelpTools", [topic] { topic(33000); });
  // OnOpenUrl, when set, takes the address in place of the desktop's own handler. The manual's
  // path is turned into a file URL so that it can go the same way.
  const auto open_url = [this](const std::u16string& Address) {
    if (OnOpenUrl)
      OnOpenUrl(Address);
    else
      QDesktopServices::openUrl(QUrl(ToQString(Address)));
  };
  bind(u"ActionHelpManual", [this, open_url] {
    open_url(QUrl::fromLocalFile(ToQString(ManualFileName())).toString().toStdU16String());
  });
  bind(u"ActionHelpWeb", [this, open_url] { open_url(u"https://" + WebHost + u"/"); });
  bind(u"ActionHelpVersion",
       [this, open_url] { open_url(u"https://" + WebHost + kVersionPagePath + kProgramVersion); });
  bind(u"ActionHelpSupport", [this] {
    bool ok = false;
    if (OnSupportForm) {
      ok = OnSupportForm();
    } else {
      TFormTechSupport form(QApplication::activeWindow(), QSysInfo::prettyProductName().toStdU16String(),
                            SupportEmail);
      ok = form.exec() == QDialog::Accepted;
    }
    // The forum panel follows only when the form, or the hook in its place, reports success.
    if (ok && window_) window_->ShowForumPanel();
  });
  // The About box, made for the call and gone after it.
  bind(u"ActionHelpAbout", [this] {
    if (OnAboutBox) {
      OnAboutBox();
      return;
    }
    TAboutBox box(QApplication::activeWindow());
    box.exec();
  });
  // Checked once, while binding: a manual that appears later does not bring the command back until
  // the next start.
  if (QAction* manual = FindAction(u"ActionHelpManual")) manual->setVisible(FileExists(ManualFileName()));

  // Whether the clipboard holds an action is asked when it changes, not at
  // every idle moment.
  if (QClipboard* clipboard = QGuiApplication::clipboard())
    connect(clipboard, &QClipboard::dataChanged, this, [this] { UpdateLibraryActions(true); });

  TFileHistoryMenu& history = HistoryLibraryOpen();
  history.OnHistory = [this](TCustomHistoryMenu*, int32_t Index) {
    // History callbacks do not go through bind, so each of them catches the user's cancel itself.
    try {
      HistoryLibraryOpenHistory(Index);
    } catch (const EAbort&) {
    }
  };
  history.OnMaintainOpen = [this](TCustomHistoryMenu*, const std::vector<std::pair<std::u16string, TObject*>>& Items) {
    if (Items.empty()) return;
    try {
      HistoryLibraryOpenMaintainOpen(Items.front().first);
    } catch (const EAbort&) {
    }
  };
  history.OnMaintain = [this](TCustomHistoryMenu* Sender) {
    if (!library_history_dialog_) library_history_dialog_ = std::make_unique<TFormHistoryMenu>();
    // One library is open at a time; this agrees with OnMaintainOpen, which uses just the first
    // item of its list.
    library_history_dialog_->MultiOpen = false;
    library_history_dialog_->Ui->List->setAccessibleName(ToQString(kHistoryColumnLibraries));
    library_history_dialog_->Execute(Sender);
  };
}

void TDMVanto::UpdateIdleActions() {
  UpdateLiteralActions();
  // Passing false reuses the remembered clipboard state, which the clipboard's change signal keeps
  // up to date.
  UpdateLibraryActions(false);
  for (const std::function<void()>& handler : update_handlers_) handler();
}

std::u16string TDMVanto::ManualFileName() const { return ChangeFileExt(ProgramPath(), u".pdf"); }

bool TDMVanto::IsDefaultLibrary(const std::u16string& FileName) const {
  if (FileName.empty()) return false;
  // The default library has the program's own path with the extension .vql, compared without
  // regard to case. LoadLibrary() and ActionLibrarySaveExecute() treat it like a file that cannot
  // be written.
  return QString::compare(ToQString(FileName), ToQString(ChangeFileExt(ProgramPath(), u".vql")),
                          Qt::CaseInsensitive) == 0;
}

void TDMVanto::library_modified() { FLibrary->Modified = true; }

void TDMVanto::UpdateLibraryActions(bool CheckClipboard) {
  const bool read_only = window_ && window_->LibraryReadOnly();
  const bool regex = !FCurrentAction->Regex.empty();
  TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
  const bool has_subject = subject && subject->File() && subject->File()->Size > 0;
  const bool selected = FLibrarySelection != nullptr;
  const bool shown = window_ && window_->LibraryItemShown();
  const bool selection_test = selected && FLibrarySelection->TestData && FLibrarySelection->TestData->Size > 0;
  const auto enable = [this](const char16_t* Name, bool On) {
    if (QAction* action = FindAction(Name)) action->setEnabled(On);
  };
  enable(u"ActionLibraryAdd", regex && !read_only);
  enable(u"ActionLibraryAddTest", regex && !read_only && has_subject);
  // All three need a regex in the editor, even the one that updates the test alone.
  for (const char16_t* name : {u"ActionLibraryUpdate", u"ActionLibraryUpdateTest", u"ActionLibraryUpdateTestOnly"})
    enable(name, selected && regex && !read_only);
  enable(u"ActionLibraryUse", selected);
  enable(u"ActionLibraryUseTest", selection_test);
  enable(u"ActionLibraryUseTestOnly", selection_test);
  enable(u"ActionLibraryCut", shown && !read_only);
  enable(u"ActionLibraryCopy", shown);
  if (CheckClipboard) {
    IClipboardExt* clipboard = ClipboardExt();
    // Remembered for the later calls that do not ask the clipboard.
    clipboard_has_action_ = clipboard && clipboard->HasFormat(kVantoriqueActionFormat);
  }
  enable(u"ActionLibraryPaste", !read_only && clipboard_has_action_);
  enable(u"ActionLibraryDelete", shown && !read_only && window_ && window_->LibraryItemSelected());
  if (QAction* use_copy = FindAction(u"ActionUseCopy")) use_copy->setEnabled(window_ && !window_->UseCode().empty());
}

// --- Files ---

void TDMVanto::LoadLibrary(bool Quiet) {
  // Reset before loading, which replaces the entries this pointer may refer to.
  FLibrarySelection = nullptr;
  bool read_only = false;
  // A copy, because the failure branch clears FLibraryFileName and still has to name the file in
  // its message.
  const std::u16string name = FLibraryFileName;
  try {
    TMemoryStream stream;
    ReadLockedFile(name, stream, read_only);
    FLibrary->LoadFromStream(stream);
    FLibrary->Modified = false;
    TDateTime date = 0;
    // If the date cannot be read it is stored as 0, and ReloadLibraryIfChanged() will then take
    // any later date it can read as newer.
    FLibraryFileDate = FileAge(name, date) ? date : 0;
    if (window_) {
      window_->FillLibraryList(false, nullptr);
      window_->SetLibraryName(NameWithoutFolder(name));
    }
    HistoryLibraryOpen().AddItem(name);
  } catch (const Exception& E) {
    // After a failed load the library is empty and has no file, so an automatic save cannot write
    // the empty library over the file that failed to load.
    FLibraryFileName.clear();
    FLibrary->Clear();
    FLibrary->Modified = false;
    if (window_) {
      window_->FillLibraryList(false, nullptr);
      window_->SetLibraryName(u"");
    }
    if (!Quiet) Platform().MsgError.Execute(kMsgLibraryLoad1 + Quoted(name) + kMsgLibraryLoad2 + kCRLF2 + E.Message());
  }
  // The first argument is the read-only state: a loaded library starts read-only. The second is
  // false for a file that cannot be written and for the default library.
  if (window_) window_->SetLibraryReadOnly(true, !read_only && !IsDefaultLibrary(FLibraryFileName));
}

void TDMVanto::WriteLibrary(const std::u16string& FileName) {
  // If saving throws, the lines below are skipped and the library stays modified; the callers show
  // the message. The new date is recorded so that the program's own save is not mistaken later for
  // a change from outside.
  FLibrary->SaveToFile(FileName);
  TDateTime date = 0;
  FLibraryFileDate = FileAge(FileName, date) ? date : 0;
  FLibrary->Modified = false;
}

void TDMVanto::SaveLibraryIfModified(bool Ask) {
  if (!FLibrary->Modified) return;
  // A library with a file is saved without a question, whatever Ask says; Ask matters only for one
  // that has no file.
  if (!FLibraryFileName.empty()) {
    try {
      WriteLibrary(FLibraryFileName);
    } catch (const Exception& E) {
      // The library stays modified; the old file is kept.
      Platform().MsgError.Execute(kMsgLibrarySave + Quoted(FLibraryFileName) + kCRLF2 + E.Message());
    }
    return;
  }
  if (!Ask) return;
  switch (Platform().MsgCanClose.Execute()) {
    case mrYes:
      // Cancelling the file dialog there throws EAbort, so it stops the calling command just as
      // cancelling this question does.
      ActionLibrarySaveExecute();
      return;
    case mrNo:
      return;
    default:
      throw EAbort(u"");
  }
}

void TDMVanto::LoadLibraryFromStream(TStream& Stream) {
  SaveLibraryIfModified(true);
  FLibrarySelection = nullptr;
  // Cleared so that changes to the library from the stream are not saved into the file that was
  // open before.
  FLibraryFileName.clear();
  try {
    FLibrary->LoadFromStream(Stream);
  } catch (const Exception& E) {
    Platform().MsgError.Execute(E.Message());
  }
  FLibrary->Modified = false;
  if (!window_) return;
  window_->FillLibraryList(false, nullptr);
  window_->SetLibraryReadOnly(false, true);
  window_->SetLibraryName(u"");
}

void TDMVanto::ActionLibraryNewExecute() {
  SaveLibraryIfModified(true);
  // Must come before Clear(), which removes the entry it points to.
  FLibrarySelection = nullptr;
  FLibraryFileName.clear();
  FLibrary->Clear();
  FLibrary->Modified = false;
  if (!window_) return;
  window_->FillLibraryList(false, nullptr);
  window_->SetLibraryReadOnly(false, true);
  window_->SetLibraryName(u"");
}

void TDMVanto::ActionLibraryOpenExecute() {
  // Runs before the file dialog, so a modified library with a file has already been saved even if
  // the user then picks nothing.
  SaveLibraryIfModified(true);
  const std::u16string name =
      OnLibraryFileDialog ? OnLibraryFileDialog(lfdOpen, FLibraryFileName) : AskLibraryFileName(lfdOpen, FLibraryFileName);
  if (name.empty()) return;
  FLibraryFileName = name;
  LoadLibrary(false);
}

void TDMVanto::ActionLibrarySaveExecute() {
  const std::u16string name =
      OnLibraryFileDialog ? OnLibraryFileDialog(lfdSave, FLibraryFileName) : AskLibraryFileName(lfdSave, FLibraryFileName);
  // Throws rather than returns, so that a command waiting in SaveLibraryIfModified() stops instead
  // of replacing the unsaved library.
  if (name.empty()) throw EAbort(u"");
  FLibraryFileName = name;
  try {
    WriteLibrary(name);
  } catch (const Exception& E) {
    Platform().MsgError.Execute(kMsgLibrarySave + Quoted(name) + kCRLF2 + E.Message());
    // The library goes back to having no file and is still modified, so the next command that
    // replaces it asks again.
    FLibraryFileName.clear();
    if (window_) window_->SetLibraryName(u"");
    return;
  }
  HistoryLibraryOpen().AddItem(name);
  if (!window_) return;
  // Saving keeps the current read-only state and updates only the second argument for the new
  // name.
  window_->SetLibraryReadOnly(window_->LibraryReadOnly(), !IsDefaultLibrary(name));
  window_->SetLibraryName(NameWithoutFolder(name));
}

void TDMVanto::ActionLibraryExportExecute() {
  const std::u16string name = OnLibraryFileDialog ? OnLibraryFileDialog(lfdExport, FLibraryFileName)
                                                  : AskLibraryFileName(lfdExport, FLibraryFileName);
  if (name.empty()) throw EAbort(u"");
  // An export does not save the library's own file, so the flag is put back as it was, after
  // success and failure alike.
  const bool modified = FLibrary->Modified;
  try {
    FLibrary->ExportToFile(name);
  } catch (const Exception& E) {
    Platform().MsgError.Execute(kMsgLibrarySave + Quoted(name) + kCRLF2 + E.Message());
  }
  FLibrary->Modified = modified;
}

void TDMVanto::ReloadLibraryIfChanged() {
  // Unsaved changes win over a newer file: the reload is skipped and they are kept. Otherwise only
  // a strictly later date reloads, and it does so without an error message.
  if (FLibraryFileName.empty() || FLibrary->Modified) return;
  TDateTime date = 0;
  if (FileAge(FLibraryFileName, date) && date > FLibraryFileDate) LoadLibrary(true);
}

void TDMVanto::AutoSaveLibrary() {
  // A modified library without a file is left alone, since no question may be asked here.
  if (!FLibraryFileName.empty() && FLibrary->Modified) SaveLibraryIfModified(false);
}

void TDMVanto::OpenCommandLineLibrary() {
  FLibraryFileName = CommandLine().CmdLibraryFile;
  LoadLibrary(false);
}

void TDMVanto::HistoryLibraryOpenHistory(int32_t Index) {
  TFileHistoryMenu& history = HistoryLibraryOpen();
  if (Index < 0 || Index >= history.GetCount()) return;
  // Copied out of the history, because LoadLibrary() adds the name to that same history.
  const std::u16string name = history.GetItem(Index);
  for (;;) {
    if (FileExists(name)) {
      SaveLibraryIfModified(true);
      FLibraryFileName = name;
      LoadLibrary(false);
      return;
    }
    // Retry tests for the file again, for instance after a drive has been mounted; any other
    // answer removes the entry from the history.
    if (Platform().MsgReopen.Execute(Format(kMsgLibraryMissing, {name})) != mrRetry) {
      history.Delete(Index);
      return;
    }
  }
}

void TDMVanto::HistoryLibraryOpenMaintainOpen(const std::u16string& FileName) {
  if (!FileExists(FileName)) return;
  SaveLibraryIfModified(true);
  FLibraryFileName = FileName;
  LoadLibrary(false);
}

// --- Entries ---

void TDMVanto::LibraryAdd(bool WithTest) {
  auto action = std::make_unique<TVantoAction>();
  action->AssignRegex(*FCurrentAction);
  if (WithTest) {
    action->TestScope = FTestScope;
    TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
    if (subject && subject->File()) action->TestData = CopyOfData(*subject->File());
  }
  // Set before GetCaption() is called, because the caption follows the regex only while the
  // description is empty.
  action->Description = GetHistoryActionLabel(GetHistoryIndex());
  const std::u16string caption = action->GetCaption();
  // Taken before the move: the library becomes the owner, and the window's list knows the entry by
  // this pointer.
  TVantoAction* added = action.get();
  FLibrary->Add(caption, std::move(action));
  FLibrary->Modified = true;
  if (window_) window_->AddLibraryItem(caption, added);
}

void TDMVanto::LibraryUpdate(bool Regex, bool Test) {
  TVantoAction* entry = FLibrarySelection;
  if (!entry) return;
  if (Regex) {
    entry->AssignRegex(*FCurrentAction);
    // An entry with a description keeps its caption, and so its place in the library and in the
    // list.
    if (entry->Description.empty()) {
      // Its caption follows its regex: it moves to its new sorted place.
      for (int32_t i = 0; i < FLibrary->Count(); ++i)
        if (&FLibrary->Action(i) == entry) {
          // Extracting passes on ownership without destroying the entry, so entry and
          // FLibrarySelection stay valid through the move. The loop must end here, as the
          // positions have changed.
          std::unique_ptr<TVantoAction> owned = FLibrary->Extract(i);
          const std::u16string caption = owned->GetCaption();
          FLibrary->Add(caption, std::move(owned));
          break;
        }
      // A negative result means the list does not show the entry at present, and then it is not
      // added.
      if (window_ && window_->RemoveLibraryItem(entry) >= 0) window_->AddLibraryItem(entry->GetCaption(), entry);
    }
  }
  if (Test) {
    entry->TestScope = FTestScope;
    // Dropped first, so without a subject the entry ends up with no test data rather than the old
    // one.
    entry->TestData.reset();
    TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
    if (subject && subject->File()) entry->TestData = CopyOfData(*subject->File());
  }
  FLibrary->Modified = true;
  if (window_) window_->ListLibraryClick();
}

void TDMVanto::LibraryUse(bool Regex, bool Test) {
  TVantoAction* entry = FLibrarySelection;
  if (!entry) return;
  TKVFileEditorControl* subject = window_ ? window_->TestSubjectControl() : nullptr;
  // The subject is emptied and filled inside one update of its editor.
  std::optional<TUpdateBracket> bracket;
  if (Test && subject && subject->File() && subject->Editor) bracket.emplace(*subject->Editor);
  if (Test && subject && subject->File()) {
    // The running test is stopped before its subject is emptied. The new subject is filled in at
    // the end, so RegexChanged() below meets an empty subject and not the previous one.
    StopTest(false);
    subject->File()->Reset(entry->TestData ? entry->TestData->Encoding : encUtf16le);
    SetTestScope(entry->TestScope);
    window_->ShowTestScope();
  }
  if (Regex) {
    std::unique_ptr<TVantoAction> action;
    // An entry with parameters needs values for them first. If no action comes back, the current
    // regex stays, but a requested test subject is still loaded.
    if (entry->Parameters && !entry->Parameters->Empty()) {
      if (OnLibraryUseParameters) {
        action = OnLibraryUseParameters(*entry);
      } else {
        if (!library_use_form_) library_use_form_ = std::make_unique<TFormLibraryUse>();
        action = library_use_form_->Execute(*entry);
      }
    } else {
      // A clone, so that editing the current action does not change the library entry.
      action = TVantoAction::Clone(*entry);
    }
    if (action) {
      const std::u16string caption = entry->GetCaption();
      // The history list takes ownership; the object itself does not move when the list grows, so
      // this pointer stays good as FCurrentAction.
      TVantoAction* current = action.get();
      FHistoryList.push_back({caption, std::move(action)});
      FCurrentAction = current;
      Show();
      if (window_) window_->FillHistoryList();
      RegexChanged();
    }
  }
  if (Test && subject && subject->File()) {
    if (entry->TestData && entry->TestData->Size > 0) {
      // Loading the entry's subject is no edit to undo.
      std::optional<TUndoOff> undo_off;
      if (subject->Editor) undo_off.emplace(*subject->Editor);
      subject->File()->AppendDataCopy(*entry->TestData);
    }
    // Filling the subject from the entry is not a change by the user, so the flag is cleared after
    // it.
    subject->File()->Modified = false;
    AdaptTestLineBreaks();
    UpdateTestResult();
  }
}

void TDMVanto::ActionLibraryCopyExecute() {
  if (FLibrarySelection) PutActionOnClipboard(*FLibrarySelection, false, ssAsIs, u"");
}

void TDMVanto::ActionLibraryPasteExecute() {
  std::unique_ptr<TVantoAction> action = ActionFromClipboard();
  // Null when the clipboard yields no action; the library is then left unmodified.
  if (!action) return;
  const std::u16string caption = action->GetCaption();
  TVantoAction* added = action.get();
  FLibrary->Add(caption, std::move(action));
  FLibrary->Modified = true;
  if (window_) window_->AddLibraryItem(caption, added);
}

void TDMVanto::ActionLibraryDeleteExecute() {
  TVantoAction* entry = FLibrarySelection;
  if (!entry) return;
  FLibrarySelection = nullptr;
  FLibrary->Modified = true;
  // Holds the extracted entry until the method ends, because the window still needs its pointer to
  // find the row to remove.
  std::unique_ptr<TVantoAction> owned;
  for (int32_t i = 0; i < FLibrary->Count(); ++i)
    if (&FLibrary->Action(i) == entry) {
      owned = FLibrary->Extract(i);
      break;
    }
  if (window_) {
    const int32_t index = window_->RemoveLibraryItem(entry);
    // The removed row's index now belongs to the row that followed it, so the selection stays at
    // the same place.
    window_->SelectLibraryItem(index);
    window_->ListLibraryClick();
  }
}

void TDMVanto::ActionLibraryCutExecute() {
  // Copying has to come first, since deleting clears the selection that the copy is made from.
  ActionLibraryCopyExecute();
  ActionLibraryDeleteExecute();
}

TSyntaxParserVantoTest* TDMVanto::PrepareLibraryHighlighter() {
  // The thread is stopped and the pattern taken away before anything else, so each null return
  // below leaves the highlighter without the previous entry's pattern.
  FLibraryTestHighlighter->StopThread();
  FLibraryTestHighlighter->SetPattern(nullptr, nullptr, false);
  if (!FLibrarySelection) return nullptr;
  std::unique_ptr<TPattern> pattern;
  std::unique_ptr<TPatternReplacement> replacement;
  try {
    FLibrarySelection->Compile(pattern, replacement);
  } catch (const Exception&) {
    // A regex that does not compile gives no highlighter rather than an error message.
    return nullptr;
  }
  if (!pattern) return nullptr;
  FLibraryTestHighlighter->SetPatternOwned(std::move(pattern), std::move(replacement),
                                           RegexFlavorHas(FLibrarySelection->Flavor.RegexFlavor, faDotNetFlavor));
  FLibraryTestHighlighter->Scope = FLibrarySelection->TestScope;
  // The module keeps ownership; the caller gets a plain pointer to the one shared highlighter,
  // which the next call changes.
  return FLibraryTestHighlighter.get();
}

}  // namespace vtq
