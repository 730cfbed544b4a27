#pragma once
// The texts the forum lists show for dates and sizes.
#include <cstdint>
#include <string>

#include "platform/file_state.h"

namespace vtq {

// How long ago `dateTime` (server time) was at local time `now`, in words;
// empty for no date (0 or less). The server's clock offset is taken off.
std::u16string RelativeTimeText(TDateTime now, TDateTime dateTime);

// A size in bytes, kB, MB or GB (whole units, rounded down).
std::u16string ByteSizeText(int32_t size);

}  // namespace vtq
