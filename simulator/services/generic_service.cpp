// The phone-database service. The journal has each command under the name of its constant, with
// the arguments "command", "request" (the raw bytes) and "mode".
#include <deque>

#include "peers/services.h"
#include "simulator/core/phone_database/records.h"
#include "simulator/services/byte_array.h"
#include "simulator/services/com_class.h"

namespace qvsim {
namespace {

// A service that is released without CloseSession stays counted.
constexpr char kSessions[] = "database sessions";

// The database is on the PC, so it stays at hand when the phone is unplugged.
struct Session {
  PhoneDatabase& database() const {
    if (!phone) Refuse(QV_ERR_NOT_INITIALIZED);
    return PhoneDatabase::Of(*phone, mode);
  }

  std::shared_ptr<Phone> phone;
  DWORD mode = 0;
  std::deque<uint64_t> hits;
  std::deque<DatabaseFolder> folders;
};

struct Exchange {
  Session& session;
  RecordReader request;
  RecordWriter answer;

  PhoneDatabase& database() const { return session.database(); }
};

template <class T>
T Found(std::optional<T> value) {
  if (!value) Refuse(QV_ERR_NOT_FOUND);
  return std::move(*value);
}

template <class T>
T Advance(std::deque<T>& cursor) {
  if (cursor.empty()) Refuse(QV_ERR_NO_MORE_ITEMS);
  T next = std::move(cursor.front());
  cursor.pop_front();
  return next;
}

void OpenDatabase(Exchange& x) {
  std::shared_ptr<Phone> phone = FindPhone(x.request.Text());
  const DWORD mode = x.request.Word();
  if (!phone) Refuse(QV_ERR_DEVICE_NOT_FOUND);
  PhoneDatabase::Of(*phone, mode);
  x.session = {std::move(phone), mode, {}, {}};
}

void ReadItem(Exchange& x) { x.answer.Item(Found(x.database().Read(x.request.Wide()))); }

void WriteItems(Exchange& x) {
  PhoneDatabase& database = x.database();
  Transaction transaction = database.Begin();
  for (DWORD left = x.request.Word(); left > 0; --left) {
    database.Write(x.request.Item(/*in_batch=*/true));
  }
  transaction.Commit();
}

void DeleteItems(Exchange& x) {
  PhoneDatabase& database = x.database();
  Transaction transaction = database.Begin();
  for (const uint64_t uid : x.request.Uids()) database.Delete(uid);
  transaction.Commit();
}

void ReadFileData(Exchange& x) {
  const uint64_t uid = x.request.Wide();
  const Bytes data = Found(x.database().FileData(uid));
  x.answer.Wide(uid).Word(static_cast<DWORD>(data.size())).Data(data);
}

void FindBegin(Exchange& x) {
  x.session.hits.clear();
  const std::vector<uint64_t> hits = x.database().Search(x.request.Text());
  x.session.hits.assign(hits.begin(), hits.end());
}

// Passes over what was deleted since the search began.
void FindNext(Exchange& x) {
  std::optional<DatabaseItem> item;
  while (!item) item = x.database().Read(Advance(x.session.hits));
  x.answer.Item(*item);
}

void CheckFolder(Exchange& x) {
  if (x.request.Wide() != 0) Refuse(QV_ERR_INVALID_PARAMETER);
  if (x.database().Folders().empty()) Refuse(QV_ERR_NOT_FOUND);
}

void BeginFolders(Exchange& x) {
  const std::vector<DatabaseFolder> folders = x.database().Folders(x.request.Wide());
  x.session.folders.assign(folders.begin(), folders.end());
}

void ListFolders(Exchange& x) {
  std::vector<uint64_t> uids = x.request.Uids();
  if (!uids.empty()) Refuse(QV_ERR_INVALID_PARAMETER);
  for (const DatabaseFolder& folder : x.database().Folders()) uids.push_back(folder.uid);
  x.answer.Uids(uids);
}

void ReadLog(Exchange& x) {
  if (x.request.Wide() != 0) Refuse(QV_ERR_INVALID_PARAMETER);
  const std::vector<LogEntry> entries = x.database().LogSince(x.request.Wide());
  x.answer.Word(static_cast<DWORD>(entries.size()));
  for (const LogEntry& entry : entries) x.answer.Entry(entry);
}

struct Command {
  DWORD code;
  const char* name;
  void (*run)(Exchange&);
};

#define NAMED(code) code, #code
constexpr Command kCommands[] = {
    {NAMED(DBCMD_OPEN_DATABASE), OpenDatabase},
    {NAMED(DBCMD_CLOSE_DATABASE), [](Exchange& x) { x.session = {}; }},
    {NAMED(DBCMD_READ_ITEM), ReadItem},
    {NAMED(DBCMD_READ_ITEM2), ReadItem},
    {NAMED(DBCMD_WRITE_ITEM), [](Exchange& x) { x.database().Write(x.request.Item()); }},
    {NAMED(DBCMD_WRITE_ITEMS), WriteItems},
    {NAMED(DBCMD_DELETE_ITEM), [](Exchange& x) { x.database().Delete(x.request.Item().uid); }},
    {NAMED(DBCMD_DELETE_ITEMS), DeleteItems},
    {NAMED(DBCMD_GET_ID_LIST),
     [](Exchange& x) { x.answer.Uids(x.database().List(x.request.Wide())); }},
    {NAMED(DBCMD_READ_FILE_DATA), ReadFileData},
    {NAMED(DBCMD_FIND_BEGIN), FindBegin},
    {NAMED(DBCMD_FIND_NEXT), FindNext},
    {NAMED(DBCMD_FIND_END), [](Exchange& x) { x.session.hits.clear(); }},
    {NAMED(DBCMD_CREATE_FOLDER), [](Exchange& x) { x.database().PutFolder(x.request.Folder()); }},
    {NAMED(DBCMD_CHECK_FOLDER), CheckFolder},
    {NAMED(DBCMD_DELETE_FOLDER), [](Exchange& x) { x.database().DeleteFolder(x.request.Wide()); }},
    {NAMED(DBCMD_FOLDER_ENUM_BEGIN), BeginFolders},
    {NAMED(DBCMD_FOLDER_ENUM_NEXT),
     [](Exchange& x) { x.answer.Folder(Advance(x.session.folders)); }},
    {NAMED(DBCMD_FOLDER_ENUM_END), [](Exchange& x) { x.session.folders.clear(); }},
    {NAMED(DBCMD_GET_FOLDER_LIST), ListFolders},
    {NAMED(DBCMD_ADD_LOG_ITEM), [](Exchange& x) { x.database().Log(x.request.Entry()); }},
    {NAMED(DBCMD_READ_CHANGE_LOG), ReadLog},
};
#undef NAMED

const Command& CommandOf(DWORD code) {
  for (const Command& command : kCommands) {
    if (command.code == code) return command;
  }
  Refuse(QV_ERR_NOT_SUPPORTED);
}

class GenericService final : public ComObject<Offer<IRQGenericService, IID_IRQGenericService>> {
 public:
  GenericService() : ComObject("RQGenericService") {}

