#pragma once
// A small reader and writer of JSON lines: one flat object per line, whose
// values are strings, numbers, Booleans, null or arrays of those (arrays may
// nest). Strings are held as UTF-16 so that \u escapes, lone surrogates
// included, survive a round trip.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/exception.h"

namespace vtq {

VTQ_DECLARE_EXCEPTION(EJsonLine, Exception);

enum TJsonKind : uint8_t { jkNull, jkBool, jkNumber, jkString, jkArray };

struct TJsonValue {
  TJsonKind Kind = jkNull;
  bool Bool = false;
  double Number = 0;
  std::u16string String;
  std::vector<TJsonValue> Items;

  static TJsonValue Of(bool b) { TJsonValue v; v.Kind = jkBool; v.Bool = b; return v; }
  static TJsonValue Of(double n) { TJsonValue v; v.Kind = jkNumber; v.Number = n; return v; }
  static TJsonValue Of(std::u16string s) { TJsonValue v; v.Kind = jkString; v.String = std::move(s); return v; }
  static TJsonValue Of(std::vector<TJsonValue> items) {
    TJsonValue v; v.Kind = jkArray; v.Items = std::move(items); return v;
  }
};

// Members in the order of the line; a later duplicate name replaces nothing
// (Find answers the first).
struct TJsonObject {
  std::vector<std::pair<std::string, TJsonValue>> Members;
  const TJsonValue* Find(const std::string& name) const;
  void Add(std::string name, TJsonValue value) { Members.emplace_back(std::move(name), std::move(value)); }
};

// Parses one line holding one object; raises EJsonLine with the column of
// the fault for anything else.
TJsonObject ParseJsonLine(const std::string& line);
// One line without the line break; strings are written as UTF-8 with
// control characters and lone surrogates escaped.
std::string WriteJsonLine(const TJsonObject& object);
std::string WriteJsonValue(const TJsonValue& value);

}  // namespace vtq
