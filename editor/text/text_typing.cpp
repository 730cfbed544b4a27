// Typing and inserting in the text editor: typed characters (with the Thai
// sequence check and type-over), strings, new lines with auto-indent, page
// breaks, tabs, blocks of lines, indented text, and deleting the selection
// that typing replaces.
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>

#include <clocale>
#include <utility>

#include "buffer/encoding_helpers.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/char_units.h"
#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"
#include "text/codepages.h"
#include "text/encodings.h"
#include "text/line_breaks.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

#include "editor/text/thai_input_classes.inc"

// Turns typed characters, strings, line breaks, tabs and blocks into buffer edits grouped for
// undo. Typed characters pass the surrogate pairing and the Thai check, then either replace the
// character at the caret or go on to InsertString, which the new line, page break, tab and
// indented text also end in. InsertString deletes the selection, fills virtual space and inserts.
// Blocks are written line by line instead. The methods share the active view's caret, whose
// negative Line means that its line must be worked out by PlaceCaret before it is used.
constexpr char16_t kFirstThai = 0x0E01, kLastThai = 0x0E4E;

bool IsBlank(char16_t C) { return C == u'\t' || C == u' '; }

// The input class of a Thai character, -1 for any other character.
int ThaiClass(char16_t C) { return C >= kFirstThai && C <= kLastThai ? kThaiInputClasses[C - kFirstThai] : -1; }

// A tone mark (2), an above or below vowel (4) or SARA AM (5) stands only
// after a character of the classes that carry it.
bool ThaiSequenceAllowed(char16_t Ch, char16_t Before) {
  const int k = ThaiClass(Ch);
  if (k != 2 && k != 4 && k != 5) return true;
  // At the text's start Before is 0, which has class -1, so a mark of these three classes is
  // refused there.
  const int b = ThaiClass(Before);
  switch (k) {
    case 2: return b == 1 || b == 4;
    case 4: return b == 1;
    default: return b == 1 || b == 2;
  }
}

// A negative count gives an empty string; cast to size_t unclamped, it would become a huge length.
std::u16string Spaces(int32_t Count) { return std::u16string(static_cast<size_t>(std::max(Count, 0)), u' '); }

void NotifyLostCharacters(TKVEditorText& E) {
  // Both callers do this after their command frame has closed, so the edit is finished by then.
  if (auto* v = dynamic_cast<TKVEditorBaseView*>(E.Views[avMain])) v->CharactersLost(true);
}

}  // namespace

// --- Typed characters ---

EncodingId TKVEditorText::KeyboardEncoding() const {
  // A set KeyboardLocale wins; otherwise a GUI application asks the input method, and anything
  // else the C library.
  std::string locale = KeyboardLocale;
  if (locale.empty()) {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      locale = QGuiApplication::inputMethod()->locale().name().toStdString();
    } else {
      // With a null locale setlocale only reads the current setting and changes nothing.
      const char* current = std::setlocale(LC_CTYPE, nullptr);
      locale = current ? current : "";
    }
  }
  const int codePage = LocaleAnsiCodePage(locale);
  // Every code page without an encoding of its own comes back as Windows-1252.
  const EncodingId own = DefaultEncodingsForCodePage(codePage).Ansi;
  if (own == DefaultEncodingsForCodePage(1252).Ansi && codePage != 1252) return DefaultAnsiEncoding();
  return own;
}

void TKVEditorText::InsertTypedChar(char C) {
  if (!Data || GetReadOnly()) return;
  // Where char is signed, 0xE9 would be recorded in the macro as -23; the cast makes it 233.
  const auto byte = static_cast<uint8_t>(C);
  TMacroStep step(*this, u"InsertTypedChar", TMacroParamBuilder().Number(u"C", byte).Take(), true);
  // A waiting high half is dropped, or it could pair with a low half that comes after this
  // character.
  TypedHighSurrogate = 0;
  InsertTyped(std::u16string(1, ByteToUnicode(byte, KeyboardEncoding())));
}

