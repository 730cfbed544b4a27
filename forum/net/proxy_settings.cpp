/*
 * Turns the stored or detected proxy choice into the fields an HTTP client reads for its requests.
 * Detection takes an environment variable, cuts a login and path from it and parses the rest into
 * server and port, while Load and Save move the user's own choice between the object and a
 * settings section. ApplyTo takes a copy under the lock and hands it to ApplyProxyValues, which
 * runs without the lock. The mutex is not recursive, so a method that holds it must not call
 * Values, SetValues or Modified.
 */
#include "forum/net/proxy_settings.h"

#include <cstdlib>

#include "platform/utf.h"

namespace vtq {

namespace {

// These names are the keys of stored settings: rename one and a value saved under the old name is
// no longer found, so Load keeps the current value instead.
constexpr char16_t kAutoDetect[] = u"AutoDetect";
constexpr char16_t kUseProxy[] = u"UseProxy";
constexpr char16_t kUseLogin[] = u"UseLogin";
constexpr char16_t kProxyServer[] = u"ProxyServer";
constexpr char16_t kProxyPort[] = u"ProxyPort";
constexpr char16_t kProtocol[] = u"Protocol";
constexpr char16_t kUserName[] = u"UserName";
constexpr char16_t kPassword[] = u"Password";
// The limits of every request; read when present, never written, so that a
// user can tighten or widen them by hand.
constexpr char16_t kMaxReplySize[] = u"MaxReplySize";
constexpr char16_t kLowSpeedTime[] = u"LowSpeedTime";
constexpr char16_t kRequestTimeout[] = u"RequestTimeout";

constexpr int32_t kDefaultPort = 8080;
constexpr int32_t kHighestPort = 65535;

// Upper-case letters do not count as host characters, so text must pass through AsciiLower before
// it is scanned.
bool IsHostChar(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

// Gives the index of the first character that cannot belong to a host, or the size when there is
// none: 5 for "proxy:3128".
size_t ScanHost(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && IsHostChar(s[i])) ++i;
  return i;
}

// The digits from `start` on give the port when there is at least one;
// false when they make a number out of range.
bool TakePort(std::u16string_view s, size_t start, int32_t& port) {
  size_t i = start;
  int64_t value = 0;
  while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
    value = value * 10 + (s[i] - u'0');
    // Checking inside the loop keeps the value small however many digits follow: 65536 is refused
    // at its last digit, and the caller's port stays as it was.
    if (value > kHighestPort) return false;
    ++i;
  }
  // Without a digit the caller's port stays, so "proxy:" keeps the default.
  if (i > start) port = static_cast<int32_t>(value);
  return true;
}

std::u16string AsciiLower(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return out;
}

// An environment variable as UTF-16; empty when not set.
std::u16string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? Utf8ToUtf16(value) : std::u16string();
}

// A proxy address in the environment may carry a login ("user:pass@") and a
// path ("/"), which the system's own form never has: both are cut off, and
// the login is not kept anywhere.
std::u16string StripLoginAndPath(std::u16string_view value) {
  size_t host = value.find(u"://");
  host = host == std::u16string_view::npos ? 0 : host + 3;
  std::u16string_view rest = value.substr(host);
  const size_t slash = rest.find(u'/');
  if (slash != std::u16string_view::npos) rest = rest.substr(0, slash);
  // The last "@" ends the login, so an "@" inside the password is cut off with it.
  const size_t at = rest.rfind(u'@');
  if (at != std::u16string_view::npos) rest = rest.substr(at + 1);
  return std::u16string(value.substr(0, host)) + std::u16string(rest);
}

}  // namespace

// ProxyProtocolFromName must know each name given here, or a saved choice would be read back as
// HTTP.
std::u16string ProxyProtocolName(TProxyProtocol protocol) {
  switch (protocol) {
    case ppSOCKS5:
      return u"SOCKS5";
    case ppSOCKS4A:
      return u"SOCKS4A";
    case ppSOCKS4:
      return u"SOCKS4";
    default:
      return u"HTTP";
  }
}

