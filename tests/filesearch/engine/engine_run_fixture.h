#pragma once
// A whole engine run over a real folder: a fixture that makes the folder
// (a fake drive mounted on it), writes small files into it, runs the engine
// in a mode with a number of workers and reads back what was written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"

namespace vtq::testing_support {

class TEngineRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetUserCollation("C.UTF-8"));
    InstallFileMaskRegexCompiler();
    SetFileSearchPrefs(&prefs_);
    char templ[] = "/tmp/vtq_engine_run_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = std::filesystem::canonical(templ).string();
    dir_ = root_ + "/tree";
    std::filesystem::create_directories(dir_);
    std::filesystem::create_directories(root_ + "/out");
    temp_.Prepare(16, true, Utf8ToUtf16(root_ + "/temp"));
    provider_ =
        std::make_unique<TMountTableDrives>(std::vector<TMountEntry>{{u"/dev/fake", Utf8ToUtf16(dir_), "ext4"}});
    SetDriveProvider(provider_.get());
    core_.CompileOptions.RegexFlavor = rfPerl522;
    core_.Temp = &temp_;
  }
  void TearDown() override {
    core_.WaitUntilFinished();
    core_.Results.reset();
    Sel.reset();
    SetDriveProvider(nullptr);
    SetFileSearchPrefs(nullptr);
    SetUserCollation("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  // A file below the searched folder.
  void File(const std::string& Rel, const std::string& Bytes) {
    std::filesystem::create_directories(std::filesystem::path(dir_ + "/" + Rel).parent_path());
    std::ofstream(dir_ + "/" + Rel, std::ios::binary) << Bytes;
  }
  // A file below the searched folder, or (Out) below the output folder
  // beside it; empty when it does not exist.
  std::string Read(const std::string& Rel, bool Out = false) {
    std::ifstream in((Out ? root_ + "/out/" : dir_ + "/") + Rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::u16string OutPath(const std::string& Rel) const { return Utf8ToUtf16(root_ + "/out/" + Rel); }
  void ClearOut() {
    std::filesystem::remove_all(root_ + "/out");
    std::filesystem::create_directories(root_ + "/out");
  }
  // The action cleared, case-sensitive, no backups.
  TBrontavelAction& Action(TActionType Type, TSearchType SearchType, const std::u16string& Text,
                           const std::u16string& Replacement) {
    TBrontavelAction& a = core_.Action;
    a.Clear();
    a.ActionType = Type;
    a.SearchType = SearchType;
    a.SearchText = Text;
    a.ReplacementText = Replacement;
    a.CaseSensitive = true;
    a.BackupType = TBackupType::None;
    return a;
  }
  // Runs over the whole folder; Formats, when set, is the selection's
  // data-format configuration.
  void Run(uint8_t Mode, int Workers, const TConfigDataFormats* Formats = nullptr) {
    Sel = std::make_unique<TBrontavelFileSelection>(true);
    Sel->IncludeFileItems = true;
    Sel->MasksPerFolder = true;
    if (Formats) Sel->SetDataFormats(u"test", *Formats);
    TFSFolder* drive = Sel->FindNode(Utf8ToUtf16(dir_), true, false, false, false, true);
    ASSERT_NE(drive, nullptr);
    drive->Mark = TFSMark::Recurse;
    drive->UpdateTotals(true, true, false);
    core_.SetFileSelection(Sel.get());
    core_.Prepare();
    core_.Threads = {Workers, Workers > 1, false};
    core_.Execute(Mode);
    core_.WaitUntilFinished();
    core_.Results->Flush();
  }
  TResultsFileSource* Source(const std::string& Rel) {
    for (TResultsFileSource* f : core_.Results->Files)
      if (Utf16ToUtf8(f->Path) == dir_ + "/" + Rel) return f;
    return nullptr;
  }
  bool HasError(TBrontavelErrorType Type) {
    for (int32_t i = 0; i < core_.Results->GetErrorCount(); ++i)
      if (core_.Results->GetErrorTypes(i) == Type) return true;
    return false;
  }

  TBrontavelBasePrefs prefs_;
  std::string root_, dir_;
  TBrontavelTemp temp_;
  std::unique_ptr<TMountTableDrives> provider_;
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TBrontavelCore core_;
};

}  // namespace vtq::testing_support
