// Malformed and unusual regexes from every flavor into a few targets: the
// converter never crashes or hangs (the sanitizers watch), and a regex
// never vanishes without a message unless it matches like the empty regex.
#include <climits>
#include <random>

#include "convert/regex_replace_converter.h"
#include "tests/convert/converter_test_util.h"

namespace vtq::testing {
namespace {

constexpr int32_t kSplitNoLimitForTest = -2147483647;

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

// Malformed replacements of every replacement flavor into targets of every
// kind, and random split options between every pair of split flavors:
// nothing crashes or hangs (the sanitizers watch).
TEST(ConverterRobustness, EveryReplaceFlavorTakesHostileInput) {
  const char* const texts[] = {"\\",   "$",     "${",    "${1",    "\\g<",  "\\g<1", "$+{",  "\\x{",
                               "\\x{110000}", "\\o{}", "\\0777", "\\U\\L\\E", "$99999999999", "\\k<",
                               "%1",    "&",     "\\",   "$$",     "\\u",   "\\Q$1", "$<n>",  "\\c"};
  TRegexConverter c;
  TRegexReplaceConverter r;
  TRegexOptionsFlavored so, to;
  TRegexConverterGroupList groups;
  c.SetSourceFlavor(TRegexFlavor(20));
  c.SetTargetFlavor(TRegexFlavor(20));
  c.Purpose = 1;
  c.Convert(u"(a)(?<n>b)", so, to, groups);
  for (int s = 0; s < kRegexReplaceFlavorCount; ++s)
    for (int t : {0, 9, 11, 17, 18, 22, 26, 29, 30, 32, 34, 36, 38, 43})
      for (const char* text : texts) {
        r.SetSourceFlavor(TRegexReplaceFlavor(s));
        r.SetTargetFlavor(TRegexReplaceFlavor(t));
        TRegexOptionsFlavored rso, rto;
        rso.StringSyntax = rto.StringSyntax = (s + t) % 3 == 0;
        r.Convert(Utf8ToUtf16(text), rso, rto, groups, &c);
      }
  std::mt19937 random(82);
  for (int i = 0; i < 20000; ++i) {
    c.SetSourceSplitFlavor(TRegexSplitFlavor(random() % kRegexSplitFlavorCount));
    c.SetTargetSplitFlavor(TRegexSplitFlavor(random() % kRegexSplitFlavorCount));
    const int32_t limits[] = {kSplitNoLimitForTest, INT32_MIN, INT32_MAX, -1, 0, 1, 2, -2};
    int32_t limit = limits[random() % std::size(limits)];
    bool capture = random() & 1, empty = random() & 1;
    c.ConvertSplitOptions(limit, capture, empty);
  }
}

}  // namespace
}  // namespace vtq::testing
