#pragma once
// The HTTP client of every download: GET and POST into byte streams, an
// HTTP proxy with basic or digest login, SOCKS 5, 4A and 4 with user name and
// password, redirects, cookies kept for the client's life, a transfer-begin
// callback, a connect time-out, limits on the body's size and on slow or
// endless answers, and an abort flag. One client belongs to one
// thread at a time; only the abort flag may be set from another thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/streams.h"

namespace vtq {

// Any failure of a request: connection, proxy, transfer.
VTQ_DECLARE_EXCEPTION(EHttpError, Exception);
// The request was stopped through the abort flag.
VTQ_DECLARE_EXCEPTION(EHttpAborted, EHttpError);

// The server or a proxy answered with an error status (400 and above).
class EHttpProtocolError : public EHttpError {
 public:
  EHttpProtocolError(int32_t code, std::u16string message) : EHttpError(std::move(message)), ErrorCode(code) {}
  int32_t ErrorCode;
};

// What a client reads of an answer's header lines: the status line, its
// code and reason phrase, and the announced body length. A status line
// ("HTTP/...") starts a new answer (after a redirection or a proxy's
// challenge); a line from the server is never trusted beyond these rules.
struct THttpAnswerHead {
  std::string StatusLine;
  int32_t Status = 0;          // 100..999 as written; 0 when the line has none
  int64_t ContentLength = -1;  // -1 when absent or not a plain decimal number
  // One header line, with or without its line end.
  void ReadLine(std::string_view line);
  // "HTTP/1.1 407 Proxy Authentication Required" -> "Proxy Authentication Required".
  std::string ReasonPhrase() const;
};

enum TSocksVersion : uint8_t { svNoSocks, svSocks4, svSocks4A, svSocks5 };
enum TSocksAuthentication : uint8_t { saNoAuthentication, saUsernamePassword };

// The SOCKS data of the client's connection (its socket layer).
struct TSocksInfo {
  std::u16string Host;
  int32_t Port = 1080;
  TSocksAuthentication Authentication = saNoAuthentication;
  std::u16string Username;
  std::u16string Password;
  TSocksVersion Version = svNoSocks;

  // Empty host, user name and password, no SOCKS.
  void Reset();
};

// The HTTP proxy of the next requests; no proxy while ProxyServer is empty.
struct TProxyConnectionInfo {
  std::u16string ProxyServer;
  int32_t ProxyPort = 0;

  void Clear();
};

class THttpClient {
 public:
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // Writes the body of the answer to `response`.
  void Get(const std::u16string& url, TStream& response);
  // Sends `source` from its current position to its end as the body.
  void Post(const std::u16string& url, TStream& source, TStream& response);

  // Stops a running request (from any thread) and every later one until
  // ResetAbort.
  void Abort() { aborted_.store(true); }
  void ResetAbort() { aborted_.store(false); }
  // An outside flag (a thread's "terminated") that stops requests as well.
  void SetAbortFlag(const std::atomic<bool>* flag) { abort_flag_ = flag; }

  // The status code of the last answer (0 before any).
  int32_t ResponseCode() const { return response_code_; }

  TProxyConnectionInfo ProxyParams;
  TSocksInfo Socks;
  // Asked for the login whenever an HTTP proxy wants one (basic or digest);
  // answers false to send none.
  std::function<bool(std::u16string& userName, std::u16string& password)> OnProxyAuthorization;
  // Called once per request when the answer starts to arrive, with the
  // announced body size (-1 when unknown). An exception it raises (or the
  // response stream's) stops the request and leaves Get or Post with it.
  std::function<void(int64_t expectedSize)> OnWorkBegin;
  // Milliseconds allowed for connecting; 0 for the library's default.
  int32_t ConnectTimeout = 30000;
  // The limits of every request, so that no server holds one for ever or
  // fills the memory: the body's size, the time a transfer may stay below
  // LowSpeedLimit bytes per second, and the time of the whole request
  // (seconds; 0 for none).
  int64_t MaxBodySize = kDefaultMaxBodySize;
  int32_t LowSpeedLimit = 1;
  int32_t LowSpeedTime = 30;
  int32_t RequestTimeout = 600;
  static constexpr int64_t kDefaultMaxBodySize = int64_t{64} << 20;
  // Follow redirections (at most MaxRedirects of them).
  bool HandleRedirects = true;
  int32_t MaxRedirects = 15;

 private:
  struct Transfer;
  void Perform(const std::u16string& url, const std::string* body, TStream& response);
  static size_t WriteBody(char* data, size_t size, size_t count, void* user);
  static size_t WriteHeader(char* data, size_t size, size_t count, void* user);
  static int Progress(void* user, int64_t, int64_t, int64_t, int64_t);
  bool AbortRequested() const;

  void* curl_ = nullptr;
  std::atomic<bool> aborted_{false};
  const std::atomic<bool>* abort_flag_ = nullptr;
  int32_t response_code_ = 0;
  bool cookies_on_ = false;
};

}  // namespace vtq
