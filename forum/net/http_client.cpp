#include "forum/net/http_client.h"

#include <algorithm>

#include <curl/curl.h>

#include <cstdlib>
#include <exception>
#include <vector>

#include "forum/net/messages.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

void InitCurlOnce() {
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  (void)done;
}

long SocksProxyType(TSocksVersion version) {
  switch (version) {
    case svSocks4:
      return CURLPROXY_SOCKS4;
    case svSocks4A:
      return CURLPROXY_SOCKS4A;
    default:
      // The proxy resolves the host name, as with SOCKS 4A.
      return CURLPROXY_SOCKS5_HOSTNAME;
  }
}

// Owns a header list for the length of one request.
struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
  void Add(const char* header) { list = curl_slist_append(list, header); }
};

}  // namespace

void TSocksInfo::Reset() {
  Host.clear();
  Username.clear();
  Password.clear();
  Authentication = saNoAuthentication;
  Version = svNoSocks;
}

void TProxyConnectionInfo::Clear() {
  ProxyServer.clear();
  ProxyPort = 0;
}

// What the callbacks of one request need.
struct THttpClient::Transfer {
  THttpClient* client = nullptr;
  TStream* response = nullptr;
  bool began = false;
  // An exception of the caller's callback or stream: it may not unwind through
  // the library, so the transfer stops and Perform raises it afterwards.
  std::exception_ptr failure;
  bool write_failed = false;
  bool too_large = false;  // the body went beyond MaxBodySize
  int64_t received = 0;
  THttpAnswerHead head;
};

void THttpAnswerHead::ReadLine(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  if (line.substr(0, 5) == "HTTP/") {
    StatusLine = std::string(line);
    ContentLength = -1;
    Status = 0;
    // Three digits after the version, then a space or the end.
    const size_t space = line.find(' ');
    if (space != std::string_view::npos && line.size() >= space + 4) {
      const std::string_view code = line.substr(space + 1, 3);
      const bool digits = std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (digits && code[0] != '0' && (line.size() == space + 4 || blank(line[space + 4])))
        Status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    }
    return;
  }
  if (line.size() <= 15 || !curl_strnequal(std::string(line.substr(0, 15)).c_str(), "content-length:", 15)) return;
  std::string_view value = line.substr(15);
  while (!value.empty() && blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && blank(value.back())) value.remove_suffix(1);
  // A plain decimal number of at most 18 digits; anything else is no length.
  int64_t length = 0;
  const bool plain = !value.empty() && value.size() <= 18 &&
                     std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (plain)
    for (char c : value) length = length * 10 + (c - '0');
  ContentLength = plain ? length : -1;
}

std::string THttpAnswerHead::ReasonPhrase() const {
  const size_t space = StatusLine.find(' ');
  const size_t second = space == std::string::npos ? std::string::npos : StatusLine.find(' ', space + 1);
  return second == std::string::npos ? std::string() : StatusLine.substr(second + 1);
}

THttpClient::THttpClient() {
  InitCurlOnce();
  curl_ = curl_easy_init();
}

THttpClient::~THttpClient() { curl_easy_cleanup(static_cast<CURL*>(curl_)); }

bool THttpClient::AbortRequested() const {
  return aborted_.load() || (abort_flag_ != nullptr && abort_flag_->load());
}

size_t THttpClient::WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  try {
    if (!t->began) {
      t->began = true;
      if (t->client->OnWorkBegin) t->client->OnWorkBegin(t->head.ContentLength);
    }
    // The body of an error answer is not the document asked for: it is dropped.
    if (t->head.Status >= 400) return bytes;
    t->received += static_cast<int64_t>(bytes);
    if (t->client->MaxBodySize > 0 && t->received > t->client->MaxBodySize) {
      t->too_large = true;
      return 0;
    }
    if (t->response->Write(data, static_cast<int64_t>(bytes)) != static_cast<int64_t>(bytes)) {
      t->write_failed = true;
      return 0;
    }
  } catch (...) {
    t->failure = std::current_exception();
    return 0;
  }
  return bytes;
}

size_t THttpClient::WriteHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  t->head.ReadLine(std::string_view(data, bytes));
  return bytes;
}

int THttpClient::Progress(void* user, int64_t, int64_t, int64_t, int64_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->client->AbortRequested() ? 1 : 0;
}

void THttpClient::Get(const std::u16string& url, TStream& response) { Perform(url, nullptr, response); }

