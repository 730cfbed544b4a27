/*
 * Keeps a tree of clips and folders in which a folder owns a doubly linked list of children and
 * stores the oldest and newest date found below it. Linking, unlinking or dating an item reports
 * the change to its folder, which passes it upward while its own range keeps changing. Loading,
 * copying and clearing suspend these reports and recompute once at the end. The same tree serves
 * copying with new or kept ids, pairwise ordering, export as variant arrays, and XML, where
 * reading and writing recurse from folder to children.
 */
#include "data/clip_items.h"

#include <cmath>
#include <ctime>
#include <cwchar>

#include "buffer/contiguous_store.h"
#include "data/clip_files.h"
#include "data/messages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/object_messages.h"
#include "platform/utf.h"
#include "text/case_conversion.h"

namespace vtq {
namespace {

#include "data/clip_names.inc"

// Copies that keep their id (Clone, CreateSame) bypass this counter, so two live items can carry
// the same id.
uint32_t g_next_id = 256;  // the design's one counter; main thread only

uint32_t TakeClipItemId() { return g_next_id++; }

using TRange = std::pair<TDateTime, TDateTime>;

constexpr char kHexDigits[] = "0123456789ABCDEF";

// 1901-01-01: the first day a clip's date counts in its folder's range.
constexpr TDateTime kFirstRangeDate = 367;

// Strips every code unit up to U+0020 from both ends, control characters as well as spaces: a tab,
// "Ab" and two spaces give "Ab". A text of blanks alone gives an empty string.
std::u16string Trimmed(std::u16string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= u' ') ++a;
  while (b > a && s[b - 1] <= u' ') --b;
  return std::u16string(s.substr(a, b - a));
}

// The locale's collation of the two texts with case ignored: -1, 0 or 1.
int TextCompare(std::u16string_view a, std::u16string_view b) {
  // wcscoll takes wide strings, so the text is folded to lower case and its surrogate pairs are
  // joined: D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone surrogate goes
  // through unchanged.
  const auto wide = [](std::u16string_view s) {
    const std::u16string folded = UnicodeLowerCase(s);
    std::wstring w;
    for (size_t i = 0; i < folded.size(); ++i) {
      char32_t c = folded[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < folded.size() && folded[i + 1] >= 0xDC00 && folded[i + 1] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (folded[++i] - 0xDC00);
      w.push_back(static_cast<wchar_t>(c));
    }
    return w;
  };
  // Both temporary strings live until the end of this full expression, so the pointers stay valid
  // during the call. Only the sign of the result has a meaning, hence the reduction to -1, 0 or 1
  // below.
  const int r = std::wcscoll(wide(a).c_str(), wide(b).c_str());
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// Compares whole milliseconds instead of the doubles, so two dates that convert to the same
// millisecond are equal even if their fractions differ by rounding.
int DateCompare(TDateTime a, TDateTime b) {
  const int64_t x = DateTimeToMilliseconds(a), y = DateTimeToMilliseconds(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

[[noreturn]] void WrongClass(const TClipItem& Source, const TClipItem& Dest) {
  throw EConvertError(Format(msg::kAssignError, {Source.ClassName(), Dest.ClassName()}));
}

[[noreturn]] void InvalidAttribute(const std::u16string& Name, const char16_t* Element) {
  throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Name, Element}));
}

[[noreturn]] void InvalidChild(const std::u16string& Name, const char16_t* Element) {
  throw EKVXMLReader(Format(msg::kXmlInvalidChild, {Name, Element}));
}

// Opens and closes a bulk change of a folder: its children do not update its
// date range one by one; the range is recomputed once at the end.
class TBulk {
 public:
  // Both are defined further down because they need TFolderBulkUpdate, which is declared after
  // this namespace closes.
  explicit TBulk(TClipFolder& f);
  ~TBulk();

 private:
  // Held by reference: the folder must outlive the guard, whose destructor still updates it.
  TClipFolder& f_;
};

// The element name of a child by its class.
std::string_view ElementNameOf(const TClipItem& Item) {
  // The derived classes must be tested before TClipFolder: a feed is a folder too, and with
  // "folder" first it would be written as a plain one and lose its kind on reading. The names have
  // to match those that ReadXMLAt accepts.
  if (dynamic_cast<const TClipFeedReader*>(&Item)) return "rssreader";
  if (dynamic_cast<const TClipFeedWriter*>(&Item)) return "rsswriter";
  if (dynamic_cast<const TClipFolder*>(&Item)) return "folder";
  if (dynamic_cast<const TRecycledClip*>(&Item)) return "recycledclip";
  return "clip";
}

}  // namespace

// Lets TBulk reach the folder's bulk_ counter. Bulk changes may nest, and only the last Close
// recomputes: two Opens make 2, the first Close leaves 1 and does nothing, the second reaches 0
// and updates the range.
class TFolderBulkUpdate {
 public:
  static void Open(TClipFolder& f) { ++f.bulk_; }
  static void Close(TClipFolder& f) {
    if (--f.bulk_ == 0) f.UpdateDateRange();
  }
};

TBulk::TBulk(TClipFolder& f) : f_(f) { TFolderBulkUpdate::Open(f_); }
TBulk::~TBulk() { TFolderBulkUpdate::Close(f_); }

// --- Names, numbers, dates ---

std::u16string_view ClipKindName(int Kind) {
  // An index outside the table gives an empty name instead of a read past its end; the three
  // functions below do the same.
  return Kind >= 0 && Kind < kClipKindCount ? kClipKindNames16[Kind] : std::u16string_view();
}
std::string_view ClipKindNameUtf8(int Kind) {
  return Kind >= 0 && Kind < kClipKindCount ? kClipKindNames8[Kind] : std::string_view();
}
std::u16string_view SortMethodName(int Method) {
  return Method >= 0 && Method < kSortMethodCount ? kSortMethodNames16[Method] : std::u16string_view();
}
std::string_view SortMethodNameUtf8(int Method) {
  return Method >= 0 && Method < kSortMethodCount ? kSortMethodNames8[Method] : std::string_view();
}

// The match is exact, case included. An unknown name raises even when the document is read without
// Strict, since no kind could be chosen for the clip's content.
ClipKind ClipKindFromName(std::u16string_view Name) {
  for (int i = kClipKindCount - 1; i >= 0; --i)
    if (kClipKindNames16[i] == Name) return static_cast<ClipKind>(i);
  throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {std::u16string(Name), u"ClipKind"}));
}

