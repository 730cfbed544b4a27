// The open library and the Library panel: reading and saving library files,
// the read-only box, reloading and saving with the application's focus, the
// history of library files, the question before closing, the entry
// commands, and the panel's list, lookup, descriptions and parameters.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTableWidget>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

#include "app/dm_vanto.h"
#include "app/form_vantorique.h"
#include "app/vanto_files.h"
#include "buffer/file_store.h"
#include "data/vanto_library.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "shell/dm_platform.h"
#include "shell/history_menus.h"
#include "shell/messenger.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// Drives the open library through the data module and the main window's Library panel, with
// library files written to a temporary folder. A test typically opens a file or adds entries,
// clears the read-only box, selects a row, sets the current regex and triggers an action by name.
// It then compares the list's captions with the library's entries, and sometimes with the file
// read back. The list is filled from the library, so tests that add entries directly have to
// refill it themselves. Message boxes are answered by hooks that record their text and close them
// from the event loop.
std::unique_ptr<TVantoAction> Entry(const std::u16string& Regex, const std::u16string& Description = u"") {
  auto action = std::make_unique<TVantoAction>();
  action->SetFlavor(VantoFlavors().GetDefault());
  action->Regex = Regex;
  action->Description = Description;
  return action;
}

// Adds a temporary folder and a record of message texts to the main window fixture. Google Test
// makes a new fixture object for each test, so neither files in the folder nor recorded texts
// carry over.
class LibraryPanelTest : public TMainWindowTest {
 protected:
  // Runs after the test body, while the window still exists. The hooks capture this or a test's
  // locals, which are gone by now, so none of them may be called again.
  void TearDown() override {
    for (TMessenger* box : {&vanto().Platform().MsgError, &vanto().Platform().MsgCanClose,
                            &vanto().Platform().MsgReopen})
      box->OnShow = nullptr;
    // Nothing asks when the fixture's window goes.
    vanto().Library().Modified = false;
  }
  // A library file with the entries (regex, description).
  std::u16string WriteLibrary(const QString& Name,
                              std::initializer_list<std::pair<const char16_t*, const char16_t*>> Entries) {
    TVantoLibrary library;
    for (const auto& [regex, description] : Entries) {
      auto action = Entry(regex, description);
      // The caption is read in its own statement because the arguments of one call have no fixed
      // order: the entry could already be moved away when GetCaption runs.
      const std::u16string caption = action->GetCaption();
      library.Add(caption, std::move(action));
    }
    const std::u16string file = dir.filePath(Name).toStdU16String();
    library.SaveToFile(file);
    return file;
  }
  void AddEntry(std::unique_ptr<TVantoAction> Action) {
    const std::u16string caption = Action->GetCaption();
    vanto().Library().Add(caption, std::move(Action));
  }
  void Open(const std::u16string& File) {
    // The name has to be set first, as LoadLibrary is given no path. After a failed load the name
    // is empty again.
    vanto().SetLibraryFileName(File);
    vanto().LoadLibrary(false);
  }
  // Answers a box with Result and records its text.
  void Answer(TMessenger& Box, int Result) {
    // The result is queued, so the form closes from the event loop after this hook has returned
    // and not while it is still running. With Form as the context object, the call is dropped if
    // the form is destroyed first.
    Box.OnShow = [this, Result](TMessenger* Sender, TMessengerForm* Form) {
      shown.push_back(Sender->GetLinesText());
      QMetaObject::invokeMethod(Form, [Form, Result] { Form->done(Result); }, Qt::QueuedConnection);
    };
  }
  // Reads the rows from the list widget and not from the library, so that a test can compare the
  // two and notice when they differ.
  std::vector<std::u16string> Captions() const {
    std::vector<std::u16string> captions;
    for (int i = 0; i < form().ListLibrary()->count(); ++i)
      captions.push_back(form().ListLibrary()->item(i)->text().toStdU16String());
    return captions;
  }
  std::u16string Selected() const {
    const QListWidgetItem* item = form().ListLibrary()->currentItem();
    return item ? item->text().toStdU16String() : u"(none)";
  }
  void Select(int Row) { form().ListLibrary()->setCurrentRow(Row); }
  void Trigger(const char16_t* Name) {
    // The enabled state is brought up to date first, since a change made directly by a test may
    // not have reached the action yet.
    vanto().UpdateActions();
    QAction* action = vanto().FindAction(Name);
    // A failed ASSERT leaves only this helper: the action is not triggered, but the calling test
    // goes on.
    ASSERT_TRUE(action->isEnabled()) << Utf16ToUtf8(Name);
    action->trigger();
  }
  void Editable() {
    // Entry commands such as adding and updating stay disabled while the box is checked, so tests
    // that change an opened library call this first.
    form().CheckLibraryReadOnly()->setEnabled(true);
    form().CheckLibraryReadOnly()->setChecked(false);
  }
  // The cast lets the const helpers Captions and Selected reach the window. This version hides the
  // inherited form() for the whole class.
  TFormVantorique& form() const { return *const_cast<LibraryPanelTest*>(this)->program.FormVantorique; }
  QTemporaryDir dir;
  // Message texts in the order the boxes appeared. Nothing empties it during a test, so a test
  // that counts again either clears it or expects the running total.
  std::vector<std::u16string> shown;
};

