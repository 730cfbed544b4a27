// The coloured copy of the syntax-coloured editor.
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text_syntax.h"
#include "syntax/syntax_clipboard.h"
#include "syntax/syntax_parser.h"

namespace vtq {

namespace {
// A selection larger than this is copied without colours.
constexpr int32_t kColoredCopyLimit = 1048576;
}  // namespace

// Copies the selection, or the caret's paragraph when nothing is selected, along with its syntax
// runs, a colour table and the view's font. A copy that does not qualify for colours goes to the
// base class before a macro step is recorded here. Otherwise the range is coloured first, its runs
// are then extracted under a lock, and the text, runs and colours reach the clipboard in one call.
void TKVEditorSyntax::CopyToClipboard(bool Append) {
  const TAlternateView av = ActiveView;
  IKVSyntaxClipboard* clipboard = SyntaxClipboard();
  TSyntaxData* syntax = SyntaxDataOf(av);
  if (!Data || !clipboard || !SyntaxParser || !Options.Contains(editCopyRTF) || ColoringPending || !syntax ||
      syntax->RunCount() == 0) {
    TKVEditorText::CopyToClipboard(Append);
    return;
  }
  int32_t from, to;
  TEditorClipKind kind = eckStream;
  uint8_t style = lbImplicit;
  const TTextSelectionRange& sel = *Selections[av];
  if (!sel.IsEmpty()) {
    sel.GetOffsets(from, to);
    // The runs are extracted for one unbroken offset range, which a block is not. A range of
    // exactly 1048576 is still coloured.
    if (sel.Rectangular || to - from > kColoredCopyLimit) {
      TKVEditorText::CopyToClipboard(Append);
      return;
    }
    StreamCopyKind(sel, kind, style);
  } else {
    if (!Options.Contains(editCopyActiveLine)) return;
    TKVEditorLineBreakStyle brk;
    if (!CaretParagraphRange(from, to, brk)) return;
    kind = eckWholeLines;
    style = brk;
  }
  { TMacroStep step(*this, u"CopyToClipboard", TMacroParamBuilder().Bool(u"Append", Append).Take(), true); }
  ColorRange(from, to, false, av);
  // Fetched again, so that the pointer read before ColorRange is not relied on after it.
  syntax = SyntaxDataOf(av);
  if (!syntax) {  // colouring failed: the text goes plain
    if (IKVEditorClipboard* plain = EditorClipboard())
      plain->WriteEditorData(Data->CopyRange(from, to), Append, kind, style, 0, CopyFoldingParas(from, to));
    return;
  }
  TSyntaxArray runs;
  {
    // The lock covers the extraction alone and is released before the clipboard is written.
    TSyntaxDataLock lock(*syntax);
    runs = syntax->ExtractSyntax(from, to);
  }
  auto* view = dynamic_cast<TKVEditorBaseView*>(Views[av]);
  auto colors = SyntaxParser->GetExportColors([view](TColor C) {
    if (!view) return C;
    const QColor q = view->Resolve(C, true);
    return RGBColor(static_cast<uint8_t>(q.red()), static_cast<uint8_t>(q.green()), static_cast<uint8_t>(q.blue()));
  });
  TSyntaxClipFont font;
  if (view) {
    font.Name = view->ViewFont().family().toStdU16String();
    font.Size = view->ViewFont().pointSize();
  }
  clipboard->WriteSyntaxEditorData(Data->CopyRange(from, to), std::move(colors), std::move(runs), font, Append, kind,
                                   style, 0, CopyFoldingParas(from, to));
}

}  // namespace vtq
