/*
 * Shows an action with its parameters in a grid and returns a copy with the values filled in.
 * Execute calls Prepare, which loads the grid and both preview editors, then runs the dialog and
 * hands the outcome to Result. Each edited value makes UpdatePreview rebuild both texts from the
 * original action, and Result takes the final texts from the editors. action_ is borrowed from the
 * caller between Prepare and Result and is null afterwards.
 */
#include "data/ui/form_library_use.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "data/ui/messages.h"
#include "data/vanto_action.h"
#include "editor/controls/editor_control_qt.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

constexpr int kGridDefaultColumnWidth = 160;
constexpr int kGridDefaultRowHeight = 18;

}  // namespace

// One pass from left to right; inserted values are not searched again, so a value may contain the
// name. With Name %N% and Value %N%1, the text a%N%b%N% gives a%N%1b%N%1.
std::u16string ReplaceParameter(const std::u16string& Text, const std::u16string& Name, const std::u16string& Value) {
  // An empty name would match everywhere without advancing i, and the loop would not end.
  if (Name.empty()) return Text;
  std::u16string Out;
  size_t i = 0;
  while (i < Text.size()) {
    if (i + Name.size() <= Text.size() && UnicodeSameText(std::u16string_view(Text).substr(i, Name.size()), Name)) {
      Out += Value;
      i += Name.size();
    } else {
      Out += Text[i++];
    }
  }
  return Out;
}

TFormLibraryUse::TFormLibraryUse(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FormLibraryUse"));
  setWindowTitle(QString::fromUtf16(msg::kLibraryUseCaption));
  setProperty("HelpContext", kHelpContext);
  setMinimumSize(500, 400);
  auto* layout = new QVBoxLayout(this);

  LabelParam = new QLabel(QString::fromUtf16(msg::kLibraryUseParams), this);
  GridParam = new QTableWidget(0, 3, this);
  GridParam->setObjectName(QStringLiteral("GridParam"));
  LabelParam->setBuddy(GridParam);
  // FormCreate: the header texts.
  GridParam->setHorizontalHeaderLabels(
      {QString::fromUtf16(msg::kLibraryUseColParam), QString::fromUtf16(msg::kLibraryUseColDescription),
       QString::fromUtf16(msg::kLibraryUseColValue)});
  GridParam->verticalHeader()->hide();
  GridParam->verticalHeader()->setDefaultSectionSize(kGridDefaultRowHeight);
  GridParam->horizontalHeader()->setDefaultSectionSize(kGridDefaultColumnWidth);
  GridParam->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  GridParam->setEditTriggers(QAbstractItemView::AllEditTriggers);
  GridParam->setSelectionMode(QAbstractItemView::SingleSelection);
  for (int c = 0; c < 3; ++c) GridParam->setColumnWidth(c, kGridDefaultColumnWidth);
  layout->addWidget(LabelParam);
  layout->addWidget(GridParam, 1);

  LabelRegex = new QLabel(QString::fromUtf16(msg::kLibraryUseRegex), this);
  EditRegex = new TKVStringEditorControl(this);
  EditRegex->setObjectName(QStringLiteral("EditRegex"));
  LabelRegex->setBuddy(EditRegex);
  layout->addWidget(LabelRegex);
  layout->addWidget(EditRegex, 1);

  LabelReplace = new QLabel(QString::fromUtf16(msg::kLibraryUseReplace), this);
  EditReplace = new TKVStringEditorControl(this);
  EditReplace->setObjectName(QStringLiteral("EditReplace"));
  LabelReplace->setBuddy(EditReplace);
  layout->addWidget(LabelReplace);
  layout->addWidget(EditReplace, 1);

  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  layout->addWidget(line);
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  BtnOk = Buttons->button(QDialogButtonBox::Ok);
  BtnCancel = Buttons->button(QDialogButtonBox::Cancel);
  BtnHelp = Buttons->button(QDialogButtonBox::Help);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
  layout->addWidget(Buttons);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(BtnHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(kHelpContext);
  });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // F1 goes through the button, so both ways run the same handler.
  connect(f1, &QShortcut::activated, BtnHelp, &QPushButton::click);

  // GridParamSetEditText: every change of a value shows in the preview.
  connect(GridParam, &QTableWidget::itemChanged, this, [this](QTableWidgetItem*) {
    // Setting cells in Prepare can raise this signal too; filling_ holds the preview back until
    // the rows are complete.
    if (!filling_) UpdatePreview();
  });
  setTabOrder(GridParam, EditRegex);
  setTabOrder(EditRegex, EditReplace);
  setTabOrder(EditReplace, BtnOk);
}

TFormLibraryUse::~TFormLibraryUse() = default;

