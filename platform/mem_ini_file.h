#pragma once
// TMemIniFile: an INI file held in memory. The whole file is read when the
// object is created and written back as a whole by UpdateFile; between the
// two, reads and writes touch memory only.
//
// Text form: a section starts with a line "[name]", each key is a line
// "name=value"; blank lines and lines starting with ";" are skipped, as are
// key lines before the first section. Section and key names are compared
// without regard to ASCII case and kept in file order; a repeated section
// continues the first one, a repeated key keeps its first value. Names and
// values lose surrounding blanks and tabs when read.
//
// A value that holds a line break, begins with a double quote or has blanks
// at either end is written quoted: a double quote, the value with "\" as
// "\\", a double quote as "\"", CR as "\r" and LF as "\n", a double quote.
// Reading undoes this only when the whole value is one well-formed quoted
// form; any other value is taken as it stands.
//
// Booleans are written "1" / "0" and read as an integer that is not 0;
// integers are signed decimal; floats are decimal text with "." (reading
// also takes the user's decimal separator); binary values are two upper-case
// hexadecimal digits per byte. A missing key or a value that does not parse
// reads as the caller's default.
//
// The file is UTF-16 little-endian: written with the byte-order mark FF FE;
// when read, a leading FF FE is skipped and the rest is always taken as
// UTF-16 little-endian. UpdateFile writes a new file beside the target and
// renames it over the target, so a failed write leaves the old file whole.
// A new file is created readable and writable by its owner only; an existing
// file keeps its permissions.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/persistent.h"
#include "platform/streams.h"

namespace vtq {

class TMemIniFile : public TObject {
 public:
  // Reads FileName when it exists; starts empty when it does not or when
  // FileName is empty. An existing file that cannot be read raises the file
  // stream's open error.
  explicit TMemIniFile(const std::u16string& FileName);
  ~TMemIniFile() override;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  std::u16string ClassName() const override { return u"TMemIniFile"; }
  const std::u16string& FileName() const { return file_name_; }

  // --- Values ---
  std::u16string ReadString(std::u16string_view Section, std::u16string_view Ident,
                            const std::u16string& Default) const;
  int32_t ReadInteger(std::u16string_view Section, std::u16string_view Ident, int32_t Default) const;
  int64_t ReadInt64(std::u16string_view Section, std::u16string_view Ident, int64_t Default) const;
  bool ReadBool(std::u16string_view Section, std::u16string_view Ident, bool Default) const;
  double ReadFloat(std::u16string_view Section, std::u16string_view Ident, double Default) const;
  // Decodes the key's hexadecimal bytes into Value at its position (up to the
  // first character that is not a hexadecimal pair); answers the number of
  // bytes written, 0 for a missing key.
  int32_t ReadBinaryStream(std::u16string_view Section, std::u16string_view Ident, TStream& Value) const;

  void WriteString(std::u16string_view Section, std::u16string_view Ident, std::u16string_view Value);
  void WriteInteger(std::u16string_view Section, std::u16string_view Ident, int32_t Value);
  void WriteInt64(std::u16string_view Section, std::u16string_view Ident, int64_t Value);
  void WriteBool(std::u16string_view Section, std::u16string_view Ident, bool Value);
  void WriteFloat(std::u16string_view Section, std::u16string_view Ident, double Value);
  // Stores Value from its position to its end.
  void WriteBinaryStream(std::u16string_view Section, std::u16string_view Ident, TStream& Value);

  // --- Sections and keys ---
  bool SectionExists(std::u16string_view Section) const;
  bool ValueExists(std::u16string_view Section, std::u16string_view Ident) const;
  // Key names of a section, in file order (empty for a missing section).
  std::vector<std::u16string> ReadSection(std::u16string_view Section) const;
  // Section names in file order.
  std::vector<std::u16string> ReadSections() const;
  // "name=value" lines of a section, in file order.
  std::vector<std::u16string> ReadSectionValues(std::u16string_view Section) const;
  void EraseSection(std::u16string_view Section);
  void DeleteKey(std::u16string_view Section, std::u16string_view Ident);
  void Clear();

  // --- Whole content ---
  // The content as the lines UpdateFile writes.
  std::vector<std::u16string> GetStrings() const;
  // Replaces the content with the parsed lines.
  void SetStrings(const std::vector<std::u16string>& Lines);
  // Lines joined with CR LF, each line ended by one.
  std::u16string GetText() const;
  // Replaces the content with Text split at CR LF, LF or CR.
  void SetText(std::u16string_view Text);

  // Points the object at another file; with Reload the content is read anew
  // from it (empty when it does not exist).
  void Rename(const std::u16string& FileName, bool Reload);

  // True when the file existed but could not be read as this format (an odd
  // number of bytes, a NUL or a lone surrogate, or text without any section:
  // another encoding, garbage). Whatever parses is taken; the first
  // UpdateFile keeps the file as DamagedCopyName() (the older copies moving
  // on to ".1" and ".2") before writing a new one.
  bool Damaged() const { return damaged_; }
  std::u16string DamagedCopyName() const { return file_name_ + u".damaged"; }
  static constexpr int kKeptDamagedCopies = 3;

  // Writes the content to FileName: FF FE and UTF-16LE text. Raises
  // EFCreateError or EWriteError with the file name and the system's reason
  // when the file cannot be written; the old file is then unchanged.
  virtual void UpdateFile();

  // The quoted form of a value as written, and the reverse (which answers
  // the text unchanged unless it is one well-formed quoted form).
  static std::u16string EncodeValue(std::u16string_view Value);
  static std::u16string DecodeValue(std::u16string_view Text);

 private:
  struct TKey {
    std::u16string Name;
    std::u16string Value;
  };
  struct TSection {
    std::u16string Name;
    std::vector<TKey> Keys;
    std::unordered_map<std::u16string, size_t> Index;  // folded name -> position in Keys
  };

  const TSection* FindSection(std::u16string_view Section) const;
  TSection& AddSection(std::u16string_view Section);
  const std::u16string* FindValue(std::u16string_view Section, std::u16string_view Ident) const;
  void LoadFromFile();
  void KeepDamagedFile();

  std::u16string file_name_;
  bool damaged_ = false;
  std::vector<std::unique_ptr<TSection>> sections_;
  std::unordered_map<std::u16string, size_t> section_index_;  // folded name -> position
};

// The indexes N, From <= N < To, for which Section holds the key Prefix + N
// (N in decimal as the writers put it, without leading zeros; the prefix in
// any case, as the lookups take it), ascending. The work is bounded by what
// the section holds, so a damaged count read from the file costs nothing.
std::vector<int32_t> IndexedKeys(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix,
                                 int64_t From, int64_t To);
// The same for the sections named Prefix + N.
std::vector<int32_t> IndexedSections(const TMemIniFile& Ini, std::u16string_view Prefix, int64_t From, int64_t To);

}  // namespace vtq
