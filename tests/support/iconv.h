#pragma once
// glibc iconv(3) as a reference converter in tests and benchmarks.
#include <iconv.h>

#include <cerrno>
#include <cstddef>
#include <string>

namespace vtq::testing_support {

// One glibc conversion descriptor from From to To.
class TIconv {
 public:
  TIconv(const char* To, const char* From) : cd_(iconv_open(To, From)) {}
  ~TIconv() {
    if (ok()) iconv_close(cd_);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  // False when glibc lacks the conversion.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts the Size bytes at In from the initial state, held characters
  // flushed at the end; false when glibc refuses a sequence or leaves bytes
  // unconverted (an incomplete one at the end).
  bool Convert(const void* In, size_t Size, std::string& Out) { return Run(In, Size, 0, Out); }
  bool Convert(const std::string& In, std::string& Out) { return Convert(In.data(), In.size(), Out); }

  // Converts In as Convert does, but leaves out each character the target
  // cannot write (glibc refuses it): the input moves on by one unit of
  // UnitSize bytes, so the source must be of fixed width (UTF-32, UCS-2).
  bool ConvertSkipping(const std::string& In, size_t UnitSize, std::string& Out) {
    return UnitSize > 0 && Run(In.data(), In.size(), UnitSize, Out);
  }

  // Converts the InSize bytes at In from the initial state into the OutSize
  // bytes at Out, in one call (the form the benchmarks time): the number of
  // bytes written, or -1 when glibc refuses a sequence, runs out of room or
  // leaves input unconverted.
  ptrdiff_t ConvertInto(const void* In, size_t InSize, void* Out, size_t OutSize) {
    if (!ok()) return -1;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = static_cast<char*>(const_cast<void*>(In));
    char* op = static_cast<char*>(Out);
    size_t il = InSize, ol = OutSize;
    if (iconv(cd_, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return -1;
    return static_cast<ptrdiff_t>(OutSize - ol);
  }

 private:
  // The conversion loop of Convert; SkipUnit > 0 steps over refused units of that size.
  bool Run(const void* In, size_t Size, size_t SkipUnit, std::string& Out) {
    Out.clear();
    if (!ok()) return false;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* ip = static_cast<char*>(const_cast<void*>(In));
    size_t il = Size;
    char buf[4096];
    for (bool flushing = false;;) {
      char* op = buf;
      size_t ol = sizeof buf;
      const size_t r = flushing ? iconv(cd_, nullptr, nullptr, &op, &ol) : iconv(cd_, &ip, &il, &op, &ol);
      Out.append(buf, static_cast<size_t>(op - buf));
      if (r == static_cast<size_t>(-1) && errno == E2BIG) continue;
      if (r == static_cast<size_t>(-1) && errno == EILSEQ && SkipUnit > 0 && !flushing && il >= SkipUnit) {
        ip += SkipUnit;  // a character the target lacks
        il -= SkipUnit;
        continue;
      }
      if (r == static_cast<size_t>(-1)) return false;
      if (flushing) return il == 0;
      flushing = true;
    }
  }

  iconv_t cd_;
};

// Converts In from From to To in one go; false as TIconv::Convert.
inline bool IconvConvert(const char* To, const char* From, const std::string& In, std::string& Out) {
  TIconv cd(To, From);
  return cd.Convert(In, Out);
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