void TKVEditorText::InsertTypedCharWide(char16_t C) {
  if (!Data || GetReadOnly()) return;
  TMacroStep step(*this, u"InsertTypedCharWide", TMacroParamBuilder().Number(u"C", C).Take(), true);
  // A character outside the Basic Multilingual Plane arrives as its two halves,
  // one call each: it is typed whole when the low half comes, and a half
  // without its partner is dropped (alone it is no character of any encoding).
  if (IsHighSurrogateUnit(C)) {
    TypedHighSurrogate = C;
    return;
  }
  // Whatever follows a high half uses it up: high half, "a", low half types just "a".
  const char16_t high = std::exchange(TypedHighSurrogate, char16_t(0));
  if (IsLowSurrogateUnit(C)) {
    if (high) InsertTyped(std::u16string{high, C});
    return;
  }
  InsertTyped(std::u16string(1, C));
}

void TKVEditorText::InsertTyped(const std::u16string& Ch) {
  if (!Data || GetReadOnly() || Ch.empty()) return;
  TTextCaretPos& caret = *Carets[ActiveView];
  if (Ch.size() == 1 && ThaiClass(Ch[0]) >= 0) {
    char16_t before = 0;  // none at the text's start
    if (caret.Offset > 0) {
      PosKVEdit p = Data->PosAt(caret.Offset);
      before = Data->PrevChar(p);
    }
    if (!ThaiSequenceAllowed(Ch[0], before)) return;
  }
  // With a selection that typing replaces, type-over is left out: InsertString deletes the
  // selection and inserts the character.
  if (Overwrite && caret.Offset < TextSize() && (!HasSelection() || Options.Contains(editPersistentSelection))) {
    PosKVEdit p = Data->PosAt(caret.Offset);
    // NextWholeChar moves p past the character, so caret.Offset to p.Offset is the piece to
    // replace, a surrogate pair included. At a line break the character is inserted instead, since
    // overwriting the break would join the two lines.
    if (!IsLineBreakChar(NextWholeChar(*Data, p))) {
      bool lost = false;
      {
        TTextCommandFrame frame(*this, nullptr);
        frame.BeginItem<TKVEditorUndoTypeOver>(false);
        frame.OpenUpdate();
        // Cleared first, so the flag tells of this replacement alone.
        ConversionLost = false;
        Data->ReplaceString(caret.Offset, p.Offset, Ch);
        lost = ConversionLost;
      }
      if (lost) NotifyLostCharacters(*this);
      return;
    }
  }
  InsertString(Ch);
}

void TKVEditorText::InsertString(const std::u16string& S) {
  if (S.empty() || !Data || GetReadOnly()) return;
  bool lost = false;
  {
    TTextCommandFrame frame(*this, u"InsertString", TMacroParamBuilder().Text(u"S", S).Take());
    frame.OpenUpdate();
    // Done before the caret's offset and virtual spaces are read, because deleting a selection can
    // move the caret.
    if (!Options.Contains(editPersistentSelection)) DeleteSelection();
    frame.BeginItem<TKVEditorUndoTyping>(true);
    ConversionLost = false;
    TTextCaretPos& caret = *Carets[ActiveView];
    // Text typed in virtual space lands at the caret's column.
    const int32_t spaces = caret.VirtualSpaces;
    if (spaces > 0) {
      // The caret goes back to the real end of the line before the spaces are inserted. At column
      // 12 with 4 virtual spaces it returns to column 8, and typing "x" inserts four spaces and
      // "x".
      caret.VirtualSpaces = 0;
      caret.Column -= spaces;
    }
    Data->InsertString(caret.Offset, spaces > 0 ? Spaces(spaces) + S : S);
    if (dynamic_cast<TKVEditorUndoTyping*>(PendingEdit.get())) lost = ConversionLost;
  }
  if (lost) NotifyLostCharacters(*this);
}

// --- New lines, page breaks and tabs ---

