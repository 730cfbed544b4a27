// The data module's history of actions and its settings.
#include <gtest/gtest.h>

#include "app/dm_vanto.h"
#include "app/vanto_prefs.h"
#include "platform/mem_ini_file.h"
#include "platform/utf.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

// Counts what the data module asks of the window.
struct TFakeWindow : IVantoMainWindow {
  // The counters start at zero, but setting up a test may already raise some, so most checks use a
  // lower bound or compare with a count taken just before the call under test.
  int Fills = 0, Shows = 0, Saves = 0;
  void FillHistoryList() override { ++Fills; }
  void ShowAction() override { ++Shows; }
  void SaveSettings() override { ++Saves; }
};

// Description may stay empty. An entry added without one gets a numbered label, while a
// description supplies the label itself, so tests choose between the two cases with this argument.
std::unique_ptr<TVantoAction> NewAction(const std::u16string& Regex, const std::u16string& Description = u"") {
  auto action = std::make_unique<TVantoAction>();
  action->SetFlavor(VantoFlavors().GetDefault());
  action->Regex = Regex;
  action->Description = Description;
  return action;
}

// Base classes are constructed before members, so whatever TQtAppReady prepares is there before
// vanto is built. Each test gets a fresh fixture and with it a fresh history.
class VantoHistoryTest : public ::testing::Test, public TQtAppReady {
 protected:
  void SetUp() override {
    App();
    vanto.SetMainWindow(&window);
  }
  std::vector<std::u16string> Labels() const {
    std::vector<std::u16string> labels;
    for (int32_t i = 0; i < vanto.GetHistoryCount(); ++i) labels.push_back(vanto.GetHistoryActionLabel(i));
    return labels;
  }
  std::vector<std::u16string> Regexes() const {
    std::vector<std::u16string> regexes;
    for (int32_t i = 0; i < vanto.GetHistoryCount(); ++i) regexes.push_back(vanto.GetHistoryAction(i).Regex);
    return regexes;
  }
  // Entries "a", "b", "c" (labels 1 to 3) with the last one current.
  void ThreeEntries() {
    // ActionHistoryAdd copies the current entry and makes the copy current. Each text must
    // therefore be set after the add that creates its entry: "a" is copied, the copy becomes "b",
    // that is copied and becomes "c". The result has three entries only if the history held one
    // before the call.
    vanto.CurrentActionRef().Regex = u"a";
    vanto.ActionHistoryAdd();
    vanto.CurrentActionRef().Regex = u"b";
    vanto.ActionHistoryAdd();
    vanto.CurrentActionRef().Regex = u"c";
  }
  TDMVanto vanto;
  TFakeWindow window;
};

TEST_F(VantoHistoryTest, AFreshModuleHoldsOneNumberedEntryWithTheDefaultPreset) {
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"正则表达式 1"});
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
  // The preset and the convert target start out the same. The settings tests rely on this id again
  // as the fallback for a convert target whose name is unknown.
  EXPECT_EQ(vanto.CurrentAction().Flavor.Id, u"csharp20");
  EXPECT_EQ(vanto.ConvertTarget().Id, u"csharp20");
  EXPECT_TRUE(vanto.Highlight());
  EXPECT_FALSE(vanto.AutoUpdate());
  EXPECT_TRUE(vanto.AutoLineBreaks());
}

