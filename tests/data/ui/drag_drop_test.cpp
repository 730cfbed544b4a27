// The action's drag-and-drop format and the History list as drag source and
// drop target, played with a fake history and drag events sent to the list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "data/clipboard_ext.h"
#include "data/ui/drag_drop_formats.h"
#include "data/ui/drop_vantorique_history.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

std::string Document(const TVantoAction& Action, bool RegexOnly) {
  TMemoryStream s;
  Action.SaveToStream(s, RegexOnly);
  return s.DataString();
}

std::unique_ptr<TVantoAction> ActionWith(const std::u16string& Regex) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
  a->Regex = Regex;
  return a;
}

// The data module's History list as the drop code sees it: the rules of the
// real one, and a list widget that shows each entry's regex in its row.
class FakeHistory : public IVantoHistory {
 public:
  explicit FakeHistory(std::vector<std::u16string> Regexes) {
    for (const std::u16string& r : Regexes) Entries.push_back(ActionWith(r));
    Current = 0;
    List.resize(200, 120);
    Refresh();
  }

  const TVantoAction& CurrentAction() const override { return *Entries.at(static_cast<size_t>(Current)); }
  int32_t CurrentHistoryIndex() const override { return Current; }
  int32_t HistoryCount() const override { return static_cast<int32_t>(Entries.size()); }
  void MoveCurrentHistoryEntry(int32_t Index) override {
    ++Moves;
    auto entry = std::move(Entries[static_cast<size_t>(Current)]);
    Entries.erase(Entries.begin() + Current);
    Entries.insert(Entries.begin() + Index, std::move(entry));
    Current = Index;
    Refresh();
  }
  void AddToHistory(std::unique_ptr<TVantoAction> Action, int32_t Index) override {
    if (Index >= 0 && Index <= HistoryCount()) {
      Entries.insert(Entries.begin() + Index, std::move(Action));
      Current = Index;
    } else if (!CurrentAction().Regex.empty()) {
      Entries.push_back(std::move(Action));
      Current = HistoryCount() - 1;
    } else {
      Entries[static_cast<size_t>(Current)]->Assign(*Action);
    }
    Refresh();
  }
  void ActionHistoryDel() override {
    ++Deletes;
    if (Entries.size() == 1) {
      Entries[0]->Regex.clear();
    } else {
      Entries.erase(Entries.begin() + Current);
      if (Current >= HistoryCount()) Current = HistoryCount() - 1;
    }
    Refresh();
  }

  // The regexes in list order, the current one marked with "*".
  std::string Shown() const {
    std::string s;
    for (int32_t i = 0; i < HistoryCount(); ++i) {
      if (!s.empty()) s += " ";
      s += U8(Entries[static_cast<size_t>(i)]->Regex) + (i == Current ? "*" : "");
    }
    return s;
  }
  void SetCurrent(int32_t Index) { Current = Index; }
  QPoint ItemCentre(int Row) { return List.visualItemRect(List.item(Row)).center(); }
  QPoint BelowTheItems() { return QPoint(20, List.visualItemRect(List.item(List.count() - 1)).bottom() + 20); }

  QListWidget List;
  std::vector<std::unique_ptr<TVantoAction>> Entries;
  int32_t Current = -1;
  int Moves = 0;
  int Deletes = 0;

 private:
  void Refresh() {
    List.clear();
    for (const auto& e : Entries) List.addItem(QString::fromStdU16String(e->Regex));
  }
};

// Sends the events of a drag that enters a list's viewport, moves to a
// point and drops there; answers the action the drop ended with.
struct TDragPlay {
  Qt::DropAction LastMoveEffect = Qt::IgnoreAction;
  bool MoveAccepted = false;

  Qt::DropAction DropOn(QListWidget& Target, QPoint At, const QMimeData* Data, Qt::KeyboardModifiers Keys,
                        Qt::DropActions Possible = Qt::CopyAction | Qt::MoveAction) {
    QWidget* viewport = Target.viewport();
    QDragEnterEvent enter(At, Possible, Data, Qt::LeftButton, Keys);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(At, Possible, Data, Qt::LeftButton, Keys);
    QApplication::sendEvent(viewport, &move);
    MoveAccepted = move.isAccepted();
    LastMoveEffect = move.dropAction();
    QDropEvent drop(QPointF(At), Possible, Data, Qt::LeftButton, Keys);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
  }
};

class DragDropTest : public test::QtApplicationTest {};

// --- The data format ---------------------------------------------------------------------

