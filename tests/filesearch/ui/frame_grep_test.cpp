// The GREP panel: enabling, choices, settings, GREP files through the panel,
// the engine set-up, runs over a temporary tree and the hand-off.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <filesystem>

#include "data/vanto_action.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/text/edit_text_syntax.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/ui/brontavel_results_view.h"
#include "filesearch/ui/frame_grep.h"
#include "filesearch/ui/grep_host.h"
#include "filesearch/ui/history_combo_box.h"
#include "filesearch/results/messages.h"
#include "filesearch/ui/messages.h"
#include "filesearch/ui/vanto_grep_action.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"
#include "shell/bront_progress.h"
#include "shell/history_menu_form.h"
#include "shell/history_menus.h"
#include "ui_history_menu_form.h"
#include "settings/prefs_base.h"
#include "syntax/syntax_colors.h"
#include "tests/filesearch/engine/target_run_driver.h"
#include "tests/support/qt_application.h"

namespace vtq {
namespace {

// Stands in for the program around the panel. What the panel asks for comes from public fields
// that a test sets beforehand; what the panel tells its host is counted or collected, so a test
// can check both how often and in what order it happened.
class TFakeGREPHost : public IGREPHost {
 public:
  TFakeGREPHost() : Action(std::make_unique<TVantoAction>()) {
    Action->SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
  }
  // Owned here. CurrentAction lends the plain pointer and AddToHistory replaces the object, so a
  // pointer taken before a GREP file was loaded must not be used afterwards.
  std::unique_ptr<TVantoAction> Action;
  // When false, LoadSettings brings back just the history of GREP files and SaveSettings erases
  // the "GREP" section.
  bool Preserve = true;
  bool Portable = false;
  std::u16string Folder;
  // A name here makes LoadSettings leave the stored state alone, because the state is to come from
  // that file.
  std::u16string CommandLineFile;
  int BrontavelAds = 0, PagruneAds = 0, TestPanelShown = 0, GREPPanelShown = 0;
  // Borrowed, not owned. A test that points it at a local control sets it back to null at its end,
  // since the host outlives the test body.
  TKVFileEditorControl* Subject = nullptr;

  const TVantoAction* CurrentAction() override { return Action.get(); }
  void AddToHistory(std::unique_ptr<TVantoAction> A) override { Action = std::move(A); }
  TKVFileEditorControl* SubjectEditor() override { return Subject; }
  void ShowGREPPanel() override { ++GREPPanelShown; }
  void ShowTestPanel() override { ++TestPanelShown; }
  void ShowBrontavelAd() override { ++BrontavelAds; }
  void ShowPagruneProAd() override { ++PagruneAds; }
  std::u16string ProgramFolder() override { return Folder; }
  bool PortableMode() override { return Portable; }
  std::vector<std::u16string> Errors;
  void ShowError(const std::u16string& Message) override { Errors.push_back(Message); }
  std::u16string CommandLineGREPFile() override { return CommandLineFile; }
  bool PreserveGREP() override { return Preserve; }
  bool ShowBackupFiles() override { return false; }
  // The views in the order the panel passed them, so a test can check that both came and which was
  // first.
  std::vector<const TKVEditorView*> Applied;
  // Null stands for a host without colours of its own; the panel then uses the default scheme.
  const TSyntaxColors* Scheme = nullptr;
  void ApplyToGREPResults(TKVEditorView& View, TKVEditorText& Editor) override {
    Applied.push_back(&View);
    // An unusual width that serves as a mark: finding 5 in a view's editor shows that this call
    // reached that editor.
    Editor.SetTabSize(5);
  }
  const TSyntaxColors* GREPColors() override { return Scheme; }
};

std::u16string U(const QString& S) { return S.toStdU16String(); }

class FrameGREPTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    // The host is set right after construction because the rule for running asks it for the
    // current action; without a host the run commands stay disabled.
    panel = std::make_unique<TFrameGREP>();
    panel->SetHost(&host);
    panel->resize(640, 420);
  }
  // The panel goes first, while the host it points to is still there.
  void TearDown() override { panel.reset(); }

  // Changes the purpose in both places that hold it. The action alone would leave the panel with
  // the target items of the old purpose; the panel reloads them and selects the first, so call
  // this before choosing a target.
  void SetPurpose(TRegexPurpose Purpose) {
    host.Action->SetPurpose(Purpose);
    panel->PurposeChanged(Purpose);
  }
  // The enabled state of preview, execute and quick execute, which agree.
  bool RunEnabled() {
    // Calls the update directly, so the answer does not depend on the event loop having been idle.
    // The two expectations check on every call that the three commands agree, and preview's state
    // stands for them all.
    panel->UpdateActions();
    EXPECT_EQ(panel->ActionExecute->isEnabled(), panel->ActionPreview->isEnabled());
    EXPECT_EQ(panel->ActionQuickExecute->isEnabled(), panel->ActionPreview->isEnabled());
    return panel->ActionPreview->isEnabled();
  }
  // Saves a picture of the panel in the temporary folder for a person to look at; nothing is
  // compared with it. The pending events are processed first so that the layout and painting are
  // done.
  void Grab(const char* Name) {
    panel->show();
    QApplication::processEvents();
    panel->grab().save(QDir::tempPath() + QStringLiteral("/vtq_grep_") + QString::fromLatin1(Name) +
                       QStringLiteral(".png"));
  }

  // The run has ended as the panel sees it: its finished message took the
  // results (and the undo record) from the engine. The engine stops running
  // and its results reach the panel before that message is handled.
  bool RunHandled(const TBrontavelCore& Engine) const {
    return !Engine.Running && panel->Results() != nullptr && Engine.Results == nullptr;
  }

  // Declared before the panel so that it is destroyed after it.
  TFakeGREPHost host;
  std::unique_ptr<TFrameGREP> panel;
};

