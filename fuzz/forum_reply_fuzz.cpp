// The forum reply body over any bytes: the attachment's size and bytes, then
// the zlib stream of the text. A reply is read or refused with the empty or
// truncated reply messages or the decompressor's error; what is read never
// holds more than the body brought (the attachment) or the limit allows (the
// text), whatever the sizes in it announce.
// Input: [limit byte] body. The limit is 2^(10 + limit byte % 12) bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "forum/net/forum_data_post.h"
#include "forum/net/forum_data.h"
#include "fuzz_input.h"
#include "platform/streams.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const int64_t limit = int64_t{1} << (10 + in.Byte() % 12);
  const std::string_view bytes = in.Remaining();
  TMemoryStream body;
  body.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  TForumStringList lines;
  std::unique_ptr<TStream> attachment;
  try {
    ReadForumBody(body, lines, attachment, limit);
  } catch (const EForumError&) {  // a damaged stream's error derives from it too
    return 0;
  }
  Check(!lines.empty(), "a reply was read without any line");
  Check(!attachment || attachment->Size() + 4 <= static_cast<int64_t>(bytes.size()),
        "the attachment is longer than the body");
  // Each byte of the text gives at most one UTF-16 unit.
  int64_t units = 0;
  for (const std::u16string& line : lines) units += static_cast<int64_t>(line.size());
  Check(units <= limit, "the text is longer than the limit");
  return 0;
}
