#include "pattern/split_flavors.h"

namespace vtq {

#include "pattern/split_flavors.inc"

namespace {

// The languages' splits of an empty subject. Without a match, Java, Python,
// JavaScript, .NET and PHP answer the subject itself as the one piece (Perl
// and Ruby drop it as a trailing empty piece); JavaScript answers no piece at
// all when the regex matches the empty subject.
constexpr int kJava = 5, kJava8 = 6, kDotNet11 = 3, kDotNet = 4, kMsie = 8, kJavaScript = 10, kPython = 11,
              kPython35 = 12, kPhpPreg = 15;

TSplitFlavorFlags EmptySubjectSwitches(int flavor) {
  TSplitFlavorFlags f = 0;
  switch (flavor) {
    case kMsie:
    case kJavaScript: f |= TSplitFlavorFlags{1} << sfEmptySubjectMatchNoPiece; [[fallthrough]];
    case kJava:
    case kJava8:
    case kDotNet11:
    case kDotNet:
    case kPython:
    case kPython35:
    case kPhpPreg: f |= TSplitFlavorFlags{1} << sfEmptySubjectPiece; break;
    default: break;
  }
  return f;
}

}  // namespace

TSplitFlavorFlags SplitFlavorFlags(int flavor) {
  return IsValidSplitFlavor(flavor) ? RegexSplitFlavorFlags[flavor] | EmptySubjectSwitches(flavor) : 0;
}

}  // namespace vtq
