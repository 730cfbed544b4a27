// The proxy settings: the system proxy's text, detection from the
// environment, the settings section and what ApplyTo does to a client,
// also through real proxies started on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "forum/net/forum_data_post.h"
#include "forum/net/messages.h"
#include "forum/net/proxy_settings.h"
#include "local_servers.h"
#include "platform/utf.h"

namespace vtq {
namespace {

TEST(ProxyDetection, SystemProxyText) {
  struct Case {
    std::u16string value;
    bool ok;
    std::u16string server;
    int32_t port;
  };
  const std::vector<Case> cases = {
      {u"proxyhost:3128", true, u"proxyhost", 3128},
      {u"http=proxyhost:80;https=proxyhost:443", true, u"proxyhost", 80},
      {u"https=secure:443;http=plain:81", true, u"plain", 81},
      {u"ftp=ftphost:21;socks=sockshost:1080", true, u"", 8080},
      {u"http=http://ProxyHost:8000", true, u"proxyhost", 8000},
      {u"HTTP=ProxyHost", true, u"proxyhost", 8080},
      {u"http=proxyhost:;https=x:1", true, u"proxyhost", 8080},
      {u"ProxyHost", true, u"proxyhost", 8080},
      {u"http://Proxy.Example-1.org:3128", true, u"proxy.example-1.org", 3128},
      {u"proxyhost:", true, u"proxyhost", 8080},
      {u"proxyhost:99999", false, u"", 8080},
      {u"http=proxyhost:123456", false, u"", 8080},
  };
  for (const Case& c : cases) {
    std::u16string server = u"unchanged";
    int32_t port = 8080;
    const bool ok = ParseSystemProxyServer(c.value, server, port);
    EXPECT_EQ(ok, c.ok) << Utf16ToUtf8(c.value);
    if (!ok) continue;
    EXPECT_EQ(server, c.server) << Utf16ToUtf8(c.value);
    EXPECT_EQ(port, c.port) << Utf16ToUtf8(c.value);
  }
}

// Sets the proxy variables for one case and puts the old ones back.
class ProxyEnvironment {
 public:
  ProxyEnvironment(const char* lower, const char* upper) {
    Keep("http_proxy", lower_);
    Keep("HTTP_PROXY", upper_);
    Set("http_proxy", lower);
    Set("HTTP_PROXY", upper);
  }
  ~ProxyEnvironment() {
    Set("http_proxy", lower_ ? lower_->c_str() : nullptr);
    Set("HTTP_PROXY", upper_ ? upper_->c_str() : nullptr);
  }

