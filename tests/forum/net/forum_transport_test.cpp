// The bytes of a forum request and reply, against the test's own server on
// 127.0.0.1 (which takes requests apart with Python's zlib).
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "forum/net/forum_data_post.h"
#include "forum/net/messages.h"
#include "local_servers.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using test::ForumTestServer;

// Lowest byte first whatever the machine's own order: 1000 gives E8 03 00 00.
std::string LE32(uint32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  return s;
}

// compressBound gives the largest size the result can have; compress2 then puts the real size into
// the same variable, and the string is cut to it.
std::string Compress(const std::string& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), 6);
  out.resize(size);
  return out;
}

// A reply body: attachment size and bytes, then the compressed text.
std::string ReplyBody(const std::string& text, const std::string& attachment = "") {
  // The attachment's length stands outside the compressed part, the text's length inside it. For
  // "1\r\nERROR\r\n" without attachment that is four zero bytes, then the compressed form of 0A 00
  // 00 00 and the ten text bytes.
  return LE32(static_cast<uint32_t>(attachment.size())) + attachment +
         Compress(LE32(static_cast<uint32_t>(text.size())) + text);
}

std::unique_ptr<TStream> StreamOf(const std::string& bytes) {
  auto s = std::make_unique<TMemoryStream>();
  s->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  return s;
}

// Moves the stream to its start, so a check of the position must come before this call.
std::string Content(TStream& s) {
  std::string out(static_cast<size_t>(s.Size()), '\0');
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), static_cast<int64_t>(out.size()));
  return out;
}

// One server process serves the whole suite, while each test gets a client of its own. Test and
// server talk through files in the server's folder: Reply puts down the body to send, and Request
// reads what was noted about the last request. A test calls Reply before Post, or an earlier
// test's body could still lie there.
class ForumTransport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ForumTestServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  // A failed ASSERT in SetUp keeps the test body from running, so no test posts to port 0.
  void SetUp() override { ASSERT_NE(server_->Port(), 0) << "the forum test server did not start"; }
  void Reply(const std::string& body) { test::WriteFileBytes(server_->File("reply.bin"), body); }
  std::map<std::string, std::string> Request() { return test::ReadFacts(server_->File("request.txt")); }

  static ForumTestServer* server_;
  THttpClient client_;
};

ForumTestServer* ForumTransport::server_ = nullptr;

TEST_F(ForumTransport, RequestWithoutAttachment) {
  Reply(ReplyBody("1\r\nERROR\r\n"));
  TForumDataPost post;
  post.WriteHeader(u"LISTGROUPS");
  // Moved away from 0 so that the check after Post can show that it is set back.
  post.Position = 1;
  post.Post(client_, server_->Address());

  const std::string body = test::ReadFileBytes(server_->File("request.bin"));
  // Four bytes of attachment length and the two bytes of the zlib header are the least a request
  // can have.
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(body.substr(0, 4), std::string(4, '\0'));
  auto facts = Request();
  EXPECT_EQ(facts["attachment"], "0");
  // 120 is 0x78: the low half 8 means deflate, the high half 7 a window of 2^(7+8) = 32768 bytes.
  EXPECT_EQ(facts["cmf"], "120");   // deflate, 32 KB window
  EXPECT_EQ(facts["flevel"], "0");  // the fastest level
  EXPECT_EQ(facts["header_ok"], "1");
  EXPECT_EQ(facts["complete"], "1");
  // "2\r\n" has 3 bytes and "LISTGROUPS\r\n" 12.
  EXPECT_EQ(facts["length"], "15");
  EXPECT_EQ(facts["rest"], "15");
  EXPECT_EQ(test::ReadFileBytes(server_->File("request_text.bin")), "2\r\nLISTGROUPS\r\n");

  EXPECT_EQ(post.Lines, (TForumStringList{u"1", u"ERROR"}));
  EXPECT_EQ(post.Position, 0);
  EXPECT_EQ(post.Version, 2);
  EXPECT_EQ(post.Attachment, nullptr);
  // Post leaves Version at the 2 of the request although the reply starts with 1; only ReadHeader
  // takes the number over from the lines.
  post.ReadHeader(2);
  EXPECT_EQ(post.Version, 1);
}

