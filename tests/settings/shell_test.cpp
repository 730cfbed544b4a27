/*
 * Checks the functions between the settings and the system: long path names, creating and
 * examining folders, file references and desktop entries, system and folder names, and file type
 * actions with their icons. Real files are made under /tmp, while prepared desktop entries, an
 * os-release file and a MIME database are read from a data folder below the current directory, so
 * the tests must run where that folder is. Where results depend on the environment, a test sets
 * the variables through a guard and then builds or calls the object under test, which reads them.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "env_guard.h"
#include "platform/file_messages.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "settings/desktop_entry.h"
#include "settings/file_actions.h"
#include "settings/messages.h"
#include "settings/shell.h"
#include "settings/shell_link.h"
#include "settings/system_folders.h"
#include "settings/system_info.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

std::u16string Cwd() { return Utf8ToUtf16(fs::current_path().string()); }

class ShellFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vtq_shell_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir_;
};

TEST(LongFolderPaths, FolderLimitAndPrefixes) {
  const std::u16string exact = u"C:\\" + std::u16string(244, u'f') + u"\\";  // 248, ends in a separator
  const std::u16string over = u"C:\\" + std::u16string(245, u'f');           // 248, does not
  const std::u16string under = u"C:\\" + std::u16string(244, u'f');          // 247
  const std::u16string unc = u"\\\\srv\\share\\" + std::u16string(290, u'u');
  const std::u16string posix = u"/" + std::u16string(400, u'p');
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {exact, exact}, {over, u"\\\\?\\" + over}, {under, under}, {unc, u"\\\\?\\UNC\\" + unc.substr(2)}, {posix, posix},
  };
  for (const Case& c : cases) EXPECT_EQ(LongFolderPathName(c.in), c.out) << c.in.size();
  const std::u16string relative = std::u16string(300, u'r');
  // Caught by hand because the text matters too: it must quote the whole path. FAIL ends the test
  // if nothing was thrown.
  try {
    LongFolderPathName(relative);
    FAIL();
  } catch (const EBeyondMaxPath& e) {
    EXPECT_EQ(e.Message(), U16("永远不能超过 260 个字符相对路径。路径\"") + relative + U16("\"超出此限制。"));
  }
  EXPECT_THROW(ForceFolders(relative + u"/"), EBeyondMaxPath);
}

TEST_F(ShellFolders, ForceFoldersCreatesTheChainAndExistenceIsTold) {
  const std::u16string base = Utf8ToUtf16(dir_);
  EXPECT_TRUE(ForceFolders(base + u"/a/b/c/"));
  bool isFolder = false;
  for (const char16_t* sub : {u"/a", u"/a/b", u"/a/b/c"}) {
    EXPECT_TRUE(FileOrFolderExists(base + sub, isFolder));
    EXPECT_TRUE(isFolder);
  }
  // Making anything below /a/b would change its modification time or link count, so equal values
  // show that an existing chain is not touched.
  struct stat before, after;
  ASSERT_EQ(::stat((dir_ + "/a/b").c_str(), &before), 0);
  EXPECT_TRUE(ForceFolders(base + u"/a/b/c"));  // exists: nothing made
  ASSERT_EQ(::stat((dir_ + "/a/b").c_str(), &after), 0);
  EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
  EXPECT_EQ(before.st_nlink, after.st_nlink);

  std::ofstream(dir_ + "/file") << "12345";
  EXPECT_FALSE(ForceFolders(base + u"/file/sub"));  // a file is in the way
  EXPECT_TRUE(FileOrFolderExists(base + u"/file", isFolder));
  EXPECT_FALSE(isFolder);
  EXPECT_FALSE(FileOrFolderExists(base + u"/missing", isFolder));
  EXPECT_FALSE(FileOrFolderExists(base + u"/file/below", isFolder));  // runs through a file
  // The name is longer than file systems allow, so the system call itself fails; the answer is
  // still a plain false and not an error.
  EXPECT_FALSE(FileOrFolderExists(base + u"/" + std::u16string(5000, u'n'), isFolder));
  EXPECT_TRUE(LongPathExists(base + u"/a/b"));
  // A name stat cannot follow (a link loop) is looked up in its folder.
  fs::create_symlink(dir_ + "/loop", dir_ + "/loop");
  EXPECT_TRUE(FileOrFolderExists(base + u"/loop", isFolder));
  EXPECT_FALSE(isFolder);

  TDateTime time = 0;
  int64_t size = 0;
  {
    test::EnvGuard env;
    env.Set("TZ", "UTC0");
    ::tzset();
    // The access time is left as it is and the modification time is set to two days after the
    // epoch, a whole number of days in UTC.
    const timespec times[2] = {{0, UTIME_OMIT}, {86400 * 2, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "/file").c_str(), times, 0), 0);
    EXPECT_TRUE(GetFileTimeAndSize(base + u"/file", time, size));
    EXPECT_EQ(size, 5);
    // A TDateTime counts days from 1899-12-30, which puts 1970-01-01 at 25569; two days later is
    // 25571.
    EXPECT_DOUBLE_EQ(time, 25571.0);  // 1970-01-03
    // POSIX zone texts count westward, so CET-1 is one hour east of UTC and local time is 1/24 of
    // a day later. The C library keeps the zone it has read, so tzset has to follow each change.
    env.Set("TZ", "CET-1");
    ::tzset();
    EXPECT_TRUE(GetFileTimeAndSize(base + u"/file", time, size));
    EXPECT_NEAR(time, 25571.0 + 1.0 / 24, 1e-9);  // one hour east
  }
  ::tzset();
  // A folder has no size to give, so it is refused in the same way as a missing file.
  EXPECT_FALSE(GetFileTimeAndSize(base + u"/a", time, size));
  EXPECT_FALSE(GetFileTimeAndSize(base + u"/missing", time, size));
}

// An escape is decoded only when it yields valid text. In bad%C3%28%zz, C3 needs a continuation
// byte and 28 is none, so %C3 stays, %28 becomes a bracket and %zz stays. A zero byte and the
// overlong form C0 AF stay escaped, and a plus sign is not a space. References to another host
// come back unchanged. Relative names get the current directory and lose their dots. Desktop
// entries lead to their target, or to their own path if they have none.
TEST(FileReferences, ResolveFilePathDecodesOnlyPercentEscapes) {
  const std::u16string cwd = Cwd();
  struct Case {
    std::u16string in, out;
  } cases[] = {
      {u"file:///tmp/My%20Files/a.txt", u"/tmp/My Files/a.txt"},
      {u"file:///tmp/x%4", u"/tmp/x%4"},
      {u"FILE://localhost/tmp/a+b.txt", u"/tmp/a+b.txt"},
      {u"file:///tmp/caf%C3%A9%e2%82%ac", U16("/tmp/café€")},
      {u"file:///tmp/%F0%9F%98%80", U16("/tmp/😀")},
      {u"file:///tmp/nul%00here", u"/tmp/nul%00here"},
      {u"file:///tmp/bad%C3%28%zz", u"/tmp/bad%C3(%zz"},
      {u"file:///tmp/over%C0%AFlong", u"/tmp/over%C0%AFlong"},
      {u"file://elsewhere/tmp/a", u"file://elsewhere/tmp/a"},
      {u"/abs/x y.txt", u"/abs/x y.txt"},
      {u"sub/../rel.txt", cwd + u"/rel.txt"},
      {u"./a.txt", cwd + u"/a.txt"},
      {u"data/link.desktop", U16("/tmp/notes and café.txt")},
      {u"data/empty target.DESKTOP", cwd + u"/data/empty target.DESKTOP"},
      {u"data/broken.desktop", cwd + u"/data/broken.desktop"},
      {u"data/self.desktop", u"/proc/self/cwd/data/self.desktop"},
      {u"data/app.desktop", u"/opt/My Editor/editor"},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveFilePath(c.in), c.out) << Utf16ToUtf8(c.in);
  // Unlike ResolveFilePath, this gives back a name it cannot resolve exactly as it came, without
  // making it absolute.
  EXPECT_EQ(ResolveShortcut(u"data/missing.desktop"), u"data/missing.desktop");
}

TEST(FileReferences, ShellLinkReadsDesktopEntries) {
  TShellLink app;
  app.LoadFromFile(u"data/app.desktop");
  EXPECT_EQ(app.Path, u"/opt/My Editor/editor");
  EXPECT_EQ(app.Arguments, u"--new-window \"two words\"");
  EXPECT_EQ(app.Description, u"Edits text files");
  EXPECT_EQ(app.IconPath, u"accessories-text-editor");
  EXPECT_EQ(app.WorkingDirectory, u"/srv/work");
  EXPECT_EQ(app.HotKey, 0);
  EXPECT_EQ(app.HotKeyText(), u"");

  TShellLink link;
  link.LoadFromFile(u"data/link.desktop");
  EXPECT_EQ(link.Path, U16("/tmp/notes and café.txt"));
  EXPECT_EQ(link.Arguments, u"");

  // Bad content, a missing file and a folder must all end in the same message with the name as it
  // was passed.
  for (const char16_t* bad : {u"data/broken.desktop", u"data/missing.desktop", u"data"}) {
    try {
      TShellLink l;
      l.LoadFromFile(bad);
      ADD_FAILURE() << Utf16ToUtf8(bad);
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), std::u16string(u"Cannot load ") + bad);
    }
  }

  struct HotKeyCase {
    uint16_t key;
    const char16_t* text;
  } keys[] = {{0x0341, u"Shift+Ctrl+A"}, {0x0470, u"Alt+F1"}, {0x0087, u"F24"}, {0x012E, u"Shift+Del"}, {0, u""}};
  for (const HotKeyCase& k : keys) {
    TShellLink l;
    l.HotKey = k.key;
    EXPECT_EQ(l.HotKeyText(), k.text);
    // Filled with junk first, so that parsing has to set every bit; an empty text must give 0 and
    // not leave the old key.
    l.HotKey = 0xFFFF;
    l.SetHotKeyText(k.text);
    EXPECT_EQ(l.HotKey, k.key) << Utf16ToUtf8(k.text);
  }
}

// File placeholders such as %f and %U vanish: a word made of nothing else disappears, and
// --file=%f keeps its first part. %% becomes one percent sign, and %1 is no placeholder here and
// stays. Inside quotes a backslash protects the next character, and a pair of empty quotes still
// counts as a word.
TEST(FileReferences, ExecLinesSplitIntoWords) {
  struct Case {
    std::u16string exec;
    std::vector<std::u16string> words;
  } cases[] = {
      {u"\"/opt/My Ed/ed\" \"%1\" --x %f", {u"/opt/My Ed/ed", u"%1", u"--x"}},
      {u"gedit %U", {u"gedit"}},
      {u"ed --file=%f 100%% \"a \\\"q\\\" \\$b\"", {u"ed", u"--file=", u"100%", u"a \"q\" $b"}},
      {u"  spaced\t\targs  ", {u"spaced", u"args"}},
      {u"x \"\"", {u"x", u""}},
      {u"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitExecLine(c.exec), c.words) << Utf16ToUtf8(c.exec);
  EXPECT_EQ(ExtractCommandProgram(u"\"/opt/My Ed/ed\" %f"), u"/opt/My Ed/ed");
  EXPECT_EQ(ExtractCommandProgram(u"notepad %f"), u"notepad");  // no extension added
}

// Known version pairs map to names and others to the number, as 6.4 shows. A service pack stands
// between the name and the platform, and an empty one must not leave a double space.
TEST(SystemNames, VersionTextsAndMachine) {
#if defined(__x86_64__)
  EXPECT_EQ(PlatformName(), u"x64");
#endif
  const std::u16string p = u" " + PlatformName();
  struct Case {
    int32_t major, minor;
    std::u16string sp, text;
  } cases[] = {
      {6, 1, u"Service Pack 1", u"7 Service Pack 1" + p}, {10, 0, u"", u"10" + p}, {6, 4, u"", u"6.4" + p},
      {6, 3, u"", u"8.1" + p}, {6, 2, u"", u"8" + p}, {6, 0, u"", u"Vista" + p}, {5, 1, u"SP3", u"XP SP3" + p},
      {5, 0, u"", u"2000" + p},
  };
  for (const Case& c : cases) EXPECT_EQ(WindowsVersionName(c.major, c.minor, c.sp), c.text);
  EXPECT_EQ(SystemVersionName(u"data/os-release"), u"Debian GNU/Linux 12 (bookworm)" + p);
  // Without a readable file the name falls back to plain Linux.
  EXPECT_EQ(SystemVersionName(u"data/missing"), u"Linux" + p);
  EXPECT_FALSE(WindowsVersionName().empty());

  // The real values are taken before the override so that removing it can be checked against them.
  const TMachineInfo real = MachineInfo();
  EXPECT_GE(real.Processors, 1);
  EXPECT_GT(real.PhysicalMemory, 0u);
  SetMachineInfoOverride(TMachineInfo{3, 1234});
  EXPECT_EQ(MachineInfo().Processors, 3);
  SetMachineInfoOverride(std::nullopt);
  EXPECT_EQ(MachineInfo().Processors, real.Processors);
}

TEST(SystemNames, SpecialFoldersFollowTheEnvironment) {
  char tmpl[] = "/tmp/vtq_home_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  const std::string home = tmpl;
  fs::create_directories(home + "/cfg");
  // Covers a comment line, a value that starts with $HOME and an absolute path outside the home
  // folder.
  std::ofstream(home + "/cfg/user-dirs.dirs") << "# written by hand\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                 "XDG_DESKTOP_DIR=\"/elsewhere/desk\"\n";
  {
    test::EnvGuard env;
    env.Set("HOME", home);
    env.Set("XDG_CONFIG_HOME", home + "/cfg");
    // Unset rather than empty, so that the standard fallback folders are used whatever the
    // computer running the tests has set.
    env.Set("XDG_DATA_HOME", std::nullopt);
    env.Set("XDG_CONFIG_DIRS", std::nullopt);
    env.Set("XDG_DATA_DIRS", std::nullopt);
    env.Set("TMPDIR", "/var/tmp");
    // The folders are worked out when the object is built, so the variables must be set before.
    // The second half builds a new object for the same reason.
    const TSystemFolders f;
    const std::u16string h = Utf8ToUtf16(home);
    EXPECT_EQ(f.AppData, h + u"/cfg/");
    EXPECT_EQ(f.MyDocuments, h + u"/Dokumente/");
    EXPECT_EQ(f.Desktop, u"/elsewhere/desk/");
    EXPECT_EQ(f.StartMenu, h + u"/.local/share/applications/");
    EXPECT_EQ(f.Programs, f.StartMenu);
    EXPECT_EQ(f.StartUp, h + u"/cfg/autostart/");
    EXPECT_EQ(f.CommonAppData, u"/etc/xdg/");
    EXPECT_EQ(f.CommonStartMenu, u"/usr/share/applications/");
    EXPECT_EQ(f.CommonPrograms, u"/usr/share/applications/");
    EXPECT_EQ(f.CommonStartup, u"/etc/xdg/autostart/");
    EXPECT_EQ(f.Temp, u"/var/tmp/");
    // Folders without a counterpart on this system are empty, and callers have to expect that.
    for (const std::u16string* none : {&f.SendTo, &f.QuickLaunch, &f.CommonDocuments, &f.CommonDesktop, &f.Windows,
                                       &f.System})
      EXPECT_EQ(*none, u"");

    // A relative path is not accepted here, so the configuration moves to .config in the home
    // folder. No user-dirs.dirs exists there, which is why documents fall back to the home folder
    // itself and the desktop to Desktop below it.
    env.Set("XDG_CONFIG_HOME", "relative/ignored");
    env.Set("TMPDIR", std::nullopt);
    const TSystemFolders g;
    EXPECT_EQ(g.AppData, h + u"/.config/");
    EXPECT_EQ(g.MyDocuments, h + u"/");
    EXPECT_EQ(g.Desktop, h + u"/Desktop/");
    EXPECT_EQ(g.Temp, u"/tmp/");
  }
  fs::remove_all(home);
}

class FakeIconLists : public IFileIconLists {
 public:
  // Hands out image indexes in order and records each request, including those for names with
  // noicon, which fail with -1 and use up no index.
  int32_t AddFileIcon(const std::u16string& FileName) override {
    added.push_back(FileName);
    return FileName.find(u"noicon") != std::u16string::npos ? -1 : images++;
  }
  int32_t AddIcon(const std::u16string& FileName, int32_t Index) override {
    return AddFileIcon(FileName + u"#" + Utf8ToUtf16(std::to_string(Index)));
  }
  std::vector<std::u16string> added;
  // Must equal the size of the cache before a call, because a name's position in the cache is
  // taken as its image index. The test therefore sets it to 1 for one placeholder and to 2 for two
  // names.
  int32_t images = 0;  // images in the lists
};

TEST(FileTypes, ActionsComeFromTheMimeDatabaseAndAreCached) {
  const std::string xdg = fs::current_path().string() + "/data/xdg";
  test::EnvGuard env;
  env.Set("XDG_DATA_HOME", xdg + "/data");
  env.Set("XDG_DATA_DIRS", "/nonexistent");
  env.Set("XDG_CONFIG_HOME", xdg + "/config");
  env.Set("XDG_CONFIG_DIRS", "/nonexistent");
  // The program sh is given without a folder, so this list decides which full path is found and
  // used as the name of its icon.
  env.Set("PATH", "/usr/bin:/bin");

  EXPECT_EQ(MimeTypeOfExtension(u".TXT"), u"text/plain");  // the heavier glob wins
  EXPECT_EQ(MimeTypeOfExtension(u".c"), u"text/x-csrc");
  // The exact case is tried before a match that ignores case, so .c and .C are different types
  // although .TXT finds the entry for .txt.
  EXPECT_EQ(MimeTypeOfExtension(u".C"), u"text/x-c++src");
  EXPECT_EQ(MimeTypeOfExtension(u".nosuch"), u"");

  FakeIconLists lists;
  TIconCache cache{u"placeholder"};
  lists.images = 1;
  TFileActions actions(&lists, &cache);
  const TFileAction* text = actions.GetAction(u".txt");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->OpenProgram, u"sh");
  EXPECT_TRUE(text->OpenExists);
  // The placeholder holds index 0, so the first real icon gets 1.
  EXPECT_EQ(text->OpenIcon, 1);
  EXPECT_EQ(cache.back(), u"/usr/bin/sh");
  EXPECT_EQ(text->EditProgram, u"/nonexistent/vtq edit");
  EXPECT_FALSE(text->EditExists);
  // A program that does not exist gets no icon, while its name is still reported.
  EXPECT_EQ(text->EditIcon, -1);
  // The same pointer shows that the action was not built again and that the cache ignores the case
  // of the extension.
  EXPECT_EQ(actions.GetAction(u".TXT"), text);

  const TFileAction* c = actions.GetAction(u".c");  // from the MIME cache
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->OpenProgram, u"/bin/cat");
  EXPECT_EQ(c->EditProgram, u"");
  EXPECT_FALSE(c->EditExists);

  EXPECT_EQ(actions.GetAction(u".nosuch"), nullptr);
  const size_t count = actions.Count();
  env.Set("XDG_DATA_HOME", "/nonexistent");  // a second lookup would find nothing either way
  EXPECT_EQ(actions.GetAction(u".nosuch"), nullptr);
  // With the database out of reach only the cache can answer. The pointer has survived the lookups
  // made since, so callers may hold it while others are added.
  EXPECT_EQ(actions.GetAction(u".txt"), text);  // still the cached one
  EXPECT_EQ(actions.Count(), count);

  // Icons: cached by name, positions are image indexes.
  TIconCache icons{u"first", u"second"};
  lists.added.clear();
  lists.images = 2;
  EXPECT_EQ(GetFileIconIndex(u"second", &lists, &icons), 1);
  EXPECT_TRUE(lists.added.empty());
  // The cache key joins file and icon number with a comma, so two icons of one file are kept
  // apart. The # in the request comes from the fake.
  const int32_t added = GetIconIndex(u"/bin/x", 3, &lists, &icons);
  EXPECT_EQ(lists.added, std::vector<std::u16string>{u"/bin/x#3"});
  EXPECT_EQ(icons.back(), u"/bin/x,3");
  // Asking the lists again would have returned 3, so 2 proves that the cache answered.
  EXPECT_EQ(GetIconIndex(u"/bin/x", 3, &lists, &icons), 2);
  EXPECT_EQ(added, 2);
  EXPECT_EQ(GetFileIconIndex(u"noicon", &lists, &icons), -1);
  // The failed icon was not stored; an entry without an image would shift the position of each
  // later one away from its index.
  EXPECT_EQ(icons.size(), 3u);
  EXPECT_EQ(GetFileIconIndex(u"any", nullptr, &icons), -1);
}

}  // namespace
}  // namespace vtq
