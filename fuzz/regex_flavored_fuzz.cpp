// The flavored regex parser of every regex flavor, strict and helpful:
// regex text -> flavored parse tree, whose tokens must cover the text.
// Input: [flavor] [options byte] [more options] regex NUL subject.
// The flavor is the first byte modulo the number of flavors; option bit 0
// is helpful mode. The third byte: bits 0-2 the multi-line line breaks,
// bit 3 named duplicates, bit 4 ungreedy, bits 5-7 the grammar choice.
// The options are then restricted to what the flavor offers, as the
// program does before it parses.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_options.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "fuzz_input.h"
#include "regex_options_byte.h"
#include "regex_tree_checks.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // One parser for every input: a parse starts from the same state whatever
  // was parsed before.
  static TRegexParserFlavored parser(false);
  TFuzzInput in(Data, Size);
  const auto flavor = TRegexFlavor(in.Byte() % kRegexFlavorCount);
  const uint8_t flags = in.Byte();
  const uint8_t more = in.Byte();
  const bool utf16 = flags & kUtf16Bit;
  const std::u16string regex = in.Text(utf16);

  auto options = std::make_unique<TRegexOptionsFlavored>();
  SetOptionsFromByte(*options, flags);
  options->MultiLineBreaks = TRegexOptionsMultiLineBreaks((more & 7) % kMultiLineBreaksCount);
  options->NamedDuplicates = more & 0x08;
  options->Ungreedy = more & 0x10;
  options->FlavorChoice = TRegexOptionsFlavorChoice((more >> 5) % kFlavorChoiceCount);
  options->RestrictToFlavor(flavor);

  TKVEditorDataUnicodeString source(regex);
  TRegexTreeFlavored tree;
  tree.Flavor = flavor;
  tree.FlavorName = RegexFlavorName(flavor);
  tree.Options = std::move(options);
  parser.Helpful = flags & kOwnBit;
  parser.Parse(&source, 0, source.Size, &tree);
  CheckTree(tree, 0, source.Size);
  return 0;
}
