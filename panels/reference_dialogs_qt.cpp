/*
 * Builds the dialogs for quantifiers, backreferences, calls and recursions, and keeps their
 * controls in step with an object that holds the real state. A user action changes that object,
 * then Refresh writes its values and enabled states back to the controls, guarded so that this
 * does not count as new input. The Execute methods prepare the state, run the modal loop and, on
 * OK, hand back edits or have the choice write its result. The recursion dialog has no Execute: it
 * works on its own Behavior and recomputes it when shown.
 */
#include "panels/reference_dialogs_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "panels/insert_dialog_messages.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

// Parent owns the button and also decides its exclusive set, since Qt radio buttons with the same
// parent switch each other off. Buttons that must be chosen independently therefore need different
// parents, such as the two group boxes of the call dialog.
QRadioButton* Radio(const char16_t* Caption, const char* Name, QWidget* Parent, QLayout* Layout) {
  auto* radio = new QRadioButton(InsertDialogText(Caption), Parent);
  radio->setObjectName(QLatin1String(Name));
  Layout->addWidget(radio);
  return radio;
}

// Only changes whether the button can be used. Callers set the checked button themselves
// afterwards.
void Select(QRadioButton* Radio, bool Enabled) {
  const QSignalBlocker block(Radio);
  Radio->setEnabled(Enabled);
}

}  // namespace

// ---------------------------------------------------------------------------
// Quantifier

TFormQuantifier::TFormQuantifier(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormQuantifier"));
  setWindowTitle(InsertDialogText(kCapQuantifier));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  layout->addLayout(form);
  EditMin = new QSpinBox(this);
  EditMin->setObjectName(QStringLiteral("EditMin"));
  EditMin->setRange(0, TQuantifierChoice::kMaxRepeat);
  form->addRow(InsertDialogText(kCapMinimum), EditMin);
  auto* max_row = new QHBoxLayout;
  EditMax = new QSpinBox(this);
  EditMax->setObjectName(QStringLiteral("EditMax"));
  // The lower limit of 1 matches the clamp in SetMax, so the box cannot show a maximum that the
  // choice would change.
  EditMax->setRange(1, TQuantifierChoice::kMaxRepeat);
  CheckUnlimited = new QCheckBox(InsertDialogText(kCapUnlimited), this);
  CheckUnlimited->setObjectName(QStringLiteral("CheckUnlimited"));
  max_row->addWidget(EditMax, 1);
  max_row->addWidget(CheckUnlimited);
  form->addRow(InsertDialogText(kCapMaximum), max_row);
  auto* kinds = new QHBoxLayout;
  RadioGreedy = Radio(kCapGreedy, "RadioGreedy", this, kinds);
  RadioLazy = Radio(kCapLazy, "RadioLazy", this, kinds);
  RadioPossessive = Radio(kCapPossessive, "RadioPossessive", this, kinds);
  // Checked before the handlers are connected, so this does not reach Choice.
  RadioGreedy->setChecked(true);
  layout->addLayout(kinds);
  layout->addWidget(Buttons);
  // SetMin can also raise the maximum, and either setter can change what is enabled, so the whole
  // dialog is refreshed. Entering a minimum of 5 while the maximum is 2 shows 5 in both boxes.
  connect(EditMin, &QSpinBox::valueChanged, this, [this](int Value) {
    Choice.SetMin(Value);
    Refresh();
  });
  connect(EditMax, &QSpinBox::valueChanged, this, [this](int Value) {
    Choice.SetMax(Value);
    Refresh();
  });
  connect(CheckUnlimited, &QCheckBox::toggled, this, [this](bool Value) {
    Choice.SetUnlimited(Value);
    Refresh();
  });
  // toggled fires for the button going off as well as for the one going on, so the kind is read
  // from the buttons and not from the signal's value. No other control depends on the kind, so no
  // Refresh is needed.
  auto kind = [this] {
    Choice.Kind = RadioLazy->isChecked()         ? TQuantifierChoice::qkLazy
                  : RadioPossessive->isChecked() ? TQuantifierChoice::qkPossessive
                                                 : TQuantifierChoice::qkGreedy;
  };
  for (QRadioButton* r : {RadioGreedy, RadioLazy, RadioPossessive}) connect(r, &QRadioButton::toggled, this, kind);
}

