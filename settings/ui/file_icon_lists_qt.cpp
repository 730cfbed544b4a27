/*
 * Collects program icons as pairs of small and large images and returns the index of the new pair,
 * or -1 when there is no image. Both public methods find an icon and leave the storing to Add.
 */
#include "settings/ui/file_icon_lists_qt.h"

#include <QFileIconProvider>
#include <QFileInfo>

namespace vtq {

namespace {

QString ToQString(const std::u16string& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

int32_t TQtFileIconLists::Add(const QIcon& icon) {
  if (icon.isNull()) return -1;
  const QPixmap small = icon.pixmap(16, 16);
  const QPixmap large = icon.pixmap(32, 32);
  if (small.isNull() && large.isNull()) return -1;
  // Both lists grow together, so one index serves both; a missing size is scaled from the other.
  small_.push_back(small.isNull() ? large.scaled(16, 16) : small);
  large_.push_back(large.isNull() ? small.scaled(32, 32) : large);
  return Count() - 1;
}

int32_t TQtFileIconLists::AddFileIcon(const std::u16string& FileName) {
  const QFileInfo info(ToQString(FileName));
  if (!info.exists()) return -1;
  return Add(QFileIconProvider().icon(info));
}

int32_t TQtFileIconLists::AddIcon(const std::u16string& FileName, int32_t) {
  const QString name = ToQString(FileName);
  if (QFileInfo(name).isFile()) return Add(QIcon(name));
  // A name the theme lacks gives a null icon, which Add turns into -1.
  return Add(QIcon::fromTheme(name));
}

}  // namespace vtq
