// The file selection: clearing, copies and assignment, data formats per
// thread, the item flags an action asks for.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/hide_formats.h"
#include "platform/date_time.h"
#include "platform/drives.h"
#include "regex/file_mask_compiler.h"
#include "text/encodings.h"

namespace vtq {
namespace {

// Runs the file selection against a fixed pair of drives, so that results do not depend on the
// mounts of the machine. The tests fill a selection, then reset it, copy it, assign it to another
// or adapt it to an action, and read the fields back. For data formats and hidden entries a
// configuration is first set on the selection and then asked about by path from one or more
// threads. Mask state belongs to the asking thread, which can release it with FreeThreadFileMasks.
class FileSelectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFileMaskRegexCompiler();
    SetDriveProvider(&drives_);
  }
  // The provider is a pointer to a member of this fixture, so it is reset before the member is
  // destroyed; otherwise the pointer would dangle.
  void TearDown() override { SetDriveProvider(nullptr); }
  // One local and one network file system, so both outcomes of IsRemote can be tested.
  TMountTableDrives drives_{std::vector<TMountEntry>{{u"/dev/b", u"/", "ext4"}, {u"srv:/x", u"/tmp", "nfs4"}}};
};

TEST_F(FileSelectionTest, ClearMasksGivesTodayAndMasksPerFolder) {
  TBrontavelFileSelection sel(false);
  EXPECT_FALSE(sel.MasksPerFolder);
  EXPECT_EQ(sel.DateFrom, sel.DateTo);
  EXPECT_EQ(sel.DataFormatsName, u"通用自动检测");
  EXPECT_EQ(sel.ConvertFormatsName, u"（未使用）");
  EXPECT_EQ(sel.ArchiveFormatsName, u"（未使用）");
  sel.IncludeFileMasks = u"*.c";
  sel.DateFilter = dfBetween;
  sel.ValueA = 5;
  sel.OptionA = 0;
  sel.ClearMasks();
  EXPECT_TRUE(sel.IncludeFileMasks.empty());
  // Clearing does not restore the constructed state throughout: MasksPerFolder was false after
  // construction and is true from here on, and OptionA goes to 1, not 0.
  EXPECT_TRUE(sel.MasksPerFolder);
  EXPECT_EQ(sel.DateFilter, dfNone);
  EXPECT_EQ(sel.ValueA, 0);
  EXPECT_EQ(sel.OptionA, 1);
  const TDateTimeParts from = DecodeDateTime(sel.DateFrom), to = DecodeDateTime(sel.DateTo);
  EXPECT_EQ(from.Hour * 3600 + from.Minute * 60 + from.Second, 0);
  EXPECT_EQ(to.Hour, 23);
  EXPECT_EQ(to.Minute, 59);
  EXPECT_EQ(to.Second, 59);
  // The conversion to int drops the fraction, which holds the time of day. Equal whole parts mean
  // that 00:00:00 and 23:59:59 lie on the same day.
  EXPECT_EQ(static_cast<int>(sel.DateTo), static_cast<int>(sel.DateFrom));
}

TEST_F(FileSelectionTest, DrivesComeFromTheProviderWithLabelsAndRemoteness) {
  TBrontavelFileSelection sel(true);
  ASSERT_EQ(sel.GetDriveCount(), 2);
  EXPECT_EQ(sel.GetDrives(0)->Name, u"/");
  EXPECT_EQ(sel.GetDrives(1)->Name, u"/tmp");
  EXPECT_EQ(sel.GetDrives(1)->Label, u"srv:/x");
  EXPECT_TRUE(sel.GetDrives(1)->IsRemote());
  // The nfs4 mount counts as remote and is also marked as unwatchable.
  EXPECT_TRUE(sel.GetDrives(1)->Unwatchable);
  EXPECT_FALSE(sel.GetDrives(0)->IsRemote());
  EXPECT_NE(sel.GetDrives(0)->Lock, nullptr);
  // The mount table has not changed since the selection was built, so a refresh reports no change.
  EXPECT_FALSE(sel.RefreshDrives());
}

TEST_F(FileSelectionTest, CopyKeepsScannedOnlyForModesThatKeepResults) {
  TBrontavelFileSelection sel(false);
  sel.Scanned = true;
  sel.ValueB = 77;
  sel.IncludeFolderMasks = u"src";
  // The loop covers copy modes 0 to 5. Modes 0, 1 and 3 carry Scanned over and 2, 4 and 5 drop it,
  // while the masks and values are copied in each of them.
  for (int mode = 0; mode <= 5; ++mode) {
    TBrontavelFileSelection copy(sel, static_cast<TFSCopyType>(mode), false, false);
    EXPECT_EQ(copy.Scanned, mode == 0 || mode == 1 || mode == 3) << mode;
    EXPECT_EQ(copy.ValueB, 77);
    EXPECT_EQ(copy.IncludeFolderMasks, u"src");
  }
}

