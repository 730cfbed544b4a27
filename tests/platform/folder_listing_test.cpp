// Listing one folder: hidden names, symbolic links, sizes and local dates.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/date_time.h"
#include "platform/folder_listing.h"
#include "platform/io_ring.h"
#include "platform/utf.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

class TTempFolder {
 public:
  TTempFolder() {
    std::string pattern = (fs::temp_directory_path() / "vtq_list_XXXXXX").string();
    Path = mkdtemp(pattern.data());
  }
  ~TTempFolder() { fs::remove_all(Path); }
  std::string Path;
};

const TFolderEntry* Find(const std::vector<TFolderEntry>& Entries, const char16_t* Name) {
  auto it = std::find_if(Entries.begin(), Entries.end(), [&](const TFolderEntry& e) { return e.Name == Name; });
  return it == Entries.end() ? nullptr : &*it;
}

TEST(FolderListing, EntriesLinksAndHiddenNames) {
  TTempFolder t;
  std::ofstream(t.Path + "/a.txt") << "12345";
  std::ofstream(t.Path + "/.hidden") << "x";
  fs::create_directory(t.Path + "/sub");
  fs::create_directory(t.Path + "/.git");
  fs::create_symlink(t.Path + "/a.txt", t.Path + "/link.txt");
  fs::create_symlink(t.Path + "/sub", t.Path + "/linked_sub");
  fs::create_symlink(t.Path, t.Path + "/sub/up");  // back to an ancestor
  fs::create_symlink(t.Path + "/gone", t.Path + "/dangling");

  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path), entries));
  EXPECT_EQ(entries.size(), 6u);
  const struct {
    const char16_t* Name;
    bool Folder, Hidden, Link;
    int64_t Size;
  } expected[] = {
      {u"a.txt", false, false, false, 5}, {u".hidden", false, true, false, 1}, {u"sub", true, false, false, 0},
      {u".git", true, true, false, 0},    {u"link.txt", false, false, true, 5},
  };
  for (const auto& e : expected) {
    const TFolderEntry* found = Find(entries, e.Name);
    ASSERT_NE(found, nullptr) << Utf16ToUtf8(e.Name);
    EXPECT_EQ(found->IsFolder, e.Folder);
    EXPECT_EQ(found->Hidden, e.Hidden);
    EXPECT_EQ(found->IsLink, e.Link);
    EXPECT_EQ(found->Size, e.Size);
  }
  EXPECT_EQ(Find(entries, u"linked_sub"), nullptr);
  const TFolderEntry* dangling = Find(entries, u"dangling");
  ASSERT_NE(dangling, nullptr);
  EXPECT_FALSE(dangling->IsFolder);
  EXPECT_TRUE(dangling->IsLink);
  EXPECT_EQ(dangling->Size, static_cast<int64_t>((t.Path + "/gone").size()));  // the link's own size

  // The link back to an ancestor is left out, so nothing below repeats.
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path + "/sub/"), entries));
  EXPECT_TRUE(entries.empty());
  // A folder given as a link is listed.
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path + "/linked_sub"), entries));
  EXPECT_TRUE(entries.empty());
}

// Pipes and devices, and links to them, are no files to search (opening a
// pipe waits for a writer): the listing leaves them out, looked up one by
// one or together.
TEST(FolderListing, PipesAndDevicesAreLeftOut) {
  TTempFolder t;
  for (int i = 0; i < 6; ++i) std::ofstream(t.Path + "/f" + std::to_string(i)) << "x";
  ASSERT_EQ(mkfifo((t.Path + "/pipe").c_str(), 0600), 0);
  fs::create_symlink(t.Path + "/pipe", t.Path + "/to_pipe");
  fs::create_symlink("/dev/null", t.Path + "/to_null");
  for (const bool rings : {false, true}) {
    SCOPED_TRACE(rings);
    SetIoRingsAllowed(rings);
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path), entries));
    std::vector<std::string> names;
    for (const TFolderEntry& e : entries) names.push_back(Utf16ToUtf8(e.Name));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4", "f5"}));
  }
  SetIoRingsAllowed(true);
}

// A folder whose entries take the system several reads: every entry comes
// once, with its own size, whatever the length of its name.
TEST(FolderListing, ManyEntriesEachOnce) {
  TTempFolder t;
  constexpr int kFiles = 1500;
  for (int i = 0; i < kFiles; ++i) {
    // Names from 1 to 200 bytes (some multi-byte), sizes by their number.
    std::string name = std::to_string(i) + "_" + std::string(size_t(i * 7 % 190), i % 3 ? 'n' : 'x');
    if (i % 5 == 0) name += "\xC3\xA9";
    std::ofstream(t.Path + "/" + name) << std::string(size_t(i % 37), 'a');
  }
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path), entries));
  ASSERT_EQ(entries.size(), size_t(kFiles));
  std::vector<int> seen(kFiles, 0);
  for (const TFolderEntry& e : entries) {
    const std::string name = Utf16ToUtf8(e.Name);
    const int i = std::atoi(name.c_str());
    ASSERT_TRUE(i >= 0 && i < kFiles) << name;
    ++seen[size_t(i)];
    EXPECT_EQ(name.size(), std::to_string(i).size() + 1 + size_t(i * 7 % 190) + (i % 5 == 0 ? 2 : 0));
    EXPECT_EQ(e.Size, i % 37);
    EXPECT_FALSE(e.IsFolder);
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), kFiles);
}

