// The per-flavor texts of invalid and incomplete tokens: each case picks a
// flavor by its capability bits, builds a token and compares the exact text.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavored_token_messages.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using Pred = std::function<bool(int)>;

int FindFlavor(const Pred& p) {
  for (int f = 0; f < kRegexFlavorCount; ++f) if (p(f)) return f;
  return -1;
}
int FindReplaceFlavor(const Pred& p) {
  for (int f = 0; f < kRegexReplaceFlavorCount; ++f) if (p(f)) return f;
  return -1;
}
bool H(int f, int k, int i) { return RegexFlavorHas(f, k, i); }
bool NoneIn(int f, int k, int lo, int hi) {
  for (int i = lo; i <= hi; ++i) if (H(f, k, i)) return false;
  return true;
}

struct RegexCase {
  const char* what;
  Pred flavor;
  uint8_t kind, index;
  std::function<void(TRegexTreeToken&)> setup;
  std::u16string expected;  // "N" stands for the flavor name
};

std::u16string Expand(const std::u16string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s.compare(i, 4, u"{N}.") == 0) { out += u"FL"; i += 3; continue; }
    out += s[i];
  }
  return out;
}

TEST(FlavoredTokenMessages, RegexRows) {
  const RegexCase cases[] = {
      {"octal 0x100 beyond 0377", [](int f) { return !NoneIn(f, 2, 71, 89) && (H(f, 2, 75) || H(f, 2, 84)) && !H(f, 2, 71) && !H(f, 2, 72) && !H(f, 2, 81); },
       2, 80, [](TRegexTreeToken& t) { t.Char = 0x100; }, u"{N}. 不支持八进制字符之外 0377"},
      {"octal 0x100 beyond 0177", [](int f) { return !NoneIn(f, 2, 71, 89) && !H(f, 2, 75) && !H(f, 2, 84) && !H(f, 2, 71); },
       2, 80, [](TRegexTreeToken& t) { t.Char = 0x100; }, u"{N}. 不支持八进制字符之外 0177"},
      {"octal braced", [](int f) { return H(f, 2, 71); }, 2, 80, [](TRegexTreeToken& t) { t.Char = 0x100; },
       u"{N}. 使用 \\o{400} 为八进制字符转义"},
      {"\\U eight digits", [](int f) { return H(f, 2, 57); }, 2, 58, [](TRegexTreeToken& t) { t.Char = 0x263A; },
       u"{N}. 需要 \\U0000263A，用八个十六进制的数字相匹配的 Unicode 代码点指定"},
      {"interval without minimum", [](int) { return true; }, 3, 12, [](TRegexTreeToken& t) { t.RepeatMax = 7; },
       u"{N}. 需要 \\{,7\\} 指定为 \\{0,7\\}"},
      {"lazy with alternation", [](int) { return true; }, 3, 13, [](TRegexTreeToken& t) { t.ReasonAspect = {1, 15}; },
       u"{N}. 是它处理交替的正则表达式中的惰性限定符，因为它试图匹配最长的替代，而不是被渴望和接受与相匹配的第一选择的方式不一致"},
      {"lazy plain", [](int) { return true; }, 3, 13, [](TRegexTreeToken&) {}, u"{N}. 不支持懒惰量词"},
      {"empty alternative base text", [](int) { return true; }, 1, 13, [](TRegexTreeToken&) {},
       u"空替代有效截断正则表达式作为这一点因为它总是会找到一个零长度匹配"},
      {"[\\D] answers for \\d", [](int f) { return H(f, 4, 12); }, 4, 35, [](TRegexTreeToken& t) { t.ReasonAspect = {4, 8}; },
       u"{N}. 不允许内部字符类否定的速记"},
      {"\\< with \\m", [](int f) { return H(f, 5, 26) && H(f, 2, 9); }, 5, 28, [](TRegexTreeToken&) {},
       u"{N}. 不解释 \\ < 和 \\ > 作为查询词边界;它 使用 \\m 和 \\M 匹配的开始或结尾的词.  若要匹配文本的尖括号，请删除反斜杠。尖括号不是元字符。  对它们进行转义是毫无意义."},
      {"\\k<1> names only", [](int f) { return H(f, 6, 39); }, 6, 7, [](TRegexTreeToken& t) { t.GroupNumber = 1; },
       u"{N}. 不允许组数字在语法中命名的反向引用"},
      {"relative \\g{-2}", [](int f) { return H(f, 6, 15) && !H(f, 6, 42); }, 6, 19, [](TRegexTreeToken& t) { t.GroupNumber = -2; },
       u"{N}. 使用语法不是 \\g{-2} 为相对反向引用"},
      {"recursion \\g<0>", [](int f) { return H(f, 6, 102) && !H(f, 6, 98); }, 6, 98, [](TRegexTreeToken&) {},
       u"{N}. 为正则表达式递归使用 \\g < 0 >"},
      {"recursion (?R)", [](int f) { return H(f, 6, 98); }, 6, 100, [](TRegexTreeToken&) {},
       u"{N}. 使用 （？。R） 的正则表达式递归"},
      {"mode letter 171 is m", [](int) { return true; }, 6, 171, [](TRegexTreeToken&) {}, u"{N}. 不支持模式修饰符\"m"},
      {"\\pL braces", [](int f) { return H(f, 7, 8) && H(f, 7, 3); }, 7, 1, [](TRegexTreeToken& t) { t.Text = u"L"; },
       u"{N}. 使用 \\p{L} 而不是 \\pL 为 Unicode 类别"},
      {"DecimalDigitNumber", [](int f) { return H(f, 7, 1) || H(f, 7, 2); }, 7, 14,
       [](TRegexTreeToken& t) { t.Text = u"DecimalDigitNumber"; t.Categories = 1u << 8; },
       u"{N}. 使用 \\p{DecimalNumber} 而不是 DecimalDigitNumber 为 Unicode 类别"},
      {"mended cased-letter text", [](int) { return true; }, 7, 16, [](TRegexTreeToken& t) { t.Text = u"LC"; },
       u"{N}. 而不是 \\p{LC} 使用 [\\p{Ll}\\p{Lu}\\p{Lt}] 可匹配任何 Unicode 大小写的字母"},
      {"kind 8 index 19 quotes \\k", [](int) { return true; }, 8, 19, [](TRegexTreeToken&) {}, u"{N}. 对待\"\\k\"作为一个语法错误"},
  };
  for (const auto& c : cases) {
    const int f = FindFlavor(c.flavor);
    ASSERT_GE(f, 0) << c.what;
    TRegexTreeFlavored tree;
    tree.Flavor = TRegexFlavor(f);
    tree.FlavorName = u"FL";
    tree.NewRootToken();
    TRegexTreeToken& t = *tree.Root->NewChild();
    t.TokenType = rttInvalid;
    t.Aspect = {c.kind, c.index};
    c.setup(t);
    EXPECT_EQ(Utf16ToUtf8(t.ErrorMessage(tree)), Utf16ToUtf8(Expand(c.expected))) << c.what << " flavor " << f;
  }
}

}  // namespace
}  // namespace vtq
