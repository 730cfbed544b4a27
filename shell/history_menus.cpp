/*
 * Keeps a list of recent entries, newest first, and shows it through a linked QMenu. Adding moves
 * a known entry to the front or inserts a new one after trimming the list. BuildMenu runs on the
 * menu's aboutToShow and recreates the items from entries_, so a changed list needs no further
 * notice to the menu. Each item carries its entry's index back to ChooseEntry. LoadHistory and
 * SaveHistory move the same list from and to an ini section, and the file variant can also drop
 * entries whose files are gone.
 */
#include "shell/history_menus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QString>
#include <cerrno>
#include <sys/stat.h>

#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

// Cutting comes first, so the dots, doubled ampersands and number prefix come on top of Maximum.
// With Maximum 5, "abcdefgh" becomes "...defgh" when KeepEnd is set and "abcde..." otherwise. A
// negative Maximum turns cutting off.
std::u16string MakeHistoryCaption(const std::u16string& Text, int32_t Index, int32_t Maximum, bool KeepEnd) {
  std::u16string text = Text;
  if (Maximum >= 0 && text.size() > static_cast<size_t>(Maximum))
    text = KeepEnd ? u"..." + text.substr(text.size() - static_cast<size_t>(Maximum))
                   : text.substr(0, static_cast<size_t>(Maximum)) + u"...";
  std::u16string caption;
  for (char16_t c : text) {
    if (c < 31) continue;
    caption += c;
    // Qt takes a single "&" as the mark of a shortcut letter; doubled, it shows as a plain
    // ampersand.
    if (c == u'&') caption += c;
  }
  if (Index >= 0 && Index <= 9) return u"&" + std::u16string(1, static_cast<char16_t>(u'0' + Index)) + u" " + caption;
  // 55 maps 10 to 65, which is "A", and 35 to 90, which is "Z".
  if (Index >= 10 && Index <= 35) return u"&" + std::u16string(1, static_cast<char16_t>(Index + 55)) + u" " + caption;
  return caption;
}

TCustomHistoryMenu::TCustomHistoryMenu(QObject* Owner) : QObject(Owner) {}

// The linked menu may live longer than this object, so both links are cut before the members their
// lambdas use are destroyed.
TCustomHistoryMenu::~TCustomHistoryMenu() {
  QObject::disconnect(show_link_);
  QObject::disconnect(destroyed_link_);
}

bool TCustomHistoryMenu::SameText(const std::u16string& A, const std::u16string& B) const {
  return QString::compare(QString::fromStdU16String(A), QString::fromStdU16String(B),
                          case_sensitive_ ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// Makes room for one entry that the caller inserts next. With MaxSavedCount 16 and 20 entries,
// index 15 is erased until 15 are left. The entries in front, the newest ones, stay.
void TCustomHistoryMenu::TrimForNewEntry() {
  while (!entries_.empty() && GetCount() >= MaxSavedCount) {
    const size_t last = MaxSavedCount > 0 ? std::min(static_cast<size_t>(MaxSavedCount) - 1, entries_.size() - 1)
                                          : entries_.size() - 1;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(last));
  }
}

// A text already in the list only moves to the front, keeping its stored spelling and its object;
// nothing is trimmed then.
void TCustomHistoryMenu::AddItem(const std::u16string& Text) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!SameText(entries_[i].Text, Text)) continue;
    // Rotating the range up to i brings entry i to the front and shifts the others down by one: A
    // B C with i = 2 becomes C A B.
    if (i > 0) std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                           entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return;
  }
  TrimForNewEntry();
  entries_.insert(entries_.begin(), TEntry{Text, nullptr});
}

// When OnCompare is set it alone decides what counts as the same entry, and the texts are not
// compared. A match moves to the front, keeps its old text and takes over the new object, which
// frees the old one.
void TCustomHistoryMenu::AddItemObject(const std::u16string& Text, std::unique_ptr<TObject> Object) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    // Starts as false, so a handler that does not touch it reports a different entry.
    bool same = false;
    if (OnCompare)
      OnCompare(this, Object.get(), entries_[i].Object.get(), same);
    else
      same = SameText(entries_[i].Text, Text);
    if (!same) continue;
    std::rotate(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(i),
                entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    if (entries_.front().Object != Object) entries_.front().Object = std::move(Object);
    return;
  }
  TrimForNewEntry();
  entries_.insert(entries_.begin(), TEntry{Text, std::move(Object)});
}

// An index outside the list is ignored, so callers need no check of their own.
void TCustomHistoryMenu::Delete(int32_t Index) {
  if (Index < 0 || Index >= GetCount()) return;
  entries_.erase(entries_.begin() + Index);
}

void TCustomHistoryMenu::Clear() { entries_.clear(); }

