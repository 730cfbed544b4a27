/*
 * Shows the record of a regex debugger run as a read-only trace that can be scrolled, folded and
 * walked with the caret. Debug compiles the regex, runs it over the subject and passes the
 * finished record to the editor object through SetDebugger. The editor holds a plain pointer to
 * that record, so it has to be detached before the record is destroyed. Lines are numbered through
 * the whole trace, folded ones included, and MoveLines of the debugger steps over what a fold
 * hides. Caret movements go through PlaceCaret and SetCaret to CaretMoved, which finds the token
 * at the caret and selects it through the host. Font size, gutter width and page size build on
 * each other and are computed in that order.
 */
#include "panels/regex_debug_view.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <algorithm>

#include "buffer/edit_data.h"
#include "editor/text/char_cells.h"
#include "panels/debug_regex_compiler.h"
#include "panels/messages.h"
#include "panels/test_colors.h"
#include "panels/test_host.h"
#include "regex/regex_feature_names.h"
#include "regex/regex_options.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

// Scroll positions stay within what a scroll bar holds.
constexpr int32_t kScrollLimit = 32767;
// Pixels between the gutter's numbers and the text (the fold markers' strip).
constexpr int32_t kFoldStrip = 14;
// Room left of the numbers, so that the first digit does not touch the frame.
constexpr int32_t kGutterPad = 4;

// Counts decimal digits by repeated division: 345 goes to 34 and then 3, which gives 3. Zero and
// anything below 10 give 1.
int32_t Digits(int32_t N) {
  int32_t d = 1;
  while (N >= 10) {
    N /= 10;
    ++d;
  }
  return d;
}

// A caption right-aligned in Width cells, or spaces when it needs more: the
// gutter is monospaced, where an East Asian wide character takes two cells.
std::u16string RightAligned(const std::u16string& S, int32_t Width) {
  // Must come before the conversions to size_t below, where a negative width would turn into a
  // huge length.
  if (Width <= 0) return {};
  int32_t cells = 0;
  for (const char16_t c : S) cells += IsWideChar(c) ? 2 : 1;
  // Blanks of the full width keep whatever is appended after the caption in its column.
  if (cells > Width) return std::u16string(size_t(Width), u' ');
  return std::u16string(size_t(Width - cells), u' ') + S;
}

std::u16string Number(int32_t N) {
  // Decimal digits and the minus sign are ASCII, so widening each char gives the right UTF-16
  // unit.
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

// The letter a control character is shown with (0: none).
char16_t ControlLetter(char16_t C) {
  switch (C) {
    case 0x07: return u'a';
    case 0x08: return u'b';
    case 0x09: return u't';
    case 0x0A: return u'n';
    case 0x0B: return u'v';
    case 0x0C: return u'f';
    case 0x0D: return u'r';
    case 0x1B: return u'e';
    default: return 0;
  }
}

}  // namespace

// ---- caret and selection ----

bool TRegexDebugCaretPos::Equals(const TCaretPos& Other) const {
  // Line and column alone decide equality; attempt, kind and token fields are left out. A position
  // of another class fails the cast and counts as different.
  const auto* o = dynamic_cast<const TRegexDebugCaretPos*>(&Other);
  return o && o->Line == Line && o->Column == Column;
}

// Both ends count as inside: a range from column 3 to column 7 of a line contains 7 but not 8. The
// ends are put in order first, so a range selected backward works too, and an empty range contains
// nothing.
bool TRegexDebugSelectionRange::Contains(const TCaretPos& Pos) const {
  const auto* p = dynamic_cast<const TRegexDebugCaretPos*>(&Pos);
  if (!p || Empty()) return false;
  const TRegexDebugCaretPos& a = IsForward() ? From : To;
  const TRegexDebugCaretPos& b = IsForward() ? To : From;
  return !p->Before(a) && !b.Before(*p);
}

// From and To are compared in their roles, so the same stretch selected in the opposite direction
// is not equal.
bool TRegexDebugSelectionRange::Equals(const TSelectionRange& Other) const {
  const auto* o = dynamic_cast<const TRegexDebugSelectionRange*>(&Other);
  return o && o->Rectangular == Rectangular && o->From.Equals(From) && o->To.Equals(To);
}

bool TRegexDebugSelectionRange::ContainsRange(const TSelectionRange& Other) const {
  return Contains(*Other.GetFrom()) || Contains(*Other.GetTo());
}

// ---- the editor object: layout ----

TRegexDebugEditor::TRegexDebugEditor(TRegexDebugView* AView) : view_(AView) {
  // A default scheme, so that painting has colours before the settings supply any. Storing it
  // touches only SchemeColors, which matters because the view passed in is still being
  // constructed.
  TSyntaxColorsVantorique scheme;
  SetColorScheme(scheme);
}

void TRegexDebugEditor::SetColorScheme(const TSyntaxColors& Scheme) {
  SchemeColors.clear();
  for (int32_t i = 0; i < Scheme.GetCount(); ++i) {
    // A missing colour still takes its place as a default pair, which keeps the indexes in step
    // with the scheme.
    const TSyntaxColor* c = Scheme.GetColors(i);
    SchemeColors.emplace_back(c ? c->FGColor : clDefault, c ? c->BGColor : clDefault);
  }
}

// Default colours are replaced here, at paint time, and not when the scheme is stored, so a change
// of the view's own font or background colour takes effect without loading the scheme again. An
// index outside the scheme gets the view's colours.
std::pair<TColor, TColor> TRegexDebugEditor::Entry(int32_t Index) const {
  std::pair<TColor, TColor> c{clDefault, clDefault};
  if (Index >= 0 && Index < int32_t(SchemeColors.size())) c = SchemeColors[size_t(Index)];
  if (c.first == clDefault) c.first = view_->FontColor;
  if (c.second == clDefault) c.second = view_->ViewColor;
  return c;
}

// Both sizes are at least 1 because the page size and the mouse position are computed by dividing
// by them.
void TRegexDebugEditor::MeasureFont() {
  const QFontMetrics m(view_->ViewFont());
  CharWidth = std::max(m.horizontalAdvance(QLatin1Char('m')), 1);
  LineHeight = std::max(m.height(), 1);
}