SortMethod SortMethodFromName(std::u16string_view Name) {
  for (int i = kSortMethodCount - 1; i >= 0; --i)
    if (kSortMethodNames16[i] == Name) return static_cast<SortMethod>(i);
  throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {std::u16string(Name), u"SortMethod"}));
}

// Shows the id the next new item will get without using it up.
uint32_t NextClipItemId() { return g_next_id; }

TDateTime ClipNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  localtime_r(&ts.tv_sec, &t);
  TDateTime d = 0;
  // tm_sec can be 60 in a leap second, which is no valid second of a clock time, so it is capped
  // at 59. Nanoseconds are cut to milliseconds, not rounded.
  TryEncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, std::min(t.tm_sec, 59),
                    static_cast<int>(ts.tv_nsec / 1000000), d);
  return d;
}

// --- TClipItem ---

TClipItem::TClipItem() : Id(TakeClipItemId()) {}
TClipItem::TClipItem(uint32_t Id_) : Id(Id_) {}

// The concrete destructors unlink while the item is still of their class (the
// folder is told what it loses); what is left here is only the links.
TClipItem::~TClipItem() {
  if (Parent && Parent->First == this) Parent->First = Next;
  if (Prev) Prev->Next = Next;
  if (Next) Next->Prev = Prev;
}

