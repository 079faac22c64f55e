// The owners' data of a secure backup.
#include "backup/handlers/common/large_file.h"
#include "backup/handlers/mav_secure/backup_steps.h"
#include "frame/retry.h"
#include "platform/clock.h"

namespace qvapi {
namespace {

constexpr SecurePass::Pace kRequesting = {10'000, 2, 90};

// For an owner that is not ready.
constexpr int kMostAttempts = 50;
constexpr DWORD kLastOwnerPauseMs = 200;

constexpr int kToleratedReadFailures = 3;
constexpr StringView kTemporaryPrefix = QVTEXT("DETemp0F6B0B892DBD4cf1AA26762378B9745E");

// Counts the caller on, every ten seconds, while a large owner keeps the progress standing.
class Heartbeat {
 public:
  Heartbeat(SecurePass& pass, const CSPDataOwner& owner)
      : pass_(pass), is_large_(owner.size >= kLargeOwnerSize) {}

  void Beat() {
    const uint64_t now = Clock::Get().TicksMs();
    if (!is_large_ || now - last_ms_ <= kIntervalMs) return;
    last_ms_ = now;
    count_ = std::min(count_ + 1, kHighestCount);
    pass_.Report(
        {.notify_class = DE_NOTIFY_PROGRESS, .value1 = kLargeOwnerValue, .value2 = count_});
  }

 private:
  static constexpr DWORD kLargeOwnerSize = 2'000'000;
  static constexpr DWORD kIntervalMs = 10'000;
  static constexpr DWORD kLargeOwnerValue = 5;
  static constexpr DWORD kHighestCount = 99;

  SecurePass& pass_;
  const bool is_large_;
  uint64_t last_ms_ = Clock::Get().TicksMs();
  DWORD count_ = 0;
};

class DataRequester {
 public:
  DataRequester(SecurePass& pass, int data_type)
      : pass_(pass), handler_(pass.handler()), data_type_(data_type) {}

  // Owners that are not ready are asked again once the others have had their turn. That is not a
  // Retry, which asks one thing again in place: here an owner waits for the others, and the pass
  // pauses only when no other is left to ask.
  void Run() {
    std::deque<Turn> turns = ChooseOwners();
    while (!turns.empty()) {
      handler_.ThrowIfCancelled();
      Turn turn = turns.front();
      turns.pop_front();
      if (!Attempt(*turn.owner)) {
        if (turns.empty()) PauseUnlessCancelled(handler_, kLastOwnerPauseMs);
        ++turn.attempts < kMostAttempts ? turns.push_back(turn)
                                        : Fail(*turn.owner, QV_ERR_FILE_BUSY);
      }
      pass_.Tick(kRequesting);
    }
    handler_.ThrowIfCancelled();
  }

 private:
  struct Turn {
    CSPDataOwner* owner;
    int attempts = 0;
  };

  std::deque<Turn> ChooseOwners() const {
    std::deque<Turn> turns;
    for (auto& [uid, chain] : pass_.service().owners()) {
      if (chain.front().transfer_type > DWORD{kHighestType}) continue;
      const auto fits = [&](const CSPDataOwner& owner) { return owner.FitsPass(data_type_); };
      if (const auto found = std::ranges::find_if(chain, fits); found != chain.end()) {
        turns.push_back({&*found});
      }
    }
    return turns;
  }

  // False while the owner is not ready.
  bool Attempt(CSPDataOwner& owner) {
    if (owner.is_active() && data_type_ != DUBREX_DATA_SYSTEM_FILES) {
      if (owner.status != DUBREX_OWNER_READY && owner.status != DUBREX_OWNER_PASSIVE_ONLY) {
        const QVRESULT asked =
            CodeOfFailure([&] { pass_.service().GetDataOwnerStatusOne(owner, data_type_); });
        if (Failed(asked)) Fail(owner, asked);
      }
      if (owner.status != DUBREX_OWNER_READY) return owner.status != DUBREX_OWNER_NOT_READY;
    }
    for (const String& drive : pass_.drives().ActiveAmong(owner.drives)) {
      handler_.ThrowIfCancelled();
      const QVRESULT result = Transfer(owner, drive);
      Succeeded(result) ? pass_.selection().MarkTransferred(owner.uid) : Fail(owner, result);
    }
    return true;
  }

  void Fail(const CSPDataOwner& owner, QVRESULT result) {
    handler_.ThrowIfCancelled();
    pass_.selection().ReportOwnerFailure(owner.uid, result);
    ThrowIfFailed(CDEHandlerBase::FilterResult(result));
  }

  // A failure of the backup file and a cancel are thrown; every other failure leaves no record.
  QVRESULT Transfer(const CSPDataOwner& owner, const String& drive) {
    TemporaryFile temporary;
    PcFile data;
    DataRecord record = {owner.uid, SignedDecimal(owner.type), SignedDecimal(data_type_), drive};
    const QVRESULT fetched = CodeOfFailure([&] {
      ThrowIfNotWritten(temporary.Create(kTemporaryPrefix, QVTEXT(".dat")));
      ThrowIfNotWritten(data.Open(temporary.path(), PcFile::Mode::kCreate));
      Heartbeat heartbeat(pass_, owner);
      pass_.service().RequestData(owner, drive, data_type_, [&](ByteView bytes) {
        ThrowIfNotWritten(data.Write(bytes));
        record.size += bytes.size();
        heartbeat.Beat();
      });
    });
    return Failed(fetched) ? fetched : WriteDataRecord(record, data);
  }

  QVRESULT WriteDataRecord(const DataRecord& record, PcFile& data) {
    const uint64_t start = pass_.file().GetPosition();
    WriteDataHead(pass_.file(), record);
    const auto write = [&](ByteView chunk) { pass_.file().WriteBytes(chunk); };
    if (Succeeded(ReadInChunks(handler_, data, record.size, write, kToleratedReadFailures))) {
      return QV_OK;
    }
    pass_.file().TakeBackTo(start);
    return QV_ERR_FILE_READ;
  }

  SecurePass& pass_;
  CDEHandlerBase& handler_;
  const int data_type_;
};

}  // namespace

void RequestDataPass(SecurePass& pass, const DataPass& data) {
  pass.file().BeginSubSection(data.id);
  DataRequester(pass, data.data_type).Run();
  WriteEndOfData(pass.file());
  pass.file().EndSubSection();
}

}  // namespace qvapi
