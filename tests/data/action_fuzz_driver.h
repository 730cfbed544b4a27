#pragma once
// Drives the action and library readers over any bytes: a library (XML or
// the older binary form), a single-action document, a binary action record
// and the clipboard format. Whatever loads is written, read back and written
// again: from the second writing on the document is stable, and what the
// writer wrote always reads back. Only the readers' own errors may come out.
// Shared by the corpus test and the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/clipboard_ext.h"
#include "data/vanto_action.h"
#include "data/vanto_library.h"
#include "platform/streams.h"

namespace vtq::test {

[[noreturn]] inline void ActionInvariantFailed(const char* What) {
  std::fprintf(stderr, "invariant failed: %s\n", What);
  std::abort();
}

inline std::string SavedAction(const TVantoAction& Action) {
  TMemoryStream out;
  Action.SaveToStream(out, false);
  return out.DataString();
}

// Written, read and written again, an action reads back and stays the same.
inline void CheckActionRoundTrip(const TVantoAction& Action) {
  const std::string first = SavedAction(Action);
  std::string previous = first;
  for (int round = 0; round < 2; ++round) {
    TMemoryStream in;
    in.Write(previous.data(), static_cast<int64_t>(previous.size()));
    in.SetPosition(0);
    std::unique_ptr<TVantoAction> back;
    try {
      back = TVantoAction::CreateFromXMLStream(in);
    } catch (const Exception&) {
      ActionInvariantFailed("a written action does not read back");
    }
    const std::string again = SavedAction(*back);
    if (round == 1 && again != previous) ActionInvariantFailed("a written action is not stable");
    previous = again;
  }
}

class TBytesClipboard : public IClipboardExt {
 public:
  TBytesClipboard(const uint8_t* Data, size_t Size) : data_(reinterpret_cast<const char*>(Data), Size) {}
  bool HasFormat(std::string_view Format) const override { return Format == kVantoriqueActionFormat; }
  std::unique_ptr<TStream> GetAsStream(std::string_view) override {
    auto s = std::make_unique<TMemoryStream>();
    s->Write(data_.data(), static_cast<int64_t>(data_.size()));
    s->SetPosition(0);
    return s;
  }
  void PutStreamAndText(std::string_view, std::unique_ptr<TMemoryStream>, const std::u16string&) override {}

 private:
  std::string data_;
};

inline void DriveActionReaders(const uint8_t* Data, size_t Size) {
  TMemoryStream stream;
  stream.Write(Data, static_cast<int64_t>(Size));
  TVantoLibrary library;
  try {
    stream.SetPosition(0);
    library.LoadFromStream(stream);
  } catch (const Exception&) {
  }
  if (library.Count() > 0) {
    std::string previous;
    const TVantoLibrary* source = &library;
    TVantoLibrary copies[2];
    for (int round = 0; round < 3; ++round) {
      TMemoryStream out;
      source->SaveToStream(out);
      if (round == 2) {
        if (out.DataString() != previous) ActionInvariantFailed("a written library is not stable");
        break;
      }
      previous = out.DataString();
      out.SetPosition(0);
      try {
        copies[round].LoadFromStream(out);
      } catch (const Exception&) {
        ActionInvariantFailed("a written library does not read back");
      }
      if (copies[round].Count() != library.Count()) ActionInvariantFailed("a library lost actions");
      source = &copies[round];
    }
  }
  try {
    stream.SetPosition(0);
    CheckActionRoundTrip(*TVantoAction::CreateFromXMLStream(stream));
  } catch (const Exception&) {
  }
  try {
    stream.SetPosition(Size > 0 ? 1 : 0);
    auto action = TVantoAction::CreateFromBinary(Size > 0 && (Data[0] & 1) ? 1 : 2, stream);
    CheckActionRoundTrip(*action);
  } catch (const Exception&) {
  }
  TBytesClipboard clipboard(Data, Size);
  if (auto action = ActionFromClipboard(clipboard)) {
    CheckActionRoundTrip(*action);
  }
}

}  // namespace vtq::test
