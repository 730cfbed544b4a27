// The Test panel's commands of the action data module: opening, pasting,
// downloading and saving the test subject, the thread commands (list all,
// replace all, split and their variants), finding and showing single matches
// with their details, the group menus and the Test panel's history menus.
#include <QAction>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

#include "app/dm_vanto.h"
#include "app/file_dialogs.h"
#include "panels/regex_debug_view.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/history_menu_form.h"
#include "shell/history_menus.h"
#include "ui_history_menu_form.h"
#include "app/vanto_test_commands.h"
#include "data/string_readers.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/editor_clipboard.h"
#include "flavors/flavor_capability_names.h"
#include "forum/net/messages.h"
#include "forum/net/proxy_settings.h"
#include "forum/ui/form_proxy_settings.h"
#include "panels/match_details.h"
#include "panels/messages.h"
#include "panels/test_result_pane_qt.h"
#include "pattern/pattern_replace.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/streams.h"
#include "platform/threads.h"
#include "regex/html_encoding_detector.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

// The two history menus get different setups: HistoryTestOpen limits MaxSavedCount to 100 and has
// freshen texts, while HistoryTestURL leaves both at whatever its class starts with.
TVantoTestCommands::TVantoTestCommands() {
  HistoryTestOpen.MaxSavedCount = 100;
  HistoryTestOpen.SItemHint = kHistoryTestOpenItemHint;
  HistoryTestOpen.SClear = kHistoryClear;
  HistoryTestOpen.SClearHint = kHistoryTestOpenClearHint;
  HistoryTestOpen.SFreshen = kHistoryFreshen;
  HistoryTestOpen.SFreshenHint = kHistoryTestOpenFreshenHint;
  HistoryTestOpen.SMaintain = kHistoryMaintain;
  HistoryTestOpen.SMaintainHint = kHistoryTestOpenMaintainHint;
  HistoryTestOpen.SEmpty = kHistoryTestOpenEmpty;
  HistoryTestOpen.setObjectName(QStringLiteral("HistoryTestOpen"));
  HistoryTestURL.SItemHint = kHistoryTestURLItemHint;
  HistoryTestURL.SClear = kHistoryClear;
  HistoryTestURL.SClearHint = kHistoryTestURLClearHint;
  HistoryTestURL.SMaintain = kHistoryMaintain;
  HistoryTestURL.SMaintainHint = kHistoryTestURLMaintainHint;
  HistoryTestURL.SEmpty = kHistoryTestURLEmpty;
  HistoryTestURL.setObjectName(QStringLiteral("HistoryTestURL"));
  HTTP.HandleRedirects = true;
}

// Defined here rather than in the class because destroying a unique_ptr needs the complete type it
// points to, and this file includes the headers of the matcher and the dialogs.
TVantoTestCommands::~TVantoTestCommands() = default;

