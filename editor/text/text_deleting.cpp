// Deleting around the caret in the text editor: Backspace (with unindenting),
// DeleteChar, whole displayed lines, the line before or after the caret, and
// the word (or run of other characters) before or after it.
#include "editor/text/char_units.h"
#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

// Other space characters, such as a no-break space, count as text and so prevent unindenting.
bool IsBlank(char16_t C) { return C == u'\t' || C == u' '; }

// A negative count gives an empty string; cast to size_t unchecked, it would become a huge length.
std::u16string Spaces(int32_t Count) { return std::u16string(static_cast<size_t>(std::max(Count, 0)), u' '); }

// Writes the virtual spaces of a caret into the text, so that what follows
// lands at the caret's column; the caret ends behind them.
void WriteVirtualSpaces(TKVEditorText& E, TTextCaretPos& Caret, TAlternateView AV) {
  const int32_t spaces = Caret.VirtualSpaces;
  if (spaces <= 0) return;
  // The caret is set back to the real end of its text before the insert, so that the spaces are
  // not counted twice. At column 8 with 3 virtual spaces it becomes column 5 with none, and then 3
  // real spaces go in.
  Caret.VirtualSpaces = 0;
  Caret.Column -= spaces;
  E.Data->InsertString(Caret.Offset, Spaces(spaces));
  if (Caret.Line < 0) E.PlaceCaret(Caret, AV);
}

// The start of the character before Offset: a line break (a CR LF pair counts
// as one) or a surrogate pair is taken whole.
int32_t BreakBefore(TKVEditorData& Data, int32_t Offset) {
  PosKVEdit p = Data.PosAt(Offset);
  const char16_t c = PrevWholeChar(Data, p);
  if (c == u'\n' && p.Offset > 0) {
    // Looks one character further back on a copy, so that p still marks a lone LF if no CR
    // precedes it. In "ab\r\n" at one byte per character, offset 4 gives 2.
    PosKVEdit q = p;
    if (Data.PrevChar(q) == u'\r') return q.Offset;
  }
  return p.Offset;
}

// The end of the line break that starts at Offset.
int32_t BreakAfter(TKVEditorData& Data, int32_t Offset) {
  PosKVEdit p = Data.PosAt(Offset);
  const char16_t c = Data.NextChar(p);
  // Only CR followed by LF forms a pair; in "\n\r" the break ends behind the LF.
  if (c == u'\r' && p.Offset < Data.Size) {
    PosKVEdit q = p;
    if (Data.NextChar(q) == u'\n') return q.Offset;
  }
  return p.Offset;
}

// Where a run of characters of one kind (SameKind) ends, reading from P
// forwards or backwards; a line break ends every run.
template <class TSameKind>
int32_t RunEdge(TKVEditorData& Data, PosKVEdit P, bool Forward, TSameKind SameKind) {
  while (Forward ? P.Offset < Data.Size : P.Offset > 0) {
    // Each character is read on a copy, and P moves once it is accepted, so the result never
    // includes the character that ended the run. If the first one is refused, the result is the
    // starting offset.
    PosKVEdit q = P;
    const char16_t c = Forward ? Data.NextChar(q) : Data.PrevChar(q);
    if (IsLineBreakChar(c) || !SameKind(c)) break;
    P = q;
  }
  return P.Offset;
}

}  // namespace

// --- Backspace and DeleteChar ---

