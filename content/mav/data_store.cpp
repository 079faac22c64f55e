#include "content/mav/data_store.h"

#include "frame/byte_array.h"
#include "frame/device/com_holder.h"
#include "frame/failure.h"

namespace qvapi {
namespace {

void Require(QVRESULT handler_code) { ThrowIfFailed(MapHandlerError(handler_code)); }

Bstr BstrOrNull(std::optional<StringView> text) { return text ? Bstr(*text) : Bstr(); }

bool IsStringList(const VARIANT& variant) {
  return variant.vt == (VT_ARRAY | VT_BSTR) && variant.parray && variant.parray->cDims == 1;
}

// The texts last as long as the VARIANT.
std::vector<StringView> StringsOf(const VARIANT& variant) {
  std::vector<StringView> texts;
  if (!IsStringList(variant)) return texts;
  const SAFEARRAY& array = *variant.parray;
  for (const BSTR text :
       std::span(static_cast<BSTR*>(array.pvData), array.rgsabound[0].cElements)) {
    texts.push_back(text ? StringView(text, SysStringLen(text)) : StringView());
  }
  return texts;
}

DWORD TargetOf(DWORD action) {
  switch (action) {
    case PIM_ACTION_ADD_ITEM:
      return PIM_TARGET_NEW_ITEM;
    case PIM_ACTION_CREATE_FOLDER:
      return PIM_TARGET_NEW_FOLDER;
    case PIM_ACTION_DELETE_FOLDER:
    case PIM_ACTION_RENAME_FOLDER:
      return PIM_TARGET_FOLDER;
    default:
      return PIM_TARGET_ITEM;
  }
}

// An item always has a body, even one of no bytes.
bool HasPayload(const StoreRequest& request) {
  return request.action == PIM_ACTION_ADD_ITEM || request.action == PIM_ACTION_REPLACE_ITEM ||
         !request.payload.empty();
}

}  // namespace

QVRESULT MapHandlerError(QVRESULT code) {
  if (code == PIM_E_STORE_FULL) return QV_ERR_DEVICE_MEMORY_LOW;
  if (code == PIM_E_NOT_FOUND) return QV_ERR_NOT_FOUND;
  if (code == PIM_E_FAILED || code == PIM_E_REFUSED) return QV_ERR_REQUEST_FAILED;
  if (code >= PIM_E_BAD_REQUEST && code <= PIM_E_BAD_REQUEST_LAST) return QV_ERR_INVALID_PARAMETER;
  return code;
}

StoreOperation::StoreOperation(ComPtr<IUnknown> object, const StoreRequest& request)
    : object_(std::move(object)) {
  if (!object_) ThrowError(QV_ERR_INVALID_POINTER);
  Require(object_->QueryInterface(IID_IRuqPIMOperation, operation_.put_void()));
  const Variant payload = HasPayload(request) ? MakeByteArrayVariant(request.payload) : Variant();
  Require(operation_->Execute(request.action, BstrOrNull(request.argument).get(), request.format,
                              payload));
}

StoreOperation::Outcome StoreOperation::GetOutcome() const {
  Outcome outcome;
  Bstr id;
  outcome.result = operation_->GetResult(&outcome.action, id.put());
  outcome.uid = ParseUnsigned(ViewOf(id.get()));
  return outcome;
}

DataStore::DataStore(IRuqPIMAccessHandler& access, DWORD content_bit) {
  ComPtr<IUnknown> object;
  ThrowIfFailed(access.GetDataStoreHandler(content_bit, 0, object.put()));
  if (!object) ThrowError(QV_ERR_INVALID_POINTER);
  RequireCreated(object->QueryInterface(IID_IRuqPIMDataStoreHandler, handler_.put_void()),
                 handler_);
}

std::vector<StoreFolder> DataStore::GetFolders() const {
  return ListFolders().value_or(std::vector<StoreFolder>());
}

std::optional<std::vector<StoreFolder>> DataStore::ListFolders() const {
  Variant answer;
  Require(handler_->GetFolders(0, answer.put()));
  if (!IsStringList(answer)) return std::nullopt;
  std::vector<StoreFolder> folders;
  for (const StringView text : StringsOf(answer)) {
    const size_t end = text.find(WCHAR{0});
    folders.push_back({String(text.substr(0, end)),
                       end == StringView::npos ? 0 : LeadingInteger(text.substr(end + 1))});
  }
  return folders;
}

std::vector<Uid> DataStore::GetHandlerIDList(std::optional<StringView> folder) const {
  Variant answer;
  Require(handler_->GetIDList(PIM_LIST_ITEMS, BstrOrNull(folder).get(), answer.put()));
  std::vector<Uid> uids;
  for (const StringView id : StringsOf(answer)) uids.push_back(ParseUnsigned(id).value_or(0));
  return uids;
}

StoreItem DataStore::ReadHandlerItem(Uid uid) const {
  StoreItem item;
  Bstr folder;
  Variant body;
  Require(handler_->ReadItem(Bstr(ToDecimal(uid)).get(), folder.put(), &item.format, body.put()));
  item.body = CopyByteArrayVariant(body);
  return item;
}

bool DataStore::HasFolder(StringView path) const {
  ComPtr<IUnknown> object;
  return Succeeded(handler_->CreateOperation(PIM_TARGET_FOLDER, Bstr(path).get(), object.put()));
}

StoreOperation DataStore::Prepare(const StoreRequest& request) const {
  const Bstr id = request.target.empty() ? Bstr() : Bstr(request.target);
  ComPtr<IUnknown> object;
  Require(handler_->CreateOperation(TargetOf(request.action), id.get(), object.put()));
  return {std::move(object), request};
}

QVRESULT DataStore::GetDeviceInfoPath(String& path) const {
  Bstr answer;
  const QVRESULT result = handler_->GetDeviceInfo(0, answer.put());
  path = ViewOf(answer.get());
  return result;
}

ComPtr<IConnectionPoint> DataStore::FindConnectionPoint() const {
  ComPtr<IConnectionPointContainer> container;
  ComPtr<IConnectionPoint> point;
  if (Succeeded(handler_->QueryInterface(IID_IConnectionPointContainer, container.put_void()))) {
    container->FindConnectionPoint(IID_IRuqPIMDataStoreHandlerNotify, point.put());
  }
  return point;
}

Variant MakeOperationArray(std::span<const StoreOperation* const> operations) {
  Variant variant;
  if (operations.empty()) return variant;
  variant.parray = SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(operations.size()));
  if (!variant.parray) ThrowError(QV_ERR_OUT_OF_MEMORY);
  variant.vt = VT_ARRAY | VT_UNKNOWN;
  LONG index = 0;
  for (const StoreOperation* operation : operations) {
    ThrowIfFailed(SafeArrayPutElement(variant.parray, &index, operation->object()));
    ++index;
  }
  return variant;
}

}  // namespace qvapi