TEST_F(DragDropTest, TheFormatRendersTheRegexOnlyDocumentAndTheRegex) {
  auto a = ActionWith(u"a+\u00E9");
  a->Purpose = rpReplace;
  a->Replace = u"b";
  a->Description = u"说明";
  a->TestScope = tsLine;
  TVantoriqueDataFormat format;
  EXPECT_TRUE(format.NeedsData());
  EXPECT_TRUE(format.formats().isEmpty());
  format.SetAction(TVantoAction::Clone(*a));
  EXPECT_TRUE(format.HasData());
  EXPECT_EQ(format.formats(), QStringList({"application/x-vantorique-action", "text/plain"}));
  // Exactly the document's bytes: no byte-order mark, length or terminator.
  const QByteArray payload = format.data("application/x-vantorique-action");
  EXPECT_EQ(payload.toStdString(), Document(*a, true));
  EXPECT_NE(payload.toStdString(), Document(*a, false));
  EXPECT_EQ(payload.at(0), '<');
  EXPECT_EQ(format.text().toStdU16String(), u"a+\u00E9");
  EXPECT_TRUE(format.data("text/html").isEmpty());

  // The same action again changes nothing; another one replaces it.
  const TVantoAction* held = format.Action();
  format.SetAction(std::unique_ptr<TVantoAction>(const_cast<TVantoAction*>(held)));
  EXPECT_EQ(format.Action(), held);
  EXPECT_EQ(format.data("application/x-vantorique-action").toStdString(), Document(*a, true));
  format.SetAction(ActionWith(u"other"));
  EXPECT_EQ(format.text().toStdString(), "other");
  format.Clear();
  EXPECT_TRUE(format.NeedsData());
}

TEST_F(DragDropTest, TheFormatReadsAnActionOrText) {
  auto a = ActionWith(u"x|y");
  a->Options->CaseInsensitive = true;
  QMimeData both;
  both.setData("application/x-vantorique-action", QByteArray::fromStdString(Document(*a, true)));
  both.setText("ignored");
  TVantoriqueDataFormat format;
  ASSERT_TRUE(format.Assign(both));
  EXPECT_EQ(Document(*format.Action(), true), Document(*a, true));

  // Text: the regex of a new action (or of the one held).
  QMimeData text;
  text.setText(QString::fromStdU16String(u"\\d+ \u4E2D"));
  TVantoriqueDataFormat fromText;
  ASSERT_TRUE(fromText.Assign(text));
  auto expected = std::make_unique<TVantoAction>();
  expected->Regex = u"\\d+ \u4E2D";
  EXPECT_EQ(Document(*fromText.Action(), false), Document(*expected, false));
  ASSERT_TRUE(format.Assign(text));
  EXPECT_TRUE(format.Action()->Options->CaseInsensitive);
  EXPECT_EQ(U8(format.Action()->Regex), "\\d+ 中");

  // Neither: nothing; a malformed payload raises the reader's error.
  QMimeData html;
  html.setHtml("<b>x</b>");
  EXPECT_FALSE(fromText.Assign(html));
  for (const char* bad : {"", "<?xml version=\"1.0\"?><vtq:vantorique", "not xml", "\xEF\xBB\xBF<x/>"}) {
    QMimeData broken;
    broken.setData("application/x-vantorique-action", QByteArray(bad));
    EXPECT_THROW(fromText.Assign(broken), Exception) << bad;
  }
}

// --- The History list --------------------------------------------------------------------

// A drag from the history's list whose loop plays a drop on a list.
struct TDragFixture {
  FakeHistory& Source;
  TDropVantoriqueHistory Drop;
  TDragPlay Play;
  int Loops = 0;

  explicit TDragFixture(FakeHistory& ASource) : Source(ASource), Drop(&ASource.List, ASource) {}

  // Drags the current entry (pressed at its item) and drops it on Target at At.
  Qt::DropAction DragTo(FakeHistory& Target, QPoint At, Qt::KeyboardModifiers Keys = Qt::NoModifier) {
    Qt::DropAction result = Qt::IgnoreAction;
    Drop.SetDragLoop([&](QDrag& Drag) {
      ++Loops;
      result = Play.DropOn(Target.List, At, Drag.mimeData(), Keys);
      return result;
    });
    const QPoint from = Source.ItemCentre(Source.Current);
    Drop.PrepareDrag(from.x(), from.y());
    Drop.TryStartDrag(from.x(), from.y() + QApplication::startDragDistance() + 1);
    return result;
  }
};

