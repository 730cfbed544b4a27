/*
 * Shows the downloadable colouring schemes in a dialog and lets the user install, update or remove
 * the selected one. The Download object holds the entries and their states and does the work; the
 * dialog mirrors them, with row i standing for entry i. Showing the window fetches the list, and
 * after an action ListViewChange brings the row and the buttons up to date before a message
 * appears. Clicked links and the proxy settings go through replaceable callbacks.
 */
#include "settings/ui/form_rarog_get_qt.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/controls/editor_control_qt.h"
#include "forum/net/proxy_settings.h"
#include "settings/ui/messages.h"
#include "shell/messages.h"
#include "syntax/syntax_url.h"

namespace vtq {

namespace {

QString Q(const std::u16string& Text) { return QString::fromStdU16String(Text); }

QPushButton* NewButton(QWidget* Parent, QLayout* Layout, const char16_t* Caption, const char* Name) {
  auto* button = new QPushButton(QString::fromUtf16(Caption), Parent);
  button->setObjectName(Name);
  Layout->addWidget(button);
  return button;
}

// Column numbers of the list; their order must match the header labels set in the constructor.
enum TColumn { colName, colMasks, colAuthor, colAdded, colUpdated, colInstalled };

}  // namespace

TFormRAROGet::TFormRAROGet(TCSCSList& List, QWidget* Parent)
    : QDialog(Parent), Download(List), MsgError(this), SyntaxParserURL(std::make_unique<TSyntaxParserURL>()) {
  setObjectName("FormRAROGet");
  setWindowTitle(QString::fromUtf16(msg::kSchemeDownloadCaption));
  setSizeGripEnabled(true);
  MsgError.Caption = kCapOops;
  MsgError.BitmapType = btError;
  TMessengerButton& ok = MsgError.Button1();
  ok.Visible = true;
  ok.Caption = u"太让人失望";
  ok.Default = true;
  ok.Cancel = true;
  ok.ModalResult = mrOk;

  auto* column = new QVBoxLayout(this);
  ListView = new QTreeWidget(this);
  ListView->setObjectName("ListView");
  ListView->setRootIsDecorated(false);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setHeaderLabels({QString::fromUtf16(u"计划"), QString::fromUtf16(u"扩展"), QString::fromUtf16(u"作者"),
                             QString::fromUtf16(u"添加"), QString::fromUtf16(u"更新"), QString::fromUtf16(u"安装")});
  column->addWidget(ListView, 2);
  EditComments = new TKVStringEditorControl(this);
  EditComments->setObjectName("EditComments");
  EditComments->SetReadOnly(true);
  EditComments->SetWordWrap(-1);
  EditComments->SetScrollBars(ssVertical);
  // The control gets a plain pointer, while the dialog keeps ownership of the parser.
  EditComments->SetSyntaxParser(SyntaxParserURL.get());
  column->addWidget(EditComments, 1);
  auto* row = new QHBoxLayout();
  BtnInstall = NewButton(this, row, u"安装", "BtnInstall");
  BtnUninstall = NewButton(this, row, u"卸载", "BtnUninstall");
  BtnUpdate = NewButton(this, row, u"更新", "BtnUpdate");
  BtnSettings = NewButton(this, row, u"设置。。。", "BtnSettings");
  row->addStretch();
  BtnClose = NewButton(this, row, u"关闭", "BtnClose");
  column->addLayout(row);
  // Buttons in a QDialog are auto-default, so without this Enter could start an install or a
  // removal. The close button keeps the property.
  for (QPushButton* b : {BtnInstall, BtnUninstall, BtnUpdate, BtnSettings}) b->setAutoDefault(false);
  resize(720, 480);

  connect(ListView, &QTreeWidget::itemSelectionChanged, this, [this] { ListViewChange(); });
  connect(BtnInstall, &QPushButton::clicked, this, [this] { BtnInstallClick(); });
  connect(BtnUninstall, &QPushButton::clicked, this, [this] { BtnUninstallClick(); });
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
  connect(BtnSettings, &QPushButton::clicked, this, [this] { BtnSettingsClick(); });
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  SyntaxParserURL->OnClickURL = [this](TKVLinearEditor*, const std::u16string& S) { SyntaxParserURLClickURL(S); };
  // An address that already starts with "mailto:" is passed on unchanged; others get the prefix.
  SyntaxParserURL->OnClickMail = [this](TKVLinearEditor*, const std::u16string& S) {
    SyntaxParserURLClickURL(S.rfind(u"mailto:", 0) == 0 ? S : u"mailto:" + S);
  };
  // This default hands the address to the desktop; assigning another function replaces it.
  OnOpenUrl = [](const std::u16string& Address) { QDesktopServices::openUrl(QUrl(Q(Address))); };
  // With no row selected yet, this puts the comments and buttons into their initial state.
  ListViewChange();
}

// The parser is a member and is destroyed before the QDialog base deletes its child widgets, so
// the control must let go of it first.
TFormRAROGet::~TFormRAROGet() { EditComments->SetSyntaxParser(nullptr); }

int32_t TFormRAROGet::SelectedRow() const {
  const QList<QTreeWidgetItem*> items = ListView->selectedItems();
  // -1 stands for no selection and is passed on to Download as it is.
  return items.isEmpty() ? -1 : ListView->indexOfTopLevelItem(items.first());
}

void TFormRAROGet::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Spontaneous events come from the window system, for example when a minimized window is
  // restored; they must not fetch the list again.
  if (!Event->spontaneous()) FetchList(true);
}

