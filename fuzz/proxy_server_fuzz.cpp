// The system's proxy setting over any text ("host:port", "scheme://host:port"
// or a per-protocol list). A setting is read or refused; what is read is a
// lower-case server without a scheme or a port, and a port within 0 to 65535 (the one
// given when the text names none).
// Input: UTF-8 text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "forum/net/proxy_settings.h"
#include "fuzz_input.h"
#include "platform/utf.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const std::u16string text = Utf8ToUtf16(in.Remaining());
  std::u16string server;
  int32_t port = 8080;
  if (!ParseSystemProxyServer(text, server, port)) return 0;
  Check(port >= 0 && port <= 65535, "a port out of range was read");
  Check(server.size() <= text.size(), "the server is longer than the setting");
  for (char16_t c : server) Check(c < u'A' || c > u'Z', "the server is not in lower case");
  Check(server.find(u':') == std::u16string::npos, "a scheme or a port stayed on the server");
  return 0;
}