TEST_F(LibraryPanelTest, AnOpenedLibraryIsListedSortedAndReadOnly) {
  Open(WriteLibrary("one.vql", {{u"b+", u""}, {u"a+", u"Zeta"}, {u"x", u"alpha"}}));
  // An entry's caption is its description, or its regex when there is none. The sorting ignores
  // case: by code unit "Zeta" would come before "alpha", as Z is 90 and a is 97.
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"alpha", u"b+", u"Zeta"}));
  EXPECT_EQ(Selected(), u"alpha");
  EXPECT_EQ(form().LabelLibraryName()->text(), QStringLiteral("one.vql"));
  EXPECT_TRUE(form().CheckLibraryReadOnly()->isChecked());
  EXPECT_TRUE(form().CheckLibraryReadOnly()->isEnabled());
  EXPECT_TRUE(form().PanelLibraryItem()->isVisibleTo(&form()));
  // Only the last character is compared. An empty text would make size() - 1 wrap to the largest
  // value, and substr would throw.
  EXPECT_EQ(form().EditLibraryRegex()->GetText().substr(form().EditLibraryRegex()->GetText().size() - 1), u"x");
  EXPECT_EQ(vanto().HistoryLibraryOpen().GetItem(0), dir.filePath("one.vql").toStdU16String());
  // Read-only: no adding or updating.
  vanto().CurrentActionRef().Regex = u"q";
  // The current regex was filled in first, so an empty one cannot be the reason why the two
  // actions are disabled.
  vanto().UpdateActions();
  EXPECT_FALSE(vanto().FindAction(u"ActionLibraryAdd")->isEnabled());
  EXPECT_FALSE(vanto().FindAction(u"ActionLibraryUpdate")->isEnabled());
}

