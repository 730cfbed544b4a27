#pragma once
// The image lists of a menu of programs (the GREP panel's external editors):
// IFileIconLists over Qt icons, a small and a large image per entry.
#include <QIcon>
#include <QPixmap>
#include <vector>

#include "settings/file_actions.h"

namespace vtq {

class TQtFileIconLists : public IFileIconLists {
 public:
  // The shell's icon of the file (QFileIconProvider).
  int32_t AddFileIcon(const std::u16string& FileName) override;
  // An icon named in a desktop entry: an image file, or a name of the icon
  // theme. Files here hold one icon each, so Index is not used.
  int32_t AddIcon(const std::u16string& FileName, int32_t Index) override;

  int32_t Count() const { return static_cast<int32_t>(small_.size()); }
  const QPixmap& Small(int32_t Index) const { return small_.at(static_cast<size_t>(Index)); }
  const QPixmap& Large(int32_t Index) const { return large_.at(static_cast<size_t>(Index)); }

 private:
  int32_t Add(const QIcon& icon);
  std::vector<QPixmap> small_;
  std::vector<QPixmap> large_;
};

}  // namespace vtq