int32_t TRegexDebugEditor::GutterChars() const {
  if (!Debugger) return 0;
  // The extra character is the space between the two numbers: 2 attempt digits and 3 step digits
  // take 6 characters. A single attempt needs no number of its own.
  return Debugger->Attempts.size() > 1 ? AttemptDigits + StepDigits + 1 : StepDigits;
}

// Sizes the number columns for the largest numbers of the run, so the text starts at the same x on
// each line. MeasureFont must have run before, as the width is counted in CharWidth.
void TRegexDebugEditor::UpdateGutter() {
  AttemptDigits = StepDigits = 0;
  if (Debugger && !Debugger->Attempts.empty()) {
    int32_t most = 0;
    for (const TDebuggerAttempt& A : Debugger->Attempts) most = std::max(most, A.StepCount());
    StepDigits = Digits(std::max(most, 9));
    if (Debugger->Attempts.size() > 1) AttemptDigits = Digits(std::max(int32_t(Debugger->Attempts.size()), 9));
  }
  // With 12 attempts of at most 120 steps and 8-pixel characters this is 4 + 6 * 8 + 14 = 66.
  TextLeft = kGutterPad + GutterChars() * CharWidth + kFoldStrip;
  GutterHeader.clear();
  if (Debugger && Debugger->Attempts.size() > 1)
    GutterHeader = RightAligned(kMsgDebugAttemptHeader, AttemptDigits) + u" ";
  if (Debugger) GutterHeader += RightAligned(kMsgDebugStepHeader, StepDigits);
  // Comes last because the page width is what remains to the right of TextLeft.
  UpdatePageSize();
}

void TRegexDebugEditor::UpdatePageSize() {
  const TRect c = view_->GetClientRect();
  // One row is taken off for the header, and a partly visible row does not count: 330 pixels at 16
  // per line give 20 - 1 = 19. The minimum of 1 keeps paging moving in a tiny panel.
  PageLines = std::max((c.Bottom - c.Top) / LineHeight - 1, 1);
  PageColumns = std::max((c.Right - c.Left - TextLeft) / CharWidth, 1);
  // The text area, right of the gutter and below the header row: a drag
  // beyond it scrolls, and the caret is drawn only inside it.
  view_->SetTextBounds({TextLeft, LineHeight, std::max(c.Right, TextLeft), std::max(c.Bottom, LineHeight)});
  // The ruler: a middle dot per column, the column number at every tenth.
  const int32_t columns = std::max(PageColumns, Debugger ? Debugger->MaxWidth : 0) + 10;
  // Ten columns more than the page or the widest line needs, so the ruler still fills the partial
  // column at the right edge when scrolled fully right.
  Ruler.assign(size_t(columns), u'\u00B7');
  for (int32_t col = 10; col < columns; col += 10) {
    const std::u16string n = Number(col);
    // A number begins in the cell of its own column, so 20 covers cells 20 and 21. The size check
    // cuts off a number that would run past the end.
    for (size_t i = 0; i < n.size() && size_t(col) + i < Ruler.size(); ++i) Ruler[size_t(col) + i] = n[i];
  }
  ScrollBarsChanged();
}

// The order matters: the gutter needs the new character width, and the caret rectangle needs the
// new gutter.
void TRegexDebugEditor::FontChanged() {
  MeasureFont();
  UpdateGutter();
  RepaintView(avMain);
  UpdateCaret(avMain, true);
}

int32_t TRegexDebugEditor::MaxColumns() const {
  // The caret may stand behind the text, as far as the widest line or the page reaches, whichever
  // is greater.
  return std::max(Debugger ? Debugger->MaxWidth : 0, PageColumns);
}

// Gives 0 without a run or for an empty one, so that clamping to 0..LastLine() has a valid range.
int32_t TRegexDebugEditor::LastLine() const { return Debugger ? std::max(Debugger->LineCount - 1, 0) : 0; }

// Takes both pointers without owning them; null for both detaches the editor. Scroll position and
// caret start over, since old line numbers mean nothing in another run.
void TRegexDebugEditor::SetDebugger(TPatternDebugger* ADebugger, TKVEditorData* ASubject) {
  Debugger = ADebugger;
  SubjectData = ASubject;
  TopLine = TopAttempt = LeftColumn = 0;
  // Assigned directly and not through SetCaret, so showing or dropping a run does not move the
  // selections in the regex box and the test subject.
  Caret = TRegexDebugCaretPos{};
  Caret.LineKind = Debugger ? Debugger->LineKind(0, 0) : dlkClosing;
  AtTokenEnd = false;
  Selection.From = Selection.To = Caret;
  MeasureFont();
  UpdateGutter();
  RepaintView(avMain);
  UpdateCaret(avMain, true);
}

void TRegexDebugEditor::ScrollBarsChanged() {
  if (View) View->PostUpdate();
}

// Without a run the info stays at its defaults with a scale of 1.
void TRegexDebugEditor::GetScrollInfo(bool Vertical, TScrollInfo& Info, int32_t& Scale, TAlternateView) {
  Info = TScrollInfo{};
  Scale = 1;
  if (!Debugger) return;
  int32_t range, page, pos;
  if (Vertical) {
    range = std::max(Debugger->VisibleLines - 1, 0);
    page = PageLines;
    // The position leaves out folded lines, to match the range, which is taken from VisibleLines.
    // ScrollToLine makes the way back.
    pos = Debugger->HiddenLinesBefore(0, TopLine);
  } else {
    range = std::max(Debugger->MaxWidth - 1, 0);
    page = PageColumns;
    pos = LeftColumn;
  }
  // Ranges beyond a scroll bar's reach are divided down.
  if (range > kScrollLimit) Scale = range / (kScrollLimit + 1) + 1;
  // For a range of 100000 the scale is 100000 / 32768 + 1 = 4 and the maximum 25000. Page and
  // position are divided by the same scale, and the page stays at least 1.
  Info.Max = range / Scale;
  Info.Page = std::max(page / Scale, 1);
  Info.Pos = pos / Scale;
}

// ---- scrolling ----

