#include "pattern/regex_purposes.h"

#include "pattern/messages.h"
#include "platform/exception.h"

namespace vtq {

const std::array<std::u16string, 3> RegexPurposeNames = {u"match", u"replace", u"split"};
const std::array<std::string, 3> RegexPurposeNamesUTF8 = {"match", "replace", "split"};

TRegexPurpose StrToRegexPurpose(std::u16string_view text) {
  // Compared in the order split, replace, match, exactly.
  for (int i = 2; i >= 0; --i)
    if (text == RegexPurposeNames[i]) return static_cast<TRegexPurpose>(i);
  throw Exception(std::u16string(text) + msg::kNotAValidRegexPurpose);
}

namespace {

constexpr int32_t kNoSplitLimit = -2147483647;

// 0 no limit, 1 positive, 2 zero, 3 negative.
int LimitKind(int32_t limit) {
  if (limit == kNoSplitLimit) return 0;
  if (limit > 0) return 1;
  if (limit == 0) return 2;
  return 3;
}

constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }

// The four members of the families for one limit kind.
constexpr uint64_t KindMembers(int kind) {
  return Bit(13 + kind) | Bit(21 + kind) | Bit(32 + kind) | Bit(39 + kind);
}

}  // namespace

int KeepTrailingEmptyPieceBit(int32_t limit) { return 13 + LimitKind(limit); }
int EmptyMatchAtEndBit(int32_t limit) { return 21 + LimitKind(limit); }
int KeepTrailingEmptyGroupsBit(int32_t limit) { return 32 + LimitKind(limit); }
int KeepTrailingUnsetGroupsBit(int32_t limit) { return 39 + LimitKind(limit); }

uint64_t DropUnusedLimitKinds(uint64_t flags, uint64_t allowed) {
  if ((allowed & Bit(0)) == 0) flags &= ~KindMembers(0);
  if ((allowed & (Bit(1) | Bit(2) | Bit(3))) == 0) flags &= ~KindMembers(1);
  // A zero limit has a meaning of its own only with bits 3 to 5 (no output,
  // no limit, zero possible); bits 1 and 2 only shape positive limits.
  if ((allowed & (Bit(3) | Bit(4) | Bit(5))) == 0) flags &= ~KindMembers(2);
  if ((allowed & (Bit(6) | Bit(7) | Bit(8) | Bit(9))) == 0) flags &= ~KindMembers(3);
  return flags & ((uint64_t{1} << 48) - 1);
}

}  // namespace vtq
