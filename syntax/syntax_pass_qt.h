#pragma once
// The report of a colouring pass handed to an editor's own thread.
#include <QObject>
#include <cstdint>
#include <functional>

#include "syntax/syntax_data.h"

namespace vtq {

// On the thread of Context, Ended runs at once. On the colouring thread,
// OnColoringThread (when given) runs there first and may set flags only;
// Ended is queued to Context, so a queued report dies with it.
TSyntaxParsedEvent PassReportTo(QObject* Context, std::function<void(int32_t From, int32_t To, uint8_t Result)> Ended,
                                std::function<void(uint8_t Result)> OnColoringThread = nullptr);

}  // namespace vtq
