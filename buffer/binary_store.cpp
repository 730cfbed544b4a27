/*
 * Turns byte data into base64, hexadecimal or quoted-printable text, and settles which text
 * encoding a byte store is read in. The encoders receive their input as runs through a callback
 * and pass finished pieces to a writer, so whatever spans two runs is carried over in local state.
 * Encoding detection first switches the store to encBytes to read raw bytes, then sets the
 * encoding found. After a change of Encoding, SetupEncoding has to run before FixedCharBytes is
 * used to drop an incomplete last character. The read-only variant ignores inserts and deletions,
 * and moves by arithmetic where the character width allows.
 */
#include "buffer/binary_store.h"

#include "buffer/block_store.h"

#include <algorithm>
#include <array>

#include "buffer/encoding_detection.h"
#include "buffer/encoding_helpers.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Detection looks at no more than the first 64 KiB.
constexpr int32_t kDetectionWindow = 65536;

// The position of a character is the six-bit value it stands for.
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

// The size is four characters for each started group of three bytes: 4 bytes give 4 * (6 / 3) = 8,
// and none give an empty result. The bytes 4D 61 6E split into 19, 22, 5 and 46, which is "TWFu".
TBytes EncodeBase64(const uint8_t* Bytes, size_t Count) {
  TBytes out(4 * ((Count + 2) / 3));
  size_t o = 0, i = 0;
  for (; i + 3 <= Count; i += 3) {
    const uint8_t b0 = Bytes[i], b1 = Bytes[i + 1], b2 = Bytes[i + 2];
    out[o++] = kBase64Alphabet[b0 >> 2];
    out[o++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[o++] = kBase64Alphabet[((b1 & 15) << 2) | (b2 >> 6)];
    out[o++] = kBase64Alphabet[b2 & 63];
  }
  // One or two bytes left over are filled up with zero bits, and "=" completes the four
  // characters: 4D gives "TQ==", 4D 61 gives "TWE=".
  if (Count - i == 1) {
    const uint8_t b0 = Bytes[i];
    out[o++] = kBase64Alphabet[b0 >> 2];
    out[o++] = kBase64Alphabet[(b0 & 3) << 4];
    out[o++] = '=';
    out[o++] = '=';
  } else if (Count - i == 2) {
    const uint8_t b0 = Bytes[i], b1 = Bytes[i + 1];
    out[o++] = kBase64Alphabet[b0 >> 2];
    out[o++] = kBase64Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out[o++] = kBase64Alphabet[(b1 & 15) << 2];
    out[o++] = '=';
  }
  return out;
}

TBytes EncodeHexBinary(const uint8_t* Bytes, size_t Count) {
  TBytes out(2 * Count);
  for (size_t i = 0; i < Count; ++i) {
    out[2 * i] = kHexDigits[Bytes[i] >> 4];
    out[2 * i + 1] = kHexDigits[Bytes[i] & 15];
  }
  return out;
}

// Groups of three may cross runs, so carry keeps the zero to two bytes left after each run. Runs
// of 4 and 2 bytes give 4 characters each and no padding, just as one run of 6 would.
void WriteRunsAsBase64(const TKVByteRuns& Runs, const TKVByteArrayWriter& Writer) {
  // A run's text is handed on when the next run comes, so that the padding
  // goes with the text of the last run.
  uint8_t carry[3];
  size_t carried = 0;
  TBytes pending;
  Runs([&](const uint8_t* bytes, int32_t count) {
    if (count <= 0) return;
    if (!pending.empty()) Writer(pending);
    pending.clear();
    int32_t i = 0;
    while (carried > 0 && carried < 3 && i < count) carry[carried++] = bytes[i++];
    // If the run was too short to fill the group, all its bytes are already in carry, and the
    // steps below find nothing left to do.
    if (carried == 3) {
      pending = EncodeBase64(carry, 3);
      carried = 0;
    }
    const int32_t whole = (count - i) / 3 * 3;
    const TBytes body = EncodeBase64(bytes + i, size_t(whole));
    pending.insert(pending.end(), body.begin(), body.end());
    // At most two bytes remain here, and carry is empty whenever there are some.
    for (i += whole; i < count; ++i) carry[carried++] = bytes[i];
  });
  // Only this call can produce padding; with nothing carried it adds no text.
  const TBytes tail = EncodeBase64(carry, carried);
  pending.insert(pending.end(), tail.begin(), tail.end());
  if (!pending.empty()) Writer(pending);
}

// Each byte becomes two digits by itself, so runs need no carrying over.
void WriteRunsAsHexBinary(const TKVByteRuns& Runs, const TKVByteArrayWriter& Writer) {
  Runs([&](const uint8_t* bytes, int32_t count) {
    if (count > 0) Writer(EncodeHexBinary(bytes, size_t(count)));
  });
}

namespace {

// Quoted-printable lines of at most 76 characters: CR, LF and CR LF become a
// line end; a space or tab before a line end or at the end of the text is
// escaped; a line longer than 75 characters gets a soft break ("=" CR LF).
class TQuotedPrintableWriter {
 public:
  // Only a reference is kept, so the writer must outlive this object.
  explicit TQuotedPrintableWriter(const TKVByteArrayWriter& Writer) : writer_(Writer) {}

  // Escapes the byte whatever its value, where Put would leave printable characters as they are.
  void Escaped(uint8_t b) {
    if (fill_ >= 74) SoftBreak();
    Escape(b);
  }
  // One byte of the text; Next is the byte after it, or -1 at the end.
  void Put(uint8_t b, int Next) {
    // A line may reach 76 characters only with its soft break's "=" or directly before a line end.
    // Otherwise it stops at 75, which leaves room for that "=".
    const bool last = Next < 0;
    const bool beforeBreak = Next == 10 || Next == 13;
    if (b == 9 || b == 32) {
      pending_cr_ = false;
      // The blank becomes character 75 and "=" character 76. As it no longer ends the line, it
      // needs no escape even before a line end.
      if (fill_ == 74) {
        Append(b);
        SoftBreak();
      } else {
        if (fill_ >= 75) SoftBreak();
        if (last || beforeBreak) {
          // An escape here would make 76 characters, which is allowed before a line end but not at
          // the end of the text.
          if (fill_ == 73 && last) SoftBreak();
          Escape(b);
        } else {
          Append(b);
        }
      }
    } else if (b == 13) {
      // The line end is written at once, and the flag makes a directly following LF write nothing.
      // CR LF thus gives one line end, LF LF gives two.
      pending_cr_ = true;
      LineEnd();
    } else if (b == 10) {
      if (!pending_cr_) LineEnd();
      pending_cr_ = false;
    } else if ((b >= 33 && b <= 60) || (b >= 62 && b <= 126)) {
      pending_cr_ = false;
      // At 75 characters one more fits only if a line end follows.
      if (fill_ >= 75 && (last || !beforeBreak)) SoftBreak();
      Append(b);
    } else {
      pending_cr_ = false;
      // An escape takes three characters: from 72 it reaches 75, from 73 it reaches 76 and so
      // needs a line end next.
      if (fill_ >= 74 || (fill_ == 73 && (last || !beforeBreak))) SoftBreak();
      Escape(b);
    }
  }
  // Writes the last line if it has no line end, and adds none. After a text ending in a line break
  // nothing is left.
  void Finish() {
    if (fill_ > 0) Emit();
  }

 private:
  void Append(uint8_t b) { line_[size_t(fill_++)] = b; }
  void Emit() {
    writer_(TBytes(line_.begin(), line_.begin() + fill_));
    fill_ = 0;
  }
  void LineEnd() {
    Append(13);
    Append(10);
    Emit();
  }
  void SoftBreak() {
    Append('=');
    LineEnd();
  }
  void Escape(uint8_t b) {
    Append('=');
    Append(static_cast<uint8_t>(kHexDigits[b >> 4]));
    Append(static_cast<uint8_t>(kHexDigits[b & 15]));
  }

  const TKVByteArrayWriter& writer_;
  // The longest line is 76 characters plus CR LF, 78 in all.
  std::array<uint8_t, 96> line_{};
  int32_t fill_ = 0;
  bool pending_cr_ = false;
};

}  // namespace

// The prefix comes first and is escaped throughout. Without any bytes in the runs, it is the whole
// output.
void WriteRunsAsQuotedPrintable(const TKVByteRuns& Runs, const TBytes& Prefix, const TKVByteArrayWriter& Writer) {
  TQuotedPrintableWriter qp(Writer);
  for (uint8_t b : Prefix) qp.Escaped(b);
  // Each byte is written when the one after it is known, also across runs.
  int held = -1;
  Runs([&](const uint8_t* bytes, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
      if (held >= 0) qp.Put(static_cast<uint8_t>(held), bytes[i]);
      held = bytes[i];
    }
  });
  // The last byte has no successor, so a blank there is escaped or protected by a soft break.
  // Bytes are 0 to 255, so -1 can mark "none".
  if (held >= 0) qp.Put(static_cast<uint8_t>(held), -1);
  qp.Finish();
}

