// The single-instance hand-off's record reader over any bytes, as a
// receiver sees them arrive: a record is read whole, refused as too long,
// or waits for more; a whole one never takes more than it was given, its
// link is no longer than its text and holds no zero; every shorter piece of
// it waits for more; a record written from what was read reads back the
// same. The answer's bytes read back too.
// Input: the bytes on the socket.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/hand_off_record.h"
#include "fuzz_input.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  THandOffRecord record;
  size_t used = 0;
  const THandOffRead read = ReadHandOffRecord(bytes, record, used);
  if (read == THandOffRead::NeedMore) {
    Check(used == 0, "a record that waits for more took bytes");
    return 0;
  }
  Check(Size >= kHandOffHeaderBytes, "a header was read from fewer bytes");
  const uint32_t count = uint32_t(Data[8]) | uint32_t(Data[9]) << 8 | uint32_t(Data[10]) << 16 | uint32_t(Data[11]) << 24;
  if (read == THandOffRead::TooLong) {
    Check(count > kHandOffMaxBytes && used == 0, "a record refused within the limit");
    return 0;
  }
  Check(count <= kHandOffMaxBytes, "a record read beyond the limit");
  Check(used == kHandOffHeaderBytes + count && used <= Size, "a record took other than its count");
  Check(record.Link.size() * 2 <= count, "a link longer than its text");
  Check(record.Link.find(u'\0') == std::u16string::npos, "a link holds a zero");
  // Every piece shorter than the record waits for more.
  for (size_t cut : {size_t{0}, kHandOffHeaderBytes - 1, kHandOffHeaderBytes, used / 2, used - 1}) {
    if (cut >= used) continue;
    THandOffRecord part;
    size_t partUsed = 0;
    Check(ReadHandOffRecord(bytes.substr(0, cut), part, partUsed) == THandOffRead::NeedMore,
          "a piece of a record did not wait for more");
  }
  // Written again and read back: the same code and link, the whole record
  // (a link that fills the largest text leaves no room for its zero: refused).
  const std::string again = HandOffRecordBytes(record.Code, record.Link);
  THandOffRecord back;
  size_t backUsed = 0;
  const THandOffRead readBack = ReadHandOffRecord(again, back, backUsed);
  if (again.size() - kHandOffHeaderBytes > kHandOffMaxBytes) {
    Check(readBack == THandOffRead::TooLong, "a written record beyond the limit was read");
  } else {
    Check(readBack == THandOffRead::Whole && backUsed == again.size(), "a written record does not read whole");
    Check(back.Code == record.Code && back.Link == record.Link, "a written record reads back otherwise");
  }
  Check(HandOffAnswerOf(HandOffAnswerBytes(record.Code)) == record.Code, "an answer reads back otherwise");
  return 0;
}
