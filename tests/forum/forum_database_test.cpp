// The local store "Forum.dat": where it lies, one holder at a time, loading
// (old versions, damaged and strange files) and saving.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

#include "filesearch/model/read_write_sync.h"
#include "forum/forum_database.h"
#include "forum/forum_zlib.h"
#include "forum_test_support.h"
#include "platform/utf.h"
#include "support/child_process.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Runs the forum store on real files, with WriteAll and ReadAll giving the raw bytes before and
// after. A store is constructed, which makes its folder, then opened, which takes hold of the
// file, then loaded unless Open found nothing to load. Save writes the file, drops the groups and
// lets go, so a store has to be opened again before further use. The tests cover this cycle with
// good, old and damaged content, then two holders at once, and finally the merging and preparing
// of the group list.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream lives for this statement only, so the bytes are written out before the caller goes
// on.
void WriteAll(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// ReadAll doesn't check the stream, so a missing file gives an empty string and shows up only in
// the comparisons that follow.
std::string Fixture(const char* name) { return ReadAll(std::string(VTQ_SOURCE_DIR) + "/tests/forum/data/" + name); }

class ForumStore : public ::testing::Test {
 protected:
  // Every test has a store folder of its own.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is passed with a backslash, while the path expected on disk has slashes and lies
    // below "config".
    folder_ = std::u16string(u"Store\\") + Utf8ToUtf16(info->name());
    path_ = test::kForumTestRoot + "/config/Store/" + info->name() + "/Forum.dat";
    fs::remove_all(fs::path(path_).parent_path());  // a repeated run starts afresh
  }

  std::unique_ptr<TForumDataBase> Store() { return std::make_unique<TForumDataBase>(folder_); }

  // A store loaded from `bytes` (written as the file first).
  std::unique_ptr<TForumDataBase> Loaded(const std::string& bytes) {
    // Made before the file is written, because the constructor creates the folder that WriteAll
    // needs; the content is not looked at until Open.
    auto store = Store();
    WriteAll(path_, bytes);
    EXPECT_TRUE(store->Open());
    // Open already counts a store without content as loaded, so Load is called just for the
    // others.
    if (!store->Loaded) store->Load();
    return store;
  }

  std::u16string folder_;
  std::string path_;
};

