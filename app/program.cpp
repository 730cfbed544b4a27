#include "app/program.h"

#include <QApplication>

#include "app/messages.h"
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
}  // namespace

TVantoProgram::~TVantoProgram() {
  FormVantorique.reset();
  DMVanto.reset();
  DMPlatform.reset();
  DMImages.reset();
}

void SetStartupRecorder(std::function<void(const char*)> Recorder_) { Recorder() = std::move(Recorder_); }

void CreateProgram(TVantoProgram& Program, const QStringList& Args) {
  SetPortableMode(DetectPortableMode());
  Program.DMImages = std::make_unique<TDMImages>();
  Record("TDMImages");
  Program.DMPlatform = std::make_unique<TDMPlatform>();
  Record("TDMPlatform");
  Program.DMVanto = std::make_unique<TDMVanto>();
  Record("TDMVanto");
  Program.FormVantorique = std::make_unique<TFormVantorique>(*Program.DMVanto);
  Record("TFormVantorique");
  TFormVantorique& form = *Program.FormVantorique;
  if (!Args.isEmpty() && Args.front().compare(QStringLiteral("/offset"), Qt::CaseInsensitive) == 0 &&
      !(form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)))
    form.move(form.pos() + QPoint(20, 20));
}

int RunProgram(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QString::fromUtf16(kAppTitle));
  QApplication::setApplicationDisplayName(QString::fromUtf16(kAppTitle));
  TVantoProgram program;
  QStringList args = QApplication::arguments();
  if (!args.isEmpty()) args.removeFirst();
  CreateProgram(program, args);
  program.FormVantorique->show();
  return QApplication::exec();
}

}  // namespace vtq
