/*
 * Turns one line of JSON text into an object of named values and writes such objects and values
 * back as compact text. Reading is recursive descent over a single byte position that the reader's
 * methods share and advance; the first mismatch throws EJsonLine, so no partial object is
 * returned. An object is accepted at the top level alone, and its values may be strings, numbers,
 * booleans, null or nested arrays. Strings are UTF-16 in memory and UTF-8 in the text, while
 * member names stay UTF-8. Writing appends to one output string and recurses through arrays.
 */
#include "tools/probe/json_lines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/utf.h"

namespace vtq {

// A linear search that returns the first member of that name, so an earlier duplicate hides later
// ones. The result points into Members, or is null when the name is absent.
const TJsonValue* TJsonObject::Find(const std::string& name) const {
  for (const auto& [n, v] : Members)
    if (n == name) return &v;
  return nullptr;
}

namespace {

// Nesting deeper than this is refused rather than followed.
constexpr int kMaxDepth = 64;

// Keeps a reference to the text, so the string must outlive the reader.
class TJsonReader {
 public:
  explicit TJsonReader(const std::string& s) : S(s) {}

  TJsonObject ReadObject() {
    TJsonObject o;
    SkipSpace();
    Expect('{');
    SkipSpace();
    if (Peek() == '}') {
      ++P;
    } else {
      for (;;) {
        SkipSpace();
        if (Peek() != '"') Fail("a member name");
        std::string name = Utf16ToUtf8(ReadString());
        SkipSpace();
        Expect(':');
        o.Add(std::move(name), ReadValue(0));
        SkipSpace();
        // A comma leads back to the member name check, so a trailing comma before the brace is
        // refused.
        if (Peek() == ',') { ++P; continue; }
        Expect('}');
        break;
      }
    }
    SkipSpace();
    if (P != S.size()) Fail("the end of the line");
    return o;
  }

 private:
  const std::string& S;
  size_t P = 0;

  // Gives NUL at the end of the text, so callers can compare without a bounds test of their own.
  char Peek() const { return P < S.size() ? S[P] : '\0'; }
  void SkipSpace() {
    while (P < S.size() && (S[P] == ' ' || S[P] == '\t' || S[P] == '\r' || S[P] == '\n')) ++P;
  }
  // The column counts bytes from 1, so callers move P back to the offending byte before failing.
  [[noreturn]] void Fail(const std::string& wanted) const {
    throw EJsonLine(U16("JSON: " + wanted + " expected at column " + std::to_string(P + 1)));
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("'") + c + "'");
    ++P;
  }
  bool Word(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (S.compare(P, n, w) != 0) return false;
    P += n;
    return true;
  }

  TJsonValue ReadValue(int depth) {
    // Members start at depth 0, so 65 arrays may be open at once; an element inside the 65th has
    // depth 65 and is refused. This bounds the recursion.
    if (depth > kMaxDepth) Fail("a shallower value");
    SkipSpace();
    const char c = Peek();
    if (c == '"') return TJsonValue::Of(ReadString());
    if (c == '[') {
      ++P;
      std::vector<TJsonValue> items;
      SkipSpace();
      if (Peek() == ']') { ++P; return TJsonValue::Of(std::move(items)); }
      for (;;) {
        items.push_back(ReadValue(depth + 1));
        SkipSpace();
        if (Peek() == ',') { ++P; continue; }
        Expect(']');
        return TJsonValue::Of(std::move(items));
      }
    }
    if (Word("true")) return TJsonValue::Of(true);
    if (Word("false")) return TJsonValue::Of(false);
    if (Word("null")) return TJsonValue();
    if (c == '-' || (c >= '0' && c <= '9')) {
      const size_t start = P;
      if (Peek() == '-') ++P;
      // Takes every byte that could belong to a number and leaves the grammar to strtod, which
      // must use the whole run: "1-2" stops after "1" and is refused, as is "1e999", which
      // overflows to infinity.
      while (P < S.size() && ((S[P] >= '0' && S[P] <= '9') || S[P] == '.' || S[P] == 'e' || S[P] == 'E' ||
                              S[P] == '+' || S[P] == '-'))
        ++P;
      const std::string text = S.substr(start, P - start);
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      if (end != text.c_str() + text.size() || !std::isfinite(d)) { P = start; Fail("a number"); }
      return TJsonValue::Of(d);
    }
    Fail("a value");
  }

