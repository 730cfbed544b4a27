#pragma once
// The program's help: HTML pages in one folder, opened by topic name (a page
// name with an optional "#" and anchor, as the parse-tree tokens name them)
// in one help window that stays open beside the program. A numbered help
// context opens the page named after its number. When the topic's page is
// not there (the help pages are not installed), the window says so.
#include <cstdint>
#include <memory>
#include <string>

class QTextBrowser;

namespace vtq {

// The topic of a numbered help context: "1130" opens "1130.html".
std::u16string HelpContextTopic(int32_t Context);

class THelpViewer {
 public:
  // Folder: where the pages lie (need not exist).
  explicit THelpViewer(std::u16string Folder);
  ~THelpViewer();
  THelpViewer(const THelpViewer&) = delete;
  THelpViewer& operator=(const THelpViewer&) = delete;

  // Shows the help window at the topic. Opened while a modal dialog runs,
  // the window belongs to that dialog, so it answers the user as well.
  void ShowTopic(const std::u16string& Topic);
  void ShowContext(int32_t Context) { ShowTopic(HelpContextTopic(Context)); }

  const std::u16string& Folder() const { return folder_; }
  // The window (nullptr before the first topic), the topic it was last
  // asked for and whether that topic's page was found.
  QTextBrowser* Window() const { return window_.get(); }
  const std::u16string& Topic() const { return topic_; }
  bool Found() const { return found_; }

 private:
  std::u16string folder_;
  std::unique_ptr<QTextBrowser> window_;
  std::u16string topic_;
  bool found_ = false;
};

}  // namespace vtq