// ---- TKVEditorDataBinary ----------------------------------------------------------

std::unique_ptr<TKVEditorData> TKVEditorDataBinary::NewFromString(const std::u16string& S) {
  // The result is a buffered store in this object's encoding, whatever class this object has.
  return TKVEditorDataBuffered::CreateFromString(S, Encoding);
}

// Sets Encoding directly, so unlike SetEncoding it does not notify the listener. Below two bytes
// no mark is looked for.
void TKVEditorDataBinary::DetectBOM(EncodingId Default) {
  if (Size < 2) {
    Encoding = Default;
    HasBOM = false;
  } else {
    Encoding = encBytes;
    SetupEncoding();
    const TBytes head = ReadBytes(PosAt(0), std::min(Size, 4));
    const TBomMatch mark = MatchByteOrderMark(head.data(), static_cast<int32_t>(head.size()));
    if (mark.Length > 0) {
      Encoding = mark.Encoding;
      // The mark is removed before SetupEncoding runs for the new encoding, while the store is
      // still set up for bytes.
      DropLeadingBytes(mark.Length);
      HasBOM = true;
    } else {
      Encoding = Default;
      HasBOM = false;
    }
  }
  SetupEncoding();
  // This must follow the removal of the mark and the setup, as both decide where the last whole
  // character ends.
  if (FixedCharBytes > 1) DropPartialChar();
}

