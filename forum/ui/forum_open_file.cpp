/*
 * Lets the forum data open a path through the desktop: kind Open launches the file itself, another
 * kind opens the folder that holds it.
 */
#include "forum/ui/forum_open_file.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "forum/forum_globals.h"

namespace vtq {

void InstallForumOpenFileHook() {
  SetForumOpenFileHook([](const std::u16string& path, TForumOpenKind kind) {
    const QString file = QString::fromStdU16String(path);
    const QString target = kind == TForumOpenKind::Open ? file : QFileInfo(file).absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(target));
  });
}

}  // namespace vtq
