/*
 * One function-local static, null until first set, backs both calls, so a caller can reinstall the
 * returned pointer later.
 */
#include "data/clipboard_ext.h"

namespace vtq {

namespace {

IClipboardExt*& Installed() {
  static IClipboardExt* clipboard = nullptr;
  return clipboard;
}

}  // namespace

IClipboardExt* ClipboardExt() { return Installed(); }

IClipboardExt* SetClipboardExt(IClipboardExt* Clipboard) {
  IClipboardExt* previous = Installed();
  Installed() = Clipboard;
  return previous;
}

}  // namespace vtq