namespace {

// A group of a pattern's chain after group 0, by its position (0: the first).
const TPatternGroup* GroupAfterFirst(const TPattern* Pattern, int32_t Index) {
  // Returns null for a missing pattern, a negative position and a position past the end, so
  // callers can use the result as their only check. In a chain of groups 0, 1 and 2, position 0
  // gives group 1, position 1 gives group 2 and position 2 gives null. RunThreadCommand relies on
  // -1 giving null to mean "no group chosen".
  if (!Pattern || Index < 0) return nullptr;
  const TPatternGroup* G = Pattern->Groups ? Pattern->Groups->Next : nullptr;
  for (; G && Index > 0; --Index) G = G->Next;
  return G;
}

std::u16string Decimal(int32_t V) {
  // Copying char by char into UTF-16 is correct here because std::to_string yields only ASCII
  // digits and a minus sign for an integer.
  const std::string S = std::to_string(V);
  return std::u16string(S.begin(), S.end());
}

// The caption of a group item: "<caption> <number>" or "<caption>"<name>"".
std::u16string GroupItemCaption(const char16_t* Caption, const TPatternGroup& G) {
  return G.Name.empty() ? std::u16string(Caption) + u" " + Decimal(G.Number)
                        : std::u16string(Caption) + u"\"" + G.Name + u"\"";
}

// Fits ParseCString to the one-argument signature that TPasteStyle::Parse requires. The
// string_syntax variable exists only to fill the last parameter and is not looked at afterwards.
std::u16string PasteC(const std::u16string& T) {
  bool string_syntax = false;
  return ParseCString(T, false, false, string_syntax);
}

struct TPasteStyle {
  const char16_t* Action;
  // A plain function pointer, so a table entry may be a function or a lambda without captures. A
  // lambda that captures something would not convert and would not compile.
  std::u16string (*Parse)(const std::u16string&);
};

// The paste-as-string commands and their readers; the readers that can keep
// escaped control characters as escapes are asked for the characters.
const TPasteStyle kPasteStyles[] = {
    {u"ActionTestPasteBasic", [](const std::u16string& T) { return ParseBasicString(T, true); }},
    {u"ActionTestPasteC", PasteC},
    {u"ActionTestPasteCsharp", ParseCsharpString},
    {u"ActionTestPasteDelphi", [](const std::u16string& T) { return ParseDelphiString(T, false); }},
    {u"ActionTestPasteDelphiPrism", ParseDelphiPrismString},
    {u"ActionTestPasteGroovy", [](const std::u16string& T) { return ParseGroovyString(T, false, true); }},
    {u"ActionTestPasteJava", [](const std::u16string& T) { return ParseJavaString(T, false, true); }},
    {u"ActionTestPasteJavaScript", [](const std::u16string& T) { return ParseJavaScriptString(T, false, true); }},
    {u"ActionTestPastePerl", ParsePerlString},
    {u"ActionTestPastePHP", ParsePHPString},
    {u"ActionTestPastePostgres", ParsePostgresString},
    {u"ActionTestPastePowerShell", ParsePowerShellString},
    {u"ActionTestPastePython", ParsePythonString},
    {u"ActionTestPasteScala", ParseScalaString},
    {u"ActionTestPasteSQL", ParseSQLString},
    {u"ActionTestPasteTcl", ParseTclWord},
    {u"ActionTestPasteXML", ParseXMLString},
};

// The values travel through RunThreadCommand as a plain uint8_t and are cast back there, so a new
// kind also needs a case in that switch. Without one, the thread pointer would stay null.
enum TThreadCommandKind : uint8_t { tckListAll, tckReplaceAll, tckSplit };

struct TThreadCommand {
  const char16_t* Action;
  TThreadCommandKind Kind;
  // Read only for tckListAll. The replace-all and split rows carry lmMatches merely to fill the
  // field.
  TListAllMode Mode;
};

// Each row becomes one connection in BindTestCommands. The two lmUnmatchedUnits rows start the
// same kind of run: the thread is told the unit by FTestScope, not by the command that was
// clicked.
const TThreadCommand kThreadCommands[] = {
    {u"ActionTestListAll", tckListAll, lmMatches},
    {u"ActionTestReplaceList", tckListAll, lmReplacements},
    {u"ActionTestListAllColumns", tckListAll, lmColumns},
    {u"ActionTestListAllDetails", tckListAll, lmDetails},
    {u"ActionTestListNoLine", tckListAll, lmUnmatchedUnits},
    {u"ActionTestListNoPage", tckListAll, lmUnmatchedUnits},
    {u"ActionTestReplaceAll", tckReplaceAll, lmMatches},
    {u"ActionTestSplit", tckSplit, lmMatches},
};

// The commands that need a regex and a subject (the debug commands stay
// off until the debugger is there).
const char16_t* const kRuleRActions[] = {u"ActionTestFindFirst", u"ActionTestFindNext", u"ActionTestListAll",
                                         u"ActionTestListAllColumns", u"ActionTestListAllDetails",
                                         u"ActionTestListNoLine", u"ActionTestListNoPage", u"ActionTestReplaceAll",
                                         u"ActionTestReplaceList", u"ActionTestSplit"};

// Runs the dialog for one of three purposes: only tfdOpen demands an existing file and shows all
// files, while the two save kinds differ just in their title. The callers take an empty result as
// a cancelled dialog.
std::u16string AskTestFileName(TDMVanto::TTestFileDialog Kind, const std::u16string& Proposed) {
  const bool open = Kind == TDMVanto::tfdOpen;
  TDefaultSuffixFileDialog dialog(nullptr,
                     ToQString(open ? kDialogTestOpen : Kind == TDMVanto::tfdSave ? kDialogTestSave
                                                                                  : kDialogTestSaveResult));
  dialog.setObjectName(QStringLiteral("DialogTest"));
  dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
  dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilter(ToQString(open ? kFilterAllFiles : kFilterTextFiles));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  return ExecFileDialog(dialog, Proposed);
}

}  // namespace

// --- Members ---

TVantoTestCommands& TDMVanto::Commands() {
  // The state is created on first use, so every accessor below can hand out a reference without a
  // null check.
  if (!test_commands_) test_commands_ = std::make_unique<TVantoTestCommands>();
  return *test_commands_;
}

// The pointer is borrowed: it is neither copied nor freed here, so the object must outlive its
// use. Passing null makes Platform() fall back to the instance it creates itself.
void TDMVanto::SetPlatform(TDMPlatform* APlatform) { Commands().Platform = APlatform; }

TDMPlatform& TDMVanto::Platform() {
  TVantoTestCommands& C = Commands();
  // A platform set from outside takes precedence even if the own one already exists. The own one
  // is created only when it is first needed.
  if (C.Platform) return *C.Platform;
  if (!C.OwnPlatform) C.OwnPlatform = std::make_unique<TDMPlatform>();
  return *C.OwnPlatform;
}

THttpClient& TDMVanto::HTTP() { return Commands().HTTP; }
TFileHistoryMenu& TDMVanto::HistoryTestOpen() { return Commands().HistoryTestOpen; }
THistoryMenu& TDMVanto::HistoryTestURL() { return Commands().HistoryTestURL; }
// Null until the first find or thread command has stored a matcher, so callers have to check it.
// The pointer goes stale as soon as the next command replaces FTestMatcher.
TPatternMatcherVanto* TDMVanto::TestMatcher() { return Commands().FTestMatcher.get(); }

