// The plain-text printer: its pieces on tables, and whole jobs printed to PDF
// and read back with poppler's tools.
#include "editor/controls/text_printer_qt.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <cmath>
#include <filesystem>
#include <map>

#include "editor/controls/print_job_qt.h"
#include "pdf_pages.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

using namespace text_printing;

TEST(TextPrinting, TabsExpandToTheNextStop) {
  struct Case {
    std::u16string In;
    uint8_t TabSize;
    std::u16string Out;
  };
  const Case cases[] = {
      {u"ab\tc", 8, u"ab      c"},        // a tab at position 3: 6 spaces
      {u"abcdefgh\tc", 8, u"abcdefgh        c"},  // at position 9: 8
      {u"\t\t", 4, u"        "},
      {u"a\tb", 0, u"a b"},  // size 0 counts as 1
      {u"a\tb", 1, u"a b"},
      {u"", 8, u""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandTabs(c.In, c.TabSize), c.Out) << int(c.TabSize);
}

TEST(TextPrinting, WrappingCutsAfterHyphensAndBeforeSpaces) {
  auto chars = [](const std::u16string& S) { return static_cast<int32_t>(S.size()); };
  struct Case {
    std::u16string In;
    int32_t Width;
    std::vector<std::u16string> Out;
  };
  const Case cases[] = {
      // The text fits only up to the hyphen of the second word.
      {u"one two-three four five", 8, {u"one two-", u"three", u"four", u"five"}},
      {u"one two-three four five", 13, {u"one two-three", u"four five"}},
      {u"short", 10, {u"short"}},
      {u"", 10, {u""}},
      // A word wider than the text is printed whole.
      {u"abcdefghijkl mn", 5, {u"abcdefghijkl", u"mn"}},
      {u"abcdefghijkl", 5, {u"abcdefghijkl"}},
      // Exactly the width fits.
      {u"abcde fghij", 5, {u"abcde", u"fghij"}},
      // The longest piece before a space may end in a space; one space goes with the cut.
      {u"abc  def", 4, {u"abc ", u"def"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLine(c.In, c.Width, chars), c.Out) << QString::fromStdU16String(c.In).toStdString();
}

TEST(TextPrinting, SpacingScalesTheLineHeight) {
  EXPECT_EQ(SpacedLineHeight(25, lsSingleSpace), 25);
  EXPECT_EQ(SpacedLineHeight(25, lsSingleAndAHalf), 37);
  EXPECT_EQ(SpacedLineHeight(25, lsDoubleSpace), 50);
}

TEST(TextPrinting, PlaceholdersOfTheJobAndOfThePage) {
  const QDateTime now(QDate(2026, 3, 4), QTime(5, 6));
  const QDateTime doc(QDate(2025, 11, 12), QTime(13, 14));
  const std::u16string today = QLocale().toString(now.date(), QLocale::ShortFormat).toStdU16String();
  const std::u16string docTime = QLocale().toString(doc.time(), QLocale::ShortFormat).toStdU16String();
  struct Case {
    std::u16string In, Job, Page3;
  };
  const Case cases[] = {
      {u"%P/%N", u"%P/7", u"3/7"},
      {u"%p/%n", u"%p/7", u"3/7"},
      {u"%%P", u"%P", u"3"},  // the page pass expands what the job pass left
      {u"%%", u"%", u"%"},
      {u"%X %", u"%X %", u"%X %"},
      {u"%FN", u"report", u"report"},
      {u"%fn%F", u"report%F", u"report%F"},
      {u"[%D]", u"[" + today + u"]", u"[" + today + u"]"},
      {u"%FT", docTime, docTime},
  };
  for (const Case& c : cases) {
    const std::u16string job = ExpandJobPlaceholders(c.In, now, 7, doc, u"report");
    EXPECT_EQ(job, c.Job) << QString::fromStdU16String(c.In).toStdString();
    EXPECT_EQ(ExpandPagePlaceholder(job, 3), c.Page3) << QString::fromStdU16String(c.In).toStdString();
  }
}

class TextPrinterPdf : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    if (!test::HasPoppler()) GTEST_SKIP() << "poppler-utils missing";
    test::SetUpPdfPrinter(printer_, pdf_);
    SetApplicationPrinter(&printer_);
    text_.Font = QFont("DejaVu Sans");
    text_.Font.setPointSize(12);
    text_.ApplicationTitle = u"Vantorique";
  }
  void TearDown() override {
    SetApplicationPrinter(nullptr);
    std::filesystem::remove_all(folder_.Path);
  }
  // The font's line height on the printer.
  int32_t LineHeight() {
    const QFontMetrics m(text_.Font, &printer_);
    return m.height() + std::max(m.leading(), 0);
  }
  // Bottom margin (inches) that leaves room for exactly Lines lines below a 1-inch top margin.
  float RoomFor(int Lines) {
    const double height = printer_.pageRect(QPrinter::DevicePixel).height();
    return static_cast<float>((height - 600 - Lines * LineHeight() - LineHeight() / 2.0) / 600.0);
  }
  // The line slot (from 1) of each word's top edge, by word.
  std::map<std::string, int> SlotsOf(int Page = 1) {
    std::map<std::string, int> found;
    const double l = LineHeight();
    for (const auto& w : test::PdfWords(pdf_))
      if (w.Page == Page) found[w.Text] = static_cast<int>(std::floor((w.Top - 600 + l / 2) / l)) + 1;
    return found;
  }
  test::TOracleFolder folder_;
  std::string pdf_ = folder_.Path + "/out.pdf";
  QPrinter printer_{QPrinter::HighResolution};
  TTextPrinter text_;
};

TEST_F(TextPrinterPdf, HeaderBodyAndFooterTakeTheirSlotsOf) {
  text_.MarginBottom = RoomFor(10);
  text_.Header = u"Head";
  text_.Footer = u"Foot";
  text_.PrintText({u"alpha", u"beta", u"gamma"}, u"doc");
  EXPECT_EQ(test::PdfPageCount(pdf_), 1);
  const auto found = SlotsOf();
  EXPECT_EQ(found.at("Head"), 1);
  EXPECT_EQ(found.at("alpha"), 3);
  EXPECT_EQ(found.at("beta"), 4);
  EXPECT_EQ(found.at("gamma"), 5);
  EXPECT_EQ(found.at("Foot"), 10);
}

TEST_F(TextPrinterPdf, PagesCarryTheirNumbersAndTheCount) {
  text_.MarginBottom = RoomFor(10);  // 6 body lines with a header and a footer
  text_.Header = u"H%P/%N";
  text_.Footer = u"F%%P";
  std::vector<std::u16string> lines;
  for (int i = 1; i <= 13; ++i) lines.push_back(u"line" + QString::number(i).toStdU16String());
  text_.PrintText(lines, u"doc");
  ASSERT_EQ(test::PdfPageCount(pdf_), 3);
  const auto pages = test::PdfPageTexts(pdf_);
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], "H1/3\nline1\nline2\nline3\nline4\nline5\nline6\nF1");
  EXPECT_EQ(pages[2], "H3/3\nline13\nF3");
}

