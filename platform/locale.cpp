/*
 * Derives a Windows code page from the environment, falling back to 1252, and holds the two number
 * separators. The code page is worked out anew on each call, whereas the separators are
 * process-wide atomics that can be read and set from different threads.
 */
#include "platform/locale.h"

#include <atomic>
#include <cstdlib>
#include <string>

namespace vtq {

int AnsiCodePageForLocaleName(std::string_view name) {
  // "zh_TW.UTF-8" splits into "zh" and "TW": the language is lowered and the region raised, so the
  // comparisons below ignore the case of the name.
  std::string lang, region;
  size_t i = 0;
  while (i < name.size() && name[i] != '_' && name[i] != '.' && name[i] != '@' && name[i] != '-')
    lang.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(name[i++]))));
  if (i < name.size() && (name[i] == '_' || name[i] == '-')) {
    ++i;
    while (i < name.size() && name[i] != '.' && name[i] != '@')
      region.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(name[i++]))));
  }
  if (lang == "ja") return 932;
  // Chinese without one of these three regions, or with none, gets the simplified code page.
  if (lang == "zh") return (region == "TW" || region == "HK" || region == "MO") ? 950 : 936;
  if (lang == "ko") return 949;
  if (lang == "th") return 874;
  // Serbian depends on the region: "sr_RS" gives 1251, "sr" alone or with another region 1250.
  if (lang == "cs" || lang == "sk" || lang == "pl" || lang == "hu" || lang == "sl" || lang == "hr" ||
      lang == "ro" || lang == "sq" || lang == "bs" || (lang == "sr" && region != "RS"))
    return 1250;
  if (lang == "ru" || lang == "uk" || lang == "be" || lang == "bg" || lang == "mk" || lang == "kk" ||
      lang == "ky" || lang == "tt" || lang == "mn" || (lang == "sr" && region == "RS"))
    return 1251;
  if (lang == "el") return 1253;
  if (lang == "tr" || lang == "az") return 1254;
  if (lang == "he" || lang == "iw") return 1255;
  if (lang == "ar" || lang == "fa" || lang == "ur") return 1256;
  if (lang == "et" || lang == "lv" || lang == "lt") return 1257;
  if (lang == "vi") return 1258;
  return 1252;
}

int AnsiCodePage() {
  if (const char* forced = std::getenv("VANTORIQUE_ANSI_CODEPAGE"); forced && *forced) {
    // Only a plain decimal number counts; anything else is an unknown code page (0).
    char* end = nullptr;
    const long cp = std::strtol(forced, &end, 10);
    return (*end == '\0' && cp >= 0 && cp <= 65535) ? static_cast<int>(cp) : 0;
  }
  // The first variable that is set and not empty decides, even when its language is unknown and
  // ends at 1252.
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) {
      std::string_view s(v);
      if (s == "C" || s == "POSIX" || s.rfind("C.", 0) == 0) return 1252;
      return AnsiCodePageForLocaleName(s);
    }
  }
  return 1252;
}

namespace {
std::atomic<char16_t> g_decimal_separator{u'.'};
std::atomic<char16_t> g_thousand_separator{u','};
}

char16_t DecimalSeparator() { return g_decimal_separator.load(); }
void SetDecimalSeparator(char16_t c) { g_decimal_separator.store(c); }
char16_t ThousandSeparator() { return g_thousand_separator.load(); }
void SetThousandSeparator(char16_t c) { g_thousand_separator.store(c); }

}  // namespace vtq
