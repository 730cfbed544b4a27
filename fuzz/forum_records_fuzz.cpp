// The forum's records over any reply lines: a list of groups, a conversation,
// a list of messages with their texts, an attachment, a user, a login, and a
// date-time line. Reading raises a program error or gives records that write
// lines which read back to records writing the same lines again. Records are
// always written in the current form (version 2: a conversation's topic, a
// message's edit time), so what was written reads back as version 2.
// Input: [version byte] [kind byte] UTF-8 text, split into lines as a reply's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "forum/net/forum_data.h"
#include "forum/net/forum_records.h"
#include "fuzz_input.h"
#include "platform/exception.h"
#include "platform/utf.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

using TReadWrite = std::function<void(TForumData& in, TForumData& out)>;

template <class T>
TReadWrite Record() {
  return [](TForumData& in, TForumData& out) { T::CreateFrom(in)->WriteTo(out); };
}

const TReadWrite kKinds[] = {
    [](TForumData& in, TForumData& out) { TForumList::CreateFrom(in, ForumClass<TForumGroup>())->WriteTo(out); },
    Record<TForumConversation>(),
    [](TForumData& in, TForumData& out) {
      TForumMessageList::CreateFrom(in, ForumMessageClass<TForumMessage>())->WriteTo(out);
    },
    Record<TForumAttachment>(),
    Record<TForumUser>(),
    Record<TForumLogin>(),
    [](TForumData& in, TForumData& out) { out.WriteDateTime(in.ReadDateTime()); },
};

// The lines written for what Lines hold, or false when they do not read.
bool Rewrite(const TReadWrite& kind, int32_t version, const TForumStringList& lines, TForumStringList& written) {
  TForumDataStrings in, out;
  in.Version = out.Version = version;
  in.Lines = lines;
  try {
    kind(in, out);
  } catch (const Exception&) {
    return false;
  }
  written = out.Lines;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TFuzzInput in(Data, Size);
  const int32_t version = 1 + in.Byte() % 2;
  const TReadWrite& kind = kKinds[in.Byte() % std::size(kKinds)];
  const TForumStringList lines = SplitForumText(Utf8ToUtf16(in.Remaining()));
  TForumStringList first, second;
  if (!Rewrite(kind, version, lines, first)) return 0;
  Check(Rewrite(kind, 2, first, second), "written records do not read back");
  Check(first == second, "records read back write other lines");
  return 0;
}
