// The secure backup service of a smartphone. docs/simulator.md says how tests steer it.
#include "peers/dubrex.h"
#include "peers/vexulink.h"
#include "platform/xml.h"
#include "simulator/core/backup/data_owners.h"
#include "simulator/core/backup/dubrex_frame.h"
#include "simulator/core/calls/calls.h"
#include "simulator/core/files/request_channel.h"

namespace qvsim {
namespace {

using qvapi::ToDecimal;
using qvapi::XmlDocument;
using qvapi::XmlNode;

constexpr DWORD kBadRequest = 400;
constexpr DWORD kNoSuchTask = 404;
constexpr DWORD kWrongMode = 405;
constexpr DWORD kTooLarge = 413;

constexpr DWORD kDefaultObjectSize = 1'000'000;

String TextAt(const XmlNode& node, StringView path) { return node.SelectFirst(path).text(); }

DWORD NumberAt(const XmlNode& node, StringView path) {
  const auto number = qvapi::ParseUnsigned(TextAt(node, path));
  if (!number) Refuse(kBadRequest);
  return static_cast<DWORD>(*number);
}

XmlNode Add(const XmlNode& parent, StringView name, StringView text = {}) {
  XmlNode child = parent.AppendElement(name);
  if (!text.empty()) child.SetText(text);
  return child;
}

XmlNode AddOwner(const XmlNode& list, DWORD type, StringView uid) {
  XmlNode sid = Add(list, QVTEXT("SID"));
  Add(sid, QVTEXT("Type"), ToDecimal(type));
  Add(sid, QVTEXT("UID"), uid);
  return sid;
}

// A request that has been taken and not yet carried out.
struct Step {
  XmlNode task;  // For SupplyData, its SID element.
  Bytes data;
  bool is_last = false;
};

struct Task {
  std::string name;
  std::optional<Step> pending;
  std::fstream stream;  // The data that it hands out or receives.
};

struct Outcome {
  DWORD status = DUBREX_STATUS_DONE;
  Bytes data;
};

class DubrexService {
 public:
  explicit DubrexService(Phone& phone) : phone_(phone) {}

  Bytes Serve(const DubrexFrame& request) {
    const XmlNode root = XmlDocument::Parse(FromUtf8(request.text)).root();
    const Call call = Describe(request, root);
    const QVRESULT imposed = Answer([&] { Admit(call); });
    if (QV_FAILED(imposed)) Refuse(imposed);

    const auto lock = phone_.Lock();
    const DWORD id = request.task_id != 0 ? request.task_id : ++last_id_;
    const XmlDocument reply = XmlDocument::Create();
    Outcome outcome;
    const QVRESULT refusal = Answer([&] {
      if (request.code == kDocument) return Cancel(root);
      if (request.task_id == 0) tasks_[id].name = call.name;
      if (!tasks_.contains(id)) Refuse(kNoSuchTask);
      Task& task = tasks_[id];
      if (request.code != kStatusQuery) {
        task.pending = {
            root, {request.data.begin(), request.data.end()}, request.code == kLastSupply};
      }
      if (imposed != QV_OK) Refuse(imposed);
      outcome = Run(id, task, reply);
    });
    if (refusal != QV_OK) outcome.status = QV_FAILED(refusal) ? kBadRequest : refusal;
    const bool ended =
        outcome.status == DUBREX_STATUS_DONE || outcome.status >= DUBREX_STATUS_REFUSED;
    if (ended) tasks_.erase(id);
    return DubrexFrame{outcome.status, id, ToUtf8(reply.root().xml()), outcome.data}.Encode();
  }

 private:
  Call Describe(const DubrexFrame& request, const XmlNode& root) const {
    const std::string name = request.code == kTask          ? ToUtf8(root.name())
                             : request.code == kStatusQuery ? "TaskStatus"
                             : request.code == kDocument    ? "Cancel"
                                                            : "SupplyData";
    return {.name = name,
            .device_id = phone_.id(),
            .arguments = {{"task_id", request.task_id},
                          {"text", FromUtf8(request.text)},
                          {"size", request.data.size()},
                          {"uid", TextAt(root, QVTEXT("//UID"))},
                          {"data_type", TextAt(root, QVTEXT("//TransferDataType"))},
                          {"mode", Concat(TextAt(root, QVTEXT("PartialType")), '/',
                                          TextAt(root, QVTEXT("IncType")))}}};
  }

