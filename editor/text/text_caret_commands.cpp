// The keyboard caret commands of the text editor: Left and Right by caret
// stops or words, Up and Down by lines, pages or paragraphs, Home and End of
// the line, the page or the text, each with or without extending the selection.
#include <algorithm>
#include <climits>
#include <memory>

#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

// Used by the smart Home and End keys. Narrower than IsNonBlank below: a no-break space is not
// blank here, though it shows no ink there.
bool IsBlank(char16_t C) { return C == u'\t' || C == u' '; }

bool IsBreakChar(char16_t C) { return IsLineBreakChar(C); }

// Spaces of the categories Zs, Zl and Zp.
bool IsSeparatorSpace(char16_t C) {
  const uint8_t category = UnicodeCategoryTable()[C];
  return category == ugcZs || category == ugcZl || category == ugcZp;
}

// A character that shows ink: above U+0020 and no separator space.
bool IsNonBlank(char16_t C) { return C > 0x20 && !IsSeparatorSpace(C); }

// These builders record a command's arguments for its macro step under the names of the command's
// own parameters.
std::unique_ptr<TMacroParams> VerticalParams(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong,
                                             bool Rectangular) {
  TMacroParamBuilder b;
  b.Bool(u"WholePage", WholePage).Bool(u"WholeUnit", WholeUnit).Bool(u"ExpandSel", ExpandSel);
  return b.Bool(u"ScrollAlong", ScrollAlong).Bool(u"Rectangular", Rectangular).Take();
}

std::unique_ptr<TMacroParams> LineEndParams(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  TMacroParamBuilder b;
  b.Bool(u"WholeText", WholeText).Bool(u"WholePage", WholePage);
  return b.Bool(u"ExpandSel", ExpandSel).Bool(u"Rectangular", Rectangular).Take();
}

std::unique_ptr<TMacroParams> SideParams(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  TMacroParamBuilder b;
  b.Bool(u"WholeUnit", WholeUnit);
  return b.Bool(u"ExpandSel", ExpandSel).Bool(u"Rectangular", Rectangular).Take();
}

constexpr uint8_t kScrollUp = 4, kScrollDown = 8;

// The common frame of the six commands: the anchor is taken before the move;
// afterwards the selection runs from it to the caret, or is removed.
class TCaretCommand {
 public:
  TCaretCommand(TKVEditorText& Editor, bool ExpandSel, bool Rectangular)
      : e_(Editor), av_(Editor.ActiveView), expand_(ExpandSel), rectangular_(Rectangular) {
    // Paired with EndUpdate in the destructor, so the update also ends if a command returns early.
    // Finish is not part of the destructor: each command calls it once the caret has its final
    // position.
    e_.BeginUpdate();
    TTextCaretPos& caret = Caret();
    // The last entry of the line table marks the end of the text, so the last real line is
    // ViewLineCount - 2. A line number outside that range is brought up to date before the
    // commands read it.
    if (caret.Line < 0 || caret.Line > e_.ViewLineCount[av_] - 2) e_.PlaceCaret(caret, av_);
    const TTextSelectionRange& s = *e_.Selections[av_];
    // An extension continues the selection only when the caret is at its To end; the From end then
    // stays fixed. With the caret elsewhere, a new selection starts at the caret. The anchor is a
    // copy, since the caret itself is about to move.
    const bool fromSelection = ExpandSel && !s.IsEmpty() && caret.Equals(*s.To);
    anchor_ = std::make_unique<TTextCaretPos>(fromSelection ? *s.From : caret);
  }
  ~TCaretCommand() { e_.EndUpdate(); }
  TCaretCommand(const TCaretCommand&) = delete;
  TCaretCommand& operator=(const TCaretCommand&) = delete;

  TTextCaretPos& Caret() { return *e_.Carets[av_]; }

  void Finish() {
    if (expand_) e_.SelectInView(*anchor_, Caret(), rectangular_, av_);
    else if (!(e_.Options.Contains(editPersistentSelection) && e_.HasSelection())) e_.ClearSelection();
  }

 private:
  TKVEditorText& e_;
  TAlternateView av_;
  bool expand_, rectangular_;
  std::unique_ptr<TTextCaretPos> anchor_;
};

