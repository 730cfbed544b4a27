// The forum's local store over any content (the bytes inside its zlib
// stream): a version byte and a list of groups with their conversations,
// messages, attachments and drafts. Reading raises a program error or gives
// groups that write a store which reads back. Loading settles a store (an
// open range added, the first range lowered to what the stored re-list
// covers, a re-list without real time stored as none), so the store written
// from a written one is the one written again from it.
// Input: the uncompressed content of a store.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "forum/forum_client_data.h"
#include "forum/forum_store_data.h"
#include "fuzz_input.h"
#include "platform/exception.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// The store written for `content`, or false when it does not read.
bool Rewrite(const std::string& content, std::string& written) {
  TForumStoreData in;
  in.Buffer = content;
  TForumItems<TForumClientGroup> groups;
  try {
    in.Version = in.ReadByte();
    if (in.Version != 1 && in.Version != 2) return false;
    in.Need(1);
    const int32_t count = in.ReadInteger();
    for (int32_t i = 0; i < count; ++i) {
      auto group = std::make_unique<TForumClientGroup>();
      group->ReadFrom(in);
      groups.push_back(std::move(group));
    }
  } catch (const Exception&) {
    return false;
  }
  TForumStoreData out;
  out.WriteByte(2);
  out.WriteInteger(static_cast<int32_t>(groups.size()));
  for (const auto& group : groups) group->WriteTo(out);
  written = out.Buffer;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string content(reinterpret_cast<const char*>(Data), Size);
  std::string first, second, third;
  if (!Rewrite(content, first)) return 0;
  Check(Rewrite(first, second), "a written store does not read back");
  Check(Rewrite(second, third), "a store written twice does not read back");
  Check(second == third, "a settled store read back writes other bytes");
  return 0;
}
