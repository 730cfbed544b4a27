// The base regex parser and compiler: regex text -> parse tree -> pattern,
// then a bounded search of the pattern over the rest of the input.
// Input: [options byte] regex NUL subject. Option bit 0 builds the compiler
// that accepts %name% placeholders; one more header byte picks the subject's
// store (bit 0: UTF-8 block store).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_input.h"
#include "match_checks.h"
#include "regex/regex_compiler.h"
#include "regex/regex_parser.h"
#include "regex_options_byte.h"
#include "regex_tree_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Compilers build a grammar when they are made, so each is made once and
  // reused: every compile starts from the same state.
  static TRegexCompiler plain(false), placeholders(true);
  TFuzzInput in(Data, Size);
  const uint8_t flags = in.Byte();
  const uint8_t store = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string regex = in.Text(utf16);
  const std::u16string subject = in.Text(utf16);
  TRegexCompiler& compiler = (flags & kOwnBit) ? placeholders : plain;
  TRegexOptions options;
  SetOptionsFromByte(options, flags);
  std::unique_ptr<TPattern> pattern = compiler.CompileWithOptions(regex, options);
  if (compiler.Tree) CheckTree(*compiler.Tree, 0, int32_t(regex.size() * 2));
  if (!pattern) {
    Check(compiler.ErrorToken != nullptr && !compiler.ErrorMessage().empty(), "a failed compile without an error");
    Check(compiler.ErrorStart() >= 0 && compiler.ErrorStart() <= compiler.ErrorEnd() &&
              compiler.ErrorEnd() <= int32_t(regex.size() * 2),
          "an error outside the regex");
    return 0;
  }
  // The matcher is reused too (as the file masks reuse theirs), so that its
  // backtrack stack is not made anew for every input.
  static TPatternMatcher matcher;
  matcher.Pattern = std::move(pattern);
  RunBoundedMatches(matcher, subject, store & 1);
  matcher.Pattern.reset();
  return 0;
}
