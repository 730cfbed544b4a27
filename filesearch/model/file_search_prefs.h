#pragma once
// The settings the file-search model reads (the backup defaults of a cleared
// action, the largest context record). The program installs its settings
// object at start-up; until then, and in tests, an object with the settings'
// defaults answers.
#include "settings/prefs_base.h"

namespace vtq {

const TBrontavelBasePrefs& FileSearchPrefs();
// Prefs stays the caller's and must outlive its use; nullptr goes back to
// the defaults.
void SetFileSearchPrefs(const TBrontavelBasePrefs* Prefs);

}  // namespace vtq
