/*
 * Orders texts by turning each into a wide string of code points, lower-casing it when case is to
 * be ignored, and handing two such keys to the C library's locale-aware comparison. The locale
 * sits in an object that is not changed once published through an atomic pointer. It is built
 * under one mutex, on first use or by SetUserCollation, and later readers load it without locking.
 */
#include "platform/user_collation.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace vtq {

namespace {

struct TCollation {
  locale_t Locale = nullptr;
  std::string Name;
};

// Held while a collation is built, because MakeCollation also appends to the unguarded kept list.
std::mutex collation_lock;
std::atomic<const TCollation*> current_collation{nullptr};
// Every collation made stays alive: a comparison on another thread may still
// use one that was replaced.
std::vector<const TCollation*>& KeptCollations() {
  static auto* kept = new std::vector<const TCollation*>();
  return *kept;
}

// Case folding and the wide-character tables come from C.UTF-8, whatever the
// collation's own character set, so that folding is the same everywhere.
const TCollation* MakeCollation(const std::string& Name) {
  locale_t ctype = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
  if (!ctype) ctype = newlocale(LC_CTYPE_MASK, "C", locale_t(0));
  if (!ctype) return nullptr;
  // On success newlocale takes over ctype, so only the result is kept; on failure ctype is left as
  // it was and has to be freed here.
  locale_t both = newlocale(LC_COLLATE_MASK, Name.c_str(), ctype);
  if (!both) {
    freelocale(ctype);
    return nullptr;
  }
  auto* c = new TCollation{both, Name};
  KeptCollations().push_back(c);
  return c;
}

std::string EnvironmentCollationName() {
  for (const char* var : {"LC_ALL", "LC_COLLATE", "LANG"})
    if (const char* v = std::getenv(var); v && *v) return v;
  return "C.UTF-8";
}

const TCollation& Collation() {
  if (const TCollation* c = current_collation.load(std::memory_order_acquire)) return *c;
  std::lock_guard<std::mutex> guard(collation_lock);
  // Another thread may have built the collation between the first look and taking the lock.
  if (const TCollation* c = current_collation.load(std::memory_order_acquire)) return *c;
  const TCollation* c = MakeCollation(EnvironmentCollationName());
  if (!c) c = MakeCollation("C.UTF-8");
  if (!c) c = MakeCollation("C");
  current_collation.store(c, std::memory_order_release);
  return *c;
}

void AppendCodePoints(std::u16string_view Text, std::wstring& Out) {
  Out.reserve(Out.size() + Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    char32_t c = Text[i];
    // A surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. A lone surrogate keeps its own value.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 && Text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (Text[++i] - 0xDC00);
    Out.push_back(wchar_t(c));
  }
}

}  // namespace

std::wstring UserCollationKey(std::u16string_view Text, bool CaseSensitive) {
  std::wstring key;
  AppendCodePoints(Text, key);
  if (!CaseSensitive) {
    locale_t loc = Collation().Locale;
    for (wchar_t& c : key) c = wchar_t(towlower_l(wint_t(c), loc));
  }
  return key;
}

std::u16string UserCollationFold(std::u16string_view Text, bool CaseSensitive) {
  if (CaseSensitive) return std::u16string(Text);
  const std::wstring key = UserCollationKey(Text, false);
  std::u16string out;
  out.reserve(key.size());
  for (wchar_t w : key) {
    const char32_t c = char32_t(w);
    if (c >= 0x10000) {
      out.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(char16_t(c));
    }
  }
  return out;
}

int32_t CompareUserCollationKeys(const std::wstring& A, const std::wstring& B) {
  // wcscoll stops at a NUL: a text holding one is compared piece by piece.
  const locale_t loc = Collation().Locale;
  size_t a = 0, b = 0;
  for (;;) {
    const int r = wcscoll_l(A.c_str() + a, B.c_str() + b, loc);
    if (r != 0) return r < 0 ? -1 : 1;
    // With "a", NUL, "b" against "a", NUL, "c" the first pieces tie, both offsets move to 2, and
    // "b" against "c" decides.
    const size_t na = A.find(L'\0', a), nb = B.find(L'\0', b);
    if (na == std::wstring::npos || nb == std::wstring::npos) break;
    a = na + 1;
    b = nb + 1;
  }
  // The collation found no difference, so code points break the tie; "a" sorts before "a" followed
  // by a NUL, being its prefix.
  const int r = A.compare(B);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int32_t CompareUserLocale(std::u16string_view A, std::u16string_view B, bool CaseSensitive) {
  return CompareUserCollationKeys(UserCollationKey(A, CaseSensitive), UserCollationKey(B, CaseSensitive));
}

bool SetUserCollation(const std::string& LocaleName) {
  std::lock_guard<std::mutex> guard(collation_lock);
  const TCollation* c = MakeCollation(LocaleName.empty() ? EnvironmentCollationName() : LocaleName);
  // Only an empty name falls back; a named locale that cannot be made leaves the current collation
  // in place.
  if (!c && LocaleName.empty()) c = MakeCollation("C.UTF-8");
  if (!c) return false;
  current_collation.store(c, std::memory_order_release);
  return true;
}

std::string UserCollationName() { return Collation().Name; }

}  // namespace vtq
