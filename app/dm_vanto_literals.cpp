// The Copy and Paste commands that write the current action's regex or
// replacement as a string literal of a language, and read one back: into
// the regex or replacement box (one step of the regex undo), or into the
// action itself (the C styles and the regex operators, which may also set
// the preset, the options and the purpose).
#include "app/dm_vanto.h"
#include "data/clipboard_ext.h"
#include "data/string_readers.h"
#include "data/string_styles.h"
#include "editor/controls/clipboard_ext_qt.h"

namespace vtq {

namespace {

enum TLiteralKind : uint8_t { lkCopyRegex, lkCopyReplace, lkPasteRegex, lkPasteReplace };
// Where a paste goes: through the box, or into the action (copies: neither).
enum TLiteralTarget : uint8_t { ltNone, ltBox, ltAction };

struct TLiteralAction {
  const char16_t* Action;
  const char16_t* Style;
  TLiteralKind Kind;
  TLiteralTarget Target;
  std::u16string (*Run)(TVantoAction& A, const std::u16string& T, TStringStyle Y);
};

#include "app/literal_actions.inc"

TClipboardExt* Clipboard() { return dynamic_cast<TClipboardExt*>(ClipboardExt()); }

}  // namespace

void TDMVanto::BindLiteralActions() {
  for (const TLiteralAction& row : kLiteralActions) {
    QAction* action = FindAction(row.Action);
    if (!action) continue;
    connect(action, &QAction::triggered, this, [this, &row] { RunLiteralAction(row.Action); });
  }
}

void TDMVanto::RunLiteralAction(std::u16string_view Name) {
  const TLiteralAction* found = nullptr;
  for (const TLiteralAction& row : kLiteralActions)
    if (Name == row.Action) found = &row;
  if (!found) return;
  const TLiteralAction& row = *found;
  const TStringStyle style = StringStyleFromName(row.Style);
  TVantoAction& action = *FCurrentAction;
  TClipboardExt* clipboard = Clipboard();
  switch (row.Kind) {
    case lkCopyRegex:
    case lkCopyReplace: {
      const std::u16string literal =
          row.Run(action, row.Kind == lkCopyRegex ? action.Regex : action.Replace, style);
      if (!clipboard) return;
      if (literal.empty())
        clipboard->Clear();
      else
        clipboard->WriteText(literal, lbCRLF);
      return;
    }
    case lkPasteRegex:
    case lkPasteReplace: {
      const std::u16string text = clipboard ? clipboard->ReadText() : std::u16string();
      if (row.Target == ltAction) {
        row.Run(action, text, style);
        action.Validate();
        Show();
        RegexChanged();
        return;
      }
      const std::u16string decoded = row.Run(action, text, style);
      if (window_) window_->ReplaceBoxText(row.Kind == lkPasteRegex ? rbRegex : rbReplace, decoded);
      return;
    }
  }
}

// The copy-replacement commands need a replace action, the paste-replacement
// commands a preset with a replacement flavor.
void TDMVanto::UpdateLiteralActions() {
  const bool replaces = FCurrentAction->Purpose == rpReplace;
  const bool has_replace = FCurrentAction->Flavor.HasReplace;
  for (const TLiteralAction& row : kLiteralActions) {
    if (row.Kind != lkCopyReplace && row.Kind != lkPasteReplace) continue;
    if (QAction* action = FindAction(row.Action))
      action->setEnabled(row.Kind == lkCopyReplace ? replaces : has_replace);
  }
}

}  // namespace vtq
