#pragma once
// An in-memory clipboard for the editor objects' tests: it keeps what the
// last copy wrote (editor data or text, kind, line-break style, column width,
// folding) and serves pastes from it the way the controls' clipboard object
// does while it owns its pending data. A test may also put plain text, a
// clip or markers on it. Install it with TEditorClipboardScope.
#include <memory>
#include <string>

#include "buffer/block_store.h"
#include "editor/core/editor_clipboard.h"
#include "text/line_breaks.h"

namespace vtq::test {

class TFakeEditorClipboard : public IKVEditorClipboard {
 public:
  std::unique_ptr<TKVEditorData> Data;  // pending editor data
  std::u16string Text;                  // pending text (when there is no data)
  bool HoldsText = false;
  TEditorClipKind Kind = eckStream;
  uint8_t LineBreaks = lbImplicit;
  int32_t ColumnWidth = 0;
  TTextFoldingParas Folding;
  std::unique_ptr<TEditorClip> Clip;
  bool Appended = false;
  int Writes = 0;

  void WriteEditorData(std::unique_ptr<TKVEditorData> AData, bool Append, TEditorClipKind AKind, uint8_t ALineBreaks,
                       int32_t AColumnWidth, const TTextFoldingParas& AFolding) override {
    ++Writes;
    Appended = Append;
    TTextFoldingParas folding = AFolding;
    if (Append && (Data || HoldsText)) {
      const int32_t old = AData->Size;
      if (Data) {
        AData->InsertDataCopy(0, *Data);
        if (AKind != Kind) AKind = eckStream;
      } else {
        AData->InsertString(0, Text);
      }
      if (ALineBreaks != LineBreaks) ALineBreaks = lbImplicit;
      ShiftFoldingParas(folding, *AData, AData->Size - old);
      folding.insert(folding.begin(), Folding.begin(), Folding.end());
    }
    Clear();
    Data = std::move(AData);
    Kind = AKind;
    LineBreaks = ALineBreaks;
    ColumnWidth = AKind == eckRectangle ? AColumnWidth : 0;
    Folding = folding;
  }
  bool HasText() override { return HoldsText || Data; }
  std::u16string ReadTextLineBreaks(TKVEditorLineBreakStyle Style) override {
    const std::u16string s = HoldsText ? Text : Data ? Data->GetAllText() : std::u16string();
    if (Style == lbCRLF) return ConvertLineBreaksToCRLF(s);
    if (Style == lbLF) return ConvertLineBreaksToLF(s);
    if (Style == lbCR) return ConvertLineBreaksToCR(s);
    return s;
  }
  bool HasEditorData() override { return Data != nullptr; }
  std::unique_ptr<TKVEditorData> ReadEditorData(TKVEditorLineBreakStyle Style, bool Hex) override {
    if (!Data) return nullptr;
    std::unique_ptr<TKVEditorData> out =
        Hex && Kind == eckHexColumn ? HexDumpData(*Data, Style) : Data->CopyRange(0, Data->Size);
    if (Style == lbCRLF || Style == lbLF || Style == lbCR) out->ConvertLineBreaks(Style);
    return out;
  }
  bool HasClip() override { return Clip != nullptr; }
  std::unique_ptr<TEditorClip> ReadClip(int32_t MaxLength, const std::u16string& Exclude) override {
    if (!Clip) return nullptr;
    const size_t length = Clip->Text.size() + Clip->Before.size() + Clip->After.size();
    if (length > static_cast<size_t>(MaxLength) || (!Exclude.empty() && Exclude == Clip->Text)) return nullptr;
    return std::make_unique<TEditorClip>(*Clip);
  }
  bool HasWholeLines() override { return (Data || HoldsText) && Kind == eckWholeLines; }
  bool HasColumnSelection() override { return (Data || HoldsText) && Kind == eckRectangle; }
  int32_t ColumnSelectionWidth() override { return HasColumnSelection() ? ColumnWidth : 0; }
  bool HasFolding() override { return !Folding.empty(); }
  TTextFoldingParas ReadFoldingParas() override { return Folding; }

  void Clear() {
    Data.reset();
    Text.clear();
    HoldsText = false;
    Kind = eckStream;
    LineBreaks = lbImplicit;
    ColumnWidth = 0;
    Folding.clear();
    Clip.reset();
  }
  // Text as another program puts it (no editor data, no kind).
  void SetText(const std::u16string& S) {
    Clear();
    Text = S;
    HoldsText = true;
  }
  void SetClip(const TEditorClip& AClip) {
    Clear();
    Clip = std::make_unique<TEditorClip>(AClip);
  }
  std::u16string AllText() { return HoldsText ? Text : Data ? Data->GetAllText() : std::u16string(); }
};

// Installs a clipboard for a scope and puts the old one back.
class TEditorClipboardScope {
 public:
  explicit TEditorClipboardScope(IKVEditorClipboard* Clipboard) : old_(SetEditorClipboard(Clipboard)) {}
  ~TEditorClipboardScope() { SetEditorClipboard(old_); }
  TEditorClipboardScope(const TEditorClipboardScope&) = delete;
  TEditorClipboardScope& operator=(const TEditorClipboardScope&) = delete;

 private:
  IKVEditorClipboard* old_;
};

}  // namespace vtq::test
