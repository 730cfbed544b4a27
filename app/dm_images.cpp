#include "app/dm_images.h"

namespace vtq {

TDMImages::TDMImages(QObject* Owner) : QObject(Owner) { setObjectName(QStringLiteral("DMImages")); }

}  // namespace vtq
