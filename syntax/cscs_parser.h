#pragma once
// Custom colouring schemes (".kvcscs" files): a scheme describes a kind of
// file with regular expressions. TCSCSFile reads the stored format line by
// line; TCSCSParser loads a scheme (LoadScheme) and colours any text with it,
// in the caller's thread or, for long texts, in its colouring thread.
//
// A scheme is a main scheme and subschemes (TCSCSSubSyntax, index 0 the main
// scheme), each with elements (TCSCSColor): a regex, a colour, a switch to
// another subscheme, an action for clicks and bracket capture groups. All
// element regexes of a subscheme form one combined pattern, so each step of
// a pass is one search for the nearest match of any element.
//
// Colour ids: the main scheme's base id is 0 and its elements have the ids
// 1 to n; each later subscheme takes the number of ids given out so far as
// its base id, its elements following it. An id equal to a base id is that
// subscheme's plain text.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pattern/pattern_matcher.h"
#include "platform/exception.h"
#include "syntax/syntax_threaded.h"

namespace vtq {

// A scheme file or element that cannot be loaded (the loader replaces the
// message by one naming the file).
VTQ_DECLARE_EXCEPTION(ECSCSError, Exception);

enum TCSCSAction : uint8_t {
  actNone = 0,
  actExecute = 1,
  actOpenEditor = 2,
  actEmail = 3,
  actOpenBrowser = 4,
  actOpenEditorAtLine = 5,
};

// A click or hint on a clickable run: the editor, the element's action, the
// run's start and the next run's start, the run's text and the parameters.
using TCSCSActionEvent =
    std::function<void(TKVLinearEditor* Editor, TCSCSAction Action, int32_t Start, int32_t Stop,
                       const std::u16string& S, const std::u16string& Param1, const std::u16string& Param2)>;

// The stored format as a list of lines with a read cursor. Every read takes
// the line under the cursor; reading past the last line fails (ECSCSError).
class TCSCSFile {
 public:
  explicit TCSCSFile(std::vector<std::u16string> Lines) : lines_(std::move(Lines)) {}
  // The lines of a file: a byte-order mark selects UTF-8 or UTF-16, else the
  // system's ANSI code page; lines end at CR, LF or CR LF. The platform's
  // file errors propagate unchanged.
  static std::vector<std::u16string> ReadFileLines(const std::u16string& FileName);
  // The same for the bytes of a file.
  static std::vector<std::u16string> LinesFromBytes(const std::string& Bytes);

  int32_t Version = 0;
  // More than 13 lines, "KVCSCS" exactly, a version from 1 to 5 (then read).
  bool CheckHeader();
  std::u16string ReadLine();
  bool ReadBool();
  int32_t ReadInteger();
  // A count of records or lines that follow: never more than the lines left.
  int32_t ReadCount();
  // An integer mapped to a colour index of version 5 (0 for any outside the version's range).
  int32_t ReadColorIndex();
  std::u16string ReadText();
  std::u16string ReadLines();
  int32_t LinesLeft() const { return static_cast<int32_t>(lines_.size()) - cursor_; }

 private:
  std::vector<std::u16string> lines_;
  int32_t cursor_ = 0;
};

// A fixed bracket group of the pairing or nesting list.
class TCSCSBracketGroup : public TObject {
 public:
  bool WithinOneSubscheme = false;
  TCSCSBracketGroup* NestingGroup = nullptr;  // not owned
};
// Sorted, case-sensitive, owning; a second entry with a name is ignored.
using TCSCSBracketGroupList = std::map<std::u16string, std::unique_ptr<TCSCSBracketGroup>>;

// One element of a subscheme.
class TCSCSColor : public TPatternActionData {
 public:
  int32_t Id = 0;
  std::u16string Name;
  int32_t ColorIndex = 0;  // colour entry number: 0 or index + 1
  TSyntaxColor Color;
  TSyntaxColor LineColor;
  int32_t Switch = 0;  // 0 none, 1 go back, n >= 2 subscheme n - 2
  bool ToEndOfLine = false;
  bool LineColorFromTarget = false;
  TCSCSAction Action = actNone;
  std::unique_ptr<TPatternReplacement> Param1;
  std::unique_ptr<TPatternReplacement> Param2;
  TPatternGroup* OpenGroup = nullptr;   // of the subscheme's pattern
  TPatternGroup* CloseGroup = nullptr;
  TCSCSBracketGroup* PairingGroup = nullptr;  // owned by the pairing list
  TCSCSBracketGroup* NestingGroup = nullptr;  // owned by the nesting list
  std::unique_ptr<TPatternReplacement> PairingReplacement;
  std::unique_ptr<TPatternReplacement> NestingReplacement;
  bool WithinOneSubscheme = false;
  std::unique_ptr<TPatternReplacement> CloseText;
};

class TCSCSSubSyntax : public TObject {
 public:
  enum : uint8_t { stNested = 0, stToggle = 1 };

