// libFuzzer entry point of the clip-collection readers (built by fuzz.sh with clang; the driver is shared with the corpus test in tests/data).
#include <cstddef>
#include <cstdint>

#include "data/clip_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vtq::test::DriveClipReaders(Data, Size);
  return 0;
}
