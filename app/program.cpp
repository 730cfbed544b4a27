#include "app/program.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/command_line.h"
#include "app/dm_create_marvisquel.h"
#include "app/messages.h"
#include "editor/core/keyboard_layouts_qt.h"
#include "panels/synchronize_qt.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"

namespace vtq {

namespace {
std::function<void(const char*)>& Recorder() {
  static std::function<void(const char*)> recorder;
  return recorder;
}
void Record(const char* Name) {
  if (Recorder()) Recorder()(Name);
}

// SIGTERM and SIGINT (the end of the desktop session, a kill from a shell)
// close the main window the normal way, so its settings are written. The
// handler only writes a byte into a socket that the main loop watches.
int g_signal_socket[2] = {-1, -1};

extern "C" void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_signal_socket[0], &byte, 1);
}

void CloseOnTerminateSignals(TFormVantorique& Form) {
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_socket) != 0) return;
  auto* notifier = new QSocketNotifier(g_signal_socket[1], QSocketNotifier::Read, &Form);
  QObject::connect(notifier, &QSocketNotifier::activated, &Form, [&Form, notifier] {
    char byte;
    [[maybe_unused]] const ssize_t got = read(g_signal_socket[1], &byte, 1);
    notifier->setEnabled(false);
    Form.close();
  });
  struct sigaction action = {};
  action.sa_handler = OnTerminateSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}
}  // namespace

TVantoProgram::~TVantoProgram() {
  vtq::AutomationServer() = nullptr;
  Automation.reset();
  FormVantorique.reset();
  vtq::DMCreate() = nullptr;
  DMCreate.reset();
  DMVanto.reset();
  DMPlatform.reset();
  DMImages.reset();
  vtq::DMUse() = nullptr;
  DMUse.reset();
  InstallClipboardExt(nullptr);
  ClipboardExt.reset();
}

void SetStartupRecorder(std::function<void(const char*)> Recorder_) { Recorder() = std::move(Recorder_); }

bool CreateProgram(TVantoProgram& Program, const QStringList& Args) {
  SetPortableMode(DetectPortableMode());
  VantoFlavors().LoadBuiltIn();
  Record("TVantoFlavors");
  ParseCommandLine();
  TakeForumLinkArgument(Args);
  Record("ParseCommandLine");
  const bool handed_off = FindRunningInstance(kMainWindowClassName);
  Record("FindRunningInstance");
  if (handed_off) return false;
  // Worker threads' synchronized calls run in the main loop.
  InstallQtSynchronizeHook();
  // Regex file masks (file selections, the file search's filters) compile
  // with the regex engine; wildcard masks need nothing.
  InstallFileMaskRegexCompiler();
  Program.ClipboardExt = std::make_unique<TClipboardExt>();
  InstallClipboardExt(Program.ClipboardExt.get());
  Program.DMUse = std::make_unique<TDMUse>();
  Program.DMUse->ChooseFolders();
  Program.DMUse->ScanTemplates();
  DMUse() = Program.DMUse.get();
  Record("TDMUse");
  Program.DMImages = std::make_unique<TDMImages>();
  Record("TDMImages");
  Program.DMPlatform = std::make_unique<TDMPlatform>();
  Record("TDMPlatform");
  Program.DMVanto = std::make_unique<TDMVanto>();
  Program.DMVanto->SetPlatform(Program.DMPlatform.get());
  Record("TDMVanto");
  Program.Automation = std::make_unique<TAutomationServer>(QDBusConnection::sessionBus());
  Program.Automation->Start();
  Program.Automation->SetVanto(Program.DMVanto.get());
  vtq::AutomationServer() = Program.Automation.get();
  Program.DMCreate = std::make_unique<TDMCreate>(*Program.DMVanto);
  DMCreate() = Program.DMCreate.get();
  // The regex-generator commands belong to the Create panel's module.
  new TMarvisquelCommands(*Program.DMCreate, *Program.DMVanto);
  Record("TDMCreate");
  Program.FormVantorique = std::make_unique<TFormVantorique>(*Program.DMVanto);
  Record("TFormVantorique");
  TFormVantorique& form = *Program.FormVantorique;
  if (!Args.isEmpty() && Args.front().compare(QStringLiteral("/offset"), Qt::CaseInsensitive) == 0 &&
      !(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    form.move(form.pos() + QPoint(20, 20));
  return true;
}

QTranslator* InstallQtTranslations() {
  auto* translator = new QTranslator(QCoreApplication::instance());
  // "qt_zh_CN" gathers the catalogues of every Qt module (qtbase first).
  if (!translator->load(QStringLiteral("qt_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return nullptr;
  }
  return translator;
}

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallQtTranslations();
  // Before any editor is made: its shortcuts follow the user's layouts.
  InstallSessionKeyboardLayouts();
  QApplication::setApplicationName(QString::fromUtf16(kAppTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf16(kAppTitle));
  TVantoProgram program;
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  if (!CreateProgram(program, args)) return 0;
  CloseOnTerminateSignals(*program.FormVantorique);
  program.FormVantorique->show();
  return QApplication::exec();
}

}  // namespace vtq
