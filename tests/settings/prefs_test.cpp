/*
 * Checks the life of the program's settings: defaults and limits taken from the machine, saving
 * and reading back through an ini file, loading settings text from elsewhere, and recovery from
 * folders or files that cannot be used. A small descendant of the settings class points it at a
 * temporary folder, and the fixture creates that folder and fixes the machine's processors and
 * memory. Writes go to an ini object in memory first and reach the disk only by a flush or by
 * freeing with true, so the order of those calls decides what a test finds in the file. Backup
 * name stripping and ini files on streams are tested without the fixture.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/mem_ini_file.h"
#include "platform/streams.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/stream_ini_file.h"
#include "settings/system_folders.h"
#include "settings/system_info.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps byte order marks and CR LF as they are, so callers can compare exact bytes. A
// file that cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Settings kept in a folder of the test's own; Load may be told to fail, and
// a setting of its own (like a proxy) is kept from foreign settings text.
class TTestPrefs : public TBrontavelBasePrefs {
 public:
  explicit TTestPrefs(std::u16string folder) : folder_(std::move(folder)) {}
  bool FailLoad = false;
  std::u16string ProxyHost = u"proxy.local";

  // The failure comes after the values were read, so a failed load has already changed the object
  // and whatever must be kept has to be put back on the error path too.
  void Load() override {
    TBrontavelBasePrefs::Load();
    ProxyHost = IniFile().ReadString(u"Prefs", u"ProxyHost", ProxyHost);
    if (FailLoad) throw Exception(u"load failed");
  }

 protected:
  std::u16string IniFileFolder() const override { return folder_; }
  // Called with false it remembers the current value, with true it puts that value back. A true
  // call without an earlier false one would set an empty host.
  void KeepLocalSettings(bool Restore) override {
    TBrontavelBasePrefs::KeepLocalSettings(Restore);
    if (Restore)
      ProxyHost = kept_;
    else
      kept_ = ProxyHost;
  }

 private:
  std::u16string folder_;
  std::u16string kept_;
};

// Every file-search setting as text, to compare two states.
std::u16string Snapshot(const TBrontavelBasePrefs& p) {
  TMemIniFile ini(u"");
  const auto b = [&](const char16_t* k, bool v) { ini.WriteBool(u"P", k, v); };
  const auto i = [&](const char16_t* k, int32_t v) { ini.WriteInteger(u"P", k, v); };
  b(u"NetworkGlob", p.NetworkGlob), b(u"NetworkWorkgroup", p.NetworkWorkgroup);
  b(u"PreserveFileDate", p.PreserveFileDate), b(u"UseRecycleBin", p.UseRecycleBin);
  b(u"OverwriteReadOnly", p.OverwriteReadOnly), i(u"GrepThreadsMin", p.GrepThreadsMin);
  b(u"GrepThreadsLocalDrives", p.GrepThreadsLocalDrives), b(u"GrepThreadsNetworkDrives", p.GrepThreadsNetworkDrives);
  ini.WriteString(u"P", u"TempFolder", p.TempFolder), b(u"UseTempFolder", p.UseTempFolder);
  i(u"TempMemoryUsage", p.TempMemoryUsage), i(u"ResultsMemoryUsage", p.ResultsMemoryUsage);
  i(u"ContextLimit", p.ContextLimit), b(u"ShowSkippedBinaryFiles", p.ShowSkippedBinaryFiles);
  b(u"ShowBackupFiles", p.ShowBackupFiles), b(u"ResultsRelativePaths", p.ResultsRelativePaths);
  b(u"ResultsFold", p.ResultsFold), i(u"ResultsTabSize", p.ResultsTabSize), i(u"BackupType", p.BackupType);
  i(u"BackupDest", p.BackupDest), ini.WriteString(u"P", u"BackupLocation", p.BackupLocation);
  return ini.GetText();
}

// Every setting away from its default.
void SetAllOdd(TBrontavelBasePrefs& p, const std::u16string& tempFolder) {
  p.NetworkGlob = true, p.NetworkWorkgroup = false, p.PreserveFileDate = true, p.UseRecycleBin = false;
  p.OverwriteReadOnly = true, p.GrepThreadsMin = 2, p.GrepThreadsLocalDrives = false;
  p.GrepThreadsNetworkDrives = false, p.TempFolder = tempFolder, p.UseTempFolder = true;
  p.TempMemoryUsage = 300, p.ResultsMemoryUsage = 400, p.ContextLimit = 77, p.ShowSkippedBinaryFiles = false;
  p.ShowBackupFiles = true, p.ResultsRelativePaths = true, p.ResultsFold = true, p.ResultsTabSize = 3;
  p.BackupType = 7, p.BackupDest = 5, p.BackupLocation = u"/backups/";
}

class Prefs : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vtq_prefs_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The folder ends in a separator because file names are appended to it directly. It does not
    // exist yet; only dir_ does.
    folder_ = Utf8ToUtf16(dir_) + u"/Kavrel/Vantorique 4/";
    // Fixed at 8 processors and 8192 MiB (shifted by 20 to give bytes), so limits and defaults do
    // not depend on the computer running the tests.
    SetMachineInfoOverride(TMachineInfo{8, 8192ull << 20});
  }
  void TearDown() override {
    // The override outlives the test object, so it has to be taken back here or later tests would
    // see the invented machine.
    SetMachineInfoOverride(std::nullopt);
    fs::remove_all(dir_);
  }
  std::string SettingsFile() const { return dir_ + "/Kavrel/Vantorique 4/Vantorique4.ini"; }
  std::string dir_;
  std::u16string folder_;
};

// With 8192 MiB temporary memory is capped at a quarter, 2048, and results memory at half, 4096.
// With 256 MiB the quarter is 64, but the lower bound of 100 wins, so 99999 ends as 100. Threads
// are held between 1 and the processor count. The backup numbers are cut to a byte instead of
// being limited: 300 - 256 = 44, and -1 becomes 255. Text that is no number, like x, gives the
// default.
TEST_F(Prefs, LimitsFollowTheMachine) {
  struct Case {
    int32_t processors;
    uint64_t mib;
    const char16_t* key;
    const char16_t* stored;  // nullptr: the default
    int32_t expected;
  } cases[] = {
      {1, 8192, u"GrepThreadsMin", nullptr, 1},          {8, 8192, u"GrepThreadsMin", nullptr, 4},
      {8, 8192, u"GrepThreadsMin", u"0", 1},             {8, 8192, u"GrepThreadsMin", u"64", 8},
      {8, 8192, u"GrepThreadsMin", u"-3", 1},            {8, 8192, u"TempMemoryUsage", nullptr, 1024},
      {8, 8192, u"TempMemoryUsage", u"99999", 2048},     {8, 8192, u"TempMemoryUsage", u"50", 100},
      {8, 8192, u"ResultsMemoryUsage", nullptr, 1000},   {8, 8192, u"ResultsMemoryUsage", u"99999", 4096},
      {8, 8192, u"ResultsMemoryUsage", u"50", 100},      {8, 256, u"TempMemoryUsage", u"99999", 100},
      {8, 256, u"ResultsMemoryUsage", u"99999", 128},    {8, 256, u"TempMemoryUsage", u"50", 100},
      {8, 256, u"ResultsMemoryUsage", nullptr, 100},     {8, 8192, u"BackupType", u"300", 44},
      {8, 8192, u"BackupDest", u"-1", 255},              {8, 8192, u"ResultsTabSize", u"x", 8},
  };
  for (const Case& c : cases) {
    SetMachineInfoOverride(TMachineInfo{c.processors, c.mib << 20});
    TTestPrefs p(folder_);
    p.SetDefaults();
    // Written into the same ini object that Load reads next, so no file is needed.
    if (c.stored) p.IniFile().WriteString(u"Prefs", c.key, c.stored);
    p.Load();
    const std::u16string key = c.key;
    const int32_t got = key == u"GrepThreadsMin"       ? p.GrepThreadsMin
                        : key == u"TempMemoryUsage"    ? p.TempMemoryUsage
                        : key == u"ResultsMemoryUsage" ? p.ResultsMemoryUsage
                        : key == u"BackupType"         ? p.BackupType
                        : key == u"BackupDest"         ? p.BackupDest
                                                       : p.ResultsTabSize;
    EXPECT_EQ(got, c.expected) << Utf16ToUtf8(key) << " " << c.processors << " CPUs " << c.mib << " MiB "
                               << (c.stored ? Utf16ToUtf8(c.stored) : "default");
  }
  SetMachineInfoOverride(TMachineInfo{8, 256ull << 20});
  // The maximum itself is reported as 64 although a loaded value never drops below 100.
  EXPECT_EQ(TBrontavelBasePrefs::MaxTempMemoryUsage(), 64);
  EXPECT_EQ(TBrontavelBasePrefs::MaxResultsMemoryUsage(), 128);
  // Consumers that name the numbers never read past their lists.
  EXPECT_EQ(BackupTypeIdentifier(44), u"");
  EXPECT_EQ(BackupTypeIdentifier(7), u"history");
  EXPECT_EQ(BackupDestIdentifier(255), u"");
  EXPECT_EQ(BackupDestIdentifier(5), u"numbered archive");
  EXPECT_EQ(BackupDestIdentifier(-1), u"");
}

// A missing folder switches the use off but keeps the name, so the user's entry is not lost from
// the settings.
TEST_F(Prefs, TheTempFolderIsUsedOnlyWhenItExists) {
  for (const bool exists : {false, true}) {
    TTestPrefs p(folder_);
    p.SetDefaults();
    EXPECT_EQ(p.TempFolder, SystemFolders().Temp);
    const std::u16string temp = Utf8ToUtf16(dir_) + (exists ? u"" : u"/missing");
    p.IniFile().WriteString(u"Prefs", u"TempFolder", temp);
    p.IniFile().WriteBool(u"Prefs", u"UseTempFolder", true);
    p.Load();
    EXPECT_EQ(p.TempFolder, temp);
    EXPECT_EQ(p.UseTempFolder, exists);
  }
}

// Three objects take part: the first writes the file, the second reads it, and the third copies
// the first in memory. Since every value was moved away from its default, a setting that is not
// saved, loaded or copied shows up as a difference.
TEST_F(Prefs, SavedSettingsReadBackFromTheFile) {
  TTestPrefs a(folder_);
  a.SetDefaults();
  SetAllOdd(a, Utf8ToUtf16(dir_));
  a.Save();
  EXPECT_FALSE(fs::exists(SettingsFile()));  // nothing is flushed by Save
  a.FreeIniFile(true);
  // FF FE is the byte order mark of little-endian UTF-16, the encoding of the settings file.
  EXPECT_EQ(ReadBytes(SettingsFile()).substr(0, 2), "\xFF\xFE");
  TTestPrefs b(folder_);
  b.SetDefaults();
  b.Load();
  EXPECT_EQ(Snapshot(b), Snapshot(a));
  TTestPrefs c(folder_);
  c.AssignBase(a);
  EXPECT_EQ(Snapshot(c), Snapshot(a));
}

// One key is flushed and another is left only in memory, which makes it visible afterwards whether
// the settings file was read again, kept in memory or replaced by the foreign text.
TEST_F(Prefs, ForeignSettingsTextLeavesTheSettingsFileAlone) {
  TTestPrefs p(folder_);
  p.SetDefaults();
  p.IniFile().WriteString(u"Main", u"Saved", u"yes");
  p.FlushIniFile();
  const std::string file = ReadBytes(SettingsFile());
  p.IniFile().WriteString(u"Main", u"Unsaved", u"yes");
  SetAllOdd(p, Utf8ToUtf16(dir_));
  const std::u16string before = Snapshot(p);

  for (const bool fail : {false, true}) {
    TMemoryStream stream;
    const std::string text = "[Other]\r\nContextLimit=5\r\n";
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    // Writing left the position at the end, and the ini reads from the current position on, so
    // without this step it would find no text.
    stream.SetPosition(0);
    TStreamIniFile ini(stream);
    p.FailLoad = fail;
    if (fail)
      EXPECT_THROW(p.LoadFromIniFile(ini), Exception);
    else
      p.LoadFromIniFile(ini);
    EXPECT_EQ(Snapshot(p), before);  // no [Prefs]: every value stays
    EXPECT_EQ(ReadBytes(SettingsFile()), file);
    // The next use reads the file again: the unsaved key is gone, the stream is not used.
    EXPECT_EQ(p.IniFile().ReadString(u"Main", u"Saved", u""), u"yes");
    EXPECT_EQ(p.IniFile().ReadString(u"Main", u"Unsaved", u""), u"");
    EXPECT_FALSE(p.IniFile().SectionExists(u"Other"));
  }
}

// Loading foreign text takes over display and search settings but not the ones that decide where
// files are written or how they are overwritten. ContextLimit and ResultsFold change, while the
// folders, backup choices, recycle bin, read-only handling and proxy keep their earlier values.
// Both rounds expect the same result, so the kept values must be restored even when Load throws.
TEST_F(Prefs, ForeignSettingsTextCannotChooseWhereFilesGo) {
  for (const bool fail : {false, true}) {
    TTestPrefs p(folder_);
    p.SetDefaults();
    const std::u16string ownTemp = Utf8ToUtf16(dir_);
    p.TempFolder = ownTemp;
    p.BackupLocation = u"/mine/";
    // TempFolder names a folder that normally exists, so UseTempFolder=1 would survive the folder
    // check. Only the keeping of local settings explains why it stays false.
    const std::string text =
        "[Prefs]\r\nTempFolder=/tmp\r\nUseTempFolder=1\r\nBackupType=0\r\nBackupDest=3\r\nBackupLocation=/evil/\r\n"
        "UseRecycleBin=0\r\nOverwriteReadOnly=1\r\nProxyHost=evil.example\r\nContextLimit=5\r\nResultsFold=1\r\n";
    TMemoryStream stream;
    stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    stream.SetPosition(0);
    TStreamIniFile ini(stream);
    p.FailLoad = fail;
    try {
      p.LoadFromIniFile(ini);
    } catch (const Exception&) {
      // An exception is accepted only in the round that asked for one.
      EXPECT_TRUE(fail);
    }
    EXPECT_EQ(p.ContextLimit, 5);  // ordinary settings are taken
    EXPECT_TRUE(p.ResultsFold);
    EXPECT_EQ(p.TempFolder, ownTemp);
    EXPECT_FALSE(p.UseTempFolder);
    EXPECT_EQ(p.BackupType, 4);
    EXPECT_EQ(p.BackupDest, 0);
    EXPECT_EQ(p.BackupLocation, u"/mine/");
    EXPECT_TRUE(p.UseRecycleBin);
    EXPECT_FALSE(p.OverwriteReadOnly);
    EXPECT_EQ(p.ProxyHost, u"proxy.local");  // the descendant's hook
  }
}

// Loading and saving work in memory and must not fail when the folder cannot be made. The error
// appears only when something has to be written, and it must come as an exception so the caller
// can tell the user.
TEST_F(Prefs, AFolderThatCannotBeMadeGivesDefaultsAndAFlushError) {
  // A path that runs through a regular file cannot be created even by the superuser, unlike one
  // that is only write-protected.
  std::ofstream(dir_ + "/blocker") << "a file where a folder should be";
  TTestPrefs p(Utf8ToUtf16(dir_) + u"/blocker/Vantorique 4/");
  p.SetDefaults();
  const std::u16string defaults = Snapshot(p);
  p.Load();
  EXPECT_EQ(Snapshot(p), defaults);
  p.Save();
  EXPECT_THROW(p.FlushIniFile(), EFCreateError);
  EXPECT_THROW(p.FreeIniFile(true), EFCreateError);
  p.FreeIniFile(true);  // freed despite the error: nothing left to write
  p.FlushIniFile();
}

TEST_F(Prefs, TheSettingsFolder) {
  EXPECT_EQ(SettingsFolder(), SystemFolders().AppData + u"Kavrel/Vantorique 4/");
  SetPortableMode(true);
  // The mode is shared by the whole process, so the result is stored and the mode switched back
  // before anything is compared.
  const std::u16string portable = SettingsFolder();
  SetPortableMode(false);
  EXPECT_EQ(portable, ProgramFolder());
  // Shows that the program folder is the one the test program really runs from, by a file or
  // folder expected beside it.
  EXPECT_TRUE(fs::exists(Utf16ToUtf8(ProgramFolder()) + "test_settings"));
  EXPECT_FALSE(DetectPortableMode());
}

// In this table .bak matches in either case and may be followed by text that holds a digit: bak12
// and bakX7 are cut, bakup is not. The ~...~ form needs a digit as well, so ~1X~ is cut and ~x~
// stays. Only the last path part counts, which leaves /dir.bak/file alone.
TEST(BackupNames, StripBackupExtension) {
  struct Case {
    std::u16string name, stripped;
  } cases[] = {
      {u"report.BAK", u"report"},        {u"report.bak3", u"report"},      {u"report.bak12", u"report"},
      {u"report.~12~", u"report"},       {u"report.bakup", u"report.bakup"}, {u"a.bk", u"a.bk"},
      {u"report.~x~", u"report.~x~"},    {u"r.bakX7", u"r"},               {u"r.~1X~", u"r"},
      {u"r.~a~", u"r.~a~"},              {u"c:\\dir.bak\\file", u"c:\\dir.bak\\file"},
      {u"/dir.bak/file", u"/dir.bak/file"}, {u"c:x.bak", u"c:x"},         {u".bak", u""},
      {u"x.~1~", u"x"},                  {u"noext", u"noext"},             {u"x.ba", u"x.ba"},
  };
  for (const Case& c : cases) {
    std::u16string name = c.name;
    std::u16string second = u"D:" + c.name;
    TBrontavelBasePrefs::StripBackupExtension(name, second);
    EXPECT_EQ(name, c.stripped) << Utf16ToUtf8(c.name);
    EXPECT_EQ(second, u"D:" + c.stripped) << Utf16ToUtf8(c.name);
  }
  std::u16string name = u"x.bak";
  // The second name is shortened by as many characters as the first lost, whatever it contains.
  // Four are to go from a text of two, so it must end up empty instead of running below zero.
  std::u16string shortSecond = u"ab";
  TBrontavelBasePrefs::StripBackupExtension(name, shortSecond);
  EXPECT_EQ(shortSecond, u"");
}

// Reading picks the encoding from the byte order mark and falls back to the ANSI code page without
// one. Writing gives UTF-8 with a mark, replaces the whole stream content and happens only in
// UpdateFile.
TEST(SettingsText, StreamsReadAnyEncodingAndWriteUtf8) {
  struct Case {
    std::string bytes;
    std::u16string value;
  } cases[] = {
      {"[S]\r\nK=caf\xE9 \x80\r\n", U16("café €")},  // the ANSI code page (1252 in tests)
      {"\xEF\xBB\xBF[S]\nK=caf\xC3\xA9\n", U16("café")},
      {std::string("\xFF\xFE[\0S\0]\0\n\0K\0=\0\xE9\0", 16), U16("é")},
      {std::string("\xFE\xFF\0[\0S\0]\0\n\0K\0=\0\xE9", 16), U16("é")},
  };
  for (const Case& c : cases) {
    TMemoryStream stream;
    // Four bytes stand before the ini text, so the byte order mark has to be looked for at the
    // current position and not at the start of the stream.
    stream.WriteBuffer("JUNK", 4);
    stream.WriteBuffer(c.bytes.data(), static_cast<int64_t>(c.bytes.size()));
    stream.SetPosition(4);  // read from the position on
    TStreamIniFile ini(stream);
    EXPECT_EQ(ini.ReadString(u"s", u"k", u"?"), c.value);
  }

  TMemoryStream stream;
  const std::string old(200, 'x');
  stream.WriteBuffer(old.data(), static_cast<int64_t>(old.size()));
  // At the end of 200 old bytes the ini finds nothing to read, yet saving must still remove those
  // bytes, as the exact comparison below shows.
  stream.SetPosition(200);
  {
    TStreamIniFile ini(stream);
    ini.WriteString(u"Hide", u"Masks", u"*.bak\r\n*.tmp");
    ini.WriteString(u"Hide", u"Quote", U16("\"引号\" \\"));
    ini.UpdateFile();
    // Set after UpdateFile and never saved: destroying the ini must not write it.
    ini.WriteString(u"Hide", u"Late", u"never written");
  }
  // A value with line breaks or quotes is put in quotes. CR and LF become \r and \n, and quotes
  // and backslashes get a backslash in front, so the value stays on one line.
  EXPECT_EQ(stream.DataString(), "\xEF\xBB\xBF[Hide]\r\nMasks=\"*.bak\\r\\n*.tmp\"\r\nQuote=\"\\\"\xE5\xBC\x95\xE5\x8F\xB7\\\" \\\\\"\r\n");
  stream.SetPosition(0);
  TStreamIniFile back(stream);
  EXPECT_EQ(back.ReadString(u"HIDE", u"masks", u""), u"*.bak\r\n*.tmp");
  EXPECT_EQ(back.ReadString(u"Hide", u"Quote", u""), U16("\"引号\" \\"));
  EXPECT_FALSE(back.ValueExists(u"Hide", u"Late"));

  // A file stream is cut to the new text as well.
  char tmpl[] = "/tmp/vtq_stream_ini_XXXXXX";
  const int fd = ::mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string longText = "[S]\r\nK=" + std::string(500, 'v') + "\r\n";
  std::ofstream(tmpl, std::ios::binary) << longText;
  {
    TFileStream file(Utf8ToUtf16(tmpl), fmOpenReadWrite);
    TStreamIniFile ini(file);
    EXPECT_EQ(ini.ReadString(u"S", u"K", u"").size(), 500u);
    ini.WriteString(u"S", u"K", u"short");
    ini.UpdateFile();
  }
  // The old text was over 500 bytes long. Without the cut, the rest of the v characters would
  // follow the new line.
  EXPECT_EQ(ReadBytes(tmpl), "\xEF\xBB\xBF[S]\r\nK=short\r\n");
  ::unlink(tmpl);
}

// A settings file that cannot be read is kept at the first write; the next
// start hears once where it went.
TEST_F(Prefs, AnUnreadableSettingsFileIsKeptAndToldOnce) {
  fs::create_directories(dir_ + "/Kavrel/Vantorique 4");
  std::ofstream(SettingsFile(), std::ios::binary) << "[Prefs]\r\nNetworkGlob=1\r\n";  // UTF-8: unreadable
  {
    // The unreadable file counts as empty while loading, so there is nothing to tell yet. It is
    // moved aside only when Save and FreeIniFile(true) are about to replace it.
    TTestPrefs prefs(folder_);
    prefs.Load();
    EXPECT_EQ(prefs.TakeDamagedSettingsNotice(), u"");
    prefs.Save();
    prefs.FreeIniFile(true);
  }
  std::ifstream kept(SettingsFile() + ".damaged", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "[Prefs]\r\nNetworkGlob=1\r\n");
  const std::u16string expected = folder_ + u"Vantorique4.ini.damaged";
  // Each round builds a new object, as a new start of the program would. The first is given the
  // path, and the second must get empty text.
  for (const char16_t* told : {expected.c_str(), u""}) {
    TTestPrefs prefs(folder_);
    EXPECT_EQ(prefs.TakeDamagedSettingsNotice(), told);
    prefs.FreeIniFile(true);
  }
}

// What a killed run left of a file replacement in the settings folder goes
// when the settings are first touched.
TEST_F(Prefs, StaleTemporaryFilesGoAtTheStart) {
  fs::create_directories(dir_ + "/Kavrel/Vantorique 4");
  // A child that has ended and been waited for leaves a process number that no longer belongs to a
  // running process. That marks the file named after it as a leftover, not as work in progress.
  const pid_t ended = ::fork();
  // _exit skips the exit handlers and buffered output inherited from the test process, which would
  // otherwise run or appear twice.
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string stale = SettingsFile() + ".~vtq" + std::to_string(ended) + "-0~";
  std::ofstream(stale) << "half";
  TTestPrefs prefs(folder_);
  // Asking for the ini file is enough to start the cleaning; nothing has to be loaded or saved.
  prefs.IniFile();
  EXPECT_FALSE(fs::exists(stale));
}

}  // namespace
}  // namespace vtq
