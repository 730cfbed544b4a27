#pragma once
// Helpers of the template tests: template files from lines, actions on a
// preset, and a fixture that generates a function's code for an action.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../flavors/flavored_parser_test_util.h"
#include "codegen/vantorique_template.h"
#include "data/vanto_action.h"
#include "data/vanto_flavor.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "tree/vantorique_tree.h"
#include "tree/vantorique_tree_replace.h"

namespace vtq::test {

// The bytes of a template file: byte-order mark, UTF-16 little-endian, CR LF
// after every line.
inline std::string TemplateBytes(const std::vector<std::u16string>& Lines, const char16_t* Break = u"\r\n",
                                 bool Mark = true) {
  std::string bytes = Mark ? "\xFF\xFE" : "";
  auto put = [&](char16_t C) {
    bytes.push_back(static_cast<char>(C & 0xFF));
    bytes.push_back(static_cast<char>(C >> 8));
  };
  for (const std::u16string& line : Lines) {
    for (char16_t c : line) put(c);
    for (const char16_t* b = Break; *b; ++b) put(*b);
  }
  return bytes;
}

inline std::string ErrorText(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& e) {
    return Utf16ToUtf8(e.Message());
  }
  return "";
}

inline std::unique_ptr<TVantoAction> ActionOn(const char16_t* Preset, TRegexPurpose Purpose = rpMatch,
                                              const std::u16string& Regex = u"") {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(Preset));
  a->SetPurpose(Purpose);
  a->Regex = Regex;
  return a;
}

// The parse tree of the action's regex, read with its flavor and options.
inline testing::FlavoredParse ParseAction(const TVantoAction& Action) {
  return testing::ParseFlavored(Action.Flavor.RegexFlavor, Action.Regex, false,
                                [&](TRegexOptionsFlavored& O) { O.Assign(*Action.Options); });
}

// A template "test" with one function, and the action it generates for.
class GenerateFixture : public ::testing::Test {
 protected:
  TVantoriqueLanguage T{u"Test", u"/templates/test.vqsct", ssAsIs};
  std::unique_ptr<TVantoAction> A = ActionOn(u"perl522");
  TVantoriqueFunction* F = &T.AddFunction(u"f", std::make_unique<TVantoriqueFunction>(&T));
  const TVantoriqueTree* RegexExplanation = nullptr;
  const TVantoriqueTreeReplace* ReplaceExplanation = nullptr;

  std::u16string Gen(const std::u16string& Code) {
    F->Code = Code;
    const testing::FlavoredParse parse = ParseAction(*A);
    return F->Generate(*A, *parse.Tree, RegexExplanation, ReplaceExplanation);
  }
};

}  // namespace vtq::test
