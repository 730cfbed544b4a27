// Environment strings in names: "$NAME" and "${NAME}" expand, everything
// that is not a set variable stays as written.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "platform/environment.h"
#include "platform/utf.h"

namespace vtq {
namespace {

TEST(EnvironmentStrings, ExpandSetVariablesOnly) {
  ASSERT_EQ(setenv("VTQ_ENV_A", "/data", 1), 0);
  ASSERT_EQ(setenv("VTQ_ENV_EMPTY", "", 1), 0);
  unsetenv("VTQ_ENV_UNSET");
  const struct {
    const char16_t* In;
    const char16_t* Out;
  } cases[] = {
      {u"$VTQ_ENV_A/list.txt", u"/data/list.txt"},
      {u"${VTQ_ENV_A}x/list.txt", u"/datax/list.txt"},
      {u"$VTQ_ENV_Ax", u"$VTQ_ENV_Ax"},  // another (unset) name
      {u"a$VTQ_ENV_EMPTY/b", u"a/b"},
      {u"$VTQ_ENV_UNSET/b", u"$VTQ_ENV_UNSET/b"},
      {u"${VTQ_ENV_UNSET}/b", u"${VTQ_ENV_UNSET}/b"},
      {u"${VTQ_ENV_A", u"${VTQ_ENV_A"},
      {u"cost $5 and $", u"cost $5 and $"},
      {u"$$VTQ_ENV_A", u"$/data"},
      {u"名前/$VTQ_ENV_A", u"名前//data"},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExpandEnvironmentStrings(c.In), c.Out) << Utf16ToUtf8(c.In);
  unsetenv("VTQ_ENV_A");
  unsetenv("VTQ_ENV_EMPTY");
}

}  // namespace
}  // namespace vtq
