#pragma once
// Finding the line breaks of a text buffer quickly.
//
// The paragraph index of a large text is built by scanning all of its bytes.
// Reading character by character through the buffer's cursor costs a virtual
// call and a decoder step per character, so the scanner reads the stores it
// knows (the block store and the contiguous store) run by run and looks only
// at the bytes that can start a line break in the buffer's encoding, found
// 64 bytes at a time (bulk::BreakCandidates). It yields exactly the breaks the buffer's own decoder
// gives, malformed UTF-8 included; other stores and encodings go character by
// character.
#include <cstdint>
#include <functional>
#include <vector>

#include "buffer/edit_data.h"
#include "platform/large_pages.h"
#include "text/line_breaks.h"

namespace vtq {

struct TKVEditorLineBreak {
  int32_t offset = 0;
  TKVEditorLineBreakStyle style = lbImplicit;
  bool operator==(const TKVEditorLineBreak&) const = default;
};
// The index of a text of millions of lines lives on huge pages once it
// passes 2 MiB (platform/large_pages.h).
using TKVEditorLineBreakArray = std::vector<TKVEditorLineBreak, TLargePageAllocator<TKVEditorLineBreak>>;

class TParagraphScanner {
 public:
  // Prepares a scanner for Data's store and encoding; it reads Data's current
  // blocks on every Scan, so it stays valid across changes of the text.
  explicit TParagraphScanner(TKVEditorData& Data);

  // Appends, for every line break whose first character starts in [From,
  // To), the entry just after it (a CR directly followed by LF is one break,
  // also when the LF lies at or beyond To). From must be a character start.
  // Stops early once MaxEntries entries were appended, or, past From +
  // ByteBudget, at the next place where the scan can go on later. Answers the
  // offset where a later scan goes on: To, or beyond it after a break or a
  // character that ends there.
  int32_t Scan(int32_t From, int32_t To, TKVEditorLineBreakArray& Out, int32_t MaxEntries = INT32_MAX,
               int32_t ByteBudget = INT32_MAX);

  // The same scan character by character through the buffer's cursor (the
  // reference the fast forms are tested against).
  int32_t ScanByChars(int32_t From, int32_t To, TKVEditorLineBreakArray& Out, int32_t MaxEntries = INT32_MAX,
                      int32_t ByteBudget = INT32_MAX);

 private:
  enum TScanMode : uint8_t { smChars, smUtf8, smUtf16LE, smUtf16BE, smBytes };
  class TRunScan;  // one Scan over the runs of the store, a step per candidate in each mode
  // Calls Visit(bytes, count, offset) for the runs of [From, Size) in order
  // until it answers false; false when the store offers no runs.
  bool VisitRuns(int32_t From, const std::function<bool(const uint8_t*, int32_t, int32_t)>& Visit);
  uint8_t ByteAt(int32_t Offset);
  // UTF-8: where the character that the character-wise scan from From reads
  // across To ends (To when none crosses it), the place a later scan goes on.
  int32_t EndOfCharAcross(int32_t From, int32_t To);

  TKVEditorData& data_;
  TScanMode mode_ = smChars;
  // Single-byte encodings: the break kind of every byte value.
  TKVEditorLineBreakStyle byteBreaks_[256] = {};
  bool bytesVectorised_ = false;  // every break byte is one of 0A-0D and 85
};

}  // namespace vtq