TEST_F(ForumStore, LiesInTheStoreFolderUnderTheApplicationData) {
  auto store = Store();
  EXPECT_EQ(Utf16ToUtf8(store->FileName), path_);
  EXPECT_TRUE(fs::is_directory(fs::path(path_).parent_path()));
  // Constructing the store makes the folder and nothing more: there is no file and no hold on it
  // before Open.
  EXPECT_FALSE(store->Opened);
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(ForumStore, WithoutAFileOneIsMadeAndTheStoreStartsLoaded) {
  auto store = Store();
  ASSERT_TRUE(store->Open());
  EXPECT_TRUE(store->Opened);
  // A new file has nothing to read, so the store can be used without calling Load.
  EXPECT_TRUE(store->Loaded);
  EXPECT_EQ(store->GroupCount(), 0);
  EXPECT_TRUE(fs::exists(path_));
  EXPECT_TRUE(store->Open());  // already open
}

TEST_F(ForumStore, FourBytesOrLessCountAsEmpty) {
  for (const std::string& bytes : {std::string(), std::string("abcd")}) {
    WriteAll(path_, bytes);
    // Destroyed at the end of each pass, which lets go of the file so that the next pass can open
    // the same path.
    auto store = Store();
    ASSERT_TRUE(store->Open());
    EXPECT_TRUE(store->Loaded) << bytes.size();
    EXPECT_EQ(store->GroupCount(), 0);
  }
  // Five bytes are the fewest that count as content. Open succeeds although they are no valid
  // store, since judging them is left to Load.
  WriteAll(path_, "abcde");
  auto store = Store();
  ASSERT_TRUE(store->Open());
  EXPECT_FALSE(store->Loaded);
}

TEST_F(ForumStore, VersionOneFileLoadsAndIsSavedAsVersionTwo) {
  auto store = Loaded(Fixture("store_v1.dat"));
  ASSERT_TRUE(store->Loaded);
  ASSERT_EQ(store->GroupCount(), 1);  // group 700 is dropped
  TForumClientGroup* group = store->GetGroup(0);
  EXPECT_EQ(group->Name, u"General");
  EXPECT_TRUE(group->ClearMarksPending);
  ASSERT_EQ(group->ConversationCount(), 1);
  TForumClientConversation* conversation = group->GetConversation(0);
  EXPECT_EQ(conversation->Topic, u"");
  ASSERT_EQ(conversation->PostedMessageCount(), 1);
  TForumClientMessage* message = conversation->GetMessage(0);
  // A message from the version one file comes out with its posting time as the time of its last
  // edit.
  EXPECT_EQ(message->Edited, message->Posted);
  EXPECT_EQ(message->Text, u"hello\r\nworld\r\n");
  ASSERT_EQ(message->AttachmentCount(), 1);
  EXPECT_FALSE(message->GetAttachment(0)->HasData());  // a posted attachment's content is not kept
  ASSERT_EQ(conversation->NewMessageCount(), 1);
  TForumClientMessage* draft = conversation->GetNewMessage(0);
  EXPECT_EQ(draft->Text, u"unsent 中文\r\n");
  ASSERT_EQ(draft->NewAttachmentCount(), 1);
  // Unlike that of a posted attachment, a draft's content exists nowhere else and has to be kept
  // in the store.
  EXPECT_EQ(draft->GetNewAttachment(0)->Data->DataString(), "draft");
  EXPECT_EQ(store->FindGroup(700), nullptr);

  store->Save();
  // Save also destroys the groups, so the pointers taken above, from `group` to `draft`, must not
  // be used from here on.
  EXPECT_FALSE(store->Opened);
  EXPECT_FALSE(store->Loaded);
  EXPECT_EQ(store->Groups, nullptr);
  // Compared after inflating, so the exact output of the compressor, which can differ between zlib
  // builds, doesn't matter.
  const std::string saved = ForumInflate(ReadAll(path_), -1, 1 << 20);
  EXPECT_EQ(saved, Fixture("store_v2_golden.bin"));
}

TEST_F(ForumStore, UnsentWorkSurvivesSaveAndLoad) {
  TForumClientUser user;
  user.Name = u"Me";
  // New drafts take their author from this global. It points to a local object and is cleared
  // below before that object goes away.
  ForumUser() = &user;
  {
    auto store = Store();
    ASSERT_TRUE(store->Open());
    auto group = std::make_unique<TForumClientGroup>();
    group->Id = 4;
    TForumClientConversation* conversation = group->NewConversation();
    conversation->Subject = u"Draft subject";
    // A new conversation comes with a first message, so index 0 exists.
    TForumClientMessage* message = conversation->GetNewMessage(0);
    message->Text = u"line one\r\nline two\r\n";
    message->NewAttachment()->SetData(std::make_unique<TMemoryStream>(), u"five.bin", 2, u"");
    message->GetNewAttachment(0)->Data->WriteBuffer("12345", 5);
    // SetData was given an empty stream, so the size is set by hand to match the five bytes
    // written afterwards.
    message->GetNewAttachment(0)->Size = 5;
    store->Groups->push_back(std::move(group));
    store->Save();
  }
  ForumUser() = nullptr;
  // Making the drafts had turned them into the current items, and Save has destroyed them since;
  // the globals must not keep their addresses.
  CurrentForumConversation() = nullptr;
  CurrentForumMessage() = nullptr;
  CurrentForumAttachment() = nullptr;
  auto store = Store();
  ASSERT_TRUE(store->Open());
  ASSERT_FALSE(store->Loaded);
  store->Load();
  ASSERT_EQ(store->GroupCount(), 1);
  TForumClientGroup* group = store->FindGroup(4);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->NewConversationCount(), 1);
  TForumClientConversation* conversation = group->GetNewConversation(0);
  EXPECT_EQ(conversation->Subject, u"Draft subject");
  EXPECT_EQ(conversation->Status, u'E');
  ASSERT_EQ(conversation->NewMessageCount(), 1);
  TForumClientMessage* message = conversation->GetNewMessage(0);
  EXPECT_EQ(message->Text, u"line one\r\nline two\r\n");
  EXPECT_EQ(message->Author, u"Me");
  ASSERT_EQ(message->NewAttachmentCount(), 1);
  EXPECT_EQ(message->GetNewAttachment(0)->FileName, u"five.bin");
  EXPECT_EQ(message->GetNewAttachment(0)->GetData()->DataString(), "12345");
  // The ranges come back with the open range first.
  EXPECT_EQ(group->ConversationRanges.front()->To, kForumOpenRangeEnd);
}

