#pragma once
// TSomeStrings: a list of texts that a form holds (the letter of a dialog,
// texts it picks from), and the plain string list it keeps them in.
#include <QObject>
#include <string>
#include <vector>

#include "platform/persistent.h"

namespace vtq {

// A list of lines; a sorted list keeps its lines in code-unit order and
// inserts new ones where they belong.
class TStringList : public TPersistent {
 public:
  std::u16string ClassName() const override { return u"TStringList"; }

  int32_t Count() const { return static_cast<int32_t>(lines_.size()); }
  const std::u16string& operator[](int32_t Index) const { return lines_[Index]; }
  const std::vector<std::u16string>& Lines() const { return lines_; }
  // Answers the index the line went to.
  int32_t Add(const std::u16string& Line);
  void Clear() { lines_.clear(); }
  bool Sorted() const { return sorted_; }
  // Switching sorting on sorts the lines.
  void SetSorted(bool Value);
  // The lines, each ended by a line break (CR LF).
  std::u16string Text() const;
  // Splits at CR LF, LF or CR; a last line without a break counts.
  void SetText(const std::u16string& Value);
  // Copies the lines of another string list (or of a TSomeStrings).
  void Assign(const TPersistent* Source) override;

 private:
  std::vector<std::u16string> lines_;
  bool sorted_ = false;
};

class TSomeStrings : public QObject, public TPersistent {
  Q_OBJECT

 public:
  explicit TSomeStrings(QObject* Owner = nullptr) : QObject(Owner) {}
  std::u16string ClassName() const override { return u"TSomeStrings"; }

  const TStringList& Strings() const { return strings_; }
  TStringList& Strings() { return strings_; }
  // Assigning copies the lines.
  void SetStrings(const TStringList& Value) { strings_.Assign(&Value); }
  // The list's own sorted flag: a new list is unsorted.
  bool Sorted() const { return strings_.Sorted(); }
  void SetSorted(bool Value) { strings_.SetSorted(Value); }

 protected:
  // A string list receives a copy of the lines; anything else raises EConvertError.
  void AssignTo(TPersistent* Dest) const override;

 private:
  TStringList strings_;
};

}  // namespace vtq
