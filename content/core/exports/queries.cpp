// What only the database answers: searches and the change log.
#include "content/core/change_log.h"
#include "content/core/database/query.h"
#include "content/core/exports/arguments.h"
#include "content/core/search.h"
#include "frame/date_time.h"

using namespace qvapi;

namespace {

constexpr DWORD kIgnoredFindOption = 1;

CA_CHANGE_LOG_ITEM& Emptied(CA_CHANGE_LOG_ITEM* item) {
  return DerefRecord(item) = {.size = CA_CHANGE_LOG_ITEM_SIZE};
}

}  // namespace

QVRESULT QVCALL CAFindBegin(CAHANDLE handle, DWORD options, const CA_FIND_CRITERIA* criteria,
                            CAFINDHANDLE* search_handle) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    Deref(search_handle) = nullptr;
    DerefSized(criteria);
    RequireOneOf(options & ~kIgnoredFindOption,
                 {CA_FIND_NUMBER_ENDS_WITH, CA_FIND_NUMBER_CONTAINS, CA_FIND_NUMBER_EQUALS});
    if (connection.GetContentType() != ContentType::kContacts) return QV_ERR_NOT_SUPPORTED;

    const String query = BuildContactsQuery(*criteria, options);
    const auto search = std::make_shared<CContentSearchBase>(connection.shared_database());
    *search_handle = CContentSearchBase::Registry().Add(search);
    return search->Begin(query);
  });
}

QVRESULT QVCALL CAFindNext(CAFINDHANDLE handle, DWORD format, void* data) {
  return ContentFamily().Call(handle, [&](CContentSearchBase& search) {
    Deref(static_cast<DWORD*>(data));
    RequireOneOf(format, {CA_DATA_FORMAT_RECORD, CA_DATA_FORMAT_VERSIT, CA_DATA_FORMAT_RAW});
    return search.Next({static_cast<DataFormat>(format), data});
  });
}

QVRESULT QVCALL CAFindEnd(CAFINDHANDLE handle) {
  return ContentFamily().Close<CContentSearchBase>(handle);
}

QVRESULT QVCALL CAChangeLogReadBegin(CAHANDLE handle, DWORD reserved, FILETIME since,
                                     CACHANGELOGHANDLE* reader) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    RequireOneOf(reserved, {0});
    CACHANGELOGHANDLE& place = Deref(reader);
    place = CChangeLogBase::Registry().Add(
        std::make_shared<CChangeLogBase>(connection, FileTimeToUInt64(since)));
  });
}

QVRESULT QVCALL CAChangeLogReadNext(CACHANGELOGHANDLE handle, CA_CHANGE_LOG_ITEM* item) {
  return ContentFamily().Call(handle,
                              [&](CChangeLogBase& reader) { return reader.Next(Emptied(item)); });
}

QVRESULT QVCALL CAChangeLogReadEnd(CACHANGELOGHANDLE handle, FILETIME* next_since) {
  return ContentFamily().Call(handle, [&](CChangeLogBase& reader) {
    FILETIME& place = Deref(next_since);
    place = UInt64ToFileTime(reader.End());
  });
}

QVRESULT QVCALL CAFreeChangeLogItem(CACHANGELOGHANDLE handle, CA_CHANGE_LOG_ITEM* item) {
  return ContentFamily().Call(handle, [&](CChangeLogBase&) { Emptied(item); });
}
