/*
 * Packs and unpacks whole byte strings in memory as zlib streams, keeping no state between calls.
 * Deflating takes one step into a buffer of worst-case size, while inflating grows its result in
 * pieces of up to 64 KB. A zlib error leaves through one helper as EZlibError, after the stream
 * that was set up has been ended.
 */
#include "forum/forum_zlib.h"

#include <zlib.h>

#include <algorithm>

#include "forum/net/messages.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

[[noreturn]] void RaiseZlib(const z_stream& z, int code) {
  const char* reason = z.msg != nullptr ? z.msg : zError(code);
  throw EZlibError(Format(msg::kZlibDataError, {Utf8ToUtf16(reason)}));
}

}  // namespace

std::string ForumDeflate(std::string_view data, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) RaiseZlib(z, Z_STREAM_ERROR);
  // deflateBound gives room for the worst case, so a single Z_FINISH call must reach Z_STREAM_END;
  // any other code is an error.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int code = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (code != Z_STREAM_END) RaiseZlib(z, code);
  return out;
}

std::string ForumInflate(std::string_view data, int64_t exact, int64_t limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) RaiseZlib(z, Z_STREAM_ERROR);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  const int64_t want = exact >= 0 ? exact : limit;
  std::string out;
  constexpr int64_t kPiece = 64 * 1024;
  int code = Z_OK;
  while (static_cast<int64_t>(out.size()) < want) {
    const size_t start = out.size();
    out.resize(start + static_cast<size_t>(std::min(kPiece, want - static_cast<int64_t>(start))));
    z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z.avail_out = static_cast<uInt>(out.size() - start);
    code = inflate(&z, Z_NO_FLUSH);
    out.resize(out.size() - z.avail_out);
    // Z_BUF_ERROR means no progress was possible because the input ran out; the length and end
    // checks below decide whether that is an error.
    if (code == Z_STREAM_END || code == Z_BUF_ERROR) break;
    if (code != Z_OK) {
      // RaiseZlib does not return, so the stream is ended first and the copy carries the message.
      const z_stream copy = z;
      inflateEnd(&z);
      RaiseZlib(copy, code);
    }
  }
  // Beyond the limit, or more data when everything was wanted: look for one byte more.
  if (exact < 0 && code == Z_OK && static_cast<int64_t>(out.size()) >= limit) {
    // Output of exactly `limit` bytes may leave the stream's trailer unread. This call then
    // reaches Z_STREAM_END without filling the spare byte; a filled byte proves the data too long.
    char extra = 0;
    z.next_out = reinterpret_cast<Bytef*>(&extra);
    z.avail_out = 1;
    code = inflate(&z, Z_NO_FLUSH);
    if (z.avail_out == 0) {
      inflateEnd(&z);
      throw EZlibError(Format(msg::kZlibDataError, {u"too long"}));
    }
  }
  const bool ended = code == Z_STREAM_END;
  inflateEnd(&z);
  if (exact >= 0 && static_cast<int64_t>(out.size()) < exact)
    throw EZlibError(Format(msg::kZlibDataError, {u"unexpected end"}));
  if (exact < 0 && !ended) throw EZlibError(Format(msg::kZlibDataError, {u"unexpected end"}));
  return out;
}

}  // namespace vtq