// All six controls are silenced first. Otherwise setting the minimum would call SetMin and a
// nested Refresh while the other controls still show old values, and could change the choice being
// displayed. Exclusive radio buttons clear each other without signals, so blocking them does not
// leave two checked.
void TFormQuantifier::Refresh() {
  for (QObject* o : std::initializer_list<QObject*>{EditMin, EditMax, CheckUnlimited, RadioGreedy, RadioLazy,
                                                    RadioPossessive})
    o->blockSignals(true);
  EditMin->setValue(Choice.Min);
  EditMax->setValue(Choice.Max);
  CheckUnlimited->setChecked(Choice.Unlimited);
  EditMax->setEnabled(!Choice.Unlimited);
  RadioLazy->setEnabled(Choice.LazyEnabled);
  RadioPossessive->setEnabled(Choice.PossessiveEnabled);
  (Choice.Kind == TQuantifierChoice::qkLazy         ? RadioLazy
   : Choice.Kind == TQuantifierChoice::qkPossessive ? RadioPossessive
                                                    : RadioGreedy)
      ->setChecked(true);
  BtnOk->setEnabled(Choice.OkEnabled);
  for (QObject* o : std::initializer_list<QObject*>{EditMin, EditMax, CheckUnlimited, RadioGreedy, RadioLazy,
                                                    RadioPossessive})
    o->blockSignals(false);
}

// SelStart and SelEnd may already have been moved to a whole character class by Prepare, even when
// this returns false. Edits is filled only on success.
bool TFormQuantifier::Execute(TRegexGenerator& Generator, TRegexTreeToken* Context, int32_t& SelStart,
                              int32_t& SelEnd, std::vector<TQuantifierChoice::TEdit>& Edits) {
  Choice.Prepare(Generator, Context, SelStart, SelEnd);
  Refresh();
  EditMin->setFocus();
  EditMin->selectAll();
  // OkEnabled is tested as well as the result, so an accepted dialog still yields no edits for a
  // quantifier of exactly 1.
  if (exec() != QDialog::Accepted || !Choice.OkEnabled) return false;
  Edits = Choice.Apply(SelStart, SelEnd);
  return true;
}

// ---------------------------------------------------------------------------
// Backreferences, replacement backreferences and calls

