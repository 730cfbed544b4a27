/*
 * Builds a borderless dialog whose whole look is one mosaic picture, prepared in the constructor
 * and then only copied to the screen. Glyph outlines and a PNG come from the resource store, are
 * drawn into the mosaic, and three labels are laid over it at positions that scale with the cell
 * size. Painting just blits that finished picture. Keys, clicks on the form and clicks on the
 * labels reach the same accept(), the labels by way of an event filter.
 */
#include "app/about_box.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QRandomGenerator>
#include <QScreen>
#include <sstream>

#include "platform/resources.h"
#include "settings/system_info.h"

namespace vtq {

// Both lookup helpers below call this before asking the store, so a lookup does not depend on what
// ran earlier.
void RegisterAboutResources();

namespace {

constexpr char16_t kVersion[] = u"4.5.0";
constexpr char16_t kPublisher[] = u"Kavrel";

// The glyphs' colours: green, with a dark green outline.
const QColor kGreenBackground(48, 96, 32), kGreenFirst(96, 192, 48), kGreenSecond(255, 255, 128),
    kGreenOutline(24, 48, 16);

// The resource bytes are copied with their explicit size, so they need no terminating zero. A
// missing resource gives an outline without points.
TGlyphOutline GlyphResource(const char* Name) {
  RegisterAboutResources();
  const ResourceData data = ResourceStore::find(Name);
  if (!data.data) return {};
  return ReadGlyphOutline(std::string(reinterpret_cast<const char*>(data.data), data.size));
}

// The format is fixed to PNG, so Qt does not guess it. A missing or undecodable resource leaves a
// null image.
QImage PictureResource(const char* Name) {
  RegisterAboutResources();
  const ResourceData data = ResourceStore::find(Name);
  QImage image;
  if (data.data) image.loadFromData(data.data, static_cast<int>(data.size), "PNG");
  return image;
}

}  // namespace

// Points and Types grow in step, so equal indexes belong together. Points read before a bad line
// are kept.
TGlyphOutline ReadGlyphOutline(const std::string& Text) {
  TGlyphOutline glyph;
  std::istringstream in(Text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double x = 0, y = 0;
    int type = 0;
    // The range check comes before the cast to a byte; otherwise 256 would be stored as 0. Fields
    // after the third are ignored.
    if (!(fields >> x >> y >> type) || type < 0 || type > 255) break;
    glyph.Points.emplace_back(x, y);
    glyph.Types.push_back(static_cast<uint8_t>(type));
  }
  return glyph;
}

std::u16string AboutVersionText(const std::u16string& Platform, const QDate& BuildDate) {
  const QString date = QString::number(BuildDate.day()) + ' ' +
                       QLocale(QLocale::English).monthName(BuildDate.month()) + ' ' +
                       QString::number(BuildDate.year());
  return std::u16string(kVersion) + Platform + u" 版本 — — " + date.toStdU16String();
}

QDate ProgramBuildDate() {
  // The compiler pads a one-digit day with a second blank ("Jan  5 2026"); simplified() reduces it
  // to one so that "d" matches. The date is that of this file's compilation.
  const QDate date = QDate::fromString(QStringLiteral(__DATE__).simplified(), QStringLiteral("MMM d yyyy"));
  return date.isValid() ? date : QDate::currentDate();
}

TAboutBox::TAboutBox(QWidget* Parent, int32_t PixelsPerInch, TKavrelineMosaic::TRandom Random)
    : QDialog(Parent, Qt::Dialog | Qt::FramelessWindowHint) {
  setWindowTitle(QStringLiteral("关于 Vantorique"));
  if (PixelsPerInch <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    PixelsPerInch = screen ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInch())) : 96;
  }
  // The generator yields values from 0 up to, but not including, 2.
  if (!Random) Random = [] { return static_cast<float>(QRandomGenerator::global()->bounded(2.0)); };
  Mosaic.Create(50, 25, PixelsPerInch, Random);
  const int cell = Mosaic.CellSize();
  // Coordinates below are written for cells of 18 pixels. With cells of 36 the scale is 2, so x =
  // 18 * 17 = 306 becomes 612, still the start of column 17.
  const double scale = cell / 18.0;  // the form's layout scales with the cells
  // Drawing errors leave the picture as far as it got.
  const TGlyphOutline title = GlyphResource("TITLEGLYPH");
  Mosaic.DrawTexturedPath(kGreenBackground, kGreenFirst, kGreenSecond, kGreenOutline, title.Points, title.Types,
                          Mosaic.LineUnit(), cell * (-1 + 16.5), 0);
  const TGlyphOutline about = GlyphResource("ABOUTGLYPH");
  Mosaic.DrawTexturedPath(kGreenBackground, kGreenFirst, kGreenSecond, kGreenOutline, about.Points, about.Types,
                          Mosaic.LineUnit(), 0, 2 * cell);
  Mosaic.DrawImage(PictureResource("VTQ256PNG"), 144, cell, cell);

  auto label = [&](const QString& Text, QRect Geometry) {
    auto* l = new QLabel(Text, this);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    QFont f = l->font();
    f.setPixelSize(static_cast<int>(std::lround(13 * scale)));
    l->setFont(f);
    l->setGeometry(QRect(static_cast<int>(Geometry.x() * scale), static_cast<int>(Geometry.y() * scale),
                         static_cast<int>(Geometry.width() * scale), static_cast<int>(Geometry.height() * scale)));
    // A press on a label goes to the label first, so the dialog has to watch it through
    // eventFilter().
    l->installEventFilter(this);
    return l;
  };
  LabelVersion = label(QString::fromStdU16String(AboutVersionText(PlatformName(), ProgramBuildDate())),
                       QRect(18 * 17, 18 * 19, 18 * 30, 18));
  LabelPublisher = label(QString::fromStdU16String(kPublisher), QRect(18 * 17, 18 * 21, 18 * 30, 18));
  // The united rectangle also covers the empty row between the two lines: rows 19 to 21 are
  // darkened as one block.
  Mosaic.DarkenRect(LabelVersion->geometry().united(LabelPublisher->geometry()));
  LabelClose = label(QStringLiteral("×"), QRect(18 * 49, 0, 18, 18));
  LabelClose->setAlignment(Qt::AlignCenter);
  // This label undoes the transparent look that label() gave it, so its red background is painted.
  LabelClose->setAttribute(Qt::WA_TranslucentBackground, false);
  LabelClose->setAutoFillBackground(true);
  LabelClose->setStyleSheet(QStringLiteral("color: white; background: red;"));
  setFixedSize(Mosaic.Image().size());
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::paintEvent(QPaintEvent*) { QPainter(this).drawImage(0, 0, Mosaic.Image()); }

void TAboutBox::keyPressEvent(QKeyEvent* Event) {
  // Return is the main key and Enter the one on the keypad. Escape ends with the accepted result
  // too, unlike QDialog's own handling, which rejects.
  if (Event->key() == Qt::Key_Escape || Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    Event->accept();
    accept();
    return;
  }
  Event->accept();  // other keys do nothing
}

void TAboutBox::mousePressEvent(QMouseEvent* Event) {
  Event->accept();
  accept();
}

bool TAboutBox::eventFilter(QObject* Watched, QEvent* Event) {
  // The picture shows through the labels; a click on them, the close label
  // among them, closes the box as well.
  if (Event->type() == QEvent::MouseButtonPress && qobject_cast<QLabel*>(Watched)) {
    accept();
    // True stops the press here, so the label does not handle it as well.
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace vtq
