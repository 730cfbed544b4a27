#pragma once
// A file selection with one drive built in memory, for the results tests:
// Add("a/b.txt", date) makes the file node and the folders on its way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "platform/user_collation.h"
#include "platform/utf.h"
#include "regex/file_mask_compiler.h"

namespace vtq::testing_support {

class ResultsTreeTest : public ::testing::Test {
 public:
  void SetUp() override {
    // Unique texts sort by the user's collation: pinned, as the code page is.
    ASSERT_TRUE(SetUserCollation("C.UTF-8"));
    InstallFileMaskRegexCompiler();
    SetDriveProvider(&drives_);
    Sel = std::make_unique<TBrontavelFileSelection>(true);
    ASSERT_EQ(Sel->GetDriveCount(), 1);
    Drive = Sel->GetDrives(0);
  }
  void TearDown() override {
    Sel.reset();
    SetDriveProvider(nullptr);
    SetUserCollation("");
  }

  static TDateTime Day(int Year, int Month, int D) {
    TDateTime date = 0;
    TryEncodeDate(Year, Month, D, date);
    return date;
  }

  // "a/b/" is a folder, "a/b.txt" a file.
  TFSFolder* Add(const std::string& Path, TDateTime Date = 0) {
    TFSFolder* node = Drive;
    std::u16string rest = U16(Path);
    while (!rest.empty()) {
      const size_t cut = rest.find(u'/');
      const std::u16string name = rest.substr(0, cut);
      rest = cut == std::u16string::npos ? std::u16string() : rest.substr(cut + 1);
      const bool isFile = cut == std::u16string::npos;
      int32_t index = 0;
      TFSFolder* child = TFSFolder::FindChild(name, isFile ? node->Files : node->Folders, index);
      if (!child) {
        std::unique_ptr<TFSFolder> made;
        if (isFile) {
          auto f = std::make_unique<TFSFile>(node, Sel.get());
          f->FileDate = Date;
          made = std::move(f);
        } else {
          made = std::make_unique<TFSFolder>(node, Sel.get());
        }
        made->Name = name;
        made->Exists = true;
        child = node->InsertSorted(std::move(made));
      }
      node = child;
    }
    return node;
  }

  TMountTableDrives drives_{std::vector<TMountEntry>{}};
  std::unique_ptr<TBrontavelFileSelection> Sel;
  TFSDrive* Drive = nullptr;
};

}  // namespace vtq::testing_support
