// The drag-and-drop formats: editor data, rectangles, clips and clip
// collections, what a drag serves and what a drop reads.
#include "editor/controls/drag_formats_qt.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "buffer/block_store.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "platform/utf.h"
#include "tests/support/qt_application.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

QByteArray Bytes(const std::string& S) { return QByteArray(S.data(), qsizetype(S.size())); }

std::string CollectionOf(const std::function<void(TClipFile&)>& Fill) {
  TClipFile file;
  Fill(file);
  TClipFileClipboardFormat format;
  format.SetFolder(file);
  return format.Stream;
}

TClip* BeforeAfter(TClipItem* After, TClipFolder* Folder, const std::u16string& B, const std::u16string& A) {
  TClip* clip = TClip::CreateWithText(After, Folder, u"", ckBeforeAfter);
  clip->Before = B;
  clip->After = A;
  return clip;
}

class DragFormatsTest : public QtApplicationTest {};

TEST_F(DragFormatsTest, ARectangleIsOfferedAsColumnSelectionFirstAStreamNotAtAll) {
  EXPECT_EQ(TKVEditorDataDataFormat().CompatibleFormats(),
            (std::vector<std::string>{kMimeColumnSelection, kMimeEditorData, kMimeUnicodeText, kMimePlainText}));
  EXPECT_EQ(TClipFileDataFormat().CompatibleFormats(),
            (std::vector<std::string>{kMimeCollection, kMimeClip, kMimeColumnSelection, kMimeEditorData,
                                      kMimeUnicodeText, kMimePlainText}));
  for (bool rect : {true, false}) {
    TKVEditorDataDataFormat format;
    format.SetEditorData(TKVEditorDataBuffered::CreateFromString(u"ab\ncd", encUtf8));
    format.SetRectangular(rect);
    std::string block;
    EXPECT_EQ(format.AssignTo(kMimeColumnSelection, block), rect);
    std::string data;
    EXPECT_TRUE(format.AssignTo(kMimeEditorData, data));
    if (rect) {
      EXPECT_EQ(block, data);
    }
    // The whole editor data block {3, encoding, 0, 0} with the bytes.
    EXPECT_EQ(data, std::string("\x03\x01\x00\x00", 4) + "ab\ncd");

    TDropClipFileSource source;
    source.SetEditorData(TKVEditorDataBuffered::CreateFromString(u"ab\ncd", encUtf8));
    source.DataFormat().SetRectangular(rect);
    const QStringList offered = source.formats();
    EXPECT_EQ(offered.contains(kMimeColumnSelection), rect);
    if (rect) {
      EXPECT_LT(offered.indexOf(kMimeColumnSelection), offered.indexOf(kMimeEditorData));
    }
    EXPECT_EQ(source.text().toStdString(), "ab\ncd");
  }
}

TEST_F(DragFormatsTest, TextIsTakenWithoutOneTrailingNul) {
  struct Case {
    const char* format;
    std::string bytes;
    std::string text;
  } cases[] = {
      {kMimeUnicodeText, std::string("ab\0", 3), "ab"},
      {kMimeUnicodeText, "ab", "ab"},
      {kMimePlainText, std::string("x\xc3\xa9\0", 4), "x\xc3\xa9"},
      {kMimeUnicodeText, std::string("a\0\0", 3), std::string("a\0", 2)},
  };
  for (const Case& c : cases) {
    TKVEditorDataDataFormat format;
    ASSERT_TRUE(format.Assign(c.format, c.bytes));
    ASSERT_TRUE(format.GetData());
    EXPECT_EQ(Utf16ToUtf8(format.GetData()->GetAllText()), c.text);
  }
  TKVEditorDataDataFormat none;
  EXPECT_FALSE(none.Assign("text/x-other", "z"));
  EXPECT_FALSE(none.HasData());
}

