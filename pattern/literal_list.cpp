#include "pattern/literal_list.h"

#include <algorithm>

#include "text/unicode.h"

namespace vtq {

namespace {

constexpr TUnicodeCategorySet kWordCategories =
    UnicodeGroupLetter | UnicodeGroupMark | UnicodeCategoryBit(ugcNd) | UnicodeCategoryBit(ugcNl) |
    UnicodeCategoryBit(ugcPc);

// ---------------------------------------------------------------------------
// The trie, laid out depth-first: a level is built at the end of the node
// array, then the subtree of each of its nodes in order.

template <typename Node, typename Str>
void BuildTrie(const std::vector<Str>& strings, std::vector<Node>& nodes, int32_t& rootLast) {
  using Unit = typename Str::value_type;
  struct Frame {
    int32_t first;                // first node of the level
    int32_t count;                // nodes in the level
    int32_t next;                 // next node of the level to give children
    size_t depth;                 // depth of the level's characters (1-based)
    std::vector<int32_t> members;  // indices of the strings passing through
  };

  // Builds one level for `members` at `depth` at the end of `nodes`.
  auto buildLevel = [&](const std::vector<int32_t>& members, size_t depth) {
    const int32_t first = static_cast<int32_t>(nodes.size());
    // Members from the last index to the first, so that among equal strings
    // the lowest index is written last and stays.
    for (auto it = members.rbegin(); it != members.rend(); ++it) {
      const Str& s = strings[static_cast<size_t>(*it)];
      const Unit ch = s[depth - 1];
      auto begin = nodes.begin() + first;
      auto pos = std::lower_bound(begin, nodes.end(), ch, [](const Node& n, Unit c) { return n.Ch < c; });
      if (pos == nodes.end() || pos->Ch != ch) {
        Node n;
        n.Ch = ch;
        pos = nodes.insert(pos, n);
      }
      if (s.size() == depth) pos->StringIndex = *it;
    }
    return Frame{first, static_cast<int32_t>(nodes.size()) - first, 0, depth, members};
  };

  std::vector<int32_t> all;
  for (size_t i = 0; i < strings.size(); ++i)
    if (!strings[i].empty()) all.push_back(static_cast<int32_t>(i));
  std::vector<Frame> stack;
  stack.push_back(buildLevel(all, 1));
  rootLast = stack.back().count - 1;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next >= f.count) {
      stack.pop_back();
      continue;
    }
    const int32_t k = f.first + f.next++;
    std::vector<int32_t> sub;
    for (int32_t m : f.members) {
      const Str& s = strings[static_cast<size_t>(m)];
      if (s.size() > f.depth && s[f.depth - 1] == nodes[static_cast<size_t>(k)].Ch) sub.push_back(m);
    }
    if (sub.empty()) {
      nodes[static_cast<size_t>(k)].FirstChild = -1;
      continue;
    }
    const size_t depth = f.depth + 1;  // f may move once the stack grows
    Frame child = buildLevel(sub, depth);
    nodes[static_cast<size_t>(k)].FirstChild = child.first;
    nodes[static_cast<size_t>(k)].LastChild = child.first + child.count - 1;
    stack.push_back(std::move(child));
  }
}