void TKVEditorText::NewLine() {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, u"NewLine");
  std::u16string text(LineBreakString(LineBreakStyle));
  TTextCaretPos& caret = *Carets[ActiveView];
  int32_t start;
  {
    const int32_t para = GetCaretParagraph();
    // The pause covers just the reading of the paragraph's start, which is copied out so that the
    // insertion runs after the pause has ended.
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, para);
    start = LineBreaks[para].offset;
  }
  if (Options.Contains(editAutoIndent) && start < caret.Offset) {
    PosKVEdit p = Data->PosAt(start);
    // Copies the leading blanks, but none beyond the caret. For a tab, two spaces and "foo", a
    // caret after "foo" carries over all three blanks, and a caret right after the tab carries
    // over the tab alone.
    while (p.Offset < caret.Offset) {
      const char16_t c = Data->NextChar(p);
      if (!IsBlank(c)) break;
      text += c;
    }
  }
  frame.BeginItem<TKVEditorUndoNewLine>(false);
  // Otherwise InsertString would fill the virtual space and leave blanks at the end of the line
  // being broken.
  if (caret.VirtualSpaces > 0) PlaceCaret(caret, caret.Offset, ActiveView, false, false);
  InsertString(text);
}

void TKVEditorText::InsertPageBreak() {
  if (!Data || GetReadOnly() || !AllowPageBreak) return;
  TTextCommandFrame frame(*this, u"InsertPageBreak");
  frame.BeginItem<TKVEditorUndoPageBreak>(false);
  frame.OpenUpdate();
  TTextCaretPos& caret = *Carets[ActiveView];
  if (caret.VirtualSpaces > 0) PlaceCaret(caret, caret.Offset, ActiveView, false, false);
  // Uses the lbFF break whatever LineBreakStyle says.
  InsertString(std::u16string(LineBreakStrings[lbFF]));
}

void TKVEditorText::Tab(bool Backward) {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, u"Tab", TMacroParamBuilder().Bool(u"Backward", Backward).Take());
  const TAlternateView av = ActiveView;
  TTextCaretPos& caret = *Carets[av];
  if (caret.Line < 0) PlaceCaret(caret, av);
  // A selection over several lines is shifted as a whole, and the caret's column plays no part.
  if (SelectionSpansLines()) {
    if (Backward) OutdentSelection(TabSize);
    else IndentSelection(TabSize, Options.Contains(editUseTabChars));
    return;
  }
  if (Backward) {
    if (caret.Column <= 0) return;
    const int32_t size = std::max(TabSize, 1);
    // Subtracting 1 sends a caret that already stands on a stop to the one before: with TabSize 4,
    // column 8 gives 7 / 4 * 4 = 4, and column 5 gives 4 too.
    const int32_t target = (caret.Column - 1) / size * size;
    // Each round removes one blank and tests the caret's updated column, so a wide tab character
    // may take it below the target. The first character that is no blank ends the loop.
    while (caret.Column > target && caret.Offset > 0) {
      PosKVEdit p = Data->PosAt(caret.Offset);
      if (!IsBlank(Data->PrevChar(p))) break;
      TTextCommandFrame step(*this, nullptr);
      step.BeginItem<TKVEditorUndoBackspace>(false);
      step.OpenUpdate();
      Data->Delete(p.Offset, caret.Offset);
    }
    return;
  }
  const TTextSelectionRange& s = *Selections[av];
  // A copy, so the distance is measured where the tab will land once the selection is gone,
  // without moving the real caret yet.
  TTextCaretPos point = HasSelection() && !Options.Contains(editPersistentSelection)
                            ? (s.IsForward() ? *s.From : *s.To)
                            : caret;
  if (point.Line < 0) PlaceCaret(point, av);
  int32_t stopIndex = 0, width = 0;
  // In columns whatever the layout: the pixel position agrees with the column.
  const int32_t columns =
      TabDistance(point.Column, stopIndex, point.Column * CharWidth, width, GetWrapIndent(point.Line, av));
  const std::u16string replacement = Options.Contains(editUseTabChars) ? std::u16string(u"\t") : Spaces(columns);
  if (Overwrite && caret.Offset < TextSize() && (!HasSelection() || Options.Contains(editPersistentSelection))) {
    PosKVEdit p = Data->PosAt(caret.Offset);
    PosKVEdit end = p;
    // Replaces as many whole characters as the tab is columns wide, but at least one, and stops
    // before a line break. A tab of 3 columns in front of "ab" and a break replaces just those
    // two.
    for (int32_t i = 0; i < std::max(columns, 1) && end.Offset < TextSize(); ++i) {
      PosKVEdit q = end;
      if (IsLineBreakChar(NextWholeChar(*Data, q))) break;
      end = q;
    }
    // Directly before a line break nothing was collected, and the tab is inserted instead.
    if (end.Offset > p.Offset) {
      TTextCommandFrame over(*this, nullptr);
      over.BeginItem<TKVEditorUndoTypeOver>(false);
      over.OpenUpdate();
      Data->ReplaceString(p.Offset, end.Offset, replacement);
      return;
    }
  }
  InsertString(replacement);
}

