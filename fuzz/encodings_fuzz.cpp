// Byte decoding over every encoding the buffers know: forward and backward
// stepping in each byte store (one block, blocks of one to three bytes, the
// contiguous store), conversion to a second encoding by copy and in place,
// the stateful readers and the converting writer, and encoding detection.
// Input: [encoding] [target] [cut seed] bytes. The first two bytes are
// encoding numbers; a number that is not a known encoding (not a conversion
// target) picks one of them by its position instead.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_list.h"
#include "buffer/block_store.h"
#include "buffer/char_stepping.h"
#include "buffer/contiguous_store.h"
#include "buffer/converting_writer.h"
#include "buffer/encoding_conversion.h"
#include "buffer/encoding_detection.h"
#include "buffer/unicode_string_data.h"
#include "fuzz_input.h"
#include "platform/streams.h"
#include "text/encodings.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

struct TStep {
  char16_t Unit;
  int32_t Offset;  // the cursor after the step
  bool operator==(const TStep& o) const { return Unit == o.Unit && Offset == o.Offset; }
};
using TSteps = std::vector<TStep>;

std::vector<EncodingId> Encodings(bool (*Keep)(EncodingId)) {
  std::vector<EncodingId> out;
  for (int e = 0; e < 256; ++e)
    if (Keep(EncodingId(e))) out.push_back(EncodingId(e));
  return out;
}

bool IsTarget(EncodingId E) { return IsBufferEncoding(E) && HasUnitEncoder(E); }

// The bytes in a block store, in blocks of one to three bytes (Seed 0: one
// block), so that characters straddle block boundaries.
std::unique_ptr<TKVEditorDataBuffered> BlockStore(std::string_view Bytes, EncodingId E, uint8_t Seed) {
  auto d = std::make_unique<TKVEditorDataBuffered>();
  d->Encoding = E;
  d->SetupEncoding();
  uint32_t state = Seed;
  for (size_t i = 0; i < Bytes.size() || !d->First;) {
    size_t n = Bytes.size() - i;
    if (Seed != 0) {
      state = state * 1103515245u + 12345u;
      n = std::min<size_t>(n, 1 + (state >> 16) % 3);
    }
    auto* b = new TKVDataBuffer(d->Last, std::max<int32_t>(1, int32_t(n)), -1);
    if (n) b->InsertBytes(0, reinterpret_cast<const uint8_t*>(Bytes.data() + i), int32_t(n));
    if (!d->First) d->First = b;
    d->Last = b;
    d->Size += b->Length;
    i += n;
  }
  return d;
}

// Every unit from the start; each step moves the cursor forward and stays in
// the data.
TSteps WalkForward(TKVEditorData& D) {
  TSteps steps;
  PosKVEdit p = D.PosAt(0);
  while (p.Offset < D.Size) {
    const int32_t before = p.Offset;
    const char16_t c = D.NextChar(p);
    Check(p.Offset > before && p.Offset <= D.Size, "a forward step to " + std::to_string(p.Offset) + " from " +
                                                       std::to_string(before) + " of " + std::to_string(D.Size));
    steps.push_back({c, p.Offset});
  }
  return steps;
}

// Every unit from the end, listed as a forward walk lists them.
TSteps WalkBackward(TKVEditorData& D) {
  TSteps back;
  PosKVEdit p = D.PosAt(D.Size);
  while (p.Offset > 0) {
    const int32_t before = p.Offset;
    const char16_t c = D.PrevChar(p);
    Check(p.Offset < before && p.Offset >= 0,
          "a backward step to " + std::to_string(p.Offset) + " from " + std::to_string(before));
    back.push_back({c, before});
  }
  return TSteps(back.rbegin(), back.rend());
}

std::u16string Units(const TSteps& Steps) {
  std::u16string s;
  for (const TStep& st : Steps) s += st.Unit;
  return s;
}

std::string AsString(const TBytes& B) { return std::string(B.begin(), B.end()); }
std::string AllBytes(TKVEditorData& D) { return D.Size ? AsString(D.GetBytes(0, D.Size)) : std::string(); }

// Encodings in which any byte sequence steps the same both ways.
bool SelfSynchronizing(EncodingId E) {
  switch (stepping::StepFamily(E)) {
    case stepping::sfSingleByte: return E != encBytes;
    case stepping::sfUtf16LE: case stepping::sfUtf16BE: case stepping::sfUtf32LE: case stepping::sfUtf32BE: return true;
    default: return false;
  }
}

std::string Hex(const std::string& S) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : S.substr(0, 64)) out += {digits[c >> 4], digits[c & 15], ' '};
  return out;
}