// A run needs a regex, folders that are not blank and, where the target type uses a location, a
// location on an existing drive. Each row after the first changes one or more of these, and the
// whole set of commands is checked along with it.
TEST_F(FrameGREPTest, TheRunRule) {
  QTemporaryDir dir;
  // The folder "out" is not created. The rule asks whether the drive of the location exists, not
  // the folder.
  const std::u16string existing = U(dir.path()) + u"/out";
  struct TCase {
    const char* Name;
    std::u16string Regex;
    std::u16string Folders;
    TRegexPurpose Purpose;
    int Target;
    std::u16string Location;
    bool Enabled;
  } const cases[] = {
      {"all there", u"a", u"/tmp", rpMatch, 0, u"", true},
      {"an empty regex", u"", u"/tmp", rpMatch, 0, u"", false},
      {"no folders", u"a", u" \t", rpMatch, 0, u"", false},
      {"replace in place needs no location", u"a", u"/tmp", rpReplace, 0, u"", true},
      {"a single file needs a location", u"a", u"/tmp", rpMatch, 1, u"", false},
      {"a location on an existing drive", u"a", u"/tmp", rpMatch, 1, existing, true},
      {"a location without a drive", u"a", u"/tmp", rpReplace, 2, u"relative/out", false},
      {"a location trimmed", u"a", u"/tmp", rpReplace, 1, u"  " + existing, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The purpose comes first, because changing it resets the target choice that is made further
    // down.
    SetPurpose(c.Purpose);
    host.Action->Regex = c.Regex;
    panel->ComboGREPFolders->SetText(c.Folders);
    panel->ComboTargetType->setCurrentIndex(c.Target);
    // Called by hand: setting the index from code does not emit the combo box's signal for a
    // user's choice. The handler decides which controls are enabled and which location text is
    // showing, so the location is filled in after it.
    panel->ComboTargetTypeChange();
    panel->ComboTargetLocation->SetText(c.Location);
    EXPECT_EQ(RunEnabled(), c.Enabled);
    // Idle, nothing to undo, nothing to abort; the file commands are there.
    EXPECT_FALSE(panel->ActionAbort->isEnabled());
    EXPECT_FALSE(panel->ActionUndo->isEnabled());
    EXPECT_FALSE(panel->ActionWipeBackups->isEnabled());
    EXPECT_TRUE(panel->ActionClear->isEnabled());
    EXPECT_TRUE(panel->ActionOpen->isEnabled());
    EXPECT_TRUE(panel->ActionSave->isEnabled());
    EXPECT_FALSE(panel->ActionExport->isEnabled());
    // The hand-off depends on the regex alone: with blank folders or a location without a drive it
    // stays enabled while the run commands do not.
    EXPECT_EQ(panel->ActionBrontavel->isEnabled(), !c.Regex.empty());
  }
  // Without a host there is no action to run.
  panel->SetHost(nullptr);
  // The update must cope with a missing host, since RunEnabled calls it on the panel as it now is.
  EXPECT_FALSE(RunEnabled());
}

// The same index means different things under different purposes: item 1 is a single file for a
// match but copies of the modified files for a replacement, and item 0 is no target for one and
// the files themselves for the other. The location is enabled for the types that write elsewhere.
// The backup type needs a target, and the backup location needs in addition a backup type that
// uses one, which 0 (none) and 6 (history) do not.
TEST_F(FrameGREPTest, TargetAndBackupChoicesEnableTheirControls) {
  struct TCase {
    TRegexPurpose Purpose;
    int Target;
    int Backup;
    TTargetType Type;
    bool Location, BackupType, BackupLocation;
  } const cases[] = {
      {rpMatch, 0, 1, TTargetType::None, false, false, false},
      {rpMatch, 1, 1, TTargetType::Single, true, true, true},
      {rpSplit, 2, 0, TTargetType::CopyModified, true, true, false},
      {rpReplace, 0, 2, TTargetType::Same, false, true, true},
      {rpReplace, 1, 6, TTargetType::CopyModified, true, true, false},
      {rpReplace, 2, 4, TTargetType::CopyAll, true, true, true},
  };
  for (const TCase& c : cases) {
    // Purpose times ten plus target gives each row its own number in a failure report.
    SCOPED_TRACE(int(c.Purpose) * 10 + c.Target);
    SetPurpose(c.Purpose);
    panel->ComboBackupType->setCurrentIndex(c.Backup);
    panel->ComboTargetType->setCurrentIndex(c.Target);
    // One call after both indexes are set brings the target and the backup controls up to date.
    panel->ComboTargetTypeChange();
    EXPECT_EQ(panel->GetTargetType(), c.Type);
    EXPECT_EQ(panel->ComboTargetLocation->isEnabled(), c.Location);
    EXPECT_EQ(panel->BtnTargetLocation->isEnabled(), c.Location);
    EXPECT_EQ(panel->ComboBackupType->isEnabled(), c.BackupType);
    EXPECT_EQ(panel->ComboBackupLocation->isEnabled(), c.BackupLocation);
    EXPECT_EQ(panel->BtnBackupLocation->isEnabled(), c.BackupLocation);
  }
  // The backup items and their types; no item is "none".
  const TBackupType types[] = {TBackupType::None,     TBackupType::SingleBak, TBackupType::SingleTilde,
                               TBackupType::MultiBak, TBackupType::MultiName, TBackupType::Same,
                               TBackupType::History};
  ASSERT_EQ(panel->ComboBackupType->count(), 7);
  for (int i = 0; i < 7; ++i) {
    panel->ComboBackupType->setCurrentIndex(i);
    EXPECT_EQ(panel->GetBackupType(), types[i]);
  }
  // -1 is Qt's index for no selection.
  panel->ComboBackupType->setCurrentIndex(-1);
  EXPECT_EQ(panel->GetBackupType(), TBackupType::None);
  // An index outside the target items counts as the first.
  panel->ComboTargetType->setCurrentIndex(-1);
  // The purpose is still replace from the last row, so the first item means the files themselves.
  EXPECT_EQ(panel->GetTargetType(), TTargetType::Same);
}

TEST_F(FrameGREPTest, ChoosingByKeyboardAndMouse) {
  panel->show();
  panel->activateWindow();
  // Key presses and focus changes need an active window, so the test stops here if the window
  // never becomes one.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
  SetPurpose(rpMatch);
  // The target choice by keyboard: down to "single", which enables the location.
  panel->ComboTargetType->setFocus();
  QTest::keyClick(panel->ComboTargetType, Qt::Key_Down);
  EXPECT_EQ(panel->ComboTargetType->currentIndex(), 1);
  EXPECT_TRUE(panel->ComboTargetLocation->isEnabled());
  // This flag chooses which of two remembered locations the box shows, so the keyboard has to
  // change it just as a direct call of the handler does.
  EXPECT_TRUE(panel->TargetIsFile);
  // Tab moves on to the location.
  QTest::keyClick(panel->ComboTargetType, Qt::Key_Tab);
  EXPECT_TRUE(panel->ComboTargetLocation->hasFocus() || panel->ComboTargetLocation->lineEdit()->hasFocus());
  // The inverted results need line-based searching, both ways, by mouse.
  QTest::mouseClick(panel->CheckGREPInvert, Qt::LeftButton, {}, QPoint(4, panel->CheckGREPInvert->height() / 2));
  EXPECT_TRUE(panel->CheckGREPInvert->isChecked());
  EXPECT_TRUE(panel->CheckGREPLines->isChecked());
  // Clearing the line option also clears the inversion, which cannot stand without it. Checking it
  // again does not bring the inversion back: that link runs one way in each direction, from invert
  // on to lines on and from lines off to invert off.
  QTest::mouseClick(panel->CheckGREPLines, Qt::LeftButton, {}, QPoint(4, panel->CheckGREPLines->height() / 2));
  EXPECT_FALSE(panel->CheckGREPLines->isChecked());
  EXPECT_FALSE(panel->CheckGREPInvert->isChecked());
  QTest::mouseClick(panel->CheckGREPLines, Qt::LeftButton, {}, QPoint(4, panel->CheckGREPLines->height() / 2));
  EXPECT_TRUE(panel->CheckGREPLines->isChecked());
  EXPECT_FALSE(panel->CheckGREPInvert->isChecked());
  // Typing folders enables the run once the loop is idle (with no target
  // file, which needs no location).
  panel->ComboTargetType->setFocus();
  QTest::keyClick(panel->ComboTargetType, Qt::Key_Up);
  EXPECT_EQ(panel->GetTargetType(), TTargetType::None);
  host.Action->Regex = u"x";
  panel->ComboGREPFolders->setFocus();
  QTest::keyClicks(panel->ComboGREPFolders->lineEdit(), QStringLiteral("/tmp"));
  // Nothing calls UpdateActions here, unlike in RunEnabled. The wait lets the event loop go idle,
  // and the panel has to notice the typed folder by itself.
  EXPECT_TRUE(QTest::qWaitFor([&] { return panel->ActionPreview->isEnabled(); }));
  Grab("panel");
}

// The panel keeps two locations, a folder and a file, each with its text and its drop-down list,
// and swaps them when the target type moves between the two modes. The test fills the folder side,
// goes to the file side, fills that, and then visits each again to see that neither leaked into
// the other.
TEST_F(FrameGREPTest, SingleFileModeKeepsItsOwnLocation) {
  SetPurpose(rpMatch);
  panel->ComboTargetType->setCurrentIndex(2);  // one file per searched file: folder mode
  panel->ComboTargetTypeChange();
  // Two entries here against one on the file side below, so the counts tell the lists apart.
  panel->ComboTargetLocation->addItems({"/f1", "/f2"});
  panel->ComboTargetLocation->SetText(u"/folder");
  panel->ComboTargetType->setCurrentIndex(1);  // a single file
  panel->ComboTargetTypeChange();
  EXPECT_TRUE(panel->TargetIsFile);
  // The first visit to the file side starts with nothing, not with the folder's text.
  EXPECT_EQ(panel->ComboTargetLocation->Text(), u"");
  EXPECT_EQ(panel->ComboTargetLocation->count(), 0);
  panel->ComboTargetLocation->addItem(QStringLiteral("/file.txt"));
  panel->ComboTargetLocation->SetText(u"/file.txt");
  panel->ComboTargetType->setCurrentIndex(2);
  panel->ComboTargetTypeChange();
  EXPECT_FALSE(panel->TargetIsFile);
  EXPECT_EQ(panel->ComboTargetLocation->Text(), u"/folder");
  EXPECT_EQ(panel->ComboTargetLocation->count(), 2);
  panel->ComboTargetType->setCurrentIndex(1);
  panel->ComboTargetTypeChange();
  EXPECT_EQ(panel->ComboTargetLocation->Text(), u"/file.txt");
  EXPECT_EQ(panel->ComboTargetLocation->itemText(0), QStringLiteral("/file.txt"));
  // Going through "none" keeps the mode.
  panel->ComboTargetType->setCurrentIndex(0);
  panel->ComboTargetTypeChange();
  EXPECT_TRUE(panel->TargetIsFile);
}

TEST_F(FrameGREPTest, ClearAndPurposeChange) {
  // Each control is first moved away from its cleared state, so that a control that Clear forgets
  // is noticed. Recurse is switched off because its cleared state is on.
  SetPurpose(rpReplace);
  panel->ComboGREPFolders->SetText(u"/a");
  panel->ComboTargetType->setCurrentIndex(2);
  panel->ComboBackupType->setCurrentIndex(3);
  panel->ComboBackupLocation->SetText(u"/b");
  panel->CheckGREPRecurse->setChecked(false);
  for (QCheckBox* box : {panel->CheckGREPMaskInvert, panel->CheckGREPBinary, panel->CheckGREPInvert})
    box->setChecked(true);
  panel->ActionClear->trigger();
  EXPECT_EQ(panel->ComboGREPFolders->Text(), u"");
  EXPECT_EQ(panel->ComboGREPMasks->Text(), u"");
  EXPECT_EQ(panel->ComboTargetType->currentIndex(), 0);
  EXPECT_EQ(panel->ComboBackupType->currentIndex(), 0);
  EXPECT_EQ(panel->ComboBackupLocation->Text(), u"");
  // Clear has to refresh the enabled state as well, since the backup type is now none.
  EXPECT_FALSE(panel->ComboBackupLocation->isEnabled());
  EXPECT_TRUE(panel->CheckGREPRecurse->isChecked());
  // The line option is in this list but not in the one above: checking the inversion switched it
  // on, so Clear must reset both.
  for (QCheckBox* box : {panel->CheckGREPMaskInvert, panel->CheckGREPBinary, panel->CheckGREPLines,
                         panel->CheckGREPInvert})
    EXPECT_FALSE(box->isChecked());
  // A purpose change reloads the target items and selects the first.
  panel->ComboTargetType->setCurrentIndex(2);
  SetPurpose(rpSplit);
  EXPECT_EQ(panel->ComboTargetType->itemText(1), QStringLiteral("将结果保存到一个单独的文件"));
  EXPECT_EQ(panel->ComboTargetType->currentIndex(), 0);
  EXPECT_FALSE(panel->ComboTargetLocation->isEnabled());
}

// Gives the panel a state in which each part can be recognised later. The target type is chosen
// before the location is typed, because a change of type can swap the location text. The line
// option is not set here; it comes on with the inversion, and ExpectState relies on that.
void FillState(TFrameGREP& P) {
  P.ComboGREPFolders->addItems({"/h1", "/h2"});
  P.ComboGREPFolders->SetText(u"/data;/more");
  P.ComboGREPMasks->SetText(u"*.txt");
  P.ComboTargetType->setCurrentIndex(2);
  P.ComboTargetTypeChange();
  P.ComboTargetLocation->SetText(u"/out");
  P.ComboBackupType->setCurrentIndex(6);
  P.ComboBackupTypeChange();
  P.ComboBackupLocation->SetText(u"/bak");
  P.CheckGREPRecurse->setChecked(true);
  P.CheckGREPBinary->setChecked(true);
  P.CheckGREPInvert->setChecked(true);
}

// Checks the state that FillState leaves, after a trip through settings or a GREP file. The list
// of earlier folders travels with the settings, so its two entries are checked just for that road.
// Backup type 6 keeps no separate location, hence the disabled box.
void ExpectState(TFrameGREP& P, bool WithHistory) {
  EXPECT_EQ(P.ComboGREPFolders->Text(), u"/data;/more");
  EXPECT_EQ(P.ComboGREPMasks->Text(), u"*.txt");
  EXPECT_EQ(P.ComboTargetType->currentIndex(), 2);
  EXPECT_EQ(P.ComboTargetLocation->Text(), u"/out");
  EXPECT_EQ(P.ComboBackupType->currentIndex(), 6);
  EXPECT_FALSE(P.ComboBackupLocation->isEnabled());
  EXPECT_TRUE(P.CheckGREPRecurse->isChecked());
  EXPECT_FALSE(P.CheckGREPMaskInvert->isChecked());
  EXPECT_TRUE(P.CheckGREPBinary->isChecked());
  EXPECT_TRUE(P.CheckGREPLines->isChecked());
  EXPECT_TRUE(P.CheckGREPInvert->isChecked());
  if (WithHistory) {
    EXPECT_EQ(P.ComboGREPFolders->count(), 2);
  }
}

TEST_F(FrameGREPTest, SettingsRoundTrip) {
  SetPurpose(rpReplace);
  FillState(*panel);
  panel->HistoryGREPOpen->AddItem(u"/x/one.vqg");
  TMemIniFile ini(u"");
  panel->SaveSettings(ini);
  EXPECT_EQ(ini.ReadInteger(u"GREP", u"TargetType", -1), 2);
  EXPECT_EQ(ini.ReadInteger(u"GREP", u"BackupType", -1), 6);
  EXPECT_EQ(ini.ReadInteger(u"GREPFolders", u"Count", -1), 2);

  TFrameGREP back;
  back.SetHost(&host);
  // Before loading, not after: a purpose change selects the first target item and would undo the
  // index that the settings bring.
  back.PurposeChanged(rpReplace);
  back.LoadSettings(ini);
  ExpectState(back, true);
  EXPECT_EQ(back.HistoryGREPOpen->GetCount(), 1);

  // Stored indexes outside the items select the first.
  for (int32_t index : {-3, 5}) {
    ini.WriteInteger(u"GREP", u"TargetType", index);
    ini.WriteInteger(u"GREP", u"BackupType", index * 2);
    back.LoadSettings(ini);
    EXPECT_EQ(back.ComboTargetType->currentIndex(), 0);
    EXPECT_EQ(back.ComboBackupType->currentIndex(), 0);
  }

  // Not preserved: only the GREP-file history loads, and saving erases "GREP".
  host.Preserve = false;
  TFrameGREP fresh;
  // No purpose is set for this panel; the checks concern texts, lists and histories that a purpose
  // does not change.
  fresh.SetHost(&host);
  fresh.LoadSettings(ini);
  EXPECT_EQ(fresh.ComboGREPFolders->Text(), u"");
  EXPECT_EQ(fresh.ComboGREPFolders->count(), 0);
  // The masks of a new panel are "*.*", while those after Clear are empty.
  EXPECT_EQ(fresh.ComboGREPMasks->Text(), u"*.*");
  EXPECT_EQ(fresh.HistoryGREPOpen->GetCount(), 1);
  fresh.SaveSettings(ini);
  EXPECT_FALSE(ini.SectionExists(u"GREP"));
  // Erasing the state leaves the list of earlier folders in the file, so switching the preference
  // off does not delete that history.
  EXPECT_TRUE(ini.SectionExists(u"GREPFolders"));
  // A GREP file on the command line: the state comes from it, not the settings.
  host.Preserve = true;
  // The file does not have to exist for this check: loading the settings sees that a name is given
  // and leaves the state alone, the folder history included.
  host.CommandLineFile = u"/some.vqg";
  TFrameGREP commanded;
  commanded.SetHost(&host);
  commanded.LoadSettings(ini);
  EXPECT_EQ(commanded.ComboGREPFolders->count(), 0);
}

TEST_F(FrameGREPTest, GREPFilesThroughThePanel) {
  SetPurpose(rpReplace);
  host.Action->Regex = u"old";
  host.Action->Replace = u"new";
  FillState(*panel);
  TMemoryStream stream;
  // Saving has a side effect that the next check relies on: the text in each box is put at the
  // head of its own list, as if it had been used for a run.
  panel->GREPAction().SaveToFile(stream);
  // The history boxes remembered their texts.
  EXPECT_EQ(panel->ComboGREPFolders->itemText(0), QStringLiteral("/data;/more"));

  // Another panel with another current action takes the file's action and state.
  TFakeGREPHost other;
  TFrameGREP back;
  back.SetHost(&other);
  // Writing leaves the stream at its end, and each load leaves it after the data, so it is set
  // back to the start before every read.
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  ASSERT_TRUE(other.Action);
  EXPECT_EQ(other.Action->Regex, u"old");
  EXPECT_EQ(other.Action->Purpose, rpReplace);
  // The first load replaced the host's action but this fake host does not report the new purpose
  // to the panel, so the test does it. That resets the target choice, which is why the file is
  // then loaded a second time before the state is checked.
  back.PurposeChanged(rpReplace);
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  ExpectState(back, false);

  // A damaged file changes nothing.
  back.ComboGREPFolders->SetText(u"kept");
  const std::string junk = "<?xml version=\"1.0\"?><vtq:vantorique version=\"9.9\"/>";
  TMemoryStream bad;
  bad.WriteBuffer(junk.data(), int64_t(junk.size()));
  bad.SetPosition(0);
  // The error must come before anything is taken over. The folders typed just above and the regex
  // from the good file are the two witnesses, one for the panel and one for the host's action.
  EXPECT_THROW(back.LoadFromStream(bad), Exception);
  EXPECT_EQ(back.ComboGREPFolders->Text(), u"kept");
  EXPECT_EQ(other.Action->Regex, u"old");
}

TEST_F(FrameGREPTest, AHistoryEntryWhoseFileIsGone) {
  QTemporaryDir dir;
  const std::u16string gone = U(dir.filePath(QStringLiteral("gone.vqg")));
  panel->HistoryGREPOpen->AddItem(u"/keep.vqg");
  // A new entry goes to the top, so the missing file is at index 0 and the other at 1.
  panel->HistoryGREPOpen->AddItem(gone);
  std::vector<std::u16string> shown;
  int answers = 0;
  panel->MsgReopen.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown = Sender->Lines;
    // Retry once, then cancel.
    const int32_t result = answers++ == 0 ? mrRetry : mrCancel;
    // The callback runs while the dialog is being shown. The answer is queued so that it arrives
    // once the dialog's own event loop is running and can be ended by it.
    QMetaObject::invokeMethod(Form, [Form, result] { Form->done(result); }, Qt::QueuedConnection);
  };
  panel->HistoryGREPOpenHistory(0);
  // Retry looks for the file again and, as it is still missing, asks a second time; cancel ends
  // the questions. The entry is then gone from the history and the other one is untouched.
  EXPECT_EQ(answers, 2);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], gone + u" 似乎并不存在任何更长");
  ASSERT_EQ(panel->HistoryGREPOpen->GetCount(), 1);
  EXPECT_EQ(panel->HistoryGREPOpen->GetItem(0), u"/keep.vqg");

  // An entry whose file is there loads it and moves to the top.
  host.Action->Regex = u"r";
  const std::u16string file = U(dir.filePath(QStringLiteral("there.vqg")));
  panel->ComboGREPFolders->SetText(u"/from/file");
  panel->GREPAction().SaveToFileName(file);
  panel->HistoryGREPOpen->AddItem(file);
  panel->HistoryGREPOpen->AddItem(u"/keep.vqg");
  panel->ComboGREPFolders->SetText(u"");
  // The file was added before the entry now at the top, so it is at index 1. Opening it loads the
  // folders it holds and moves it to 0.
  panel->HistoryGREPOpenHistory(1);
  EXPECT_EQ(panel->ComboGREPFolders->Text(), u"/from/file");
  EXPECT_EQ(panel->HistoryGREPOpen->GetItem(0), file);
}