// --- Deleting the selection ---

void TKVEditorText::DeleteSelectionInView(TAlternateView AV, bool PlaceCaret) {
  TTextSelectionRange* s = Selections[AV].get();
  if (!Data || !s || s->IsEmpty() || GetReadOnly()) return;
  TTextCommandFrame frame(*this, u"DeleteSelection");
  frame.OpenUpdate();
  TTextCaretPos& caret = *Carets[AV];
  if (!s->Rectangular) {
    frame.BeginItem<TKVEditorUndoDeleteSelection>(true);
    int32_t a, b;
    // Taken before the selection is collapsed onto the caret, as it would have no range left to
    // delete afterwards.
    s->GetOffsets(a, b);
    SelectInView(caret, caret, false, AV);
    Data->Delete(a, b);
    return;
  }
  int32_t c1, c2, l1, l2;
  s->GetColumnsAndLines(c1, c2, l1, l2);
  // True when the block starts on the first line and reaches nearly to the end: with a
  // ViewLineCount of 10, from l2 = 8 on. The sync item and both EndSyncData calls must get the
  // same value.
  const bool rebuild = l1 == 0 && l2 >= ViewLineCount[AV] - 2;
  frame.BeginSyncItem<TKVEditorUndoDeleteSelection>(true, rebuild);
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, l2 + 1);
    BeginSyncData();
    try {
      // From the bottom up, so that a deletion does not shift the offsets of the lines still to be
      // done.
      for (int32_t line = l2; line >= l1; --line) {
        int32_t from, to;
        ColumnsToOffsets(line, c1, c2, from, to, AV);
        if (to > from) Data->Delete(from, to);
      }
    } catch (...) {
      // The sync begun above has to be ended on the exception path too before the exception goes
      // on.
      EndSyncData(rebuild, false);
      throw;
    }
    EndSyncData(rebuild, false);
  }
  SelectInView(caret, caret, true, AV);
  if (PlaceCaret) {
    int32_t from, to;
    ColumnsToOffsets(l1, c1, c1, from, to, AV);
    // The parameter PlaceCaret hides the method of that name, hence this->.
    this->PlaceCaret(caret, from, AV, false, false);
  }
}

// --- Blocks and indented text ---

