/*
 * Builds the shared list of product pictures and the error picture, and gives the same list to
 * both sizes.
 */
#include "app/dm_images.h"

#include <QApplication>
#include <QStyle>

#include "app/action_icons.h"

namespace vtq {

QList<QIcon> SharedImageList() {
  struct Picture {
    int Index;
    const char16_t* Mark;
    QRgb Color;
  };
  static const Picture pictures[] = {
      {iiKavrel, u"K", 0xFF2E7D32},     {iiVantorique, u"V", 0xFF1565C0}, {iiMarvisquel, u"M", 0xFF6A1B9A},
      {iiBrontavel, u"B", 0xFFEF6C00}, {iiPagrune, u"P", 0xFF00838F},    {iiSnivrel, u"S", 0xFFC62828},
      {iiOstrevaline, u"O", 0xFF4E342E},
  };
  // iiOstrevaline, 57, is the highest position, so the list has 58 entries; a higher one would
  // need a larger list.
  QList<QIcon> images(iiOstrevaline + 1);
  for (const Picture& p : pictures) images[p.Index] = DrawnActionIcon(p.Mark, p.Color);
  QIcon error = QIcon::fromTheme(QStringLiteral("dialog-error"));
  // The style belongs to the application object, so without one the error picture may stay empty.
  if (error.isNull() && qApp) error = QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical);
  images[iiError] = error;
  return images;
}

TDMImages::TDMImages(QObject* Owner) : QObject(Owner) {
  setObjectName(QStringLiteral("DMImages"));
  ImagesActions16 = SharedImageList();
  ImagesActions24 = ImagesActions16;
}

}  // namespace vtq
