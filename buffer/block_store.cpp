/*
 * Keeps a text as a doubly linked list of byte blocks, where each block has its bytes in memory or
 * refers to a range of a stream by its file offset. An edit opens a TModifyScope, changes the list
 * through RemoveRange, PlaceBytes or InsertBlocksRaw, sets the scope's Delta and then tells the
 * Listener, if there is one. Those three end in Renumber, which restores StartOffset, Last and
 * Size, the shared state by which cursors find their block. Reads take the bytes of a block from
 * ReadableBytes, so stepping, searching and copying treat both kinds of block alike. A large load
 * may go on in a background thread, and code that needs the whole text calls AwaitWholeData first.
 * Copies can share the stream of the object they came from, which keeps a list of them and makes
 * them load their blocks before it gives the stream up.
 */
#include "buffer/block_store.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "buffer/char_stepping.h"
#include "buffer/kmp_search.h"
#include "buffer/encoding_helpers.h"
#include "buffer/escape_stepping.h"
#include "buffer/messages.h"
#include "platform/large_pages.h"
#include "platform/stream_monitor.h"

namespace vtq {

// A byte reader over the blocks for the decoders of buffer/char_stepping.h.
// Copies are cheap; the byte arrays of file blocks it enters stay pinned in
// the caller's TBlockPins.
struct TBlockReader {
  TKVEditorDataBuffered* D;
  TBlockPins* Pins;
  PosKVEdit P;
  // The bytes of P.Block. Enter changes the two together, so P.BlockOffset is not applied to
  // another block's array.
  const uint8_t* B;

  // A cursor without a block gives a reader without bytes; Next and Prev need a block, so the
  // callers check the range first.
  TBlockReader(TKVEditorDataBuffered& d, const PosKVEdit& p, TBlockPins& pins)
      : D(&d), Pins(&pins), P(p), B(p.Block ? d.ReadableBytes(p.Block, pins) : nullptr) {}

  int32_t Offset() const { return P.Offset; }
  int32_t Size() const { return D->Size; }

  void Enter(TKVDataBuffer* b) {
    P.Block = b;
    B = D->ReadableBytes(b, *Pins);
  }
  // The first loop accepts a cursor that rests at a block's end, the second leaves the cursor at
  // the start of the next block after the read. With blocks of 4 and 3 bytes, reading offset 3
  // ends in the second block at 0. Reading offset 6 reaches Size, so the cursor stays in the last
  // block at 3.
  uint8_t Next() {
    while (P.BlockOffset >= P.Block->Length && P.Block->Next) {
      P.BlockOffset -= P.Block->Length;
      Enter(P.Block->Next);
    }
    const uint8_t v = B[P.BlockOffset];
    ++P.Offset;
    ++P.BlockOffset;
    while (P.BlockOffset >= P.Block->Length && P.Offset < D->Size && P.Block->Next) {
      P.BlockOffset -= P.Block->Length;
      Enter(P.Block->Next);
    }
    return v;
  }
  // Needs a byte before the cursor. From the start of a block whose predecessor holds 4 bytes,
  // BlockOffset becomes -1 and then 3 in that predecessor; the loop also passes over empty blocks.
  uint8_t Prev() {
    --P.BlockOffset;
    while (P.BlockOffset < 0) {
      Enter(P.Block->Prev);
      P.BlockOffset += P.Block->Length;
    }
    --P.Offset;
    return B[P.BlockOffset];
  }
};

namespace {


// Only WriteToQuotedPrintable asks this, to decide whether a byte-order mark goes ahead of the
// text. Besides the UTF forms, encUffff, encNcrhex, encNcrdec and encHtmlentities count as
// Unicode.
bool IsUnicodeEncoding(EncodingId e) {
  switch (e) {
    case encUtf8: case encUtf32le: case encUtf32be: case encUtf16le: case encUtf16be:
    case encUffff: case encNcrhex: case encNcrdec: case encHtmlentities:
      return true;
    default:
      return false;
  }
}

using stepping::kSpanMargin;
using stepping::TSpanReader;
using stepping::DecodesWithinSpan;

// Changes the letters a to z only, so 'a' (97) becomes 65, and bytes from 128 on stay as they are
// whatever the encoding.
uint8_t UpperAscii(uint8_t b) { return (b >= 'a' && b <= 'z') ? static_cast<uint8_t>(b - 32) : b; }

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

TKVEditorDataBuffered::TKVEditorDataBuffered() {
  // Whoever assigns Encoding calls SetupEncoding next, here and in the rest of this code.
  Encoding = encUtf16le;
  SetupEncoding();
}

// The blocks go before the stream, and LeaveStream comes last because the copies that share the
// stream still load their blocks from it before it is deleted.
TKVEditorDataBuffered::~TKVEditorDataBuffered() {
  StopThreads();
  FreeAllBlocks();
  LeaveStream();
}

// --- The load's background read ---

struct TKVEditorDataBuffered::TBackgroundRead {
  std::thread Thread;
  // Several threads may wait for the load at once, but a std::thread may be joined only once. The
  // first one joins under this lock; the others wait for the lock and then find the thread no
  // longer joinable.
  std::mutex JoinLock;
  // Looked at between two chunks, so a stop waits for at most the chunk being read.
  std::atomic<bool> Stop{false};
  std::exception_ptr Error;  // written by the thread, read after the join
};

namespace {

// The thread reads this much at a time (a huge page), then lets the readers
// of those blocks go on.
constexpr int64_t kBackgroundChunk = int64_t{32} * MaxBlockSize;

}  // namespace

// Returns at once when no background read was started. The record stays after the join, and Error
// with it, so after a failed read each later call throws the same exception again and no edit or
// save that waits here goes through.
void TKVEditorDataBuffered::AwaitWholeData() {
  TBackgroundRead* r = backgroundRead_.get();
  if (!r) return;
  {
    std::lock_guard<std::mutex> guard(r->JoinLock);
    if (r->Thread.joinable()) r->Thread.join();
  }
  if (r->Error) {
    // The blocks behind the failure hold zeros instead of the text, so the data is closed for
    // editing before the error goes on to the caller.
    ReadOnly = true;
    std::rethrow_exception(r->Error);
  }
}

// Ends the read without reporting its error. The join has to come before the reset, because the
// thread works with a plain pointer to this record and with the blocks' bytes.
void TKVEditorDataBuffered::StopBackgroundRead() {
  if (!backgroundRead_) return;
  backgroundRead_->Stop.store(true);
  {
    std::lock_guard<std::mutex> guard(backgroundRead_->JoinLock);
    if (backgroundRead_->Thread.joinable()) backgroundRead_->Thread.join();
  }
  backgroundRead_.reset();
}

// Runs on the background thread and leaves the list itself alone: it works on the byte run, on its
// own vector of block pointers and on R. The stream must already stand at the byte for Base +
// From, since it is read on from where it is.
void TKVEditorDataBuffered::ReadRest(TStream* Source, bool OwnsSource, uint8_t* Base, int64_t From, int64_t Total,
                                     std::vector<TKVDataBuffer*> Blocks, TBackgroundRead* R) {
  // Block k covers From + k * MaxBlockSize on; a chunk is whole blocks.
  size_t next = 0;
  // Lets the readers of all blocks before End go on. The counter next lives across the calls, so
  // each block is released once. The release order makes the bytes read before it visible to a
  // thread that sees the flag cleared with an acquiring load.
  auto release = [&](size_t End) {
    for (; next < End && next < Blocks.size(); ++next) {
      Blocks[next]->Pending.store(false, std::memory_order_release);
      Blocks[next]->Pending.notify_all();
    }
  };
  try {
    for (int64_t at = From; at < Total && !R->Stop.load(); at += kBackgroundChunk) {
      const int64_t n = std::min(kBackgroundChunk, Total - at);
      Source->ReadBuffer(Base + at, n);
      // Rounds up so that a partly filled last block is released as well. If 32 blocks are done
      // and the last read brought a single byte, (32 * MaxBlockSize + 1 + MaxBlockSize - 1) /
      // MaxBlockSize gives 33.
      release(static_cast<size_t>((at + n - From + MaxBlockSize - 1) / MaxBlockSize));
    }
  } catch (...) {
    // An exception that left the thread function would end the program, so it is kept here for
    // AwaitWholeData to throw in a caller's thread.
    R->Error = std::current_exception();
  }
  // Stopped or failed: the blocks not reached keep zeros, and nobody waits.
  release(Blocks.size());
  if (OwnsSource) delete Source;
}

// The background thread writes into these blocks, so it is stopped before the first one is
// deleted. The stream fields stay as they are; LeaveStream or ReleaseStream deals with them.
void TKVEditorDataBuffered::FreeAllBlocks() {
  StopBackgroundRead();
  TKVDataBuffer* b = First;
  while (b) {
    TKVDataBuffer* n = b->Next;
    delete b;
    b = n;
  }
  First = nullptr;
  Last = nullptr;
  Size = 0;
}

std::unique_ptr<TKVEditorData> TKVEditorDataBuffered::NewFromString(const std::u16string& S) {
  return CreateFromString(S, Encoding);
}

// Once the blocks are gone, ReleaseStream(false) has none to look at and just gives up the stream.
// Encoding is kept; a load sets it afterwards.
void TKVEditorDataBuffered::ClearData() {
  StopThreads();
  FreeAllBlocks();
  ReleaseStream(false);
  HasBOM = false;
}

// Empties the data but keeps the first block for reuse. The loop that deletes First->Next ends
// only because a block takes itself out of its neighbours' links when it is deleted. MakePermanent
// comes before ReleaseStream, while the stream is still there.
void TKVEditorDataBuffered::ClearBuffers() {
  StopBackgroundRead();
  if (First) {
    while (First->Next) delete First->Next;
    First->MakePermanent();
    First->Length = 0;
    First->StartOffset = 0;
    if (!First->Bytes) First->SetCapacity(0);
    Last = First;
  }
  Size = 0;
  ReleaseStream(false);
}

// Walks from From to the end and rebuilds StartOffset, Last and Size; null means the whole list.
// The blocks before From must be numbered correctly already, and First must be set by the caller.
// With lengths 10, 5 and 7 and From at the second block, the starts become 10 and 15 and Size 22.
void TKVEditorDataBuffered::Renumber(TKVDataBuffer* From) {
  TKVDataBuffer* b = From ? From : First;
  if (!b) {
    Last = nullptr;
    Size = 0;
    return;
  }
  int32_t off = b->Prev ? b->Prev->EndOffset() : 0;
  for (; b; b = b->Next) {
    b->StartOffset = off;
    off += b->Length;
    Last = b;
  }
  Size = off;
}

int32_t TKVEditorDataBuffered::BlockCount() const {
  int32_t n = 0;
  for (TKVDataBuffer* b = First; b; b = b->Next) ++n;
  return n;
}

// Tests the rules that the cursors and edits rely on and stops at the first one broken, with the
// reason in Problem unless that is null.
bool TKVEditorDataBuffered::CheckBlocks(std::string* Problem) const {
  auto fail = [&](const std::string& why) {
    if (Problem) *Problem = why;
    return false;
  };
  int32_t off = 0;
  const TKVDataBuffer* prev = nullptr;
  for (const TKVDataBuffer* b = First; b; b = b->Next) {
    if (b->Prev != prev) return fail("broken back link at " + std::to_string(off));
    if (b->StartOffset != off)
      return fail("start offset " + std::to_string(b->StartOffset) + " at " + std::to_string(off));
    if (b->Length < 0 || b->Length > MaxBlockSize) return fail("length " + std::to_string(b->Length));
    // An empty block may stand only at the end of the list, which includes the single block of an
    // empty text.
    if (b->Length == 0 && (b != First || b->Next) && b != Last) return fail("empty block inside the list");
    // A file block may have no bytes loaded, so only memory blocks must have room for their whole
    // length.
    if (b->FileOffset.load() < 0 && b->Capacity.load() < b->Length) return fail("capacity below length");
    off += b->Length;
    prev = b;
  }
  if (Last != prev) return fail("Last is not the last block");
  if (off != Size) return fail("Size " + std::to_string(Size) + " but blocks hold " + std::to_string(off));
  return true;
}

// ---------------------------------------------------------------------------
// Cursors and bytes

const uint8_t* TKVEditorDataBuffered::ReadableBytes(TKVDataBuffer* Block, TBlockPins& Pins) {
  // A memory block's own array is handed out without a pin, so it lasts only as long as the block
  // keeps that array. The bytes of a file block come from the cache and stay alive through Pins.
  if (Block->FileOffset.load() < 0) return Block->Data();
  return Pins.Keep(ReadCacheBytes(Block, Stream, RandomAccess));
}

// Goes by Cursor.Offset alone and walks from the nearer end. An offset on a border belongs to the
// start of the later block: with blocks of 4 and 3 bytes, offset 4 gives the second block at 0.
// The offset is not clamped, so one beyond Size gives a BlockOffset behind the last block's end.
void TKVEditorDataBuffered::LocatePos(PosKVEdit& Cursor) {
  TKVDataBuffer* b;
  if (Cursor.Offset <= 0 || !First) {
    b = First;
  } else if (Cursor.Offset < Size / 2) {
    b = First;
    while (b->Next && Cursor.Offset >= b->Next->StartOffset) b = b->Next;
  } else {
    b = Last;
    while (b->Prev && Cursor.Offset < b->StartOffset) b = b->Prev;
  }
  Cursor.Block = b;
  Cursor.BlockOffset = b ? Cursor.Offset - b->StartOffset : 0;
}

// Walks from the cursor's present block, which is short for near moves. That block must still be
// in this list with a correct StartOffset; a cursor without one goes through LocatePos.
void TKVEditorDataBuffered::RelocatePos(PosKVEdit& Cursor) {
  TKVDataBuffer* b = Cursor.Block;
  if (b) {
    if (Cursor.Offset < b->StartOffset) {
      while (b->Prev && Cursor.Offset < b->StartOffset) b = b->Prev;
    } else {
      while (b->Next && Cursor.Offset >= b->Next->StartOffset) b = b->Next;
    }
    Cursor.Block = b;
    Cursor.BlockOffset = Cursor.Offset - b->StartOffset;
    return;
  }
  if (!First) {
    Cursor.BlockOffset = 0;
    return;
  }
  LocatePos(Cursor);
}

// The reader steps a copy of the cursor, which is written back afterwards. The offset must be
// above 0, as nothing is checked here.
uint8_t TKVEditorDataBuffered::PrevByte(PosKVEdit& Cursor) {
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  const uint8_t v = r.Prev();
  Cursor = r.P;
  return v;
}

uint8_t TKVEditorDataBuffered::ReadNextByte(PosKVEdit& Cursor) {
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  const uint8_t v = r.Next();
  Cursor = r.P;
  return v;
}

// Moves the cursor only when the next byte is a continuation byte. The 0 returned otherwise, also
// at the end of the data, cannot be mistaken for one, since UTF-8 continuation bytes run from 0x80
// to 0xBF.
uint8_t TKVEditorDataBuffered::ReadContinuationByte(PosKVEdit& Cursor) {
  if (Cursor.Offset >= Size) return 0;
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  const uint8_t v = r.Next();
  if (!stepping::IsContinuationByte(v)) return 0;
  Cursor = r.P;
  return v;
}

bool TKVEditorDataBuffered::IsValidPos(const PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset > Size) return false;
  // An empty text may have no block or one empty block, and the cursor has to match First in
  // either case.
  if (Size == 0) return Cursor.Block == First && Cursor.BlockOffset == 0;
  const TKVDataBuffer* b = Cursor.Block;
  if (!b) return false;
  if (Cursor.BlockOffset < 0 || Cursor.BlockOffset > b->Length) return false;
  // A border between blocks has a single valid form, the start of the later block; resting at a
  // block's end is allowed only in the last one.
  if (Cursor.BlockOffset == b->Length && b != Last) return false;
  if (b->StartOffset + Cursor.BlockOffset != Cursor.Offset) return false;
  return IsValidOffset(Cursor.Offset);
}

// ---------------------------------------------------------------------------
// Stepping

const uint8_t* TKVEditorDataBuffered::SpanBytes(const PosKVEdit& Cursor) {
  // Gives the block's array only when the cursor is at least kSpanMargin bytes from both ends, so
  // a decoder can look that far either way without leaving it. Null sends the caller to the
  // general reader. The array is not pinned, so callers finish with it before they ask for another
  // block.
  TKVDataBuffer* blk = Cursor.Block;
  if (!blk || Cursor.BlockOffset < kSpanMargin || Cursor.BlockOffset + kSpanMargin > blk->Length ||
      !DecodesWithinSpan(Encoding))
    return nullptr;
  return blk->FileOffset.load(std::memory_order_relaxed) < 0 ? blk->Data()
                                                             : ReadCacheBytes(blk, Stream, RandomAccess).get();
}

// Hands out the whole block around the cursor with its place in the text, so a caller can read
// many bytes without stepping. A cursor whose block does not contain its offset is located on a
// copy; the caller's cursor stays as it was.
bool TKVEditorDataBuffered::SpanAt(const PosKVEdit& Cursor, TByteSpan& Span) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) return false;
  TKVDataBuffer* blk = Cursor.Block;
  if (!blk || Cursor.Offset < blk->StartOffset || Cursor.Offset >= blk->StartOffset + blk->Length) {
    PosKVEdit p = Cursor;
    LocatePos(p);
    blk = p.Block;
  }
  if (!blk || blk->Length <= 0) return false;
  if (blk->FileOffset.load(std::memory_order_relaxed) < 0) {
    Span.Bytes = blk->Data();
    // A span may be used again after a file block, and would otherwise go on holding that block's
    // bytes.
    Span.Keep.reset();
  } else {
    const TBlockBytes& bytes = ReadCacheBytes(blk, Stream, RandomAccess);
    Span.Bytes = bytes.get();
    // Keeps the bytes alive for as long as the caller holds the span.
    Span.Keep = bytes;
  }
  Span.First = blk->StartOffset;
  Span.Length = blk->Length;
  Span.Block = blk;
  return Span.Bytes != nullptr;
}

