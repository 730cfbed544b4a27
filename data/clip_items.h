#pragma once
// The clip-collection model exchanged with the companion clip program: a tree
// of folders and clips (text, rectangular, binary, before/after, web text),
// its XML elements, ordering, summaries and search. A folder owns its
// children, kept as a doubly linked sibling list in collection order; every
// item is linked when it is made and unlinked when it is freed. Folders keep
// the oldest and newest clip date of their subtree up to date.
//
// The documents that carry a collection or a single clip, the older binary
// file, collection files with their parameters, recycled clips and the feed
// folders are in data/clip_files.h.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "buffer/edit_data.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "platform/exception.h"
#include "platform/persistent.h"
#include "platform/streams.h"
#include "platform/variant.h"

namespace vtq {

class TPatternMatcher;

enum ClipKind : uint8_t { ckText = 0, ckRectangular = 1, ckBinary = 2, ckBeforeAfter = 3, ckWebText = 4 };

enum SortMethod : uint8_t {
  smParent = 0,
  smNone = 1,
  smAZ = 2,
  smZA = 3,
  smAZSnvType = 4,
  smZASnvType = 5,
  smNewOld = 6,
  smOldNew = 7,
};

// The XML names by value; empty outside the tables.
std::u16string_view ClipKindName(int Kind);
std::string_view ClipKindNameUtf8(int Kind);
std::u16string_view SortMethodName(int Method);
std::string_view SortMethodNameUtf8(int Method);
// Exact (case-sensitive) lookups; an unknown name raises EKVXMLReader with
// the typed-value message and "ClipKind" / "SortMethod".
ClipKind ClipKindFromName(std::u16string_view Name);
SortMethod SortMethodFromName(std::u16string_view Name);

// The serial number the next new item takes (256 at start-up).
uint32_t NextClipItemId();

// The current local date and time.
TDateTime ClipNow();

// Where the last occurrence of a clip search was (field 0: none yet).
struct TClipSearchState {
  uint8_t Field = 0;
  int32_t Start = 0;
  int32_t Stop = 0;
};

class TClipFolder;

class TClipItem : public TObject {
 public:
  ~TClipItem() override;
  TClipItem(const TClipItem&) = delete;
  TClipItem& operator=(const TClipItem&) = delete;
  std::u16string ClassName() const override { return u"TClipItem"; }

  // Makes an item of class T (constructor arguments Args) and links it
  // behind After, or at the head of Folder when After is nullptr. The item
  // belongs to Folder; without a folder the caller owns it.
  template <class T, class... Args>
  static T* Create(TClipItem* After, TClipFolder* Folder, Args&&... args) {
    T* item = new T(std::forward<Args>(args)...);
    item->Link(After, Folder);
    return item;
  }

  TClipItem* Prev = nullptr;
  TClipItem* Next = nullptr;
  TClipFolder* Parent = nullptr;
  uint32_t Id;

  void Link(TClipItem* After, TClipFolder* Folder);
  void Unlink();

  // --- Virtual operations ---
  // Raises EConvertError for a source of the wrong class.
  virtual void Assign(const TClipItem& Source) = 0;
  virtual void LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) = 0;
  virtual std::u16string GetLabel() const = 0;
  // Copies linked behind After in Folder: with a new serial number, or with
  // this item's.
  virtual TClipItem* Duplicate(TClipItem* After, TClipFolder* Folder) const = 0;
  virtual TClipItem* Clone(TClipItem* After, TClipFolder* Folder) const = 0;
  // -1 when this item comes first under Method, 1 when Other does, else 0.
  virtual int Compare(const TClipItem& Other, SortMethod Method) const = 0;
  virtual bool FindText(const std::u16string& Text, TClipSearchState& State, bool Backward, bool Wrapped,
                        bool IgnoreCase, bool WholeWords) const = 0;
  virtual bool FindRegex(TPatternMatcher& Matcher, TClipSearchState& State, bool Wrapped) const = 0;
  // Frees the item (a folder with its whole subtree).
  virtual void Delete() { delete this; }
  virtual TVariant ToVariant(int32_t Version) const = 0;
  virtual void WriteXML(TKVXMLWriter& Writer, bool WithGuid) const = 0;

