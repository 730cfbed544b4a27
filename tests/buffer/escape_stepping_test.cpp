// Stepping in the escape encodings (\uXXXX, numeric character references,
// HTML entities) over the contiguous store.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "buffer/contiguous_store.h"

namespace vtq {
namespace {

std::unique_ptr<TKVEditorDataBigBuffer> Store(const std::string& bytes, EncodingId e) {
  return TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), e);
}

// The units read forward and backward, and the cursor after each step.
std::string Walk(TKVEditorData& d, bool backward) {
  std::string out;
  PosKVEdit p = d.PosAt(backward ? d.Size : 0);
  // The limit of 100 steps ends the walk if a step fails to move the cursor, so that a fault shows
  // up as a wrong string instead of a hang.
  for (int guard = 0; guard < 100 && (backward ? p.Offset > 0 : p.Offset < d.Size); ++guard) {
    const char16_t c = backward ? d.PrevChar(p) : d.NextChar(p);
    char step[32];
    // Visible ASCII is printed as itself; a space, a control character or anything above is
    // printed as its number, which keeps the expected strings unambiguous.
    if (c >= 0x21 && c < 0x7F) {
      std::snprintf(step, sizeof step, "%c@%d ", static_cast<char>(c), p.Offset);
    } else {
      std::snprintf(step, sizeof step, "U+%04X@%d ", static_cast<unsigned>(c), p.Offset);
    }
    out += step;
  }
  return out;
}

TEST(EscapeStepping, ReadsEscapesInBothDirections) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    std::string Bytes;
    std::string Forward, Backward;
  };
  // The number after @ is the offset once the unit has been read, so forward steps show the end of
  // an escape and backward steps its start. Values beyond 16 bits lose their upper part: 128512 is
  // 0x1F600 and reads as U+F600, and 1234567890 is 0x499602D2 and reads as U+02D2. The directions
  // can differ: &#x; is one zero unit forwards but four plain characters backwards, and the
  // 13-byte decimal in 143 likewise falls apart into its bytes.
  const std::vector<Case> cases = {
      {"backslash-u", 140, "a\\u20ACb", "a@1 U+20AC@7 b@8 ", "b@7 U+20AC@1 a@0 "},
      {"capital U is no escape", 140, "\\U00e9", "\\@1 U@2 0@3 0@4 e@5 9@6 ", "9@5 e@4 0@3 0@2 U@1 \\@0 "},
      {"bad digit", 140, "\\u00g9", "\\@1 u@2 0@3 0@4 g@5 9@6 ", "9@5 g@4 0@3 0@2 u@1 \\@0 "},
      {"cut at the end", 140, "\\u00e", "\\@1 u@2 0@3 0@4 e@5 ", "e@4 0@3 0@2 u@1 \\@0 "},
      {"decimal and hexadecimal", 141, "&#233;&#xE9;", "U+00E9@6 U+00E9@12 ", "U+00E9@6 U+00E9@0 "},
      {"decimal encoding reads both", 142, "&#233;&#XE9;", "U+00E9@6 U+00E9@12 ", "U+00E9@6 U+00E9@0 "},
      {"entity name", 143, "&eacute;", "U+00E9@8 ", "U+00E9@0 "},
      {"entity names only in 143", 141, "&eacute;", "&@1 e@2 a@3 c@4 u@5 t@6 e@7 ;@8 ",
       ";@7 e@6 t@5 u@4 c@3 a@2 e@1 &@0 "},
      {"amp is not in the table", 143, "&amp;", "&@1 a@2 m@3 p@4 ;@5 ", ";@4 p@3 m@2 a@1 &@0 "},
      {"beyond the plane, decimal", 141, "&#128512;", "U+F600@9 ", "U+F600@0 "},
      {"beyond the plane, hexadecimal", 143, "&#x1F600;", "U+F600@9 ", "U+F600@0 "},
      {"empty hexadecimal reference", 141, "&#x;", "U+0000@4 ", ";@3 x@2 #@1 &@0 "},
      {"zero", 142, "&#0;&#x0;", "U+0000@4 U+0000@9 ", "U+0000@4 U+0000@0 "},
      {"surrogates one per call", 141, "&#xD83D;&#xDE00;", "U+D83D@8 U+DE00@16 ", "U+DE00@8 U+D83D@0 "},
      {"long decimal in 141", 141, "&#1234567890;", "U+02D2@13 ", "U+02D2@0 "},
      {"long decimal in 143 reads back as bytes", 143, "&#1234567890;", "U+02D2@13 ",
       ";@12 0@11 9@10 8@9 7@8 6@7 5@6 4@5 3@4 2@3 1@2 #@1 &@0 "},
      {"short numeric in 143", 143, "x&#65;", "x@1 A@6 ", "A@1 x@0 "},
      {"decimal with a letter", 142, "&#1A;", "&@1 #@2 1@3 A@4 ;@5 ", ";@4 A@3 1@2 #@1 &@0 "},
      {"too short for a reference", 141, "&#;", "&@1 #@2 ;@3 ", ";@2 #@1 &@0 "},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    EXPECT_EQ(Walk(*d, false), c.Forward) << c.Name;
    EXPECT_EQ(Walk(*d, true), c.Backward) << c.Name;
  }
}

