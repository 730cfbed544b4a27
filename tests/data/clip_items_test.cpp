/*
 * Checks the clip tree: serial numbers and how copies treat them, the label and summary an item
 * shows, folder date ranges, sort order and ToVariant results. Items are made with Create under a
 * folder, and deleting a folder frees its subtree, so raw pointers into it go stale. A SetDate or
 * Delete deep in the tree must reach the ranges of the folders above. The serial counter is shared
 * by the process, so outside the fresh child process tests compare with NextClipItemId or other
 * items, not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "clip_test_support.h"
#include "data/messages.h"
#include "platform/utf.h"
#include "xml_test_support.h"

namespace vtq {
namespace {

using test::Date;
using test::ErrorOf;

// Serial numbers start at 256 in a fresh process (the death-test child runs
// this test alone).
TEST(ClipItems, FirstSerialNumberIs256) {
  // The threadsafe style starts the test program anew, so the child's counter has not moved; a
  // plain fork would inherit numbers used by earlier tests.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto folder = std::make_unique<TClipFolder>();
        std::exit(folder->Id == 256 && NextClipItemId() == 257 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

TEST(ClipItems, SerialNumbersOfCopies) {
  TClipFolder root(u"root");
  auto* clip = TClipItem::Create<TClip>(nullptr, &root);
  clip->Guid = u"{g}";
  clip->Text = u"t";
  // NextClipItemId reports the coming number without taking it; if it took one, dup would get next
  // + 1.
  const uint32_t next = NextClipItemId();
  auto* dup = static_cast<TClip*>(clip->Duplicate(clip, &root));
  EXPECT_EQ(dup->Id, next);
  EXPECT_EQ(dup->Guid, u"");
  EXPECT_EQ(dup->Text, u"t");
  // Unlike Duplicate, Clone keeps Id and Guid, so two items under root now share a serial number.
  auto* clone = static_cast<TClip*>(clip->Clone(dup, &root));
  EXPECT_EQ(clone->Id, clip->Id);
  EXPECT_EQ(clone->Guid, u"{g}");
  auto* same = root.CreateSame(nullptr, nullptr);
  EXPECT_EQ(same->Id, root.Id);
  same->Delete();

  auto* recycled = TClipItem::Create<TRecycledClip>(clone, &root);
  recycled->Guid = u"{r}";
  recycled->RecycledDate = 42000;
  // Duplicating a recycled clip yields a plain TClip. Its clone stays recycled and keeps the date
  // but, unlike the clone of a plain clip, loses the Guid.
  TClipItem* plain = recycled->Duplicate(nullptr, &root);
  EXPECT_EQ(plain->ClassName(), u"TClip");
  auto* rclone = dynamic_cast<TRecycledClip*>(recycled->Clone(nullptr, &root));
  ASSERT_NE(rclone, nullptr);
  EXPECT_EQ(rclone->Id, recycled->Id);
  EXPECT_EQ(rclone->Guid, u"");
  EXPECT_EQ(rclone->RecycledDate, 42000);
  // Counted are clip, dup, clone, recycled, plain and rclone; same had no parent.
  EXPECT_EQ(root.ClipCount(), 6);
  // Assign refuses an item of the other branch.
  EXPECT_NE(ErrorOf([&] { clip->Assign(root); }), u"");
  // A folder copy keeps the children's order and serial numbers.
  TClipFolder* copy = static_cast<TClipFolder*>(root.Duplicate(nullptr, nullptr));
  std::vector<uint32_t> a, b;
  for (TClipItem* c = root.First; c; c = c->Next) a.push_back(c->Id);
  for (TClipItem* c = copy->First; c; c = c->Next) b.push_back(c->Id);
  EXPECT_EQ(a, b);
  // The copied top folder takes a new number although its children keep theirs. It has no parent,
  // so it must be deleted here.
  EXPECT_NE(copy->Id, root.Id);
  copy->Delete();
}

TEST(ClipItems, LabelsAndSummaries) {
  TClip clip;
  EXPECT_EQ(clip.GetLabel(), u"新的剪辑");
  const std::u16string sixty = u"0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(sixty.size(), 60u);
  clip.Text = sixty;
  // The cut leaves 50 characters in total: 47 of the text and three dots.
  EXPECT_EQ(clip.Summary(), sixty.substr(0, 47) + u"...");
  clip.Text = u"\t\nabc\x01";
  EXPECT_EQ(clip.Summary(), u"abc");
  EXPECT_EQ(clip.GetLabel(), u"abc");
  clip.Label = u"own";
  EXPECT_EQ(clip.GetLabel(), u"own");
  clip.Kind = ckBinary;
  clip.Bytes = std::string(30, '\xAB');
  // Bytes are shown as hex and cut at 25 bytes, which is 50 digits, with the dots added beyond
  // that; 30 bytes would need 60 digits.
  std::u16string hex;
  for (int i = 0; i < 25; ++i) hex += u"AB";
  EXPECT_EQ(clip.Summary(), hex + u"...");
  clip.Kind = ckBeforeAfter;
  clip.Before = u"\r\nbe";
  clip.After = u"fore";
  EXPECT_EQ(clip.Summary(), u"before");

  TClipFile file;
  EXPECT_EQ(file.GetLabel(), u"无题");
  // The label is what follows the last slash, backslash or drive colon, less the last extension:
  // "a.b.snc" gives "a.b". For "C:\\.snc" nothing is left, so the default label returns.
  const struct {
    const char16_t* Name;
    const char16_t* Label;
  } names[] = {{u"C:\\Clips\\Work.snc", u"Work"}, {u"/home/u/a.b.snc", u"a.b"}, {u"D:x", u"x"}, {u"C:\\.snc", u"无题"}};
  for (const auto& n : names) {
    file.FileName = n.Name;
    EXPECT_EQ(file.GetLabel(), n.Label) << Utf16ToUtf8(n.Name);
  }
  EXPECT_EQ(TClipFolder().Label, u"新文件夹");
}

// A full recomputation of every folder's range, the definition the
// incremental updates must agree with.
void ExpectRangesRecomputed(const TClipFolder& Folder, TDateTime& Oldest, TDateTime& Newest) {
  Oldest = 0;
  Newest = 0;
  for (const TClipItem* c = Folder.First; c; c = c->Next) {
    TDateTime o = 0, n = 0;
    if (auto* f = dynamic_cast<const TClipFolder*>(c)) {
      ExpectRangesRecomputed(*f, o, n);
      // A subfolder without counted dates reports 0; merging that would pull Oldest down to 0, the
      // mark for "none".
      if (!(o > 0)) continue;
    } else {
      const TDateTime d = static_cast<const TClip*>(c)->Date;
      if (!(d >= 367)) continue;
      o = n = d;
    }
    if (Oldest == 0 || Oldest > o) Oldest = o;
    if (n >= Newest) Newest = n;
  }
  // The recursion passes through here for each folder below, so a wrong range is reported at its
  // own level too.
  EXPECT_EQ(Folder.Oldest, Oldest) << Utf16ToUtf8(Folder.Label);
  EXPECT_EQ(Folder.Newest, Newest) << Utf16ToUtf8(Folder.Label);
}

TEST(ClipItems, DateRangesFollowEveryChange) {
  TClipFolder root(u"root");
  auto* mid = TClipItem::Create<TClipFolder>(nullptr, &root, u"mid");
  auto* leaf = TClipItem::Create<TClipFolder>(nullptr, mid, u"leaf");
  auto* undated = TClipItem::Create<TClip>(nullptr, leaf);
  EXPECT_EQ(root.Oldest, 0);
  auto* old = TClipItem::Create<TClip>(undated, leaf);
  old->SetDate(Date(1901, 1, 1));  // day 367: the first that counts
  auto* early = TClipItem::Create<TClip>(old, leaf);
  early->SetDate(Date(1900, 12, 31, 23, 59, 59));  // written, not counted
  EXPECT_EQ(root.Oldest, 367);
  EXPECT_EQ(root.Newest, 367);
  EXPECT_NE(test::SaveClip(*early).find("date=\"1900-12-31T23:59:59\""), std::string::npos);
  EXPECT_EQ(test::SaveClip(*undated).find("date="), std::string::npos);
  auto* late = TClipItem::Create<TClip>(nullptr, mid);
  late->SetDate(Date(2020, 1, 1));
  EXPECT_EQ(root.Oldest, 367);
  EXPECT_EQ(root.Newest, Date(2020, 1, 1));
  late->Delete();
  EXPECT_EQ(root.Newest, 367);
  // leaf still holds early and undated, but neither date counts, so the range must empty all the
  // way up to root.
  old->Delete();
  EXPECT_EQ(leaf->Oldest, 0);
  EXPECT_EQ(mid->Newest, 0);
  EXPECT_EQ(root.Oldest, 0);
  early->SetDate(Date(2001, 1, 1));
  EXPECT_EQ(root.Oldest, Date(2001, 1, 1));
  // Deleting a folder with nested folders frees the subtree and narrows the range above.
  mid->Delete();
  EXPECT_EQ(root.First, nullptr);
  EXPECT_EQ(root.Oldest, 0);

  // Random edits: the kept ranges always equal a full recomputation.
  std::mt19937 rng(3);
  std::vector<TClipItem*> items;
  std::vector<TClipFolder*> folders{&root};
  for (int step = 0; step < 3000; ++step) {
    // Of ten values, three add a clip, one adds a folder, three change a date, two delete a clip
    // and one may delete a folder. The fixed seed makes a failure repeatable.
    const unsigned op = rng() % 10;
    TClipFolder* f = folders[rng() % folders.size()];
    if (op < 3) {
      auto* c = TClipItem::Create<TClip>(nullptr, f);
      c->SetDate(rng() % 4 ? 365 + rng() % 1000 : 0);
      items.push_back(c);
    } else if (op < 4) {
      folders.push_back(TClipItem::Create<TClipFolder>(nullptr, f, u"f"));
    } else if (op < 7 && !items.empty()) {
      // Dates run from 300 to 1399 or are 0, so a clip can move across the 367 limit in both
      // directions.
      static_cast<TClip*>(items[rng() % items.size()])->SetDate(rng() % 5 ? 300 + rng() % 1100 : 0);
    } else if (op < 9 && !items.empty()) {
      const size_t i = rng() % items.size();
      items[i]->Delete();
      items.erase(items.begin() + static_cast<long>(i));
    } else if (folders.size() > 1 && rng() % 4 == 0) {
      // Index 0 is root, a local object that must not be deleted.
      const size_t i = 1 + rng() % (folders.size() - 1);
      TClipFolder* gone = folders[i];
      gone->Delete();
      // Forget everything that was inside it.
      std::vector<TClipFolder*> keepF{&root};
      // Pointers into the deleted subtree now dangle and can't be inspected, so both lists are
      // rebuilt by walking what root still reaches.
      std::vector<TClipItem*> keepI;
      std::vector<const TClipFolder*> work{&root};
      while (!work.empty()) {
        const TClipFolder* w = work.back();
        work.pop_back();
        for (TClipItem* c = w->First; c; c = c->Next) {
          if (auto* sub = dynamic_cast<TClipFolder*>(c)) keepF.push_back(sub), work.push_back(sub);
          else keepI.push_back(c);
        }
      }
      folders = keepF;
      items = keepI;
    }
    if (step % 100 == 0) {
      TDateTime o, n;
      ExpectRangesRecomputed(root, o, n);
    }
  }
  // The last check in the loop is at step 2900; this one covers the remaining 99 steps.
  TDateTime o, n;
  ExpectRangesRecomputed(root, o, n);
}

TEST(ClipItems, CompareIsAConsistentOrder) {
  TClipFolder root;
  auto* f1 = TClipItem::Create<TClipFolder>(nullptr, &root, u" abc");
  auto* f2 = TClipItem::Create<TClipFolder>(f1, &root, u"ABC");
  // Equal because a leading blank and letter case do not count.
  EXPECT_EQ(f1->Compare(*f2, smAZ), 0);
  std::vector<TClipItem*> sample{f1, f2};
  // Clips i and i + 5 get the same label and type, such as "b" with no type for 0 and 5, and
  // differ in text. Ties, empty labels and missing dates thus all occur.
  const std::u16string labels[] = {u"b", u"a", u"", u"c", u"B"};
  const std::u16string types[] = {u"", u"x", u"y", u"", u"X"};
  TClipItem* prev = f2;
  for (int i = 0; i < 10; ++i) {
    auto* c = TClipItem::Create<TClip>(prev, &root);
    c->Label = labels[i % 5];
    c->SnvType = types[(i * 3) % 5];
    c->Text = u"t" + std::u16string(1, static_cast<char16_t>(u'a' + i));
    c->SetDate(i % 3 ? Date(2000 + i % 4, 1, 1) : 0);
    sample.push_back(prev = c);
  }
  auto* f3 = TClipItem::Create<TClipFolder>(prev, &root, u"zz");
  auto* dated = TClipItem::Create<TClip>(nullptr, f3);
  dated->SetDate(Date(2001, 6, 1));
  sample.push_back(f3);
  for (int m = smParent; m <= smOldNew; ++m) {
    const auto method = static_cast<SortMethod>(m);
    for (auto* a : sample)
      for (auto* b : sample) {
        // With a and b the same item this also demands 0. Together with the transitivity check
        // below, it gives the consistency that sorting relies on.
        ASSERT_EQ(a->Compare(*b, method), -b->Compare(*a, method)) << m;
        for (auto* c : sample) {
          if (a->Compare(*b, method) <= 0 && b->Compare(*c, method) <= 0) {
            ASSERT_LE(a->Compare(*c, method), 0) << m;
          }
        }
      }
  }
  // Folders come first under both type orders.
  EXPECT_EQ(f1->Compare(*sample[3], smZASnvType), -1);
  EXPECT_EQ(sample[3]->Compare(*f1, smZASnvType), 1);
}

TEST(ClipItems, Variants) {
  TClip clip;
  clip.Kind = ckWebText;
  clip.Text = u"body";
  clip.Url = u"https://x";
  clip.SetDate(Date(2015, 6, 1));
  const auto v1 = std::get<TVariantArray>(clip.ToVariant(1).Value);
  // Form 1 has seven elements, reports web text as kind 1 and leaves element 6 empty; form 2 keeps
  // kind 5, puts the URL there and appends the date.
  ASSERT_EQ(v1.size(), 7u);
  EXPECT_EQ(v1[1], TVariant(int32_t{1}));
  EXPECT_EQ(v1[6], TVariant(std::u16string()));
  const auto v2 = std::get<TVariantArray>(clip.ToVariant(2).Value);
  ASSERT_EQ(v2.size(), 8u);
  EXPECT_EQ(v2[0], TVariant(clip.Id));
  EXPECT_EQ(v2[1], TVariant(int32_t{5}));
  EXPECT_EQ(v2[3], TVariant(std::u16string(u"body")));
  EXPECT_EQ(v2[6], TVariant(std::u16string(u"https://x")));
  EXPECT_EQ(v2[7], TVariant(TVariantDate{Date(2015, 6, 1)}));
  TClipFolder folder(u"f");
  TClipItem::Create<TClip>(nullptr, &folder);
  const auto fv = std::get<TVariantArray>(folder.ToVariant(2).Value);
  ASSERT_EQ(fv.size(), 5u);
  EXPECT_EQ(fv[1], TVariant(uint8_t{0}));
  EXPECT_EQ(fv[3], TVariant(int32_t{1}));
}

}  // namespace
}  // namespace vtq
