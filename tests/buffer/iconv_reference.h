#pragma once
// glibc iconv(3) as a reference for the stateful encodings in tests.
#include <iconv.h>

#include <cerrno>
#include <string>

namespace vtq::testing_support {

// Converts `in` from `from` to `to`; false when glibc lacks the conversion or
// meets a sequence it refuses.
inline bool IconvConvert(const char* to, const char* from, const std::string& in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  std::string src = in;
  char* ip = src.data();
  size_t il = src.size();
  char buf[4096];
  bool ok = true;
  for (bool flushing = false;;) {
    char* op = buf;
    size_t ol = sizeof buf;
    const size_t r = flushing ? iconv(cd, nullptr, nullptr, &op, &ol) : iconv(cd, &ip, &il, &op, &ol);
    out.append(buf, static_cast<size_t>(op - buf));
    if (r == static_cast<size_t>(-1) && errno == E2BIG) continue;
    if (r == static_cast<size_t>(-1)) {
      ok = false;
      break;
    }
    if (flushing) break;
    flushing = true;
  }
  iconv_close(cd);
  return ok;
}

// UTF-16LE bytes of a UTF-16 string and back.
inline std::string Utf16LeBytes(const std::u16string& s) {
  std::string b;
  for (char16_t c : s) {
    b.push_back(static_cast<char>(c & 0xFF));
    b.push_back(static_cast<char>(c >> 8));
  }
  return b;
}
inline std::u16string FromUtf16LeBytes(const std::string& b) {
  std::u16string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2)
    s.push_back(static_cast<char16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8));
  return s;
}

}  // namespace vtq::testing_support
