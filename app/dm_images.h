#pragma once
// TDMImages: the data module of the shared image lists, the 16-pixel
// ImagesActions16 and the 24-pixel ImagesActions24 of the actions and tool bars.
#include <QIcon>
#include <QList>
#include <QObject>

namespace vtq {

// The positions of the shared image list that hold the pictures of the
// company's products (the forum's group icons) and the error picture.
enum TImageIndex : int {
  iiKavrel = 53,
  iiVantorique = 12,
  iiMarvisquel = 54,
  iiBrontavel = 47,
  iiPagrune = 25,
  iiSnivrel = 56,
  iiOstrevaline = 57,
  iiError = 32,
};

// The shared image list: the pictures above at their positions, empty icons
// elsewhere (the actions take their images by name, see action_icons.h).
QList<QIcon> SharedImageList();

class TDMImages : public QObject {
  Q_OBJECT

 public:
  explicit TDMImages(QObject* Owner = nullptr);

  QList<QIcon> ImagesActions16;
  QList<QIcon> ImagesActions24;
};

}  // namespace vtq
