#pragma once
// The About box: the mosaic artwork with the program's title lettering, its
// emblem and logo, the version line and the publisher, on a borderless form
// that Escape, Enter or a click closes.
#include <QDate>
#include <QDialog>
#include <memory>

#include "shell/mosaic.h"

class QLabel;

namespace vtq {

// A glyph outline read from its text form: one point a line, "x y type",
// lines starting with "#" left out; a malformed line ends the outline.
struct TGlyphOutline {
  std::vector<QPointF> Points;
  std::vector<uint8_t> Types;
};
TGlyphOutline ReadGlyphOutline(const std::string& Text);

// "4.5.0x64 版本 — — 15 December 2026": the version, the platform and the
// build date as day, English month name and year.
std::u16string AboutVersionText(const std::u16string& Platform, const QDate& BuildDate);
// The program's build date.
QDate ProgramBuildDate();

class TAboutBox : public QDialog {
 public:
  // PixelsPerInch 0 takes the screen's; Random 0 the process's generator.
  explicit TAboutBox(QWidget* Parent = nullptr, int32_t PixelsPerInch = 0, TKavrelineMosaic::TRandom Random = {});
  ~TAboutBox() override;

  TKavrelineMosaic Mosaic;
  QLabel* LabelVersion = nullptr;
  QLabel* LabelPublisher = nullptr;
  QLabel* LabelClose = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

}  // namespace vtq
