// The paste readers checked by the real languages: a table of literals with
// each language's escapes goes into one program of that language, which
// prints the value of each; the reader must give that value, or the value
// with the escapes it keeps for the regex engine (\n, \r, \t, \xHH, \uHHHH)
// still written as escapes. A language that is not installed is skipped.
#include "data/string_readers.h"
#include "string_oracle.h"

namespace vtq {
namespace {

using test::DecodeHexLines;
using test::HasProgram;
using test::RunCapture;
using test::TOracleFolder;

// One language under test. Read and Source are plain function pointers, so just functions and
// captureless lambdas fit, and a reader with more parameters needs a wrapper such as ReadC. The
// program from Source must print one hex line for each literal in table order, since results are
// matched by index.
struct TReaderLanguage {
  const char* Program;
  const char* FileName;
  std::u16string (*Read)(const std::u16string&);
  std::string (*Source)(const std::vector<std::string>& Literals);
  const char* Command;
  std::vector<std::string> Literals;  // source text, UTF-8
  // Literals the reader reads otherwise on purpose, with the rule.
  std::vector<std::pair<std::string, const char*>> Known = {};
};

// A missing program or a failed ASSERT ends this function alone; the loop in the test then goes on
// with the next language.
void RunReaderLanguage(const TReaderLanguage& L) {
  if (!HasProgram(L.Program)) GTEST_SKIP() << L.Program << " is not installed";
  TOracleFolder folder;
  ASSERT_FALSE(folder.Path.empty());
  folder.Write(L.FileName, L.Source(L.Literals));
  int status = 0;
  const std::string output = RunCapture("cd '" + folder.Path + "' && " + L.Command + " 2>&1", status);
  ASSERT_EQ(status, 0) << output;
  std::printf("oracle %s: %zu pasted literals\n", L.Program, L.Literals.size());
  const std::vector<std::u16string> values = DecodeHexLines(output);
  ASSERT_EQ(values.size(), L.Literals.size()) << output;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::u16string read = L.Read(Utf8ToUtf16(L.Literals[i]));
    // Kept escapes are decoded in what the reader gave, not in the language's value. If the reader
    // leaves a\tb\x41 as it stands, decoding yields a, TAB, b, A, which matches. The form \x{263A}
    // is not decoded there, so the reader has to resolve it itself.
    if (read == values[i] || test::DecodeKeptEscapes(read, u"nrtxu") == values[i]) continue;
    bool known = false;
    // The key is the whole literal with its quotes, so an entry in Known must repeat the text from
    // Literals exactly.
    for (const auto& k : L.Known) known |= k.first == L.Literals[i];
    if (!known)
      ADD_FAILURE() << L.Program << ": literal [" << L.Literals[i] << "] read [" << Utf16ToUtf8(read)
                    << "] the language gives [" << Utf16ToUtf8(values[i]) << "]";
  }
}

// Fits ParseCString to the signature of Read; what it reports in syntax is not checked here.
std::u16string ReadC(const std::u16string& Text) {
  bool syntax = false;
  return ParseCString(Text, false, false, syntax);
}
std::u16string ReadJava(const std::u16string& Text) { return ParseJavaString(Text, false); }
std::u16string ReadJavaScript(const std::u16string& Text) { return ParseJavaScriptString(Text, false); }

// One literal a line, each printed as hexadecimal UTF-8.
const TReaderLanguage kLanguages[] = {
    {"perl", "r.pl", ParsePerlString,
     [](const std::vector<std::string>& literals) {
       // Literals may be whole expressions: perl joins "a" . 'b' before the list is built, so it
       // still counts as one element.
       return "use utf8;\nmy @L = (\n" + test::EachLiteral(literals, "", ",") +
              ");\nfor my $s (@L) { my $t = $s; utf8::encode($t); print unpack('H*', $t), \"\\n\"; }\n";
     },
     "perl r.pl",
     {R"("a\tb\x41")", R"("\x{263A}\x{1F600}")", R"("\101\o{102}\cA\e")", R"("\$x \@y \"q\" \\")",
      R"('it\'s \\ \d')", R"("caf\x{e9}")", R"("a" . 'b')", R"("\N{U+4E2D}\x4g")"}},
    {"python3", "r.py", ParsePythonString,
     [](const std::vector<std::string>& literals) {
       // For r'\d+\n' Python gives five characters, so a reader that turned \n into a line break
       // would fail.
       return "L = [\n" + test::EachLiteral(literals, "", ",") +
              "]\nfor s in L: print(s.encode('utf-8', 'surrogatepass').hex())\n";
     },
     "python3 r.py",
     {R"('a\tb\x41')", R"(r'\d+\n')", R"("\u263a")", R"('''tri'ple''')", R"("it's")", R"('\\\\')",
      R"("""a"b""")", R"("\101\N{LATIN SMALL LETTER E WITH ACUTE}")", R"('\U0001F600\d\a')"},
     {{R"("\101\N{LATIN SMALL LETTER E WITH ACUTE}")", "kept for the regex engine, which reads \\N{name} itself"}}},
    {"node", "r.js", ReadJavaScript,
     [](const std::vector<std::string>& literals) {
       return "const L = [\n" + test::EachLiteral(literals, "", ",") +
              "];\nfor (const s of L) console.log(Buffer.from(s, 'utf8').toString('hex'));\n";
     },
     "node r.js",
     {R"("a\tb\x41")", R"('\u263A')", R"("it's \"q\"")", R"('\\d')", R"("a" + 'b')", R"('\u{1F600}\v')"}},
    {"java", "R.java", ReadJava,
     [](const std::vector<std::string>& literals) {
       return "public class R { public static void main(String[] a) throws Exception {\nString[] L = {\n" +
              test::EachLiteral(literals, "", ",") +
              "};\nfor (String s : L) { StringBuilder b = new StringBuilder();\n"
              "for (byte x : s.getBytes(\"UTF-8\")) b.append(String.format(\"%02x\", x));\n"
              "System.out.println(b); } } }\n";
     },
     "java R.java", {R"("a\tb\u0041")", R"("\\d\"q\"")", R"("a" + "b")", R"("caf\u00e9")", R"("\101\f")"}},
    {"g++", "r.cpp", ReadC,
     [](const std::vector<std::string>& literals) {
       std::string s = "#include <cstdio>\n#include <string>\nint main() {\n";
       // The loop variable is unsigned because, where char is signed, a negative one would be
       // widened to int and print ffffffc3 instead of c3. The std::string is built from a pointer
       // and stops at a NUL, so this table can hold no literal with one inside.
       for (const std::string& l : literals)
         s += "  for (unsigned char c : std::string(" + l + ")) std::printf(\"%02x\", c); std::printf(\"\\n\");\n";
       return s + "}\n";
     },
     "g++ -std=c++17 -w -o r r.cpp && ./r", {R"("a\tb\x41")", R"("\\d\"q\"")", R"("a" "b")", R"x(R"(a\d)")x"}},
    {"tclsh", "r.tcl", ParseTclWord,
     [](const std::vector<std::string>& literals) {
       // In {a\tb} Tcl leaves the backslash in place, so the expected value has four characters,
       // whereas "a\tb\x41" gives a real TAB.
       return "fconfigure stdout -translation lf\nset L {}\n" + test::EachLiteral(literals, "lappend L ", "") +
              "foreach s $L { binary scan [encoding convertto utf-8 $s] H* h; puts $h }\n";
     },
     "tclsh r.tcl", {R"("a\tb\x41")", R"({a\tb})", R"("\u263a")", R"("\$x \[y\]")"}},
    {"php", "r.php", ParsePHPString,
     [](const std::vector<std::string>& literals) {
       return "<?php\n$L = [\n" + test::EachLiteral(literals, "", ",") +
              "];\nforeach ($L as $s) echo bin2hex($s), \"\\n\";\n";
     },
     "php r.php",
     {R"("a\tb\x41")", R"('it\'s \\ \d')", R"("\$x \"q\"")", R"("a" . 'b')", R"("\u{263A}")", R"("\101\e")"},
     {{R"("\101\e")", "kept for the regex engine, which reads octal codes and \\e the same way"}}},
};

TEST(StringReaderOracle, ReadsLiteralsAsTheLanguages) {
  for (const TReaderLanguage& language : kLanguages) {
    // Names the language in each failure; the messages of the ASSERT checks do not contain it.
    SCOPED_TRACE(language.Program);
    RunReaderLanguage(language);
  }
}

}  // namespace
}  // namespace vtq