TEST_F(FileSelectionTest, AssignSelectionKeepsItsOwnDriveObjects) {
  TBrontavelFileSelection sel(true), source(true);
  TFSDrive* own = sel.GetDrives(0);
  TFSFolder* marked = source.FindNode(u"/usr", false, false, true, false, true);
  ASSERT_NE(marked, nullptr);
  marked->Mark = TFSMark::Recurse;
  marked->UpdateTotals(true, true, false);
  source.ValueA = 12;
  source.Scanned = true;
  sel.AssignSelection(source, fctMarks);
  // The pointer taken before the call must still be valid afterwards: the marks are carried over
  // to the drives sel already has, and its drive objects are not replaced.
  EXPECT_EQ(sel.GetDrives(0), own);
  EXPECT_EQ(sel.GetDriveCount(), 2);
  EXPECT_EQ(sel.ValueA, 12);
  // The source was scanned, but with fctMarks that state does not come along, although ValueA
  // does.
  EXPECT_FALSE(sel.Scanned);
  TFSFolder* usr = sel.FindNode(u"/usr", false, false, false, false, true);
  ASSERT_NE(usr, nullptr);
  EXPECT_EQ(usr->Mark, TFSMark::Recurse);
}

TEST_F(FileSelectionTest, DataFormatsByMasksOnAnyThread) {
  TBrontavelFileSelection sel(false);
  TConfigDataFormats config;
  auto xml = std::make_unique<TConfigDataFormat>();
  xml->Masks = u"*.xml";
  xml->Record.Encoding = encUtf8;
  xml->Record.KeepFileBOM = false;
  xml->Record.WriteBOM = false;
  config.Add(u"xml", std::move(xml));
  config.DefaultFormat.Encoding = encWin1252;
  EXPECT_TRUE(sel.SetDataFormats(u"mine", config));
  // The result tells whether the formats changed, not the name: the same configuration under
  // another name gives false, yet the new name is stored.
  EXPECT_FALSE(sel.SetDataFormats(u"again", config));
  EXPECT_EQ(sel.DataFormatsName, u"again");
  auto check = [&] {
    EXPECT_EQ(sel.GetDataFormat(u"/d/a.xml", u"a.xml").Encoding, encUtf8);
    EXPECT_EQ(sel.GetDataFormat(u"/d/a.txt", u"a.txt").Encoding, encWin1252);
    // KeepFileBOM: the default format keeps the file's own state, the xml
    // format writes its own setting.
    EXPECT_FALSE(sel.GetFormatFlag(u"/d/a.xml", true, true));
    EXPECT_FALSE(sel.GetFormatFlag(u"/d/a.txt", false, true));
    EXPECT_TRUE(sel.GetFormatFlag(u"/d/a.txt", true, true));
    // The thread gives its masks back at the end of the check. The main thread asks again further
    // down, so a query after this call has to work as well.
    TBrontavelFileSelection::FreeThreadFileMasks();
  };
  check();
  std::thread other(check);
  other.join();
  // A changed configuration is seen by a thread that asked before.
  config.DefaultFormat.Encoding = encUtf8;
  // The selection works on its own copy of the configuration. Changing the caller's object has no
  // effect until it is set again, so the answer here is still encWin1252 and becomes encUtf8 after
  // the next call.
  EXPECT_EQ(sel.GetDataFormat(u"/d/a.txt", u"a.txt").Encoding, encWin1252);
  sel.SetDataFormats(u"changed", config);
  EXPECT_EQ(sel.GetDataFormat(u"/d/a.txt", u"a.txt").Encoding, encUtf8);
  // Masks make the format depend on the path; without, any path gets the default.
  EXPECT_TRUE(sel.DataFormatsUseMasks());
  TConfigDataFormats plain;
  plain.DefaultFormat.Encoding = encWin1252;
  sel.SetDataFormats(u"plain", plain);
  EXPECT_FALSE(sel.DataFormatsUseMasks());
  EXPECT_EQ(sel.GetDataFormat({}, {}).Encoding, encWin1252);
}

