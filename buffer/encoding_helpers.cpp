/*
 * Looks up characters, bytes and byte-order marks in encoding tables, and moves or copies files.
 * The system code page check gets its answer through the shared ConversionLost flag rather than a
 * return value. The mark writer combines the offset and length tables, which must agree.
 */
#include "buffer/encoding_helpers.h"

#include <memory>

#include "buffer/encoding_tables.inc"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/encodings.h"

namespace vtq {

char16_t ByteToUnicode(uint8_t B, EncodingId E) { return SingleByteDecode(E, B); }

uint8_t UnicodeToByte(char16_t Ch, EncodingId E) { return SingleByteEncode(E, Ch); }

bool CanEncodeInSystemAnsi(char16_t Ch) {
  // A loss left over from an earlier conversion would otherwise read as a failure of Ch.
  ConversionLost = false;
  const EncodingId system = SystemAnsiEncoding();
  if (SingleByteEncodings().Contains(system)) {
    // The Windows code page of the system; Windows-1252 for any other.
    const bool windows = system == 8 || system == 9 || (system >= 11 && system <= 17);
    // The returned byte is dropped; only the flag matters here.
    SingleByteEncode(windows ? system : encWin1252, Ch);
  } else {
    // A double-byte system code page: its reverse table has a code for Ch or not.
    if (AnsiReverseTable(system)[Ch] == DbcsUnmapped) ConversionLost = true;
  }
  return !ConversionLost;
}

const TDbcsReverseTable& AnsiReverseTable(EncodingId DoubleByteAnsi) {
  switch (DoubleByteAnsi) {
    case encWin932: return UnicodeToWin932Table();
    case encWin949: return UnicodeToWin949Table();
    case encWin936: return UnicodeToWin936Table();
    default: return UnicodeToWin950Table();
  }
}

int32_t BomLength(EncodingId E) { return buffer_tables::kBomLength[E]; }

const uint8_t* BomBytes(EncodingId E) {
  // E indexes the table directly, so it must lie within it; a negative offset means no stored
  // bytes.
  const int16_t at = buffer_tables::kBomOffset[E];
  return at < 0 ? nullptr : buffer_tables::kBomRun + at;
}

void WriteBOM(TStream& Stream, EncodingId E) {
  // Tests the pointer, not the length: UTF-7 has length 5 but no bytes here.
  if (const uint8_t* bytes = BomBytes(E)) Stream.WriteBuffer(bytes, BomLength(E));
}

void TouchFileTime(const std::u16string& FileName) { TouchFileChangeTime(FileName); }

bool MoveOrCopyFile(const std::u16string& Source, const std::u16string& Dest, bool Move) {
  if (Move) {
    const std::u16string from = LongPathName(Source, true);
    const std::u16string to = LongPathName(Dest, false);
    if (!MoveFileReplacing(from, to)) return false;
    TouchFileTime(to);
    return true;
  }
  {
    // Opened before Dest is touched, so a missing Source raises with Dest intact.
    TFileStreamBeyondMaxPath in(Source, fmOpenRead | fmShareDenyNone);
    ReplaceFileContent(LongPathName(Dest, false), [&](TStream& out) {
      const int64_t size = in.Size();
      if (size > 0) out.CopyFrom(in, size);
    });
  }
  // Runs after the content is written, since writing would change the date again.
  CopyFileTimes(LongPathName(Source, true), LongPathName(Dest, false));
  return true;
}

}  // namespace vtq
