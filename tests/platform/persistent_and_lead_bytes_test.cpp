/*
 * Checks assignment between persistent objects and the lead bytes of double-byte code pages.
 * Assign first tries what the target knows; otherwise the base class asks the source to put itself
 * into the target, and throws if neither can. The code page tests pass the page directly or set it
 * through an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ansi_lead_bytes.h"
#include "platform/persistent.h"
#include "platform/utf.h"

namespace vtq {
namespace {

class Point : public TPersistent {
 public:
  std::u16string ClassName() const override { return u"Point"; }
  // A null source fails the cast as well and reaches the base class, which throws and names it
  // "nil".
  void Assign(const TPersistent* source) override {
    if (auto* p = dynamic_cast<const Point*>(source)) {
      x = p->x;
      return;
    }
    TPersistent::Assign(source);
  }
  int x = 0;
};

class Label : public TPersistent {
 public:
  std::u16string ClassName() const override { return u"Label"; }
  std::u16string text;

 protected:
  // A label knows how to put itself into a point.
  void AssignTo(TPersistent* dest) const override {
    if (auto* p = dynamic_cast<Point*>(dest)) {
      p->x = static_cast<int>(text.size());
      return;
    }
    TPersistent::AssignTo(dest);
  }
};

TEST(Persistent, AssignGoesThroughAssignToAndFailsForUnrelatedClasses) {
  Point a, b;
  b.x = 7;
  a.Assign(&b);
  EXPECT_EQ(a.x, 7);

  Label l;
  l.text = u"abc";
  a.Assign(&l);
  EXPECT_EQ(a.x, 3);

  try {
    // Label has no Assign of its own and Point no AssignTo, so both directions end in the base
    // class. The message names the source first.
    l.Assign(&a);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"无法将 Point 赋值给 Label");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), u"无法将 nil 赋值给 Point");
  }
}

TEST(AnsiLeadBytes, FollowTheCodePage) {
  EXPECT_FALSE(IsDoubleByteCodePage(1252));
  EXPECT_FALSE(IsDoubleByteCodePage(0));
  EXPECT_FALSE(IsDoubleByteCodePage(999999));  // no converter
  for (int cp : {932, 936, 949, 950}) EXPECT_TRUE(IsDoubleByteCodePage(cp)) << cp;
  // Shift-JIS: 0x81-0x9F and 0xE0-0xFC lead; ASCII and half-width katakana do not.
  EXPECT_TRUE(IsLeadByteOfCodePage(932, 0x81));
  EXPECT_TRUE(IsLeadByteOfCodePage(932, 0x9F));
  EXPECT_TRUE(IsLeadByteOfCodePage(932, 0xE0));
  EXPECT_FALSE(IsLeadByteOfCodePage(932, 0x41));
  EXPECT_FALSE(IsLeadByteOfCodePage(932, 0xB1));
  // 0x7C can be the second byte of a Shift-JIS pair, but it never starts one.
  EXPECT_FALSE(IsLeadByteOfCodePage(932, 0x7C));
  EXPECT_TRUE(IsLeadByteOfCodePage(936, 0xB0));
  EXPECT_FALSE(IsLeadByteOfCodePage(1252, 0xE9));
}

TEST(AnsiLeadBytes, SystemCodePageComesFromTheLocale) {
  const char* saved = std::getenv("VANTORIQUE_ANSI_CODEPAGE");
  // Copied because setenv may invalidate the pointer from getenv. Afterwards saved only tells a
  // variable that was unset from one that was empty.
  const std::string keep = saved ? saved : "";
  setenv("VANTORIQUE_ANSI_CODEPAGE", "932", 1);
  EXPECT_TRUE(SystemLocaleIsDoubleByte());
  EXPECT_TRUE(IsAnsiLeadByte(0x81));
  EXPECT_TRUE(AnsiLeadBytes().test(0xE0));
  setenv("VANTORIQUE_ANSI_CODEPAGE", "1252", 1);
  EXPECT_FALSE(SystemLocaleIsDoubleByte());
  EXPECT_FALSE(IsAnsiLeadByte(0x81));
  if (saved)
    setenv("VANTORIQUE_ANSI_CODEPAGE", keep.c_str(), 1);
  else
    unsetenv("VANTORIQUE_ANSI_CODEPAGE");
}

}  // namespace
}  // namespace vtq
