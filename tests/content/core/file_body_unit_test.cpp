// The simulator's file bodies against the library's unpacker.
#include "simulator/core/phone_database/file_body.h"

#include <gtest/gtest.h>

#include "content/core/items/file_details.h"
#include "content/core/items/records.h"
#include "frame/exports/error.h"

namespace qvapi {
namespace {

Owned<CA_DATA_FILE> Unpack(DWORD kind, size_t texts, size_t words) {
  qvsim::FileBody body{kind, std::vector<String>(texts), std::vector<DWORD>(words), 5, {1, 2, 3}};
  body.texts.back() = QVTEXT("last");
  body.words.back() = 7;
  body.entries = {{QVTEXT("name"), QVTEXT("location"), {}}};
  Owned<CA_DATA_FILE> file;
  UnpackFileSyncRecord(qvsim::EncodeFileBody(body), 0, *file);
  return file;
}

TEST(FileBodyTest, TheLastValuesOfEachKindArrive) {
  const auto is_last = [](BSTR text) { return ViewOf(text) == QVTEXT("last"); };
  const auto a = Unpack(CA_FILE_KIND_16, 18, 3);
  EXPECT_TRUE(is_last(a->details.kind16->texts[17]) && a->details.kind16->last_value == 7);
  const auto b = Unpack(CA_FILE_KIND_32, 16, 49);
  EXPECT_TRUE(is_last(b->details.kind32->last_texts[2]) && b->details.kind32->values[48] == 7);
  const auto c = Unpack(CA_FILE_KIND_48, 7, 8);
  EXPECT_TRUE(is_last(c->details.kind48->texts[6]) && c->details.kind48->values[7] == 7);
  const auto d = Unpack(CA_FILE_KIND_PLAYLIST, 2, 1);
  EXPECT_TRUE(is_last(d->details.playlist->mime_type) && d->details.playlist->entry_count == 1);

  Owned<CA_DATA_FILE> file;
  EXPECT_EQ(Guard([&] { UnpackFileSyncRecord(qvsim::EncodeErrorBody(QV_ERR_BUSY), 0, *file); }),
            QV_ERR_BUSY);
}

}  // namespace
}  // namespace qvapi
