// The base replacement parser and compiler: replacement text -> flat tree ->
// replacement pieces, applied to the matches of a regex in a subject.
// Input: [options byte] regex NUL replacement NUL subject. A regex that does
// not compile is replaced by one with numbered and named groups. Option bit 0
// builds the compilers that accept %name% placeholders.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_input.h"
#include "match_checks.h"
#include "regex/regex_compiler.h"
#include "regex/regex_replace_compiler.h"
#include "regex_options_byte.h"
#include "regex_tree_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

struct TCompilers {
  explicit TCompilers(bool Placeholders) : Regex(Placeholders), Replace(Placeholders) {}
  TRegexCompiler Regex;
  TRegexReplaceCompiler Replace;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TCompilers plain(false), placeholders(true);
  TFuzzInput in(Data, Size);
  const uint8_t flags = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string regex = in.Text(utf16);
  const std::u16string replacement = in.Text(utf16);
  const std::u16string subject = in.Text(utf16);
  TCompilers& c = (flags & kOwnBit) ? placeholders : plain;
  TRegexOptions options;
  SetOptionsFromByte(options, flags);
  std::unique_ptr<TPattern> pattern = c.Regex.CompileWithOptions(regex, options);
  if (!pattern) pattern = c.Regex.CompileWithOptions(u"(a)(?<name>b)?|(c)", options);
  Check(pattern != nullptr, "the fallback regex does not compile");
  // One matcher for every input, so that its backtrack stack is not made anew
  // each time. The replacement refers to the pattern's groups: it goes first.
  static TPatternMatcher matcher;
  matcher.Pattern = std::move(pattern);
  std::unique_ptr<TPatternReplacement> compiled =
      c.Replace.CompileWithOptions(matcher.Pattern.get(), replacement, options);
  if (c.Replace.Tree) CheckTree(*c.Replace.Tree, 0, int32_t(replacement.size() * 2));
  if (!compiled) {
    Check(!c.Replace.ErrorMessage().empty(), "a failed replacement compile without an error");
  } else {
    compiled->IsLiteral();
    RunBoundedMatches(matcher, subject, false, compiled.get());
    compiled.reset();
  }
  matcher.Pattern.reset();
  return 0;
}