TEST(EscapeStepping, AlignsCursorsInsideEscapes) {
  struct Case {
    const char* Name;
    EncodingId Encoding;
    std::string Bytes;
    int32_t Offset, Forward, Backward;
  };
  const std::vector<Case> cases = {
      {"on the u", 140, "a\\u00e9b", 2, 7, 1},
      {"on a digit", 140, "a\\u00e9b", 5, 7, 1},
      {"on the backslash", 140, "a\\u00e9b", 1, 1, 1},
      {"after the fourth digit", 140, "\\u12345", 6, 6, 6},
      {"three digits only", 140, "x\\u123;", 4, 4, 4},
      {"between # and X", 141, "&#XE9;", 2, 6, 0},
      {"between # and x", 141, "a&#xE9;b", 3, 7, 1},
      {"between & and #", 141, "z&#9;", 2, 5, 1},
      {"on the ampersand", 141, "z&#9;", 1, 1, 1},
      {"on the semicolon", 142, "&#65;x", 4, 5, 0},
      {"on a hexadecimal digit", 141, "&#x4142;", 5, 8, 0},
      {"decimal reference with a letter", 142, "&#1A;", 3, 3, 3},
      {"empty hexadecimal reference at the end", 141, "a&#x;", 2, 5, 1},
      {"entity name", 143, "&eacute;", 3, 8, 0},
      {"unknown entity name", 143, "&amp;", 2, 2, 2},
      {"decimal reference holds digits only", 143, "&#a1;", 2, 2, 2},
      {"numeric reference in 143", 143, "x&#65;", 3, 6, 1},
      {"hexadecimal reference in 143", 143, "&#x41;", 2, 6, 0},
      {"plain text", 143, "abc;", 1, 1, 1},
  };
  for (const auto& c : cases) {
    auto d = Store(c.Bytes, c.Encoding);
    PosKVEdit p;
    p.Offset = c.Offset;
    d->AlignPos(p, true);
    EXPECT_EQ(p.Offset, c.Forward) << c.Name;
    // AlignPos moves the cursor it is given, so the offset is set again before the second
    // direction.
    p.Offset = c.Offset;
    d->AlignPos(p, false);
    EXPECT_EQ(p.Offset, c.Backward) << c.Name;
  }
}

// The text has 1 + 6 + 1 + 8 = 16 bytes but four characters. Skipping two from the start passes
// the letter and the reference and stops at 7; going back one returns to 1, where the reference
// begins.
TEST(EscapeStepping, CountsCharactersAndSkips) {
  auto d = Store("a&#233;b&eacute;", 143);
  EXPECT_EQ(d->CountChars(0, d->Size), 4);
  EXPECT_EQ(d->GetAllText(), u"a\u00E9b\u00E9");
  PosKVEdit p = d->PosAt(0);
  d->SkipChars(p, 2);
  EXPECT_EQ(p.Offset, 7);
  d->BackChars(p, 1);
  EXPECT_EQ(p.Offset, 1);
  uint8_t b = 0;
  EXPECT_TRUE(d->NextAnsiChar(p, b));  // MaxCharBytes 10: decoded, and it fits
  EXPECT_EQ(b, 0xE9);
  EXPECT_EQ(p.Offset, 7);
}

}  // namespace
}  // namespace vtq
