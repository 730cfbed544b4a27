#pragma once
// The replacement compiler: it parses a replacement text into a flat tree,
// stops at the first error token, and otherwise turns the tokens one by one
// into the pieces of a TPatternReplacement, resolving group references
// against the TPattern of the regex the replacement belongs to.
#include <cstdint>
#include <memory>
#include <string>

#include "pattern/pattern.h"
#include "pattern/replacement.h"
#include "regex/regex_compiler.h"

namespace vtq {

class TKVEditorData;
class TRegexOptions;
class TRegexReplaceParser;

// Frees a replacement parser (its class is only known where parsing happens).
struct TRegexReplaceParserDeleter {
  void operator()(TRegexReplaceParser* Parser) const;
};

class TRegexReplaceCompiler : public TRegexCompilerBase {
 public:
  // With APlaceholders the parser also accepts %name% placeholders.
  explicit TRegexReplaceCompiler(bool APlaceholders);
  ~TRegexReplaceCompiler() override;

  TPattern* Pattern = nullptr;  // not owned; the regex whose groups are used
  std::unique_ptr<TRegexReplaceParser, TRegexReplaceParserDeleter> Parser;
  TKVEditorData* Source = nullptr;  // the replacement text during a compile
  std::unique_ptr<TPatternReplacement> Replacement;  // handed to the caller
  TReplaceToken* LastPiece = nullptr;
  // When set, group names are looked up along this chain instead of in Pattern.
  TPatternGroup* NameGroups = nullptr;
  // A reference to a group the regex lacks makes a replacement that every
  // match refuses (TPatternReplacement::MissingGroup); unset, it inserts nothing.
  bool MissingGroupFailsAtMatch = false;

  void Reset() override;
  virtual void CreateParts(bool APlaceholders);
  virtual void CreateReplacement();
  virtual void ParseAndCompile(int32_t From, int32_t To);
  virtual void CompileToken(TRegexTreeToken* Token);

  // The replacement of a range of a caller's buffer, every option off; nil
  // when it has an error.
  std::unique_ptr<TPatternReplacement> CompileBuffer(TPattern* APattern, TKVEditorData* Buffer, int32_t From,
                                                     int32_t To);
  // As CompileReplacement, with the given options copied into the tree first.
  std::unique_ptr<TPatternReplacement> CompileWithOptions(TPattern* APattern, const std::u16string& Text,
                                                          const TRegexOptions& Options);

  // The group a reference names: by name along NameGroups or the pattern, by
  // number along the pattern's groups (group 0 for 0).
  TPatternGroup* FindGroup(int32_t Number, const std::u16string& Name) const;
  // Whether the referenced group exists; the parser asks it.
  bool CheckBackRef(int32_t Number, const std::u16string& Name, bool ReplacementText) const;
  void AddLiteral(const std::u16string& Text);
  void AddBytes(const std::string& Bytes);
  void AddPiece(TReplaceToken* Piece);

 protected:
  // For derived compilers whose constructor calls its own CreateParts.
  struct TDeferParts {};
  explicit TRegexReplaceCompiler(TDeferParts) {}

  // A compile with the tree's options as they are.
  std::unique_ptr<TPatternReplacement> CompileRange(TPattern* APattern, TKVEditorData* Buffer, int32_t From,
                                                    int32_t To);
  // Parses Source between the offsets into Tree.
  virtual void ParseText(int32_t From, int32_t To);
  void CompileLiteral(TRegexTreeToken* Token);
  void CompileGroupRef(TRegexTreeToken* Token);
  void CompilePlaceholder(TRegexTreeToken* Token);
  void AddSpecial(uint8_t Special, TRegexTreeToken* Token);
};

// Compiles a replacement text against a pattern; nil when the text has an
// error (the compiler's ErrorMessage tells which).
std::unique_ptr<TPatternReplacement> CompileReplacement(TRegexReplaceCompiler& Compiler, TPattern* Pattern,
                                                        const std::u16string& Text);

}  // namespace vtq
