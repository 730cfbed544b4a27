#pragma once
// A regex writer for one flavor over a text buffer of its own, shared by the
// writer's tests (U8 prints a UTF-16 text).
#include <string>

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "regex/compiler_test_util.h"

namespace vtq::testing {

struct Writer {
  TKVEditorDataUnicodeString Out;
  TRegexGenerator G;
  explicit Writer(int flavor) {
    G.Flavor = TRegexFlavor(flavor);
    G.Output = &Out;
    G.Clear();
  }
  std::u16string Text() const { return Out.Text; }
};

}  // namespace vtq::testing
