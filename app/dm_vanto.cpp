/*
 * Holds the program's actions, the history of regexes with its current entry, and the compiled
 * pattern behind testing and highlighting. An edit marks the regex as modified, stops running work
 * and reruns the remembered test command, which compiles only when needed. The history list owns
 * its entries while FCurrentAction merely points to one, so code that removes entries must set
 * that pointer anew. Changes flow to the window through Refill and Show, and the window may be
 * absent. Settings store the history, the current action or just its flavor, depending on the
 * preferences.
 */
#include "app/dm_vanto.h"

#include <QCoreApplication>
#include <QProcess>

#include "app/command_line.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/vanto_actions.h"
#include "app/vanto_files.h"
#include "app/vanto_prefs.h"
#include "app/vanto_test_commands.h"
#include "convert/regex_converter.h"
#include "convert/regex_replace_converter.h"
#include "data/ui/form_library_use.h"
#include "data/vanto_library.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capability_names.h"
#include "panels/test_result_pane_qt.h"
#include "panels/test_threads.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "shell/history_menu_form.h"
#include "syntax/syntax_error.h"

namespace vtq {

namespace {

constexpr char16_t kHistory[] = u"History";
constexpr char16_t kAction[] = u"Action";
constexpr char16_t kFlavors[] = u"Flavors";
constexpr char16_t kConvert[] = u"Convert";
constexpr char16_t kTest[] = u"Test";
constexpr char16_t kLibrary[] = u"Library";

// Builds keys such as "Label3" from "Label" and 3.
std::u16string Numbered(std::u16string_view Key, size_t N) {
  std::u16string key(Key);
  for (char c : std::to_string(N)) key += static_cast<char16_t>(c);
  return key;
}

// An action as the settings file stores it: its regex-only document.
void WriteActionValue(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Key,
                      const TVantoAction& Action) {
  TMemoryStream stream;
  Action.SaveToStream(stream, true);
  // Goes back to the start, so that the value is written from the beginning of the document just
  // saved.
  stream.Seek(0, soBeginning);
  Ini.WriteBinaryStream(Section, Key, stream);
}

// The action of a stored value; none when the value is missing or empty.
std::unique_ptr<TVantoAction> ReadActionValue(const TMemIniFile& Ini, std::u16string_view Section,
                                              std::u16string_view Key) {
  TMemoryStream stream;
  if (Ini.ReadBinaryStream(Section, Key, stream) <= 0) return nullptr;
  stream.Seek(0, soBeginning);
  return TVantoAction::CreateFromXMLStream(stream);
}

}  // namespace

std::u16string HistoryNumberLabel(int32_t Position) { return Format(kHistoryLabel, {Position}); }

// The order counts: the actions must exist before anything is bound to them by name, and the first
// history entry before UpdateActions looks at the history.
TDMVanto::TDMVanto(QObject* Owner) : QObject(Owner) {
  setObjectName(QStringLiteral("DMVanto"));
  for (const TVantoActionRow& row : VantoActionRows()) {
    auto* action = new QAction(ToQString(row.Caption), this);
    action->setObjectName(ToQString(row.Name));
    action->setToolTip(ToQString(row.Caption));
    action->setStatusTip(ToQString(row.Caption));
    action->setVisible(row.Visible);
    action->setProperty("category", ToQString(row.Category));
    // Kept as a property of our own and not set as the QAction's shortcut, so Qt does not trigger
    // the action by itself; FindActionByShortCut looks it up.
    action->setProperty("shortCut", QKeySequence::fromString(ToQString(row.ShortCut), QKeySequence::PortableText));
    action->setProperty("helpContext", row.HelpContext);
    actions_.push_back(action);
  }
  FConvertTarget = VantoFlavors().GetDefault();
  FTestHighlighter = std::make_unique<TSyntaxParserVantoTest>();
  FTestHighlighter->ClickEnabled = true;
  CreateSyntaxParsers();
  auto first = NewDefaultAction();
  // The plain pointer is taken before the list receives ownership; moving the unique_ptr does not
  // move the action itself.
  FCurrentAction = first.get();
  FHistoryList.push_back({HistoryNumberLabel(1), std::move(first)});

  auto bind = [this](const char16_t* Name, void (TDMVanto::*Handler)()) {
    // A name missing from the action table is passed over in silence, so a misspelled one leaves
    // its command without effect.
    if (QAction* action = FindAction(Name)) connect(action, &QAction::triggered, this, Handler);
  };
  bind(u"ActionHistoryAdd", &TDMVanto::ActionHistoryAdd);
  bind(u"ActionHistoryDel", &TDMVanto::ActionHistoryDel);
  bind(u"ActionHistoryUp", &TDMVanto::ActionHistoryUp);
  bind(u"ActionHistoryDown", &TDMVanto::ActionHistoryDown);
  bind(u"ActionHistoryClear", &TDMVanto::ActionHistoryClear);
  bind(u"ActionHistoryNew", &TDMVanto::ActionHistoryNew);
  BindTestCommands();
  for (const char16_t* name : {u"ActionTestHighlight", u"ActionTestUpdate", u"ActionTestShowNoMatch"})
    if (QAction* action = FindAction(name)) action->setCheckable(true);
  if (QAction* highlight = FindAction(u"ActionTestHighlight"))
    connect(highlight, &QAction::triggered, this, [this] { SetHighlight(!FHighlight); });
  if (QAction* update = FindAction(u"ActionTestUpdate"))
    connect(update, &QAction::triggered, this, [this] { SetAutoUpdate(!FAutoUpdate); });
  if (QAction* no_match = FindAction(u"ActionTestShowNoMatch"))
    connect(no_match, &QAction::triggered, this, [this] {
      FShowNoMatch = !FShowNoMatch;
      UpdateActions();
    });
  CreateHistoryMenus();
  BindTestHistoryMenus();
  BindRegexUndoActions();
  BindCreateActions();
  BindLiteralActions();
  BindLibraryActions();
  UpdateActions();
}

// The threads are stopped first, because the highlighter works on the pattern this object owns.
TDMVanto::~TDMVanto() {
  StopTestThread();
  FTestHighlighter->StopThread();
  if (FLibraryTestHighlighter) FLibraryTestHighlighter->StopThread();
}

// Exact, case-sensitive search by object name; nullptr when there is none, which callers have to
// test.
QAction* TDMVanto::FindAction(QStringView Name) const {
  for (QAction* action : actions_)
    if (action->objectName() == Name) return action;
  return nullptr;
}

QKeySequence TDMVanto::ActionShortCut(const QAction* Action) {
  return Action->property("shortCut").value<QKeySequence>();
}

QAction* TDMVanto::FindActionByShortCut(const QKeyCombination& Key) const {
  // Searches from the end, so the last action wins when two share a shortcut. Sequences of more
  // than one key combination are not considered.
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const QKeySequence shortcut = ActionShortCut(*it);
    if (shortcut.count() == 1 && shortcut[0] == Key) return *it;
  }
  return nullptr;
}

