/*
 * Keeps a sorted list of named layouts and offers it as a menu for loading, saving and deleting
 * them. The number in an entry ties the name to its files and its extra section, so it stays the
 * same when a layout is overwritten. The owner's functions do the actual reading and writing of
 * bars and panels. Saving, and loading with SaveBars on, empty the menu before those functions run
 * and rebuild it afterwards, also when one of them throws.
 */
#include "shell/docking_layout_menu.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <algorithm>
#include <cstdio>

#include "shell/messages.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/system_folders.h"
#include "ui_docking_layout_menu.h"

namespace vtq {
namespace {

inline constexpr char16_t kSection[] = u"DockingLayouts";

std::u16string Number(int32_t N) { return Utf8ToUtf16(std::to_string(N)); }

// Serves for both sorting and equality, so "Work" and "work" count as the same name.
int CompareText(const std::u16string& A, const std::u16string& B) {
  return QString::compare(QString::fromStdU16String(A), QString::fromStdU16String(B), Qt::CaseInsensitive);
}

// The hourglass until the end of a scope.
struct TBusyCursor {
  // Qt stacks override cursors, so each set needs one restore. The destructor gives it on an early
  // return and on an exception alike.
  TBusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TBusyCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TFormDockingLayoutMenu::TFormDockingLayoutMenu(QWidget* Parent)
    : QDialog(Parent), Ui(std::make_unique<Ui::TFormDockingLayoutMenu>()) {
  Ui->setupUi(this);
  MsgAdd.Caption = kLayoutSaveCaption;
  MsgAdd.Lines = {kLayoutAskName};
  MsgAdd.Edit.Visible = true;
  MsgAdd.Button1() = TMessengerButton{bkOK, false, kBtnOK, true, true, {}, {}, mrOk, 1, true};
  MsgAdd.Button2() = TMessengerButton{bkCancel, true, kBtnCancel, false, true, {}, {}, mrCancel, 1, true};
  MsgOverwrite.Caption = kLayoutSaveCaption;
  MsgOverwrite.BitmapType = btConfirmation;
  MsgOverwrite.Lines = {kLayoutOverwrite};
  MsgOverwrite.Button1() = TMessengerButton{bkYes, false, kBtnYes, true, true, {}, {}, mrYes, 1, true};
  MsgOverwrite.Button2() = TMessengerButton{bkNo, false, kBtnNo, false, true, {}, {}, mrNo, 1, true};
  MsgOverwrite.Button3() = TMessengerButton{bkCancel, true, kBtnCancel, false, true, {}, {}, mrCancel, 1, true};
}

TFormDockingLayoutMenu::~TFormDockingLayoutMenu() = default;

TDockingLayoutMenu::TDockingLayoutMenu(QObject* Owner) : QObject(Owner) {}

TDockingLayoutMenu::~TDockingLayoutMenu() = default;

TFormDockingLayoutMenu& TDockingLayoutMenu::Dialog() {
  if (!dialog_) dialog_ = std::make_unique<TFormDockingLayoutMenu>();
  return *dialog_;
}

void TDockingLayoutMenu::SetMenu(QMenu* Value) {
  if (menu_ == Value) return;
  ClearMenu();
  menu_ = Value;
  if (menu_) {
    // The menu is not owned here, so its destruction must clear the pointer. The comparison keeps
    // the end of an earlier menu from clearing the current one.
    connect(menu_, &QObject::destroyed, this, [this, Value] {
      if (menu_ == Value) menu_ = nullptr;
    });
    BuildMenu();
  }
}

// A name may itself hold colons: "a:b:3" gives "a:b". Without a colon the name is empty.
std::u16string TDockingLayoutMenu::LayoutName(const std::u16string& Entry) {
  const size_t colon = Entry.rfind(u':');
  return colon == std::u16string::npos ? std::u16string() : Entry.substr(0, colon);
}

int32_t TDockingLayoutMenu::LayoutNumber(const std::u16string& Entry) {
  const size_t colon = Entry.rfind(u':');
  const std::u16string digits = colon == std::u16string::npos ? Entry : Entry.substr(colon + 1);
  // At most nine digits keep n within int32_t. The result 0 means no usable number, which the
  // callers rely on.
  if (digits.empty() || digits.size() > 9) return 0;
  int32_t n = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return 0;
    n = n * 10 + (c - u'0');
  }
  return n;
}

bool TDockingLayoutMenu::AddLayout(const std::u16string& Entry) {
  // The search needs layouts_ sorted by the same comparison. It covers the whole entry, so
  // "work:1" repeats "Work:1" but "Work:2" does not.
  auto at = std::lower_bound(layouts_.begin(), layouts_.end(), Entry,
                             [](const std::u16string& a, const std::u16string& b) { return CompareText(a, b) < 0; });
  if (at != layouts_.end() && CompareText(*at, Entry) == 0) return false;
  layouts_.insert(at, Entry);
  return true;
}

std::u16string TDockingLayoutMenu::GetLayoutFolder() const {
  if (PortableMode()) return ProgramFolder();
  // AppData is joined to Folder with nothing between them, so it has to end in a separator itself.
  return SystemFolders().AppData + Folder + u"/";
}

// Both kinds are tried and the results ignored: a layout saved with SaveBars off may have no
// "Bars" file.
void TDockingLayoutMenu::DeleteFiles(int32_t N) const {
  const std::u16string folder = GetLayoutFolder();
  for (const char16_t* kind : {u"Bars", u"Dock"})
    std::remove(Utf16ToUtf8(folder + kind + Number(N) + u".ini").c_str());
}

void TDockingLayoutMenu::LoadSettings(TMemIniFile& Ini, bool DeleteFilesToo) {
  SaveBars = Ini.ReadBool(kSection, u"SaveBars", SaveBars);
  // Only the entries the section holds below "Count": a damaged count costs nothing.
  const int32_t count = Ini.ReadInteger(kSection, u"Count", 0);
  for (int32_t i : IndexedKeys(Ini, kSection, u"DL", 0, count)) {
    const std::u16string entry = Ini.ReadString(kSection, u"DL" + Number(i), u"");
    const int32_t n = LayoutNumber(entry);
    // Passes over entries such as "Work", which has no number, and ":3", which has no name.
    if (n <= 0 || LayoutName(entry).empty()) continue;
    // Raised even for layouts being deleted, so a later save does not take one of their numbers.
    HighestNumber = std::max(HighestNumber, n);
    if (DeleteFilesToo)
      DeleteFiles(n);
    else
      AddLayout(entry);  // a repeated entry is skipped, the rest still load
  }
  if (menu_) BuildMenu();
}

void TDockingLayoutMenu::SaveSettings(TMemIniFile& Ini) {
  Ini.WriteBool(kSection, u"SaveBars", SaveBars);
  // Keys are numbered afresh from DL0. If the list shrinks from three entries to two, an old DL2
  // is not removed here, and Count keeps it from being read.
  Ini.WriteInteger(kSection, u"Count", static_cast<int32_t>(layouts_.size()));
  for (size_t i = 0; i < layouts_.size(); ++i) Ini.WriteString(kSection, u"DL" + Number(static_cast<int32_t>(i)), layouts_[i]);
}

void TDockingLayoutMenu::ClearMenu() {
  if (!menu_) return;
  // An item may be the one whose click runs this: it goes later.
  for (QAction* action : menu_->actions()) {
    menu_->removeAction(action);
    action->deleteLater();
  }
}

void TDockingLayoutMenu::BuildMenu() {
  if (!menu_) return;
  ClearMenu();
  if (layouts_.empty()) {
    menu_->addAction(QString::fromStdU16String(kLayoutNone))->setEnabled(false);
  } else {
    for (const std::u16string& entry : layouts_) {
      const int32_t n = LayoutNumber(entry);
      QAction* item = menu_->addAction(QString::fromStdU16String(LayoutName(entry)));
      item->setData(n);
      // The lambda holds the number by value, because a reference into layouts_ would not survive
      // a change of the list.
      connect(item, &QAction::triggered, this, [this, n] { LoadLayout(n); });
    }
  }
  menu_->addSeparator();
  connect(menu_->addAction(QString::fromStdU16String(kLayoutSave)), &QAction::triggered, this, [this] { SaveLayout(); });
  if (!layouts_.empty())
    connect(menu_->addAction(QString::fromStdU16String(kLayoutDelete)), &QAction::triggered, this,
            [this] { DeleteLayouts(); });
}

void TDockingLayoutMenu::LoadLayout(int32_t N) {
  const std::u16string folder = GetLayoutFolder();
  Loading = true;
  // Resets Loading on each way out, including an exception from the owner's functions.
  struct TLoadingFlag {
    bool& Flag;
    ~TLoadingFlag() { Flag = false; }
  } loading{Loading};
  const std::u16string section = u"DockingLayout" + Number(N);
  if (SaveBars) {
    ClearMenu();
    try {
      // DefaultBarCount starts at -1, which leaves the present tool bars alone.
      if (DefaultBarCount >= 0 && FreeToolBars) FreeToolBars(DefaultBarCount);
      if (LoadBarsFromFile) LoadBarsFromFile(folder + u"Bars" + Number(N) + u".ini");
      if (LoadDockFromFile) LoadDockFromFile(folder + u"Dock" + Number(N) + u".ini");
      if (OnExtraLoad) OnExtraLoad(this, section);
    } catch (...) {
      // After a failed load the owner is still told and the menu gets its items back, then the
      // exception goes on.
      if (OnLayoutLoaded) OnLayoutLoaded(this);
      BuildMenu();
      throw;
    }
    if (OnLayoutLoaded) OnLayoutLoaded(this);
    BuildMenu();
  } else {
    // The tool bars are not touched here, so the menu keeps its items and needs no rebuild.
    if (LoadDockFromFile) LoadDockFromFile(folder + u"Dock" + Number(N) + u".ini");
    if (OnExtraLoad) OnExtraLoad(this, section);
    if (OnLayoutLoaded) OnLayoutLoaded(this);
  }
}

void TDockingLayoutMenu::SaveLayout() {
  TFormDockingLayoutMenu& dialog = Dialog();
  if (dialog.MsgAdd.Execute() != mrOk) return;
  TBusyCursor busy;
  const std::u16string name = dialog.MsgAdd.Edit.GetText();
  if (name.empty()) return;
  // Stays 0 unless the user agrees to overwrite. The old number is then used again, so the same
  // files are rewritten and the list needs no new entry.
  int32_t number = 0;
  for (size_t i = layouts_.size(); i-- > 0;) {
    if (CompareText(LayoutName(layouts_[i]), name) != 0) continue;
    // Taken from the box only while empty, so the owner can supply its own text beforehand.
    if (OverwritePrompt.empty()) OverwritePrompt = dialog.MsgOverwrite.GetLinesText();
    const int32_t answer = dialog.MsgOverwrite.Execute(Format(OverwritePrompt, {name}));
    if (answer == mrYes) {
      number = LayoutNumber(layouts_[i]);
      break;
    }
    if (answer == mrNo) {
      // "No" asks for another name by starting over. The hourglass is lifted for the new prompt
      // and set again afterwards, because the destructor of busy will restore once more.
      QApplication::restoreOverrideCursor();
      SaveLayout();
      QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    return;
  }
  const bool isNew = number == 0;
  // With HighestNumber at 4 the new layout gets 5, even if a lower number is free. A failed save
  // uses the number up.
  if (isNew) number = ++HighestNumber;
  const std::u16string folder = GetLayoutFolder();
  ClearMenu();
  try {
    if (SaveBars && SaveBarsToFile) SaveBarsToFile(folder + u"Bars" + Number(number) + u".ini");
    if (SaveDockToFile) SaveDockToFile(folder + u"Dock" + Number(number) + u".ini");
    if (OnExtraSave) OnExtraSave(this, u"DockingLayout" + Number(number));
    // The entry is added last, so a save that throws leaves no layout in the list.
    if (isNew) AddLayout(name + u":" + Number(number));
  } catch (...) {
    BuildMenu();
    throw;
  }
  BuildMenu();
}

void TDockingLayoutMenu::DeleteLayouts() {
  TFormDockingLayoutMenu& dialog = Dialog();
  dialog.Ui->List->clear();
  for (const std::u16string& entry : layouts_) dialog.Ui->List->addItem(QString::fromStdU16String(LayoutName(entry)));
  if (dialog.exec() != QDialog::Accepted) return;
  // Row i stands for layouts_[i]. Going backwards keeps that true while erasing: with rows 1 and 3
  // selected, 3 goes first and 1 still matches.
  for (int i = static_cast<int>(layouts_.size()) - 1; i >= 0; --i) {
    QListWidgetItem* row = dialog.Ui->List->item(i);
    if (!row || !row->isSelected()) continue;
    DeleteFiles(LayoutNumber(layouts_[static_cast<size_t>(i)]));
    layouts_.erase(layouts_.begin() + i);
  }
  BuildMenu();
}

}  // namespace vtq
