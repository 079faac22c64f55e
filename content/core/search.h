#pragma once

#include "content/core/database/client.h"
#include "frame/exports/handles.h"

namespace qvapi {

// A search of a connection's database. It shares the database, so it may outlast the connection:
// its calls then answer QV_ERR_NOT_INITIALIZED.
class CContentSearchBase final : public CHandleBaseFIND {
 public:
  explicit CContentSearchBase(std::shared_ptr<ContentDatabase> database)
      : database_(std::move(database)) {}

  QVRESULT Begin(StringView query) { return database_->FindBeginInDatabase(query); }
  QVRESULT Next(ItemData data) { return database_->FindNextInDatabase(data); }
  QVRESULT Close() override { return database_->FindEndInDatabase(); }

 private:
  const std::shared_ptr<ContentDatabase> database_;
};

}  // namespace qvapi
