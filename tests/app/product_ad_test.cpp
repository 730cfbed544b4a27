// The product dialogs: the web button's address, the printed letter (read
// back from a PDF) and a long letter that moves everything below it down.
#include "app/product_ad_form.h"
#include "app/dm_create_marvisquel.h"
#include "filesearch/ui/frame_grep.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "editor/controls/print_job_qt.h"
#include "tests/app/app_fixture.h"
#include "tests/app/main_window_fixture.h"
#include "tests/editor/controls/pdf_pages.h"

namespace vtq {
namespace {

// Tests of the dialog on its own, without the main window. They get at its seams directly:
// OpenUrl, RunPrintDialog and the random source are passed in or replaced, so no browser or print
// dialog is needed.
class ProductAdTest : public ::testing::Test, public TQtAppReady {
 protected:
  // The counter sits behind a shared_ptr, so copies of the returned callable go on with one
  // sequence instead of each starting over. It yields 0.0, 0.1 and so on up to 1.9, and the 21st
  // call gives 0.0 again. Each call of Fixed() starts a new sequence, so every form is given the
  // same numbers.
  static TKavrelineMosaic::TRandom Fixed() {
    auto n = std::make_shared<int>(0);
    return [n] { return static_cast<float>((*n)++ % 20) / 10.0f; };
  }
};

TEST_F(ProductAdTest, TheWebButtonOpensTheReferralAddressAndCloses) {
  struct Case {
    TProductAd Product;
    const char* Query;
    const char* Caption;
  };
  const Case cases[] = {{paMarvisquel, "adref=vantorique-marvisquel-ad", "介绍 Marvisquel"},
                        {paBrontavel, "adref=vantorique-brontavel-ad", "介绍 Brontavel"},
                        {paPagrunePro, "adref=vantorique-pagrunepro-ad", "介绍 Pagrune Pro"}};
  for (const Case& c : cases) {
    TFormProductAd form(nullptr, c.Product, u"products.example", 96, Fixed());
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.Caption));
    QUrl opened;
    // Takes the place of the real opening: the address is only kept for the checks below.
    form.OpenUrl = [&](const QUrl& Url) { opened = Url; };
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(QApplication::focusWidget(), form.BtnWeb);
    // Space clicks a focused QPushButton on release, so this goes the keyboard's way through the
    // button.
    QTest::keyClick(form.BtnWeb, Qt::Key_Space);
    EXPECT_EQ(opened.host(), "products.example");
    EXPECT_EQ(opened.path(), "/cgi-bin/adref.pl");
    EXPECT_EQ(opened.query(), c.Query);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    if (c.Product == paMarvisquel) Grab(form, "product_ad");
  }
}

TEST_F(ProductAdTest, PrintsTheLetterLinesInOrder) {
  if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils missing";
  test::TOracleFolder folder;
  const std::string pdf = folder.Path + "/letter.pdf";
  QPrinter printer(QPrinter::HighResolution);
  test::SetUpPdfPrinter(printer, pdf);
  // The form prints to the application's printer, so this must come before the click. The printer
  // is a local of this test, hence the reset to null right after printing.
  SetApplicationPrinter(&printer);
  TFormProductAd form(nullptr, paBrontavel, u"products.example", 96, Fixed());
  form.SetLetter(u"Dear user,\nthe first line.");
  // Answers as if the user had accepted the print dialog, which would otherwise wait for input.
  form.RunPrintDialog = [] { return true; };
  QTest::mouseClick(form.BtnPrint, Qt::LeftButton);
  SetApplicationPrinter(nullptr);
  const std::vector<std::string> pages = test::PdfPageTexts(pdf);
  ASSERT_EQ(pages.size(), 1u);
  // The last line is built from the host given to the constructor.
  EXPECT_EQ(pages[0], "Dear user,\nthe first line.\n真诚，\nKavrel 团队\nVantorique 的开发者\n"
                      "更多的信息和免费评估版下载，请访问︰\nhttps://products.example/");
}

