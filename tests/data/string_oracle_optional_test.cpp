// The writers' literals decoded by languages that CI does not install (PHP,
// Ruby, R). They run only with VTQ_ORACLE_OPTIONAL=1 (CTest label "oracle",
// tools/string_oracle_optional.sh) and skip a decoder that is absent.
#include <cstdlib>

#include "string_oracle.h"

namespace vtq {
namespace {

using test::EachLiteral;
using test::RunOracle;
using test::TOracleDecoder;

// An unset variable and values such as 0 or true all count as off; the text must be exactly 1.
bool OptionalOraclesOn() {
  const char* on = std::getenv("VTQ_ORACLE_OPTIONAL");
  return on && std::string(on) == "1";
}

TEST(StringStyleOptionalOracle, Php) {
  const TOracleDecoder decoder{"php", "o.php",
                               [](const std::vector<std::string>& literals) {
                                 // Each literal becomes an array element of its own, and bin2hex
                                 // prints the bytes of its value, so output line k belongs to
                                 // literal k, which is the order RunOracle compares in.
                                 return "<?php\n$L = [\n" + EachLiteral(literals, "", ",") +
                                        "];\nforeach ($L as $s) echo bin2hex($s), \"\\n\";\n";
                               },
                               "php o.php"};
  // With nrt kept, the six characters \n\r\t may also come back as LF, CR and TAB; the raw style
  // has no such allowance.
  RunOracle(decoder,
            {{"phpereg", [](const std::u16string& t) { return MakePHPString(t, false); }, u"nrt"},
             {"phpereg raw line breaks", [](const std::u16string& t) { return MakePHPString(t, true); }, u""}},
            {{"phpereg", u"\\$x \\@y \\#z", "single quotes keep a backslash with its next character"},
             {"phpereg raw line breaks", u"\\$x \\@y \\#z", "single quotes keep a backslash with its next character"},
             {"phpereg raw line breaks", u"crlf\r\nend", test::kSourceLineEnd}});
}

TEST(StringStyleOptionalOracle, Ruby) {
  const TOracleDecoder decoder{"ruby", "o.rb",
                               [](const std::vector<std::string>& literals) {
                                 return "# encoding: utf-8\nL = [\n" + EachLiteral(literals, "", ",") +
                                        "]\nL.each { |s| puts s.unpack1('H*') }\n";
                               },
                               "ruby o.rb"};
  // No kept escapes and no known differences: Ruby must give back each text unchanged.
  RunOracle(decoder, {{"ruby", [](const std::u16string& t) { return MakeRubyString(t, false); }, u""}}, {});
}

TEST(StringStyleOptionalOracle, R) {
  if (!OptionalOraclesOn()) GTEST_SKIP() << "VTQ_ORACLE_OPTIONAL=1 runs it";
  const TOracleDecoder decoder{
      "Rscript", "o.R",
      [](const std::vector<std::string>& literals) {
        // R rejects an empty last argument after a comma; NULL fills that place and adds no
        // element, so the count of lines still equals the count of literals.
        return "L <- c(\n" + EachLiteral(literals, "", ",") +
               "NULL)\nfor (s in L) cat(paste(as.character(charToRaw(enc2utf8(s))), collapse=''), '\\n', sep='')\n";
      },
      "Rscript o.R"};
  RunOracle(decoder, {{"r", [](const std::u16string& t) { return MakeRString(t, false); }, u"nrtxu"}}, {});
}

}  // namespace
}  // namespace vtq
