#pragma once
// Named binary resources compiled into the program. A library embeds its files
// with vtq_resources() in CMake and calls the generated Register...() function
// before it looks one up; find() answers an empty view for an unknown name,
// require() raises EResourceNotFound, which stops start-up.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EResourceNotFound, Exception);

struct ResourceData {
  const unsigned char* data = nullptr;
  size_t size = 0;
  bool empty() const { return data == nullptr; }
};

class ResourceStore {
 public:
  static void add(std::string_view name, const unsigned char* data, size_t size);
  static void remove(std::string_view name);  // for tests of a missing resource
  static ResourceData find(std::string_view name);
  static ResourceData require(std::string_view name);
};

}  // namespace vtq