TEST_F(ProductAdTest, ALongLetterMovesWhatFollowsDown) {
  TFormProductAd form(nullptr, paPagrunePro, u"products.example", 96, Fixed());
  const int height = form.height();
  // Copies of the rectangles, taken before the letter changes; the labels' own geometry moves with
  // SetLetter.
  const QRect closing = form.LabelClosing->geometry(), footer = form.Footer->geometry();
  std::u16string longLetter;
  for (int i = 0; i < 30; ++i) longLetter += u"A line of the letter that goes on.\n";
  form.SetLetter(longLetter);
  // What the form gained in height is the exact distance by which the closing and the footer must
  // move.
  const int delta = form.height() - height;
  EXPECT_GT(delta, 0);
  EXPECT_EQ(form.LabelClosing->y(), closing.y() + delta);
  EXPECT_EQ(form.Footer->y(), footer.y() + delta);
  // Nothing overlaps, top to bottom.
  const std::vector<QWidget*> order{form.Header, form.LabelLetter, form.LabelClosing, form.Signature,
                                    form.LabelKV, form.LabelKVTitle, form.Footer, form.BtnOk};
  // QRect::bottom() is y + height - 1, so widgets may touch but not share a row: one at y 10 with
  // height 20 has bottom 29, and the next may start at 30.
  for (size_t i = 1; i < order.size(); ++i)
    EXPECT_GT(order[i]->y(), order[i - 1]->geometry().bottom()) << i;
  EXPECT_LE(form.BtnOk->geometry().bottom(), form.height());
}

TEST_F(ProductAdTest, TheCloseLabelClosesWithoutOpeningAnything) {
  TFormProductAd form(nullptr, paBrontavel, u"products.example", 96, Fixed());
  bool opened = false;
  form.OpenUrl = [&](const QUrl&) { opened = true; };
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_NE(form.LabelClose, nullptr);
  // A frame in the mosaic's background colour, one gap wide, around the letter too.
  const QImage picture = form.grab().toImage();
  const QColor frame(64, 40, 0);
  const int middle = form.LabelLetter->geometry().center().y();
  // Column 0 and the last pixel belong to the frame while column 3 does not, so on the left the
  // frame is at most three pixels wide. Widget coordinates match image pixels only at a device
  // pixel ratio of 1.
  EXPECT_EQ(QColor(picture.pixel(0, middle)), frame);
  EXPECT_EQ(QColor(picture.pixel(form.width() - 1, form.height() - 1)), frame);
  EXPECT_NE(QColor(picture.pixel(3, middle)), frame);
  // Top right, over the header.
  EXPECT_EQ(form.LabelClose->geometry().right(), form.Header->geometry().right());
  EXPECT_EQ(form.LabelClose->y(), 0);
  QTest::mouseClick(form.LabelClose, Qt::LeftButton);
  EXPECT_FALSE(form.isVisible());
  // Rejected is also the result a QDialog starts with, so it is the visibility check that shows
  // the click closed the form.
  EXPECT_EQ(form.result(), QDialog::Rejected);
  EXPECT_FALSE(opened);
}