TEST_F(ForumTransport, AttachmentsBothWays) {
  // 8 + 1 + 5 + 1 bytes. The null and the 0xFF would be lost or changed if the attachment were
  // handled as text, and the given length keeps the literal from ending at the null.
  const std::string sent("attached\0bytes\xff", 15);
  const std::string received = "reply content";
  Reply(ReplyBody("2\r\nOK\r\n", received));
  TForumDataPost post;
  post.WriteHeader(u"POSTATTACHMENT");
  post.WriteString(u"论坛");
  post.SetAttachment(StreamOf(sent));
  post.Post(client_, server_->Address());

  auto facts = Request();
  EXPECT_EQ(facts["attachment"], "15");
  EXPECT_EQ(facts["complete"], "1");
  EXPECT_EQ(test::ReadFileBytes(server_->File("request_attachment.bin")), sent);
  EXPECT_EQ(test::ReadFileBytes(server_->File("request_text.bin")), "2\r\nPOSTATTACHMENT\r\n\xe8\xae\xba\xe5\x9d\x9b\r\n");

  EXPECT_EQ(post.Lines, (TForumStringList{u"2", u"OK"}));
  ASSERT_NE(post.Attachment, nullptr);
  // The caller can read the received attachment at once, without moving back first.
  EXPECT_EQ(post.Attachment->Position(), 0);
  EXPECT_EQ(Content(*post.Attachment), received);

  // The request's attachment is freed even when the reply brings none.
  Reply(ReplyBody("2\r\nOK\r\n"));
  // The object still holds the lines of the last reply, which must not go out in front of the new
  // header.
  post.Clear();
  post.WriteHeader(u"X");
  post.SetAttachment(StreamOf("abc"));
  post.Post(client_, server_->Address());
  EXPECT_EQ(post.Attachment, nullptr);
  EXPECT_EQ(Request()["attachment"], "3");
}

TEST_F(ForumTransport, ReplyTexts) {
  // CR LF, CR and LF each end a line, a last line without a break counts, and an empty line is
  // kept. The text ends at a null character: the third case has 17 bytes, of which the first 7 are
  // used.
  const std::vector<std::pair<std::string, TForumStringList>> cases = {
      {"1\r\nERROR\r\n", {u"1", u"ERROR"}},
      {"2\rOK\nx", {u"2", u"OK", u"x"}},
      {std::string("2\r\nOK\r\n\0ignored\r\n", 17), {u"2", u"OK"}},
      {"2\r\n\xe6\xad\xa3\xe5\x88\x99\r\n\r\n", {u"2", u"正则", u""}},
  };
  for (const auto& [text, lines] : cases) {
    Reply(ReplyBody(text));
    TForumDataPost post;
    post.WriteHeader(u"PING");
    post.Post(client_, server_->Address());
    EXPECT_EQ(post.Lines, lines) << text;
  }
}