TEST_F(FrameGREPTest, EngineSetUp) {
  QTemporaryDir dir;
  // The second name contains the character that separates folders, so it can be given in quotes
  // alone.
  const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b;c"));
  QDir().mkpath(a);
  QDir().mkpath(b);
  // A separate engine that never runs: ConfigureEngine fills in its action, and the fields can be
  // read at leisure without starting threads.
  TBrontavelCore engine;
  TVantoGREPAction& grep = panel->GREPAction();
  struct TCase {
    const char* Name;
    TRegexPurpose Purpose;
    bool FreeSpacing, Lines, Invert;
    std::u16string BackupLocation;
    TActionType Type;
    TSearchType Search;
    TSectionType Section;
    TBackupDest BackupDest;
  } const cases[] = {
      {"replace", rpReplace, false, false, false, u"", TActionType::Replace, TSearchType::Regex,
       TSectionType::WholeFile, TBackupDest::SameFolder},
      {"match, free-spacing, lines", rpMatch, true, true, true, U(a), TActionType::Search, TSearchType::RegexFree,
       TSectionType::Line, TBackupDest::SingleFolder},
      {"split, a location without a drive", rpSplit, false, true, false, u"nowhere", TActionType::Search,
       TSearchType::Regex, TSectionType::Line, TBackupDest::SameFolder},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVantoAction action;
    action.SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
    action.SetPurpose(c.Purpose);
    // The options are copied, changed and given back through SetOptions, not edited in place.
    TRegexOptionsFlavored o = *action.Options;
    o.FreeSpacing = c.FreeSpacing;
    o.CaseInsensitive = true;
    action.SetOptions(o);
    action.Regex = u"x+";
    action.Replace = u"y";
    // Mixes a comma, a quoted name and trailing separators. The empty items after the last name
    // must be dropped; treated as folders, they would be refused as missing.
    grep.Folders = U(a) + u", \"" + U(b) + u"\";;";
    grep.Lines = c.Lines;
    grep.InvertResults = c.Invert;
    grep.BackupType = TBackupType::SingleBak;
    grep.BackupLocation = c.BackupLocation;
    grep.TargetType = TTargetType::CopyAll;
    grep.TargetLocation = u"/t";
    grep.ConfigureEngine(engine, action);
    const TBrontavelAction& e = engine.Action;
    EXPECT_EQ(e.ActionType, c.Type);
    EXPECT_EQ(e.SearchType, c.Search);
    EXPECT_EQ(e.SearchText, u"x+");
    // The action always holds a replacement, "y", but it is handed to the engine for a replacement
    // run alone. A search gets an empty text.
    EXPECT_EQ(e.ReplacementText, c.Type == TActionType::Replace ? u"y" : u"");
    EXPECT_FALSE(e.CaseSensitive);
    EXPECT_EQ(e.Section.SectionType, c.Section);
    // Inversion is defined for lines, so it is passed on together with the line section.
    EXPECT_EQ(e.Section.InvertResults, c.Lines && c.Invert);
    // A backup location counts when it names an existing drive. An empty one, or "nowhere" in the
    // last row, puts the backups beside their files without an error.
    EXPECT_EQ(e.BackupDest, c.BackupDest);
    if (c.BackupDest == TBackupDest::SingleFolder) {
      EXPECT_EQ(e.BackupLocation, c.BackupLocation);
    }
    EXPECT_EQ(e.TargetType, TTargetType::CopyAll);
    EXPECT_EQ(e.TargetDest, TTargetDest::FolderTree);
    EXPECT_EQ(e.TargetLocation, u"/t");
    // The engine holds a plain pointer to a selection that the GREP action owns, so the action has
    // to stay alive while the engine uses it.
    EXPECT_EQ(engine.FileSelection, grep.FileSelection.get());
    // Both folders are marked, the quoted one with its ";".
    for (const QString& folder : {a, b}) {
      // The ending slash marks the path as a folder. Finding "b;c" this way shows that the quoted
      // name was not cut in two.
      TFSFolder* node = grep.FileSelection->FindNode(U(folder) + u"/", true, false, false, true, true);
      ASSERT_NE(node, nullptr) << folder.toStdString();
      EXPECT_TRUE(node->IsMarked());
    }
  }
  // Missing folders and folders beginning with "." are refused by name.
  TVantoAction action;
  action.Regex = u"x";
  // The second item starts with a dot and is refused for that, whether or not such a folder exists
  // below the working directory. The valid folder in front of it shows that one bad item stops the
  // whole set-up, and the message must repeat that item as typed.
  for (const std::u16string& item : {U(dir.filePath(QStringLiteral("missing"))), std::u16string(u"./a")}) {
    grep.Folders = U(a) + u";" + item;
    try {
      grep.ConfigureEngine(engine, action);
      // Reached when ConfigureEngine returns normally; without this line a missing exception would
      // pass unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const Exception& E) {
      EXPECT_EQ(E.Message(), u"文件夹 " + item + u" 不存在");
    }
  }
}

