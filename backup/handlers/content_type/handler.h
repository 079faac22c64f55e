// The content-type handler: contacts, caller groups, calendar, notes, messages and bookmarks go
// through the content connections, content by content, into sections of their own. Both phone
// families write the same sections, and either restores what either wrote.
#pragma once

#include <map>

#include "backup/core/handler_base.h"
#include "backup/handlers/common/content_parts.h"
#include "backup/handlers/content_type/bridge.h"
#include "content/core/operation_buffer.h"

namespace qvapi {

// Where the two families differ. Everything else is common.
struct ContentTypePlatform {
  bool feature_phone;
  ResultFilter filter;       // Of every step.
  DWORD list_options;        // Of every listing in a backup.
  DWORD clear_list_options;  // Of the listing whose items a clearing deletes.
  DWORD clear_bit;           // Of the clearing word, for all but messages.
};

extern const ContentTypePlatform kFeaturePhoneContentTypes;
extern const ContentTypePlatform kSmartphoneContentTypes;

// One open content, with its operation buffer. Both end with it.
struct OpenContent {
  ConnectionOwner connection;
  ClosingPtr<COperationBuffer> buffer;
  // A smartphone class reports the progress of a commit through its connection, but for its
  // messages; every other content through its buffer.
  bool reports_through_connection = false;
};

// A contact of this pass, so that caller groups can name it: in a backup by its identifier on
// the phone, in a restore by the identifier that its commit gave it.
struct ContactIndexEntry {
  std::optional<CA_ITEM_ID> id;
  bool failed = false;
};

// Backup and Restore answer the pass's result, the first content's code that ends the pass; what a
// content throws past its workers ends the pass at once.
class CDECTHandler final : public CDEHandlerBase {
 public:
  CDECTHandler(const HandlerContext& context, const ContentTypePlatform& platform);

  QVRESULT Backup(const PassRequest& request) override;
  QVRESULT Restore(const PassRequest& request) override;

  // What is left of a failure: the code when it ends the pass, or QV_OK for one to be reported.
  QVRESULT CheckStepResult(QVRESULT result) const;

  const ContentTypePlatform& platform() const { return platform_; }

  // ---- For the workers.

  DWORD operation() const { return operation_; }
  void Report(const Notice& notice) { NotifyProgress(operation_, notice); }

  // The content's connection, opened with the 0x1300/0x1400 notifications of `part` unless it is
  // null; and a buffer for it. The device's access table chooses the class, unless `access` does.
  // Throws the failure to open.
  OpenContent Open(DWORD target, DWORD content, const DWORD* part,
                   std::optional<Access> access = std::nullopt);

  // Whether the caller asked for the content to be cleared before it is restored.
  bool ClearsFirst(bool message_content) const;

  // What is left of a clearing's result: QV_OK when the content was cleared or had nothing to clear
  // (QV_ERR_NOT_FOUND), else the failure. A content that could not be cleared is not written
  // either, so that nothing lands beside what it was to replace: it ends with the failure, which
  // its end tells, and the phone keeps it as it was.
  static QVRESULT CheckClearing(QVRESULT cleared);

  // Commits, with the bridge reporting unless `quiet`, and adds the result item of a non-negative
  // commit. Answers the commit's result, or the lost phone or full memory of one of its items.
  QVRESULT CommitRestore(OpenContent& open, DWORD content, DWORD part, CommitResults& results,
                         bool quiet = false);

  // Adds the result item of a content or part that was committed.
  struct WriteCounts {
    DWORD handled = 0;
    DWORD written = 0;  // Without a failure.
  };
  void RecordContentResult(DWORD content, DWORD part, WriteCounts counts);

  StepProgress& progress() { return progress_; }
  CDEOperNotify& bridge() { return bridge_; }
  std::vector<ContactIndexEntry>& contact_index() { return contact_index_; }
  DWORD clear_word() const { return clear_word_; }
  DWORD source_device() const { return source_device_; }

 private:
  const ContentTypePlatform& platform_;
  DWORD operation_ = 0;
  StepProgress progress_;
  CDEOperNotify bridge_;
  std::vector<ContactIndexEntry> contact_index_;
  DWORD clear_word_ = 0;
  DWORD source_device_ = 0;
};

// The records of one content that a restore buffers. A write that answers anything but QV_OK, a
// converter's positive refusal too, leaves its record out, and the refusal is reported.
class RecordWrites {
 public:
  RecordWrites(CDECTHandler& handler, DWORD content, DWORD part)
      : handler_(handler), content_(content), part_(part) {}

  // Answers whether the record was taken.
  bool Take(QVRESULT written);

  DWORD taken() const { return taken_; }
  // Records came and none was taken: nothing of the content is committed, not even its clearing,
  // and the content answers the last refusal.
  bool AllRefused() const { return taken_ == 0 && refusal_ != QV_OK; }
  QVRESULT refusal() const { return refusal_; }

 private:
  CDECTHandler& handler_;
  DWORD content_;
  DWORD part_;
  DWORD taken_ = 0;
  QVRESULT refusal_ = QV_OK;
};

// The item writes of a commit.
CDECTHandler::WriteCounts CountWrites(const CommitResults& results);

// The code of the first item deletion of a commit that the phone refused, or QV_OK.
QVRESULT FirstRefusedDeletion(const CommitResults& results);

}  // namespace qvapi
