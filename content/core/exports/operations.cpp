// Operations: reading, buffering and committing.
#include "content/core/exports/arguments.h"
#include "content/core/operation_buffer.h"
#include "content/core/register_states.h"
#include "frame/device/device_block.h"

using namespace qvapi;

namespace {

// Runs `body` on the operation, and keeps its connection from being closed meanwhile. A call on
// a connection that another thread's call is using is refused, not queued: a listener of that
// call may be the one calling, and the call would then wait for it.
template <class Body>
QVRESULT CallOperation(CAOPERATIONHANDLE handle, Body&& body) {
  return ContentFamily().Call(handle, [&](COperationBuffer& buffer) -> QVRESULT {
    const HandleUse connection = CContentConnectionBase::Registry().Use(buffer.connection_handle());
    if (!connection) return QV_ERR_DEVICE_NOT_FOUND;
    const auto claim = connection.As<CContentConnectionBase>().TryClaimForCall();
    return claim ? body(buffer) : QV_ERR_BUSY;
  });
}

void RequirePresent(const COperationBuffer& buffer) {
  if (buffer.IsDeviceRemoved()) ThrowError(QV_ERR_DEVICE_DISCONNECTED);
}

// The last check of every export that takes a reference.
ItemRef Import(const COperationBuffer& buffer, const CA_ID_LIST_ENTRY& entry) {
  RequirePresent(buffer);
  return ImportItemRef(entry);
}

// Only reads and item writes have ever examined the reference's size word.
ItemRef ImportSized(const COperationBuffer& buffer, const CA_ID_LIST_ENTRY& entry) {
  RequirePresent(buffer);
  return ImportItemRef(DerefRecord(&entry));
}

// Runs a buffering step, and shows the caller the temporary id that it may have given out.
template <class Step>
QVRESULT BufferNew(ItemRef item, CA_ID_LIST_ENTRY& entry, Step&& step) {
  const QVRESULT result = step(item);
  if (item.item_id != entry.item_id) entry.item_id = item.item_id;
  return result;
}

StringView DerefFolderName(const WCHAR* name) {
  const StringView text = DerefText(name);
  if (text.empty()) ThrowError(QV_ERR_INVALID_PARAMETER);
  return text;
}

const CA_FIELD_DATA& DerefField(const CA_FIELD_DATA* field, DWORD options) {
  DerefRecord(field);
  RequireOneOf(options, {0});
  return *field;
}

}  // namespace

QVRESULT QVCALL CABeginOperation(CAHANDLE handle, DWORD options, CAOPERATIONHANDLE* operation) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    CAOPERATIONHANDLE& place = Deref(operation);
    RequireOneOf(options, {0});
    RequireConnected(connection);
    const auto buffer = std::make_shared<COperationBuffer>(connection);
    return COperationBuffer::Registry().Open(buffer, place, [&] {
      buffer->Start();
      connection.AddOperationBuffer(*buffer);
    });
  });
}

QVRESULT QVCALL CAEndOperation(CAOPERATIONHANDLE handle) {
  return ContentFamily().Close<COperationBuffer>(handle);
}

QVRESULT QVCALL CARegisterOperationCallback(CAOPERATIONHANDLE handle, DWORD state,
                                            CAOperationCallback callback) {
  return ContentFamily().Call(handle, [&](COperationBuffer& buffer) {
    return buffer.callbacks().Register(state, callback);  // Without kContentRegisterStates.
  });
}

QVRESULT QVCALL CARegisterOperationNotifyIF(CAOPERATIONHANDLE handle, DWORD state,
                                            ICAOperationNotify* listener) {
  return ContentFamily().Call(handle, [&](COperationBuffer& buffer) {
    return buffer.interfaces().Register(state, listener, kContentRegisterStates);
  });
}

QVRESULT QVCALL CAReadItem(CAOPERATIONHANDLE handle, const CA_ID_LIST_ENTRY* item, DWORD options,
                           DWORD format, void* data) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    const CA_ID_LIST_ENTRY& entry = DerefSized(item);
    const ItemData record = DerefItemData(format, data);
    RequireOneOf(options, {CA_READ_DEFAULT, CA_READ_DATABASE_FIRST, CA_READ_PHONE,
                           CA_READ_DATABASE_ONLY, CA_READ_MARK_ONLY, CA_READ_WITHOUT_DETAILS});
    return buffer.ReadItem(ImportSized(buffer, entry), options, record);
  });
}