void TDMVanto::UpdateActions() {
  const int32_t index = GetHistoryIndex();
  // With three entries and the last one current, index 2, Up is enabled and Down is not, since 2 <
  // 2 fails.
  if (QAction* up = FindAction(u"ActionHistoryUp")) up->setEnabled(index > 0);
  if (QAction* down = FindAction(u"ActionHistoryDown")) down->setEnabled(index < GetHistoryCount() - 1);
  if (QAction* highlight = FindAction(u"ActionTestHighlight")) highlight->setChecked(FHighlight);
  if (QAction* update = FindAction(u"ActionTestUpdate")) update->setChecked(FAutoUpdate);
  if (QAction* no_match = FindAction(u"ActionTestShowNoMatch")) no_match->setChecked(FShowNoMatch);
  UpdateTestActions();
  UpdateLiteralActions();
  UpdateLibraryActions(true);
  // Added handlers run last and so see the actions above already brought up to date.
  for (const std::function<void()>& handler : update_handlers_) handler();
}

// Highlighting on shows Show previous and next, off Find first and next.
void TDMVanto::SetHighlight(bool Value) {
  // Set before compiling, because CompileAction starts the highlighting itself when it compiles
  // with this flag on.
  FHighlight = Value;
  for (const char16_t* name : {u"ActionTestShowPrev", u"ActionTestShowNext"})
    if (QAction* action = FindAction(name)) action->setVisible(Value);
  for (const char16_t* name : {u"ActionTestFindFirst", u"ActionTestFindNext"})
    if (QAction* action = FindAction(name)) action->setVisible(!Value);
  if (Value) {
    CompileAction(true);
    // The pattern may have been compiled while highlighting was off, in which case CompileAction
    // has nothing to do and the highlighter has yet to receive it. If it still holds one,
    // switching the window on is enough.
    if (!FTestHighlighter->HasPattern() && test_pattern_)
      StartHighlight();
    else if (FTestHighlighter->HasPattern() && window_)
      window_->SetTestHighlighting(true);
  } else if (window_) {
    window_->SetTestHighlighting(false);
  }
  UpdateActions();
}

