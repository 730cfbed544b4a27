/*
 * Fills a drop-down for one result file or for the whole result set, and carries out the item
 * chosen. Each item carries a command code as its data; the triggered signal turns that into a
 * RunCommand call, which works on the file, span and results stored by the last fill. Text editor
 * commands go through OpenInPagrune, which first looks for a running editor by probing its local
 * socket and starts the executable only when none answers. The file and results pointers are
 * borrowed, so they must stay valid until the command has run.
 */
#include "filesearch/ui/popup_external_editors.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>
#include <memory>

#include "editor/controls/editor_control_qt.h"
#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/fs_tree.h"
#include "filesearch/model/results_file.h"
#include "filesearch/model/results_target.h"
#include "filesearch/ui/grep_host.h"
#include "filesearch/ui/messages.h"
#include "platform/format.h"
#include "settings/file_actions.h"
#include "text/encodings.h"

namespace vtq {

namespace {

QString Q(const std::u16string& Text) { return QString::fromStdU16String(Text); }

constexpr uint64_t kEditorProbe = 1031;
// Signed, to compare directly with SendToEditor's result, where -1 means that no answer came.
constexpr int64_t kEditorProbeAnswer = 7;
constexpr uint64_t kEditorFront = 0xFFFFFFFF;
constexpr uint64_t kEditorOpen = 0;
constexpr uint64_t kEditorSelect = 1;

// One instance serves all menus and is built at the first lookup. The cache is declared before the
// actions that get its address, so it is destroyed after them.
TFileActions& ProcessFileActions() {
  static TIconCache cache;
  static TFileActions actions(nullptr, &cache);
  return actions;
}

// Writes the low byte first whatever the machine's own byte order: "A" becomes 41 00, then the
// closing 00 00. The two closing bytes count towards the record's length.
QByteArray Utf16Bytes(const std::u16string& Text) {
  QByteArray bytes;
  for (char16_t c : Text) {
    bytes.append(char(c & 0xFF));
    bytes.append(char(c >> 8));
  }
  bytes.append(2, '\0');
  return bytes;
}

QByteArray LocalBytes(const std::u16string& Text) {
  QByteArray bytes = QString::fromStdU16String(Text).toLocal8Bit();
  bytes.append('\0');
  return bytes;
}

// SpanText(5, 9) gives "/s5-9", the form used both in a socket record and as a command-line
// argument.
std::u16string SpanText(int32_t Start, int32_t End) {
  return u"/s" + QString::number(Start).toStdU16String() + u"-" + QString::number(End).toStdU16String();
}

}  // namespace

TPopupExternalEditors::TPopupExternalEditors(QWidget* Parent) : QMenu(Parent) {
  FileActions = [](const std::u16string& Extension) { return ProcessFileActions().GetAction(Extension); };
  connect(this, &QMenu::triggered, this, [this](QAction* Item) {
    // Codes are negative, which leaves 0 to mean an item without a command, such as the "no files"
    // line.
    if (const int32_t code = CodeOf(Item)) RunCommand(code);
  });
}

// An item that was given no data also yields 0, since an empty QVariant converts to 0.
int32_t TPopupExternalEditors::CodeOf(const QAction* Item) { return Item ? Item->data().toInt() : 0; }

void TPopupExternalEditors::AddItem(const QString& Caption, const QString& Hint, int32_t Code, bool BeginGroup) {
  // No separator goes in while the menu is empty, so a group can never start with a line at the
  // very top.
  if (BeginGroup && !actions().isEmpty()) addSeparator();
  QAction* item = addAction(Caption);
  item->setData(Code);
  item->setToolTip(Caption);
  item->setStatusTip(Hint);
}

void TPopupExternalEditors::ShowNoFiles() {
  clear();
  addAction(QString::fromStdU16String(kNoFilesToEdit))->setEnabled(false);
}

// Needs Results to be set; both callers check it first. The items open no group of their own and
// so join the one above them.
void TPopupExternalEditors::AddResultsItems() {
  const QString pagrune = QString::fromStdU16String(kPagrune);
  if (Results->FileWithResultsCount > 0)
    AddItem(QString::fromStdU16String(kEditMatchedFiles),
            Q(Format(kEditMatchedFilesHint, {std::u16string(kPagrune)})), kEditMatchedCode, false);
  if (Results->Targets.GetCount() > 0)
    AddItem(QString::fromStdU16String(kEditTargetFiles), Q(Format(kEditTargetFilesHint, {std::u16string(kPagrune)})),
            kEditTargetsCode, false);
}

void TPopupExternalEditors::FillForResults(TBrontavelResults* AResults) {
  FileNode = nullptr;
  if (AResults && (AResults->FileWithResultsCount > 0 || AResults->Targets.GetCount() > 0)) {
    Results = AResults;
    clear();
    AddResultsItems();
  } else {
    Results = nullptr;
    ShowNoFiles();
  }
}

// Without a node the menu falls back to the results alone. Otherwise the order is the desktop's
// programs, the text editor with the results items, the folder, then the Test panel.
void TPopupExternalEditors::FillForFile(TFSFolder* Node, int32_t Start, int32_t End, TBrontavelResults* AResults) {
  if (!Node) {
    FillForResults(AResults);
    return;
  }
  clear();
  FileNode = Node;
  SelStart = Start;
  SelEnd = End;
  Results = AResults;
  TFSFolder* outer = Node;
  FilePath = outer->GetFullPath(false);
  const std::u16string& name = outer->Name;
  const size_t dot = name.find_last_of(u'.');
  // The extension is looked up with its dot: "a.tar.gz" asks for ".gz", while "Makefile" has no
  // dot and gets neither desktop item.
  const TFileAction* action = dot == std::u16string::npos ? nullptr : FileActions(name.substr(dot));
  bool opened = false;
  if (action && action->OpenExists) {
    const std::u16string program = QFileInfo(Q(action->OpenProgram)).fileName().toStdU16String();
    AddItem(Q(Format(kOpenWith, {name, program})), Q(Format(kOpenWithHint, {name, program})), kShellOpenCode, true);
    opened = true;
  }
  if (action && action->EditExists) {
    const std::u16string program = QFileInfo(Q(action->EditProgram)).fileName().toStdU16String();
    // The edit item starts a group only when there is no open item above it, which keeps the two
    // together.
    AddItem(Q(Format(kEditWith, {name, program})), Q(Format(kEditWithHint, {name, program})), kShellEditCode,
            !opened);
  }
  AddItem(Q(Format(kEditInPagrune, {Node->Name})), Q(Format(kEditInPagruneHint, {Node->Name, std::u16string(kPagrune)})),
          kEditInPagruneCode, true);
  if (Results) AddResultsItems();
  const std::u16string folderName = outer->Parent ? outer->Parent->Name : std::u16string();
  // Kept as a full path for RunCommand, while the caption shows only the folder's name.
  FolderPath = outer->Parent ? outer->Parent->GetFullPath(false) : std::u16string();
  AddItem(Q(Format(kBrowseFolder, {folderName})), Q(Format(kBrowseFolderHint, {folderName})), kBrowseFolderCode, true);
  AddItem(Q(Format(kEditInVantorique, {Node->Name})), Q(Format(kEditInVantoriqueHint, {Node->Name})),
          kEditInVantoriqueCode, true);
}

void TPopupExternalEditors::RunCommand(int32_t Code) {
  const std::u16string path = FileNode ? FileNode->GetFullPath(false) : FilePath;
  switch (Code) {
    case kShellOpenCode:
    case kShellEditCode: {
      if (FilePath.empty()) return;
      // FillForFile adds these items only when the name itself has an extension with an action, so
      // for a chosen item the last dot of the path lies in the name.
      const size_t dot = FilePath.find_last_of(u'.');
      const TFileAction* action = dot == std::u16string::npos ? nullptr : FileActions(FilePath.substr(dot));
      if (!action) return;
      const std::u16string& program = Code == kShellOpenCode ? action->OpenProgram : action->EditProgram;
      if (!program.empty()) QProcess::startDetached(Q(program), {Q(FilePath)});
      return;
    }
    case kBrowseFolderCode: {
      if (!FilePath.empty()) {
        // Asks the desktop's file manager to show the folder with the file selected. The call
        // blocks for at most 2000 ms; on an error or no reply, the code below just opens the
        // folder.
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(Q(FilePath)).toString()} << QString();
        const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage) return;
      }
      const QString folder = FilePath.empty() ? Q(FolderPath) : QFileInfo(Q(FilePath)).absolutePath();
      if (!folder.isEmpty()) QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
      return;
    }
    case kEditInPagruneCode:
      OpenInPagrune(path, SelStart, SelEnd, false);
      return;
    case kEditInVantoriqueCode:
      if (!Host || path.empty()) return;
      // The Test panel is shown even when there is no subject editor to load the file into.
      if (TKVFileEditorControl* editor = Host->SubjectEditor()) editor->LoadFromFile(path);
      Host->ShowTestPanel();
      return;
    case kEditMatchedCode:
    case kEditTargetsCode: {
      if (!Results) return;
      TBrontavelResults& r = *Results;
      // The write lock covers only PrepareOrder. The loops run under the read lock, which stays
      // held while files are being sent and while a started editor is awaited.
      r.Lock.StartWrite();
      if (Code == kEditMatchedCode) r.Files.PrepareOrder(2);
      else r.Targets.PrepareOrder(2);
      r.Lock.WriteToRead();
      // Ends the read lock on every way out, including the early returns inside the loops.
      struct TReadEnd {
        TBrontavelResults& R;
        ~TReadEnd() { R.Lock.EndRead(); }
      } end{r};
      if (Code == kEditMatchedCode) {
        for (int32_t i = 0; i < r.Files.GetCount(); ++i) {
          const TResultsFileSource* f = r.Files.GetAlpha(i);
          if (!f || !f->Matched || !f->FileNode || !f->FileNode->IsSearchItem()) continue;
          // Left at 0 when the file has no stored match; OpenInPagrune then sends no span, because
          // it needs an end above 0.
          int32_t start = 0, stop = 0;
          if (f->HasData && f->MatchCount > 0 && !f->Matches.empty()) {
            start = f->Matches.front()->StartPos;
            stop = f->Matches.front()->EndPos;
          }
          // With Wait set, false means that no editor was running and no executable was found.
          // Going on would show the information dialog again for each remaining file.
          if (!OpenInPagrune(f->Path, start, stop, true)) return;
        }
      } else {
        for (int32_t i = 0; i < r.Targets.GetCount(); ++i) {
          const TResultsFileTarget* t = r.Targets.GetAlpha(i);
          if (!t || !t->FileNode || !t->FileNode->IsSearchItem()) continue;
          int32_t start = 0, stop = 0;
          // Replacements come before collected matches; either way the span is a position in the
          // target file, not in the searched one.
          if (!t->Replacements.empty()) {
            start = t->Replacements.front()->TargetStart;
            stop = t->Replacements.front()->TargetEnd;
          } else if (!t->Collected.empty()) {
            start = t->Collected.front()->TargetStart;
            stop = t->Collected.front()->TargetEnd;
          }
          if (!OpenInPagrune(t->Path, start, stop, true)) return;
        }
      }
      return;
    }
    default:
      return;
  }
}