TEST_F(ProductAdTest, ThePanelsShowTheDialogsThroughTheHook) {
  // Unset, nothing is shown (and nothing waits).
  InstallProductAdHook(nullptr);
  // With no hook this must return at once: no timer is queued yet that could close a modal dialog.
  ShowBrontavelAd();
  std::u16string host = u"first.example";
  // Captures the host by reference, so changes made in the loop below reach the hook.
  InstallProductAdHook([&] { return host; });
  struct Case {
    void (*Show)(QWidget*);
    const char* Caption;
    const char* Query;
  };
  const Case cases[] = {{ShowMarvisquelAd, "介绍 Marvisquel", "adref=vantorique-marvisquel-ad"},
                        {ShowBrontavelAd, "介绍 Brontavel", "adref=vantorique-brontavel-ad"},
                        {ShowPagruneProAd, "介绍 Pagrune Pro", "adref=vantorique-pagrunepro-ad"}};
  for (const Case& c : cases) {
    // The host goes first, second, first over the three cases, so a host remembered from an
    // earlier dialog would fail the address check.
    host = c.Show == ShowBrontavelAd ? u"second.example" : u"first.example";
    QString caption, letter;
    QUrl address;
    // Queued before Show, which blocks in the dialog's own event loop; that loop runs this. If
    // another widget is modal, the strings stay empty and the checks after Show fail.
    QTimer::singleShot(0, [&] {
      auto* form = dynamic_cast<TFormProductAd*>(QApplication::activeModalWidget());
      if (!form) return;
      caption = form->windowTitle();
      letter = form->LabelLetter->text();
      address = form->WebAddress();
      QTest::mouseClick(form->BtnOk, Qt::LeftButton);
    });
    // A failing check must not leave the dialog open.
    QTimer fallback;
    // A local of the loop body, so it stops with its case and cannot close the next case's dialog.
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    fallback.start(5000);
    c.Show(nullptr);
    EXPECT_EQ(caption, QString::fromUtf8(c.Caption));
    EXPECT_TRUE(letter.startsWith(QStringLiteral("您好！\n\n"))) << letter.toStdString();
    EXPECT_EQ(address.host().toStdU16String(), host);
    EXPECT_EQ(address.query(), c.Query);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
  // The hook refers to this test's local host, so it must not outlive it.
  InstallProductAdHook(nullptr);
}

class ProductAdWindowTest : public TMainWindowTest {};

TEST_F(ProductAdWindowTest, TheMainWindowShowsTheDialogsWithItsWebHost) {
  // No test code installs a hook here; it has to be there once the window is up.
  ASSERT_TRUE(static_cast<bool>(ProductAdHook()));
  // Set after the window exists, so the hook has to read the host when the dialog is shown.
  vanto().WebHost = u"window.example";
  QUrl address;
  QTimer::singleShot(0, [&] {
    if (auto* form = dynamic_cast<TFormProductAd*>(QApplication::activeModalWidget())) {
      address = form->WebAddress();
      form->reject();
    }
  });
  QTimer fallback;
  fallback.setSingleShot(true);
  QObject::connect(&fallback, &QTimer::timeout, [] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  });
  fallback.start(5000);
  ShowBrontavelAd(&form());
  EXPECT_EQ(address.host(), QStringLiteral("window.example"));
}

// The GREP panel's hand-off without the file-search product, and the
// regex generator's commands without the generator, show their dialogs
// through the window's hook, so they carry the web address of the settings.
TEST_F(ProductAdWindowTest, ThePanelsWithoutTheirProductsUseTheWindowsHook) {
  // A copy, since ProductAdHook() returns the hook itself and the assignment below overwrites it.
  const TProductAdHook saved = ProductAdHook();
  std::vector<TProductAd> shown;
  // Records the product instead of showing a dialog, so nothing blocks and no closing timer is
  // needed.
  ProductAdHook() = [&](TProductAd Product, QWidget*) { shown.push_back(Product); };
  ASSERT_NE(form().FrameGREP(), nullptr);
  // The empty path stands for the file-search product not being installed.
  form().FrameGREP()->BrontavelPath.clear();
  form().FrameGREP()->ActionBrontavelExecute();
  ASSERT_NE(program.DMCreate, nullptr);
  auto* commands = program.DMCreate->findChild<TMarvisquelCommands*>(QStringLiteral("MarvisquelCommands"));
  ASSERT_NE(commands, nullptr);
  commands->ShowInformation();
  // The recording hook refers to the local vector, so the window's own goes back before the test
  // ends.
  ProductAdHook() = saved;
  // Order counts: the GREP panel asked first, the regex generator's command second, each exactly
  // once.
  EXPECT_EQ(shown, (std::vector<TProductAd>{paBrontavel, paMarvisquel}));
}

}  // namespace
}  // namespace vtq