// A cursor outside the data reads nothing (0) and still moves one byte, as
// in the other byte stores, so a loop that steps towards a limit beyond the
// data ends.
char16_t TKVEditorDataBuffered::NextChar(PosKVEdit& Cursor) {
  if (Cursor.Offset < 0 || Cursor.Offset >= Size) {
    ++Cursor.Offset;
    ++Cursor.BlockOffset;
    return 0;
  }
  // The common case first: an ASCII byte of UTF-8, or a UTF-16LE unit, inside
  // a memory block and not at its end.
  TKVDataBuffer* blk = Cursor.Block;
  if (blk && blk->FileOffset.load(std::memory_order_relaxed) < 0) {
    const int32_t o = Cursor.BlockOffset;
    // The strict comparison leaves at least one byte after the step, so the cursor need not enter
    // the next block. In a block of 4 bytes, index 2 is read here, while index 3 goes on to the
    // general reader, which changes the block.
    if (Encoding == encUtf8 && o + 1 < blk->Length) {
      const uint8_t b = blk->Data()[o];
      if (b < 0x80) {
        ++Cursor.Offset;
        ++Cursor.BlockOffset;
        return b;
      }
    } else if (Encoding == encUtf16le && o + 2 < blk->Length && o >= 0) {
      const uint8_t* d = blk->Data() + o;
      Cursor.Offset += 2;
      Cursor.BlockOffset += 2;
      // The low byte comes first: the bytes 0xAC 0x20 give 0x20AC.
      return static_cast<char16_t>(d[0] | (d[1] << 8));
    }
  }
  // Then a character well inside one block (memory, or a file block whose
  // bytes this thread holds) in an encoding whose decoder looks no further
  // than a few bytes either way: decoded straight from the block's bytes.
  if (const uint8_t* bytes = SpanBytes(Cursor)) {
    // One comparison here saves a call of the decoder for plain ASCII in file blocks.
    if (Encoding == encUtf8 && bytes[Cursor.BlockOffset] < 0x80) {
      ++Cursor.Offset;
      return bytes[Cursor.BlockOffset++];
    }
    TSpanReader s{bytes, Cursor.Offset, Cursor.BlockOffset, Size};
    const char16_t c = stepping::NextCharIn(s, Encoding);
    // The distance moved is measured against the old Cursor.Offset, so this line has to stay ahead
    // of the next one.
    Cursor.BlockOffset += s.Offset() - Cursor.Offset;
    Cursor.Offset = s.Offset();
    return c;
  }
  // Near a block's ends, or in an encoding that may look further, the reader crosses block borders
  // while it decodes.
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  const char16_t c = stepping::NextCharIn(r, Encoding);
  Cursor = r.P;
  return c;
}

