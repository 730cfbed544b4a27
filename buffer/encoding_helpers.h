#pragma once
// Encoding helpers of the text buffers: one byte of a single-byte code page to
// its UTF-16 character and back, whether a character survives the system ANSI
// code page, the byte-order mark of every encoding that has one, and the two
// file operations used when saving with a backup.
#include <cstdint>
#include <string>

#include "platform/streams.h"
#include "text/dbcs.h"
#include "text/encoding_id.h"

namespace vtq {

// The character of byte B in encoding E: through E's decode table for the
// single-byte code pages (the 7-bit ones by B's low seven bits), B & 0x7F for
// ASCII (99), B itself for every other encoding.
char16_t ByteToUnicode(uint8_t B, EncodingId E);

// The byte of Ch in encoding E through E's encoder (ISO-8859-1's for encodings
// without one of their own); "?" and ConversionLost for a character E cannot
// hold, a surrogate included.
uint8_t UnicodeToByte(char16_t Ch, EncodingId E);

// Ch has a mapping in the system ANSI code page. Clears ConversionLost first
// and leaves it set when the answer is false.
// A double-byte system code page (SystemAnsiEncoding() outside the single-byte
// code pages) is asked through its reverse table (text/dbcs.h).
bool CanEncodeInSystemAnsi(char16_t Ch);

// The reverse table CanEncodeInSystemAnsi reads for a double-byte system code
// page: Windows-932 for 100, -949 for 101, -936 for 102, -950 for any other value.
const TDbcsReverseTable& AnsiReverseTable(EncodingId DoubleByteAnsi);

// The byte-order mark of E: its length (5 for UTF-7, whose mark the converting
// writer produces), its bytes (nullptr for encodings without one and for
// UTF-7), and writing it to a stream (nothing for those).
int32_t BomLength(EncodingId E);
const uint8_t* BomBytes(EncodingId E);
void WriteBOM(TStream& Stream, EncodingId E);

// Marks the file's time as touched now; reports nothing.
void TouchFileTime(const std::u16string& FileName);

// Move: renames Source to Dest, replacing Dest, copying across file systems,
// flushed to disk; then TouchFileTime(Dest); answers whether the move worked.
// Copy: copies the content and the file date of Source onto Dest (created or
// truncated) and answers true; failures to open, create or copy raise the
// stream's exception. Names longer than 260 characters go through
// LongPathName (the source always allowed, the destination only when long
// paths are enabled), which may raise EBeyondMaxPath.
bool MoveOrCopyFile(const std::u16string& Source, const std::u16string& Dest, bool Move);

}  // namespace vtq
