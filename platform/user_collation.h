#pragma once
// Texts compared the way the user's locale sorts them: glibc's collation of
// the LC_COLLATE locale (LC_ALL, then LC_COLLATE, then LANG; "C.UTF-8" when
// none of them names an installed locale). Where case does not matter, both
// texts are case-folded first. Where the collation calls two texts equal that
// differ (beyond case, where case does not matter), their code points decide,
// so distinct texts never compare equal: two texts compare 0 exactly when
// their keys (UserCollationKey) are equal.
//
// Thread-safe. SetUserCollation pins the locale (tests); the locales it
// replaces stay alive, so a comparison running on another thread meanwhile
// ends on the old one.
#include <cstdint>
#include <string>
#include <string_view>

namespace vtq {

// The text in the form the comparison works on: UTF-32, folded to lower
// case when case does not matter. Sorting many texts builds this once each.
std::wstring UserCollationKey(std::u16string_view Text, bool CaseSensitive);
// The same folding as UserCollationKey, kept in UTF-16: two texts are the
// same text for the comparison exactly when their folded forms are equal.
std::u16string UserCollationFold(std::u16string_view Text, bool CaseSensitive);

// <0, 0 or >0 for two keys of UserCollationKey (of the same case rule).
int32_t CompareUserCollationKeys(const std::wstring& A, const std::wstring& B);
// The two texts compared; 0 only for equal folded texts.
int32_t CompareUserLocale(std::u16string_view A, std::u16string_view B, bool CaseSensitive);

// Pins the collation to a locale name ("C.UTF-8"); an empty name goes back
// to the environment. False (and no change) when the locale is not
// installed.
bool SetUserCollation(const std::string& LocaleName);
// The locale name in use.
std::string UserCollationName();

}  // namespace vtq