// Offset equal to Size is fine here, since the byte before it is read. Outside the range the
// cursor still moves one byte back, so a loop towards a lower limit ends.
char16_t TKVEditorDataBuffered::PrevChar(PosKVEdit& Cursor) {
  if (Cursor.Offset <= 0 || Cursor.Offset > Size) {
    --Cursor.Offset;
    --Cursor.BlockOffset;
    return 0;
  }
  if (const uint8_t* bytes = SpanBytes(Cursor)) {
    TSpanReader s{bytes, Cursor.Offset, Cursor.BlockOffset, Size};
    const char16_t c = stepping::PrevCharIn(s, Encoding);
    Cursor.BlockOffset = s.At;
    Cursor.Offset = s.Pos;
    return c;
  }
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  const char16_t c = stepping::PrevCharIn(r, Encoding);
  Cursor = r.P;
  return c;
}

// Steps over Count characters: inside a block in its bytes, near a block's
// ends one at a time through the general reader.
template <bool Forward>
void TKVEditorDataBuffered::StepChars(PosKVEdit& Cursor, int32_t Count) {
  // Takes both TSpanReader and TBlockReader, so each loop below decodes by the same rules and
  // drops the character.
  auto step = [this](auto& reader) {
    if constexpr (Forward)
      stepping::NextCharIn(reader, Encoding);
    else
      stepping::PrevCharIn(reader, Encoding);
  };
  while (Count > 0 && (Forward ? Cursor.Offset < Size : Cursor.Offset > 0)) {
    if (const uint8_t* bytes = SpanBytes(Cursor)) {
      // SpanBytes has just checked that the index lies between kSpanMargin and this bound, so the
      // inner loop makes at least one step and the outer one cannot stand still. Once the index
      // leaves the margins, SpanBytes gives null and the general reader takes over.
      const int32_t last = Cursor.Block->Length - kSpanMargin;
      TSpanReader s{bytes, Cursor.Offset, Cursor.BlockOffset, Size};
      for (; Count > 0 && (Forward ? s.At <= last : s.At >= kSpanMargin); --Count) step(s);
      Cursor.BlockOffset = s.At;
      Cursor.Offset = s.Pos;
      continue;
    }
    TBlockPins pins;
    TBlockReader r(*this, Cursor, pins);
    step(r);
    Cursor = r.P;
    --Count;
  }
}

// UTF-32 steps character by character like the variable widths: a
// supplementary character is two units to NextChar and PrevChar.
void TKVEditorDataBuffered::SkipChars(PosKVEdit& Cursor, int32_t Count) {
  // With a fixed width the target is plain arithmetic: offset 10 and 3 characters of 2 bytes give
  // 16. It is worked out in 64 bits, because a large Count would overflow 32. A target at or
  // beyond Size becomes the end of the last block.
  if (FixedCharBytes > 0 && FixedCharBytes != 4) {
    const int64_t target = int64_t(Cursor.Offset) + int64_t(Count) * FixedCharBytes;
    if (target >= Size) {
      Cursor.Offset = Size;
      Cursor.Block = Last;
      Cursor.BlockOffset = Last ? Last->Length : 0;
      return;
    }
    // BlockOffset may now lie beyond the block's length; CanonicalCursor carries it on into the
    // block that holds it.
    Cursor.BlockOffset += static_cast<int32_t>(target - Cursor.Offset);
    Cursor.Offset = static_cast<int32_t>(target);
    CanonicalCursor(Cursor.Block, Cursor.BlockOffset);
    return;
  }
  StepChars<true>(Cursor, Count);
}

void TKVEditorDataBuffered::BackChars(PosKVEdit& Cursor, int32_t Count) {
  if (FixedCharBytes > 0 && FixedCharBytes != 4) {
    const int64_t target = int64_t(Cursor.Offset) - int64_t(Count) * FixedCharBytes;
    if (target <= 0) {
      Cursor.Offset = 0;
      Cursor.Block = First;
      Cursor.BlockOffset = 0;
      return;
    }
    // BlockOffset may fall below 0, and the loop adds the lengths of the blocks it goes back over.
    // With two blocks of 4 bytes, going back 4 bytes from offset 6 gives 2 - 4 = -2, then 2 in the
    // first block.
    Cursor.BlockOffset -= static_cast<int32_t>(Cursor.Offset - target);
    Cursor.Offset = static_cast<int32_t>(target);
    while (Cursor.Block && Cursor.BlockOffset < 0 && Cursor.Block->Prev) {
      Cursor.Block = Cursor.Block->Prev;
      Cursor.BlockOffset += Cursor.Block->Length;
    }
    return;
  }
  StepChars<false>(Cursor, Count);
}

// With one byte per character the raw byte is returned, without decoding and without a range
// check. Otherwise the result is false when the character does not fit into a byte, and B then
// holds only its low half: 0x20AC gives 0xAC and false.
bool TKVEditorDataBuffered::NextAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = ReadNextByte(Cursor);
    return true;
  }
  const char16_t c = NextChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

bool TKVEditorDataBuffered::PrevAnsiChar(PosKVEdit& Cursor, uint8_t& B) {
  if (MaxCharBytes == 1) {
    B = PrevByte(Cursor);
    return true;
  }
  const char16_t c = PrevChar(Cursor);
  B = static_cast<uint8_t>(c & 0xFF);
  return c < 256;
}

namespace {

// Random access to the bytes around a cursor, for the escape alignment rules.
struct TBlockAccess {
  TKVEditorDataBuffered* D;
  mutable TBlockPins Pins;
  // Remembers the last place read. The escape rules ask for bytes close together, so RelocatePos
  // mostly stays in the same block.
  mutable PosKVEdit Hint;
  // The offset must lie inside the data, because the byte is read without a check.
  uint8_t At(int32_t offset) const {
    Hint.Offset = offset;
    D->RelocatePos(Hint);
    return D->ReadableBytes(Hint.Block, Pins)[Hint.BlockOffset];
  }
  int32_t Size() const { return D->Size; }
};

}  // namespace

// Moves the cursor to a character border, up when Forward and down otherwise. Both ends of the
// text count as borders, and offsets outside are clamped to them.
void TKVEditorDataBuffered::AlignPos(PosKVEdit& Cursor, bool Forward) {
  if (Cursor.Offset <= 0 || Cursor.Offset >= Size) {
    Cursor.Offset = std::clamp(Cursor.Offset, 0, Size);
    LocatePos(Cursor);
    return;
  }
  LocatePos(Cursor);
  if (FixedCharBytes > 1) {
    // At offset 7 with 4 bytes per character, r is 3, so the cursor goes to 8 or to 4. The limit
    // to Size matters when the text ends in part of a character: with Size 6, offset 5 goes
    // forward to 6 and not to 8.
    const int32_t r = Cursor.Offset % FixedCharBytes;
    if (r > 0) {
      Cursor.Offset = std::min(Cursor.Offset + (Forward ? FixedCharBytes - r : -r), Size);
      LocatePos(Cursor);
    }
    return;
  }
  // An escape spans several bytes that may each look like a character, so a place inside one is
  // moved to its start or end before the general alignment is tried.
  int32_t start = 0, end = 0;
  if (stepping::InsideEscape(TBlockAccess{this, {}, Cursor}, Encoding, Cursor.Offset, start, end)) {
    Cursor.Offset = Forward ? end : start;
    LocatePos(Cursor);
    return;
  }
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  stepping::AlignIn(r, Encoding, FixedCharBytes, Forward);
  Cursor = r.P;
}

// ---------------------------------------------------------------------------
// Placing and removing bytes

// The placement rules are listed with TPlacement in buffer/block_store.h.
void TKVEditorDataBuffered::PlaceBytes(PosKVEdit& Cursor, const uint8_t* Src, int32_t R, bool Utf16) {
  // Each turn of the loop applies one rule, which places some bytes or changes the place so that a
  // later turn can, until p.Left is 0. The cursor ends behind the last byte placed. Callers hold a
  // TModifyScope while this runs, as the block list changes here.
  if (R <= 0) return;
  // UTF-16 text asks for at least 2 bytes of room at a time, so that a code unit is not divided
  // between two blocks.
  TPlacement p{Cursor.Block, Cursor.BlockOffset, Src, R, nullptr, Utf16 ? 2 : 1, Utf16};
  CanonicalCursor(p.Block, p.At);
  // The rules can lengthen the block before the place, so the numbering starts there or one block
  // earlier. Null makes Renumber start from First.
  p.RenumberFrom = (p.Block && p.Block->Prev) ? p.Block->Prev : nullptr;
  if (p.RenumberFrom && p.RenumberFrom->Prev) p.RenumberFrom = p.RenumberFrom->Prev;
  PlaceInRoomBefore(p);
  while (p.Left > 0) {
    if (!p.Block) {
      PlaceAfterLast(p);
    } else if (PlaceWithin(p)) {
      break;
    } else if (p.At == p.Block->Length) {
      FillRoomAndMoveOn(p);
    } else if (p.At == 0) {
      PlaceInNewBlockBefore(p);
    } else if (!MoveHeadToPrevious(p) && !MoveTailToNext(p)) {
      // Places nothing itself. After the split p.At equals the length of p.Block, so the next turn
      // fills the room at its end and goes on from there.
      SplitAtPlacement(p);
    }
  }
  Renumber(p.RenumberFrom);
  CanonicalCursor(p.Block, p.At);
  Cursor.Block = p.Block;
  Cursor.BlockOffset = p.At;
  Cursor.Offset = p.Block->StartOffset + p.At;
}

// Rule 0.
void TKVEditorDataBuffered::PlaceInRoomBefore(TPlacement& p) {
  // The start of a block and the end of the one before it are the same place in the text, and
  // appending there shifts no bytes.
  TKVDataBuffer* B = p.Block;
  if (B && p.At == 0 && B->Prev && Room(B->Prev) >= p.Least) {
    p.Block = B->Prev;
    p.At = p.Block->Length;
  }
}

// Rule 1.
void TKVEditorDataBuffered::PlaceAfterLast(TPlacement& p) {
  // Reached when the text has no block or the place has moved past the last one. The constructor
  // links the block behind the one passed to it, so just First and Last are set here; -1 is the
  // file offset of a memory block.
  auto* nb = new TKVDataBuffer(Last, MaxBlockSize, -1);
  if (!First) First = nb;
  Last = nb;
  const int32_t k = std::min(p.Left, MaxBlockSize);
  nb->InsertBytes(0, p.Src, k);
  p.Src += k;
  p.Left -= k;
  p.Block = nb;
  p.At = k;
}

