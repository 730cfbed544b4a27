// The forum records on the line list: lines asked for, golden request texts,
// version 1 replies and read-back round trips.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "forum/net/forum_records.h"
#include "forum/net/messages.h"
#include "platform/utf.h"

namespace vtq {
namespace {

// A line list that remembers what every Need asked for.
class RecordingData : public TForumDataStrings {
 public:
  // The number is noted before the base class checks it, so a request that fails is remembered
  // too.
  void Need(int32_t n) override {
    asked.push_back(n);
    TForumDataStrings::Need(n);
  }
  std::vector<int32_t> asked;
};

// The whole part counts days and the fraction is the time of day: 4 h 5 min 6 s is 14706 seconds,
// divided by 86400. Such a fraction has no exact binary form, so dates read back from text are
// compared with EXPECT_DOUBLE_EQ.
constexpr double kStarted = 37653.0 + (4 * 3600 + 5 * 60 + 6) / 86400.0;  // 2003-02-01 04:05:06
constexpr double kLast = 45000.5;                                          // 2023-03-15 12:00:00

TForumGroup Group() {
  TForumGroup g;
  g.Id = 7;
  g.Name = u"正则表达式";
  g.Status = u'a';
  return g;
}

TForumConversation Conversation() {
  TForumConversation c;
  c.Id = 12;
  c.GroupId = 7;
  c.ServerText = u"srv";
  // A field has exactly one line, so a break inside it may not reach the list. CR and LF each
  // become one space, which is why the golden line has two spaces between the words.
  c.Subject = u"Subject\r\nline";
  c.Topic = u"topic-key";
  c.Started = kStarted;
  c.LastPost = kLast;
  c.MessageCount = 3;
  c.Status = u'n';
  return c;
}

TForumMessage Message() {
  TForumMessage m;
  m.Id = 99;
  m.GroupId = 7;
  m.ConversationId = 12;
  m.Author = u"Anna";
  m.Mine = true;
  m.ProductVersion = 450;
  m.Posted = kStarted;
  m.Edited = kLast;
  m.Summary = u"sum";
  m.ServerNumber = -5;
  // A zero status is written as an empty line, not as a null character, and an empty line reads
  // back as 0.
  m.Status = 0;
  // Three kinds of line break on purpose: CR LF, a lone LF and a lone CR. Each ends one line, and
  // the last one opens no fourth, so WriteText gives the count 3 and three lines.
  m.Text = u"first\r\nsecond\nthird\r";
  // Assign goes by this flag, not by whether Text is empty.
  m.HasText = true;
  return m;
}

TForumAttachment Attachment() {
  TForumAttachment a;
  a.Id = 3;
  a.GroupId = 7;
  a.ConversationId = 12;
  a.MessageId = 99;
  a.Details = u"65001;1";
  a.FileName = u"subject.txt";
  a.Size = 1000;
  a.CompressedSize = 400;
  a.Kind = 2;
  a.Compression = u'z';
  a.Status = u'?';
  return a;
}

TForumUser User() {
  TForumUser u;
  u.Name = u"Anna";
  u.Email = u"anna@example.org";
  u.Notify = u'm';
  u.Product = u"vtq";
  u.ProductVersion = 450;
  return u;
}

TForumLogin Login() {
  TForumLogin l;
  l.LoginId = 31337;
  l.LoginTime = kStarted;
  return l;
}

// Compares the whole output of each writer with a fixed list, so an added, missing or moved line
// fails as well as a wrong value. Fields carry no names on the wire; their order is the format.
TEST(ForumRecords, GoldenLines) {
  struct Case {
    const char* name;
    std::function<void(TForumData&)> write;
    TForumStringList lines;
  };
  // A message's WriteTo gives its 11 fields without the text, and WriteText gives a line count and
  // the lines. The message list joins the two for each item after its own item count.
  const std::vector<Case> cases = {
      {"group", [](TForumData& d) { Group().WriteTo(d); }, {u"7", u"正则表达式", u"a"}},
      {"conversation",
       [](TForumData& d) { Conversation().WriteTo(d); },
       {u"12", u"7", u"srv", u"Subject  line", u"topic-key", u"2003-02-01 04:05:06", u"2023-03-15 12:00:00", u"3",
        u"n"}},
      {"message",
       [](TForumData& d) { Message().WriteTo(d); },
       {u"99", u"7", u"12", u"Anna", u"1", u"450", u"2003-02-01 04:05:06", u"2023-03-15 12:00:00", u"sum", u"-5",
        u""}},
      {"message text", [](TForumData& d) { Message().WriteText(d); }, {u"3", u"first", u"second", u"third"}},
      {"attachment",
       [](TForumData& d) { Attachment().WriteTo(d); },
       {u"3", u"7", u"12", u"99", u"65001;1", u"subject.txt", u"1000", u"400", u"2", u"z", u"?"}},
      {"user", [](TForumData& d) { User().WriteTo(d); },
       {u"0", u"Anna", u"anna@example.org", u"m", u"", u"vtq", u"450"}},
      {"login", [](TForumData& d) { Login().WriteTo(d); }, {u"31337", u"2003-02-01 04:05:06"}},
      {"group list",
       [](TForumData& d) {
         TForumList list;
         list.Add(std::make_unique<TForumGroup>(Group()));
         TForumGroup second;
         // Only the number is set: the empty name and the zero status still take a line each, so
         // the record keeps its three lines.
         second.Id = 8;
         list.Add(std::make_unique<TForumGroup>(second));
         list.WriteTo(d);
       },
       {u"2", u"7", u"正则表达式", u"a", u"8", u"", u""}},
      {"empty list", [](TForumData& d) { TForumList().WriteTo(d); }, {u"0"}},
      {"message list",
       [](TForumData& d) {
         TForumMessageList list;
         TForumMessage m = Message();
         // The length 7 keeps the null character and what follows it in the string; without it the
         // constructor would stop at "one". The writer ends the text at the null, so one line is
         // expected.
         m.Text = std::u16string(u"one\0two", 7);
         list.Add(std::make_unique<TForumMessage>(m));
         list.WriteTo(d);
       },
       {u"1", u"99", u"7", u"12", u"Anna", u"1", u"450", u"2003-02-01 04:05:06", u"2023-03-15 12:00:00", u"sum",
        u"-5", u"", u"1", u"one"}},
  };
  for (const Case& c : cases) {
    // Even a writer holding version 1 writes the version 2 fields.
    for (int version : {1, 2}) {
      // A new list for each run, since writers append to what is there.
      TForumDataStrings data;
      data.Version = version;
      c.write(data);
      EXPECT_EQ(data.Lines, c.lines) << c.name << " version " << version;
    }
  }
}

// Checks that a record asks for all its lines in one Need before it takes a field. The version
// decides the number: a conversation asks for 8 lines in version 1 and 9 in version 2.
TEST(ForumRecords, LinesAskedByRecordAndVersion) {
  struct Case {
    const char* name;
    std::function<void(TForumData&)> read;
    std::function<void(TForumData&)> write;  // a blank record's lines
    int32_t version1;
    int32_t version2;
    // Counted from 0 in the version 2 record: 4 is the conversation's topic, 7 the message's edit
    // date.
    int32_t version2Line;  // the line a version 1 record lacks, or -1
  };
  const std::vector<Case> cases = {
      {"group", [](TForumData& d) { TForumGroup::CreateFrom(d); }, [](TForumData& d) { TForumGroup().WriteTo(d); },
       3, 3, -1},
      {"conversation", [](TForumData& d) { TForumConversation::CreateFrom(d); },
       [](TForumData& d) { TForumConversation().WriteTo(d); }, 8, 9, 4},
      {"message", [](TForumData& d) { TForumMessage::CreateFrom(d); },
       [](TForumData& d) { TForumMessage().WriteTo(d); }, 10, 11, 7},
      {"attachment", [](TForumData& d) { TForumAttachment::CreateFrom(d); },
       [](TForumData& d) { TForumAttachment().WriteTo(d); }, 11, 11, -1},
      {"user", [](TForumData& d) { TForumUser::CreateFrom(d); }, [](TForumData& d) { TForumUser().WriteTo(d); }, 7,
       7, -1},
      {"login", [](TForumData& d) { TForumLogin::CreateFrom(d); }, [](TForumData& d) { TForumLogin().WriteTo(d); },
       2, 2, -1},
  };
  for (const Case& c : cases) {
    TForumDataStrings blank;
    c.write(blank);
    // Stops here on a wrong count, because the erase and the cut by one below rely on the record
    // having its full length.
    ASSERT_EQ(blank.Lines.size(), static_cast<size_t>(c.version2)) << c.name;
    for (int version : {1, 2}) {
      const int32_t need = version == 1 ? c.version1 : c.version2;
      TForumStringList lines = blank.Lines;
      // Turns the version 2 lines into a version 1 record, for example 11 message lines into 10,
      // by taking out the one line that version 1 does not have.
      if (version == 1 && c.version2Line >= 0) lines.erase(lines.begin() + c.version2Line);
      // Exactly enough lines read; one fewer fails before any field.
      RecordingData enough;
      enough.Version = version;
      enough.Lines = lines;
      c.read(enough);
      // One entry only: a second Need, or one made field by field, would make the vector longer.
      EXPECT_EQ(enough.asked, std::vector<int32_t>{need}) << c.name << " v" << version;
      EXPECT_EQ(enough.Position, need) << c.name << " v" << version;

      RecordingData short_by_one;
      short_by_one.Version = version;
      short_by_one.Lines.assign(lines.begin(), lines.end() - 1);
      try {
        c.read(short_by_one);
        ADD_FAILURE() << c.name << " v" << version << " read short data";
      } catch (const EForumError& e) {
        EXPECT_EQ(e.Message(), msg::kForumNotEnoughData) << c.name;
      }
      // Position still at the start shows that a short record is refused whole, not read in part.
      EXPECT_EQ(short_by_one.Position, 0) << c.name << " took a field";
    }
  }
}

TEST(ForumRecords, Version1Reply) {
  TForumDataStrings reply;
  // Two header lines, then 8 conversation lines at indexes 2 to 9, then 10 message lines and the
  // text as a count with its lines.
  reply.Lines = {u"1",      u"OK",
                 // a conversation without its topic
                 u"12", u"7", u"srv", u"subj", u"2003-02-01 04:05:06", u"", u"3", u"n",
                 // a message without its edit date, then its text
                 u"99", u"7", u"12", u"Anna", u"0", u"450", u"2003-02-01 04:05:06", u"sum", u"0", u"r",
                 u"2", u"a", u"b"};
  reply.ReadHeader(2);
  // Puts the reader on the first conversation line, just behind the header.
  reply.Position = 2;
  auto conversation = TForumConversation::CreateFrom(reply);
  EXPECT_EQ(conversation->Subject, u"subj");
  EXPECT_EQ(conversation->Topic, u"");
  EXPECT_DOUBLE_EQ(conversation->Started, kStarted);
  // The line for the last post is empty, which reads as 0 and not as an error.
  EXPECT_EQ(conversation->LastPost, 0.0);
  EXPECT_EQ(conversation->MessageCount, 3);
  EXPECT_EQ(conversation->Status, u'n');

  // The list reader expects an item count first. The conversation ended at index 9, so the count 1
  // goes in at index 10, in front of the message.
  reply.Lines.insert(reply.Lines.begin() + 10, u"1");
  reply.Position = 10;
  auto messages = TForumMessageList::CreateFrom(reply, ForumMessageClass<TForumMessage>());
  ASSERT_EQ(messages->Count(), 1);
  const TForumMessage* m = messages->Item<TForumMessage>(0);
  EXPECT_DOUBLE_EQ(m->Posted, kStarted);
  // Version 1 sends no edit date, so the reader takes the date of posting for it.
  EXPECT_DOUBLE_EQ(m->Edited, m->Posted);
  EXPECT_EQ(m->Summary, u"sum");
  EXPECT_EQ(m->Status, u'r');
  // Each text line gets a CR LF when read, the last one too.
  EXPECT_EQ(m->Text, u"a\r\nb\r\n");
  EXPECT_TRUE(m->HasText);
  EXPECT_EQ(reply.Position, static_cast<int32_t>(reply.Lines.size()));
}

TEST(ForumRecords, ReplyEndingInsideAMessage) {
  TForumDataStrings source;
  source.Version = 2;
  TForumMessageList list;
  list.Add(std::make_unique<TForumMessage>(Message()));
  list.Add(std::make_unique<TForumMessage>(Message()));
  list.WriteTo(source);
  // Cut inside the second message's record.
  const size_t first_end = 1 + 11 + 4;
  for (size_t cut : {first_end + 1, first_end + 10}) {
    RecordingData reply;
    // The version matters for the longer cut: ten lines would be enough for a version 1 message.
    reply.Version = 2;
    reply.Lines.assign(source.Lines.begin(), source.Lines.begin() + static_cast<long>(cut));
    try {
      TForumMessageList::CreateFrom(reply, ForumMessageClass<TForumMessage>());
      ADD_FAILURE() << "read a message cut after " << cut << " lines";
    } catch (const EForumError& e) {
      EXPECT_EQ(e.Message(), msg::kForumNotEnoughData);
    }
    // The failing Need came before any field of the second record was read.
    EXPECT_EQ(reply.Position, static_cast<int32_t>(first_end)) << cut;
  }
}

// Writes every kind of record into one list and reads them back in the same order. Nothing in the
// lines marks where a record starts, so a reader that takes one line too many or too few upsets
// all that follow.
TEST(ForumRecords, RoundTrips) {
  TForumDataStrings data;
  data.Version = 2;
  TForumList groups;
  groups.Add(std::make_unique<TForumGroup>(Group()));
  groups.WriteTo(data);
  Conversation().WriteTo(data);
  TForumMessageList messages;
  messages.Add(std::make_unique<TForumMessage>(Message()));
  messages.WriteTo(data);
  Attachment().WriteTo(data);
  User().WriteTo(data);
  Login().WriteTo(data);

  // Writing has left Position at 0, so reading starts at the first line without a reset.
  auto g = TForumList::CreateFrom(data, ForumClass<TForumGroup>());
  ASSERT_EQ(g->Count(), 1);
  EXPECT_EQ(g->Item<TForumGroup>(0)->Name, Group().Name);
  EXPECT_EQ(g->Item<TForumGroup>(0)->Status, Group().Status);

  auto c = TForumConversation::CreateFrom(data);
  EXPECT_EQ(c->Subject, u"Subject  line");
  EXPECT_EQ(c->Topic, u"topic-key");
  EXPECT_DOUBLE_EQ(c->LastPost, kLast);

  auto ms = TForumMessageList::CreateFrom(data, ForumMessageClass<TForumMessage>());
  ASSERT_EQ(ms->Count(), 1);
  const TForumMessage* m = ms->Item<TForumMessage>(0);
  EXPECT_EQ(m->Id, 99);
  EXPECT_TRUE(m->Mine);
  EXPECT_EQ(m->ServerNumber, -5);
  EXPECT_DOUBLE_EQ(m->Edited, kLast);
  EXPECT_EQ(m->Status, 0);
  // Not the text that was written: the mixed breaks come back as CR LF, also after the last line.
  EXPECT_EQ(m->Text, u"first\r\nsecond\r\nthird\r\n");

  auto a = TForumAttachment::CreateFrom(data);
  EXPECT_EQ(a->Details, u"65001;1");
  EXPECT_EQ(a->CompressedSize, 400);
  EXPECT_EQ(a->Compression, u'z');
  auto u = TForumUser::CreateFrom(data);
  EXPECT_EQ(u->Email, u"anna@example.org");
  EXPECT_EQ(u->Reserved, 0);
  auto l = TForumLogin::CreateFrom(data);
  EXPECT_EQ(l->LoginId, 31337);
  EXPECT_DOUBLE_EQ(l->LoginTime, kStarted);
  // Every line has been used, so no writer wrote more than its reader takes.
  EXPECT_EQ(data.Position, static_cast<int32_t>(data.Lines.size()));
}

TEST(ForumRecords, Assign) {
  TForumGroup group;
  group.Id = 1;
  const TForumGroup named = Group();
  group.Assign(&named);
  EXPECT_EQ(group.Id, 1);  // the number is not copied
  EXPECT_EQ(group.Name, Group().Name);

  TForumMessage target = Message();
  TForumMessage source = Message();
  source.Summary = u"new";
  source.Text = u"other";
  // Text holds "other" but the flag says there is none, so Assign must keep the target's text
  // while it still copies the summary.
  source.HasText = false;
  target.Assign(&source);
  EXPECT_EQ(target.Summary, u"new");
  EXPECT_EQ(target.Text, Message().Text);  // kept: the source has no text
  EXPECT_TRUE(target.HasText);
  source.HasText = true;
  target.Assign(&source);
  EXPECT_EQ(target.Text, u"other");

  TForumConversation conversation;
  const TForumConversation full = Conversation();
  conversation.Assign(&full);
  // Unlike a group, a conversation takes over the number as well.
  EXPECT_EQ(conversation.Id, 12);
  TForumAttachment attachment;
  TForumAttachment from = Attachment();
  attachment.Assign(&from);
  EXPECT_EQ(attachment.FileName, u"subject.txt");

  // A source of another record type is refused with an exception, and so is null.
  EXPECT_THROW(group.Assign(&conversation), EConvertError);
  EXPECT_THROW(group.Assign(nullptr), EConvertError);
}

}  // namespace
}  // namespace vtq