TEST_F(LibraryPanelTest, AFileThatCannotBeReadLeavesAnEmptyLibraryWithoutName) {
  // A good library is opened first, so that the failing load has entries and a name to clear.
  Open(WriteLibrary("good.vql", {{u"a", u""}}));
  const QString bad = dir.filePath("bad.vql");
  QFile file(bad);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The XML stops inside an element, which no XML parser accepts as well-formed.
  file.write("<?xml version=\"1.0\"?><libraryfile version=\"9\"><action><regex>unterminated");
  file.close();
  Answer(vanto().Platform().MsgError, mrCancel);
  Open(bad.toStdU16String());
  ASSERT_EQ(shown.size(), 1u);
  const std::u16string head = u"无法从文件\"" + bad.toStdU16String() + u"\"加载 Vantorique 图书馆\r\n\r\n";
  EXPECT_EQ(shown[0].substr(0, head.size()), head) << Utf16ToUtf8(shown[0]);
  // The fixed head is followed by further text, which is only required to be there and not
  // compared.
  EXPECT_GT(shown[0].size(), head.size());
  EXPECT_EQ(vanto().Library().Count(), 0);
  EXPECT_EQ(vanto().LibraryFileName(), u"");
  EXPECT_EQ(form().LabelLibraryName()->text(), QString());
  EXPECT_EQ(form().ListLibrary()->count(), 0);
  // A missing file fails the same way.
  shown.clear();
  Open(dir.filePath("missing.vql").toStdU16String());
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(LibraryPanelTest, TheDefaultLibraryAndAFileNobodyMayWriteStayReadOnly) {
  const std::u16string locked = WriteLibrary("locked.vql", {{u"a", u""}});
  // Mode 0444 lets everybody read and nobody write, the owner included. The box is then not just
  // checked, as for an ordinary file, but also disabled, so the user cannot clear it.
  ASSERT_EQ(::chmod(Utf16ToUtf8(locked).c_str(), 0444), 0);
  Open(locked);
  EXPECT_TRUE(form().CheckLibraryReadOnly()->isChecked());
  EXPECT_FALSE(form().CheckLibraryReadOnly()->isEnabled());

  // The library with the program's own path and the extension .vql counts as the default one. It
  // was just written here, so its place and not its permissions locks the box.
  const std::u16string beside = ChangeFileExt(ProgramPath(), u".vql");
  TVantoLibrary library;
  library.Add(u"a", Entry(u"a"));
  library.SaveToFile(beside);
  Open(beside);
  EXPECT_TRUE(form().CheckLibraryReadOnly()->isChecked());
  EXPECT_FALSE(form().CheckLibraryReadOnly()->isEnabled());
  // This file lies outside the temporary folder and would otherwise stay for later tests.
  QFile::remove(QString::fromStdU16String(beside));
}

TEST_F(LibraryPanelTest, ActivationReloadsANewerFileAndDeactivationSaves) {
  const std::u16string file = WriteLibrary("lib.vql", {{u"a", u""}});
  Open(file);
  ASSERT_EQ(vanto().Library().Count(), 1);
  WriteLibrary("lib.vql", {{u"a", u""}, {u"b", u""}});
  // The file's date moves on.
  struct utimbuf later {time(nullptr) + 60, time(nullptr) + 60};
  // The date is set a minute ahead because the rewritten file could otherwise carry the same time
  // as the one loaded a moment ago, and would not count as newer.
  ASSERT_EQ(::utime(Utf16ToUtf8(file).c_str(), &later), 0);
  vanto().ReloadLibraryIfChanged();
  EXPECT_EQ(vanto().Library().Count(), 2);
  EXPECT_EQ(Captions().size(), 2u);

  Editable();
  // The flag is set by hand because the entry goes straight into the library and not through a
  // command.
  vanto().Library().Modified = true;
  vanto().Library().Add(u"c", Entry(u"c"));
  vanto().AutoSaveLibrary();
  EXPECT_FALSE(vanto().Library().Modified);
  TVantoLibrary check;
  check.LoadFromFile(file);
  // Two entries came from the reloaded file and one was added here, which makes three in the file
  // read back.
  EXPECT_EQ(check.Count(), 3);

  // A newer file that cannot be read is dropped without a message.
  QFile broken(QString::fromStdU16String(file));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("<?xml version=\"1.0\"?><libraryfile><action><regex>cut");
  broken.close();
  struct utimbuf latest {time(nullptr) + 120, time(nullptr) + 120};
  // Two minutes ahead is later than both the first moved date and the time of the save just made.
  ASSERT_EQ(::utime(Utf16ToUtf8(file).c_str(), &latest), 0);
  // If a box did appear, this would record it and close it, so the test would fail below and not
  // hang.
  Answer(vanto().Platform().MsgError, mrCancel);
  vanto().ReloadLibraryIfChanged();
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(vanto().Library().Count(), 0);
  EXPECT_EQ(vanto().LibraryFileName(), u"");
}

TEST_F(LibraryPanelTest, AFailedSaveKeepsTheLibraryModifiedAndTheOldFile) {
  const std::u16string file = WriteLibrary("kept.vql", {{u"a", u""}});
  Open(file);
  // The name now points into a folder that is not there.
  vanto().SetLibraryFileName(dir.filePath("gone/kept.vql").toStdU16String());
  vanto().Library().Add(u"b", Entry(u"b"));
  vanto().Library().Modified = true;
  Answer(vanto().Platform().MsgError, mrCancel);
  // The folder "gone" does not exist, so the file cannot be created and the save ends in one
  // message.
  vanto().AutoSaveLibrary();
  ASSERT_EQ(shown.size(), 1u);
  // Searching backwards from position 0 can only match at the start, so this asks whether the text
  // begins with the words; otherwise the result is npos.
  EXPECT_EQ(shown[0].rfind(u"无法将 Vantorique 库保存到文件\"", 0), 0u) << Utf16ToUtf8(shown[0]);
  // The flag has to survive the failure, or the unsaved entry would no longer count as a change to
  // be saved.
  EXPECT_TRUE(vanto().Library().Modified);
  TVantoLibrary check;
  check.LoadFromFile(file);
  EXPECT_EQ(check.Count(), 1);
}

TEST_F(LibraryPanelTest, AMissingHistoryFileIsRetriedOrRemoved) {
  const QString later = dir.filePath("later.vql");
  TFileHistoryMenu& history = vanto().HistoryLibraryOpen();
  history.Clear();
  history.AddItem(later.toStdU16String());
  // Answer gives the same result each time, so this test needs its own hook: the number of
  // recorded texts decides between retrying and giving up.
  vanto().Platform().MsgReopen.OnShow = [&](TMessenger* Sender, TMessengerForm* Form) {
    shown.push_back(Sender->GetLinesText());
    // The first time the file appears meanwhile and "重试" finds it.
    const int result = shown.size() == 1 ? mrRetry : mrCancel;
    if (shown.size() == 1) WriteLibrary("later.vql", {{u"z", u""}});
    QMetaObject::invokeMethod(Form, [Form, result] { Form->done(result); }, Qt::QueuedConnection);
  };
  vanto().HistoryLibraryOpenHistory(0);
  // One box only: the file written while it was open is found on the retry, so the question is not
  // repeated.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], later.toStdU16String() + u" 似乎并不存在任何更长");
  EXPECT_EQ(vanto().LibraryFileName(), later.toStdU16String());
  EXPECT_EQ(vanto().Library().Count(), 1);

  history.Clear();
  history.AddItem(dir.filePath("never.vql").toStdU16String());
  vanto().HistoryLibraryOpenHistory(0);
  // This is the running total: one box from the first part and one from this file, which was
  // cancelled and so leaves the history.
  EXPECT_EQ(shown.size(), 2u);
  EXPECT_EQ(history.GetCount(), 0);
}

TEST_F(LibraryPanelTest, ClosingWithAModifiedUnnamedLibraryAsks) {
  struct TCase {
    int Answer;
    bool Closed;
    bool Saved;
  };
  // Cancel keeps the window open, No closes it without a file, and Yes also saves. The Yes case
  // must stay last: its file remains in the folder and would spoil the check that the other
  // answers save nothing.
  const TCase cases[] = {{mrCancel, false, false}, {mrNo, true, false}, {mrYes, true, true}};
  const std::u16string saved = dir.filePath("saved.vql").toStdU16String();
  // The library has no name, so saving it asks for one; this hook answers in place of the file
  // dialog.
  vanto().OnLibraryFileDialog = [&](TDMVanto::TLibraryFileDialog, const std::u16string&) { return saved; };
  for (const TCase& c : cases) {
    Trigger(u"ActionLibraryNew");
    // Needed in each round because a close that went through has hidden the window.
    form().show();
    vanto().CurrentActionRef().Regex = u"abc";
    Trigger(u"ActionLibraryAdd");
    ASSERT_TRUE(vanto().Library().Modified);
    Answer(vanto().Platform().MsgCanClose, c.Answer);
    shown.clear();
    form().close();
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(!form().isVisible(), c.Closed) << c.Answer;
    EXPECT_EQ(QFile::exists(QString::fromStdU16String(saved)), c.Saved) << c.Answer;
    if (c.Answer == mrCancel) {
      // The end of a session is refused the same way, silently.
      EXPECT_FALSE(form().WMQueryEndSession());
    }
  }
  vanto().OnLibraryFileDialog = nullptr;
}

TEST_F(LibraryPanelTest, AddingTwiceGivesTwoEntriesDescribedByTheHistoryLabel) {
  Trigger(u"ActionLibraryNew");
  vanto().CurrentActionRef().Regex = u"abc";
  Trigger(u"ActionLibraryAdd");
  Trigger(u"ActionLibraryAdd");
  // The history label becomes the description, and the description gives the caption, so the regex
  // "abc" does not appear in the list. Equal captions are allowed.
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"正则表达式 1", u"正则表达式 1"}));
  EXPECT_EQ(vanto().Library().Count(), 2);
  EXPECT_EQ(vanto().Library().Action(0).Description, u"正则表达式 1");
  // The two entries are separate objects, so changing one leaves the other as it is.
  EXPECT_NE(&vanto().Library().Action(0), &vanto().Library().Action(1));
  EXPECT_EQ(form().ListLibrary()->currentRow(), 1);
}

