/*
 * Copies objects by double dispatch: Assign hands the job to the source's AssignTo, whose base
 * version has the destination raise EConvertError with both class names.
 */
#include "platform/persistent.h"

#include "platform/format.h"
#include "platform/object_messages.h"

namespace vtq {

void TPersistent::Assign(const TPersistent* source) {
  // AssignError never returns, so source is not null on the next line.
  if (source == nullptr) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) const { dest->AssignError(this); }

void TPersistent::AssignError(const TPersistent* source) const {
  const std::u16string source_name = source ? source->ClassName() : std::u16string(u"nil");
  throw EConvertError(Format(msg::kAssignError, {source_name, ClassName()}));
}

}  // namespace vtq