void TDMVanto::SetAutoLineBreaks(bool Value) {
  if (Value == FAutoLineBreaks) return;
  FAutoLineBreaks = Value;
  AdaptTestLineBreaks();
}

void TDMVanto::SetTestScope(TTestScope Value) {
  if (Value == FTestScope) return;
  FTestScope = Value;
  // Running work still uses the old scope, so it ends before the line breaks are adapted.
  StopTest(false);
  if (QAction* lines = FindAction(u"ActionTestListNoLine")) lines->setVisible(Value == tsLine);
  if (QAction* pages = FindAction(u"ActionTestListNoPage")) pages->setVisible(Value == tsPage);
  AdaptTestLineBreaks();
  // The pattern does not depend on the scope, so it is not compiled again; the highlighter only
  // starts anew with the new scope.
  if (FHighlight && test_pattern_) StartHighlight();
  UpdateTestResult();
}

// --- The road of one edit ---

void TDMVanto::RegexChanged() {
  // Must come first: UpdateTestResult further down compiles again only because this flag is set.
  FRegexModified = true;
  StopTest(false);
  AdaptTestLineBreaks();
  UpdateTestResult();
  Convert();
}

void TDMVanto::CompileIfHighlighting() {
  if (FHighlight) CompileAction(true);
}

// With KeepHighlight only the test itself ends and the highlighter goes on; callers about to
// change the pattern or the scope pass false.
void TDMVanto::StopTest(bool KeepHighlight) {
  if (OnStopTest) OnStopTest(KeepHighlight);
  if (!KeepHighlight) FTestHighlighter->StopThread();
  StopTestThread();
}

void TDMVanto::StartHighlight() {
  // The thread has to stop before its pattern is exchanged. The highlighter gets plain pointers,
  // so test_pattern_ and test_replacement_ must outlive their use there.
  FTestHighlighter->StopThread();
  FTestHighlighter->SetPattern(test_pattern_.get(), test_replacement_.get(),
                               RegexFlavorHas(FCurrentAction->Flavor.RegexFlavor, faDotNetFlavor));
  FTestHighlighter->Scope = FTestScope;
  if (window_) window_->SetTestHighlighting(true);
}