TEST_F(LibraryPanelTest, UpdatingMovesAnEntryWithoutDescriptionOnly) {
  // Sorted by caption, the rows are "b", "c described" and "d". The third entry has a description,
  // so its regex "x" plays no part in the order.
  Open(WriteLibrary("upd.vql", {{u"b", u""}, {u"d", u""}, {u"x", u"c described"}}));
  Editable();
  // "b" becomes "z": it moves to the end and stays selected.
  Select(0);
  vanto().CurrentActionRef().Regex = u"z";
  Trigger(u"ActionLibraryUpdate");
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"c described", u"d", u"z"}));
  EXPECT_EQ(Selected(), u"z");
  // The library is reordered along with the list, so row 2 and entry 2 are still the same entry.
  EXPECT_EQ(vanto().Library().Caption(2), u"z");
  // The described entry keeps its place.
  Select(0);
  vanto().CurrentActionRef().Regex = u"a";
  Trigger(u"ActionLibraryUpdate");
  // The regex "a" would sort first, but the caption still comes from the description, so nothing
  // moves.
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"c described", u"d", u"z"}));
  EXPECT_EQ(vanto().Library().Action(0).Regex, u"a");
  EXPECT_TRUE(vanto().Library().Modified);
}

TEST_F(LibraryPanelTest, DeletingSelectsTheNewLastOrNothing) {
  Open(WriteLibrary("del.vql", {{u"a", u""}, {u"b", u""}, {u"c", u""}}));
  Editable();
  // Deleting row 2 of three leaves two rows, and the selection goes to row 1, the new last. Later,
  // deleting row 0 of two selects the one that is left.
  Select(2);
  Trigger(u"ActionLibraryDelete");
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"a", u"b"}));
  EXPECT_EQ(Selected(), u"b");
  EXPECT_EQ(vanto().Library().Count(), 2);
  Select(0);
  Trigger(u"ActionLibraryDelete");
  EXPECT_EQ(Selected(), u"b");
  Trigger(u"ActionLibraryDelete");
  EXPECT_EQ(Selected(), u"(none)");
  EXPECT_FALSE(form().PanelLibraryItem()->isVisibleTo(&form()));
  EXPECT_EQ(vanto().LibrarySelection(), nullptr);
  EXPECT_EQ(vanto().Library().Count(), 0);
}

