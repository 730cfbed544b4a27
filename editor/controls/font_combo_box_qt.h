#pragma once
// The font combo box: a drop-down list of the installed font faces, each
// drawn with a glyph of its font type and its name in its own face; while
// the list is open a popup beside it previews the highlighted face, and the
// faces chosen last can be kept at the top of the list in their own colour.
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "editor/core/colors.h"
#include "platform/set.h"

namespace vtq {

enum TscFontType : uint8_t { ftTrueTypeAnsi, ftTrueTypeSymbol, ftRaster };
using TscFontTypes = Set<TscFontType, 3>;

// The borderless popup that previews a face: its name above a sample.
class TFormExampleFont : public QWidget {
 public:
  TFormExampleFont();
  QLabel* PanelFontName;
  QLabel* PanelPreview;
};

class TscFontComboBox : public QComboBox {
 public:
  explicit TscFontComboBox(QWidget* Parent = nullptr);
  ~TscFontComboBox() override;

  bool MoveUsedToTop = true;
  int32_t MaxUsed = 5;  // 0: no limit
  TColor ColorUsed = 0x800000;
  bool ShowPreviewInList = true;
  bool ShowPreviewInEdit = false;
  bool ShowImagesFontType = true;
  bool ShowPreview = true;
  TscFontTypes FontTypes{ftTrueTypeAnsi, ftTrueTypeSymbol};
  bool PrinterFonts = false;  // the printer lists the same faces as the screen here
  std::function<void()> OnChange;

  const std::u16string& PreviewText() const { return previewText_; }
  void SetPreviewText(const std::u16string& Text);
  int32_t PreviewWidth() const { return previewWidth_; }
  void SetPreviewWidth(int32_t Width);
  int32_t PreviewHeight() const { return previewHeight_; }
  void SetPreviewHeight(int32_t Height);
  bool ShowPreviewFontName() const { return showPreviewFontName_; }
  void SetShowPreviewFontName(bool Value);

  const std::u16string& FontName() const { return fontName_; }
  // Selects the first face equal to Name ignoring case; an unknown name changes nothing.
  void SetFontName(const std::u16string& Name);
  void FillFontList();
  // Selects Name when it is listed; otherwise selects nothing and shows Name
  // in the closed box (FontName keeps its value).
  void ShowMissingFont(const std::u16string& Name);
  // The face the closed box shows.
  QString DisplayedName() const;
  int32_t UsedCount() const { return usedCount_; }
  bool DroppedDown() const { return droppedDown_; }
  // Entry I as stored: the face name, "=" and its type code ("TA", "TS", "R").
  std::u16string Entry(int I) const;
  TFormExampleFont* PreviewForm() const { return previewForm_.get(); }

  void showPopup() override;
  void hidePopup() override;
  // Draws entry Index into Rect (InList: in the open list, else the closed box).
  void DrawItem(QPainter& P, int Index, const QRect& Rect, bool Selected, bool Focused, bool InList);

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void Change();
  void CloseUp();
  void SelectFont();
  void PreviewFace(int Index);
  std::u16string FaceOf(int I) const { return itemText(I).toStdU16String(); }

  std::u16string previewText_;
  int32_t previewWidth_ = 240;
  int32_t previewHeight_ = 60;
  bool showPreviewFontName_ = true;
  std::u16string fontName_;
  std::u16string missing_;
  int32_t usedCount_ = 0;
  bool droppedDown_ = false;
  bool closing_ = false;
  std::unique_ptr<TFormExampleFont> previewForm_;
  QPixmap glyphAnsi_, glyphSymbol_, glyphRaster_;
};

}  // namespace vtq
