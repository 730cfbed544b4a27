// Provisional lines: a large text laid out again in the background while the
// caret's neighbourhood is laid out at once (see edit_text.h).
#include <algorithm>

#include "editor/text/char_cells.h"
#include "editor/text/edit_text.h"
#include "editor/text/paragraph_thread.h"

namespace vtq {

namespace {

int32_t FirstStartingAtOrAfter(const TLineIndex& Lines, int32_t Count, int32_t Offset) {
  return static_cast<int32_t>(std::lower_bound(Lines.begin(), Lines.begin() + Count, Offset,
                                               [](const TKVEditorLineBreak& e, int32_t o) { return e.offset < o; }) -
                              Lines.begin());
}

// Makes room for N lines in place of view lines [K0, K1) of Count: the lines
// after them, with their indents, move, and the arrays grow in steps of 4,096
// lines. Gives the new count.
template <class TLines, class TIndents>
int32_t OpenViewLines(TLines& Lines, TIndents& Indents, bool WithIndents, int32_t K0, int32_t K1, int32_t Count,
                      int32_t N) {
  const int32_t delta = N - (K1 - K0), newCount = Count + delta;
  if (newCount > static_cast<int32_t>(Lines.size())) Lines.resize(static_cast<size_t>((newCount + 4095) / 4096 * 4096));
  if (WithIndents && Indents.size() < Lines.size()) Indents.resize(Lines.size());
  if (delta != 0) {
    Lines.MoveEntries(K1, Count, K1 + delta);
    if (WithIndents) Indents.MoveEntries(K1, Count, K1 + delta);
  }
  return newCount;
}

}  // namespace

bool TKVEditorText::RelayoutRunning() const { return ParagraphThread && ParagraphThread->Relayout; }

bool TKVEditorText::ProvisionalLayoutApplies() {
  if (!Data || WordWrap == 0 || ParagraphsIncomplete || LineBreakCount < 2 || !IsCurrentEditor()) return false;
  if (ParagraphThread && !ParagraphThread->Relayout) return false;
  if (LineBreaks[LineBreakCount - 1].offset != TextSize()) return false;
  // The alternate view reads the main view's lines, or has none.
  if (Views[avAlternate] && WordWrap == -1 && !ViewsSameWidth) return false;
  const TWrapRules rules = WrapRules(avMain);
  return rules.Wrapping && !rules.Shaped;
}

void TKVEditorText::StartProvisionalLayout() {
  // What the view showed: the caret's row while it is on screen, else the top line's text.
  int32_t row = -1, topOffset = 0;
  const bool hadLines = ViewLineCount[avMain] >= 2;
  if (hadLines) {
    // A view that showed paragraphs until now has an empty array of its own already.
    const auto& shown = ViewLines(avMain);
    const bool own = static_cast<int32_t>(shown.size()) >= ViewLineCount[avMain];
    const int32_t top = std::clamp(TopLine[avMain], 0, (own ? ViewLineCount[avMain] : LineBreakCount) - 1);
    topOffset = own ? shown[static_cast<size_t>(top)].offset : LineBreaks[static_cast<size_t>(top)].offset;
    const int32_t line = Carets[avMain] ? Carets[avMain]->Line : -1;
    if (line >= top && line < top + std::max(LinesPerPage[avMain], 1)) row = line - top;
  }
  StopParagraphThread(false);
  relayoutPending_ = false;
  auto& lines = OwnViewLines[avMain];
  lines.AssignFrom(LineBreaks, LineBreakCount);
  OwnViewLineIndents[avMain].assign(WordWrapIndent < 0 ? lines.size() : 0, 0);
  ViewLineSource[avMain] = vlsOwn;
  ViewLineCount[avMain] = LineBreakCount;
  ViewLineCapacity[avMain] = static_cast<int32_t>(lines.size());
  ViewLineSource[avAlternate] = vlsMainView;
  OwnViewLines[avAlternate].clear();
  OwnViewLineIndents[avAlternate].clear();
  ViewLineCapacity[avAlternate] = 0;
  ViewLineCount[avAlternate] = Views[avAlternate] ? ViewLineCount[avMain] : 0;
  InvalidateCachedLines(0, INT32_MAX, 0);
  RelayoutTo = 0;
  ProvisionalStretches.clear();
  StartRelayoutThread(0);
  const int32_t caret = Carets[avMain] ? std::clamp(Carets[avMain]->Offset, 0, TextSize()) : 0;
  LayOutAround(caret);
  if (row < 0 && hadLines) LayOutAround(topOffset);
  if (!hadLines) return;
  const int32_t last = ViewLineCount[avMain] - 2;
  TopLine[avMain] = row >= 0 ? std::max(LastAtOrBefore(lines, last, caret) - row, 0)
                             : LastAtOrBefore(lines, last, topOffset);
}

void TKVEditorText::StartRelayoutThread(int32_t Para) {
  ++threadGeneration_;
  auto* t = new TThreadKVEditorTextParagraphs(this);
  const TKVEditorLineBreak from = LineBreaks[Para];
  t->BeginRelayout(from.offset, from.style, Para,
                   FirstStartingAtOrAfter(OwnViewLines[avMain], ViewLineCount[avMain] - 1, from.offset));
  RelayoutTo = from.offset;
  ParagraphThread = t;
  t->Start();
}

void TKVEditorText::LayOutAround(int32_t Offset, bool InChange) {
  if (!RelayoutRunning() || ViewLineCount[avMain] < 2 || LineBreakCount < 2) return;
  if (!InChange && (relayoutHold_ || SyncDataCount != 0 || Data->ModifyLevel.load() > 0)) return;
  const int32_t size = TextSize();
  Offset = std::clamp(Offset, 0, size);
  if (Offset < RelayoutTo) return;
  const int32_t p = LastAtOrBefore(LineBreaks, LineBreakCount - 2, Offset);
  const int32_t pStart = LineBreaks[p].offset, pEnd = LineBreaks[p + 1].offset;
  constexpr int32_t kMargin = 4096;
  for (auto [from, to] : ProvisionalStretches)
    if (from <= std::max(Offset - kMargin, pStart) && (to >= std::min(Offset + kMargin, pEnd) || to >= size)) return;
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LayoutLineCount = 0;
  int32_t from = pStart, to = pEnd;
  if (pEnd - pStart > 2 * kStretchBytes) {
    // A long paragraph: a window from a word start before Offset. Its first
    // lines may break otherwise than when the paragraph is laid out from its
    // start; the thread's lines put that right.
    if (RelayoutTo > pStart && Offset - kStretchBytes <= RelayoutTo) {
      // From the last final line: the window goes on as the final lines will.
      const int32_t line = LastAtOrBefore(OwnViewLines[avMain], ViewLineCount[avMain] - 2, RelayoutTo);
      from = OwnViewLines[avMain][static_cast<size_t>(line)].offset;
    } else if (Offset - kStretchBytes > pStart) {
      PosKVEdit q = Data->PosAt(AlignOffset(Offset - kStretchBytes));
      for (int32_t n = 0; n < 256 && q.Offset < Offset; ++n) {
        const char16_t c = Data->NextChar(q);
        if (IsWrapBreakChar(c)) break;
      }
      from = q.Offset < Offset ? AlignOffset(q.Offset) : AlignOffset(Offset - kStretchBytes);
    }
    const int32_t stop = std::min(Offset + kStretchBytes, pEnd);
    struct TRestore {
      TKVEditorText& E;
      ~TRestore() {
        E.wrapResume_ = {};
        E.wrapResync_ = nullptr;
      }
    } restore{*this};
    if (from > pStart) {
      wrapResume_.Offset = from;
      if (from <= RelayoutTo) {
        wrapResume_.Indent = GetWrapIndentEx(LastAtOrBefore(OwnViewLines[avMain], ViewLineCount[avMain] - 2, from),
                                             avMain, wrapResume_.IndentPixels);
      } else {
        wrapResume_.Indent = std::max(WordWrapIndent, 0);
        wrapResume_.IndentPixels = wrapResume_.Indent * DisplayedSpaceWidth;
      }
    }
    wrapResync_ = [stop](int32_t O, int32_t) { return O > stop; };
    if (!LayoutParagraphsOrUnwrap(p, p, avMain)) return;
    if (from > pStart) {
      // The resumed layout does not repeat the line it starts with.
      LayoutLines.insert(LayoutLines.begin(), {from, lbImplicit});
      if (WordWrapIndent < 0)
        LayoutIndents.insert(LayoutIndents.begin(), WrapIndentEntry(WordWrap > 0, wrapResume_.Indent,
                                                                    wrapResume_.IndentPixels, DisplayedSpaceWidth));
      ++LayoutLineCount;
    }
    to = LayoutLines[static_cast<size_t>(LayoutLineCount - 1)].offset + 1;
    if (stop >= pEnd) to = pEnd;
  } else {
    // Whole paragraphs, about two pages of them either way.
    const int32_t page = std::max(LinesPerPage[avMain], 16);
    int32_t first = p, last = p;
    while (first > 0 && p - first < 2 * page && LineBreaks[first - 1].offset >= RelayoutTo &&
           pStart - LineBreaks[first - 1].offset < kStretchBytes)
      --first;
    while (last + 2 < LineBreakCount && last - p < 2 * page && LineBreaks[last + 2].offset - pEnd < kStretchBytes)
      ++last;
    if (!LayoutParagraphsOrUnwrap(first, last, avMain)) return;
    from = LineBreaks[first].offset;
    // Up to the closing entry, an empty last paragraph at the end included.
    to = last + 2 == LineBreakCount ? size + 1 : LineBreaks[last + 1].offset;
  }
  if (LayoutLineCount > 0 && ViewLineSource[avMain] == vlsOwn) {
    const int32_t n = LayoutLineCount;
    TKVEditorLineBreakArray added(LayoutLines.begin(), LayoutLines.begin() + n);
    TIntegerDynArray indents;
    if (WordWrapIndent < 0) indents.assign(LayoutIndents.begin(), LayoutIndents.begin() + n);
    SpliceProvisionalLines(from, to, added.data(), indents.empty() ? nullptr : indents.data(), n);
    ProvisionalStretches.push_back({from, std::min(to, size)});
  }
  LayoutLines.clear();
  LayoutIndents.clear();
  LayoutLineCapacity = LayoutLineCount = 0;
}

void TKVEditorText::SpliceProvisionalLines(int32_t From, int32_t To, const TKVEditorLineBreak* New,
                                           const int32_t* NewIndents, int32_t N) {
  auto& lines = OwnViewLines[avMain];
  auto& indents = OwnViewLineIndents[avMain];
  const int32_t count = ViewLineCount[avMain];
  const uint32_t serial = ++spliceSerial_;
  // The closing entry stays.
  const int32_t k0 = FirstStartingAtOrAfter(lines, count - 1, From);
  const int32_t k1 = FirstStartingAtOrAfter(lines, count - 1, To);
  const int32_t delta = N - (k1 - k0);
  // The top lines inside the range keep their text.
  std::array<int32_t, 2> topOffsets{-1, -1};
  for (TAlternateView av : {avMain, avAlternate})
    if (TopLine[av] >= k0 && TopLine[av] < k1 && (av == avMain || ViewLineSource[av] == vlsMainView))
      topOffsets[av] = lines[static_cast<size_t>(TopLine[av])].offset;
  const bool withIndents = WordWrapIndent < 0;
  // What each view shows, to repaint only the lines that come out otherwise.
  struct TShownLine {
    TKVEditorLineBreak Entry;
    int32_t Indent = 0;
    bool operator==(const TShownLine&) const = default;
  };
  auto shownLines = [&](TAlternateView AV) {
    std::vector<TShownLine> shown;
    const int32_t end = ShownLinesEnd(AV);
    for (int32_t k = TopLine[AV]; k <= end; ++k)
      shown.push_back({lines[k], withIndents ? indents[static_cast<size_t>(k)] : 0});
    return shown;
  };
  std::array<std::vector<TShownLine>, 2> shownBefore;
  std::array<int32_t, 2> topBefore{-1, -1};
  std::array<bool, 2> upToDate{};
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || (av == avAlternate && ViewLineSource[avAlternate] != vlsMainView)) continue;
    topBefore[av] = TopLine[av];
    shownBefore[av] = shownLines(av);
    upToDate[av] = PaintedLinesStamp[av] == ShownLinesStamp(av);
  }
  const int32_t newCount = OpenViewLines(lines, indents, withIndents, k0, k1, count, N);
  lines.CopyIn(k0, New, N);
  if (withIndents) {
    if (NewIndents) indents.CopyIn(k0, NewIndents, static_cast<size_t>(N));
    else indents.Fill(k0, static_cast<size_t>(N), 0);
  }
  ViewLineCount[avMain] = newCount;
  ViewLineCapacity[avMain] = static_cast<int32_t>(lines.size());
  if (ViewLineSource[avAlternate] == vlsMainView) ViewLineCount[avAlternate] = Views[avAlternate] ? newCount : 0;
  InvalidateCachedLines(0, INT32_MAX, 0);
  // Line numbers past the range move with it; positions inside it are placed again.
  std::vector<std::pair<TTextCaretPos*, TAlternateView>> inside;
  for (auto [p, av] : KeptPositions()) {
    if (av == avAlternate && ViewLineSource[avAlternate] != vlsMainView) continue;
    if (p->Line >= k1) p->Line += delta;
    else if (p->Line >= k0 || (p->Line >= 0 && p->Offset >= From)) inside.push_back({p, av});
  }
  for (TAlternateView av : {avMain, avAlternate}) {
    if (av == avAlternate && ViewLineSource[avAlternate] != vlsMainView) continue;
    if (topOffsets[av] >= 0) TopLine[av] = LastAtOrBefore(lines, newCount - 2, topOffsets[av]);
    else if (TopLine[av] >= k1) TopLine[av] += delta;
  }
  for (auto [p, av] : inside) PlaceCaret(*p, Views[av] ? av : avMain);
  // Placing a position may wait for the thread, and the wait merge lines it
  // handed over: a splice nested in this one moves the lines, and k0 no
  // longer says where this range stands. The shown lines are compared then
  // whatever the range.
  const bool nested = spliceSerial_ != serial;
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || (av == avAlternate && ViewLineSource[avAlternate] != vlsMainView)) continue;
    const int32_t top = TopLine[av], bottom = top + LinesPerPage[av] + 1;
    if ((nested || (k0 <= bottom && k0 + N >= top)) && Views[av]->HasWindow()) {
      if (top != topBefore[av] || HidesLines()) {
        RepaintView(av);
      } else {
        // The same top line: the lines on screen that come out as they were stay.
        const std::vector<TShownLine> after = shownLines(av);
        const std::vector<TShownLine>& before = shownBefore[av];
        int32_t from = INT32_MAX, to = -1;
        for (size_t k = 0; k + 1 < std::max(after.size(), before.size()); ++k) {
          if (k + 1 < after.size() && k + 1 < before.size() && after[k] == before[k] && after[k + 1] == before[k + 1])
            continue;
          from = std::min(from, top + static_cast<int32_t>(k));
          to = top + static_cast<int32_t>(k);
        }
        if (after.size() != before.size()) to = bottom;
        if (to >= from) PaintLines(from, to, av);
        if (upToDate[av]) PaintedLinesStamp[av] = ShownLinesStamp(av);
      }
    }
    if (!inside.empty()) UpdateCaret(av, true);
  }
}

