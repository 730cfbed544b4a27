#pragma once
// What the data layer needs of the process-wide clipboard object: whether it
// holds data of a format, a copy of that data, and putting data on it. The clipboard object of
// the editor controls implements it and installs itself (SetClipboardExt);
// clipboard formats are MIME types.
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace vtq {

// The program's own format for one action, shared with other instances.
inline constexpr char kVantoriqueActionFormat[] = "application/x-vantorique-action";

class IClipboardExt {
 public:
  virtual ~IClipboardExt() = default;
  virtual bool HasFormat(std::string_view Format) const = 0;
  // A new stream owned by the caller with a copy of the data of the format,
  // positioned at its start; none when the clipboard has no such data. The
  // stream may be longer than the data that was put.
  virtual std::unique_ptr<TStream> GetAsStream(std::string_view Format) = 0;
  // Empties the clipboard and offers the stream's bytes under the format
  // and, when Text is not empty, Text as plain text (both rendered when
  // asked for); the clipboard owns the stream from then on.
  virtual void PutStreamAndText(std::string_view Format, std::unique_ptr<TMemoryStream> Stream,
                                const std::u16string& Text) = 0;
};

// The installed clipboard (not owned), or nullptr: then nothing is on it.
IClipboardExt* ClipboardExt();
// Installs a clipboard (nullptr removes it); answers the one installed before.
IClipboardExt* SetClipboardExt(IClipboardExt* Clipboard);

}  // namespace vtq
