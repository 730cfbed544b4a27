// The undo lists: merging, keeping the redo list, groups, the Undo and Redo
// actions and the memory limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/core/test_editor.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using testing_support::FakeAction;

// An item that logs its undo and redo, may keep redo, may absorb the next
// item of the same mergeable family, and accounts for a chosen size.
class LogItem : public TUndoItem {
 public:
  LogItem(std::string AName, std::vector<std::string>* ALog, bool AKeepsRedo = false, int32_t ASize = 16,
          bool AMergeable = false)
      : name(std::move(AName)), log(ALog), keeps(AKeepsRedo), size(ASize), mergeable(AMergeable) {
    // Counts live items over all instances: up here, down in the destructor. A leaked item leaves
    // it above zero at TearDown, a double delete takes it below.
    ++alive;
  }
  ~LogItem() override { --alive; }
  std::u16string GetCaption() override { return Utf8ToUtf16(name); }
  std::u16string GetDescription() override { return Utf8ToUtf16("description of " + name); }
  int32_t MemorySize() override { return size; }
  bool KeepsRedo() override { return keeps; }
  // Runs on the item already in the list, with the newer one as argument. Returning this means
  // "absorbed", nullptr means that both stay. NewItem is not freed here, so whoever owns it still
  // has to do that.
  TUndoItem* Merge(TUndoItem* NewItem) override {
    auto* n = dynamic_cast<LogItem*>(NewItem);
    if (!mergeable || !n || !n->mergeable) return nullptr;
    name += "+" + n->name;
    return this;
  }
  void Redo() override { log->push_back("redo " + name); }
  void Undo() override {
    // Thrown before the log is written, so a failed undo leaves no entry.
    if (name == "fails") throw Exception(u"cannot undo");
    log->push_back("undo " + name);
  }

  std::string name;
  // Not owned: it points at the fixture's vector, which has to outlive the item.
  std::vector<std::string>* log;
  bool keeps;
  int32_t size;
  bool mergeable;
  static int alive;
};
int LogItem::alive = 0;

class TestGroup : public TUndoItemGroup {
 public:
  std::u16string GetCaption() override { return u"group"; }
  std::u16string GetDescription() override { return u"a group"; }
};

class UndoBaseTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Destroys the lists while the fixture is still alive, because the count on the next line is
    // only meaningful once the items they own are gone.
    undo.reset();
    EXPECT_EQ(LogItem::alive, 0) << "items leaked or freed twice";
  }
  std::unique_ptr<LogItem> Item(const std::string& name, bool keepsRedo = false, int32_t size = 16,
                                bool mergeable = false) {
    return std::make_unique<LogItem>(name, &log, keepsRedo, size, mergeable);
  }
  // An unchecked cast: pass only LogItem objects, not a TestGroup.
  std::string Name(TUndoItem* i) { return static_cast<LogItem*>(i)->name; }
  std::vector<std::string> log;
  std::unique_ptr<TUndoBase> undo = std::make_unique<TUndoBase>();
};

TEST_F(UndoBaseTest, KeptRedoIsRevertedBeforeRedoing) {
  undo->AddUndoItem(Item("a"));
  undo->AddUndoItem(Item("b"));
  // The undos move "b" and then "a" to the redo list, so "a" ends up last, at index 1, and is the
  // next to be redone.
  undo->Undo();
  undo->Undo();
  ASSERT_EQ(undo->RedoCount(), 2);
  // A caret move keeps the redo list and enters the kept state.
  undo->AddUndoItem(Item("caret", true));
  EXPECT_EQ(undo->RedoCount(), 2);
  // RedoKeptFrom is the index of the first undo item recorded on top of the kept redo list. The
  // undo list was empty here, so the caret item has index 0.
  EXPECT_EQ(undo->RedoKeptFrom, 0);
  log.clear();
  undo->Redo();
  // The redo items were made for the state before the caret move, so Redo first reverts the items
  // from RedoKeptFrom on and then redoes "a". The caret item is gone afterwards, which leaves one
  // undo item and no kept state.
  EXPECT_EQ(log, (std::vector<std::string>{"undo caret", "redo a"}));
  EXPECT_EQ(undo->UndoCount(), 1);
  EXPECT_EQ(undo->RedoKeptFrom, -1);
  // Undoing the redone item puts it back on the redo list.
  undo->Undo();
  ASSERT_EQ(undo->RedoCount(), 2);
  EXPECT_EQ(Name(undo->RedoItems(1)), "a");
}