TEST_F(FrameGREPTest, LocationDrives) {
  // The folders need not exist, just the root they hang from. A relative path names no drive, and
  // neither does an empty one.
  EXPECT_TRUE(LocationDriveExists(u"/no/such/folder/below/root"));
  EXPECT_FALSE(LocationDriveExists(u"relative/path"));
  EXPECT_FALSE(LocationDriveExists(u""));
}

void WriteText(const QString& Path, const std::string& Text) { WriteFileReplacing(U(Path), Text); }

TEST_F(FrameGREPTest, RunsOverATemporaryTree) {
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath(QStringLiteral("sub")));
  // Two matches here, one in the subfolder and none in the third file give the totals checked
  // below: two files with results, three matches. The file below "sub" is reached through
  // recursion.
  WriteText(dir.filePath(QStringLiteral("one.txt")), "apple pie\napple tart\n");
  WriteText(dir.filePath(QStringLiteral("sub/two.txt")), "one apple\n");
  WriteText(dir.filePath(QStringLiteral("three.txt")), "pear\n");
  host.Action->Regex = u"apple";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  panel->ComboGREPMasks->SetText(u"*.txt");
  panel->CheckGREPRecurse->setChecked(true);
  std::vector<std::u16string> captions;
  ASSERT_TRUE(RunEnabled());
  // The trigger starts the run and returns; the work goes on in other threads and reports back
  // through the event loop. That is why the panel's first message can be checked before the wait.
  panel->ActionPreview->trigger();
  EXPECT_EQ(host.GREPPanelShown, 1);
  EXPECT_EQ(panel->ResultsMessage, kScanningFolders);
  // While running only Abort and Save of the file commands are enabled.
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(panel->ProgressGREP->isVisibleTo(panel.get()));
  // The condition is evaluated again and again while events are processed, so each pass also
  // samples the caption. Hiding the progress bar is waited for too, because the panel does that
  // after taking the results. The 20 seconds are a limit, not a delay.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    captions.push_back(panel->ProgressGREP->Caption());
    return RunHandled(*engine) && !panel->ProgressGREP->isVisibleTo(panel.get());
  }, 20000));
  // The captions began with the preparation and went on with the split
  // status texts.
  ASSERT_FALSE(captions.empty());
  EXPECT_EQ(captions.front(), kPreparing);
  // A run this small can be over before a given status text is sampled, so one of several possible
  // captions is enough.
  EXPECT_TRUE(std::any_of(captions.begin(), captions.end(), [](const std::u16string& C) {
    return C.rfind(u"Grepped ", 0) == 0 || C.rfind(u"Globbed ", 0) == 0 || C == msg::kUpdatingResults ||
           C == kStageAddingFiles;
  }));
  TBrontavelResults* results = panel->Results();
  EXPECT_EQ(results->FileWithResultsCount, 2);
  EXPECT_EQ(results->TotalMatchCount, 3);
  EXPECT_EQ(engine->Results, nullptr);  // the panel owns them now
  EXPECT_TRUE(RunEnabled());
  EXPECT_TRUE(panel->ActionExport->isEnabled());
  // A new run discards the old results.
  panel->ActionQuickExecute->trigger();
  // Checked right after the trigger: the old results have to go when the new run starts, not when
  // it ends.
  EXPECT_NE(panel->Results(), results);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RunHandled(*engine); }, 20000));
  // The run mode tells the three commands apart: 0 is a preview, 1 an execution and 2 a quick
  // execution.
  EXPECT_EQ(panel->Results()->RunMode, 2);
}

TEST_F(FrameGREPTest, ThePanelShowsTheResultsAndEnterOpensAMatch) {
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("one.txt")), "apple pie\napple tart\n");
  WriteText(dir.filePath(QStringLiteral("two.txt")), "no fruit\n");
  // Plays the editor in which clicked results open. It is local to the test, so the host's pointer
  // is cleared in the last line, before the control is destroyed and the panel is torn down.
  TKVFileEditorControl subject;
  host.Subject = &subject;
  host.Action->Regex = u"apple";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  panel->resize(700, 500);
  panel->show();
  panel->UpdateActions();
  panel->ActionPreview->trigger();
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return RunHandled(*engine) && !panel->ProgressGREP->isVisibleTo(panel.get()); }, 20000));
  TBrontavelResultsView& view = *panel->ResultsView;
  const std::u16string text = view.Text();
  EXPECT_NE(text.find(U(dir.filePath(QStringLiteral("one.txt")))), std::u16string::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(u"apple pie"), std::u16string::npos);
  // The file without a match does not appear, although it was searched.
  EXPECT_EQ(text.find(u"two.txt"), std::u16string::npos);
  EXPECT_FALSE(view.Building);
  // The view reports a duration of at least 1000 for a text with matches, however quickly a text
  // this small is laid out; with totals alone the bound is 100.
  EXPECT_GE(view.LastBuildDuration, 1000u);
  // The summary view is there exactly when it holds text.
  EXPECT_EQ(panel->SummaryView->isVisibleTo(panel.get()), panel->SummaryView->Document->Size > 0);
  // The colour runs are the document's: the match is coloured as a match.
  ASSERT_NE(view.Editor->GetSyntaxData(), nullptr);
  // The editor and the colour runs count bytes, the string counts characters, hence the doubling.
  const int32_t at = int32_t(text.find(u"apple pie")) * 2;
  const TSyntaxData& runs = *view.Editor->GetSyntaxData();
  EXPECT_EQ(runs.GetSyntax(runs.FindRun(at)).ColorIndex, rcMatch);
  panel->grab().save(QDir::tempPath() + QStringLiteral("/vtq_grep_panel_results.png"));
  // Enter on the match opens the file with the match selected.
  view.setFocus();
  // Two bytes are one character, so the caret stands inside the word and not on its edge.
  view.Editor->SetCaretOffset(at + 2);
  QTest::keyClick(&view, Qt::Key_Return);
  ASSERT_NE(subject.File(), nullptr);
  EXPECT_EQ(subject.File()->FileName, U(dir.filePath(QStringLiteral("one.txt"))));
  // The selection in the opened file is the match itself: "apple" from 0 to 5.
  EXPECT_EQ(subject.GetSelectionFrom(), 0);
  EXPECT_EQ(subject.GetSelectionTo(), 5);
  EXPECT_EQ(view.Text(), text);  // read-only: Enter inserts nothing
  // Enter on text that shows no result does nothing.
  int32_t plain = -1;
  // Looks for the first run with no object behind it. A run that starts at the end of the document
  // has no text to put the caret on, so it is passed over.
  for (int32_t r = 0; r < runs.RunCount() && plain < 0; ++r)
    if (!view.Document->RunObject(r) && runs.GetSyntax(r).Start < view.Document->Size) plain = runs.GetSyntax(r).Start;
  ASSERT_GE(plain, 0);
  const int shown = host.TestPanelShown;
  view.Editor->SetCaretOffset(plain);
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(host.TestPanelShown, shown);
  // Without the match event no click is handled at all, not even on a file.
  panel->ResultsParser.OnClickMatch = nullptr;
  view.Editor->SetCaretOffset(int32_t(text.find(u"one.txt")) * 2);
  QTest::keyClick(&view, Qt::Key_Return);
  EXPECT_EQ(host.TestPanelShown, shown);
  host.Subject = nullptr;
}