TEST_F(VantoHistoryTest, AddAppendsACopyAndDeleteChoosesTheNeighbour) {
  vanto.CurrentActionRef().Regex = u"x";
  // The command is triggered through its action object here and called directly below, so both
  // ways in are covered.
  vanto.FindAction(u"ActionHistoryAdd")->trigger();
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"正则表达式 1", u"正则表达式 2"}));
  EXPECT_EQ(vanto.GetHistoryIndex(), 1);
  EXPECT_EQ(vanto.CurrentAction().Regex, u"x");
  // Different addresses show that the entries are separate objects, so changing the text of one
  // leaves the other alone.
  EXPECT_NE(&vanto.GetHistoryAction(0), &vanto.GetHistoryAction(1));
  EXPECT_GE(window.Fills, 1);

  // Deleting the last entry makes the new last current; any other, its successor.
  vanto.CurrentActionRef().Regex = u"y";
  vanto.ActionHistoryAdd();
  vanto.CurrentActionRef().Regex = u"z";
  // The list is x, y, z with z current at index 2. Removing it leaves no successor, so the index
  // drops to 1. The next delete removes x at index 0, y moves into its place and the index stays
  // 0.
  vanto.ActionHistoryDel();
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"x", u"y"}));
  EXPECT_EQ(vanto.GetHistoryIndex(), 1);
  vanto.SelectHistoryAction(0);
  vanto.ActionHistoryDel();
  EXPECT_EQ(Regexes(), std::vector<std::u16string>{u"y"});
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
}

TEST_F(VantoHistoryTest, DeletingTheOnlyEntryEmptiesItsTextsAndKeepsTheRest) {
  // The reference is taken before the delete. Comparing its address with the current action
  // afterwards shows that the entry was emptied in place and not replaced by a new one.
  TVantoAction& action = vanto.CurrentActionRef();
  action.SetFlavor(VantoFlavors()[5]);
  action.Regex = u"r";
  action.Replace = u"s";
  action.Description = u"d";
  // The label is given a text of its own first, so that its return to the numbered form after the
  // delete can be seen.
  vanto.SetHistoryActionLabel(0, u"d");
  const TVantoFlavor flavor = action.Flavor;
  const int shows = window.Shows;
  vanto.ActionHistoryDel();
  ASSERT_EQ(vanto.GetHistoryCount(), 1);
  EXPECT_EQ(&vanto.CurrentAction(), &action);
  EXPECT_TRUE(action.Regex.empty() && action.Replace.empty() && action.Description.empty());
  EXPECT_EQ(action.Flavor.Caption, flavor.Caption);
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"正则表达式 1"});
  EXPECT_EQ(window.Shows, shows + 1);
}

TEST_F(VantoHistoryTest, MovingAndTheUpAndDownCommands) {
  ThreeEntries();
  // The current entry c is the last of three, so it cannot move down. After it is moved to index 0
  // the Up command is the disabled one.
  EXPECT_FALSE(vanto.FindAction(u"ActionHistoryDown")->isEnabled());
  EXPECT_TRUE(vanto.FindAction(u"ActionHistoryUp")->isEnabled());
  vanto.ActionHistoryUp();
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"a", u"c", u"b"}));
  // The argument is the target position of the current entry, not the entry to move: c goes from
  // index 1 to 0 and pushes a and b back. The current entry stays current through each move.
  vanto.MoveHistoryAction(0);
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"c", u"a", u"b"}));
  EXPECT_FALSE(vanto.FindAction(u"ActionHistoryUp")->isEnabled());
  vanto.ActionHistoryDown();
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"a", u"c", u"b"}));
  EXPECT_EQ(vanto.CurrentAction().Regex, u"c");
}

TEST_F(VantoHistoryTest, AddToHistoryInsertsAppendsOrReusesTheEmptyCurrentEntry) {
  // Index -1 with an empty current regex: the current entry takes the action.
  TVantoAction* current = &vanto.CurrentActionRef();
  // The label comes from the first line of the description, so the text before the line feed is
  // used and "numbers" is dropped.
  vanto.AddToHistory(NewAction(u"p", u"Phone\nnumbers"), -1);
  ASSERT_EQ(vanto.GetHistoryCount(), 1);
  // The action passed in is a separate object, yet the address of the current entry does not
  // change: its contents are taken over into the existing entry.
  EXPECT_EQ(&vanto.CurrentAction(), current);
  EXPECT_EQ(current->Regex, u"p");
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"Phone"});
  // With a non-empty current regex it appends.
  vanto.AddToHistory(NewAction(u"q"), -1);
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"p", u"q"}));
  EXPECT_EQ(Labels().back(), u"正则表达式 2");
  EXPECT_EQ(vanto.GetHistoryIndex(), 1);
  // An index from 0 to the count inserts there.
  vanto.AddToHistory(NewAction(u"i"), 0);
  EXPECT_EQ(Regexes(), (std::vector<std::u16string>{u"i", u"p", u"q"}));
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
  // The number does not follow the position. This entry sits in front but was the third to join,
  // so it is labelled 3, while the entry labelled 2 is now last.
  EXPECT_EQ(Labels().front(), u"正则表达式 3");
}