void TKVEditorText::MergeRelayoutLines(std::unique_lock<std::recursive_mutex>& Guard) {
  // The lines are taken out under the lock; placing the positions after the
  // splice may pause the thread, and find it finished and free it.
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  TKVEditorLineBreakArray handed;
  TIntegerDynArray handedIndents;
  handed.swap(t->HandedLines[avMain]);
  handedIndents.swap(t->HandedIndents[avMain]);
  const int32_t from = t->HandedFrom, to = t->HandedTo;
  t->HandedFrom = t->HandedTo = -1;
  Guard.unlock();
  if (from < 0 || from != RelayoutTo || ViewLineSource[avMain] != vlsOwn || WordWrap == 0) return;
  const int32_t n = static_cast<int32_t>(handed.size());
  const bool indents = WordWrapIndent < 0 && static_cast<int32_t>(handedIndents.size()) == n;
  RelayoutTo = to;
  std::erase_if(ProvisionalStretches, [to](const std::pair<int32_t, int32_t>& s) { return s.second <= to; });
  // At the end the range reaches the closing entry.
  SpliceProvisionalLines(from, to >= TextSize() ? TextSize() + 1 : to, handed.data(),
                         indents ? handedIndents.data() : nullptr, n);
}

bool TKVEditorText::ProvisionalChange(const TParagraphChange& Change, int32_t Delta) {
  if (!RelayoutRunning() || ViewLineSource[avMain] != vlsOwn || ViewLineCount[avMain] < 2) return false;
  const int32_t first = Change.ChangedFirst;
  if (first < 0 || first >= LineBreakCount - 1) return false;
  // A paragraph the thread has begun to lay out: an edit among its final
  // lines lays out again from the line before it; one beyond them is
  // provisional like the rest (laid out from the last line before it, that
  // might be megabytes back in a long paragraph).
  const bool begun = LineBreaks[first].offset < RelayoutTo;
  if (begun && (Change.EditFrom < 0 || Change.EditFrom < RelayoutTo)) return false;
  // The changed paragraphs are provisional: their lines before the edit stay,
  // the ones after it move with the text, each new paragraph start is a line
  // start, and the stretch around the edit is laid out again.
  const int32_t last = std::min(Change.ChangedLast + Change.Moved, LineBreakCount - 2);
  const int32_t editFrom = Change.EditFrom >= 0 ? Change.EditFrom : LineBreaks[first].offset;
  const int32_t oldEditTo = Change.EditFrom >= 0 ? Change.EditTo - Delta : LineBreaks[last + 1].offset - Delta;
  auto& lines = OwnViewLines[avMain];
  const int32_t count = ViewLineCount[avMain];
  if (begun) {
    // The last final line ends where the line at RelayoutTo starts, and that
    // depends on the text from there on (the word there fits or not; a line
    // break typed there ends the paragraph): it is final no more. The layout
    // around the edit starts from it, and the thread goes on from it.
    const int32_t k = LastAtOrBefore(lines, count - 2, RelayoutTo - 1);
    RelayoutTo = std::max(lines[static_cast<size_t>(k)].offset, LineBreaks[first].offset);
  }
  const int32_t firstOld = FirstStartingAtOrAfter(lines, count - 1, LineBreaks[first].offset);
  const int32_t endOld = last + 2 == LineBreakCount
                             ? count - 1
                             : FirstStartingAtOrAfter(lines, count - 1, LineBreaks[last + 1].offset - Delta);
  // Only the lines near the edit are taken apart: in a paragraph of many
  // lines those well before it stay as they are and those well after it
  // move by Delta with the rest (a paragraph's breaks change only within a
  // few characters of an edit).
  constexpr int32_t kUntouchedMargin = 64;
  const int32_t k0 = std::max(firstOld, LastAtOrBefore(lines, endOld - 1, editFrom - kUntouchedMargin));
  const int32_t k1 = std::min(endOld, FirstStartingAtOrAfter(lines, endOld, oldEditTo + kUntouchedMargin));
  const int32_t paragraphsTo = k1 == endOld ? INT32_MAX : lines[static_cast<size_t>(k1)].offset + Delta - 1;
  TKVEditorLineBreakArray kept;
  TIntegerDynArray keptIndents;
  const bool withIndents = WordWrapIndent < 0;
  int32_t p = k0 == firstOld ? first
                             : static_cast<int32_t>(LineBreaks.UpperBound(
                                   first, last + 1, lines[static_cast<size_t>(k0)].offset - 1));
  auto addParagraphsBefore = [&](int32_t Offset) {
    while (p <= last && LineBreaks[p].offset <= Offset) {
      if (kept.empty() || kept.back().offset < LineBreaks[p].offset) {
        kept.push_back(LineBreaks[p]);
        if (withIndents) keptIndents.push_back(0);
      }
      ++p;
    }
  };
  for (int32_t k = k0; k < k1; ++k) {
    TKVEditorLineBreak e = lines[static_cast<size_t>(k)];
    if (e.offset > editFrom && e.offset <= oldEditTo) continue;  // inside the changed text
    if (e.offset > oldEditTo) e.offset += Delta;
    addParagraphsBefore(e.offset);
    if (e.style != lbImplicit || (!kept.empty() && kept.back().offset >= e.offset)) continue;  // breaks come from the index
    kept.push_back(e);
    if (withIndents) keptIndents.push_back(OwnViewLineIndents[avMain][static_cast<size_t>(k)]);
  }
  addParagraphsBefore(paragraphsTo);
  // The old lines of the range are replaced; the ones after it move by Delta.
  const int32_t n = static_cast<int32_t>(kept.size());
  const int32_t delta = n - (k1 - k0);
  auto& indents = OwnViewLineIndents[avMain];
  const int32_t newCount = OpenViewLines(lines, indents, withIndents, k0, k1, count, n);
  lines.CopyIn(k0, kept.data(), kept.size());
  if (withIndents) indents.CopyIn(k0, keptIndents.data(), keptIndents.size());
  lines.ShiftFrom(static_cast<size_t>(k0 + n), Delta);
  ViewLineCount[avMain] = newCount;
  ViewLineCapacity[avMain] = static_cast<int32_t>(lines.size());
  if (ViewLineSource[avAlternate] == vlsMainView) ViewLineCount[avAlternate] = Views[avAlternate] ? newCount : 0;
  if (ParagraphThread) ParagraphThread->AdjustLineCount(k0, delta, avMain);
  InvalidateCachedLines(0, INT32_MAX, 0);
  // Stretches the change touched are laid out again.
  for (auto& s : ProvisionalStretches) {
    if (s.first > oldEditTo) s.first += Delta;
    if (s.second >= oldEditTo) s.second += Delta;
  }
  std::erase_if(ProvisionalStretches,
                [&](const std::pair<int32_t, int32_t>& s) { return s.first <= oldEditTo + Delta && s.second >= editFrom; });
  LayOutAround(editFrom, true);
  return true;
}

