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

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Walks S by code points: a surrogate pair is one code point; a lone
// surrogate is reported as -1.
template <typename F>
void ForEachCodePoint(const std::u16string& s, F f) {
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      f(0x10000 + ((static_cast<int32_t>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      f(-1);
    } else {
      f(static_cast<int32_t>(c));
    }
  }
}

void PutUtf8(std::string& out, int32_t cp) {
  if (cp < 0) {  // a lone surrogate has no UTF-8 form
    ConversionLost = true;
    out.push_back('?');
  } else {
    AppendUtf8(out, static_cast<uint32_t>(cp));
  }
}

void PutUnit(std::string& out, uint32_t v, int bytes, bool bigEndian) {
  for (int i = 0; i < bytes; ++i) {
    const int shift = 8 * (bigEndian ? bytes - 1 - i : i);
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

}  // namespace

std::string TKVEditorData::ReadAnsiText(const PosKVEdit& Cursor, int32_t Stop, EncodingId Target) {
  const std::u16string s = ReadText(Cursor, Stop);
  std::string out;
  switch (Target) {
    case 1:
      out.reserve(s.size());
      ForEachCodePoint(s, [&](int32_t cp) { PutUtf8(out, cp); });
      return out;
    case 4:
    case 5:
      ForEachCodePoint(s, [&](int32_t cp) {
        if (cp < 0) {
          ConversionLost = true;
          cp = '?';
        }
        PutUnit(out, static_cast<uint32_t>(cp), 4, Target == 5);
      });
      return out;
    case 6:
    case 7:
      for (char16_t c : s) PutUnit(out, c, 2, Target == 7);
      return out;
    case 16:
      ForEachCodePoint(s, [&](int32_t cp) {
        if (cp < 0 || cp > 0xFFFF) {
          ConversionLost = true;
          out.push_back('?');
          return;
        }
        uint8_t first = 0, second = 0;
        const int32_t n = UnicodeToWin1258Decomposed(static_cast<char16_t>(cp), &first, &second);
        out.push_back(static_cast<char>(first));
        if (n == 2) out.push_back(static_cast<char>(second));
      });
      return out;
    default:
      break;
  }
  if (Target == 0 || Target == 18 || ByteCharEncodings().Contains(Target)) {
    out.reserve(s.size());
    // A supplementary character is one character: it becomes one "?".
    ForEachCodePoint(s, [&](int32_t cp) {
      if (cp < 0 || cp > 0xFFFF) {
        ConversionLost = true;
        out.push_back('?');
      } else {
        out.push_back(static_cast<char>(UnicodeToByte(static_cast<char16_t>(cp), Target)));
      }
    });
    return out;
  }
  if (IsMultiByteCodePage(Target)) {
    out.reserve(s.size() * 2);
    // The tables hold the Basic Multilingual Plane only: a supplementary
    // character is one lost character and becomes one "?".
    ForEachCodePoint(s, [&](int32_t cp) {
      if (cp < 0 || cp > 0xFFFF) {
        ConversionLost = true;
        out.push_back('?');
        return;
      }
      uint8_t bytes[MultiByteMaxBytes];
      const int32_t n = UnicodeToMultiByte(Target, static_cast<char16_t>(cp), bytes);
      out.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(n));
    });
    return out;
  }
  NotImplemented(u"TKVEditorData", u"ReadAnsiText");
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
