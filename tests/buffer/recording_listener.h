/*
 * Turns a buffer's notifications into strings that a test can compare in order, while the three
 * query methods answer without leaving a line. Each handler formats its line first and only then
 * moves the data into the kept list, which therefore follows call order and lives as long as the
 * listener.
 */
#pragma once
// A listener that records every call a buffer makes, as text lines, and keeps
// the buffers handed to it.
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "platform/utf.h"

namespace vtq::testing_support {

class RecordingListener : public IKVLinearEditor {
 public:
  // Returned by DeleteKeepsData; it does not control Keep, which stores whatever non-null data
  // arrives.
  bool keepDeleted = false;
  bool keepInserted = false;
  std::vector<std::string> calls;
  std::vector<std::unique_ptr<TKVEditorData>> kept;
  std::vector<std::u16string> appendedTexts;

  // Null becomes nil without quotes, so it stays distinct from empty data, which gives a pair of
  // quotes.
  static std::string Text(TKVEditorData* d) { return d ? "\"" + Utf16ToUtf8(d->GetAllText()) + "\"" : "nil"; }

  bool RefreshQuery() override { return true; }
  void DataChanged() override { calls.push_back("Changed"); }
  void DataLoaded() override { calls.push_back("Loaded"); }
  bool DeleteKeepsData() override { return keepDeleted; }
  bool InsertKeepsData() override { return keepInserted; }
  void DataDeleted(int32_t offset, std::unique_ptr<TKVEditorData> removed, int32_t length) override {
    // The text must be read before the move below, which leaves the pointer null. Offset 2, data
    // "b" and length 1 give: Deleted 2 "b" 1.
    calls.push_back("Deleted " + std::to_string(offset) + " " + Text(removed.get()) + " " + std::to_string(length));
    Keep(std::move(removed));
  }
  void DataInserted(int32_t offset, std::unique_ptr<TKVEditorData> inserted, int32_t length) override {
    calls.push_back("Inserted " + std::to_string(offset) + " " + Text(inserted.get()) + " " + std::to_string(length));
    Keep(std::move(inserted));
  }
  void DataReplaced(int32_t offset, std::unique_ptr<TKVEditorData> removed, std::unique_ptr<TKVEditorData> inserted,
                    int32_t removedLength, int32_t insertedLength) override {
    calls.push_back("Replaced " + std::to_string(offset) + " " + Text(removed.get()) + " " + Text(inserted.get()) +
                    " " + std::to_string(removedLength) + " " + std::to_string(insertedLength));
    // Removed data goes in before inserted data; a null one leaves no gap, so positions can shift.
    Keep(std::move(removed));
    Keep(std::move(inserted));
  }
  void DataAppended(TKVEditorData* inserted, int32_t length) override {
    // The pointer is only borrowed here, so the text is recorded but nothing joins the kept list.
    calls.push_back("Appended " + Text(inserted) + " " + std::to_string(length));
  }
  void TerminateThreads() override { calls.push_back("TerminateThreads"); }

 private:
  void Keep(std::unique_ptr<TKVEditorData> d) {
    if (d) kept.push_back(std::move(d));
  }
};

}  // namespace vtq::testing_support
