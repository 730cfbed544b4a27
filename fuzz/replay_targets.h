// The targets of the test build's replay program (fuzz_replay), by name:
// the table is generated from the fuzz targets' list in fuzz/CMakeLists.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct TReplayTarget {
  const char* Name;
  int (*Run)(const uint8_t* Data, size_t Size);
};

const std::vector<TReplayTarget>& ReplayTargets();
