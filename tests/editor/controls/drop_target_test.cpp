// Drops onto an editor view with the program's formats, and drags out of it
// through the drag-loop seam.
#include "editor/controls/drop_target_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "buffer/block_store.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/macro_recording.h"
#include "editor/text/edit_text.h"
#include "platform/utf.h"
#include "tests/support/qt_application.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

// Ties together what a drop needs: text data, a shown view, a text editor inside it and the drop
// target. The box owns data and view; editor and drops are plain pointers that it does not delete
// itself. Tests go through drops and then compare Text().
struct TEditorBox {
  std::unique_ptr<TKVEditorDataBuffered> data;
  std::unique_ptr<TKVEditorView> view = std::make_unique<TKVEditorView>();
  TKVEditorText* editor = nullptr;
  TSnivrelDropEditor* drops = nullptr;

  explicit TEditorBox(const std::u16string& Text) {
    data = TKVEditorDataBuffered::CreateFromString(Text, encUtf8);
    view->resize(400, 200);
    view->show();
    auto e = std::make_unique<TKVEditorText>(view.get());
    // The raw pointer is taken before the move below, because e is empty afterwards.
    editor = e.get();
    view->SetEditor(std::move(e));
    editor->SetData(data.get());
    drops = new TSnivrelDropEditor(view.get());
  }
  ~TEditorBox() {
    // The editor lets go of the data while both still exist. The view is then destroyed here,
    // ahead of the data member.
    editor->SetData(nullptr);
    view.reset();
  }
  std::string Text() { return Utf16ToUtf8(data->GetAllText()); }
  // A point of the view on the position before byte Offset.
  QPoint At(int32_t Offset) {
    // Gets the caret rectangle for that offset and returns its left edge, one pixel below the top
    // so that the point falls inside the line and not on its border. The direction argument has to
    // be passed but its value is not used.
    auto p = editor->CreateCaretPos(Offset, avMain);
    uint8_t direction = 0;
    const TRect r = editor->CaretRectFromPosition(p.get(), avMain, direction);
    return QPoint(r.Left, r.Top + 1);
  }
};

class DropTargetTest : public QtApplicationTest {};

TEST_F(DropTargetTest, ForeignDropsByFormat) {
  {
    // The data is UTF-8, so for this text a byte offset equals a character index: offset 2 lies
    // between b and c.
    TEditorBox box(u"abcd");
    QMimeData mime;
    mime.setText(QStringLiteral("XY"));
    EXPECT_EQ(box.drops->Drop(&mime, box.At(2), Qt::NoModifier, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(box.Text(), "abXYcd");
  }
  {
    // Editor data under the column-selection format goes in as a block.
    TEditorBox box(u"ab\ncd");
    box.editor->Monospaced = true;
    auto block = TKVEditorDataBuffered::CreateFromString(u"1\n2\n", encUtf8);
    const std::string bytes = EditorDataBlock(*block, lbLF, cckColumn);
    QMimeData mime;
    // The same bytes are offered under both formats, and the result shows that the column format
    // wins: 1 goes in after a and 2 after c on the next line, where plain editor data would have
    // put both lines in at one place.
    mime.setData(kMimeColumnSelection, QByteArray(bytes.data(), qsizetype(bytes.size())));
    mime.setData(kMimeEditorData, QByteArray(bytes.data(), qsizetype(bytes.size())));
    box.drops->Drop(&mime, box.At(1), Qt::NoModifier, Qt::CopyAction);
    EXPECT_EQ(box.Text(), "a1b\nc2d");
  }
  {
    // A before/after clip wraps the drop position.
    TEditorBox box(u"abcd");
    std::unique_ptr<TClip> clip(TClip::CreateWithText(nullptr, nullptr, u"", ckBeforeAfter));
    // The clip's own text is empty, so what arrives is Before and After alone, meeting at the drop
    // position: ab, <, >, cd.
    clip->Before = u"<";
    clip->After = u">";
    TMemoryStream stream;
    clip->SaveToStream(stream, false);
    QMimeData mime;
    mime.setData(kMimeClip, QByteArray(reinterpret_cast<const char*>(stream.Data().data()),
                                       qsizetype(stream.Data().size())));
    box.drops->Drop(&mime, box.At(2), Qt::NoModifier, Qt::CopyAction);
    EXPECT_EQ(box.Text(), "ab<>cd");
  }
  {
    // Two files with the link effect, one file's content.
    const std::string name = "/tmp/vtq_dropped_" + std::to_string(::getpid()) + ".txt";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the drop reads it.
    std::ofstream(name) << "content";
    TEditorBox box(u"[]");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(name)), QUrl::fromLocalFile("/home/b c.txt")});
    box.drops->Drop(&mime, box.At(1), Qt::NoModifier, Qt::LinkAction);
    EXPECT_EQ(box.Text(), "[ file://" + name + " \"file:///home/b c.txt\" ]");
    TEditorBox one(u"[]");
    QMimeData single;
    single.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
    // The copy action reads the file instead of linking to it, so the file may be removed only
    // after this drop.
    one.drops->Drop(&single, one.At(1), Qt::NoModifier, Qt::CopyAction);
    EXPECT_EQ(one.Text(), "[content]");
    std::remove(name.c_str());
  }
}

