#include "platform/folder_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <climits>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/date_time.h"
#include "platform/io_ring.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// The calendar fields of a count of seconds since the epoch read as UTC
// (the proleptic Gregorian calendar, any sign).
void CivilFields(int64_t Seconds, tm& Out) {
  int64_t days = Seconds / 86400, rest = Seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  Out.tm_hour = int(rest / 3600);
  Out.tm_min = int(rest / 60 % 60);
  Out.tm_sec = int(rest % 60);
  // Days to year, month and day, in eras of 400 years from March 1, 0000.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t day = doy - (153 * mp + 2) / 5 + 1;
  const int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  Out.tm_year = int(year - 1900);
  Out.tm_mon = int(month - 1);
  Out.tm_mday = int(day);
}

bool SameFields(const tm& A, const tm& B) {
  return A.tm_year == B.tm_year && A.tm_mon == B.tm_mon && A.tm_mday == B.tm_mday && A.tm_hour == B.tm_hour &&
         A.tm_min == B.tm_min && A.tm_sec == B.tm_sec;
}

// The hour (of UTC) whose local times a thread converted last. Where the
// local time at its first and at its last second is the UTC time moved by
// one offset, so is every second between (no zone changes its offset twice
// within an hour), and its dates are worked out from that offset instead of
// from the zone's rules each time; a zone that counts leap seconds fails the
// test and keeps the system's conversion. A listing thread meets the files
// of a folder or a tree that were written together: mostly the same hour.
struct TLocalHour {
  int64_t Hour = INT64_MIN;
  bool Plain = false;
  int64_t Offset = 0;
};
thread_local TLocalHour t_local_hour;

// The fields of the local time of t, as localtime_r gives them; false where
// it fails.
bool LocalFields(int64_t Seconds, tm& Out) {
  TLocalHour& h = t_local_hour;
  // (Times beyond some 36 billion years are left to the system alone.)
  constexpr int64_t kFar = int64_t(1) << 60;
  if (Seconds < -kFar || Seconds > kFar) {
    const time_t t = static_cast<time_t>(Seconds);
    return localtime_r(&t, &Out) != nullptr;
  }
  const int64_t hour = Seconds >= 0 ? Seconds / 3600 : -((-Seconds + 3599) / 3600);
  if (hour != h.Hour) {
    h.Hour = hour;
    h.Plain = false;
    const time_t first = static_cast<time_t>(hour * 3600), last = static_cast<time_t>(hour * 3600 + 3599);
    tm a{}, b{}, ca{}, cb{};
    if (localtime_r(&first, &a) && localtime_r(&last, &b) && a.tm_gmtoff == b.tm_gmtoff) {
      CivilFields(int64_t(first) + a.tm_gmtoff, ca);
      CivilFields(int64_t(last) + b.tm_gmtoff, cb);
      h.Plain = SameFields(a, ca) && SameFields(b, cb);
      h.Offset = a.tm_gmtoff;
    }
  }
  if (h.Plain) {
    CivilFields(Seconds + h.Offset, Out);
    return true;
  }
  const time_t t = static_cast<time_t>(Seconds);
  return localtime_r(&t, &Out) != nullptr;
}

}  // namespace

// Seconds a thread converted: each one's day and time of day in
// milliseconds (Valid false where the second has no date), one place for
// each second modulo 8. The files of a folder or a tree written together
// share a few seconds, met in the listing's order (not the times' order),
// and differ mostly in their milliseconds.
struct TLocalSecond {
  int64_t Seconds = INT64_MIN;
  bool Valid = false;
  TDateTime Day = 0;
  int Millisecond = 0;
};
thread_local TLocalSecond t_local_seconds[8];

TDateTime LocalFileDate(int64_t Seconds, int64_t Nanoseconds) {
  TLocalSecond& s = t_local_seconds[static_cast<uint64_t>(Seconds) & 7];
  if (Seconds != s.Seconds || Seconds == INT64_MIN) {
    s.Seconds = Seconds;
    s.Valid = false;
    tm local{};
    if (!LocalFields(Seconds, local)) return 0;
    // A leap second (60) is read as the last second of its minute.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec;
    TDateTime time = 0;
    if (!TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, s.Day) ||
        !TryEncodeTime(local.tm_hour, local.tm_min, second, 0, time))
      return 0;
    s.Millisecond = ((local.tm_hour * 60 + local.tm_min) * 60 + second) * 1000;
    s.Valid = true;
  }
  if (!s.Valid) return 0;
  // As TryEncodeDateTime adds the time of day to the day.
  const int64_t ms = Nanoseconds / 1000000;
  if (ms < 0 || ms > 999) return 0;
  const TDateTime time = static_cast<double>(s.Millisecond + static_cast<int>(ms)) / 86400000;
  return s.Day >= 0 ? s.Day + time : s.Day - time;
}

namespace {

bool ListingFailed(int Number, std::u16string* Error, int* ErrorNumber) {
  if (Error) *Error = Utf8ToUtf16(std::strerror(Number));
  if (ErrorNumber) *ErrorNumber = Number;
  return false;
}

}  // namespace

// A record that getdents64 fills in: the inode (8 bytes), the next offset
// (8), the record's length (2), the type (1), then the name and its 0.
constexpr size_t kRecordLengthAt = 16;
constexpr size_t kRecordTypeAt = 18;
constexpr size_t kRecordNameAt = 19;