  void Cancel(const XmlNode& root) {
    if (!root.SelectFirst(QVTEXT("/Dubrex/Cancel/All"))) Refuse(kBadRequest);
    tasks_.clear();
    mode_ = DUBREX_MODE_NORMAL;
  }

  Outcome Run(DWORD id, Task& task, const XmlDocument& reply) {
    using Query = void (DubrexService::*)(const XmlNode& task, const XmlNode& results);
    static const std::map<std::string, Query> kQueries = {
        {"UpdateDeviceInfo", &DubrexService::UpdateDeviceInfo},
        {"ListDataOwners", &DubrexService::ListDataOwners},
        {"SetBURMode", &DubrexService::SetBURMode},
        {"GetDataOwnerStatus", &DubrexService::GetDataOwnerStatus},
        {"GetDataSize", &DubrexService::GetDataSize},
        {"ListPublicFiles", &DubrexService::ListPublicFiles},
    };
    const std::optional<Step> step = std::exchange(task.pending, std::nullopt);
    if (!step) Refuse(kBadRequest);
    if (task.name == "RequestData") return RequestData(task, step->task.SelectFirst(QVTEXT("SID")));
    if (task.name == "SupplyData") return SupplyData(id, task, *step);
    if (!kQueries.contains(task.name)) Refuse(kBadRequest);

    XmlNode results = reply;
    const String path =
        Concat(QVTEXT("Dubrex/Status/Task/"), FromUtf8(task.name), QVTEXT("/Results"));
    for (const StringView name : qvapi::Split(path, '/')) results = Add(results, name);
    (this->*kQueries.at(task.name))(step->task, results);
    return {};
  }

  DWORD max_object_size() const {
    return phone_.profile().Word("dubrex.max_object_size", kDefaultObjectSize);
  }

  void RequireMode(DWORD mode) const {
    if (mode_ != mode) Refuse(kWrongMode);
  }

  OwnerData DataOf(const XmlNode& sid, const XmlNode& drive) {
    if (!drive) Refuse(kBadRequest);
    return {phone_, TextAt(sid, QVTEXT("UID")), drive.text(),
            NumberAt(sid, QVTEXT("TransferDataType"))};
  }
  static qvapi::XmlNodeList DrivesOf(const XmlNode& sid) { return sid.Select(kDrivePath); }

  void UpdateDeviceInfo(const XmlNode& task, const XmlNode& results) {
    client_object_size_ = NumberAt(task, QVTEXT("DeviceInfo/MaxObjectSize"));
    const XmlNode info = Add(results, QVTEXT("DeviceInfo"));
    Add(info, QVTEXT("Version"), QVTEXT("2.0"));
    Add(info, QVTEXT("MaxObjectSize"), ToDecimal(max_object_size()));
  }

  void ListDataOwners(const XmlNode&, const XmlNode& results) {
    const XmlNode list = Add(results, QVTEXT("DataOwners"));
    for (const DataOwner& owner : ListedOwners(phone_)) {
      const XmlNode sid = AddOwner(list, owner.type, owner.uid);
      const XmlNode drives = Add(sid, QVTEXT("Drives"));
      for (const String& drive : owner.drives)
        Add(Add(drives, QVTEXT("Drive")), QVTEXT("Name"), drive);
      Add(Add(sid, QVTEXT("PackageInfo")), QVTEXT("Name"), owner.package_name);
      Add(Add(sid, QVTEXT("BUROptions")), QVTEXT("HasFiles"), ToDecimal(owner.has_files));
    }
  }

  void SetBURMode(const XmlNode& task, const XmlNode&) {
    const DWORD mode = NumberAt(task, QVTEXT("PartialType"));
    const bool on = mode == DUBREX_MODE_BACKUP || mode == DUBREX_MODE_RESTORE;
    const DWORD increment = on ? DUBREX_INCREMENT_BASE : DUBREX_INCREMENT_NONE;
    if ((!on && mode != DUBREX_MODE_NORMAL) || NumberAt(task, QVTEXT("IncType")) != increment) {
      Refuse(kBadRequest);
    }
    mode_ = mode;
  }