TEST_F(LibraryPanelTest, DeletingInAFilteredListDeletesTheShownEntry) {
  Open(WriteLibrary("filter.vql", {{u"same", u"one"}, {u"x", u"one"}, {u"same2", u"two"}}));
  Editable();
  // The text "x" occurs only in the second entry's regex, so entry 1 of the library is shown as
  // row 0. Deleting by row number would remove "same", and the caption "one" cannot tell the two
  // apart.
  form().EditLibraryLookup()->setText(QStringLiteral("x"));
  ASSERT_EQ(Captions(), std::vector<std::u16string>{u"one"});
  Trigger(u"ActionLibraryDelete");
  ASSERT_EQ(vanto().Library().Count(), 2);
  EXPECT_EQ(vanto().Library().Action(0).Regex, u"same");
  EXPECT_EQ(vanto().Library().Action(1).Regex, u"same2");
}

TEST_F(LibraryPanelTest, UsingTheTestOnlyKeepsTheActionAndReplacesSubjectAndScope) {
  auto entry = Entry(u"e+", u"with test");
  entry->TestScope = tsLine;
  TKVEditorFile data;
  data.SetText(u"eee\r\nxyz");
  // The subject is stored as bytes together with their encoding, here the whole text from position
  // 0 over the full size.
  entry->TestData = TKVEditorDataBigBuffer::Create(data.ReadBytes(data.PosAt(0), data.Size), data.Encoding);
  AddEntry(std::move(entry));
  // AddEntry does not touch the panel, so the list is filled here; the command below needs the
  // entry as the current row.
  form().FillLibraryList(false, nullptr);
  form().EditTestSubject()->File()->SetText(u"old subject");
  vanto().CurrentActionRef().Regex = u"kept";
  const int32_t history = vanto().GetHistoryCount();
  Trigger(u"ActionLibraryUseTestOnly");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"kept");
  EXPECT_EQ(vanto().GetHistoryCount(), history);
  EXPECT_EQ(vanto().TestScope(), tsLine);
  // The scope's value is used as the combo box's index, so the items have to stay in the order of
  // the enumeration.
  EXPECT_EQ(form().Combo("ComboTestScope")->currentIndex(), tsLine);
  TKVEditorFile& subject = *form().EditTestSubject()->File();
  EXPECT_EQ(subject.GetText(0, subject.Size), u"eee\r\nxyz");
  // The entry's subject came in as a whole: nothing to undo, the update over.
  TKVViewableEditor& subject_editor = *form().EditTestSubject()->Editor;
  EXPECT_TRUE(subject_editor.NoUpdatePending());
  EXPECT_TRUE(subject_editor.CanRecordUndo());
  ASSERT_NE(subject_editor.Undo, nullptr);
  EXPECT_EQ(subject_editor.Undo->UndoCount(), 0);

  // Using the regex adds a history entry under the entry's caption.
  Trigger(u"ActionLibraryUse");
  EXPECT_EQ(vanto().CurrentAction().Regex, u"e+");
  // Unlike the test-only command, this one adds exactly one history entry and makes it the current
  // one.
  EXPECT_EQ(vanto().GetHistoryCount(), history + 1);
  EXPECT_EQ(vanto().GetHistoryActionLabel(vanto().GetHistoryIndex()), u"with test");
  EXPECT_EQ(form().EditRegex()->GetText(), u"e+");
}