  std::vector<std::unique_ptr<TCSCSColor>> Elements;
  std::u16string Name;
  TSyntaxColor TextColor;
  TSyntaxColor LineColor;
  int32_t TextColorIndex = 0;
  int32_t LineColorIndex = 0;
  std::u16string Text1;
  std::u16string Text2;
  int32_t BaseId = 0;
  uint8_t Type = stToggle;
  std::unique_ptr<TPatternMatcher> Matcher;

  // Creates an element and adds its regex to the combined pattern that the
  // thread's regex compiler builds; ECSCSError for a bad regex, parameter or
  // bracket group.
  TCSCSColor* AddElement(const std::u16string& Name, const std::u16string& Regex, bool CaseInsensitive, bool DotAll,
                         bool FreeSpacing, int32_t ColorIndex, int32_t Switch, bool ToEndOfLine,
                         bool LineColorFromTarget, TCSCSAction Action, const std::u16string& Param1,
                         const std::u16string& Param2, bool SpellCheck, const std::u16string& OpenGroup,
                         const std::u16string& CloseGroup, const std::u16string& PairingGroup,
                         const std::u16string& NestingGroup, bool WithinOneSubscheme,
                         TCSCSBracketGroupList& PairingList, TCSCSBracketGroupList& NestingList,
                         const std::u16string& CloseText, TPatternTokenEvent Matched);
  // Ends the combined pattern; it becomes the matcher's.
  void FinishPattern();
  // The pattern under construction (the compiler's) or the finished one.
  TPattern* CurrentPattern() const { return building_ ? building_ : (Matcher ? Matcher->Pattern.get() : nullptr); }

 private:
  TPattern* building_ = nullptr;
};

// A plain bracket pair.
class TCSCSBracket : public TObject {
 public:
  std::u16string OpenText;
  std::u16string CloseText;
  bool Nested = false;
  uint8_t Kind = 0;
};

struct TCSCSActionData {
  int32_t Start = 0;
  TCSCSAction Action = actNone;
  std::u16string Param1;
  std::u16string Param2;
};

// A bracket captured by an element (bracket mode): its range, its pairing
// group and the links to its partners (-2 not yet known, -1 none).
struct TCSCSBracketData {
  int32_t Start = 0;
  int32_t Stop = 0;
  TCSCSBracketGroup* Group = nullptr;  // not owned
  int32_t Partner = -2;
  int32_t NestingPartner = -2;
  bool Opening = false;
};

class TCSCSSyntaxData : public TSyntaxDataThreaded {
 public:
  std::unique_ptr<TSyntaxData> Clone() const override;
  void Assign(const TSyntaxData& Source) override;
  void Reset(int32_t Value) override;
  void InvalidateFrom(int32_t Position) override;
  void BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback, int32_t Argument) override;
  void EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) override;

  void AddAction(const TCSCSActionData& Record) { pass_actions_.push_back(Record); }
  void AddBracket(const TCSCSBracketData& Record) { pass_brackets_.push_back(Record); }
  // The stored bracket records (current positions as of the last pass);
  // the bracket search writes the partner links under the lock.
  std::vector<TCSCSBracketData>& BracketRecords() { return brackets_; }
  // The stored action record starting at a current position, or nullptr.
  const TCSCSActionData* ActionAt(int32_t Start) const;
  const std::vector<TCSCSActionData>& Actions() const { return actions_; }

 private:
  int32_t CurrentOf(int32_t Stored) const;
  void MergeBrackets(int32_t From, int32_t To, bool Whole);
  std::vector<TCSCSActionData> actions_;  // current positions as of the last pass
  std::vector<TCSCSActionData> pass_actions_;
  std::vector<TCSCSBracketData> brackets_;
  std::vector<TCSCSBracketData> pass_brackets_;
};

class TCSCSParser : public TSyntaxParserThreaded {
 public:
  TCSCSParser();
  ~TCSCSParser() override;
  std::u16string ClassName() const override { return u"TCSCSParser"; }

  std::u16string SyntaxName;
  std::u16string Extensions;
  std::u16string AuthorName;
  std::u16string AuthorEmail;
  std::u16string AuthorWeb;
  std::u16string FileTypeWeb;
  bool Selectable = false;
  std::u16string Comments;
  std::u16string Example;
  TCSCSActionEvent OnAction;
  TCSCSActionEvent OnHint;

