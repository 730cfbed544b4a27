// The text-encoding dialog: the list and its start item, the two previews
// (interpret and convert, plain and converted encodings, lost characters),
// the conversion captions, and the dialog driven by keyboard and mouse.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "buffer/file_store.h"
#include "controls_fixture.h"
#include "editor/controls/data_format_form_qt.h"
#include "text/encodings.h"

namespace vtq {
namespace {

class DataFormatFormTest : public test::QtApplicationTest {
 protected:
  void SetUp() override { form.resize(540, 644); }
  std::u16string Result() { return form.EditResult->File()->GetAllText(); }
  void Choose(EncodingId E) {
    for (int i = 0; i < form.ListEncoding->count(); ++i)
      if (TFormDataFormat::ItemEncoding(i) == E) return form.ListEncoding->setCurrentRow(i);
    FAIL() << "no item for " << int(E);
  }
  TKVEditorFile document;
  TFormDataFormat form;
};

TEST_F(DataFormatFormTest, ListHoldsTheEditableThenTheConvertedEncodings) {
  ASSERT_EQ(form.ListEncoding->count(), 125);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(0), 1);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(116), 186);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(117), 200);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(124), 230);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(125), 0);
  EXPECT_EQ(TFormDataFormat::ItemEncoding(-1), 0);
  EXPECT_EQ(form.ListEncoding->item(0)->text().toStdU16String(), EncodingDisplayName(1));
  EXPECT_EQ(form.ListEncoding->item(117)->text().toStdU16String(), EncodingDisplayName(200));
  // The start item: the document's own encoding among the editable ones.
  EXPECT_EQ(TFormDataFormat::ItemOfEncoding(10), 12);  // Windows 1252
  EXPECT_EQ(TFormDataFormat::ItemOfEncoding(6), 3);
  // UTF-7 and the other converted encodings, and bytes, start at UTF-8.
  EXPECT_EQ(TFormDataFormat::ItemOfEncoding(200), 0);
  EXPECT_EQ(TFormDataFormat::ItemOfEncoding(210), 0);
  EXPECT_EQ(TFormDataFormat::ItemOfEncoding(0), 0);
}

TEST_F(DataFormatFormTest, PreparedForADocumentShowsItAndItsEncoding) {
  document.SetText(u"Grüße\r\nzweite Zeile");
  document.ConvertEncoding(encUtf16le, encWin1252);
  form.Prepare(document);
  EXPECT_EQ(form.EditOriginal->File()->GetAllText(), u"Grüße\r\nzweite Zeile");
  EXPECT_EQ(form.EditOriginal->File()->Encoding, encWin1252);
  EXPECT_EQ(form.EditEncoding->text().toStdU16String(), EncodingDisplayName(encWin1252));
  EXPECT_EQ(form.SelectedEncoding(), encWin1252);
  // The same encoding read the same way: the same text, nothing lost.
  EXPECT_EQ(Result(), u"Grüße\r\nzweite Zeile");
  EXPECT_FALSE(form.LabelUnconvertedChars->isVisibleTo(&form));
  EXPECT_TRUE(form.RadioInterpret->isChecked());
  EXPECT_EQ(document.Encoding, encWin1252);  // the document is never touched
  EXPECT_FALSE(form.Busy);
}

TEST_F(DataFormatFormTest, ConvertingLosesCharactersInterpretingDoesNot) {
  document.SetText(u"Καλημέρα");
  document.ConvertEncoding(encUtf16le, encWin1253);
  form.Prepare(document);
  form.RadioEncode->setChecked(true);
  Choose(encWin1252);  // the list's click rebuilds the preview
  EXPECT_EQ(Result(), u"????????");
  EXPECT_EQ(form.EditResult->File()->Encoding, encWin1252);
  EXPECT_TRUE(form.LabelUnconvertedChars->isVisibleTo(&form));

  // The same bytes read as Windows 1253 again: the Greek text, no label.
  form.RadioInterpret->setChecked(true);
  Choose(encWin1253);
  EXPECT_EQ(Result(), u"Καλημέρα");
  EXPECT_FALSE(form.LabelUnconvertedChars->isVisibleTo(&form));
  // Read as Windows 1252 the bytes show Latin letters.
  Choose(encWin1252);
  EXPECT_EQ(Result(), u"ÊáëçìÝñá");
  EXPECT_FALSE(form.LabelUnconvertedChars->isVisibleTo(&form));
  EXPECT_EQ(document.GetAllText(), u"Καλημέρα");
}