// The entries that are not folders are looked up many at a time through a
// ring where the system has one, one by one otherwise (or when a buffer of
// the listing holds few of them): the entries are the same either way, in
// the same order, with the same sizes, dates and links.
TEST(FolderListing, LookedUpTogetherOrOneByOneTheEntriesAreTheSame) {
  TTempFolder t;
  for (int i = 0; i < 300; ++i) {
    const std::string file = t.Path + "/f" + std::to_string(i);
    std::ofstream(file) << std::string(size_t(i * 13 % 4099), 'z');
    const timespec times[2] = {{1700000000 + i * 3701, 0}, {1700000000 + i * 3701, (i % 1000) * 1000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  }
  fs::create_directory(t.Path + "/sub");
  fs::create_symlink(t.Path + "/f7", t.Path + "/to_file");
  fs::create_symlink(t.Path + "/sub", t.Path + "/to_folder");
  fs::create_symlink(t.Path + "/none", t.Path + "/dangling");
  std::ofstream(t.Path + "/sub/one") << "1";
  std::ofstream(t.Path + "/sub/two") << "22";
  const std::string folders[] = {t.Path, t.Path + "/sub"};
  for (const std::string& folder : folders) {
    SCOPED_TRACE(folder);
    std::vector<TFolderEntry> ways[2];
    int64_t steps[2] = {};
    for (int ring = 0; ring < 2; ++ring) {
      SetIoRingsAllowed(ring == 1);
      const int64_t before = IoRingStepsAnswered();
      ASSERT_TRUE(ListFolder(Utf8ToUtf16(folder), ways[ring]));
      steps[ring] = IoRingStepsAnswered() - before;
    }
    SetIoRingsAllowed(true);
    ASSERT_EQ(ways[0].size(), ways[1].size());
    for (size_t i = 0; i < ways[0].size(); ++i) {
      const TFolderEntry &a = ways[0][i], &b = ways[1][i];
      SCOPED_TRACE(Utf16ToUtf8(a.Name));
      EXPECT_EQ(a.Name, b.Name);
      EXPECT_EQ(a.IsFolder, b.IsFolder);
      EXPECT_EQ(a.IsLink, b.IsLink);
      EXPECT_EQ(a.Hidden, b.Hidden);
      EXPECT_EQ(a.Size, b.Size);
      EXPECT_EQ(a.Date, b.Date);
    }
    EXPECT_EQ(steps[0], 0);
    // Every file and link of the top folder in one look-up each (the ring
    // answers where the system has one); the two files of the other, one by
    // one.
    TIoRing probe;
    const bool rings = probe.Setup(8, 0, {unsigned(IORING_OP_STATX)});
    EXPECT_EQ(steps[1], folder == t.Path && rings ? 303 : 0);
  }
  std::vector<TFolderEntry> top;
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path), top));
  const TFolderEntry* f5 = Find(top, u"f5");
  ASSERT_NE(f5, nullptr);
  EXPECT_EQ(f5->Size, 65);
  EXPECT_EQ(DecodeDateTime(f5->Date).Millisecond, 5);
  const TFolderEntry* link = Find(top, u"to_file");
  ASSERT_NE(link, nullptr);
  EXPECT_TRUE(link->IsLink);
  EXPECT_EQ(link->Size, 7 * 13);
  EXPECT_EQ(Find(top, u"to_folder"), nullptr);
}

// The caller tells a folder that is gone from one it may not read by the
// error number.
TEST(FolderListing, AFolderThatCannotBeRead) {
  TTempFolder t;
  std::ofstream(t.Path + "/file") << "x";
  const std::pair<std::string, int> cases[] = {
      {"/nonexistent/vtq/folder", ENOENT},
      {t.Path + "/file", ENOTDIR},
      {t.Path + "/" + std::string(300, 'n'), ENAMETOOLONG},
  };
  for (const auto& [path, number] : cases) {
    SCOPED_TRACE(path);
    std::vector<TFolderEntry> entries{TFolderEntry{}};
    std::u16string error;
    int errorNumber = 0;
    EXPECT_FALSE(ListFolder(Utf8ToUtf16(path), entries, &error, &errorNumber));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(error, Utf8ToUtf16(std::strerror(number)));
    EXPECT_EQ(errorNumber, number);
  }
}