// Puts the item behind After, or at the head of Folder when After is null. The item must not be
// linked yet, and After must be a child of the same Folder, as only After's neighbours are
// adjusted.
void TClipItem::Link(TClipItem* After, TClipFolder* Folder) {
  Prev = After;
  Parent = Folder;
  if (After) {
    Next = After->Next;
    if (Next) Next->Prev = this;
    After->Next = this;
  } else if (Folder) {
    Next = Folder->First;
    if (Next) Next->Prev = this;
    Folder->First = this;
  }
  // Reported after the links are set, because the folder may walk its children in response. The
  // old range {0, 0} says that the item counted for nothing before.
  if (Folder) Folder->ChildRangeChanged({0, 0}, DateContribution());
}

// Calling it on an item without links changes nothing, so a destructor may run it on an item
// already detached by FreeChildren.
void TClipItem::Unlink() {
  TClipFolder* folder = Parent;
  if (folder && folder->First == this) folder->First = Next;
  Parent = nullptr;
  if (Prev) Prev->Next = Next;
  if (Next) Next->Prev = Prev;
  Prev = Next = nullptr;
  // The item must be out of the list by now: if it held the folder's oldest or newest date, the
  // folder recomputes from its remaining children and would otherwise find it again.
  if (folder) folder->ChildRangeChanged(DateContribution(), {0, 0});
}

// --- TClipFolder: tree and date range ---

TClipFolder::TClipFolder(const std::u16string& Label_) : Label(Label_.empty() ? msg::kClipNewFolder : Label_) {}
// Uses the given id without advancing the counter and leaves Label empty; Clone fills it in
// through Assign.
TClipFolder::TClipFolder(KeepId, uint32_t Id_) : TClipItem(Id_) {}

// Unlinks first, while Oldest and Newest still tell the parent which range it loses.
TClipFolder::~TClipFolder() {
  Unlink();
  FreeChildren();
}

// Deletes the whole subtree with a work list instead of recursion, so the depth of the tree does
// not use up the stack. Children are cut loose before they are deleted, so none of them reports to
// a folder that is itself going away. The folder's own date range is left as it was.
void TClipFolder::FreeChildren() {
  std::vector<TClipItem*> work;
  const auto detach = [&work](TClipFolder* f) {
    for (TClipItem* c = f->First; c;) {
      TClipItem* n = c->Next;
      c->Prev = c->Next = nullptr;
      c->Parent = nullptr;
      work.push_back(c);
      c = n;
    }
    f->First = nullptr;
  };
  detach(this);
  while (!work.empty()) {
    TClipItem* item = work.back();
    work.pop_back();
    // Takes the subfolder's children over into the list first; its destructor then finds no
    // children and does not recurse.
    if (auto* f = dynamic_cast<TClipFolder*>(item)) detach(f);
    delete item;
  }
}

// FreeChildren reports nothing, so it is the closing of the bulk change that resets the range to 0
// and tells the parent.
void TClipFolder::Clear() {
  TBulk bulk(*this);
  FreeChildren();
}

// Counts the clips at every level below; the folders themselves are not counted.
int32_t TClipFolder::ClipCount() const {
  int32_t n = 0;
  std::vector<const TClipFolder*> work{this};
  while (!work.empty()) {
    const TClipFolder* f = work.back();
    work.pop_back();
    for (const TClipItem* c = f->First; c; c = c->Next) {
      if (auto* sub = dynamic_cast<const TClipFolder*>(c)) work.push_back(sub);
      else ++n;
    }
  }
  return n;
}

// Oldest is 0 while nothing below has a date, and {0, 0} is the mark for "no dates" that the range
// functions test with first > 0.
std::pair<TDateTime, TDateTime> TClipFolder::DateContribution() const {
  return Oldest > 0 ? TRange{Oldest, Newest} : TRange{0, 0};
}

// Looks at direct children only. A subfolder answers with its stored range, so that must be up to
// date before its parent recomputes.
void TClipFolder::RecomputeDateRange() {
  Oldest = 0;
  Newest = 0;
  for (const TClipItem* c = First; c; c = c->Next) {
    const TRange r = c->DateContribution();
    if (!(r.first > 0)) continue;
    if (Oldest == 0 || Oldest > r.first) Oldest = r.first;
    if (r.second >= Newest) Newest = r.second;
  }
}