TFormBackreference::TFormBackreference(TBackreferenceChoice::TKind Kind, QWidget* Parent)
    : TInsertDialog(Parent), Choice(Kind) {
  // Kind also decides which extra group boxes are built below. Those of the other kinds stay null,
  // and Refresh tests the pointers before using them.
  setObjectName(Kind == TBackreferenceChoice::bkCall      ? QStringLiteral("FormCall")
                : Kind == TBackreferenceChoice::bkReplace ? QStringLiteral("FormBackreferenceReplace")
                                                          : QStringLiteral("FormBackreference"));
  setWindowTitle(InsertDialogText(Kind == TBackreferenceChoice::bkCall ? kCapCall : kCapBackreference));
  auto* layout = new QVBoxLayout(this);
  EditRegex = new TKVStringEditorControl(this);
  EditRegex->setObjectName(QStringLiteral("EditRegex"));
  EditRegex->SetWordWrap(0);
  EditRegex->setMinimumHeight(60);
  layout->addWidget(EditRegex, 1);
  auto* row = new QHBoxLayout;
  layout->addLayout(row);
  GroupBackreference = new QGroupBox(InsertDialogText(kCapGroup), this);
  GroupBackreference->setObjectName(QStringLiteral("GroupBackreference"));
  auto* groups = new QGridLayout(GroupBackreference);
  RadioNumber = new QRadioButton(InsertDialogText(kCapGroupNumber), GroupBackreference);
  RadioNumber->setObjectName(QStringLiteral("RadioNumber"));
  RadioNumber->setChecked(true);
  EditNumber = new QSpinBox(GroupBackreference);
  EditNumber->setObjectName(QStringLiteral("EditNumber"));
  // A provisional range, since the number of groups is known only after Prepare. Refresh then sets
  // the real maximum.
  EditNumber->setRange(1, 99);
  RadioNamed = new QRadioButton(InsertDialogText(kCapGroupName), GroupBackreference);
  RadioNamed->setObjectName(QStringLiteral("RadioNamed"));
  ComboName = new QComboBox(GroupBackreference);
  ComboName->setObjectName(QStringLiteral("ComboName"));
  groups->addWidget(RadioNumber, 0, 0);
  groups->addWidget(EditNumber, 0, 1);
  groups->addWidget(RadioNamed, 1, 0);
  groups->addWidget(ComboName, 1, 1);
  row->addWidget(GroupBackreference, 1);
  if (Kind == TBackreferenceChoice::bkReplace) {
    GroupCase = new QGroupBox(InsertDialogText(kCapCase), this);
    GroupCase->setObjectName(QStringLiteral("GroupCase"));
    auto* cases = new QVBoxLayout(GroupCase);
    // The first number is both the index into RadioCase and the value stored in Choice.CaseMode.
    // Slot 5 stays null, so code that loops over the array must test each pointer.
    const std::pair<uint8_t, std::pair<const char16_t*, const char*>> modes[] = {
        {0, {kCapCaseNone, "RadioCaseNone"}},
        {1, {kCapCaseUpper, "RadioCaseUpper"}},
        {2, {kCapCaseLower, "RadioCaseLower"}},
        {3, {kCapCaseInitial, "RadioCaseInitial"}},
        {4, {kCapCaseFirst, "RadioCaseFirst"}},
        {6, {kCapCaseFirstUpperRestLower, "RadioCaseFirstUpperRestLower"}},
        {7, {kCapCaseFirstLowerRestUpper, "RadioCaseFirstLowerRestUpper"}},
        {8, {kCapCaseFirstUpper, "RadioCaseFirstUpper"}},
        {9, {kCapCaseFirstLower, "RadioCaseFirstLower"}}};
    for (const auto& [mode, names] : modes) {
      RadioCase[mode] = Radio(names.first, names.second, GroupCase, cases);
      // The button going off also sends toggled, and only the one going on may store its mode. The
      // init capture copies mode, which is a structured binding and cannot be captured by plain
      // name before C++20.
      connect(RadioCase[mode], &QRadioButton::toggled, this, [this, mode = mode](bool On) {
        if (On) Choice.CaseMode = mode;
      });
    }
    // The handlers are already connected here, so this also sets Choice.CaseMode to 0.
    RadioCase[0]->setChecked(true);
    row->addWidget(GroupCase);
  }
  if (Kind == TBackreferenceChoice::bkCall) {
    GroupAtomic = new QGroupBox(InsertDialogText(kCapBacktracking), this);
    GroupAtomic->setObjectName(QStringLiteral("GroupAtomic"));
    auto* atomic = new QVBoxLayout(GroupAtomic);
    RadioBacktrack = Radio(kCapBacktrack, "RadioBacktrack", GroupAtomic, atomic);
    RadioAtomic = Radio(kCapAtomic, "RadioAtomic", GroupAtomic, atomic);
    RadioBacktrack->setChecked(true);
    GroupCapture = new QGroupBox(InsertDialogText(kCapCapturing), this);
    GroupCapture->setObjectName(QStringLiteral("GroupCapture"));
    auto* capture = new QVBoxLayout(GroupCapture);
    RadioCapture[TCallBehavior::cbNoCapture] = Radio(kCapNoCapture, "RadioNoCapture", GroupCapture, capture);
    RadioCapture[TCallBehavior::cbCapture] = Radio(kCapCapture, "RadioCapture", GroupCapture, capture);
    RadioCapture[TCallBehavior::cbIsolated] = Radio(kCapIsolated, "RadioIsolated", GroupCapture, capture);
    RadioCapture[TCallBehavior::cbPopCapture] = Radio(kCapPopCapture, "RadioPopCapture", GroupCapture, capture);
    RadioCapture[TCallBehavior::cbNoCapture]->setChecked(true);
    auto* behaviour = new QVBoxLayout;
    behaviour->addWidget(GroupAtomic);
    behaviour->addWidget(GroupCapture);
    row->addLayout(behaviour);
    // clicked comes only from user action and not from setChecked, so Refresh can check these
    // buttons without starting the handlers again. The argument of BehaviorChanged tells an atomic
    // choice (true) from a capture choice (false).
    for (QRadioButton* r : {RadioBacktrack, RadioAtomic})
      connect(r, &QRadioButton::clicked, this, [this] {
        Choice.Behavior.Atomic = RadioAtomic->isChecked();
        Choice.BehaviorChanged(true);
        Refresh();
      });
    // The index is cast straight to TCapture, so the four enum values must stay 0 to 3.
    for (int c = 0; c < 4; ++c)
      connect(RadioCapture[c], &QRadioButton::clicked, this, [this, c] {
        Choice.Behavior.Capture = TCallBehavior::TCapture(c);
        Choice.BehaviorChanged(false);
        Refresh();
      });
  }
  layout->addWidget(Buttons);
  // Runs for caret moves made by code too, so the handler checks updating_ before it acts.
  EditRegex->OnCaretMoved = [this] { EditRegexCaretMoved(); };
  // Filling the list in Refresh changes the index several times, which updating_ hides. Before the
  // first Prepare there is no tree to search, so nothing happens. An index of -1 passes an empty
  // name.
  connect(ComboName, &QComboBox::currentIndexChanged, this, [this] {
    if (updating_ || !Choice.Tree()) return;
    ShowGroup(Choice.ChooseName(ComboName->currentIndex() < 0 ? std::u16string() : ComboName->currentText().toStdU16String()));
    Refresh();
  });
  connect(EditNumber, &QSpinBox::valueChanged, this, [this](int Value) {
    if (updating_ || !Choice.Tree()) return;
    ShowGroup(Choice.ChooseNumber(Value));
    Refresh();
  });
  // Switching between name and number picks the stored value again, so that the editor selects the
  // group it refers to.
  connect(RadioNamed, &QRadioButton::clicked, this, [this] {
    Choice.SetNamed(true);
    ShowGroup(Choice.ChooseName(Choice.Name));
    Refresh();
  });
  connect(RadioNumber, &QRadioButton::clicked, this, [this] {
    Choice.SetNamed(false);
    ShowGroup(Choice.ChooseNumber(Choice.Number));
    Refresh();
  });
  resize(560, 320);
}