TEST_F(FrameGREPTest, TheResultsViewKeepsTheCaretAcrossRefreshes) {
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("one.txt")), "apple pie\napple tart\n");
  host.Action->Regex = u"apple";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  panel->show();
  panel->UpdateActions();
  panel->ActionPreview->trigger();
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RunHandled(*engine); }, 20000));
  TBrontavelResultsView& view = *panel->ResultsView;
  int built = 0;
  // The callback captures a local counter. It is removed further down, before the counter goes out
  // of scope, because the view lives on until the panel is torn down.
  view.OnBuilt = [&](TBrontavelResultsView&) { ++built; };
  TResultsOptions totals = panel->ResultsOptions;
  // Without matches the text shrinks to the totals, which gives a short and a long document over
  // the same results.
  totals.Display = TResultsDisplay::None;
  view.Refresh(panel->Results(), totals, false, true);
  EXPECT_TRUE(view.Building);
  // The build runs beside the caller and its outcome is normally taken over through the event
  // loop. WaitForBuild blocks until that is done, so the document, the flag and the callback are
  // all settled on return.
  view.WaitForBuild();
  EXPECT_FALSE(view.Building);
  EXPECT_EQ(built, 1);
  EXPECT_GE(view.LastBuildDuration, 100u);
  const int32_t shortSize = view.Document->Size;
  ASSERT_GT(shortSize, 0);
  // A caret at the end stays at the end of the longer text.
  view.Editor->SetCaretOffset(shortSize);
  view.Refresh(panel->Results(), panel->ResultsOptions, false, true);
  // Options changed: no message, the old text stays until the new one comes.
  EXPECT_EQ(view.Document->Size, shortSize);
  view.WaitForBuild();
  EXPECT_GT(view.Document->Size, shortSize);
  EXPECT_EQ(view.Editor->GetCaretOffset(), view.Document->Size);
  EXPECT_GE(view.LastBuildDuration, 1000u);
  // One in the middle keeps its offset; the same results and options give the same text.
  const std::u16string text = view.Text();
  view.Editor->SetCaretOffset(4);
  view.Refresh(panel->Results(), panel->ResultsOptions, false, true);
  view.WaitForBuild();
  EXPECT_EQ(view.Editor->GetCaretOffset(), 4);
  EXPECT_EQ(view.Text(), text);
  // A document that ran out of memory is rebuilt from scratch.
  view.Document->MemoryFull = true;
  view.Refresh(panel->Results(), panel->ResultsOptions, false, true);
  EXPECT_EQ(view.Text(), msg::kUpdatingResults);
  EXPECT_TRUE(view.Building);
  view.WaitForBuild();
  EXPECT_EQ(view.Text(), text);
  // A build cancelled after it ended changes nothing when its event comes.
  view.Refresh(panel->Results(), totals, false, true);
  view.CancelBuild();
  // Delivers the event of the finished build now, if one is still queued. The view has to
  // recognise it as belonging to a cancelled build; taking it over would fill a view that was just
  // emptied.
  QCoreApplication::sendPostedEvents(&view, TBrontavelResultsView::kMsgResultsBuilt);
  EXPECT_EQ(view.Document->Size, 0);
  // Without a build WaitForBuild returns at once.
  view.WaitForBuild();
  view.Refresh(panel->Results(), panel->ResultsOptions, false, false);
  view.WaitForBuild();
  EXPECT_EQ(view.Text(), text);
  // Export waits for a running build and writes by the file's extension.
  view.CancelBuild();
  // Started without waiting, so that the first export below meets a build in progress and has to
  // finish it before it writes.
  view.Refresh(panel->Results(), panel->ResultsOptions, false, false);
  struct TCase {
    const char* Name;
    std::string Begins, Holds;
  } const cases[] = {
      {"r.txt", "", "apple pie"}, {"r.HTML", "<", "apple</"}, {"r.htm", "<", "apple</"}, {"r.rtf", "{\\rtf", "apple"},
  };
  // The extension picks the format without regard to case, as "r.HTML" shows. In HTML the closing
  // tag follows the word directly, because the match is a coloured run of its own.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString path = dir.filePath(QString::fromLatin1(c.Name));
    panel->ExportTo(U(path), encUtf8);
    EXPECT_FALSE(view.Building);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const std::string bytes = f.readAll().toStdString();
    EXPECT_EQ(bytes.rfind(c.Begins, 0), 0u) << bytes.substr(0, 40);
    EXPECT_NE(bytes.find(c.Holds), std::string::npos) << bytes;
  }
  QFile plain(dir.filePath(QStringLiteral("r.txt")));
  ASSERT_TRUE(plain.open(QIODevice::ReadOnly));
  // The plain export is the text of the view, character for character.
  EXPECT_EQ(QString::fromUtf8(plain.readAll()).toStdU16String(), text);
  // A message is plain text; cancelling empties the view.
  view.ShowMessage(u"行动已撤消");
  EXPECT_EQ(view.Text(), u"行动已撤消");
  // A message has no results behind it, so the parser that colours and handles clicks is taken
  // off.
  EXPECT_EQ(view.Editor->GetSyntaxParser(), nullptr);
  const int before = built;
  view.CancelBuild();
  EXPECT_EQ(view.Document->Size, 0);
  EXPECT_FALSE(view.Building);
  // Cancelling reports a change even with no build running, so whoever listens learns that the
  // view is now empty.
  EXPECT_EQ(built, before + 1);
  view.WaitForBuild();
  view.OnBuilt = nullptr;
  // Tab and Shift+Tab move the focus out of the view.
  view.setFocus();
  // The focus has to be in the view before each key press, or the check that it left would pass
  // without testing anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.hasFocus(); }, 2000));
  QTest::keyClick(&view, Qt::Key_Tab);
  EXPECT_FALSE(view.hasFocus());
  view.setFocus();
  QTest::keyClick(&view, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_FALSE(view.hasFocus());
}

// A colour goes through two tables: from the index stored in a run to an entry of the parser, and
// from there to an entry of the scheme. Index 13, for example, becomes ecFountain1 + 9 and then
// scheme entry 20. Several indexes may share an entry, as 15 to 17 do for file names, and indexes
// outside 0 to 23 fall back to plain.
TEST(ResultsColours, ColourIndexesToEntriesToScheme) {
  using P = TSyntaxParserBrontavel;
  struct TCase {
    int32_t Index, Entry, Scheme;
  } const cases[] = {
      {0, P::ecPlain, 0},       {1, P::ecMatch, 2},       {2, P::ecReplaced, 3},    {3, P::ecReplacement, 4},
      {4, P::ecFountain1, 11},  {13, P::ecFountain1 + 9, 20}, {14, P::ecError, 9},  {15, P::ecFileName, 5},
      {16, P::ecFileName, 5},   {17, P::ecFileName, 5},   {18, P::ecLineNumber, 6}, {19, P::ecLineNumber, 6},
      {20, P::ecCount, 7},      {21, P::ecCount, 7},      {22, P::ecWarning, 10},   {23, P::ecStep, 8},
      {24, P::ecPlain, 0},      {-1, P::ecPlain, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(P::EntryOfColor(c.Index), c.Entry);
    EXPECT_EQ(P::SchemeEntryOf(P::EntryOfColor(c.Index)), c.Scheme);
  }
  P parser;
  EXPECT_EQ(parser.GetColorCount(), 24);
  // An unknown index gives the plain entry and not null, so painting needs no check.
  EXPECT_EQ(parser.GetSyntaxColors(99), parser.Entries[P::ecPlain].get());
  EXPECT_TRUE(parser.GetSyntaxColorNames(3).empty());
  // The scheme's colours are copied, entry by entry.
  TSyntaxColorsBrontavel scheme;
  // Set on scheme entries 20 and 8 and read back through colour indexes 13 and 23, so both tables
  // take part in the check.
  scheme.GetColors(20)->FGColor = 0x123456;
  scheme.GetColors(8)->BGColor = 0x654321;
  parser.ApplyColors(scheme);
  EXPECT_EQ(parser.GetSyntaxColors(13)->FGColor, TColor(0x123456));
  EXPECT_EQ(parser.GetSyntaxColors(23)->BGColor, TColor(0x654321));
}

class ResultsColourSample : public test::QtApplicationTest {};

TEST_F(ResultsColourSample, ShowsEveryColour) {
  TSyntaxParserBrontavel parser;  // outlives the control that colours with it
  TKVStringEditorControl control;
  control.resize(420, 260);
  TSyntaxColorsBrontavel scheme;
  parser.ApplyColors(scheme);
  ShowBrontavelColorSample(control, parser);
  // These are 20 characters with the line feed, so the second run in the list below starts at 20.
  EXPECT_EQ(control.GetText().substr(0, 20), u"First and only step\n");
  EXPECT_EQ(control.GetSyntaxParser(), &parser);
  // The colour runs belong to the syntax editor class, so the control's general editor is cast to
  // it first.
  auto* editor = dynamic_cast<TKVEditorSyntax*>(control.TextEditor());
  ASSERT_NE(editor, nullptr);
  ASSERT_NE(editor->GetSyntaxData(), nullptr);
  const TSyntaxData& runs = *editor->GetSyntaxData();
  // (colour, character position) of every run.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {23, 0},   {15, 20},  {0, 51},   {18, 55},  {0, 56},   {1, 65},   {0, 70},   {18, 75},  {0, 76},
      {2, 90},   {3, 96},   {0, 101},  {21, 103}, {22, 129}, {14, 160}, {15, 189}, {4, 218},  {0, 221},
      {5, 223},  {0, 226},  {6, 228},  {0, 233},  {7, 235},  {0, 239},  {8, 241},  {0, 245},  {9, 247},
      {0, 250},  {10, 252}, {0, 257},  {11, 259}, {0, 264},  {12, 266}, {0, 270},  {13, 276}, {0, 279},
      {21, 281},
  };
  std::vector<std::pair<int32_t, int32_t>> got;
  // Starts are halved to characters. Comparing whole lists also catches a run too many, one
  // missing or one out of order.
  for (int32_t r = 0; r < runs.RunCount(); ++r) got.emplace_back(runs.GetSyntax(r).ColorIndex, runs.GetSyntax(r).Start / 2);
  EXPECT_EQ(got, expected);
  control.show();
  control.grab().save(QDir::tempPath() + QStringLiteral("/vtq_grep_colour_sample.png"));
}