// Returns true for binary data and then leaves the store in encBytes; otherwise it returns false
// with the guessed or previous encoding set. The range test relies on the order of the encoding
// ids.
bool TKVEditorDataBinary::DetectEncoding(bool DetectBinary, bool DetectUnicode, bool DetectEscapes) {
  if (Encoding >= encUtf32le && Encoding <= encUtf16be) {
    if (!DetectUnicode && !DetectEscapes) return false;
    DetectBinary = false;  // zero bytes belong to these encodings
  }
  // Kept because the switch to encBytes overwrites it, and the guess may ask for it back.
  const EncodingId previous = Encoding;
  SetEncoding(encBytes);
  const int32_t window = std::min(Size, kDetectionWindow);
  const TBytes bytes = window > 0 ? ReadBytes(PosAt(0), window) : TBytes();
  const TEncodingGuess guess = GuessEncoding(bytes.data(), static_cast<int32_t>(bytes.size()), Size, DetectBinary,
                                             DetectUnicode, DetectEscapes);
  if (guess.Binary) return true;
  SetEncoding(guess.KeepPrevious ? previous : guess.Encoding);
  return false;
}

void TKVEditorDataBinary::SetEncoding(EncodingId E) {
  if (E != Encoding) {
    // The listener's threads are stopped before the encoding changes, and it is told of the new
    // data only after setup and trimming are complete.
    if (Listener) Listener->TerminateThreads();
    Encoding = E;
    SetupEncoding();
    if (FixedCharBytes > 1) DropPartialChar();
    if (Listener) Listener->DataLoaded();
  } else if (MinCharBytes == 0) {
    SetupEncoding();
  }
}

// HasBOM ends up telling whether a mark was written. Asking for one in an encoding outside
// FullUnicodeEncodings writes none.
void TKVEditorDataBinary::WriteToStreamWithBOM(TStream& Stream, bool WithBOM) {
  if (WithBOM && FullUnicodeEncodings().Contains(Encoding)) {
    WriteBOM(Stream, Encoding);
    HasBOM = true;
  } else {
    HasBOM = false;
  }
  WriteToStream(Stream);
}

void TKVEditorDataBinary::ForgetBOM(bool Force) {
  if (HasBOM || Force) HasBOM = false;
}

bool TKVEditorDataBinary::FindBytesNoCaseInRange(const std::string& S, int32_t From, int32_t To,
                                                 int32_t& MatchStart, int32_t& MatchEnd) {
  PosKVEdit p = PosAt(From);
  const int32_t found = FindBytesNoCase(S, p, To);
  if (found < 0) return false;
  MatchStart = found;
  // The search moves p to the end of the match, so the end is read only after it. Without a match
  // both outputs stay unchanged.
  MatchEnd = p.Offset;
  return true;
}

// Empty data and encodings other than UTF-8 give false.
bool TKVEditorDataBinary::FitsInCDATA() {
  if (Encoding != encUtf8 || Size <= 0) return false;
  // An exact search for "]]>" over the decoded characters.
  PosKVEdit p = PosAt(0);
  char16_t before2 = 0, before1 = 0;
  while (p.Offset < Size) {
    const int32_t at = p.Offset;
    const char16_t c = NextChar(p);
    if (c == u'>' && before1 == u']' && before2 == u']') return false;
    before2 = before1;
    before1 = c;
    // Ends the loop if NextChar did not advance, which would otherwise repeat forever.
    if (p.Offset <= at) break;
  }
  return true;
}

