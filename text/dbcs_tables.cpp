// The constant forward tables of the East Asian multi-byte code pages and their
// range descriptors.
#include "text/dbcs.h"

namespace vtq {

#include "text/dbcs_tables.inc"

// The four bounds are the first and last lead byte, then the first and last trail byte, so this
// grid spans 94 x 94 cells. The final value is the one EucJpNext also passes to At.
const TEucTable JisX0208Grid{JisX0208Table, 0xA1, 0xFE, 0xA1, 0xFE, 0x30FB};
const TEucTable JisX0212Grid{JisX0212Table, 0xA2, 0xED, 0xA1, 0xFE, 0xFFFD};
const TEucTable KsX1001Grid{KsX1001Table, 0xA1, 0xFD, 0xA1, 0xFE, 0x003F};
const TEucTable Gb2312SymbolGrid{Gb2312SymbolTable, 0xA1, 0xA9, 0xA1, 0xFE, 0x003F};
const TEucTable Gb2312HanziGrid{Gb2312HanziTable, 0xB0, 0xF7, 0xA1, 0xFE, 0x003F};
const TEucTable Cns11643Plane1SymbolGrid{Cns11643Plane1SymbolTable, 0xA1, 0xA6, 0xA1, 0xFE, 0xFFFD};
const TEucTable Cns11643Plane1HanziGrid{Cns11643Plane1HanziTable, 0xC2, 0xFD, 0xA1, 0xFE, 0xFFFD};
const TEucTable Cns11643Plane2Grid{Cns11643Plane2Table, 0xA1, 0xF2, 0xA1, 0xFE, 0xFFFD};
const TEucTable Cns11643Plane14Grid{Cns11643Plane14Table, 0xA1, 0xE7, 0xA1, 0xFE, 0xFFFD};
// Trail bytes start at 0x41 instead of 0xA1, matching what MacKoreanNext accepts after these
// leads: 190 cells a row.
const TEucTable MacKoreanSymbolGrid{MacKoreanSymbolTable, 0xA1, 0xA9, 0x41, 0xFE, 0xFFFD};

}  // namespace vtq
