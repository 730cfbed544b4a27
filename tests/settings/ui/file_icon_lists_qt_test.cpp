/*
 * Checks that icon lookups add a picture to the small and large lists on first use and take the
 * index from the cache after that. Indexes count up from 0 in the order of successful lookups, and
 * a failed lookup gives -1.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

#include "settings/file_actions.h"
#include "settings/ui/file_icon_lists_qt.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

class QtIcons : public test::QtApplicationTest {};

TEST_F(QtIcons, ProgramIconsFillBothListsOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString png = dir.filePath(QStringLiteral("tool.png"));
  QImage image(48, 48, QImage::Format_ARGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(png));
  const std::u16string pngName = png.toStdU16String();

  TQtFileIconLists lists;
  TIconCache cache;
  EXPECT_EQ(GetFileIconIndex(u"/bin/sh", &lists, &cache), 0);
  EXPECT_EQ(GetIconIndex(pngName, 0, &lists, &cache), 1);
  EXPECT_EQ(GetIconIndex(pngName, 0, &lists, &cache), 1);  // from the cache
  EXPECT_EQ(GetFileIconIndex(u"/no/such/program", &lists, &cache), -1);
  EXPECT_EQ(GetIconIndex(u"vtq-no-such-theme-icon", 0, &lists, &cache), -1);
  ASSERT_EQ(lists.Count(), 2);
  // Four different names were asked for, but the two that failed left neither a picture nor a
  // cache entry.
  EXPECT_EQ(cache.size(), 2u);
  // The 48 pixel source is scaled down to the size of each list.
  EXPECT_EQ(lists.Small(1).size(), QSize(16, 16));
  EXPECT_EQ(lists.Large(1).size(), QSize(32, 32));
  EXPECT_EQ(lists.Large(1).toImage().pixelColor(10, 10), QColor(Qt::red));
}

}  // namespace
}  // namespace vtq