TEST_F(LibraryPanelTest, UsingParametersAsksAndAddsOnlyWhatIsConfirmed) {
  auto entry = Entry(u"a%NAME%b");
  AddEntry(std::move(entry));
  form().FillLibraryList(false, nullptr);
  ASSERT_NE(vanto().LibrarySelection(), nullptr);
  // The placeholder %NAME% in the regex is enough to give the entry a parameter; nothing was
  // declared by hand.
  ASSERT_TRUE(vanto().LibrarySelection()->Parameters && !vanto().LibrarySelection()->Parameters->Empty());
  int asked = 0;
  bool confirm = false;
  vanto().OnLibraryUseParameters = [&](const TVantoAction& Action) -> std::unique_ptr<TVantoAction> {
    ++asked;
    // Returning null means that the user cancelled: the history count stays the same and the regex
    // is not used.
    if (!confirm) return nullptr;
    // The values are filled into a clone, because the hook gets the library's own entry as const
    // and that entry keeps its placeholders.
    auto filled = TVantoAction::Clone(Action);
    filled->Regex = u"aXb";
    return filled;
  };
  const int32_t history = vanto().GetHistoryCount();
  Trigger(u"ActionLibraryUse");
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(vanto().GetHistoryCount(), history);
  confirm = true;
  Trigger(u"ActionLibraryUse");
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(vanto().GetHistoryCount(), history + 1);
  EXPECT_EQ(vanto().CurrentAction().Regex, u"aXb");
  vanto().OnLibraryUseParameters = nullptr;
}