// The editor is a child widget, so the base class destroys it after this class's members are gone.
// Clearing the callback keeps a late caret event from reaching them.
TFormBackreference::~TFormBackreference() { EditRegex->OnCaretMoved = nullptr; }

// updating_ is a plain flag and not a counter: Refresh and ShowGroup both clear it at their end.
// Neither may be called inside another stretch that still needs it set.
void TFormBackreference::Refresh() {
  updating_ = true;
  const QSignalBlocker a(RadioNumber), b(RadioNamed);
  RadioNumber->setEnabled(Choice.NumberEnabled);
  EditNumber->setEnabled(Choice.NumberEnabled);
  // The maximum must be set before the value, because a spin box clamps its value to its range.
  // With the maximum still at 99, a group number of 110 would become 99.
  EditNumber->setMaximum(Choice.NumberEnabled ? Choice.NumberMax : 99);
  EditNumber->setValue(Choice.Number);
  // Shows an empty box where no number can be chosen.
  if (!Choice.NumberEnabled) EditNumber->clear();
  RadioNamed->setEnabled(Choice.NamedEnabled);
  ComboName->setEnabled(Choice.NamedEnabled);
  QStringList names;
  for (const std::u16string& name : Choice.Names) names << InsertDialogText(name);
  QStringList shown;
  for (int i = 0; i < ComboName->count(); ++i) shown << ComboName->itemText(i);
  // Refresh runs after caret moves too, so the list is rebuilt only when the names differ.
  if (shown != names) {
    ComboName->clear();
    ComboName->addItems(names);
  }
  // findText gives -1 for a name that is not listed, which leaves the box with nothing selected.
  // The default match is case-sensitive, so names that differ only in case stay distinct.
  ComboName->setCurrentIndex(ComboName->findText(InsertDialogText(Choice.Name)));
  (Choice.Named ? RadioNamed : RadioNumber)->setChecked(true);
  // Mode 0, no conversion, is left out and stays available whatever the choice allows.
  if (GroupCase)
    for (int mode = 1; mode < 10; ++mode)
      if (RadioCase[mode]) RadioCase[mode]->setEnabled(Choice.CaseEnabled[mode]);
  // This may send toggled, but the handler then stores the mode that Choice already holds.
  if (GroupCase && RadioCase[Choice.CaseMode]) RadioCase[Choice.CaseMode]->setChecked(true);
  if (GroupAtomic) {
    const TCallBehavior& b = Choice.Behavior;
    Select(RadioBacktrack, b.BacktrackEnabled);
    Select(RadioAtomic, b.AtomicEnabled);
    (b.Atomic ? RadioAtomic : RadioBacktrack)->setChecked(true);
    for (int c = 0; c < 4; ++c) Select(RadioCapture[c], b.CaptureEnabled[c]);
    RadioCapture[b.Capture]->setChecked(true);
  }
  BtnOk->setEnabled(Choice.OkEnabled);
  updating_ = false;
}

