#pragma once
// Shared by the string lists: what a sorted list does with a string it
// already holds, and the error the lists raise.
#include <cstdint>

#include "platform/exception.h"

namespace vtq {

enum TDuplicates : uint8_t {
  dupIgnore = 0,  // keep the list as it is and answer the existing index
  dupAccept = 1,  // add the string again
  dupError = 2,   // raise EStringListError
};

VTQ_DECLARE_EXCEPTION(EStringListError, Exception);

}  // namespace vtq
