#include "shell/help_viewer.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>

#include "shell/messages.h"
#include "platform/format.h"

namespace vtq {

namespace {

// The help window's first size.
constexpr int kHelpWidth = 720;
constexpr int kHelpHeight = 560;

}  // namespace

std::u16string HelpContextTopic(int32_t Context) { return Format(u"%d.html", {Context}); }

THelpViewer::THelpViewer(std::u16string Folder) : folder_(std::move(Folder)) {}

THelpViewer::~THelpViewer() = default;

void THelpViewer::ShowTopic(const std::u16string& Topic) {
  if (!window_) {
    window_ = std::make_unique<QTextBrowser>();
    window_->setObjectName(QStringLiteral("HelpWindow"));
    window_->setWindowTitle(QString::fromStdU16String(kHelpCaption));
    window_->setOpenExternalLinks(true);
    // It never keeps the program running once the main window has closed.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    window_->resize(kHelpWidth, kHelpHeight);
  }
  topic_ = Topic;
  const size_t hash = Topic.find(u'#');
  const QString page = QString::fromStdU16String(Topic.substr(0, hash));
  const QString folder = QString::fromStdU16String(folder_);
  const QFileInfo file(folder + QLatin1Char('/') + page);
  found_ = !page.isEmpty() && file.isFile();
  if (found_) {
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    if (hash != std::u16string::npos) url.setFragment(QString::fromStdU16String(Topic.substr(hash + 1)));
    window_->setSource(url);
  } else {
    const bool installed = QFileInfo(folder).isDir();
    window_->setPlainText(QString::fromStdU16String(
        Format(installed ? kHelpNotFound : kHelpNotInstalled, {Topic, folder_})));
  }
  // Opened from a modal dialog, the window is that dialog's, or the dialog
  // would keep it from the user until it closes.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->windowHandle()) {
    window_->winId();
    if (window_->windowHandle()->transientParent() != modal->windowHandle()) {
      window_->hide();
      window_->windowHandle()->setTransientParent(modal->windowHandle());
    }
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
}

}  // namespace vtq
