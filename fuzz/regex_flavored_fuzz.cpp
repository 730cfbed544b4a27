// The flavored regex compiler of every regex flavor, strict and helpful:
// regex text -> flavored parse tree, whose tokens must cover the text ->
// pattern with the flavor's semantics, then a bounded search of the pattern
// over the rest of the input.
// Input: [flavor] [options byte] [more options] regex NUL subject.
// The flavor is the first byte modulo the number of flavors; option bit 0
// is helpful mode. The third byte: bits 0-2 the multi-line line breaks,
// bit 3 named duplicates, bit 4 ungreedy, bits 5-7 the grammar choice;
// bit 7 of the options byte also holds the subject in a UTF-8 block store.
// The options are then restricted to what the flavor offers, as the
// program does before it parses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "flavors/flavor_options.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/regex_options_flavored.h"
#include "fuzz_input.h"
#include "match_checks.h"
#include "regex_options_byte.h"
#include "regex_tree_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// Shapes that backtrack super-linearly in a plain backtracker, each searched
// with the program's own step allowance (not the fuzz runs' small one): the
// first input runs them all, so a shape that takes long again shows as the
// fuzzer's time-out, and one that ends in the step-limit status fails here.
struct TSuperLinearShape {
  TRegexFlavor Flavor;
  std::u16string Regex;
  std::u16string Subject;
};

std::u16string Times(const std::u16string& Text, int Count) {
  std::u16string s;
  for (int i = 0; i < Count; ++i) s += Text;
  return s;
}

// x|xx|...|x{Count}
std::u16string GrowingAlternatives(int Count) {
  std::u16string s;
  for (int i = 1; i <= Count; ++i) s += (i > 1 ? u"|" : u"") + Times(u"x", i);
  return s;
}

void RunSuperLinearShapes(TRegexCompilerFlavored& Compiler) {
  const TSuperLinearShape shapes[] = {
      {rfPCRE1020, u"(a+)+$", Times(u"a", 20) + u"b"},
      {rfPCRE1020, u"(a|a)*b", Times(u"a", 2000)},
      {rfPCRE1020, u"(a|aa)*c", Times(u"a", 2000)},
      {rfPCRE1020, u"(?<=" + GrowingAlternatives(18) + u")y", Times(Times(u"x", 18) + u"z", 20)},
      // Ruby 1.9 to 2.2 may enter such a lookbehind again (each length once).
      {rfRuby22, u"(?<=" + GrowingAlternatives(22) + u")y", Times(Times(u"x", 22) + u"z", 20)},
      {rfPerl522, u"(\\w+\\s?)*$", Times(u"word ", 5) + u"!"},
      {rfJava8, u"(x+x+)+y", Times(u"x", 30)},
      {rfPython35, u"(a*)*b", Times(u"a", 30)},
      {rfJavaScriptChrome, u"(a|ab)*c", Times(u"ab", 30)},
  };
  TRegexOptionsFlavored options;
  for (const TSuperLinearShape& shape : shapes) {
    Compiler.Flavor = shape.Flavor;
    Compiler.Helpful = false;
    TPatternMatcher matcher;
    matcher.Pattern = Compiler.CompileWithOptions(shape.Regex, options);
    Check(matcher.Pattern != nullptr, "a super-linear shape does not compile");
    auto subject = std::make_unique<TKVEditorDataUnicodeString>(shape.Subject);
    for (bool found = matcher.FindInData(subject.get()); found;) found = matcher.FindNext();
    Check(matcher.Status == pmsNone, "a super-linear shape ends in the step-limit status (flavor " +
                                         std::to_string(int(shape.Flavor)) + ")");
    matcher.Clear();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // One compiler (and one matcher) for every input: a compile starts from the
  // same state whatever was compiled before.
  static TRegexCompilerFlavored compiler(false);
  static TPatternMatcher matcher;
  static bool shapesRun = false;
  if (!shapesRun) {
    shapesRun = true;
    RunSuperLinearShapes(compiler);
  }
  TFuzzInput in(Data, Size);
  const auto flavor = TRegexFlavor(in.Byte() % kRegexFlavorCount);
  const uint8_t flags = in.Byte();
  const uint8_t more = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string regex = in.Text(utf16);
  const std::u16string subject = in.Text(utf16);

  TRegexOptionsFlavored options;
  SetOptionsFromByte(options, flags);
  options.MultiLineBreaks = TRegexOptionsMultiLineBreaks((more & 7) % kMultiLineBreaksCount);
  options.NamedDuplicates = more & 0x08;
  options.Ungreedy = more & 0x10;
  options.FlavorChoice = TRegexOptionsFlavorChoice((more >> 5) % kFlavorChoiceCount);
  options.RestrictToFlavor(flavor);

  compiler.Flavor = flavor;
  compiler.Helpful = flags & kOwnBit;
  std::unique_ptr<TPattern> pattern = compiler.CompileWithOptions(regex, options);
  if (compiler.Tree) CheckTree(*compiler.Tree, 0, int32_t(regex.size() * 2));
  if (!pattern) {
    Check(!compiler.ErrorMessage().empty(), "a failed compile without an error");
    return 0;
  }
  matcher.Pattern = std::move(pattern);
  RunBoundedMatches(matcher, subject, utf16);
  matcher.Pattern.reset();
  return 0;
}