// Rules 2 and 3.
bool TKVEditorDataBuffered::PlaceWithin(TPlacement& p) {
  TKVDataBuffer* B = p.Block;
  // Fails only when neither the present room nor a block grown to MaxBlockSize can take all the
  // bytes that are left. A block of MaxBlockSize - 10 bytes takes up to 10 more, for instance.
  if (Room(B) < p.Left && B->Length + p.Left > MaxBlockSize) return false;
  LoadForWriting(B);
  // Asked after the loading, which can change the block's room.
  if (Room(B) < p.Left) B->SetCapacity(MaxBlockSize);
  B->InsertBytes(p.At, p.Src, p.Left);
  p.At += p.Left;
  p.Left = 0;
  return true;
}

// Rule 4.
void TKVEditorDataBuffered::FillRoomAndMoveOn(TPlacement& p) {
  TKVDataBuffer* B = p.Block;
  if (Room(B) >= p.Least) {
    LoadForWriting(B);
    int32_t k = std::min(Room(B), p.Left);
    // Keeps whole code units together: room for 5 bytes takes 4.
    if (p.Utf16) k &= ~1;
    B->InsertBytes(p.At, p.Src, k);
    p.Src += k;
    p.Left -= k;
    p.At += k;
    if (p.Left == 0) return;
  }
  // Behind the last block this is null, which sends the next turn to PlaceAfterLast.
  p.Block = B->Next;
  p.At = 0;
}

// Rule 5.
void TKVEditorDataBuffered::PlaceInNewBlockBefore(TPlacement& p) {
  // The place stays at the start of B. A further turn puts its bytes directly before B again, that
  // is behind the block added now, so the order of the text holds.
  TKVDataBuffer* B = p.Block;
  TKVDataBuffer* nb;
  if (B->Prev) {
    nb = new TKVDataBuffer(B->Prev, MaxBlockSize, -1);
  } else {
    // Without a predecessor the constructor has nothing to link to, so the new head of the list is
    // linked by hand.
    nb = new TKVDataBuffer(nullptr, MaxBlockSize, -1);
    nb->Next = B;
    B->Prev = nb;
    First = nb;
  }
  const int32_t k = std::min(p.Left, MaxBlockSize);
  nb->InsertBytes(0, p.Src, k);
  p.Src += k;
  p.Left -= k;
  if (!p.RenumberFrom) p.RenumberFrom = nb;
}

// Rule 6.
bool TKVEditorDataBuffered::MoveHeadToPrevious(TPlacement& p) {
  // Moves the bytes before the place to the end of the previous block and puts new ones into the
  // space they leave. With 10 bytes before the place and 4 to insert, the 10 move, 4 are
  // overwritten, the other 6 are deleted and the place becomes 4.
  TKVDataBuffer* B = p.Block;
  TKVDataBuffer* P = B->Prev;
  const int32_t c = p.At;
  if (!P || Room(P) < c) return false;
  LoadForWriting(P);
  LoadForWriting(B);
  // Loading can change the room, so it is asked again before the first byte moves.
  if (Room(P) < c) return false;
  B->InsertRangeInto(0, c, *P, P->Length);
  int32_t k = std::min(p.Left, c);
  if (p.Utf16) k &= ~1;
  B->OverwriteBytes(0, p.Src, k);
  B->DeleteRange(k, c);
  p.Src += k;
  p.Left -= k;
  p.At = k;
  return k > 0;
}

// Rule 7.
bool TKVEditorDataBuffered::MoveTailToNext(TPlacement& p) {
  // The mirror case: the bytes behind the place go to the front of the next block, and B is filled
  // from the place on. With the place at 60 in a block of 100 bytes, the next block needs room for
  // 40.
  TKVDataBuffer* B = p.Block;
  TKVDataBuffer* N = B->Next;
  const int32_t c = p.At;
  const int32_t len = B->Length;
  if (!N || Room(N) < len - c) return false;
  LoadForWriting(N);
  LoadForWriting(B);
  if (Room(N) < len - c) return false;
  B->InsertRangeInto(c, len, *N, 0);
  B->Length = c;
  int32_t k = std::min(p.Left, B->Capacity.load() - c);
  if (p.Utf16) k &= ~1;
  B->OverwriteBytes(c, p.Src, k);
  p.Src += k;
  p.Left -= k;
  p.At += k;
  return true;
}

// Rule 8.
void TKVEditorDataBuffered::SplitAtPlacement(TPlacement& p) {
  p.Block->Split(p.At, MaxBlockSize);
  // Split works on the block's own links only, so the end of the list is corrected here.
  if (p.Block == Last) Last = p.Block->Next;
}

void TKVEditorDataBuffered::InsertRawBytesAt(PosKVEdit& Cursor, const uint8_t* Bytes, int32_t Count) {
  // Blocks still being filled by the background thread must not be moved or enlarged.
  AwaitWholeData();
  PlaceBytes(Cursor, Bytes, Count, false);
}

// Appends at the end of the list, filling a memory block's room first. A text of 10 bytes with
// BlockCapacity 4 gives blocks of 4, 4 and 2. Size is kept up here, while the callers finish with
// Renumber(nullptr) for the start offsets.
void TKVEditorDataBuffered::AppendMemoryBytes(const uint8_t* Bytes, int32_t Count, int32_t BlockCapacity) {
  while (Count > 0) {
    TKVDataBuffer* b = Last;
    // A file block stands for bytes of the stream, so nothing is appended to it.
    if (!b || b->FileOffset.load() >= 0 || Room(b) <= 0) {
      b = new TKVDataBuffer(Last, std::max(1, std::min(BlockCapacity, MaxBlockSize)), -1);
      if (!First) First = b;
      Last = b;
    }
    const int32_t k = std::min(Count, Room(b));
    b->InsertBytes(b->Length, Bytes, k);
    Bytes += k;
    Count -= k;
    Size += k;
  }
}

// Takes the bytes from the cursor up to Stop out of the list and leaves the cursor where they
// were. With Collect they come back as an object of the same encoding, an empty one if the range
// is empty; without it the result is null. Nothing is reported here, that is left to DeleteAt and
// ReplaceBlocksAt.
std::unique_ptr<TKVEditorDataBuffered> TKVEditorDataBuffered::RemoveRange(PosKVEdit& Cursor, int32_t Stop,
                                                                          bool Collect) {
  AwaitWholeData();
  const int32_t n = Stop - Cursor.Offset;
  std::unique_ptr<TKVEditorDataBuffered> out;
  if (Collect) {
    out = std::make_unique<TKVEditorDataBuffered>();
    out->Encoding = Encoding;
    out->SetupEncoding();
  }
  if (n <= 0) return out;
  TKVDataBuffer* B = Cursor.Block;
  int32_t b = Cursor.BlockOffset;
  CanonicalCursor(B, b);
  // Taken before any block goes, as B itself may be deleted. Null makes Renumber start from First.
  TKVDataBuffer* before = B ? B->Prev : nullptr;
  int32_t r = n;
  TBlockPins pins;
  // With three blocks of 10 bytes, removing 5 to 25 cuts the end of the first (15 left), takes out
  // the second whole (5 left) and cuts 5 bytes from the front of the third. The cursor then stands
  // at the start of the third block, offset 5.
  while (r > 0 && B) {
    const int32_t len = B->Length;
    if (len - b > r) {
      if (Collect) out->AppendMemoryBytes(ReadableBytes(B, pins) + b, r, std::min(n, MaxBlockSize));
      // A cut in the middle leaves two parts of the stream's range with a gap between them, which
      // one file offset cannot describe, so the block is loaded first. A cut at the front needs no
      // loading.
      if (b > 0) LoadForWriting(B);
      B->DeleteRange(b, b + r);
      r = 0;
    } else if (b > 0) {
      if (Collect) out->AppendMemoryBytes(ReadableBytes(B, pins) + b, len - b, std::min(n, MaxBlockSize));
      B->DeleteRange(b, len);  // a cut at the end: a file block stays one
      r -= len - b;
      B = B->Next;
      b = 0;
    } else {
      TKVDataBuffer* next = B->Next;
      // First and Last are corrected while B still has its links; afterwards it is deleted or
      // belongs to another list.
      if (B == First) First = next;
      if (B == Last) Last = B->Prev;
      if (Collect) {
        // The collected data has no stream, so a file block needs its bytes in memory before it
        // goes there.
        if (B->IsFileBlock()) LoadForWriting(B);
        B->MoveAfter(out->Last);
        if (!out->First) out->First = B;
        out->Last = B;
        out->Size += len;
      } else {
        delete B;
      }
      r -= len;
      B = next;
    }
  }
  if (Collect) out->Renumber(nullptr);
  Renumber(before);
  // B is the block behind the gap. When the gap reached the end of the text, the cursor goes to
  // the end of the last block, or to no block if none is left.
  if (B) {
    Cursor.Block = B;
    Cursor.BlockOffset = b;
  } else if (Last) {
    Cursor.Block = Last;
    Cursor.BlockOffset = Last->Length;
  } else {
    Cursor.Block = nullptr;
    Cursor.BlockOffset = 0;
  }
  if (Cursor.Block) {
    CanonicalCursor(Cursor.Block, Cursor.BlockOffset);
    Cursor.Offset = Cursor.Block->StartOffset + Cursor.BlockOffset;
  } else {
    Cursor.Offset = 0;
  }
  return out;
}

// True when a file offset means the same bytes in both objects, so that file blocks can change
// lists without being loaded.
bool TKVEditorDataBuffered::SameStreamAs(const TKVEditorDataBuffered& Other) const {
  return Stream && RandomAccess && Other.Stream == Stream;
}

