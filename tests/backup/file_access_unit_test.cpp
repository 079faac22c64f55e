/*
 * Writes backup files through CFileAccess and reads them back, together with the checksum beneath
 * it and the summary drawn from a finished file. A typical test opens a file to create or append,
 * begins a section, writes, closes, then opens it again to read and must find a section before its
 * data can be reached. Calls that throw run inside Guard, which turns the failure into a result
 * code to compare. Other calls answer with a code, or with zero or an empty string, and the tests
 * pin down which call does what.
 */
#include <functional>

#include "backup/core/file/checksum.h"
#include "backup/core/file/file_info.h"
#include "frame/exports/error.h"
#include "tests/backup/backup_fixture.h"

namespace qvtest {
namespace {

using namespace qvapi;
using Mode = CFileAccess::Mode;

class FileAccessTest : public PhoneTest {
 protected:
  // The section's only data are the four bytes of its own GUID's Data1, so a reader can tell from
  // the value whose data it got. With kCreate the file starts anew; with kAppend the sections
  // already there stay. An ASSERT that fails in here returns from this helper only, and the test
  // goes on.
  void AddSection(const GUID& section, Mode mode = Mode::kAppend) {
    ASSERT_EQ(Guard([&] { file_.Open(path_, mode); }), QV_OK);
    file_.BeginSection(section);
    file_.WriteDWord(section.Data1);
    ASSERT_EQ(file_.Close(), QV_OK);
  }

  // Closing first completes the file, so what follows reads what was stored. No section is current
  // afterwards: call FindSection before reading.
  void Reopen() {
    ASSERT_EQ(file_.Close(), QV_OK);
    ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kRead); }), QV_OK);
    EXPECT_EQ(file_.CheckIntegrity(), QV_OK);
  }

  const String path_ = PcPath("a.qvk");
  CFileAccess file_{DEAPI_VERSION};
};

