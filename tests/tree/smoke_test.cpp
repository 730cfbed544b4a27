/*
 * Prints the serialized trees of five varied regexes under flavor 0, without checking the text, so
 * it mainly shows that nothing crashes.
 */
#include <gtest/gtest.h>

#include "tree_test_util.h"

namespace vtq::testing {
namespace {

TEST(TreeSmoke, Prints) {
  for (const char16_t* re : {u"a+b", u"(a|)x", u"[^a-z0]\\d\\p{Lu}", u"(?<n>a)(b)\\1(?1)", u"^x$\\b"}) {
    auto e = Explain(0, re, {.Detailed = true, .Helpful = true, .Purpose = rpMatch, .SetOptions = {}});
    std::printf("== %s\n%s", Utf16ToUtf8(re).c_str(), Serialize(*e.Tree).c_str());
  }
}

}  // namespace
}  // namespace vtq::testing