TEST_F(UndoBaseTest, TwoCaretMovesAfterUndoTheSecondMayMerge) {
  undo->AddUndoItem(Item("typing"));
  undo->Undo();
  TUndoItem* first = undo->AddUndoItem(Item("move1", true, 16, true));
  TUndoItem* second = undo->AddUndoItem(Item("move2", true, 16, true));
  EXPECT_EQ(undo->UndoCount(), 1) << "the first stands alone, the second merged into it";
  // AddUndoItem returns the item that now holds the change. After a merge that is the absorbing
  // item, so both calls give the same pointer.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Name(undo->UndoItems(0)), "move1+move2");
  EXPECT_EQ(undo->RedoCount(), 1);
}

TEST_F(UndoBaseTest, FirstKeepingItemDoesNotMergeWhileRedoIsPending) {
  undo->AddUndoItem(Item("move0", true, 16, true));
  undo->AddUndoItem(Item("typing"));
  undo->Undo();
  // The last undo item would absorb it, but the redo list is not empty and not kept yet.
  undo->AddUndoItem(Item("move1", true, 16, true));
  // Had "move0" absorbed it, the move would lie below the kept boundary and a later redo could not
  // revert it by itself.
  EXPECT_EQ(undo->UndoCount(), 2);
}

TEST_F(UndoBaseTest, ChangingItemAfterUndoClearsRedo) {
  undo->AddUndoItem(Item("a"));
  undo->Undo();
  undo->AddUndoItem(Item("b"));
  EXPECT_EQ(undo->RedoCount(), 0);
  // -1 stands for "no kept redo list".
  EXPECT_EQ(undo->RedoKeptFrom, -1);
}

TEST_F(UndoBaseTest, OnAddRefusingFreesTheItem) {
  // The handler gets the owning pointer by reference. Resetting it frees the item, and AddUndoItem
  // then reports nullptr.
  undo->OnAdd = [](TUndoBase*, std::unique_ptr<TUndoItem>& item) { item.reset(); };
  EXPECT_EQ(undo->AddUndoItem(Item("a")), nullptr);
  EXPECT_EQ(undo->UndoCount(), 0);
}

TEST_F(UndoBaseTest, GroupIsOneStep) {
  auto* group = static_cast<TestGroup*>(undo->AddUndoItem(std::make_unique<TestGroup>()));
  // While a group is open, AddUndoItem puts each item into it and returns the group, not the item.
  for (const char* n : {"1", "2", "3"}) EXPECT_EQ(undo->AddUndoItem(Item(n)), group);
  // Without this call "after" would become a fourth member and the list would hold one item
  // instead of two.
  group->EndGroup();
  undo->AddUndoItem(Item("after"));
  ASSERT_EQ(undo->UndoCount(), 2);
  undo->Undo();
  log.clear();
  undo->Undo();
  // Members are undone last to first, as each change was made on top of the earlier ones, and
  // redone first to last.
  EXPECT_EQ(log, (std::vector<std::string>{"undo 3", "undo 2", "undo 1"}));
  log.clear();
  undo->Redo();
  EXPECT_EQ(log, (std::vector<std::string>{"redo 1", "redo 2", "redo 3"}));
}