// Repaints the caret's old and new line where the active line is highlighted.
void RepaintCaretLines(TKVEditorText& E, int32_t OldLine, int32_t NewLine, TAlternateView AV) {
  if (OldLine == NewLine) return;
  auto* v = dynamic_cast<TKVEditorBaseView*>(E.View);
  if (!v || !v->IsActiveLineHighlighted()) return;
  const int32_t last = E.LastVisibleLine(AV);
  if (OldLine >= E.TopLine[AV] && OldLine <= last) E.PaintLines(OldLine, OldLine, AV);
  if (NewLine >= E.TopLine[AV] && NewLine <= last) E.PaintLines(NewLine, NewLine, AV);
}

bool ComplexLayout(const TKVEditorText& E) {
  return E.TextLayout == tlUniscribeLTR || E.TextLayout == tlUniscribeRTL;
}

// The end of the line above the caret's.
void ToPreviousLineEnd(TKVEditorText& E, TTextCaretPos& Caret, TAlternateView AV) {
  // On the first line the caret stays where it is.
  if (Caret.Line <= 0) return;
  const int32_t line = E.FindLineRelative(Caret.Line, -1, AV, -1);
  E.StickyLine = line;
  // With CaretBiDi the caret is placed by text offset, otherwise by column.
  if (E.CaretBiDi) {
    Caret.Trailing = E.CaretBetweenChars(AV);
    int32_t s, end;
    E.LineBounds(line, AV, s, end);
    E.PlaceCaret(Caret, end, AV, false, false);
    return;
  }
  const int32_t old = Caret.Line;
  Caret.Line = line;
  // INT32_MAX lies beyond the columns of a line, so the caret ends up at the line's end whatever
  // its length.
  E.MoveCaretToColumn(Caret, INT32_MAX, false, true, false, AV, true, false);
  RepaintCaretLines(E, old, Caret.Line, AV);
}

// The start of the line below the caret's.
void ToNextLineStart(TKVEditorText& E, TTextCaretPos& Caret, TAlternateView AV) {
  const int32_t line = E.FindLineRelative(Caret.Line, 1, AV, Caret.Line);
  E.StickyLine = line;
  // A result not below the caret's line means there is no line to go to, and the caret stays.
  if (line <= Caret.Line) return;
  if (E.CaretBiDi) {
    Caret.Trailing = false;
    int32_t s, end;
    E.LineBounds(line, AV, s, end);
    E.PlaceCaret(Caret, s, AV, false, false);
    return;
  }
  const int32_t old = Caret.Line;
  Caret.Line = line;
  E.MoveCaretToColumn(Caret, 0, false, true, false, AV, false, true);
  RepaintCaretLines(E, old, Caret.Line, AV);
}

// With edge selection Left and Right move the caret between the selection's
// ends: from the higher end to the lower (Left) or back (Right); anywhere
// else they remove the selection. False when the rule does not apply.
bool EdgeSelectionMove(TKVEditorText& E, bool Left) {
  if (E.Options.Contains(editPersistentSelection) || !E.Options.Contains(editEdgeSelection) || !E.HasSelection())
    return false;
  TUpdateBracket bracket(E);
  const TAlternateView av = E.ActiveView;
  const TTextSelectionRange& s = *E.Selections[av];
  // The ends are ordered by position, not by the direction in which the selection was made.
  const TTextCaretPos& high = s.IsForward() ? *s.To : *s.From;
  const TTextCaretPos& low = s.IsForward() ? *s.From : *s.To;
  const TTextCaretPos& from = Left ? high : low;
  // With 3 to 8 selected and the caret at 8, Left puts it at 3 and keeps the selection. A second
  // Left finds the caret no longer at the higher end and removes the selection.
  if (E.Carets[av]->Offset == from.Offset) E.SetCaretInView(Left ? low : high, av);
  else E.ClearSelection();
  return true;
}

}  // namespace

// --- Left and Right ---