TEST_F(FileAccessTest, TheChecksumHasItsKnownValues) {
  // The expected values are written out, not computed, so a change to the algorithm shows here
  // even if writing and checking still agree with each other.
  for (const auto& [bytes, expected] :
       {std::pair<std::string, DWORD>{"abc", 0xE0E3B260}, {Pattern(300'000), 0x52F0ACAC}}) {
    PutPcFile("a.qvk", bytes);
    BufferedFile file;
    ASSERT_EQ(file.Open(path_, PcFile::Mode::kRead), QV_OK);
    EXPECT_EQ(ComputeCrc(file, bytes.size()), expected);
  }
}

TEST_F(FileAccessTest, TheChecksumOfAHugeFileCoversItsEnds) {
  constexpr uint64_t kEnd = 1'001'000'001;
  BufferedFile file;
  ASSERT_EQ(file.Open(path_, PcFile::Mode::kCreate), QV_OK);
  ASSERT_EQ(file.Truncate(kEnd), QV_OK);
  // The length is set beforehand, so a gigabyte need not be written. The last text ends at
  // 1,000,000,003, below kEnd, and the length stays as it was.
  for (const uint64_t offset : {0, 500'000'000, 1'000'000'000}) file.Write(offset, AsBytes("abc"));
  EXPECT_EQ(ComputeCrc(file, kEnd), 0x35827AA1u);
}

TEST_F(FileAccessTest, ValuesAndRecordsComeBack) {
  // 65535 characters, the most a 16-bit count can express, are accepted; one more is refused
  // below.
  const String longest(65535, 'x');
  const FileRecord record = {QVTEXT("\\\\C:\\"), QVTEXT("a"), 0x700, {1, 2},
                             QVTEXT("a/b"),      {1, 2, 3}};
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kCreate); }), QV_OK);
  file_.BeginSection(kPlatformMessagesSection);
  EXPECT_EQ(file_.GetSectionSize(), 0u);
  file_.MarkServerSection();
  file_.SetSectionFlags(9);
  file_.WriteWord(0);
  // Goes back over the word just written: the bytes 7, 1 are read below as 0x107, low byte first.
  EXPECT_EQ(file_.WriteAt(file_.GetPosition() - 2, Bytes{7, 1}), QV_OK);
  file_.WriteString(longest);
  EXPECT_EQ(Guard([&] { file_.WriteString(longest + QVTEXT("x")); }), QV_ERR_INVALID_PARAMETER);
  file_.BeginSubSection(5);
  file_.WriteFileRecord(record);
  file_.WriteString({});
  file_.EndSubSection();
  // An id can be used once in a section, even after its sub-section has ended.
  EXPECT_EQ(Guard([&] { file_.BeginSubSection(5); }), QV_ERR_ALREADY_EXISTS);
  Reopen();

  // A missing section is answered with QV_ERR_FILE_READ, a missing sub-section with
  // QV_ERR_NOT_FOUND; callers have to tell the two apart.
  EXPECT_EQ(file_.FindSection(kSmsSection), QV_ERR_FILE_READ);
  ASSERT_EQ(file_.FindSection(kPlatformMessagesSection), QV_OK);
  EXPECT_EQ(file_.GetSectionFormat(), CFileAccess::kServerFormat);
  EXPECT_EQ(file_.GetSectionFlags(), 9u);
  EXPECT_EQ(file_.ReadWord(), 0x107);
  EXPECT_TRUE(file_.ReadString() == longest);
  EXPECT_EQ(file_.FindSubSection(6), QV_ERR_NOT_FOUND);
  ASSERT_EQ(file_.FindSubSection(5), QV_OK);
  FileRecord read;
  ASSERT_EQ(file_.ReadFileRecord(read), QV_OK);
  EXPECT_EQ(std::tie(read.folder, read.name, read.mime_type, read.data),
            std::tie(record.folder, record.name, record.mime_type, record.data));
  EXPECT_EQ(read.time, record.time);
  // Reads the lone empty string written after the record. An empty folder makes a complete record,
  // answered with QV_OK, and nothing remains after it. The variable still holds the previous
  // record, so the call has to clear the folder.
  ASSERT_EQ(file_.ReadFileRecord(read), QV_OK);
  EXPECT_TRUE(read.folder.empty());
  EXPECT_EQ(file_.GetRemaining(), 0u);
  EXPECT_EQ(file_.Skip(1), QV_ERR_FILE_CORRUPT);
}

TEST_F(FileAccessTest, ARecordMayNotLeaveItsSection) {
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kCreate); }), QV_OK);
  file_.BeginSection(kSmsSection);
  file_.WriteFileRecord({QVTEXT("f")});
  // Overwrites the first four of the record's last six bytes. This happens before the file is
  // closed, so the integrity check in Reopen still passes and the refusal must come from
  // ReadFileRecord itself.
  ASSERT_EQ(file_.WriteAt(file_.GetPosition() - 6, Bytes(4, 0xFF)), QV_OK);
  Reopen();
  FileRecord record;
  ASSERT_EQ(file_.FindSection(kSmsSection), QV_OK);
  EXPECT_EQ(file_.ReadFileRecord(record), QV_ERR_FILE_CORRUPT);
}

// A failed open is thrown from where it failed, and leaves the file that was open closed.
TEST_F(FileAccessTest, AFailedOpenSaysWhereAndLeavesNothingOpen) {
  AddSection(kContactsSection, Mode::kCreate);
  // A good file has to be open first, to show below that the failed open closes it and forgets its
  // path and sections.
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kRead); }), QV_OK);
  PutPcFile("b.qvk", std::string(200, 't'));
  try {
    file_.Open(PcPath("b.qvk"), Mode::kRead);
    ADD_FAILURE() << "a text file opened";
  } catch (const Failure& failure) {
    EXPECT_EQ(failure.code(), QV_ERR_BAD_FILE_FORMAT);
    EXPECT_TRUE(std::string_view(failure.origin().file).ends_with("file_access.cpp"))
        << failure.origin().file;
  }
  EXPECT_TRUE(file_.path().empty());
  EXPECT_TRUE(file_.ListSections().empty());
  EXPECT_EQ(file_.FindSection(kContactsSection), QV_ERR_FILE_READ);
}

