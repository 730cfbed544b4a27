#pragma once
// The help contexts of the Create panel: its insert actions carry them, and
// the insert dialogs' Help buttons open the one of the actions that use them.

namespace vtq {

enum THelpContext : int {
  hcNone = 0,
  hcCharacters = 1110,
  hcUnicode = 1120,
  hcShorthand = 1125,
  hcCharClass = 1130,
  hcAnchors = 1140,
  hcQuantifier = 1150,
  hcGroups = 1160,
  hcComment = 1170,
  hcPosix = 1190,
  hcModes = 1200,
  hcBackreference = 1210,
  hcRecursion = 1220,
  hcNonCapturing = 1230,
  hcLookaround = 1240,
  hcReplaceCharacters = 1410,
  hcReplaceBackreference = 1420,
  hcReplaceSubject = 1430,
};

}  // namespace vtq
