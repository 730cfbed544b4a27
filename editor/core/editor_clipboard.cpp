#include "editor/core/editor_clipboard.h"

namespace vtq {

namespace {
IKVEditorClipboard*& InstalledClipboard() {
  static IKVEditorClipboard* clipboard = nullptr;
  return clipboard;
}
}  // namespace

IKVEditorClipboard* EditorClipboard() { return InstalledClipboard(); }

IKVEditorClipboard* SetEditorClipboard(IKVEditorClipboard* Clipboard) {
  IKVEditorClipboard* old = InstalledClipboard();
  InstalledClipboard() = Clipboard;
  return old;
}

}  // namespace vtq