TEST_F(TextPrinterPdf, AlignmentPlacesTheLines) {
  text_.MarginBottom = RoomFor(10);
  text_.Header = u"Head";
  text_.HeaderAlign = txaCenter;
  text_.Footer = u"Foot";
  text_.FooterAlign = txaRightJustify;
  text_.Alignment = txaFull;
  text_.PrintText({u"body"}, u"doc");
  const double width = printer_.pageRect(QPrinter::DevicePixel).width();
  std::map<std::string, test::TPdfWord> words;
  for (const auto& w : test::PdfWords(pdf_)) words[w.Text] = w;
  EXPECT_NEAR(words.at("body").Left, 600, 15);                             // full prints left-aligned
  EXPECT_NEAR((words.at("Head").Left + words.at("Head").Right) / 2, width / 2, 15);  // centred
  EXPECT_NEAR(words.at("Foot").Right, width - 600, 15);                    // its own alignment
}

TEST_F(TextPrinterPdf, SpacingAndWrappingOnPaper) {
  text_.LineSpacing = lsSingleAndAHalf;
  text_.MarginRight = 5.5f;  // a narrow column
  text_.PrintText({u"", u"aaa bbb ccc ddd eee fff ggg hhh"}, u"doc");
  std::vector<test::TPdfWord> words = test::PdfWords(pdf_);
  ASSERT_GE(words.size(), 8u);
  // The empty line keeps its slot: the text starts on the second line.
  const int32_t pitch = SpacedLineHeight(LineHeight(), lsSingleAndAHalf);
  EXPECT_NEAR(words[0].Top - 600, pitch, LineHeight() / 2.0);
  // The line wrapped: its last word is lower than its first.
  EXPECT_GT(words.back().Top, words[0].Top + pitch / 2.0);
  EXPECT_EQ(words.back().Text, "hhh");
}

TEST_F(TextPrinterPdf, RefusalsStartNoJob) {
  EXPECT_THROW(text_.PrintText({}, u"doc"), EPrinter);
  EXPECT_FALSE(std::filesystem::exists(pdf_));

  bool asked = false;
  text_.OnConfirm = [&](TTextPrinter&, bool& Abort, int32_t Pages) {
    asked = true;
    EXPECT_EQ(Pages, 1);
    Abort = true;
  };
  EXPECT_THROW(text_.PrintText({u"x"}, u"doc"), EAbort);
  EXPECT_TRUE(asked);
  EXPECT_TRUE(text_.Aborted);
  EXPECT_FALSE(std::filesystem::exists(pdf_));
  text_.OnConfirm = nullptr;

  text_.MarginBottom = RoomFor(3);  // header and footer take all four found... and one more
  text_.Header = u"h";
  text_.Footer = u"f";
  try {
    text_.PrintText({u"x"}, u"doc");
    ADD_FAILURE() << "a page without a body line printed";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), u"Page too small to print text");
  }
  EXPECT_FALSE(std::filesystem::exists(pdf_));

  SetApplicationPrinter(nullptr);
  try {
    text_.PrintText({u"x"}, u"doc");
    ADD_FAILURE() << "printed without a printer";
  } catch (const EPrinter& e) {
    EXPECT_EQ(e.Message(), u"No printer found");
  }
  EXPECT_FALSE(std::filesystem::exists(pdf_));
}

}  // namespace
}  // namespace vtq
