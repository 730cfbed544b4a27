#pragma once
// What the Test commands of the action data module keep between commands:
// the matcher of the last find or thread command, the two history menus of
// the Test panel, the HTTP client of the web-page download, the prompt of the
// download box as it was before an error replaced it, and the message boxes
// the data module falls back on when the program gave it none.
#include <memory>
#include <string>
#include <vector>

#include "shell/dm_platform.h"
#include "shell/history_menus.h"
#include "forum/net/http_client.h"
#include "panels/test_threads.h"

namespace vtq {

class TFormHistoryMenu;
class TFormProxySettings;

struct TVantoTestCommands {
  TVantoTestCommands();
  ~TVantoTestCommands();

  std::unique_ptr<TPatternMatcherVanto> FTestMatcher;
  TFileHistoryMenu HistoryTestOpen;
  THistoryMenu HistoryTestURL;
  THttpClient HTTP;
  // The download prompt's lines before the first error replaced them.
  bool PromptSaved = false;
  std::vector<std::u16string> SavedPrompt;
  TDMPlatform* Platform = nullptr;
  std::unique_ptr<TDMPlatform> OwnPlatform;
  std::unique_ptr<TFormProxySettings> ProxyDialog;
  std::unique_ptr<TFormHistoryMenu> HistoryDialog;
};

}  // namespace vtq
