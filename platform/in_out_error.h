#pragma once
// The input/output error of the run-time: raised where a file cannot be used
// the way an operation needs (too large, cannot be made writable, ...).
#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EInOutError, Exception);

}  // namespace vtq
