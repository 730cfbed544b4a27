// The compiler's use of its parser: creating it with the tree, and parsing a
// range of the source into the tree.
#include "regex/regex_compiler.h"

#if __has_include("regex/regex_parser.h")
#include "regex/regex_parser.h"
#define VTQ_HAVE_REGEX_PARSER 1
#endif

#include "platform/exception.h"

namespace vtq {

#ifdef VTQ_HAVE_REGEX_PARSER
void TRegexParserDeleter::operator()(TRegexParser* Parser) const { delete Parser; }
#else
void TRegexParserDeleter::operator()(TRegexParser*) const {}
#endif

TRegexCompiler::~TRegexCompiler() {
  Reset();
  ForwardRefs.clear();
  Nestings.clear();
  Parser.reset();
}

void TRegexCompiler::CreateParts(bool APlaceholders) {
#ifdef VTQ_HAVE_REGEX_PARSER
  Parser.reset(new TRegexParser(APlaceholders));
#else
  (void)APlaceholders;
#endif
  Tree = std::make_unique<TRegexTree>(true);
  Tree->Options = std::make_unique<TRegexOptions>();
}

TRegexTreeToken* TRegexCompiler::ParseRange(int32_t StartPos, int32_t EndPos) {
  if (!Combining) Reset();
#ifdef VTQ_HAVE_REGEX_PARSER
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
#else
  (void)StartPos;
  (void)EndPos;
  throw Exception(u"TRegexCompiler: no regex parser in this build");
#endif
  ErrorToken = Tree->FirstError();
  return ErrorToken;
}

}  // namespace vtq