  HRESULT STDMETHODCALLTYPE OpenSession(DWORD command, BSTR service_name, DWORD reserved,
                                        VARIANT* answer) override {
    return Serve({.name = "OpenSession"}, [&] {
      Required(answer);
      const std::lock_guard lock(mutex_);
      if (command != DBCMD_OPEN_SESSION || ViewOf(service_name) != DB_SERVICE_NAME ||
          reserved != 0 || session_) {
        Refuse(QV_ERR_INVALID_PARAMETER);
      }
      session_.emplace();
      Count(kSessions, +1);
    });
  }

  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE CloseSession(DWORD /*reserved*/) override {
    return Serve({.name = "CloseSession"}, [&] {
      const std::lock_guard lock(mutex_);
      if (!session_) Refuse(QV_ERR_NOT_INITIALIZED);
      session_.reset();
      Count(kSessions, -1);
    });
  }

  HRESULT STDMETHODCALLTYPE Execute(DWORD reserved1, DWORD code, VARIANT request, DWORD reserved2,
                                    VARIANT* answer) override {
    return Answer([&] {
      const Command& command = CommandOf(code);
      const Call call = Describe(command, request.vt == VT_EMPTY ? Bytes() : BytesOf(request));
      Admit(call);
      if (reserved1 != 0 || reserved2 != 0 || Required(answer).vt != VT_EMPTY) {
        Refuse(QV_ERR_INVALID_PARAMETER);
      }
      Run(command, call.Data("request"), *answer);
    });
  }

 private:
  Call Describe(const Command& command, Bytes request) {
    const std::lock_guard lock(mutex_);
    Call call{.name = command.name,
              .device_id = session_ && session_->phone ? session_->phone->id() : String(),
              .arguments = {{"command", command.code}, {"mode", session_ ? session_->mode : 0}}};
    call.arguments.emplace("request", std::move(request));
    return call;
  }

  void Run(const Command& command, ByteView request, VARIANT& answer) {
    const std::lock_guard lock(mutex_);
    if (!session_ || (!session_->phone && command.code != DBCMD_OPEN_DATABASE)) {
      Refuse(QV_ERR_NOT_INITIALIZED);
    }
    Exchange exchange{*session_, RecordReader(request), {}};
    command.run(exchange);
    if (Bytes& bytes = exchange.answer.bytes(); !bytes.empty()) {
      exchange.database().ApplyDamage(command.code, bytes);
      answer = ByteArray(bytes).release();
    }
  }

  std::mutex mutex_;
  std::optional<Session> session_;
};

const ComClass kGenericService(CLSID_RQGenericService, "RQGenericService",
                               MakeObject<GenericService>);

}  // namespace
}  // namespace qvsim
