/*
 * Turns clips and collections into byte strings and back for the tests, with all data in memory.
 * The save helpers write into a fresh stream and return its bytes; LoadCollection goes the other
 * way through StreamOf. ErrorOf makes a raised vtq::Exception comparable as text, and kDocHead and
 * kDocTail enclose elements to form a whole document.
 */
#pragma once
// Helpers of the clip-collection tests.
#include <memory>
#include <string>

#include "data/clip_files.h"
#include "platform/date_time.h"
#include "platform/streams.h"

namespace vtq::test {

inline TDateTime Date(int Y, int M, int D, int h = 0, int n = 0, int s = 0) {
  TDateTime d = 0;
  TryEncodeDateTime(Y, M, D, h, n, s, 0, d);
  return d;
}

inline std::string SaveCollection(const TClipFolder& Folder, bool Indent, bool WithGuid = false) {
  TMemoryStream s;
  Folder.SaveToStream(s, Indent, WithGuid);
  return s.DataString();
}

inline std::string SaveClip(const TClip& Clip, bool Indent = false) {
  TMemoryStream s;
  Clip.SaveToStream(s, Indent);
  return s.DataString();
}

// A stream holding Bytes, at Position.
inline std::unique_ptr<TMemoryStream> StreamOf(const std::string& Bytes, int64_t Position = 0) {
  auto s = std::make_unique<TMemoryStream>();
  s->Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  s->SetPosition(Position);
  return s;
}

inline std::unique_ptr<TClipFile> LoadCollection(const std::string& Bytes, bool Strict, bool AllowBinary = false) {
  auto file = std::make_unique<TClipFile>();
  auto s = StreamOf(Bytes);
  file->LoadFromStream(*s, Strict, AllowBinary);
  return file;
}

// The message of the vtq::Exception that Action raises; "" when none.
template <class F>
std::u16string ErrorOf(F Action) {
  try {
    Action();
  } catch (const Exception& e) {
    return e.Message();
  }
  // Reached when Action returns normally, so an exception with an empty message looks the same;
  // exceptions of other types pass on to the test.
  return u"";
}

inline const std::string kDocHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><snv:snivrel xmlns:snv=\"https://www.kavrel.example/xmlns/"
    "snivrel20.xsd\" version=\"2.0\">";
inline const std::string kDocTail = "</snv:snivrel>";

}  // namespace vtq::test