void TKVEditorText::CaretLeft(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretLeft", SideParams(WholeUnit, ExpandSel, Rectangular), true);
  if (TextSize() == 0) return;
  const TAlternateView av = ActiveView;
  if (!WholeUnit && !ExpandSel && EdgeSelectionMove(*this, true)) return;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  // A wrapped line can begin with an indent that holds no text, so its first caret column is this
  // one and not necessarily 0.
  const int32_t lineStartColumn = GetWrapIndent(caret.Line, av);
  int32_t s, e;
  LineBounds(caret.Line, av, s, e);
  // Past the line's end there are no characters to step over, so the caret goes back one column at
  // a time until the virtual spaces are used up.
  if (!WholeUnit && caret.VirtualSpaces > 0) {
    MoveCaretToColumn(caret, caret.Column - 1, true, true, false, av, false, false);
  } else if (CaretBiDi && ComplexLayout(*this)) {
    // At the line's start no shaped line is fetched, and the null result leads to the end of the
    // line above.
    TUniscribeLine* line = caret.Offset > s ? GetUniscribeLine(caret.Line, av) : nullptr;
    int32_t offset = caret.Offset;
    caret.Trailing = false;
    const bool found = line && line->PrevStop(WordCategories, WholeUnit && CaretComplex, *Data, s, offset);
    // The cached line is released before the caret moves; offset already holds the stop that was
    // found.
    if (line) UniscribeCaches[av]->ReleaseLine(line);
    if (found) PlaceCaret(caret, offset, av, false, false);
    else ToPreviousLineEnd(*this, caret, av);
  } else if (WholeUnit) {
    if (caret.Column <= lineStartColumn) {
      ToPreviousLineEnd(*this, caret, av);
    } else {
      // Back over what is no word, then over the word: its start.
      PosKVEdit p = Data->PosAt(std::min(caret.Offset, e));
      bool sawWord = false;
      int32_t start = -1;
      while (p.Offset > s) {
        // The character is read through a copy, so p still stands behind it when the word turns
        // out to have ended.
        PosKVEdit q = p;
        const bool word = IsWordChar(Data->PrevChar(q));
        if (word) sawWord = true;
        else if (sawWord) {
          start = p.Offset;
          break;
        }
        p = q;
      }
      if (sawWord && start < 0) start = s;
      // With nothing but non-word characters back to the line's start, the caret goes to the start
      // of this line and not to the line above.
      if (sawWord) PlaceCaret(caret, start, av, false, false);
      else MoveCaretToColumn(caret, 0, false, true, false, av, false, false);
    }
  } else if (caret.Column <= lineStartColumn) {
    ToPreviousLineEnd(*this, caret, av);
  } else {
    int32_t target = caret.Column;
    // A column inside a wide character or a tab may leave the caret to the right of the target, so
    // the target moves on until the caret stands at or before it. If columns 7, 6 and 5 all give
    // 8, the step to 4 ends the loop.
    do {
      --target;
      MoveCaretToColumn(caret, target, false, true, false, av, true, false);
    } while (target > 0 && caret.Column > target);
    // The target reached 0 and the caret is still to its right: there is no further stop on this
    // line.
    if (caret.Column > target) ToPreviousLineEnd(*this, caret, av);
  }
  command.Finish();
}

