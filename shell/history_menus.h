#pragma once
// Most-recently-used lists (recent test files, web pages, libraries) shown as
// the items of a tool bar's drop-down menu and kept in a section of the
// settings file: "Count" and "Item0" (the newest), "Item1", ...
//
// The menu is rebuilt every time it opens: the menu's own first MinMenuCount
// items stay, then one numbered item per entry and the maintain, freshen and
// clear commands. Entries may carry an object the history menu owns.
#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/mem_ini_file.h"
#include "platform/persistent.h"

class QMenu;

namespace vtq {

// The caption of the entry at Index: shortened to Maximum characters (keeping
// the end when KeepEnd), control characters below 31 dropped, "&" doubled,
// and "&0 " ... "&9 ", "&A " ... "&Z " in front of the first 36.
std::u16string MakeHistoryCaption(const std::u16string& Text, int32_t Index, int32_t Maximum, bool KeepEnd);

class TCustomHistoryMenu : public QObject {
  Q_OBJECT

 public:
  using THistoryEvent = std::function<void(TCustomHistoryMenu* Sender, int32_t Index)>;
  using TNotifyEvent = std::function<void(TCustomHistoryMenu* Sender)>;
  using TCompareHistoryEvent =
      std::function<void(TCustomHistoryMenu* Sender, TObject* AObject1, TObject* AObject2, bool& Same)>;
  using THistoryMaintainOpenEvent =
      std::function<void(TCustomHistoryMenu* Sender, const std::vector<std::pair<std::u16string, TObject*>>& Items)>;
  using THistoryMaintainCloneObjectEvent =
      std::function<void(TCustomHistoryMenu* Sender, TObject* Source, std::unique_ptr<TObject>& Target)>;
  using THistoryGetImageIndexEvent = std::function<void(TCustomHistoryMenu* Sender, int32_t Index, int32_t& Image)>;
  using TLoadObjectFromIniEvent = std::function<void(TMemIniFile& Ini, const std::u16string& Section, int32_t AIndex,
                                                     std::unique_ptr<TObject>& AObject)>;
  using TSaveObjectToIniEvent =
      std::function<void(TMemIniFile& Ini, const std::u16string& Section, int32_t AIndex, TObject* AObject)>;
  using TEraseObjectFromIniEvent =
      std::function<void(TMemIniFile& Ini, const std::u16string& Section, int32_t AIndex)>;

  explicit TCustomHistoryMenu(QObject* Owner = nullptr);
  ~TCustomHistoryMenu() override;

  bool DeleteAfterOpen = false;
  int32_t MaxCaptionLength = 80;
  int32_t MinMenuCount = 0;
  int32_t MaxMenuCount = 16;
  int32_t MaxSavedCount = 16;
  std::u16string SItemHint, SEmpty, SClear, SClearHint, SFreshen, SFreshenHint, SMaintain, SMaintainHint;
  bool TrimLeft = false;
  THistoryEvent OnHistory;
  TNotifyEvent OnClear, OnFreshen, OnMaintain;
  TCompareHistoryEvent OnCompare;
  THistoryMaintainOpenEvent OnMaintainOpen;
  THistoryMaintainCloneObjectEvent OnMaintainCloneObject;
  THistoryGetImageIndexEvent OnGetImageIndex;
  TLoadObjectFromIniEvent OnLoadObjectFromIni;
  TSaveObjectToIniEvent OnSaveObjectToIni;
  TEraseObjectFromIniEvent OnEraseObjectFromIni;

  bool GetCaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool Value) { case_sensitive_ = Value; }
  QMenu* PopupMenu() const { return popup_; }
  void SetPopupMenu(QMenu* Value);

  void AddItem(const std::u16string& Text);
  void AddItemObject(const std::u16string& Text, std::unique_ptr<TObject> Object);
  void Delete(int32_t Index);
  void Clear();
  int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
  const std::u16string& GetItem(int32_t Index) const { return entries_.at(static_cast<size_t>(Index)).Text; }
  TObject* GetObject(int32_t Index) const { return entries_.at(static_cast<size_t>(Index)).Object.get(); }
  void LoadHistory(TMemIniFile& Ini, const std::u16string& Section);
  void SaveHistory(TMemIniFile& Ini, const std::u16string& Section);
  void ReplacePrefix(const std::u16string& OldPrefix, const std::u16string& NewPrefix);

  // Fills the linked menu; bound to its aboutToShow.
  void BuildMenu();
  // What the menu's items and commands do.
  void ChooseEntry(int32_t Index);
  void ClearCommand();
  void MaintainCommand();

  virtual void AfterLoad() {}
  virtual void Freshen();

 protected:
  struct TEntry {
    std::u16string Text;
    std::unique_ptr<TObject> Object;
  };
  bool SameText(const std::u16string& A, const std::u16string& B) const;
  void RemoveHistoryItems(QMenu* Menu);
  void TrimForNewEntry();

  std::vector<TEntry> entries_;

 private:
  bool case_sensitive_ = false;
  QMenu* popup_ = nullptr;
  QMetaObject::Connection show_link_, destroyed_link_;
};

// Any texts, such as web addresses.
class THistoryMenu : public TCustomHistoryMenu {
  Q_OBJECT

 public:
  using TCustomHistoryMenu::TCustomHistoryMenu;
};

// File names: long captions keep their end; freshening drops the files that
// are gone, probing each "drive" (the first two folder levels of a path, such
// as "/media/usb" or "//server/share") only once.
class TFileHistoryMenu : public TCustomHistoryMenu {
  Q_OBJECT

 public:
  explicit TFileHistoryMenu(QObject* Owner = nullptr);
  void Freshen() override;

  // The part of Path that stands for its drive.
  static std::u16string DrivePart(const std::u16string& Path);

 protected:
  // Whether the drive's root is there: only "no such file" and "not a
  // folder" count as missing.
  virtual bool DriveExists(const std::u16string& Drive);
  virtual bool FileExists(const std::u16string& Path);
};

}  // namespace vtq
