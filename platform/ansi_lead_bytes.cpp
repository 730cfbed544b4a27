/*
 * Finds lead bytes by feeding single bytes to iconv and keeps the result per code page as a
 * 256-bit set. The public functions all answer from LeadBytes, which probes a code page on its
 * first use and reads the cache afterwards.
 */
#include "platform/ansi_lead_bytes.h"

#include <iconv.h>

#include <bitset>
#include <cerrno>
#include <map>
#include <mutex>
#include <string>

#include "platform/locale.h"

namespace vtq {

namespace {

std::bitset<256> ReadLeadBytes(int codePage) {
  std::bitset<256> lead;
  if (codePage <= 0) return lead;
  const std::string name = "CP" + std::to_string(codePage);
  iconv_t cd = iconv_open("UTF-16LE", name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return lead;
  for (int b = 0x80; b <= 0xFF; ++b) {
    char in[1] = {static_cast<char>(b)};
    char out[16];
    char* in_ptr = in;
    char* out_ptr = out;
    size_t in_left = 1, out_left = sizeof out;
    // Puts the converter back in its initial state, so that one probe cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    errno = 0;
    const size_t r = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
    // EINVAL means the input ended inside a character. A byte that is invalid outright fails with
    // EILSEQ and is not counted.
    if (r == static_cast<size_t>(-1) && errno == EINVAL) lead.set(static_cast<size_t>(b));
  }
  iconv_close(cd);
  return lead;
}

const std::bitset<256>& LeadBytes(int codePage) {
  static std::mutex mutex;
  static std::map<int, std::bitset<256>> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(codePage);
  // An empty set is cached too, so a code page without a converter is not tried again.
  if (it == cache.end()) it = cache.emplace(codePage, ReadLeadBytes(codePage)).first;
  return it->second;  // map nodes never move
}

}  // namespace

bool IsLeadByteOfCodePage(int codePage, uint8_t b) { return LeadBytes(codePage).test(b); }

bool IsDoubleByteCodePage(int codePage) { return LeadBytes(codePage).any(); }

bool IsAnsiLeadByte(uint8_t b) { return IsLeadByteOfCodePage(AnsiCodePage(), b); }

bool SystemLocaleIsDoubleByte() { return IsDoubleByteCodePage(AnsiCodePage()); }

std::bitset<256> AnsiLeadBytes() { return LeadBytes(AnsiCodePage()); }

}  // namespace vtq