TEST_F(DropTargetTest, OwnDragsCopyWithCtrlAndNeverLandOnThemselves) {
  TEditorBox box(u"one two");
  box.editor->SelectOffsets(0, 3, false);
  // StartDrag calls DragLoop in place of a real drag. The callback plays the user's part, hovering
  // and then dropping, and its return value is the outcome of the drag as StartDrag sees it.
  box.drops->DragLoop = [&box](QMimeData* Mime, Qt::DropActions) {
    // The callback owns the mime data it is handed and frees it on return.
    std::unique_ptr<QMimeData> owned(Mime);
    // Inside the selection: refused, nothing deleted.
    EXPECT_EQ(box.drops->Drop(Mime, box.At(1), Qt::ControlModifier, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(box.drops->DragOverAction(box.At(1), Qt::NoModifier, Qt::CopyAction), Qt::IgnoreAction);
    // Offset 5 lies outside the selection from 0 to 3. Without Ctrl an own drag becomes a move,
    // even though copy was the proposed action.
    EXPECT_EQ(box.drops->DragOverAction(box.At(5), Qt::NoModifier, Qt::CopyAction), Qt::MoveAction);
    // Offset 7 is the end of the text. Ctrl makes this a copy, so the selected "one" stays in
    // front and a second one is appended.
    return box.drops->Drop(Mime, box.At(7), Qt::ControlModifier, Qt::CopyAction);
  };
  box.drops->StartDrag();
  EXPECT_EQ(box.Text(), "one twoone");
  EXPECT_FALSE(box.drops->Dragging);
}

TEST_F(DropTargetTest, AMoveToAnotherEditorDeletesTheSourceSelectionACopyKeepsIt) {
  for (Qt::DropAction action : {Qt::MoveAction, Qt::CopyAction}) {
    TEditorBox source(u"drag me");
    TEditorBox target(u"[]");
    source.editor->SelectOffsets(0, 4, false);
    source.drops->DragLoop = [&](QMimeData* Mime, Qt::DropActions) {
      std::unique_ptr<QMimeData> owned(Mime);
      EXPECT_TRUE(Mime->hasFormat(kMimeEditorData));
      // An ordinary selection must not be offered as a column, because a target prefers that
      // format when it is present.
      EXPECT_FALSE(Mime->hasFormat(kMimeColumnSelection));
      // The action returned here decides what happens to the source: after a move its selection
      // from 0 to 4 is deleted and " me" remains, after a copy the text stays whole. The target
      // receives "drag" in both rounds.
      return target.drops->Drop(Mime, target.At(1), Qt::NoModifier, action);
    };
    source.drops->StartDrag();
    EXPECT_EQ(target.Text(), "[drag]");
    EXPECT_EQ(source.Text(), action == Qt::MoveAction ? " me" : "drag me");
  }
}

TEST_F(DropTargetTest, DraggedAddressesOfferAUrlAndMacrosRefuseDrops) {
  TEditorBox box(u"www.x.org");
  box.editor->SelectOffsets(0, 9, false);
  std::unique_ptr<QMimeData> mime(box.drops->SelectionMime());
  ASSERT_TRUE(mime);
  ASSERT_EQ(mime->urls().size(), 1);
  EXPECT_EQ(mime->urls()[0].toString().toStdString(), "http://www.x.org");

  TMacro macro;
  // The recorder points to the recording, which points to the macro, so the three are declared in
  // that order.
  TMacroRecordingState recording{&macro, 0};
  TMacroRecorder recorder{&recording};
  box.view->Recorder = &recorder;
  QMimeData text;
  text.setText(QStringLiteral("Z"));
  EXPECT_EQ(box.drops->Drop(&text, box.At(0), Qt::NoModifier, Qt::CopyAction), Qt::IgnoreAction);
  EXPECT_EQ(box.Text(), "www.x.org");
  // The recorder is a local declared after box and is destroyed before it, so the view must not
  // keep the pointer.
  box.view->Recorder = nullptr;
}

TEST_F(DropTargetTest, DragEventsReachTheDropTarget) {
  TEditorBox box(u"abcd");
  QMimeData mime;
  mime.setText(QStringLiteral("XY"));
  const QPoint at = box.At(2);
  // This test sends Qt events instead of calling Drop, which covers the route from the view to the
  // drop target. sendEvent delivers at once, so the accepted state can be read on the next line.
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  // Both copy and move are allowed by the event; text from outside the editor settles on copy.
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(box.Text(), "abXYcd");
}

TEST_F(DropTargetTest, ACollectionOfOneBeforeAfterClipWrapsTheDropPosition) {
  for (bool withAfter : {true, false}) {
    TEditorBox box(u"abcd");
    TClipFile file;
    TClip* clip = TClip::CreateWithText(nullptr, &file, u"", ckBeforeAfter);
    clip->Before = u"<b>";
    // An empty After leaves just the opening half, so the second round expects "ab<b>cd".
    clip->After = withAfter ? u"</b>" : u"";
    TClipFileClipboardFormat collection;
    collection.SetFolder(file);
    QMimeData mime;
    mime.setData(kMimeCollection, QByteArray(collection.Stream.data(), qsizetype(collection.Stream.size())));
    // Plain text is offered beside the collection to show which one is preferred: this word must
    // not appear in the result.
    mime.setText(QStringLiteral("ignored"));
    EXPECT_EQ(box.drops->Drop(&mime, box.At(2), Qt::NoModifier, Qt::CopyAction), Qt::CopyAction);
    EXPECT_EQ(box.Text(), withAfter ? "ab<b></b>cd" : "ab<b>cd");
  }
  // A clip document that does not read inserts nothing.
  TEditorBox box(u"abcd");
  QMimeData bad;
  bad.setData(kMimeClip, QByteArray("\x01\x02garbage"));
  // A failed read is reported through the returned action and not by an exception, and the text
  // stays untouched.
  EXPECT_EQ(box.drops->Drop(&bad, box.At(2), Qt::NoModifier, Qt::CopyAction), Qt::IgnoreAction);
  EXPECT_EQ(box.Text(), "abcd");
}

TEST_F(DropTargetTest, AHoveringDragScrollsNearTheEdges) {
  std::u16string lines;
  // The text is taller and wider than the 400 by 200 view, so there is room to scroll both down
  // and right.
  for (int i = 0; i < 200; ++i) lines += u"line " + Utf8ToUtf16(std::to_string(i)) + u" " + std::u16string(80, u'x') + u"\n";
  TEditorBox box(lines);
  QMimeData mime;
  mime.setText(QStringLiteral("XY"));
  const TRect r = box.view->TextBounds;
  struct Case {
    QPoint at;
    // A set of bits, as the cases show: 8 scrolls down, 4 up, 2 right and 1 left. A corner
    // combines two of them, and 0 means the point is too far from the edges to scroll.
    uint8_t directions;
  } cases[] = {
      {QPoint(r.Left + 50, r.Bottom - 2), 8},
      {QPoint(r.Left + 50, r.Top + 2), 4},
      {QPoint(r.Right - 2, r.Top + 50), 2},
      {QPoint(r.Left + 2, r.Bottom - 2), 8 | 1},
      {QPoint(r.Left + 50, r.Top + 50), 0},
  };
  // Qt hands moves to the widget that accepted the enter.
  QDragEnterEvent enter(QPoint(r.Left + 50, r.Top + 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &enter);
  for (const Case& c : cases) {
    QDragMoveEvent move(c.at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box.view.get(), &move);
    EXPECT_EQ(box.drops->ScrollDirections, c.directions) << c.at.x() << "," << c.at.y();
    EXPECT_EQ(box.drops->ScrollTimer.isActive(), c.directions != 0);
  }
  // Each requested direction scrolls by 3, and the request is cleared.
  box.view->grab();
  uint8_t directions = 8 | 2;
  // Called directly, with the timer left stopped by the last case above, so that no tick disturbs
  // the numbers: down takes the top line from 0 to 3, and up takes it back to 0 further below.
  box.drops->OnScroll(directions);
  EXPECT_EQ(directions, 0);
  EXPECT_EQ(box.editor->GetTopLine(avMain), 3);
  EXPECT_GT(box.editor->GetHorScroll(avMain), 0);
  directions = 4;
  box.drops->OnScroll(directions);
  EXPECT_EQ(box.editor->GetTopLine(avMain), 0);

  // The timer keeps scrolling while the drag hovers at the bottom, and stops
  // when it leaves.
  QDragMoveEvent bottom(QPoint(r.Left + 50, r.Bottom - 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &bottom);
  QElapsedTimer t;
  t.start();
  while (box.editor->GetTopLine(avMain) < 6 && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_GE(box.editor->GetTopLine(avMain), 6);
  QDragLeaveEvent leave;
  QCoreApplication::sendEvent(box.view.get(), &leave);
  EXPECT_FALSE(box.drops->ScrollTimer.isActive());
  EXPECT_EQ(box.drops->ScrollDirections, 0);
}

TEST_F(DropTargetTest, EditorComponentsAcceptDropsAndStartDrags) {
  TKVStringEditorControl source, target;
  for (TKVStringEditorControl* c : {&source, &target}) {
    c->resize(300, 120);
    c->show();
  }
  source.SetText(u"drag me");
  target.SetText(u"[]");
  ASSERT_TRUE(source.DropEditor());
  // A drop reaches the component through its viewport, as Qt delivers it.
  const auto point = [](TKVStringEditorControl& C, int32_t Offset) {
    auto p = C.TextEditor()->CreateCaretPos(Offset, avMain);
    uint8_t direction = 0;
    const TRect r = C.TextEditor()->CaretRectFromPosition(p.get(), avMain, direction);
    return QPoint(r.Left, r.Top + 1);
  };
  QMimeData mime;
  mime.setText(QStringLiteral("XY"));
  // (Offsets count bytes of the UTF-16 text.)
  QDragEnterEvent enter(point(target, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target.viewport(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(point(target, 2)), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(target.viewport(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(Utf16ToUtf8(target.GetText()), "[XY]");

  // The view's drag start runs the component's drag in the program's formats;
  // a move into the other component deletes the dragged text here.
  source.SelectOffsets(0, 10, false);  // "drag "
  source.DropEditor()->DragLoop = [&](QMimeData* Mime, Qt::DropActions) {
    std::unique_ptr<QMimeData> owned(Mime);
    EXPECT_TRUE(Mime->hasFormat(kMimeCollection));
    EXPECT_TRUE(Mime->hasFormat(kMimeEditorData));
    // The whole hover and drop on the target runs nested inside the source's StartDrag.
    QDragEnterEvent over(point(target, 2), Qt::MoveAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &over);
    QDropEvent into(QPointF(point(target, 2)), Qt::MoveAction, Mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target.viewport(), &into);
    // Tells the source what became of the drag. A refused drop is reported as IgnoreAction and not
    // as the move that the event was built with.
    return into.isAccepted() ? into.dropAction() : Qt::IgnoreAction;
  };
  ASSERT_TRUE(source.TextEditor()->HasSelection());
  source.StartDrag();
  // The first drop left "[XY]". The dragged text goes in at the same offset 2, right after the
  // bracket, and so stands before XY.
  EXPECT_EQ(Utf16ToUtf8(target.GetText()), "[drag XY]");
  EXPECT_EQ(Utf16ToUtf8(source.GetText()), "me");
}

}  // namespace
}  // namespace vtq::test