// The preferences reach both results views and their colourers; without
// a scheme of the host's the default one colours.
TEST_F(FrameGREPTest, ApplyPreferencesGivesBothViewsTheHostsSettings) {
  TSyntaxColorsBrontavel scheme;
  scheme.GetColors(2)->BGColor = 0x0102F3;  // match
  scheme.GetColors(5)->FGColor = 0x00A0B0;  // file name
  host.Scheme = &scheme;
  // Forgets calls that may have come from setting up the panel, so that the count of two belongs
  // to ApplyPreferences alone.
  host.Applied.clear();
  panel->ApplyPreferences();
  ASSERT_EQ(host.Applied.size(), 2u);
  EXPECT_EQ(host.Applied[0], panel->ResultsView);
  EXPECT_EQ(host.Applied[1], panel->SummaryView);
  EXPECT_EQ(panel->ResultsView->Editor->TabSize, 5);
  for (TSyntaxParserBrontavel* parser : {&panel->ResultsParser, &panel->SummaryParser}) {
    EXPECT_EQ(parser->GetSyntaxColors(rcMatch)->BGColor, TColor(0x0102F3));
    // Target paths take their colour from the file name entry, number 5, which was changed above.
    EXPECT_EQ(parser->GetSyntaxColors(rcTargetPath)->FGColor, TColor(0x00A0B0));
  }
  // With the host's scheme gone, the default colours must overwrite those just applied and not
  // merely leave them standing.
  host.Scheme = nullptr;
  panel->ApplyPreferences();
  const TSyntaxColorsBrontavel defaults;
  EXPECT_EQ(panel->ResultsParser.GetSyntaxColors(rcMatch)->BGColor, defaults.GetColors(2)->BGColor);
  // The temporary storage, made with the engine, reads the settings again.
  GREPEngine();
  ASSERT_NE(GREPTempIfMade(), nullptr);
  TBrontavelBasePrefs prefs;
  prefs.TempMemoryUsage = 7;
  // A pointer to a local object is registered, so it is withdrawn before the test ends. The last
  // ApplyPreferences then makes the storage read the settings without it, so the small budget does
  // not stay behind for later tests.
  SetFileSearchPrefs(&prefs);
  panel->ApplyPreferences();
  // The preference is in MiB and the budget in bytes: 7 becomes 7340032.
  EXPECT_EQ(GREPTempIfMade()->MemoryBudget(), int64_t{7} << 20);
  SetFileSearchPrefs(nullptr);
  panel->ApplyPreferences();
}

TEST_F(FrameGREPTest, MasksSelectTheFilesWithoutARegexCompiler) {
  // The panel's masks are wildcards: a run selects by them also where no
  // regex-mask compiler was installed (the listing threads are new ones, so
  // none has a compiler left over). Wildcard masks ignore case.
  QTemporaryDir dir;
  WriteText(dir.filePath(QStringLiteral("a.txt")), "kiwi\n");
  WriteText(dir.filePath(QStringLiteral("b.doc")), "kiwi\n");
  WriteText(dir.filePath(QStringLiteral("c.TXT")), "kiwi\n");
  QDir().mkpath(dir.filePath(QStringLiteral("sub")));
  WriteText(dir.filePath(QStringLiteral("sub/d.txt")), "kiwi\n");
  // The counts follow from the four files. "*.txt" finds a.txt, c.TXT and sub/d.txt, inverted it
  // leaves b.doc, and without recursion it loses d.txt. Two masks take the three files of the top
  // folder, and no mask takes all four.
  struct TCase {
    const char16_t* Masks;
    bool Invert, Recurse;
    int32_t Files;
  } const cases[] = {
      {u"*.txt", false, true, 3}, {u"*.txt", true, true, 1}, {u"*.txt", false, false, 2},
      {u"*.doc;*.txt", false, false, 3}, {u"", false, true, 4},
  };
  host.Action->Regex = u"kiwi";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  for (const TCase& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Masks) + (c.Invert ? " inverted" : "") + (c.Recurse ? " recursive" : ""));
    panel->ComboGREPMasks->SetText(c.Masks);
    panel->CheckGREPMaskInvert->setChecked(c.Invert);
    panel->CheckGREPRecurse->setChecked(c.Recurse);
    ASSERT_TRUE(RunEnabled());
    // The factory is taken away just for the run. The result of the wait goes into a variable
    // first, because a failing ASSERT at that point would leave the test before the compiler is
    // installed again and spoil the tests after it.
    SetFileMaskRegexCompilerFactory(nullptr);
    panel->ActionPreview->trigger();
    TBrontavelCore* engine = GREPEngineIfMade();
    const bool ended =
        engine != nullptr && QTest::qWaitFor([&] { return RunHandled(*engine); }, 20000);
    InstallFileMaskRegexCompiler();
    ASSERT_TRUE(ended);
    EXPECT_EQ(panel->Results()->FileWithResultsCount, c.Files);
  }
  EXPECT_TRUE(host.Errors.empty());
}

TEST_F(FrameGREPTest, WhileRunningOnlyAbortAndSave) {
  // The engine's state as a run shows it, without a run.
  TBrontavelCore& engine = GREPEngine();
  // A real run could end between two checks, so the flag is set by hand. The engine is shared, and
  // no statement between here and the reset can leave the test early.
  engine.Running = true;
  host.Action->Regex = u"a";
  panel->ComboGREPFolders->SetText(u"/tmp");
  panel->UpdateActions();
  std::vector<QAction*> enabled;
  // Collects the enabled commands from all actions of the panel instead of asking for known ones,
  // so an action added later is covered too. The hand-off is among them, since it needs a regex
  // and not an idle engine.
  for (QAction* a : panel->findChildren<QAction*>())
    if (a->isEnabled()) enabled.push_back(a);
  engine.Running = false;
  std::vector<QString> names;
  for (QAction* a : enabled) names.push_back(a->objectName());
  // Sorted because the order in which Qt finds the children has nothing to do with the rule.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<QString>{"ActionAbort", "ActionBrontavel", "ActionSave"}));
}

TEST_F(FrameGREPTest, StatusCaptions) {
  TBrontavelCore& engine = GREPEngine();
  // Each list is a status text cut at its placeholders, and StatusCaption puts the values between
  // the pieces. An empty piece means that two values follow each other with no text between them.
  EXPECT_EQ(panel->GlobbedText, QStringList({"Globbed ", "", "文件 （到 grep 的 ", "）"}));
  EXPECT_EQ(panel->GreppedText, QStringList({"Grepped ", "", "", "", "文件，"}));
  struct TCase {
    bool Searching;
    uint8_t Stage;
    std::u16string Caption;
  } const cases[] = {
      {true, 1, u"Grepped 3" + std::u16string(u"7") + u"0 bytes" + u"2.00 KB" + u"文件，"},
      {false, 2, u"将文件添加到结果..."},
      {false, 3, u"修剪匹配所需的最小次数少于..."},
      {false, 4, u"正在保存目标文件..."},
      {false, 5, u"正在更新文件选择器..."},
      {false, 1, u"Globbed 7" + std::u16string(u"5") + u"文件 （到 grep 的 2.00 KB）"},
  };
  engine.FilesGrepped = 3;
  engine.FilesGlobbed = 7;
  engine.FilesToGrep = 5;
  engine.BytesDone = 0;
  engine.BytesToGrep = 2048;
  for (const TCase& c : cases) {
    // Searching decides first, then the stage: while it is set the caption counts searched files,
    // and without it the stages 2 to 5 have fixed texts and the others count listed files.
    engine.Searching = c.Searching;
    engine.Stage = c.Stage;
    const std::u16string caption = panel->StatusCaption(engine);
    // The byte sizes are the program's own format; the pieces around them are fixed.
    if (c.Stage >= 2 && c.Stage <= 5) {
      EXPECT_EQ(caption, c.Caption);
    } else {
      // Eight characters are "Grepped " or "Globbed ", enough to tell which of the two texts was
      // used without fixing the format of the numbers.
      EXPECT_EQ(caption.substr(0, 8), c.Caption.substr(0, 8));
    }
  }
  // While a listing still runs, the searching caption says so at its end.
  engine.Searching = true;
  engine.Stage = 0;
  const std::u16string searching = panel->StatusCaption(engine);
  // Listing and searching overlap, so both flags can be set. The note is added to the searching
  // caption alone; without Searching the caption is already about the listing.
  engine.Globbing = true;
  EXPECT_EQ(panel->StatusCaption(engine), searching + u";仍然是通配符");
  engine.Searching = false;
  EXPECT_EQ(panel->StatusCaption(engine).find(u"通配符"), std::u16string::npos);
  // The engine outlives this test, so its state flags are put back.
  engine.Globbing = false;
  engine.Searching = false;
  engine.Stage = 0;
}

TEST_F(FrameGREPTest, SummaryHeight) {
  // The minimum passed below is 30. Less than twice that is halved, rounding down: 50 gives 25 and
  // 59 gives 29. With more room, a summary of 10 or results of 20 are under the minimum and the
  // answer is 30. When both have at least 30 there is nothing to correct, and the answer is -1.
  struct TCase {
    int32_t Available, Summary, Results, Height;
  } const cases[] = {{50, 10, 10, 25}, {59, 40, 19, 29}, {200, 10, 190, 30}, {200, 100, 20, 30}, {200, 100, 100, -1}};
  for (const TCase& c : cases)
    EXPECT_EQ(TFrameGREP::SummaryHeight(c.Available, 30, c.Summary, c.Results), c.Height) << c.Available;
}

TEST_F(FrameGREPTest, ASearchTextThatDoesNotCompile) {
  TKVStringEditorControl regex, replace;
  // The group is opened and not closed, so the regex cannot compile. The same text goes into the
  // host's action below, which is what the run uses; the box is where the panel shows the place of
  // the error.
  regex.SetText(u"ab(c");
  panel->SetSearchTextBoxes(&regex, &replace);
  std::u16string topic;
  panel->OnHelpTopic = [&](const std::u16string& Topic) { topic = Topic; };
  std::vector<std::u16string> shown;
  std::u16string caption, tutorial;
  panel->MsgSearchTextError.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown = Sender->Lines;
    caption = Sender->Caption;
    tutorial = Sender->Button2().Caption;
    // Answers with the help button, again queued until the dialog's loop is running. The help
    // topic must then reach OnHelpTopic.
    QMetaObject::invokeMethod(Form, [Form] { Form->done(mrHelp); }, Qt::QueuedConnection);
  };
  QTemporaryDir dir;
  host.Action->Regex = u"ab(c";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  panel->UpdateActions();
  // The message is modal, so the trigger returns after it was answered and the checks need no
  // wait.
  panel->ActionPreview->trigger();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(caption, u"无效的正则表达式");
  EXPECT_EQ(tutorial, u"教程");
  EXPECT_FALSE(topic.empty());
  // A selection that is not empty in the regex box points the user to the error.
  EXPECT_LT(regex.GetSelectionFrom(), regex.GetSelectionTo());
  // The regex is compiled before anything starts, so there is neither a running engine nor a
  // result.
  EXPECT_FALSE(GREPEngine().Running);
  EXPECT_EQ(panel->Results(), nullptr);
}