void TKVEditorText::CaretRight(bool WholeUnit, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretRight", SideParams(WholeUnit, ExpandSel, Rectangular), true);
  if (TextSize() == 0) return;
  const TAlternateView av = ActiveView;
  if (!WholeUnit && !ExpandSel && EdgeSelectionMove(*this, false)) return;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  int32_t s, e;
  LineBounds(caret.Line, av, s, e);
  // A rectangular selection may extend past the ends of short lines even when the option is off.
  const bool blockBeyond = Options.Contains(editBeyondEOL) || (ExpandSel && Rectangular);
  auto plainStep = [&] {
    if (caret.Offset < e || blockBeyond) {
      // A column inside characters the shaper drew as one glyph (an emoji and
      // its skin tone, a flag) gives back their start: aim further until the
      // caret moves (past the line's end it does, to the end or beyond it).
      const int32_t from = caret.Offset, fromSpaces = caret.VirtualSpaces;
      int32_t target = caret.Column;
      // The bound ends the loop where the caret cannot move at all. With 3 positions left in the
      // line, tries runs from 0 to 4, so five columns are tried.
      for (int32_t tries = 0; tries <= e - from + 1; ++tries) {
        MoveCaretToColumn(caret, ++target, blockBeyond, true, false, av, false, true);
        if (caret.Offset != from || caret.VirtualSpaces != fromSpaces) break;
      }
    } else {
      ToNextLineStart(*this, caret, av);
    }
  };
  // Mirrors CaretLeft: among virtual spaces one step is one column.
  if (!WholeUnit && caret.VirtualSpaces > 0) {
    MoveCaretToColumn(caret, caret.Column + 1, true, true, false, av, false, false);
  } else if (CaretBiDi && ComplexLayout(*this)) {
    if (s == e) {
      ToNextLineStart(*this, caret, av);
    } else {
      caret.Trailing = CaretBetweenChars(av);
      TUniscribeLine* line = GetUniscribeLine(caret.Line, av);
      int32_t offset = caret.Offset;
      // The second flag is the opposite of toNextWord below: a word selection ends at the word's
      // end unless SelectTillNextWord is on.
      const bool found = line && line->NextStop(WordCategories, WholeUnit && CaretComplex,
                                                WholeUnit && ExpandSel && !SelectTillNextWord, *Data, s, e, offset);
      if (line) UniscribeCaches[av]->ReleaseLine(line);
      if (found) PlaceCaret(caret, offset, av, false, false);
      else plainStep();
    }
  } else if (WholeUnit && caret.Offset < TextSize()) {
    // Moves P over characters that are word characters (Word True) or are not (Word False). It
    // stops in front of the first of the other kind or at End.
    auto skip = [&](PosKVEdit& P, int32_t End, bool Word) {
      while (P.Offset < End) {
        PosKVEdit q = P;
        if (IsWordChar(Data->NextChar(q)) != Word) break;
        P = q;
      }
    };
    // From the line's end the move goes on to the first word of the next line, or to that line's
    // end if it has none.
    if (caret.Offset >= e) {
      const int32_t line = FindLineRelative(caret.Line, 1, av, -1);
      StickyLine = line;
      int32_t ns, ne;
      LineBounds(line, av, ns, ne);
      PosKVEdit p = Data->PosAt(ns);
      skip(p, ne, false);
      PlaceCaret(caret, p.Offset, av, false, false);
    } else {
      PosKVEdit p = Data->PosAt(caret.Offset);
      // In "foo  bar" from offset 0, going to the next word skips "foo" and then the spaces and
      // gives 5. The other order skips spaces first, then the word, and gives 3.
      const bool toNextWord = !ExpandSel || SelectTillNextWord;
      skip(p, e, toNextWord);
      skip(p, e, !toNextWord);
      PlaceCaret(caret, p.Offset, av, false, false);
    }
  } else {
    plainStep();
  }
  command.Finish();
}

// --- Home and End ---

void TKVEditorText::CaretHome(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretHome", LineEndParams(WholeText, WholePage, ExpandSel, Rectangular), true);
  if (TextSize() == 0) return;
  const TAlternateView av = ActiveView;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  if (WholeText) {
    // Trailing is set here when CaretBiDi is off; CaretEnd does the opposite.
    caret.Trailing = CaretBetweenChars(av) && !CaretBiDi;
    PlaceCaret(caret, 0, av, false, false);
  } else if (WholePage) {
    MoveCaretToLine(caret, TopLine[av], Options.Contains(editBeyondEOL), av);
  } else {
    int32_t s, e;
    LineBounds(caret.Line, av, s, e);
    StickyLine = caret.Line;
    // Stays -1 when the option is off or the line is empty, which leads to the plain move to the
    // line's start.
    int32_t smart = -1;
    if (Options.Contains(editSmartHomeKey) && s < e) {
      PosKVEdit p = Data->PosAt(s);
      while (p.Offset < e) {
        PosKVEdit q = p;
        if (!IsBlank(Data->NextChar(q))) break;
        p = q;
      }
      // The offset of the first character that is no tab or space, or the line's end if there is
      // none.
      smart = p.Offset;
    }
    // Home switches between the two places. In "  ab" a caret at 4 goes to 2, then from 2 to 0,
    // and from 0 to 2 again.
    if (smart >= 0 && caret.Offset != smart) {
      caret.Trailing = !CaretBiDi && smart == s;
      PlaceCaret(caret, smart, av, false, false);
    } else if (CaretBetweenChars(av)) {
      caret.Trailing = !CaretBiDi;
      PlaceCaret(caret, s, av, false, false);
    } else {
      caret.Trailing = false;
      MoveCaretToColumn(caret, 0, false, false, false, av, false, false);
    }
  }
  command.Finish();
}

