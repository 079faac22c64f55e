// Older content files are converted into backup files before a restore.
#include <qvapi/content.h>

#include "frame/bytes.h"
#include "simulator/core/pim/calendar.h"
#include "simulator/core/pim/messages.h"
#include "simulator/core/samples.h"
#include "tests/backup/backup_fixture.h"
#include "tests/support/content_client.h"

namespace qvtest {
namespace {

// Writes .kpx files byte by byte, as the older program did.
class KpxBuilder {
 public:
  // The version decides only the version number and the encoding of the texts. The element layout
  // is the same for each version.
  explicit KpxBuilder(uint32_t version) : version_(version) {}

  // Writes tag 2 followed by just a name. A file has tag 1 instead, and both kinds raise the count
  // that Build() puts in the header.
  KpxBuilder& Folder(std::string_view name) {
    Word(2);
    Text(name);
    ++count_;
    return *this;
  }

  // Lays out tag 1, path, data size, raw data and then the time, so the time can be found only by
  // way of the size. The data goes in unconverted whatever the version; a caller that needs UTF-16
  // inside it uses Wide() first.
  KpxBuilder& File(std::string_view path, std::string_view data, uint32_t time = 0) {
    Word(1);
    Text(path);
    Word(static_cast<uint32_t>(data.size()));
    body_.append(data);
    Word(time);
    ++count_;
    return *this;
  }

  // UTF-16LE text, as the phone's index and language files hold it.
  static std::string Wide(std::string_view text) {
    std::string wide;
    // The braces make a string of two chars, so the zero byte is kept: "C:" becomes 43 00 3A 00.
    // This is right for ASCII only.
    for (char c : text) wide += std::string{c, '\0'};
    return wide;
  }

  // The header is put together last, because the element count is known only when the elements are
  // in. The two texts behind the version are encoded like those of the elements.
  std::string Build() const {
    std::string file;
    Append(file, version_);
    AppendText(file, "QK-21");
    AppendText(file, "Old phone");
    Append(file, count_);
    return file + body_;
  }