void TRegexDebugEditor::SetTopLine(int32_t Line, bool Up) {
  if (!Debugger) return;
  Line = std::clamp(Line, 0, LastLine());
  int32_t ai = Debugger->AttemptAtLine(Line);
  // On the closing lines the index equals the number of attempts, so it must be checked before it
  // is used.
  if (ai < int32_t(Debugger->Attempts.size())) {
    const TDebuggerAttempt& A = Debugger->Attempts[size_t(ai)];
    if (A.Folded && Line > A.FirstLine && Line < A.ResultLine) Line = Up ? A.FirstLine : A.ResultLine;
  }
  // Not below the top of the last page.
  int32_t kind = 0, lastAi = 0;
  // Counted back from the end in visible lines: with 100 unfolded lines and a page of 20, the last
  // top line is 99 - 19 = 80.
  const int32_t lastTop = Debugger->MoveLines(LastLine(), -(PageLines - 1), lastAi, kind);
  if (Line > lastTop && Debugger->HiddenLinesBefore(lastTop, Line) > 0) {
    Line = lastTop;
    ai = lastAi;
  }
  // An unchanged top line ends here without a repaint. A caller that needs the refresh anyway has
  // to change TopLine first, as ToggleFold does.
  if (Line == TopLine) return;
  TopLine = Line;
  TopAttempt = Debugger->AttemptAtLine(Line);
  ScrollBarsChanged();
  RepaintView(avMain);
  UpdateCaret(avMain, true);
  if (View) View->Scrolled();
}

void TRegexDebugEditor::SetLeftColumn(int32_t Column) {
  // With a widest line of 120 and a page of 66 columns the furthest position is 54. A trace that
  // fits the page stays at 0.
  const int32_t most = std::max((Debugger ? Debugger->MaxWidth : 0) - PageColumns, 0);
  Column = std::clamp(Column, 0, most);
  if (Column == LeftColumn) return;
  LeftColumn = Column;
  ScrollBarsChanged();
  RepaintView(avMain);
  UpdateCaret(avMain, true);
}

void TRegexDebugEditor::ScrollToLine(int32_t Line, TAlternateView) {
  // A scroll bar's position counts visible lines.
  if (!Debugger) return;
  int32_t ai = 0, kind = 0;
  const int32_t target = Debugger->MoveLines(0, Line, ai, kind);
  SetTopLine(target, target < TopLine);
}

// Directions is a set of bits: 1 left, 2 right, 4 up, 8 down; up wins over down. The result tells
// whether anything moved, so it is false when the trace already stands at the requested end.
bool TRegexDebugEditor::Scroll(uint8_t Directions, TAlternateView, bool ByPage, bool ToEnd, int32_t Count) {
  if (!Debugger) return false;
  const int32_t before = TopLine, left = LeftColumn;
  int32_t ai = 0, kind = 0;
  const bool up = Directions & 4, down = Directions & 8;
  if (up || down) {
    // To reach an end, LineCount steps are enough from any line.
    const int32_t n = ToEnd ? Debugger->LineCount : (ByPage ? PageLines : 1) * Count;
    SetTopLine(Debugger->MoveLines(TopLine, up ? -n : n, ai, kind), up);
  }
  if (Directions & 1) SetLeftColumn(ToEnd ? 0 : LeftColumn - (ByPage ? PageColumns : 1) * Count);
  // MaxColumns may lie beyond the last valid position; SetLeftColumn limits it.
  if (Directions & 2) SetLeftColumn(ToEnd ? MaxColumns() : LeftColumn + (ByPage ? PageColumns : 1) * Count);
  return TopLine != before || LeftColumn != left;
}

// Steps through the visible lines from TopLine, which is row 1 because row 0 holds the header. A
// line that is folded away or off the page gives -1. The cost depends on the page height, not on
// the length of the trace.
int32_t TRegexDebugEditor::RowOfLine(int32_t Line) const {
  if (!Debugger) return -1;
  int32_t line = TopLine, ai = 0, kind = 0;
  for (int32_t row = 1; row <= PageLines; ++row) {
    if (line == Line) return row;
    const int32_t next = Debugger->MoveLines(line, 1, ai, kind);
    // MoveLines returns the same line once the end of the trace is reached.
    if (next == line) break;
    line = next;
  }
  return -1;
}

bool TRegexDebugEditor::IsCaretVisible(TAlternateView) {
  return RowOfLine(Caret.Line) > 0 && Caret.Column >= LeftColumn && Caret.Column < LeftColumn + PageColumns;
}

bool TRegexDebugEditor::ScrollCaretIntoView(TAlternateView) {
  if (!Debugger) return false;
  const int32_t top = TopLine, left = LeftColumn;
  // The view scrolls no further than needed: a caret above the page becomes its top line, and one
  // below becomes its bottom line, PageLines - 1 visible lines under the new top.
  if (RowOfLine(Caret.Line) < 0) {
    int32_t ai = 0, kind = 0;
    if (Caret.Line < TopLine)
      SetTopLine(Caret.Line, true);
    else
      SetTopLine(Debugger->MoveLines(Caret.Line, -(PageLines - 1), ai, kind), false);
  }
  // At the right edge the caret gets the last column: for column 70 and a page of 66 the left
  // column becomes 5, which shows 5 to 70.
  if (Caret.Column < LeftColumn) SetLeftColumn(Caret.Column);
  else if (Caret.Column >= LeftColumn + PageColumns) SetLeftColumn(Caret.Column - PageColumns + 1);
  return top != TopLine || left != LeftColumn;
}

// The counterpart of ScrollCaretIntoView: here the view stays and the caret moves, to the top line
// if its own line is off the page and to the nearest visible column.
void TRegexDebugEditor::MoveCaretIntoView() {
  if (!Debugger || IsCaretVisible(avMain)) return;
  int32_t ai = 0, kind = 0;
  const int32_t line = RowOfLine(Caret.Line) < 0 ? Debugger->MoveLines(TopLine, 0, ai, kind) : Caret.Line;
  ai = Debugger->AttemptAtLine(line);
  PlaceCaret(line, ai, Debugger->LineKind(line, ai), std::clamp(Caret.Column, LeftColumn, LeftColumn + PageColumns - 1));
}

// ---- caret movement ----

const TDebuggerStep* TRegexDebugEditor::StepOf(const TRegexDebugCaretPos& P) const {
  // Kinds from 0 up are step indexes, and the negative ones stand for headers, results and closing
  // lines, which have no step. On closing lines AttemptIndex equals the number of attempts, hence
  // the bound check.
  if (!Debugger || P.LineKind < 0 || P.AttemptIndex >= int32_t(Debugger->Attempts.size())) return nullptr;
  const TDebuggerAttempt& A = Debugger->Attempts[size_t(P.AttemptIndex)];
  return P.LineKind < A.StepCount() ? &A.Steps[size_t(P.LineKind)] : nullptr;
}

