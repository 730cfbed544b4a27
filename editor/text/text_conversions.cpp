// The bulk conversions of the text editor: case, tabs to spaces and the style
// of the line breaks.
#include "editor/text/text_conversions.h"

#include <algorithm>
#include <optional>

#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"
#include "editor/text/text_line_commands.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

inline constexpr int32_t kProgressTabsToSpaces = 1007;
inline constexpr int32_t kProgressLineBreaks = 1011;
// Tabs converted between two progress updates.
inline constexpr int32_t kTabsPerProgressUpdate = 64;

// An lbImplicit entry is not convertible: it has no break characters that could be rewritten, so
// RestoreLineBreaks passes over it.
bool IsConvertibleBreak(TKVEditorLineBreakStyle Style) { return Style == lbCRLF || Style == lbLF || Style == lbCR; }

// A case command: the selection (or, without one, the caret's paragraph)
// replaced by its converted text, which stays selected.
template <class TItem>
void ConvertCase(TKVEditorText& E, std::u16string (*Convert)(std::u16string_view), bool WholeWords) {
  if (!E.Data || E.GetReadOnly()) return;
  // The null name keeps this helper from opening a macro step of its own.
  TTextCommandFrame frame(E, nullptr);
  // Read before BeginItem, which may itself set PendingEdit; afterwards an item begun here could
  // not be told from one a caller left pending.
  const bool own = E.CanRecordUndo() && !E.PendingEdit;
  frame.BeginItem<TItem>(true);
  frame.OpenUpdate();
  // Stays -1 when the user had a selection; otherwise it holds the caret offset to return to.
  int32_t restore = -1;
  if (E.HasSelection()) {
    if (WholeWords && !E.Selections[E.ActiveView]->Rectangular) E.SelectFullUnits(0);
  } else {
    // Taken before the paragraph is selected, since selecting may move the caret.
    restore = E.GetCaretOffset();
    E.SelectFullParas();
    if (!E.HasSelection()) {
      // With nothing to convert, an item begun here is dropped again, while one that was pending
      // before the call is left to its owner.
      if (own && E.PendingEdit) E.CancelUndoEdit(false);
      return;
    }
  }
  E.ReplaceSelection(Convert(E.GetSelectedText()));
  // The paragraph selection was just a means to the replacement, so it goes and the caret returns
  // to its old numeric offset.
  if (restore >= 0) {
    E.ClearSelection();
    E.SetCaretOffset(restore);
  }
}

}  // namespace

// --- Progress ---

bool TKVEditorText::ProgressStart(int32_t ProgressID, int32_t MaxProgress, bool Delay, bool CanAbort) {
  auto* v = dynamic_cast<TKVEditorBaseView*>(View);
  // False without a base view, so a caller that keeps this result skips its updates and the stop.
  return v && v->ProgressStart(ProgressID, MaxProgress, Delay, CanAbort);
}

bool TKVEditorText::ProgressUpdate(int32_t Progress) {
  auto* v = dynamic_cast<TKVEditorBaseView*>(View);
  // False asks the running conversion to break off; without a view there is nobody to stop it, so
  // the answer is true.
  return !v || v->ProgressUpdate(Progress);
}

void TKVEditorText::ProgressStop() {
  if (auto* v = dynamic_cast<TKVEditorBaseView*>(View)) v->ProgressStop();
}

// --- Case ---

void TKVEditorText::ConvertUppercase() { ConvertCase<TKVEditorUndoConvertUppercase>(*this, UnicodeUpperCase, false); }
void TKVEditorText::ConvertLowercase() { ConvertCase<TKVEditorUndoConvertLowercase>(*this, UnicodeLowerCase, false); }
// Title case is the one conversion that widens the selection first: the converter sees nothing but
// the text it is given and would take a selection starting inside a word for the start of that
// word.
void TKVEditorText::ConvertTitleCase() { ConvertCase<TKVEditorUndoConvertTitleCase>(*this, UnicodeTitleCase, true); }
void TKVEditorText::ConvertInvertCase() {
  ConvertCase<TKVEditorUndoConvertInvertCase>(*this, UnicodeInvertCase, false);
}

// --- Tabs to spaces ---