TEST_F(VantoHistoryTest, NewHistoryEntryAndLoadHistory) {
  ThreeEntries();
  // With false the whole history is replaced by one empty entry. That also brings the list back to
  // a single entry, which the second ThreeEntries call needs.
  vanto.NewHistoryEntry(u"", false);
  EXPECT_EQ(vanto.GetHistoryCount(), 1);
  EXPECT_TRUE(vanto.CurrentAction().Regex.empty());

  ThreeEntries();
  vanto.NewHistoryEntry(u"New", true);
  // The current regex is "c", so a fourth entry is appended. It starts empty, which is what makes
  // the next call reuse it.
  EXPECT_EQ(vanto.GetHistoryCount(), 4);
  EXPECT_EQ(Labels().back(), u"New");
  // The current regex is empty: the entry stays and only its label changes.
  vanto.NewHistoryEntry(u"Other", true);
  EXPECT_EQ(vanto.GetHistoryCount(), 4);
  EXPECT_EQ(Labels().back(), u"Other");

  std::vector<std::unique_ptr<TVantoAction>> actions;
  actions.push_back(NewAction(u"1"));
  actions.push_back(NewAction(u"2", u"Two"));
  // Index 9 lies outside the two entries and falls back to 0. LoadSettings treats a stored index
  // past the end differently and selects the last entry.
  vanto.LoadHistory(std::move(actions), 9);
  EXPECT_EQ(Labels(), (std::vector<std::u16string>{u"正则表达式 1", u"Two"}));
  EXPECT_EQ(vanto.GetHistoryIndex(), 0);
  // An empty list leaves one new entry, and the History list is refilled.
  const int fills = window.Fills;
  vanto.LoadHistory({}, 0);
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"正则表达式 1"});
  EXPECT_EQ(window.Fills, fills + 1);
}

TEST_F(VantoHistoryTest, RenamingAnEntrySetsTheDescription) {
  vanto.SetHistoryActionLabel(0, u"Dates");
  // Renaming works in the opposite direction to adding: there the description yields the label,
  // here the label is written back into the description.
  EXPECT_EQ(vanto.CurrentAction().Description, u"Dates");
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"Dates"});
}

TEST_F(VantoHistoryTest, ClearKeepsThePresetAndNewInstanceSavesFirst) {
  ThreeEntries();
  vanto.CurrentActionRef().SetFlavor(VantoFlavors()[7]);
  // The caption is copied before the clear, so the comparison does not depend on what becomes of
  // the entry it was read from.
  const std::u16string caption = vanto.CurrentAction().Flavor.Caption;
  vanto.ActionHistoryClear();
  EXPECT_EQ(Labels(), std::vector<std::u16string>{u"正则表达式 1"});
  EXPECT_EQ(vanto.CurrentAction().Flavor.Caption, caption);
  EXPECT_TRUE(vanto.CurrentAction().Regex.empty());

  int started = 0;
  // The check inside the callback proves the order: by the time the new instance starts, the
  // window has been asked to save exactly once. The started counter is needed too, because a
  // callback that never ran would fail nothing.
  vanto.SetNewInstanceStarter([&] {
    EXPECT_EQ(window.Saves, 1);
    ++started;
  });
  vanto.FindAction(u"ActionHistoryNew")->trigger();
  EXPECT_EQ(started, 1);
}

// --- Settings ---