// Returns true when the current regex is compiled and usable. Quiet leaves out the error display
// in the search text but still sets the message in the result pane.
bool TDMVanto::CompileAction(bool Quiet) {
  // Nothing changed since the last attempt, so its outcome is reused. Only a failed one with Quiet
  // off is compiled again, to show the error to the user.
  if (!FRegexModified) {
    if (!FCompileFailed) return true;
    if (Quiet) return false;
  }
  FRegexModified = false;
  // Failure is assumed until the end, so each early return below, the one for an empty regex
  // included, leaves the right state.
  FCompileFailed = true;
  StopTest(false);
  // Takes the pattern away from the highlighter before the objects are freed; in the other order
  // it would hold dangling pointers.
  FTestHighlighter->SetPattern(nullptr, nullptr, false);
  test_pattern_.reset();
  test_replacement_.reset();
  TVantoAction& action = *FCurrentAction;
  if (action.Regex.empty()) {
    if (window_) window_->SetTestHighlighting(false);
    return false;
  }
  // The split flags count only for a split action whose flavor can split; otherwise they are 0.
  split_behaviour_ = action.Purpose == rpSplit && action.Flavor.HasSplit ? SplitFlavorFlags(action.Flavor.SplitFlavor) : 0;
  if (OnCompileAction) OnCompileAction();
  action.Compile(test_pattern_, test_replacement_);
  // Highlighting needs only the regex, so it starts even when the replacement did not compile.
  if (FHighlight && test_pattern_)
    StartHighlight();
  else if (window_)
    window_->SetTestHighlighting(false);
  // An empty replacement text is not an error, so a missing compiled replacement counts only when
  // there was text to compile.
  const bool replace_failed = action.Purpose == rpReplace && !action.Replace.empty() && !test_replacement_;
  if (!test_pattern_ || replace_failed) {
    FCompileFailed = true;
    // If the regex did compile, the error can only be in the replacement.
    const bool in_replace = test_pattern_ != nullptr;
    const TCompileError error = action.GetCompileError(in_replace);
    if (window_) {
      window_->SetTestResultMessage(error.Message);
      if (!Quiet) window_->ShowSearchTextError(error, in_replace);
    }
    return false;
  }
  FCompileFailed = false;
  return true;
}

void TDMVanto::UpdateTestResult() {
  const size_t p = Purpose();
  if (FAutoUpdate && FTestCommandHandler[p] && CompileAction(true) && test_pattern_) {
    // Runs a copy, so the callable stays alive even if the command replaces or clears its own
    // slot.
    const TTestCommand command = FTestCommandHandler[p];
    command(FTestCommandItem[p]);
  } else if (window_) {
    window_->SetTestResultMessage(u"");
  }
}

// There is one slot per purpose, so after switching purpose an update repeats the command last
// used for that one.
void TDMVanto::RememberTestCommand(TTestCommand Command, QObject* Item) {
  FTestCommandHandler[Purpose()] = std::move(Command);
  FTestCommandItem[Purpose()] = Item;
}

void TDMVanto::ForgetTestCommand() {
  FTestCommandHandler[Purpose()] = nullptr;
  FTestCommandItem[Purpose()] = nullptr;
}

// Starts the exchange of menu items: after this, ForgetTestCommandItem notes the tag of each item
// that goes, and RebindTestCommandItem attaches the remembered command to the new item with the
// same tag. The -1 marks slots with nothing to rebind.
void TDMVanto::BeginTestCommandItems() { FTestCommandTag.fill(-1); }

void TDMVanto::ForgetTestCommandItem(QObject* Item) {
  for (size_t p = 0; p < 3; ++p) {
    // A null Item clears all three slots and leaves the tag -1, so they are not meant to be bound
    // again.
    if (Item && FTestCommandItem[p] != Item) continue;
    FTestCommandTag[p] = Item ? Item->property("tag").toInt() : -1;
    FTestCommandHandler[p] = nullptr;
    FTestCommandItem[p] = nullptr;
  }
}

void TDMVanto::RebindTestCommandItem(QObject* Item, TTestCommand Command) {
  // The old pointer is gone by now, so the tag is the only link between the old item and the new
  // one.
  if (!Item) return;
  const int32_t tag = Item->property("tag").toInt();
  for (size_t p = 0; p < 3; ++p) {
    if (FTestCommandTag[p] != tag) continue;
    FTestCommandHandler[p] = Command;
    FTestCommandItem[p] = Item;
  }
}

void TDMVanto::SetAutoUpdate(bool Value) {
  FAutoUpdate = Value;
  UpdateActions();
}

// --- History ---

std::unique_ptr<TVantoAction> TDMVanto::NewDefaultAction() {
  auto action = std::make_unique<TVantoAction>();
  action->SetFlavor(VantoFlavors().GetDefault());
  return action;
}

// Position matters only for an action without a description.
std::u16string TDMVanto::LabelFor(const TVantoAction& Action, int32_t Position) {
  return Action.Description.empty() ? HistoryNumberLabel(Position) : Action.GetCaption();
}

// Updates the list and the commands but not the displayed regex; methods that change what is
// displayed call Show as well.
void TDMVanto::Refill() {
  UpdateActions();
  if (window_) window_->FillHistoryList();
}

