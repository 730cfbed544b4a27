// The header lines of an HTTP answer, as a hostile server writes them: any
// bytes, split into lines as the library hands them over. The code is 0 or
// three digits from 100 to 999, the length -1 or a number the server wrote
// plainly, the reason phrase a tail of the status line, and a status line
// forgets the length of the answer before it.
// Input: header bytes, lines split at LF (each with its LF).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "forum/net/http_client.h"
#include "fuzz_input.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::string_view rest(reinterpret_cast<const char*>(Data), Size);
  THttpAnswerHead head;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    const int64_t before = head.ContentLength;
    head.ReadLine(line);
    Check(head.Status == 0 || (head.Status >= 100 && head.Status <= 999), "a status code out of range");
    Check(head.ContentLength >= -1, "a negative body length");
    if (line.substr(0, 5) == "HTTP/") {
      Check(head.ContentLength == -1, "a status line kept the length of the answer before");
      Check(line.substr(0, head.StatusLine.size()) == head.StatusLine, "the status line is not the line read");
    }
    const std::string reason = head.ReasonPhrase();
    Check(reason.size() <= head.StatusLine.size() &&
              head.StatusLine.compare(head.StatusLine.size() - reason.size(), reason.size(), reason) == 0,
          "the reason phrase is not a tail of the status line");
    if (line.size() <= 15 && line.substr(0, 5) != "HTTP/")
      Check(head.ContentLength == before, "a short line changed the length");
  }
  return 0;
}