TEST_F(UndoBaseTest, NestedGroupsHandItemsInward) {
  auto* outer = static_cast<TestGroup*>(undo->AddUndoItem(std::make_unique<TestGroup>()));
  auto inner = std::make_unique<TestGroup>();
  // Taken before the move below hands ownership over. It stays usable as long as the outer group
  // keeps the inner one as a member.
  TestGroup* innerRaw = inner.get();
  undo->AddUndoItem(std::move(inner));
  undo->AddUndoItem(Item("x"));
  // Closes the inner group only, so "y" goes to the outer one. The outer group then has two
  // members, the inner group and "y", and the inner group has just "x".
  innerRaw->EndGroup();
  undo->AddUndoItem(Item("y"));
  outer->EndGroup();
  ASSERT_EQ(undo->UndoCount(), 1);
  ASSERT_EQ(outer->Members.size(), 2u);
  EXPECT_EQ(innerRaw->Members.size(), 1u);
}

TEST_F(UndoBaseTest, ActionsShowCaptionsAndHints) {
  FakeAction undoAction, redoAction;
  undo->UpdateUndoAction(undoAction);
  EXPECT_FALSE(undoAction.enabled);
  EXPECT_EQ(undoAction.caption, u"撤消 < 无 >");
  // The hint is the caption, a bar and a longer text. For a real item the longer text is built
  // from its description, as checked further down.
  EXPECT_EQ(undoAction.hint, u"撤消 < 无 >|目前，还有什么可撤消");
  undo->UpdateRedoAction(redoAction);
  EXPECT_EQ(redoAction.hint, u"< 无 > 的重做|目前没有撤消的操作，可重做");

  undo->AddUndoItem(Item("打字"));
  undo->AddUndoItem(Item("second"));
  // Leaves one item on each list, so a single round of updates checks both actions with real
  // captions.
  undo->Undo();
  undo->UpdateUndoAction(undoAction);
  undo->UpdateRedoAction(redoAction);
  EXPECT_TRUE(undoAction.enabled);
  EXPECT_EQ(undoAction.caption, u"撤消 打字");
  EXPECT_EQ(undoAction.hint, u"撤消 打字|撤消 description of 打字");
  EXPECT_EQ(redoAction.caption, u"second 的重做");
  undo->Enabled = false;
  undo->UpdateUndoAction(undoAction);
  // The undo list still holds an item here, so it is Enabled alone that turns the action off.
  EXPECT_FALSE(undoAction.enabled);
}

TEST_F(UndoBaseTest, FailingUndoFreesTheItemAndResetsBusy) {
  undo->AddUndoItem(Item("ok"));
  undo->AddUndoItem(Item("fails"));
  EXPECT_THROW(undo->Undo(), Exception);
  EXPECT_FALSE(undo->Busy);
  // The failing item has left the undo list without reaching the redo list. Only "ok" remains, and
  // TearDown's count shows that the other was freed.
  EXPECT_EQ(undo->UndoCount(), 1);
  EXPECT_EQ(undo->RedoCount(), 0);
}

TEST_F(UndoBaseTest, FailingRedoLeavesTheItemOnTheUndoList) {
  // Undo is inherited and succeeds, so the item reaches the redo list before its Redo throws.
  class FailingRedo : public LogItem {
   public:
    using LogItem::LogItem;
    void Redo() override { throw Exception(u"cannot redo"); }
  };
  undo->AddUndoItem(std::make_unique<FailingRedo>("x", &log));
  undo->Undo();
  EXPECT_THROW(undo->Redo(), Exception);
  EXPECT_FALSE(undo->Busy);
  EXPECT_EQ(undo->UndoCount(), 1);
  EXPECT_EQ(undo->RedoCount(), 0);
}

TEST_F(UndoBaseTest, EndGroupOfADroppedNestedGroupOnlyClosesIt) {
  undo->MemoryLimit = 100;
  auto* outer = static_cast<TestGroup*>(undo->AddUndoItem(std::make_unique<TestGroup>()));
  auto inner = std::make_unique<TestGroup>();
  TestGroup* innerRaw = inner.get();
  undo->AddUndoItem(std::move(inner));
  // 500 exceeds the limit of 100, so the open groups are dropped. They stay in place as empty
  // shells because the caller still holds pointers to them and will call EndGroup.
  EXPECT_EQ(undo->AddUndoItem(Item("big", false, 500)), nullptr);
  EXPECT_TRUE(outer->Dropped);
  EXPECT_TRUE(innerRaw->Dropped) << "the open nested group was emptied too";
  ASSERT_EQ(outer->Members.size(), 1u);
  innerRaw->EndGroup();  // no owner: it is only closed
  EXPECT_TRUE(innerRaw->Closed);
  EXPECT_EQ(undo->UndoCount(), 1);
  outer->EndGroup();
  // A dropped group leaves the undo list when it ends, not when it is dropped.
  EXPECT_EQ(undo->UndoCount(), 0);
  EXPECT_EQ(UndoMemoryUsed(), 0);
}