int32_t TRegexDebugEditor::StepTextEnd(const TDebuggerStep& Step) {
  // A step without a stack has no matched text, so its text ends at column 0.
  return Step.Stack ? Step.Stack->Entry->ColumnEnd : 0;
}

// The common last step of keyboard movement. Line, attempt and kind must belong together, because
// StepOf relies on the attempt and kind to find the step.
void TRegexDebugEditor::PlaceCaret(int32_t Line, int32_t AttemptIndex, int32_t Kind, int32_t Column) {
  TRegexDebugCaretPos p = Caret;
  p.Line = Line;
  p.AttemptIndex = AttemptIndex;
  p.LineKind = Kind;
  p.Column = std::clamp(Column, 0, MaxColumns());
  // A caret at the end of the text sticks to it: going from a step that ends at column 12 to one
  // that ends at 7 puts it at 7. The flag is saved here because SetCaret computes it anew. Callers
  // that want an exact column clear it beforehand.
  const bool keepEnd = AtTokenEnd;
  if (keepEnd)
    if (const TDebuggerStep* s = StepOf(p)) p.Column = StepTextEnd(*s);
  SetCaret(&p);
  // SetCaret does not set the flag for a step without text, whose end is 0; setting it again lets
  // the caret pass such a line and still stick to the end on the next one.
  if (keepEnd && StepOf(Caret)) AtTokenEnd = true;
  ScrollCaretIntoView(avMain);
}

void TRegexDebugEditor::CaretVertical(int32_t Count) {
  if (!Debugger) return;
  int32_t ai = 0, kind = 0;
  const int32_t line = Debugger->MoveLines(Caret.Line, Count, ai, kind);
  PlaceCaret(line, ai, kind, Caret.Column);
}

// WholeUnit moves by attempts, WholePage by a page of visible lines, and otherwise the caret goes
// down one line.
void TRegexDebugEditor::CaretDown(bool WholePage, bool WholeUnit, bool, bool, bool) {
  if (!Debugger) return;
  if (!WholeUnit) {
    CaretVertical(WholePage ? PageLines : 1);
    return;
  }
  // The next attempt's header; past the last one the closing lines.
  const int32_t n = int32_t(Debugger->Attempts.size());
  // With three attempts, index 1 leads to the header of index 2, and index 2 to the first closing
  // line, or to its own result line when there are no closing lines. Index 3 means the closing
  // lines, where the caret goes on line by line. With no attempts at all the index 0 also takes
  // that case, so back() is not called on an empty list.
  int32_t line;
  if (Caret.AttemptIndex + 1 < n)
    line = Debugger->Attempts[size_t(Caret.AttemptIndex + 1)].FirstLine;
  else if (Caret.AttemptIndex + 1 == n && Debugger->ClosingLineCount() > 0)
    line = Debugger->TraceLineCount;
  else if (Caret.AttemptIndex >= n)
    line = std::min(Caret.Line + 1, LastLine());
  else
    line = Debugger->Attempts.back().ResultLine;
  const int32_t ai = Debugger->AttemptAtLine(line);
  PlaceCaret(line, ai, Debugger->LineKind(line, ai), Caret.Column);
}

void TRegexDebugEditor::CaretUp(bool WholePage, bool WholeUnit, bool, bool, bool) {
  if (!Debugger) return;
  if (!WholeUnit) {
    CaretVertical(WholePage ? -PageLines : -1);
    return;
  }
  const int32_t n = int32_t(Debugger->Attempts.size());
  const int32_t ai = std::min(Caret.AttemptIndex, n) - 1;
  const int32_t line = ai >= 0 ? Debugger->Attempts[size_t(ai)].FirstLine : 0;
  const int32_t a = Debugger->AttemptAtLine(line);
  PlaceCaret(line, a, Debugger->LineKind(line, a), Caret.Column);
}

void TRegexDebugEditor::CaretHome(bool WholeText, bool WholePage, bool, bool) {
  if (!Debugger) return;
  // Without this PlaceCaret would keep the caret at the end of the text instead of column 0.
  AtTokenEnd = false;
  int32_t line = Caret.Line;
  if (WholeText) line = 0;
  else if (WholePage && Caret.AttemptIndex < int32_t(Debugger->Attempts.size()))
    line = Debugger->Attempts[size_t(Caret.AttemptIndex)].FirstLine;
  const int32_t ai = Debugger->AttemptAtLine(line);
  PlaceCaret(line, ai, Debugger->LineKind(line, ai), 0);
}

void TRegexDebugEditor::CaretEnd(bool WholeText, bool WholePage, bool, bool) {
  if (!Debugger) return;
  int32_t line = Caret.Line;
  if (WholeText) line = Debugger->ClosingLineCount() > 0 ? LastLine() : Debugger->Attempts.back().ResultLine;
  else if (WholePage && Caret.AttemptIndex < int32_t(Debugger->Attempts.size()))
    line = Debugger->Attempts[size_t(Caret.AttemptIndex)].ResultLine;
  const int32_t ai = Debugger->AttemptAtLine(line);
  const int32_t kind = Debugger->LineKind(line, ai);
  // StepOf reads just the attempt and the kind, so the other fields may stay those of the old
  // caret.
  TRegexDebugCaretPos probe = Caret;
  probe.AttemptIndex = ai;
  probe.LineKind = kind;
  const TDebuggerStep* step = StepOf(probe);
  // On a step line first to the end of its matched text, then to the widest line's end.
  const bool toText = step && !(line == Caret.Line && AtTokenEnd);
  // Cleared so that PlaceCaret takes the column given; otherwise a second press could not get past
  // the end of the text.
  AtTokenEnd = false;
  PlaceCaret(line, ai, kind, toText ? StepTextEnd(*step) : Debugger->MaxWidth);
  // Needed for a step without text, where SetCaret leaves the flag off; the next press then goes
  // on to the widest line's end.
  if (toText) AtTokenEnd = true;
}

