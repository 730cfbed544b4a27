/*
 * Checks two conversions behind drag and drop: dragged text to an optional URL, and a list of file
 * names to editor data holding either links or the files' contents. The content cases write real
 * files under /tmp, with the process id in the names so that parallel runs do not collide.
 */
#include "editor/controls/drop_editor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

TEST(DropEditor, DraggedTextOffersAUrl) {
  struct Case {
    const char16_t* text;
    const char* url;  // nullptr: none
  } cases[] = {
      {u"www.x.org", "http://www.x.org"},
      {u"WWW.x.org", "http://WWW.x.org"},
      {u"\"ftp://h/f\"", "\"ftp://h/f\""},
      {u"https://a.b/c", "https://a.b/c"},
      {u"'www.q.de'", "http://www.q.de"},
      {u"file:///tmp/x", "file:///tmp/x"},
      {u"ordinary words", nullptr},
      {u"\"www.x.org'", nullptr},
      {u"see www.x.org", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = DragUrl(c.text);
    // A wrong presence ends the test here, so *url below is not read from an empty optional.
    ASSERT_EQ(url.has_value(), c.url != nullptr) << Utf16ToUtf8(c.text);
    if (c.url) {
      EXPECT_EQ(Utf16ToUtf8(*url), c.url);
    }
  }
}

TEST(DropEditor, DroppedFilesBecomeLinksOrContents) {
  auto links = FilesToData({u"/home/a.txt", u"/home/b c.txt"}, true, encUtf8);
  EXPECT_EQ(Utf16ToUtf8(links->GetAllText()), " file:///home/a.txt \"file:///home/b c.txt\" ");

  std::vector<std::u16string> names;
  for (int i = 0; i < 3; ++i) {
    const std::string name = "/tmp/vtq_drop_" + std::to_string(::getpid()) + "_" + std::to_string(i) + ".txt";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // FilesToData reads it.
    std::ofstream(name) << "part" << i;
    names.push_back(Utf8ToUtf16(name));
  }
  auto one = FilesToData({names[0]}, false, encUtf8);
  EXPECT_EQ(Utf16ToUtf8(one->GetAllText()), "part0");
  auto three = FilesToData(names, false, encUtf8);
  EXPECT_EQ(Utf16ToUtf8(three->GetAllText()), "part0part1part2");
  one.reset();
  for (const auto& n : names) std::remove(Utf16ToUtf8(n).c_str());
  EXPECT_ANY_THROW(FilesToData({u"/nonexistent/vtq/x"}, false, encUtf8));
}

}  // namespace
}  // namespace vtq::test