// When Source's bytes fit into the cursor's block they are copied in there.
// Otherwise the block is split at the cursor and Source's blocks go in after
// the split (moved when Owned, cloned when not); a small one is appended to
// the block before it instead. That loop stays in one piece: each block is
// placed after the one placed before it.
void TKVEditorDataBuffered::InsertBlocksRaw(PosKVEdit& Cursor, TKVEditorDataBuffered& Source, bool Owned) {
  AwaitWholeData();
  Source.AwaitWholeData();
  const int32_t n = Source.Size;
  // An owned source is used up even when it has nothing to insert.
  if (n <= 0 || !Source.First) {
    if (Owned) Source.FreeAllBlocks();
    return;
  }
  const bool same = SameStreamAs(Source);
  TKVDataBuffer* B = Cursor.Block;
  int32_t c = Cursor.BlockOffset;
  CanonicalCursor(B, c);
  TKVDataBuffer* from = (B && B->Prev) ? B->Prev : nullptr;
  TBlockPins pins;
  if (B && (Room(B) >= n || B->Length + n <= MaxBlockSize)) {
    // Everything fits into the cursor's block.
    LoadForWriting(B);
    // The block has its bytes by now, and one enlargement to the full size covers all the copies
    // that follow.
    if (Room(B) < n) B->SetCapacity(MaxBlockSize);
    for (TKVDataBuffer* s = Source.First; s; s = s->Next) {
      if (s->Length == 0) continue;
      B->InsertBytes(c, Source.ReadableBytes(s, pins), s->Length);
      c += s->Length;
    }
    if (Owned) Source.FreeAllBlocks();
  } else {
    // A block boundary at the insertion point; P is the block before it.
    TKVDataBuffer* P;
    if (!B) {
      // With no block at the cursor the new ones go to the end; a null P means the front of the
      // list.
      P = Last;
    } else if (c == 0) {
      P = B->Prev;
    } else if (c == B->Length) {
      P = B;
    } else {
      B->Split(c, MaxBlockSize);
      if (B == Last) Last = B->Next;
      P = B;
    }
    // Joining small blocks lengthens P but does not change its start, so numbering from its
    // predecessor is early enough.
    if (!from) from = P ? P->Prev : nullptr;
    TKVDataBuffer* s = Source.First;
    while (s) {
      TKVDataBuffer* sNext = s->Next;
      const int32_t len = s->Length;
      if (len == 0) {
        s = sNext;
        continue;
      }
      // Small blocks are joined to P to keep the list short. A full file block of the same stream
      // is left out, because joining it would load bytes that can stay in the stream; this matters
      // when P is empty.
      if (P && (Room(P) >= len || P->Length + len <= MaxBlockSize) &&
          !(same && s->IsFileBlock() && len == MaxBlockSize)) {
        LoadForWriting(P);
        if (Room(P) < len) P->SetCapacity(MaxBlockSize);
        P->InsertBytes(P->Length, Source.ReadableBytes(s, pins), len);
      } else {
        TKVDataBuffer* nb;
        if (Owned) {
          // After the move the block would be read through this object's stream, so its bytes are
          // fetched from the source's stream first.
          if (s->IsFileBlock() && !same) Source.LoadForWriting(s);
          // Source must no longer reach the block that leaves it, since FreeAllBlocks later
          // deletes what is still in its list, namely the blocks whose bytes were copied.
          if (s == Source.First) Source.First = sNext;
          if (s == Source.Last) Source.Last = s->Prev;
          s->Unlink();
          nb = s;
        } else {
          nb = TKVDataBuffer::CloneAfter(*s, nullptr, MaxBlockSize, same, Source.Stream, Source.RandomAccess);
        }
        if (P) {
          nb->MoveAfter(P);
        } else {
          // MoveAfter needs a predecessor, so a block that goes to the front is linked by hand.
          nb->Next = First;
          if (First) First->Prev = nb;
          First = nb;
          if (!Last) Last = nb;
        }
        // Has to come before P moves on to the new block.
        if (Last == P) Last = nb;
        P = nb;
      }
      s = sNext;
    }
    if (Owned) Source.FreeAllBlocks();
    B = P;
    c = P ? P->Length : 0;
  }
  Renumber(from);
  if (!B) B = First;
  CanonicalCursor(B, c);
  Cursor.Block = B;
  Cursor.BlockOffset = c;
  Cursor.Offset = B ? B->StartOffset + c : 0;
}

// ---------------------------------------------------------------------------
// Edits with the change protocol

void TKVEditorDataBuffered::DeleteAt(PosKVEdit& Cursor, int32_t Stop) {
  if (Cursor.Offset < 0 || Cursor.Offset > Size) return;  // not a position of this data
  Stop = std::min(Stop, Size);
  const int32_t n = Stop - Cursor.Offset;
  if (n <= 0) return;
  // The removed bytes are collected only when the listener wants to keep them; otherwise it is
  // told the count and gets null.
  const bool keep = Listener && Listener->DeleteKeepsData();
  // Saved for the scope and the report, because RemoveRange sets the cursor anew.
  const int32_t offset = Cursor.Offset;
  TModifyScope scope(*this, offset);
  std::unique_ptr<TKVEditorDataBuffered> removed = RemoveRange(Cursor, Stop, keep);
  scope.Delta = -n;
  Modified = true;
  if (Listener) {
    Listener->DataDeleted(offset, std::move(removed), n);
    Listener->DataChanged();
  }
}

void TKVEditorDataBuffered::InsertBlocksAt(PosKVEdit& Cursor, TKVEditorDataBuffered* Source, bool Owned,
                                           std::unique_ptr<TKVEditorData> Handed) {
  // Read first, since an owned source is empty after InsertBlocksRaw. When Handed is the object
  // that Source points to, it stays alive until the listener gets it, which is after the blocks
  // are cloned.
  const int32_t n = Source->Size;
  const int32_t offset = Cursor.Offset;
  TModifyScope scope(*this, offset);
  InsertBlocksRaw(Cursor, *Source, Owned);
  scope.Delta = n;
  if (Listener) {
    // While Appending, the listener just borrows the data and Modified stays as it is.
    if (Appending) {
      Listener->DataAppended(Handed.get(), n);
    } else {
      Listener->DataInserted(offset, std::move(Handed), n);
    }
  }
  if (!Appending) Modified = true;
  if (Listener) Listener->DataChanged();
}

// Follows the same protocol for plain bytes. Inserted is given away with DataInserted; with
// DataAppended the listener sees it, or Lent when there is none, for the length of the call.
void TKVEditorDataBuffered::InsertRawReported(PosKVEdit& Cursor, const uint8_t* Bytes, int32_t Count,
                                              std::unique_ptr<TKVEditorData> Inserted, TKVEditorData* Lent) {
  const int32_t offset = Cursor.Offset;
  TModifyScope scope(*this, offset);
  InsertRawBytesAt(Cursor, Bytes, Count);
  scope.Delta = Count;
  if (Listener) {
    if (Appending) {
      Listener->DataAppended(Inserted ? Inserted.get() : Lent, Count);
    } else {
      Listener->DataInserted(offset, std::move(Inserted), Count);
    }
  }
  if (!Appending) Modified = true;
  if (Listener) Listener->DataChanged();
}

namespace {

// Encoding 0 goes with every other one, so data that carries it is placed as it is, without
// conversion.
bool EncodingsDiffer(EncodingId a, EncodingId b) { return a != 0 && b != 0 && a != b; }

}  // namespace

void TKVEditorDataBuffered::InsertDataAt(PosKVEdit& Cursor, TKVEditorData& Source) {
  auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(&Source);
  if (EncodingsDiffer(Encoding, Source.Encoding) || (!buffered && !dynamic_cast<TKVEditorDataBinary*>(&Source))) {
    std::unique_ptr<TKVEditorDataBuffered> conv = CreateFromData(Source, Encoding);
    TKVEditorDataBuffered* raw = conv.get();
    // If Keeps() is true, conv itself goes to the listener, so its blocks are cloned. Otherwise
    // nobody needs it any more and its blocks move over.
    if (Keeps()) {
      InsertBlocksAt(Cursor, raw, false, std::move(conv));
    } else {
      InsertBlocksAt(Cursor, raw, true, nullptr);
    }
    return;
  }
  if (buffered) {
    // Inserting the text into itself would change the list while it is being read, so a copy is
    // made first.
    if (buffered == this) {
      std::unique_ptr<TKVEditorDataBuffered> copy(static_cast<TKVEditorDataBuffered*>(CopyRange(0, Size).release()));
      InsertDataOwnedAt(Cursor, std::move(copy));
      return;
    }
    std::unique_ptr<TKVEditorData> handed;
    if (Keeps()) handed = buffered->CopyRange(0, buffered->Size);
    InsertBlocksAt(Cursor, buffered, false, std::move(handed));
    return;
  }
  // Another byte store in the same encoding: its bytes are placed directly.
  const TBytes bytes = Source.Size > 0 ? Source.ReadBytes(Source.PosAt(0), Source.Size) : TBytes();
  std::unique_ptr<TKVEditorData> handed;
  if (Keeps()) handed = CreateFromBytes(bytes, 0, static_cast<int32_t>(bytes.size()), 0);
  if (handed) {
    handed->Encoding = Encoding;
    handed->SetupEncoding();
  }
  InsertRawReported(Cursor, bytes.data(), static_cast<int32_t>(bytes.size()), std::move(handed), nullptr);
}

void TKVEditorDataBuffered::InsertDataCopyAt(PosKVEdit& Cursor, TKVEditorData& Source) {
  InsertDataAt(Cursor, Source);
}

// The range becomes an object of its own before the insertion begins, so Source may also be this
// object, and the piece can be used up or handed on.
void TKVEditorDataBuffered::InsertDataRangeAt(PosKVEdit& Cursor, TKVEditorData& Source,
                                              const PosKVEdit& SourceCursor, int32_t SourceStop) {
  auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(&Source);
  std::unique_ptr<TKVEditorDataBuffered> piece;
  if (EncodingsDiffer(Encoding, Source.Encoding) || (!buffered && !dynamic_cast<TKVEditorDataBinary*>(&Source))) {
    piece = CreateFromDataRange(Source, SourceCursor, SourceStop, Encoding);
  } else if (buffered) {
    piece.reset(static_cast<TKVEditorDataBuffered*>(buffered->CopyRangeAt(SourceCursor, SourceStop).release()));
  } else {
    const TBytes bytes = Source.ReadBytes(SourceCursor, SourceStop);
    piece = CreateFromBytes(bytes, 0, static_cast<int32_t>(bytes.size()), 0);
    piece->Encoding = Encoding;
    piece->SetupEncoding();
  }
  InsertDataOwnedAt(Cursor, std::move(piece));
}

void TKVEditorDataBuffered::InsertDataOwnedAt(PosKVEdit& Cursor, std::unique_ptr<TKVEditorData> Source) {
  if (!Source) return;
  auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(Source.get());
  // The pointer stays valid after Source is moved, because the parameter of InsertBlocksAt holds
  // the object until its blocks have been cloned.
  if (buffered && buffered != this && !EncodingsDiffer(Encoding, Source->Encoding)) {
    if (Keeps()) {
      InsertBlocksAt(Cursor, buffered, false, std::move(Source));
    } else {
      InsertBlocksAt(Cursor, buffered, true, nullptr);
    }
    return;
  }
  InsertDataAt(Cursor, *Source);
}

void TKVEditorDataBuffered::InsertStringAt(PosKVEdit& Cursor, const std::u16string& S) {
  // String positions count from 1 and the stop is exclusive, so the whole string runs from 1 to
  // its size + 1.
  InsertSubStringAt(Cursor, S, 1, static_cast<int32_t>(S.size()) + 1);
}