void TClipFolder::UpdateDateRange() {
  const TRange before{Oldest, Newest};
  RecomputeDateRange();
  if (Parent && (Oldest != before.first || Newest != before.second))
    Parent->ChildRangeChanged(before.first > 0 ? before : TRange{0, 0}, DateContribution());
}

// Old and New are what one child contributed before and contributes now, and the child must
// already hold its new state. A full recomputation is needed only when the child may have been the
// one that set a bound and has moved inward.
void TClipFolder::ChildRangeChanged(TRange Old, TRange New) {
  // Nothing is lost here, as the closing of the bulk change recomputes from all children.
  if (bulk_ > 0) return;
  const TRange before{Oldest, Newest};
  const bool added = New.first > 0;
  // With a range of 40000 to 45000, a clip moved from 40000 to 41000 gives up the oldest date, and
  // another child may now hold it: recompute. Moving a clip from 45000 to 46000 loses nothing, so
  // the new date only widens the range.
  const bool lostOldest = Old.first > 0 && Old.first == Oldest && !(added && New.first <= Old.first);
  const bool lostNewest = Old.first > 0 && Old.second == Newest && !(added && New.second >= Old.second);
  if (lostOldest || lostNewest) {
    RecomputeDateRange();
  } else if (added) {
    if (Oldest == 0 || Oldest > New.first) Oldest = New.first;
    if (New.second >= Newest) Newest = New.second;
  }
  if (Parent && (Oldest != before.first || Newest != before.second))
    Parent->ChildRangeChanged(before.first > 0 ? before : TRange{0, 0}, DateContribution());
}

// --- TClipFolder: copying ---

void TClipFolder::Assign(const TClipItem& Source) {
  auto* f = dynamic_cast<const TClipFolder*>(&Source);
  if (!f) WrongClass(Source, *this);
  Label = f->Label;
  Sort = f->Sort;
}

TClipFolder* TClipFolder::CreateSame(TClipItem* After, TClipFolder* Folder) const {
  // Keeps the id but copies no content; the caller does that through Assign and CopyChildren.
  auto* f = new TClipFolder(KeepId{}, Id);
  f->Link(After, Folder);
  return f;
}

TClipFolder* TClipFolder::CreateNew(TClipItem* After, TClipFolder* Folder) const {
  return Create<TClipFolder>(After, Folder, Label);
}

// Children come through Clone, so they keep their ids even when the folder itself was made by
// Duplicate with a new one.
void TClipFolder::CopyChildren(TClipFolder& Target) const {
  {
    TBulk bulk(Target);
    TClipItem* previous = nullptr;
    for (const TClipItem* c = First; c; c = c->Next) previous = c->Clone(previous, &Target);
  }
  // Must follow the inner block: the closing of the bulk change recomputes the range and would
  // overwrite values set earlier.
  Target.Oldest = Oldest;
  Target.Newest = Newest;
}

TClipItem* TClipFolder::Duplicate(TClipItem* After, TClipFolder* Folder) const {
  TClipFolder* f = CreateNew(After, Folder);
  f->Assign(*this);
  CopyChildren(*f);
  return f;
}

TClipItem* TClipFolder::Clone(TClipItem* After, TClipFolder* Folder) const {
  TClipFolder* f = CreateSame(After, Folder);
  f->Assign(*this);
  CopyChildren(*f);
  return f;
}

// --- Ordering ---

int TClipFolder::Compare(const TClipItem& Other, SortMethod Method) const {
  const bool otherIsFolder = dynamic_cast<const TClipFolder*>(&Other) != nullptr;
  // The descending orders swap the operands instead of negating the result. By date, a folder
  // stands for its newest date in smNewOld and its oldest in smOldNew. Other methods give 0, which
  // states no order.
  switch (Method) {
    case smAZ: return TextCompare(Trimmed(GetLabel()), Trimmed(Other.GetLabel()));
    case smZA: return TextCompare(Trimmed(Other.GetLabel()), Trimmed(GetLabel()));
    // Folders come first under both type orders.
    case smAZSnvType: return otherIsFolder ? Compare(Other, smAZ) : -1;
    case smZASnvType: return otherIsFolder ? Compare(Other, smZA) : -1;
    case smNewOld: return DateCompare(Other.SortDate(true), Newest);
    case smOldNew: return DateCompare(Oldest, Other.SortDate(false));
    default: return 0;
  }
}

