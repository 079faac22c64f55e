#include "simulator/services/pim_data_store.h"

#include "simulator/core/calls/listeners.h"
#include "simulator/services/byte_array.h"
#include "simulator/services/pim_operation.h"

namespace qvsim {
namespace {

using qvapi::Bstr;
using qvapi::ToDecimal;
using qvapi::Variant;

constexpr char kSinks[] = "PIM sinks";
constexpr DWORD kComplete = 100;

Variant StringArray(const std::vector<String>& texts) {
  Variant variant;
  variant.parray = SafeArrayCreateVector(VT_BSTR, 0, static_cast<ULONG>(texts.size()));
  if (!variant.parray) Refuse(QV_ERR_OUT_OF_MEMORY);
  variant.vt = VT_ARRAY | VT_BSTR;
  auto* element = static_cast<BSTR*>(variant.parray->pvData);
  for (const String& text : texts) *element++ = Bstr(text).release();
  return variant;
}

std::vector<ComPtr<IOwnOperation>> OperationsOf(const VARIANT& variant, const PimStore& store) {
  std::vector<ComPtr<IOwnOperation>> operations;
  if (variant.vt == VT_EMPTY) return operations;
  if (variant.vt != (VT_ARRAY | VT_UNKNOWN) || !variant.parray) Refuse(PIM_E_BAD_REQUEST);
  const SAFEARRAY& array = *variant.parray;
  for (IUnknown* object :
       std::span(static_cast<IUnknown**>(array.pvData), array.rgsabound[0].cElements)) {
    ComPtr<IOwnOperation>& operation = operations.emplace_back();
    if (object) object->QueryInterface(IID_IOwnOperation, operation.put_void());
    if (!operation || !operation->IsReadyFor(store)) Refuse(PIM_E_BAD_REQUEST);
  }
  return operations;
}

}  // namespace

PimDataStore::PimDataStore(const Link& link, DWORD content)
    : ComObject("PIM data-store handler"),
      link_(link),
      content_(content),
      copy_(link.phone(), content) {}

Call PimDataStore::Describe(const char* name, std::map<std::string, Call::Value> arguments) const {
  arguments.emplace("content", content_);
  return {.name = name, .device_id = link_.phone().id(), .arguments = std::move(arguments)};
}

void PimDataStore::Hand(Variant value, VARIANT* answer) const {
  Required(answer) = {};
  if (link_.phone().profile().Flag("pim.wrong_variants")) {
    answer->vt = VT_I4;
  } else {
    *answer = value.release();
  }
}

// ---- Synchronising

HRESULT PimDataStore::Synchronize(const VARIANT& array, DWORD cookie) {
  const std::vector<ComPtr<IOwnOperation>> operations = OperationsOf(array, copy_.store());
  const Sink sink = SinkOf(cookie);

  DWORD reported = 0;
  HRESULT result = ReportProgress(sink, reported);
  for (size_t done = 0; done < operations.size(); ++done) {
    const auto percent = static_cast<DWORD>(done * kComplete / operations.size());
    if (SUCCEEDED(result) && std::exchange(reported, percent) != percent) {
      result = ReportProgress(sink, percent);
    }
    SUCCEEDED(result) ? operations[done]->Run() : operations[done]->Skip(result);
  }
  if (link_.lost()) return PIM_E_DEVICE_GONE;

  // What a cancelled commit has done is on the phone, and so belongs in the copy.
  if (SUCCEEDED(result) || !operations.empty()) RefreshCopy(sink);
  if (SUCCEEDED(result)) ReportProgress(sink, kComplete);
  return result;
}

// Answers why the work must stop, if it must.
HRESULT PimDataStore::ReportProgress(const Sink& sink, DWORD percent) const {
  Admit(Describe("ReportProgress", {{"percent", percent}}));
  if (link_.lost()) return QV_ERR_DEVICE_DISCONNECTED;
  QVRESULT answer = QV_OK;
  if (sink) RunOnOwnThread([&] { answer = sink->OnProgress(0, percent, 0); });
  return answer == QV_ERR_CANCELLED ? answer : QV_OK;
}

void PimDataStore::RefreshCopy(const Sink& sink) {
  const std::vector<PimDifference> differences = copy_.Refresh();
  if (!sink || differences.empty()) return;
  RunOnOwnThread([&] {
    for (const PimDifference& difference : differences) {
      const Bstr id(ToDecimal(difference.uid));
      const Bstr folder(difference.folder);
      difference.deleted ? sink->OnChange3(id.get(), folder.get(), 0, 0)
                         : sink->OnChange2(id.get(), folder.get(), 0, 0);
    }
  });
}

// ---- The store

HRESULT PimDataStore::GetFolders(DWORD, VARIANT* folders) {
  return Serve(Describe("GetFolders"), [&] {
    std::vector<String> texts;
    if (std::optional<String> lead = copy_.store().FolderListingLead()) texts.push_back(*lead);
    for (const PimFolder& folder : copy_.Folders()) {
      texts.push_back(Concat(folder.path, WCHAR{0}, ToDecimal(folder.number)));
    }
    Hand(StringArray(texts), folders);
  });
}

HRESULT PimDataStore::GetIDList(DWORD kind, BSTR folder, VARIANT* ids) {
  const String path(ViewOf(folder));
  return Serve(Describe("GetIDList", {{"folder", path}}), [&] {
    if (kind != PIM_LIST_ITEMS) Refuse(PIM_E_BAD_REQUEST);
    std::optional<uint64_t> number;
    if (!path.empty()) {
      const std::vector<PimFolder> folders = copy_.Folders();
      const auto found = std::ranges::find(folders, path, &PimFolder::path);
      if (found == folders.end()) Refuse(PIM_E_NOT_FOUND);
      number = found->number;
    }
    std::vector<String> texts;
    for (const uint64_t uid : copy_.items().Uids(number)) texts.push_back(ToDecimal(uid));
    Hand(StringArray(texts), ids);
  });
}

HRESULT PimDataStore::CreateOperation(DWORD target, BSTR id, IUnknown** object) {
  return Serve(Describe("CreateOperation", {{"target", target}, {"id", String(ViewOf(id))}}), [&] {
    Required(object) = MakePimOperation(link_, content_, copy_.store(), target, id).release();
  });
}

HRESULT PimDataStore::ReadItem(BSTR id, BSTR* folder, DWORD* format, VARIANT* body) {
  return Serve(Describe("ReadItem", {{"id", String(ViewOf(id))}}), [&] {
    const std::optional<PimItem> item = copy_.items().Find(ParseItemId(id));
    if (!item) Refuse(PIM_E_NOT_FOUND);
    Required(format) = item->format;
    Required(folder) = Bstr(copy_.FolderPath(item->folder)).release();
    Hand(ByteArray(item->body), body);
  });
}

HRESULT PimDataStore::GetDeviceInfo(DWORD, BSTR* path) {
  return Serve(Describe("GetDeviceInfo"),
               [&] { Required(path) = Bstr(copy_.DeviceInfoPath()).release(); });
}

HRESULT PimDataStore::Refresh(DWORD) {
  return Serve(Describe("Refresh"), [&] { return Synchronize(Variant(), PIM_NO_COOKIE); });
}

// ---- The connection point

HRESULT PimDataStore::EnumConnectionPoints(IEnumConnectionPoints**) { return E_NOTIMPL; }
HRESULT PimDataStore::EnumConnections(IEnumConnections**) { return E_NOTIMPL; }

HRESULT PimDataStore::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
  return Serve(Describe("FindConnectionPoint"), [&] {
    if (iid != IID_IRuqPIMDataStoreHandlerNotify) Refuse(CONNECT_E_NOCONNECTION);
    return QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(point));
  });
}

