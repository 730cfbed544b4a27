#pragma once
// TDebugRegexCompiler compiles the current regex for the Debug panel: no
// optimisation, one token per literal character, and every token the user
// wrote carries its place in the regex and the debugger's two events. Every
// group of the regex sits inside a hidden group numbered -100 that reports it
// as one token, and so do the calls of a group; a reported token that is not
// a single character captures into a group numbered -100 of its own, so the
// text it matched can be read back.
#include <memory>
#include <string>
#include <unordered_set>

#include "flavors/regex_compiler_flavored.h"
#include "panels/pattern_debugger.h"

namespace vtq {

class TDebugRegexCompiler : public TRegexCompilerFlavored {
 public:
  // The number of the hidden groups, and of the captures given to calls.
  static constexpr int32_t kDebugGroupNumber = -100;
  static constexpr int32_t kCallCaptureNumber = -1;

  TDebugRegexCompiler();

  // A debugger whose Pattern is the compiled regex, or has none when the
  // regex has an error (read it through ErrorMessage, ErrorStart, ErrorEnd).
  std::unique_ptr<TPatternDebugger> Compile(const std::u16string& Regex, const TRegexOptions& Options);

  void AddToken(TPatternToken* Token) override;
  void OpenNesting(TPatternGroup* Group) override;
  void CloseNesting() override;
  void OptimizePattern() override {}
  TPattern* FinishPattern() override;
  void CompileCharClass(TRegexTreeToken* ClassToken) override;
  void CompileToken(TRegexTreeToken* Token) override;
  void CompileLiteral(TRegexTreeToken* Token) override;
  void DropCallCapture(TPatternToken* Token) override;

 private:
  TPatternDebugger* Debugger = nullptr;     // of the compile in progress
  TRegexTreeToken* CurrentToken = nullptr;  // the tree token being compiled
  bool WrapperPending = false;              // a call's hidden group is still open
  // The hidden groups opened around groups of the regex and not closed yet.
  std::unordered_set<const TPatternToken*> GroupWrappers;

  void TakeTreeToken(TRegexTreeToken* Token);
  void ClosePendingWrapper();
  TPatternToken* WrapInDebugGroup();
  void BindEvents(TPatternToken* Token);
  TPatternGroup* NewGroup(int32_t Number);
};

}  // namespace vtq
