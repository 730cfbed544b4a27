#pragma once
// The one proxy configuration of every download: follow the system's proxy
// (detected once, when the object is created), use a proxy of the user's
// choice (HTTP, optionally with a login, or SOCKS 5, 4A or 4) or none. It is
// stored in a settings section and applied to an HTTP client before each
// request.
//
// Worker threads apply the settings while the dialog or Load may change
// them, so the values sit behind a lock: readers take a copy (Values), and
// writers hand in a whole new set (SetValues).
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "forum/net/http_client.h"
#include "platform/mem_ini_file.h"

namespace vtq {

// The order is also the order of the dialog's protocol list.
enum TProxyProtocol : uint8_t { ppHTTP = 0, ppSOCKS5 = 1, ppSOCKS4A = 2, ppSOCKS4 = 3 };

struct TProxyValues {
  bool AutoDetect = true;    // follow the system's proxy
  bool UseProxy = false;     // use the proxy below (when not following the system's)
  bool Detected = false;     // the system names a proxy
  bool UseLogin = false;     // log in to the proxy
  std::u16string ProxyServer;
  std::u16string DetectedServer;
  int32_t ProxyPort = 8080;
  int32_t DetectedPort = 8080;
  TProxyProtocol Protocol = ppHTTP;
  std::u16string UserName;
  std::u16string Password;
  bool Modified = false;  // changed in the dialog since the last load or save
  // The request limits handed to the client (THttpClient's fields of the same names).
  int64_t MaxBodySize = THttpClient::kDefaultMaxBodySize;
  int32_t LowSpeedTime = 30;
  int32_t RequestTimeout = 600;
};

// The settings names of the protocols ("HTTP", "SOCKS5", "SOCKS4A", "SOCKS4").
std::u16string ProxyProtocolName(TProxyProtocol protocol);
// The protocol of a settings name (exact case); ppHTTP for any other text.
TProxyProtocol ProxyProtocolFromName(std::u16string_view name);

// Reads a proxy server setting of the system ("host:port", "scheme://host:port",
// or a per-protocol list "http=host:port;https=..."), the way the system's
// Internet settings write it: lower-cased, the HTTP entry of a list (an empty
// server for a list without one), the scheme dropped and the port taken when
// digits follow the ":". False for a port out of range.
bool ParseSystemProxyServer(std::u16string_view value, std::u16string& server, int32_t& port);

// Applies one set of values to a client: its proxy parameters, its proxy
// login, its SOCKS data and its request limits.
void ApplyProxyValues(const TProxyValues& values, THttpClient& client);

class TProxySettings {
 public:
  // The defaults, then the detection of the system's proxy.
  TProxySettings();

  // Fills Detected, DetectedServer and DetectedPort from the environment's
  // http_proxy (else HTTP_PROXY), when set and not empty. Never raises.
  void DetectSystemProxy();

  // Reads every key of the section, the current value being the default;
  // Modified becomes false.
  void Load(const TMemIniFile& ini, std::u16string_view section);
  // Writes every key (the password as the stored format has it, in plain
  // text); Modified becomes false.
  void Save(TMemIniFile& ini, std::u16string_view section);

  // Sets the client's proxy for its next request, from a copy of the values.
  void ApplyTo(THttpClient& client) const;

  TProxyValues Values() const;
  void SetValues(const TProxyValues& values);
  bool Modified() const;

 private:
  mutable std::mutex lock_;
  TProxyValues values_;
};

}  // namespace vtq
