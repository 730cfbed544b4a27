// The main window's settings: what it reads while it is created and writes
// when it closes, and the tool-bar and docking files beside the settings.
// (Kept apart from the editor controls, whose geometry types differ from the
// form placement's.)
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "app/command_line.h"
#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/dm_platform.h"
#include "shell/docking_layout_menu.h"
#include "app/vanto_files.h"
#include "buffer/file_store.h"
#include "filesearch/ui/frame_grep.h"
#include "text/encodings.h"
#include "data/test_scopes.h"
#include "forum/ui/frame_forum_uni.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/mem_ini_file.h"
#include "settings/ui/form_placement_qt.h"

namespace vtq {

namespace {

// The docking and tool-bar files hold the window's saveState as hexadecimal
// text in one key.
constexpr char16_t kLayoutSection[] = u"Layout";
constexpr char16_t kLayoutKey[] = u"State";
// The tool-bar file also says whether its arrangement uses large icons.
constexpr char16_t kLargeIconsKey[] = u"LargeIcons";
// Above this many dots per inch a window without a tool-bar file starts with
// large icons.
constexpr int kLargeIconsDpi = 119;

}  // namespace

// --- Settings ---

bool TFormVantorique::LoadLayoutFile(const std::u16string& FileName) {
  if (!FileExists(FileName)) return false;
  TMemIniFile file(FileName);
  const QByteArray state =
      QByteArray::fromHex(ToQString(file.ReadString(kLayoutSection, kLayoutKey, u"")).toLatin1());
  return !state.isEmpty() && restoreState(state, kLayoutVersion);
}

void TFormVantorique::SaveLayoutFile(const std::u16string& FileName) {
  TMemIniFile file(FileName);
  const QString hex = QString::fromLatin1(saveState(kLayoutVersion).toHex().toUpper());
  file.WriteString(kLayoutSection, kLayoutKey, hex.toStdU16String());
  file.UpdateFile();
}

// Each step is guarded on its own: a damaged part of the file loses only
// what that step reads.
void TFormVantorique::LoadSettings() {
  auto guarded = [](auto&& Step) {
    try {
      Step();
    } catch (...) {
    }
  };
  TMemIniFile* ini = nullptr;
  guarded([&] { ini = &prefs_->IniFile(); });
  if (!ini) return;
  guarded([&] {
    const std::u16string kept = prefs_->TakeDamagedSettingsNotice();
    if (!kept.empty())
      QTimer::singleShot(0, this, [this, kept] { vanto_.Platform().MsgError.Execute(Format(kMsgSettingsDamaged, {kept})); });
  });
  guarded([&] { VantoFlavors().LoadFromIni(*ini, true); });
  guarded([&] { RegisterRunningObject(); });
  bool no_command_line_action = true;
  guarded([&] {
    if (std::unique_ptr<TVantoAction> action = ActionFromCommandLine(vanto_.CurrentAction())) {
      vanto_.CurrentActionRef().Assign(*action);
      no_command_line_action = false;
    }
  });
  guarded([&] { prefs_->Load(); });
  guarded([&] { RestoreFormSize(*ini, u"Form", this); });
  guarded([&] {
    if (ini->ReadBool(u"State", u"Office11", false)) BtnViewOffice2003Click();
  });
  const bool toolbar_counts = ini->ReadInteger(u"State", u"ToolbarVersion", 0) == kLayoutVersion;
  const bool docking_counts = ini->ReadInteger(u"State", u"DockingVersion", 0) == kLayoutVersion;
  if (prefs_->PreserveDocking) {
    guarded([&] {
      if (toolbar_counts && ini->ReadInteger(u"State", u"ToolbarState", 0) == 1) {
        FToolbarState = 1;
        docking_layout_menu_->SaveBars = true;
        LoadLayoutFile(BarsFileName());
        SetLargeIcons(TMemIniFile(BarsFileName()).ReadBool(kLayoutSection, kLargeIconsKey, false));
      } else if (logicalDpiY() > kLargeIconsDpi) {
        SetLargeIcons(true);
      }
    });
    guarded([&] {
      item_view_lock_toolbars_->setChecked(ini->ReadBool(u"State", u"LockToolbars", true));
      const bool state = FToolbarState;
      ItemViewLockToolbarsClick();
      FToolbarState = state;
    });
    guarded([&] {
      if (docking_counts) docking_loaded_ = LoadLayoutFile(DockFileName());
    });
    guarded([&] { DockingLayoutMenuExtraLoad(u"Form"); });
  }
  guarded([&] { docking_layout_menu_->LoadSettings(*ini, !toolbar_counts || !docking_counts); });
  guarded([&] { vanto_.LoadSettings(*ini, *prefs_, no_command_line_action); });
  guarded([&] { use_.LoadSettings(*ini); });
  guarded([&] { frame_grep_->LoadSettings(*ini); });
  guarded([&] {
    if (frame_forum_) frame_forum_->LoadSettings(*ini);
  });
  guarded([&] {
    QComboBox* detail = Combo("ComboCreateDetail");
    const int32_t index = ini->ReadInteger(u"Create", u"Detail", detail->currentIndex());
    if (index >= 0 && index < detail->count()) detail->setCurrentIndex(index);
    QComboBox* function = Combo("ComboUseFunction");
    const int found = function->findText(ToQString(ini->ReadString(u"Use", u"Function", u"")));
    if (found >= 0) function->setCurrentIndex(found);
  });
  if (prefs_->PreserveTest) {
    guarded([&] { vanto_.SetAutoLineBreaks(ini->ReadBool(u"Test", u"AutoLineBreaks", vanto_.AutoLineBreaks())); });
    guarded([&] {
      const std::u16string scope = ini->ReadString(u"Test", u"Scope", u"file");
      if (scope == u"file" || scope == u"page" || scope == u"line") vanto_.SetTestScope(TestScopeFromName(scope));
      Combo("ComboTestScope")->setCurrentIndex(vanto_.TestScope());
    });
    guarded([&] { LoadTestSubject(*ini); });
  }
  guarded([&] { FillHistoryList(); });
  OpenCommandLineGREPFile();
}

void TFormVantorique::WriteSettings(TMemIniFile& Ini) {
  auto guarded = [](auto&& Step) {
    try {
      Step();
    } catch (...) {
    }
  };
  if (prefs_->ProxySettings.Modified()) prefs_->ProxySettings.Save(Ini, u"Proxy");
  SaveFormSizeToIni(Ini, u"Form", this);
  Ini.WriteInteger(u"State", u"ToolbarState", FToolbarState);
  Ini.WriteInteger(u"State", u"ToolbarVersion", kLayoutVersion);
  Ini.WriteInteger(u"State", u"DockingVersion", kLayoutVersion);
  Ini.WriteBool(u"State", u"Office11", office11_);
  guarded([&] { vanto_.SaveSettings(Ini, *prefs_); });
  Ini.WriteInteger(u"Create", u"Detail", Combo("ComboCreateDetail")->currentIndex());
  Ini.WriteString(u"Use", u"Function", Combo("ComboUseFunction")->currentText().toStdU16String());
  guarded([&] { use_.SaveSettings(Ini); });
  guarded([&] { frame_grep_->SaveSettings(Ini); });
  guarded([&] {
    if (frame_forum_) frame_forum_->SaveSettings(Ini);
  });
  if (prefs_->PreserveTest) {
    Ini.WriteBool(u"Test", u"AutoLineBreaks", vanto_.AutoLineBreaks());
    Ini.WriteString(u"Test", u"Scope", TestScopeIds[vanto_.TestScope()]);
    guarded([&] { WriteTestSubject(Ini); });
  } else {
    // The data module's own key of the section stays.
    for (const char16_t* key : {u"AutoLineBreaks", u"Scope", u"Filename", u"DataFormat", u"Highlight"})
      Ini.DeleteKey(u"Test", key);
  }
  if (prefs_->PreserveDocking) {
    if (FToolbarState == 1) {
      SaveLayoutFile(BarsFileName());
      TMemIniFile bars(BarsFileName());
      bars.WriteBool(kLayoutSection, kLargeIconsKey, LargeIcons());
      bars.UpdateFile();
    } else {
      DeleteFileName(BarsFileName());
    }
    SaveLayoutFile(DockFileName());
    guarded([&] { DockingLayoutMenuExtraSave(u"Form"); });
  }
  guarded([&] { docking_layout_menu_->SaveSettings(Ini); });
}

// The stored subject: its file in its encoding, the hex view for bytes. A
// file that cannot be opened leaves the subject empty.
void TFormVantorique::LoadTestSubject(TMemIniFile& Ini) {
  const std::u16string name = Ini.ReadString(u"Test", u"Filename", u"");
  const std::u16string format = Ini.ReadString(u"Test", u"DataFormat", u"");
  if (format.empty() || name.empty() || !FileExists(name)) return;
  const EncodingId encoding = EncodingFromIdentifier(format);
  try {
    TestSubjectData().Open(name, false, false, true, encoding);
    SetTestSubjectHex(encoding == encBytes);
  } catch (const Exception&) {
    TestSubjectData().Reset(encUtf16le);
  }
}

// An empty subject leaves no file; an unchanged file subject is named; any
// other subject goes to "Test.txt" in its own encoding.
void TFormVantorique::WriteTestSubject(TMemIniFile& Ini) {
  TKVEditorFile& data = TestSubjectData();
  const std::u16string test_file = TestFileName();
  if (data.Size == 0) {
    DeleteFileName(test_file);
    Ini.WriteString(u"Test", u"Filename", u"");
    Ini.WriteString(u"Test", u"DataFormat", u"");
    return;
  }
  if (!data.Modified && !data.FileName.empty() && FileExists(data.FileName)) {
    if (data.FileName != test_file) DeleteFileName(test_file);
  } else {
    QDir().mkpath(QFileInfo(ToQString(test_file)).absolutePath());
    // Target encBytes: the bytes as they are, in the data's own encoding.
    data.SaveAs(test_file, false, encBytes);
  }
  Ini.WriteString(u"Test", u"Filename", data.FileName);
  Ini.WriteString(u"Test", u"DataFormat", EncodingIdentifiers[data.Encoding]);
}

void TFormVantorique::SaveSettings() {
  struct TFree {
    TBrontavelBasePrefs& Prefs;
    ~TFree() {
      try {
        Prefs.FreeIniFile(true);
      } catch (...) {
      }
    }
  } free_ini{*prefs_};
  WriteSettings(prefs_->IniFile());
}

bool TFormVantorique::WMQueryEndSession() {
  try {
    vanto_.SaveLibraryIfModified(true);
  } catch (const EAbort&) {
    return false;
  }
  try {
    SaveSettings();
  } catch (const EAbort&) {
    return false;
  } catch (...) {
  }
  return true;
}

}  // namespace vtq
