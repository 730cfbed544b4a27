// Byte-string lists read from a stream (the clip and template text files):
// any bytes split into lines at CR LF, CR or LF; the text written of what
// was read reads back to the same lines, and writing it again gives the
// same text.
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "platform/streams.h"
#include "text/byte_string_list.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TMemoryStream stream;
  stream.Write(Data, static_cast<int64_t>(Size));
  stream.SetPosition(0);
  TAnsiStringList list;
  list.LoadFromStream(stream);
  Check(list.GetCount() <= static_cast<int32_t>(Size), "more lines than bytes");
  const std::string text = list.GetTextStr();
  TAnsiStringList again;
  again.SetTextStr(text);
  Check(again.GetCount() == list.GetCount(), "the written text reads back to another number of lines");
  for (int32_t i = 0; i < list.GetCount(); ++i) Check(again.Get(i) == list.Get(i), "a line changed when read back");
  Check(again.GetTextStr() == text, "the text changed when written again");
  return 0;
}