// Kept whole: one binding per Test command, each a short handler over the
// shared helpers at the top (subject, result pane, error guard, file dialog).
void TDMVanto::BindTestCommands() {
  auto bind = [this](const char16_t* Name, std::function<void()> Handler) {
    // A command whose action cannot be found is skipped silently, so a window may offer only part
    // of the commands.
    if (QAction* action = FindAction(Name)) connect(action, &QAction::triggered, this, std::move(Handler));
  };
  // The subject and result controls are looked up at each call instead of being captured once,
  // because window_ may be null or different by the time a command fires.
  auto subject = [this]() -> TKVFileEditorControl* { return window_ ? window_->TestSubjectControl() : nullptr; };
  auto result = [this]() -> TRegexTestResultEditor* { return window_ ? window_->TestResultEditor() : nullptr; };
  // A command's own failure (a file that cannot be read or written) is shown
  // and ends the command.
  auto guarded = [this](std::function<void()> Body) {
    // Only failures derived from Exception are turned into a message box; anything else passes
    // through to the caller. The body is moved into the returned handler, which therefore owns its
    // captures.
    return [this, Body = std::move(Body)] {
      try {
        Body();
      } catch (const Exception& E) {
        Platform().MsgError.Execute(E.Message());
      }
    };
  };
  auto ask = [this](TTestFileDialog Kind, const std::u16string& Proposed) -> std::u16string {
    // A handler in OnTestFileDialog replaces the real dialog completely, which lets the file
    // commands run without showing one.
    if (OnTestFileDialog) return OnTestFileDialog(Kind, Proposed);
    return AskTestFileName(Kind, Proposed);
  };

  bind(u"ActionTestOpen", guarded([this, subject, ask] {
         TKVFileEditorControl* S = subject();
         if (!S) return;
         // The save question comes before the file dialog. If the user declines, nothing has been
         // stopped or loaded yet.
         if (!TestSubjectMayBeReplaced()) return;
         const std::u16string name = ask(tfdOpen, u"");
         if (name.empty()) return;
         // Test threads are given the subject's file object, so a running one is stopped before
         // the contents change under it.
         StopTest(false);
         S->LoadFromFile(name);
         AdaptTestLineBreaks();
         // Reached only when loading succeeded: an exception from LoadFromFile jumps to the guard,
         // so an unreadable file is not added to the history.
         HistoryTestOpen().AddItem(name);
       }));
  bind(u"ActionTestSave", guarded([this, subject, ask] {
         TKVFileEditorControl* S = subject();
         if (!S) return;
         const std::u16string name = ask(tfdSave, S->File()->FileName);
         if (name.empty()) return;
         S->SaveToFile(name);
         // The name is read back from the file object after the save instead of reusing the
         // dialog's answer, so the history holds the name the editor itself now uses.
         HistoryTestOpen().AddItem(S->File()->FileName);
       }));
  bind(u"ActionTestSaveResult", guarded([this, result, ask] {
         TRegexTestResultEditor* R = result();
         if (!R || !R->Data()) return;
         const std::u16string name = ask(tfdSaveResult, R->Data()->FileName);
         if (name.empty()) return;
         R->Data()->SaveAs(name, R->Data()->HasBOM, 0);
         HistoryTestOpen().AddItem(R->Data()->FileName);
       }));
  bind(u"ActionTestResultSubject", [this, subject, result] {
    TKVFileEditorControl* S = subject();
    TRegexTestResultEditor* R = result();
    if (!S || !R || !R->HoldsText()) return;
    StopTest(false);
    S->SetEditorFile(R->UseResultAsSubject());
    // The new subject has not been coloured yet. Colouring restarts only if it is switched on and
    // there is a compiled pattern to search with.
    if (FHighlight && test_pattern_) StartHighlight();
  });
  bind(u"ActionTestPaste", [this, subject] {
    TKVFileEditorControl* S = subject();
    if (!S || !S->Editor) return;
    TKVViewableEditor& E = *S->Editor;
    // Groups clearing and pasting into a single update. EndUpdate has to run on both the normal
    // and the exception path, since an unmatched BeginUpdate would leave the editor waiting for
    // its end.
    E.BeginUpdate();
    try {
      E.SelectAll();
      E.DeleteSelection();
      E.PasteFromClipboard(false);
    } catch (...) {
      E.EndUpdate();
      throw;
    }
    E.EndUpdate();
    AdaptTestLineBreaks();
  });
  for (const TPasteStyle& style : kPasteStyles)
    bind(style.Action, guarded([this, parse = style.Parse] {
           IKVEditorClipboard* clipboard = EditorClipboard();
           if (!clipboard) return;
           SetTestSubjectText(parse(clipboard->ReadTextLineBreaks(lbImplicit)));
         }));
  bind(u"ActionTestURL", [this] {
    TVantoTestCommands& C = Commands();
    // OpenTestURL overwrites the prompt's lines with an error text after a failed download. This
    // puts the saved wording back, so that a new command does not open with the previous failure.
    if (C.PromptSaved) Platform().MsgTestURL.Lines = C.SavedPrompt;
    OpenTestURL(u"");
  });
  bind(u"ActionTestFindFirst", [this] { FindMatch(0, false, false); });
  bind(u"ActionTestDebug", [this] { DebugTest(false, false); });
  bind(u"ActionTestDebugNext", [this] { DebugTest(false, true); });
  bind(u"ActionTestDebugAll", [this] { DebugTest(true, true); });
  bind(u"ActionTestFindNext", [this, subject] {
    TKVFileEditorControl* S = subject();
    if (!S) return;
    // Searches on from the caret and reports whether the selection is empty. After an empty match
    // at offset 5 the selection runs from 5 to 5, so PreviousEmpty is true and the matcher can
    // avoid reporting that same match again.
    FindMatch(S->GetCaretOffset(), true, S->GetSelectionFrom() == S->GetSelectionTo());
  });
  for (const bool previous : {true, false})
    bind(previous ? u"ActionTestShowPrev" : u"ActionTestShowNext", [this, subject, previous] {
      ForgetTestCommand();
      TKVFileEditorControl* S = subject();
      auto* D = S ? dynamic_cast<TSyntaxDataVantoTest*>(S->GetSyntaxData()) : nullptr;
      if (!D) return;
      StopTest(true);
      const int32_t caret = S->GetCaretOffset();
      TPatternGroupSavedOwner groups;
      std::u16string replacement;
      int32_t index = -1, count = 0;
      {
        // The record is copied under the lock; the subject is selected after.
        TSyntaxDataLock guard(*D);
        const TSyntaxDataVantoTestMatch* M = nullptr;
        index = previous ? D->FindPrevMatch(caret, M) : D->FindNextMatch(caret, M);
        // All three values are copied out because M points into data guarded by the lock and must
        // not be used once the block ends.
        if (index >= 0 && M) {
          groups = CopySavedGroups(M->Groups.get());
          replacement = M->ReplacementText;
          count = D->MatchCount();
        }
      }
      if (index < 0 || !groups)
        ShowTestMessage(kMsgTestNoFurtherMatch);
      else
        ShowMatchDetails(groups.get(), replacement, index + 1, count);
    });
  for (const TThreadCommand& command : kThreadCommands) {
    QAction* action = FindAction(command.Action);
    if (action)
      connect(action, &QAction::triggered, this,
              [this, command, action] { RunThreadCommand(command.Kind, command.Mode, -1, action); });
  }
  // The enabled states follow the subject, the regex and the result.
  auto* updater = new QTimer(this);
  updater->setInterval(300);
  connect(updater, &QTimer::timeout, this, [this] { UpdateTestActions(); });
  updater->start();
}