TEST_F(DataFormatFormTest, ConvertedEncodingsShowTheirCaptionsAndMoveThePreviewDown) {
  document.SetText(u"日本語");
  form.Prepare(document);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const int top = form.EditResult->y();
  EXPECT_TRUE(form.LabelResult->isVisible());

  // Convert to ISO-2022-JP: edited as UTF-16, so the text stays.
  form.RadioEncode->setChecked(true);
  Choose(210);
  QApplication::processEvents();
  for (QLabel* label : {form.LabelConversionFormat1, form.LabelConversionFormat2, form.LabelConversionFormat3})
    EXPECT_TRUE(label->isVisible());
  EXPECT_FALSE(form.LabelResult->isVisible());
  EXPECT_TRUE(form.LabelConversionFormat1->text().contains(QStringLiteral("ISO-2022-JP")));
  EXPECT_EQ(form.LabelConversionFormat3->text().toStdU16String(), u"它将被转换回 ISO-2022-JP 当您保存该文件。");
  EXPECT_GT(form.EditResult->y(), top);
  EXPECT_EQ(form.EditResult->File()->Encoding, encUtf16le);
  EXPECT_EQ(Result(), u"日本語");
  test::SaveGrab(form.grab().toImage(), "data_format_converted");

  // Windows 1252 hides them again and the preview is back in its place.
  Choose(encWin1252);
  QApplication::processEvents();
  EXPECT_FALSE(form.LabelConversionFormat1->isVisible());
  EXPECT_TRUE(form.LabelResult->isVisible());
  EXPECT_EQ(form.EditResult->y(), top);
  EXPECT_EQ(Result(), u"???");
}

TEST_F(DataFormatFormTest, InterpretingBytesAsAConvertedEncodingDecodesThem) {
  // The ISO-2022-JP bytes of "日本" held as plain ASCII text.
  document.SetText(u"\x1b$BF|K\\\x1b(B");
  document.ConvertEncoding(encUtf16le, encAscii);
  form.Prepare(document);
  Choose(210);
  EXPECT_EQ(form.EditResult->File()->Encoding, encUtf16le);
  EXPECT_EQ(Result(), u"日本");
}

TEST_F(DataFormatFormTest, AnEmptyDocumentGivesEmptyPreviewsInTheChosenEncoding) {
  document.Reset(encUtf8);
  form.Prepare(document);
  EXPECT_EQ(form.EditOriginal->File()->Size, 0);
  Choose(210);
  EXPECT_EQ(form.EditResult->File()->Size, 0);
  EXPECT_EQ(form.EditResult->File()->Encoding, 210);
  form.RadioEncode->setChecked(true);
  Choose(encWin1251);
  EXPECT_EQ(form.EditResult->File()->Size, 0);
  EXPECT_EQ(form.EditResult->File()->Encoding, encWin1251);
}

TEST_F(DataFormatFormTest, OnlyTheBeginningOfALongDocumentIsPreviewed) {
  document.SetText(std::u16string(70000, u'x'));
  form.Prepare(document);
  EXPECT_EQ(form.EditOriginal->File()->Size, 65536 * 2);
  EXPECT_EQ(form.EditResult->File()->Size, 65536 * 2);
  EXPECT_EQ(document.Size, 70000 * 2);
}

TEST_F(DataFormatFormTest, KeyboardChoosesAnEncodingAndEnterConfirms) {
  document.SetText(u"abc");
  bool convert = true;
  EncodingId encoding = 0;
  QTimer::singleShot(10000, &form, &QDialog::reject);  // never hang on a failure
  QTimer::singleShot(0, &form, [this] {
    // The list has the focus: Down moves to the next encoding.
    EXPECT_EQ(form.focusWidget(), form.ListEncoding);
    QTest::keyClick(form.ListEncoding, Qt::Key_Down);
    QTest::keyClick(form.ListEncoding, Qt::Key_Return);
  });
  ASSERT_TRUE(form.Execute(document, convert, encoding));
  EXPECT_FALSE(convert);
  EXPECT_EQ(encoding, TFormDataFormat::ItemEncoding(4));  // UTF-16 BE after UTF-16 LE
}

TEST_F(DataFormatFormTest, MouseChoosesConvertAndCancelChangesNothing) {
  document.SetText(u"abc");
  bool convert = false;
  EncodingId encoding = 0;
  QTimer::singleShot(10000, &form, &QDialog::reject);
  QTimer::singleShot(0, &form, [this] {
    QTest::mouseClick(form.RadioEncode, Qt::LeftButton, {}, QPoint(8, form.RadioEncode->height() / 2));
    const QRect item = form.ListEncoding->visualItemRect(form.ListEncoding->item(0));
    QTest::mouseClick(form.ListEncoding->viewport(), Qt::LeftButton, {}, item.center());
    QTest::mouseClick(form.BtnOK, Qt::LeftButton);
  });
  ASSERT_TRUE(form.Execute(document, convert, encoding));
  EXPECT_TRUE(convert);
  EXPECT_EQ(encoding, encUtf8);

  QTimer::singleShot(0, &form, [this] { QTest::keyClick(form.ListEncoding, Qt::Key_Escape); });
  convert = false;
  encoding = 99;
  EXPECT_FALSE(form.Execute(document, convert, encoding));
  EXPECT_FALSE(convert);
  EXPECT_EQ(encoding, 99);
}

TEST_F(DataFormatFormTest, ThePreviewsScrollTogether) {
  std::u16string text;
  for (int i = 0; i < 200; ++i) text += u"line\r\n";
  document.SetText(text);
  form.Prepare(document);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  form.EditOriginal->TextEditor()->SetTopLine(avMain, 40);
  QApplication::processEvents();
  EXPECT_EQ(form.EditResult->TextEditor()->GetTopLine(avMain), 40);
  form.EditResult->TextEditor()->SetTopLine(avMain, 12);
  QApplication::processEvents();
  EXPECT_EQ(form.EditOriginal->TextEditor()->GetTopLine(avMain), 12);
}

}  // namespace
}  // namespace vtq
