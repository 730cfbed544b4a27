/*
 * Builds and runs a modal dialog that presents one of three products, chosen by an index into a
 * constant table. The constructor draws a mosaic header and takes its cell size as the measure for
 * the layout, then stacks the widgets downwards, each placed from the bottom of the one above. The
 * letter goes in last through SetLetter, which measures the wrapped text and shifts everything
 * below it. The split letter is also the source for printing, so screen and paper share one text.
 * Opening the browser and asking for a printer go through replaceable function members, and an
 * installed hook creates the dialog on demand.
 */
#include "app/product_ad_form.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>

#include "app/about_box.h"
#include "app/messages.h"
#include "editor/controls/print_job_qt.h"
#include "platform/resources.h"

namespace vtq {

void RegisterAboutResources();

namespace {

// One row per product. Logo and Glyph are resource names looked up when the dialog is built; the
// other fields are text used directly.
struct TProductInfo {
  const char16_t* Caption;
  const char* Logo;
  const char* Glyph;
  const char16_t* WebCaption;
  // A complete key=value pair, because WebAddress sets it as the whole query.
  const char16_t* Referral;
  const char16_t* Letter;
};

// Indexed directly by TProductAd, so the rows must stay in the order of its values.
const TProductInfo kProducts[] = {
    {u"介绍 Marvisquel", "MQV256PNG", "MQVGLYPH", u"打开 Marvisquel 的 Web 站点", u"adref=vantorique-marvisquel-ad",
     kMsgMarvisquelLetter},
    {u"介绍 Brontavel", "BNQ256PNG", "BNQGLYPH", u"打开 Brontavel 的 Web 站点", u"adref=vantorique-brontavel-ad",
     kMsgBrontavelLetter},
    {u"介绍 Pagrune Pro", "PGN256PNG", "PGNGLYPH", u"打开 Pagrune Pro Web 站点", u"adref=vantorique-pagrunepro-ad",
     kMsgPagruneProLetter},
};

constexpr char16_t kClosing[] = u"真诚，";
constexpr char16_t kSenderName[] = u"Kavrel 团队";
constexpr char16_t kSenderTitle[] = u"Vantorique 的开发者";
constexpr char16_t kMoreInfo[] = u"更多的信息和免费评估版下载，请访问︰";

// Registers the resources before every lookup, so callers need no setup of their own. An unknown
// name or undecodable data gives a null image instead of an error.
QImage Picture(const char* Name) {
  RegisterAboutResources();
  const ResourceData data = ResourceStore::find(Name);
  QImage image;
  if (data.data) image.loadFromData(data.data, static_cast<int>(data.size), "PNG");
  return image;
}

// There is no layout manager, so the label takes the picture's size here; later widgets are placed
// from its geometry. A null image gives a label of zero size.
QLabel* PictureLabel(QWidget* Parent, const QImage& Image) {
  auto* l = new QLabel(Parent);
  l->setPixmap(QPixmap::fromImage(Image));
  l->resize(Image.size());
  return l;
}

// A label that closes its dialog when pressed.
class TCloseLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Runs on the press itself, not on the release; while it is empty a press does nothing.
  std::function<void()> OnPress;

 protected:
  void mousePressEvent(QMouseEvent*) override {
    if (OnPress) OnPress();
  }
};

// The text width a designed 96-dpi length takes at a scale.
int Scaled(int V, double Scale) { return static_cast<int>(std::lround(V * Scale)); }

}  // namespace