// With XDG_RUNTIME_DIR set to "/run/user/1000", the class "TFormPagrunePro7" gives
// "/run/user/1000/TFormPagrunePro7".
QString TPopupExternalEditors::EditorSocketPath(const QString& WindowClass) {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + u'/' + WindowClass;
}

// Opens a new connection for each record and blocks the caller. For code 1 and "/s5-9" in UTF-16
// the bytes take 12 (five units and the zero), so the count is 12 and the record 24 bytes long.
int64_t TPopupExternalEditors::SendToEditor(const QString& Socket, uint64_t Code, const QByteArray& Bytes) {
  QLocalSocket socket;
  socket.connectToServer(Socket);
  if (!socket.waitForConnected(2000)) return -1;
  QByteArray record;
  for (int i = 0; i < 8; ++i) record.append(char(Code >> (8 * i) & 0xFF));
  const uint32_t count = static_cast<uint32_t>(Bytes.size());
  for (int i = 0; i < 4; ++i) record.append(char(count >> (8 * i) & 0xFF));
  record.append(Bytes);
  socket.write(record);
  if (!socket.waitForBytesWritten(2000)) return -1;
  // The answer may arrive in pieces, and each wait for more has its own 2000 ms limit.
  while (socket.bytesAvailable() < 8)
    if (!socket.waitForReadyRead(2000)) return -1;
  const QByteArray answer = socket.read(8);
  uint64_t value = 0;
  // The lowest byte comes first on the wire, so the value is built from byte 7 down: 07 followed
  // by seven zeros gives 7.
  for (int i = 7; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(answer[i]);
  return static_cast<int64_t>(value);
}

QString TPopupExternalEditors::FindEditorSocket() {
  for (const char* name : {"TFormPagrunePro7", "TFormPagruneLite7"}) {
    const QString path = EditorSocketPath(QString::fromLatin1(name));
    // A socket file alone proves nothing, as it can outlive its program; only the right answer to
    // the probe counts.
    if (QFileInfo::exists(path) && SendToEditor(path, kEditorProbe, {}) == kEditorProbeAnswer) return path;
  }
  return {};
}

QString TPopupExternalEditors::FindOlderEditorSocket() {
  const QString path = EditorSocketPath(QStringLiteral("TFormPagrunePro"));
  // The older editor need not answer 7: any answer that is not negative will do.
  return QFileInfo::exists(path) && SendToEditor(path, kEditorProbe, {}) >= 0 ? path : QString();
}

std::u16string TPopupExternalEditors::FindPagrune() const {
  if (Host && Host->PortableMode()) {
    const QString p = Q(Host->ProgramFolder());
    QDir up(p);
    up.cdUp();
    const QString q = up.absolutePath() + u'/';
    // With the program in "/opt/vt/", the first candidates are "/opt/PagrunePro7/PagrunePro7" and
    // "/opt/vt/PagrunePro7". When none is an executable file, the search goes on to PATH.
    for (const QString& candidate :
         {q + QStringLiteral("PagrunePro7/PagrunePro7"), p + QStringLiteral("PagrunePro7"),
          q + QStringLiteral("PagrunePro/PagruneLite7"), p + QStringLiteral("PagruneLite7"),
          q + QStringLiteral("PagrunePro/PagrunePro"), p + QStringLiteral("PagrunePro")}) {
      const QFileInfo info(candidate);
      if (info.isFile() && info.isExecutable()) return candidate.toStdU16String();
    }
  }
  for (const char* name : {"PagrunePro7", "PagruneLite7", "PagrunePro"}) {
    const QString found = QStandardPaths::findExecutable(QString::fromLatin1(name));
    if (!found.isEmpty()) return found.toStdU16String();
  }
  return {};
}

bool TPopupExternalEditors::OpenInPagrune(const std::u16string& Path, int32_t Start, int32_t End, bool Wait) {
  QString socket = FindEditorSocket();
  const bool older = socket.isEmpty();
  // The older editor is tried only when no newer one answers; the flag also selects the 8-bit text
  // for the records below.
  if (older) socket = FindOlderEditorSocket();
  if (!socket.isEmpty()) {
    SendToEditor(socket, kEditorFront, {});
    SendToEditor(socket, kEditorOpen, older ? LocalBytes(Path) : Utf16Bytes(Path));
    // The span is sent after the open record, so that it applies to the file just opened.
    if (End > 0) {
      const std::u16string span = SpanText(Start, End);
      SendToEditor(socket, kEditorSelect, older ? LocalBytes(span) : Utf16Bytes(span));
    }
    return true;
  }
  const std::u16string program = FindPagrune();
  if (program.empty()) {
    if (Host) Host->ShowPagruneProAd();
    return false;
  }
  QStringList args{Q(Path)};
  if (End > 0) args << Q(SpanText(Start, End));
  QProcess::startDetached(Q(program), args);
  if (!Wait) return false;
  // Sleeps at most 500 × 20 ms, or 10 seconds, plus the time the probes take. It stops once an
  // editor answers, so the next file of a series goes to that editor instead of starting another.
  for (int32_t i = 0; i < WaitTries; ++i) {
    QThread::msleep(static_cast<unsigned long>(WaitStepMs));
    if (!FindEditorSocket().isEmpty() || !FindOlderEditorSocket().isEmpty()) break;
  }
  return true;
}

}  // namespace vtq