void TDMVanto::BindTestHistoryMenus() {
  HistoryTestOpen().OnHistory = [this](TCustomHistoryMenu*, int32_t Index) { HistoryTestOpenHistory(Index); };
  HistoryTestOpen().OnMaintainOpen = [this](TCustomHistoryMenu*,
                                            const std::vector<std::pair<std::u16string, TObject*>>& Items) {
    // Only the first item is opened. The history dialog is run with MultiOpen off, so more than
    // one is not expected.
    if (!Items.empty()) HistoryTestOpenMaintainOpen(Items.front().first);
  };
  HistoryTestURL().OnHistory = [this](TCustomHistoryMenu*, int32_t Index) { HistoryTestURLHistory(Index); };
  HistoryTestURL().OnMaintainOpen = [this](TCustomHistoryMenu*,
                                           const std::vector<std::pair<std::u16string, TObject*>>& Items) {
    if (!Items.empty()) OpenTestURL(Items.front().first);
  };
  for (TCustomHistoryMenu* menu : {static_cast<TCustomHistoryMenu*>(&HistoryTestOpen()),
                                   static_cast<TCustomHistoryMenu*>(&HistoryTestURL())})
    menu->OnMaintain = [this](TCustomHistoryMenu* Sender) {
      TVantoTestCommands& state = Commands();
      // One dialog serves both menus and is kept after its first use. Settings that depend on the
      // menu, such as the name of the list, must therefore be set again before each Execute.
      if (!state.HistoryDialog) state.HistoryDialog = std::make_unique<TFormHistoryMenu>();
      state.HistoryDialog->MultiOpen = false;
      // The list has one column, named for what it lists.
      const bool files = Sender == &HistoryTestOpen();
      state.HistoryDialog->Ui->List->setAccessibleName(ToQString(files ? kHistoryColumnFiles : kHistoryColumnURLs));
      state.HistoryDialog->Execute(Sender);
    };
}

std::unique_ptr<TPatternMatcherVanto> TDMVanto::NewTestMatcher() const {
  // Builds a matcher on clones, so a background search never shares pattern objects with the user
  // interface, which may recompile test_pattern_ at any time. Without a compiled pattern the
  // matcher has neither pattern nor replacement.
  auto M = std::make_unique<TPatternMatcherVanto>();
  if (test_pattern_) {
    M->Pattern.reset(test_pattern_->Clone(nullptr, nullptr));
    if (test_replacement_)
      M->Replacement.reset(test_replacement_->Clone(test_pattern_->Groups, M->Pattern->Groups, nullptr, nullptr));
  }
  M->SplitFlags = split_behaviour_;
  return M;
}