// ---- TKVEditorDataBinaryReadOnly -----------------------------------------------------

TKVEditorDataBinaryReadOnly::TKVEditorDataBinaryReadOnly() { ReadOnly = true; }

// These edits do nothing and leave the cursor where it is; the owned variant still frees the data
// passed to it.
void TKVEditorDataBinaryReadOnly::DeleteAt(PosKVEdit&, int32_t) {}
void TKVEditorDataBinaryReadOnly::InsertDataAt(PosKVEdit&, TKVEditorData&) {}
void TKVEditorDataBinaryReadOnly::InsertDataCopyAt(PosKVEdit&, TKVEditorData&) {}
void TKVEditorDataBinaryReadOnly::InsertDataRangeAt(PosKVEdit&, TKVEditorData&, const PosKVEdit&, int32_t) {}
void TKVEditorDataBinaryReadOnly::InsertDataOwnedAt(PosKVEdit&, std::unique_ptr<TKVEditorData>) {}
void TKVEditorDataBinaryReadOnly::InsertStringAt(PosKVEdit&, const std::u16string&) {}
void TKVEditorDataBinaryReadOnly::InsertSubStringAt(PosKVEdit&, const std::u16string&, int32_t, int32_t) {}
void TKVEditorDataBinaryReadOnly::InsertBytesAt(PosKVEdit&, const TBytes&, int32_t, int32_t) {}

// Replacements, unlike the inserts above, are reported through NotImplemented.
void TKVEditorDataBinaryReadOnly::ReplaceDataAt(PosKVEdit&, int32_t, TKVEditorData&) {
  NotImplemented(ClassName(), u"ReplaceDataAt");
}
void TKVEditorDataBinaryReadOnly::ReplaceDataCopyAt(PosKVEdit&, int32_t, TKVEditorData&) {
  NotImplemented(ClassName(), u"ReplaceDataCopyAt");
}
void TKVEditorDataBinaryReadOnly::ReplaceDataOwnedAt(PosKVEdit&, int32_t, std::unique_ptr<TKVEditorData>) {
  NotImplemented(ClassName(), u"ReplaceDataOwnedAt");
}
void TKVEditorDataBinaryReadOnly::ReplaceStringAt(PosKVEdit&, int32_t, const std::u16string&) {
  NotImplemented(ClassName(), u"ReplaceStringAt");
}
void TKVEditorDataBinaryReadOnly::ReplaceSubStringAt(PosKVEdit&, int32_t, const std::u16string&, int32_t, int32_t) {
  NotImplemented(ClassName(), u"ReplaceSubStringAt");
}
void TKVEditorDataBinaryReadOnly::ReplaceBytesAt(PosKVEdit&, int32_t, const TBytes&, int32_t, int32_t) {
  NotImplemented(ClassName(), u"ReplaceBytesAt");
}

void TKVEditorDataBinaryReadOnly::SkipChars(PosKVEdit& Cursor, int32_t Count) {
  if (Count <= 0) return;
  const int32_t f = FixedCharBytes;
  if (f > 0 && f != 4) {
    // The product is taken in 64 bits so that a huge Count cannot overflow, then limited to Size:
    // from offset 4, 10 characters of 2 bytes give 24, or 20 if Size is 20.
    const int64_t target = int64_t(Cursor.Offset) + int64_t(Count) * f;
    Cursor.Offset = static_cast<int32_t>(std::min<int64_t>(target, Size));
    return;
  }
  for (int32_t i = 0; i < Count && Cursor.Offset < Size; ++i) NextChar(Cursor);
}

void TKVEditorDataBinaryReadOnly::BackChars(PosKVEdit& Cursor, int32_t Count) {
  if (Count <= 0) return;
  const int32_t f = FixedCharBytes;
  if (f > 0 && f != 4) {
    // Stops at the start: from offset 6, 5 characters of 2 bytes give -4, so 0.
    const int64_t target = int64_t(Cursor.Offset) - int64_t(Count) * f;
    Cursor.Offset = static_cast<int32_t>(std::max<int64_t>(target, 0));
    return;
  }
  for (int32_t i = 0; i < Count && Cursor.Offset > 0; ++i) PrevChar(Cursor);
}

}  // namespace vtq
