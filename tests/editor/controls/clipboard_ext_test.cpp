// The clipboard object: its blocks, delayed rendering, appending, limits and
// readers, in process (offscreen).
#include "editor/controls/clipboard_ext_qt.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "buffer/unicode_string_data.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "platform/utf.h"
#include "tests/support/qt_application.h"
#include "text/encodings.h"

namespace vtq::test {
namespace {

// Takes int so that byte values above 127 can stand in a braced list without a narrowing error.
// Zero bytes are kept, which a plain string literal would cut off.
std::string Bytes(std::initializer_list<int> B) {
  std::string s;
  for (int b : B) s += static_cast<char>(b);
  return s;
}

std::unique_ptr<TKVEditorDataBuffered> Utf8Data(const std::u16string& S) {
  return TKVEditorDataBuffered::CreateFromString(S, encUtf8);
}

// Puts a plain mime object on the clipboard, as another program would.
void PutForeign(const std::map<QString, QByteArray>& Formats) {
  // setMimeData takes ownership of the object, so it is not deleted here. It also replaces what
  // TClipboardExt had put on the clipboard.
  auto* mime = new QMimeData;
  for (const auto& [format, bytes] : Formats) mime->setData(format, bytes);
  QGuiApplication::clipboard()->setMimeData(mime);
}

class ClipboardExtTest : public QtApplicationTest {
 protected:
  std::unique_ptr<TClipboardExt> clip_ = std::make_unique<TClipboardExt>();
  void SetUp() override { InstallClipboardExt(clip_.get()); }
  void TearDown() override {
    // The global pointer is cleared before the object it points to is destroyed. The clipboard is
    // emptied last, so that the next test does not find formats of this one.
    InstallClipboardExt(nullptr);
    clip_.reset();
    QGuiApplication::clipboard()->clear();
  }
  std::string Text() { return Utf16ToUtf8(clip_->ReadText()); }
};

TEST(ClipboardBlocks, EditorDataBlocksRoundTripAndAreChecked) {
  auto data = Utf8Data(u"a\u00e9");
  const std::string block = EditorDataBlock(*data, lbLF, cckWholeLines);
  ASSERT_GE(block.size(), 4u);
  // The first byte counts the header bytes after it: encoding, line break style and kind. The text
  // follows directly.
  EXPECT_EQ(block.substr(0, 4), Bytes({3, encUtf8, lbLF, cckWholeLines}));
  uint8_t style = 0, kind = 0;
  auto back = EditorDataFromBlock(block, style, kind);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetAllText(), u"a\u00e9");
  EXPECT_EQ(style, lbLF);
  EXPECT_EQ(kind, cckWholeLines);

