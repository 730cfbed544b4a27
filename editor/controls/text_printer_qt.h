#pragma once
// The plain-text printer: prints a list of lines on the application's printer
// in one font, with margins, tab expansion, optional word wrap, a line
// spacing, an alignment and a header and footer with placeholders. It knows
// nothing of the editors: it measures on the printer and draws each line
// with one text call.
#include <QDateTime>
#include <QFont>
#include <QPrinter>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vtq {

enum TTextAlignment : uint8_t { txaLeftJustify, txaCenter, txaRightJustify, txaFull };
enum TLineSpacing : uint8_t { lsSingleSpace, lsSingleAndAHalf, lsDoubleSpace };

class TTextPrinter {
 public:
  TTextPrinter();

  TTextAlignment Alignment = txaLeftJustify;  // txaFull prints left-aligned
  QFont Font;
  std::u16string Header, Footer;
  TTextAlignment HeaderAlign = txaCenter;
  TTextAlignment FooterAlign = txaCenter;
  TLineSpacing LineSpacing = lsSingleSpace;
  // Inches from the printable area's edges.
  float MarginLeft = 1.0f, MarginTop = 1.0f, MarginRight = 1.0f, MarginBottom = 1.0f;
  uint8_t TabSize = 8;  // 0 counts as 1
  bool WordWrap = true;
  // Called once with the page count before anything is printed; setting
  // Abort ends the job silently (EAbort).
  std::function<void(TTextPrinter& Sender, bool& Abort, int32_t Pages)> OnConfirm;
  bool Aborted = false;
  QDateTime DocumentDate;  // when the printer was made: %FD and %FT
  // The job title is this followed by " - " and the document name.
  std::u16string ApplicationTitle;

  // Prints the lines as one job on the application's printer. Raises
  // EPrinter without a printer, without lines, or when no body line fits on
  // a page; an exception after the job began aborts it.
  void PrintText(const std::vector<std::u16string>& Lines, const std::u16string& Name);
  void SetFont(const QFont& AFont) { Font = AFont; }
};

// The pieces of the printer, for its tests.
namespace text_printing {
// Tabs become spaces up to the next stop of TabSize (0 counts as 1).
std::u16string ExpandTabs(const std::u16string& Line, uint8_t TabSize);
// The printed lines of one line at text width Width: cut after a hyphen or
// before a space (the space dropped) so that each piece is as long as fits;
// a word wider than Width is printed whole.
std::vector<std::u16string> WrapLine(const std::u16string& Line, int32_t Width,
                                     const std::function<int32_t(const std::u16string&)>& TextWidth);
// The distance of two lines of a font line height in a spacing.
int32_t SpacedLineHeight(int32_t LineHeight, TLineSpacing Spacing);
// The job's placeholders: %% %D %T %N %FD %FT %FN (letters in either case).
std::u16string ExpandJobPlaceholders(const std::u16string& S, const QDateTime& Now, int32_t Pages,
                                     const QDateTime& DocumentDate, const std::u16string& Name);
// %P, the page number.
std::u16string ExpandPagePlaceholder(const std::u16string& S, int32_t Page);
}  // namespace text_printing

}  // namespace vtq