 private:
  static void Append(std::string& out, uint32_t value) {
    // Lowest byte first: 0x102 gives 02 01 00 00.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  }
  void AppendText(std::string& out, std::string_view text) const {
    // The prefix counts characters, not bytes. "QK-21" is written as 5 and then 10 bytes in
    // version 3, but as 5 and then 5 bytes in version 2.
    Append(out, static_cast<uint32_t>(text.size()));
    out += version_ == 3 ? Wide(text) : std::string(text);
  }
  void Word(uint32_t value) { Append(body_, value); }
  void Text(std::string_view text) { AppendText(body_, text); }

  uint32_t version_;
  uint32_t count_ = 0;
  std::string body_;
};

constexpr char kCard1[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nFN:Ann\r\nEND:VCARD\r\n";
constexpr char kCard2[] = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Bob\r\nFN:Bob\r\nEND:VCARD\r\n";

constexpr char kEntry[] = "BEGIN:VCALENDAR\r\nVERSION:1.0\r\nEND:VCALENDAR\r\n";
constexpr char kMessage[] = "BEGIN:VMSG\r\nVERSION:1.1\r\nEND:VMSG\r\n";

// One folder and seven files make eight elements, a number on which the progress values expected
// below depend. Index and phonebook pass through Wide() in either version, so a version 2 file
// still holds UTF-16 inside those two.
std::string PhoneKpx(uint32_t version) {
  // The index names files by position. Its first line is entry 0, so 0.jpg becomes holiday.jpg in
  // Images\Trips\. Five bytes precede the text, and the "v" behind each backslash is no part of a
  // name.
  const std::string index =
      std::string(5, '\0') + KpxBuilder::Wide("\\vImages\\vTrips\\vholiday.jpg\n");
  // Two bytes precede the text, which is a line of numbers and values in turn, split by tabs. The
  // value behind 202 comes back as the contact's name, which makes "Cy" the third contact next to
  // the two cards.
  const std::string phonebook =
      std::string(2, '\0') + KpxBuilder::Wide("200\tPIT_CONTACT\t202\tCy\t210\t+4912345\r\n");
  return KpxBuilder(version)
      .Folder("Contacts")
      .File("C:\\old\\1.vcf", kCard1)
      .File("C:\\old\\2.vcf", kCard2)
      .File("C:\\old\\3.vcs", kEntry)
      .File("C:\\old\\4.vmg", kMessage)
      .File("C:\\old\\PHONEBOOK.dat", phonebook)
      .File("C:\\old\\0.jpg", "JPEG!", 1'000'000'000)
      .File("C:\\old\\InfoIndex.dat", index)
      .Build();
}

class OlderFileTest : public BackupTest {
 protected:
  // The kind of restore in options matters: a content restore converts an older file first, while
  // a platform restore refuses it. Only the phone's own memory is selected.
  QVRESULT RestoreFrom(const String& path, DWORD options, DWORD content) {
    const DE_BACKUP_OPTIONS what = {
        .size = DE_BACKUP_OPTIONS_SIZE, .ct_content = content, .ct_sub = DE_MEMORY_PHONE};
    return DERestore(session_, options, &what, path.c_str());
  }

  // Reads the contacts back through the content API. The name is taken to be the first field of
  // each contact, and at(0) throws for a contact without fields. The names keep the order of the
  // listing, which the ElementsAre checks rely on.
  std::vector<std::string> ContactNames() {
    ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
    std::vector<std::string> names;
    for (const Item& item : client.List().items)
      names.push_back(client.ReadContact(item).at(0).value);
    return names;
  }
};

// Only contacts are restored, yet the whole file is converted: the picture is looked up in the new
// backup file at the end.
TEST_F(OlderFileTest, IsConvertedBesideItselfAndRestored) {
  OpenNewPhone("mav-secure");
  PutPcFile("phone.kpx", PhoneKpx(3));
  ASSERT_EQ(RestoreFrom(PcPath("phone.kpx"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_TRUE(PcFile("phone.kpx.old"));
  EXPECT_FALSE(PcFile("phone.kpx"));
  EXPECT_EQ(DECheckFileIntegrity(PcPath("phone.qvk").c_str(), nullptr), QV_OK);
  EXPECT_THAT(ContactNames(), ElementsAre("Ann", "Bob", "Cy"));
  EXPECT_THAT(log_.Get(DE_NOTIFY_CONVERSION_BEGIN),
              ElementsAre(Notice{DE_NOTIFY_CONVERSION_BEGIN | DE_CONTENT_RESTORE}));
  EXPECT_THAT(log_.Get(DE_NOTIFY_CONVERSION_END),
              ElementsAre(Notice{DE_NOTIFY_CONVERSION_END | DE_CONTENT_RESTORE}));
  const Notices progress = log_.Get(DE_NOTIFY_CONVERSION_PROGRESS);
  // front() and back() need at least one notice. The first one tells 12 because one of eight
  // elements is read: 100 / 8 = 12.5, cut to 12.
  ASSERT_FALSE(progress.empty());
  // Reading, element by element, up to 100; then writing, section by section, from 0.
  EXPECT_EQ(progress.front(), (Notice{DE_NOTIFY_CONVERSION_PROGRESS | DE_CONTENT_RESTORE, 0, 12}));
  // The last value is not 100. 75 fits four sections, each told before it is written: 0, 25, 50,
  // 75.
  EXPECT_EQ(progress.back(), (Notice{DE_NOTIFY_CONVERSION_PROGRESS | DE_CONTENT_RESTORE, 0, 75}));

  DWORD count = 0;
  DEFINDHANDLE find = nullptr;
  ASSERT_EQ(
      DEItemFindBegin(PcPath("phone.qvk").c_str(), DE_CONTENT_USER_FILES, nullptr, &count, &find),
      QV_OK);
  ASSERT_EQ(count, 1u);
  // The size member has to be filled in before the call; the braces set the others to zero.
  DE_ITEM_INFO info{DE_ITEM_INFO_SIZE};
  ASSERT_EQ(DEItemFindGetInfo(find, 0, &info), QV_OK);
  EXPECT_EQ(qvapi::ToUtf8(qvapi::ViewOf(info.name)), "holiday.jpg");
  EXPECT_EQ(qvapi::ToUtf8(qvapi::ViewOf(info.location)), "Images\\Trips\\");
  // The file's time of 1,000,000,000 is in Unix seconds and comes out as a FILETIME, which counts
  // 100 ns steps from 1601: (1,000,000,000 + 11,644,473,600) x 10,000,000 =
  // 126,444,736,000,000,000.
  const uint64_t time = uint64_t{info.time.dwHighDateTime} << 32 | info.time.dwLowDateTime;
  EXPECT_EQ(time, 126444736000000000u);
  DEFreeItemInfoStructure(&info);
  EXPECT_EQ(DEItemFindEnd(find), QV_OK);
}

TEST_F(OlderFileTest, EveryContentOfItArrives) {
  // A calendar entry and a message as a phone writes them.
  qvsim::Phone& samples = MakePhone("mav-secure", {}, kOtherDeviceId);
  // kEntry and kMessage are bare envelopes without an event or a message inside. Full ones are
  // taken from a second phone, which has its own device id so that it stays apart from the one
  // restored to.
  qvsim::AddSamples(samples, 1, "calendar/smartphone");
  qvsim::AddSamples(samples, 1, "sms/smartphone");
  const std::string entry(
      qvapi::AsChars(samples.Store<qvsim::SmartphoneCalendar>().Items().at(0).body));
  const std::string message(
      qvapi::AsChars(samples.Store<qvsim::SmartphoneSms>().Items().at(0).body));
  const std::string index =
      std::string(5, '\0') + KpxBuilder::Wide("\\vImages\\vTrips\\vholiday.jpg\n");
  PutPcFile("phone.kpx", KpxBuilder(3)
                             .Folder("Contacts")
                             .File("C:\\old\\1.vcf", kCard1)
                             .File("C:\\old\\3.vcs", entry)
                             .File("C:\\old\\4.vmg", message)
                             .File("C:\\old\\0.jpg", "JPEG!", 1'000'000'000)
                             .File("C:\\old\\InfoIndex.dat", index)
                             .Build());

  OpenNewPhone("mav-secure", {{"memories", "C"}});  // Without a card, which would take the file.
  const DE_BACKUP_OPTIONS what = {.size = DE_BACKUP_OPTIONS_SIZE,
                                  .ct_content = DE_CONTENT_CONTACTS | DE_CONTENT_CALENDAR |
                                                DE_CONTENT_MESSAGES | DE_CONTENT_USER_FILES,
                                  .ct_sub = DE_MEMORY_PHONE | DE_SUB_CALENDAR_ENTRIES | DE_SUB_SMS};
  ASSERT_EQ(DERestore(session_, DE_CONTENT_RESTORE, &what, PcPath("phone.kpx").c_str()), QV_OK);
  // A restore can answer QV_OK and still have reported single items as failed, so the log is
  // checked as well.
  EXPECT_THAT(log_.failures(), testing::IsEmpty());
  EXPECT_THAT(ContactNames(), ElementsAre("Ann"));
  EXPECT_EQ(phone().Store<qvsim::SmartphoneCalendar>().Items().size(), 1u);
  const auto messages = phone().Store<qvsim::SmartphoneSms>().Items();
  ASSERT_EQ(messages.size(), 1u);
  // The only folder in the file is Contacts, so Drafts does not come from a folder element.
  EXPECT_EQ(phone().Store<qvsim::SmartphoneSms>().FolderPath(messages[0].folder), QVTEXT("Drafts"));
  // The index's folder lands below C:\Data, and the name from the index replaces 0.jpg.
  EXPECT_EQ(PhoneFile(R"(C:\Data\Images\Trips\holiday.jpg)"), "JPEG!");
}

// The phonebook keeps an address as one line, which becomes the street of the contact's address.
TEST_F(OlderFileTest, APhonebookAddressArrivesAsTheStreet) {
  OpenNewPhone("mav-secure");
  const std::string phonebook = std::string(2, '\0') + KpxBuilder::Wide(
                                                           "200\tPIT_CONTACT\t202\tCy\t"
                                                           "206\tMain Street 1\r\n");
  PutPcFile("phone.kpx",
            KpxBuilder(3).Folder("Contacts").File("C:\\old\\PHONEBOOK.dat", phonebook).Build());
  ASSERT_EQ(RestoreFrom(PcPath("phone.kpx"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS), QV_OK);
  ContentClient client(kDeviceId, CA_CONTENT_CONTACTS);
  const auto items = client.List().items;
  ASSERT_EQ(items.size(), 1u);
  // A vCard address has seven parts split by semicolons, and the street is the third: two empty
  // parts stand before it and four behind.
  EXPECT_THAT(client.ReadContact(items[0]),
              testing::Contains(Field{CA_FIELD_SUB_TYPE_POSTAL, ";;Main Street 1;;;;"}));
}

TEST_F(OlderFileTest, AVersionTwoFileReadsItsTextsAsUtf8) {
  OpenNewPhone("mav-secure");
  PutPcFile("phone.kpx", PhoneKpx(2));
  ASSERT_EQ(RestoreFrom(PcPath("phone.kpx"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_THAT(ContactNames(), ElementsAre("Ann", "Bob", "Cy"));
  // These two kinds were not asked for in the restore, so they are looked up in the converted file
  // and not on the phone.
  for (const DWORD kind : {DE_CONTENT_CALENDAR, DE_CONTENT_MESSAGES}) {
    DWORD count = 0;
    DEFINDHANDLE find = nullptr;
    ASSERT_EQ(DEItemFindBegin(PcPath("phone.qvk").c_str(), kind, nullptr, &count, &find), QV_OK);
    EXPECT_EQ(count, 1u) << kind;
    EXPECT_EQ(DEItemFindEnd(find), QV_OK);
  }
}

TEST_F(OlderFileTest, AnExtensionInCapitalsIsReplacedToo) {
  OpenNewPhone("mav-secure");
  PutPcFile("PHONE.KPX", PhoneKpx(3));
  ASSERT_EQ(RestoreFrom(PcPath("PHONE.KPX"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_TRUE(PcFile("PHONE.KPX.old"));
  EXPECT_EQ(DECheckFileIntegrity(PcPath("PHONE.qvk").c_str(), nullptr), QV_OK);
}

// With phone.qvk taken, the conversion must write elsewhere. The test leaves that other name open
// and checks that the contacts arrive and the source is still renamed.
TEST_F(OlderFileTest, AnExistingBackupFileOfTheNewNameStays) {
  OpenNewPhone("mav-secure");
  PutPcFile("phone.kpx", PhoneKpx(3));
  PutPcFile("phone.qvk", "mine");
  ASSERT_EQ(RestoreFrom(PcPath("phone.kpx"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS), QV_OK);
  EXPECT_EQ(PcFile("phone.qvk"), "mine");
  EXPECT_TRUE(PcFile("phone.kpx.old"));
  EXPECT_THAT(ContactNames(), ElementsAre("Ann", "Bob", "Cy"));
}

TEST_F(OlderFileTest, IsLeftAloneByAPlatformRestore) {
  OpenNewPhone("mav-secure");
  PutPcFile("phone.kpx", PhoneKpx(3));
  EXPECT_EQ(RestoreFrom(PcPath("phone.kpx"), DE_PLATFORM_RESTORE, DE_CONTENT_CONTACTS),
            QV_ERR_FILE_OLD_FORMAT);
  // The same bytes under the same name show that the source was neither renamed nor rewritten.
  EXPECT_EQ(PcFile("phone.kpx"), PhoneKpx(3));
  EXPECT_FALSE(PcFile("phone.qvk"));
}

// The name decides, not the content: the bytes that convert as phone.kpx are refused as a bad
// format when they are called phone.bak.
TEST_F(OlderFileTest, ANameWithoutTheExtensionIsNotConverted) {
  OpenNewPhone("mav-secure");
  PutPcFile("phone.bak", PhoneKpx(3));
  EXPECT_EQ(RestoreFrom(PcPath("phone.bak"), DE_CONTENT_RESTORE, DE_CONTENT_CONTACTS),
            QV_ERR_BAD_FILE_FORMAT);
  EXPECT_EQ(PcFile("phone.bak"), PhoneKpx(3));
}

}  // namespace
}  // namespace qvtest
