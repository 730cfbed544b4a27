#pragma once
// Compares a test's picture with a reviewed reference in the source tree.
// Without a reference, or when more than one pixel in 200 differs by more
// than 40 in a channel, the picture is saved to Fallback for a look.
#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <cstdlib>

namespace vtq::test {

inline void ExpectPictureLike(const QImage& Picture, const QString& Reference, const QString& Fallback) {
  const QImage shot = Picture.convertToFormat(QImage::Format_RGB32);
  QImage expected(Reference);
  if (expected.isNull()) {
    shot.save(Fallback);
    FAIL() << "no reference picture; this run's is in " << Fallback.toStdString();
  }
  expected = expected.convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shot.size(), expected.size());
  int differing = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QColor a = shot.pixelColor(x, y), b = expected.pixelColor(x, y);
      if (std::abs(a.red() - b.red()) > 40 || std::abs(a.green() - b.green()) > 40 || std::abs(a.blue() - b.blue()) > 40)
        ++differing;
    }
  if (differing > shot.width() * shot.height() / 200) shot.save(Fallback);
  EXPECT_LE(differing, shot.width() * shot.height() / 200) << "see " << Fallback.toStdString();
}

}  // namespace vtq::test