int TClip::Compare(const TClipItem& Other, SortMethod Method) const {
  const auto* clip = dynamic_cast<const TClip*>(&Other);
  switch (Method) {
    case smAZ: return TextCompare(Trimmed(GetLabel()), Trimmed(Other.GetLabel()));
    case smZA: return TextCompare(Trimmed(Other.GetLabel()), Trimmed(GetLabel()));
    case smAZSnvType:
    case smZASnvType: {
      if (!clip) return 1;
      // Clips without a type come last in both directions, so this test does not depend on Method.
      // Equal types fall back to the label in the same direction.
      if (SnvType.empty() != clip->SnvType.empty()) return SnvType.empty() ? 1 : -1;
      const bool up = Method == smAZSnvType;
      const int r = up ? TextCompare(Trimmed(SnvType), Trimmed(clip->SnvType))
                       : TextCompare(Trimmed(clip->SnvType), Trimmed(SnvType));
      return r != 0 ? r : Compare(Other, up ? smAZ : smZA);
    }
    case smNewOld: return DateCompare(Other.SortDate(true), Date);
    case smOldNew: return DateCompare(Date, Other.SortDate(false));
    default: return 0;
  }
}

// --- Variants ---

TVariant TClipFolder::ToVariant(int32_t Version) const {
  TVariantArray children;
  for (const TClipItem* c = First; c; c = c->Next) children.push_back(c->ToVariant(Version));
  // Layout: id, the byte 0 where a clip has its code, label, number of direct children, then the
  // children themselves, each an array of its own.
  TVariantArray a{TVariant(Id), TVariant(uint8_t{0}), TVariant(Label), TVariant(static_cast<int32_t>(children.size()))};
  for (auto& c : children) a.push_back(std::move(c));
  return TVariant(std::move(a));
}

TVariant TClip::ToVariant(int32_t Version) const {
  // Plain text and whatever is not listed is 1. Web text is 5 only from version 2 on; below that
  // it goes out as 1 and its Url is left empty.
  int32_t code = 1;
  if (Kind == ckRectangular) code = 2;
  else if (Kind == ckBinary) code = 3;
  else if (Kind == ckBeforeAfter) code = 4;
  else if (Kind == ckWebText && Version >= 2) code = 5;
  TVariantArray a{TVariant(Id),
                  TVariant(code),
                  TVariant(static_cast<int32_t>(Indent ? 1 : 0)),
                  TVariant(GetLabel()),
                  TVariant(SnvType),
                  TVariant(Kind == ckBeforeAfter ? Before : Text),
                  TVariant(Kind == ckBeforeAfter ? After : code == 5 ? Url : std::u16string())};
  // Only version 1 has no date, so its arrays hold seven values and the others eight.
  if (Version != 1) a.push_back(TVariant(TVariantDate{Date}));
  return TVariant(std::move(a));
}

// --- Folder XML ---

bool TClipFolder::ReadAttribute(TKVXMLReader& Reader) {
  if (Reader.Name == u"label") {
    SetLabel(Reader.Value);
    return true;
  }
  if (Reader.Name == u"sort") {
    Sort = SortMethodFromName(Reader.AttributeValue());
    return true;
  }
  return false;
}

void TClipFolder::WriteAttributes(TKVXMLWriter& Writer) const {
  if (!Label.empty()) Writer.WriteAttribute("label", Label);
  if (Sort != smParent) Writer.WriteAttributeRaw("sort", SortMethodNameUtf8(Sort));
}