void TKVEditorText::InsertRectangularString(const std::u16string& S, int32_t Columns, TAlternateView AV) {
  if (S.empty() || !Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, u"InsertRectangularString",
                          TMacroParamBuilder().Text(u"S", S).Number(u"Columns", Columns).Take());
  std::vector<std::u16string> lines;
  const auto length = static_cast<int32_t>(S.size());
  for (int32_t position = 1; position <= length;) {
    int32_t end = position, breakLength = 0;
    FindLineEndInRange(S, end, length, breakLength);  // end: the break's last unit
    // Positions count from 1, and stop is one past the line's last unit. In "ab", CR, LF, "cd" the
    // first break ends at 4 with length 2, so stop is 3 and the line is "ab". The next starts at
    // 5, has no break, and its stop is 7.
    const int32_t stop = breakLength == 0 ? length + 1 : end - breakLength + 1;
    lines.push_back(S.substr(static_cast<size_t>(position - 1), static_cast<size_t>(stop - position)));
    if (breakLength == 0) break;
    position = end + 1;
  }
  // Every line is padded to the width: a width that many lines would pad to
  // more than kMaxRectangularCells cells (a damaged marker of another
  // program, a recorded macro) gives way to the text's own width.
  if (Columns > 0 && static_cast<int64_t>(lines.size()) * Columns > kMaxRectangularCells) Columns = 0;
  if (Columns <= 0) {
    Columns = 0;
    // The widest line sets the width, in display cells or in base characters depending on
    // DoubleWidthCells.
    for (const auto& l : lines) {
      const auto last = static_cast<int32_t>(l.size());
      Columns = std::max(Columns, DoubleWidthCells ? DisplayWidthInRange(l, 1, last) : CountBaseCharsInRange(l, 1, last));
    }
  }
  frame.OpenUpdate();
  TTextCaretPos& caret = *Carets[AV];
  // A persistent selection is collapsed onto the caret and its text stays; otherwise the text is
  // deleted and the caret placed at the block's corner.
  if (Options.Contains(editPersistentSelection)) SelectInView(caret, caret, true, AV);
  else DeleteSelectionInView(AV, true);
  if (caret.Line < 0) PlaceCaret(caret, AV);
  // The left edge for every line of the block; the caret's own column changes with each insertion.
  const int32_t c0 = caret.Column;
  int32_t j = caret.Line;
  for (const auto& line : lines) {
    // When the view has no further line to take the text, one is made at the text's end, with c0
    // spaces to bring it to the left edge.
    if (j >= ViewLineCount[AV] - 1) {
      caret.Trailing = false;
      PlaceCaret(caret, TextSize(), AV, false, false);
      Data->InsertString(caret.Offset, std::u16string(LineBreakString(LineBreakStyle)) + Spaces(c0) + line);
    } else {
      caret.Line = j;
      MoveCaretToColumn(caret, c0, true, true, false, AV, false, false);
      // A line that ends before the left edge leaves the gap as virtual spaces, which become real
      // ones. With c0 = 10 and a line ending at column 7, the column is set back to 7 and 3 spaces
      // go in before the text.
      const int32_t spaces = caret.VirtualSpaces;
      caret.VirtualSpaces = 0;
      caret.Column -= spaces;
      const std::u16string text = Spaces(spaces) + line;
      if (!text.empty()) Data->InsertString(caret.Offset, text);
    }
    if (caret.Line < 0) PlaceCaret(caret, AV);
    // Pads to the block's width: with c0 = 10, Columns = 5 and "abc" inserted, the caret is at 13
    // and 5 - 3 = 2 spaces follow.
    if (caret.Column - c0 < Columns) Data->InsertString(caret.Offset, Spaces(Columns - (caret.Column - c0)));
    if (caret.Line < 0) PlaceCaret(caret, AV);
    ++j;
  }
}

