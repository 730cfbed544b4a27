/*
 * Gathers the parts of a target in memory and, when several sources feed it, lays them out again
 * in the order asked for. AppendPart writes to the current stream and, unless in combined mode,
 * notes in PartOffsets where each part ends; WriteCombined uses those offsets to copy the parts
 * from slot 1 to slot 2. A source has to be in Sources before its part is appended, because the
 * source count picks the offset entry.
 */
#include "filesearch/engine/results_target_core.h"

#include "text/encodings.h"

namespace vtq {

bool IsUtf16TargetEncoding(EncodingId Encoding) {
  return Encoding == encUtf16le || Encoding == encUtf16be || Encoding == encUtf32le || Encoding == encUtf32be ||
         Encoding == encUtf7 || AsciiEscapeEncodings().Contains(Encoding);
}

TResultsFileTargetCore::TResultsFileTargetCore(std::u16string TargetPath, TResultsFileSource* File,
                                               bool FileIsSource) {
  Path = std::move(TargetPath);
  if (FileIsSource)
    Source = File;
  else
    AddSourceFile(File);
}

TResultsFileTargetCore::TResultsFileTargetCore(TResultsFileSource* File) {
  Source = File;
  if (File) {
    Path = File->Path;
    BinaryData = File->BinaryData;
  }
}

TResultsFileTargetCore::TResultsFileTargetCore(std::u16string TargetPath) { Path = std::move(TargetPath); }

void TResultsFileTargetCore::SetTargetEncoding(EncodingId Encoding) {
  RequestedEncoding = Encoding;
  if (Encoding != 0) {
    // UTF-16 BE, for example, stays in RequestedEncoding while TextEncoding becomes encUtf16le, so
    // the final conversion still knows its goal.
    TextEncoding = IsUtf16TargetEncoding(Encoding) ? encUtf16le : Encoding;
  } else {
    BinaryData = true;
    TextEncoding = DefaultAnsiEncoding();
  }
}

TMemoryStream& TResultsFileTargetCore::Stream(int32_t Slot) {
  auto& s = Streams[Slot == 2 ? 1 : 0];
  if (!s) s = std::make_unique<TMemoryStream>();
  return *s;
}

TMemoryStream& TResultsFileTargetCore::GetCurrentStream() { return Stream(CurrentStream); }

void TResultsFileTargetCore::Write(const std::string& Bytes) {
  if (Bytes.empty()) return;
  GetCurrentStream().WriteBuffer(Bytes.data(), int64_t(Bytes.size()));
  Size += int64_t(Bytes.size());
}

void TResultsFileTargetCore::AppendPart(const std::string& Part, bool First, bool Combined,
                                        const TCollectBetweenTexts& Between) {
  if (Combined && !First)
    Write(!Between.Separator.empty() || Between.Dual ? Between.Separator : Between.AlternativeSeparator);
  if (First || Combined) Write(Between.BeforePart);
  if (First) {
    PartOffsets.assign(kPartOffsetsGrowth, 0);
    PartOffsets[0] = GetCurrentStream().Position();
  } else if (!Combined && Sources && Sources->GetCount() >= 1) {
    // The parts of the sources lie end to end, each from its entry to the
    // next: the text after the first part, written when it looked like the
    // only one, would fall inside this part. It is taken back; the rewrite
    // in order (WriteCombined) writes it around every part.
    TMemoryStream& s = GetCurrentStream();
    // Example: a 2-byte BeforePart, a 10-byte part and a 3-byte AfterPart give offsets 2 and 12
    // and a Size of 15. For the second source end is 12: the stream is cut there, Size drops by 3,
    // and a 5-byte part then ends at 17.
    const int64_t end = PartOffsets[size_t(Sources->GetCount() - 1)];
    if (s.Size() > end) {
      Size -= s.Size() - end;
      s.SetSize(end);
    }
    s.SetPosition(end);
  }
  Write(Part);
  if (!Combined) {
    const size_t sources = Sources ? size_t(Sources->GetCount()) : 0;
    // n sources need n + 1 entries: the 256th source writes entry 256, so the list grows to 512
    // here.
    if (sources >= PartOffsets.size()) PartOffsets.resize(PartOffsets.size() + kPartOffsetsGrowth, 0);
    PartOffsets[sources] = GetCurrentStream().Position();
  }
  if (First || Combined) Write(Between.AfterPart);
}

void TResultsFileTargetCore::WriteCombined(int32_t Order, const TCollectBetweenTexts& Between) {
  if (!Sources || Sources->GetCount() < 2) return;
  Sources->Sort(Order);
  TMemoryStream& from = Stream(1);
  CurrentStream = 2;
  Write(Between.Header);
  const int32_t n = Sources->GetCount();
  for (int32_t i = 0; i < n; ++i) {
    if (i > 0) Write(!Between.Separator.empty() || Between.Dual ? Between.Separator : Between.AlternativeSeparator);
    Write(Between.BeforePart);
    // The offsets follow the order in which the sources were added, so the part is found by its
    // index in the list, not by i.
    const int32_t k = Sources->IndexOf(Sources->GetOrdered(i, Order));
    const int64_t start = PartOffsets[size_t(k)], end = PartOffsets[size_t(k) + 1];
    std::string part(size_t(end - start), '\0');
    from.SetPosition(start);
    from.ReadBuffer(part.data(), end - start);
    // The copied part was counted when it was appended.
    GetCurrentStream().WriteBuffer(part.data(), int64_t(part.size()));
    Write(Between.AfterPart);
  }
  // This comes last: once Sources is reordered, its indexes no longer match PartOffsets.
  Sources->ApplyOrder(Order);
}

TResultsFileSource* TResultsFileTargetCore::GetFirstSource() const {
  if (Source) return Source;
  return Sources && Sources->GetCount() > 0 ? Sources->GetFiles(0) : nullptr;
}

void TResultsFileTargetCore::FreeStreams() {
  Streams[0].reset();
  Streams[1].reset();
}

}  // namespace vtq