void TRegexDebugEditor::CaretLeft(bool WholeUnit, bool, bool) {
  if (!Debugger) return;
  AtTokenEnd = false;
  int32_t column = Caret.Column - 1;
  const TDebuggerStep* step = StepOf(Caret);
  // With tokens starting at 0 and 4 and the caret at 6, a plain move goes to 4, the start of its
  // token. There the offset is 0, so the next one goes a single column to 3, inside the token
  // before. WholeUnit jumps from start to start.
  if (step && (WholeUnit || Caret.TokenOffset > 0)) {
    StackEntries(*step, entries_);
    column = 0;
    for (const TDebuggerMatch* e : entries_)
      if (e->ColumnStart < Caret.Column) column = std::max(column, e->ColumnStart);
    if (!WholeUnit && Caret.TokenIndex >= 0 && Caret.TokenIndex < int32_t(entries_.size()))
      column = std::min(Caret.Column - 1, entries_[size_t(Caret.TokenIndex)]->ColumnStart);
  }
  PlaceCaret(Caret.Line, Caret.AttemptIndex, Caret.LineKind, std::max(column, 0));
}

void TRegexDebugEditor::CaretRight(bool WholeUnit, bool, bool) {
  if (!Debugger) return;
  AtTokenEnd = false;
  int32_t column = Caret.Column + 1;
  const TDebuggerStep* step = StepOf(Caret);
  // Unlike CaretLeft, a plain move here is one column even inside a token. For tokens 0 to 4 and 4
  // to 9, WholeUnit goes from 1 to 4, then to 9, the end of the text.
  if (step && WholeUnit) {
    StackEntries(*step, entries_);
    column = StepTextEnd(*step);
    for (const TDebuggerMatch* e : entries_)
      if (e->ColumnStart > Caret.Column) column = std::min(column, e->ColumnStart);
    // Guarantees progress at or behind the end of the text, where no further token start exists:
    // from 9 the caret goes to 10.
    column = std::max(column, Caret.Column + 1);
  }
  PlaceCaret(Caret.Line, Caret.AttemptIndex, Caret.LineKind, std::min(column, MaxColumns()));
}

void TRegexDebugEditor::SetCaret(const TCaretPos* Pos) {
  const auto* p = dynamic_cast<const TRegexDebugCaretPos*>(Pos);
  // A null position or one of another class leaves the caret as it is.
  if (!p) return;
  Caret = *p;
  const TDebuggerStep* step = StepOf(Caret);
  // An end of 0 does not count, or the caret in column 0 of a step without text would begin to
  // stick to line ends.
  AtTokenEnd = step && Caret.Column == StepTextEnd(*step) && StepTextEnd(*step) > 0;
  // The selection collapses to the caret with each placement, so no stretch of the trace stays
  // selected.
  Selection.From = Selection.To = Caret;
  CaretMoved();
}

void TRegexDebugEditor::CaretMoved() {
  // The token fields are worked out again from line and column, so a caller of SetCaret may pass
  // stale ones.
  Caret.TokenIndex = -1;
  Caret.TokenOffset = 0;
  if (const TDebuggerStep* step = StepOf(Caret)) {
    StackEntries(*step, entries_);
    const TDebuggerMatch* found = nullptr;
    // Searches from the top of the stack down, so the later entry wins if two cover the caret. The
    // end column is exclusive, which means an entry without width is not found here.
    for (int32_t i = int32_t(entries_.size()) - 1; i >= 0 && !found; --i) {
      const TDebuggerMatch* e = entries_[size_t(i)];
      if (e->ColumnStart <= Caret.Column && Caret.Column < e->ColumnEnd) {
        found = e;
        Caret.TokenIndex = i;
      }
    }
    if (!found) {
      // At or after the end of the matched text: the failed token, else the top.
      if (Caret.Column >= StepTextEnd(*step)) {
        if (step->Failure) found = step->Failure;
        else if (!entries_.empty()) {
          found = entries_.back();
          Caret.TokenIndex = int32_t(entries_.size()) - 1;
        }
      }
    }
    // When no token is found, as on a header or result line, the host keeps its earlier
    // selections.
    if (found) {
      Caret.TokenOffset = Caret.Column - found->ColumnStart;
      if (IVantoTestHost* host = VantoTestHost()) {
        host->SelectRegexBox(found->RegexStart, found->RegexEnd);
        // The two subject positions can come in either order, while the host gets the smaller one
        // first.
        host->SelectTestSubject(std::min(found->SubjectStart, found->SubjectStop),
                                std::max(found->SubjectStart, found->SubjectStop));
      }
    }
  }
  // Copied again because the token fields have changed since SetCaret set the selection.
  Selection.From = Selection.To = Caret;
  RepaintView(avMain);
  TKVViewableEditor::CaretMoved();
}

void TRegexDebugEditor::ToggleFold(int32_t AttemptIndex) {
  if (!Debugger || AttemptIndex < 0 || AttemptIndex >= int32_t(Debugger->Attempts.size())) return;
  TDebuggerAttempt& A = Debugger->Attempts[size_t(AttemptIndex)];
  const bool folding = !A.Folded;
  Debugger->SetFolded(AttemptIndex, folding);
  // A caret on a line about to be hidden moves to the header. The header and result lines stay
  // visible, so a caret there keeps its place.
  if (folding && Caret.AttemptIndex == AttemptIndex && Caret.Line > A.FirstLine && Caret.Line < A.ResultLine) {
    Caret.Line = A.FirstLine;
    Caret.LineKind = dlkFoldedHeader;
    Caret.Column = 0;
  }
  // Folding changes the kind of the header and result lines, so the stored kind is read again even
  // if the caret did not move.
  Caret.LineKind = Debugger->LineKind(Caret.Line, Caret.AttemptIndex);
  const int32_t top = TopLine;
  // No valid line is -1, so SetTopLine does not return early and checks the old top against the
  // new folding. Passing true for up sends a top line that is now hidden to its header.
  TopLine = -1;
  SetTopLine(top, true);
  // Looks up the token again and selects it through the host; passing the caret itself is
  // harmless, as it is merely copied onto itself.
  SetCaret(&Caret);
  ScrollBarsChanged();
  RepaintView(avMain);
}

void TRegexDebugEditor::InsertTypedCharWide(char16_t C) {
  if (C == u'+' || C == u'-') {
    if (!Debugger || Caret.AttemptIndex >= int32_t(Debugger->Attempts.size())) return;
    const bool folded = Debugger->Attempts[size_t(Caret.AttemptIndex)].Folded;
    // Plus acts on a folded attempt and minus on an open one; repeating a key changes nothing.
    // Other characters are ignored.
    if ((C == u'+') == folded) ToggleFold(Caret.AttemptIndex);
  }
}

