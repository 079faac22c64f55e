// A smartphone's data-store handler and its operation objects, in the library's own terms.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "content/core/types.h"
#include "frame/bytes.h"
#include "peers/pim_access.h"
#include "platform/owners.h"

namespace qvapi {

// Our code for a handler's. One that has none of ours passes unchanged.
QVRESULT MapHandlerError(QVRESULT code);

// One change to a store.
struct StoreRequest {
  DWORD action = 0;    // PIM_ACTION_
  String target = {};  // The item's id or the folder's path. A new one has none.
  std::optional<String> argument = {};
  DWORD format = PIM_FORMAT_NONE;
  ByteView payload = {};
};

// A change that is prepared, and waits to be sent.
class StoreOperation {
 public:
  struct Outcome {
    DWORD action = 0;
    QVRESULT result = QV_OK;  // The handler's own code.
    std::optional<Uid> uid = {};
  };

  StoreOperation(ComPtr<IUnknown> object, const StoreRequest& request);

  IUnknown* object() const { return object_.get(); }
  Outcome GetOutcome() const;

 private:
  ComPtr<IUnknown> object_;
  ComPtr<IRuqPIMOperation> operation_;
};

struct StoreFolder {
  String path;
  int64_t number = 0;  // 0 when the handler gives none.
};

struct StoreItem {
  Bytes body;
  DWORD format = PIM_FORMAT_NONE;
};

// Keep one only for the call at hand: it belongs to the thread that fetched it. Failures are mapped
// and thrown. A list that comes in a VARIANT of another type counts as empty.
class DataStore {
 public:
  // Throws the access handler's code as it is.
  DataStore(IRuqPIMAccessHandler& access, DWORD content_bit);

  std::vector<StoreFolder> GetFolders() const;

  // The same, but nothing for a list of another type, which a content may tell from an empty one.
  std::optional<std::vector<StoreFolder>> ListFolders() const;
  std::vector<Uid> GetHandlerIDList(std::optional<StringView> folder = {}) const;
  StoreItem ReadHandlerItem(Uid uid) const;

  bool HasFolder(StringView path) const;
  StoreOperation Prepare(const StoreRequest& request) const;

  // `path` is left empty when the handler names no file. Unlike the others, answers the handler's
  // code as it is, for a caller may go on without the file.
  QVRESULT GetDeviceInfoPath(String& path) const;

  // Null when the handler takes no sink.
  ComPtr<IConnectionPoint> FindConnectionPoint() const;

 private:
  ComPtr<IRuqPIMDataStoreHandler> handler_;
};

// The argument of StartOperation: an array of the objects, or empty when there are none.
Variant MakeOperationArray(std::span<const StoreOperation* const> operations);

}  // namespace qvapi
