#pragma once
// The transport of the forum: a request's lines (and optional attachment)
// go to the forum server as the body of an HTTP POST, and the reply comes
// back in the same shape. The body is the attachment's size (4 bytes, little
// endian) and bytes, then one zlib stream holding the text's length (4 bytes)
// and the text in UTF-8, every line followed by CR LF.
#include <memory>
#include <string>

#include "forum/net/forum_data.h"
#include "forum/net/http_client.h"
#include "platform/streams.h"

namespace vtq {

// Damaged compressed data in a reply.
VTQ_DECLARE_EXCEPTION(EZlibError, EForumError);

// The fixed path of the forum server on its host.
inline constexpr char16_t kForumServerPath[] = u"/cgi-bin/ForumServer";

class TForumDataPost : public TForumDataStrings {
 public:
  TForumDataPost() { Version = 2; }
  std::u16string ClassName() const override { return u"TForumDataPost"; }

  // Also sets Version back to 2: every request is a version 2 request.
  void Clear() override;

  // Sends the lines and the attachment to the forum server at `server`
  // (scheme, host and port, such as "http://host:8080") and replaces them
  // with the reply's; Position becomes 0. The request's attachment is freed
  // whether or not the request succeeds.
  void Post(THttpClient& client, const std::u16string& server);
};

// Writes the body of a request: the attachment (which is freed) and the
// compressed text of `lines`.
void WriteForumBody(const TForumStringList& lines, std::unique_ptr<TStream>& attachment, TStream& body);

// Reads the body of a reply from `body`'s start into lines and attachment
// (nil when none came). Raises the empty or truncated reply messages, or
// EZlibError for damaged compressed data. A text length beyond maxLength
// (bytes after inflation) cannot be a reply of the server: it is a truncated
// reply, refused before anything is inflated for it.
void ReadForumBody(TStream& body, TForumStringList& lines, std::unique_ptr<TStream>& attachment,
                   int64_t maxLength = int64_t{64} << 20);

}  // namespace vtq
