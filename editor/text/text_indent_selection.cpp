// Indenting and outdenting the selected paragraphs (or the lines of a
// block), as Tab and Shift+Tab do over a selection that spans lines.
#include <algorithm>

#include "editor/text/edit_text.h"
#include "editor/text/text_command_frame.h"
#include "editor/text/text_line_commands.h"

namespace vtq {

namespace {

bool IsBlankChar(char16_t C) { return C == u' ' || C == u'\t'; }

// One data-sync bracket for the changes of a scope: the indexes follow once.
class TSyncScope {
 public:
  explicit TSyncScope(TKVEditorText& Editor) : editor_(Editor) { editor_.BeginSyncData(); }
  ~TSyncScope() { editor_.EndSyncData(false, false); }
  TSyncScope(const TSyncScope&) = delete;
  TSyncScope& operator=(const TSyncScope&) = delete;

 private:
  TKVEditorText& editor_;
};

// An item of class TItem that changed nothing becomes no undo step (a
// selection change it saw stays undoable).
template <class TItem>
class TDropUnchanged {
 public:
  explicit TDropUnchanged(TKVEditorText& Editor) : editor_(Editor) {}
  ~TDropUnchanged() {
    auto* item = dynamic_cast<TItem*>(editor_.PendingEdit.get());
    if (item && !item->FirstUpdate && !item->Overflowed) editor_.CancelUndoEdit(true);
  }
  TDropUnchanged(const TDropUnchanged&) = delete;
  TDropUnchanged& operator=(const TDropUnchanged&) = delete;

 private:
  TKVEditorText& editor_;
};

}  // namespace

void TKVEditorText::IndentSelection(int32_t Columns, bool UseTabs) {
  if (!Data || GetReadOnly()) return;
  TTextCommandFrame frame(*this, nullptr);
  frame.BeginSyncItem<TKVEditorUndoIndentSelection>(true, false);
  frame.OpenUpdate();
  TDropUnchanged<TKVEditorUndoIndentSelection> dropUnchanged(*this);
  if (!HasSelection()) SelectFullParas();
  // The prefix joins the indent item: it starts no item of its own.
  PrefixSelection(UseTabs ? std::u16string(static_cast<size_t>(std::max(Columns, 0) / std::max(TabSize, 1)), u'\t')
                          : std::u16string(static_cast<size_t>(std::max(Columns, 0)), u' '));
}

void TKVEditorText::OutdentSelection(int32_t Columns) {
  if (!Data || GetReadOnly() || Columns <= 0) return;
  const TAlternateView av = ActiveView;
  TTextCommandFrame frame(*this, nullptr);
  // Undone and redone in a data-sync bracket that ends with the block's columns put back.
  frame.BeginSyncItem<TKVEditorUndoOutdentSelection>(true, false, true);
  frame.OpenUpdate();
  TDropUnchanged<TKVEditorUndoOutdentSelection> dropUnchanged(*this);
  TInsertInsideSelection inside(*this);
  TTextSelectionRange& s = *Selections[av];
  if (s.IsWide()) {
    // A block: the blanks left of it on each line go, so the block and what
    // stands right of it move left by up to Columns columns.
    int32_t c1, c2, l1, l2;
    s.GetColumnsAndLines(c1, c2, l1, l2);
    if (c1 <= 0) return;
    const int32_t target = c1 - Columns;
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, l2 + 1);
    TSyncScope sync(*this);
    for (int32_t line = l2; line >= l1; --line) {
      int32_t start, end;
      LineBounds(line, av, start, end);
      if (start == end) continue;
      int32_t column = 0, x = 0;
      const int32_t o = OffsetAtColumn(start, end, GetWrapIndent(line, av), c1, av, column, x, false);
      if (o <= start || column <= target) continue;
      PosKVEdit p = Data->PosAt(o);
      while (p.Offset > start && column > target) {
        PosKVEdit q = p;
        if (!IsBlankChar(Data->PrevChar(q))) break;
        p = q;
        --column;
      }
      if (p.Offset < o) Data->Delete(p.Offset, o);
    }
    return;
  }
  // Whole paragraphs; an empty last paragraph at the end of the text is left out.
  int32_t first, after;
  SelectFullParasRange(first, after);
  TParagraphPause pause(*this, TParagraphPause::pkParagraph, after);
  if (after - 1 > first && LineBreaks[after - 1].offset == TextSize()) --after;
  TSyncScope sync(*this);
  for (int32_t p = after - 1; p >= first; --p) {
    const int32_t start = LineBreaks[p].offset;
    const int32_t line = FindLine(start, av);
    int32_t x = 0;
    const int32_t indent = GetWrapIndentEx(line, av, x);
    int32_t column = indent, stopIndex = 0;
    PosKVEdit pos = Data->PosAt(start);
    // Blanks are read while fewer than Columns columns were passed; the one
    // that reaches or passes Columns is the last.
    while (column - indent < Columns && pos.Offset < TextSize()) {
      PosKVEdit q = pos;
      const char16_t c = Data->NextChar(q);
      if (c == u' ') {
        ++column;
        x += DisplayedSpaceWidth;
      } else if (c == u'\t') {
        AdvanceTab(column, stopIndex, x, indent);
      } else {
        break;
      }
      pos = q;
    }
    if (pos.Offset == start) continue;
    Data->Delete(start, pos.Offset);
    // A tab that went beyond Columns: its columns beyond go back as spaces.
    const int32_t beyond = column - indent - Columns;
    if (beyond > 0) Data->InsertString(start, std::u16string(static_cast<size_t>(beyond), u' '));
  }
}

}  // namespace vtq
