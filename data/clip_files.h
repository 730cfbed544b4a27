#pragma once
// How clip collections travel as bytes: the "snv:snivrel" 2.0 documents of a
// collection or a single clip, the older binary collection file (read only),
// and the items that exist only in collections: the collection file with its
// parameter histories, recycled clips and the two feed folders.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/clip_items.h"

namespace vtq {

// The namespace of "xmlns:snv"; readers do not check it.
inline constexpr std::string_view kSnivrelNamespace = "https://www.kavrel.example/xmlns/snivrel20.xsd";

// An encrypted collection, refused as such.
VTQ_DECLARE_EXCEPTION(EClipFileEncrypted, Exception);

// One remembered parameter: its name and the values it had.
struct TClipParameter {
  std::u16string Name;
  std::vector<std::u16string> History;
};

// The root folder of a collection.
class TClipFile : public TClipFolder {
 public:
  TClipFile();
  std::u16string ClassName() const override { return u"TClipFile"; }

  std::u16string FileName;
  // Sorted by name without regard to case; absent until the first parameter.
  std::unique_ptr<std::vector<TClipParameter>> Parameters;

  // Adds a parameter in name order; a name already there (case ignored)
  // raises EStringListError.
  void AddParameter(TClipParameter Parameter);

  void Assign(const TClipItem& Source) override;
  // Reads a collection document or, with AllowBinary, the older binary file.
  void LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) override;
  // The file name without folder and extension; "无题" without one.
  std::u16string GetLabel() const override;
  bool FindText(const std::u16string&, TClipSearchState&, bool, bool, bool, bool) const override { return false; }
  void WriteXML(TKVXMLWriter& Writer, bool WithGuid) const override;
  // A collection file is always a root: both ignore After and Folder.
  TClipFolder* CreateSame(TClipItem* After, TClipFolder* Folder) const override;
  TClipFolder* CreateNew(TClipItem* After, TClipFolder* Folder) const override;
  void ReadUnknownElement(TKVXMLReader& Reader, bool Strict) override;

 private:
  void ReadParameters(TKVXMLReader& Reader, bool Strict);
  void LoadBinaryFile(TStream& Stream, bool Strict, bool AllowBinary);
};

class TRecycledClip : public TClip {
 public:
  TRecycledClip() = default;
  std::u16string ClassName() const override { return u"TRecycledClip"; }

  int32_t RecycledDate = 0;  // whole days since 1899-12-30

  void ReadXML(TKVXMLReader& Reader, bool Strict);
  void Assign(const TClipItem& Source) override;
  // The clip's reading, then four bytes of RecycledDate.
  void LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) override;
  TClipItem* Clone(TClipItem* After, TClipFolder* Folder) const override;
  void WriteXML(TKVXMLWriter& Writer, bool WithGuid) const override;

 private:
  explicit TRecycledClip(uint32_t Id) : TClip(Id) {}
  friend class TClipItem;
};

class TClipFeedReader : public TClipFolder {
 public:
  explicit TClipFeedReader(const std::u16string& Label = std::u16string()) : TClipFolder(Label) {}
  std::u16string ClassName() const override { return u"TClipFeedReader"; }

  bool AutoRefresh = false;
  bool PurgeClips = false;
  TDateTime PubDate = 0;
  TDateTime RefreshDate = 0;
  int32_t UserTTL = 0;
  std::u16string Url;

  void Assign(const TClipItem& Source) override;
  TClipFolder* CreateSame(TClipItem* After, TClipFolder* Folder) const override;
  TClipFolder* CreateNew(TClipItem* After, TClipFolder* Folder) const override;
  bool ReadAttribute(TKVXMLReader& Reader) override;
  void WriteAttributes(TKVXMLWriter& Writer) const override;
  // Not handed on to the feed's children.
  void NotifyTree(TDateTime, void*, void*) override {}

 private:
  TClipFeedReader(KeepId k, uint32_t Id) : TClipFolder(k, Id) {}
};

class TClipFeedWriter : public TClipFolder {
 public:
  explicit TClipFeedWriter(const std::u16string& Label = std::u16string()) : TClipFolder(Label) { FtpPort = 21; }
  std::u16string ClassName() const override { return u"TClipFeedWriter"; }

  std::u16string Description;
  std::u16string Url;
  std::u16string Copyright;
  bool WriteFile = false;
  bool WriteFtp = false;
  std::u16string FileName;
  std::u16string FtpServer;
  std::u16string FtpLogin;
  // Kept in the document as the format has it (the companion program reads
  // it there); never logged or shown.
  std::u16string FtpPassword;
  std::u16string FtpPath;
  int32_t FtpPort = 0;
  TDateTime PubDate = 0;

  void Assign(const TClipItem& Source) override;
  TClipFolder* CreateSame(TClipItem* After, TClipFolder* Folder) const override;
  TClipFolder* CreateNew(TClipItem* After, TClipFolder* Folder) const override;
  bool ReadAttribute(TKVXMLReader& Reader) override;
  void WriteAttributes(TKVXMLWriter& Writer) const override;

 private:
  TClipFeedWriter(KeepId k, uint32_t Id) : TClipFolder(k, Id) {}
};

}  // namespace vtq
