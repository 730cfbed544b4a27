#include "app/command_line.h"

#include "app/hand_off.h"
#include "app/program_globals.h"

namespace vtq {

TCommandLine& CommandLine() {
  static TCommandLine command_line;
  return command_line;
}

void ParseCommandLine() {}

void TakeForumLinkArgument(const QStringList& Args) {
  for (const QString& arg : Args) {
    if (!arg.startsWith(QStringLiteral("vantorique:"), Qt::CaseInsensitive)) continue;
    QString path = arg.mid(11);
    if (path.startsWith(QStringLiteral("forum/"), Qt::CaseInsensitive)) path = path.mid(6);
    PendingForumLink() = path.toStdU16String();
  }
}

void RegisterRunningObject() {}

std::unique_ptr<TVantoAction> ActionFromCommandLine() { return nullptr; }

bool FindRunningInstance(const std::u16string& ClassName) {
  if (PendingForumLink().empty()) return false;
  return SendHandOffLink(PendingForumLink(), QString::fromStdU16String(ClassName));
}

}  // namespace vtq