// Selects the group in the regex copy. A null group leaves the selection as it was. The flag is
// raised because selecting can move the caret, and the caret handler would take that for a new
// pick by the user.
void TFormBackreference::ShowGroup(const TRegexTreeToken* Group) {
  if (!Group) return;
  updating_ = true;
  EditRegex->SelectOffsets(Group->StartPos, Group->EndPos, false);
  updating_ = false;
}

// Lets the user pick a group by placing the caret. std::min gives the start of the selection
// whichever end comes first, and the dialog is refreshed only when the choice reports a change.
void TFormBackreference::EditRegexCaretMoved() {
  if (updating_ || !Choice.Tree()) return;
  const int32_t from = EditRegex->GetSelectionFrom(), to = EditRegex->GetSelectionTo();
  if (Choice.CaretMoved(EditRegex->GetCaretOffset(), EditRegex->GetEditorData()->Size, from != to, std::min(from, to)))
    Refresh();
}

// The editor must hold the same text that Choice parses, since ShowGroup uses token offsets as
// editor offsets. Read-only mode keeps the two equal.
void TFormBackreference::Prepare(const std::u16string& Regex, const TRegexOptionsFlavored* Options,
                                 TRegexFlavor Flavor, TRegexGeneratorBase& Writer, TRegexGenerator* RegexWriter,
                                 int32_t Number, const std::u16string& Name, uint8_t CaseMode, uint8_t CallAspect) {
  // Loading the text can move the caret while Choice still holds the tree of an earlier regex, so
  // the caret handler is kept out until the text is in place.
  updating_ = true;
  EditRegex->SetText(Regex);
  EditRegex->SetReadOnly(true);
  updating_ = false;
  Choice.Prepare(Regex, Options, Flavor, Writer, RegexWriter, Number, Name, CaseMode, CallAspect);
  Refresh();
}

// Nothing is written unless the dialog was accepted and the choice is complete enough for OK to be
// enabled.
bool TFormBackreference::Finish(bool Accepted) {
  if (!Accepted || !Choice.OkEnabled) return false;
  Choice.WriteResult();
  return true;
}

bool TFormBackreference::Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options,
                                 TRegexFlavor Flavor, TRegexGenerator& Generator, int32_t Number,
                                 const std::u16string& Name) {
  // The generator goes in twice, as the general writer and as the regex writer. The zeros stand
  // for no case conversion and no preset call aspect.
  Prepare(Regex, Options, Flavor, Generator, &Generator, Number, Name, 0, 0);
  return Finish(exec() == QDialog::Accepted);
}

bool TFormBackreferenceReplace::Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options,
                                        TRegexFlavor Flavor, TRegexReplaceGenerator& ReplaceGenerator, int32_t Number,
                                        const std::u16string& Name, uint8_t CaseMode) {
  // A replacement is not written by a regex generator, so the regex writer is null here.
  Prepare(Regex, Options, Flavor, ReplaceGenerator, nullptr, Number, Name, CaseMode, 0);
  return Finish(exec() == QDialog::Accepted);
}

bool TFormCall::Execute(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
                        TRegexGenerator& Generator, int32_t Number, const std::u16string& Name, uint8_t CallAspect) {
  Prepare(Regex, Options, Flavor, Generator, &Generator, Number, Name, 0, CallAspect);
  return Finish(exec() == QDialog::Accepted);
}

// ---------------------------------------------------------------------------
// Recursion