 private:
  static void Keep(const char* name, std::optional<std::string>& into) {
    if (const char* v = std::getenv(name)) into = v;
  }
  static void Set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  std::optional<std::string> lower_, upper_;
};

TEST(ProxyDetection, FromTheEnvironment) {
  struct Case {
    const char* lower;
    const char* upper;
    bool detected;
    std::u16string server;
    int32_t port;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, false, u"", 8080},
      {"", "", false, u"", 8080},
      {"proxyhost:3128", nullptr, true, u"proxyhost", 3128},
      {nullptr, "http://Upper:8000/", true, u"upper", 8000},
      {"", "upper:1", true, u"upper", 1},
      {"lower:2", "upper:1", true, u"lower", 2},
      {"http://user:pass@Host.example:3128/", nullptr, true, u"host.example", 3128},
      {"http://proxyhost/", nullptr, true, u"proxyhost", 8080},
      {"ftp=ftphost:21;socks=sockshost:1080", nullptr, true, u"", 8080},
      {"proxyhost:70000", nullptr, false, u"", 8080},
  };
  for (const Case& c : cases) {
    ProxyEnvironment env(c.lower, c.upper);
    TProxySettings settings;
    const TProxyValues v = settings.Values();
    const std::string name = std::string(c.lower ? c.lower : "-") + " / " + (c.upper ? c.upper : "-");
    EXPECT_EQ(v.Detected, c.detected) << name;
    EXPECT_EQ(v.DetectedServer, c.server) << name;
    EXPECT_EQ(v.DetectedPort, c.port) << name;
    // The defaults of a new object.
    EXPECT_TRUE(v.AutoDetect);
    EXPECT_FALSE(v.UseProxy);
    EXPECT_EQ(v.ProxyPort, 8080);
    EXPECT_EQ(v.Protocol, ppHTTP);
    EXPECT_FALSE(v.Modified);
  }
}

TEST(ProxySettingsFile, LoadAndSave) {
  TMemIniFile ini(u"");
  ini.SetText(
      u"[Proxy]\r\nAutoDetect=0\r\nUseProxy=1\r\nUseLogin=1\r\nProxyServer=proxyhost\r\nProxyPort=3128\r\n"
      u"Protocol=socks5\r\nUserName=anna\r\nPassword=p=w;rd\r\n");
  TProxySettings settings;
  TProxyValues changed = settings.Values();
  changed.Modified = true;
  changed.Protocol = ppSOCKS4;
  settings.SetValues(changed);
  settings.Load(ini, u"Proxy");
  TProxyValues v = settings.Values();
  EXPECT_FALSE(v.AutoDetect);
  EXPECT_TRUE(v.UseProxy);
  EXPECT_TRUE(v.UseLogin);
  EXPECT_EQ(v.ProxyServer, u"proxyhost");
  EXPECT_EQ(v.ProxyPort, 3128);
  EXPECT_EQ(v.Protocol, ppHTTP);  // the names are case-sensitive
  EXPECT_EQ(v.UserName, u"anna");
  EXPECT_EQ(v.Password, u"p=w;rd");
  EXPECT_FALSE(v.Modified);

  v.Modified = true;
  settings.SetValues(v);
  TMemIniFile out(u"");
  settings.Save(out, u"Proxy");
  EXPECT_FALSE(settings.Modified());
  EXPECT_EQ(out.ReadString(u"Proxy", u"Protocol", u""), u"HTTP");
  EXPECT_EQ(out.ReadSection(u"Proxy"), (std::vector<std::u16string>{u"AutoDetect", u"UseProxy", u"UseLogin",
                                                                     u"ProxyServer", u"ProxyPort", u"Protocol",
                                                                     u"UserName", u"Password"}));
  EXPECT_EQ(out.ReadString(u"Proxy", u"Password", u""), u"p=w;rd");

  // Every protocol name survives a save and a load; missing keys keep what is there.
  for (TProxyProtocol p : {ppHTTP, ppSOCKS5, ppSOCKS4A, ppSOCKS4}) {
    TProxySettings a;
    TProxyValues values = a.Values();
    values.Protocol = p;
    values.ProxyPort = 1000 + p;
    a.SetValues(values);
    TMemIniFile file(u"");
    a.Save(file, u"P");
    file.DeleteKey(u"P", u"UserName");
    TProxySettings b;
    TProxyValues kept = b.Values();
    kept.UserName = u"kept";
    b.SetValues(kept);
    b.Load(file, u"P");
    EXPECT_EQ(b.Values().Protocol, p);
    EXPECT_EQ(b.Values().ProxyPort, 1000 + p);
    EXPECT_EQ(b.Values().UserName, u"kept");
    EXPECT_EQ(file.ReadString(u"P", u"Protocol", u""), ProxyProtocolName(p));
  }
}

TEST(ProxyApply, ClientSettings) {
  THttpClient client;
  // Leftovers of an earlier configuration.
  client.ProxyParams.ProxyServer = u"old";
  client.ProxyParams.ProxyPort = 1;
  client.Socks.Host = u"oldsocks";
  client.Socks.Username = u"u";
  client.Socks.Password = u"p";
  client.Socks.Authentication = saUsernamePassword;
  client.Socks.Version = svSocks5;

  TProxyValues v;
  v.AutoDetect = true;  // nothing detected: direct, SOCKS data reset
  ApplyProxyValues(v, client);
  EXPECT_EQ(client.ProxyParams.ProxyServer, u"");
  EXPECT_EQ(client.Socks.Version, svNoSocks);
  EXPECT_EQ(client.Socks.Host, u"");
  EXPECT_EQ(client.Socks.Username, u"");
  EXPECT_EQ(client.Socks.Password, u"");
  EXPECT_FALSE(client.OnProxyAuthorization);

  v.Detected = true;
  v.DetectedServer = u"detected";
  v.DetectedPort = 3128;
  v.UseProxy = true;
  v.UseLogin = true;  // ignored while following the system
  ApplyProxyValues(v, client);
  EXPECT_EQ(client.ProxyParams.ProxyServer, u"detected");
  EXPECT_EQ(client.ProxyParams.ProxyPort, 3128);
  EXPECT_FALSE(client.OnProxyAuthorization);

  v.AutoDetect = false;
  v.ProxyServer = u"chosen";
  v.ProxyPort = 8000;
  v.UserName = u"anna";
  v.Password = u"secret";
  ApplyProxyValues(v, client);
  EXPECT_EQ(client.ProxyParams.ProxyServer, u"chosen");
  ASSERT_TRUE(client.OnProxyAuthorization);
  std::u16string user, password;
  EXPECT_TRUE(client.OnProxyAuthorization(user, password));
  EXPECT_EQ(user, u"anna");
  EXPECT_EQ(password, u"secret");

  for (auto [protocol, version] : {std::pair{ppSOCKS5, svSocks5}, {ppSOCKS4A, svSocks4A}, {ppSOCKS4, svSocks4}}) {
    v.Protocol = protocol;
    v.UseLogin = protocol == ppSOCKS5;
    ApplyProxyValues(v, client);
    EXPECT_EQ(client.ProxyParams.ProxyServer, u"");
    EXPECT_FALSE(client.OnProxyAuthorization);
    EXPECT_EQ(client.Socks.Version, version);
    EXPECT_EQ(client.Socks.Host, u"chosen");
    EXPECT_EQ(client.Socks.Port, 8000);
    EXPECT_EQ(client.Socks.Authentication, v.UseLogin ? saUsernamePassword : saNoAuthentication);
    EXPECT_EQ(client.Socks.Username, v.UseLogin ? u"anna" : u"");
    EXPECT_EQ(client.Socks.Password, v.UseLogin ? u"secret" : u"");
  }

  v.UseProxy = false;  // neither the system's proxy nor one of our own
  ApplyProxyValues(v, client);
  EXPECT_EQ(client.ProxyParams.ProxyServer, u"");
  EXPECT_EQ(client.Socks.Version, svNoSocks);
}

TEST(ProxyApply, ConcurrentChangesAndReads) {
  TProxySettings settings;
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    THttpClient client;
    while (!stop) settings.ApplyTo(client);
  });
  for (int i = 0; i < 2000; ++i) {
    TProxyValues v = settings.Values();
    v.AutoDetect = false;
    v.UseProxy = true;
    v.ProxyServer = i % 2 ? u"a-rather-long-host-name.example.org" : u"x";
    v.Protocol = static_cast<TProxyProtocol>(i % 4);
    settings.SetValues(v);
  }
  stop = true;
  worker.join();
}

