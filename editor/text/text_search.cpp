// The text editor's side of the program's find and replace commands: the
// pieces of text a search driver hands the matcher, the replacements it lets
// the editor make (each replace-all one undo step), and the quick search for
// the word at the caret.
#include <algorithm>

#include "editor/text/edit_text.h"
#include "editor/text/paragraph_scan.h"
#include "editor/text/text_command_frame.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// A cursor on Offset (clamped to the text); without text only the offset.
void PlaceCursor(TKVEditorData* Data, PosKVEdit& P, int32_t Offset) {
  P = PosKVEdit{};
  if (!Data) return;
  P.Offset = std::clamp(Offset, 0, Data->Size);
  Data->LocatePos(P);
}

// The cursor of a piece that does not exist.
void NoCursor(PosKVEdit& P) {
  P = PosKVEdit{};
  P.Offset = -1;
}

}  // namespace

// --- Paragraph bounds ---

void TKVEditorText::SearchParagraphBounds(int32_t Offset, int32_t& Start, int32_t& NextStart) {
  if (!Data || SyncDataCount == 0 || LineBreakCount < 2) {
    FindParagraphBounds(Offset, Start, NextStart);
    return;
  }
  // A data-sync bracket (a replace-all over the whole text) holds the index
  // back: its entries before the first change still hold, from there the
  // text itself is read.
  const int32_t size = Data->Size;
  Offset = std::clamp(Offset, 0, size);
  Start = 0;
  bool atStart = Offset == 0;
  if (!atStart) {
    PosKVEdit before = Data->PosAt(Offset), at = before;
    const char16_t c = Data->PrevChar(before);
    atStart = IsLineBreakChar(c) && !(c == u'\r' && Offset < size && Data->NextChar(at) == u'\n');
  }
  if (atStart) {
    Start = Offset;
  } else {
    const int32_t valid = SyncFrom < 0 ? INT32_MAX : SyncFrom;
    int32_t lo = 0, hi = LineBreakCount - 2;  // the last entry below both Offset and the first change
    while (lo < hi) {
      const int32_t mid = (lo + hi + 1) / 2;
      if (LineBreaks[mid].offset <= Offset && LineBreaks[mid].offset < valid) lo = mid;
      else hi = mid - 1;
    }
    Start = std::min(LineBreaks[lo].offset, Offset);
  }
  TParagraphScanner scanner(*Data);
  int32_t from = Start;
  while (true) {
    TKVEditorLineBreakArray found;
    const int32_t goOn = scanner.Scan(from, size, found, 64);
    for (const TKVEditorLineBreak& e : found) {
      if (e.offset > Offset) {
        NextStart = e.offset;
        return;
      }
      Start = e.offset;
    }
    if (goOn >= size || goOn <= from) break;
    from = goOn;
  }
  NextStart = size;
}

// --- Pieces ---

bool TKVEditorText::ParagraphPiece(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd) {
  const int32_t o = Start.Offset;
  auto empty = [&] {
    Stop = Start;
    return false;
  };
  if (!Data || RangeStart == RangeEnd) return empty();
  int32_t from, next;
  if (RangeStart < RangeEnd) {
    if (o >= RangeEnd) return empty();
    SearchParagraphBounds(o, from, next);
    RangeStart = from;
    RangeEnd = next;
  } else {
    if (o <= RangeEnd) return empty();
    SearchParagraphBounds(o, from, next);
    if (o == from) {
      if (from == 0) return empty();
      SearchParagraphBounds(from - 1, from, next);
    }
    RangeEnd = from;
    RangeStart = next;
  }
  PlaceCursor(Data, Start, RangeStart);
  PlaceCursor(Data, Stop, RangeEnd);
  return RangeStart != RangeEnd;
}