TEST_F(DragFormatsTest, BeforeAfterClipsWrapWhatFollowsThem) {
  // (B, A) then X: Text = B CR LF X, After = A.
  TClipFileDataFormat format;
  ASSERT_TRUE(format.Assign(kMimeCollection, CollectionOf([](TClipFile& f) {
    TClip* ba = BeforeAfter(nullptr, &f, u"B", u"A");
    TClip::CreateWithText(ba, &f, u"X", ckText);
  })));
  std::u16string text, after;
  format.CollectTexts(text, after);
  EXPECT_EQ(Utf16ToUtf8(text), "B\r\nX");
  EXPECT_EQ(Utf16ToUtf8(after), "A");
  // Served as one before/after clip with those texts.
  std::string served;
  ASSERT_TRUE(format.AssignTo(kMimeClip, served));
  TClipClipboardFormat clip;
  clip.Read(served);
  std::unique_ptr<TClip> read(clip.GetClip(nullptr, nullptr));
  EXPECT_EQ(read->Kind, ckBeforeAfter);
  EXPECT_EQ(Utf16ToUtf8(read->Before), "B\r\nX");
  EXPECT_EQ(Utf16ToUtf8(read->After), "A");
  // Both texts there: the data is Text followed by After.
  ASSERT_TRUE(format.GetData());
  EXPECT_EQ(Utf16ToUtf8(format.GetData()->GetAllText()), "B\r\nXA");
  std::string unicode;
  ASSERT_TRUE(format.AssignTo(kMimeUnicodeText, unicode));
  EXPECT_EQ(unicode, "B\r\nXA");

  // Nested pairs wrap each other (the first pair's after-text last), and a
  // folder's clips count where the folder stands.
  TClipFileDataFormat nested;
  nested.Assign(kMimeCollection, CollectionOf([](TClipFile& f) {
    TClip* outer = BeforeAfter(nullptr, &f, u"<a>", u"</a>");
    auto* folder = TClipItem::Create<TClipFolder>(outer, &f, std::u16string(u"F"));
    BeforeAfter(nullptr, folder, u"<b>", u"</b>");
    TClip::CreateWithText(folder, &f, u"x", ckText);
  }));
  nested.CollectTexts(text, after);
  EXPECT_EQ(Utf16ToUtf8(text), "<a>\r\n<b>\r\nx");
  EXPECT_EQ(Utf16ToUtf8(after), "</b>\r\n</a>");
  // A single clip is served unchanged.
  TClipFileDataFormat single;
  single.Assign(kMimeCollection, CollectionOf([](TClipFile& f) { TClip::CreateWithText(nullptr, &f, u"one", ckWebText); }));
  ASSERT_TRUE(single.AssignTo(kMimeClip, served));
  clip.Read(served);
  read.reset(clip.GetClip(nullptr, nullptr));
  EXPECT_EQ(read->Kind, ckWebText);
  EXPECT_EQ(Utf16ToUtf8(read->Text), "one");
}

TEST_F(DragFormatsTest, TheFirstClipDecidesRectangleAndIndent) {
  TClipFileDataFormat format;
  format.Assign(kMimeCollection, CollectionOf([](TClipFile& f) {
    TClip* c = TClip::CreateWithText(nullptr, &f, u"a\r\nb", ckRectangular);
    c->Indent = true;
  }));
  EXPECT_FALSE(format.Rectangular);
  EXPECT_TRUE(format.IsRectangular());
  EXPECT_EQ(format.GetIndent(), 1);
  // Without clips the format's own flags answer.
  TClipFileDataFormat plain;
  plain.SetEditorData(TKVEditorDataBuffered::CreateFromString(u"x", encUtf8));
  plain.SetRectangular(true);
  plain.Indent = 0;
  EXPECT_TRUE(plain.IsRectangular());
  // A collection served from data holds one clip of the data's kind.
  TClipFile* file = plain.GetClipFile();
  ASSERT_TRUE(dynamic_cast<TClip*>(file->First));
  EXPECT_EQ(static_cast<TClip*>(file->First)->Kind, ckRectangular);
  EXPECT_EQ(file->ClipCount(), 1);
}

TEST_F(DragFormatsTest, ADragRoundTripsThroughItsMimeObject) {
  // A rectangle dragged out of an editor reaches a drop target as a
  // collection of one rectangular clip.
  auto* source = new TDropClipFileSource;
  source->SetEditorData(TKVEditorDataBuffered::CreateFromString(u"12\r\n34", encUtf8));
  source->DataFormat().SetRectangular(true);
  std::unique_ptr<QMimeData> owned(source);
  TDropClipMultiTarget target;
  target.Read(*source);
  EXPECT_TRUE(target.Files.empty());
  EXPECT_TRUE(target.Url.empty());
  ASSERT_EQ(target.Format.ClipFile->ClipCount(), 1);
  EXPECT_TRUE(target.Format.IsRectangular());
  std::u16string text, after;
  target.Format.CollectTexts(text, after);
  EXPECT_EQ(Utf16ToUtf8(text), "12\r\n34");

  // Bytes of other programs that do not read give nothing to drop (a clip
  // that does not read may also raise to the caller).
  TClipFileDataFormat bad;
  EXPECT_TRUE(bad.Assign(kMimeCollection, "<not a collection"));
  EXPECT_EQ(bad.ClipFile->First, nullptr);
  try {
    bad.Assign(kMimeClip, "\x01\x02garbage");
  } catch (const Exception&) {
  }
  bad.CollectTexts(text, after);
  EXPECT_TRUE(text.empty() && after.empty());
  EXPECT_EQ(bad.GetData(), nullptr);
}

