// Attachment content: names and kinds, compression for posting, taking it
// from a reply, and the temporary copies that open it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "forum/forum_client_data.h"
#include "forum/forum_globals.h"
#include "forum/forum_zlib.h"
#include "forum_test_support.h"
#include "platform/utf.h"
#include "settings/system_folders.h"

namespace vtq {
namespace {

// Feeds attachments from in-memory streams, replies and disk files, and checks the names, sizes,
// kinds and bytes that come out. StreamOf builds the content to put in and Bytes reads back what
// was stored or sent, so a test can compare both ends of a path such as SetData to WriteForPost,
// or a reply to TakeData. The tests on the fixture call Open with a hook in place of the desktop;
// the hook records the path and the kind of opening, and the temporary copies are then looked up
// on disk.
std::unique_ptr<TMemoryStream> StreamOf(const std::string& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  // The position is left behind the last byte, so whoever reads the stream has to rewind it first.
  return stream;
}

std::string Bytes(TStream* stream) {
  // Without the rewind a stream that was just written would read as empty, its position being at
  // the end.
  stream->SetPosition(0);
  return ReadStreamToEnd(*stream);
}

std::string TextOf(size_t size) {
  std::string text;
  while (text.size() < size) text += "The quick brown fox jumps over the lazy dog. ";
  // The loop adds whole sentences of 45 characters and so can overshoot: for 5000 it stops at 112
  // sentences, 5040 characters, and 40 are cut off. The repetition makes the text compress well.
  text.resize(size);
  return text;
}

TEST(ForumAttachment, SetDataNamesTheFile) {
  struct Case {
    std::u16string name;
    int32_t kind;
    std::u16string expected;
  };
  const std::u16string longBase(116, u'x');
  const std::u16string longExtension = u"." + std::u16string(120, u'e');
  // Names are held to 100 UTF-16 units and the base gives way before the extension: 116 x's become
  // 96 beside the 4 units of ".txt". An extension of 121 units can't be kept whole, so the name is
  // simply cut at 100. In the last case 96 units of base would end inside the surrogate pair, so
  // 95 are kept and the name has 99.
  const Case cases[] = {
      {u"report", 103, u"report.vql"},
      {u"report", 0, u"report"},          // the kind has no extension
      {u"report.txt", 103, u"report.txt"},  // an extension of its own stays
      {longBase + u".txt", 1, std::u16string(96, u'x') + u".txt"},
      {u"n" + longExtension, 1, (u"n" + longExtension).substr(0, 100)},
      {std::u16string(95, u'y') + u"😀z.txt", 1, std::u16string(95, u'y') + u".txt"},  // no half pair
  };
  for (const Case& c : cases) {
    TForumClientAttachment attachment;
    attachment.SetData(StreamOf("hello"), c.name, c.kind, u"details");
    EXPECT_EQ(attachment.FileName, c.expected) << Utf16ToUtf8(c.name);
    EXPECT_LE(attachment.FileName.size(), 100u);
    EXPECT_EQ(attachment.Size, 5);
    EXPECT_EQ(attachment.Kind, c.kind);
    EXPECT_EQ(attachment.Details, u"details");
  }
  TForumClientAttachment keeps;
  keeps.FileName = u"old.txt";
  // An empty name keeps the one set before, and an empty stream is accepted as content.
  keeps.SetData(StreamOf(""), u"", 1, u"");
  EXPECT_EQ(keeps.FileName, u"old.txt");
}

TEST(ForumAttachment, KindsFollowTheTables) {
  struct Case {
    const char16_t* extension;
    int32_t kind;
  };
  // The lookup takes the extension with its dot and ignores case; several extensions can share a
  // kind, and an unknown or empty one gives 0.
  for (const Case c : {Case{u".TXT", 1}, Case{u".pnf", 4}, Case{u".pn", 4}, Case{u".ini", 0}, Case{u".Vql", 103},
                       Case{u".bnsr", 315}, Case{u"", 0}})
    EXPECT_EQ(ForumKindOfExtension(c.extension), c.kind) << Utf16ToUtf8(c.extension);
  // The way back gives the extension without its dot, and an empty text for a kind that has none.
  EXPECT_EQ(ForumKindExtension(103), u"vql");
  EXPECT_EQ(ForumKindExtension(2), u"");
  EXPECT_EQ(ForumKindDescription(3), u"屏幕截图");
  // A number outside the table gets a description too, instead of an error.
  EXPECT_EQ(ForumKindDescription(999), u"未知");
}

TEST(ForumAttachment, WriteForPostCompressesOnlyWhenItPays) {
  // A fixed seed gives the same ten bytes in every run. They can't shrink, since the zlib header
  // and checksum alone take six.
  std::mt19937 random(7);
  std::string noise(10, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  struct Case {
    std::string content;
    int32_t kind;
    bool compressed;
  };
  // Size and kind both decide: the last case has the same compressible text as the second, yet its
  // kind 3 keeps it uncompressed.
  const Case cases[] = {{noise, 0, false}, {TextOf(10240), 1, true}, {TextOf(10240), 3, false}};
  for (const Case& c : cases) {
    TForumClientAttachment attachment;
    attachment.SetData(StreamOf(c.content), u"a.bin", c.kind, u"");
    // Neither outcome leaves this value, so the checks below show that WriteForPost sets the field
    // even when it does not compress.
    attachment.Compression = u'?';
    TForumDataStrings request;
    attachment.WriteForPost(request);
    ASSERT_EQ(request.Lines.size(), 11u);
    // The line carries the size before compression in all cases; the receiver needs it to check
    // what it inflates.
    EXPECT_EQ(request.Lines[6], Utf8ToUtf16(std::to_string(c.content.size())));
    ASSERT_NE(request.Attachment, nullptr);
    const std::string sent = Bytes(request.Attachment.get());
    if (c.compressed) {
      EXPECT_EQ(attachment.Compression, u'z');
      EXPECT_EQ(attachment.CompressedSize, static_cast<int32_t>(sent.size()));
      EXPECT_LT(sent.size(), c.content.size());
      EXPECT_EQ(request.Lines[9], u"z");
      // A smaller size alone would not show that the bytes are intact, so they are inflated and
      // compared with the original.
      EXPECT_EQ(ForumInflate(sent, -1, 1 << 20), c.content);
    } else {
      EXPECT_EQ(attachment.Compression, 0) << c.kind;
      EXPECT_EQ(attachment.CompressedSize, 0);
      EXPECT_EQ(request.Lines[9], u"");
      EXPECT_EQ(sent, c.content);
    }
  }
}

TEST(ForumAttachment, TakeDataInflatesOrTakesTheStream) {
  const std::string text = TextOf(5000);
  TForumClientAttachment packed;
  packed.Compression = u'z';
  // Has to equal the inflated length, since TakeData refuses content that comes out shorter than
  // announced.
  packed.Size = 5000;
  TForumDataStrings reply;
  reply.SetAttachment(StreamOf(ForumDeflate(text, -1)));
  packed.TakeData(reply);
  EXPECT_EQ(Bytes(packed.Data.get()), text);

  TForumClientAttachment plain;
  reply.SetAttachment(StreamOf("plain"));
  plain.TakeData(reply);
  EXPECT_EQ(Bytes(plain.Data.get()), "plain");
  EXPECT_EQ(reply.Attachment, nullptr);  // taken over

  // Relies on the step before: `plain` has taken the stream out of the reply, and a reply without
  // one raises an error instead of giving empty content.
  TForumClientAttachment missing;
  EXPECT_THROW(missing.TakeData(reply), EForumError);
}

TEST(ForumAttachment, TakeDataRefusesLyingSizes) {
  struct Case {
    int32_t size;
    std::string payload;
  };
  // The payloads of the first three are valid zlib data, so there the announced size alone is at
  // fault: 6000 against 5000 real bytes, a negative number, and one above the limit. In the last
  // the size is acceptable and the inflating fails.
  const Case cases[] = {
      {6000, ForumDeflate(TextOf(5000), -1)},  // fewer bytes than announced
      {-1, ForumDeflate("x", -1)},
      {2000000000, ForumDeflate("x", -1)},     // beyond the limit: refused before inflating
      {10, "not zlib data"},
  };
  for (const Case& c : cases) {
    TForumClientAttachment attachment;
    attachment.Compression = u'z';
    attachment.Size = c.size;
    TForumDataStrings reply;
    reply.SetAttachment(StreamOf(c.payload));
    // The second argument is the highest size accepted, here 1048576 bytes.
    EXPECT_THROW(attachment.TakeData(reply, 1 << 20), EForumError) << c.size;
    // A refused reply must leave nothing behind that later code would take for content.
    EXPECT_FALSE(attachment.HasData());
  }
}

TEST(ForumAttachment, CleanFileNameRemovesForbiddenCharacters) {
  struct Case {
    std::u16string text, clean;
  };
  // Forbidden characters are dropped without a replacement. The second text holds a NUL, so its
  // length of 6 is given; otherwise the string would end after the x.
  const Case cases[] = {
      {u"a\"b*c/d:e<f>g?h\\i|j", u"abcdefghij"},
      {std::u16string(u"x\0y\x1f\tz", 6), u"xyz"},
      {u"plain name.txt", u"plain name.txt"},
      {u"中文 ü.txt", u"中文 ü.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(TForumClientAttachment::CleanFileName(c.text), c.clean);
}

TEST(ForumAttachment, ReadingContentResetsPassingStatus) {
  for (const char16_t status : {u'N', u'O', u'D', u'd', u'a'}) {
    TForumClientAttachment attachment;
    attachment.SetData(StreamOf("abc"), u"", 0, u"");
    // Set after SetData, so that the reset can only come from GetData.
    attachment.Status = status;
    ASSERT_NE(attachment.GetData(), nullptr);
    EXPECT_EQ(attachment.Status, IsLastingStatus(status) ? status : 0) << char(status);
  }
}

// Records the files handed to the desktop.
class ForumAttachmentOpen : public ::testing::Test {
 protected:
  // The hook answers true, as if the desktop had opened the file. It captures this fixture, so it
  // must not outlive it.
  void SetUp() override {
    SetForumOpenFileHook([this](const std::u16string& path, TForumOpenKind kind) {
      opened_.push_back({Utf16ToUtf8(path), kind});
      return true;
    });
    folder_ = Utf16ToUtf8(SystemFolders().Temp);
  }
  // Takes the hook away while the fixture it captured still exists.
  void TearDown() override { SetForumOpenFileHook(nullptr); }

  struct Opened {
    std::string path;
    TForumOpenKind kind;
  };
  std::vector<Opened> opened_;
  std::string folder_;
};

TEST_F(ForumAttachmentOpen, SecondCopyOfANameGetsANumber) {
  // Checked first because the expected paths are joined without a separator and therefore need the
  // folder to end in a slash.
  ASSERT_EQ(folder_, test::kForumTestRoot + "/tmp/");
  TForumClientAttachment first, second;
  // Both attachments stay alive through the loop, so the first copy still occupies "a.txt" when
  // the second is opened.
  for (TForumClientAttachment* attachment : {&first, &second}) {
    attachment->SetData(StreamOf("content"), u"a.txt", 1, u"");
    attachment->Open();
  }
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0].path, folder_ + "a.txt");
  EXPECT_EQ(opened_[1].path, folder_ + "a[2].txt");
  EXPECT_EQ(opened_[1].kind, TForumOpenKind::Open);
  std::ifstream in(opened_[1].path);
  std::string read;
  std::getline(in, read);
  EXPECT_EQ(read, "content");
  struct stat state {};
  ASSERT_EQ(::stat(opened_[1].path.c_str(), &state), 0);
  // The mask leaves the permission bits alone; 0600 lets the owner read and write and nobody else.
  EXPECT_EQ(state.st_mode & 0777, 0600u);
  // Opening again rewrites the same copy.
  second.Data = StreamOf("changed");
  second.Open();
  EXPECT_EQ(opened_.back().path, folder_ + "a[2].txt");
}

TEST_F(ForumAttachmentOpen, CopyGoesWithItsAttachment) {
  // Declared outside the block, since the attachment that knows the path is destroyed at the
  // block's end.
  std::string path;
  {
    TForumClientAttachment attachment;
    attachment.SetData(StreamOf("x"), u"gone.txt", 1, u"");
    attachment.Open();
    path = Utf16ToUtf8(attachment.TempFile);
    EXPECT_TRUE(std::filesystem::exists(path));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ForumAttachmentOpen, NamesStayInTheTemporaryFolderAndProgramsAreOnlyShown) {
  struct Case {
    std::u16string fileName;
    int32_t kind;
    std::string content;
    std::string expectedName;
    TForumOpenKind kind2;
  };
  // Folders are stripped from a name, and one with nothing usable left is built from the number
  // and the kind's extension, as in "42.vql". Whether a file is only shown depends on name and
  // content alike: "evil.sh" is caught by its extension, "harmless.txt" by its "#!" and "tool" by
  // its first bytes.
  const Case cases[] = {
      {u"../../evil.sh", 1, "echo", "evil.sh", TForumOpenKind::ShowInFolder},
      {u"..", 1, "x", "42.txt", TForumOpenKind::Open},
      {u"", 103, "x", "42.vql", TForumOpenKind::Open},
      {u"notes", 1, "x", "notes.txt", TForumOpenKind::Open},
      {u"run.desktop", 0, "[Desktop Entry]", "run.desktop", TForumOpenKind::ShowInFolder},
      {u"harmless.txt", 1, "#!/bin/sh\nrm -rf ~", "harmless.txt", TForumOpenKind::ShowInFolder},
      {u"tool", 2, "\x7F" "ELF....", "tool", TForumOpenKind::ShowInFolder},
  };
  for (const Case& c : cases) {
    TForumClientAttachment attachment;
    attachment.Id = 42;
    attachment.Kind = c.kind;
    // Assigned directly, without the name handling of SetData, so that Open itself has to deal
    // with these names.
    attachment.FileName = c.fileName;
    attachment.Data = StreamOf(c.content);
    attachment.Open();
    ASSERT_FALSE(opened_.empty());
    EXPECT_EQ(opened_.back().path, folder_ + c.expectedName) << Utf16ToUtf8(c.fileName);
    EXPECT_EQ(opened_.back().kind, c.kind2) << Utf16ToUtf8(c.fileName);
  }
}

TEST(ForumAttachment, LoadFromFileTakesNameBytesAndKind) {
  const std::string path = test::kForumTestRoot + "/Sample.VQL";
  // The unnamed stream is closed at the end of the statement, so the bytes are on disk before
  // LoadFromFile reads them.
  std::ofstream(path, std::ios::binary) << "library";
  TForumClientAttachment attachment;
  // Old details must not survive the loading of another file.
  attachment.Details = u"old";
  attachment.LoadFromFile(Utf8ToUtf16(path));
  EXPECT_EQ(attachment.FileName, u"Sample.VQL");
  EXPECT_EQ(attachment.Size, 7);
  // The kind comes from the extension whatever its case, while the name keeps its capitals.
  EXPECT_EQ(attachment.Kind, 103);
  EXPECT_EQ(attachment.Details, u"");
  EXPECT_EQ(Bytes(attachment.Data.get()), "library");
  const std::string saved = test::kForumTestRoot + "/saved.bin";
  attachment.SaveToFile(Utf8ToUtf16(saved));
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "library");
}

}  // namespace
}  // namespace vtq
