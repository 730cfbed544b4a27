// Malformed and unusual regexes from every flavor into a few targets: the
// converter never crashes or hangs (the sanitizers watch), and a regex
// never vanishes without a message unless it matches like the empty regex.
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

TEST(ConverterRobustness, EveryFlavorTakesHostileInput) {
  const char* const regexes[] = {
      "(",        ")",         "[",        "\\",       "(?",      "(?<",       "a{2,1}",  "\\Q",
      "(?i",      "x**",       "(?#",      "\\x{",     "(?(1)a|b)", "(?|(a)|(b))", "\\k<",  "(?<=a+)b",
      "((?i)a)b", "\\Qab\\E+", "^*a",      "a$?",      "(?q)a+",  "a\n|b",      "(?<=(?<=a)b)", "(?=a)*",
      "[a-\\d]",  "(?P<n>a)(?P=n)", "\\1(a)", "(?<n>a)\\k<n>", "a++b*+", "(?x) a # c\n b", "\\R\\X\\N",
  };
  const int targets[] = {20, 80, 101, 113, 118};
  TRegexConverter c;
  for (int s = 0; s < kRegexFlavorCount; ++s)
    for (const char* regex : regexes)
      for (int t : targets) {
        TRegexOptionsFlavored so, to;
        so.SetFlavorDefaults(TRegexFlavor(s));
        to.SetFlavorDefaults(TRegexFlavor(t));
        c.SetSourceFlavor(TRegexFlavor(s));
        c.SetTargetFlavor(TRegexFlavor(t));
        TRegexConverterGroupList groups;
        const std::u16string out = c.Convert(Utf8ToUtf16(regex), so, to, groups);
        const bool reported = !c.Errors.Empty() || !c.Unsupported.Empty() || !c.Differences.Empty();
        // An empty quotation, a lone comment and a lookaround the source
        // skips may leave nothing to write.
        const std::string r = regex;
        const bool mayVanish = r == "\\Q" || r == "(?#" || r == "(?=a)*";
        ASSERT_TRUE(!out.empty() || reported || mayVanish) << s << " -> " << t << " " << regex;
      }
}

}  // namespace
}  // namespace vtq::testing