void TDMVanto::Show() {
  if (window_) window_->ShowAction();
}

int32_t TDMVanto::GetHistoryIndex() const {
  // Compares addresses and not contents, so equal copies in the list stay distinct. The result is
  // -1 when the current action is not in the list.
  for (size_t i = 0; i < FHistoryList.size(); ++i)
    if (FHistoryList[i].Action.get() == FCurrentAction) return static_cast<int32_t>(i);
  return -1;
}

TVantoAction& TDMVanto::GetHistoryAction(int32_t Index) const {
  // Raises std::out_of_range for an index outside the list.
  return *FHistoryList.at(static_cast<size_t>(Index)).Action;
}

const std::u16string& TDMVanto::GetHistoryActionLabel(int32_t Index) const {
  return FHistoryList.at(static_cast<size_t>(Index)).Label;
}

void TDMVanto::SetHistoryActionLabel(int32_t Index, const std::u16string& Text) {
  THistoryEntry& entry = FHistoryList.at(static_cast<size_t>(Index));
  entry.Label = Text;
  // The description is set along with the label, because LabelFor names an action by its
  // description when it is added again.
  entry.Action->Description = Text;
}

void TDMVanto::SelectHistoryAction(int32_t Index) {
  if (Index < 0 || Index >= GetHistoryCount()) return;
  TVantoAction* action = FHistoryList[static_cast<size_t>(Index)].Action.get();
  if (action == FCurrentAction) return;
  FCurrentAction = action;
  UpdateActions();
  Show();
}

void TDMVanto::MoveHistoryAction(int32_t To) {
  const int32_t from = GetHistoryIndex();
  // A position outside the list or equal to the present one is ignored.
  if (from < 0 || To < 0 || To >= GetHistoryCount() || To == from) return;
  THistoryEntry entry = std::move(FHistoryList[static_cast<size_t>(from)]);
  FHistoryList.erase(FHistoryList.begin() + from);
  // To counts positions after the removal: moving A from 0 to 2 in A, B, C first leaves B, C and
  // then gives B, C, A. FCurrentAction stays valid, as only the owning pointer moves.
  FHistoryList.insert(FHistoryList.begin() + To, std::move(entry));
  Refill();
}

void TDMVanto::ActionHistoryAdd() {
  auto copy = TVantoAction::Clone(*FCurrentAction);
  FCurrentAction = copy.get();
  // The number is worked out before the entry is added, so a third copy after two entries is
  // labelled 3. The copy has the same content, so the display needs no Show.
  FHistoryList.push_back({HistoryNumberLabel(GetHistoryCount() + 1), std::move(copy)});
  Refill();
}

void TDMVanto::ActionHistoryDel() {
  // The last entry is emptied and not removed, because the current action must exist; its flavor
  // and options stay.
  if (FHistoryList.size() == 1) {
    FCurrentAction->Description.clear();
    FCurrentAction->Regex.clear();
    FCurrentAction->Replace.clear();
    if (FCurrentAction->Parameters) FCurrentAction->Parameters->Clear();
    FHistoryList.front().Label = HistoryNumberLabel(1);
  } else {
    // Asked before the erase, which destroys the current action and leaves its pointer unusable
    // until the next line.
    const int32_t index = GetHistoryIndex();
    FHistoryList.erase(FHistoryList.begin() + index);
    // The following entry takes over, or the new last one: deleting index 2 of three leaves two,
    // and min(2, 1) selects index 1.
    FCurrentAction = FHistoryList[static_cast<size_t>(std::min(index, GetHistoryCount() - 1))].Action.get();
  }
  Refill();
  Show();
}

void TDMVanto::ActionHistoryUp() {
  const int32_t index = GetHistoryIndex();
  if (index > 0) MoveHistoryAction(index - 1);
}

void TDMVanto::ActionHistoryDown() {
  const int32_t index = GetHistoryIndex();
  if (index >= 0 && index < GetHistoryCount() - 1) MoveHistoryAction(index + 1);
}