TProxyProtocol ProxyProtocolFromName(std::u16string_view name) {
  if (name == u"SOCKS5") return ppSOCKS5;
  if (name == u"SOCKS4A") return ppSOCKS4A;
  if (name == u"SOCKS4") return ppSOCKS4;
  return ppHTTP;
}

bool ParseSystemProxyServer(std::u16string_view value, std::u16string& server, int32_t& port) {
  std::u16string s = AsciiLower(value);
  // An "https=" entry does not match, because its "s" stands before the "=".
  const size_t list = s.find(u"http=");
  if (list != std::u16string::npos) {
    // A list of proxies per protocol: the HTTP entry.
    s.erase(0, list + 5);
    size_t stop = ScanHost(s);
    if (s.compare(stop, 3, u"://") == 0) {
      s.erase(0, stop + 3);
      stop = ScanHost(s);
    }
    if (stop < s.size()) {
      if (s[stop] == u':' && !TakePort(s, stop + 1, port)) return false;
      // Drops the port and the entries after it: "proxy:3128;https=other:8443" leaves "proxy".
      s.erase(stop);
    }
  } else if (s.find(u'=') != std::u16string::npos) {
    // A per-protocol list without an HTTP entry.
    s.clear();
  } else {
    // One proxy for all protocols.
    const size_t scheme = s.find(u"://");
    if (scheme != std::u16string::npos) s.erase(0, scheme + 3);
    const size_t colon = s.find(u':');
    if (colon != std::u16string::npos) {
      if (!TakePort(s, colon + 1, port)) return false;
      s.erase(colon);
    }
  }
  // Set only on success, so after a false result both server and port still hold the caller's
  // values.
  server = s;
  return true;
}

void ApplyProxyValues(const TProxyValues& values, THttpClient& client) {
  // The client may still carry an earlier choice, so the HTTP proxy and its login are emptied
  // first; the branches below then fill in at most one kind of proxy.
  client.ProxyParams.Clear();
  client.OnProxyAuthorization = nullptr;
  bool socks = false;
  // Following the system wins over UseProxy, even when no system proxy was detected.
  if (values.AutoDetect) {
    if (values.Detected) {
      client.ProxyParams.ProxyServer = values.DetectedServer;
      client.ProxyParams.ProxyPort = values.DetectedPort;
    }
  } else if (values.UseProxy) {
    if (values.Protocol != ppHTTP) {
      socks = true;
      TSocksInfo& info = client.Socks;
      info.Host = values.ProxyServer;
      info.Port = values.ProxyPort;
      if (values.UseLogin) {
        info.Authentication = saUsernamePassword;
        info.Username = values.UserName;
        info.Password = values.Password;
      } else {
        info.Authentication = saNoAuthentication;
        info.Username.clear();
        info.Password.clear();
      }
      info.Version = values.Protocol == ppSOCKS5 ? svSocks5 : values.Protocol == ppSOCKS4A ? svSocks4A : svSocks4;
    } else {
      client.ProxyParams.ProxyServer = values.ProxyServer;
      client.ProxyParams.ProxyPort = values.ProxyPort;
      if (values.UseLogin) {
        // The login is captured by value, so the callback stays usable after the values it came
        // from are gone.
        client.OnProxyAuthorization = [user = values.UserName, password = values.Password](
                                          std::u16string& userName, std::u16string& pass) {
          userName = user;
          pass = password;
          return true;
        };
      }
    }
  }
  // Without this a client that last used SOCKS would keep using it after a change to HTTP or to no
  // proxy.
  if (!socks) client.Socks.Reset();
  client.MaxBodySize = values.MaxBodySize;
  client.LowSpeedTime = values.LowSpeedTime;
  client.RequestTimeout = values.RequestTimeout;
}