// Between sections nothing is read or written, and each call answers as its callers expect.
TEST_F(FileAccessTest, WithoutASectionNothingIsReadOrWritten) {
  AddSection(kContactsSection, Mode::kCreate);
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kRead); }), QV_OK);
  const uint64_t position = file_.GetPosition();
  Bytes buffer(4);
  FileRecord record{QVTEXT("left")};
  // The calls run here, in order, while the array is filled; the loop below only compares. Skip
  // answers QV_OK, yet the position must not move.
  const struct {
    const char* call;
    QVRESULT answer;
    QVRESULT expected;
  } answers[] = {
      {"ReadBytes", file_.ReadBytes(buffer), QV_ERR_FILE_READ},
      {"ReadAt", file_.ReadAt(0, buffer), QV_ERR_NOT_INITIALIZED},
      {"WriteAt", file_.WriteAt(0, buffer), QV_ERR_FILE_READ},
      {"ReadFileRecord", file_.ReadFileRecord(record), QV_ERR_FILE_READ},
      {"Skip", file_.Skip(4), QV_OK},
      {"EndSection", file_.EndSection(), QV_ERR_FILE_READ},
      {"AbortSection", file_.AbortSection(), QV_ERR_FAILED},
      {"FindSubSection", file_.FindSubSection(1), QV_ERR_FAILED},
      {"EndSubSection", Guard([&] { file_.EndSubSection(); }), QV_ERR_FAILED},
      {"AbortSubSection", Guard([&] { file_.AbortSubSection(); }), QV_ERR_FAILED},
      {"Fields", Guard([&] { file_.Fields(); }), QV_ERR_FILE_READ},
      {"GetSectionSize", Guard([&] { file_.GetSectionSize(); }), QV_ERR_FAILED},
  };
  for (const auto& [call, answer, expected] : answers) EXPECT_EQ(answer, expected) << call;
  // These two have no result code: without a section they give zero and an empty string, just as
  // for stored zeros or an empty text.
  EXPECT_EQ(file_.ReadDWord(), 0u);
  EXPECT_EQ(file_.ReadString(), String());
  EXPECT_EQ(buffer, Bytes(4));
  EXPECT_TRUE(record.folder.empty());
  EXPECT_EQ(file_.GetPosition(), position);
  ASSERT_EQ(file_.Close(), QV_OK);

  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kAppend); }), QV_OK);
  // Unlike the table above, this one holds functions that run in the loop, under Guard. Reopening
  // afterwards shows that none of them added to the file.
  const struct {
    const char* call;
    std::function<void()> body;
    QVRESULT expected;
  } throws[] = {
      {"WriteDWord", [&] { file_.WriteDWord(1); }, QV_ERR_FILE_READ},
      {"WriteString", [&] { file_.WriteString(QVTEXT("a")); }, QV_ERR_FILE_READ},
      {"WriteFileRecord", [&] { file_.WriteFileRecord({QVTEXT("f")}); }, QV_ERR_FILE_READ},
      {"RewriteAt", [&] { file_.RewriteAt(0, Bytes{1}); }, QV_ERR_FILE_READ},
      {"SetSectionFlags", [&] { file_.SetSectionFlags(1); }, QV_ERR_FAILED},
      {"AddContentFlags", [&] { file_.AddContentFlags(1); }, QV_ERR_FAILED},
      {"BeginSubSection", [&] { file_.BeginSubSection(1); }, QV_ERR_FAILED},
  };
  for (const auto& [call, body, expected] : throws) EXPECT_EQ(Guard(body), expected) << call;
  Reopen();
  EXPECT_TRUE(file_.ListSections() == (std::vector{kContactsSection}));
  ASSERT_EQ(file_.FindSection(kContactsSection), QV_OK);
  EXPECT_EQ(file_.ReadDWord(), kContactsSection.Data1);
  EXPECT_EQ(file_.GetRemaining(), 0u);
}