// The prefix is compared without regard to case, whatever case_sensitive_ says. Replacing "/old/"
// by "/new/" turns "/Old/a.txt" into "/new/a.txt". Entries keep their places, and two that become
// equal are not merged.
void TCustomHistoryMenu::ReplacePrefix(const std::u16string& OldPrefix, const std::u16string& NewPrefix) {
  for (TEntry& e : entries_) {
    if (e.Text.size() < OldPrefix.size()) continue;
    const QString head = QString::fromStdU16String(e.Text.substr(0, OldPrefix.size()));
    if (head.compare(QString::fromStdU16String(OldPrefix), Qt::CaseInsensitive) == 0)
      e.Text = NewPrefix + e.Text.substr(OldPrefix.size());
  }
}

void TCustomHistoryMenu::LoadHistory(TMemIniFile& Ini, const std::u16string& Section) {
  Clear();
  // A stored count above MaxSavedCount is cut, so the later items are not loaded.
  const int32_t n = std::min(Ini.ReadInteger(Section, u"Count", 0), MaxSavedCount);
  for (int32_t i : IndexedKeys(Ini, Section, u"Item", 0, n)) {
    std::u16string text = Ini.ReadString(Section, u"Item" + Utf8ToUtf16(std::to_string(i)), u"");
    if (text.empty()) continue;
    entries_.push_back(TEntry{std::move(text), nullptr});
    // The handler gets the number used in the file, which may be higher than the entry's place in
    // the list, because empty texts are skipped. It fills the object slot of the entry just
    // appended.
    if (OnLoadObjectFromIni) OnLoadObjectFromIni(Ini, Section, i, entries_.back().Object);
  }
  AfterLoad();
}

void TCustomHistoryMenu::SaveHistory(TMemIniFile& Ini, const std::u16string& Section) {
  // The old count has to be read before it is overwritten, as it tells the last loop how far
  // leftover items may reach.
  const int32_t old = Ini.ReadInteger(Section, u"Count", 0);
  Ini.WriteInteger(Section, u"Count", GetCount());
  for (int32_t i = 0; i < GetCount(); ++i) {
    // The handler is called for entries without an object too and then gets a null pointer.
    if (OnSaveObjectToIni) OnSaveObjectToIni(Ini, Section, i, GetObject(i));
    Ini.WriteString(Section, u"Item" + Utf8ToUtf16(std::to_string(i)), GetItem(i));
  }
  // Only the entries the section holds: a damaged count costs nothing.
  for (int32_t i : IndexedKeys(Ini, Section, u"Item", GetCount(), old)) {
    // With an old count of 5 and 3 entries now, the items 3 and 4 are erased, each with its
    // object's data.
    if (OnEraseObjectFromIni) OnEraseObjectFromIni(Ini, Section, i);
    Ini.DeleteKey(Section, u"Item" + Utf8ToUtf16(std::to_string(i)));
  }
}

// --- The menu ---

void TCustomHistoryMenu::RemoveHistoryItems(QMenu* Menu) {
  // Works on a copy of the list, as removeAction changes the menu's own.
  const QList<QAction*> actions = Menu->actions();
  for (qsizetype i = std::max<qsizetype>(MinMenuCount, 0); i < actions.size(); ++i) {
    Menu->removeAction(actions[i]);
    // Actions owned elsewhere are only detached, since their owner may still use them; those of
    // the menu or of this object are deleted.
    if (actions[i]->parent() == Menu || actions[i]->parent() == this) delete actions[i];
  }
}

// The old menu is stripped and unlinked before the new one is taken; null just unlinks.
void TCustomHistoryMenu::SetPopupMenu(QMenu* Value) {
  if (popup_ == Value) return;
  if (popup_) {
    RemoveHistoryItems(popup_);
    QObject::disconnect(show_link_);
    QObject::disconnect(destroyed_link_);
  }
  popup_ = Value;
  if (!Value) return;
  RemoveHistoryItems(Value);
  show_link_ = connect(Value, &QMenu::aboutToShow, this, [this] { BuildMenu(); });
  // Without this, popup_ would point at a deleted menu the next time it is used.
  destroyed_link_ = connect(Value, &QObject::destroyed, this, [this] { popup_ = nullptr; });
}

