/*
 * Holds one process-wide pointer to the installed clipboard, without owning it, and offers two
 * helpers for copied content: bytes written out as hex text, and folding ranges moved to match
 * text put in front of them.
 */
#include "editor/core/editor_clipboard.h"

#include "buffer/block_store.h"
#include "text/encodings.h"

namespace vtq {

namespace {
IKVEditorClipboard*& InstalledClipboard() {
  static IKVEditorClipboard* clipboard = nullptr;
  return clipboard;
}
}  // namespace

std::unique_ptr<TKVEditorData> HexDumpData(TKVEditorData& Source, TKVEditorLineBreakStyle Style) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::string_view brk = Style == lbLF ? "\n" : Style == lbCR ? "\r" : "\r\n";
  const TBytes bytes = Source.GetBytes(0, Source.Size);
  std::string out;
  out.reserve(bytes.size() * 2 + bytes.size() / 16 * brk.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The break goes before bytes 16, 32 and so on, so 17 bytes give 32 digits, a break and 2
    // digits, with no break at the end.
    if (i > 0 && i % 16 == 0) out += brk;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return TKVEditorDataBuffered::CreateFromAnsiString(out, DefaultSingleByteEncoding());
}

void ShiftFoldingParas(TTextFoldingParas& Paras, TKVEditorData& Text, int32_t Added) {
  if (Paras.empty() || Added <= 0) return;
  // Two line breaks in the added bytes turn a range of 0 to 3 into 2 to 5.
  const int32_t shift = Text.CountLineBreaks(0, Added);
  if (shift <= 0) return;
  for (TTextFoldingPara& p : Paras) {
    p.FirstPara += shift;
    p.LastPara += shift;
  }
}

IKVEditorClipboard* EditorClipboard() { return InstalledClipboard(); }

IKVEditorClipboard* SetEditorClipboard(IKVEditorClipboard* Clipboard) {
  IKVEditorClipboard* old = InstalledClipboard();
  InstalledClipboard() = Clipboard;
  return old;
}

}  // namespace vtq