void TKVEditorText::RelayoutFollowChange(const TParagraphChange& Change, int32_t Delta) {
  TThreadKVEditorTextParagraphs* t = ParagraphThread;
  if (!t || !t->Relayout || LineBreakCount < 2) return;
  // The thread holds still during the change. Lines it handed over that are
  // not merged yet belong to the old text; it goes on from the paragraph
  // that holds the end of its final lines, moved by the change.
  int32_t to = RelayoutTo;
  const int32_t editFrom = Change.EditFrom >= 0 ? Change.EditFrom : LineBreaks[std::max(Change.ChangedFirst, 0)].offset;
  const int32_t oldEditTo = Change.EditFrom >= 0 ? Change.EditTo - Delta : editFrom;
  if (to >= oldEditTo && to > editFrom) to += Delta;
  else if (to > editFrom) to = editFrom;
  to = std::clamp(to, 0, TextSize());
  const int32_t para = LastAtOrBefore(LineBreaks, LineBreakCount - 2, to);
  const TKVEditorLineBreak restart = LineBreaks[para];
  // Inside a paragraph the final lines before `to` stay: the thread goes on
  // from the last of them.
  const auto& lines = OwnViewLines[avMain];
  const int32_t line = LastAtOrBefore(lines, ViewLineCount[avMain] - 2, to);
  int32_t resume = -1, indent = 0, pixels = 0;
  if (to > restart.offset && lines[static_cast<size_t>(line)].offset > restart.offset) {
    resume = lines[static_cast<size_t>(line)].offset;
    indent = GetWrapIndentEx(line, avMain, pixels);
  }
  t->RestartResumeOffset.store(resume);
  t->RestartResumeIndent.store(indent);
  t->RestartResumePixels.store(pixels);
  t->HandedLines[avMain].clear();
  t->HandedIndents[avMain].clear();
  t->HandedFrom = t->HandedTo = -1;
  t->CountedEntries.store(para + 1);
  t->CountedLines[avMain].store(FirstStartingAtOrAfter(OwnViewLines[avMain], ViewLineCount[avMain] - 1, restart.offset));
  t->CountedTo.store(restart.offset);
  // One that reached the end and waits for its last lines to be taken goes
  // on as well.
  t->Complete.store(false);
  t->RestartStyle.store(restart.style);
  // Inside a change these offsets are the changed text's already; the
  // change's end must not move them again.
  if (Data->ModifyLevel.load() > 0) t->RestartAfterChange.store(true);
  t->RestartFrom.store(restart.offset);
  RelayoutTo = resume >= 0 ? resume : restart.offset;
  std::erase_if(ProvisionalStretches,
                [&](const std::pair<int32_t, int32_t>& s) { return s.second <= RelayoutTo; });
}

}  // namespace vtq