void TCustomHistoryMenu::BuildMenu() {
  QMenu* menu = popup_;
  if (!menu) return;
  RemoveHistoryItems(menu);
  auto add = [&](const std::u16string& caption, const std::u16string& hint, bool group) {
    // A separator opens a group, so callers ask for it only at the group's first item.
    if (group) menu->addSeparator();
    QAction* action = menu->addAction(QString::fromStdU16String(caption));
    action->setToolTip(QString::fromStdU16String(hint));
    action->setStatusTip(QString::fromStdU16String(hint));
    return action;
  };
  if (!entries_.empty()) {
    // Entries beyond MaxMenuCount are not shown but stay in the list and are saved.
    const int32_t shown = std::min(GetCount(), MaxMenuCount);
    for (int32_t i = 0; i < shown; ++i) {
      const std::u16string hint = SItemHint.empty() ? GetItem(i) : Format(SItemHint, {GetItem(i)});
      // The separator is needed only when the menu has fixed items of its own above the entries.
      QAction* item = add(MakeHistoryCaption(GetItem(i), i, MaxCaptionLength, TrimLeft), hint,
                          i == 0 && MinMenuCount > 0);
      int32_t image = -1;
      if (OnGetImageIndex) OnGetImageIndex(this, i, image);
      item->setData(i);
      item->setProperty("ImageIndex", image);
      // The index is captured by value and fits the list as it was when the menu opened.
      connect(item, &QAction::triggered, this, [this, i] { ChooseEntry(i); });
    }
    // Records whether the command group has begun, so that just its first command gets a
    // separator, whichever of the three that is.
    bool added = false;
    if (!SMaintain.empty()) {
      connect(add(SMaintain, SMaintainHint, true), &QAction::triggered, this, [this] { MaintainCommand(); });
      added = true;
    }
    if (!SFreshen.empty()) {
      connect(add(SFreshen, SFreshenHint, !added), &QAction::triggered, this, [this] { Freshen(); });
      added = true;
    }
    if (!SClear.empty())
      connect(add(SClear, SClearHint, !added), &QAction::triggered, this, [this] { ClearCommand(); });
  } else if (!SEmpty.empty()) {
    add(SEmpty, u"", MinMenuCount > 0)->setEnabled(false);
  }
}

void TCustomHistoryMenu::ChooseEntry(int32_t Index) {
  if (!OnHistory) return;
  // The entry is deleted only when the handler left the count unchanged; otherwise the handler has
  // altered the list itself and Index may mean another entry.
  const int32_t before = GetCount();
  OnHistory(this, Index);
  if (DeleteAfterOpen && GetCount() == before) Delete(Index);
}

// A handler replaces the clearing, so it has to call Clear itself if the list is to be emptied.
void TCustomHistoryMenu::ClearCommand() {
  if (OnClear)
    OnClear(this);
  else
    Clear();
}

void TCustomHistoryMenu::MaintainCommand() {
  if (OnMaintain) OnMaintain(this);
}

void TCustomHistoryMenu::Freshen() {
  if (OnFreshen) OnFreshen(this);
}

// --- File names ---

TFileHistoryMenu::TFileHistoryMenu(QObject* Owner) : TCustomHistoryMenu(Owner) { TrimLeft = true; }

std::u16string TFileHistoryMenu::DrivePart(const std::u16string& Path) {
  // The file name is dropped first. "/media/usb/a/b.txt" gives the folder "/media/usb/a" and then
  // "/media/usb"; "/home/b.txt" gives "/home", "/b.txt" gives "/", and a name without a slash
  // gives an empty result.
  const size_t slash = Path.find_last_of(u'/');
  if (slash == std::u16string::npos) return {};
  const std::u16string folder = slash == 0 ? u"/" : Path.substr(0, slash);
  // The first two levels below the root, or the server and share of "//server/share".
  const size_t start = folder.rfind(u"//", 0) == 0 ? 2 : 1;
  const size_t first = folder.find(u'/', start);
  if (first == std::u16string::npos) return folder;
  const size_t second = folder.find(u'/', first + 1);
  return second == std::u16string::npos ? folder : folder.substr(0, second);
}

bool TFileHistoryMenu::DriveExists(const std::u16string& Drive) {
  struct stat st;
  // stat follows links, so a link to a folder counts as one.
  if (::stat(Utf16ToUtf8(Drive).c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return errno != ENOENT && errno != ENOTDIR;
}

// The kind of the found object is not checked, and errors such as denied access count as present,
// so that an entry is dropped only when its path is known to be missing.
bool TFileHistoryMenu::FileExists(const std::u16string& Path) {
  struct stat st;
  if (::stat(Utf16ToUtf8(Path).c_str(), &st) == 0) return true;
  return errno != ENOENT && errno != ENOTDIR;
}

void TFileHistoryMenu::Freshen() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The destructor puts the cursor back on every way out, exceptions included.
  struct Restore {
    ~Restore() { QApplication::restoreOverrideCursor(); }
  } restore;
  std::vector<QString> present, missing;
  auto known = [](const std::vector<QString>& list, const QString& drive) {
    for (const QString& d : list)
      if (d.compare(drive, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  // Going backwards keeps the indices still to be visited valid after a Delete.
  for (int32_t i = GetCount() - 1; i >= 0; --i) {
    const std::u16string path = GetItem(i);
    const QString drive = QString::fromStdU16String(DrivePart(path));
    // Files on a drive already found missing are dropped without being probed, which saves a wait
    // for each of them.
    if (known(missing, drive)) {
      Delete(i);
    } else if (known(present, drive)) {
      if (!FileExists(path)) Delete(i);
    } else if (DriveExists(drive.toStdU16String())) {
      present.push_back(drive);
      if (!FileExists(path)) Delete(i);
    } else {
      missing.push_back(drive);
      Delete(i);
    }
  }
}

}  // namespace vtq