void TKVEditorText::RowPiece(bool Backward, int32_t Position, int32_t Limit, PosKVEdit& Start, PosKVEdit& Stop,
                             int32_t& RowStart, int32_t& RowEnd) {
  NoCursor(Start);
  NoCursor(Stop);
  RowStart = RowEnd = -1;
  if (!Data) return;
  const TAlternateView av = ActiveView;
  for (TTextCaretPos* p : {SearchRange->From.get(), SearchRange->To.get()})
    if (p->Line < 0) PlaceCaret(*p, av);
  int32_t left, right, top, bottom;
  SearchRange->GetColumnsAndLines(left, right, top, bottom);
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, bottom + 1);
  const int32_t lastLine = ViewLineCount[av] - 2;
  bottom = std::min(bottom, lastLine);
  auto row = [&](int32_t Line, int32_t& From, int32_t& To) {
    int32_t leading, trailing;
    ColumnsToOffsets(Line, left, right, av, From, To, leading, trailing);
    // Columns wholly beyond the line's end, or no text between them.
    return leading == 0 && From < To;
  };
  int32_t from, to;
  if (!Backward) {
    for (int32_t line = std::max(FindLine(Position, av), top); line <= bottom; ++line) {
      const bool usable = row(line, from, to);
      if (from >= Limit) break;
      if (!usable || Position >= to) continue;
      PlaceCursor(Data, Start, std::max(Position, from));
      PlaceCursor(Data, Stop, std::min(to, Limit));
      RowStart = from;
      RowEnd = to;
      return;
    }
  } else {
    for (int32_t line = std::min(FindLine(Position, av), bottom); line >= top && line >= 0; --line) {
      const bool usable = row(line, from, to);
      if (to <= Limit) break;
      if (!usable || Position <= from) continue;
      PlaceCursor(Data, Start, std::min(to, Position));
      PlaceCursor(Data, Stop, std::max(from, Limit));
      RowStart = from;
      RowEnd = to;
      return;
    }
  }
}

namespace {

// The selection becomes the search range when it is not inside it already
// (widened to whole paragraphs for a search by whole lines).
void TakeSelectionAsSearchRange(TKVEditorText& E, bool WholeLines) {
  if (!E.HasSelection()) return;
  if (E.HasSearchRange() && E.SearchRange->ContainsRange(*E.Selections[E.ActiveView])) return;
  if (WholeLines) {
    int32_t first, after;
    E.SelectFullParasRange(first, after);
  }
  E.SelectionToSearchRange();
}

bool UsableRange(TKVEditorText& E, bool InRange) { return InRange && (E.HasSearchRange() || E.HasSelection()); }

}  // namespace

void TKVEditorText::SearchAll(bool Backward, bool SkipSelection, PosKVEdit& Start, PosKVEdit& Stop,
                              int32_t& RangeStart, int32_t& RangeEnd, bool& Wrap, bool& InRange, bool WholeLines) {
  const TAlternateView av = ActiveView;
  const int32_t size = TextSize();
  // The selection's end where a search in this direction begins (beyond the
  // selection with SkipSelection) while the caret stands at one of its ends.
  auto selectionStart = [&](int32_t& Offset) {
    const TTextSelectionRange& s = *Selections[av];
    const int32_t caret = Carets[av]->Offset;
    if (s.IsEmpty() || (caret != s.From->Offset && caret != s.To->Offset)) return false;
    Offset = ((Backward != s.IsForward()) != SkipSelection) ? s.From->Offset : s.To->Offset;
    return true;
  };
  int32_t start = Carets[av]->Offset;
  if (!UsableRange(*this, InRange)) {
    InRange = false;
    ClearSearchRange();
    selectionStart(start);
    RangeStart = Backward ? size : 0;
    RangeEnd = Backward ? 0 : size;
    PlaceCursor(Data, Start, start);
    PlaceCursor(Data, Stop, RangeEnd);
    if (WholeLines) ParagraphPiece(Start, Stop, RangeStart, RangeEnd);
    Wrap = Backward ? Start.Offset < size : Start.Offset > 0;
  } else {
    TakeSelectionAsSearchRange(*this, WholeLines);
    TTextSelectionRange& r = *SearchRange;
    const TTextSelectionRange& s = *Selections[av];
    TTextCaretPos& caret = *Carets[av];
    if (caret.Line < 0) PlaceCaret(caret, av);
    const bool inside = r.Rectangular ? r.ContainsColumn(caret.Column, caret.Line, true)
                                      : r.ContainsOffsetInside(caret.Offset);
    if (!(!s.IsEmpty() && !s.Equals(r) && selectionStart(start))) {
      if (inside) start = caret.Offset;
      else start = (Backward != r.IsForward()) ? r.From->Offset : r.To->Offset;
    }
    if (r.Rectangular && !WholeLines) {
      RowPiece(Backward, start, Backward ? 0 : size, Start, Stop, RangeStart, RangeEnd);
      Wrap = Start.Offset >= 0;
      if (!Wrap) {
        RangeStart = RangeEnd = start;
        PlaceCursor(Data, Start, start);
        Stop = Start;
      }
    } else {
      int32_t lo, hi;
      r.GetOffsets(lo, hi);
      RangeStart = Backward ? hi : lo;
      RangeEnd = Backward ? lo : hi;
      PlaceCursor(Data, Start, start);
      if (WholeLines) {
        ParagraphPiece(Start, Stop, RangeStart, RangeEnd);
        Wrap = Backward ? Start.Offset < hi : Start.Offset > lo;
      } else {
        PlaceCursor(Data, Stop, RangeEnd);
        Wrap = Backward ? start < RangeStart : start > RangeStart;
      }
    }
  }
  SearchStart = Start.Offset;
  SearchWrapped = false;
}

