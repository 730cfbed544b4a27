#include "forum/net/forum_data_post.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "forum/net/messages.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

void PutLE32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

int32_t GetLE32(const unsigned char* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

[[noreturn]] void RaiseZlib(const z_stream& z, int code) {
  const char* reason = z.msg != nullptr ? z.msg : zError(code);
  throw EZlibError(Format(msg::kZlibDataError, {Utf8ToUtf16(reason)}));
}

[[noreturn]] void RaiseTruncated() { throw EForumError(msg::kForumTruncatedReply); }

// Compresses `data` at the fastest level into one zlib stream appended to `out`.
void Deflate(const std::string& data, std::string& out) {
  z_stream z{};
  if (deflateInit(&z, 1) != Z_OK) RaiseZlib(z, Z_STREAM_ERROR);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  const size_t start = out.size();
  out.resize(start + deflateBound(&z, z.avail_in));
  z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
  z.avail_out = static_cast<uInt>(out.size() - start);
  const int code = deflate(&z, Z_FINISH);
  out.resize(start + z.total_out);
  deflateEnd(&z);
  if (code != Z_STREAM_END) RaiseZlib(z, code);
}

// Inflates the zlib stream in `in` piece by piece until `out` holds `want`
// bytes or the stream (or its input) ends. Output grows only with what the
// data really holds, so a length announced by the sender costs nothing
// before its bytes are there.
class Inflater {
 public:
  explicit Inflater(const std::string& in) {
    if (inflateInit(&z_) != Z_OK) RaiseZlib(z_, Z_STREAM_ERROR);
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z_.avail_in = static_cast<uInt>(in.size());
  }
  ~Inflater() { inflateEnd(&z_); }

  // False when the stream ended before `want` bytes came out.
  bool Fill(std::string& out, size_t want) {
    constexpr size_t kPiece = 64 * 1024;
    while (out.size() < want && !ended_) {
      const size_t start = out.size();
      out.resize(start + std::min(kPiece, want - start));
      z_.next_out = reinterpret_cast<Bytef*>(out.data() + start);
      z_.avail_out = static_cast<uInt>(out.size() - start);
      const int code = inflate(&z_, Z_NO_FLUSH);
      out.resize(out.size() - z_.avail_out);
      if (code == Z_STREAM_END) {
        ended_ = true;
      } else if (code == Z_BUF_ERROR) {
        // No progress possible: the input is used up.
        ended_ = true;
      } else if (code != Z_OK) {
        RaiseZlib(z_, code);
      }
    }
    return out.size() >= want;
  }

 private:
  z_stream z_{};
  bool ended_ = false;
};

}  // namespace

void WriteForumBody(const TForumStringList& lines, std::unique_ptr<TStream>& attachment, TStream& body) {
  std::u16string text;
  for (const std::u16string& line : lines) {
    text += line;
    text += u"\r\n";
  }
  const std::string utf8 = Utf16ToUtf8(text);

  std::string head;
  if (attachment) {
    const int64_t size = attachment->Size();
    PutLE32(head, static_cast<uint32_t>(size));
    body.WriteBuffer(head.data(), 4);
    attachment->SetPosition(0);
    if (size > 0) body.CopyFrom(*attachment, size);
    attachment.reset();
  } else {
    PutLE32(head, 0);
    body.WriteBuffer(head.data(), 4);
  }

  std::string content;
  PutLE32(content, static_cast<uint32_t>(utf8.size()));
  content += utf8;
  std::string packed;
  Deflate(content, packed);
  body.WriteBuffer(packed.data(), static_cast<int64_t>(packed.size()));
}

void ReadForumBody(TStream& body, TForumStringList& lines, std::unique_ptr<TStream>& attachment,
                   int64_t maxLength) {
  attachment.reset();
  const int64_t total = body.Size();
  body.SetPosition(0);
  if (total < 4) throw EForumError(msg::kForumEmptyReply);
  unsigned char size_bytes[4];
  body.ReadBuffer(size_bytes, 4);
  const int32_t attachment_size = GetLE32(size_bytes);
  if (attachment_size > 0) {
    // The announced size is checked against what is there before anything
    // is allocated for it.
    if (attachment_size > total - 4) RaiseTruncated();
    auto content = std::make_unique<TMemoryStream>();
    content->CopyFrom(body, attachment_size);
    content->SetPosition(0);
    attachment = std::move(content);
  }

  std::string rest(static_cast<size_t>(total - body.Position()), '\0');
  if (!rest.empty()) body.ReadBuffer(rest.data(), static_cast<int64_t>(rest.size()));

  Inflater inflater(rest);
  std::string plain;
  if (!inflater.Fill(plain, 4)) RaiseTruncated();
  const int32_t length = GetLE32(reinterpret_cast<const unsigned char*>(plain.data()));
  if (length <= 0) throw EForumError(msg::kForumEmptyReply);
  if (length > maxLength) RaiseTruncated();
  if (!inflater.Fill(plain, 4 + static_cast<size_t>(length))) RaiseTruncated();

  lines = SplitForumText(Utf8ToUtf16(std::string_view(plain).substr(4, static_cast<size_t>(length))));
  // A text that ends before its first character (a NUL first) holds no line.
  if (lines.empty()) throw EForumError(msg::kForumEmptyReply);
}

void TForumDataPost::Clear() {
  TForumDataStrings::Clear();
  Version = 2;
}

void TForumDataPost::Post(THttpClient& client, const std::u16string& server) {
  TMemoryStream request;
  WriteForumBody(Lines, Attachment, request);
  request.SetPosition(0);
  TMemoryStream response;
  client.Post(server + kForumServerPath, request, response);

  TForumStringList reply;
  std::unique_ptr<TStream> reply_attachment;
  ReadForumBody(response, reply, reply_attachment, client.MaxBodySize > 0 ? client.MaxBodySize : INT32_MAX);
  Lines = std::move(reply);
  Position = 0;
  Attachment = std::move(reply_attachment);
}

}  // namespace vtq
