/*
 * Turns a list of text lines into printed pages, with an optional header and footer, on the
 * application's printer. PrintText drives it all: it measures the page, expands tabs and wraps
 * lines, counts the pages, lets OnConfirm stop the job, and only then begins drawing. The pure
 * text helpers come first and take widths through a callback, so they need no printer.
 * Placeholders are expanded in two passes, since the job-wide values are fixed once while the page
 * number changes with each page.
 */
#include "editor/controls/text_printer_qt.h"

#include <QFontMetricsF>
#include <QLocale>
#include <cmath>

#include "editor/controls/messages.h"
#include "editor/controls/print_job_qt.h"

namespace vtq {

namespace text_printing {

// Columns are counted in UTF-16 units of the output built so far, not of the input, so earlier
// tabs shift later stops. A TabSize of 0 becomes 1 to keep the modulo below valid.
std::u16string ExpandTabs(const std::u16string& Line, uint8_t TabSize) {
  const size_t size = TabSize == 0 ? 1 : TabSize;
  std::u16string out;
  out.reserve(Line.size());
  for (char16_t c : Line) {
    if (c != u'\t') {
      out += c;
      continue;
    }
    // Adds between 1 and size spaces: with size 4, two characters get 2 spaces, and a tab already
    // on a stop at 4 gets a full 4.
    out.append(size - out.size() % size, u' ');
  }
  return out;
}

// Greedy wrap that returns at least one piece, even for an empty line. With one unit per character
// and Width 5, "ab cd-ef" gives "ab" and "cd-ef". A piece with no fitting break comes out wider
// than Width instead of being split inside a word.
std::vector<std::u16string> WrapLine(const std::u16string& Line, int32_t Width,
                                     const std::function<int32_t(const std::u16string&)>& TextWidth) {
  std::vector<std::u16string> out;
  std::u16string s = Line;
  while (!s.empty() && TextWidth(s) > Width) {
    // The piece a break gives: up to its hyphen, or up to its space.
    size_t best = std::u16string::npos, first = std::u16string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != u' ' && s[i] != u'-') continue;
      const size_t len = s[i] == u'-' ? i + 1 : i;
      if (first == std::u16string::npos) first = len;
      // Later fitting breaks overwrite earlier ones, so the longest fitting piece wins.
      if (TextWidth(s.substr(0, len)) <= Width) best = len;
    }
    // The length can be 0 only for a leading space, which the skip below then consumes, so each
    // round shortens s and the loop ends.
    size_t len = best != std::u16string::npos ? best : (first != std::u16string::npos ? first : s.size());
    out.push_back(s.substr(0, len));
    if (len < s.size() && s[len] == u' ') ++len;  // the space after the piece goes with it
    s.erase(0, len);
  }
  // The rest, or a line that was empty from the start; a cut that used up
  // the rest adds nothing.
  if (!s.empty() || Line.empty()) out.push_back(s);
  return out;
}

int32_t SpacedLineHeight(int32_t LineHeight, TLineSpacing Spacing) {
  // Integer arithmetic rounds down: a height of 15 becomes 22.
  if (Spacing == lsSingleAndAHalf) return LineHeight * 3 / 2;
  if (Spacing == lsDoubleSpace) return LineHeight * 2;
  return LineHeight;
}

namespace {

// Matches either case; Upper must be an ASCII capital.
bool Is(char16_t C, char16_t Upper) { return C == Upper || C == Upper + (u'a' - u'A'); }

std::u16string Decimal(int64_t N) {
  std::u16string s;
  for (char c : std::to_string(N)) s += static_cast<char16_t>(c);
  return s;
}

std::u16string ShortDate(const QDateTime& T) {
  return QLocale().toString(T.date(), QLocale::ShortFormat).toStdU16String();
}
std::u16string ShortTime(const QDateTime& T) {
  return QLocale().toString(T.time(), QLocale::ShortFormat).toStdU16String();
}

}  // namespace

// Placeholder letters match in either case.
std::u16string ExpandJobPlaceholders(const std::u16string& S, const QDateTime& Now, int32_t Pages,
                                     const QDateTime& DocumentDate, const std::u16string& Name) {
  std::u16string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] != u'%' || i + 1 >= S.size()) {
      out += S[i];
      continue;
    }
    const char16_t c = S[i + 1];
    // Zero past the end matches none of the letters, so a trailing "%F" stays as text.
    const char16_t d = i + 2 < S.size() ? S[i + 2] : 0;
    if (c == u'%') {
      out += u'%';
      ++i;
    } else if (Is(c, u'D')) {
      out += ShortDate(Now);
      ++i;
    } else if (Is(c, u'T')) {
      out += ShortTime(Now);
      ++i;
    } else if (Is(c, u'N')) {
      out += Decimal(Pages);
      ++i;
    } else if (Is(c, u'F') && Is(d, u'D')) {
      out += ShortDate(DocumentDate);
      i += 2;
    } else if (Is(c, u'F') && Is(d, u'T')) {
      out += ShortTime(DocumentDate);
      i += 2;
    } else if (Is(c, u'F') && Is(d, u'N')) {
      out += Name;
      i += 2;
    } else {
      // Copies just the percent sign; the next round copies the letter. This is how "%P" survives
      // for ExpandPagePlaceholder.
      out += S[i];
    }
  }
  return out;
}

std::u16string ExpandPagePlaceholder(const std::u16string& S, int32_t Page) {
  std::u16string out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'%' && i + 1 < S.size() && Is(S[i + 1], u'P')) {
      out += Decimal(Page);
      ++i;
    } else {
      out += S[i];
    }
  }
  return out;
}

}  // namespace text_printing

using namespace text_printing;

TTextPrinter::TTextPrinter() : DocumentDate(QDateTime::currentDateTime()) {}