namespace {

// SearchFirst (forward) and SearchLast (backward): a pass that starts at the
// range's end where a search in this direction begins.
void SearchFromRangeEnd(TKVEditorText& E, bool Backward, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart,
                        int32_t& RangeEnd, bool SecondPass, bool& InRange, bool WholeLines) {
  const int32_t size = E.TextSize();
  E.SearchWrapped = SecondPass;
  int32_t lo = 0, hi = size;
  if (!UsableRange(E, InRange)) {
    InRange = false;
    E.ClearSearchRange();
  } else {
    if (!SecondPass) TakeSelectionAsSearchRange(E, WholeLines);
    if (E.SearchRange->Rectangular && !WholeLines) {
      const int32_t limit = SecondPass ? E.SearchStart : (Backward ? 0 : size);
      E.RowPiece(Backward, Backward ? size : 0, limit, Start, Stop, RangeStart, RangeEnd);
      if (SecondPass) return;
      // Forward, a rectangle without rows searches nothing, from offset 0.
      if (Start.Offset < 0 && !Backward) {
        InRange = false;
        E.ClearSearchRange();
        RangeStart = RangeEnd = 0;
        PlaceCursor(E.Data, Start, 0);
        Stop = Start;
      }
      if (Start.Offset >= 0) E.SearchStart = Start.Offset;
      return;
    }
    E.SearchRange->GetOffsets(lo, hi);
  }
  RangeStart = Backward ? hi : lo;
  RangeEnd = Backward ? lo : hi;
  PlaceCursor(E.Data, Start, RangeStart);
  PlaceCursor(E.Data, Stop, SecondPass ? E.SearchStart : RangeEnd);
  if (WholeLines) E.ParagraphPiece(Start, Stop, RangeStart, RangeEnd);
  if (!SecondPass) E.SearchStart = RangeStart;
}

}  // namespace

void TKVEditorText::SearchFirst(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd,
                                bool SecondPass, bool& InRange, bool WholeLines) {
  SearchFromRangeEnd(*this, false, Start, Stop, RangeStart, RangeEnd, SecondPass, InRange, WholeLines);
}

void TKVEditorText::SearchLast(PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart, int32_t& RangeEnd,
                               bool SecondPass, bool& InRange, bool WholeLines) {
  SearchFromRangeEnd(*this, true, Start, Stop, RangeStart, RangeEnd, SecondPass, InRange, WholeLines);
}

bool TKVEditorText::SearchNextBlock(int32_t Position, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart,
                                    int32_t& RangeEnd, bool WholeLines) {
  if (WholeLines) {
    if (HasSearchRange()) {
      SearchRange->GetOffsets(RangeStart, RangeEnd);
    } else {
      RangeStart = 0;
      RangeEnd = TextSize();
    }
    PlaceCursor(Data, Start, Position);
    return ParagraphPiece(Start, Stop, RangeStart, RangeEnd);
  }
  if (!SearchRange->IsWide()) return false;
  RowPiece(false, Position, TextSize(), Start, Stop, RangeStart, RangeEnd);
  return Start.Offset >= 0 && Start.Offset != Stop.Offset;
}

bool TKVEditorText::SearchPreviousBlock(int32_t Position, PosKVEdit& Start, PosKVEdit& Stop, int32_t& RangeStart,
                                        int32_t& RangeEnd, bool WholeLines) {
  if (WholeLines) {
    if (HasSearchRange()) {
      SearchRange->GetOffsets(RangeEnd, RangeStart);
    } else {
      RangeStart = TextSize();
      RangeEnd = 0;
    }
    PlaceCursor(Data, Start, Position);
    return ParagraphPiece(Start, Stop, RangeStart, RangeEnd);
  }
  if (!SearchRange->IsWide()) return false;
  RowPiece(true, Position, 0, Start, Stop, RangeStart, RangeEnd);
  return Start.Offset >= 0 && Start.Offset != Stop.Offset;
}

