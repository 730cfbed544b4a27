#pragma once
// An editor printer over a PDF printer (600 dots per inch) with a text
// editor object on a buffer, for the printer and print preview tests.
#include <QFont>
#include <QImage>
#include <QPrinter>
#include <filesystem>
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "editor/controls/editor_printer_qt.h"
#include "editor/text/edit_text.h"
#include "pdf_pages.h"
#include "support/qt_application.h"

namespace vtq::test {

// Pages made by form feeds: "page1" FF "page2" FF ... "pageN".
inline std::u16string FormFeedPages(int Count) {
  std::u16string s;
  for (int i = 1; i <= Count; ++i) {
    if (i > 1) s += u'\f';
    s += u"page" + QString::number(i).toStdU16String();
  }
  return s;
}

// The words of page texts read back, in order: "page5 page4 ...".
inline std::string PageWords(const std::string& Pdf) {
  std::string out;
  for (const std::string& page : PdfPageTexts(Pdf)) {
    if (!out.empty()) out += ' ';
    out += page;
  }
  return out;
}

class PrinterTestBase : public QtApplicationTest {
 protected:
  void SetUp() override {
    SetUpPdfPrinter(printer_, pdf_, Paper, Strips);
    SetApplicationPrinter(&printer_);
  }
  void TearDown() override {
    if (view_) view_->SetEditor(nullptr);
    editor_.reset();
    view_.reset();
    data_.reset();
    SetApplicationPrinter(nullptr);
    std::filesystem::remove_all(folder_.Path);
  }
  // A printer control showing Text with a text editor object.
  TKVEditorPrinter& Make(const std::u16string& Text) {
    view_ = std::make_unique<TKVEditorPrinter>();
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    view_->SetViewFont(font);
    AttachText(Text);
    return *view_;
  }
  void AttachText(const std::u16string& Text) {
    if (view_) view_->SetEditor(nullptr);
    editor_.reset();
    data_ = TKVEditorDataBuffered::CreateFromString(Text, 6);
    editor_ = std::make_unique<TKVEditorText>(view_.get());
    editor_->SetData(data_.get());
    editor_->CompleteParagraphs();
    view_->SetEditor(editor_.get());
  }
  QPageSize::PageSizeId Paper = QPageSize::A4;
  QMarginsF Strips{0, 0, 0, 0};
  TOracleFolder folder_;
  std::string pdf_ = folder_.Path + "/out.pdf";
  QPrinter printer_{QPrinter::HighResolution};
  std::unique_ptr<TKVEditorDataBuffered> data_;
  std::unique_ptr<TKVEditorPrinter> view_;
  std::unique_ptr<TKVEditorText> editor_;
};

}  // namespace vtq::test