// Using regex and subject fills the subject inside one update of its editor:
// the update is still open while the parameter form asks.
TEST_F(LibraryPanelTest, UsingRegexAndSubjectUpdatesTheSubjectOnce) {
  auto entry = Entry(u"a%NAME%b", u"with both");
  TKVEditorFile data;
  data.SetText(u"aXb");
  entry->TestData = TKVEditorDataBigBuffer::Create(data.ReadBytes(data.PosAt(0), data.Size), data.Encoding);
  AddEntry(std::move(entry));
  form().FillLibraryList(false, nullptr);
  TKVViewableEditor& subject_editor = *form().EditTestSubject()->Editor;
  bool updating_while_asked = false;
  vanto().OnLibraryUseParameters = [&](const TVantoAction& Action) -> std::unique_ptr<TVantoAction> {
    // Has to be read inside the hook, since the update is closed again by the time the trigger
    // returns.
    updating_while_asked = !subject_editor.NoUpdatePending();
    auto filled = TVantoAction::Clone(Action);
    filled->Regex = u"aXb";
    return filled;
  };
  Trigger(u"ActionLibraryUseTest");
  EXPECT_TRUE(updating_while_asked);
  EXPECT_TRUE(subject_editor.NoUpdatePending());
  EXPECT_TRUE(subject_editor.CanRecordUndo());
  EXPECT_EQ(vanto().CurrentAction().Regex, u"aXb");
  TKVEditorFile& subject = *form().EditTestSubject()->File();
  EXPECT_EQ(subject.GetText(0, subject.Size), u"aXb");
  vanto().OnLibraryUseParameters = nullptr;
}

TEST_F(LibraryPanelTest, TheLookupNarrowsTheListAndKeepsTheSelection) {
  Open(WriteLibrary("look.vql", {{u"cat", u"Animals"}, {u"dog", u"Pets"}, {u"x", u"Numbers"}}));
  // The captions sort as Animals, Numbers, Pets, so row 2 is the entry with the regex "dog".
  Select(2);
  ASSERT_EQ(Selected(), u"Pets");
  // A lookup of blanks only counts as empty and shows all three entries.
  form().EditLibraryLookup()->setText(QStringLiteral("   "));
  EXPECT_EQ(Captions().size(), 3u);
  EXPECT_EQ(Selected(), u"Pets");
  // Blanks around the text and its case are ignored. "dog" is found in the regex, as the caption
  // "Pets" does not contain it.
  form().EditLibraryLookup()->setText(QStringLiteral(" DOG "));
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"Pets"});
  form().EditLibraryLookup()->setText(QStringLiteral("nowhere"));
  EXPECT_EQ(Captions().size(), 0u);
  EXPECT_FALSE(form().PanelLibraryItem()->isVisibleTo(&form()));
  EXPECT_EQ(form().LibraryIndex(), -1);
}

TEST_F(LibraryPanelTest, EditingADescriptionsFirstLineMovesTheItem) {
  Open(WriteLibrary("desc.vql", {{u"a", u"Alpha"}, {u"b", u"Beta"}, {u"c", u"Gamma"}}));
  Editable();
  Select(0);
  // The first line of the description is the caption, so "Alpha" becomes "Omega" and moves from
  // row 0 to row 2 with the selection.
  form().EditLibraryDescription()->SetText(u"Omega");
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Beta", u"Gamma", u"Omega"}));
  EXPECT_EQ(Selected(), u"Omega");
  EXPECT_EQ(vanto().Library().Caption(2), u"Omega");
  EXPECT_TRUE(vanto().Library().Modified);
  // A later line changes the description only.
  form().EditLibraryDescription()->SetText(u"Omega\r\nmore");
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Beta", u"Gamma", u"Omega"}));
  EXPECT_EQ(vanto().LibrarySelection()->Description, u"Omega\r\nmore");
}

TEST_F(LibraryPanelTest, PlaceholdersOfOneNameInTwoCasesGiveOneParameterRow) {
  // Names are compared without regard to case, so %A% and %a% are one parameter and the grid below
  // has one row.
  auto entry = Entry(u"%A%-%a%");
  AddEntry(std::move(entry));
  Editable();
  form().FillLibraryList(false, nullptr);
  QTableWidget* grid = form().GridLibraryParam();
  EXPECT_TRUE(grid->isVisibleTo(&form()));
  EXPECT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("参数"));
  // Editing a cell gives the parameter its description.
  grid->item(0, 1)->setText(QStringLiteral("the letter"));
  EXPECT_EQ(vanto().LibrarySelection()->Parameters->Param(0).Description, u"the letter");
  EXPECT_TRUE(vanto().Library().Modified);
  Grab(form(), "library_panel");
}