  unsigned Hex4() {
    if (P + 4 > S.size()) Fail("four hex digits");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = S[P++];
      v <<= 4;
      if (h >= '0' && h <= '9') v |= unsigned(h - '0');
      else if (h >= 'a' && h <= 'f') v |= unsigned(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F') v |= unsigned(h - 'A' + 10);
      else { --P; Fail("a hex digit"); }
    }
    return v;
  }

  std::u16string ReadString() {
    ++P;  // the opening quote
    std::string raw;  // UTF-8 run not yet converted
    std::u16string out;
    // Raw bytes are converted as a run, since one character may span several. Flushing before an
    // escape is decoded keeps the order.
    auto flush = [&] { out += Utf8ToUtf16(raw); raw.clear(); };
    for (;;) {
      if (P >= S.size()) Fail("a closing '\"'");
      const char c = S[P++];
      if (c == '"') break;
      if (static_cast<unsigned char>(c) < 0x20) { --P; Fail("an escaped control character"); }
      if (c != '\\') { raw += c; continue; }
      flush();
      if (P >= S.size()) Fail("an escape");
      switch (S[P++]) {
        case '"': out += u'"'; break;
        case '\\': out += u'\\'; break;
        case '/': out += u'/'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        // Appends one UTF-16 unit, so a surrogate pair written as two escapes joins up in the
        // result.
        case 'u': out += char16_t(Hex4()); break;
        default: --P; Fail("a valid escape");
      }
    }
    flush();
    return out;
  }
};

void AppendString(std::string& out, const std::u16string& s) {
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    char buf[8];
    switch (c) {
      case u'"': out += "\\\""; continue;
      case u'\\': out += "\\\\"; continue;
      case u'\n': out += "\\n"; continue;
      case u'\r': out += "\\r"; continue;
      case u'\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
      // 0x1F600. A surrogate without its partner is written as an escape below, as it has no valid
      // UTF-8 form.
      AppendUtf8(out, 0x10000 + ((uint32_t(c) - 0xD800) << 10) + (uint32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
      out += buf;
    } else {
      AppendUtf8(out, c);
    }
  }
  out += '"';
}

void AppendValue(std::string& out, const TJsonValue& v) {
  switch (v.Kind) {
    case jkNull: out += "null"; break;
    case jkBool: out += v.Bool ? "true" : "false"; break;
    case jkNumber: {
      // The magnitude limit keeps the cast within int64_t. Thus 3.0 is written as 3, while 0.1
      // takes the 17-digit form, which reads back as the same double.
      if (v.Number == std::floor(v.Number) && std::fabs(v.Number) < 1e15) {
        out += std::to_string(static_cast<int64_t>(v.Number));
      } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v.Number);
        out += buf;
      }
      break;
    }
    case jkString: AppendString(out, v.String); break;
    case jkArray:
      out += '[';
      for (size_t i = 0; i < v.Items.size(); ++i) {
        if (i) out += ',';
        AppendValue(out, v.Items[i]);
      }
      out += ']';
      break;
  }
}

}  // namespace

TJsonObject ParseJsonLine(const std::string& line) { return TJsonReader(line).ReadObject(); }

std::string WriteJsonValue(const TJsonValue& value) {
  std::string out;
  AppendValue(out, value);
  return out;
}

std::string WriteJsonLine(const TJsonObject& object) {
  std::string out = "{";
  for (size_t i = 0; i < object.Members.size(); ++i) {
    if (i) out += ',';
    AppendString(out, Utf8ToUtf16(object.Members[i].first));
    out += ':';
    AppendValue(out, object.Members[i].second);
  }
  out += '}';
  return out;
}

}  // namespace vtq