  struct Case {
    const char* name;
    std::string block;
    bool valid;
    uint8_t style, kind;
    const char16_t* text;
  } cases[] = {
      {"no header", Bytes({0, encUtf8, 'x'}), false, 0, 0, u""},
      {"header as long as the block", Bytes({4, encUtf8, 1, 4}), false, 0, 0, u""},
      {"undefined encoding", Bytes({3, 250, 1, 4, 'x'}), false, 0, 0, u""},
      {"one header byte", Bytes({1, encUtf8, 'x', 'y'}), true, 0, 0, u"xy"},
      {"two header bytes", Bytes({2, encUtf8, 2, 'x'}), true, 2, 0, u"x"},
      {"a longer header", Bytes({5, encUtf8, 3, 1, 9, 9, 'x'}), true, 3, 1, u"x"},
  };
  for (const auto& c : cases) {
    // style and kind are not reset between rows, so the function itself has to write 0 for the
    // fields that a short header leaves out.
    auto d = EditorDataFromBlock(c.block, style, kind);
    EXPECT_EQ(d != nullptr, c.valid) << c.name;
    if (!d) continue;
    EXPECT_EQ(style, c.style) << c.name;
    EXPECT_EQ(kind, c.kind) << c.name;
    EXPECT_EQ(d->GetAllText(), c.text) << c.name;
  }
}

TEST(ClipboardBlocks, FoldingBlocksOfBothVersions) {
  const TTextFoldingParas paras{{0, 5, 1}, {2, 3, 0}};
  const std::string v1 = FoldingBlock(paras);
  // A version 1 record takes 9 bytes (two 32-bit paragraphs and a flag), after 5 bytes for the
  // version and a 32-bit count: 23 bytes here.
  EXPECT_EQ(v1.size(), 2u * 9 + 5);
  TTextFoldingParas back;
  ASSERT_TRUE(ReadFoldingBlock(v1, back));
  ASSERT_EQ(back.size(), 2u);
  // The unary plus makes an int copy, so the test macro neither binds a reference to the field nor
  // prints a byte as a character.
  EXPECT_EQ(+back[0].LastPara, 5);
  EXPECT_EQ(+back[0].Folded, 1);

  // Version 2: two records of 17 bytes, 43 bytes, the low halves taken.
  std::string v2 = Bytes({2, 2, 0, 0, 0, 0, 0, 0, 0});
  auto put64 = [&v2](uint64_t V) {
    for (int i = 0; i < 8; ++i) v2 += static_cast<char>(V >> (8 * i) & 0xFF);
  };
  // The low half of 0x100000007 is 7. Further down, 0x2FFFFFFFF leaves 0xFFFFFFFF, which reads as
  // -1 in a signed 32-bit field.
  put64(0x100000007ull);
  put64(9);
  v2 += '\1';
  put64(1);
  put64(0x2FFFFFFFFull);
  v2 += '\0';
  ASSERT_EQ(v2.size(), 43u);
  ASSERT_TRUE(ReadFoldingBlock(v2, back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(+back[0].FirstPara, 7);
  EXPECT_EQ(+back[0].Folded, 1);
  EXPECT_EQ(+back[1].LastPara, -1);

  // Any count but the one the size describes is refused, huge ones included.
  std::string wrapping = v2;
  // The count 0x0F0F0F0F0F0F0F11 times 17 wraps round to 33 in 64 bits, less than the 34 bytes
  // that are present. A check on the wrapped product that merely asked whether the records fit
  // would accept it.
  for (uint64_t count : {0ull, 1ull, 3ull, 0x0F0F0F0F0F0F0F11ull, ~0ull}) {
    for (int i = 0; i < 8; ++i) wrapping[1 + i] = static_cast<char>(count >> (8 * i) & 0xFF);
    EXPECT_FALSE(ReadFoldingBlock(wrapping, back)) << count;
    // back still held two records from the valid block, so a refusal must also clear the result.
    EXPECT_TRUE(back.empty());
  }
  // Cut short by one byte, then a count of 0, an unknown version and an empty block: all of them
  // are refused.
  EXPECT_FALSE(ReadFoldingBlock(v1.substr(0, v1.size() - 1), back));
  EXPECT_FALSE(ReadFoldingBlock(Bytes({1, 0, 0, 0, 0}), back));
  EXPECT_FALSE(ReadFoldingBlock(Bytes({3, 1, 0, 0, 0}), back));
  EXPECT_FALSE(ReadFoldingBlock(std::string(), back));
}

TEST_F(ClipboardExtTest, OwnDataIsReadWithoutRendering) {
  // After the data come the append flag, the kind, the line break style, the column width and the
  // folding ranges. The later tests use the same order.
  clip_->WriteEditorData(Utf8Data(u"one\ntwo"), false, cckWholeLines, lbLF, 0, {{0, 1, 0}});
  TClipboardMime* mime = clip_->OwnMime();
  ASSERT_TRUE(mime);
  EXPECT_TRUE(clip_->HasEditorData());
  EXPECT_TRUE(clip_->HasWholeLines());
  EXPECT_TRUE(clip_->HasFolding());
  EXPECT_TRUE(clip_->HasText());  // pending editor data reads as text
  EXPECT_EQ(Utf16ToUtf8(clip_->ReadTextLineBreaks(lbCRLF)), "one\r\ntwo");
  auto data = clip_->ReadEditorData(lbCRLF, true);
  EXPECT_EQ(Utf16ToUtf8(data->GetAllText()), "one\r\ntwo");
  EXPECT_EQ(clip_->ReadFolding().size(), 1u);
  // Own data is read from the pending objects and not through the mime object. This has to be
  // checked before the reads below, which do render.
  EXPECT_EQ(mime->RenderCount, 0);

  // Another program reads the formats: text with CR LF, the blocks as laid out.
  const QMimeData* board = QGuiApplication::clipboard()->mimeData();
  // The data has LF, but text for other programs goes out with CR LF. The editor data block still
  // records lbLF, so an editor can restore the original style.
  EXPECT_EQ(board->data(kMimeUnicodeText).toStdString(), "one\r\ntwo");
  EXPECT_EQ(board->data(kMimeEditorData).toStdString().substr(0, 4), Bytes({3, encUtf8, lbLF, cckWholeLines}));
  // One range in the version 1 layout: 5 + 9 = 14 bytes.
  EXPECT_EQ(board->data(kMimeTextFolding).size(), 14);
  EXPECT_EQ(board->data(kMimeWholeLines).size(), 8);
  EXPECT_GE(mime->RenderCount, 3);

  // Another program takes the clipboard: the pending state goes.
  PutForeign({{kMimeUnicodeText, "x\r\ny"}});
  EXPECT_FALSE(clip_->OwnsPendingData());
  EXPECT_FALSE(clip_->PendingData);
  EXPECT_EQ(Utf16ToUtf8(clip_->ReadTextLineBreaks(lbLF)), "x\ny");
  EXPECT_FALSE(clip_->HasEditorData());
}

TEST_F(ClipboardExtTest, TextGoesOutWithCrLfAndUtf16DataAsStored) {
  clip_->WriteEditorData(Utf8Data(u"a\nb"), false, cckPlain, lbLF, 0, {});
  // Render builds the bytes of a format from the pending data on request, without going through
  // the system clipboard.
  EXPECT_EQ(clip_->Render(kMimeUnicodeText), "a\r\nb");
  clip_->WriteEditorData(TKVEditorDataBuffered::CreateFromString(u"a\nb", encUtf16le), false, cckPlain, lbLF, 0, {});
  // UTF-16 data keeps its LF, unlike the UTF-8 data above, whose line break is converted.
  EXPECT_EQ(clip_->Render(kMimeUnicodeText), "a\nb");
  clip_->WriteEditorData(TKVEditorDataBuffered::CreateFromBytes(TBytes{0, 0xFF}, 0, 2, encBytes), false,
                         cckHexBytes, lbImplicit, 0, {});
  // With the hex kind the bytes 00 and FF go out as two digits each.
  EXPECT_EQ(clip_->Render(kMimeUnicodeText), "00FF");
  // Unicode text from another program ending in NUL is taken without it.
  PutForeign({{kMimeUnicodeText, QByteArray("xy\0", 3)}});
  EXPECT_EQ(Text(), "xy");
}

TEST_F(ClipboardExtTest, HexBytesPasteIntoATextEditorAsDigits) {
  TKVEditorView view;
  auto* e = new TKVEditorText(&view);
  // The view owns the editor, and e is kept to reach it with its own type. The clipboard object
  // that the paste uses is the one installed by SetUp.
  view.SetEditor(std::unique_ptr<TKVEditorText>(e));
  auto text = TKVEditorDataBuffered::CreateFromString(u"", encUtf8);
  e->SetData(text.get());
  e->LineBreakStyle = lbCRLF;
  // One byte more than the 16 that fit on a line of digits, so the paste has to insert a line
  // break before the last byte. The first byte is 0 to show that leading zeros are kept.
  TBytes bytes(17, 0x5A);
  bytes[0] = 0;
  clip_->WriteEditorData(TKVEditorDataBuffered::CreateFromBytes(bytes, 0, 17, encBytes), false, cckHexBytes,
                         lbImplicit, 0, {});
  e->PasteFromClipboard(false);
  std::string expected = "00";
  for (int i = 1; i < 16; ++i) expected += "5A";
  EXPECT_EQ(Utf16ToUtf8(text->GetAllText()), expected + "\r\n5A");
  EXPECT_EQ(clip_->OwnMime()->RenderCount, 0);
  // text is declared after the view and so is destroyed before it. The editor must let go of the
  // data first.
  e->SetData(nullptr);
}

TEST_F(ClipboardExtTest, AppendingMergesKindsStylesAndFolding) {
  clip_->WriteEditorData(Utf8Data(u"a"), false, cckColumn, lbLF, 1, {});
  clip_->WriteEditorData(Utf8Data(u"b"), true, cckWholeLines, lbCR, 0, {});
  EXPECT_EQ(Text(), "ab");
  // A column and whole lines have no common kind, so the result is plain. The differing styles LF
  // and CR likewise become lbImplicit.
  EXPECT_EQ(clip_->PendingKind, cckPlain);
  EXPECT_EQ(clip_->PendingLineBreaks, lbImplicit);

  // Three lines of text, then a copy with ranges: shifted by 3, old ones first.
  clip_->WriteEditorData(Utf8Data(u"x\ny\nz\n"), false, cckPlain, lbLF, 0, {{0, 1, 0}});
  clip_->WriteEditorData(Utf8Data(u"p\nq\n"), true, cckPlain, lbLF, 0, {{0, 1, 1}});
  const TTextFoldingParas f = clip_->ReadFolding();
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(+f[0].FirstPara, 0);
  // The text already there has three lines, so the appended range 0..1 becomes 3..4.
  EXPECT_EQ(+f[1].FirstPara, 3);
  EXPECT_EQ(+f[1].LastPara, 4);
  EXPECT_EQ(Text(), "x\ny\nz\np\nq\n");

  // Appending to another program's text.
  PutForeign({{kMimeUnicodeText, "1\r\n2\r\n3\r\n"}});
  // The foreign text is read in before the append, and its three lines shift the new range by 3.
  // The line breaks are joined as they stand: CR LF in the old part, LF in the new.
  clip_->WriteEditorData(Utf8Data(u"r\ns"), true, cckPlain, lbCRLF, 0, {{0, 1, 0}});
  ASSERT_EQ(clip_->ReadFolding().size(), 1u);
  EXPECT_EQ(+clip_->ReadFolding()[0].FirstPara, 3);
  EXPECT_EQ(Text(), "1\r\n2\r\n3\r\nr\ns");
}

TEST_F(ClipboardExtTest, ColouredAppendsMergeTheirColourLists) {
  auto colors = [](TColor C) {
    // Filled by push_back because unique_ptr elements cannot be copied out of a braced list. Entry
    // 1 carries the colour, entry 0 stays at its defaults.
    std::vector<std::unique_ptr<TSyntaxColor>> v;
    for (int i = 0; i < 2; ++i) v.push_back(std::make_unique<TSyntaxColor>());
    v[1]->FGColor = C;
    return v;
  };
  clip_->WriteSyntaxEditorData(Utf8Data(u"ab"), colors(0x0000FF), {{0, 0}, {1, 1}}, {u"Mono", 10}, false, cckPlain,
                               lbCRLF, 0, {});
  clip_->WriteSyntaxEditorData(Utf8Data(u"cd"), colors(0x00FF00), {{0, 1}, {1, 0}}, {u"Mono", 10}, true, cckPlain,
                               lbCRLF, 0, {});
  EXPECT_EQ(Text(), "abcd");
  ASSERT_EQ(clip_->PendingColors.size(), 4u);
  // The positions of the second copy move by the 2 characters of "ab" and its colour indexes by
  // the 2 colours already there: {0, 1} becomes {2, 3} and {1, 0} becomes {3, 2}.
  const TSyntaxArray expected{{0, 0}, {1, 1}, {2, 3}, {3, 2}};
  EXPECT_EQ(clip_->PendingRuns, expected);
  const std::string rtf = clip_->Render(kMimeRtf);
  EXPECT_EQ(rtf.rfind("{\\rtf", 0), 0u);
  EXPECT_NE(rtf.find("\\red0\\green255\\blue0"), std::string::npos);

  // The same colours: runs only concatenated.
  clip_->WriteSyntaxEditorData(Utf8Data(u"ef"), colors(0x00FF00), {{0, 1}}, {u"Mono", 10}, false, cckPlain, lbCRLF,
                               0, {});
  clip_->WriteSyntaxEditorData(Utf8Data(u"g"), colors(0x00FF00), {{0, 0}}, {u"Mono", 10}, true, cckPlain, lbCRLF, 0,
                               {});
  EXPECT_EQ(clip_->PendingColors.size(), 2u);
  // The equal colour list is not added again, so the appended run keeps colour 0 and just its
  // position moves, by the 2 characters of "ef".
  EXPECT_EQ(clip_->PendingRuns, (TSyntaxArray{{0, 1}, {2, 0}}));
}

TEST_F(ClipboardExtTest, SizeLimits) {
  clip_->ViewerIgnoreLimit = 4;
  clip_->TextCharLimit = 6;
  // Five characters lie over the viewer limit of 4 and within the text limit of 6, so both the
  // marker and the text are offered. The seven characters written next drop the text but keep the
  // editor data.
  clip_->WriteEditorData(Utf8Data(u"abcde"), false, cckPlain, lbCRLF, 0, {});
  QStringList formats = clip_->OwnMime()->formats();
  EXPECT_TRUE(formats.contains(kMimeViewerIgnore));
  EXPECT_TRUE(formats.contains(kMimeUnicodeText));
  clip_->WriteEditorData(Utf8Data(u"abcdefg"), false, cckPlain, lbCRLF, 0, {});
  formats = clip_->OwnMime()->formats();
  EXPECT_FALSE(formats.contains(kMimeUnicodeText));
  EXPECT_TRUE(formats.contains(kMimeEditorData));
  // The block needs 4 header bytes and 7 of text, 11 in all. The limit acts when the format is
  // rendered, so the data written before it was lowered is affected too.
  clip_->RenderByteLimit = 7;
  EXPECT_TRUE(clip_->Render(kMimeEditorData).empty());

  // One real case: 40,000,000 bytes of editor data put the viewer-ignore marker.
  auto big = std::make_unique<TClipboardExt>();
  InstallClipboardExt(big.get());
  big->WriteEditorData(TKVEditorDataBuffered::CreateFromAnsiString(std::string(40000000, 'x'), encUtf8), false,
                       cckPlain, lbCRLF, 0, {});
  EXPECT_TRUE(big->OwnMime()->formats().contains(kMimeViewerIgnore));
  // clip_ goes back in before big is destroyed at the end of the test; otherwise the global
  // pointer would be left on a dead object.
  InstallClipboardExt(clip_.get());
}

TEST_F(ClipboardExtTest, ClipsFromTheClipboard) {
  // Editor data of encoding 0 is a binary clip, with the column marker a rectangular one.
  clip_->WriteEditorData(TKVEditorDataBuffered::CreateFromBytes(TBytes{1, 2}, 0, 2, encBytes), false, cckPlain,
                         lbCRLF, 0, {});
  // ReadClip returns a plain pointer that the caller owns, so the result is taken into a
  // unique_ptr at once.
  std::unique_ptr<TClip> c(clip_->ReadClip(nullptr, nullptr, 100, u"", false));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Kind, ckBinary);
  clip_->WriteEditorData(Utf8Data(u"ab\ncd\n"), false, cckColumn, lbLF, 2, {});
  c.reset(clip_->ReadClip(nullptr, nullptr, 100, u"", false));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Kind, ckRectangular);
  // The text has 6 characters, over the limit of 3. The next call passes the same text as the one
  // to compare with, and an unchanged text gives no clip either.
  EXPECT_FALSE(clip_->ReadClip(nullptr, nullptr, 3, u"", false));
  EXPECT_FALSE(clip_->ReadClip(nullptr, nullptr, 100, u"ab\ncd\n", false));
  EXPECT_EQ(clip_->ReadColumnWidth(), 2);

  // Text with an HTML description whose source address is found in mixed case.
  PutForeign({{kMimeUnicodeText, "hello"},
              {kMimeHtml, "Version:0.9\r\nStartHTML:0000\r\nSourceURL:http://x.org/a\r\n<html><TITLE>T</title>"}});
  c.reset(clip_->ReadClip(nullptr, nullptr, 100, u"", true));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->Kind, ckWebText);
  EXPECT_EQ(Utf16ToUtf8(c->Url), "http://x.org/a");
  EXPECT_EQ(Utf16ToUtf8(c->Label), "T");
  EXPECT_FALSE(clip_->ReadClip(nullptr, nullptr, 100, u"hello", false));

