/*
 * Runs a table of paths through matchers from CreatePathMatcher and compares each answer with the
 * expected one. The rows cover absolute POSIX paths, the limits on depth and part length,
 * forbidden characters and the Windows forms.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pattern/file_masks.h"
#include "platform/utf.h"

namespace vtq {
namespace {

struct PosixPathCase {
  std::u16string path;
  bool nameOptional;
  bool accepted;
};

TEST(PathMatcher, AcceptsAbsolutePosixPaths) {
  // With "f" appended this is 255 directories and a name, which is accepted; with "d/f" it is 256
  // directories, which is refused. A single part may likewise have 255 units but not 256.
  std::u16string deep255 = u"/";
  for (int i = 0; i < 255; ++i) deep255 += u"d/";
  const std::u16string part255(255, u'n');
  const std::vector<PosixPathCase> cases = {
      {u"/data/a.txt", false, true},
      {u"/data/a.txt", true, true},
      {u"/data/", true, true},
      {u"/data/", false, false},
      {u"/", true, true},
      {u"/", false, false},
      {u"/a b/c:d\\e", false, true},
      {u"data/a.txt", true, false},
      {u"//a", true, false},
      {u"/a//b", true, false},
      {u"/a|b", true, false},
      {u"/a?", true, false},
      {u"/a*", true, false},
      {u"/a<b>", true, false},
      {u"/\"a\"", true, false},
      {u"/a\rb", true, false},
      {u"/a\nb", true, false},
      {std::u16string(u"/a\0b", 4), true, false},
      {deep255 + u"f", false, true},
      {deep255 + u"d/f", false, false},
      {u"/" + part255, false, true},
      {u"/" + part255 + u"n", false, false},
      {u"/" + part255 + u"/x", false, true},
      {u"/" + part255 + u"n/x", false, false},
      // The Windows forms are unchanged.
      {u"C:\\a\\b.txt", false, true},
      {u"C:/a", false, false},
      {u"\\\\server\\share", false, true},
  };
  for (const PosixPathCase& c : cases) {
    auto matcher = CreatePathMatcher(c.nameOptional);
    // The longest paths exceed 500 units, so the message shows the first 40 and the full length.
    EXPECT_EQ(matcher->FindInString(c.path, false), c.accepted)
        << Utf16ToUtf8(c.path.substr(0, 40)) << " (" << c.path.size() << ") " << c.nameOptional;
  }
}

}  // namespace
}  // namespace vtq
