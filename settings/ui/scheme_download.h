#pragma once
// The download of custom colouring schemes from the maker's web service: the
// request addresses, the replies ("ERROR", "LIST", "KVCSCS"), and the state
// of the download form (the listed schemes, what is installed, the files
// marked for uninstalling). Plain code; the form only shows it.
//
// Every request is a GET of the service address, "?" and four numbers joined
// by "+": the opener's two request numbers, the operation (0 list, 1 install,
// 2 update) and the scheme id (0 for the list).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "forum/net/http_client.h"
#include "platform/exception.h"

namespace vtq {

class TCSCSList;
class TProxySettings;

// A list reply that is cut short or holds a number that is not one.
VTQ_DECLARE_EXCEPTION(ESchemeReplyError, Exception);

// The web service of the schemes; the opener passes it in.
inline constexpr char16_t kSchemeServiceAddress[] = u"https://www.kavrel.example/vantorique/schemes";

enum TSchemeOperation : int32_t { soList = 0, soInstall = 1, soUpdate = 2 };

std::u16string SchemeRequestUrl(const std::u16string& Address, int32_t First, int32_t Second, int32_t Operation,
                                int32_t SchemeId);

// The reply's text as lines: UTF-8 (a byte-order mark is dropped), lines
// ending at CR LF, LF or CR.
std::vector<std::u16string> SchemeReplyLines(const std::string& Bytes);

struct TSchemeListEntry {
  int32_t Id = 0;
  std::u16string Name, Masks, Author, AuthorWeb, AuthorEmail, FileTypeWeb, FileName, Added, Updated;
  std::u16string Description;  // composed for the description box
};

// The schemes of a "LIST" reply (its first line included); raises
// ESchemeReplyError when it is cut short or a count or id is not a number.
std::vector<TSchemeListEntry> ParseSchemeList(const std::vector<std::u16string>& Lines);

// A file name the server may name: a plain name ending in ".kvcscs", with no
// folder, no "..", no NUL and no control character.
bool IsPlainSchemeFileName(const std::u16string& Name);

// The scheme file as saved: the reply's lines, each ended by CR LF; in
// UTF-8 with a byte-order mark, or in Windows-1252 when Ansi is set.
std::string SchemeFileBytes(const std::vector<std::u16string>& Lines, bool Ansi);

// An address of a description that may be opened: http, https, ftp and
// mailto addresses ("www." gets "http://", surrounding quotes go); empty for
// any other.
std::u16string OpenableSchemeAddress(std::u16string Address);

class TSchemeDownload {
 public:
  // List is the catalogue to install into (its user folder) and refresh.
  explicit TSchemeDownload(TCSCSList& List);
  ~TSchemeDownload();
  TSchemeDownload(const TSchemeDownload&) = delete;
  TSchemeDownload& operator=(const TSchemeDownload&) = delete;

  std::u16string Address;
  int32_t Request1 = 0;
  int32_t Request2 = 0;
  THttpClient HTTP;
  TProxySettings* Proxy = nullptr;  // applied before each request when set

  std::vector<TSchemeListEntry> Entries;
  // The "安装" column of each entry: "是的", "更新" or "没有".
  std::vector<std::u16string> States;
  std::vector<std::u16string> Marked;  // file names marked for uninstalling
  bool SomethingInstalled = false;
  bool SomethingUpdated = false;
  bool SomethingUninstalled = false;
  bool ListReceived = false;

  // What a request leaves for the user: a message (empty: none) and whether
  // the connection failed (the form then offers the proxy settings).
  struct TOutcome {
    std::u16string Message;
    bool ConnectionFailed = false;
  };
  // The form is shown: clears the flags and fetches the list.
  TOutcome Show();
  TOutcome FetchList();
  struct TButtons {
    bool Install = false, Update = false, Uninstall = false;
  };
  TButtons ButtonsFor(int32_t Row) const;
  TOutcome Install(int32_t Row);
  TOutcome Update(int32_t Row);
  void Uninstall(int32_t Row);
  // The form hides: marked files are deleted from the user folder and the
  // catalogue is read again when anything changed.
  void Hide();
  bool IsMarked(const std::u16string& FileName) const;

 private:
  std::u16string InstalledState(const TSchemeListEntry& Entry) const;
  TOutcome Request(int32_t Operation, int32_t SchemeId, std::vector<std::u16string>& Lines);
  TOutcome SaveScheme(int32_t Row, int32_t Operation);

  TCSCSList& list_;
};

}  // namespace vtq
