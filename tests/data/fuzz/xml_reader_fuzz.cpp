// libFuzzer entry point of the XML reader (built by fuzz.sh with clang).
#include <cstddef>
#include <cstdint>

#include "../xml_fuzz_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  vtq::test::DriveXmlReader(Data, Size);
  return 0;
}