void TDMVanto::ActionHistoryClear() {
  // A copy, not a reference, because clearing the list destroys the action it comes from. The new
  // empty entry thus keeps the user's flavor.
  const TVantoFlavor flavor = FCurrentAction->Flavor;
  FHistoryList.clear();
  auto action = std::make_unique<TVantoAction>();
  action->SetFlavor(flavor);
  FCurrentAction = action.get();
  FHistoryList.push_back({HistoryNumberLabel(1), std::move(action)});
  Refill();
  Show();
}

void TDMVanto::ActionHistoryNew() {
  // Saved first, so that the new instance can start from the present settings.
  if (window_) window_->SaveSettings();
  if (new_instance_)
    new_instance_();
  else
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {});
}

void TDMVanto::NewHistoryEntry(const std::u16string& Label, bool PreserveHistory) {
  if (!PreserveHistory) {
    // A null current action serves as the sign that a new entry is needed. It is set when the old
    // history is dropped or when the current regex is not empty; an empty one is reused and at
    // most gets the label.
    FCurrentAction = nullptr;
    FHistoryList.clear();
  } else if (!FCurrentAction->Regex.empty()) {
    FCurrentAction = nullptr;
  }
  if (!FCurrentAction) {
    auto action = NewDefaultAction();
    FCurrentAction = action.get();
    FHistoryList.push_back({Label.empty() ? HistoryNumberLabel(GetHistoryCount() + 1) : Label, std::move(action)});
  } else if (!Label.empty()) {
    FHistoryList[static_cast<size_t>(GetHistoryIndex())].Label = Label;
  }
  Refill();
}

// The list is refilled in every case, an empty list of actions included:
// otherwise the History list would go on showing entries that are gone.
void TDMVanto::LoadHistory(std::vector<std::unique_ptr<TVantoAction>> Actions, int32_t Index) {
  FCurrentAction = nullptr;
  FHistoryList.clear();
  if (Actions.empty()) {
    auto action = NewDefaultAction();
    FCurrentAction = action.get();
    FHistoryList.push_back({HistoryNumberLabel(1), std::move(action)});
  } else {
    for (auto& action : Actions) {
      // The label is made before the action is moved into the list, since it is read from the
      // action. The pointers in Actions must not be null.
      std::u16string label = LabelFor(*action, GetHistoryCount() + 1);
      FHistoryList.push_back({std::move(label), std::move(action)});
    }
    if (Index < 0 || Index >= GetHistoryCount()) Index = 0;
    FCurrentAction = FHistoryList[static_cast<size_t>(Index)].Action.get();
  }
  Refill();
}

void TDMVanto::AddToHistory(std::unique_ptr<TVantoAction> Action, int32_t Index) {
  if (!Action) return;
  // An index from 0 to the count inserts there, the count itself meaning at the end. Any other
  // index appends, unless the current regex is empty; then the new action is copied into that
  // entry.
  if (Index >= 0 && Index <= GetHistoryCount()) {
    std::u16string label = LabelFor(*Action, GetHistoryCount() + 1);
    FCurrentAction = Action.get();
    FHistoryList.insert(FHistoryList.begin() + Index, {std::move(label), std::move(Action)});
  } else if (!FCurrentAction->Regex.empty()) {
    std::u16string label = LabelFor(*Action, GetHistoryCount() + 1);
    FCurrentAction = Action.get();
    FHistoryList.push_back({std::move(label), std::move(Action)});
  } else {
    FCurrentAction->Assign(*Action);
    FHistoryList[static_cast<size_t>(GetHistoryIndex())].Label = LabelFor(*Action, GetHistoryCount());
  }
  Refill();
  Show();
}

// --- Settings ---