// What follows a section in the file (the next section, or the info block) is not its data.
TEST_F(FileAccessTest, AValueMustEndWithinItsSection) {
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kCreate); }), QV_OK);
  file_.BeginSection(kContactsSection);
  file_.WriteByte(7);
  ASSERT_EQ(file_.Close(), QV_OK);
  AddSection(kSmsSection);
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kRead); }), QV_OK);
  for (const GUID* section : {&kContactsSection, &kSmsSection}) {
    ASSERT_EQ(file_.FindSection(*section), QV_OK);
    const uint64_t start = file_.GetPosition();
    // The contacts section holds one byte, so a four-byte read gives 0 and takes nothing, leaving
    // 1 remaining. The SMS section holds exactly four, so the read succeeds and leaves 0.
    EXPECT_EQ(file_.ReadDWord(), section == &kSmsSection ? kSmsSection.Data1 : 0u);
    EXPECT_EQ(file_.ReadString(), String());
    EXPECT_EQ(file_.GetRemaining(), section == &kSmsSection ? 0u : 1u);
    // Back at the start, a single byte can still be read: the 7, or the low byte of Data1, which
    // is stored first.
    file_.TakeBackTo(start);
    EXPECT_EQ(file_.ReadByte(), section == &kSmsSection ? kSmsSection.Data1 & 0xFF : 7u);
    ASSERT_EQ(file_.EndSection(), QV_OK);
  }
}

TEST_F(FileAccessTest, WhatIsAbortedLeavesNoTrace) {
  AddSection(kContactsSection, Mode::kCreate);
  ASSERT_EQ(Guard([&] { file_.Open(path_, Mode::kAppend); }), QV_OK);
  EXPECT_EQ(Guard([&] { file_.BeginSection(kContactsSection); }), QV_ERR_ALREADY_EXISTS);
  {
    // Nothing completes this writer, so leaving the scope drops the section along with its 100,000
    // bytes.
    const SectionWriter dropped(file_, kSmsSection);
    file_.WriteBytes(Bytes(100'000));
  }
  file_.BeginSection(kNotesSection);
  file_.BeginSubSection(1);
  file_.WriteBytes(Bytes(100'000));
  // Only the sub-section goes. The notes section around it stays open, is completed by the close
  // in Reopen, and is listed as empty.
  file_.AbortSubSection();
  Reopen();

  EXPECT_TRUE(file_.ListSections() == (std::vector{kContactsSection, kNotesSection}));
  EXPECT_TRUE(file_.ListSubSectionIds(kNotesSection).empty());
  // Twice 100,000 bytes were written, so a file this small shows that aborted data is removed and
  // not merely left out of the list.
  EXPECT_LT(PcFile("a.qvk")->size(), 1000u);
  ASSERT_EQ(file_.FindSection(kContactsSection), QV_OK);
  EXPECT_EQ(file_.ReadDWord(), kContactsSection.Data1);
}

TEST_F(FileAccessTest, TheDeviceImageCountsOnlyAfterSomethingElse) {
  // Reads the summary anew from the file on each call, so it follows every section added.
  const auto platform = [&] { return FileSummary(path_, DEAPI_VERSION).info.platform.content; };
  AddSection(kDeviceImageSection, Mode::kCreate);
  EXPECT_EQ(platform(), 0u);
  AddSection(kPlatformContactsSection, Mode::kCreate);
  AddSection(kDeviceImageSection);
  EXPECT_EQ(platform(), DE_CONTENT_DEVICE_IMAGE | DE_CONTENT_CONTACTS);
  // kCreate discards the sections before it. With the phone's memory in the file, the image counts
  // for all of kPlatformContents, where beside contacts it added only its own flag.
  AddSection(kPhoneMemory.section, Mode::kCreate);
  AddSection(kDeviceImageSection);
  EXPECT_EQ(platform(), DE_CONTENT_DEVICE_IMAGE | DE_CONTENT_USER_FILES | kPlatformContents);
  EXPECT_TRUE(FileSummary(path_, 40).info.ct.sub & DE_MEMORY_ALL_PHONE);
}

}  // namespace
}  // namespace qvtest
