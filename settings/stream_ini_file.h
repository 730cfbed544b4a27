#pragma once
// TStreamIniFile: an INI object over a stream the caller owns, for settings
// that travel as INI text (a forum attachment of the settings kind).
#include "platform/mem_ini_file.h"
#include "platform/streams.h"

namespace vtq {

class TStreamIniFile : public TMemIniFile {
 public:
  // Reads Stream from its position to its end: a byte-order mark (UTF-8,
  // UTF-16LE, UTF-16BE) decides the encoding, text without one is in the
  // system's ANSI code page. The stream is kept, not owned.
  explicit TStreamIniFile(TStream& Stream);
  std::u16string ClassName() const override { return u"TStreamIniFile"; }

  // Rewrites the stream from position 0 (cut to the new length) as UTF-8
  // with the byte-order mark EF BB BF. Freeing the object writes nothing.
  void UpdateFile() override;

  TStream& Stream() const { return stream_; }

 private:
  TStream& stream_;
};

}  // namespace vtq
