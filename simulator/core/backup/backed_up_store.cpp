#include "simulator/core/backup/backed_up_store.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/owners.h"

namespace qvsim {
namespace {

std::vector<const BackedUpStore*>& TheStores() {
  static std::vector<const BackedUpStore*> stores;
  return stores;
}

// An image is an SQLite database with copies of the tables. This keeps one attached as "image".
class AttachedImage {
 public:
  explicit AttachedImage(Phone& phone) : lock_(phone.Lock()), database_(phone.database()) {
    database_.Execute("ATTACH ':memory:' AS image");
  }
  ~AttachedImage() { sqlite3_exec(database_.connection(), "DETACH image", {}, {}, {}); }

  Bytes Serialize() const {
    sqlite3_int64 size = 0;
    uint8_t* const bytes = sqlite3_serialize(database_.connection(), "image", &size, 0);
    const qvapi::ScopeExit release([&] { sqlite3_free(bytes); });
    if (!bytes) Refuse(QV_ERR_OUT_OF_MEMORY);
    return Bytes(bytes, bytes + size);
  }

  // The bytes must outlive this object.
  void Deserialize(ByteView bytes) {
    const auto size = static_cast<sqlite3_int64>(bytes.size());
    sqlite3_deserialize(database_.connection(), "image", const_cast<uint8_t*>(bytes.data()), size,
                        size, SQLITE_DESERIALIZE_READONLY);
  }

 private:
  const std::unique_lock<std::recursive_mutex> lock_;
  Database& database_;
};

}  // namespace

BackedUpStore::BackedUpStore(Description description) : description(std::move(description)) {
  TheStores().push_back(this);
}

const std::vector<const BackedUpStore*>& BackedUpStore::All() { return TheStores(); }

Bytes BackedUpStore::Save(Phone& phone) const {
  description.open(phone);
  const AttachedImage image(phone);
  for (const std::string& table : description.tables) {
    phone.database().Execute("CREATE TABLE image." + table + " AS SELECT * FROM main." + table);
  }
  return image.Serialize();
}

void BackedUpStore::Load(Phone& phone, ByteView bytes) const {
  description.open(phone);
  AttachedImage image(phone);
  image.Deserialize(bytes);
  try {
    Database& database = phone.database();
    Transaction transaction(database);
    for (const std::string& table : description.tables) {
      database.Execute("DELETE FROM main." + table);
    }
    for (const std::string& table : description.tables) {
      database.Execute("INSERT OR REPLACE INTO main." + table + " SELECT * FROM image." + table);
    }
    transaction.Commit();
  } catch (const std::runtime_error&) {
    Refuse(QV_ERR_BAD_FILE_FORMAT);
  }
}

}  // namespace qvsim