TFormRecurse::TFormRecurse(QWidget* Parent) : TInsertDialog(Parent) {
  setObjectName(QStringLiteral("FormRecurse"));
  setWindowTitle(InsertDialogText(kCapRecurse));
  auto* layout = new QVBoxLayout(this);
  GroupCapture = new QGroupBox(InsertDialogText(kCapCapturing), this);
  GroupCapture->setObjectName(QStringLiteral("GroupCapture"));
  auto* capture = new QVBoxLayout(GroupCapture);
  // These three and the atomic pair below have different group boxes as parents, so one choice in
  // each can be checked at the same time.
  RadioNoCapture = Radio(kCapNoCapture, "RadioNoCapture", GroupCapture, capture);
  RadioIsolated = Radio(kCapIsolated, "RadioIsolated", GroupCapture, capture);
  RadioPopCapture = Radio(kCapPopCapture, "RadioPopCapture", GroupCapture, capture);
  RadioNoCapture->setChecked(true);
  GroupAtomic = new QGroupBox(InsertDialogText(kCapBacktracking), this);
  GroupAtomic->setObjectName(QStringLiteral("GroupAtomic"));
  auto* atomic = new QVBoxLayout(GroupAtomic);
  RadioBacktrack = Radio(kCapBacktrack, "RadioBacktrack", GroupAtomic, atomic);
  RadioAtomic = Radio(kCapAtomic, "RadioAtomic", GroupAtomic, atomic);
  RadioBacktrack->setChecked(true);
  layout->addWidget(GroupCapture);
  layout->addWidget(GroupAtomic);
  layout->addWidget(Buttons);
  // The atomic choice can change which captures are allowed, so it goes through the recomputation,
  // while a capture choice below is only stored.
  for (QRadioButton* r : {RadioBacktrack, RadioAtomic})
    connect(r, &QRadioButton::clicked, this, [this] {
      Behavior.Atomic = RadioAtomic->isChecked();
      RadioBacktrackClick(true);
    });
  // cbCapture has no button here, so the values are paired with the buttons explicitly and not
  // taken from an index as in the call dialog.
  const std::pair<QRadioButton*, TCallBehavior::TCapture> captures[] = {
      {RadioNoCapture, TCallBehavior::cbNoCapture},
      {RadioIsolated, TCallBehavior::cbIsolated},
      {RadioPopCapture, TCallBehavior::cbPopCapture}};
  for (const auto& [radio, c] : captures)
    connect(radio, &QRadioButton::clicked, this, [this, c = c] { Behavior.Capture = c; });
}

// Recomputes what the flavor allows from the current Behavior, then shows it. Without a Generator
// the behaviour is shown as it stands. The argument says whether the user just changed the atomic
// choice.
void TFormRecurse::RadioBacktrackClick(bool FromAtomicChoice) {
  if (Generator) UpdateCallBehavior(*Generator, true, false, FromAtomicChoice, Behavior);
  Refresh();
}

// Needs no updating flag, because the handlers listen to clicked, which setChecked does not send.
void TFormRecurse::Refresh() {
  Select(RadioBacktrack, Behavior.BacktrackEnabled);
  Select(RadioAtomic, Behavior.AtomicEnabled);
  (Behavior.Atomic ? RadioAtomic : RadioBacktrack)->setChecked(true);
  Select(RadioNoCapture, Behavior.CaptureEnabled[TCallBehavior::cbNoCapture]);
  Select(RadioIsolated, Behavior.CaptureEnabled[TCallBehavior::cbIsolated]);
  Select(RadioPopCapture, Behavior.CaptureEnabled[TCallBehavior::cbPopCapture]);
  (Behavior.Capture == TCallBehavior::cbIsolated     ? RadioIsolated
   : Behavior.Capture == TCallBehavior::cbPopCapture ? RadioPopCapture
                                                     : RadioNoCapture)
      ->setChecked(true);
}

// Generator is set after construction, so the allowed choices can be worked out only now. This
// comes before the base class call so that the controls are up to date when it runs, and passes
// false because the user has picked nothing yet.
void TFormRecurse::showEvent(QShowEvent* Event) {
  RadioBacktrackClick(false);
  TInsertDialog::showEvent(Event);
}

}  // namespace vtq