// Kept whole: the dialog's pieces from top to bottom.
TFormProductAd::TFormProductAd(QWidget* Parent, TProductAd Product, const std::u16string& WebHost,
                               int32_t PixelsPerInch, TKavrelineMosaic::TRandom Random)
    : QDialog(Parent), product_(Product), host_(WebHost) {
  const TProductInfo& info = kProducts[Product];
  setWindowTitle(QString::fromStdU16String(info.Caption));
  // Zero or less means "use the primary screen"; with no screen at all, 96 is assumed.
  if (PixelsPerInch <= 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    PixelsPerInch = screen ? static_cast<int32_t>(std::lround(screen->logicalDotsPerInch())) : 96;
  }
  // The default source gives values from 0 up to, but not including, 2.
  if (!Random) Random = [] { return static_cast<float>(QRandomGenerator::global()->bounded(2.0)); };
  TKavrelineMosaic header;
  header.Create(34, 7, PixelsPerInch, Random);
  const int cell = header.CellSize();
  // Lengths below are designed for a cell of 18 pixels. With a cell of 27 the scale is 1.5, and a
  // margin of 24 becomes 36.
  const double scale = cell / 18.0;
  // The product's lettering, beside its logo.
  const TGlyphOutline title = ReadGlyphOutline([&info] {
    RegisterAboutResources();
    const ResourceData d = ResourceStore::find(info.Glyph);
    return d.data ? std::string(reinterpret_cast<const char*>(d.data), d.size) : std::string();
  }());
  header.DrawTexturedPath(QColor(48, 96, 32), QColor(96, 192, 48), QColor(255, 255, 128), QColor(24, 48, 16),
                          title.Points, title.Types, 0.66 * header.LineUnit(), cell / 3, cell / 6 + header.Gap());
  header.DrawImage(Picture(info.Logo), 240, 4 * (cell / 3), cell - header.Gap());
  Header = PictureLabel(this, header.Image());
  borderColor_ = header.Background();
  // At least one pixel, so the frame stays visible when the gap is 0.
  borderWidth_ = std::max(header.Gap(), 1);
  auto* close = new TCloseLabel(QStringLiteral("×"), this);
  close->setObjectName(QStringLiteral("LabelClose"));
  // One cell square in the top right corner, over the header. It shows because it is created after
  // the header label, and later siblings stack on top.
  close->setGeometry(header.Image().width() - cell, 0, cell, cell);
  close->setAlignment(Qt::AlignCenter);
  close->setAutoFillBackground(true);
  close->setStyleSheet(QStringLiteral("color: white; background: red;"));
  close->OnPress = [this] { reject(); };
  LabelClose = close;

  const int margin = Scaled(24, scale);
  const int width = header.Image().width();
  LabelLetter = new QLabel(this);
  LabelLetter->setWordWrap(true);
  LabelLetter->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A minimum as well as the starting height: the label is still empty here, and SetLetter never
  // makes it smaller than this.
  designedLetterHeight_ = Scaled(90, scale);
  LabelLetter->setGeometry(margin, Header->height() + Scaled(12, scale), width - 2 * margin, designedLetterHeight_);
  LabelClosing = new QLabel(QString::fromStdU16String(kClosing), this);
  // QRect::bottom() is the last row inside the rectangle, so a step of 10 leaves 9 free pixels.
  // The same holds for each placement below.
  LabelClosing->move(margin, LabelLetter->geometry().bottom() + Scaled(10, scale));
  LabelClosing->adjustSize();
  QImage signature = Picture("KVSIG");
  // The signature follows the screen's resolution (it is drawn for 96 dpi).
  if (!signature.isNull())
    signature = signature.scaled(signature.size() * (PixelsPerInch / 96.0), Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
  // If the picture is missing this label has no height, and the sender's name moves up
  // accordingly.
  Signature = PictureLabel(this, signature);
  Signature->move(margin, LabelClosing->geometry().bottom() + Scaled(4, scale));
  LabelKV = new QLabel(QString::fromStdU16String(kSenderName), this);
  LabelKV->move(margin, Signature->geometry().bottom() + Scaled(4, scale));
  LabelKV->adjustSize();
  LabelKVTitle = new QLabel(QString::fromStdU16String(kSenderTitle), this);
  LabelKVTitle->move(margin, LabelKV->geometry().bottom() + Scaled(2, scale));
  LabelKVTitle->adjustSize();

  TKavrelineMosaic footer;
  // Repeats the header's 34 and resolution; the header's cell size also places the emblem, so the
  // two mosaics must be changed together.
  footer.Create(34, 6, PixelsPerInch, Random);
  const TGlyphOutline emblem = ReadGlyphOutline([] {
    // Relies on the resource registration already done by the header's lookups.
    const ResourceData d = ResourceStore::find("ABOUTGLYPH");
    return d.data ? std::string(reinterpret_cast<const char*>(d.data), d.size) : std::string();
  }());
  footer.DrawGradientPath(Qt::white, QColor(192, 192, 192), footer.Background(), emblem.Points, emblem.Types,
                          0.5 * footer.LineUnit(), 20 * cell, -3 * cell);
  Footer = PictureLabel(this, footer.Image());
  Footer->move(0, LabelKVTitle->geometry().bottom() + Scaled(12, scale));

  BtnWeb = new QPushButton(QString::fromStdU16String(info.WebCaption), this);
  BtnPrint = new QPushButton(QStringLiteral("打印"), this);
  BtnOk = new QPushButton(QStringLiteral("谢谢你"), this);
  int x = margin;
  for (QPushButton* b : {BtnWeb, BtnPrint, BtnOk}) {
    b->adjustSize();
    b->move(x, Footer->geometry().bottom() + Scaled(8, scale));
    x += b->width() + Scaled(8, scale);
  }
  // The loop's x for this button is dropped in favour of the right margin; only its y is kept.
  BtnOk->move(width - margin - BtnOk->width(), BtnOk->y());
  setFixedSize(width, BtnOk->geometry().bottom() + Scaled(10, scale));
  BtnWeb->setFocus();
  connect(BtnWeb, &QPushButton::clicked, this, [this] { BtnWebClick(); });
  connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  OpenUrl = [](const QUrl& Url) { QDesktopServices::openUrl(Url); };
  RunPrintDialog = [this] {
    QPrinter* printer = ApplicationPrinter();
    // Without a printer this returns false and no dialog appears.
    return printer && QPrintDialog(printer, this).exec() == QDialog::Accepted;
  };
  Printer.Font = QFont(QStringLiteral("Times New Roman"));
  Printer.Font.setPointSize(12);  // 16 pixels at 96 dpi
  Letter = new TSomeStrings(this);
  Letter->setObjectName(QStringLiteral("SomeStringsLetter"));
  // Must come last: SetLetter uses Letter, moves the widgets down to the buttons and resizes the
  // dialog.
  SetLetter(info.Letter);
}

void TFormProductAd::SetLetter(const std::u16string& Text) {
  Letter->Strings().SetText(Text);
  QStringList lines;
  for (const std::u16string& line : Letter->Strings().Lines()) lines << QString::fromStdU16String(line);
  LabelLetter->setText(lines.join(u'\n'));
  // The width is the label's own and the height practically unlimited, so word wrap alone decides
  // how tall the text gets.
  const QRect bounds = QFontMetrics(LabelLetter->font())
                           .boundingRect(QRect(0, 0, LabelLetter->width(), 100000), Qt::TextWordWrap | Qt::AlignLeft,
                                         LabelLetter->text());
  // Measured against the current height, the change can go either way. With a designed height of
  // 90, a letter needing 130 moves things down by 40; a following one needing 60 is held at 90 and
  // moves them back up by 40.
  const int needed = std::max(bounds.height(), designedLetterHeight_);
  // Everything below the letter moves down by what the letter grew.
  const int delta = needed - LabelLetter->height();
  LabelLetter->resize(LabelLetter->width(), needed);
  if (delta == 0) return;
  // Any widget added below the letter must join this list, or a long letter will run into it. The
  // header and the close label lie above and stay put.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelClosing, Signature, LabelKV, LabelKVTitle, Footer, BtnWeb,
                                                    BtnPrint, BtnOk})
    w->move(w->x(), w->y() + delta);
  setFixedSize(width(), height() + delta);
}