void TDMVanto::RunThreadCommand(uint8_t Kind, uint8_t Mode, int32_t GroupIndex, QObject* Sender) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  TRegexTestResultEditor* R = window_ ? window_->TestResultEditor() : nullptr;
  if (!S || !S->File()) return;
  // A negative index compiles the current action first and gives up if that fails. A group index
  // instead relies on the pattern compiled when the menu was filled, because the index only means
  // something for that group chain. The old result is cleared before the check, so a vanished
  // group leaves an empty pane.
  if (GroupIndex < 0) {
    if (!CompileAction(false)) return;
  } else {
    if (R) R->SetResultText(u"", false);
    if (!GroupAfterFirst(test_pattern_.get(), GroupIndex)) return;
  }
  // Must come before FTestMatcher is assigned: the assignment destroys the previous matcher, which
  // was handed to the thread started earlier.
  StopTest(true);
  if (R) R->SetResultText(kMsgTestGathering, false);
  TVantoTestCommands& C = Commands();
  C.FTestMatcher = NewTestMatcher();
  const TVantoAction& A = *FCurrentAction;
  TThreadVantoTest* thread = nullptr;
  switch (static_cast<TThreadCommandKind>(Kind)) {
    case tckListAll:
      // The group is looked up again in the matcher's own clone, because a pointer from
      // test_pattern_ would belong to a different chain. With an index of -1 the lookup gives
      // null.
      thread = new TThreadListAll(S->File(), *C.FTestMatcher, FTestScope, static_cast<TListAllMode>(Mode),
                                  GroupAfterFirst(C.FTestMatcher->Pattern.get(), GroupIndex));
      break;
    case tckReplaceAll:
      thread = new TThreadReplaceAll(S->File(), *C.FTestMatcher, FTestScope);
      break;
    case tckSplit:
      thread = new TThreadSplit(S->File(), *C.FTestMatcher, FTestScope, A.SplitLimit, A.SplitCapture, A.SplitEmpty);
      break;
  }
  // The thread is made current before it starts (StartTestThread), so that
  // one that ends at once cannot leave a freed object behind.
  StartTestThread(thread);
  // Stores the same command with its arguments captured by value, so that it can be run again
  // later. Only the sender is supplied anew by whoever repeats it.
  RememberTestCommand([this, Kind, Mode, GroupIndex](QObject* Item) { RunThreadCommand(Kind, Mode, GroupIndex, Item); },
                      Sender);
}

namespace {
// The colouring searches the subject in the background; the matches it
// records are all there once its pass has ended (or stopped for good).
// Waits in short steps, running what the colouring thread hands to the
// main thread meanwhile.
void CompleteTestColouring(TKVFileEditorControl& S, TSyntaxDataVantoTest& D) {
  TSyntaxParser* P = S.GetSyntaxParser();
  if (!P || !S.File()) return;
  // Stops on either condition: the search is complete, or the thread has ended early. Testing the
  // thread as well keeps a colouring that gave up from holding the main thread here for ever.
  while (D.SearchedTo() != TSyntaxDataVantoTest::kSearchComplete && P->ThreadRunning()) {
    P->WaitParsed(0, S.File()->Size, true);
    CheckSynchronize();
  }
}
}  // namespace

// Everywhere starts at offset 0 with a fresh search state. Otherwise the run starts at the
// selection and borrows its state from a recorded match, so that the debugger meets the same
// conditions as the search did.
void TDMVanto::DebugTest(bool Everywhere, bool UntilEnd) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  TRegexDebugView* V = window_ ? window_->DebugPanelView() : nullptr;
  if (!S || !S->File() || !V || FCurrentAction->Regex.empty()) return;
  int32_t start = 0, searchStart = 0, prevEnd = 0;
  bool reject = false;
  if (!Everywhere) {
    // The lower end is taken because a selection can be made backwards: from 8 to 3 still starts
    // at 3. If a recorded match holds offset 3 but begins at 2, the start moves to 2 below.
    start = std::min(S->GetSelectionFrom(), S->GetSelectionTo());
    if (auto* D = dynamic_cast<TSyntaxDataVantoTest*>(S->GetSyntaxData())) {
      CompleteTestColouring(*S, *D);
      // The match holding the start runs from its own start; else the next
      // match lends its search state to a run from the start itself.
      TSyntaxDataLock guard(*D);
      const TSyntaxDataVantoTestMatch* M = nullptr;
      if (D->FindMatchAt(start, M) >= 0 && M)
        start = M->Start();
      else
        D->FindNextMatch(start, M);
      if (M) {
        // Plain numbers are copied while the lock is held, so the long debug run further down
        // needs neither the lock nor the record.
        searchStart = M->SearchStartOffset;
        prevEnd = M->PrevMatchEnd;
        reject = M->RejectEmptyAtPrev;
      }
    }
  }
  const TVantoAction& A = *FCurrentAction;
  // Qt keeps override cursors on a stack, so this needs exactly one restore on every way out,
  // including the one through an exception.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  bool shown = false;
  try {
    shown = V->Debug(A.Regex, A.Flavor.RegexFlavor, *A.Options, S->File(), FTestScope, start, searchStart, prevEnd,
                     reject, UntilEnd);
  } catch (...) {
    QGuiApplication::restoreOverrideCursor();
    throw;
  }
  QGuiApplication::restoreOverrideCursor();
  if (shown) window_->ShowDebugPanel();
}