void TKVEditorText::Backspace() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Offset <= 0) return;
  TTextCommandFrame frame(*this, u"Backspace");
  frame.OpenUpdate();
  if (caret.Line < 0) PlaceCaret(caret, av);
  bool unindent = false;
  int32_t para = 0;
  // Unindenting needs both options and nothing but tabs and spaces between the paragraph's start
  // and the caret; otherwise Backspace deletes a single character or one virtual space.
  if (Options.Contains(editAutoIndent) && Options.Contains(editBackspaceUnindent) && caret.Column >= 2) {
    TParagraphPause pause(*this, TParagraphPause::pkOffset, caret.Offset);
    para = FindParagraph(caret.Offset);
    PosKVEdit p = Data->PosAt(LineBreaks[para].offset);
    // Stays true if no character precedes the caret in its paragraph, as when its column comes
    // from virtual spaces on an empty line.
    unindent = true;
    while (unindent && p.Offset < caret.Offset) unindent = IsBlank(Data->NextChar(p));
  }
  if (unindent) {
    // The nearest earlier paragraph with text that is indented less than the caret.
    int32_t target = 0;
    // With the caret at column 8 and the paragraphs above indented by 8, 12 and 4, going upwards,
    // the first two are passed over and target becomes 4. If none fits, target stays 0.
    for (int32_t q = para - 1; q >= 0; --q) {
      const int32_t start = LineBreaks[q].offset;
      const int32_t line = FindLine(start, av);
      int32_t s, e;
      LineBounds(line, av, s, e);
      int32_t x = 0;
      const int32_t wrapIndent = GetWrapIndentEx(line, av, x);
      // Counting starts at the wrap indent, which is subtracted again below, so that indents
      // compare with the caret's column. The pixel position x is carried along because AdvanceTab
      // works on it.
      int32_t column = wrapIndent, stopIndex = 0;
      PosKVEdit p = Data->PosAt(start);
      bool text = false;
      while (p.Offset < e) {
        const char16_t c = Data->NextChar(p);
        if (c == u' ') {
          ++column;
          x += DisplayedSpaceWidth;
        } else if (c == u'\t') {
          AdvanceTab(column, stopIndex, x, wrapIndent);
        } else {
          text = true;
          break;
        }
      }
      if (text && column - wrapIndent < caret.Column) {
        target = column - wrapIndent;
        break;
      }
    }
    // The way to the target lies entirely in virtual spaces, so the caret moves and the text
    // stays, without an undo item. An example is column 8 with 6 virtual spaces and target 4.
    if (caret.Column - target <= caret.VirtualSpaces) {
      MoveCaretToColumn(caret, target, true, true, false, av, false, false);
      return;
    }
    int32_t s, e;
    LineBounds(caret.Line, av, s, e);
    // The walk starts at the column where the real text ends. At column 10 with 2 virtual spaces
    // and target 4 it starts at 8 and takes four spaces.
    int32_t column = caret.Column - caret.VirtualSpaces;
    PosKVEdit p = Data->PosAt(caret.Offset);
    bool first = true;
    while (p.Offset > s && (first || column > target)) {
      PosKVEdit q = p;
      const char16_t c = Data->PrevChar(q);
      if (!IsBlank(c)) break;
      // A space is one column wide, but a tab's width depends on where it starts, so its column is
      // looked up. Removing a tab can therefore go past the target: one reaching from column 0 to
      // 8 leaves 0, even for target 4.
      column = c == u' ' ? column - 1 : ColumnOfOffset(q.Offset, caret.Line, false, av);
      p = q;
      first = false;
    }
    frame.BeginItem<TKVEditorUndoBackspace>(false);
    // The virtual spaces go first, so that the caret stands at the real end of its text when the
    // blanks before it are deleted.
    if (caret.VirtualSpaces > 0) MoveCaretToColumn(caret, caret.Column - caret.VirtualSpaces, false, true, false, av, false, false);
    Data->Delete(p.Offset, caret.Offset);
    return;
  }
  // A virtual space is not in the text, so the caret just steps one column left and no undo item
  // is begun.
  if (caret.VirtualSpaces > 0) {
    MoveCaretToColumn(caret, caret.Column - 1, true, true, false, av, false, false);
    return;
  }
  const int32_t from = BreakBefore(*Data, caret.Offset);
  frame.BeginItem<TKVEditorUndoBackspace>(false);
  Data->Delete(from, caret.Offset);
}

