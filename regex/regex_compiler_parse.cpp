// The compiler's use of its parser: creating it with the tree, and parsing a
// range of the source into the tree.
#include "regex/regex_compiler.h"
#include "regex/regex_feature_sets.h"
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
  } else if (Parser->OnCheckBackRef) {
    Parser->OnCheckBackRef = nullptr;
  }
  // (Copying an empty callback over an empty one still makes a function
  // object and swaps it in: the usual compile has no placeholders.)
  if (OnGetPlaceholder || Parser->OnGetPlaceholder) Parser->OnGetPlaceholder = OnGetPlaceholder;
  if (OnGetPlaceholderBackref || Parser->OnGetPlaceholderBackref)
    Parser->OnGetPlaceholderBackref = OnGetPlaceholderBackref;
  Parser->Parse(Source, StartPos, EndPos, Tree.get());
  // The tree's first error (as Tree->FirstError finds it); the same walk
  // counts for Compile the mode modifiers of an error-free tree.
  ParsedModeModifiers = -1;
  if (Tree->TokenCount > TRegexTree::kMaxTokens) {
    ErrorToken = Tree->Current;
    return ErrorToken;
  }
  TRegexTreeToken* found = nullptr;
  int32_t modes = 0;
  TRegexTree::AnyToken(Tree->Root.get(), [&found, &modes](const TRegexTreeToken* t) {
    if (t->IsError()) {
      found = const_cast<TRegexTreeToken*>(t);
      return true;
    }
    modes += t->TokenType == rttToken && AspectIn(t->Aspect, RegexModeModifiers);
    return false;
  });
  ErrorToken = found;
  if (!found) ParsedModeModifiers = modes;
  return ErrorToken;
}

}  // namespace vtq
