// The mappings of TGrowArrays that went, kept for the next array that
// needs one (see grow_array.h). Matchers of several threads share them.
#include "pattern/grow_array.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vtq {

namespace {

struct TKeptMapping {
  void* Mapping;
  size_t Bytes;
};

struct TKeptMappings {
  std::mutex Lock;
  std::vector<TKeptMapping> List;  // smallest first
  size_t Bytes = 0;
};

TKeptMappings& Kept() {
  // Never destroyed: arrays of static objects may go after it would.
  static TKeptMappings* kept = new TKeptMappings;
  return *kept;
}

}  // namespace

void* TakeKeptMapping(size_t bytes, size_t& got) {
  TKeptMappings& k = Kept();
  std::lock_guard<std::mutex> hold(k.Lock);
  const auto it =
      std::find_if(k.List.begin(), k.List.end(), [bytes](const TKeptMapping& m) { return m.Bytes >= bytes; });
  if (it == k.List.end()) return nullptr;
  void* mapping = it->Mapping;
  got = it->Bytes;
  k.Bytes -= got;
  k.List.erase(it);
  return mapping;
}

void KeepMapping(void* mapping, size_t bytes) {
  if (bytes > kKeptMappingBytes) {
    munmap(mapping, bytes);
    return;
  }
  std::vector<TKeptMapping> gone;
  {
    TKeptMappings& k = Kept();
    std::lock_guard<std::mutex> hold(k.Lock);
    const auto at = std::find_if(k.List.begin(), k.List.end(), [bytes](const TKeptMapping& m) { return m.Bytes >= bytes; });
    k.List.insert(at, {mapping, bytes});
    k.Bytes += bytes;
    // The smallest go first: a large one saves more faults.
    size_t drop = 0;
    while (k.Bytes > kKeptMappingBytes) {
      k.Bytes -= k.List[drop].Bytes;
      gone.push_back(k.List[drop++]);
    }
    k.List.erase(k.List.begin(), k.List.begin() + std::ptrdiff_t(drop));
  }
  for (const TKeptMapping& m : gone) munmap(m.Mapping, m.Bytes);
}

size_t KeptMappingBytes() {
  TKeptMappings& k = Kept();
  std::lock_guard<std::mutex> hold(k.Lock);
  return k.Bytes;
}

}  // namespace vtq
