// Source-code templates over any bytes: a load either succeeds or fails with
// one of the reader's messages; a loaded template written and read back
// writes the same bytes again; every function generates code for one action
// and ends, whatever its mode texts hold, with its warnings only where asked.
// Input: the file's bytes (UTF-16LE, a byte-order mark skipped).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/unicode_string_data.h"
#include "codegen/vantorique_template.h"
#include "data/vanto_action.h"
#include "data/vanto_flavor.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "fuzz_input.h"
#include "platform/exception.h"

using namespace vtq;
using namespace vtq::fuzz;

namespace {

// The action every function writes code for, with its parse tree.
struct TFixedAction {
  TFixedAction() {
    Action.SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
    Action.SetPurpose(rpReplace);
    Action.Regex = u"a(b)|\"c\\d'";
    Action.Replace = u"$1";
    Action.Options->CaseInsensitive = true;
    Source = std::make_unique<TKVEditorDataUnicodeString>(Action.Regex);
    Tree.Flavor = Action.Flavor.RegexFlavor;
    Tree.Options = std::make_unique<TRegexOptionsFlavored>();
    static_cast<TRegexOptionsFlavored&>(*Tree.Options).Assign(*Action.Options);
    TRegexParserFlavored parser(false);
    parser.Parse(Source.get(), 0, Source->Size, &Tree);
  }
  TVantoAction Action;
  std::unique_ptr<TKVEditorDataUnicodeString> Source;
  TRegexTreeFlavored Tree;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TFixedAction& fixed = *new TFixedAction();
  const std::string Bytes(reinterpret_cast<const char*>(Data), Size);
  std::unique_ptr<TVantoriqueLanguage> T;
  try {
    T = TVantoriqueLanguage::LoadFromBytes(Bytes, u"f.vqsct");
  } catch (const Exception& E) {
    const std::u16string& M = E.Message();
    Check(M == u"f.vqsct is not a valid Vantorique Source Code Template" ||
              M == u"f.vqsct was created with a more recent version of Vantorique" ||
              M.ends_with(u" is not a valid string style"),
          "a load failure with another message");
    return 0;
  }
  const std::string Saved = T->SaveToBytes();
  Check(TVantoriqueLanguage::LoadFromBytes(Saved, u"g.vqsct")->SaveToBytes() == Saved,
        "a written template that does not write back the same");
  for (auto& [Name, Param] : T->Params) Param->GetValue();
  int32_t Count = 0;
  for (auto& [Description, Function] : T->Functions) {
    if (++Count > 8) break;
    Check(Function->Param[0] < static_cast<int32_t>(T->Params.size()), "a parameter index beyond the list");
    const std::u16string Code = Function->Generate(fixed.Action, fixed.Tree, nullptr, nullptr);
    Check(Function->WorkAction == nullptr, "the working copy kept after generating");
    (void)Code;
  }
  return 0;
}