// The hook for children a plain folder does not know; TClipFile overrides it. Without Strict the
// element is passed over with its content.
void TClipFolder::ReadUnknownElement(TKVXMLReader& Reader, bool Strict) {
  if (Strict) InvalidChild(Reader.Name, u"Folder");
  Reader.SkipElement();
}

// Only hands the call down through subfolders; clips are not told. An override decides what a
// folder does with it.
void TClipFolder::NotifyTree(TDateTime Time, void* FirstCallback, void* SecondCallback) {
  for (TClipItem* c = First; c; c = c->Next)
    if (auto* f = dynamic_cast<TClipFolder*>(c)) f->NotifyTree(Time, FirstCallback, SecondCallback);
}

void TClipFolder::ReadXML(TKVXMLReader& Reader, bool Strict) { ReadXMLAt(Reader, Strict, 0); }

void TClipFolder::ReadXMLAt(TKVXMLReader& Reader, bool Strict, int Depth) {
  while (Reader.NextAttribute())
    if (!ReadAttribute(Reader) && Strict) InvalidAttribute(Reader.Name, u"Folder");
  if (!Reader.HasContent) return;
  // Closed by its destructor even when reading throws, so the range then matches the children read
  // so far.
  TBulk bulk(*this);
  TClipItem* previous = nullptr;
  while (Reader.NextElement()) {
    const std::u16string name = Reader.Name;
    TClipItem* item = nullptr;
    TClipFolder* folder = nullptr;
    if (name == u"clip") {
      // Created already linked, so the folder owns the clip and will free it if ReadXML throws.
      auto* clip = Create<TClip>(previous, this);
      item = clip;
      clip->ReadXML(Reader, Strict);
    } else if (name == u"recycledclip") {
      auto* clip = Create<TRecycledClip>(previous, this);
      item = clip;
      clip->ReadXML(Reader, Strict);
    } else if (name == u"folder") {
      item = folder = Create<TClipFolder>(previous, this);
    } else if (name == u"rssreader") {
      item = folder = Create<TClipFeedReader>(previous, this);
    } else if (name == u"rsswriter") {
      item = folder = Create<TClipFeedWriter>(previous, this);
    } else {
      ReadUnknownElement(Reader, Strict);
      continue;
    }
    if (folder) {
      // A payload nested deeper than any real collection is refused before
      // it can take every later recursive walk down with it.
      if (Depth + 1 > kMaxDepth) throw Exception(msg::kClipNotACollection);
      folder->ReadXMLAt(Reader, Strict, Depth + 1);
    }
    // The name the reader holds after a child must be that child's own; an empty one is let
    // through.
    if (!Reader.Name.empty() && Reader.Name != name)
      throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {name, Reader.Name}));
    previous = item;
  }
}

void TClipFolder::WriteXML(TKVXMLWriter& Writer, bool WithGuid) const {
  // Attributes must go out before the first child opens, as they belong in the folder's start tag.
  WriteAttributes(Writer);
  for (const TClipItem* c = First; c; c = c->Next) {
    const std::string_view name = ElementNameOf(*c);
    Writer.BeginElement(name);
    c->WriteXML(Writer, WithGuid);
    Writer.EndElement(name);
  }
}

namespace {

void WriteDocument(TStream& Stream, bool Indent, std::string_view Element,
                   const std::function<void(TKVXMLWriter&)>& Body) {
  auto writer = std::make_unique<TKVXMLWriter>(Stream, Indent);
  writer->WriteHeader(false, false, false);
  writer->BeginElement("snv:snivrel");
  writer->WriteAttributeRaw("xmlns:snv", kSnivrelNamespace);
  writer->WriteAttributeRaw("version", "2.0");
  writer->BeginElement(Element);
  Body(*writer);
  writer->EndElement(Element);
  writer->EndElement("snv:snivrel");
  writer->Flush();
}

}  // namespace

void TClipFolder::SaveToStream(TStream& Stream, bool Indent, bool WithGuid) const {
  WriteDocument(Stream, Indent, "collection", [&](TKVXMLWriter& w) { WriteXML(w, WithGuid); });
}