class VantoSettingsTest : public VantoHistoryTest {
 protected:
  void SetUp() override {
    // This override replaces the base version, so it must call it, or the window would not be
    // connected to the module.
    VantoHistoryTest::SetUp();
    prefs.SetDefaults();
  }
  // The ini file lives in memory. Tests save with one module and load with another, so a value
  // that comes back must have passed through the file.
  TMemIniFile ini{u""};
  TVantoriquePrefs prefs;
};

TEST_F(VantoSettingsTest, ThreeEntriesComeBackWithLabelsOrderAndCurrentEntry) {
  ThreeEntries();
  vanto.SetHistoryActionLabel(1, u"Second");
  vanto.SelectHistoryAction(1);
  vanto.SaveSettings(ini, prefs);
  EXPECT_EQ(ini.ReadInteger(u"History", u"Count", 0), 3);
  EXPECT_EQ(ini.ReadInteger(u"History", u"Index", -1), 1);
  // With history preserved, the current action is stored as part of the list and not a second time
  // under its own key.
  EXPECT_FALSE(ini.ValueExists(u"Action", u"Action"));
  // The stored action is a document in upper-case hexadecimal.
  const std::u16string hex = ini.ReadString(u"History", u"Action0", u"");
  ASSERT_FALSE(hex.empty());
  // Each byte takes two hexadecimal digits, so the length must be even. The ten digits checked
  // below are the first five bytes.
  EXPECT_EQ(hex.size() % 2, 0u);
  for (char16_t c : hex) EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << char(c);
  EXPECT_EQ(hex.substr(0, 10), u"3C3F786D6C");  // "<?xml"

  TDMVanto again;
  TFakeWindow window2;
  again.SetMainWindow(&window2);
  again.LoadSettings(ini, prefs, true);
  // With true as the last argument the entry a new module starts with is dropped: three entries
  // come back, not four.
  ASSERT_EQ(again.GetHistoryCount(), 3);
  EXPECT_EQ(again.GetHistoryActionLabel(0), u"正则表达式 1");
  EXPECT_EQ(again.GetHistoryActionLabel(1), u"Second");
  EXPECT_EQ(again.GetHistoryAction(2).Regex, u"c");
  EXPECT_EQ(again.GetHistoryIndex(), 1);
  EXPECT_GE(window2.Fills, 1);

  // An index past the list selects the last entry.
  ini.WriteInteger(u"History", u"Index", 7);
  // This module has no window set, so loading must also work without one.
  TDMVanto third;
  third.LoadSettings(ini, prefs, true);
  EXPECT_EQ(third.GetHistoryIndex(), 2);
}

TEST_F(VantoSettingsTest, ACommandLineActionComesFourthAndCurrent) {
  ThreeEntries();
  vanto.SaveSettings(ini, prefs);
  TDMVanto again;
  // The regex is set before loading, and false tells LoadSettings to keep that action. It is put
  // after the three stored ones, at index 3, and numbered 4.
  again.CurrentActionRef().Regex = u"from the command line";
  again.LoadSettings(ini, prefs, false);
  ASSERT_EQ(again.GetHistoryCount(), 4);
  EXPECT_EQ(again.GetHistoryIndex(), 3);
  EXPECT_EQ(again.CurrentAction().Regex, u"from the command line");
  EXPECT_EQ(again.GetHistoryActionLabel(3), u"正则表达式 4");
}