  // Of an owner of both types, only the active side has a status.
  void GetDataOwnerStatus(const XmlNode& task, const XmlNode& results) {
    const XmlNode list = Add(results, QVTEXT("DataOwners"));
    for (const XmlNode& asked : task.Select(QVTEXT("DataOwners/SID"))) {
      const DataOwner owner = DescribeOwner(phone_, TextAt(asked, QVTEXT("UID")));
      const DWORD type = owner.type == DUBREX_OWNER_BOTH ? DUBREX_OWNER_ACTIVE : owner.type;
      Add(AddOwner(list, type, owner.uid), QVTEXT("DataOwnerStatus"), ToDecimal(owner.status));
    }
  }

  void GetDataSize(const XmlNode& task, const XmlNode& results) {
    RequireMode(DUBREX_MODE_BACKUP);
    const XmlNode list = Add(results, QVTEXT("DataOwners"));
    for (const XmlNode& asked : task.Select(QVTEXT("DataOwners/SID"))) {
      uint64_t size = 0;
      for (const XmlNode& drive : DrivesOf(asked)) size += DataOf(asked, drive).Size();
      const XmlNode sid =
          AddOwner(list, NumberAt(asked, QVTEXT("Type")), TextAt(asked, QVTEXT("UID")));
      Add(sid, QVTEXT("Size"), ToDecimal(size));
      Add(sid, QVTEXT("TransferDataType"), TextAt(asked, QVTEXT("TransferDataType")));
    }
  }

  void ListPublicFiles(const XmlNode& task, const XmlNode& results) {
    RequireMode(DUBREX_MODE_BACKUP);
    const XmlNode sid = task.SelectFirst(QVTEXT("SID"));
    const XmlNode list = Add(results, QVTEXT("Files"));
    for (const String& folder : DescribeOwner(phone_, TextAt(sid, QVTEXT("UID"))).public_folders) {
      const bool asked = qvapi::StartsWithIgnoreCase(folder, TextAt(sid, kDrivePath));
      if (!asked || !phone_.files().Exists(folder)) continue;
      for (const FileEntry& entry : phone_.files().List(folder)) {
        const XmlNode file = Add(list, QVTEXT("File"));
        Add(file, QVTEXT("Name"), StringView(entry.path).substr(kRootPath.size()));
        Add(file, QVTEXT("Size"), ToDecimal(entry.size));
      }
    }
  }

  Outcome RequestData(Task& task, const XmlNode& sid) {
    RequireMode(DUBREX_MODE_BACKUP);
    if (!task.stream.is_open()) {
      task.stream.open(DataOf(sid, sid.SelectFirst(kDrivePath)).Prepare(),
                       std::ios::in | std::ios::binary);
    }
    Bytes data(std::min(client_object_size_, max_object_size()));
    task.stream.read(reinterpret_cast<char*>(data.data()), std::ssize(data));
    data.resize(static_cast<size_t>(task.stream.gcount()));
    const bool more = task.stream.peek() != std::fstream::traits_type::eof();
    return {more ? DUBREX_STATUS_PARTIAL : DUBREX_STATUS_DONE, std::move(data)};
  }

  Outcome SupplyData(DWORD id, Task& task, const Step& step) {
    RequireMode(DUBREX_MODE_RESTORE);
    if (step.data.size() > max_object_size()) Refuse(kTooLarge);
    const OwnerData target = DataOf(step.task, step.task.SelectFirst(kDrivePath));
    const std::filesystem::path staged = phone_.folder() / ("supply-" + std::to_string(id));
    if (!task.stream.is_open()) task.stream.open(staged, std::ios::out | std::ios::binary);
    task.stream << AsChars(step.data);
    if (!step.is_last) return {DUBREX_STATUS_PARTIAL};
    task.stream.close();
    target.Install(staged);
    return {};
  }

  static constexpr StringView kDrivePath = QVTEXT("Drives/Drive/Name");

  Phone& phone_;
  DWORD mode_ = DUBREX_MODE_NORMAL;
  DWORD client_object_size_ = kDefaultObjectSize;
  DWORD last_id_ = 0;
  std::map<DWORD, Task> tasks_;
};

Bytes ServeRequest(Phone& phone, const ChannelRequest& request) {
  if (phone.profile().Word("device_type") != VEXU_DEVICE_MAV_SECURE) {
    Refuse(QV_ERR_DEVICE_NOT_SUPPORTED);
  }
  if (!request.is_read || !request.in_backup_session) Refuse(QV_ERR_INVALID_PARAMETER);
  return phone.Store<DubrexService>().Serve(DubrexFrame::Decode(request.data));
}

const RequestChannel kChannel(DUBREX_MIME_TYPE, ServeRequest);

}  // namespace
}  // namespace qvsim
