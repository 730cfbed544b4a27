#pragma once
// Literal-list matching: TPatternStrings finds, in a text buffer, the first
// place where any string of a fixed list occurs, in one pass and without a
// regex; TPatternStringsHex does the same for byte strings over the raw bytes
// of a byte store. Both build a character trie once, when created, and search
// with one partial match per length that advances one character at a time.
//
// The result of a search: among the strings that occur in the range, the one
// whose occurrence begins first in search direction; among those beginning at
// the same place the longest; among equal strings the first listed.
//
// A copy (CreateCopy) shares the immutable trie and has its own search state,
// so copies may search in different threads at once; one object serves one
// search at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/binary_store.h"
#include "buffer/edit_data.h"

namespace vtq {

// The failure links of a trie, built once with it and shared by copies: for
// each node the node of its longest proper suffix that is also in the trie
// (-1 the top), its depth, and the deepest node of its suffixes (itself
// included) where a string ends (-1 none). With them a search that neither
// needs whole words nor an exact range reads every character once, however
// many partial matches overlap.
struct TLiteralTrieLinks {
  std::vector<int32_t> Fail;
  std::vector<int32_t> Depth;
  std::vector<int32_t> Out;
};

// The fields both list classes share: the options, the shared trie and the
// state of one search. Unit is a trie character (a UTF-16 unit or a byte),
// TBuffer the store the list searches.
template <typename Unit, typename TBuffer>
class TPatternStringsBase {
 public:
  // One trie node. The children of a node (and the top level) occupy
  // consecutive indices sorted by Ch; a node at depth d stands for the first d
  // characters (in search direction) of the strings passing through it.
  struct TNode {
    Unit Ch = 0;               // after case mapping when Caseless
    int32_t StringIndex = -1;  // lowest index of a string ending here; -1 none
    int32_t FirstChild = -1;   // -1 when the node has no children
    int32_t LastChild = -1;
  };

  // --- Fields ---
  bool Caseless = false;
  bool Backward = false;
  bool WholeWords = false;
  bool Exact = false;
  int32_t Count = 0;
  int32_t MaxLength = 0;
  int32_t RootFirst = 0;
  int32_t RootLast = -1;
  int32_t NodeCount = 0;
  std::shared_ptr<const std::vector<TNode>> Nodes;
  std::shared_ptr<const TLiteralTrieLinks> Links;
  TBuffer* Buffer = nullptr;  // not owned; nil when no search is active
  PosKVEdit StartPos;
  int32_t EndOffset = 0;
  PosKVEdit MatchStart;
  PosKVEdit MatchEnd;
  int32_t MatchIndex = -1;
  bool PrevWordChar = false;
  std::vector<PosKVEdit> StatePos;
  std::vector<int32_t> StateNode;

  // Sizes the search state for MaxLength.
  void InitState();

 protected:
  TPatternStringsBase() = default;
  TPatternStringsBase(bool caseless, bool backward, bool wholeWords, bool exact)
      : Caseless(caseless), Backward(backward), WholeWords(wholeWords), Exact(exact) {}
  // Takes the options and the shared trie of source, with a search state of
  // its own.
  void CopyOptionsFrom(const TPatternStringsBase& source);
  // Starts a search: false (and Buffer nil) when the list is empty or the
  // range is not usable.
  bool BeginSearch(const PosKVEdit& startPos, int32_t endOffset, TBuffer* buffer);
};

class TPatternStrings : public TPatternStringsBase<char16_t, TKVEditorData> {
 public:
  // Strings[0 .. High] are the list (Count = High + 1). A High beyond the
  // vector is clipped to it; an empty string is never found.
  TPatternStrings(const std::vector<std::u16string>& Strings, int32_t High, bool Caseless, bool Backward,
                  bool WholeWords, bool Exact);
  static std::unique_ptr<TPatternStrings> CreateCopy(const TPatternStrings& Source);

  // Searches Buffer from StartPos towards EndOffset (leftwards when Backward)
  // and returns the found string's index, or -1 (Buffer then becomes nil).
  // An empty range, a range pointing against the search direction, or one
  // outside the buffer finds nothing.
  int32_t FindFirst(const PosKVEdit& StartPos, int32_t EndOffset, TKVEditorData* Buffer);
  // Goes on after the last match; -1 in Exact mode or when the last match
  // ended at the end of the range.
  int32_t FindNext();

 private:
  TPatternStrings() = default;
  int32_t Search();
};

// Strings of bytes over the raw bytes of a byte store.
class TPatternStringsHex : public TPatternStringsBase<uint8_t, TKVEditorDataBinary> {
 public:
  // ByteStrings[0 .. High]; Caseless folds the ASCII letters a-z to A-Z in the
  // strings and in the data alike, bytes 128-255 stay as they are.
  TPatternStringsHex(const std::vector<std::string>& ByteStrings, int32_t High, bool Caseless, bool Backward,
                     bool WholeWords, bool Exact);
  static std::unique_ptr<TPatternStringsHex> CreateCopy(const TPatternStringsHex& Source);

  // As TPatternStrings::FindFirst, over the raw bytes of a byte store.
  int32_t FindFirst(const PosKVEdit& StartPos, int32_t EndOffset, TKVEditorDataBinary* Buffer);

 private:
  TPatternStringsHex() = default;
};

// True for the characters a whole-word search treats as word characters:
// general category Lu, Ll, Lt, Lm, Lo, Mn, Mc, Me, Nd, Nl or Pc.
bool IsLiteralListWordChar(char16_t c);

}  // namespace vtq