QVRESULT QVCALL CAFreeItemData(CAHANDLE handle, DWORD format, void* data) {
  return ContentFamily().Call(handle, [&](CContentConnectionBase& connection) {
    return connection.FreeItemData(DerefItemData(format, data));
  });
}

QVRESULT QVCALL CAWriteItem(CAOPERATIONHANDLE handle, CA_ID_LIST_ENTRY* item, DWORD options,
                            DWORD format, void* data) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    CA_ID_LIST_ENTRY& entry = DerefSized(item);
    const ItemData record = DerefItemData(format, data);
    RequireOneOf(options, {CA_WRITE_DEFAULT, CA_WRITE_STATUS_REPORT, CA_WRITE_RESERVED,
                           CA_WRITE_STRICT_ALPHABET});
    return BufferNew(ImportSized(buffer, entry), entry,
                     [&](ItemRef& ref) { return buffer.WriteItem(ref, options, record); });
  });
}

QVRESULT QVCALL CADeleteItem(CAOPERATIONHANDLE handle, const CA_ID_LIST_ENTRY* item,
                             DWORD /*reserved*/) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    return buffer.DeleteItem(Import(buffer, DerefSized(item)));
  });
}

QVRESULT QVCALL CAWriteField(CAOPERATIONHANDLE handle, CA_ID_LIST_ENTRY* item, DWORD options,
                             const CA_FIELD_DATA* field) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    CA_ID_LIST_ENTRY& entry = DerefSized(item);
    const CA_FIELD_DATA& record = DerefField(field, options);
    return BufferNew(Import(buffer, entry), entry,
                     [&](ItemRef& ref) { return buffer.WriteField(ref, record); });
  });
}

QVRESULT QVCALL CADeleteField(CAOPERATIONHANDLE handle, const CA_ID_LIST_ENTRY* item, DWORD options,
                              const CA_FIELD_DATA* field) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    const CA_ID_LIST_ENTRY& entry = DerefSized(item);
    const CA_FIELD_DATA& record = DerefField(field, options);
    return buffer.DeleteField(Import(buffer, entry), record);
  });
}

QVRESULT QVCALL CACreateFolder(CAOPERATIONHANDLE handle, CA_ID_LIST_ENTRY* folder,
                               const WCHAR* path) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    const StringView text = DerefFolderName(path);
    CA_ID_LIST_ENTRY& entry = DerefSized(folder);
    return BufferNew(Import(buffer, entry), entry,
                     [&](ItemRef& ref) { return buffer.CreateFolder(ref, text); });
  });
}

QVRESULT QVCALL CADeleteFolder(CAOPERATIONHANDLE handle, const CA_ID_LIST_ENTRY* folder) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    return buffer.DeleteFolder(Import(buffer, DerefSized(folder)));
  });
}

QVRESULT QVCALL CARenameFolder(CAOPERATIONHANDLE handle, const CA_ID_LIST_ENTRY* folder,
                               const WCHAR* name) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    const CA_ID_LIST_ENTRY& entry = DerefSized(folder);
    const StringView text = DerefFolderName(name);
    return buffer.RenameFolder(Import(buffer, entry), text);
  });
}

QVRESULT QVCALL CACommitOperations(CAOPERATIONHANDLE handle, CA_COMMIT_OPTIONS* record) {
  return CallOperation(handle, [&](COperationBuffer& buffer) {
    DerefOptional(record);
    RequirePresent(buffer);
    if (record) DerefRecord(record);
    ThrowIfFailed(IsDeviceBlocked(buffer.GetDeviceId()));
    if (!record) return buffer.Commit(nullptr);

    CommitResults results;
    const QVRESULT result = buffer.Commit(&results);
    record->count = 0;
    if (!results.entries.empty()) ExportItemList(results.entries, *record);
    return result;
  });
}
