// The items that a backup file holds for one kind of content, listed without a phone.
#pragma once

#include <qvapi/backup.h>

#include <mutex>

#include "frame/exports/handles.h"
#include "platform/text.h"

namespace qvapi {

// One find over an open backup file. The file closes with the object.
class CDEItemFind : public CHandleBaseDEFIND {
 public:
  // Held by the exports for each call, since a caller may hand one find to several threads and the
  // file has one position.
  std::mutex& calls() { return calls_; }

  virtual DWORD count() const = 0;

  // QV_ERR_NOT_FOUND for a number that is not listed; QV_ERR_INVALID_PARAMETER for a record of
  // the other size.
  virtual QVRESULT GetInfo(DWORD number, DE_ITEM_INFO& info) const = 0;

  // QV_ERR_FILE_READ for an item without data.
  virtual QVRESULT GetItem(DWORD number, DE_ITEM_DATA& data) = 0;

 private:
  std::mutex calls_;
};

}  // namespace qvapi
