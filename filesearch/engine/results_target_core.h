#pragma once
// TResultsFileTargetCore: a target file while a worker (or the engine, for a
// combined target) writes it: two streams, slot 1 for the parts as they are
// appended and slot 2 for a rewrite in another order or encoding; the
// encoding the parts are written in; where each source's part starts; and
// what the undo record needs of the target.
//
// The streams are memory streams until the temporary storage of the engine
// takes over, and the parts arrive already encoded in TextEncoding (the
// engine's buffers convert them); Reencode comes with the target writer.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "filesearch/model/results_target.h"
#include "platform/file_state.h"
#include "platform/streams.h"
#include "text/encoding_id.h"

namespace vtq {

// The texts a run writes around the parts of a target: a header, a separator
// between parts (with its alternative when it is empty and the collect-between
// type is not dual), and the texts before and after each part, already in
// the target's encoding.
struct TCollectBetweenTexts {
  std::string Header;
  std::string Separator;
  std::string AlternativeSeparator;
  std::string BeforePart;
  std::string AfterPart;
  bool Dual = false;
};

// The encodings whose targets are written as UTF-16 little-endian and
// converted once at the end: the stateful and the wide ones, whose parts
// cannot be concatenated byte by byte.
bool IsUtf16TargetEncoding(EncodingId Encoding);

class TResultsFileTargetCore : public TResultsFileTarget {
 public:
  // Entries PartOffsets grows by.
  static constexpr size_t kPartOffsetsGrowth = 256;

  // A target at Path fed by File: File becomes the single source when it is
  // the target itself, else the first of the sources.
  TResultsFileTargetCore(std::u16string Path, TResultsFileSource* File, bool FileIsSource);
  // A target of File itself.
  explicit TResultsFileTargetCore(TResultsFileSource* File);
  // A combined target at Path.
  explicit TResultsFileTargetCore(std::u16string Path);
  std::u16string ClassName() const override { return u"TResultsFileTargetCore"; }

  EncodingId RequestedEncoding = 0;
  TDateTime NewDate = 0, OldDate = 0;
  int64_t Size = 0, OldSize = 0;
  bool AlreadyRecorded = false;
  bool BackedUp = false;
  std::unique_ptr<TMemoryStream> Streams[2];  // slots 1 and 2
  int32_t CurrentStream = 1;
  bool Written = false;
  EncodingId TextEncoding = 0;
  std::vector<int64_t> PartOffsets;

  // 0 keeps the bytes; an encoding of IsUtf16TargetEncoding is written as
  // UTF-16 LE.
  void SetTargetEncoding(EncodingId Encoding);
  TMemoryStream& GetCurrentStream();
  TMemoryStream& Stream(int32_t Slot);
  // Appends one source's part, already encoded in TextEncoding.
  void AppendPart(const std::string& Part, bool First, bool Combined, const TCollectBetweenTexts& Between);
  // With two sources or more: the parts copied from slot 1 into slot 2 in
  // the order of code Order, with the texts between them; Sources follows.
  void WriteCombined(int32_t Order, const TCollectBetweenTexts& Between);
  TResultsFileSource* GetFirstSource() const;
  void SetBackupName(std::u16string Name) { BackupName = std::move(Name); }
  void FreeStreams();

 private:
  void Write(const std::string& Bytes);
};

}  // namespace vtq
