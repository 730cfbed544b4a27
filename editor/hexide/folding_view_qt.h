#pragma once
// The editor view of the folding editor: an edit-control view that draws the
// cells of the folding gutter (folding boxes, range lines and the numbered
// icon boxes of bookmarks and paragraph icons). The result views of the Test
// panel and of the file search derive from it.
#include "editor/core/editor_view_qt.h"

namespace vtq {

class TKVEditorFoldingView : public TKVEditorMsgView {
 public:
  explicit TKVEditorFoldingView(QWidget* Parent = nullptr);

  // clDefault falls back: IconColor to GutterColor, then to the view's
  // colour; IconTextColor and FoldLineColor to GutterTextColor, then to the
  // font colour.
  TColor IconColor = clGreen;
  TColor IconTextColor = clWhite;
  TColor FoldLineColor = clBlack;
  // Range lines are drawn also on lines without a folding box.
  bool ShowFoldLines = true;

  void DrawFoldingGutter(const TRect& Cell, int32_t Icon, int32_t Level, int32_t EndLevel, uint8_t BoxKind,
                         bool RightToLeft) override;

  // The colours after the fallbacks.
  TColor ResolvedIconColor() const;
  TColor ResolvedIconTextColor() const;
  TColor ResolvedFoldLineColor() const;
};

}  // namespace vtq
