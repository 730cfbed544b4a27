// The program's own templates write code that the languages themselves
// accept and that does what the function says: every function of each
// template runs in the language's interpreter or compiler (skipped when it
// is not installed), all cases of a language in one program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "codegen/vantorique_template.h"
#include "support/external_program.h"
#include "tests/codegen/codegen_test_support.h"

namespace vtq {
namespace {

using test::HexUtf8;

// These texts must equal the function descriptions in the template files, because the test finds
// the functions by them.
constexpr char16_t kMatchPart[] = u"测试正则表达式能否匹配字符串的一部分";
constexpr char16_t kMatchWhole[] = u"测试正则表达式能否匹配整个字符串";
constexpr char16_t kAllMatches[] = u"取得字符串中的所有匹配";
constexpr char16_t kReplace[] = u"替换字符串中的所有匹配";
constexpr char16_t kSplit[] = u"拆分字符串";

// What the harness prints of the result variable.
enum TKind { kBool, kList, kText };

// Function has to point at one of the constants above: the purpose is later chosen by comparing
// the pointers, not the text.
struct TCase {
  const char16_t* Function;
  TKind Kind;
  std::u16string Regex;
  std::u16string Replacement;  // "$2$1"-style; languages with \2 get it rewritten
  std::u16string Subject;
  std::string Expected;
  bool Caseless = false;
  bool DotAll = false;
};

// Quotes, backslashes, a backreference and a letter beyond ASCII in the
// literal; alternation under anchors; modes from the options.
const std::vector<TCase>& Cases() {
  // In the second case the closing quote differs from the opening one, so \1 fails. For a|b\d as a
  // whole match, "ab1" must give false: anchors put on without a group, as in ^a|b\d$, would
  // accept the "a" at its start.
  static const std::vector<TCase> cases = {
      {kMatchPart, kBool, u"([\"'])é\\d+\\1\\\\", u"", u"x\"é12\"\\y", "true"},
      {kMatchPart, kBool, u"([\"'])é\\d+\\1\\\\", u"", u"x\"é12'\\y", "false"},
      {kMatchWhole, kBool, u"a|b\\d", u"", u"b1", "true"},
      {kMatchWhole, kBool, u"a|b\\d", u"", u"ab1", "false"},
      {kMatchWhole, kBool, u"a|b\\d", u"", u"b12", "false"},
      {kAllMatches, kList, u"\\d+", u"", u"a1b22c333", "1|22|333"},
      {kMatchPart, kBool, u"abc", u"", u"xABCx", "true", true},
      {kMatchPart, kBool, u"abc", u"", u"xABCx", "false"},
      {kMatchPart, kBool, u"a.b", u"", u"a\nb", "true", false, true},
      {kReplace, kText, u"(\\w)(\\d)", u"<$2$1>", u"a1 b2", "<1a> <2b>"},
      {kSplit, kList, u"\\s*,\\s*", u"", u"a , b,c", "a|b|c"},
  };
  return cases;
}

// Preset and Template must belong together, which the test asserts. Block builds the code for one
// case, and Whole then wraps all blocks into one program that prints one line per case, in the
// order of the cases.
struct TLanguage {
  const char* Needs;  // the interpreter or compiler that must be there
  const char16_t* Preset;
  const char* Template;  // file title
  const char* Script;    // the file the program is written to
  const char* Command;   // run in the scratch folder
  bool BackslashGroups;  // the replacement refers to groups as \1
  // The whole program around the cases' code.
  std::function<std::string(const std::vector<std::string>& Blocks)> Whole;
  // One case's block: the subject, the generated code, the printing.
  std::function<std::string(const std::string& SubjectHex, const std::string& Code, TKind Kind)> Block;
};

// No prefix follows a line break that ends the code, so the caller can append its own indented
// line. With a tab, "a\nb\n" becomes "\ta\n\tb\n".
std::string Indent(const std::string& Code, const std::string& Prefix) {
  std::string out = Prefix;
  for (size_t i = 0; i < Code.size(); ++i) {
    out += Code[i];
    if (Code[i] == '\n' && i + 1 < Code.size()) out += Prefix;
  }
  return out;
}

std::string Join(const std::vector<std::string>& Blocks) {
  std::string all;
  for (const std::string& b : Blocks) all += b;
  return all;
}

// The position in this list is the test's parameter, so the range at the instantiation has to
// match its length. Subjects are passed as hex digits, which spares each language its own escaping
// of quotes, backslashes, line breaks and letters beyond ASCII.
const std::vector<TLanguage>& Languages() {
  static const std::vector<TLanguage> languages = {
      {"python3", u"python34", "Python34", "t.py", "python3 t.py", true,
       [](const std::vector<std::string>& B) {
         // Sets the encoding of the output explicitly, as Python would otherwise take it from the
         // environment.
         return "import re, sys\nsys.stdout.reconfigure(encoding='utf-8')\n" + Join(B);
       },
       [](const std::string& S, const std::string& Code, TKind K) {
         const char* show = K == kBool   ? "print('true' if result else 'false')"
                            : K == kList ? "print('|'.join(result))"
                                         : "print(result)";
         // Each block defines case() anew and calls it at once, so a result left by one case
         // cannot be seen by the next. Indent places the generated code inside the function body.
         return "def case():\n\tsubject = bytes.fromhex('" + S + "').decode('utf-8')\n" + Indent(Code, "\t") +
                "\t" + show + "\ncase()\n";
       }},
      {"perl", u"perl522", "Perl", "t.pl", "perl t.pl", false,
       [](const std::vector<std::string>& B) { return "use utf8;\nbinmode STDOUT, ':utf8';\n" + Join(B); },
       [](const std::string& S, const std::string& Code, TKind K) {
         // A list is printed from @result, the other kinds from $result; in Perl these are two
         // separate variables.
         const char* show = K == kBool   ? "print($result ? 'true' : 'false', \"\\n\");"
                            : K == kList ? "print(join('|', @result), \"\\n\");"
                                         : "print($result, \"\\n\");";
         // Both variables are declared because the kind decides which of them the code fills, and
         // the braces limit them to this case. utf8::decode turns the bytes into characters, to
         // match the literals read under "use utf8".
         return "{\nmy $subject = pack('H*', '" + S + "');\nutf8::decode($subject);\nmy ($result, @result);\n" + Code +
                show + "\n}\n";
       }},
      {"php", u"phppreg5611", "PHPpreg", "t.php", "php t.php", false,
       [](const std::vector<std::string>& B) { return "<?php\n" + Join(B); },
       [](const std::string& S, const std::string& Code, TKind K) {
         const char* show = K == kBool   ? "echo $result ? 'true' : 'false', \"\\n\";"
                            : K == kList ? "echo implode('|', $result), \"\\n\";"
                                         : "echo $result, \"\\n\";";
         // The blocks share one global scope here, so $result is reset to keep an earlier case's
         // value from being printed.
         return "$subject = hex2bin('" + S + "');\n$result = null;\n" + Code + show + "\n";
       }},
      {"node", u"chrome", "JavaScript", "t.js", "node t.js", false,
       [](const std::vector<std::string>& B) { return Join(B); },
       [](const std::string& S, const std::string& Code, TKind K) {
         const char* show = K == kBool   ? "console.log(result ? 'true' : 'false');"
                            : K == kList ? "console.log(result.join('|'));"
                                         : "console.log(result);";
         // The function wrapper keeps each case's var declarations to itself.
         return "(function () {\nvar subject = Buffer.from('" + S + "', 'hex').toString('utf8');\n" + Code + show +
                "\n})();\n";
       }},
      {"java", u"java8", "Java", "Main.java", "java -Dfile.encoding=UTF-8 Main.java", false,
       [](const std::vector<std::string>& B) {
         std::string cases, calls;
         // Each case gets a static method of its own, so that the blocks can declare the same
         // variable names. The methods are called from main in order, and "throws Exception" lets
         // generated code raise checked exceptions.
         for (size_t i = 0; i < B.size(); ++i) {
           cases += "static void case" + std::to_string(i) + "() throws Exception {\n" + B[i] + "}\n";
           calls += "case" + std::to_string(i) + "();\n";
         }
         // The program writes through its own UTF-8 stream, because the encoding of System.out
         // depends on the environment. The hex helper decodes the subject, two digits to a byte.
         return "import java.util.*;\nimport java.util.regex.*;\npublic class Main {\n"
                "static PrintStreamHolder out = new PrintStreamHolder();\n"
                "static class PrintStreamHolder { java.io.PrintStream s; PrintStreamHolder() { try { s = new "
                "java.io.PrintStream(new java.io.FileOutputStream(java.io.FileDescriptor.out), true, \"UTF-8\"); } "
                "catch (Exception e) { throw new RuntimeException(e); } } }\n"
                "static String hex(String h) throws Exception { byte[] b = new byte[h.length() / 2];\n"
                "for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);\n"
                "return new String(b, \"UTF-8\"); }\n" +
                cases + "public static void main(String[] args) throws Exception {\n" + calls + "}\n}\n";
       },
       [](const std::string& S, const std::string& Code, TKind K) {
         const char* show = K == kBool   ? "out.s.println(result ? \"true\" : \"false\");"
                            : K == kList ? "out.s.println(String.join(\"|\", result));"
                                         : "out.s.println(result);";
         return "String subject = hex(\"" + S + "\");\n" + Code + show + "\n";
       }},
      {"ruby", u"ruby22", "Ruby", "t.rb", "ruby t.rb", true,
       [](const std::vector<std::string>& B) {
         // Ruby honours the encoding comment only at the top of the file, so nothing may be put
         // before it.
         std::string all = "# encoding: utf-8\n$stdout.set_encoding('UTF-8')\n";
         for (size_t i = 0; i < B.size(); ++i)
           all += "def case" + std::to_string(i) + "\n" + B[i] + "end\ncase" + std::to_string(i) + "\n";
         return all;
       },
       [](const std::string& S, const std::string& Code, TKind K) {
         const char* show = K == kBool   ? "puts(result ? 'true' : 'false')"
                            : K == kList ? "puts(result.join('|'))"
                                         : "puts(result)";
         // Assigning nil first makes result a variable of the method; one first assigned inside a
         // block would be gone when the block ends. force_encoding is needed because pack('H*')
         // returns a binary string.
         return "subject = ['" + S + "'].pack('H*').force_encoding('UTF-8')\nresult = nil\n" + Code + show + "\n";
       }},
      {"g++", u"stdreansivc2013", "stdregex VC2013", "t.cpp", "g++ -std=c++17 -w -o t t.cpp && ./t", false,
       [](const std::vector<std::string>& B) {
         // The overloads of show pick the output format from the type of result, which is why this
         // language's Block ignores the kind. Subjects are plain UTF-8 bytes in a std::string, so
         // a letter beyond ASCII takes several chars.
         return "#include <iostream>\n#include <regex>\n#include <string>\n#include <vector>\n"
                "static std::string hex(const std::string& h) { std::string s;\n"
                "for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));\n"
                "return s; }\n"
                "static void show(bool b) { std::cout << (b ? \"true\" : \"false\") << \"\\n\"; }\n"
                "static void show(const std::string& s) { std::cout << s << \"\\n\"; }\n"
                "static void show(const std::vector<std::string>& v) { std::string s;\n"
                "for (size_t i = 0; i < v.size(); ++i) s += (i ? \"|\" : \"\") + v[i]; show(s); }\n"
                "int main() {\n" +
                Join(B) + "}\n";
       },
       [](const std::string& S, const std::string& Code, TKind) {
         // The braces let each case declare its own subject and result within the one main
         // function.
         return "{\nstd::string subject = hex(\"" + S + "\");\n" + Code + "show(result);\n}\n";
       }},
  };
  return languages;
}

// Turns "<$2$1>" into "<\2\1>". Each dollar sign is replaced, so a case cannot contain a literal
// one.
std::u16string BackslashGroups(const std::u16string& Replacement) {
  std::u16string out;
  for (char16_t c : Replacement) out += c == u'$' ? u'\\' : c;
  return out;
}

class TemplateOracle : public ::testing::TestWithParam<size_t> {};

// Generates the code for each case, joins it into one program, runs that and compares the whole
// output with the expected lines. A case must therefore add its block and its expected line
// together or neither of them.
TEST_P(TemplateOracle, GeneratedCodeRunsAsTheFunctionSays) {
  const TLanguage& language = Languages()[GetParam()];
  const std::string title = language.Template;
  SCOPED_TRACE(title);
  // Loaded before the check for the interpreter, so that a template that cannot be read fails the
  // test even on a machine where the rest is skipped.
  auto t = TVantoriqueLanguage::LoadFromFile(Utf8ToUtf16(std::string(VTQ_TEMPLATE_DIR) + "/" + title + ".vqsct"));
  if (!test::HasProgram(language.Needs)) GTEST_SKIP() << language.Needs << " is not installed";

  std::vector<std::string> blocks;
  std::string expected;
  for (const TCase& c : Cases()) {
    const TVantoriqueFunction* function = nullptr;
    for (const auto& [description, f] : t->Functions)
      if (description == c.Function) function = f.get();
    ASSERT_NE(function, nullptr) << Utf16ToUtf8(c.Function);
    // Compares pointers, which works because the cases store the addresses of these same
    // constants.
    const TRegexPurpose purpose = c.Function == kReplace ? rpReplace : c.Function == kSplit ? rpSplit : rpMatch;
    auto action = test::ActionOn(language.Preset, purpose, c.Regex);
    // Makes sure that the preset leads to the template under test, as the regex is otherwise
    // written for another flavor.
    ASSERT_EQ(action->Flavor.Template, Utf8ToUtf16(title));
    action->Replace = language.BackslashGroups ? BackslashGroups(c.Replacement) : c.Replacement;
    TRegexOptionsFlavored options;
    // Starts from the action's own options, so that just the two modes of the case change.
    // SetOptions may not accept both, hence the comparison that follows it.
    options.Assign(*action->Options);
    options.CaseInsensitive = c.Caseless;
    options.DotAll = c.DotAll;
    action->SetOptions(options);
    // A mode the flavor does not offer has no case here.
    if (action->Options->CaseInsensitive != c.Caseless || action->Options->DotAll != c.DotAll) continue;
    // Called for its side effect: GetValue stores the newest history entry or the default in
    // Value.
    for (auto& [name, param] : t->Params) param->GetValue();
    // Parsed after the options are set, so that the tree reflects the case's modes. The result
    // must outlive the call of Generate, which uses its tree.
    const testing::FlavoredParse parse = test::ParseAction(*action);
    std::string code = Utf16ToUtf8(function->Generate(*action, *parse.Tree, nullptr, nullptr));
    // Template code has CR LF line ends, while the harness text around it uses LF alone.
    std::erase(code, '\r');
    blocks.push_back(language.Block(HexUtf8(c.Subject), code, c.Kind));
    expected += c.Expected + "\n";
  }
  test::TOracleFolder folder;
  const std::string program = language.Whole(blocks);
  folder.Write(language.Script, program);
  int status = 0;
  // Error output is merged into the result so that a failure shows the language's own message. It
  // also means that a mere warning breaks the comparison, which is why g++ is run with -w.
  const std::string output = test::RunCapture("cd '" + folder.Path + "' && " + language.Command + " 2>&1", status);
  EXPECT_EQ(status, 0) << output << "\n" << program;
  EXPECT_EQ(output, expected) << program;
}

// The end of the range is exclusive, so 0 to 7 covers the seven entries of Languages(). A new
// language runs only if this number is raised with it.
INSTANTIATE_TEST_SUITE_P(Languages, TemplateOracle, ::testing::Range<size_t>(0, 7),
                         [](const ::testing::TestParamInfo<size_t>& I) {
                           std::string name = Languages()[I.param].Template;
                           // googletest allows no spaces in parameter names, so "stdregex VC2013"
                           // becomes "stdregexVC2013".
                           std::erase(name, ' ');
                           return name;
                         });

// Every template of the program loads, offers each purpose and writes the
// regex somewhere in every function.
TEST(ProgramTemplates, AllLoadAndEveryFunctionWritesTheRegex) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VTQ_TEMPLATE_DIR)) {
    SCOPED_TRACE(entry.path().string());
    auto t = TVantoriqueLanguage::LoadFromFile(Utf8ToUtf16(entry.path().string()));
    ++count;
    uint8_t purposes = 0;
    for (const auto& [description, f] : t->Functions) {
      // Collects the bits of all functions; 7 means that matching, replacing and splitting are
      // each offered at least once.
      purposes |= f->Purposes;
      EXPECT_NE(f->Code.find(u"%REGEX%"), std::u16string::npos) << Utf16ToUtf8(description);
      // The size is cast to a signed type because an unused parameter is -1, which would turn into
      // a huge number in an unsigned comparison.
      for (int32_t p : f->Param) EXPECT_LT(p, static_cast<int32_t>(t->Params.size()));
    }
    EXPECT_EQ(purposes, 7);
    // The files need not be stored as SaveToBytes writes them; the check is that a second round
    // trip changes nothing. "again" serves as the file name and is not opened.
    EXPECT_EQ(TVantoriqueLanguage::LoadFromBytes(t->SaveToBytes(), u"again")->SaveToBytes(), t->SaveToBytes());
  }
  // Guards against a folder with few or no files, for which the loop would pass without checking
  // anything.
  EXPECT_GE(count, 7);
}

// The committed templates are what the generator writes from their sources.
TEST(ProgramTemplates, AreWrittenFromTheirSources) {
  if (!test::HasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::string source = std::string(VTQ_SOURCE_DIR) + "/codegen/templates";
  test::TOracleFolder folder;
  int status = 0;
  const std::string output = test::RunCapture("python3 '" + std::string(VTQ_SOURCE_DIR) + "/tools/gen_templates.py' '" +
                                                  folder.Path + "' '" + source + "'/*.txt 2>&1",
                                              status);
  ASSERT_EQ(status, 0) << output;
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path)) {
    SCOPED_TRACE(entry.path().filename().string());
    // Yields an empty string for a file that is not there, so a generated template without a
    // committed counterpart shows up as a difference.
    const auto read = [](const std::filesystem::path& Path) {
      std::ifstream in(Path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(entry.path()), read(source + "/" + entry.path().filename().string()));
    ++count;
  }
  EXPECT_GE(count, 7);
}

}  // namespace
}  // namespace vtq