void TFormRAROGet::hideEvent(QHideEvent* Event) {
  if (!Event->spontaneous()) Download.Hide();
  QDialog::hideEvent(Event);
}

void TFormRAROGet::FetchList(bool Showing) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ListView->clear();
  EditComments->SetText(u"");
  // The outcome is held back until the list is filled and the normal cursor is back, so the
  // message does not appear under a wait cursor.
  const TSchemeDownload::TOutcome outcome = Showing ? Download.Show() : Download.FetchList();
  FillList();
  QApplication::restoreOverrideCursor();
  ShowOutcome(outcome);
}

void TFormRAROGet::FillList() {
  ListView->clear();
  // Entries and States are parallel, and the rows are added in their order. Sorting the view would
  // break the link, because SelectedRow is used as an index into both.
  for (size_t i = 0; i < Download.Entries.size(); ++i) {
    const TSchemeListEntry& e = Download.Entries[i];
    auto* item = new QTreeWidgetItem(ListView);
    item->setText(colName, Q(e.Name));
    item->setText(colMasks, Q(e.Masks));
    item->setText(colAuthor, Q(e.Author));
    item->setText(colAdded, Q(e.Added));
    item->setText(colUpdated, Q(e.Updated));
    item->setText(colInstalled, Q(Download.States[i]));
  }
  ListView->header()->resizeSections(QHeaderView::ResizeToContents);
  // Rebuilding the rows leaves none selected, so the comments and buttons are reset.
  ListViewChange();
}

void TFormRAROGet::ShowOutcome(const TSchemeDownload::TOutcome& Outcome) {
  // The focus moves before the message runs, so after a failed connection the user returns to the
  // settings button. It happens even when there is no message text.
  if (Outcome.ConnectionFailed) BtnSettings->setFocus();
  if (Outcome.Message.empty()) return;
  MsgError.SetLinesText(Outcome.Message);
  MsgError.Execute();
}

void TFormRAROGet::ListViewChange() {
  const int32_t row = SelectedRow();
  if (row >= 0 && static_cast<size_t>(row) < Download.Entries.size()) {
    EditComments->SetText(Download.Entries[static_cast<size_t>(row)].Description);
    // An action may have changed the state since the row was filled, so its cell is written again.
    // The button handlers rely on this instead of rebuilding the list.
    ListView->topLevelItem(row)->setText(colInstalled, Q(Download.States[static_cast<size_t>(row)]));
  } else {
    EditComments->SetText(u"");
  }
  // Download decides what is possible, also for row -1.
  const TSchemeDownload::TButtons buttons = Download.ButtonsFor(row);
  BtnInstall->setEnabled(buttons.Install);
  BtnUpdate->setEnabled(buttons.Update);
  BtnUninstall->setEnabled(buttons.Uninstall);
}

void TFormRAROGet::BtnInstallClick() {
  const TSchemeDownload::TOutcome outcome = Download.Install(SelectedRow());
  // The refresh comes before the message, so the row behind it already shows the result.
  ListViewChange();
  ShowOutcome(outcome);
}

void TFormRAROGet::BtnUpdateClick() {
  const TSchemeDownload::TOutcome outcome = Download.Update(SelectedRow());
  ListViewChange();
  ShowOutcome(outcome);
}

void TFormRAROGet::BtnUninstallClick() {
  Download.Uninstall(SelectedRow());
  ListViewChange();
}

// A handler shared by all dialogs of this class, used when a dialog has no OnProxySettings of its
// own.
std::function<bool(TProxySettings&)> TFormRAROGet::ProxySettingsEditor;

void TFormRAROGet::BtnSettingsClick() {
  const std::function<bool(TProxySettings&)>& edit = OnProxySettings ? OnProxySettings : ProxySettingsEditor;
  // Nothing further happens without a handler or a proxy object, or when the editor returns false.
  // The order matters: Proxy is tested before it is dereferenced.
  if (!edit || !Download.Proxy || !edit(*Download.Proxy)) return;
  // The settings reach the client at the next request; a list not yet
  // received is asked for again.
  if (!Download.ListReceived) FetchList(false);
}

void TFormRAROGet::SyntaxParserURLClickURL(const std::u16string& Address) {
  const std::u16string openable = OpenableSchemeAddress(Address);
  // An empty result means that the address is not to be opened, and the click is ignored.
  if (!openable.empty() && OnOpenUrl) OnOpenUrl(openable);
}

}  // namespace vtq