TEST_F(VantoSettingsTest, ADamagedHistoryCostsOnlyItsBadEntries) {
  ThreeEntries();
  vanto.SaveSettings(ini, prefs);
  // The count is far larger than the list. Indexes without a stored entry add nothing, so only
  // what can be read from the file is loaded.
  ini.WriteInteger(u"History", u"Count", 2000000000);
  // These bytes begin like a document and then break off, so entry 1 is dropped while its
  // neighbours a and c survive. The key "Action01" below must not be taken for entry 1 either.
  ini.WriteString(u"History", u"Action1", u"3C3F786D6C00FF");
  ini.WriteString(u"History", u"Action01", u"00");
  TDMVanto again;
  again.LoadSettings(ini, prefs, true);
  EXPECT_EQ(again.GetHistoryCount(), 2);
  EXPECT_EQ(again.GetHistoryAction(0).Regex, u"a");
  EXPECT_EQ(again.GetHistoryAction(1).Regex, u"c");
  // No entry that reads: one new entry.
  ini.EraseSection(u"History");
  // The count promises two entries, but the first is unreadable and the second has no key.
  ini.WriteInteger(u"History", u"Count", 2);
  ini.WriteString(u"History", u"Action0", u"00");
  TDMVanto empty;
  empty.LoadSettings(ini, prefs, true);
  EXPECT_EQ(empty.GetHistoryCount(), 1);
  EXPECT_EQ(empty.GetHistoryActionLabel(0), u"正则表达式 1");
}

TEST_F(VantoSettingsTest, TheSwitchesDecideWhatIsWritten) {
  vanto.CurrentActionRef().Regex = u"one";
  // Automatic update is off by default, so reading it back as on shows that it is written in each
  // of the three cases.
  vanto.SetAutoUpdate(true);
  struct TCase {
    bool History, Regex, Test;
    bool Count, Action, BuiltIn, Convert, Highlight;
  };
  // When history is preserved it takes precedence: the first row writes the list and no single
  // action although both switches are on. The built-in selection is written in the last row, where
  // neither is kept.
  const TCase cases[] = {
      {true, true, true, true, false, false, true, true},
      {false, true, true, false, true, false, true, true},
      {false, false, false, false, false, true, false, false},
  };
  for (const TCase& c : cases) {
    TMemIniFile file(u"");
    // A stale action is planted first. In the rows that expect no such key, the save has to remove
    // it and not merely skip writing it.
    file.WriteString(u"Action", u"Action", u"00");
    prefs.PreserveHistory = c.History;
    prefs.PreserveRegex = c.Regex;
    prefs.PreserveTest = c.Test;
    vanto.SaveSettings(file, prefs);
    EXPECT_EQ(file.ValueExists(u"History", u"Count"), c.Count);
    EXPECT_EQ(file.ValueExists(u"Action", u"Action"), c.Action);
    EXPECT_EQ(file.ValueExists(u"Flavors", u"BuiltInSelected"), c.BuiltIn);
    EXPECT_EQ(file.ValueExists(u"Convert", u"Flavor"), c.Convert);
    EXPECT_EQ(file.ValueExists(u"Test", u"Highlight"), c.Highlight);
    EXPECT_TRUE(file.ReadBool(u"Test", u"Update", false));

    TDMVanto again;
    again.LoadSettings(file, prefs, true);
    EXPECT_TRUE(again.AutoUpdate());
    // The conditional operator binds more loosely than ||, so "one" is expected when either switch
    // kept the regex.
    EXPECT_EQ(again.CurrentAction().Regex, c.History || c.Regex ? u"one" : u"");
  }
}

TEST_F(VantoSettingsTest, HighlightAndConvertTargetComeBack) {
  vanto.FindAction(u"ActionTestHighlight")->trigger();
  EXPECT_FALSE(vanto.Highlight());
  vanto.SaveSettings(ini, prefs);
  // The target is stored by its caption, so the saved value can be overwritten with that of
  // another preset.
  ini.WriteString(u"Convert", u"Flavor", VantoFlavors()[3].Caption);
  TDMVanto again;
  again.LoadSettings(ini, prefs, true);
  EXPECT_FALSE(again.Highlight());
  EXPECT_EQ(again.ConvertTarget().Caption, VantoFlavors()[3].Caption);
  // A caption that matches no preset falls back to the default target.
  ini.WriteString(u"Convert", u"Flavor", u"no such preset");
  TDMVanto third;
  third.LoadSettings(ini, prefs, true);
  EXPECT_EQ(third.ConvertTarget().Id, u"csharp20");
}

}  // namespace
}  // namespace vtq