  std::vector<std::unique_ptr<TCSCSSubSyntax>> SubSyntaxes;  // [0] the main scheme
  std::vector<std::unique_ptr<TCSCSBracket>> Brackets;
  TCSCSBracketGroupList PairingGroups;
  TCSCSBracketGroupList NestingGroups;
  bool HasGoBack = false;
  bool HasRegexBrackets = false;

  // Replaces the scheme with the file's. A missing or unreadable file raises
  // the platform's error; any other failure "<file> is not a valid KVCSCS file".
  void LoadScheme(const std::u16string& FileName);
  // The same from lines already read (FileName only names the file in the error).
  void LoadSchemeLines(std::vector<std::u16string> Lines, const std::u16string& FileName);
  virtual void ReadElements(TCSCSFile& F, TCSCSSubSyntax& Sub);
  void AddBracket(const std::u16string& Open, const std::u16string& Close, bool Nested, uint8_t Kind);
  TCSCSSubSyntax* AddSubSyntax(const std::u16string& Name, uint8_t Type, int32_t ColorIndex, int32_t LineColorIndex,
                               bool SpellCheck, const std::u16string& Text1, const std::u16string& Text2);
  void SetMainColor(int32_t ColorIndex, bool SpellCheck);
  // The number of colour ids given out so far.
  int32_t IdCount() const;
  // The subscheme an id belongs to (the main scheme for ids 0 or less).
  int32_t SubSyntaxOfId(int32_t Id) const;
  // The element of an id, or nullptr for a subscheme's plain text.
  TCSCSColor* ElementOfId(int32_t Id) const;

  int32_t GetColorCount() override { return IdCount(); }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  TSyntaxColor* GetSyntaxColorsLine(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t Index) override;
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void SetDefaultColors() override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor* Editor, int32_t Position) override;
  void GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) override;
  void AbortPass() override;
  // Position1 is the position and Position2 the caller's stop on entry;
  // MatchBrackets: the bracket at the position, CheckNesting: the enclosing
  // pair, Ahead: the enclosing pair searched ahead as well (the editor's
  // bracket commands). Status 0 matched, 1 badly nested, 2 unmatched;
  // Position1 -1: none.
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Ahead, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;
  // With regex brackets: the closing text of the element whose run holds
  // the bracket at Position, for its match there, and whether that bracket
  // is an opening one. With plain brackets: the partner text of the last
  // bracket found and whether that bracket was an opening one.
  std::u16string GetMatchingBracketText(int32_t Position, bool& Opening) override;

 protected:
  // The element whose alternative ended the match (the matcher's callback).
  TPatternTokenVerdict ElementMatched(TPatternMatcherState* State);

 private:
  struct TPass;
  void ClearScheme();
  bool FireAction(const TCSCSActionEvent& Event, TKVLinearEditor* Editor, int32_t Position);
  bool ColourSub(TPass& P, int32_t Sub, int32_t Pos, int32_t& Stop, int32_t& Limit);
  int32_t GoBackTarget(TPass& P, int32_t Sub);
  void CheckGoBack(int32_t Sub) const;
  int32_t EndOfLineAfter(int32_t Position, int32_t Limit);
  void AddBracketRecords(TCSCSSyntaxData& Data, TCSCSColor& E, TPatternMatcher& M);
  // Whether every run of [From, To) belongs to subscheme Sub.
  bool RunsWithinSub(int32_t From, int32_t To, int32_t Sub) const;
  // The partner (Nesting: the nesting partner) of bracket record Index,
  // found by a walk over the records and cached in them.
  int32_t WalkRecords(std::vector<TCSCSBracketData>& R, int32_t Index, bool Nesting);
  bool FindRegexBrackets(bool Match, bool Enclosing, bool Ahead, int32_t A, int32_t B, int32_t& Start,
                         int32_t& Stop, int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status);
  bool FindPlainBrackets(bool Match, bool Enclosing, bool Ahead, int32_t A, int32_t& Start, int32_t& Stop,
                         int32_t& PartnerStart, int32_t& PartnerStop, uint8_t& Status);

  // Held by a pass for each search step and by the editor's thread while it
  // matches again for a closing text: the matchers and matched_ are used by
  // one thread at a time.
  std::mutex match_lock_;
  TCSCSColor* matched_ = nullptr;
  std::u16string partner_text_;
  bool found_opening_ = false;
};

}  // namespace vtq