namespace {

// Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int32_t RoundEven(double V) { return static_cast<int32_t>(std::nearbyint(V)); }

// Gives the anchor that DrawAligned expects: with Left 100 and Width 400, centre is 300 and right
// is 500.
int32_t AlignedX(TTextAlignment A, int32_t Left, int32_t Width) {
  if (A == txaCenter) return Left + Width / 2;
  if (A == txaRightJustify) return Left + Width;
  return Left;
}

// Draws S with its top at Y and X as its left end, centre or right end.
void DrawAligned(QPainter& P, const QFontMetricsF& M, TTextAlignment A, int32_t X, int32_t Y,
                 const std::u16string& S) {
  const QString text = QString::fromStdU16String(S);
  double x = X;
  if (A == txaCenter) x -= M.horizontalAdvance(text) / 2;
  if (A == txaRightJustify) x -= M.horizontalAdvance(text);
  // drawText takes the baseline, so the ascent is added to put the top at Y.
  P.drawText(QPointF(x, Y + M.ascent()), text);
}

}  // namespace

// Kept whole: the steps of one job share their measures.
void TTextPrinter::PrintText(const std::vector<std::u16string>& Lines, const std::u16string& Name) {
  QPrinter* printer = ApplicationPrinter();
  if (!printer) throw EPrinter(msg::kNoPrinterFound);
  if (Lines.empty()) throw EPrinter(msg::kCannotPrintEmptyText);
  // Cleared so that an abort from an earlier call cannot cancel this one.
  Aborted = false;

  // The measures are taken before the job starts: a refusal starts none.
  const TPrinterMetrics m = ReadMetrics(*printer);
  // Margins are in inches and are scaled by each axis's own resolution.
  const int32_t left = RoundEven(MarginLeft * m.PixelsPerInchX);
  const int32_t top = RoundEven(MarginTop * m.PixelsPerInchY);
  const int32_t textWidth = m.PrintableWidth - left - RoundEven(MarginRight * m.PixelsPerInchX);
  const QFontMetricsF metrics(Font, printer);
  const QFontMetrics cell(Font, printer);
  // The floor of 1 keeps the division for perPage valid.
  const int32_t lineHeight = std::max(SpacedLineHeight(cell.height() + std::max(cell.leading(), 0), LineSpacing), 1);
  int32_t perPage = (m.PrintableHeight - top - RoundEven(MarginBottom * m.PixelsPerInchY)) / lineHeight;

  auto width = [&](const std::u16string& S) {
    // Rounded up, so a line that overruns by a fraction of a pixel counts as too wide.
    return static_cast<int32_t>(std::ceil(metrics.horizontalAdvance(QString::fromStdU16String(S))));
  };
  std::vector<std::u16string> printed;
  for (const std::u16string& line : Lines) {
    const std::u16string expanded = ExpandTabs(line, TabSize);
    if (!WordWrap) {
      printed.push_back(expanded);
      continue;
    }
    for (std::u16string& piece : WrapLine(expanded, textWidth, width)) printed.push_back(std::move(piece));
  }
  // Header and footer each cost two rows, their own and a blank one: 56 rows leave 52 for the body
  // when both are set.
  if (!Header.empty()) perPage -= 2;
  if (!Footer.empty()) perPage -= 2;
  if (perPage <= 0) throw EPrinter(msg::kPageTooSmall);
  const int32_t count = static_cast<int32_t>(printed.size());
  // Rounds up: 105 lines at 52 per page make 3 pages.
  const int32_t pages = count / perPage + (count % perPage != 0 ? 1 : 0);

  if (OnConfirm) {
    // The page count is final here and no job has begun, so cancelling leaves nothing to undo.
    OnConfirm(*this, Aborted, pages);
    if (Aborted) throw EAbort(u"");
  }
  // Read once, so header and footer show the same moment on each page.
  const QDateTime now = QDateTime::currentDateTime();
  const std::u16string header = ExpandJobPlaceholders(Header, now, pages, DocumentDate, Name);
  const std::u16string footer = ExpandJobPlaceholders(Footer, now, pages, DocumentDate, Name);

  TPrintJob job(*printer);
  job.Begin(ApplicationTitle + u" - " + Name);
  try {
    QPainter& p = job.Painter();
    p.setFont(Font);
    p.setPen(Qt::black);
    const QFontMetricsF drawn(Font, p.device());
    int32_t next = 0;
    for (int32_t page = 1; next < count; ++page) {
      // The first page needs no NewPage call; asking for later ones only while lines remain avoids
      // a blank last page.
      if (page > 1) job.NewPage();
      int32_t y = top;
      if (!header.empty()) {
        DrawAligned(p, drawn, HeaderAlign, AlignedX(HeaderAlign, left, textWidth), y,
                    ExpandPagePlaceholder(header, page));
        y += 2 * lineHeight;
      }
      // Must precede the body loop, which advances y. From the body's top, perPage + 1 rows down
      // leaves one blank row after a full body.
      if (!footer.empty())
        DrawAligned(p, drawn, FooterAlign, AlignedX(FooterAlign, left, textWidth), y + (perPage + 1) * lineHeight,
                    ExpandPagePlaceholder(footer, page));
      // Full justification is printed as left-justified.
      const TTextAlignment body = Alignment == txaFull ? txaLeftJustify : Alignment;
      for (int32_t i = 0; i < perPage && next < count; ++i, ++next, y += lineHeight)
        DrawAligned(p, drawn, body, AlignedX(body, left, textWidth), y, printed[static_cast<size_t>(next)]);
    }
    // Inside the try, so an exception while finishing also aborts the job before reaching the
    // caller.
    job.End();
  } catch (...) {
    job.Abort();
    throw;
  }
}

}  // namespace vtq