HRESULT PimDataStore::GetConnectionInterface(IID* iid) {
  return Answer([&] { Required(iid) = IID_IRuqPIMDataStoreHandlerNotify; });
}

HRESULT PimDataStore::GetConnectionPointContainer(IConnectionPointContainer** out) {
  return QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(out));
}

HRESULT PimDataStore::Advise(IUnknown* object, DWORD* cookie) {
  return Serve(Describe("Advise"), [&] {
    Sink sink;
    Required(object).QueryInterface(IID_IRuqPIMDataStoreHandlerNotify, sink.put_void());
    if (!sink) Refuse(CONNECT_E_CANNOTCONNECT);
    const std::lock_guard lock(mutex_);
    Required(cookie) = ++last_cookie_;
    sinks_.emplace(*cookie, std::move(sink));
    Count(kSinks, +1);
  });
}

HRESULT PimDataStore::Unadvise(DWORD cookie) {
  return Serve(Describe("Unadvise"), [&] {
    const std::lock_guard lock(mutex_);
    if (sinks_.erase(cookie) == 0) Refuse(CONNECT_E_NOCONNECTION);
    Count(kSinks, -1);
  });
}

PimDataStore::Sink PimDataStore::SinkOf(DWORD cookie) {
  if (cookie == PIM_NO_COOKIE) return {};
  const std::lock_guard lock(mutex_);
  const auto found = sinks_.find(cookie);
  if (found == sinks_.end()) Refuse(PIM_E_BAD_REQUEST);
  return found->second;
}

}  // namespace qvsim