TEST_F(ForumStore, LoadingLowersTheFirstRangeToTheRelist) {
  TForumDataBase* raw;
  auto store = Store();
  raw = store.get();
  ASSERT_TRUE(raw->Open());
  auto group = std::make_unique<TForumClientGroup>();
  group->Id = 2;
  // Above both relist numbers, so that loading has something to lower: the higher of 60 and 70 is
  // 70, and From goes from 90 to 70 + 1 = 71.
  group->MessageRanges.front()->From = 90;
  group->MessageRelist.Time = 45000;
  group->MessageRelist.MaxId = 60;
  group->MessageRelist.PendingMaxId = 70;  // stored as the higher of the two
  group->AttachmentRanges.clear();         // the open range is added when missing
  group->HighestAttachmentId = 12;
  raw->Groups->push_back(std::move(group));
  raw->Save();
  // The same object is used again; Save left it closed and without groups, so what is checked
  // below comes from the file.
  ASSERT_TRUE(raw->Open());
  raw->Load();
  TForumClientGroup* loaded = raw->FindGroup(2);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->MessageRelist.MaxId, 70);
  EXPECT_EQ(loaded->MessageRanges.front()->From, 71);
  EXPECT_EQ(loaded->AttachmentRanges.front()->From, 1);  // lowered from 13 to an unset relist's 0 + 1
  EXPECT_EQ(loaded->AttachmentRanges.front()->To, kForumOpenRangeEnd);
}

TEST_F(ForumStore, UnreadableContentIsMovedAsideAndLeavesNoGroups) {
  std::string lying = Fixture("store_v2_golden.bin");
  lying[10] = '\x7f';  // the group name's length now reaches beyond the end
  struct Case {
    const char* what;
    std::string content;
  };
  // Each content is compressed properly before it is written, so inflating works and reading the
  // result fails. Even "no content" takes more than four bytes once compressed and is therefore
  // not treated as an empty file.
  const Case cases[] = {
      {"version 3", std::string("\x03\x00\x00\x00\x00", 5)},
      {"lying length", lying},
      {"cut short", Fixture("store_v2_golden.bin").substr(0, 200)},
      {"no content", std::string()},
  };
  for (const Case& c : cases) {
    // Removes the copy of the case before, so that the file found below must come from this one.
    fs::remove(path_ + ".bad");
    auto store = Loaded(ForumDeflate(c.content, 1));
    // The store counts as loaded, with no groups, and can be used and saved again.
    EXPECT_TRUE(store->Loaded) << c.what;
    EXPECT_EQ(store->GroupCount(), 0) << c.what;
    EXPECT_EQ(ReadAll(path_ + ".bad"), ForumDeflate(c.content, 1)) << c.what;
  }
}

TEST_F(ForumStore, DamagedCompressionRaisesAndKeepsTheFile) {
  // The first two bytes are a valid zlib header, so the failure comes from the data behind it.
  const std::string damaged = "\x78\x01 this is no deflate data at all";
  auto store = Store();
  WriteAll(path_, damaged);
  ASSERT_TRUE(store->Open());
  // Compression that can't be read raises an error, where unreadable content inside sound
  // compression is moved aside. The store stays unloaded and the file keeps its place.
  EXPECT_THROW(store->Load(), EForumError);
  EXPECT_FALSE(store->Loaded);
  EXPECT_EQ(store->GroupCount(), 0);
  EXPECT_EQ(ReadAll(path_), damaged);
}