TEST_F(DragDropTest, DraggingWithinTheListReorders) {
  FakeHistory h({u"a", u"b", u"c"});
  TDragFixture f(h);
  // Onto its own item: nothing changes.
  EXPECT_EQ(f.DragTo(h, h.ItemCentre(0)), Qt::MoveAction);
  EXPECT_EQ(h.Shown(), "a* b c");
  EXPECT_EQ(h.Moves, 0);
  // Below the last item: to the end; the source deletes nothing.
  EXPECT_EQ(f.DragTo(h, h.BelowTheItems()), Qt::MoveAction);
  EXPECT_EQ(h.Shown(), "b c a*");
  // Onto another item: there. Shift moves as well.
  EXPECT_EQ(f.DragTo(h, h.ItemCentre(0), Qt::ShiftModifier), Qt::MoveAction);
  EXPECT_EQ(h.Shown(), "a* b c");
  EXPECT_EQ(h.Deletes, 0);
  EXPECT_EQ(f.Loops, 3);
}

TEST_F(DragDropTest, CtrlCopiesWithinTheList) {
  FakeHistory h({u"a", u"b", u"c"});
  h.SetCurrent(2);
  TDragFixture f(h);
  EXPECT_EQ(f.DragTo(h, h.ItemCentre(0), Qt::ControlModifier), Qt::CopyAction);
  EXPECT_EQ(h.Shown(), "c* a b c");
  // A fresh copy, not the entry itself.
  EXPECT_NE(h.Entries[0].get(), h.Entries[3].get());
  // Below the items: appended.
  EXPECT_EQ(f.DragTo(h, h.BelowTheItems(), Qt::ControlModifier), Qt::CopyAction);
  EXPECT_EQ(h.Shown(), "c a b c c*");
  EXPECT_EQ(h.Deletes, 0);
}

TEST_F(DragDropTest, MovingToAnotherListRemovesTheEntryHereCopyingKeepsIt) {
  FakeHistory here({u"a", u"b", u"c"});
  FakeHistory there({u"x", u"y"});
  TDropVantoriqueHistory thereDrop(&there.List, there);
  here.SetCurrent(1);
  TDragFixture f(here);
  // The other list offers a move when no key is held, and a copy with Ctrl.
  EXPECT_EQ(f.DragTo(there, there.ItemCentre(1)), Qt::MoveAction);
  EXPECT_EQ(f.Play.LastMoveEffect, Qt::MoveAction);
  EXPECT_EQ(here.Shown(), "a c*");
  EXPECT_EQ(there.Shown(), "x b* y");
  EXPECT_EQ(Document(*there.Entries[1], true), Document(*ActionWith(u"b"), true));
  EXPECT_EQ(f.DragTo(there, there.BelowTheItems(), Qt::ControlModifier), Qt::CopyAction);
  EXPECT_EQ(f.Play.LastMoveEffect, Qt::CopyAction);
  EXPECT_EQ(here.Shown(), "a c*");
  EXPECT_EQ(there.Shown(), "x b y c*");
  EXPECT_EQ(here.Deletes, 1);
  // A drop that is refused deletes nothing here.
  f.Drop.SetDragLoop([](QDrag&) { return Qt::IgnoreAction; });
  f.Drop.PrepareDrag(0, 0);
  f.Drop.TryStartDrag(100, 100);
  EXPECT_EQ(here.Shown(), "a c*");
}

TEST_F(DragDropTest, DroppedTextOrActionsBecomeEntries) {
  FakeHistory h({u"a", u"b"});
  TDropVantoriqueHistory drop(&h.List, h);
  TDragPlay play;
  // Text from an editor: a new action with that regex, at the item under the pointer.
  QMimeData text;
  text.setText("[0-9]+");
  EXPECT_EQ(play.DropOn(h.List, h.ItemCentre(1), &text, Qt::NoModifier, Qt::CopyAction), Qt::CopyAction);
  EXPECT_EQ(h.Shown(), "a [0-9]+* b");
  auto fresh = std::make_unique<TVantoAction>();
  fresh->Regex = u"[0-9]+";
  EXPECT_EQ(Document(*h.Entries[1], false), Document(*fresh, false));
  // An action from another instance, below the items: appended.
  auto other = ActionWith(u"z{2}");
  other->Options->DotAll = true;
  QMimeData action;
  action.setData("application/x-vantorique-action", QByteArray::fromStdString(Document(*other, true)));
  EXPECT_EQ(play.DropOn(h.List, h.BelowTheItems(), &action, Qt::NoModifier), Qt::MoveAction);
  EXPECT_EQ(h.Shown(), "a [0-9]+ b z{2}*");
  EXPECT_TRUE(h.Entries[3]->Options->DotAll);
  // A malformed payload: no entry, no error out of the event handler.
  QMimeData broken;
  broken.setData("application/x-vantorique-action", "<?xml version=\"1.0\"?><vtq:vantorique version=\"4.5\">");
  EXPECT_EQ(play.DropOn(h.List, h.ItemCentre(0), &broken, Qt::NoModifier), Qt::IgnoreAction);
  // Data that is neither is refused while it hovers.
  QMimeData html;
  html.setHtml("<i>x</i>");
  EXPECT_EQ(play.DropOn(h.List, h.ItemCentre(0), &html, Qt::NoModifier), Qt::IgnoreAction);
  EXPECT_FALSE(play.MoveAccepted);
  EXPECT_EQ(h.Shown(), "a [0-9]+ b z{2}*");
}