// A clip saved on its own is written without its guid.
void TClip::SaveToStream(TStream& Stream, bool Indent_) const {
  WriteDocument(Stream, Indent_, "clip", [&](TKVXMLWriter& w) { WriteXML(w, false); });
}

// --- Search stubs of folders are in clip_search.cpp ---

// --- TClip ---

TClip::TClip() = default;
TClip::~TClip() { Unlink(); }
TClip::TClip(uint32_t Id_) : TClipItem(Id_) {}

// The date is set after linking, so SetDate reports it to the folder.
TClip* TClip::CreateWithText(TClipItem* After_, TClipFolder* Folder, const std::u16string& Text_, ClipKind Kind_) {
  auto* clip = Create<TClip>(After_, Folder);
  clip->Kind = Kind_;
  clip->Text = Text_;
  clip->SetDate(ClipNow());
  return clip;
}

TClip* TClip::CreateWithData(TClipItem* After_, TClipFolder* Folder, TKVEditorData& Data, ClipKind Kind_) {
  return CreateWithText(After_, Folder, Data.GetAllText(), Kind_);
}

std::pair<TDateTime, TDateTime> TClip::DateContribution() const {
  // Dates on or before 1900-12-31 (day 366) are no real dates: they are
  // written but left out of the folders' ranges.
  return Date >= kFirstRangeDate ? TRange{Date, Date} : TRange{0, 0};
}

void TClip::SetDate(TDateTime Value) {
  if (Value == Date) return;  // NaN never equals, so it is always stored
  // Taken before Date is overwritten, because the folder needs the range the clip is giving up.
  const TRange old = DateContribution();
  Date = Value;
  if (Parent) Parent->ChildRangeChanged(old, DateContribution());
}

void TClip::Touch(bool Update) {
  if (Update) SetDate(ClipNow());
}

// Id and Guid are not copied, so Duplicate gives a clip with a new id and no guid of the source.
// The date goes through SetDate to keep the folder's range right.
void TClip::Assign(const TClipItem& Source) {
  auto* c = dynamic_cast<const TClip*>(&Source);
  if (!c) WrongClass(Source, *this);
  Kind = c->Kind;
  SetDate(c->Date);
  Label = c->Label;
  SnvType = c->SnvType;
  Text = c->Text;
  Before = c->Before;
  After = c->After;
  Url = c->Url;
  Bytes = c->Bytes;
  Indent = c->Indent;
}

TClipItem* TClip::Duplicate(TClipItem* After_, TClipFolder* Folder) const {
  auto* clip = Create<TClip>(After_, Folder);
  clip->Assign(*this);
  return clip;
}

TClipItem* TClip::Clone(TClipItem* After_, TClipFolder* Folder) const {
  // Built directly with the source's Id, since a default-constructed clip would take a new one
  // from the counter.
  auto* clip = new TClip(Id);
  clip->Link(After_, Folder);
  clip->Assign(*this);
  clip->Guid = Guid;
  return clip;
}

std::u16string TClip::Summary() const {
  if (Kind == ckBinary) {
    std::u16string s;
    // Shows at most 25 bytes as 50 hex digits: 0A FF gives "0AFF", and 26 bytes give 50 digits and
    // "...".
    const size_t n = std::min<size_t>(Bytes.size(), 25);
    for (size_t i = 0; i < n; ++i) {
      const auto b = static_cast<unsigned char>(Bytes[i]);
      s.push_back(static_cast<char16_t>(kHexDigits[b >> 4]));
      s.push_back(static_cast<char16_t>(kHexDigits[b & 15]));
    }
    if (Bytes.size() > 25) s += u"...";
    return s;
  }
  std::u16string s = Kind == ckBeforeAfter ? Before + After : Text;
  // Erasing does not advance i, so the loop ends with 50 kept characters or the end of the text.
  // Control characters beyond that point stay, but the cut below removes them.
  for (size_t i = 0; i < s.size() && i < 50;) {
    if (s[i] < u' ') s.erase(i, 1);
    else ++i;
  }
  // 60 letters become 47 and three dots, again 50 in all; a text of exactly 50 stays whole.
  if (s.size() > 50) s = s.substr(0, 47) + u"...";
  return s;
}