bool TKVEditorText::SearchNeedsBlocks(bool WholeLines) {
  return !WholeLines || ParagraphThread || ParagraphsComplete();
}

// --- Replacing ---

void TKVEditorText::BeginReplaceAll(bool Cut) {
  TReplaceAllState state;
  if (Data && !GetReadOnly()) {
    state.Active = true;
    state.WholeText = !HasSearchRange();
    state.UndoOpened = CanRecordUndo() && !PendingEdit;
    if (state.WholeText) {
      if (state.UndoOpened) BeginUndoEdit<TKVEditorUndoReplaceMatchAll>(false, false);
      BeginUpdate();
      // The count finishes first (and its thread is freed), so the bracket
      // starts from a complete index and nothing counts meanwhile.
      CompleteParagraphs();
      BeginSyncData();
    } else {
      if (state.UndoOpened) BeginUndo<TKVEditorUndoReplaceMatchAll>();
      BeginUpdate();
      // Replacements at the range's start stay inside it, those at its end widen it.
      InsertPushesSelStart = false;
      InsertPushesSelEnd = true;
      InsertPushesAll = false;
    }
    if (state.UndoOpened)
      if (auto* item = dynamic_cast<TKVEditorUndoReplaceMatchAll*>(PendingEdit.get())) item->Cut = Cut;
  }
  ReplaceAlls.push_back(state);
}

void TKVEditorText::EndReplaceAll() {
  if (ReplaceAlls.empty()) return;
  const TReplaceAllState state = ReplaceAlls.back();
  ReplaceAlls.pop_back();
  if (!state.Active) return;
  InsertPushesSelStart = true;
  InsertPushesSelEnd = false;
  InsertPushesAll = true;
  // The undo item and the update bracket close also when the layout update throws.
  struct TClose {
    TKVEditorText& E;
    bool Undo;
    ~TClose() {
      if (Undo && E.PendingEdit) E.EndUndo();
      E.EndUpdate();
    }
  } close{*this, state.UndoOpened};
  // The update at the end of the bracket puts the ends of a block back on their columns.
  if (state.WholeText) EndSyncData(false, true);
}

namespace {

// The flags and the item of one replacement, restored and closed on every path.
class TReplaceFrame {
 public:
  explicit TReplaceFrame(TKVEditorText& Editor) : editor_(Editor), pushStart_(Editor.InsertPushesSelStart) {
    if (editor_.CanRecordUndo() && !editor_.PendingEdit) editor_.BeginUndo<TKVEditorUndoReplaceMatch>();
    editor_.BeginUpdate();
    editor_.InsertPushesSelStart = false;
  }
  ~TReplaceFrame() {
    editor_.InsertPushesSelStart = pushStart_;
    editor_.KeepDeletedData = false;
    // A replace-all's own item stays open for the next replacement.
    if (dynamic_cast<TKVEditorUndoReplaceMatch*>(editor_.PendingEdit.get())) editor_.EndUndo();
    editor_.EndUpdate();
  }
  TReplaceFrame(const TReplaceFrame&) = delete;
  TReplaceFrame& operator=(const TReplaceFrame&) = delete;

  // After a deletion: the removed text to Collect, identical texts shared with earlier changes.
  void Deleted(TKVEditorData* Collect, int32_t CollectOffset) {
    if (Collect && editor_.KeptData) editor_.AppendKeptData(*Collect, CollectOffset);
    if (auto* e = editor_.RecordingEdit()) e->ShareDataWithPrevious();
  }

 private:
  TKVEditorText& editor_;
  bool pushStart_;
};

}  // namespace

void TKVEditorText::ReplaceMatch(int32_t& MatchStart, int32_t& MatchEnd, TKVEditorData* Replacement,
                                 bool KeepReplacement, TKVEditorData* Collect, int32_t CollectOffset) {
  std::unique_ptr<TKVEditorData> owned(KeepReplacement ? nullptr : Replacement);
  if (!Data || GetReadOnly()) return;
  if (MatchStart == MatchEnd && !Replacement) return;
  TReplaceFrame frame(*this);
  KeepDeletedData = Collect != nullptr;
  // Whole characters, and never half a CR LF pair.
  if (MatchStart < MatchEnd) {
    MatchStart = AlignOffset(MatchStart, false);
    MatchEnd = AlignOffset(MatchEnd, true);
  } else if (MatchStart > MatchEnd) {
    MatchStart = AlignOffset(MatchStart, true);
    MatchEnd = AlignOffset(MatchEnd, false);
  }
  const int32_t lo = std::min(MatchStart, MatchEnd), hi = std::max(MatchStart, MatchEnd);
  // The buffer never takes a replacement inserted by reference: a recording
  // item gets a copy of its own, so the caller's object stays the caller's.
  if (lo < hi) {
    if (!Replacement) Data->Delete(lo, hi);
    else if (KeepReplacement) Data->ReplaceData(lo, hi, *Replacement);
    else Data->ReplaceDataOwned(lo, hi, std::move(owned));
  } else if (Replacement) {
    if (KeepReplacement) Data->InsertData(MatchStart, *Replacement);
    else Data->InsertDataOwned(MatchStart, std::move(owned));
  }
  frame.Deleted(Collect, CollectOffset);
}

