// Drops onto an editor view with the program's formats, and drags out of it
// through the drag-loop seam.
#include "editor/controls/drop_target_qt.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "buffer/block_store.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/core/macro_recording.h"
#include "editor/text/edit_text.h"
#include "platform/utf.h"
#include "tests/support/qt_application.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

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
    editor = e.get();
    view->SetEditor(std::move(e));
    editor->SetData(data.get());
    drops = new TSnivrelDropEditor(view.get());
  }
  ~TEditorBox() {
    editor->SetData(nullptr);
    view.reset();
  }
  std::string Text() { return Utf16ToUtf8(data->GetAllText()); }
  // A point of the view on the position before byte Offset.
  QPoint At(int32_t Offset) {
    auto p = editor->CreateCaretPos(Offset, avMain);
    uint8_t direction = 0;
    const TRect r = editor->CaretRectFromPosition(p.get(), avMain, direction);
    return QPoint(r.Left, r.Top + 1);
  }
};

class DropTargetTest : public QtApplicationTest {};

TEST_F(DropTargetTest, ForeignDropsByFormat) {
  {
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
    mime.setData(kMimeColumnSelection, QByteArray(bytes.data(), qsizetype(bytes.size())));
    mime.setData(kMimeEditorData, QByteArray(bytes.data(), qsizetype(bytes.size())));
    box.drops->Drop(&mime, box.At(1), Qt::NoModifier, Qt::CopyAction);
    EXPECT_EQ(box.Text(), "a1b\nc2d");
  }
  {
    // A before/after clip wraps the drop position.
    TEditorBox box(u"abcd");
    std::unique_ptr<TClip> clip(TClip::CreateWithText(nullptr, nullptr, u"", ckBeforeAfter));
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
    std::ofstream(name) << "content";
    TEditorBox box(u"[]");
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(name)), QUrl::fromLocalFile("/home/b c.txt")});
    box.drops->Drop(&mime, box.At(1), Qt::NoModifier, Qt::LinkAction);
    EXPECT_EQ(box.Text(), "[ file://" + name + " \"file:///home/b c.txt\" ]");
    TEditorBox one(u"[]");
    QMimeData single;
    single.setUrls({QUrl::fromLocalFile(QString::fromStdString(name))});
    one.drops->Drop(&single, one.At(1), Qt::NoModifier, Qt::CopyAction);
    EXPECT_EQ(one.Text(), "[content]");
    std::remove(name.c_str());
  }
}

TEST_F(DropTargetTest, OwnDragsCopyWithCtrlAndNeverLandOnThemselves) {
  TEditorBox box(u"one two");
  box.editor->SelectOffsets(0, 3, false);
  box.drops->DragLoop = [&box](QMimeData* Mime, Qt::DropActions) {
    std::unique_ptr<QMimeData> owned(Mime);
    // Inside the selection: refused, nothing deleted.
    EXPECT_EQ(box.drops->Drop(Mime, box.At(1), Qt::ControlModifier, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(box.drops->DragOverAction(box.At(1), Qt::NoModifier, Qt::CopyAction), Qt::IgnoreAction);
    EXPECT_EQ(box.drops->DragOverAction(box.At(5), Qt::NoModifier, Qt::CopyAction), Qt::MoveAction);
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
      EXPECT_FALSE(Mime->hasFormat(kMimeColumnSelection));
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
  TMacroRecordingState recording{&macro, 0};
  TMacroRecorder recorder{&recording};
  box.view->Recorder = &recorder;
  QMimeData text;
  text.setText(QStringLiteral("Z"));
  EXPECT_EQ(box.drops->Drop(&text, box.At(0), Qt::NoModifier, Qt::CopyAction), Qt::IgnoreAction);
  EXPECT_EQ(box.Text(), "www.x.org");
  box.view->Recorder = nullptr;
}

TEST_F(DropTargetTest, DragEventsReachTheDropTarget) {
  TEditorBox box(u"abcd");
  QMimeData mime;
  mime.setText(QStringLiteral("XY"));
  const QPoint at = box.At(2);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(box.view.get(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(box.Text(), "abXYcd");
}

}  // namespace
}  // namespace vtq::test
