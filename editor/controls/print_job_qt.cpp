/*
 * Holds the one printer the program shares, made on first use or supplied by a caller, reads its
 * page geometry in device pixels, and runs a print job as a painter that exists from Begin until
 * End or Abort. A job left open when its object is destroyed is aborted rather than printed.
 */
#include "editor/controls/print_job_qt.h"

#include <QFile>

#include "editor/controls/messages.h"

namespace vtq {

namespace {

struct TApplicationPrinter {
  QPrinter* Current = nullptr;
  // Tells a printer set to nullptr on purpose from one not asked for yet, so that
  // ApplicationPrinter makes no default after a replacement.
  bool Replaced = false;
  std::unique_ptr<QPrinter> Own;
};

TApplicationPrinter& AppPrinterState() {
  static TApplicationPrinter state;
  return state;
}

}  // namespace

QPrinter* ApplicationPrinter() {
  TApplicationPrinter& s = AppPrinterState();
  if (!s.Replaced && !s.Own) {
    s.Own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    s.Current = s.Own.get();
  }
  return s.Current;
}

void SetApplicationPrinter(QPrinter* Printer) {
  TApplicationPrinter& s = AppPrinterState();
  s.Replaced = true;
  s.Current = Printer;
}

TPrinterMetrics ReadMetrics(QPrinter& Printer) {
  TPrinterMetrics m;
  m.PixelsPerInchX = Printer.logicalDpiX();
  m.PixelsPerInchY = Printer.logicalDpiY();
  const QRectF paper = Printer.paperRect(QPrinter::DevicePixel);
  const QRectF page = Printer.pageRect(QPrinter::DevicePixel);
  m.PageWidth = static_cast<int32_t>(std::lround(paper.width()));
  m.PageHeight = static_cast<int32_t>(std::lround(paper.height()));
  m.OffsetX = static_cast<int32_t>(std::lround(page.left() - paper.left()));
  m.OffsetY = static_cast<int32_t>(std::lround(page.top() - paper.top()));
  m.PrintableWidth = static_cast<int32_t>(std::lround(page.width()));
  m.PrintableHeight = static_cast<int32_t>(std::lround(page.height()));
  return m;
}

TPrintJob::~TPrintJob() {
  if (Active()) Abort();
}

void TPrintJob::Begin(const std::u16string& Title) {
  printer_.setDocName(QString::fromStdU16String(Title));
  painter_ = std::make_unique<QPainter>();
  if (!painter_->begin(&printer_)) {
    // Without a painter Active() is false, so the destructor has nothing to abort after a failed
    // start.
    painter_.reset();
    throw EPrinter(msg::kPrinterStartFailed);
  }
}

void TPrintJob::NewPage() {
  if (!printer_.newPage()) throw EPrinter(msg::kPrinterStartFailed);
}

void TPrintJob::End() {
  if (painter_) painter_->end();
  painter_.reset();
}

void TPrintJob::Abort() {
  if (!painter_) return;
  // The abort comes before the painter's end(), which would otherwise complete the document.
  printer_.abort();
  painter_->end();
  painter_.reset();
  // A file printer cannot take back what it wrote: the partial file goes.
  if (printer_.outputFormat() == QPrinter::PdfFormat && !printer_.outputFileName().isEmpty())
    QFile::remove(printer_.outputFileName());
}

}  // namespace vtq
