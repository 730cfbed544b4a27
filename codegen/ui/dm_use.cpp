/*
 * Keeps the list of source code templates, chooses one for a flavor and puts the code generated
 * for the current action into the panel. Data runs from the folders through ScanTemplates into
 * languages_; SetFlavorLanguage picks a template by file name, FillFunctionList lists its
 * functions for the purpose, and SelectFunction shows the parameters and calls Generate. The
 * folders have to be set before a scan. SetFlavor drops the trees, so code appears only after they
 * are set again and Generate is called. The chosen function and the listed ones are pointers into
 * languages_ and end with it.
 */
#include "codegen/ui/dm_use.h"

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "platform/utf.h"
#include "settings/prefs_base.h"
#include "settings/ui/cscs_list.h"
#include "syntax/cscs_parser.h"
#include "syntax/syntax_colors.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// A function's Purposes is a set of such bits: a purpose with the value 2 gives 4, and 7 stands
// for the first three together.
uint8_t PurposeBit(TRegexPurpose Purpose) { return static_cast<uint8_t>(1u << static_cast<unsigned>(Purpose)); }

std::u16string NameWithoutFolder(const std::u16string& Path) {
  const size_t slash = Path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

// Keeps the closing slash, so the result can be compared with UserTemplateFolder, to which names
// are appended directly. A path without a slash gives an empty text.
std::u16string FolderOf(const std::u16string& Path) {
  const size_t slash = Path.find_last_of(u"/\\");
  return slash == std::u16string::npos ? std::u16string() : Path.substr(0, slash + 1);
}

// The ordinary files of a folder whose names end in ".vqsct" in any letter
// case, in name order; hidden files are not listed.
std::vector<std::u16string> TemplateFiles(const std::u16string& Folder) {
  std::vector<std::u16string> names;
  std::error_code ec;
  // The calls with an error code do not throw for a folder that is missing or cannot be read: the
  // list then stays empty or ends early.
  for (std::filesystem::directory_iterator it(Utf16ToUtf8(Folder), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::u16string name = Utf8ToUtf16(it->path().filename().string());
    const size_t n = std::char_traits<char16_t>::length(kTemplateExtension);
    if (name.starts_with(u'.') || name.size() < n) continue;
    if (UnicodeSameText(name.substr(name.size() - n), kTemplateExtension)) names.push_back(name);
  }
  // The order in which a directory is read is unspecified, so sorting makes the scan repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TDMUse::TDMUse() = default;
TDMUse::~TDMUse() = default;

void TDMUse::ChooseFolders() {
  UserTemplateFolder = SettingsFolder();
  // In portable mode the settings folder is the only source; the cleared program folder makes
  // ScanTemplates stop after it.
  if (PortableMode()) {
    ProgramTemplateFolder.clear();
    return;
  }
  const std::u16string program = ProgramFolder();
  const std::u16string installed = program + u"../share/vantorique/templates/";
  std::error_code ec;
  ProgramTemplateFolder = std::filesystem::is_directory(Utf16ToUtf8(installed), ec) ? installed : program;
}

void TDMUse::ScanTemplates() {
  // The pointers into the templates are dropped before the templates themselves.
  listed_.clear();
  function_ = nullptr;
  function_index_ = -1;
  language_ = -1;
  languages_.clear();
  auto load = [this](const std::u16string& Path) {
    try {
      AddLanguage(TVantoriqueLanguage::LoadFromFile(Path));
    } catch (...) {
      // A file that is no template is not offered.
    }
  };
  if (!UserTemplateFolder.empty())
    for (const std::u16string& name : TemplateFiles(UserTemplateFolder)) load(UserTemplateFolder + name);
  // With one folder in both roles a second pass would load its files twice.
  if (ProgramTemplateFolder.empty() || UnicodeSameText(ProgramTemplateFolder, UserTemplateFolder)) return;
  for (const std::u16string& name : TemplateFiles(ProgramTemplateFolder)) {
    const std::u16string user = UserTemplateFolder + name;
    // The user's templates are loaded first so that they can hide program templates of the same
    // name. A user file that failed to load is not in the list and hides nothing.
    const bool overridden = std::any_of(languages_.begin(), languages_.end(), [&](const auto& L) {
      return UnicodeSameText(L->FileName, user);
    });
    if (!overridden) load(ProgramTemplateFolder + name);
  }
}

TVantoriqueLanguage& TDMUse::AddLanguage(TVantoriqueLanguage Language) {
  return AddLanguage(std::make_unique<TVantoriqueLanguage>(std::move(Language)));
}

TVantoriqueLanguage& TDMUse::AddLanguage(std::unique_ptr<TVantoriqueLanguage> Language) {
  const TVantoriqueLanguage* current = this->Language();
  // The list stays sorted by upper-case name, and upper_bound puts a template behind others of the
  // same name. The key is taken before the template is moved away.
  const std::u16string key = UnicodeUpperCase(Language->Language);
  const auto at = std::upper_bound(languages_.begin(), languages_.end(), key,
                                   [](const std::u16string& K, const auto& L) { return K < UnicodeUpperCase(L->Language); });
  // Inserting in front of the template in use shifts its index, say from 2 to 3, so language_ is
  // looked up again by address. The returned reference stays valid when the list grows, as the
  // list holds pointers.
  TVantoriqueLanguage& added = **languages_.insert(at, std::move(Language));
  // The template in use keeps being the one in use.
  if (current)
    for (size_t i = 0; i < languages_.size(); ++i)
      if (languages_[i].get() == current) language_ = static_cast<int32_t>(i);
  return added;
}

std::vector<std::pair<std::u16string, TVantoriqueLanguage*>> TDMUse::GetLanguageNames() const {
  std::vector<std::pair<std::u16string, TVantoriqueLanguage*>> names;
  for (const auto& language : languages_) names.emplace_back(language->Language, language.get());
  return names;
}

int32_t TDMUse::IndexOfFileName(const std::u16string& FileName) const {
  if (FileName.empty()) return -1;
  // The extension may be left out: "php" looks for "php.vqsct". Folders are ignored, and of
  // several files with that name the last in the list is found.
  const std::u16string wanted = FileName.ends_with(kTemplateExtension) ? FileName : FileName + kTemplateExtension;
  for (auto i = static_cast<int32_t>(languages_.size()) - 1; i >= 0; --i)
    if (UnicodeSameText(NameWithoutFolder(languages_[static_cast<size_t>(i)]->FileName), wanted)) return i;
  return -1;
}

bool TDMUse::IsUserTemplate(int32_t Index) const {
  if (Index < 0 || Index >= LanguageCount()) return false;
  return UnicodeSameText(FolderOf(GetLanguage(Index).FileName), UserTemplateFolder);
}

std::u16string TDMUse::GetFileTitle() const {
  const TVantoriqueLanguage* language = Language();
  return language ? language->GetFileTitle() : std::u16string();
}

TStringStyle TDMUse::GetStringStyle() const {
  const TVantoriqueLanguage* language = Language();
  return language ? language->StringStyle : ssAsIs;
}

void TDMUse::SetFlavor(const TVantoAction& Action) {
  action_ = &Action;
  // The trees belong to the previous action. They go before SetFlavorLanguage, which may select a
  // function and so call Generate; that call then returns without mixing old trees with the new
  // action.
  RegexTree = nullptr;
  ReplaceTree = nullptr;
  SetFlavorLanguage(Action.Flavor);
}

void TDMUse::SetFlavorLanguage(const TVantoFlavor& Flavor) {
  // Has to come first, while function_ and language_ still name the template whose values are
  // committed.
  CommitParamValues();
  flavor_ = Flavor;
  function_ = nullptr;
  function_index_ = -1;
  language_ = IndexOfFileName(Flavor.Template);
  // Read before the panel's list is replaced, so that the same function can be chosen again in the
  // new template.
  const std::u16string keep = panel_ ? panel_->UseFunctionText() : std::u16string();
  if (panel_) {
    panel_->SetUseCode(u"");
    panel_->SetUseCodeParser(GetCodeParser());
  }
  if (!Language()) {
    listed_.clear();
    if (panel_) panel_->ShowUseFunctions({}, -1);
    return;
  }
  FillFunctionList(keep, true);
}

// The list is refilled for the new purpose and the function it shows is the
// one the code comes from: the function of another purpose must not go on
// generating under the new list's choice.
void TDMUse::PurposeChanged() {
  if (Language() && action_ && list_purpose_ != action_->Purpose)
    FillFunctionList(panel_ ? panel_->UseFunctionText() : std::u16string(), true);
}

// The user's function stays chosen when the new list has one of the same
// description; otherwise the first function written for particular purposes
// wins over the general ones.
void TDMUse::FillFunctionList(const std::u16string& Keep, bool Select) {
  list_purpose_ = action_ ? action_->Purpose : rpMatch;
  listed_.clear();
  std::vector<std::u16string> descriptions;
  int32_t choice = -1;
  if (TVantoriqueLanguage* language = Language()) {
    for (auto& [description, function] : language->Functions) {
      // listed_ and descriptions grow together, so the index the panel shows is the index into
      // listed_. Say a general function is followed by a particular one and another general one:
      // the second is taken, unless Keep names the third, which then replaces it.
      if (!(function->Purposes & PurposeBit(list_purpose_))) continue;
      const auto index = static_cast<int32_t>(listed_.size());
      if (description == Keep)
        choice = index;
      else if (choice < 0 && function->Purposes != 7)
        choice = index;
      listed_.push_back(function.get());
      descriptions.push_back(description);
    }
  }
  // With general functions alone the first is taken; an empty list leaves -1, which makes
  // SelectFunction hide the parameter rows.
  if (choice < 0 && !listed_.empty()) choice = 0;
  if (panel_) panel_->ShowUseFunctions(descriptions, choice);
  if (Select) SelectFunction(choice);
}

void TDMUse::ClearLanguage() {
  CommitParamValues();
  function_ = nullptr;
  function_index_ = -1;
  language_ = -1;
  listed_.clear();
  if (panel_) {
    panel_->SetUseCode(u"");
    panel_->SetUseCodeParser(nullptr);
    for (int32_t row = 0; row < kUseParamCount; ++row) panel_->ShowUseParam(row, false, {}, {}, {});
  }
}

// Answers null without a scheme or when it cannot be found. When Schemes is set it alone is asked;
// otherwise the name itself, the program folder and the user folder are tried in turn. The parser
// stays owned by Schemes or schemes_.
TSyntaxParser* TDMUse::GetCodeParser() {
  const TVantoriqueLanguage* language = Language();
  if (!language || language->SchemeFile.empty()) return nullptr;
  const std::u16string& name = language->SchemeFile;
  TCSCSParser* found = nullptr;
  if (Schemes) {
    const int32_t index = Schemes->IndexOfFile(name);
    if (index < 0) return nullptr;
    found = Schemes->GetParser(index);
  } else {
    std::u16string path;
    for (const std::u16string& candidate :
         {name, ProgramTemplateFolder.empty() ? std::u16string() : ProgramTemplateFolder + name,
          UserTemplateFolder.empty() ? std::u16string() : UserTemplateFolder + name})
      if (!candidate.empty() && FileExists(candidate)) {
        path = candidate;
        break;
      }
    if (path.empty()) return nullptr;
    auto known = std::find_if(schemes_.begin(), schemes_.end(), [&](const auto& s) { return s.first == path; });
    if (known == schemes_.end()) {
      auto parser = std::make_unique<TCSCSParser>();
      try {
        parser->LoadScheme(path);
      } catch (...) {
        parser.reset();
      }
      // A scheme that failed to load is remembered as null, so it is not read again at the next
      // call.
      schemes_.emplace_back(path, std::move(parser));
      known = std::prev(schemes_.end());
    }
    found = known->second.get();
  }
  // The parsers are reused, so the colors are applied on each call to bring in changes made since.
  if (found && SourceColors) found->ApplyColors(*SourceColors);
  return found;
}

void TDMUse::ApplyScheme() {
  if (!Language()) return;
  if (panel_) panel_->SetUseCodeParser(GetCodeParser());
  Generate();
}

void TDMUse::SelectFunction(int32_t Index) {
  CommitParamValues();
  function_ = nullptr;
  function_index_ = -1;
  TVantoriqueLanguage* language = Language();
  if (!language || Index < 0 || Index >= static_cast<int32_t>(listed_.size())) {
    if (panel_)
      for (int32_t row = 0; row < kUseParamCount; ++row) panel_->ShowUseParam(row, false, {}, {}, {});
    return;
  }
  TVantoriqueFunction* function = listed_[static_cast<size_t>(Index)];
  // function_ stays null while the rows are filled, so a SetParamValue call that comes in
  // meanwhile changes nothing and generates nothing.
  for (int32_t row = 0; row < kUseParamCount; ++row) {
    const int32_t param = function->Param[row];
    if (param < 0 || param >= static_cast<int32_t>(language->Params.size())) {
      if (panel_) panel_->ShowUseParam(row, false, {}, {}, {});
      continue;
    }
    auto& [name, value] = language->Params[static_cast<size_t>(param)];
    const std::u16string text = value->GetValue();
    if (panel_) panel_->ShowUseParam(row, true, name, value->History, text);
  }
  function_ = function;
  function_index_ = Index;
  Generate();
}

void TDMUse::SetParamValue(int32_t Row, const std::u16string& Text) {
  TVantoriqueLanguage* language = Language();
  if (!function_ || !language) return;
  // Row is used unchecked as an index and must be a valid row. The new text takes effect at once,
  // but is committed only by CommitParamValues.
  const int32_t param = function_->Param[Row];
  if (param < 0 || param >= static_cast<int32_t>(language->Params.size())) return;
  language->Params[static_cast<size_t>(param)].second->Value = Text;
  Generate();
}

// Works on the current function and template, so callers run it before they change either.
void TDMUse::CommitParamValues() {
  TVantoriqueLanguage* language = Language();
  if (!function_ || !language) return;
  for (const int32_t param : function_->Param)
    if (param >= 0 && param < static_cast<int32_t>(language->Params.size()))
      language->Params[static_cast<size_t>(param)].second->CommitValue();
}

void TDMUse::Generate() {
  // Missing input ends the call quietly and leaves the panel's code as it was. A replacement also
  // needs its own tree, and a function that uses the regex tree needs the explanations as well.
  if (!Language() || !function_ || !action_ || !RegexTree) return;
  const bool replace = action_->Purpose == rpReplace;
  if (replace && !ReplaceTree) return;
  if (function_->UsesRegexTree() && (!RegexExplanation || (replace && !ReplaceExplanation))) return;
  const std::u16string code = function_->Generate(*action_, *RegexTree, RegexExplanation, ReplaceExplanation);
  if (!panel_) return;
  panel_->SetUseCode(code);
  if (UseSpaces && code.find(u'\t') != std::u16string::npos) panel_->UseTabsToSpaces();
}

void TDMUse::SaveSettings(TMemIniFile& Ini) {
  // Commits first, so that the values now in the fields are included in what is saved.
  CommitParamValues();
  SaveParamHistory(Ini);
}

void TDMUse::LoadParamHistory(const TMemIniFile& Ini) {
  for (const auto& language : languages_) language->LoadParamHistory(Ini);
}

void TDMUse::SaveParamHistory(TMemIniFile& Ini) const {
  for (const auto& language : languages_) language->SaveParamHistory(Ini);
}

// Gives a reference to the pointer itself, so it is set through this function too; it is null
// until then and owns nothing.
TDMUse*& DMUse() {
  static TDMUse* use = nullptr;
  return use;
}

}  // namespace vtq
