// The bookmarks of phones without bookmark files, one by one through the bookmark requests.
#include "backup/handlers/kel/pass.h"
#include "peers/ruq_backup.h"

namespace qvapi {
namespace {

constexpr DWORD kBookmarksPart = 1;

struct StoredBookmark {
  BYTE kind = 0;
  BYTE flag = 0;
  String title;
  String address;
};

RUQ_BM_SESSION Session() { return {sizeof(RUQ_BM_SESSION), 0}; }

// Reads the bookmark at `index` into `bookmark`, whose texts the answer owns.
struct BookmarkRead {
  BookmarkRead(KelPass& pass, WORD index)
      : answer(pass, RUQ_MSG_BM_READ, {sizeof(RUQ_BM_ENTRY), index, &bookmark}) {}

  RUQ_BM_BOOKMARK bookmark = {sizeof(RUQ_BM_BOOKMARK)};
  KelPass::Answer<RUQ_BM_ENTRY> answer;
};

// A failure that the phone answers is no fault of the library's.
QVRESULT UnlessNegative(QVRESULT result) { return Failed(result) ? QV_ERR_FAILED : result; }

}  // namespace

QVRESULT BackUpBookmarks(KelPass& pass) {
  CFileAccess& file = pass.file();
  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kBookmarksPart});
  file.WriteByte(kRequestForm);
  const uint64_t count_at = file.GetPosition();
  file.WriteDWord(0);
  DWORD count = 0;
  RUQ_BM_SESSION session = Session();
  QVRESULT result = pass.Send(RUQ_MSG_BM_SESSION_BEGIN, &session);
  if (Succeeded(result)) {
    pass.progress().InitProgressStep(100);
    result = CodeOfFailure([&] {
      for (WORD index = 0;; ++index) {
        pass.handler().ThrowIfCancelled();
        const BookmarkRead read(pass, index);
        if (read.answer.raw == RUQ_BM_STATUS_NO_MORE) return QV_OK;
        const DWORD percent = pass.progress().AdvanceProgress();
        if (Failed(read.answer.status)) {
          pass.ReportFailure(read.answer.status, kBookmarksPart);
          pass.Report(
              {.notify_class = DE_NOTIFY_PROGRESS, .value1 = kBookmarksPart, .value2 = percent});
          return UnlessNegative(read.answer.status);
        }
        const RUQ_BM_BOOKMARK& bookmark = *read.answer->bookmark;
        file.WriteWord(bookmark.value);
        file.WriteByte(bookmark.kind);
        file.WriteByte(bookmark.flag != 0);
        file.WriteString(bookmark.title ? bookmark.title : QVTEXT(""));
        file.WriteString(bookmark.address ? bookmark.address : QVTEXT(""));
        ++count;
        pass.Report(
            {.notify_class = DE_NOTIFY_PROGRESS, .value1 = kBookmarksPart, .value2 = percent});
      }
    });
    pass.Send(RUQ_MSG_BM_SESSION_END);
  }
  if (Succeeded(result) && count > 0) file.RewriteAt(count_at, ByteWriter().U32(count).view());
  if (count == 0 && !IsPhoneLost(result) && result != QV_ERR_CANCELLED) result = QV_ERR_NOT_FOUND;
  pass.ReportFailure(result, kBookmarksPart);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kBookmarksPart});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

QVRESULT ClearBookmarks(KelPass& pass) {
  RUQ_BM_SESSION session = Session();
  QVRESULT result = pass.Send(RUQ_MSG_BM_SESSION_BEGIN, &session);
  if (Failed(result)) return result;
  result = CodeOfFailure([&] {
    std::vector<WORD> values;
    for (WORD index = 0;; ++index) {
      pass.handler().ThrowIfCancelled();
      const BookmarkRead read(pass, index);
      if (read.answer.raw == RUQ_BM_STATUS_NO_MORE) break;
      if (Failed(read.answer.status)) return read.answer.status;  // Nothing is deleted.
      values.push_back(read.answer->bookmark->value);
    }
    for (const WORD value : values) {
      pass.handler().ThrowIfCancelled();
      RUQ_BM_DELETE deletion = {sizeof deletion, value};
      const QVRESULT raw = pass.connection().Send(RUQ_MSG_BM_DELETE, &deletion);
      if (raw == RUQ_BM_STATUS_NO_MORE) return QV_ERR_NOT_FOUND;
      if (const QVRESULT deleted = UnlessLost(MapKelStatus(raw)); Failed(deleted)) return deleted;
    }
    return QV_OK;
  });
  pass.Send(RUQ_MSG_BM_SESSION_END);
  ThrowIfFailed(IsPhoneLost(result) || result == QV_ERR_CANCELLED ? result : QV_OK);
  return result;
}

QVRESULT RestoreBookmarks(KelPass& pass) {
  // Read whole before the phone's bookmarks are deleted.
  std::vector<StoredBookmark> stored;
  {
    FieldReader fields = pass.file().Fields();
    for (DWORD count = fields.U32(); count > 0; --count) {
      fields.U16();  // Every bookmark is written as a new one.
      StoredBookmark& bookmark = stored.emplace_back();
      bookmark.kind = fields.U8();
      bookmark.flag = fields.U8() != 0;
      bookmark.title = fields.Text();
      bookmark.address = fields.Text();
    }
  }
  const QVRESULT cleared = ClearBookmarks(pass);
  if (Failed(cleared)) return cleared;

  pass.Report({.notify_class = DE_NOTIFY_BEGIN, .value1 = kBookmarksPart});
  RUQ_BM_SESSION session = Session();
  QVRESULT result = pass.Send(RUQ_MSG_BM_SESSION_BEGIN, &session);
  if (Succeeded(result)) {
    pass.progress().InitProgressStep(static_cast<DWORD>(stored.size()));
    result = CodeOfFailure([&] {
      for (StoredBookmark& bookmark : stored) {
        pass.handler().ThrowIfCancelled();
        RUQ_BM_BOOKMARK record = {sizeof record,         RUQ_BM_NEW,
                                  bookmark.kind,         bookmark.flag,
                                  bookmark.title.data(), bookmark.address.data()};
        const KelPass::Answer<RUQ_BM_ENTRY> written(pass, RUQ_MSG_BM_WRITE,
                                                    {sizeof(RUQ_BM_ENTRY), 0, &record});
        if (Failed(written.status)) {
          pass.ReportFailure(written.status, kBookmarksPart);
          return UnlessNegative(written.status);
        }
        pass.ReportProgress(kBookmarksPart);
      }
      return QV_OK;
    });
  }
  pass.Send(RUQ_MSG_BM_SESSION_END);
  pass.Report({.notify_class = DE_NOTIFY_END, .value1 = kBookmarksPart});
  if (IsPhoneLost(result) || result == QV_ERR_CANCELLED) ThrowError(result);
  return result;
}

}  // namespace qvapi
