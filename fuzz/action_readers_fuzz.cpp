// libFuzzer entry point of the action and library readers (built by fuzz.sh with clang; the driver is shared with the tests in tests/data).
// Input: the bytes of a library, a single-action document or clipboard data.
#include <cstddef>
#include <cstdint>

#include "data/action_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vtq::test::DriveActionReaders(Data, Size);
  return 0;
}