void TFormLibraryUse::SetupEditor(TKVStringEditorControl& Editor) {
  Editor.SetText(u"");
  if (ApplyEditorSettings) ApplyEditorSettings(Editor);
  // These calls come after ApplyEditorSettings, so its settings cannot make the preview editable
  // or change its wrapping and tabs.
  Editor.SetReadOnly(true);
  Editor.SetWordWrap(-1);
  Editor.WantTabs = true;
  Editor.SetTabSize(8);
}

void TFormLibraryUse::Prepare(const TVantoAction& Action) {
  // Just the address is kept, so Action has to stay alive until Result has run.
  action_ = &Action;
  SetupEditor(*EditRegex);
  SetupEditor(*EditReplace);
  EditRegex->SetSyntaxParser(RegexSyntaxParser);
  const bool replace = Action.Purpose == rpReplace;
  LabelReplace->setEnabled(replace);
  EditReplace->setEnabled(replace);
  filling_ = true;
  // An action without a parameter list gives an empty grid.
  const int32_t count = Action.Parameters ? Action.Parameters->Count() : 0;
  GridParam->setRowCount(count);
  for (int32_t i = 0; i < count; ++i) {
    const TVantoActionParam& p = Action.Parameters->Param(i);
    auto* name = new QTableWidgetItem(QString::fromStdU16String(Action.Parameters->Name(i)));
    auto* description = new QTableWidgetItem(QString::fromStdU16String(p.Description));
    // The first two columns are fixed: only the value can be edited.
    name->setFlags(Qt::ItemIsEnabled);
    description->setFlags(Qt::ItemIsEnabled);
    GridParam->setItem(i, 0, name);
    GridParam->setItem(i, 1, description);
    GridParam->setItem(i, 2, new QTableWidgetItem(QString::fromStdU16String(p.DefaultValue)));
  }
  filling_ = false;
  if (count > 0) GridParam->setCurrentCell(0, 2);
  // Needed even with no parameters, since SetupEditor has left both editors empty.
  UpdatePreview();
  FormResize();
}

void TFormLibraryUse::UpdatePreview() {
  if (!action_) return;
  // Starting from the action and not from the editors keeps the parameter names findable after
  // earlier edits.
  std::u16string regex = action_->Regex;
  const bool replace = action_->Purpose == rpReplace;
  std::u16string replacement = replace ? action_->Replace : std::u16string();
  for (int row = 0; row < GridParam->rowCount(); ++row) {
    const QTableWidgetItem* name = GridParam->item(row, 0);
    const QTableWidgetItem* value = GridParam->item(row, 2);
    if (!name) continue;
    const std::u16string n = name->text().toStdU16String();
    // A missing value cell counts as empty text, which removes the name from the result.
    const std::u16string v = value ? value->text().toStdU16String() : std::u16string();
    // Rows apply in order to the text so far, so a later name is also replaced inside an earlier
    // value: with A set to B and B set to x, the text A becomes B, then x.
    regex = ReplaceParameter(regex, n, v);
    if (replace) replacement = ReplaceParameter(replacement, n, v);
  }
  EditRegex->SetText(regex);
  EditReplace->SetText(replacement);
}

std::unique_ptr<TVantoAction> TFormLibraryUse::Result(bool Accepted) {
  std::unique_ptr<TVantoAction> result;
  if (Accepted && action_) {
    result = std::make_unique<TVantoAction>();
    result->AssignRegex(*action_);
    // The previewed texts overwrite whatever AssignRegex put there. For a purpose other than
    // replace, UpdatePreview left the second editor empty, so Replace comes out empty.
    result->Regex = EditRegex->GetText();
    result->Replace = EditReplace->GetText();
  }
  // Dropped on cancel too; from here on UpdatePreview returns at once until the next Prepare.
  action_ = nullptr;
  return result;
}

std::unique_ptr<TVantoAction> TFormLibraryUse::Execute(const TVantoAction& Action) {
  Prepare(Action);
  // Subtracting the dialog's own centre gives its top-left corner: 500 by 400 on a 1920 by 1040
  // area starting at 0,0 goes to 710,320.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  const bool accepted = exec() == QDialog::Accepted;
  return Result(accepted);
}

void TFormLibraryUse::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  FormResize();
}

void TFormLibraryUse::FormResize() {
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The description column takes what is left: a grid 700 wide with outer columns of 160 and a
  // scroll bar of 16 leaves 356. At 480 the rest is 136, so the minimum of 160 applies and the
  // columns no longer fit the width.
  const int rest = GridParam->width() - GridParam->columnWidth(0) - GridParam->columnWidth(2) - scroll - 8;
  GridParam->setColumnWidth(1, std::max(rest, kGridDefaultColumnWidth));
}

}  // namespace vtq
