#pragma once
// The field reader and writer of the forum (TForumData) and its line-list
// form (TForumDataStrings): every request to the forum server and every reply
// is a list of text lines, one value per line. The binary local store is the
// other form of TForumData.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exception.h"
#include "platform/file_state.h"
#include "platform/persistent.h"
#include "platform/streams.h"

namespace vtq {

// The forum's own failures (missing data, bad version, transport errors).
VTQ_DECLARE_EXCEPTION(EForumError, Exception);

using TForumStringList = std::vector<std::u16string>;

class TForumData : public TObject {
 public:
  std::u16string ClassName() const override { return u"TForumData"; }

  // Raises when fewer than n values are left to read.
  virtual void Need(int32_t n) = 0;
  virtual int32_t GetVersion() = 0;
  virtual bool ReadBool() = 0;
  virtual void WriteBool(bool value) = 0;
  virtual char16_t ReadChar() = 0;
  virtual void WriteChar(char16_t value) = 0;
  virtual TDateTime ReadDateTime() = 0;
  virtual void WriteDateTime(TDateTime value) = 0;
  virtual int32_t ReadInteger() = 0;
  virtual void WriteInteger(int32_t value) = 0;
  virtual uint32_t ReadCardinal() = 0;
  virtual void WriteCardinal(uint32_t value) = 0;
  virtual std::u16string ReadString() = 0;
  virtual void WriteString(const std::u16string& value) = 0;
  // Appends the strings to `list` (which is not emptied first).
  virtual void ReadStrings(TForumStringList& list) = 0;
  // One multi-line text, every line followed by CR LF.
  virtual std::u16string ReadText() = 0;
  virtual void WriteStrings(const TForumStringList& list) = 0;
};

class TForumDataStrings : public TForumData {
 public:
  std::u16string ClassName() const override { return u"TForumDataStrings"; }

  void Need(int32_t n) override;
  int32_t GetVersion() override { return Version; }
  bool ReadBool() override;
  void WriteBool(bool value) override;
  char16_t ReadChar() override;
  void WriteChar(char16_t value) override;
  TDateTime ReadDateTime() override;
  void WriteDateTime(TDateTime value) override;
  int32_t ReadInteger() override;
  void WriteInteger(int32_t value) override;
  uint32_t ReadCardinal() override;
  void WriteCardinal(uint32_t value) override;
  std::u16string ReadString() override;
  void WriteString(const std::u16string& value) override;
  void ReadStrings(TForumStringList& list) override;
  std::u16string ReadText() override;
  void WriteStrings(const TForumStringList& list) override;

  // Empties the lines, sets Position and Version to 0 and frees the attachment.
  virtual void Clear();

  // The version line, then the command line unchanged.
  void WriteHeader(const std::u16string& command);
  // Reads the version line (non-numeric text counts as 0) into Version and
  // raises when it is below 1 or above `highestVersion`.
  void ReadHeader(int32_t highestVersion);
  void SetAttachment(std::unique_ptr<TStream> stream);
  // Raises when there is no attachment.
  void CheckAttachment() const;

  int32_t Position = 0;                 // index of the next line to read
  std::unique_ptr<TStream> Attachment;  // binary content travelling with the lines
  int32_t Version = 0;                  // protocol version
  TForumStringList Lines;

 protected:
  // The line at Position, advancing; raises the list's index error past the end.
  const std::u16string& NextLine();
  void AddLine(std::u16string line) { Lines.push_back(std::move(line)); }
};

// The string with every NUL, CR and LF replaced by a space, fit for one line.
std::u16string SanitizeForumLine(std::u16string_view s);

// Splits a text into lines at CR LF, CR or LF; the text ends at its first NUL
// and a final line break adds no empty line.
TForumStringList SplitForumText(std::u16string_view text);

// The text forms of the values on the line list. The readers raise
// EConvertError for text that is no valid number or date-time.
std::u16string ForumDateTimeToString(TDateTime value);
TDateTime ForumStringToDateTime(const std::u16string& s);
int32_t ForumStrToInt(const std::u16string& s);
int64_t ForumStrToInt64(const std::u16string& s);
// The value, or `fallback` for text that is no valid integer.
int32_t ForumStrToIntDef(const std::u16string& s, int32_t fallback);

}  // namespace vtq