// Never empty as long as the placeholder is not: own label, then summary, then the name for a new
// clip. Sorting by label therefore orders unlabelled clips by their content.
std::u16string TClip::GetLabel() const {
  if (!Label.empty()) return Label;
  std::u16string s = Summary();
  return s.empty() ? std::u16string(msg::kClipNewClip) : s;
}

// --- Clip XML ---

bool TClip::ReadClipAttribute(TKVXMLReader& Reader) {
  const std::u16string& name = Reader.Name;
  if (name == u"kind") Kind = ClipKindFromName(Reader.AttributeValue());
  else if (name == u"label") Label = Reader.Value;
  else if (name == u"snvtype") SnvType = Reader.Value;
  else if (name == u"date") SetDate(XSDToDateTime(Reader.AttributeValue(), true));
  else if (name == u"indent") Indent = Reader.AttributeAsBoolean();
  else return false;
  return true;
}

void TClip::ReadXML(TKVXMLReader& Reader, bool Strict) {
  while (Reader.NextAttribute())
    if (!ReadClipAttribute(Reader) && Strict) InvalidAttribute(Reader.Name, u"Clip");
  ReadContent(Reader, Strict);
}

void TClip::ReadContent(TKVXMLReader& Reader, bool Strict) {
  if (!Reader.HasContent) return;
  while (Reader.NextElement()) {
    const std::u16string name = Reader.Name;
    // Without Strict, attributes on a clip's child elements are read and dropped.
    if (!Strict)
      while (Reader.NextAttribute()) {
      }
    // Kind was settled by the clip's attributes before any child is read. A child that does not
    // fit it, such as "url" in a plain text clip, raises under Strict and is skipped otherwise.
    const bool textKind = Kind == ckText || Kind == ckRectangular || Kind == ckWebText;
    if (name == u"text" && textKind) Text = Reader.ReadElementText(name);
    else if (name == u"bytes" && Kind == ckBinary) Bytes = Reader.ReadElementBytes(name);
    else if (name == u"before" && Kind == ckBeforeAfter) Before = Reader.ReadElementText(name);
    else if (name == u"after" && Kind == ckBeforeAfter) After = Reader.ReadElementText(name);
    else if (name == u"url" && Kind == ckWebText) Url = Reader.ReadElementText(name);
    else if (name == u"guid") Guid = Reader.ReadElementText(name);
    else if (Strict) InvalidChild(name, u"Clip");
    else Reader.SkipElement(name);
  }
}

// Kind is always written because reading the content depends on it; the others are left out at
// their empty values, a date of 0 included.
void TClip::WriteClipAttributes(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeRaw("kind", ClipKindNameUtf8(Kind));
  if (!Label.empty()) Writer.WriteAttribute("label", Label);
  if (!SnvType.empty()) Writer.WriteAttribute("snvtype", SnvType);
  if (Date != 0) Writer.WriteAttributeRaw("date", Utf16ToUtf8(DateTimeToXSD(Date)));
  if (Indent) Writer.WriteAttributeRaw("indent", "1");
}

// The elements chosen per kind must stay in step with those ReadContent accepts for it.
void TClip::WriteContent(TKVXMLWriter& Writer, bool WithGuid) const {
  switch (Kind) {
    case ckBinary: Writer.WriteHexElement("bytes", Bytes); break;
    case ckBeforeAfter:
      Writer.WriteElement("before", Before);
      Writer.WriteElement("after", After);
      break;
    case ckWebText:
      Writer.WriteElement("text", Text);
      Writer.WriteElement("url", Url);
      break;
    default: Writer.WriteElement("text", Text); break;
  }
  if (WithGuid && !Guid.empty()) Writer.WriteElement("guid", Guid);
}

void TClip::WriteXML(TKVXMLWriter& Writer, bool WithGuid) const {
  WriteClipAttributes(Writer);
  WriteContent(Writer, WithGuid);
}

}  // namespace vtq