void TDMVanto::SaveSettings(TMemIniFile& Ini, const TVantoriquePrefs& Prefs) const {
  SaveHistoryMenus(Ini);
  Ini.WriteString(kLibrary, u"File", FLibraryFileName);
  // Clears the whole section, so that entries of a longer earlier history do not remain among the
  // new keys.
  Ini.EraseSection(kHistory);
  // Just one form is written: the whole history, the current action alone, or only its flavor.
  if (Prefs.PreserveHistory) {
    Ini.DeleteKey(kAction, kAction);
    Ini.WriteInteger(kHistory, u"Count", GetHistoryCount());
    Ini.WriteInteger(kHistory, u"Index", GetHistoryIndex());
    for (size_t n = 0; n < FHistoryList.size(); ++n) {
      WriteActionValue(Ini, kHistory, Numbered(u"Action", n), *FHistoryList[n].Action);
      Ini.WriteString(kHistory, Numbered(u"Label", n), FHistoryList[n].Label);
    }
  } else if (Prefs.PreserveRegex) {
    WriteActionValue(Ini, kAction, kAction, *FCurrentAction);
  } else {
    Ini.DeleteKey(kAction, kAction);
    // A flavor with an Id is stored by that alone. Without one it is written out in full, and the
    // Id key is deleted, because LoadSettings looks at that key first.
    if (!FCurrentAction->Flavor.Id.empty()) {
      Ini.WriteString(kFlavors, u"BuiltInSelected", FCurrentAction->Flavor.Id);
    } else {
      Ini.DeleteKey(kFlavors, u"BuiltInSelected");
      FCurrentAction->Flavor.WriteIni(Ini, u"Selected");
    }
  }
  if (Prefs.PreserveRegex || Prefs.PreserveHistory)
    Ini.WriteString(kConvert, u"Flavor", FConvertTarget.Caption);
  else
    Ini.EraseSection(kConvert);
  if (Prefs.PreserveTest) Ini.WriteBool(kTest, u"Highlight", FHighlight);
  Ini.WriteBool(kTest, u"Update", FAutoUpdate);
}

// Reads the stored history: only the "Action" + n keys the section holds,
// in ascending n below "Count", so that a damaged count costs nothing.
void TDMVanto::LoadHistorySettings(TMemIniFile& Ini, bool NoCommandLineAction) {
  const int32_t count = Ini.ReadInteger(kHistory, u"Count", 0);
  if (count <= 0) return;
  // An action from the command line is lifted out before the list is cleared, which would destroy
  // it. It comes back after the stored entries and stays current.
  std::unique_ptr<TVantoAction> set_aside;
  for (auto& entry : FHistoryList)
    if (!NoCommandLineAction && entry.Action.get() == FCurrentAction) set_aside = std::move(entry.Action);
  FCurrentAction = nullptr;
  FHistoryList.clear();
  for (int32_t n : IndexedKeys(Ini, kHistory, u"Action", 0, count)) {
    try {
      auto action = ReadActionValue(Ini, kHistory, Numbered(u"Action", n));
      // A missing or empty value adds no entry, just as an unreadable one does not.
      if (!action) continue;
      std::u16string label = Ini.ReadString(kHistory, Numbered(u"Label", n), u"");
      if (label.empty()) label = HistoryNumberLabel(GetHistoryCount() + 1);
      FHistoryList.push_back({std::move(label), std::move(action)});
    } catch (const Exception&) {
      // An entry that cannot be read is skipped.
    }
  }
  if (set_aside) {
    std::u16string label = LabelFor(*set_aside, GetHistoryCount() + 1);
    FCurrentAction = set_aside.get();
    FHistoryList.push_back({std::move(label), std::move(set_aside)});
  } else if (!FHistoryList.empty()) {
    int32_t index = Ini.ReadInteger(kHistory, u"Index", -1);
    // A missing or unsuitable index selects the last entry; with four entries and a stored 9 that
    // is index 3.
    if (index < 0 || index >= GetHistoryCount()) index = GetHistoryCount() - 1;
    FCurrentAction = FHistoryList[static_cast<size_t>(index)].Action.get();
  } else {
    // None of the stored entries could be read, so a default one keeps the list from being empty.
    auto action = NewDefaultAction();
    FCurrentAction = action.get();
    FHistoryList.push_back({HistoryNumberLabel(1), std::move(action)});
  }
  Refill();
}