void TKVEditorText::InsertIndented(const std::u16string& S, int32_t Indent) {
  if (!Data || GetReadOnly()) return;
  std::u16string text;
  // The breaks are made uniform first, because the loop below searches for one break string only.
  switch (LineBreakStyle) {
    case lbCRLF: text = ConvertLineBreaksToCRLF(S); break;
    case lbLF: text = ConvertLineBreaksToLF(S); break;
    case lbCR: text = ConvertLineBreaksToCR(S); break;
    case lbImplicit:
    case lbFF:
    case lbVT:
    case lbNL:
    case lbLS:
    case lbPS: text = S; break;
  }
  if (Indent > 0) {
    const TAlternateView av = ActiveView;
    TTextCaretPos& caret = *Carets[av];
    if (caret.Line < 0) PlaceCaret(caret, av);
    int32_t s, e, x;
    LineBounds(caret.Line, av, s, e);
    const int32_t wrapIndent = GetWrapIndentEx(caret.Line, av, x);
    std::u16string indentation;
    int32_t column = wrapIndent, stopIndex = 0;
    PosKVEdit p = Data->PosAt(s);
    // Collects the blanks the caret's line starts with, up to the caret, so that its mix of tabs
    // and spaces is kept.
    while (p.Offset < caret.Offset) {
      const char16_t c = Data->NextChar(p);
      int32_t next = column + 1, nextX = x, nextStop = stopIndex;
      if (c == u'\t') {
        next = column;
        AdvanceTab(next, nextStop, nextX, wrapIndent);
      } else if (c != u' ') {
        break;
      }
      // A tab that would overshoot is not taken, and spaces fill the rest. With Indent 6 and tabs
      // reaching columns 4 and 8, the first tab is kept and 2 spaces are added.
      if (next - wrapIndent > Indent) break;
      indentation += c;
      column = next;
      x = nextX;
      stopIndex = nextStop;
    }
    indentation += Spaces(Indent - (column - wrapIndent));
    const std::u16string_view lineBreak = LineBreakString(LineBreakStyle);
    // An empty search string would be found at the same place again and again, and the loop would
    // never end.
    if (!lineBreak.empty()) {
      std::u16string indented;
      size_t from = 0;
      // The indentation goes in after each break, so the first line, which starts at the caret,
      // gets none, and a text ending in a break ends in indentation.
      for (size_t at; (at = text.find(lineBreak, from)) != std::u16string::npos; from = at + lineBreak.size()) {
        indented.append(text, from, at + lineBreak.size() - from);
        indented += indentation;
      }
      indented.append(text, from, std::u16string::npos);
      text = std::move(indented);
    }
  }
  InsertString(text);
}

void TKVEditorText::ReplaceSelection(const std::u16string& Text) {
  if (!Data || GetReadOnly()) return;
  TUpdateBracket bracket(*this);
  const TAlternateView av = ActiveView;
  TTextSelectionRange& s = *Selections[av];
  // Direction and shape are read now, since the deletion changes the selection.
  const bool forward = s.IsForward();
  // A block wider than one column takes the text as a block again.
  const bool block = s.Rectangular && s.From->Column != s.To->Column;
  TTextCaretPos& caret = *Carets[av];
  SetCaretInView(*s.From, av);
  DropVirtualSpaces(caret, av);
  DeleteSelection();
  if (Text.empty()) return;
  TTextCaretPos start = caret;
  // A width of 0 lets the block take the width of its own longest line.
  if (block) InsertRectangularString(Text, 0, av);
  else InsertString(Text);
  if (WordWrap != 0) {
    // Inserting may wrap the lines anew, so the line number saved in start can be out of date and
    // is worked out again.
    start.Line = -1;
    PlaceCaret(start, av);
    if (DropPosition) RelocatePosition(*DropPosition, av);
  }
  TTextCaretPos end = caret;
  if (forward) SelectInView(start, end, block, av);
  else SelectInView(end, start, block, av);
  // The insertion left the caret at the end; a backward selection has it at the start.
  if (!forward) SetCaretInView(start, av);
}

bool TKVEditorText::InsertPushesOffset(int32_t Offset) {
  const TTextSelectionRange& s = *Selections[ActiveView];
  // With no selection both ends share one offset, so either flag is enough.
  if (s.IsEmpty()) return InsertPushesSelStart || InsertPushesSelEnd;
  int32_t a, b;
  s.GetOffsets(a, b);
  if (Offset == a) return InsertPushesSelStart;
  if (Offset == b) return InsertPushesSelEnd;
  return InsertPushesSelStart || InsertPushesSelEnd;
}

}  // namespace vtq