  // A clip document under the clip format, through the editors' interface.
  std::unique_ptr<TClip> source(TClip::CreateWithText(nullptr, nullptr, u"", ckBeforeAfter));
  source->Before = u"<b>";
  source->After = u"</b>";
  TMemoryStream stream;
  source->SaveToStream(stream, false);
  // QByteArray makes its own copy here, so the clipboard data does not depend on the stream.
  PutForeign({{kMimeClip, QByteArray(reinterpret_cast<const char*>(stream.Data().data()),
                                     static_cast<qsizetype>(stream.Data().size()))}});
  ASSERT_TRUE(clip_->HasClip());
  // The overload with two arguments returns the editors' own clip type, with its own kinds,
  // instead of a TClip.
  auto e = clip_->TClipboardExt::ReadClip(100, u"");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Kind, ectBeforeAfter);
  EXPECT_EQ(Utf16ToUtf8(e->Before), "<b>");
  EXPECT_EQ(Utf16ToUtf8(e->After), "</b>");
  // The two parts alone come to 3 + 4 = 7 characters, more than the 6 allowed.
  EXPECT_FALSE(clip_->TClipboardExt::ReadClip(6, u""));
}

TEST_F(ClipboardExtTest, StreamsForTheDataLayer) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write("<a/>", 4);
  IClipboardExt* data = ClipboardExt();
  ASSERT_EQ(data, clip_.get());
  // Puts both formats on the clipboard in one step and takes over the stream. The stream was
  // written up to its end and is not rewound by the test.
  data->PutStreamAndText("application/x-test", std::move(stream), u"text");
  EXPECT_TRUE(data->HasFormat("application/x-test"));
  auto back = data->GetAsStream("application/x-test");
  ASSERT_TRUE(back);
  char buffer[8] = {};
  // Eight bytes are asked for, and the count returned is the 4 that exist.
  EXPECT_EQ(back->Read(buffer, 8), 4);
  EXPECT_EQ(std::string(buffer, 4), "<a/>");
  EXPECT_EQ(Text(), "text");
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("application/x-test").toStdString(), "<a/>");
}

