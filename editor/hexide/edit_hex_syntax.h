#pragma once
// The hex editor with syntax colouring: a colouring parser colours the data
// as text, and both columns show its colours and font styles on the bytes.
// Without a parser it paints as the plain hex editor.
//
// Syntax data: the main view's is owned here; the alternate view has its own
// copy when the parser is line-based, else it shares the main view's object.
// A background colouring pass reports its end on the colouring thread; the
// editor hands that report to the main thread through a queued call on a
// context object it owns, so everything else runs on the main thread.
#include <QObject>
#include <memory>

#include "editor/hexide/edit_hex.h"
#include "syntax/syntax_coloring.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TKVEditorHexSyntax : public TKVEditorHex, public IKVEditorSyntax, private TSyntaxColoring {
 public:
  explicit TKVEditorHexSyntax(IKVEditorView* AView);
  ~TKVEditorHexSyntax() override;
  std::u16string ClassName() const override { return u"TKVEditorHexSyntax"; }

  // A background pass was left running while rows were painted; its end repaints the views.
  bool RepaintAfterPass = false;
  TSyntaxParser* SyntaxParser = nullptr;  // not owned
  // A background pass was started or waited for and has not been seen to finish.
  bool ColoringBusy = false;

  // The syntax data of a view (nullptr when it has none).
  TSyntaxData* SyntaxDataOf(TAlternateView AV) const;
  bool AlternateSharesSyntax() const { return syntax_.AlternateShared; }

  // --- IKVEditorSyntax ---
  TSyntaxParser* GetSyntaxParser() override { return SyntaxParser; }
  void SetSyntaxParser(TSyntaxParser* Parser) override;
  // Makes sure the syntax data exists; with Reset drops its runs from Position on (-1: all).
  void ResetSyntax(bool Reset, int32_t Position) override { RestartSyntax(Reset, Position); }
  void SetSyntaxData(std::unique_ptr<TSyntaxData> AData) override;
  TSyntaxData* GetSyntaxData() override;
  void PaintViews() override { TKVEditorHex::PaintViews(); }

  void RestartSyntax(bool Reset, int32_t Position);
  // Makes view AV's syntax data cover [From, To); false when a background pass is still on its way.
  void ColorRange(int32_t From, int32_t To, bool Wait, TAlternateView AV);
  // Colours the visible rows; true when their colours can be used now.
  bool ColorVisibleRows(TAlternateView AV);
  // The end of a colouring pass (on the main thread): the changed range and
  // 0 finished, 1 stopped, 2 failed.
  void PassFinished(int32_t ChangedFrom, int32_t ChangedTo, uint8_t Outcome);

  // --- Overridden operations ---
  std::unique_ptr<TKVViewableEditor> CloneForView(IKVEditorView* AView) override;
  std::unique_ptr<TKVViewableEditor> CloneSettingsForView(IKVEditorView* AView) override;
  void DataLoaded() override;
  void LayoutAlternateView() override;
  void DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) override;
  void DataAppended(TKVEditorData* Inserted, int32_t Length) override;
  void DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) override;
  void DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, std::unique_ptr<TKVEditorData> Inserted,
                    int32_t RemovedLength, int32_t InsertedLength) override;
  void TerminateThreads() override;
  void SuspendThreads() override;
  void PaintRows(int32_t First, int32_t Last, TAlternateView AV) override;
  void PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) override;
  void PaintRowRuns(const std::u16string& RowText, TPoint Origin, int32_t RowOffset, int32_t Sel1, int32_t Sel2,
                    int32_t Search1, int32_t Search2, bool CaretOnRow, TAlternateView AV) override;
  TCursor GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) override;
  bool MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) override;
  void CompleteSyntax(bool) override;

 private:
  // --- The colouring protocol's steps (TSyntaxColoring) ---
  bool ColoringInBackground() const override { return ColoringBusy; }
  void SetColoringInBackground(bool Value) override { ColoringBusy = Value; }
  bool& RepaintWhenPassEnds() override { return RepaintAfterPass; }
  TSyntaxParsedEvent PassCallback() override;
  void MarkColoringDirty(int32_t From, int32_t To, TAlternateView AV) override { WidenDirtyRows(AV, From, To); }
  void ColoredHere(int32_t ChangedFrom, int32_t ChangedTo, TAlternateView AV) override;
  void ColoringFailed(int32_t Size, TAlternateView AV) override;
  void PassFailed() override;
  void PassChanged(int32_t From, int32_t To) override;

  void RecordInsertion(int32_t Offset, int32_t Length);
  void WidenDirtyRows(TAlternateView AV, int32_t From, int32_t To);
  // After a failed pass: no parser, the syntax data freed (the parser's thread stopped first).
  void DropSyntax();
  TSyntaxColor* ColorEntry(int32_t Index) const;

  TViewSyntaxData syntax_;
  // Receives the queued reports of background passes; queued calls die with it.
  std::unique_ptr<QObject> passContext_;
};

}  // namespace vtq