// The child of `node` (or of the top level for node -1) holding ch; -1 none.
template <typename Node, typename Unit>
int32_t FindChild(const std::vector<Node>& nodes, int32_t first, int32_t last, Unit ch) {
  for (int32_t k = first; k <= last; ++k) {
    const Unit c = nodes[static_cast<size_t>(k)].Ch;
    if (c == ch) return k;
    if (c > ch) break;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// The search, shared by both variants. Reader supplies Read (one unit in
// search direction; false when none can be read), IsWord and WordEndAfter.

template <typename Self, typename Reader>
int32_t SearchCore(Self& s, Reader& reader) {
  const auto& nodes = *s.Nodes;
  auto& pos = s.StatePos;
  auto& node = s.StateNode;
  std::fill(node.begin(), node.end(), -1);
  int32_t top = 0;
  int32_t best = 0;
  s.MatchStart = s.StartPos;
  s.MatchEnd = s.StartPos;
  s.MatchIndex = -1;
  PosKVEdit p = s.StartPos;
  const int32_t startOffset = s.StartPos.Offset;
  auto before = [&](int32_t offset) { return s.Backward ? s.EndOffset < offset : offset < s.EndOffset; };
  auto clear = [&](int32_t i) {
    if (i >= 0 && static_cast<size_t>(i) < node.size()) node[static_cast<size_t>(i)] = -1;
  };
  auto accepts = [&](bool w) {
    return (!s.Exact || p.Offset == s.EndOffset) && (!s.WholeWords || (w && reader.WordEndAfter(p)));
  };

  for (;;) {
    const PosKVEdit q = p;
    typename Reader::Unit c{};
    if (!reader.Read(p, c)) {
      // Nothing more to read: every partial match ends here.
      top = 0;
      break;
    }
    const bool w = s.WholeWords && reader.IsWord(c);

    // Extend the partial matches, longest first.
    for (int32_t i = top; i >= 1; --i) {
      if (i < best) {
        clear(i + 1);
        break;
      }
      const int32_t at = node[static_cast<size_t>(i)];
      if (at < 0) {
        clear(i + 1);
        if (i == top) --top;
        continue;
      }
      const auto& parent = nodes[static_cast<size_t>(at)];
      const int32_t k = parent.FirstChild < 0 ? -1 : FindChild(nodes, parent.FirstChild, parent.LastChild, c);
      if (k < 0) {
        if (i + 1 < s.MaxLength) clear(i + 1);
        if (i == top) --top;
        continue;
      }
      if (i + 1 < s.MaxLength && nodes[static_cast<size_t>(k)].FirstChild >= 0) {
        pos[static_cast<size_t>(i + 1)] = pos[static_cast<size_t>(i)];
        node[static_cast<size_t>(i + 1)] = k;
        if (top < i + 1) top = i + 1;
      } else if (i + 1 < s.MaxLength) {
        clear(i + 1);
      }
      if (nodes[static_cast<size_t>(k)].StringIndex >= 0 && accepts(w)) {
        s.MatchIndex = nodes[static_cast<size_t>(k)].StringIndex;
        s.MatchStart = pos[static_cast<size_t>(i)];
        s.MatchEnd = p;
        best = i + 1;
        clear(i);
        break;
      }
    }

    if (best == 0) {
      bool started = false;
      if ((!s.Exact || q.Offset == startOffset) && (!s.WholeWords || (!s.PrevWordChar && w))) {
        const int32_t j = FindChild(nodes, s.RootFirst, s.RootLast, c);
        if (j >= 0) {
          started = true;
          if (nodes[static_cast<size_t>(j)].FirstChild >= 0) {
            pos[1] = q;
            node[1] = j;
            if (top < 1) top = 1;
          } else {
            clear(1);
          }
          if (nodes[static_cast<size_t>(j)].StringIndex >= 0 && accepts(w)) {
            s.MatchIndex = nodes[static_cast<size_t>(j)].StringIndex;
            s.MatchStart = q;
            s.MatchEnd = p;
            best = 1;
          }
        }
      }
      if (!started) clear(1);
    } else {
      if (top < best) {
        s.PrevWordChar = w;
        break;
      }
      clear(1);
    }

    s.PrevWordChar = w;
    if (!before(p.Offset)) break;
    if (s.Exact && top <= 0) break;
  }
  return s.MatchIndex;
}

// Characters of a text buffer through its stepping.
struct TextReader {
  using Unit = char16_t;
  TPatternStrings& s;
  const TUnicodeCaseTable& lower;
  bool Read(PosKVEdit& p, char16_t& c) {
    const int32_t was = p.Offset;
    c = s.Backward ? s.Buffer->PrevChar(p) : s.Buffer->NextChar(p);
    if (p.Offset == was) return false;
    if (s.Caseless) c = lower[c];
    return true;
  }
  bool IsWord(char16_t c) const { return IsLiteralListWordChar(c); }
  bool WordEndAfter(const PosKVEdit& p) {
    if (s.Backward ? p.Offset <= s.EndOffset : p.Offset >= s.EndOffset) return true;
    PosKVEdit copy = p;
    const char16_t c = s.Backward ? s.Buffer->PrevChar(copy) : s.Buffer->NextChar(copy);
    return !IsLiteralListWordChar(c);
  }
};

// Raw bytes of a byte store, read in chunks so that a long search does not
// ask the buffer for every byte.
struct ByteReader {
  using Unit = uint8_t;
  TPatternStringsHex& s;
  TBytes chunk;
  int32_t chunkStart = 0;
  static constexpr int32_t kChunk = 4096;

  bool ByteAt(int32_t offset, uint8_t& b) {
    if (offset < 0 || offset >= s.Buffer->Size) return false;
    if (offset < chunkStart || offset >= chunkStart + static_cast<int32_t>(chunk.size())) {
      int32_t from = s.Backward ? std::max(0, offset - kChunk + 1) : offset;
      int32_t to = std::min(s.Buffer->Size, from + kChunk);
      chunk = s.Buffer->ReadBytes(s.Buffer->PosAt(from), to);
      chunkStart = from;
      if (offset >= chunkStart + static_cast<int32_t>(chunk.size())) return false;
    }
    b = chunk[static_cast<size_t>(offset - chunkStart)];
    return true;
  }
  static uint8_t Fold(uint8_t b) { return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b; }
  bool Read(PosKVEdit& p, uint8_t& b) {
    const int32_t at = s.Backward ? p.Offset - 1 : p.Offset;
    if (!ByteAt(at, b)) return false;
    p.Offset += s.Backward ? -1 : 1;
    if (s.Caseless) b = Fold(b);
    return true;
  }
  static bool IsWordByte(uint8_t b) {
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_';
  }
  bool IsWord(uint8_t b) const { return IsWordByte(b); }
  bool WordEndAfter(const PosKVEdit& p) {
    if (s.Backward ? p.Offset <= s.EndOffset : p.Offset >= s.EndOffset) return true;
    uint8_t b = 0;
    if (!ByteAt(s.Backward ? p.Offset - 1 : p.Offset, b)) return false;
    return !IsWordByte(b);
  }
};

// The range check shared by both FindFirst: the range must lie in the buffer
// and point in search direction; an empty range finds nothing.
bool UsableRange(const TKVEditorData* buffer, const PosKVEdit& start, int32_t endOffset, bool backward) {
  if (buffer == nullptr) return false;
  if (start.Offset < 0 || start.Offset > buffer->Size || endOffset < 0 || endOffset > buffer->Size) return false;
  return backward ? endOffset < start.Offset : start.Offset < endOffset;
}

template <typename Self>
void InitState(Self& s) {
  const size_t n = static_cast<size_t>(std::max(s.MaxLength + 1, 3));
  s.StatePos.assign(n, PosKVEdit{});
  s.StateNode.assign(n, -1);
}

template <typename Self, typename Str>
void Build(Self& s, std::vector<Str> strings) {
  s.Count = static_cast<int32_t>(strings.size());
  s.MaxLength = 0;
  for (auto& str : strings) {
    if (s.Backward) std::reverse(str.begin(), str.end());
    s.MaxLength = std::max(s.MaxLength, static_cast<int32_t>(std::min<size_t>(str.size(), INT32_MAX - 1)));
  }
  auto nodes = std::make_shared<std::vector<typename Self::TNode>>();
  BuildTrie(strings, *nodes, s.RootLast);
  nodes->shrink_to_fit();
  s.RootFirst = 0;
  s.NodeCount = static_cast<int32_t>(nodes->size());
  s.Nodes = std::move(nodes);
  InitState(s);
}

template <typename Self>
void CopyOptions(Self& to, const Self& from) {
  to.Caseless = from.Caseless;
  to.Backward = from.Backward;
  to.WholeWords = from.WholeWords;
  to.Exact = from.Exact;
  to.Count = from.Count;
  to.MaxLength = from.MaxLength;
  to.RootFirst = from.RootFirst;
  to.RootLast = from.RootLast;
  to.NodeCount = from.NodeCount;
  to.Nodes = from.Nodes;
  InitState(to);
}

template <typename Str>
std::vector<Str> TakeList(const std::vector<Str>& strings, int32_t high) {
  const size_t count = high < 0 ? 0 : std::min(strings.size(), static_cast<size_t>(high) + 1);
  return std::vector<Str>(strings.begin(), strings.begin() + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

bool IsLiteralListWordChar(char16_t c) {
  return (UnicodeCategoryBit(UnicodeCategoryTable()[c]) & kWordCategories) != 0;
}

// ---------------------------------------------------------------------------

TPatternStrings::TPatternStrings(const std::vector<std::u16string>& Strings, int32_t High, bool Caseless_,
                                 bool Backward_, bool WholeWords_, bool Exact_)
    : Caseless(Caseless_), Backward(Backward_), WholeWords(WholeWords_), Exact(Exact_) {
  std::vector<std::u16string> list = TakeList(Strings, High);
  if (Caseless) {
    const auto& lower = UnicodeLowerTable();
    for (auto& s : list)
      for (auto& c : s) c = lower[c];
  }
  Build(*this, std::move(list));
}

std::unique_ptr<TPatternStrings> TPatternStrings::CreateCopy(const TPatternStrings& Source) {
  std::unique_ptr<TPatternStrings> copy(new TPatternStrings());
  CopyOptions(*copy, Source);
  return copy;
}

int32_t TPatternStrings::Search() {
  TextReader reader{*this, UnicodeLowerTable()};
  const int32_t result = SearchCore(*this, reader);
  if (result < 0) Buffer = nullptr;
  return result;
}

int32_t TPatternStrings::FindFirst(const PosKVEdit& StartPos_, int32_t EndOffset_, TKVEditorData* Buffer_) {
  Buffer = Buffer_;
  StartPos = StartPos_;
  EndOffset = EndOffset_;
  PrevWordChar = false;
  MatchIndex = -1;
  MatchStart = MatchEnd = StartPos;
  if (NodeCount == 0 || !UsableRange(Buffer, StartPos, EndOffset, Backward)) {
    Buffer = nullptr;
    return -1;
  }
  return Search();
}

int32_t TPatternStrings::FindNext() {
  if (Buffer == nullptr || Exact || MatchIndex < 0) {
    Buffer = nullptr;
    return -1;
  }
  const bool more = Backward ? EndOffset < MatchEnd.Offset : MatchEnd.Offset < EndOffset;
  if (!more) {
    Buffer = nullptr;
    return -1;
  }
  StartPos = MatchEnd;
  return Search();
}

// ---------------------------------------------------------------------------

TPatternStringsHex::TPatternStringsHex(const std::vector<std::string>& ByteStrings, int32_t High, bool Caseless_,
                                       bool Backward_, bool WholeWords_, bool Exact_)
    : Caseless(Caseless_), Backward(Backward_), WholeWords(WholeWords_), Exact(Exact_) {
  std::vector<std::basic_string<uint8_t>> list;
  for (const std::string& s : TakeList(ByteStrings, High)) {
    std::basic_string<uint8_t> b(s.begin(), s.end());
    if (Caseless)
      for (auto& c : b) c = ByteReader::Fold(c);
    list.push_back(std::move(b));
  }
  Build(*this, std::move(list));
}

std::unique_ptr<TPatternStringsHex> TPatternStringsHex::CreateCopy(const TPatternStringsHex& Source) {
  std::unique_ptr<TPatternStringsHex> copy(new TPatternStringsHex());
  CopyOptions(*copy, Source);
  return copy;
}

int32_t TPatternStringsHex::FindFirst(const PosKVEdit& StartPos_, int32_t EndOffset_, TKVEditorDataBinary* Buffer_) {
  Buffer = Buffer_;
  StartPos = StartPos_;
  EndOffset = EndOffset_;
  PrevWordChar = false;
  MatchIndex = -1;
  MatchStart = MatchEnd = StartPos;
  if (NodeCount == 0 || !UsableRange(Buffer, StartPos, EndOffset, Backward)) {
    Buffer = nullptr;
    return -1;
  }
  ByteReader reader{*this, {}, 0};
  const int32_t result = SearchCore(*this, reader);
  if (result < 0) {
    Buffer = nullptr;
  } else {
    Buffer->LocatePos(MatchStart);
    Buffer->LocatePos(MatchEnd);
  }
  return result;
}

}  // namespace vtq
