#pragma once
// Drives the clip-collection readers over any bytes: a collection (XML or
// the older binary file), strict and lenient, and a single clip; whatever
// loads is written again, read back and compared. Only the readers' own
// errors may come out. Shared by the corpus test and the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "data/clip_files.h"
#include "platform/streams.h"

namespace vtq::test {

inline void DriveClipReaders(const uint8_t* Data, size_t Size) {
  const bool strict = Size > 0 && (Data[0] & 1);
  TMemoryStream stream;
  stream.Write(Data, static_cast<int64_t>(Size));
  try {
    stream.SetPosition(0);
    TClipFile file;
    file.LoadFromStream(stream, strict, true);
    file.ClipCount();
    // Written, read and written again, a document is stable from its second
    // writing on (the first may still gain default labels).
    std::string previous;
    const TClipFolder* source = &file;
    TClipFile copies[2];
    for (int round = 0; round < 3; ++round) {
      TMemoryStream out;
      source->SaveToStream(out, Size % 2 == 0, true);
      if (round == 2) {
        if (out.DataString() != previous) std::abort();
        break;
      }
      previous = out.DataString();
      out.SetPosition(0);
      // What the writer wrote must read back.
      try {
        copies[round].LoadFromStream(out, false, false);
      } catch (const Exception&) {
        std::abort();
      }
      source = &copies[round];
    }
  } catch (const Exception&) {
  }
  try {
    stream.SetPosition(Size % 3 == 0 ? 0 : Size / 2);
    TClip clip;
    clip.LoadFromStream(stream, strict, true);
    clip.Summary();
    clip.GetLabel();
  } catch (const Exception&) {
  }
}

}  // namespace vtq::test
