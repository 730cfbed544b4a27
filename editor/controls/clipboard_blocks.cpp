/*
 * Turns folding ranges, editor data and marker values into byte blocks and back. Integers are
 * stored low byte first through PutLE and GetLE. The readers check sizes, and where the block has
 * them version and count, before they take the content out, and report a bad block by false,
 * nullptr or 0.
 */
#include "editor/controls/clipboard_blocks.h"

#include "text/encodings.h"

namespace vtq {

namespace {

void PutLE(std::string& Out, uint64_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) Out += static_cast<char>(Value >> (8 * i) & 0xFF);
}

// Makes no range check: the caller must see to it that At + Bytes lies within In. The cast to
// uint8_t keeps a byte such as 0xFF from being sign-extended over the higher bytes.
uint64_t GetLE(const std::string& In, size_t At, int Bytes) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(In[At + i])) << (8 * i);
  return v;
}

}  // namespace

std::string Marker(int32_t Value) {
  std::string m;
  PutLE(m, static_cast<uint32_t>(Value), 4);
  m.append(4, '\0');
  return m;
}

// The bytes FF FF FF FF read as -1 and give 0, as does a width of 70000.
int32_t ColumnWidthOfMarker(const std::string& Marker) {
  const int32_t width = Marker.size() >= 4 ? static_cast<int32_t>(static_cast<uint32_t>(GetLE(Marker, 0, 4))) : 0;
  return width >= 0 && width <= kMaxColumnSelectionWidth ? width : 0;
}

// Two ranges give 5 + 2 * 9 = 23 bytes. An empty list gives a block with count 0, which
// ReadFoldingBlock rejects.
std::string FoldingBlock(const TTextFoldingParas& Paras) {
  std::string b(1, '\x01');
  PutLE(b, Paras.size(), 4);
  for (const TTextFoldingPara& p : Paras) {
    PutLE(b, static_cast<uint32_t>(p.FirstPara), 4);
    PutLE(b, static_cast<uint32_t>(p.LastPara), 4);
    b += static_cast<char>(p.Folded);
  }
  return b;
}

bool ReadFoldingBlock(const std::string& Block, TTextFoldingParas& Paras) {
  Paras.clear();
  if (Block.empty()) return false;
  const size_t size = Block.size();
  size_t header, record;
  if (Block[0] == 1) {
    header = 5;
    record = 9;
  } else if (Block[0] == 2) {
    header = 9;
    record = 17;
  } else {
    return false;
  }
  // The count must describe the block exactly; checked without overflow.
  if (size < header || (size - header) % record != 0) return false;
  // The count fills the header behind the version byte, in 4 or 8 bytes. For 23 bytes of version 1
  // it must be (23 - 5) / 9 = 2. The match also keeps the reserve below in proportion to the
  // block's real size.
  const uint64_t n = GetLE(Block, 1, static_cast<int>(header - 1));
  if (n == 0 || n != (size - header) / record) return false;
  const int half = record == 9 ? 4 : 8;
  Paras.reserve(n);
  for (size_t i = 0, at = header; i < n; ++i, at += record) {
    TTextFoldingPara p;
    p.FirstPara = static_cast<int32_t>(static_cast<uint32_t>(GetLE(Block, at, half)));
    p.LastPara = static_cast<int32_t>(static_cast<uint32_t>(GetLE(Block, at + half, half)));
    p.Folded = static_cast<uint8_t>(Block[at + 2 * half]);
    Paras.push_back(p);
  }
  return true;
}

std::string EditorDataBlock(TKVEditorData& Data, uint8_t LineBreaks, TClipboardCopyKind Kind) {
  TGlobalMemoryHandle m = Data.GetGlobalMemory(1, LineBreaks, Kind);
  if (!m) return {};
  const auto& bytes = m->Bytes();
  return std::string(bytes.begin(), bytes.end());
}

std::unique_ptr<TKVEditorDataBuffered> EditorDataFromBlock(const std::string& Block, uint8_t& LineBreaks,
                                                           uint8_t& Kind) {
  LineBreaks = 0;
  Kind = 0;
  if (Block.size() < 2) return nullptr;
  // The first byte counts the header bytes after it, so a 3 there puts the text at offset 4. A
  // shorter header leaves the missing values at 0, and extra bytes of a longer one are skipped.
  const auto n = static_cast<uint8_t>(Block[0]);
  if (n < 1 || n >= Block.size()) return nullptr;
  const auto encoding = static_cast<EncodingId>(static_cast<uint8_t>(Block[1]));
  if (encoding != encBytes && EncodingIdentifiers[encoding].empty()) return nullptr;
  if (n >= 2) LineBreaks = static_cast<uint8_t>(Block[2]);
  if (n >= 3) Kind = static_cast<uint8_t>(Block[3]);
  const size_t start = size_t{n} + 1;
  // The header names the encoding: the bytes are the text as copied, a
  // leading U+FEFF included (read as a byte order mark, it would be lost at
  // every paste).
  std::unique_ptr<TKVEditorDataBuffered> data = TKVEditorDataBuffered::CreateFromBytes(
      reinterpret_cast<const uint8_t*>(Block.data()), static_cast<int32_t>(start), static_cast<int32_t>(Block.size()),
      encBytes);
  if (encoding != encBytes) {
    data->Encoding = encoding;
    data->SetupEncoding();
  }
  return data;
}

}  // namespace vtq