void TDMVanto::ApplyColors(const TVantoriquePrefs& Prefs) {
  const TSyntaxColors& Regex = Prefs.GetRegexColors();
  syntax_parser_regex_->ApplyColors(Regex);
  syntax_parser_replace_->ApplyColors(Regex);
  syntax_parser_convert_regex_->ApplyColors(Regex);
  syntax_parser_convert_replace_->ApplyColors(Regex);
  const TSyntaxColors& Highlight = Prefs.GetHighlightColors();
  FTestHighlighter->ApplyColors(Highlight);
  // The library's highlighter may not have been made yet, so it is tested first.
  if (FLibraryTestHighlighter) FLibraryTestHighlighter->ApplyColors(Highlight);
  if (!window_) return;
  if (TRegexTestResultEditor* Result = window_->TestResultEditor()) {
    Result->ResultColourer.ApplyColors(Highlight);
    // New colors show only after a repaint, which is asked for here and for the test subject
    // below.
    Result->viewport()->update();
  }
  if (TKVFileEditorControl* Subject = window_->TestSubjectControl()) Subject->viewport()->update();
}

void TDMVanto::LoadSettings(TMemIniFile& Ini, const TVantoriquePrefs& Prefs, bool NoCommandLineAction) {
  LoadHistoryMenus(Ini);
  const std::u16string& named = CommandLine().CmdLibraryFile;
  // An existing library file named on the command line takes precedence, and the stored one is
  // then not loaded here. Without a stored name, the program's own path with the extension ".vql"
  // is tried.
  if (named.empty() || !FileExists(named)) {
    std::u16string library = Ini.ReadString(kLibrary, u"File", u"");
    if (library.empty()) library = ChangeFileExt(ProgramPath(), u".vql");
    if (FileExists(library)) {
      FLibraryFileName = library;
      LoadLibrary(true);
    }
  }
  if (Prefs.PreserveTest) {
    const bool highlight = Ini.ReadBool(kTest, u"Highlight", FHighlight);
    // Called only on a real change, since SetHighlight compiles and updates the window.
    if (highlight != FHighlight) SetHighlight(highlight);
  }
  SetAutoUpdate(Ini.ReadBool(kTest, u"Update", FAutoUpdate));
  if (Prefs.PreserveHistory) {
    LoadHistorySettings(Ini, NoCommandLineAction);
  } else if (NoCommandLineAction) {
    if (Prefs.PreserveRegex) {
      try {
        if (auto action = ReadActionValue(Ini, kAction, kAction)) {
          // Copies into the existing entry, so the list and FCurrentAction go on pointing to the
          // same object.
          FCurrentAction->Assign(*action);
          if (!action->Description.empty()) FHistoryList.front().Label = action->GetCaption();
        }
      } catch (const Exception&) {
        // The current action stays as it was.
      }
    } else {
      const std::u16string id = Ini.ReadString(kFlavors, u"BuiltInSelected", u"");
      // An Id that is no longer in the flavor list falls through to the flavor written out in
      // full, and to the default one if that cannot be read.
      if (!id.empty() && VantoFlavors().ContainsId(id)) {
        FCurrentAction->SetFlavor(TVantoFlavor::FindBuiltIn(id));
      } else {
        TVantoFlavor flavor;
        try {
          flavor.ReadIni(Ini, u"Selected");
          flavor.ResolveInList();
        } catch (const Exception&) {
          flavor = VantoFlavors().GetDefault();
        }
        FCurrentAction->SetFlavor(flavor);
      }
      // Only the flavor was stored here, so the options start from that flavor's defaults.
      FCurrentAction->ResetToFlavorDefaults();
    }
  }
  // A target that differs from an empty flavor was given on the command line and wins over the
  // stored one.
  if (CommandLine().CmdConvertTarget.Differs(TVantoFlavor())) {
    TakeCallerConvertSettings();
    return;
  }
  if (Prefs.PreserveRegex || Prefs.PreserveHistory) {
    const std::u16string caption = Ini.ReadString(kConvert, u"Flavor", FConvertTarget.Caption);
    const int32_t index = VantoFlavors().IndexOfCaption(caption);
    // The target is stored by its caption, so a preset renamed or removed since then gives the
    // default flavor.
    FConvertTarget = index >= 0 ? VantoFlavors()[index] : VantoFlavors().GetDefault();
  }
}

}  // namespace vtq
