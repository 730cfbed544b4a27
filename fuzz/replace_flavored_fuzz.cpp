// The flavored replacement parser and compiler of every replacement flavor:
// a regex compiled for a regex flavor, a replacement text compiled for one of
// the replacement flavors that may accompany it, applied to every match.
// Input: [regex flavor] [replacement flavor] [options byte]
//        regex NUL replacement NUL subject.
// The regex flavor is the first byte modulo the number of flavors; the
// second picks among the replacement flavors valid for it. Option bit 0 is
// helpful mode. A regex that does not compile is replaced by one with
// numbered and named groups.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "flavors/flavor_catalogue.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "fuzz_input.h"
#include "match_checks.h"
#include "regex_options_byte.h"
#include "regex_tree_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// The n-th (modulo their number) replacement flavor of the set; -1 for none.
int NthReplaceFlavor(uint64_t Valid, int N) {
  const int count = std::popcount(Valid);
  if (count == 0) return -1;
  N %= count;
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f)
    if ((Valid >> f) & 1 && N-- == 0) return f;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TRegexCompilerFlavored regexCompiler(false);
  static TRegexReplaceCompilerFlavored replaceCompiler(false);
  static TPatternMatcher matcher;
  TFuzzInput in(Data, Size);
  const auto flavor = TRegexFlavor(in.Byte() % kRegexFlavorCount);
  const int replaceFlavor = NthReplaceFlavor(ValidReplaceFlavors(flavor), in.Byte());
  const uint8_t flags = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string regex = in.Text(utf16);
  const std::u16string replacement = in.Text(utf16);
  const std::u16string subject = in.Text(utf16);
  if (replaceFlavor < 0) return 0;

  TRegexOptionsFlavored options;
  SetOptionsFromByte(options, flags);
  options.RestrictToFlavors(flavor, TRegexReplaceFlavor(replaceFlavor));
  regexCompiler.Flavor = flavor;
  std::unique_ptr<TPattern> pattern = regexCompiler.CompileWithOptions(regex, options);
  // A fallback without shorthands, whose sets are slow to build; the
  // flavors without named groups, or with the basic grammar, get the others.
  for (const char16_t* fallback : {u"(a)(?<name>b)?|(c)", u"(a)(b)?|(c)", u"\\(a\\)\\(b\\)*", u"a"})
    if (!pattern) pattern = regexCompiler.CompileWithOptions(fallback, options);
  Check(pattern != nullptr, "the fallback regex does not compile");

  // The replacement refers to the pattern's groups: it goes first.
  matcher.Pattern = std::move(pattern);
  replaceCompiler.ReplaceFlavor = TRegexReplaceFlavor(replaceFlavor);
  replaceCompiler.Helpful = flags & kOwnBit;
  std::unique_ptr<TPatternReplacement> compiled =
      replaceCompiler.CompileWithOptions(matcher.Pattern.get(), replacement, options);
  if (replaceCompiler.Tree) CheckTree(*replaceCompiler.Tree, 0, int32_t(replacement.size() * 2));
  if (!compiled) {
    Check(!replaceCompiler.ErrorMessage().empty(), "a failed replacement compile without an error");
  } else {
    compiled->IsLiteral();
    RunBoundedMatches(matcher, subject, false, compiled.get());
    compiled.reset();
  }
  matcher.Pattern.reset();
  return 0;
}
