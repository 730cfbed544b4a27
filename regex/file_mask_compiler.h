#pragma once
// The regex-mask compiler of file mask lists: a whole list such as
// '\.txt$;\.doc$' compiles into one combined pattern with one top-level
// alternative per mask (more where a mask has its own top-level
// alternation). "," ";" ":" and line breaks separate masks, "/" and "\"
// match either path separator and make their mask a path mask, and the
// leading and trailing spaces of each mask are ignored. Regex masks are
// case-sensitive and carry no anchors of their own.
//
// InstallFileMaskRegexCompiler makes TFileMasks use this compiler; the
// program calls it at start-up (a self-registering object in a static
// library would be dropped by the linker).
#include <memory>
#include <string>

#include "pattern/file_masks.h"
#include "regex/regex_compiler.h"
#include "regex/regex_parser.h"

namespace vtq {

class TRegexParserFileMask : public TRegexParser {
 public:
  explicit TRegexParserFileMask(bool Placeholders) : TRegexParser(Placeholders) {}

  TPatternTokenVerdict ParseLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreak(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseLineBreakLiteral(TPatternMatcherState* State) override;
  TPatternTokenVerdict ParseClassChar(TPatternMatcherState* State) override;
  void FinishTree() override;

 private:
  // A separator between masks at the top level: a new separator token, or
  // the current one extended to End.
  void AddSeparator(int32_t End);
  // Whether the next token goes to the top level of the tree.
  bool AtTopLevel() const;
};

class TRegexCompilerFileMask : public TRegexCompiler, public TFileMaskRegexCompiler, public TFileMaskSplitter {
 public:
  TRegexCompilerFileMask();
  ~TRegexCompilerFileMask() override;

  // ---- TFileMaskRegexCompiler ----
  void StartCombinedPattern() override;
  bool AddCombinedMasks(const std::u16string& Text, TPatternTokenEvent Event, TPatternActionData* Data) override;
  std::u16string ErrorMessage() const override { return TRegexCompilerBase::ErrorMessage(); }
  int32_t ErrorStart() const override { return TRegexCompilerBase::ErrorStart(); }
  int32_t ErrorEnd() const override { return TRegexCompilerBase::ErrorEnd(); }
  void TakePatterns(std::unique_ptr<TPattern>& NamePattern, std::unique_ptr<TPattern>& PathPatternOut) override;

  // ---- compiler steps ----
  void Reset() override;
  void CreateParts(bool APlaceholders) override;
  void DiscardPattern() override;
  // The output is optimized when it is handed over, with the path pattern.
  void OptimizePattern() override {}
  void CompileCharacter(TRegexTreeToken* Token) override;
  TPatternChar* CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) override;
  void CompileExtension(TRegexTreeToken* Token) override;

  // Closes the mask compiled last: binds the event and data of its list to
  // it, moves it to the path pattern when it holds a separator, and lets the
  // next token start a new top-level alternative.
  void CloseMask();

 private:
  TPatternTokenEvent MaskEvent;
  TPatternActionData* MaskData = nullptr;
};

// Makes TFileMasks compile regex masks with TRegexCompilerFileMask.
void InstallFileMaskRegexCompiler();

}  // namespace vtq