TEST_F(FrameGREPTest, HandOffToTheFileSearchProduct) {
  QTemporaryDir dir;
  // Without the product its dialog shows.
  host.Portable = true;
  host.Folder = U(dir.filePath(QStringLiteral("bin/")));
  QDir().mkpath(dir.filePath(QStringLiteral("bin")));
  const QString path = qEnvironmentVariable("PATH");
  // Together with the portable mode and a program folder in the temporary tree, an empty PATH
  // keeps an installed copy of the product from being found. The old value is kept and put back
  // after the second search.
  qputenv("PATH", QByteArray());
  panel->FindBrontavel();
  EXPECT_TRUE(panel->BrontavelPath.empty());
  host.Action->Regex = u"a";
  panel->UpdateActions();
  panel->ActionBrontavel->trigger();
  EXPECT_EQ(host.BrontavelAds, 1);
  // A fake product in the folder above the program's records its arguments.
  const QString fake = dir.filePath(QStringLiteral("Brontavel4/Brontavel4"));
  const QString record = dir.filePath(QStringLiteral("args.txt"));
  QDir().mkpath(dir.filePath(QStringLiteral("Brontavel4")));
  // The script writes each argument followed by a line of two dashes to a file named after itself.
  // With a separator of its own, an argument that held a line break would still be read back as
  // one.
  WriteText(fake, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n--\\n' \"$a\"; done > \"$0.args\"\n");
  // The file was written as plain text, so it needs the owner's execute bit before it can be
  // started.
  QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
  panel->FindBrontavel();
  qputenv("PATH", path.toLocal8Bit());
  EXPECT_EQ(panel->BrontavelPath, U(fake));
  SetPurpose(rpReplace);
  // A tab, a quote and a final backslash are the characters most easily lost on a command line.
  // The tab must arrive as a backslash and "t", as must the line breaks of the replacement in
  // their own forms; the quote and the backslash pass unchanged.
  host.Action->Regex = u"a\tb\"c\\";
  host.Action->Replace = u"x\ny\r";
  TRegexOptionsFlavored o = *host.Action->Options;
  o.DotAll = true;
  host.Action->SetOptions(o);
  panel->ActionBrontavel->trigger();
  const QString args = fake + QStringLiteral(".args");
  // The product runs as a separate process, so the test polls for its file. A size above zero may
  // still be a half-written file, which the short extra wait allows for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(args) && QFile(args).size() > 0; }, 10000));
  QTest::qWait(200);
  QFile f(args);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The separator also follows the last argument, and skipping empty parts drops the empty piece
  // after it.
  const QStringList got = QString::fromUtf8(f.readAll()).split(QStringLiteral("\n--\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(got, QStringList({"/replace", "/searchtext", "a\\tb\"c\\", "/replacetext", "x\\ny\\r", "/regex",
                              "/optdotall", "1", "/optcase", "0"}));
  // A search hands over without a replacement.
  SetPurpose(rpMatch);
  // For a match the command is "/search" and the arguments are built without starting anything;
  // the first three are enough to show the difference.
  EXPECT_EQ(TFrameGREP::BrontavelArguments(*host.Action).mid(0, 3),
            QStringList({"/search", "/searchtext", "a\\tb\"c\\"}));
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(FrameGREPTest, ClicksOpenTheFileAtTheSpan) {
  QTemporaryDir dir;
  const QString source = dir.filePath(QStringLiteral("source.txt")), target = dir.filePath(QStringLiteral("target.txt"));
  WriteText(source, "one apple here\n");
  WriteText(target, "one pear here, in the copy\n");
  TKVFileEditorControl subject;
  host.Subject = &subject;
  host.Action->Regex = u"apple";
  panel->ComboGREPFolders->SetText(U(dir.path()));
  panel->UpdateActions();
  panel->ActionPreview->trigger();
  // The run is needed because the panel reads the run mode from its own results; the objects that
  // are clicked are made by hand below.
  ASSERT_TRUE(QTest::qWaitFor([&] { return RunHandled(GREPEngine()); }, 20000));
  TBrontavelResults& results = *panel->Results();

  TResultsFileSource file;
  file.Path = U(source);
  TResultsFileTarget written;
  written.Path = U(target);
  TResultsContext context;
  context.File = &file;
  context.StartPos = 0;
  context.EndPos = 14;
  context.TargetStart = 4;
  context.TargetEnd = 8;
  TResultsMatch match;
  match.File = &file;
  match.StartPos = 4;
  match.EndPos = 9;
  match.Target = &written;
  match.TargetStart = 4;
  match.TargetEnd = 8;
  // A click on a match opens the source, one on its replacement the target. A context depends on
  // the run: a preview has written nothing, so it opens the source, while an execution opens the
  // target at the target's span. A file without a target falls back to the source.
  struct TCase {
    const char* Name;
    std::function<void()> Click;
    uint8_t RunMode;
    bool WithTarget;
    QString Path;
    int32_t From, To;
  } const cases[] = {
      {"a match", [&] { panel->ResultsMatchClick(match, false); }, 0, true, source, 4, 9},
      {"a replacement", [&] { panel->ResultsMatchClick(match, true); }, 1, true, target, 4, 8},
      {"a context of a preview", [&] { panel->ResultsContextClick(context); }, 0, true, source, 0, 14},
      {"a context of an execution", [&] { panel->ResultsContextClick(context); }, 1, true, target, 4, 8},
      {"a context without a target", [&] { panel->ResultsContextClick(context); }, 1, false, source, 0, 14},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    results.RunMode = c.RunMode;
    // Contexts find the target through their file, whereas the match holds its own pointer, so
    // this field decides the context rows.
    file.Target = c.WithTarget ? &written : nullptr;
    const int shown = host.TestPanelShown;
    c.Click();
    ASSERT_NE(subject.File(), nullptr);
    EXPECT_EQ(subject.File()->FileName, U(c.Path));
    EXPECT_EQ(subject.GetSelectionFrom(), c.From);
    EXPECT_EQ(subject.GetSelectionTo(), c.To);
    // Each click also brings the test panel forward, where the opened file is shown.
    EXPECT_EQ(host.TestPanelShown, shown + 1);
  }
  file.Target = nullptr;
  // A file click opens the path of the object it is given; there is no span to select.
  panel->ResultsFileClick(written);
  EXPECT_EQ(subject.File()->FileName, U(target));
  // Without a subject editor nothing happens.
  host.Subject = nullptr;
  const int shown = host.TestPanelShown;
  panel->ResultsMatchClick(match, false);
  EXPECT_EQ(host.TestPanelShown, shown);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(FrameGREPTest, AFailedCommandShowsItsMessage) {
  QTemporaryDir dir;
  const std::u16string missing = U(dir.filePath(QStringLiteral("missing")));
  host.Action->Regex = u"a";
  panel->ComboGREPFolders->SetText(missing);
  panel->UpdateActions();
  // The rule for running looks at whether folders are given, not at whether they exist. That is
  // found out when the engine is configured.
  ASSERT_TRUE(panel->ActionPreview->isEnabled());
  panel->ActionPreview->trigger();
  // The exception thrown during the set-up must not leave the command. It ends as one message to
  // the host, and the engine is not started.
  ASSERT_EQ(host.Errors.size(), 1u);
  EXPECT_EQ(host.Errors[0], u"文件夹 " + missing + u" 不存在");
  EXPECT_FALSE(GREPEngine().Running);
  EXPECT_EQ(panel->Results(), nullptr);
  // A GREP file that is not one, opened through the history.
  const QString junk = dir.filePath(QStringLiteral("junk.vqg"));
  WriteText(junk, "junk");
  panel->HistoryGREPOpen->AddItem(U(junk));
  // Goes through the history entry as a user would, so the error has to be caught on that road as
  // well. The file exists, so the question about missing files does not come up.
  panel->HistoryGREPOpen->ChooseEntry(0);
  ASSERT_EQ(host.Errors.size(), 2u);
  EXPECT_EQ(host.Errors[1], u"您选择的文件不是一个 Vantorique GREP 文件");
  // The failed load left the panel's state alone.
  EXPECT_EQ(panel->ComboGREPFolders->Text(), missing);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(FrameGREPTest, AFolderThatIsADriveMarksTheDrive) {
  QTemporaryDir dir;
  // The mount table is compared with paths, so the root is given without symbolic links, which a
  // temporary folder may have in its path.
  const std::u16string root = U(QDir(dir.path()).canonicalPath());
  TMountTableDrives drives({{u"/dev/fake", root, "ext4"}});
  // The provider is global and this one is local. It is withdrawn right after the last lookup that
  // needs it, before the ASSERT that could leave the test.
  SetDriveProvider(&drives);
  TBrontavelCore engine;
  TVantoGREPAction& grep = panel->GREPAction();
  TVantoAction action;
  action.SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
  action.Regex = u"x";
  grep.Folders = root;
  grep.Recurse = true;
  grep.ConfigureEngine(engine, action);
  TFSFolder* drive = grep.FileSelection->FindNode(root, true, false, false, true, true);
  SetDriveProvider(nullptr);
  ASSERT_NE(drive, nullptr);
  EXPECT_EQ(drive->Mark, TFSMark::Recurse);
  // A root is found with and without its ending slash, and both give the same node, so the folder
  // was marked as the drive and not as a separate folder below it.
  EXPECT_EQ(grep.FileSelection->FindNode(root + u"/", true, false, false, true, true), drive);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(FrameGREPTest, MaintainingTheGREPFileHistoryOpensOneEntry) {
  QTemporaryDir dir;
  host.Action->Regex = u"r";
  const std::u16string file = U(dir.filePath(QStringLiteral("kept.vqg")));
  panel->ComboGREPFolders->SetText(u"/from/maintained");
  panel->GREPAction().SaveToFileName(file);
  panel->HistoryGREPOpen->AddItem(file);
  panel->HistoryGREPOpen->AddItem(u"/other.vqg");
  panel->ComboGREPFolders->SetText(u"");
  // Select the file's row and open it by the keyboard-reachable button.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<TFormHistoryMenu*>(QApplication::activeModalWidget());
    // The timer may fire before the dialog is the active modal window, so the condition looks it
    // up again on each pass and stores what it finds.
    if (!QTest::qWaitFor([&] { return (dialog = qobject_cast<TFormHistoryMenu*>(QApplication::activeModalWidget())); })) {
      ADD_FAILURE() << "no dialog";
      return;
    }
    // If the click does not close the dialog, this ends it after ten seconds and the test fails
    // instead of hanging. The timer is tied to the dialog and lapses when the dialog is destroyed.
    QTimer::singleShot(10000, dialog, &QDialog::reject);
    EXPECT_FALSE(dialog->MultiOpen);
    EXPECT_EQ(dialog->Ui->List->accessibleName(), QStringLiteral("Vantorique GREP 行动"));
    // The other file was added later and is at the top, so the wanted one is in row 1.
    dialog->Ui->List->setCurrentRow(1);
    QTest::mouseClick(dialog->Ui->BtnOpen, Qt::LeftButton);
  });
  panel->HistoryGREPOpen->MaintainCommand();
  EXPECT_EQ(panel->ComboGREPFolders->Text(), u"/from/maintained");
  // Opening an entry from the dialog moves it to the top, as opening it from the menu does.
  EXPECT_EQ(panel->HistoryGREPOpen->GetItem(0), file);
}

// ---------------------------------------------------------------------------
// Undo of an execution and deleting its backups, over a record the engine's
// own target controls wrote.

class FrameGREPUndoTest : public FrameGREPTest {
 protected:
  void SetUp() override {
    FrameGREPTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
    // The temporary storage works in a folder inside the test's own directory and goes away with
    // it.
    temp_.Prepare(100, true, U(dir_.filePath(QStringLiteral("temp"))));
    SetFileSearchPrefs(&prefs_);
  }
  void TearDown() override {
    // The panel is destroyed while the preferences are still registered, and the pointer is
    // cleared before the member it points to dies.
    FrameGREPTest::TearDown();
    SetFileSearchPrefs(nullptr);
  }
  QString File(int I) const { return dir_.filePath(QStringLiteral("f%1.txt").arg(I)); }
  static std::string Read(const QString& Path) {
    QFile f(Path);
    // A marker instead of an empty string, so that a file that cannot be read is not taken for an
    // empty one.
    if (!f.open(QIODevice::ReadOnly)) return "<missing>";
    return f.readAll().toStdString();
  }
  // Two files replaced by a run with backups beside them; the record goes
  // to the panel.
  void Execution() {
    // Writes "old 0" and "old 1", lets the driver replace them with "new bytes 0" and "new bytes
    // 1", and gives the panel the record, as the end of a run would. A failing ASSERT in here
    // leaves just this helper, so the test that called it goes on.
    std::vector<testing_support::TDriverFile> files;
    for (int i = 0; i < 2; ++i) {
      WriteText(File(i), "old " + std::to_string(i));
      files.push_back({File(i).toStdString(), "new bytes " + std::to_string(i)});
    }
    TBrontavelAction action;
    auto undo = std::make_unique<TUndoAction>(selection_, action);
    ASSERT_TRUE(testing_support::ReplaceFilesLikeAWorker(*undo, temp_, files, TBackupType::SingleBak));
    // Undoing and deleting backups both work from these paths, so a record without them would make
    // the tests below meaningless.
    for (const auto& f : undo->Files) ASSERT_FALSE(f->BackupFile.empty());
    panel->UndoAction = std::move(undo);
    panel->UpdateActions();
  }
  bool UndoEnabled() {
    panel->UpdateActions();
    // Both commands need the same thing, a record held by the panel, and so they must agree.
    EXPECT_EQ(panel->ActionUndo->isEnabled(), panel->ActionWipeBackups->isEnabled());
    return panel->ActionUndo->isEnabled();
  }

  QTemporaryDir dir_;
  TBrontavelTemp temp_;
  TBrontavelBasePrefs prefs_;
  TBrontavelFileSelection selection_{false};
};

TEST_F(FrameGREPUndoTest, UndoRestoresTheFilesAndFreesTheRecord) {
  EXPECT_FALSE(UndoEnabled());
  Execution();
  // Copied, because a complete undo frees the record that holds the name.
  const std::u16string backup = panel->UndoAction->Files[0]->BackupFile;
  EXPECT_TRUE(UndoEnabled());
  panel->ActionUndo->trigger();
  EXPECT_EQ(Read(File(0)), "old 0");
  EXPECT_EQ(Read(File(1)), "old 1");
  // A restored file has no more use for its backup, so undoing leaves none behind.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(backup)));
  EXPECT_EQ(panel->ResultsMessage, kActionUndone);
  EXPECT_EQ(panel->ResultsView->Text(), kActionUndone);
  EXPECT_FALSE(panel->SummaryView->isVisibleTo(panel.get()));
  EXPECT_EQ(panel->UndoAction, nullptr);
  EXPECT_FALSE(UndoEnabled());
  EXPECT_TRUE(host.Errors.empty());
}

TEST_F(FrameGREPUndoTest, DeleteBackupsKeepsTheNewFiles) {
  Execution();
  std::vector<std::u16string> backups;
  // The names are copied first; the command frees the record.
  for (const auto& f : panel->UndoAction->Files) backups.push_back(f->BackupFile);
  // A made-up text that the command must leave as it is. Undo replaces the message, deleting
  // backups does not.
  panel->ResultsMessage = u"shown";
  panel->ActionWipeBackups->trigger();
  for (const std::u16string& b : backups) EXPECT_FALSE(QFileInfo::exists(QString::fromStdU16String(b)));
  EXPECT_EQ(Read(File(0)), "new bytes 0");
  EXPECT_EQ(Read(File(1)), "new bytes 1");
  EXPECT_EQ(panel->UndoAction, nullptr);
  EXPECT_EQ(panel->ResultsMessage, u"shown");  // the results stay
  EXPECT_FALSE(UndoEnabled());
}

TEST_F(FrameGREPUndoTest, APartialUndoNamesTheFilesLeftAndStaysForARetry) {
  Execution();
  // Changed after the run: its size differs from what the run wrote.
  WriteText(File(1), "edited by hand afterwards");
  panel->ActionUndo->trigger();
  EXPECT_EQ(Read(File(0)), "old 0");
  EXPECT_EQ(Read(File(1)), "edited by hand afterwards");
  // One line follows the usual message for the file that was left.
  EXPECT_EQ(panel->ResultsMessage,
            std::u16string(kActionUndone) + u"\r\n无法从\"" + U(File(1)) + u"\"的备份恢复文件");
  ASSERT_NE(panel->UndoAction, nullptr);
  EXPECT_EQ(panel->UndoAction->Status, TUndoActionStatus::Partially);
  EXPECT_TRUE(UndoEnabled());
  // A retry skips the file already put back and names the other again.
  const std::u16string message = panel->ResultsMessage;
  // Emptied so that an equal message afterwards proves that the retry wrote it again.
  panel->ResultsMessage.clear();
  panel->ActionUndo->trigger();
  EXPECT_EQ(panel->ResultsMessage, message);
  EXPECT_EQ(Read(File(0)), "old 0");
  EXPECT_TRUE(UndoEnabled());
}

// The whole road through the panel: an execution replaces in the files
// (the engine's temporary storage made with it), keeps backups, shows the
// results, and Undo puts the files back.
TEST_F(FrameGREPUndoTest, AnExecutionReplacesInTheFilesAndUndoPutsThemBack) {
  WriteText(File(0), "apple pie\napple tart\n");
  WriteText(File(1), "no fruit\n");
  SetPurpose(rpReplace);
  host.Action->Regex = u"apple";
  host.Action->Replace = u"pear";
  panel->ComboGREPFolders->SetText(U(dir_.path()));
  panel->ComboGREPMasks->SetText(u"*.txt");
  panel->ComboTargetType->setCurrentIndex(0);  // the files themselves
  panel->ComboTargetTypeChange();
  panel->ComboBackupType->setCurrentIndex(1);  // ".bak" beside them
  panel->ComboBackupTypeChange();
  ASSERT_EQ(panel->GetTargetType(), TTargetType::Same);
  ASSERT_TRUE(RunEnabled());
  panel->ActionExecute->trigger();
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  // An execution needs the temporary storage, so the engine must have been given it by the time
  // the command returns.
  EXPECT_NE(engine->Temp, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RunHandled(*engine); }, 20000));
  EXPECT_TRUE(host.Errors.empty());
  EXPECT_EQ(Read(File(0)), "pear pie\npear tart\n");
  // A file without a match is not rewritten.
  EXPECT_EQ(Read(File(1)), "no fruit\n");
  // RunHandled says that the panel has the results, not that their text is laid out. The text is
  // built separately, so it is waited for before it is searched.
  panel->ResultsView->WaitForBuild();
  EXPECT_NE(panel->ResultsView->Text().find(U(File(0))), std::u16string::npos);
  // The record came from the engine with the same message as the results, which is why it can be
  // checked without a further wait.
  ASSERT_NE(panel->UndoAction, nullptr);
  EXPECT_TRUE(UndoEnabled());
  panel->ActionUndo->trigger();
  EXPECT_EQ(Read(File(0)), "apple pie\napple tart\n");
  EXPECT_EQ(panel->ResultsMessage, kActionUndone);
  EXPECT_FALSE(UndoEnabled());
}

TEST_F(FrameGREPUndoTest, ANewRunDiscardsTheRecord) {
  Execution();
  host.Action->Regex = u"old";
  panel->ComboGREPFolders->SetText(U(dir_.path()));
  ASSERT_TRUE(RunEnabled());
  panel->ActionPreview->trigger();
  // Checked before the run is over: the record belongs to the results that the new run discards,
  // so it goes at the start.
  EXPECT_EQ(panel->UndoAction, nullptr);
  EXPECT_FALSE(UndoEnabled());
  TBrontavelCore* engine = GREPEngineIfMade();
  ASSERT_NE(engine, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return RunHandled(*engine); }, 20000));
  // A preview writes nothing: there is nothing to undo.
  EXPECT_FALSE(UndoEnabled());
  // Dropping a record does not undo it; the files keep what the earlier run wrote.
  EXPECT_EQ(Read(File(0)), "new bytes 0");
}

}  // namespace
}  // namespace vtq