// Painted on the dialog itself, so child widgets cover the frame wherever they reach the edge.
void TFormProductAd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int w = borderWidth_;
  for (const QRect& side : {QRect(0, 0, width(), w), QRect(0, height() - w, width(), w), QRect(0, 0, w, height()),
                            QRect(width() - w, 0, w, height())})
    painter.fillRect(side, borderColor_);
}

// The host must be bare, without scheme or slash, since both this method and PrintLines add those
// around it.
QUrl TFormProductAd::WebAddress() const {
  QUrl url(QStringLiteral("https://") + QString::fromStdU16String(host_) + QStringLiteral("/cgi-bin/adref.pl"));
  url.setQuery(QString::fromStdU16String(kProducts[product_].Referral));
  return url;
}

// Works on its own list, leaving Letter unchanged, and appends ten lines: a letter of three lines
// prints as thirteen. The address printed is the host's root, without the referral query.
std::vector<std::u16string> TFormProductAd::PrintLines() const {
  std::vector<std::u16string> lines = Letter->Strings().Lines();
  lines.insert(lines.end(), {u"", u"", kClosing, u"", kSenderName, kSenderTitle, u"", u"", kMoreInfo,
                             u"https://" + host_ + u"/"});
  return lines;
}

void TFormProductAd::BtnWebClick() {
  // An empty OpenUrl only skips the browser; the dialog is accepted either way.
  if (OpenUrl) OpenUrl(WebAddress());
  accept();
}

void TFormProductAd::BtnPrintClick() {
  // Cancelling prints nothing. Unlike the web button, this one leaves the dialog open in both
  // cases.
  if (!RunPrintDialog || !RunPrintDialog()) return;
  Printer.PrintText(PrintLines(), u"");
}

// An empty WebHost uninstalls the hook. Otherwise the hook keeps its own copy of the function, so
// whatever that function refers to must outlive the hook.
void InstallProductAdHook(std::function<std::u16string()> WebHost) {
  if (!WebHost) {
    ProductAdHook() = nullptr;
    return;
  }
  ProductAdHook() = [WebHost](TProductAd Product, QWidget* Parent) {
    TFormProductAd form(Parent, Product, WebHost());
    // Blocks until the dialog closes; the result is dropped, so the caller cannot tell accepting
    // from closing.
    form.exec();
  };
}

}  // namespace vtq