void TDMVanto::UpdateTestActions() {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  TRegexTestResultEditor* R = window_ ? window_->TestResultEditor() : nullptr;
  // An empty subject counts as no subject, so the find, list, debug and save commands are all
  // disabled for it.
  const bool subject = S && S->File() && S->File()->Size > 0;
  const bool rule_r = subject && !FCurrentAction->Regex.empty();
  for (const char16_t* name : kRuleRActions)
    if (QAction* action = FindAction(name)) action->setEnabled(rule_r);
  if (QAction* save = FindAction(u"ActionTestSave")) save->setEnabled(subject);
  const bool result = R && R->HoldsText();
  for (const char16_t* name : {u"ActionTestSaveResult", u"ActionTestResultSubject"})
    if (QAction* action = FindAction(name)) action->setEnabled(result);
  // Previous and next depend only on a syntax parser being present, since they read recorded
  // matches and do not run the regex themselves.
  const bool parser = S && S->GetSyntaxParser() != nullptr;
  for (const char16_t* name : {u"ActionTestShowPrev", u"ActionTestShowNext"})
    if (QAction* action = FindAction(name)) action->setEnabled(parser);
  for (const char16_t* name : {u"ActionTestDebug", u"ActionTestDebugNext", u"ActionTestDebugAll"})
    if (QAction* action = FindAction(name)) action->setEnabled(rule_r);
}

// --- The subject ---

void TDMVanto::OpenTestURL(const std::u16string& AAddress) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  if (!S || !S->File()) return;
  TVantoTestCommands& C = Commands();
  TMessenger& box = Platform().MsgTestURL;
  std::u16string address = AAddress;
  // Freed when the command ends, however it ends.
  TMemoryStream stream;
  // Each round prompts if there is no address, downloads, and either leaves with a filled stream
  // or clears the address to prompt again with the error. A call with an address therefore skips
  // the prompt on its first attempt only.
  for (;;) {
    while (address.empty()) {
      const int32_t answer = box.Execute();
      if (answer == mrOk) {
        address = ToQString(box.Edit.GetText()).trimmed().toStdU16String();
        if (address.empty()) return;
        if (address.find(u"://") == std::u16string::npos) address = u"http://" + address;
      } else if (answer == mrIgnore) {
        // The ignore button leads to the proxy settings. Accepting them leaves the address empty,
        // so the inner loop shows the prompt again, while cancelling them ends the whole command.
        TProxySettings* proxy = window_->DownloadProxySettings();
        if (!proxy) return;
        if (!C.ProxyDialog) C.ProxyDialog = std::make_unique<TFormProxySettings>();
        C.ProxyDialog->Settings = proxy;
        if (C.ProxyDialog->exec() != QDialog::Accepted) return;
      } else {
        return;
      }
    }
    std::u16string error;
    try {
      // Applied on every attempt because the user may have changed the proxy since the last one.
      // The else branch clears what an earlier download could have left in the shared client.
      if (TProxySettings* proxy = window_->DownloadProxySettings())
        proxy->ApplyTo(C.HTTP);
      else
        C.HTTP.ProxyParams.Clear();
      // A failed attempt may have written part of a page. Emptying the stream keeps those bytes
      // out of the next attempt and makes the size check below meaningful.
      stream.SetSize(0);
      stream.Seek(0, soBeginning);
      C.HTTP.ResetAbort();
      C.HTTP.Get(address, stream);
      // A page without a single byte is a failure too: the prompt asks
      // again instead of repeating the request.
      if (stream.Size() == 0) error = kMsgTestURLEmpty;
    } catch (const EAbort&) {
      // A cancel inside the request ends the command without a word.
      return;
    } catch (const Exception& E) {
      // A failure without a text of its own still says what failed.
      error = E.Message().empty() ? Format(msg::kHttpConnectError, {address}) : E.Message();
    }
    if (error.empty()) break;
    address.clear();
    // The original wording is saved once only. A second failure would otherwise save the first
    // error text as if it were the prompt.
    if (!C.PromptSaved) {
      C.SavedPrompt = box.Lines;
      C.PromptSaved = true;
    }
    box.SetLinesText(std::u16string(kMsgTestURLError) + u"\r\n\r\n" + error);
  }
  // Reached only after a successful download, so a failed or cancelled one leaves the current
  // subject and any running test alone.
  StopTest(false);
  stream.Seek(0, soBeginning);
  S->File()->LoadFromStream(&stream, false, true, false, DefaultAnsiEncoding());
  DetectHtmlEncoding(S->File(), false);
  // The downloaded text belongs to no file on disk. Clearing the name keeps a later save from
  // proposing the previous subject's file.
  S->File()->FileName.clear();
  HistoryTestURL().AddItem(address);
  if (FHighlight && test_pattern_) StartHighlight();
}

// --- Finding and showing matches ---

