#pragma once
// The colouring parser. A TSyntaxParser knows a language or a notation: bound
// to one view's syntax data and text (Prepare), it colours a range of the
// text into runs (ParseRange) and answers the colour entry and name of each
// colour index. Several editors may share one parser; Prepare binds it before
// every use. TSyntaxParserStatic colours nothing: its TSyntaxDataStatic runs
// are written by the producer of the text.
//
// IKVEditorSyntax is the interface through which editor components reach the
// colouring of a syntax-capable editor object (found with dynamic_cast).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "syntax/syntax_colors.h"
#include "syntax/syntax_data.h"

namespace vtq {

class TKVEditorData;
class TKVLinearEditor;

// Clicks and hints on links and actions: the editor and the text of the link.
using TSyntaxParserEvent = std::function<void(TKVLinearEditor* Editor, const std::u16string& S)>;
using TSyntaxParserPrepareEvent = std::function<void(TSyntaxData* AData, TKVEditorData* AText)>;

class TSyntaxParser : public TObject {
 public:
  TSyntaxParser() = default;
  ~TSyntaxParser() override = default;
  TSyntaxParser(const TSyntaxParser&) = delete;
  TSyntaxParser& operator=(const TSyntaxParser&) = delete;
  std::u16string ClassName() const override { return u"TSyntaxParser"; }

  bool SupportsBrackets = false;   // the parser can find bracket pairs
  bool WantsSingleClick = false;   // single clicks, not only double clicks, go to ClickAt
  bool LineBased = false;          // IsLineBased in normal mode
  bool LineBasedBrackets = false;  // IsLineBased in bracket-matching mode
  TSyntaxParserPrepareEvent OnPrepare;
  // Bound by Prepare, not owned.
  TKVEditorData* Text = nullptr;
  TSyntaxData* SyntaxData = nullptr;

  virtual int32_t GetColorCount() = 0;
  virtual TSyntaxColor* GetSyntaxColors(int32_t Index) = 0;
  // The colour of an index, or nullptr when the index is not one of the parser's.
  TSyntaxColor* ColorEntry(int32_t Index) {
    return Index < 0 || Index >= GetColorCount() ? nullptr : GetSyntaxColors(Index);
  }
  // The colour painted across the whole line of a run of this index, or nullptr.
  virtual TSyntaxColor* GetSyntaxColorsLine(int32_t) { return nullptr; }
  virtual std::u16string GetSyntaxColorNames(int32_t Index) = 0;
  // Binds the parser to a view's data and text, then fires OnPrepare.
  virtual void Prepare(TSyntaxData* AData, TKVEditorData* AText);
  // Colours at least [From, To) of the bound text into the bound data and
  // answers in From and To the range it coloured.
  virtual void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                          bool Flag) = 0;
  virtual bool ClickAt(TKVLinearEditor*, int32_t) { return false; }
  virtual bool HintAt(TKVLinearEditor*, int32_t) { return false; }
  virtual bool IsBusy() { return false; }
  virtual void StartThread(int32_t, int32_t, int32_t, int32_t, bool) {}
  virtual void StopThread() {}
  virtual bool ThreadRunning() { return false; }
  virtual bool UseThread(bool, int32_t, int32_t, int32_t, int32_t) { return false; }
  virtual bool WaitParsed(int32_t, int32_t, bool) { return true; }
  virtual bool RequestParsed(int32_t, int32_t) { return true; }
  virtual bool IsLineBased(bool Brackets) { return LineBasedFor(Brackets); }
  virtual std::unique_ptr<TSyntaxData> CreateSyntaxData();
  virtual void GetActionAt(int32_t, std::u16string& Action1, std::u16string& Action2);
  // The positions of the bracket under the caret (1, 2) and of its partner
  // (3, 4) with a status; the base finds none (positions 1 and 3 are -1).
  virtual void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1,
                            int32_t& Position2, int32_t& Position3, int32_t& Position4, uint8_t& Status);
  virtual std::u16string GetMatchingBracketText(int32_t, bool&) { return {}; }
  // Applies a fresh base scheme with ApplyColors.
  virtual void SetDefaultColors();
  // Takes the syntax data an editor hands over from its old parser. When the
  // old parser is a composite that coloured with this parser as one part,
  // that part's data is the result; otherwise nullptr. The given data is
  // freed (Data reset) when FreeData is set or a part was taken.
  virtual std::unique_ptr<TSyntaxData> TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data, TSyntaxParser* OldParser,
                                                       bool FreeData);
  // Copies the entries the parser needs out of a scheme.
  virtual void ApplyColors(const TSyntaxColors& Scheme) = 0;

  // One entry per colour index for the exports: entry 0 with default colours
  // and index 0's style; the others with index 0's colours and the default as
  // default, RGB values otherwise (system colours through ResolveSystemColor).
  std::vector<std::unique_ptr<TSyntaxColor>> GetExportColors(
      const std::function<TColor(TColor)>& ResolveSystemColor);
  // The base rule of IsLineBased, without dispatch.
  bool LineBasedFor(bool Brackets) const { return Brackets && SupportsBrackets ? LineBasedBrackets : LineBased; }

 protected:
  // For line-based colourers: Offset when it starts a line of the bound text
  // (after a line break, before a character that is none), else the start of
  // the line that the characters before Offset belong to; line breaks belong
  // to the line they end.
  int32_t LineStartAt(int32_t Offset);
  // Offset when it starts a line or ends the text, else the start of the next line.
  int32_t LineEndAt(int32_t Offset);
  // The run of the bound data at a position: its colour, its start and the
  // start of the next run (the end of the bound text for the last run);
  // false without runs.
  bool RunAt(int32_t Position, int32_t& Color, int32_t& From, int32_t& To) const;
  // A composite parser (the plug-in and overlay colourers) gives up the data
  // of its part Part out of its composite data Data; nullptr when Part is
  // none of its parts.
  virtual std::unique_ptr<TSyntaxData> TakePartData(TSyntaxParser* Part, TSyntaxData* Data);
};

// Colours nothing: the producer of the text writes the runs.
class TSyntaxParserStatic : public TSyntaxParser {
 public:
  std::u16string ClassName() const override { return u"TSyntaxParserStatic"; }
  bool IsLineBased(bool) override { return false; }
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  // Everything counts as coloured.
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
};

// Editor objects that colour their text.
class IKVEditorSyntax {
 public:
  virtual ~IKVEditorSyntax() = default;
  virtual TSyntaxParser* GetSyntaxParser() = 0;
  virtual void SetSyntaxParser(TSyntaxParser* Parser) = 0;
  virtual void ResetSyntax(bool Force, int32_t Position) = 0;
  virtual void SetSyntaxData(std::unique_ptr<TSyntaxData> Data) = 0;
  virtual TSyntaxData* GetSyntaxData() = 0;
  virtual void PaintViews() = 0;
};

}  // namespace vtq
