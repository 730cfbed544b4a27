// The HTTP client against the test's own server on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

#include "forum/net/http_client.h"
#include "local_servers.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using test::ForumTestServer;

class HttpClient : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ForumTestServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(server_->Port(), 0) << "the test server did not start"; }

  std::string Get(const std::string& path) {
    TMemoryStream response;
    client_.Get(server_->Url(path), response);
    return response.DataString();
  }

  static ForumTestServer* server_;
  THttpClient client_;
};

ForumTestServer* HttpClient::server_ = nullptr;

TEST_F(HttpClient, GetRedirectAndCookies) {
  EXPECT_EQ(Get("/hello"), "hello");
  EXPECT_EQ(client_.ResponseCode(), 200);
  EXPECT_EQ(Get("/redirect"), "hello");

  EXPECT_EQ(Get("/show-cookie"), "");
  EXPECT_EQ(Get("/set-cookie"), "set");
  EXPECT_EQ(Get("/show-cookie"), "session=abc123");
  // Another client has cookies of its own.
  THttpClient other;
  TMemoryStream response;
  other.Get(server_->Url("/show-cookie"), response);
  EXPECT_EQ(response.DataString(), "");
}

TEST_F(HttpClient, WorkBeginOncePerRequest) {
  std::vector<int64_t> begun;
  client_.OnWorkBegin = [&begun](int64_t size) { begun.push_back(size); };
  Get("/hello");
  Get("/redirect");
  EXPECT_EQ(begun, (std::vector<int64_t>{5, 5}));
}

TEST_F(HttpClient, Failures) {
  try {
    Get("/status/500");
    ADD_FAILURE() << "no error for status 500";
  } catch (const EHttpProtocolError& e) {
    EXPECT_EQ(e.ErrorCode, 500);
    EXPECT_EQ(Utf16ToUtf8(e.Message()), "HTTP/1.1 500 Internal Server Error");
  }
  EXPECT_THROW(Get("/status/404"), EHttpProtocolError);
  {
    // The error page does not land in the caller's stream.
    TMemoryStream page;
    EXPECT_THROW(client_.Get(server_->Url("/status/503"), page), EHttpProtocolError);
    EXPECT_EQ(page.Size(), 0);
  }

  TMemoryStream response;
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/";
  EXPECT_THROW(client_.Get(Utf8ToUtf16(closed), response), EHttpError);
  EXPECT_THROW(client_.Get(u"file:///etc/passwd", response), EHttpError);
  EXPECT_EQ(response.Size(), 0);
}

TEST_F(HttpClient, AbortFlags) {
  client_.Abort();
  EXPECT_THROW(Get("/hello"), EHttpAborted);
  client_.ResetAbort();
  EXPECT_EQ(Get("/hello"), "hello");

  std::atomic<bool> terminated{false};
  client_.SetAbortFlag(&terminated);
  EXPECT_EQ(Get("/hello"), "hello");
  terminated = true;
  EXPECT_THROW(Get("/hello"), EHttpAborted);

  // A flag set while the body arrives stops the transfer.
  terminated = false;
  client_.OnWorkBegin = [&terminated](int64_t) { terminated = true; };
  EXPECT_THROW(Get("/hello"), EHttpAborted);
}

// The caller's callback may raise: the request stops and its exception, not
// a transfer error, leaves Get; the client serves the next request.
// A server that stays silent, trickles, or sends without end: every request
// ends with a message within its limits (here made short), and the body
// kept never goes beyond the limit.
TEST_F(HttpClient, HostileServersEndWithinTheLimits) {
  client_.LowSpeedTime = 1;
  client_.RequestTimeout = 4;
  client_.MaxBodySize = 1 << 20;
  struct {
    const char* path;
    const char* reason;  // a part of the message
  } cases[] = {
      {"/silent", "HTTP"},
      {"/trickle", "HTTP"},
      {"/endless", "1048576"},
      {"/announced-large", "1048576"},
  };
  for (const auto& c : cases) {
    TMemoryStream response;
    try {
      client_.Get(server_->Url(c.path), response);
      ADD_FAILURE() << c.path << ": no error";
    } catch (const EHttpError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.path << ": " << e.what();
    }
    EXPECT_LE(response.Size(), client_.MaxBodySize) << c.path;
  }
}

// Abort from another thread ends a request that waits on a silent server.
TEST_F(HttpClient, AbortEndsARequestThatWaits) {
  client_.LowSpeedTime = 0;
  client_.RequestTimeout = 0;
  std::atomic<bool> stop{false};
  client_.SetAbortFlag(&stop);
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.store(true);
  });
  TMemoryStream response;
  EXPECT_THROW(client_.Get(server_->Url("/silent"), response), EHttpAborted);
  aborter.join();
}

TEST_F(HttpClient, AnExceptionOfTheCallbackReachesTheCaller) {
  client_.OnWorkBegin = [](int64_t) { throw EAbort(u""); };
  EXPECT_THROW(Get("/hello"), EAbort);
  client_.OnWorkBegin = [](int64_t) { throw std::runtime_error("odd"); };
  EXPECT_THROW(Get("/hello"), std::runtime_error);
  client_.OnWorkBegin = nullptr;
  EXPECT_EQ(Get("/hello"), "hello");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The header lines of an answer as a server may write them: a code or a
// length that is no plain number never turns into one, and a status line
// starts over.
TEST(HttpAnswerHead, ReadsOnlyPlainCodesAndLengths) {
  struct Case {
    std::vector<std::string> Lines;
    int32_t Status;
    int64_t Length;
    const char* Reason;
  };
  const Case cases[] = {
      {{"HTTP/1.1 200 OK\r\n", "Content-Length: 42\r\n"}, 200, 42, "OK"},
      {{"HTTP/2 404\r\n", "content-length:7"}, 404, 7, ""},
      {{"HTTP/1.1 407 Proxy Authentication Required\r\n"}, 407, -1, "Proxy Authentication Required"},
      {{"HTTP/1.1 302 Found\r\n", "Content-Length: 5\r\n", "HTTP/1.1 200 OK\r\n"}, 200, -1, "OK"},
      // Read by the C library's number readers before: 12, -5, an overflow.
      {{"HTTP/1.1 200 OK", "Content-Length: 12abc"}, 200, -1, "OK"},
      {{"HTTP/1.1 200 OK", "Content-Length: -5"}, 200, -1, "OK"},
      {{"HTTP/1.1 200 OK", "Content-Length: 99999999999999999999"}, 200, -1, "OK"},
      {{"HTTP/1.1 200 OK", "Content-Length: \t 9 \r\n"}, 200, 9, "OK"},
      {{"HTTP/1.1 99999999999 Big"}, 0, -1, "Big"},
      {{"HTTP/1.1 -200 Minus"}, 0, -1, "Minus"},
      {{"HTTP/1.1 2000 Long"}, 0, -1, "Long"},
      {{"HTTP/1.1"}, 0, -1, ""},
      {{"Content-Length: 3"}, 0, 3, ""},
  };
  for (const Case& c : cases) {
    THttpAnswerHead head;
    for (const std::string& line : c.Lines) head.ReadLine(line);
    SCOPED_TRACE(c.Lines.back());
    EXPECT_EQ(head.Status, c.Status);
    EXPECT_EQ(head.ContentLength, c.Length);
    EXPECT_EQ(head.ReasonPhrase(), c.Reason);
  }
}

}  // namespace
}  // namespace vtq