void TDMVanto::FindMatch(int32_t Start, bool Continue, bool PreviousEmpty) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  if (!S || !S->File() || !CompileAction(false)) return;
  StopTest(false);
  ForgetTestCommand();
  TVantoTestCommands& C = Commands();
  C.FTestMatcher = NewTestMatcher();
  TPatternMatcherVanto& M = *C.FTestMatcher;
  TKVEditorData& data = *S->File();
  // The offset is limited to 0 up to the data size before it is turned into a position. The scope
  // unit around it is then found in both directions, but the first search starts at the cursor and
  // not at the unit's start.
  const PosKVEdit cursor = data.PosAt(std::clamp(Start, 0, data.Size));
  PosKVEdit unit_start = cursor;
  FindScopeStart(FTestScope, data, unit_start);
  PosKVEdit unit_end = cursor;
  FindScopeEnd(FTestScope, data, unit_end);
  bool found = M.FindInRange(cursor, unit_end, unit_start.Offset, unit_end.Offset, &data, Continue, PreviousEmpty);
  // Goes on through the following units until one matches. A status other than pmsNone means the
  // matcher stopped for a reason, so the search ends instead of repeating the failure in each
  // unit.
  while (!found && M.Status.load() == pmsNone) {
    if (!SkipLineBreak(data, unit_start, unit_end)) break;
    // The end is first set to the new unit's start, so that FindScopeEnd looks for the end from
    // there. These searches pass false for Continue and PreviousEmpty, because the previous match
    // has no bearing on a new unit.
    unit_end = unit_start;
    FindScopeEnd(FTestScope, data, unit_end);
    found = M.FindInRange(unit_start, unit_end, unit_start.Offset, unit_end.Offset, &data, false, false);
  }
  if (found) {
    ShowCurrentMatch();
    S->setFocus();
  } else if (Continue) {
    ShowTestMessage(kMsgTestNoFurtherMatch);
  } else {
    std::u16string text = kMsgTestNoMatch;
    // The hint appears only where it can explain the result: the search ended normally, it went
    // line by line, and the pattern could match a line break that this scope never offers it.
    if (M.Status.load() == pmsNone && FTestScope == tsLine && M.Pattern && M.Pattern->CanMatchLineBreak())
      text += std::u16string(u"\r\n") + kMsgTestLineScopeNote;
    ShowTestMessage(text);
  }
  // Comes last because ShowCurrentMatch reads the groups and ShowTestMessage reads the status from
  // this same matcher.
  M.Clear();
}

void TDMVanto::ShowCurrentMatch() {
  TPatternMatcherVanto* M = TestMatcher();
  if (!M || !M->Pattern || !M->Pattern->Groups) return;
  const bool history = RegexFlavorHas(FCurrentAction->Flavor.RegexFlavor, faDotNetFlavor);
  // The .NET flavors save the history of each group, the others only its final state. The owner
  // frees the saved chain at the end of the method, so ShowMatchDetails may only borrow it.
  TPatternGroupSavedOwner groups(history ? M->Pattern->Groups->SaveHistory() : M->Pattern->Groups->SaveGroups());
  const std::u16string replacement = M->Replacement ? M->ReplacementText() : std::u16string();
  // A single find does not know its place among all matches, so both the number and the count are
  // passed as -1.
  ShowMatchDetails(groups.get(), replacement, -1, -1);
}

void TDMVanto::ShowMatchDetails(const TPatternGroupSaved* Groups, const std::u16string& Replacement, int32_t Number,
                                int32_t Count) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  TRegexTestResultEditor* R = window_ ? window_->TestResultEditor() : nullptr;
  if (!S || !S->File() || !R || !Groups) return;
  TPatternMatcherVanto* M = TestMatcher();
  const TPatternMatcherStatus status = M ? M->Status.load() : pmsNone;
  // Only a real matcher problem adds its message to the details; a normal end and an abort by the
  // user do not. M cannot be null where it is used, since a missing matcher counts as pmsNone.
  const std::u16string message = status != pmsNone && status != pmsAborted ? M->StatusMessage() : std::u16string();
  TMatchDetails details =
      BuildMatchDetails(*S->File(), Groups, test_replacement_ != nullptr, Replacement, Number, Count, message);
  // The caret at the far end of the selected match.
  S->SetCaretOffset(std::max(Groups->Start, Groups->Stop));
  S->SelectOffsets(std::min(Groups->Start, Groups->Stop), std::max(Groups->Start, Groups->Stop), false);
  if (S->Editor) S->Editor->ScrollCaretToCenter(false);
  ShowMatchDetailsIn(*R, std::move(details));
}

void TDMVanto::ShowTestMessage(const std::u16string& Text) {
  TRegexTestResultEditor* R = window_ ? window_->TestResultEditor() : nullptr;
  if (!R) return;
  TPatternMatcherVanto* M = TestMatcher();
  const TPatternMatcherStatus status = M ? M->Status.load() : pmsNone;
  // Column layout from an earlier list must go before plain text is shown in the same pane.
  R->RemoveColumns();
  if (status == pmsNone || status == pmsAborted)
    R->SetResultText(Text, false);
  else
    R->SetResultText(Text + u"\r\n" + M->StatusMessage(), true);
}

// --- The group menus ---

std::vector<std::u16string> TDMVanto::GetListGroupItems() {
  std::vector<std::u16string> items;
  // The result is not checked: if there is no pattern, GroupAfterFirst gives null and the list is
  // empty. An item's position here is the index that ListGroupClick later passes on as the group
  // index.
  CompileAction(true);
  for (const TPatternGroup* G = GroupAfterFirst(test_pattern_.get(), 0); G; G = G->Next)
    items.push_back(GroupItemCaption(kListGroupItem, *G));
  return items;
}

