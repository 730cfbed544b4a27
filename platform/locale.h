#pragma once
// The process locale as the system sees it.
//
// AnsiCodePage(): the Windows ANSI code page that corresponds to the user's
// language, derived from LC_ALL, LC_CTYPE or LANG (the first one set). The
// environment variable VANTORIQUE_ANSI_CODEPAGE overrides it (tests pin it).
//
// DecimalSeparator(): the decimal separator of numbers shown to the user; '.'
// unless set with SetDecimalSeparator (tests pin it).
//
// ThousandSeparator(): the separator of digit groups in numbers shown to the
// user (Format's "%n"); ',' unless set with SetThousandSeparator (tests pin
// it).
#include <string_view>

namespace vtq {

int AnsiCodePage();
int AnsiCodePageForLocaleName(std::string_view name);  // "ja_JP.UTF-8" -> 932

char16_t DecimalSeparator();
void SetDecimalSeparator(char16_t c);
char16_t ThousandSeparator();
void SetThousandSeparator(char16_t c);

}  // namespace vtq
