#pragma once
// The texts of the template editor and its mode-choice dialog (the buttons
// of its message boxes are those of shell/messages.h).
#include <cstdint>

namespace vtq {

inline constexpr char16_t kCapTemplateEditor[] = u"Vantorique 源代码模板编辑器";
inline constexpr char16_t kCapTemplateModes[] = u"模式列表";
inline constexpr char16_t kTxtNewFunction[] = u"< 新功能 >";
inline constexpr char16_t kTxtNoSyntaxColoring[] = u"没有语法着色";
inline constexpr char16_t kTxtNoTemplates[] = u"安装没有源的代码模板";
inline constexpr char16_t kTxtExistsCustom[] =
    u"自定义的模板 %s 已存在。如果你用相同的文件名保存此模板，将覆盖现有的自定义模板。";
inline constexpr char16_t kTxtExistsCustom2[] = u"你想用你现在节约覆盖现有模板吗？";
inline constexpr char16_t kTxtExistsStandard[] =
    u"一个标准的模板 %s 已存在。如果你用相同的文件名保存此模板，标准模板将不再可用。";
inline constexpr char16_t kTxtExistsStandard2[] = u"你想要的标准模板替换你现在节约吗？";

// The message boxes' own wording.
inline constexpr char16_t kCapSaveTemplateAs[] = u"模板另存为";
inline constexpr char16_t kTxtSaveTemplateAs[] = u"请输入新模板的文件名（不带路径）。自定义模板保存在 %s 文件夹中。";
inline constexpr char16_t kCapTemplateExists[] = u"模板已存在";
inline constexpr char16_t kCapTemplateCanClose[] = u"源代码模板编辑器";
inline constexpr char16_t kTxtTemplateCanClose[] = u"源代码模板已被修改。你想要保存它吗？";

// Captions of the editor's panels, groups, boxes and buttons.
inline constexpr char16_t kCapGeneral[] = u"一般";
inline constexpr char16_t kCapModes[] = u"模式";
inline constexpr char16_t kCapFunctions[] = u"功能";
inline constexpr char16_t kCapNew[] = u"新建";
inline constexpr char16_t kCapOpen[] = u"打开";
inline constexpr char16_t kCapSave[] = u"保存";
inline constexpr char16_t kCapSaveAs[] = u"另存为";
inline constexpr char16_t kCapDelete[] = u"删除";
inline constexpr char16_t kCapUp[] = u"上移";
inline constexpr char16_t kCapDown[] = u"下移";
inline constexpr char16_t kCapPlaceholders[] = u"占位符";
inline constexpr char16_t kCapConditionals[] = u"条件";
inline constexpr char16_t kCapRegexTree[] = u"正则表达式树";
inline constexpr char16_t kCapModeListSpecific[] = u"特定的模式列表...";
inline constexpr char16_t kCapSchemeEdit[] = u"编辑";
inline constexpr char16_t kCapSchemeDownload[] = u"下载";

// The scheme editor's download page.
inline constexpr char16_t kSchemeEditorDownloadUrl[] = u"https://www.kavrel.com/vantorique/rarerav/";
// The request number the scheme download dialog asks the scheme service with.
inline constexpr int32_t kSchemeRequestNumber = 2450;
// The help topics the editor opens by name.
inline constexpr char16_t kHelpTemplateEditor[] = u"template-editor";
inline constexpr char16_t kHelpSchemeDownload[] = u"scheme-download";

}  // namespace vtq
