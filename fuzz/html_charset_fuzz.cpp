// The charset an HTML page declares, over any page: a byte store in a code
// page or UTF-8 is relabelled to the encoding its meta tag names, or left.
// The detector (one per thread, kept from page to page) answers and
// relabels the same way for the same page again.
// Input: [force byte] [encoding byte] page bytes. Bit 0 of the force byte
// forces the relabelling; the encoding byte picks the store's encoding.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>

#include "buffer/contiguous_store.h"
#include "fuzz_input.h"
#include "regex/html_encoding_detector.h"
#include "text/encoding_id.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const bool force = in.Byte() & 1;
  const EncodingId encodings[] = {encWin1252, encUtf8, enc8859_1};
  const EncodingId encoding = encodings[in.Byte() % std::size(encodings)];
  const std::string_view page = in.Remaining();
  const TBytes bytes(page.begin(), page.end());
  std::unique_ptr<TKVEditorDataBigBuffer> first = TKVEditorDataBigBuffer::Create(bytes, encoding);
  std::unique_ptr<TKVEditorDataBigBuffer> second = TKVEditorDataBigBuffer::Create(bytes, encoding);
  const bool found = DetectHtmlEncoding(first.get(), force);
  Check(DetectHtmlEncoding(second.get(), force) == found, "the same page detected differently");
  Check(second->Encoding == first->Encoding, "the same page relabelled differently");
  return 0;
}