void TKVEditorText::CaretEnd(bool WholeText, bool WholePage, bool ExpandSel, bool Rectangular) {
  TMacroStep step(*this, u"CaretEnd", LineEndParams(WholeText, WholePage, ExpandSel, Rectangular), true);
  if (TextSize() == 0) return;
  const TAlternateView av = ActiveView;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  if (WholeText) {
    caret.Trailing = CaretBetweenChars(av) && CaretBiDi;
    // The closing entry of the line table holds the offset at which the text ends.
    PlaceCaret(caret, ViewLines(av)[ViewLineCount[av] - 1].offset, av, false, false);
  } else if (WholePage) {
    MoveCaretToLine(caret, FindLineRelative(TopLine[av], LinesPerPage[av] - 1, av, -1),
                    Options.Contains(editBeyondEOL), av);
  } else {
    int32_t s, e;
    LineBounds(caret.Line, av, s, e);
    caret.Trailing = CaretBetweenChars(av) && CaretBiDi;
    StickyLine = caret.Line;
    int32_t target = e;
    // The counterpart of the smart Home key. In "ab" followed by two spaces, a caret at 0 goes to
    // 2, behind the last non-blank character; a caret already at 2 goes to the line's end at 4.
    if (Options.Contains(editSmartEndKey) && s < e) {
      PosKVEdit p = Data->PosAt(e);
      while (p.Offset > s) {
        PosKVEdit q = p;
        if (!IsBlank(Data->PrevChar(q))) break;
        p = q;
      }
      if (caret.Offset != p.Offset) target = p.Offset;
    }
    PlaceCaret(caret, target, av, false, false);
  }
  command.Finish();
}

// --- Up and Down ---

namespace {

// A displayed line without word wrap is empty when, after separator spaces
// above U+0020, a line break or the end of the text follows.
bool LineIsEmpty(TKVEditorText& E, int32_t Line, TAlternateView AV) {
  int32_t s, e;
  E.LineBounds(Line, AV, s, e);
  PosKVEdit p = E.Data->PosAt(s);
  while (p.Offset < E.Data->Size) {
    const char16_t c = E.Data->NextChar(p);
    // Breaks are tested first, because CR and LF are themselves below U+0020 and would fail the
    // next test.
    if (IsBreakChar(c)) return true;
    // A plain space or a tab makes the line count as not empty, even if nothing else follows.
    if (c <= 0x20 || !IsSeparatorSpace(c)) return false;
  }
  return true;
}

// Whether [From, To) holds a non-blank character.
bool HoldsNonBlank(TKVEditorData& Data, int32_t From, int32_t To) {
  PosKVEdit p = Data.PosAt(From);
  // Reading a character moves p on, so the loop needs no step of its own.
  while (p.Offset < To)
    if (IsNonBlank(Data.NextChar(p))) return true;
  return false;
}

// The paragraph moves of WholeUnit Up and Down: the line the caret goes to.
int32_t ParagraphMoveTarget(TKVEditorText& E, const TTextCaretPos& Caret, bool Down, bool ExpandSel,
                                   TAlternateView AV) {
  const int32_t last = E.ViewLineCount[AV] - 2;
  // With word wrap on, a paragraph can cover several displayed lines, so the search goes over
  // paragraphs and then finds the displayed line of the result.
  if (E.WordWrap != 0) {
    const int32_t para = E.FindParagraph(Caret.Offset);
    // The closing entry is not a paragraph of its own, but it lets holds read entry P + 1 for the
    // last one.
    const int32_t lastPara = E.LineBreakCount - 2;
    auto firstLine = [&](int32_t P) { return E.FindLine(E.LineBreaks[P].offset, AV); };
    auto holds = [&](int32_t P) { return HoldsNonBlank(*E.Data, E.LineBreaks[P].offset, E.LineBreaks[P + 1].offset); };
    if (Down) {
      for (int32_t p = para + 1; p <= lastPara; ++p)
        if (holds(p)) return firstLine(p);
      // No later paragraph holds ink: the last one is taken. The maximum keeps the index from
      // going below 0.
      return firstLine(std::max(lastPara, 0));
    }
    for (int32_t p = para - 1; p > 0; --p)
      if (holds(p)) return firstLine(p);
    return 0;
  }
  const int32_t line = Caret.Line;
  if (!Down) {
    int32_t current = std::max(line - 1, 0);
    while (current > 0 && !LineIsEmpty(E, current - 1, AV)) --current;
    return current;
  }
  if (line >= last) return last;
  int32_t current = line + 1;
  while (current < last && !LineIsEmpty(E, current + 1, AV)) ++current;
  if (!ExpandSel) {
    int32_t s, e;
    for (++current; current < last; ++current) {
      E.LineBounds(current, AV, s, e);
      if (HoldsNonBlank(*E.Data, s, e)) break;
    }
    // The loop's first step can take current one past the last line when the paragraph reaches the
    // end of the text.
    current = std::min(current, last);
  }
  return current;
}

}  // namespace