  // --- Searching one field (positions from 1; see TClipSearchState) ---
  static bool FindForward(uint8_t Field, std::u16string_view What, std::u16string_view Content, bool Wrapped,
                          int32_t P, TClipSearchState& State, bool WholeWords);
  static bool FindBackward(uint8_t Field, std::u16string_view What, std::u16string_view Content, bool Wrapped,
                           int32_t P, TClipSearchState& State, bool WholeWords);
  static bool FindForwardBytes(uint8_t Field, std::string_view What, std::string_view Content, bool Wrapped,
                               int32_t P, TClipSearchState& State, bool WholeWords);
  static bool FindBackwardBytes(uint8_t Field, std::string_view What, std::string_view Content, bool Wrapped,
                                int32_t P, TClipSearchState& State, bool WholeWords);
  static bool FindRegexIn(uint8_t Field, TPatternMatcher& Matcher, std::u16string_view Content, bool Wrapped,
                          int32_t P, TClipSearchState& State);
  static bool FindRegexInBytes(uint8_t Field, TPatternMatcher& Matcher, std::string_view Content, bool Wrapped,
                               int32_t P, TClipSearchState& State);

 protected:
  TClipItem();                      // takes a new serial number
  explicit TClipItem(uint32_t Id);  // keeps the given one
  // The date this item gives to Compare's date methods: a clip its Date, a
  // folder its Newest (Newest set) or its Oldest.
  virtual TDateTime SortDate(bool Newest) const = 0;
  // The date range this item adds to its folder's (0, 0 for none).
  virtual std::pair<TDateTime, TDateTime> DateContribution() const = 0;
  friend class TClipFolder;
  friend class TClip;
};

class TClipFolder : public TClipItem {
 public:
  // A folder labelled Label ("新文件夹" when empty), with a new serial number.
  explicit TClipFolder(const std::u16string& Label = std::u16string());
  ~TClipFolder() override;
  std::u16string ClassName() const override { return u"TClipFolder"; }

  TClipItem* First = nullptr;
  std::u16string Label;
  SortMethod Sort = smParent;
  TDateTime Oldest = 0;
  TDateTime Newest = 0;

  // Frees every child.
  void Clear();
  // Clips in the subtree (recycled clips included).
  int32_t ClipCount() const;
  // Recomputes Oldest and Newest from the children and passes a change on
  // to the folders above.
  void UpdateDateRange();
  // Writes the collection document of this folder.
  void SaveToStream(TStream& Stream, bool Indent, bool WithGuid) const;
  // Reads the attributes and children of the folder element the reader
  // stands on.
  void ReadXML(TKVXMLReader& Reader, bool Strict);

