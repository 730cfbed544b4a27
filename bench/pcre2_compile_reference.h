#pragma once
// PCRE2's 16-bit compiler as the reference of the regex parse benchmarks.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <chrono>
#include <string>

namespace vtq::bench {

// Seconds that compiling the regex `times` times takes PCRE2.
inline double Pcre2CompileSeconds(const std::u16string& regex, int times) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < times; ++i) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.data()), regex.size(), 0, &error,
                                     &offset, nullptr);
    if (code) pcre2_code_free(code);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace vtq::bench