void TKVEditorText::CaretUp(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) {
  TMacroStep step(*this, u"CaretUp", VerticalParams(WholePage, WholeUnit, ExpandSel, ScrollAlong, Rectangular), true);
  if (TextSize() == 0 || Carets[ActiveView]->Offset == 0) return;
  const TAlternateView av = ActiveView;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  const bool beyond = Options.Contains(editBeyondEOL) || (ExpandSel && Rectangular);
  const int32_t line = caret.Line;
  // There is no line above to extend to, so the selection runs to the start of the text. A
  // rectangular one keeps its columns and takes the ordinary move.
  if (line == 0 && ExpandSel && !Rectangular) {
    caret.Trailing = CaretBetweenChars(av) && !CaretBiDi;
    PlaceCaret(caret, 0, av, false, true);
  } else if (WholePage) {
    // The first page move goes to the top line of the page without scrolling. With the top line at
    // 40 and 30 lines a page, a caret on 45 goes to 40; the next move aims 30 lines further up and
    // scrolls.
    if (!ScrollAlong && TopLine[av] < line) {
      MoveCaretToLine(caret, TopLine[av], beyond, av);
    } else {
      MoveCaretToLine(caret, FindLineRelative(line, -LinesPerPage[av], av, -1), beyond, av);
      Scroll(kScrollUp, av, true, false, 1);
    }
  } else {
    if (WholeUnit) {
      // The pause covers both the search for the target line and the move to it, as both lie in
      // its block.
      TParagraphPause pause(*this, TParagraphPause::pkOffset, caret.Offset);
      MoveCaretToLine(caret, ParagraphMoveTarget(*this, caret, false, ExpandSel, av), beyond, av);
    } else {
      MoveCaretToLine(caret, FindLineRelative(line, -1, av, -1), beyond, av);
    }
    if (ScrollAlong) Scroll(kScrollUp, av, false, false, 1);
  }
  command.Finish();
}

void TKVEditorText::CaretDown(bool WholePage, bool WholeUnit, bool ExpandSel, bool ScrollAlong, bool Rectangular) {
  TMacroStep step(*this, u"CaretDown", VerticalParams(WholePage, WholeUnit, ExpandSel, ScrollAlong, Rectangular),
                  true);
  if (TextSize() == 0 || Carets[ActiveView]->Offset == TextSize()) return;
  const TAlternateView av = ActiveView;
  TCaretCommand command(*this, ExpandSel, Rectangular);
  TTextCaretPos& caret = command.Caret();
  const bool beyond = Options.Contains(editBeyondEOL) || (ExpandSel && Rectangular);
  const int32_t line = caret.Line;
  // On the last line an extension runs to the end of the text, as CaretUp runs to the start from
  // the first one.
  if (line >= ViewLineCount[av] - 2 && ExpandSel && !Rectangular) {
    caret.Trailing = CaretBetweenChars(av) && CaretBiDi;
    PlaceCaret(caret, TextSize(), av, true, true);
  } else if (WholePage) {
    if (!ScrollAlong && line < TopLine[av] + LinesPerPage[av] - 1) {
      MoveCaretToLine(caret, FindLineRelative(TopLine[av], LinesPerPage[av] - 1, av, -1), beyond, av);
    } else {
      MoveCaretToLine(caret, FindLineRelative(line, LinesPerPage[av], av, -1), beyond, av);
      Scroll(kScrollDown, av, true, false, 1);
    }
  } else {
    if (WholeUnit) {
      // The search downwards can read up to the end of the text, so that offset is passed here
      // instead of the caret's.
      TParagraphPause pause(*this, TParagraphPause::pkOffset, TextSize());
      MoveCaretToLine(caret, ParagraphMoveTarget(*this, caret, true, ExpandSel, av), beyond, av);
    } else {
      MoveCaretToLine(caret, FindLineRelative(line, 1, av, -1), beyond, av);
    }
    if (ScrollAlong) Scroll(kScrollDown, av, false, false, 1);
  }
  command.Finish();
}

}  // namespace vtq
