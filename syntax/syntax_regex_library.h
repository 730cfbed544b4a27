#pragma once
// The colouring of a library entry's summary: a header line in the comment
// colour, then the regex in its flavor's regex colouring and, after a form
// feed, the replacement in its flavor's replacement colouring with its group
// references checked against the regex of the same pass. Two owned colourers
// do the pieces, each into a syntax data of its own, so that bracket matching
// stays inside a piece; the composite data holds their runs in text order.
#include <functional>
#include <memory>
#include <string>

#include "syntax/syntax_regex.h"
#include "syntax/syntax_regex_flavors.h"

namespace vtq {

// The composite data: its own runs plus one data per piece.
class TSyntaxDataRegexLibrary : public TSyntaxData {
 public:
  ~TSyntaxDataRegexLibrary() override;
  std::unique_ptr<TSyntaxDataRegex> RegexData;
  std::unique_ptr<TSyntaxDataRegex> ReplaceData;
  // Where each piece's runs start; -1 when the last pass did not colour it.
  int32_t RegexStart = -1;
  int32_t ReplaceStart = -1;
  // Only -1 does anything: it clears this data and both pieces (every pass
  // colours the whole text anew, so a partial reset has nothing to keep).
  void Reset(int32_t Value) override;
};

class TSyntaxParserRegexLibrary : public TSyntaxParserRegex {
 public:
  TSyntaxParserRegexLibrary();
  ~TSyntaxParserRegexLibrary() override;
  std::u16string ClassName() const override { return u"TSyntaxParserRegexLibrary"; }

  // The pieces' colourers (they hide the base's parser objects, which the
  // composite pass never uses).
  std::unique_ptr<TSyntaxParserRegexFlavored> RegexParser;
  std::unique_ptr<TSyntaxParserRegexReplaceFlavored> ReplaceParser;

  // The entry shown: its regex flavor and replacement flavor, each with the
  // preset's caption. The entry's options come through OnOptions (inherited),
  // which both pieces ask.
  TSyntaxRegexFlavorEvent OnEntryFlavor;
  TSyntaxRegexReplaceFlavorEvent OnEntryReplaceFlavor;

  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  // The piece under the position answers; the header has no brackets.
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;

 private:
  // Colours [From, To) of the bound text with Part into Data and appends the
  // runs to the composite pass.
  void ColorPiece(TSyntaxDataRegexLibrary& D, TSyntaxParser& Part, TSyntaxDataRegex& Data, int32_t From,
                  int32_t To);
  void BindGroupChecks(const TRegexTree* Tree);
};

}  // namespace vtq