void TKVEditorDataBuffered::InsertSubStringAt(PosKVEdit& Cursor, const std::u16string& S, int32_t Start,
                                              int32_t Stop) {
  Start = std::max(Start, 1);
  Stop = std::min(Stop, static_cast<int32_t>(S.size()) + 1);
  if (Stop <= Start) return;
  if (!Listener && Encoding == encUtf16le) {
    // The direct path: code units placed as bytes. Nobody is told and Modified
    // stays, but attached threads still hold still while the blocks change.
    TBytes bytes(static_cast<size_t>(Stop - Start) * 2);
    // Position i is S[i - 1]: with "abc", 2 to 4 gives "bc", 4 bytes with the low byte of each
    // unit first.
    for (int32_t i = Start; i < Stop; ++i) {
      bytes[size_t(i - Start) * 2] = static_cast<uint8_t>(S[size_t(i - 1)] & 0xFF);
      bytes[size_t(i - Start) * 2 + 1] = static_cast<uint8_t>(S[size_t(i - 1)] >> 8);
    }
    TModifyScope scope(*this, Cursor.Offset);
    PlaceBytes(Cursor, bytes.data(), static_cast<int32_t>(bytes.size()), true);
    scope.Delta = static_cast<int32_t>(bytes.size());
    return;
  }
  InsertDataOwnedAt(Cursor, CreateFromSubString(S, Start, Stop, Encoding));
}

void TKVEditorDataBuffered::InsertBytesAt(PosKVEdit& Cursor, const TBytes& Bytes, int32_t Start, int32_t Stop) {
  // Byte positions count from 0, unlike string positions, and the stop is exclusive. A range
  // outside the array is cut to it, and an empty one changes and reports nothing.
  Start = std::max(Start, 0);
  Stop = std::min(Stop, static_cast<int32_t>(Bytes.size()));
  if (Stop <= Start) return;
  const int32_t count = Stop - Start;
  const int32_t offset = Cursor.Offset;
  std::unique_ptr<TKVEditorData> handed;
  if (Keeps()) {
    auto copy = CreateFromBytes(Bytes, Start, Stop, encBytes);
    copy->Encoding = Encoding;
    copy->SetupEncoding();
    handed = std::move(copy);
  }
  TModifyScope scope(*this, offset);
  InsertRawBytesAt(Cursor, Bytes.data() + Start, count);
  scope.Delta = count;
  Modified = true;
  if (Listener) {
    Listener->DataInserted(offset, std::move(handed), count);
    Listener->DataChanged();
  }
}

// Removes and inserts under one scope and reports one replacement, so the listener does not see
// the state in between. Putting 8 bytes in place of 5 gives a Delta of 3. A Stop before the cursor
// is raised to it, which makes this a plain insertion.
void TKVEditorDataBuffered::ReplaceBlocksAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorDataBuffered& Source,
                                            bool SourceOwnedByUs, std::unique_ptr<TKVEditorData> Handed) {
  Stop = std::clamp(Stop, Cursor.Offset, Size);
  const int32_t offset = Cursor.Offset;
  const int32_t d = Stop - offset;
  const int32_t n = Source.Size;
  std::unique_ptr<TKVEditorData> removed;
  // Copied while the range is still in the list; RemoveRange below throws its bytes away.
  if (Listener && Listener->DeleteKeepsData()) removed = CopyRangeAt(Cursor, Stop);
  TModifyScope scope(*this, offset);
  RemoveRange(Cursor, Stop, false);
  InsertBlocksRaw(Cursor, Source, SourceOwnedByUs);
  scope.Delta = n - d;
  Modified = true;
  if (Listener) {
    Listener->DataReplaced(offset, std::move(removed), std::move(Handed), d, n);
    Listener->DataChanged();
  }
}

void TKVEditorDataBuffered::ReplaceDataAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) {
  auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(&Source);
  // What is not ready to use becomes a buffered copy in this encoding, which ReplaceDataOwnedAt
  // can take directly, so the two methods do not call each other endlessly. Replacing with the
  // text itself also needs a copy, as the removal would cut into the source.
  if (!buffered || buffered == this || EncodingsDiffer(Encoding, Source.Encoding)) {
    std::unique_ptr<TKVEditorDataBuffered> conv;
    if (!buffered && !EncodingsDiffer(Encoding, Source.Encoding) && dynamic_cast<TKVEditorDataBinary*>(&Source)) {
      const TBytes bytes = Source.Size > 0 ? Source.ReadBytes(Source.PosAt(0), Source.Size) : TBytes();
      conv = CreateFromBytes(bytes, 0, static_cast<int32_t>(bytes.size()), 0);
      conv->Encoding = Encoding;
      conv->SetupEncoding();
    } else if (buffered == this) {
      conv.reset(static_cast<TKVEditorDataBuffered*>(CopyRange(0, Size).release()));
    } else {
      conv = CreateFromDataOffsets(Source, 0, Source.Size, Encoding);
    }
    ReplaceDataOwnedAt(Cursor, Stop, std::move(conv));
    return;
  }
  std::unique_ptr<TKVEditorData> handed;
  if (Keeps()) handed = buffered->CopyRange(0, buffered->Size);
  ReplaceBlocksAt(Cursor, Stop, *buffered, false, std::move(handed));
}

void TKVEditorDataBuffered::ReplaceDataCopyAt(PosKVEdit& Cursor, int32_t Stop, TKVEditorData& Source) {
  ReplaceDataAt(Cursor, Stop, Source);
}

void TKVEditorDataBuffered::ReplaceDataOwnedAt(PosKVEdit& Cursor, int32_t Stop,
                                               std::unique_ptr<TKVEditorData> Source) {
  if (!Source) return;
  auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(Source.get());
  if (buffered && buffered != this && !EncodingsDiffer(Encoding, Source->Encoding)) {
    if (Keeps()) {
      ReplaceBlocksAt(Cursor, Stop, *buffered, false, std::move(Source));
    } else {
      ReplaceBlocksAt(Cursor, Stop, *buffered, true, nullptr);
    }
    return;
  }
  ReplaceDataAt(Cursor, Stop, *Source);
}

void TKVEditorDataBuffered::ReplaceStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S) {
  ReplaceSubStringAt(Cursor, Stop, S, 1, static_cast<int32_t>(S.size()) + 1);
}

void TKVEditorDataBuffered::ReplaceSubStringAt(PosKVEdit& Cursor, int32_t Stop, const std::u16string& S,
                                               int32_t Start, int32_t Stop2) {
  Start = std::max(Start, 1);
  // An empty piece is let through: the replacement then just removes the range.
  Stop2 = std::max(Start, std::min(Stop2, static_cast<int32_t>(S.size()) + 1));
  ReplaceDataOwnedAt(Cursor, Stop, CreateFromSubString(S, Start, Stop2, Encoding));
}

void TKVEditorDataBuffered::ReplaceBytesAt(PosKVEdit& Cursor, int32_t Stop, const TBytes& Bytes, int32_t Start,
                                           int32_t Stop2) {
  Start = std::clamp(Start, 0, static_cast<int32_t>(Bytes.size()));
  Stop2 = std::clamp(Stop2, Start, static_cast<int32_t>(Bytes.size()));
  // The copy carries encoding 0, so it is placed as it is.
  ReplaceDataOwnedAt(Cursor, Stop, CreateFromBytes(Bytes, Start, Stop2, encBytes));
}

// ---------------------------------------------------------------------------
// Reading

PosKVEdit TKVEditorDataBuffered::OrderedRange(const PosKVEdit& Cursor, int32_t& Stop) {
  // Brings both ends into 0 to Size and swaps them if needed; Stop is changed for the caller too.
  // A cursor at 9 with Stop 4 gives a position at 4 and Stop 9.
  PosKVEdit p = Cursor;
  if (p.Offset < 0 || p.Offset > Size) p = PosAt(std::clamp(p.Offset, 0, Size));
  Stop = std::clamp(Stop, 0, Size);
  if (Stop < p.Offset) {  // a backward range is read in order
    const int32_t from = Stop;
    Stop = p.Offset;
    p = PosAt(from);
  }
  return p;
}

// Calls f with the block, the start inside it and the length of each piece in text order, leaving
// out empty ones. With blocks of 10 bytes, the range 7 to 15 gives 3 bytes from index 7, then 5
// from index 0. f must not remove the block it gets, as its Next is read afterwards.
template <class F>
void TKVEditorDataBuffered::ForEachBlockRun(const PosKVEdit& Cursor, int32_t Stop, F&& f) {
  const PosKVEdit p = OrderedRange(Cursor, Stop);
  int32_t left = Stop - p.Offset;
  TKVDataBuffer* b = p.Block;
  int32_t o = p.BlockOffset;
  while (left > 0 && b) {
    const int32_t k = std::min(left, b->Length - o);
    if (k > 0) {
      f(b, o, k);
      left -= k;
    }
    b = b->Next;
    o = 0;
  }
}

// The pins live until the last call of f, so the bytes it gets stay readable during the whole
// walk.
template <class F>
void TKVEditorDataBuffered::ForEachRun(const PosKVEdit& Cursor, int32_t Stop, F&& f) {
  TBlockPins pins;
  ForEachBlockRun(Cursor, Stop, [&](TKVDataBuffer* b, int32_t o, int32_t k) { f(ReadableBytes(b, pins) + o, k); });
}

std::unique_ptr<TKVEditorData> TKVEditorDataBuffered::CopyRangeAt(const PosKVEdit& Cursor, int32_t Stop) {
  const PosKVEdit p = OrderedRange(Cursor, Stop);
  auto copy = std::make_unique<TKVEditorDataBuffered>();
  copy->Encoding = Encoding;
  copy->SetupEncoding();
  const int32_t n = Stop - p.Offset;
  if (n <= 0) return copy;
  // Only a range longer than one block is worth sharing the stream for; a shorter one is copied
  // into memory below.
  if (RandomAccess && Stream && n > MaxBlockSize) {
    // A lazy copy: file blocks stay references into the shared stream.
    int32_t left = n;
    ForEachBlockRun(p, Stop, [&](TKVDataBuffer* b, int32_t o, int32_t k) {
      const int32_t fo = b->FileOffset.load();
      if (fo >= 0) {
        // The new block refers to the part used: index 24 in a block at file offset 1000 gives
        // 1024. Capacity 0 marks it as not loaded.
        auto* nb = new TKVDataBuffer(copy->Last, 0, fo + o);
        nb->Length = k;
        if (!copy->First) copy->First = nb;
        copy->Last = nb;
        copy->Size += k;
      } else {
        // The bytes still to come limit the size of a new block, so a short rest does not take a
        // full one.
        copy->AppendMemoryBytes(b->Data() + o, k, std::min(left, MaxBlockSize));
      }
      left -= k;
    });
    copy->Renumber(nullptr);
    copy->Stream = Stream;
    copy->RandomAccess = true;
    copy->OwnsStream = false;
    // A copy of a copy is entered with the first owner, so the owner alone reaches everybody who
    // reads its stream. The pointer entered here is taken out again by the copy's LeaveStream.
    TKVEditorDataBuffered* owner = StreamOwner ? StreamOwner : this;
    copy->StreamOwner = owner;
    owner->StreamSharers.push_back(copy.get());
    return copy;
  }
  int32_t left = n;
  ForEachRun(p, Stop, [&](const uint8_t* bytes, int32_t k) {
    copy->AppendMemoryBytes(bytes, k, std::min(left, MaxBlockSize));
    left -= k;
  });
  copy->Renumber(nullptr);
  return copy;
}

