// vtq_probe: reads probe cases as JSON lines on standard input and writes one
// JSON line of results per case on standard output. A line that cannot be
// read or run gives {"fault": message} and the run goes on.
#include <iostream>
#include <string>

#include "platform/utf.h"
#include "tools/probe/probe_case.h"

int main() {
  std::ios::sync_with_stdio(false);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty() || line == "\r") continue;
    vtq::TJsonObject out;
    try {
      out = vtq::ProbeResultToJson(vtq::RunProbeCase(vtq::ProbeCaseFromJson(vtq::ParseJsonLine(line))));
    } catch (const vtq::Exception& e) {
      out = vtq::TJsonObject();
      out.Add("fault", vtq::TJsonValue::Of(e.Message()));
    }
    std::cout << vtq::WriteJsonLine(out) << '\n' << std::flush;
  }
  return 0;
}