  void Assign(const TClipItem& Source) override;
  // Reads the older binary folder body.
  void LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) override;
  std::u16string GetLabel() const override { return Label; }
  TClipItem* Duplicate(TClipItem* After, TClipFolder* Folder) const override;
  TClipItem* Clone(TClipItem* After, TClipFolder* Folder) const override;
  int Compare(const TClipItem& Other, SortMethod Method) const override;
  bool FindText(const std::u16string& Text, TClipSearchState& State, bool Backward, bool Wrapped, bool IgnoreCase,
                bool WholeWords) const override;
  bool FindRegex(TPatternMatcher& Matcher, TClipSearchState& State, bool Wrapped) const override;
  TVariant ToVariant(int32_t Version) const override;
  void WriteXML(TKVXMLWriter& Writer, bool WithGuid) const override;

  // An empty folder of the same class with this folder's serial number, or
  // with a new one and this folder's label.
  virtual TClipFolder* CreateSame(TClipItem* After, TClipFolder* Folder) const;
  virtual TClipFolder* CreateNew(TClipItem* After, TClipFolder* Folder) const;
  virtual void SetLabel(const std::u16string& Text) { Label = Text; }
  virtual bool ReadAttribute(TKVXMLReader& Reader);
  virtual void WriteAttributes(TKVXMLWriter& Writer) const;
  virtual void ReadUnknownElement(TKVXMLReader& Reader, bool Strict);
  // Hands the call on to every child folder.
  virtual void NotifyTree(TDateTime Time, void* FirstCallback, void* SecondCallback);

  // Clones every child into Target, in order, then copies the date range.
  void CopyChildren(TClipFolder& Target) const;

  // Nesting depth the readers accept: deeper folders are refused.
  static constexpr int kMaxDepth = 1000;

 protected:
  struct KeepId {};
  TClipFolder(KeepId, uint32_t Id);
  TDateTime SortDate(bool NewestDate) const override { return NewestDate ? Newest : Oldest; }
  std::pair<TDateTime, TDateTime> DateContribution() const override;
  // The reading of ReadXML and LoadFromStream at a nesting depth.
  void ReadXMLAt(TKVXMLReader& Reader, bool Strict, int Depth);
  void LoadBinaryAt(TStream& Stream, bool Strict, bool AllowBinary, int Depth);

 private:
  friend class TClipItem;
  friend class TClip;
  friend class TFolderBulkUpdate;
  // A child's range moved from Old to New: widen, or recompute when an end
  // of this folder's range went away; then tell the folder above.
  void ChildRangeChanged(std::pair<TDateTime, TDateTime> Old, std::pair<TDateTime, TDateTime> New);
  void RecomputeDateRange();
  // Frees the subtree below this folder without recursion.
  void FreeChildren();
  int bulk_ = 0;  // open bulk changes: children do not update the range one by one
};

class TClip : public TClipItem {
 public:
  TClip();
  ~TClip() override;
  // A clip of Kind holding Text (or the whole text of Data), dated now.
  static TClip* CreateWithText(TClipItem* After, TClipFolder* Folder, const std::u16string& Text, ClipKind Kind);
  static TClip* CreateWithData(TClipItem* After, TClipFolder* Folder, TKVEditorData& Data, ClipKind Kind);
  std::u16string ClassName() const override { return u"TClip"; }

  TDateTime Date = 0;
  ClipKind Kind = ckText;
  std::u16string Label;
  std::u16string SnvType;
  std::u16string Text;
  std::u16string Before;
  std::u16string After;
  std::u16string Guid;
  std::u16string Url;
  std::string Bytes;
  bool Indent = false;

  void SetDate(TDateTime Value);
  void Touch(bool Update);
  std::u16string Summary() const;
  void SaveToStream(TStream& Stream, bool Indent) const;
  void ReadXML(TKVXMLReader& Reader, bool Strict);
  void ReadContent(TKVXMLReader& Reader, bool Strict);

  void Assign(const TClipItem& Source) override;
  void LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) override;
  std::u16string GetLabel() const override;
  TClipItem* Duplicate(TClipItem* After, TClipFolder* Folder) const override;
  TClipItem* Clone(TClipItem* After, TClipFolder* Folder) const override;
  int Compare(const TClipItem& Other, SortMethod Method) const override;
  bool FindText(const std::u16string& Text, TClipSearchState& State, bool Backward, bool Wrapped, bool IgnoreCase,
                bool WholeWords) const override;
  bool FindRegex(TPatternMatcher& Matcher, TClipSearchState& State, bool Wrapped) const override;
  TVariant ToVariant(int32_t Version) const override;
  void WriteXML(TKVXMLWriter& Writer, bool WithGuid) const override;

 protected:
  explicit TClip(uint32_t Id);
  TDateTime SortDate(bool) const override { return Date; }
  std::pair<TDateTime, TDateTime> DateContribution() const override;
  // One clip attribute ("kind", "label", "snvtype", "date", "indent");
  // False for any other name.
  bool ReadClipAttribute(TKVXMLReader& Reader);
  void WriteClipAttributes(TKVXMLWriter& Writer) const;
  void WriteContent(TKVXMLWriter& Writer, bool WithGuid) const;
  // The binary clip body (label, type, kind, texts, indent).
  void LoadBinaryBody(TStream& Stream);
  friend class TClipFolder;
};

}  // namespace vtq