TEST_F(DragDropTest, ADragStartsOnlyBeyondTheDragDistanceOncePerPress) {
  FakeHistory h({u"a", u"b"});
  TDropVantoriqueHistory drop(&h.List, h);
  int loops = 0;
  std::string offered;
  drop.SetDragLoop([&](QDrag& Drag) {
    ++loops;
    offered = Drag.mimeData()->text().toStdString();
    return Qt::IgnoreAction;
  });
  const int d = QApplication::startDragDistance();
  // No press yet.
  drop.TryStartDrag(100, 100);
  drop.PrepareDrag(10, 10);
  for (QPoint p : {QPoint(10 + d, 10 + d), QPoint(10 - d, 10), QPoint(10, 10 - d)}) drop.TryStartDrag(p.x(), p.y());
  EXPECT_EQ(loops, 0);
  drop.TryStartDrag(10 + d + 1, 10);
  EXPECT_EQ(loops, 1);
  EXPECT_EQ(offered, "a");
  drop.TryStartDrag(10 + 3 * d, 10);
  EXPECT_EQ(loops, 1);
  // Released before leaving the distance: nothing.
  drop.PrepareDrag(10, 10);
  drop.CancelDrag();
  drop.TryStartDrag(10, 10 + d + 1);
  EXPECT_EQ(loops, 1);
  // A new press drags the entry current then.
  h.SetCurrent(1);
  drop.PrepareDrag(20, 5);
  drop.TryStartDrag(20, 5 + d + 1);
  EXPECT_EQ(loops, 2);
  EXPECT_EQ(offered, "b");
}

TEST_F(DragDropTest, TheOwnListOffersAMoveAndScrollsAtItsEdges) {
  std::vector<std::u16string> many;
  for (int i = 0; i < 40; ++i) many.push_back(u"entry " + Utf8ToUtf16(std::to_string(i)));
  FakeHistory h(many);
  h.List.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&h.List));
  TDragFixture f(h);
  QScrollBar* bar = h.List.verticalScrollBar();
  ASSERT_GT(bar->maximum(), 40);
  bar->setValue(20);
  const QRect area = h.List.viewport()->rect();
  // Hovering near the bottom edge scrolls down one step, near the top up.
  QPoint bottom(area.center().x(), area.bottom() - 2);
  f.Drop.SetDragLoop([&](QDrag& Drag) {
    // The drag enters in the middle: no scrolling there.
    QDragEnterEvent enter(area.center(), Qt::CopyAction | Qt::MoveAction, Drag.mimeData(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(h.List.viewport(), &enter);
    EXPECT_EQ(bar->value(), 20);
    QDragMoveEvent near(bottom, Qt::CopyAction | Qt::MoveAction, Drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(h.List.viewport(), &near);
    EXPECT_EQ(near.dropAction(), Qt::MoveAction);
    EXPECT_EQ(bar->value(), 30);
    QDragMoveEvent top(QPoint(area.center().x(), 1), Qt::CopyAction | Qt::MoveAction, Drag.mimeData(), Qt::LeftButton,
                       Qt::ControlModifier);
    QApplication::sendEvent(h.List.viewport(), &top);
    EXPECT_EQ(top.dropAction(), Qt::CopyAction);
    EXPECT_EQ(bar->value(), 20);
    QDragMoveEvent middle(area.center(), Qt::CopyAction | Qt::MoveAction, Drag.mimeData(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(h.List.viewport(), &middle);
    EXPECT_EQ(bar->value(), 20);
    return Qt::IgnoreAction;
  });
  f.Drop.PrepareDrag(0, 0);
  f.Drop.TryStartDrag(50, 50);
  EXPECT_EQ(h.Deletes, 0);
}

}  // namespace
}  // namespace vtq