// Hidden entries by the selection's hide configuration, asked on thread
// after thread (each ends with its masks given back for the next): each
// configuration is answered by its own masks, as masks compiled for it
// alone answer, also when another configuration differing in one field only
// was asked just before, and a changed configuration on the same thread.
TEST_F(FileSelectionTest, HiddenEntriesByEachConfigurationOnAnyThread) {
  auto config = [](bool Regex, bool HideHidden, const char16_t* Files, const char16_t* Folders) {
    auto c = std::make_unique<TConfigHideFormats>();
    c->RegexMasks = Regex;
    c->HideHidden = HideHidden;
    c->FileMasks = Files;
    c->FolderMasks = Folders;
    return c;
  };
  std::vector<std::unique_ptr<TConfigHideFormats>> configs;
  // (Each differs from the one before in one field.)
  configs.push_back(config(false, false, u"a.b;*.bak", u"tmp"));
  configs.push_back(config(false, false, u"a.b", u"tmp"));
  // Read as a regular expression, the dot in "a.b" stands for any character, so the same text now
  // hides "axb" too.
  configs.push_back(config(true, false, u"a.b", u"tmp"));  // "axb" too
  configs.push_back(config(true, true, u"a.b", u"tmp"));
  // This changes the folder masks alone: the folder "tmp" is no longer hidden, while "tmp2" is.
  configs.push_back(config(true, true, u"a.b", u"tmp2"));
  configs.push_back(TConfigHideFormats::CreateDefault());
  const std::u16string names[] = {u"a.b", u"axb", u".x", u"y.bak", u"tmp", u"tmp2", u"x.txt", u"Backup of x.txt"};
  // Turns the answers into a string with two characters per name, first as a file and then as a
  // folder. Eight names give 16 characters, and one comparison covers them all.
  auto answers = [&](const std::function<bool(const std::u16string&, bool)>& Hides) {
    std::string out;
    for (const std::u16string& n : names)
      for (bool folder : {false, true}) out += Hides(n, folder) ? 'h' : '-';
    return out;
  };
  std::vector<std::string> expected;
  for (const auto& c : configs) {
    // These masks are built directly from one configuration, without a selection, and serve as the
    // reference for the answers below.
    THideMasks own(*c);
    expected.push_back(answers([&](const std::u16string& N, bool Folder) {
      return Folder ? own.HidesFolder(u"/d/" + N, N) : own.HidesFile(u"/d/" + N, N);
    }));
  }
  // Each configuration's answers differ from the one before it.
  for (size_t i = 1; i < expected.size(); ++i) EXPECT_NE(expected[i], expected[i - 1]) << i;
  std::vector<std::unique_ptr<TBrontavelFileSelection>> selections;
  for (const auto& c : configs) {
    selections.push_back(std::make_unique<TBrontavelFileSelection>(false));
    selections.back()->SetHideFormats(u"test", *c);
  }
  auto ask = [&](TBrontavelFileSelection& Sel) {
    return answers([&](const std::u16string& N, bool Folder) {
      // The two queries take different paths: a folder is passed with its full path, a file with
      // the path of its parent, trailing slash included, and its name.
      return Folder ? Sel.IsHiddenFolder(u"/d/" + N, N) : Sel.IsHiddenFileIn(u"/d/", N);
    });
  };
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < configs.size(); ++i) {
      std::string got;
      // The thread is joined before the next one starts, so the threads run one after another and
      // the result can be read without a lock.
      std::thread t([&] { got = ask(*selections[i]); });
      t.join();
      EXPECT_EQ(got, expected[i]) << round << " " << i;
    }
  // One thread, one selection, its configuration changed between the asks.
  std::thread t([&] {
    TBrontavelFileSelection sel(false);
    // The second round matters for the step from the last configuration back to the first, which a
    // single round would never make.
    for (int round = 0; round < 2; ++round)
      for (size_t i = 0; i < configs.size(); ++i) {
        sel.SetHideFormats(u"test", *configs[i]);
        EXPECT_EQ(ask(sel), expected[i]) << round << " " << i;
      }
    TBrontavelFileSelection::FreeThreadFileMasks();
    // After the release the same thread asks once more and must get the answers of the
    // configuration set last.
    EXPECT_EQ(ask(sel), expected.back());
  });
  t.join();
}

TEST_F(FileSelectionTest, AdaptToActionSetsTheItemFlags) {
  TBrontavelFileSelection sel(false);
  struct TCase {
    TActionType Type;
    TPathPart Part;
    bool Files, Folders, Names;
  };
  const TCase cases[] = {
      {TActionType::Search, TPathPart::Foldername, true, false, false},
      {TActionType::Findname, TPathPart::Relative, true, false, true},
      {TActionType::Rename, TPathPart::Folderfull, false, true, false},
      {TActionType::Collectname, TPathPart::Anyname, true, true, true},
  };
  for (const TCase& c : cases) {
    TBrontavelAction action;
    action.ActionType = c.Type;
    action.PathPart = c.Part;
    // One selection serves all rows, so flags left from the row before must be cleared too:
    // Findname sets files and names, and the Rename row after it expects both off and folders on.
    sel.AdaptToAction(action);
    EXPECT_EQ(sel.IncludeFileItems, c.Files);
    EXPECT_EQ(sel.IncludeFolderItems, c.Folders);
    EXPECT_EQ(sel.FileNameItems, c.Names);
    // A second call with the same action has nothing left to change and returns false.
    EXPECT_FALSE(sel.AdaptToAction(action));
  }
}

}  // namespace
}  // namespace vtq