// Damaged payloads of the editor's own formats from another program: each is
// pasted into a text editor, which takes at most the text and its own sizes.
TEST_F(ClipboardExtTest, DamagedOwnFormatsPasteNoMoreThanTheirText) {
  const QByteArray text("ab\r\ncd");
  // Lowest byte first, the order of the 32-bit fields in these formats. The explicit int casts
  // avoid narrowing in the braced list.
  auto le32 = [](uint32_t V) {
    return QByteArray::fromStdString(Bytes({int(V & 0xFF), int(V >> 8 & 0xFF), int(V >> 16 & 0xFF), int(V >> 24)}));
  };
  const QByteArray farFolding =
      QByteArray::fromStdString(Bytes({1})) + le32(2) + le32(0x7FFFFFFF) + le32(0x80000000) + "\1" + le32(0xFFFFFFFF) +
      le32(0x7FFFFFFE) + "\0";
  QByteArray manyLines;
  for (int i = 0; i < 1000; ++i) manyLines += "x\r\n";
  struct Case {
    const char* Name;
    std::map<QString, QByteArray> Formats;
    // The editor starts with 12 characters and the short text adds 6, so 64 leaves room for small
    // padding. The many-lines case pastes 3000 characters and raises the bound to 4096, far below
    // what padding 1000 lines to the widest column would take.
    size_t Most = 64;  // characters of the text after the paste
  } cases[] = {
      // Each line within the widest column, but all of them together far
      // beyond what a paste may pad: the text's own width.
      {"widest column width over many lines",
       {{kMimeUnicodeText, manyLines}, {kMimeColumnSelection, le32(kMaxColumnSelectionWidth)}},
       4096},
      {"huge column width", {{kMimeUnicodeText, text}, {kMimeColumnSelection, le32(0x7FFFFFFF)}}},
      {"column width just too wide", {{kMimeUnicodeText, text}, {kMimeColumnSelection, le32(kMaxColumnSelectionWidth + 1)}}},
      {"negative column width", {{kMimeUnicodeText, text}, {kMimeColumnSelection, le32(0xFFFFFFFF)}}},
      {"column width cut short", {{kMimeUnicodeText, text}, {kMimeColumnSelection, "\xFF\xFF"}}},
      {"empty column and whole-line marks", {{kMimeUnicodeText, text}, {kMimeColumnSelection, ""}, {kMimeWholeLines, ""}}},
      {"folding beyond the text", {{kMimeUnicodeText, text}, {kMimeTextFolding, farFolding}}},
      {"folding cut short", {{kMimeUnicodeText, text}, {kMimeTextFolding, farFolding.left(12)}}},
      {"editor data of odd UTF-16",
       {{kMimeUnicodeText, text}, {kMimeEditorData, QByteArray::fromStdString(Bytes({3, encUtf16le, 255, 255, 'a', 0, 'b'}))}}},
      {"editor data of a huge kind with folding and a column",
       {{kMimeEditorData, QByteArray::fromStdString(Bytes({3, encUtf8, lbLF, 255, 'x', '\n', 'y'}))},
        {kMimeTextFolding, farFolding},
        {kMimeColumnSelection, le32(0x7FFFFFFF)}}},
      {"editor data header only", {{kMimeEditorData, QByteArray::fromStdString(Bytes({3, encUtf8, lbLF, cckColumn}))}}},
      {"raw editor data of garbage", {{kMimeRawEditorData, "\xFF\xFE\x00garbage"}, {kMimeUnicodeText, text}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    for (bool swap : {false, true}) {
      // View, editor and data are built anew for both values of swap, so one paste cannot
      // influence the next.
      TKVEditorView view;
      auto* e = new TKVEditorText(&view);
      view.SetEditor(std::unique_ptr<TKVEditorText>(e));
      auto data = TKVEditorDataBuffered::CreateFromString(u"12345\n67890\n", encUtf8);
      e->SetData(data.get());
      e->LineBreakStyle = lbLF;
      PutForeign(k.Formats);
      e->PasteFromClipboard(swap);
      EXPECT_LE(data->GetAllText().size(), k.Most);
      EXPECT_FALSE(view.grab().isNull());
      // As in the hex paste test, the data is destroyed before the view, so the editor is detached
      // from it first.
      e->SetData(nullptr);
    }
  }
}

}  // namespace
}  // namespace vtq::test