TEST_F(UndoBaseTest, EmptyListsRaiseOnUndoAndRedo) {
  EXPECT_THROW(undo->Undo(), EUndoListError);
  EXPECT_THROW(undo->Redo(), EUndoListError);
  EXPECT_THROW(undo->UndoItems(0), EUndoListError);
}

TEST_F(UndoBaseTest, LimitEvictsOldestAndClearsForAnOversizedLastItem) {
  undo->MemoryLimit = 100;
  undo->AddUndoItem(Item("a", false, 40));
  undo->AddUndoItem(Item("b", false, 40));
  undo->AddUndoItem(Item("c", false, 40));
  // Three items of 40 make 120, over the limit of 100. Evicting the oldest, "a", brings the total
  // to 80.
  ASSERT_EQ(undo->UndoCount(), 2);
  EXPECT_EQ(Name(undo->UndoItems(0)), "b");
  EXPECT_EQ(undo->MemoryUsed, 80);
  // 150 does not fit even into an empty list, so the older items go and the new one goes too.
  EXPECT_EQ(undo->AddUndoItem(Item("huge", false, 150)), nullptr);
  EXPECT_EQ(undo->UndoCount(), 0);
  EXPECT_EQ(UndoItemsByAge().size(), 0u);
  EXPECT_EQ(UndoMemoryUsed(), 0);
}

TEST_F(UndoBaseTest, LimitDropsTheOpenGroupUntilItEnds) {
  undo->MemoryLimit = 100;
  auto* group = static_cast<TestGroup*>(undo->AddUndoItem(std::make_unique<TestGroup>()));
  undo->AddUndoItem(Item("small", false, 10));
  EXPECT_EQ(undo->AddUndoItem(Item("big", false, 200)), nullptr);
  EXPECT_TRUE(group->Dropped);
  EXPECT_TRUE(group->Members.empty());
  EXPECT_EQ(undo->UndoCount(), 1);
  // Recording stays suspended.
  EXPECT_EQ(undo->AddUndoItem(Item("later")), nullptr);
  // Even a size of 1 is refused while the dropped group is open, although its members have been
  // released.
  EXPECT_FALSE(undo->MakeUndoRoom(1));
  group->EndGroup();
  EXPECT_EQ(undo->UndoCount(), 0);
  EXPECT_NE(undo->AddUndoItem(Item("again", false, 10)), nullptr);
  undo->Clear();
  EXPECT_EQ(UndoMemoryUsed(), 0);
}

TEST_F(UndoBaseTest, MakeUndoRoomEvictsUpToTheFirstOpenGroup) {
  undo->MemoryLimit = 100;
  undo->AddUndoItem(Item("a", false, 30));
  undo->AddUndoItem(Item("b", false, 30));
  EXPECT_TRUE(undo->MakeUndoRoom(40));
  // 60 in use plus 40 is exactly the limit of 100, which still fits, so nothing is evicted.
  EXPECT_EQ(undo->UndoCount(), 2);
  EXPECT_TRUE(undo->MakeUndoRoom(70));
  // 60 plus 70 is 130. Without "a" it is 30 plus 70, again exactly 100, so one eviction is enough.
  EXPECT_EQ(undo->UndoCount(), 1);
  EXPECT_FALSE(undo->MakeUndoRoom(500));
  // A request above the limit itself returns false, but the list has been emptied on the way.
  EXPECT_EQ(undo->UndoCount(), 0);
}

}  // namespace
}  // namespace vtq