void TKVEditorText::TabsToSpaces() {
  if (!Data || GetReadOnly()) return;
  TUpdateBracket bracket(*this);
  // Offsets count bytes, so one tab or one space spans m in all the offset arithmetic below.
  const int32_t m = Data->MinCharBytes;
  // At least 1, because the tab stop is found with a modulo.
  const int32_t tabSize = std::max(TabSize, 1);
  const bool selection = HasSelection();
  // With an item already pending, this command neither begins, ends nor cancels one.
  const bool recording = CanRecordUndo() && !PendingEdit;
  bool showing = false;
  int32_t from = 0, to = 0;
  // Spaces put in for a tab at the selection's start stay inside it.
  std::optional<TInsertInsideSelection> inside;
  if (selection) {
    inside.emplace(*this);
    if (recording) BeginUndo<TKVEditorUndoTabsToSpaces>();
    // Whole paragraphs, because the loop starts counting at column 0 and would compute wrong tab
    // stops from the middle of a line.
    SelectFullParas();
    Selections[ActiveView]->GetOffsets(from, to);
  } else {
    showing = ProgressStart(kProgressTabsToSpaces, Data->Size, false, true);
    StopParagraphThread(false);
    // The whole text is rewritten inside a data-sync bracket, and the item is begun for the same
    // kind of bracket in its undo and redo.
    if (recording) BeginUndoEdit<TKVEditorUndoTabsToSpaces>(true, true);
    BeginSyncData();
    to = Data->Size;
  }
  int32_t tabs = 0;
  // Runs on the normal way out and on an exception alike. After an abort or exception with tabs
  // already replaced, the item is still closed, so those replacements can be undone; a run that
  // met no tab leaves no item.
  auto finish = [&] {
    if (!selection) EndSyncData(true, true);
    if (showing) ProgressStop();
    if (recording) {
      if (tabs > 0) EndUndo();
      else CancelUndoEdit(selection);
    }
  };
  try {
    int32_t column = 0;
    PosKVEdit pos = Data->PosAt(from);
    while (pos.Offset < to) {
      const int32_t at = pos.Offset;
      const char16_t c = Data->NextChar(pos);
      if (c == u'\t') {
        // Distance to the next tab stop: with tabSize 4, a tab at column 6 becomes 4 - 2 = 2
        // spaces, and one at column 8 becomes 4.
        const int32_t n = tabSize - column % tabSize;
        Data->ReplaceString(at, at + m, std::u16string(static_cast<size_t>(n), u' '));
        // The end moves with the growing text: a tab turned into 3 spaces at 2 bytes each adds 4
        // bytes, one turned into a single space adds none.
        to += (n - 1) * m;
        column += n;
        ++tabs;
        // The position was taken before the replacement, so a new one is fetched just behind the
        // inserted spaces.
        pos = Data->PosAt(at + n * m);
        // Breaking off here leaves the remaining tabs as they are; finish still closes everything
        // that was opened.
        if (showing && tabs % kTabsPerProgressUpdate == 0 && !ProgressUpdate(pos.Offset)) break;
      } else if (IsLineBreakChar(c)) {
        column = 0;
      } else if (!IsMarkChar(c) && !IsLowSurrogateUnit(c)) {
        // Marks and low surrogates were filtered out above, so a surrogate pair is counted once,
        // by its high half.
        column += DoubleWidthCells && IsWideChar(c) ? 2 : 1;
      }
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

// --- Line-break style ---

int32_t TKVEditorText::ConvertLineBreaksDownTo(TKVEditorLineBreakStyle Style, int32_t StopAt, bool ShowProgress) {
  const int32_t m = Data->MinCharBytes;
  // The start value lies one above the first entry visited and so means that no break was reached.
  int32_t done = 0, lowest = LineBreakCount - 1;
  // An entry's offset lies just behind its break; entry 0 is the start of the text and the last
  // entry its end, so neither is visited. Working from the end backwards keeps the offsets of the
  // entries still to come valid, because each edit shifts only what follows it.
  for (int32_t i = LineBreakCount - 2; i >= std::max(StopAt, 1); --i) {
    const int32_t offset = LineBreaks[i].offset;
    const TKVEditorLineBreakStyle old = LineBreaks[i].style;
    switch (Style) {
      case lbCRLF:
        // The CR goes in front of the LF, which is the last character before the offset; for an
        // old CR the LF goes in behind it, at the offset itself.
        if (old == lbLF) Data->InsertString(offset - m, u"\r");
        else if (old == lbCR) Data->InsertString(offset, u"\n");
        break;
      case lbLF:
        // Removes the CR of the pair, which lies two characters before the offset. Two single CRs
        // in a row pass through "\r\n" on their way to LF, as the later one is rewritten first.
        if (old == lbCRLF) Data->Delete(offset - 2 * m, offset - m);
        else if (old == lbCR) Data->ReplaceString(offset - m, offset, u"\n");
        break;
      case lbImplicit:
      case lbCR:
      default:
        if (old == lbCRLF) Data->Delete(offset - m, offset);
        else if (old == lbLF) Data->ReplaceString(offset - m, offset, u"\r");
        break;
    }
    // Noted before the progress check, so that an abort still counts this break as done. Breaks
    // that already had the style count too.
    lowest = i;
    ++done;
    if (ShowProgress && !ProgressUpdate(done)) break;
  }
  return lowest;
}

void TKVEditorText::RestoreLineBreaks(const std::vector<TKVEditorLineBreakStyle>& OldStyles,
                                      TKVEditorLineBreakStyle Style, int32_t StopAt) {
  const int32_t m = Data->MinCharBytes;
  // Entry numbers match those at recording time because a conversion changes the characters of
  // breaks, not their number; the lower limit of both lists keeps either from being overrun.
  const int32_t last = std::min(LineBreakCount - 2, static_cast<int32_t>(OldStyles.size()) - 1);
  // Backwards for the same reason as in ConvertLineBreaksDownTo.
  for (int32_t i = last; i >= std::max(StopAt, 1); --i) {
    const int32_t offset = LineBreaks[i].offset;
    const TKVEditorLineBreakStyle old = OldStyles[static_cast<size_t>(i)];
    // Breaks that had the new style beforehand were not touched by the conversion and need nothing
    // here.
    if (old == Style || !IsConvertibleBreak(old)) continue;
    switch (Style) {
      case lbCRLF:
        // The text now holds a pair: an old LF loses the CR in front, an old CR the LF behind.
        if (old == lbLF) Data->Delete(offset - 2 * m, offset - m);
        else Data->Delete(offset - m, offset);
        break;
      case lbLF:
        if (old == lbCRLF) Data->InsertString(offset - m, u"\r");
        else Data->ReplaceString(offset - m, offset, u"\r");
        break;
      case lbCR:
        if (old == lbCRLF) Data->InsertString(offset, u"\n");
        else Data->ReplaceString(offset - m, offset, u"\n");
        break;
      case lbImplicit:
      default:
        break;
    }
  }
}

void TKVEditorText::SetLineBreakStyle(TKVEditorLineBreakStyle Style) {
  if (Data && Style == GetLineBreakStyle() && UniformLineBreaks) return;
  // Two entries are just the start and the end of the text, so there is no break to rewrite. The
  // style is stored without an undo item, and this also works for read-only data.
  if (!Data || Data->Size == 0 || LineBreakCount <= 2) {
    LineBreakStyle = Style;
    UniformLineBreaks = true;
    if (IsCurrentEditor()) FireModeChanged();
    return;
  }
  if (Data->ReadOnly) return;
  // The index has to be complete before its entries are counted for the progress and copied into
  // the item.
  CompleteParagraphs();
  // The maximum is the number of breaks the loop visits: 5 entries give i = 3, 2, 1, which is 3
  // steps.
  const bool showing = ProgressStart(kProgressLineBreaks, LineBreakCount - 2, true, true);
  std::unique_ptr<TKVEditorUndoConvertLineBreakStyle> item;
  std::unique_ptr<TKVEditorUndoSelection> selection;
  if (CanRecordUndo()) {
    item = std::make_unique<TKVEditorUndoConvertLineBreakStyle>(this, Undo);
    item->OldStyles.reserve(static_cast<size_t>(LineBreakCount));
    // Entries without a convertible break are recorded as well, so that OldStyles can be indexed
    // by entry number.
    for (int32_t i = 0; i < LineBreakCount; ++i) item->OldStyles.push_back(LineBreaks[i].style);
    item->NewStyle = Style;
    selection = std::make_unique<TKVEditorUndoSelection>(this, Carets[avMain].get(), CaretAlternateOrNil(),
                                                         Selections[avMain].get(), SelectionAlternateOrNil());
    KeepInsertedData = true;
  }
  int32_t stop = LineBreakCount - 1;
  {
    // The single edits are not recorded, since the item rebuilds them from the styles. The block
    // ends this state before the finished item is added below.
    TUndoOff off(*this);
    TUpdateBracket bracket(*this);
    BeginSyncData();
    auto finish = [&] {
      if (showing) ProgressStop();
      KeepInsertedData = false;
      KeptInsertedData.reset();
      EndSyncData(true, false);
    };
    try {
      stop = ConvertLineBreaksDownTo(Style, 1, showing);
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }
  if (item) {
    // After an abort this is the last break reached, which keeps undo and redo away from the
    // earlier ones.
    item->StopEntry = stop;
    selection->SetStateAfter(Carets[avMain].get(), CaretAlternateOrNil(), Selections[avMain].get(),
                             SelectionAlternateOrNil());
    item->SetSelectionItem(std::move(selection));
    Undo->AddUndoItem(std::move(item));
  }
}

// --- The undo item of a line-break conversion ---

std::u16string TKVEditorUndoConvertLineBreakStyle::GetCaption() {
  switch (NewStyle) {
    case lbCRLF: return msg::kUndoLineBreaksWindowsCaption;
    case lbLF: return msg::kUndoLineBreaksUnixCaption;
    case lbCR: return msg::kUndoLineBreaksMacintoshCaption;
    default: return u"";
  }
}

std::u16string TKVEditorUndoConvertLineBreakStyle::GetDescription() {
  switch (NewStyle) {
    case lbCRLF: return msg::kUndoLineBreaksWindowsDescription;
    case lbLF: return msg::kUndoLineBreaksUnixDescription;
    case lbCR: return msg::kUndoLineBreaksMacintoshDescription;
    default: return u"";
  }
}

void TKVEditorUndoConvertLineBreakStyle::Redo() {
  auto* e = dynamic_cast<TKVEditorText*>(Editor);
  if (!e || !e->Data) return;
  {
    TUpdateBracket bracket(*e);
    e->BeginSyncData();
    try {
      // Without progress there is no abort, so redo reaches exactly the entry where the first run
      // ended.
      e->ConvertLineBreaksDownTo(NewStyle, StopEntry, false);
    } catch (...) {
      e->EndSyncData(true, false);
      throw;
    }
    e->EndSyncData(true, false);
  }
  e->Data->Modified = true;
  // The selection is restored after the update and sync brackets are closed, when the text has its
  // final offsets.
  if (SelectionItem) SelectionItem->Redo();
  if (auto* v = dynamic_cast<TKVEditorBaseView*>(e->View)) v->ModeChanged();
}

void TKVEditorUndoConvertLineBreakStyle::Undo() {
  auto* e = dynamic_cast<TKVEditorText*>(Editor);
  if (!e || !e->Data) return;
  {
    TUpdateBracket bracket(*e);
    e->KeepInsertedData = true;
    e->BeginSyncData();
    auto finish = [e] {
      e->KeepInsertedData = false;
      e->KeptInsertedData.reset();
      e->EndSyncData(true, false);
    };
    try {
      // Needs the text as the conversion left it: the present style is taken from NewStyle, not
      // read from the index.
      e->RestoreLineBreaks(OldStyles, NewStyle, StopEntry);
    } catch (...) {
      finish();
      throw;
    }
    finish();
  }
  // The text counts as unmodified again only if ModifiedState is 1.
  e->Data->Modified = ModifiedState != 1;
  if (SelectionItem) SelectionItem->Undo();
  if (auto* v = dynamic_cast<TKVEditorBaseView*>(e->View)) v->ModeChanged();
}

}  // namespace vtq
