// Reading a range of a buffer as bytes of another encoding.
#include <algorithm>
#include <string>

#include "buffer/edit_data.h"
#include "buffer/block_store.h"
#include "buffer/encoding_helpers.h"
#include "platform/utf.h"
#include "text/codepages.h"
#include "text/dbcs.h"
#include "text/encodings.h"

namespace vtq {

std::string TKVEditorData::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  if (Target == encBytes) {
    // "bytes" has no encoder: each character gives its byte; a surrogate
    // pair is one character that no byte holds.
    const std::u16string s = ReadText(Cursor, Stop);
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      const char16_t c = s[i];
      if (c >= 0xD800 && c <= 0xDFFF) {
        ConversionLost = true;
        out.push_back('?');
        if (c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) ++i;
      } else {
        out.push_back(static_cast<char>(UnicodeToByte(c, Target)));
      }
    }
    return out;
  }
  // Through a temporary editable copy in Target, so every target that a
  // buffer converts into is read the same way from every store.
  auto conv = TKVEditorDataBuffered::CreateFromDataRange(*this, Cursor, Stop, Target);
  return conv->ReadAnsiText(conv->PosAt(0), conv->Size, Target);
}

std::string TKVEditorData::GetAnsiText(int32_t From, int32_t To, EncodingId Target) {
  return ReadAnsiText(PosAt(std::min(From, To)), std::max(From, To), Target);
}

std::string TKVEditorData::GetSystemAnsiText(const PosKVEdit& Cursor, int32_t Stop) {
  return ReadAnsiText(Cursor, Stop, SystemAnsiEncoding());
}

std::string TKVEditorData::GetAllAnsiText(EncodingId Target) {
  if (Size == 0) return std::string();
  return ReadAnsiText(PosAt(0), Size, Target);
}

void TKVEditorData::InsertAnsiStringAt(PosKVEdit& Cursor, const std::string& S, EncodingId SEncoding) {
  InsertDataOwnedAt(Cursor, TKVEditorDataBuffered::CreateFromAnsiString(S, SEncoding));
}

void TKVEditorData::InsertAnsiString(int32_t Offset, const std::string& S, EncodingId SEncoding) {
  PosKVEdit cursor = PosAt(Offset);
  InsertAnsiStringAt(cursor, S, SEncoding);
}

void TKVEditorData::AppendAnsiString(const std::string& S, EncodingId SEncoding) {
  InsertAnsiString(Size, S, SEncoding);
}

}  // namespace vtq