// Real proxies on 127.0.0.1 in front of the test server.
class ProxyThroughServers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new test::ForumTestServer();
    folder_ = new test::TempFolder();
    tinyproxy_port_ = test::FreePort();
    test::WriteFileBytes(folder_->File("tinyproxy.conf"),
                         "Port " + std::to_string(tinyproxy_port_) +
                             "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                             "BasicAuth proxyuser proxy-secret\nLogLevel Critical\n");
    tinyproxy_ = new test::ChildProcess({"tinyproxy", "-d", "-c", folder_->File("tinyproxy.conf")});
    socks_port_ = test::FreePort();
    microsocks_ = new test::ChildProcess({"microsocks", "-i", "127.0.0.1", "-p", std::to_string(socks_port_), "-u",
                                          "socksuser", "-P", "socks-secret"});
    tinyproxy_ok_ = tinyproxy_->Started() && test::WaitForPort(tinyproxy_port_);
    microsocks_ok_ = microsocks_->Started() && test::WaitForPort(socks_port_);
  }
  static void TearDownTestSuite() {
    delete microsocks_;
    delete tinyproxy_;
    delete folder_;
    delete server_;
  }
  void SetUp() override {
    ASSERT_NE(server_->Port(), 0) << "the test server did not start";
    ASSERT_TRUE(tinyproxy_ok_) << "tinyproxy did not start";
    ASSERT_TRUE(microsocks_ok_) << "microsocks did not start";
  }

  static TProxyValues Chosen(TProxyProtocol protocol, int port, bool login, std::u16string user,
                             std::u16string password) {
    TProxyValues v;
    v.AutoDetect = false;
    v.UseProxy = true;
    v.Protocol = protocol;
    v.ProxyServer = u"127.0.0.1";
    v.ProxyPort = port;
    v.UseLogin = login;
    v.UserName = std::move(user);
    v.Password = std::move(password);
    return v;
  }

  std::string Get(TProxySettings& settings) {
    THttpClient client;
    settings.ApplyTo(client);
    TMemoryStream response;
    client.Get(server_->Url("/hello"), response);
    return response.DataString();
  }

  static test::ForumTestServer* server_;
  static test::TempFolder* folder_;
  static test::ChildProcess* tinyproxy_;
  static test::ChildProcess* microsocks_;
  static int tinyproxy_port_, socks_port_;
  static bool tinyproxy_ok_, microsocks_ok_;
};

test::ForumTestServer* ProxyThroughServers::server_ = nullptr;
test::TempFolder* ProxyThroughServers::folder_ = nullptr;
test::ChildProcess* ProxyThroughServers::tinyproxy_ = nullptr;
test::ChildProcess* ProxyThroughServers::microsocks_ = nullptr;
int ProxyThroughServers::tinyproxy_port_ = 0;
int ProxyThroughServers::socks_port_ = 0;
bool ProxyThroughServers::tinyproxy_ok_ = false;
bool ProxyThroughServers::microsocks_ok_ = false;

