#pragma once
// The application's printer and one print job on it. The printer object is a
// QPrinter the whole program shares (the printer setup dialog configures it);
// a job is a painter on it between Begin and End or Abort.
#include <QPainter>
#include <QPrinter>
#include <memory>
#include <string>

#include "platform/exception.h"

namespace vtq {

// Raised by the printers: no printer, nothing to print, a page too small.
VTQ_DECLARE_EXCEPTION(EPrinter, Exception);

// The application's printer; nullptr when no printer is configured.
QPrinter* ApplicationPrinter();
// Replaces the application's printer (not owned; nullptr: no printer). The
// default printer is made on first use.
void SetApplicationPrinter(QPrinter* Printer);

// The device capabilities the printers read, in printer pixels.
struct TPrinterMetrics {
  int32_t PixelsPerInchX = 0, PixelsPerInchY = 0;  // the resolution
  int32_t PageWidth = 0, PageHeight = 0;            // the whole sheet
  int32_t OffsetX = 0, OffsetY = 0;                 // the unprintable left and top strips
  int32_t PrintableWidth = 0, PrintableHeight = 0;  // the printable area
};
TPrinterMetrics ReadMetrics(QPrinter& Printer);

// One job: Begin opens the painter on the printer under the job title, the
// painter draws in printer pixels from the printable area's top-left corner.
// A job that is neither ended nor aborted is aborted by the destructor.
class TPrintJob {
 public:
  explicit TPrintJob(QPrinter& Printer) : printer_(Printer) {}
  ~TPrintJob();
  TPrintJob(const TPrintJob&) = delete;
  TPrintJob& operator=(const TPrintJob&) = delete;

  // Raises EPrinter when the printer cannot start the job.
  void Begin(const std::u16string& Title);
  bool Active() const { return painter_ && painter_->isActive(); }
  QPainter& Painter() { return *painter_; }
  void NewPage();
  void End();
  // Drops the job: the pages drawn so far are not printed (a file the job
  // was writing is removed).
  void Abort();

 private:
  QPrinter& printer_;
  std::unique_ptr<QPainter> painter_;
};

}  // namespace vtq