void TKVEditorText::DeleteChar() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Offset >= TextSize()) return;
  TTextCommandFrame frame(*this, u"DeleteChar");
  // Begun before the virtual spaces are written, so that one undo takes back the padding together
  // with the deletion.
  frame.BeginItem<TKVEditorUndoDelete>(false);
  frame.OpenUpdate();
  if (caret.Line < 0) PlaceCaret(caret, av);
  // Deleting a break behind a caret in virtual space must bring the next line up to the caret's
  // column, which takes real spaces.
  WriteVirtualSpaces(*this, caret, av);
  int32_t next, lineEnd;
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, caret.Line + 1);
    // Read after the padding, which shifts the offsets behind it. The next entry gives this line's
    // end including its break; an lbImplicit entry has no break characters to subtract.
    const TKVEditorLineBreak entry = ViewLines(av)[caret.Line + 1];
    next = entry.offset;
    lineEnd = next - (entry.style != lbImplicit ? Data->LineBreakLengths[entry.style] : 0);
  }
  int32_t to = next;
  // At the end of a line, to stays at the next line's start and the whole break goes: "abc\r\n" at
  // one byte per character has next 5 and lineEnd 3, so a caret at 3 deletes both characters. A
  // caret at next itself, as behind a wrapped line, deletes the following character instead.
  if (caret.Offset == next || caret.Offset < lineEnd) {
    // One character (both halves of a pair) with the marks that belong to it.
    PosKVEdit p = Data->PosAt(caret.Offset);
    NextWholeChar(*Data, p);
    // Marks left behind would attach themselves to the character before the caret.
    while (p.Offset < TextSize()) {
      PosKVEdit q = p;
      if (!IsMarkChar(Data->NextChar(q))) break;
      p = q;
    }
    to = p.Offset;
  }
  if (to > caret.Offset) Data->Delete(caret.Offset, to);
}

// --- Lines ---

void TKVEditorText::DeleteLine() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Line < 0) PlaceCaret(caret, av);
  const int32_t line = caret.Line;
  // At least one line down, whatever the search returns; the read of the end offset limits it to
  // the last entry, the end of the text.
  const int32_t below = std::max(FindLineRelative(line, 1, av, ViewLineCount[av] - 1), line + 1);
  int32_t from, to;
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, below);
    from = ViewLines(av)[line].offset;
    to = ViewLines(av)[std::min(below, ViewLineCount[av] - 1)].offset;
  }
  // Leaves before the frame is opened, so an empty last line records neither a step nor an undo
  // item.
  if (to <= from) return;
  TTextCommandFrame frame(*this, u"DeleteLine");
  frame.BeginItem<TKVEditorUndoDeleteLine>(false);
  frame.OpenUpdate();
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  if (!Monospaced && caret.DesiredX < 0) {  // the aim is still to be taken from the caret
    // Must happen before the deletion, while the line still exists. The call is made for the aim
    // it leaves in the caret; LastHitLine is set for it alone and reset right after.
    LastHitLine = line;
    uint8_t direction;
    CaretRectFromPosition(&caret, av, direction);
    LastHitLine = -1;
    caret.DesiredX += caret.VirtualSpaces * DisplayedSpaceWidth;
  }
  // Saved because deleting and placing the caret anew can change both aims. They are put back
  // below, and the caret then goes to the same column, or the same x in proportional text, in the
  // line that has moved up.
  const int32_t desiredColumn = caret.DesiredColumn, desiredX = caret.DesiredX;
  const bool virtualSpace = caret.VirtualSpaces > 0;
  Data->Delete(from, to);
  if (caret.Line < 0) PlaceCaret(caret, av);
  caret.DesiredColumn = desiredColumn;
  caret.DesiredX = desiredX;
  if (Monospaced) MoveCaretToColumn(caret, desiredColumn, virtualSpace, false, false, av, false, false);
  else MoveCaretToX(caret, std::abs(desiredX), virtualSpace, av);
}