// ---- the mouse ----

std::unique_ptr<TCaretPos> TRegexDebugEditor::PositionFromPoint(int32_t X, int32_t Y, TAlternateView, bool, bool) {
  // Starts as a copy of the caret, which is also the answer without a run. The token fields may be
  // out of date until SetCaret computes them.
  auto p = std::make_unique<TRegexDebugCaretPos>(Caret);
  if (!Debugger) return p;
  const int32_t row = std::max(Y / LineHeight, 0);
  int32_t ai = 0, kind = 0;
  // Row 1 shows TopLine, so row 3 is two visible lines below it. The header row and points above
  // the view count as TopLine.
  p->Line = row == 0 ? TopLine : Debugger->MoveLines(TopLine, row - 1, ai, kind);
  p->AttemptIndex = Debugger->AttemptAtLine(p->Line);
  p->LineKind = Debugger->LineKind(p->Line, p->AttemptIndex);
  // With TextLeft 66, 8-pixel characters and a left column of 5, x = 100 gives 34 / 8 + 5 = 9.
  p->Column = std::max((X - TextLeft) / CharWidth + LeftColumn, LeftColumn);
  if (X < TextLeft) p->Column = LeftColumn;
  return p;
}

void TRegexDebugEditor::CaretToPoint(int32_t X, int32_t Y) {
  auto p = PositionFromPoint(X, Y, avMain, false, false);
  SetCaret(p.get());
}

bool TRegexDebugEditor::MouseDown(int32_t Button, uint32_t, int32_t X, int32_t Y) {
  // Returning true means the click is dealt with. Other buttons therefore place no caret, and
  // without a run a left click is passed on.
  if (Button != 0 || !Debugger) return Button != 0;
  auto p = PositionFromPoint(X, Y, avMain, false, false);
  const auto& c = static_cast<const TRegexDebugCaretPos&>(*p);
  // A click in the gutter of a header line folds or unfolds its attempt.
  if (X < TextLeft && Y >= LineHeight && Debugger->Attempts.size() > 1 &&
      (c.LineKind == dlkHeader || c.LineKind == dlkFoldedHeader)) {
    // The caret is on the header before the fold changes, so ToggleFold need not move it out of
    // hidden lines.
    SetCaret(p.get());
    ToggleFold(c.AttemptIndex);
    return true;
  }
  // The header row holds no caret; elsewhere the view places the caret and
  // follows a drag with it (through PositionFromPoint and SetCaret).
  return Y < LineHeight;
}

TCursor TRegexDebugEditor::GetCursorAt(int32_t X, int32_t Y, TAlternateView) {
  // The same conditions as in MouseDown, so the hand appears exactly where a click folds or
  // unfolds.
  if (!Debugger || X >= TextLeft || Y < LineHeight || Debugger->Attempts.size() < 2) return 0;
  auto p = PositionFromPoint(X, Y, avMain, false, false);
  const int32_t kind = static_cast<const TRegexDebugCaretPos&>(*p).LineKind;
  return kind == dlkHeader || kind == dlkFoldedHeader ? TCursor(Qt::PointingHandCursor) : 0;
}

bool TRegexDebugEditor::IsInTextArea(int32_t X, int32_t Y, TAlternateView, bool) {
  return X >= TextLeft && Y >= LineHeight;
}

int32_t TRegexDebugEditor::GetOptimalHeight(TAlternateView) {
  return Debugger ? Debugger->LineCount * LineHeight : 0;
}

TRect TRegexDebugEditor::CaretRectFromPosition(const TCaretPos* Pos, TAlternateView, uint8_t& Direction) {
  Direction = 0;
  const auto* p = dynamic_cast<const TRegexDebugCaretPos*>(Pos);
  const int32_t row = p ? RowOfLine(p->Line) : -1;
  // One column past the page is still accepted. Behind the widest line the caret ends up there,
  // because SetLeftColumn stops at MaxWidth - PageColumns.
  if (row < 0 || p->Column < LeftColumn || p->Column > LeftColumn + PageColumns) return {};
  // The character cell at the caret; the view's caret draws its own shape in it.
  const int32_t x = TextLeft + (p->Column - LeftColumn) * CharWidth;
  return {x, row * LineHeight, x + CharWidth, (row + 1) * LineHeight};
}

TRect TRegexDebugEditor::GetCaretRect() {
  uint8_t d = 0;
  return CaretRectFromPosition(&Caret, avMain, d);
}

void TRegexDebugEditor::FlushUpdates(bool ScrollToCaret) {
  TKVViewableEditor::FlushUpdates(ScrollToCaret);
  // The caret moved inside an update bracket (a click, a drag): its rectangle now.
  UpdateCaret(avMain, true);
}

void TRegexDebugEditor::UpdateCaret(TAlternateView, bool) {
  // Inside an update bracket the rectangle waits; FlushUpdates sets it afterwards.
  if (UpdateCount > 0) return;
  view_->SetCaretRect(GetCaretRect(), 0);
}

// ---- painting ----

void TRegexDebugEditor::RepaintView(TAlternateView) {
  // Repaints the whole viewport; there is no tracking of changed rows.
  if (view_->viewport()) view_->viewport()->update();
}

// Draws each character into a cell of its own, whatever the glyph's width, so that the text keeps
// to the columns stored in the record. Cells left of the scroll position are skipped, and one cell
// past the page is drawn to fill the partial column.
void TRegexDebugEditor::DrawCells(int32_t Y, int32_t Column, const std::u16string& S, TColor Fg, TColor Bg) {
  for (size_t i = 0; i < S.size(); ++i) {
    const int32_t col = Column + int32_t(i);
    if (col < LeftColumn) continue;
    if (col > LeftColumn + PageColumns) break;
    const int32_t x = TextLeft + (col - LeftColumn) * CharWidth;
    if (const char16_t letter = ControlLetter(S[i])) {
      // A control character: its letter, inverted, in its one cell.
      view_->DrawText({x, Y}, {CharWidth, LineHeight}, std::u16string(1, letter), Bg, Fg, 0);
    } else {
      view_->DrawText({x, Y}, {CharWidth, LineHeight}, std::u16string(1, S[i]), Fg, Bg, 0);
    }
  }
}

