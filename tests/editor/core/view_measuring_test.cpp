// Measuring when the view's canvas cannot measure (the measuring bitmap, then
// nothing), and the vertical scroll bar on the left of a right-to-left editor.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>

#include "buffer/unicode_string_data.h"
#include "editor/core/editor_view_qt.h"
#include "editor/core/messages.h"
#include "support/qt_application.h"
#include "tests/editor/core/view_test_editor.h"

namespace vtq {
namespace {

using testing_support::TViewTestEditor;

// A view whose canvas, and on request its measuring bitmap, cannot measure.
class TFailingCanvasView : public TKVEditorMsgView {
 public:
  bool CanvasWorks = false, BitmapWorks = true;
  int BitmapUses = 0;
  QPaintDevice* MeasureCanvas() override { return CanvasWorks ? TKVEditorMsgView::MeasureCanvas() : nullptr; }
  QPaintDevice* MeasureBitmap() override {
    ++BitmapUses;
    return BitmapWorks ? TKVEditorMsgView::MeasureBitmap() : nullptr;
  }
};

class ViewMeasuringTest : public test::QtApplicationTest {
 protected:
  void TearDown() override {
    if (editor) editor->SetData(nullptr);
    view.reset();
  }
  template <class TView>
  TView* Make() {
    auto v = testing_support::MakeTestView<TView>(data, 360, 150, editor);
    TView* p = v.get();
    view = std::move(v);
    return p;
  }
  TKVEditorDataUnicodeString data;
  std::unique_ptr<TKVEditorMsgView> view;
  TViewTestEditor* editor = nullptr;
};

TEST_F(ViewMeasuringTest, WithoutACanvasCharactersAreMeasuredOnTheBitmapOrNotAtAll) {
  auto* v = Make<TFailingCanvasView>();
  // A font size no other test measures, so the shared tables start empty.
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(29);
  v->SetViewFont(f);
  TFontMetricsArray& widths = *v->GetCharWidths(false, false);
  // A letter: measured on the bitmap, and kept.
  const int32_t w = v->MeasureChar(0, u'W');
  EXPECT_GT(w, 10);
  EXPECT_EQ(widths.Get(u'W'), w);
  EXPECT_EQ(w, QFontMetrics(f).horizontalAdvance(QChar(u'W')));
  // Control, format, private-use and unassigned units: 0, not kept, the bitmap not tried.
  const int before = v->BitmapUses;
  for (char16_t c : {u'\u0007', u'\u200E', u'\uE000', u'\u0378'}) {
    EXPECT_EQ(v->MeasureChar(0, c), 0) << int(c);
    EXPECT_EQ(widths.Get(c), 0) << int(c);
  }
  EXPECT_EQ(v->BitmapUses, before);
  // Neither can measure: 0, not kept, so that a later call measures again.
  v->BitmapWorks = false;
  EXPECT_EQ(v->MeasureChar(0, u'Q'), 0);
  EXPECT_EQ(widths.Get(u'Q'), 0);
  EXPECT_EQ(v->MeasureOverhang(0, u'f'), 0);
  if (auto* overhangs = v->GetCharOverhangs(false, false)) {
    EXPECT_EQ(overhangs->Get(u'f'), TFontMetricsOverhangArray::kUnmeasured);
  }
  try {
    v->TextExtent(u"abc");
    ADD_FAILURE() << "TextExtent measured without a device";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), std::u16string(msg::kTextExtentFailed));
  }
  v->BitmapWorks = true;
  EXPECT_GT(v->MeasureChar(0, u'Q'), 0);
  EXPECT_GT(v->TextExtent(u"abc").width(), 0);
}

TEST_F(ViewMeasuringTest, ARightToLeftEditorHasItsVerticalBarOnTheLeft) {
  Make<TKVEditorMsgView>();
  data.SetText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n17\n18\n19\n20");
  editor->SetData(&data);
  view->SetScrollBars(ssBoth);
  view->UpdateScrollBars();
  QApplication::processEvents();
  auto left = [this](QWidget* W) { return W->mapTo(view.get(), QPoint(0, 0)).x(); };
  const int ltrBar = left(view->verticalScrollBar());
  EXPECT_GT(ltrBar, left(view->viewport()));
  editor->RightToLeft = true;
  view->UpdateScrollBars();
  QApplication::processEvents();
  EXPECT_LT(left(view->verticalScrollBar()), left(view->viewport())) << "the bar stands left of the text";
  EXPECT_EQ(view->viewport()->layoutDirection(), Qt::LeftToRight);
  EXPECT_EQ(view->horizontalScrollBar()->layoutDirection(), Qt::LeftToRight);
  const QImage shot = view->grab().toImage();
  shot.save(QStringLiteral("/tmp/vtq_rtl_scrollbar.png"));
  // Back to left-to-right: the bar returns to the right.
  editor->RightToLeft = false;
  view->UpdateScrollBars();
  QApplication::processEvents();
  EXPECT_EQ(left(view->verticalScrollBar()), ltrBar);
}

}  // namespace
}  // namespace vtq
