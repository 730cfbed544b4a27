#pragma once
// zlib streams of the forum client's data: attachment content and the local
// store.
#include <cstdint>
#include <string>
#include <string_view>

#include "forum/net/forum_data_post.h"

namespace vtq {

// One zlib stream (32 KB window) of `data` at `level` (Z_DEFAULT_COMPRESSION: -1).
std::string ForumDeflate(std::string_view data, int level);

// Inflates one zlib stream. With `exact` >= 0 exactly that many bytes must
// come out (fewer: EZlibError); otherwise all of it, at most `limit` bytes.
// Output grows only with what the data really holds. Damaged data raises
// EZlibError.
std::string ForumInflate(std::string_view data, int64_t exact, int64_t limit);

}  // namespace vtq
