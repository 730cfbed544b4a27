#pragma once
// TDMImages: the data module of the shared image lists, the 16-pixel
// ImagesActions16 and the 24-pixel ImagesActions24 of the actions and tool bars.
#include <QIcon>
#include <QList>
#include <QObject>

namespace vtq {

class TDMImages : public QObject {
  Q_OBJECT

 public:
  explicit TDMImages(QObject* Owner = nullptr);

  QList<QIcon> ImagesActions16;
  QList<QIcon> ImagesActions24;
};

}  // namespace vtq
