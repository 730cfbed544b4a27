/*
 * Builds a pattern whose tokens report their matches and failures to a TPatternDebugger. While
 * CompileWithOptions runs, the CompileX overrides note the tree token in hand, and AddToken and
 * OpenNesting tie the pattern tokens that follow to that token's place in the regex, directly or
 * through a hidden group around them. Hidden groups must close in step with the real ones, which
 * CloseNesting, TakeTreeToken and FinishPattern see to. The state they share lasts for one compile
 * and is reset by Compile.
 */
#include "panels/debug_regex_compiler.h"

#include "flavors/flavor_capability_names.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

TDebugRegexCompiler::TDebugRegexCompiler() : TRegexCompilerFlavored(false) { SingleCharTokens = true; }

std::unique_ptr<TPatternDebugger> TDebugRegexCompiler::Compile(const std::u16string& Regex,
                                                               const TRegexOptions& Options) {
  auto debugger = std::make_unique<TPatternDebugger>();
  Debugger = debugger.get();
  CurrentToken = nullptr;
  WrapperPending = false;
  GroupWrappers.clear();
  try {
    debugger->Pattern = CompileWithOptions(Regex, Options);
  } catch (...) {
    // Unwinding destroys the debugger, so the borrowed pointer must not outlive this block.
    Debugger = nullptr;
    CurrentToken = nullptr;
    throw;
  }
  Debugger = nullptr;
  CurrentToken = nullptr;  // it belongs to the tree, which the next compile frees
  return debugger;
}

TPatternGroup* TDebugRegexCompiler::NewGroup(int32_t Number) {
  auto* g = new TPatternGroup(u"", Number);
  AddPatternGroup(g);
  return g;
}

void TDebugRegexCompiler::BindEvents(TPatternToken* Token) {
  if (!CurrentToken || !Debugger) return;
  // Data flagged FreeWithToken belongs to the token and would leak if it were just overwritten.
  if (Token->Data && Token->Data->FreeWithToken) delete Token->Data;
  Token->Data = new TDebugTokenData(CurrentToken->StartPos, CurrentToken->EndPos);
  Token->OnMatch = TPatternTokenEvent::Bind<&TPatternDebugger::OnMatchHook>(Debugger);
  Token->OnFail = TPatternTokenEvent::Bind<&TPatternDebugger::OnFailHook>(Debugger);
}

void TDebugRegexCompiler::TakeTreeToken(TRegexTreeToken* Token) {
  ClosePendingWrapper();
  // Tokens inside a character class do not become current, so the class keeps its own start and
  // end.
  if (!Token->IsInCharClass()) CurrentToken = Token;
}

void TDebugRegexCompiler::ClosePendingWrapper() {
  if (!WrapperPending) return;
  WrapperPending = false;
  // The base version is called because the override would come back here and then look for a group
  // wrapper to close.
  TRegexCompilerFlavored::CloseNesting();
}

TPatternToken* TDebugRegexCompiler::WrapInDebugGroup() {
  // The number -100 makes the OpenNesting override skip its own wrapping, which would otherwise
  // recurse without end.
  OpenNesting(NewGroup(kDebugGroupNumber));
  TPatternToken* wrapper = CurrentNesting()->GroupToken;
  BindEvents(wrapper);
  return wrapper;
}

void TDebugRegexCompiler::AddToken(TPatternToken* Token) {
  if (Token->CaptureGroup || !CurrentToken) {
    TRegexCompilerFlavored::AddToken(Token);
    return;
  }
  if (AspectIn(CurrentToken->Aspect, RegexCalls)) {
    // A call is reported as a whole: what happens inside the called group
    // belongs to the group's own tokens.
    WrapInDebugGroup();
    // The wrapper stays open past this call; the next tree token, the end of the group or the end
    // of the pattern closes it.
    WrapperPending = true;
  } else {
    BindEvents(Token);
    if (!Token->SingleChar) Token->CaptureGroup = NewGroup(kDebugGroupNumber);
  }
  TRegexCompilerFlavored::AddToken(Token);
}

void TDebugRegexCompiler::OpenNesting(TPatternGroup* Group) {
  // The wrapper opens first so that the real group nests inside it: group 3 becomes a -100 group
  // holding group 3.
  if (Group && Group->Number != kDebugGroupNumber) GroupWrappers.insert(WrapInDebugGroup());
  TRegexCompilerFlavored::OpenNesting(Group);
}

void TDebugRegexCompiler::CloseNesting() {
  // A call that comes last in a group still has its wrapper open, and the base would close that
  // instead of the group.
  ClosePendingWrapper();
  TRegexCompilerFlavored::CloseNesting();
  // A group of the regex closes the hidden group opened around it (a group
  // of the DEFINE chains has none).
  const TNesting* outer = CurrentNesting();
  // Wrappers of calls are never put in GroupWrappers, so erase finds nothing for them and they
  // stay open here.
  if (outer && outer->GroupToken->Child == LastToken && GroupWrappers.erase(outer->GroupToken) > 0)
    TRegexCompilerFlavored::CloseNesting();
}

TPattern* TDebugRegexCompiler::FinishPattern() {
  // A regex that ends in a call has no later tree token to close the wrapper.
  ClosePendingWrapper();
  return TRegexCompilerFlavored::FinishPattern();
}

void TDebugRegexCompiler::CompileCharClass(TRegexTreeToken* ClassToken) {
  TakeTreeToken(ClassToken);
  TRegexCompilerFlavored::CompileCharClass(ClassToken);
}

void TDebugRegexCompiler::CompileToken(TRegexTreeToken* Token) {
  TakeTreeToken(Token);
  TRegexCompilerFlavored::CompileToken(Token);
}

void TDebugRegexCompiler::CompileLiteral(TRegexTreeToken* Token) {
  TakeTreeToken(Token);
  TRegexCompilerFlavored::CompileLiteral(Token);
}

void TDebugRegexCompiler::DropCallCapture(TPatternToken* Token) {
  // The call's text is read back from a capture of its own.
  Token->CaptureGroup = Token->SingleChar ? nullptr : NewGroup(kCallCaptureNumber);
}

}  // namespace vtq