void THttpClient::Post(const std::u16string& url, TStream& source, TStream& response) {
  std::string body;
  const int64_t left = source.Size() - source.Position();
  if (left > 0) {
    body.resize(static_cast<size_t>(left));
    source.ReadBuffer(body.data(), left);
  }
  Perform(url, &body, response);
}

// Kept whole: every option of the transfer is set on one handle, then the outcome
// is read from it; the steps share the handle, headers and error buffer.
void THttpClient::Perform(const std::u16string& url, const std::string* body, TStream& response) {
  CURL* curl = static_cast<CURL*>(curl_);
  response_code_ = 0;
  if (curl == nullptr) throw EHttpError(Format(msg::kHttpConnectError, {u"libcurl"}));
  if (AbortRequested()) throw EHttpAborted(msg::kHttpAborted);

  // Every option a request depends on is set anew below; the handle keeps
  // its cookies and connections from request to request.
  Transfer transfer;
  transfer.client = this;
  transfer.response = &response;
  char error_text[CURL_ERROR_SIZE] = {0};
  HeaderList headers;
  const std::string url8 = Utf16ToUtf8(url);

  curl_easy_setopt(curl, CURLOPT_URL, url8.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  if (!cookies_on_) {
    // Switches the cookie engine on; the cookies live as long as the handle.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    cookies_on_ = true;
  }
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, HandleRedirects ? 1L : 0L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, static_cast<long>(MaxRedirects));
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(ConnectTimeout > 0 ? ConnectTimeout : 0));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(LowSpeedTime > 0 ? std::max(LowSpeedLimit, 1) : 0));
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(LowSpeedTime, 0)));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(RequestTimeout, 0)));
  // An announced body beyond the limit is refused before it comes.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::max<int64_t>(MaxBodySize, 0)));
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &THttpClient::WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &THttpClient::WriteHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &THttpClient::Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  if (body != nullptr) {
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->data());
    // The body goes at once, without waiting for a "100 Continue".
    headers.Add("Expect:");
  } else {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);

  // The proxy is only ever the one configured here: the environment's
  // proxy variables are not consulted.
  curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
  curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
  curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
  curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
  curl_easy_setopt(curl, CURLOPT_PROXYPORT, 0L);
  std::string proxy_host, user, password;
  if (Socks.Version != svNoSocks && !Socks.Host.empty()) {
    proxy_host = Utf16ToUtf8(Socks.Host);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_host.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(Socks.Port));
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, SocksProxyType(Socks.Version));
    if (Socks.Authentication == saUsernamePassword) {
      user = Utf16ToUtf8(Socks.Username);
      password = Utf16ToUtf8(Socks.Password);
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
    }
  } else if (!ProxyParams.ProxyServer.empty()) {
    proxy_host = Utf16ToUtf8(ProxyParams.ProxyServer);
    curl_easy_setopt(curl, CURLOPT_PROXY, proxy_host.c_str());
    curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(ProxyParams.ProxyPort));
    curl_easy_setopt(curl, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    std::u16string user16, password16;
    if (OnProxyAuthorization && OnProxyAuthorization(user16, password16)) {
      user = Utf16ToUtf8(user16);
      password = Utf16ToUtf8(password16);
      curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, password.c_str());
      curl_easy_setopt(curl, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC | CURLAUTH_DIGEST));
    }
  } else {
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
  }

  const CURLcode code = curl_easy_perform(curl);
  // The login and the pointers into this call's buffers do not outlive it.
  curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, nullptr);
  curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, nullptr);

  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  long connect_status = 0;
  curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connect_status);
  response_code_ = static_cast<int32_t>(status != 0 ? status : connect_status);

  if (transfer.failure) std::rethrow_exception(transfer.failure);
  if (code == CURLE_ABORTED_BY_CALLBACK) throw EHttpAborted(msg::kHttpAborted);
  if (transfer.too_large || code == CURLE_FILESIZE_EXCEEDED)
    throw EHttpError(Format(msg::kHttpConnectError, {Format(msg::kHttpBodyTooLarge, {MaxBodySize})}));
  if (code != CURLE_OK && connect_status < 400) {
    const std::string reason = error_text[0] != 0 ? error_text : curl_easy_strerror(code);
    throw EHttpError(Format(msg::kHttpConnectError, {Utf8ToUtf16(reason)}));
  }
  if (response_code_ >= 400) {
    const std::string reason = transfer.head.ReasonPhrase();
    throw EHttpProtocolError(response_code_, Format(msg::kHttpStatusError, {response_code_, Utf8ToUtf16(reason)}));
  }
}

}  // namespace vtq