void TKVEditorText::ReplaceMatchData(TKVEditorData* Replacement, bool KeepReplacement, TKVEditorData* Collect,
                                     int32_t CollectOffset) {
  std::unique_ptr<TKVEditorData> owned(KeepReplacement ? nullptr : Replacement);
  if (!Data || GetReadOnly()) return;
  if (!HasSelection() && !Replacement) return;
  const TAlternateView av = ActiveView;
  TReplaceFrame frame(*this);
  TTextSelectionRange& s = *Selections[av];
  if (Carets[av]->Offset != s.To->Offset) SetCaretInView(*s.To, av);
  if (HasSelection()) {
    KeepDeletedData = Collect != nullptr;
    DeleteSelectionInView(av, true);
    KeepDeletedData = false;
    frame.Deleted(Collect, CollectOffset);
  }
  if (!Replacement) return;
  const int32_t p = Carets[av]->Offset, before = Data->Size;
  if (KeepReplacement) Data->InsertData(p, *Replacement);
  else Data->InsertDataOwned(p, std::move(owned));
  // The caret ends behind the replacement also where inserting does not push it.
  const int32_t end = p + Data->Size - before;
  if (Carets[av]->Offset != end) SetCaretOffsetInView(av, end);
  SelectOffsetsInView(p, end, false, av);
}

// --- Instant search ---

void TKVEditorText::WidenOverChars(int32_t& Lo, int32_t& Hi, const std::function<bool(char16_t)>& Test) {
  if (!Data) return;
  PosKVEdit p = Data->PosAt(Lo);
  while (p.Offset > 0) {
    PosKVEdit q = p;
    if (!Test(Data->PrevChar(q))) break;
    p = q;
  }
  Lo = p.Offset;
  p = Data->PosAt(Hi);
  while (p.Offset < Data->Size) {
    PosKVEdit q = p;
    if (!Test(Data->NextChar(q))) break;
    p = q;
  }
  Hi = p.Offset;
}

void TKVEditorText::InstantSearch(bool Backward) {
  if (!Data || Data->Size == 0) return;
  TTextCommandFrame frame(*this, u"InstantSearch", TMacroParamBuilder().Bool(u"Backward", Backward).Take());
  frame.OpenUpdate();
  const TAlternateView av = ActiveView;
  const TTextSelectionRange& s = *Selections[av];
  TTextCaretPos& caret = *Carets[av];
  int32_t from = caret.Offset, to = caret.Offset;
  if (!s.IsEmpty()) {
    for (TTextCaretPos* p : {&caret, s.From.get(), s.To.get()})
      if (p->Line < 0) p->Line = LineOfPosition(*p, av);
  }
  if (!s.IsEmpty() && s.From->Line == s.To->Line && s.Contains(caret)) {
    s.GetOffsets(from, to);
  } else {
    WidenOverChars(from, to, [this](char16_t c) { return IsWordChar(c); });
  }
  if (from >= to) return;
  const std::u16string term = UnicodeLowerCase(Data->GetText(from, to));
  int32_t a = 0, b = 0;
  bool found = false;
  if (Backward) {
    if (from > 0) found = Data->FindTextInRange(term, from, 0, a, b, cmUnicode);
  } else if (to < Data->Size) {
    found = Data->FindTextInRange(term, to, Data->Size, a, b, cmUnicode);
  }
  if (!found) return;
  const int32_t matchStart = std::min(a, b), matchEnd = std::max(a, b);
  SetCaretOffsetInView(av, matchEnd);
  SelectOffsetsInView(matchStart, matchEnd, false, av);
  ScrollCaretToCenter(true);
}

}  // namespace vtq
