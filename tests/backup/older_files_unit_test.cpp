// The reader of older content files: its elements, names and info index.
#include <gtest/gtest.h>

#include "backup/handlers/older_files/converter.h"
#include "backup/handlers/older_files/kpx_file.h"
#include "frame/exports/error.h"
#include "frame/pc_file.h"

namespace qvtest {
namespace {

using namespace qvapi;

std::string Word(uint32_t value) {
  std::string out;
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
  return out;
}

std::string Wide(std::string_view text) {
  std::string wide;
  for (char c : text) wide += std::string{c, '\0'};
  return wide;
}

// The prefix is the number of characters, so twice as many bytes follow it.
std::string WideText(std::string_view text) { return Word(text.size()) + Wide(text); }

// A version 3 file with its header and these elements.
std::string File(uint32_t count, std::string_view elements) {
  // The count is written as given and is not checked against the elements, so a test can claim
  // more than the file holds.
  return Word(3) + WideText("a") + WideText("b") + Word(count) + std::string(elements);
}

class KpxReaderTest : public testing::Test {
 protected:
  // The result of reading the first element of a file.
  QVRESULT ReadFirst(const std::string& bytes, KPXElement& element) {
    TemporaryFile file;
    PcFile writer;
    EXPECT_EQ(file.Create(QVTEXT("kpx"), QVTEXT(".kpx")), QV_OK);
    EXPECT_EQ(writer.Open(file.path(), PcFile::Mode::kCreate), QV_OK);
    EXPECT_EQ(writer.Write(AsBytes(bytes)), QV_OK);
    // Closed before CKpxFile opens the same path, so that the reader finds all bytes in place.
    writer.Close();
    // Guard() turns an exception into its QVRESULT, so a thrown error and a returned one are
    // compared in the same way.
    return Guard([&] {
      CKpxFile kpx;
      kpx.Open(file.path());
      return kpx.ReadNextElement(element);
    });
  }
};

TEST_F(KpxReaderTest, ReadsTheElementsWithinTheFile) {
  KPXElement element;
  EXPECT_EQ(ReadFirst(File(0, ""), element), QV_ERR_NO_MORE_ITEMS);
  EXPECT_EQ(ReadFirst(Word(4) + Word(1) + "a" + Word(1) + "b" + Word(1), element),
            QV_ERR_NOT_SUPPORTED);

  ASSERT_EQ(
      ReadFirst(File(1, Word(1) + WideText("C:\\x\\12.dat") + Word(3) + "abc" + Word(7)), element),
      QV_OK);
  // Folder and extension are gone from the name: C:\x\12.dat is read as 12.
  EXPECT_EQ(element.name, QVTEXT("12"));
  EXPECT_EQ(element.length, 3u);
  EXPECT_EQ(element.time, 7u);

  // Cut short by the end of the file: kept with its declared length and no time.
  ASSERT_EQ(ReadFirst(File(1, Word(1) + WideText("x") + Word(10) + "abc"), element), QV_OK);
  EXPECT_EQ(element.length, 10u);
  EXPECT_EQ(element.time, 0u);

  // With a length of zero the time follows at once, and it must still be read.
  ASSERT_EQ(ReadFirst(File(1, Word(1) + WideText("empty") + Word(0) + Word(9)), element), QV_OK);
  EXPECT_EQ(element.length, 0u);
  EXPECT_EQ(element.time, 9u);
}

TEST_F(KpxReaderTest, RefusesCountsBeyondTheFile) {
  KPXElement element;
  // 0x80000001 characters of two bytes wrap to 2 in 32 bits, exactly the size of the "ab" that
  // follows. A size computed without a check for overflow would let this file pass.
  EXPECT_EQ(ReadFirst(File(1, Word(2) + Word(0x80000001) + "ab"), element), QV_ERR_FILE_READ);
  // A length beyond the end is accepted when it is 10, as in the test above, but not when it is
  // close to 4 GiB.
  EXPECT_EQ(ReadFirst(File(1, Word(1) + WideText("x") + Word(0xFFFFFFF0) + "abc"), element),
            QV_ERR_FILE_CORRUPT);
  // Tag 3 is neither a file (1) nor a folder (2).
  EXPECT_EQ(ReadFirst(File(1, Word(3)), element), QV_ERR_FAILED);
  // The first header text is empty here. This is refused before the count of 0 could give
  // QV_ERR_NO_MORE_ITEMS.
  EXPECT_EQ(ReadFirst(Word(2) + Word(0) + Word(1) + "b" + Word(0), element),
            QV_ERR_INVALID_PARAMETER);
}

// However a conversion fails, its end is told, and only a target that it began to write is removed.
TEST(KpxConversion, EndsAndCleansUpOnEveryWayOut) {
  struct Sink final : CHandlerNotify {
    void Notify(DWORD code, DWORD, DWORD, DWORD, StringView) override {
      classes.push_back(DE_NOTIFY_CLASS(code));
      // For a target that did not exist before, its presence on disk tells writing from reading.
      // The exception is thus thrown from a progress notice in the middle of writing, when there
      // is a partial file to clean up.
      const bool writing = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (code == DE_NOTIFY_CONVERSION_PROGRESS + DE_CONTENT_RESTORE && writing && fail_writing) {
        throw std::bad_alloc();
      }
    }
    String target;
    bool fail_writing = false;
    std::vector<DWORD> classes;
  };
  const std::string card = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Ann\r\nEND:VCARD\r\n";
  const std::string readable =
      File(2, Word(2) + WideText("Contacts") + Word(1) + WideText("C:\\x\\1.vcf") +
                  Word(card.size()) + card + Word(0));
  // The two cases fail in different phases: one after the new target was created, the other while
  // the source is read and an existing target is still untouched.
  const struct {
    std::string source;
    bool target_exists;  // Before the conversion.
    bool fail_writing;
    QVRESULT result;
  } cases[] = {
      {readable, false, true, QV_ERR_OUT_OF_MEMORY},  // Memory runs out while it writes.
      {File(1, Word(2) + Word(0x80000001)), true, false, QV_ERR_FILE_READ},  // It cannot read.
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.result);
    TemporaryFile source, folder;
    ASSERT_EQ(source.Create(QVTEXT("kpx"), QVTEXT(".kpx")), QV_OK);
    ASSERT_EQ(folder.Create(QVTEXT("qvk"), QVTEXT(".qvk")), QV_OK);
    PcFile writer;
    ASSERT_EQ(writer.Open(source.path(), PcFile::Mode::kCreate), QV_OK);
    ASSERT_EQ(writer.Write(AsBytes(each.source)), QV_OK);
    writer.Close();

    Sink sink;
    // Despite its name, folder is a temporary file. Its own path serves as the target that exists
    // already, and the same path with an "x" added as one that does not.
    sink.target = each.target_exists ? folder.path() : folder.path() + QVTEXT("x");
    sink.fail_writing = each.fail_writing;
    EXPECT_EQ(Guard([&] { ConvertKpxFile(source.path(), sink.target, sink); }), each.result);
    ASSERT_FALSE(sink.classes.empty());
    // The end must be the last notice even when the conversion is left by an exception.
    EXPECT_EQ(sink.classes.back(), DE_NOTIFY_CONVERSION_END);
    // The target must exist afterwards exactly if it did before.
    EXPECT_EQ(GetFileAttributesW(sink.target.c_str()) != INVALID_FILE_ATTRIBUTES,
              each.target_exists);
    // No TemporaryFile owns the path with the "x", so whatever a failed expectation left there is
    // deleted by hand.
    DeleteFileW((folder.path() + QVTEXT("x")).c_str());
  }
}

// Only the beginning has to match, so InfoIndex2 is an index, but case counts, so infoindex is an
// ordinary file.
TEST(KpxNames, ArePrefixesInTheirCase) {
  EXPECT_EQ(ClassifyName(QVTEXT("InfoIndex2")), KpxRole::kInfoIndex);
  EXPECT_EQ(ClassifyName(QVTEXT("infoindex")), KpxRole::kOrdinary);
  EXPECT_EQ(ClassifyName(QVTEXT("PHONEBOOK")), KpxRole::kPhonebook);
  EXPECT_EQ(ClassifyName(QVTEXT("Language")), KpxRole::kLanguage);
}

// Ten lines that are not empty make one entry, and only the first of them holds a path. The number
// in each result is the entry's position, here 0, 1 and 2.
TEST(KpxInfoIndex, TakesTheFirstLineOfEveryTen) {
  std::string text;
  for (int entry = 0; entry < 2; ++entry) {
    // A "v" is dropped only behind a backslash: \vA\vB\vc.txt gives the folder A\B\, while
    // vA\vc.txt keeps its first letter and gives vA\.
    text += entry == 0 ? "\\vA\\vB\\vc.txt\n" : "vA\\vc.txt\n";
    text += "\n";  // Not counted.
    for (int line = 1; line < 10; ++line) text += "x\n";
  }
  text += "c.txt\n" + std::string("lost");
  const auto items = ParseInfoIndex(AsBytes(std::string(5, '\0') + Wide(text)));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].first, 0u);
  EXPECT_EQ(items[0].second.name, QVTEXT("c.txt"));
  EXPECT_EQ(items[0].second.folder, QVTEXT("A\\B\\"));
  EXPECT_EQ(items[1].second.folder, QVTEXT("vA\\"));
  EXPECT_EQ(items[2].first, 2u);
  EXPECT_EQ(items[2].second.folder, QVTEXT(""));
  // Three bytes are fewer than the five that precede the text; the result is empty rather than an
  // error.
  EXPECT_TRUE(ParseInfoIndex(AsBytes(std::string("abc"))).empty());
}

}  // namespace
}  // namespace qvtest
