#pragma once
// Writing a buffer's text in one of the stateful encodings (UTF-7, ISO-2022-JP,
// -JP-1, -JP-2, ISO-2022-KR, ISO-2022-CN, HZ, TSCII), which no buffer holds:
// the file store saves such a file through it, and the file search writes its
// targets in those encodings through it.
#include <cstdint>

#include "buffer/edit_data.h"
#include "platform/streams.h"
#include "text/encoding_id.h"

namespace vtq {

// Reads the whole of Data character by character (in its own encoding) and
// writes the text to Stream in Target, running the encoding's escape, shift
// or Base64 state machine; every output ends in the encoding's initial mode.
// A character Target cannot hold is written as "?" and sets ConversionLost
// (a supplementary character, read as a surrogate pair, gives one "?"; UTF-7
// writes the pair). WithBOM starts a non-empty UTF-7 text with its byte-order
// mark and is ignored for the other targets.
//
// Returns the number of bytes written. A Target outside the stateful
// encodings writes nothing and returns 0. A Write that moves fewer bytes
// than it was given raises EWriteError; what was written stays written.
// Data and its cursors are not changed.
int32_t WriteToStreamAs(TKVEditorData& Data, TStream& Stream, EncodingId Target, bool WithBOM);

}  // namespace vtq
