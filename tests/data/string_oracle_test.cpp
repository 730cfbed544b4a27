// The writers' literals decoded by the real languages installed on the
// machine (see string_oracle.h). The decoders that CI does not install are
// in string_oracle_optional_test.cpp.
#include "string_oracle.h"

namespace vtq {
namespace {

using test::EachLiteral;
using test::RunOracle;
using test::TOracleDecoder;

// Narrow and wide literals take different paths to the same hex form: a narrow one goes straight
// to Bytes, a wide one first to Wide, which encodes each wchar_t as UTF-8. U+1F600 gives f0 9f 98
// 80, which needs a wchar_t that holds a whole code point, as with g++ on Linux.
TEST(StringStyleOracle, Cpp) {
  const TOracleDecoder decoder{
      "g++", "o.cpp",
      [](const std::vector<std::string>& literals) {
        // Narrow and wide literals alike go through std::wstring; the
        // narrow ones are UTF-8 bytes, widened byte by byte and decoded.
        std::string s = R"cpp(#include <cstdio>
#include <string>
static void Bytes(const std::string& s) { for (unsigned char c : s) std::printf("%02x", c); std::printf("\n"); }
static void Wide(const std::wstring& w) {
  std::string s;
  for (wchar_t c : w) {
    unsigned long v = (unsigned long)c;
    if (v < 0x80) s += char(v);
    else if (v < 0x800) { s += char(0xC0 | (v >> 6)); s += char(0x80 | (v & 0x3F)); }
    else {
      if (v < 0x10000) s += char(0xE0 | (v >> 12));
      else { s += char(0xF0 | (v >> 18)); s += char(0x80 | ((v >> 12) & 0x3F)); }
      s += char(0x80 | ((v >> 6) & 0x3F)); s += char(0x80 | (v & 0x3F));
    }
  }
  Bytes(s);
}
// The whole array, NUL characters included.
template <typename C, size_t N> std::basic_string<C> S(const C (&a)[N]) { return std::basic_string<C>(a, N - 1); }
int main() {
)cpp";
        for (const std::string& l : literals) {
          const bool wide = l.rfind("L", 0) == 0;
          // S takes the literal as an array and thus knows its length: the 12 characters of
          // kNulText arrive as 13 elements with the terminator, and S drops just that one. A plain
          // const char* would end at the first NUL.
          s += wide ? "  Wide(S(" + l + "));\n" : "  Bytes(S(" + l + "));\n";
        }
        return s + "}\n";
      },
      "g++ -std=c++17 -w -o o o.cpp && ./o"};
  // A known difference is looked up by style name and text together, so a style renamed in the
  // upper table must be renamed in the lower one too. An entry permits the difference without
  // requiring it.
  RunOracle(decoder,
            {{"c", [](const std::u16string& t) { return MakeCString(t, false, false, false, false); }, u"nrt"},
             {"cL string syntax", [](const std::u16string& t) { return MakeCString(t, true, false, true, false); },
              u"nrtxu"},
             {"c11", [](const std::u16string& t) { return MakeCString(t, false, true, false, false); }, u"nrt"},
             {"c11L", [](const std::u16string& t) { return MakeCString(t, true, true, false, false); }, u"nrt"}},
            {{"c11", u"crlf\r\nend", test::kSourceLineEnd}, {"c11L", u"crlf\r\nend", test::kSourceLineEnd}});
}

TEST(StringStyleOracle, Pascal) {
  // What fpc prints to stdout is dropped, because RunOracle would take it for hex lines and the
  // count would no longer match.
  const TOracleDecoder decoder{
      "fpc", "o.pas",
      [](const std::vector<std::string>& literals) {
        return "{$mode delphi}{$H+}\nprogram o;\nuses SysUtils;\n"
               "procedure P(const s: AnsiString); var i: Integer;\n"
               "begin for i := 1 to Length(s) do Write(LowerCase(IntToHex(Ord(s[i]), 2))); WriteLn; end;\n"
               "begin\n" +
               EachLiteral(literals, "P(", ");") + "end.\n";
      },
      "fpc -v0 o.pas >/dev/null && ./o"};
  // Pascal strings have no backslash escapes, so none are listed as kept: \n must come back as two
  // characters. In the joined style CR LF decodes as a single LF, hence the two entries for texts
  // with a CR.
  RunOracle(decoder,
            {{"pascal", [](const std::u16string& t) { return MakeDelphiString(t, false); }, u""},
             {"pascal joined", [](const std::u16string& t) { return MakeDelphiString(t, true); }, u""}},
            {{"pascal joined", u"crlf\r\nend", "joined lines: a break run is written as one #10 code"},
             {"pascal joined", test::kLoneCRText, "joined lines: a break run is written as one #10 code"}});
}

TEST(StringStyleOracle, JavaScript) {
  const TOracleDecoder decoder{
      "node", "o.js",
      [](const std::vector<std::string>& literals) {
        // JavaScript ignores the comma after the last element, so the array has as many entries as
        // there are literals.
        return "const L = [\n" + EachLiteral(literals, "", ",") +
               "];\nfor (const s of L) console.log(Buffer.from(s, 'utf8').toString('hex'));\n";
      },
      "node o.js"};
  RunOracle(decoder,
            {{"javascriptstring", [](const std::u16string& t) { return MakeJavaScriptString(t, false); }, u"nrtxu"},
             {"javascriptstring joined", [](const std::u16string& t) { return MakeJavaScriptString(t, true); },
              u"nrtxu"}},
            {{"javascriptstring joined", u"crlf\r\nend", "joined lines: a break run ends a line as one \\n"},
             {"javascriptstring joined", test::kLoneCRText, "joined lines: a break run ends a line as one \\n"}});
}

TEST(StringStyleOracle, Java) {
  const TOracleDecoder decoder{
      "java", "O.java",
      [](const std::vector<std::string>& literals) {
        // The format %02x prints a negative Java byte as its unsigned value, so é gives c3a9
        // without a mask.
        return "public class O { public static void main(String[] a) throws Exception {\nString[] L = {\n" +
               EachLiteral(literals, "", ",") +
               "};\nfor (String s : L) { StringBuilder b = new StringBuilder();\n"
               "for (byte x : s.getBytes(\"UTF-8\")) b.append(String.format(\"%02x\", x));\n"
               "System.out.println(b); } } }\n";
      },
      "java O.java"};
  RunOracle(decoder,
            {{"java", [](const std::u16string& t) { return MakeJavaString(t, false); }, u"nrtu"},
             {"java joined", [](const std::u16string& t) { return MakeJavaString(t, true); }, u"u"}},
            {{"java joined", u"crlf\r\nend", "joined lines: a break run ends a line as one \\n"},
             {"java joined", test::kLoneCRText, "joined lines: a break run ends a line as one \\n"}});
}

TEST(StringStyleOracle, Perl) {
  const TOracleDecoder decoder{
      "perl", "o.pl",
      [](const std::vector<std::string>& literals) {
        // With use utf8 the strings hold characters, and the hex must show UTF-8 bytes, hence the
        // encode: é would otherwise print as e9 instead of c3a9. It works on the copy $t because
        // utf8::encode changes its argument in place.
        return "use utf8;\nmy @L = (\n" + EachLiteral(literals, "", ",") +
               ");\nfor my $s (@L) { my $t = $s; utf8::encode($t); print unpack('H*', $t), \"\\n\"; }\n";
      },
      "perl o.pl"};
  RunOracle(decoder,
            {{"perl", [](const std::u16string& t) { return MakePerlString(t, false); }, u""},
             {"perl raw line breaks", [](const std::u16string& t) { return MakePerlString(t, true); }, u""}},
            {{"perl raw line breaks", u"crlf\r\nend", test::kSourceLineEnd},
             {"perl", u"\\$x \\@y \\#z", "single quotes keep a backslash with its next character"},
             {"perl raw line breaks", u"\\$x \\@y \\#z", "single quotes keep a backslash with its next character"}});
}

TEST(StringStyleOracle, Python) {
  const TOracleDecoder decoder{
      "python3", "o.py",
      [](const std::vector<std::string>& literals) {
        // With surrogatepass a lone surrogate is printed instead of raising an error, which would
        // end the program and lose the results of the literals after it.
        return "L = [\n" + EachLiteral(literals, "", ",") +
               "]\nfor s in L: print(s.encode('utf-8', 'surrogatepass').hex())\n";
      },
      "python3 o.py"};
  RunOracle(decoder,
            {{"python regex", [](const std::u16string& t) { return MakePythonString(t, true, rfPython35); }, u"nrtxu"},
             {"python replacement", [](const std::u16string& t) { return MakePythonString(t, false, rfPython35); },
              u"nrtxu"}},
            {{"python regex", u"crlf\r\nend", test::kSourceLineEnd},
             {"python replacement", u"crlf\r\nend", test::kSourceLineEnd}});
}

TEST(StringStyleOracle, Tcl) {
  const TOracleDecoder decoder{
      "tclsh", "o.tcl",
      [](const std::vector<std::string>& literals) {
        // Each literal has to be exactly one Tcl word: lappend would add two elements for two
        // words, and the count check in RunOracle would fail.
        return "fconfigure stdout -translation lf\nset L {}\n" + EachLiteral(literals, "lappend L ", "") +
               "foreach s $L { binary scan [encoding convertto utf-8 $s] H* h; puts $h }\n";
      },
      "tclsh o.tcl"};
  RunOracle(decoder,
            {{"tcl regex", [](const std::u16string& t) { return MakeTclWord(t, true, rfJava8); }, u"", false,
              // A regex cannot end in a lone backslash; the braced word would not close.
              [](const std::u16string& t) { return !t.empty() && t.back() == u'\\'; }},
             {"tcl replacement", [](const std::u16string& t) { return MakeTclWord(t, false, rfJava8); }, u"nrtxu"}},
            {{"tcl regex", u"$x @y #{z} %h", "braced word: a brace outside a quantifier gets a backslash"},
             {"tcl regex", test::kSigilsText, "braced word: a brace outside a quantifier gets a backslash"},
             {"tcl regex", test::kQuotesText, "braced word: a brace outside a quantifier gets a backslash"},
             {"tcl regex", test::kLoneCRText, "braced regex: a lone CR is the regex escape \\r"},
             {"tcl regex", test::kEscapedLineFeedText, "braced regex: an escaped LF is the regex escape \\n"},
             {"tcl regex", u"{braces}", "braced word: a brace outside a quantifier gets a backslash"},
             {"tcl regex", u"crlf\r\nend", test::kSourceLineEnd},
             {"tcl replacement", u"crlf\r\nend", test::kSourceLineEnd},
             {"tcl replacement", u"a\\\\b", "quoted word: a backslash before a backslash stays unchanged"}});
}

TEST(StringStyleOracle, SQLite) {
  const TOracleDecoder decoder{"sqlite3", "o.sql",
                              [](const std::vector<std::string>& literals) {
                                // A statement of its own for each literal prints one row, and hex
                                // gives the bytes of the text in the database's encoding, UTF-8 by
                                // default.
                                return EachLiteral(literals, "SELECT lower(hex(", "));");
                              },
                              "sqlite3 :memory: < o.sql"};
  // SQL has no escape for NUL, and the shell reads none in its input.
  RunOracle(decoder, {{"sql", [](const std::u16string& t) { return MakeSQLString(t); }, u"", false, test::HasNul}},
            {{"sql", u"crlf\r\nend", test::kSourceLineEnd}});
}

TEST(StringStyleOracle, Xml) {
  // The canonical form escapes a less-than sign inside a text, so the first closing s tag is the
  // real end of the literal. re.S lets a match run over line breaks. The status of the pipe is
  // that of python3, so an xmllint error shows as a wrong count of lines.
  const TOracleDecoder decoder{
      "xmllint", "o.xml",
      [](const std::vector<std::string>& literals) { return "<r>" + EachLiteral(literals, "<s>", "</s>") + "</r>"; },
      // Canonical XML escapes &, <, > and CR again; undo that and print hex.
      "xmllint --c14n o.xml | python3 -c \"import sys,re,html; d=sys.stdin.buffer.read().decode('utf-8'); "
      "[print(html.unescape(m).encode('utf-8').hex()) for m in re.findall(r'<s>(.*?)</s>', d, re.S)]\""};
  // The regex style is compared with the text after ControlsEscaped: a real TAB is expected as \t,
  // and as nrt is kept, a TAB itself passes too. The replacement style is held to the text itself,
  // apart from the listed line ends.
  RunOracle(decoder,
            // XML cannot hold NUL in any form.
            {{"xml regex", [](const std::u16string& t) { return MakeXMLString(t, false); }, u"nrt", true, test::HasNul},
             {"xml replacement", [](const std::u16string& t) { return MakeXMLString(t, true); }, u"", false,
              test::HasNul}},
            {{"xml replacement", u"crlf\r\nend", "XML reads a CR LF in text as one LF"},
             {"xml replacement", test::kLoneCRText, "XML reads a lone CR in text as LF"}});
}

}  // namespace
}  // namespace vtq