TEST_F(ForumStore, SaveReplacesTheFileAndKeepsItPrivate) {
  auto store = Store();
  ASSERT_TRUE(store->Open());
  store->Groups->push_back(std::make_unique<TForumClientGroup>());
  store->Save();
  struct stat state {};
  ASSERT_EQ(::stat(path_.c_str(), &state), 0);
  EXPECT_EQ(state.st_mode & 0777, 0600u);
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(fs::path(path_).parent_path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // the store and its lock file, no leftover
}

TEST_F(ForumStore, OneHolderAtATime) {
  auto first = Store();
  ASSERT_TRUE(first->Open());
  const std::u16string folder = folder_;
  // The store is tried from another process and then from this one, because a lock that belongs to
  // a process would not stop a second store within it. The child returns an empty text when it is
  // refused.
  const std::string other = testing_support::RunInChild([folder]() -> std::string {
    TForumDataBase second(folder);
    return second.Open() ? "a second process opened the store" : "";
  });
  EXPECT_EQ(other, "");
  auto second = Store();
  EXPECT_FALSE(second->Open());
  EXPECT_FALSE(second->Opened);
  first->Save();
  // Works because Save has let go of the file.
  EXPECT_TRUE(second->Open());
  second.reset();  // the destructor lets go without saving
  EXPECT_TRUE(Store()->Open());
}

TEST_F(ForumStore, ReadGroupsHidesWhatIsNoLongerListed) {
  auto store = Store();
  ASSERT_TRUE(store->Open());
  for (int32_t number : {1, 2}) {
    store->Groups->push_back(std::make_unique<TForumClientGroup>());
    store->Groups->back()->Id = number;
    store->Groups->back()->Name = u"old";
  }
  TForumClientGroup* two = store->GetGroup(1);
  TForumDataStrings reply;
  // The first line is the number of groups; each group then takes three, its number, name and
  // status.
  test::FillReply(reply, {"2", "2", "Two", "p", "5", "Five", ""});
  store->ReadGroups(reply);
  ASSERT_EQ(store->GroupCount(), 3);
  // Group 1 is not in the reply. It stays in the list and is marked hidden, so its content is not
  // lost.
  EXPECT_EQ(store->GetGroup(0)->Status, u'h');
  // The known group is updated in place, so pointers to it remain valid.
  EXPECT_EQ(store->GetGroup(1), two);
  EXPECT_EQ(two->Name, u"Two");
  EXPECT_EQ(two->Status, u'p');
  EXPECT_EQ(store->GetGroup(2)->Id, 5);
  // An empty status line is read as 0.
  EXPECT_EQ(store->GetGroup(2)->Status, 0);
  EXPECT_EQ(store->FindGroup(5), store->GetGroup(2));
}

TEST_F(ForumStore, PrepareListingAllPreparesUnderTheLockAndWakesTheListThreads) {
  TtdReadWriteSync lock;
  // The global borrows a local lock and has to be cleared before the test ends.
  ForumDataLock() = &lock;
  test::RecordingSlots slots;
  auto store = Store();
  ASSERT_TRUE(store->Open());
  for (int32_t number : {1, 2}) {
    store->Groups->push_back(std::make_unique<TForumClientGroup>());
    store->Groups->back()->Id = number;
  }
  store->PrepareListingAll();
  ForumDataLock() = nullptr;
  // One wake serves both groups: it is sent once for the whole list, not per group.
  EXPECT_EQ(slots.Wakes, 1);
  for (int32_t i = 0; i < store->GroupCount(); ++i) EXPECT_TRUE(store->GetGroup(i)->ClearMarksPending);
  EXPECT_TRUE(lock.TryStartWrite());  // let go again
  lock.EndWrite();
}

}  // namespace
}  // namespace vtq