TEST_F(DragFormatsTest, DropsOfFilesAndAddresses) {
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    names.push_back("/tmp/vtq_dd_" + std::to_string(::getpid()) + "_" + std::to_string(i) + ".txt");
    std::ofstream(names.back()) << "body" << i;
  }
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(QString::fromStdString(names[0])), QUrl::fromLocalFile(QString::fromStdString(names[1]))});
  TDropClipMultiTarget target;
  target.Read(files);
  ASSERT_EQ(target.Files.size(), 2u);
  TClipFile* clips = target.GetClipFile();
  ASSERT_EQ(clips->ClipCount(), 2);
  const auto* first = static_cast<const TClip*>(clips->First);
  EXPECT_EQ(Utf16ToUtf8(first->Text), "body0");
  EXPECT_EQ(Utf16ToUtf8(first->Label), names[0].substr(5));
  EXPECT_EQ(Utf16ToUtf8(static_cast<const TClip*>(first->Next)->Text), "body1");
  ASSERT_TRUE(target.GetData());
  EXPECT_EQ(Utf16ToUtf8(target.GetData()->GetAllText()), names[0] + "\r\n" + names[1] + "\r\n");
  for (const auto& n : names) std::remove(n.c_str());

  // An address with text and a CF_HTML description: the address is the data,
  // the clip a web text with the description's source.
  QMimeData web;
  web.setUrls({QUrl("http://example.org/p")});
  web.setText("example");
  const std::string html =
      "Version:0.9\r\nStartHTML:0000000105\r\nEndHTML:0000000140\r\nSourceURL:http://example.org/p\r\n<html>x</html>";
  web.setData(kMimeHtml, Bytes(html));
  target.Read(web);
  EXPECT_TRUE(target.Files.empty());
  EXPECT_EQ(Utf16ToUtf8(target.Url), "http://example.org/p");
  clips = target.GetClipFile();
  first = static_cast<const TClip*>(clips->First);
  EXPECT_EQ(first->Kind, ckWebText);
  EXPECT_EQ(Utf16ToUtf8(first->Url), "http://example.org/p");
  EXPECT_EQ(Utf16ToUtf8(target.GetData()->GetAllText()), "http://example.org/p");

  // A mime object with the program's own formats brings no files.
  QMimeData own;
  own.setUrls({QUrl::fromLocalFile("/tmp/x")});
  own.setData(kMimeEditorData, Bytes(std::string("\x03\x01\x00\x00", 4) + "file:///tmp/x"));
  target.Read(own);
  EXPECT_TRUE(target.Files.empty());
  EXPECT_EQ(Utf16ToUtf8(target.Url), "file:///tmp/x");
}

TEST(HtmlDescription, TheHeaderLengthIsClampedToTheText) {
  const std::string body = "\r\nSourceURL:http://a.b/c\r\n<html></html>";
  struct Case {
    std::string html;
    const char* url;
  } cases[] = {
      {"Version:0.9\r\nStartHTML:0000000060" + body, "http://a.b/c"},
      // Beyond the text, and beyond the 32-bit range: the whole text.
      {"Version:0.9\r\nStartHTML:0000009999" + body, "http://a.b/c"},
      {"Version:0.9\r\nStartHTML:99999999999999999999999" + body, "http://a.b/c"},
      {"Version:0.9\r\nStartHTML:4294967356" + body, "http://a.b/c"},
      // A header that ends before the address: none.
      {"Version:0.9\r\nStartHTML:0000000020" + body, ""},
      {"Version:0.9\r\nStartHTML:" + body, ""},
      // Exact case only; no header at all.
      {"Version:0.9\r\nstarthtml:0000000060" + body, ""},
      {"<html>SourceURL:http://a.b/c</html>", ""},
      // The address ends at the first code outside 32..127.
      {"StartHTML:80\r\nSourceURL:http://a.b/\xc3\xa9x\r\n", "http://a.b/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf16ToUtf8(HtmlDescriptionSource(c.html)), c.url) << c.html;
}

// Damaged drops of the program's own formats are refused with a message or
// read as far as they go: no more text than the payload holds, no files.
TEST_F(DragFormatsTest, DamagedOwnFormatsDropNoMoreThanTheyHold) {
  struct Case {
    const char* Name;
    const char* Format;
    std::string Payload;
  } cases[] = {
      {"clip cut short", kMimeClip, "<?xml version=\"1.0\"?><clip><text>abc"},
      {"clip of garbage", kMimeClip, std::string("\xFF\xFE\0<\0c\0", 8)},
      {"collection cut short", kMimeCollection, "<?xml version=\"1.0\"?><collection><folder><clip><text>x"},
      {"empty collection", kMimeCollection, ""},
      {"editor data header only", kMimeEditorData, std::string("\x03\x01\x0A\x02", 4)},
      {"editor data of odd UTF-16", kMimeEditorData, std::string("\x03\x02\xFF\xFF" "a\0b", 7)},
      {"editor data of no header", kMimeEditorData, std::string("\0", 1)},
      {"raw editor data of garbage", kMimeRawEditorData, "\xFF\xFE garbage"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    QMimeData mime;
    mime.setData(k.Format, Bytes(k.Payload));
    mime.setData(kMimeColumnSelection, Bytes(std::string("\xFF\xFF\xFF\x7F", 4)));
    TDropClipMultiTarget target;
    try {
      target.Read(mime);
    } catch (const Exception&) {
      continue;  // refused with a message, as the drop target does
    }
    EXPECT_TRUE(target.Files.empty());
    if (TClipFile* clips = target.GetClipFile()) {
      EXPECT_LE(clips->ClipCount(), 1);
    }
    if (target.GetData()) {
      EXPECT_LE(target.GetData()->GetAllText().size(), k.Payload.size());
    }
  }
}

}  // namespace
}  // namespace vtq::test
