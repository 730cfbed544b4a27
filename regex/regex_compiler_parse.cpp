// The compiler's use of its parser: creating it with the tree, and parsing a
// range of the source into the tree.
#include "regex/regex_compiler.h"
#include "regex/regex_parser.h"

namespace vtq {

void TRegexParserDeleter::operator()(TRegexParser* Parser) const { delete Parser; }

TRegexCompiler::~TRegexCompiler() {
  Reset();
  ForwardRefs.clear();
  Nestings.clear();
  Parser.reset();
}

void TRegexCompiler::CreateParts(bool APlaceholders) {
  Parser.reset(new TRegexParser(APlaceholders));
  Tree = std::make_unique<TRegexTree>(true);
  Tree->Options = std::make_unique<TRegexOptions>();
}

TRegexTreeToken* TRegexCompiler::ParseRange(int32_t StartPos, int32_t EndPos) {
  if (!Combining) Reset();
  if (SharedGroupNames) {
    Parser->OnCheckBackRef = [this](int32_t, const std::u16string& Name, bool) {
      return !Name.empty() && SharedGroups && SharedGroups->FindByName(Name);
    };
  } else {
    Parser->OnCheckBackRef = nullptr;
  }
  Parser->OnGetPlaceholder = OnGetPlaceholder;
  Parser->OnGetPlaceholderBackref = OnGetPlaceholderBackref;
  Parser->Parse(Source, StartPos, EndPos, Tree.get());
  ErrorToken = Tree->FirstError();
  return ErrorToken;
}

}  // namespace vtq
