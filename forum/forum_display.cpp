/*
 * Turns an age or a byte count into a short text by picking the first unit whose limit lies above
 * it.
 */
#include "forum/forum_display.h"

#include <cmath>

#include "forum/forum_globals.h"
#include "forum/forum_messages.h"
#include "platform/format.h"

namespace vtq {

namespace {

#include "forum/forum_tables.inc"

}  // namespace

std::u16string RelativeTimeText(TDateTime now, TDateTime dateTime) {
  if (dateTime <= 0) return {};
  const double days = now - dateTime - ForumServerTimeOffset().load();
  // The first step whose Below exceeds the age wins, so limits must rise; a negative Below takes
  // any age, and a zero Multiply means fixed text.
  for (const auto& step : kRelativeTimeSteps) {
    if (step.Below >= 0 && days >= step.Below) continue;
    if (step.Multiply == 0) return step.Text;
    const auto number = static_cast<int64_t>(std::trunc(days * step.Multiply / step.Divide));
    return Format(step.Text, {static_cast<long long>(number)});
  }
  return {};
}

std::u16string ByteSizeText(int32_t size) {
  if (size < 1024) return Format(msg::kForumSizeBytes, {size});
  // 1536000 bytes give 1500, then 1, shown as 1 MB.
  size /= 1024;
  if (size < 1024) return Format(msg::kForumSizeKB, {size});
  size /= 1024;
  if (size < 1024) return Format(msg::kForumSizeMB, {size});
  return Format(msg::kForumSizeGB, {size / 1024});
}

}  // namespace vtq
