#include "filesearch/model/file_search_prefs.h"

#include <atomic>

namespace vtq {

namespace {
std::atomic<const TBrontavelBasePrefs*> g_file_search_prefs{nullptr};
}  // namespace

const TBrontavelBasePrefs& FileSearchPrefs() {
  static const TBrontavelBasePrefs defaults;
  const TBrontavelBasePrefs* prefs = g_file_search_prefs.load();
  return prefs ? *prefs : defaults;
}

void SetFileSearchPrefs(const TBrontavelBasePrefs* Prefs) { g_file_search_prefs.store(Prefs); }

}  // namespace vtq