void TRegexDebugEditor::PaintHeaderRow() {
  TKVEditorBaseView& v = *view_;
  v.FillRect({0, 0, TextLeft, LineHeight}, v.GutterColor);
  // Each caption right-aligned over its numbers (GutterHeader holds the same
  // text laid out in characters).
  auto caption = [&](const char16_t* Text, int32_t Right, int32_t Digits) {
    const std::u16string s = RightAligned(Text, Digits);
    // RightAligned returns blanks for a caption too wide for its column, and those need no
    // drawing.
    if (s.empty() || s.find_first_not_of(u' ') == std::u16string::npos) return;
    // The measured width, not the cell count, places the right edge exactly over the last digit.
    const int32_t w = v.TextWidth(s, 0);
    v.DrawText({Right - w, 0}, {w, LineHeight}, s, v.GutterTextColor, v.GutterColor, 0);
  };
  if (Debugger && Debugger->Attempts.size() > 1) caption(kMsgDebugAttemptHeader, kGutterPad + AttemptDigits * CharWidth, AttemptDigits);
  if (Debugger) caption(kMsgDebugStepHeader, kGutterPad + GutterChars() * CharWidth, StepDigits);
  // Limited to the ruler's length, since substr throws for a start beyond the end.
  const size_t from = std::min(size_t(LeftColumn), Ruler.size());
  v.DrawTextWidths({TextLeft, 0}, {(PageColumns + 1) * CharWidth, LineHeight}, Ruler.substr(from),
                   v.GutterTextColor, v.GutterColor, 0, CharWidth);
}

// Kept whole: one case per kind of line.
void TRegexDebugEditor::PaintRow(int32_t Row, int32_t Line, int32_t AttemptIndex, int32_t Kind) {
  TKVEditorBaseView& v = *view_;
  const int32_t y = Row * LineHeight;
  const bool several = Debugger->Attempts.size() > 1;
  v.FillRect({0, y, TextLeft, y + LineHeight}, v.GutterColor);
  // The gutter: attempt and step numbers, 1-based.
  std::u16string gutter;
  if (Kind != dlkClosing) {
    if (several) gutter = RightAligned(Number(AttemptIndex + 1), AttemptDigits) + u" ";
    // The step number appears on step lines alone; header and result lines show just the attempt
    // number, if there are several attempts.
    if (Kind >= 0) gutter += RightAligned(Number(Kind + 1), StepDigits);
  }
  if (!gutter.empty())
    v.DrawTextWidths({kGutterPad, y}, {TextLeft - kFoldStrip - kGutterPad, LineHeight}, gutter, v.GutterTextColor, v.GutterColor, 0,
                     CharWidth);
  if (several && (Kind == dlkHeader || Kind == dlkFoldedHeader))
    v.DrawFoldingGutter({TextLeft - 13, y, TextLeft - 1, y + LineHeight}, 0, 1, 0,
                        Kind == dlkFoldedHeader ? 1 : 2, false);
  auto message = [&](const std::u16string& S, int32_t EntryIndex) {
    const auto [fg, bg] = EntryIndex < 0 ? std::pair{v.FontColor, v.ViewColor} : Entry(EntryIndex);
    const int32_t x = TextLeft - LeftColumn * CharWidth;
    v.DrawText({x, y}, {v.TextWidth(S, 0), LineHeight}, S, fg, bg, 0);
  };
  if (Kind == dlkClosing) {
    const auto& lines = Debugger->ClosingLines();
    // The closing lines follow directly on the trace, so line TraceLineCount shows the first of
    // them.
    const int32_t i = Line - Debugger->TraceLineCount;
    if (i >= 0 && i < int32_t(lines.size())) message(lines[size_t(i)], 10);
    return;
  }
  const TDebuggerAttempt& A = Debugger->Attempts[size_t(AttemptIndex)];
  if (Kind == dlkHeader || Kind == dlkFoldedHeader) {
    message(Debugger->HeaderText(A), -1);
    return;
  }
  if (Kind == dlkResult || Kind == dlkFoldedResult) {
    // Two lines can have this kind: the result itself and, on another line, a note on the scope.
    if (Line == A.ResultLine) {
      // Entry 11 colours a match that counts; a skipped zero-length match and an infinite
      // recursion get entry 10, like a failure.
      message(Debugger->ResultText(A), A.Matched && !A.ZeroLengthSkipped && A.Status != pmsInfiniteRecursion ? 11 : 10);
    } else {
      const TRegexDebugStrings& T = RegexDebugStrings();
      message(Debugger->Scope == tsLine ? T.LineScopeNote : T.PageScopeNote, 10);
    }
    return;
  }
  // A step: the text of each entry of the stack, then its label.
  const TDebuggerStep& step = A.Steps[size_t(Kind)];
  StackEntries(step, entries_);
  int32_t drawn = 0;
  for (const TDebuggerMatch* e : entries_) {
    // Skipped before drawn is counted, so that two visible neighbours still get alternating
    // colours when an empty entry lies between them.
    if (e->ColumnStart >= e->ColumnEnd) continue;
    // The first comparison makes the empty stretch [0, 0) mark nothing.
    const bool active = ActiveRegexStart < ActiveRegexEnd && e->RegexStart == ActiveRegexStart &&
                        e->RegexEnd == ActiveRegexEnd;
    const auto [fg, bg] = Entry(active ? 8 : (drawn % 2 == 0 ? 4 : 5));
    ++drawn;
    std::u16string text;
    // The text is read from the subject at each paint and not from the record, so the run must be
    // cleared when the subject changes.
    if (SubjectData)
      text = SubjectData->GetText(std::min(e->SubjectStart, e->SubjectStop), std::max(e->SubjectStart, e->SubjectStop));
    DrawCells(y, e->ColumnStart, text, fg, bg);
  }
  const TRegexDebugStrings& T = RegexDebugStrings();
  if (step.Kind == dskBacktrack) {
    const auto [fg, bg] = Entry(10);
    // The label goes behind the matched text or the failed token, whichever ends further right:
    // with ends at 7 and 9 it starts at column 9.
    const int32_t col = std::max(step.Failure ? step.Failure->ColumnEnd : 0, StepTextEnd(step));
    v.DrawText({TextLeft + (col - LeftColumn) * CharWidth, y}, {v.TextWidth(T.BacktrackLabel, 0), LineHeight},
               T.BacktrackLabel, fg, bg, 0);
  } else if (!entries_.empty() && entries_.back()->Empty()) {
    // A token that matched without taking any characters leaves nothing to see, so a label at its
    // column marks the success.
    const auto [fg, bg] = Entry(11);
    v.DrawText({TextLeft + (entries_.back()->ColumnEnd - LeftColumn) * CharWidth, y},
               {v.TextWidth(T.OkLabel, 0), LineHeight}, T.OkLabel, fg, bg, 0);
  }
}