TEST_F(LibraryPanelTest, TheDescriptionsMenuFollowsTheReadOnlyBox) {
  Open(WriteLibrary("menu.vql", {{u"a", u"Alpha"}}));
  QMenu* menu = form().EditLibraryDescription()->PopupMenu;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("PopupLibraryDescription"));
  const auto item = [menu](const char* Name) { return menu->findChild<QAction*>(QLatin1String(Name)); };
  // Everything is selected first, so that a missing selection cannot be the reason why Cut is
  // disabled.
  form().EditLibraryDescription()->TextEditor()->SelectAll();
  // The signal is sent by hand: the items get their enabled state when the menu is about to show,
  // and the test does not open the menu.
  emit menu->aboutToShow();
  EXPECT_FALSE(item("ItemLibraryDescriptionPaste")->isEnabled());
  EXPECT_FALSE(item("ItemLibraryDescriptionCut")->isEnabled());
  Editable();
  form().EditLibraryDescription()->TextEditor()->SelectAll();
  emit menu->aboutToShow();
  EXPECT_TRUE(item("ItemLibraryDescriptionPaste")->isEnabled());
  EXPECT_TRUE(item("ItemLibraryDescriptionCut")->isEnabled());
  // Deleting the selected description renames the entry by its regex.
  item("ItemLibraryDescriptionDelete")->trigger();
  // With the description gone, the caption falls back to the regex "a".
  EXPECT_EQ(Captions(), std::vector<std::u16string>{u"a"});
  EXPECT_EQ(vanto().Library().Action(0).Description, u"");
}

TEST_F(LibraryPanelTest, AddingWithTheSubjectKeepsItAndExportingLeavesItOut) {
  const std::u16string file = WriteLibrary("full.vql", {});
  Open(file);
  Editable();
  vanto().CurrentActionRef().Regex = u"t+";
  vanto().SetTestScope(tsPage);
  form().EditTestSubject()->File()->SetText(u"ttt and t");
  Trigger(u"ActionLibraryAddTest");
  ASSERT_EQ(vanto().Library().Count(), 1);
  const TVantoAction& added = vanto().Library().Action(0);
  ASSERT_TRUE(added.TestData);
  EXPECT_EQ(added.TestData->GetText(0, added.TestData->Size), u"ttt and t");
  EXPECT_EQ(added.TestScope, tsPage);
  // The test box shows the entry's subject.
  EXPECT_TRUE(form().EditLibraryTest()->isVisibleTo(&form()));

  const std::u16string exported = dir.filePath("export.vql").toStdU16String();
  vanto().OnLibraryFileDialog = [&](TDMVanto::TLibraryFileDialog Kind, const std::u16string&) {
    EXPECT_EQ(Kind, TDMVanto::lfdExport);
    return exported;
  };
  Trigger(u"ActionLibraryExport");
  vanto().OnLibraryFileDialog = nullptr;
  // Exporting is not saving: the open library keeps its name and still counts as modified.
  EXPECT_TRUE(vanto().Library().Modified);
  EXPECT_EQ(vanto().LibraryFileName(), file);
  TVantoLibrary check;
  check.LoadFromFile(exported);
  ASSERT_EQ(check.Count(), 1);
  EXPECT_EQ(check.Action(0).Regex, u"t+");
  // Either no test data or data of size 0 counts as an entry without a subject.
  EXPECT_FALSE(check.Action(0).TestData && check.Action(0).TestData->Size > 0);
  EXPECT_EQ(check.Action(0).Description, u"");
}

TEST_F(LibraryPanelTest, CopyAndPasteCarryAnEntry) {
  Open(WriteLibrary("clip.vql", {{u"q+", u"Queue"}}));
  Editable();
  Trigger(u"ActionLibraryCopy");
  Trigger(u"ActionLibraryPaste");
  // Pasting adds a second entry even though an equal one is already there; it neither replaces nor
  // merges.
  EXPECT_EQ(Captions(), (std::vector<std::u16string>{u"Queue", u"Queue"}));
  EXPECT_EQ(vanto().Library().Count(), 2);
  Trigger(u"ActionLibraryCut");
  // Cut takes away the selected entry only, although both have the same caption.
  EXPECT_EQ(vanto().Library().Count(), 1);
}

}  // namespace
}  // namespace vtq
