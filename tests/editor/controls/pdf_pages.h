#pragma once
// Reading back what a printer wrote to a PDF file with poppler's tools: the
// page count, each page's text laid out, and each word's box in printer
// pixels. Tests that need them skip when the tools are missing.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <string>
#include <vector>

#include "support/external_program.h"

namespace vtq::test {

inline bool HasPoppler() { return HasProgram("pdfinfo") && HasProgram("pdftotext"); }

// A printer writing a PDF file at 600 dots per inch on a given paper, with
// the given unprintable strips (millimetres).
inline void SetUpPdfPrinter(QPrinter& Printer, const std::string& Path, QPageSize::PageSizeId Paper = QPageSize::A4,
                            QMarginsF Strips = QMarginsF(0, 0, 0, 0)) {
  Printer.setOutputFormat(QPrinter::PdfFormat);
  Printer.setOutputFileName(QString::fromStdString(Path));
  Printer.setResolution(600);
  Printer.setFullPage(false);
  Printer.setPageLayout(QPageLayout(QPageSize(Paper), QPageLayout::Portrait, Strips, QPageLayout::Millimeter));
}

inline int PdfPageCount(const std::string& Path) {
  int status = 0;
  const std::string out = RunCapture("pdfinfo '" + Path + "' 2>/dev/null", status);
  const auto at = out.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(out.substr(at + 6));
}

// The text of every page (pdftotext -layout), trimmed lines joined by "\n".
inline std::vector<std::string> PdfPageTexts(const std::string& Path) {
  int status = 0;
  const std::string out = RunCapture("pdftotext -layout '" + Path + "' - 2>/dev/null", status);
  std::vector<std::string> pages;
  std::string page;
  for (char c : out) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  for (std::string& p : pages) {
    QStringList lines;
    for (const QString& l : QString::fromStdString(p).split('\n')) {
      const QString t = l.trimmed();
      if (!t.isEmpty()) lines << t.simplified();
    }
    p = lines.join('\n').toStdString();
  }
  return pages;
}

struct TPdfWord {
  int Page = 0;  // from 1
  double Left = 0, Top = 0, Right = 0, Bottom = 0;  // pixels at 600 dpi from the paper's corner
  std::string Text;
};

inline std::vector<TPdfWord> PdfWords(const std::string& Path) {
  int status = 0;
  const QString out = QString::fromStdString(RunCapture("pdftotext -bbox '" + Path + "' - 2>/dev/null", status));
  std::vector<TPdfWord> words;
  static const QRegularExpression tag(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  int page = 0;
  constexpr double kScale = 600.0 / 72.0;
  for (auto it = tag.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0).startsWith("<page")) {
      ++page;
      continue;
    }
    words.push_back({page, m.captured(1).toDouble() * kScale, m.captured(2).toDouble() * kScale,
                     m.captured(3).toDouble() * kScale, m.captured(4).toDouble() * kScale,
                     m.captured(5).toStdString()});
  }
  return words;
}

}  // namespace vtq::test