TBytes TKVEditorDataBuffered::ReadBytes(const PosKVEdit& Cursor, int32_t Stop) {
  TBytes out;
  out.reserve(static_cast<size_t>(std::abs(Stop - Cursor.Offset)));
  ForEachRun(Cursor, Stop, [&](const uint8_t* bytes, int32_t k) { out.insert(out.end(), bytes, bytes + k); });
  return out;
}

std::string TKVEditorDataBuffered::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  if (EncodingsDiffer(Target, Encoding)) {
    PosKVEdit p = Cursor;
    if (Stop < p.Offset) {
      const int32_t from = Stop;
      Stop = p.Offset;
      p = PosAt(from);
    }
    // The converted data already has the target encoding, so the call below takes the direct way
    // and goes no deeper.
    auto conv = CreateFromDataRange(*this, p, Stop, Target);
    return conv->ReadAnsiText(conv->PosAt(0), conv->Size, Target);
  }
  std::string out;
  ForEachRun(Cursor, Stop,
             [&](const uint8_t* bytes, int32_t k) { out.append(reinterpret_cast<const char*>(bytes), size_t(k)); });
  return out;
}

// Compares the first n1 bytes, so a longer second range counts as equal when it begins with the
// first one. An empty first range matches unless the second one runs backward beyond it.
bool TKVEditorDataBuffered::RangesEqual(const PosKVEdit& Cursor1, int32_t Stop1, const PosKVEdit& Cursor2,
                                        int32_t Stop2) {
  const int32_t n1 = Stop1 - Cursor1.Offset;
  const int32_t n2 = Stop2 - Cursor2.Offset;
  if (n2 < n1) return false;
  if (n1 <= 0) return true;
  TBlockPins pins;
  TBlockReader a(*this, Cursor1, pins);
  TBlockReader b(*this, Cursor2, pins);
  for (int32_t i = 0; i < n1; ++i) {
    if (a.Next() != b.Next()) return false;
  }
  return true;
}

// Goes by the bytes and not by how they are divided into blocks. Another kind of store, or another
// encoding, is unequal without a look at the bytes.
bool TKVEditorDataBuffered::SameData(TKVEditorData& Other) {
  auto* o = dynamic_cast<TKVEditorDataBuffered*>(&Other);
  if (!o || o->Size != Size || o->Encoding != Encoding) return false;
  if (Size == 0) return true;
  TBlockPins pa, pb;
  TBlockReader a(*this, PosAt(0), pa);
  TBlockReader b(*o, o->PosAt(0), pb);
  for (int32_t i = 0; i < Size; ++i) {
    if (a.Next() != b.Next()) return false;
  }
  return true;
}

TGlobalMemoryHandle TKVEditorDataBuffered::GetGlobalMemory(uint8_t Kind, uint8_t Flag1, uint8_t Flag2) {
  return MakeGlobalMemory(Kind, Flag1, Flag2, [&](uint8_t* p) {
    ForEachRun(PosAt(0), Size, [&](const uint8_t* bytes, int32_t k) {
      std::memcpy(p, bytes, size_t(k));
      p += k;
    });
  });
}

// ---------------------------------------------------------------------------
// Searching

bool TKVEditorDataBuffered::MatchBytesImpl(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  // Compares S at the cursor towards Stop; if Stop is not above the cursor, S is compared from its
  // last byte backward. After a comparison the cursor stands behind the last byte read, also on a
  // mismatch, so a caller that goes on from the old place must save it.
  const int32_t m = static_cast<int32_t>(S.size());
  if (int64_t(std::abs(Stop - Cursor.Offset)) * std::max(MinCharBytes, 1) < m) return false;
  if (m == 0) return true;
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  bool equal = true;
  if (Stop > Cursor.Offset) {
    for (int32_t i = 0; i < m && r.Offset() < Stop; ++i) {
      uint8_t b = r.Next();
      if (NoCase) b = UpperAscii(b);
      equal = b == static_cast<uint8_t>(S[size_t(i)]);
      if (!equal) break;
      // The end of S is tested before the end of the range, so a match that just reaches Stop
      // counts. If 2 bytes are left for "abc", the next test sees Stop reached after the second
      // one and gives false.
      if (i == m - 1) break;
      if (r.Offset() >= Stop) equal = false;
    }
  } else {
    for (int32_t i = m - 1; i >= 0 && r.Offset() > Stop; --i) {
      uint8_t b = r.Prev();
      if (NoCase) b = UpperAscii(b);
      equal = b == static_cast<uint8_t>(S[size_t(i)]);
      if (!equal) break;
      if (i == 0) break;
      if (r.Offset() <= Stop) equal = false;
    }
  }
  Cursor = r.P;
  return equal;
}

bool TKVEditorDataBuffered::MatchBytesAt(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytesImpl(S, Cursor, Stop, false);
}

// Only the bytes of the text are put in upper case, so S has to be in upper case already.
bool TKVEditorDataBuffered::MatchBytesAtNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return MatchBytesImpl(S, Cursor, Stop, true);
}

int32_t TKVEditorDataBuffered::FindBytesImpl(const std::string& S, PosKVEdit& Cursor, int32_t Stop, bool NoCase) {
  // The request is cleared at the start, so one made before the search does not count. Another
  // thread that sets it during the loop ends the search with -1.
  AbortRequested = false;
  const int32_t m = static_cast<int32_t>(S.size());
  if (m == 0) return Cursor.Offset;
  const bool forward = Cursor.Offset < Stop;
  if (!forward && Cursor.Offset <= Stop) return -1;
  // For a backward search the matcher takes S in reverse. It remembers how much of S has matched,
  // so each byte is read once and the reader need not turn back over a block border.
  TKmpMatcher<char> kmp(S, !forward);
  TBlockPins pins;
  TBlockReader r(*this, Cursor, pins);
  int32_t result = -1;
  while (!AbortRequested.load(std::memory_order_relaxed)) {
    if (forward ? r.Offset() >= Stop : r.Offset() <= Stop) break;
    uint8_t b = forward ? r.Next() : r.Prev();
    if (NoCase) b = UpperAscii(b);
    if (kmp.Feed(static_cast<char>(b)) == m) {
      // Gives the end of the match nearer to the starting place. For 3 bytes, a forward search
      // that has read up to offset 10 returns 7, and a backward one that has read down to 7
      // returns 10. The cursor stays at the far end.
      result = forward ? r.Offset() - m : r.Offset() + m;
      break;
    }
  }
  Cursor = r.P;
  return result;
}

int32_t TKVEditorDataBuffered::FindBytes(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return FindBytesImpl(S, Cursor, Stop, false);
}

int32_t TKVEditorDataBuffered::FindBytesNoCase(const std::string& S, PosKVEdit& Cursor, int32_t Stop) {
  return FindBytesImpl(S, Cursor, Stop, true);
}

// ---------------------------------------------------------------------------
// Trimming

void TKVEditorDataBuffered::DropLeadingBytes(int32_t Count) {
  if (Count <= 0) return;
  // While a load reads on in the background, a byte-order mark is cut from
  // the first block (read already) without waiting for the rest.
  if (backgroundRead_ && First && !First->Pending.load() && !First->IsFileBlock() && Count < First->Length) {
    First->DeleteRange(0, Count);
    Renumber(First);
    Modified = false;
    return;
  }
  IKVLinearEditor* listener = Listener;
  // The bytes dropped are no edit of the user's text, so the listener is not told. It is put back
  // on an exception as well.
  Listener = nullptr;
  try {
    Delete(0, std::min(Count, Size));
  } catch (...) {
    Listener = listener;
    throw;
  }
  Listener = listener;
  Modified = false;
}

// Cuts off an incomplete last character of a fixed-width text; variable widths have no such
// remainder. With Size 10 and 4 bytes per character, 2 bytes go: if the last block has 1 byte it
// is deleted, and the one before it loses the other. No start offset changes, so Renumber is not
// needed.
void TKVEditorDataBuffered::DropPartialChar() {
  if (FixedCharBytes <= 0) return;
  AwaitWholeData();
  int32_t a = Size % FixedCharBytes;
  if (a <= 0) return;
  Size -= a;
  while (Last && Last->Length <= a) {
    a -= Last->Length;
    TKVDataBuffer* prev = Last->Prev;
    delete Last;
    Last = prev;
  }
  if (!Last) {
    First = nullptr;
  } else {
    Last->Length -= a;
  }
}

// ---------------------------------------------------------------------------
// Streams

void TKVEditorDataBuffered::LeaveStream() {
  // A copy takes itself out of the owner's list and leaves the stream alone. An owner first makes
  // its copies load their blocks while the stream can still be read, and deletes it only then, if
  // it owns it.
  BumpBlockGeneration();
  if (!Stream) return;
  if (StreamOwner) {
    auto& list = StreamOwner->StreamSharers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    StreamOwner = nullptr;
  } else {
    while (!StreamSharers.empty()) {
      // ReleaseStream ends in the copy's own LeaveStream, which removes it from this list, so the
      // loop comes to an end.
      TKVEditorDataBuffered* s = StreamSharers.back();
      s->ReleaseStream(true);  // leaves the list
    }
    if (OwnsStream) delete Stream;
  }
  Stream = nullptr;
  OwnsStream = false;
}