std::vector<std::u16string> TDMVanto::GetHighlightGroupItems(int32_t& Current) {
  std::vector<std::u16string> items;
  Current = -1;
  // With highlighting on, the pattern in use is already the compiled one, so it is compiled here
  // only when highlighting is off.
  if (!FHighlight) CompileAction(true);
  const TSyntaxParserVantoTest& H = *FTestHighlighter;
  for (const TPatternGroup* G = GroupAfterFirst(test_pattern_.get(), 0); G; G = G->Next) {
    // A named group is compared by name and an unnamed one by number, where 0 means that no number
    // is chosen. Current keeps the first hit, so of several groups sharing the chosen name the
    // first one is marked.
    const bool chosen = G->Name.empty() ? H.HighlightGroupNumber != 0 && H.HighlightGroupNumber == G->Number
                                        : H.HighlightGroupName == G->Name;
    if (chosen && Current < 0) Current = int32_t(items.size());
    items.push_back(GroupItemCaption(kHighlightGroupItem, *G));
  }
  return items;
}

void TDMVanto::ListGroupClick(QObject* Item) {
  if (!Item) return;
  // The tag holds the item's position after group 0, not the group's number. Qt returns 0 for a
  // property that is not set, which would select the first group.
  RunThreadCommand(tckListAll, lmMatches, Item->property("tag").toInt(), Item);
}

void TDMVanto::HighlightGroupClick(QObject* Item) {
  if (!Item) return;
  if (!FHighlight) SetHighlight(true);
  const TPatternGroup* G = GroupAfterFirst(test_pattern_.get(), Item->property("tag").toInt());
  if (!G) return;
  // The highlighting thread is stopped before its chosen group changes, so it never runs with a
  // half-changed choice. RestartSyntax then has the subject coloured anew.
  FTestHighlighter->StopThread();
  // A named group passes 0 as its number, so that only its name identifies it. This matches the
  // test for the chosen item in GetHighlightGroupItems.
  FTestHighlighter->ToggleHighlightGroup(G->Name.empty() ? G->Number : 0, G->Name);
  if (TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr) {
    S->RestartSyntax(-2);
    S->update();
  }
}

bool TDMVanto::TestSubjectMayBeReplaced() {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  if (!S || !S->File() || !S->File()->Modified) return true;
  // The shared save question, worded for the test subject.
  TMessenger& box = Platform().MsgCanClose;
  // The message box is shared with other questions, so its caption and lines are borrowed and put
  // back on both the normal and the exception path.
  const std::u16string caption = box.Caption;
  const std::vector<std::u16string> lines = box.Lines;
  box.Caption = kCapTestSubjectChanged;
  box.Lines = {kTxtTestSubjectChanged, kTxtTestSubjectSave};
  int32_t answer = mrCancel;
  try {
    answer = box.Execute();
  } catch (...) {
    box.Caption = caption;
    box.Lines = lines;
    throw;
  }
  box.Caption = caption;
  box.Lines = lines;
  if (answer == mrNo) return true;
  if (answer != mrYes) return false;
  if (QAction* save = FindAction(u"ActionTestSave")) save->trigger();
  // Choosing to save is not enough: the user can still cancel the file dialog, or writing can
  // fail. The subject may be replaced only if it no longer counts as modified.
  return !S->File()->Modified;
}

// --- The history menus ---

void TDMVanto::HistoryTestOpenHistory(int32_t Index) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  TFileHistoryMenu& history = HistoryTestOpen();
  if (!S || Index < 0 || Index >= history.GetCount()) return;
  // Copied before the loop because AddItem and Delete change the list that the index refers to.
  const std::u16string name = history.GetItem(Index);
  for (;;) {
    if (FileExists(name)) {
      if (!TestSubjectMayBeReplaced()) return;
      try {
        StopTest(false);
        S->LoadFromFile(name);
      } catch (const Exception& E) {
        Platform().MsgError.Execute(E.Message());
        return;
      }
      AdaptTestLineBreaks();
      history.AddItem(name);
      return;
    }
    // Retry checks for the file again, which helps when a drive has to be reconnected first. Any
    // other answer removes the entry from the history.
    if (Platform().MsgReopen.Execute(Format(kMsgTestFileMissing, {name})) != mrRetry) {
      history.Delete(Index);
      return;
    }
  }
}

void TDMVanto::HistoryTestOpenMaintainOpen(const std::u16string& FileName) {
  TKVFileEditorControl* S = window_ ? window_->TestSubjectControl() : nullptr;
  if (!S || !FileExists(FileName) || !TestSubjectMayBeReplaced()) return;
  try {
    StopTest(false);
    S->LoadFromFile(FileName);
  } catch (const Exception& E) {
    Platform().MsgError.Execute(E.Message());
  }
}

void TDMVanto::HistoryTestURLHistory(int32_t Index) {
  THistoryMenu& history = HistoryTestURL();
  if (Index < 0 || Index >= history.GetCount()) return;
  // The stored address is not empty, so the download starts without a prompt; the prompt appears
  // only if it fails.
  OpenTestURL(history.GetItem(Index));
}

}  // namespace vtq