TEST_F(ProxyThroughServers, HttpProxyWithLogin) {
  TProxySettings settings;
  settings.SetValues(Chosen(ppHTTP, tinyproxy_port_, true, u"proxyuser", u"proxy-secret"));
  EXPECT_EQ(Get(settings), "hello");
  // The request went through the proxy, which says so.
  EXPECT_NE(test::ReadFileBytes(server_->File("get.txt")).find("tinyproxy"), std::string::npos);

  // Without a login the proxy asks for one; a wrong one it refuses (with a
  // status of its own choice).
  for (const auto& [values, codes] :
       {std::pair{Chosen(ppHTTP, tinyproxy_port_, false, u"proxyuser", u"proxy-secret"), std::vector<int>{407}},
        std::pair{Chosen(ppHTTP, tinyproxy_port_, true, u"proxyuser", u"wrong"), std::vector<int>{401, 407}}}) {
    settings.SetValues(values);
    try {
      Get(settings);
      ADD_FAILURE() << "the proxy let a request through without its login";
    } catch (const EHttpProtocolError& e) {
      EXPECT_NE(std::find(codes.begin(), codes.end(), e.ErrorCode), codes.end()) << e.ErrorCode;
      // The message never repeats the password.
      EXPECT_EQ(Utf16ToUtf8(e.Message()).find("secret"), std::string::npos);
      EXPECT_EQ(Utf16ToUtf8(e.Message()).find("wrong"), std::string::npos);
    }
  }
}

// The test server also acts as an HTTP proxy that wants a digest login.
TEST_F(ProxyThroughServers, DigestLoginForGetAndForumPost) {
  const std::string count_file = server_->File("proxied.txt");
  TProxySettings settings;
  settings.SetValues(Chosen(ppHTTP, server_->Port(), true, u"digestuser", u"digest-secret"));
  EXPECT_EQ(Get(settings), "hello");
  EXPECT_EQ(test::ReadFileBytes(count_file), "1");

  // A forum request through the proxy: the body goes again after the challenge.
  test::WriteFileBytes(server_->File("reply.bin"), std::string(4, '\0'));
  THttpClient client;
  settings.ApplyTo(client);
  TForumDataPost post;
  post.WriteHeader(u"LISTGROUPS");
  try {
    post.Post(client, server_->Address());
    ADD_FAILURE() << "an empty reply was taken";
  } catch (const EForumError& e) {
    EXPECT_EQ(e.Message(), msg::kForumTruncatedReply);
  }
  EXPECT_EQ(test::ReadFileBytes(count_file), "2");
  EXPECT_EQ(test::ReadFacts(server_->File("request.txt"))["length"], "15");

  settings.SetValues(Chosen(ppHTTP, server_->Port(), true, u"digestuser", u"wrong"));
  try {
    Get(settings);
    ADD_FAILURE() << "a wrong digest login was taken";
  } catch (const EHttpProtocolError& e) {
    EXPECT_EQ(e.ErrorCode, 407);
  }
  EXPECT_EQ(test::ReadFileBytes(count_file), "2");
}

TEST_F(ProxyThroughServers, Socks5WithLogin) {
  TProxySettings settings;
  settings.SetValues(Chosen(ppSOCKS5, socks_port_, true, u"socksuser", u"socks-secret"));
  EXPECT_EQ(Get(settings), "hello");

  for (const auto& values : {Chosen(ppSOCKS5, socks_port_, false, u"socksuser", u"socks-secret"),
                             Chosen(ppSOCKS5, socks_port_, true, u"socksuser", u"wrong")}) {
    settings.SetValues(values);
    try {
      Get(settings);
      ADD_FAILURE() << "the SOCKS proxy let a request through without its login";
    } catch (const EHttpError& e) {
      EXPECT_EQ(Utf16ToUtf8(e.Message()).find("secret"), std::string::npos);
    }
  }
}

TEST_F(ProxyThroughServers, AutoDetectWithNothingDetectedGoesDirect) {
  ProxyEnvironment env(nullptr, nullptr);
  TProxySettings settings;
  THttpClient client;
  // The client was set up for a SOCKS proxy that is not there.
  client.Socks.Host = u"127.0.0.1";
  client.Socks.Port = test::FreePort();
  client.Socks.Version = svSocks5;
  settings.ApplyTo(client);
  EXPECT_EQ(client.Socks.Version, svNoSocks);
  EXPECT_EQ(client.Socks.Host, u"");
  TMemoryStream response;
  client.Get(server_->Url("/hello"), response);
  EXPECT_EQ(response.DataString(), "hello");
  EXPECT_EQ(test::ReadFileBytes(server_->File("get.txt")).find("tinyproxy"), std::string::npos);
}

}  // namespace
}  // namespace vtq