void TKVEditorText::BeheadLine() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Line < 0) PlaceCaret(caret, av);
  int32_t start;
  {
    TParagraphPause pause(*this, TParagraphPause::pkOffset, caret.Offset);
    start = ViewLines(av)[caret.Line].offset;
  }
  // At the start of the displayed line there is nothing to delete; the break before it is not
  // touched.
  if (caret.Offset <= start) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoBeheadLine>(false);
  // Opened after the undo item has begun and, being declared after the frame, closed before the
  // frame ends the update and the item. A step given to the frame by name would be opened first
  // and closed last.
  TMacroStep step(*this, u"BeheadLine", nullptr, true);
  frame.OpenUpdate();
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  Data->Delete(start, caret.Offset);
}

void TKVEditorText::TruncateLine() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Line < 0) PlaceCaret(caret, av);
  int32_t s, end;
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, caret.Line + 1);
    LineBounds(caret.Line, av, s, end);
  }
  // Decided before the frame exists, so a caret at the line's end leaves no empty undo item
  // behind.
  if (caret.Offset >= end) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoTruncateLine>(false);
  // The step lies inside the undo item here, as in BeheadLine.
  TMacroStep step(*this, u"TruncateLine", nullptr, true);
  frame.OpenUpdate();
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  Data->Delete(caret.Offset, end);
}

// --- Words ---

void TKVEditorText::BeheadWord() {
  if (!Data || GetReadOnly()) return;
  TTextCaretPos& caret = *Carets[ActiveView];
  if (caret.Offset <= 0) return;
  PosKVEdit q = Data->PosAt(caret.Offset);
  // PrevChar moves q in front of this character, so the run continues from there with its kind
  // already settled.
  const char16_t before = Data->PrevChar(q);
  int32_t from;
  if (IsLineBreakChar(before)) {
    from = BreakBefore(*Data, caret.Offset);
  } else {
    // Takes word characters or other characters, whichever the caret follows, but not both: behind
    // "foo bar" just "bar" goes, and the space stays for the next call.
    from = RunEdge(*Data, q, false, [&](char16_t C) { return IsWordChar(C) == IsWordChar(before); });
  }
  if (from >= caret.Offset) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginItem<TKVEditorUndoBeheadWord>(false);
  TMacroStep step(*this, u"BeheadWord", nullptr, true);
  frame.OpenUpdate();
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  Data->Delete(from, caret.Offset);
}

void TKVEditorText::TruncateWord() {
  if (!Data || GetReadOnly()) return;
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Offset >= TextSize()) return;
  PosKVEdit q = Data->PosAt(caret.Offset);
  const char16_t after = Data->NextChar(q);
  int32_t to;
  // In "one\r\n\t two" with the caret behind "one", the break, the tab and the space go, leaving
  // "onetwo". A second break directly after the first one ends the run and stays.
  if (IsLineBreakChar(after)) {
    // The break, and the blanks and control characters that start the next line.
    to = RunEdge(*Data, Data->PosAt(BreakAfter(*Data, caret.Offset)), true, [](char16_t C) { return C <= 0x20; });
  } else {
    to = RunEdge(*Data, q, true, [&](char16_t C) { return IsWordChar(C) == IsWordChar(after); });
  }
  if (to <= caret.Offset) return;
  TTextCommandFrame frame(*this, u"TruncateWord");
  frame.BeginItem<TKVEditorUndoTruncateWord>(false);
  frame.OpenUpdate();
  if (!Options.Contains(editPersistentSelection)) ClearSelection();
  int32_t from = caret.Offset;
  if (caret.VirtualSpaces > 0) {
    // Worked out before WriteVirtualSpaces sets the count to zero.
    const int32_t shift = caret.VirtualSpaces * Data->MinCharBytes;
    if (caret.Line < 0) PlaceCaret(caret, av);
    WriteVirtualSpaces(*this, caret, av);
    // Both offsets were found before the padding went in. With 3 virtual spaces at 2 bytes each
    // they move by 6, so the new spaces are kept and the same characters as before are deleted.
    from += shift;
    to += shift;
  }
  Data->Delete(from, to);
}

}  // namespace vtq
