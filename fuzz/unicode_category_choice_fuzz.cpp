// The category choice read from a regex text (the Unicode category dialog
// opened on a selection): any text checks the categories its property
// escapes name. What the choice writes reads back to the same categories
// (unless a negation is written as the categories left out),
// and the items it counts never exceed the categories it holds.
// Input: [flavor and mode byte] UTF-8 text. The byte picks one of five
// flavors with category properties, and the negation and class flags.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "fuzz_input.h"
#include "panels/unicode_category_choice.h"
#include "platform/utf.h"

using namespace vtq;
using namespace vtq::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static constexpr TRegexFlavor kFlavors[] = {rfKavrel5, rfPCRE1020, rfJava8, rfPerl522, rfDotNET20};
  TFuzzInput in(Data, Size);
  const uint8_t mode = in.Byte();
  static TUnicodeCategoryChoice choice, again;
  choice.Negated = mode & 0x10;
  choice.InClass = mode & 0x20;
  choice.CanNegateClass = mode & 0x40;
  choice.LoadFromText(Utf8ToUtf16(in.Remaining()));
  int items = 0;
  const TUnicodeCategorySet set = choice.Collect(items);
  Check(items >= 0 && items <= std::popcount(set), "more items than categories");
  TKVEditorDataUnicodeString out;
  TRegexGenerator writer;
  writer.Flavor = kFlavors[(mode & 0x0F) % std::size(kFlavors)];
  writer.Output = &out;
  writer.Clear();
  if (!choice.WriteRegex(writer)) {
    Check(set == 0, "a choice with categories wrote nothing");
    return 0;
  }
  // Negated inside a class that cannot be negated, the choice is written as
  // the categories it leaves out, partly as negated properties ("\P{L}"),
  // which a reading takes as the categories they name.
  if (choice.Negated && choice.InClass && !choice.CanNegateClass) return 0;
  again.LoadFromText(out.GetAllText());
  int itemsAgain = 0;
  const TUnicodeCategorySet back = again.Collect(itemsAgain);
  Check(back == set, "the written categories read back otherwise");
  Check(itemsAgain == items, "the written categories read back as other items");
  return 0;
}