void TRegexDebugEditor::Paint(const TRect& Rect, TAlternateView) {
  TKVEditorBaseView& v = *view_;
  v.PaintRect(Rect);
  v.FillRect(Rect, v.ViewColor);
  PaintHeaderRow();
  if (!Debugger) {
    const TRegexDebugStrings& T = RegexDebugStrings();
    for (size_t i = 0; i < T.EmptyLines.size(); ++i)
      v.DrawText({TextLeft, int32_t(i + 1) * LineHeight}, {v.TextWidth(T.EmptyLines[i], 0), LineHeight},
                 T.EmptyLines[i], v.FontColor, v.ViewColor, 0);
    v.AfterPaint();
    return;
  }
  int32_t line = TopLine, ai = 0, kind = 0;
  // A move of 0 lines is made for its other results, the attempt and the kind of the top line.
  line = Debugger->MoveLines(line, 0, ai, kind);
  // One row more than the page, to fill the partly visible row at the bottom.
  for (int32_t row = 1; row <= PageLines + 1; ++row) {
    PaintRow(row, line, ai, kind);
    const int32_t next = Debugger->MoveLines(line, 1, ai, kind);
    if (next == line) break;
    line = next;
  }
  v.AfterPaint();
}

// ---- the view ----

TRegexDebugView::TRegexDebugView(QWidget* Parent) : TKVEditorFoldingView(Parent) {
  RegexDebugStrings();
  Compiler = std::make_unique<TDebugRegexCompiler>();
  auto editor = std::make_unique<TRegexDebugEditor>(this);
  // Kept before ownership moves to SetEditor, which leaves the local pointer empty.
  editor_ = editor.get();
  SetEditor(std::move(editor));
  SetScrollBars(ssBoth);
  setFocusPolicy(Qt::StrongFocus);
  // One character per cell: a fixed-pitch font until the settings give one.
  SetViewFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Follows SetViewFont, since it measures the view's font, and precedes UpdateGutter, which uses
  // the measured width.
  editor_->MeasureFont();
  editor_->UpdateGutter();
  // A bar caret until the settings give the Test layout's caret.
  own_caret_ = std::make_unique<TKVCaretBar>();
  SetCaret(own_caret_.get());
}

TRegexDebugView::~TRegexDebugView() {
  // Detaches the caret only if it is still the view's own, which is about to be destroyed; one set
  // from outside is left alone.
  if (Caret() == own_caret_.get()) SetCaret(nullptr);
  // The base class owns the editor, so it outlives this class's Debugger member, and it must drop
  // its pointer first.
  if (editor_) editor_->SetDebugger(nullptr, nullptr);
}

void TRegexDebugView::Clear() {
  SubjectData = nullptr;
  if (Debugger) {
    // The editor lets go before the record is destroyed, as it holds a plain pointer to it.
    editor_->SetDebugger(nullptr, nullptr);
    Debugger.reset();
  }
}

bool TRegexDebugView::Debug(const std::u16string& Regex, uint8_t Flavor, const TRegexOptions& Options,
                            TKVEditorData* Subject, TTestScope Scope, int32_t StartOffset, int32_t SearchStartOffset,
                            int32_t PrevMatchEnd, bool RejectEmpty, bool UntilEnd) {
  // Clearing first means that a missing subject or a failed compilation leaves an empty trace and
  // not the previous run.
  Clear();
  if (!Subject) return false;
  Compiler->Flavor = TRegexFlavor(Flavor);
  std::unique_ptr<TPatternDebugger> debugger = Compiler->Compile(Regex, Options);
  // Failure shows as a missing Pattern in the returned object, not as a null object.
  if (!debugger->Pattern) {
    if (IVantoTestHost* host = VantoTestHost())
      host->ShowRegexError(Compiler->ErrorMessage(), Compiler->ErrorHelpTopic(), Compiler->ErrorStart(),
                           Compiler->ErrorEnd());
    return false;
  }
  SubjectData = Subject;
  // The run is complete before the editor gets it, because SetDebugger takes line counts and
  // widths from the record.
  debugger->Run(Subject, Scope, StartOffset, SearchStartOffset, PrevMatchEnd, RejectEmpty, UntilEnd);
  Debugger = std::move(debugger);
  editor_->SetDebugger(Debugger.get(), Subject);
  UpdateScrollBars();
  return true;
}

void TRegexDebugView::SelectRegexToken(const TRegexTreeToken* Token) {
  // Without a token the earlier stretch stays marked.
  if (!Token) return;
  while (Token->IsInCharClass()) Token = Token->Parent;
  if (Token->Aspect.Kind == rakQuantifiers && Token->TokenType == rttToken) {
    // For a+? with the caret at the question mark, this step finds the plus and the next one the
    // letter a. A quantifier with nothing before it stands for itself.
    const TRegexTreeToken* repeated = Token->PrevSignificant();
    // A lazy or possessive suffix follows the quantifier it belongs to.
    if (repeated && repeated->Aspect.Kind == rakQuantifiers && repeated->TokenType == rttToken)
      repeated = repeated->PrevSignificant();
    if (repeated) Token = repeated;
  }
  if (Token->StartPos == ActiveRegexStart && Token->EndPos == ActiveRegexEnd) return;
  // Stored twice: the view's copy detects a change, and the editor's copy is the one PaintRow
  // compares with.
  ActiveRegexStart = editor_->ActiveRegexStart = Token->StartPos;
  ActiveRegexEnd = editor_->ActiveRegexEnd = Token->EndPos;
  if (Debugger) editor_->RepaintView(avMain);
}

void TRegexDebugView::SetColorScheme(const TSyntaxColors& Scheme) {
  editor_->SetColorScheme(Scheme);
  editor_->RepaintView(avMain);
}

}  // namespace vtq