TEST(FolderListing, DatesAreLocalTime) {
  TTempFolder t;
  const std::string file = t.Path + "/f";
  std::ofstream(file) << "x";
  tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 10;
  local.tm_min = 20;
  local.tm_sec = 30;
  local.tm_isdst = -1;
  const time_t when = mktime(&local);
  const timespec times[2] = {{when, 0}, {when, 250000000}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  std::vector<TFolderEntry> entries;
  ASSERT_TRUE(ListFolder(Utf8ToUtf16(t.Path), entries));
  ASSERT_EQ(entries.size(), 1u);
  const TDateTimeParts parts = DecodeDateTime(entries[0].Date);
  EXPECT_EQ(parts.Year, 2024);
  EXPECT_EQ(parts.Month, 3);
  EXPECT_EQ(parts.Day, 5);
  EXPECT_EQ(parts.Hour, 10);
  EXPECT_EQ(parts.Minute, 20);
  EXPECT_EQ(parts.Second, 30);
  EXPECT_EQ(parts.Millisecond, 250);
}

// The date of a modification time as the system's conversion gives it, one
// call per time.
TDateTime ReferenceDate(int64_t Seconds, int64_t Nanoseconds) {
  const time_t t = static_cast<time_t>(Seconds);
  tm local{};
  if (!localtime_r(&t, &local)) return 0;
  TDateTime date = 0;
  if (!TryEncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(Nanoseconds / 1000000), date))
    return 0;
  return date;
}

// Dates in zones whose offset changes on the hour, inside an hour (half-hour
// zones, a change of half an hour), none, or that count leap seconds: the
// times run across every change of offset in some years, second by second
// near them, then at random, in runs that share an hour and runs that do
// not, each zone on a thread of its own (whose dates start afresh).
TEST(FolderListing, LocalDatesFollowTheZoneAcrossItsChanges) {
  const char* const zones[] = {"UTC",          "Europe/Berlin",     "America/St_Johns", "Australia/Lord_Howe",
                               "Asia/Kolkata", "America/Sao_Paulo", "right/UTC",        "right/Europe/London",
                               "EST5EDT,M3.2.0,M11.1.0", "<+0545>-5:45"};
  const char* const before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    int differences = 0;
    std::thread([&] {
      std::vector<int64_t> times;
      // Changes of offset (and the leap seconds of right/ zones, whose
      // fields jump) found in quarter hours over some years.
      for (int64_t year : {1972, 1985, 2016, 2026}) {
        const int64_t from = (year - 1970) * 31556952;
        for (int64_t t = from; t < from + 31556952; t += 900) {
          const time_t a = static_cast<time_t>(t), b = static_cast<time_t>(t + 900);
          tm x{}, y{};
          localtime_r(&a, &x);
          localtime_r(&b, &y);
          if (x.tm_gmtoff == y.tm_gmtoff) continue;
          for (int64_t u = t - 7200; u < t + 7200; u += 37) times.push_back(u);
          for (int64_t u = t - 5; u < t + 905; ++u) times.push_back(u);
        }
      }
      // Around the leap seconds of 1972 and 2016.
      for (int64_t at : {int64_t(78796800), int64_t(1483228800)})
        for (int64_t u = at - 4000; u < at + 4000; u += 7) times.push_back(u);
      std::mt19937_64 rng(17);
      for (int i = 0; i < 4000; ++i) {
        const int64_t t = int64_t(rng() % (int64_t(200) * 31556952)) - int64_t(70) * 31556952;
        times.push_back(t);
        times.push_back(t + int64_t(rng() % 3600));
      }
      for (int64_t t : times) {
        const int64_t ns = (t & 7) * 123456789;
        const TDateTime got = LocalFileDate(t, ns), want = ReferenceDate(t, ns);
        if (got != want && ++differences <= 5)
          ADD_FAILURE() << zone << ": " << t << " gives " << got << ", the system " << want;
      }
    }).join();
    EXPECT_EQ(differences, 0) << zone;
  }
  if (before) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// A second met again with other nanoseconds (the files of a folder written
// together): each time its own milliseconds, and no date where the second
// or the nanoseconds have none. Times on the edges of a zone's change, of a
// leap second, of the day that dates count from and of the years a date
// holds, each met with every count of nanoseconds in turn and then again.
TEST(FolderListing, ASecondMetAgainKeepsEachTimesMilliseconds) {
  const char* const zones[] = {"UTC", "Europe/Berlin", "right/UTC", "America/St_Johns"};
  // 2026-03-29 01:00 UTC (Berlin springs forward), 2026-10-25 01:00 UTC
  // (back), the leap second at the end of 2016, 1899-12-30 and the day
  // before, the first and the last seconds that hold a date.
  const int64_t times[] = {0,           1774746000 - 1, 1774746000,   1792890000 - 1,  1792890000,
                           1483228800,  1483228826,     -2209161600,  -2209161600 - 1, -2209161600 + 86399,
                           -62135596800, -62135596800 - 1, 253402300799, 253402300800, 1};
  const int64_t nanoseconds[] = {0, 1, 999999, 1000000, 250000000, 999000000, 999999999, 1000000000, -1, 0};
  const char* const before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  for (const char* zone : zones) {
    setenv("TZ", zone, 1);
    tzset();
    std::thread([&] {
      for (int round = 0; round < 2; ++round)
        for (int64_t t : times)
          for (int64_t ns : nanoseconds) {
            const TDateTime got = LocalFileDate(t, ns), want = ReferenceDate(t, ns);
            EXPECT_EQ(got, want) << zone << ": " << t << " s " << ns << " ns";
          }
    }).join();
  }
  if (before) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace vtq
