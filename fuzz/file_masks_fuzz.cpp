// Wildcard and regex file mask lists, and the path matcher: mask text ->
// name and path patterns, tried on a path and its file name.
// Input: [options byte] masks NUL path. Option bit 0 reads the masks as
// regular expressions; bit 1 lets the path matcher take a folder without a
// name; bit 7 reads the texts as UTF-16LE instead of UTF-8.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_input.h"
#include "pattern/file_masks.h"
#include "regex/file_mask_compiler.h"
#include "regex_options_byte.h"
#include "match_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const bool installed = (InstallFileMaskRegexCompiler(), true);
  (void)installed;
  TFuzzInput in(Data, Size);
  const uint8_t flags = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string masks = in.Text(utf16);
  const std::u16string path = in.Text(utf16);
  const size_t slash = path.find_last_of(u"/\\");
  const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);

  TFileMasks list(masks, flags & kOwnBit);
  if (!list.Valid) {
    Check(!list.ErrorText.empty(), "an invalid mask list without an error text");
    Check(list.ErrorPos >= 0 && list.ErrorPos <= list.ErrorEnd && list.ErrorEnd <= int32_t(masks.size() * 2),
          "a mask error outside the text");
  } else {
    list.NameMatcher->SearchStepBase = kFuzzSearchSteps;
    list.PathMatcher->SearchStepBase = kFuzzSearchSteps;
    try {
      list.Matches(path, name);
    } catch (const EFileMaskMatch&) {
      // A search that ended on a status: no answer either way.
    }
  }
  std::unique_ptr<TPatternMatcher> paths = CreatePathMatcher(flags & 0x02);
  paths->SearchStepBase = kFuzzSearchSteps;
  paths->FindInString(path, false);
  return 0;
}
