#pragma once
// Composite colourers. TSyntaxParserOverlay layers two to four parsers over
// one text: each layer colours into a syntax data of its own (threaded
// layers in the background), and the overlay's runs hold the combined index
// c0 + c1 * Multipliers[1] + ..., a mixed-radix number whose lowest digit is
// the first layer, with one combined colour entry per combination. The
// first layer added has the last word on colours, the last one on line
// colours. The layers are not owned: FreeWithParsers frees an overlay with
// its layers.
//
// TSyntaxParserPlugIn colours through another parser (its PlugIn) into a
// private syntax data; a descendant maps those runs to colours of its own.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/exception.h"
#include "platform/threads.h"
#include "syntax/syntax_parser.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(ESyntaxOverlayError, Exception);

inline constexpr int32_t kOverlayMaxLayers = 4;

class TSyntaxParserOverlay;

class TSyntaxDataOverlay : public TSyntaxData {
 public:
  // One layer data per layer of the parser (its CreateSyntaxData).
  static std::unique_ptr<TSyntaxDataOverlay> CreateForParser(TSyntaxParserOverlay& Parser);
  // The same with Data (taken over) as layer Index.
  static std::unique_ptr<TSyntaxDataOverlay> CreateWithLayer(TSyntaxParserOverlay& Parser, int32_t Index,
                                                             std::unique_ptr<TSyntaxData> Data);
  ~TSyntaxDataOverlay() override;

  std::array<std::unique_ptr<TSyntaxData>, kOverlayMaxLayers> Layers;
  int32_t LayerCount = 0;
  std::array<int32_t, kOverlayMaxLayers> Multipliers{};
  // Guarded by the overlay lock (layer threads report through LayerParsed).
  std::array<bool, kOverlayMaxLayers> LayerThreaded{};
  std::array<bool, kOverlayMaxLayers> LayerStarted{};
  std::array<int32_t, kOverlayMaxLayers> LayerFrom{};
  std::array<int32_t, kOverlayMaxLayers> LayerTo{};
  std::array<int32_t, kOverlayMaxLayers> ChangedFrom{-1, -1, -1, -1};
  std::array<int32_t, kOverlayMaxLayers> ChangedTo{};
  bool NotifyPending = false;

  std::unique_ptr<TSyntaxData> Clone() const override;
  void Assign(const TSyntaxData& Source) override;
  // -1 all runs, 0 the own runs, > 0 the own runs and the layers whose bit is
  // set, < -1 every layer's Reset(Value) (and the own runs when a layer has
  // nothing parsed then).
  void Reset(int32_t Value) override;
  bool IsRangeParsed(int32_t From, int32_t To) const override;
  void BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback, int32_t Argument) override;
  // Combines the layers that are not colouring in the background.
  void EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) override;
  // The callback of a layer's background pass (runs in that layer's thread).
  void LayerParsed(int32_t AChangedFrom, int32_t AChangedTo, int32_t Index, uint8_t Status);
  // The overlay lock, guarding the layer flags and changed ranges.
  TCriticalSection& LayerLock() const { return layer_lock_; }

 private:
  mutable TCriticalSection layer_lock_;
  std::atomic<bool> own_pass_{false};
};

class TSyntaxParserOverlay : public TSyntaxParser {
 public:
  TSyntaxParserOverlay() = default;
  ~TSyntaxParserOverlay() override = default;
  std::u16string ClassName() const override { return u"TSyntaxParserOverlay"; }
  // Frees the layer parsers, then the overlay.
  static void FreeWithParsers(std::unique_ptr<TSyntaxParserOverlay> Overlay);

  std::array<TSyntaxParser*, kOverlayMaxLayers> Parsers{};  // not owned
  int32_t ParserCount = 0;
  TSyntaxParser* BracketParser = nullptr;
  std::vector<std::unique_ptr<TSyntaxColor>> CombinedColors;
  std::vector<std::unique_ptr<TSyntaxColor>> CombinedLineColors;  // entries may be null

  // Appends a layer; a fifth raises ESyntaxOverlayError.
  void AddParser(TSyntaxParser* Parser);
  // Sizes and fills the combined tables; an overlay without layers raises.
  void BuildColors();
  void RebuildColors();
  const std::array<TSyntaxParser*, kOverlayMaxLayers>& GetParsers() const { return Parsers; }

  int32_t GetColorCount() override { return static_cast<int32_t>(CombinedColors.size()); }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  TSyntaxColor* GetSyntaxColorsLine(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void SetDefaultColors() override;
  void Prepare(TSyntaxData* AData, TKVEditorData* AText) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor* Editor, int32_t Position) override;
  void StopThread() override;
  bool IsLineBased(bool Brackets) override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  void GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) override;
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;
  std::u16string GetMatchingBracketText(int32_t Position, bool& Opening) override;
  std::unique_ptr<TSyntaxData> TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data, TSyntaxParser* OldParser,
                                               bool FreeData) override;

 protected:
  std::unique_ptr<TSyntaxData> TakePartData(TSyntaxParser* Part, TSyntaxData* Data) override;

 private:
  int32_t LayerIndexOf(const TSyntaxParser* Parser) const;
  bool AskLayers(bool Hint, TKVLinearEditor* Editor, int32_t Position);
};

class TSyntaxDataPlugIn : public TSyntaxData {
 public:
  explicit TSyntaxDataPlugIn(std::unique_ptr<TSyntaxData> APlugInData) : PlugInData(std::move(APlugInData)) {}

  std::unique_ptr<TSyntaxData> PlugInData;
  int32_t PlugInFrom = -1;  // range of the last plug-in pass; -1 none
  int32_t PlugInTo = 0;

  std::unique_ptr<TSyntaxData> Clone() const override;
  void Assign(const TSyntaxData& Source) override;
  void Reset(int32_t Value) override;
  void EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) override;
};

// An abstract base: a descendant gives the colours and adds its runs after
// ParseRange of this class has brought PlugInData up to date.
class TSyntaxParserPlugIn : public TSyntaxParser {
 public:
  std::u16string ClassName() const override { return u"TSyntaxParserPlugIn"; }
  TSyntaxParser* PlugIn() const { return plug_in_; }
  void SetPlugIn(TSyntaxParser* Value);
  // Copies what the plug-in supports.
  virtual void SyncFromPlugIn();

  bool IsLineBased(bool Brackets) override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor* Editor, int32_t Position) override;
  void GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) override;
  void FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1, int32_t& Position2,
                    int32_t& Position3, int32_t& Position4, uint8_t& Status) override;
  std::u16string GetMatchingBracketText(int32_t Position, bool& Opening) override;
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  std::unique_ptr<TSyntaxData> TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data, TSyntaxParser* OldParser,
                                               bool FreeData) override;

 protected:
  std::unique_ptr<TSyntaxData> TakePartData(TSyntaxParser* Part, TSyntaxData* Data) override;
  // Binds the plug-in to the plug-in data of the bound data.
  TSyntaxDataPlugIn* PreparePlugIn();

 private:
  TSyntaxParser* plug_in_ = nullptr;
};

}  // namespace vtq
