#pragma once
// A compiled replacement text: a list of pieces (literal text, byte strings,
// group references with case handling, placeholders and the special texts)
// and the two switches the replacement flavor sets. Placeholders are named
// values offered by a host (file names, counters) written between percent
// signs with optional formatting options after a colon.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vtq {

class TPatternGroup;
class TPatternPlaceholder;

// One arithmetic step of a placeholder's options.
struct TPlaceholderMath {
  uint8_t Op = 0;  // 0 add, 1 subtract, 2 multiply, 3 divide
  int32_t Value = 0;
};

// The options after the colon of a placeholder.
class TPlaceholderOptions {
 public:
  int32_t Width = 0;
  uint8_t Alignment = 0;       // 1 L, 2 R, 3 C, 4 Z, 5 A, 6 a
  uint8_t CaseConversion = 0;  // 1 upper, 2 lower, 3 title, 4 first letter upper
  int32_t OptionA = -1;        // -1 when absent
  std::vector<TPlaceholderMath> Math;

  void Init();
  bool IsEmpty() const;
};

// Splits a placeholder text such as %name:options%: name becomes %name% and
// the options are parsed; false (and an empty name) when the options do not
// follow the syntax.
bool SplitPlaceholderOptions(TPlaceholderOptions& options, const std::u16string& text, std::u16string& name);
// Parses an option text that starts with ":".
bool ParsePlaceholderOptions(TPlaceholderOptions& options, const std::u16string& text);

// A named value offered by a host. The host owns it and may change Text
// between matches, on the thread that runs the search. Caseless matching
// reads FoldedText / FoldedBytes: a folded copy that follows Text, kept apart
// from it, and computed under the object's own lock so that pattern clones
// running on several threads may share one placeholder.
class TPatternPlaceholder {
 public:
  std::u16string Text;
  std::string Bytes;
  TPatternGroup* CaseGroup = nullptr;
  std::unique_ptr<TPlaceholderOptions> Options;  // owned
  bool Folded = false;  // a folded copy has been made
  TPatternGroup* Group = nullptr;

  explicit TPatternPlaceholder(std::u16string text = std::u16string());
  virtual ~TPatternPlaceholder();
  TPatternPlaceholder(const TPatternPlaceholder&) = delete;
  TPatternPlaceholder& operator=(const TPatternPlaceholder&) = delete;

  // Makes the folded copy (Text lower-cased, Bytes with ASCII letters
  // upper-cased); Text and Bytes themselves stay as they are.
  void FoldCase();
  // The folded forms of the current Text and Bytes.
  std::u16string FoldedText() const;
  std::string FoldedBytes() const;
  // True for a placeholder that the host recognised but rejected.
  virtual bool IsInvalid() const { return false; }

 private:
  void RefreshFolded() const;  // with Lock held
  mutable std::mutex Lock;
  mutable std::u16string FoldedFromText, FoldedTextCopy;
  mutable std::string FoldedFromBytes, FoldedBytesCopy;
  mutable bool HaveFolded = false;
};

// A placeholder the host rejected; its Text is the error message.
class TPatternPlaceholderInvalid : public TPatternPlaceholder {
 public:
  explicit TPatternPlaceholderInvalid(const std::u16string& name);
  bool IsInvalid() const override { return true; }
};

// Asks the host whether a whole placeholder text (such as %name%) names a
// placeholder, and for its object (nullptr or an invalid one when unusable).
using TRegexGetPlaceholderEvent =
    std::function<bool(const std::u16string& placeholder, TPatternPlaceholder*& patternPlaceholder)>;
// Asks the host for the placeholder of a group reference.
using TRegexGetPlaceholderBackrefEvent = std::function<TPatternPlaceholder*(
    std::u16string& placeholder, bool replacementText, const TPlaceholderOptions* options)>;

// The kind of a replacement piece, set by its constructor.
enum TReplaceTokenKind : uint8_t {
  rkText = 0,
  rkBytes,
  rkGroup,
  rkSpecial,
  rkPlaceholder,
};

// Special texts of a replacement piece.
enum TReplaceSpecial : uint8_t {
  rsNone = 0,
  rsLastGroup = 1,      // the text of the last participating group
  rsSubject = 2,        // the whole subject
  rsBeforeMatch = 3,    // the subject before the match
  rsAfterMatch = 4,     // the subject after the match
};

class TReplaceToken {
 public:
  TReplaceTokenKind Kind = rkText;
  std::u16string Text;
  TPatternPlaceholder* Placeholder = nullptr;  // not owned
  TPatternGroup* Group = nullptr;              // not owned
  bool AdaptCase = false;
  uint8_t CaseMode = 0;   // TCaseConversion applied to the group's text
  uint8_t CaseFlags = 0;  // TCaseMode of the case functions
  uint8_t Special = 0;
  std::string Bytes;
  TReplaceToken* Next = nullptr;  // owned by the replacement

  static TReplaceToken* CreateGroupRef(TPatternGroup* group);
  static TReplaceToken* CreateGroup(TPatternGroup* group, uint8_t caseConversion, bool adaptCase, uint8_t caseMode);
  static TReplaceToken* CreateSpecial(uint8_t special, uint8_t caseConversion, bool adaptCase, uint8_t caseMode);
  static TReplaceToken* CreateText(const std::u16string& text);
  static TReplaceToken* CreateBytes(const std::string& bytes);
  static TReplaceToken* CreatePlaceholder(TPatternPlaceholder* placeholder);

  // Copies every field but Next; Group is remapped to the target chains.
  TReplaceToken* Clone(TPatternGroup* sourceGroups, TPatternGroup* targetGroups, TPatternGroup* sourceShared,
                       TPatternGroup* targetShared) const;
};

class TPatternReplacement {
 public:
  TReplaceToken* First = nullptr;  // owns the list
  TReplaceToken* Last = nullptr;
  bool AllowUnsetGroups = true;
  bool NoZeroLength = false;
  // The text refers to a group the regex does not have, which the engine
  // reports at a match, not before: every match is refused.
  bool MissingGroup = false;

  TPatternReplacement() = default;
  ~TPatternReplacement();
  TPatternReplacement(const TPatternReplacement&) = delete;
  TPatternReplacement& operator=(const TPatternReplacement&) = delete;

  void Add(TReplaceToken* piece);
  TPatternReplacement* Clone(TPatternGroup* sourceGroups, TPatternGroup* targetGroups, TPatternGroup* sourceShared,
                             TPatternGroup* targetShared) const;
  // Merges runs of literal text pieces and runs of byte pieces.
  void Prepare();
  bool IsLiteral() const;
  std::u16string LiteralText() const;
  int Count() const;
};

}  // namespace vtq
