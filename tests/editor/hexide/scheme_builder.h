#pragma once
// Builds file navigation schemes in code for the parser tests: each
// layout's elements are regexes compiled into one combined pattern over the
// navigator's shared group chain (named groups are shared by every pattern
// of the scheme); each alternative's last token carries its element as
// action data and reports it through TFileNavigator::ElementMatched.
//
//   SchemeBuilder b(nav);
//   TFileNavigatorLayout* top = b.Layout(u"top");
//   TFileNavigatorElement* fn = b.Element(top, u"(?<name>\\w+)\\(\\)");
//   b.Compile();                      // then groups can be named:
//   fn->NodeTemplate = b.Template(u"${name}", u"name", u"name");
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/hexide/file_navigator.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "regex/regex_compiler.h"
#include "regex/regex_replace_compiler.h"

namespace vtq::test {

class SchemeBuilder {
 public:
  explicit SchemeBuilder(TFileNavigator& Nav) : nav_(Nav), compiler_(false), replace_compiler_(false) {
    compiler_.SharedGroupNames = true;
  }

  TFileNavigatorLayout* Layout(const std::u16string& Name) {
    nav_.Layouts.push_back(std::make_unique<TFileNavigatorLayout>(Name));
    return nav_.Layouts.back().get();
  }

  TFileNavigatorElement* Element(TFileNavigatorLayout* L, const std::u16string& Regex) {
    L->Elements.push_back(std::make_unique<TFileNavigatorElement>());
    regexes_.emplace_back(L->Elements.back().get(), Regex);
    return L->Elements.back().get();
  }

  // Compiles every layout's pattern.
  void Compile() {
    compiler_.SharedGroups = nav_.SchemeGroups;
    for (auto& layout : nav_.Layouts) {
      compiler_.StartCombinedPattern();
      for (auto& [element, regex] : regexes_) {
        if (!Owns(layout.get(), element)) continue;
        if (!compiler_.AddCombinedRegex(regex, nullptr,
                                        TPatternTokenEvent::Bind<&TFileNavigator::ElementMatched>(&nav_), element))
          throw Exception(u"scheme regex " + regex + u": " + compiler_.ErrorMessage());
      }
      std::unique_ptr<TPattern> p = compiler_.FinishCombinedPattern();
      if (!p) throw Exception(u"layout without elements: " + layout->Name);
      patterns_.push_back(p.get());
      layout->Matcher = nav_.AdoptMatcher(std::make_unique<TPatternMatcher>(std::move(p)));
    }
    nav_.SchemeGroups = compiler_.SharedGroups;
  }

  // A pattern over the shared groups (an element's end matcher).
  std::unique_ptr<TPatternMatcher> Matcher(const std::u16string& Regex) {
    compiler_.SharedGroups = nav_.SchemeGroups;
    compiler_.StartCombinedPattern();
    if (!compiler_.AddCombinedRegex(Regex, nullptr, {}, nullptr))
      throw Exception(u"end regex " + Regex + u": " + compiler_.ErrorMessage());
    nav_.SchemeGroups = compiler_.SharedGroups;
    return std::make_unique<TPatternMatcher>(compiler_.FinishCombinedPattern());
  }

  TPatternGroup* G(const std::u16string& Name) {
    TPatternGroup* g = nav_.SchemeGroups ? nav_.SchemeGroups->FindByName(Name) : nullptr;
    if (!g) throw Exception(u"no group " + Name);
    return g;
  }

  // A node template: caption from a replacement text, a range from the two
  // groups (none when StartGroup is empty).
  std::unique_ptr<TFileNavigatorNodeTemplate> Template(const std::u16string& Caption,
                                                       const std::u16string& StartGroup = {},
                                                       const std::u16string& StopGroup = {}) {
    auto t = std::make_unique<TFileNavigatorNodeTemplate>();
    replace_compiler_.NameGroups = nav_.SchemeGroups;
    t->CaptionTemplate = CompileReplacement(replace_compiler_, patterns_.front(), Caption);
    if (!t->CaptionTemplate) throw Exception(u"caption " + Caption + u": " + replace_compiler_.ErrorMessage());
    if (!StartGroup.empty()) {
      t->MakeRange = true;
      t->StartGroup = G(StartGroup);
      t->StopGroup = G(StopGroup.empty() ? StartGroup : StopGroup);
      t->StopKind = 1;
    }
    return t;
  }

 private:
  static bool Owns(TFileNavigatorLayout* L, TFileNavigatorElement* E) {
    for (auto& e : L->Elements)
      if (e.get() == E) return true;
    return false;
  }

  TFileNavigator& nav_;
  TRegexCompiler compiler_;
  TRegexReplaceCompiler replace_compiler_;
  std::vector<std::pair<TFileNavigatorElement*, std::u16string>> regexes_;
  std::vector<TPattern*> patterns_;
};

}  // namespace vtq::test