namespace vtq::test {
namespace {

// The editor data block names its encoding: the text comes back as copied,
// a leading U+FEFF (a zero-width no-break space, not a byte order mark)
// and a text that looks like another encoding's mark included.
TEST(ClipboardBlocks, AnEditorDataBlockGivesBackItsText) {
  const EncodingId encodings[] = {encUtf8, encUtf16le, encUtf16be, encUtf32le, encWin1252};
  const std::u16string texts[] = {u"\uFEFFabc", u"\uFEFF", u"\uFFFEx", u"plain\r\ntext"};
  for (EncodingId encoding : encodings) {
    for (const std::u16string& text : texts) {
      // Windows-1252 has no U+FEFF or U+FFFE, so "plain" is the one text tried with it. That
      // leaves 4 * 4 + 1 = 17 combinations.
      if (encoding == encWin1252 && text.find_first_of(u"\uFEFF\uFFFE") != std::u16string::npos) continue;
      SCOPED_TRACE(std::to_string(encoding) + " " + Utf16ToUtf8(text));
      auto data = TKVEditorDataBuffered::CreateFromString(text, encoding);
      // Makes sure that the data itself holds the text unchanged, so a later difference must come
      // from the block.
      ASSERT_EQ(data->GetAllText(), text);
      const std::string block = EditorDataBlock(*data, lbLF, cckColumn);
      uint8_t style = 0, kind = 0;
      const std::unique_ptr<TKVEditorDataBuffered> back = EditorDataFromBlock(block, style, kind);
      ASSERT_NE(back, nullptr);
      // The encoding has to come from the header. In UTF-16 LE the text starting with U+FFFE
      // begins with the bytes FE FF, the mark of UTF-16 BE, and detection from the bytes would go
      // wrong.
      EXPECT_EQ(back->Encoding, encoding);
      EXPECT_EQ(back->GetAllText(), text);
      EXPECT_EQ(style, lbLF);
      EXPECT_EQ(kind, cckColumn);
    }
  }
}

}  // namespace
}  // namespace vtq::test