// Turns the blocks into file blocks of NewStream, which must already hold the same bytes from
// BaseOffset on. With a BaseOffset of 3, the block that starts at 4096 is read from 4099. The old
// stream is left first, so copies that share it load their blocks in time.
void TKVEditorDataBuffered::BindToStream(TStream* NewStream, bool Cache, bool OwnsNewStream, int32_t BaseOffset) {
  AwaitWholeData();
  LeaveStream();
  Stream = NewStream;
  OwnsStream = OwnsNewStream;
  RandomAccess = true;
  for (TKVDataBuffer* b = First; b; b = b->Next) b->SetFileOffset(BaseOffset + b->StartOffset, Cache);
}

// With LoadAll the file blocks get their bytes before the stream goes, and the result is false.
// Without it, true tells the caller that some file block had no bytes loaded and has now lost its
// source.
bool TKVEditorDataBuffered::ReleaseStream(bool LoadAll) {
  bool result = false;
  if (LoadAll) {
    for (TKVDataBuffer* b = First; b; b = b->Next) {
      if (b->IsFileBlock()) b->LoadBlock(Stream, RandomAccess, false);
    }
  } else {
    for (TKVDataBuffer* b = First; b; b = b->Next) {
      if (b->IsFileBlock() && b->Capacity.load() == 0) result = true;
    }
  }
  LeaveStream();
  return result;
}

// The file offsets stay as they are, so NewStream has to hold the same bytes at the same places.
void TKVEditorDataBuffered::ReplaceStream(TStream* NewStream, bool OwnsNewStream) {
  BumpBlockGeneration();  // blocks now read from another stream
  if (Stream && OwnsStream && Stream != NewStream) delete Stream;
  if (StreamOwner && StreamOwner->Stream != NewStream) {
    auto& list = StreamOwner->StreamSharers;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    StreamOwner = nullptr;
  }
  // Set before the copies are told: each one compares its owner's stream with the new one, and
  // would leave the list if the owner still had the old one.
  Stream = NewStream;
  OwnsStream = OwnsNewStream;
  // Runs backward and checks the index again, because a copy may leave the list during the call.
  for (size_t i = StreamSharers.size(); i-- > 0;) {
    if (i < StreamSharers.size()) StreamSharers[i]->ReplaceStream(NewStream, false);
  }
}

void TKVEditorDataBuffered::LoadFromStream(TStream* Source, bool Keep, bool RandomAccessStream, bool OwnsSource,
                                           EncodingId X) {
  // The listener's threads are ended before the data they may read is cleared.
  if (Listener) Listener->TerminateThreads();
  ClearData();
  // Tells the handler below who has Source. Once this object or the background thread has taken
  // it, or it has been deleted, the handler must not delete it again.
  bool sourceTaken = false;
  try {
    const int64_t position = Source->Position();
    const int64_t total = Source->Size() - position;
    if (total > INT32_MAX) throw EKVEditorDataError(msg::kDataTooLarge);
    const int32_t n = static_cast<int32_t>(total);
    if (Keep) {
      Stream = Source;
      RandomAccess = RandomAccessStream;
      OwnsStream = OwnsSource;
      sourceTaken = true;
    }
    // Block file offsets are 32-bit: a kept stream must end within their reach.
    if (Keep && position + total > INT32_MAX) throw EKVEditorDataError(msg::kDataTooLarge);
    // A large text is read into one run of huge pages that its blocks share
    // (platform/large_pages.h): page by page, fresh memory costs far more
    // than the copy.
    const int64_t blocks = (int64_t{n} + MaxBlockSize - 1) / MaxBlockSize;
    TBlockBytes shared;
    if (!Keep && size_t(blocks) * MaxBlockSize >= kLargePageBytes)
      shared = NewLargeBytes(size_t(blocks) * MaxBlockSize);
    // The first part now, the rest from a thread that takes the stream over
    // (a stream the caller keeps is read at once: it may go on using it).
    const bool inBackground = shared && OwnsSource && n >= BackgroundReadFrom && n > FirstReadBytes;
    // FirstReadBytes has to be a whole number of blocks, since a block counts as pending by its
    // start and ReadRest numbers the blocks from here.
    const int32_t firstPart = inBackground ? FirstReadBytes : n;
    std::vector<TKVDataBuffer*> pending;
    // The offset runs in 64 bits: the step after the last block of a stream of
    // nearly 2 GiB would not fit in 32.
    for (int64_t at = 0; at < n; at += MaxBlockSize) {
      const int32_t len = static_cast<int32_t>(std::min<int64_t>(MaxBlockSize, n - at));
      TKVDataBuffer* b;
      if (Keep) {
        // The position at which Source stood counts as the start of the text, so it is part of the
        // block's file offset.
        b = new TKVDataBuffer(Last, 0, static_cast<int32_t>(position + at));
      } else if (shared) {
        b = new TKVDataBuffer(Last, 0, -1);
        // Points to this block's part but shares the ownership of the whole run, which is freed
        // when the last block lets go of it.
        b->Bytes = TBlockBytes(shared, shared.get() + at);
        b->Capacity = MaxBlockSize;
      } else {
        b = new TKVDataBuffer(Last, MaxBlockSize, -1);
      }
      b->Length = len;
      if (!First) First = b;
      Last = b;
      Size += len;
      if (!Keep && !shared) Source->ReadBuffer(b->Data(), len);
      if (at >= firstPart) {
        // Relaxed order is enough: the thread that clears the flag is started later, and starting
        // it makes these writes visible to it.
        b->Pending.store(true, std::memory_order_relaxed);
        pending.push_back(b);
      }
    }
    // Comes before the thread starts, as both read the same stream in sequence and the thread goes
    // on where this read ends.
    if (shared) Source->ReadBuffer(shared.get(), firstPart);
    if (inBackground) {
      auto read = std::make_unique<TBackgroundRead>();
      read->Thread = std::thread(ReadRest, Source, OwnsSource, shared.get(), int64_t{firstPart}, int64_t{n},
                                 std::move(pending), read.get());
      // Set only after the thread has started; if that fails, Source still belongs to this method
      // and the handler deletes it.
      sourceTaken = true;
      backgroundRead_ = std::move(read);
    } else if (!Keep && OwnsSource) {
      sourceTaken = true;
      delete Source;
    }
    // An empty text has no bytes in which a byte-order mark could be found, so the given encoding
    // is taken as it is.
    if (n == 0) {
      Encoding = X;
      SetupEncoding();
    } else if (X != 0) {
      DetectBOM(X);
    } else {
      Encoding = encBytes;
      SetupEncoding();
    }
    Modified = false;
  } catch (...) {
    if (!sourceTaken && OwnsSource) delete Source;
    // A failed load leaves empty data in the requested encoding. The listener still hears
    // DataLoaded, because the former text is gone, and then the error goes on.
    ClearData();
    Encoding = X;
    SetupEncoding();
    if (Listener) Listener->DataLoaded();
    throw;
  }
  if (Listener) Listener->DataLoaded();
}

// With Rebind the blocks read from Target afterwards, counted from its beginning and behind the
// byte-order mark (3 bytes in UTF-8), so the text must have been written from position 0. Without
// Rebind, Target stays with the caller.
void TKVEditorDataBuffered::SaveToStream(TStream* Target, bool WriteBOM, bool Rebind, bool Cache, bool OwnsTarget) {
  WriteToStreamWithBOM(*Target, WriteBOM);
  if (Rebind) BindToStream(Target, Cache, OwnsTarget, WriteBOM ? BomLength(Encoding) : 0);
}

void TKVEditorDataBuffered::WriteRangeToStream(TStream& Target, const PosKVEdit& Cursor, int32_t Stop) {
  AwaitWholeData();  // a save never writes what a failed read left out
  TBlockPins pins;
  ForEachBlockRun(Cursor, Stop, [&](TKVDataBuffer* b, int32_t o, int32_t k) {
    if (b->IsFileBlock() && RandomAccess && Stream) {
      // An unloaded block is copied straight from the source stream.
      std::lock_guard<TCriticalSection> monitor(StreamMonitor(Stream));
      bool unloaded;
      {
        std::lock_guard<TCriticalSection> hold(BlockCache().Lock);
        unloaded = b->Capacity.load() == 0;
      }
      if (unloaded) {
        Stream->SetPosition(int64_t(b->FileOffset.load()) + o);
        Target.CopyFrom(*Stream, k);
        return;
      }
    }
    // A stream without random access cannot be positioned for a direct copy, so the block is
    // loaded and written from memory.
    if (b->IsFileBlock() && !RandomAccess) b->LoadBlock(Stream, false, true);
    Target.WriteBuffer(ReadableBytes(b, pins) + o, k);
  });
}

void TKVEditorDataBuffered::WriteToStream(TStream& Target) {
  if (Size == 0) return;
  WriteRangeToStream(Target, PosAt(0), Size);
}

// ---------------------------------------------------------------------------
// Encoded writers

void TKVEditorDataBuffered::WriteToBytes(const TKVByteRangeWriter& Writer) {
  if (Size < 1) return;
  AwaitWholeData();
  TBlockPins pins;
  for (TKVDataBuffer* b = First; b; b = b->Next) {
    if (b->Length == 0) continue;
    const uint8_t* bytes = ReadableBytes(b, pins);
    // The writer takes a byte array, so each block is copied into one of its own and its range
    // starts at 0.
    const TBytes run(bytes, bytes + b->Length);
    Writer(run, 0, b->Length);
  }
}

TKVByteRuns TKVEditorDataBuffered::BlockRuns() {
  // The function keeps only a pointer to this object, so it must be run while the object lives and
  // the list is unchanged. The wait for the load happens when it runs, not when it is made.
  return [this](const TKVByteRunVisitor& Visit) {
    AwaitWholeData();
    TBlockPins pins;
    for (TKVDataBuffer* b = First; b; b = b->Next)
      if (b->Length > 0) Visit(ReadableBytes(b, pins), b->Length);
  };
}

void TKVEditorDataBuffered::WriteToHexBinary(const TKVByteArrayWriter& Writer) {
  WriteRunsAsHexBinary(BlockRuns(), Writer);
}

void TKVEditorDataBuffered::WriteToBase64(const TKVByteArrayWriter& Writer) {
  WriteRunsAsBase64(BlockRuns(), Writer);
}

void TKVEditorDataBuffered::WriteToQuotedPrintable(const TKVByteArrayWriter& Writer) {
  // The mark is not part of the blocks, so it is passed on separately, and stays empty unless the
  // text had one and the encoding has bytes for it.
  TBytes bom;
  if (IsUnicodeEncoding(Encoding) && HasBOM && BomBytes(Encoding))
    bom.assign(BomBytes(Encoding), BomBytes(Encoding) + BomLength(Encoding));
  WriteRunsAsQuotedPrintable(BlockRuns(), bom, Writer);
}

}  // namespace vtq