TProxySettings::TProxySettings() { DetectSystemProxy(); }

void TProxySettings::DetectSystemProxy() {
  bool detected = false;
  std::u16string server;
  int32_t port = kDefaultPort;
  std::u16string value = Environment("http_proxy");
  if (value.empty()) value = Environment("HTTP_PROXY");
  if (!value.empty()) {
    detected = true;
    if (value.find(u'=') == std::u16string::npos) value = StripLoginAndPath(value);
    // A list without an HTTP entry still counts as detected, but with an empty server, which means
    // no proxy to the client. A port out of range leaves the server empty and the port at 8080.
    if (!ParseSystemProxyServer(value, server, port)) detected = false;
  }
  std::lock_guard<std::mutex> guard(lock_);
  values_.Detected = detected;
  values_.DetectedServer = server;
  values_.DetectedPort = port;
}

void TProxySettings::Load(const TMemIniFile& ini, std::u16string_view section) {
  // Works on a copy and stores it in one step, so a worker sees the old set or the new one, not a
  // mix. The detected fields come along unchanged.
  TProxyValues v = Values();
  v.AutoDetect = ini.ReadBool(section, kAutoDetect, v.AutoDetect);
  v.UseProxy = ini.ReadBool(section, kUseProxy, v.UseProxy);
  v.UseLogin = ini.ReadBool(section, kUseLogin, v.UseLogin);
  v.ProxyServer = ini.ReadString(section, kProxyServer, v.ProxyServer);
  v.ProxyPort = ini.ReadInteger(section, kProxyPort, v.ProxyPort);
  // A missing key yields the current protocol's name, which maps back to the same protocol.
  v.Protocol = ProxyProtocolFromName(ini.ReadString(section, kProtocol, ProxyProtocolName(v.Protocol)));
  v.UserName = ini.ReadString(section, kUserName, v.UserName);
  v.Password = ini.ReadString(section, kPassword, v.Password);
  // A negative number is no limit a user meant: the default stays.
  const int64_t reply = ini.ReadInt64(section, kMaxReplySize, v.MaxBodySize);
  if (reply >= 0) v.MaxBodySize = reply;
  const int32_t slow = ini.ReadInteger(section, kLowSpeedTime, v.LowSpeedTime);
  if (slow >= 0) v.LowSpeedTime = slow;
  const int32_t whole = ini.ReadInteger(section, kRequestTimeout, v.RequestTimeout);
  if (whole >= 0) v.RequestTimeout = whole;
  v.Modified = false;
  SetValues(v);
}

void TProxySettings::Save(TMemIniFile& ini, std::u16string_view section) {
  const TProxyValues v = Values();
  ini.WriteBool(section, kAutoDetect, v.AutoDetect);
  ini.WriteBool(section, kUseProxy, v.UseProxy);
  ini.WriteBool(section, kUseLogin, v.UseLogin);
  ini.WriteString(section, kProxyServer, v.ProxyServer);
  ini.WriteInteger(section, kProxyPort, v.ProxyPort);
  ini.WriteString(section, kProtocol, ProxyProtocolName(v.Protocol));
  ini.WriteString(section, kUserName, v.UserName);
  ini.WriteString(section, kPassword, v.Password);
  // Locked only now, because Values above takes the same mutex itself.
  std::lock_guard<std::mutex> guard(lock_);
  values_.Modified = false;
}

void TProxySettings::ApplyTo(THttpClient& client) const { ApplyProxyValues(Values(), client); }

TProxyValues TProxySettings::Values() const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_;
}

void TProxySettings::SetValues(const TProxyValues& values) {
  std::lock_guard<std::mutex> guard(lock_);
  values_ = values;
}

bool TProxySettings::Modified() const {
  std::lock_guard<std::mutex> guard(lock_);
  return values_.Modified;
}

}  // namespace vtq