TEST_F(ForumTransport, BrokenReplies) {
  // A sound reply whose length 10 matches its text; it is cut in half in the table and damaged
  // further down.
  const std::string packed = Compress(LE32(10) + "2\r\nERROR\r\n");
  // Fewer than the 4 bytes of the attachment length count as an empty reply, as does a text length
  // of 0 or below: 0xFFFFFFF0 is -16 as a signed number. Lengths that promise more than arrives
  // mean a truncated one, even close to 2 GiB.
  const std::vector<std::tuple<const char*, std::string, std::u16string>> cases = {
      {"nothing", "", msg::kForumEmptyReply},
      {"3 bytes", std::string(3, '\0'), msg::kForumEmptyReply},
      {"4 zero bytes", std::string(4, '\0'), msg::kForumTruncatedReply},
      {"attachment 100 carrying 60", LE32(100) + std::string(60, 'a'), msg::kForumTruncatedReply},
      {"attachment of 2 GiB", LE32(0x7FFFFFFF) + std::string(16, 'a'), msg::kForumTruncatedReply},
      {"text length 0", LE32(0) + Compress(LE32(0)), msg::kForumEmptyReply},
      {"negative text length", LE32(0) + Compress(LE32(0xFFFFFFF0u) + "abc"), msg::kForumEmptyReply},
      {"text shorter than announced", LE32(0) + Compress(LE32(1000) + "2\r\nOK\r\n"), msg::kForumTruncatedReply},
      {"text of 2 GiB announced", LE32(0) + Compress(LE32(0x7FFFFFFF) + "2\r\nOK\r\n"), msg::kForumTruncatedReply},
      {"length cut short", LE32(0) + Compress("\x05\x00"), msg::kForumTruncatedReply},
      {"compressed stream cut", LE32(0) + packed.substr(0, packed.size() / 2), msg::kForumTruncatedReply},
  };
  for (const auto& [name, body, message] : cases) {
    Reply(body);
    TForumDataPost post;
    post.WriteHeader(u"LISTGROUPS");
    post.SetAttachment(StreamOf("payload"));
    try {
      post.Post(client_, server_->Address());
      ADD_FAILURE() << name << ": no error";
    } catch (const EForumError& e) {
      EXPECT_EQ(e.Message(), message) << name;
    }
    // The request stays; its attachment has gone with it.
    EXPECT_EQ(post.Lines, (TForumStringList{u"2", u"LISTGROUPS"})) << name;
    EXPECT_EQ(post.Attachment, nullptr) << name;
  }

  std::string damaged = packed;
  // Indexes 0 and 1 are the zlib header, so these changes hit the deflate data. Damaged data
  // raises zlib's own error, unlike data that merely ends early.
  damaged[3] = static_cast<char>(damaged[3] ^ 0x55);
  damaged[4] = static_cast<char>(damaged[4] ^ 0x55);
  Reply(LE32(0) + damaged);
  TForumDataPost post;
  post.WriteHeader(u"LISTGROUPS");
  EXPECT_THROW(post.Post(client_, server_->Address()), EZlibError);
}

// A text longer than the body limit (after inflation) cannot be a reply:
// refused as truncated before anything is inflated for it; the default limit
// is the client's.
TEST(ForumBody, TheTextLengthIsBoundedByTheLimit) {
  // 3 + 1048576 bytes. The first limit is 3 bytes too small, the second fits exactly and is
  // accepted. Repeated letters compress to far less than either, so it is the announced text
  // length that counts, not the size of the body.
  const std::string text = "1\r\n" + std::string(1 << 20, 'x');
  struct {
    int64_t limit;
    bool read;
  } cases[] = {{1 << 20, false}, {static_cast<int64_t>(text.size()), true}, {THttpClient::kDefaultMaxBodySize, true}};
  for (const auto& c : cases) {
    // Built anew for each case, because reading uses the stream up.
    const std::unique_ptr<TStream> body = StreamOf(ReplyBody(text));
    TForumStringList lines;
    std::unique_ptr<TStream> attachment;
    try {
      ReadForumBody(*body, lines, attachment, c.limit);
      EXPECT_TRUE(c.read) << c.limit;
      EXPECT_EQ(lines.size(), 2u) << c.limit;
    } catch (const EForumError& e) {
      EXPECT_FALSE(c.read) << c.limit;
      EXPECT_EQ(e.Message(), msg::kForumTruncatedReply);
    }
  }
}

// Post lets the client's exceptions through unchanged: a status such as 404 gives
// EHttpProtocolError, a refused connection EHttpError. Neither is turned into an EForumError.
TEST_F(ForumTransport, ServerErrorsComeFromTheClient) {
  TForumDataPost post;
  post.WriteHeader(u"LISTGROUPS");
  EXPECT_THROW(post.Post(client_, server_->Address() + u"/status/404"), EHttpProtocolError);
  // Nothing listens on a port that was just freed.
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreePort());
  EXPECT_THROW(post.Post(client_, Utf8ToUtf16(closed)), EHttpError);
}

}  // namespace
}  // namespace vtq