void CheckBufferEncoding(std::string_view Bytes, EncodingId E, EncodingId Target, uint8_t Seed) {
  const std::string where = " (encoding " + std::to_string(E) + ", target " + std::to_string(Target) + ")";
  auto whole = BlockStore(Bytes, E, 0);
  auto pieces = BlockStore(Bytes, E, Seed | 1);
  auto contiguous = TKVEditorDataBigBuffer::Create(TBytes(Bytes.begin(), Bytes.end()), E);
  const TSteps forward = WalkForward(*whole);
  Check(WalkForward(*pieces) == forward, "small blocks step differently from one block" + where);
  Check(WalkForward(*contiguous) == forward, "the contiguous store steps differently from a block" + where);
  const TSteps backward = WalkBackward(*pieces);
  Check(WalkBackward(*contiguous) == backward, "the stores step back differently" + where);
  const std::u16string text = Units(forward);
  if (SelfSynchronizing(E) && Bytes.size() % size_t(whole->MinCharBytes ? whole->MinCharBytes : 1) == 0)
    Check(backward == forward, "stepping back reads other units than stepping forward" + where);
  Check(whole->GetAllText() == text, "the text differs from the stepped units" + where);

  // Conversion by copy writes the text as a string of it is written; in
  // place, the same, except that a U+FFFF unit stands for nothing and is
  // dropped. (A conversion to the same encoding, or between two Indic
  // encodings, which share their bytes, only relabels the data.)
  const bool relabel = E == Target || (IsIndicEncoding(E) && IsIndicEncoding(Target));
  auto encoded = [&](const std::u16string& T, bool& Lost) {
    ConversionLost = false;
    const std::string bytes = AllBytes(*TKVEditorDataBuffered::CreateFromString(T, Target));
    Lost = ConversionLost;
    return bytes;
  };
  std::u16string dropped = text;
  std::erase(dropped, char16_t(0xFFFF));
  bool textLost = false, droppedLost = false;
  const std::string fromText = encoded(text, textLost);
  const std::string fromDropped = encoded(dropped, droppedLost);
  ConversionLost = false;
  auto copy = TKVEditorDataBuffered::CreateFromData(*pieces, Target);
  const bool copyLost = ConversionLost;
  Check(AllBytes(*copy) == fromText && copyLost == textLost,
        "conversion by copy differs from the text's encoding" + where + ": " + Hex(AllBytes(*copy)) + "| " +
            Hex(fromText) + "| lost " + std::to_string(copyLost) + std::to_string(textLost));
  ConversionLost = false;
  pieces->ConvertEncoding(E, Target);
  const bool inPlaceLost = ConversionLost;
  Check(relabel || (AllBytes(*pieces) == fromDropped && inPlaceLost == droppedLost),
        "in-place conversion differs from the text's encoding" + where + ": " + Hex(AllBytes(*pieces)) + "| " +
            Hex(fromDropped) + "| lost " + std::to_string(inPlaceLost) + std::to_string(droppedLost));
  ConversionLost = false;
  const std::string ansi = contiguous->GetAllAnsiText(Target);
  Check(ansi == whole->GetAllAnsiText(Target), "the stores convert differently" + where);
  ConversionLost = false;

  // Lossless encodings give the input back.
  std::string again;
  if ((E == encUtf16le || E == encUtf16be) && Bytes.size() % 2 == 0) {
    again = AllBytes(*TKVEditorDataBuffered::CreateFromString(text, E));
    Check(again == Bytes, "UTF-16 bytes change when decoded and encoded" + where);
  } else if (E == encUtf8 && Utf16ToUtf8(Utf8ToUtf16(Bytes)) == Bytes) {
    again = AllBytes(*TKVEditorDataBuffered::CreateFromString(text, E));
    Check(again == Bytes, "well-formed UTF-8 changes when decoded and encoded" + where);
  }
  ConversionLost = false;
}

void CheckStatefulEncoding(std::string_view Bytes, EncodingId E, uint8_t Seed) {
  auto whole = BlockStore(Bytes, encBytes, 0);
  auto pieces = BlockStore(Bytes, encBytes, Seed | 1);
  whole->ConvertEncoding(E, encUtf16le);
  pieces->ConvertEncoding(E, encUtf16le);
  const std::u16string text = whole->GetAllText();
  Check(pieces->GetAllText() == text, "a stateful text reads differently across blocks");
  // The converting writer: what it writes without loss reads back the same.
  for (bool bom : {false, true}) {
    TKVEditorDataUnicodeString source(text);
    TMemoryStream out;
    ConversionLost = false;
    WriteToStreamAs(source, out, E, bom);
    const bool lost = ConversionLost;
    ConversionLost = false;
    const std::string written = out.DataString();
    auto back = BlockStore(written, encBytes, Seed);
    back->ConvertEncoding(E, encUtf16le);
    std::u16string read = back->GetAllText();
    // The byte-order mark reads as U+FEFF: the file loader takes it off.
    if (bom && !read.empty() && read[0] == 0xFEFF) read.erase(0, 1);
    // TSCII writes the Tamil prefix vowel signs in visual order, before the
    // character they follow in the text; next to anything but a consonant
    // that order does not read back, so TSCII is only written and read.
    if (!lost && E != encTscii)
      Check(read == text, "the converting writer's text does not read back (encoding " + std::to_string(E) + ")");
  }
  ConversionLost = false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static const std::vector<EncodingId> known = Encodings(IsKnownEncoding);
  static const std::vector<EncodingId> targets = Encodings(IsTarget);
  TFuzzInput in(Data, Size);
  const uint8_t first = in.Byte(), second = in.Byte();
  const EncodingId e = IsKnownEncoding(first) ? EncodingId(first) : known[first % known.size()];
  const EncodingId target = IsTarget(second) ? EncodingId(second) : targets[second % targets.size()];
  const uint8_t seed = in.Byte();
  const std::string_view bytes = in.Remaining();
  if (IsStatefulEncoding(e))
    CheckStatefulEncoding(bytes, e, seed);
  else
    CheckBufferEncoding(bytes, e, target, seed);
  const auto* window = reinterpret_cast<const uint8_t*>(bytes.data());
  MatchByteOrderMark(window, int32_t(bytes.size()));
  GuessEncoding(window, int32_t(bytes.size()), int32_t(bytes.size()), seed & 1, seed & 2, seed & 4);
  return 0;
}