namespace {

// The entries that are not folders by the listing's own type are looked up
// (statx) a buffer of the listing at a time, with one call into the system
// for all of them through a ring of the thread's own (platform/io_ring.h):
// on this kind of machine a call costs over a microsecond before it does
// anything, as much as the look-up itself. One by one where no ring can be
// had, and for a buffer with fewer than kRingLeast of them.
constexpr unsigned kListingRingEntries = 128;
constexpr size_t kRingLeast = 4;
constexpr unsigned kLookedUp = STATX_TYPE | STATX_SIZE | STATX_MTIME;

struct TListingRing {
  TIoRing Ring;
  int State = 0;  // 0 not tried, 1 usable, -1 not usable
};
thread_local TListingRing t_listing_ring;

TIoRing* ListingRing() {
  if (!IoRingsAllowed()) return nullptr;
  TListingRing& r = t_listing_ring;
  if (r.State == 0) r.State = r.Ring.Setup(kListingRingEntries, 0, {unsigned(IORING_OP_STATX)}) ? 1 : -1;
  return r.State > 0 ? &r.Ring : nullptr;
}

// An entry of one buffer of the listing, and what its look-up answered.
struct TListed {
  const char* Name = nullptr;
  bool Folder = false;  // by the listing's own type
  bool Answered = false;
  int Result = 0;
  struct statx Looked {};
};
thread_local std::vector<TListed> t_listed;

// Looks up every entry of Listed that is not a folder, through Ring.
void LookUpTogether(TIoRing& Ring, int Folder, std::vector<TListed>& Listed) {
  size_t next = 0;
  while (next < Listed.size()) {
    size_t from = next;
    for (; next < Listed.size(); ++next) {
      TListed& l = Listed[next];
      if (l.Folder) continue;
      io_uring_sqe* step = Ring.Queue();
      if (!step) break;
      step->opcode = IORING_OP_STATX;
      step->fd = Folder;
      step->addr = uint64_t(uintptr_t(l.Name));
      step->len = kLookedUp;
      step->statx_flags = AT_SYMLINK_NOFOLLOW;
      step->off = uint64_t(uintptr_t(&l.Looked));
      step->user_data = next;
    }
    const bool ran = Ring.Run([&](uint64_t Index, int32_t Result) {
      if (Index < Listed.size()) {
        Listed[Index].Answered = true;
        Listed[Index].Result = Result;
      }
    });
    if (!ran) {
      // (A ring that refuses its steps: these are looked up one by one.)
      for (; from < next; ++from) Listed[from].Answered = false;
      t_listing_ring.State = -1;
      t_listing_ring.Ring.Release();
      return;
    }
  }
}

}  // namespace

bool ListFolder(const std::u16string& Folder, std::vector<TFolderEntry>& Entries, std::u16string* Error,
                int* ErrorNumber) {
  Entries.clear();
  const std::string folder = Utf16ToUtf8(Folder);
  // The folder is read straight into a buffer on the stack: opendir would
  // take a fresh heap buffer of 32 KiB for every folder, whose pages a tree
  // of many small folders faults in again and again.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ListingFailed(errno, Error, ErrorNumber);
  // Entries are looked at relative to the open folder, so that a long path
  // above it does not hide them.
  alignas(8) char buffer[32768];
  std::vector<TListed>& listed = t_listed;
  for (;;) {
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      const int number = errno;
      if (number == EINTR) continue;
      ::close(fd);
      Entries.clear();
      return ListingFailed(number, Error, ErrorNumber);
    }
    listed.clear();
    size_t others = 0;
    for (long at = 0; at < got;) {
      const char* record = buffer + at;
      uint16_t length;
      std::memcpy(&length, record + kRecordLengthAt, sizeof length);
      if (length == 0) break;
      at += length;
      const char* name = record + kRecordNameAt;
      if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
      TListed l;
      l.Name = name;
      // A folder as the listing's own type tells (not a link): nothing more
      // to look up.
      l.Folder = static_cast<unsigned char>(record[kRecordTypeAt]) == DT_DIR;
      others += l.Folder ? 0 : 1;
      listed.push_back(l);
    }
    if (others >= kRingLeast)
      if (TIoRing* ring = ListingRing()) LookUpTogether(*ring, fd, listed);
    for (const TListed& l : listed) {
      const char* name = l.Name;
      if (l.Folder) {
        TFolderEntry entry;
        entry.Name = Utf8ToUtf16(name);
        entry.Hidden = name[0] == '.';
        entry.IsFolder = true;
        Entries.push_back(std::move(entry));
        continue;
      }
      struct stat own {};
      // (An entry the ring could not look up is asked about once more on
      // its own: the answer is the system's, whichever way it came.)
      if (l.Answered && l.Result == 0 && (l.Looked.stx_mask & kLookedUp) == kLookedUp) {
        own.st_mode = l.Looked.stx_mode;
        own.st_size = static_cast<off_t>(l.Looked.stx_size);
        own.st_mtim.tv_sec = l.Looked.stx_mtime.tv_sec;
        own.st_mtim.tv_nsec = l.Looked.stx_mtime.tv_nsec;
      } else if (fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
        continue;  // gone since the listing began
      }
      TFolderEntry entry;
      entry.Name = Utf8ToUtf16(name);
      entry.Hidden = name[0] == '.';
      struct stat st = own;
      if (S_ISLNK(own.st_mode)) {
        entry.IsLink = true;
        struct stat target {};
        if (fstatat(fd, name, &target, 0) == 0) {
          if (S_ISDIR(target.st_mode)) continue;
          st = target;
        }
      }
      // A pipe, socket or device (or a link to one) holds no file to search:
      // opening a pipe would wait for a writer that never comes.
      if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
      entry.IsFolder = S_ISDIR(st.st_mode);
      entry.Size = entry.IsFolder ? 0 : static_cast<int64_t>(st.st_size);
      entry.Date = LocalFileDate(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
      Entries.push_back(std::move(entry));
    }
  }
  ::close(fd);
  return true;
}

}  // namespace vtq
