// The Dubrex codec.
#include "peers/dubrex.h"
#include "platform/xml.h"
#include "simulator/core/backup/dubrex_frame.h"
#include "simulator/services/byte_array.h"
#include "simulator/services/com_class.h"

namespace qvsim {
namespace {

// Refuses text that is not XML.
std::string DocumentOf(StringView text) {
  if (!qvapi::XmlDocument::Parse(text)) Refuse(E_INVALIDARG);
  return ToUtf8(text);
}

// Takes "<ID>n</ID>" and its line feed off a task that continues another.
DWORD TakeTaskId(StringView& task) {
  constexpr StringView kOpen = QVTEXT("<ID>"), kClose = QVTEXT("</ID>\n");
  const size_t close = task.find(kClose);
  if (!task.starts_with(kOpen) || close == StringView::npos) return 0;
  const auto id = qvapi::ParseUnsigned(task.substr(kOpen.size(), close - kOpen.size()));
  if (!id) Refuse(E_INVALIDARG);
  task.remove_prefix(close + kClose.size());
  return static_cast<DWORD>(*id);
}

void HandOut(const DubrexFrame& frame, VARIANT* request) {
  Required(request) = ByteArray(frame.Encode()).release();
}

class Codec final : public ComObject<Offer<IBackupTaskCodec, IID_IBackupTaskCodec>> {
 public:
  Codec() : ComObject("BackupTaskCodec") {}

  HRESULT STDMETHODCALLTYPE EncodeTask(BSTR task, VARIANT* request) override {
    return Serve({.name = "EncodeTask"}, [&] {
      StringView text = RequiredText(task);
      const DWORD id = TakeTaskId(text);
      HandOut({kTask, id, DocumentOf(text)}, request);
    });
  }

  HRESULT STDMETHODCALLTYPE EncodeStatusQuery(DWORD task_id, VARIANT* request) override {
    return Serve({.name = "EncodeStatusQuery"}, [&] { HandOut({kStatusQuery, task_id}, request); });
  }

  // A full buffer is never taken whole, since more may follow it.
  HRESULT STDMETHODCALLTYPE EncodeSupplyData(BSTR sid, DWORD task_id, DWORD max_object_size,
                                             VARIANT* data, VARIANT* request) override {
    return Serve({.name = "EncodeSupplyData"}, [&] {
      const ByteView offered = ViewBytesOf(Required(data));
      const size_t taken =
          std::min<size_t>({offered.size(), max_object_size, DUBREX_MAX_OBJECT_SIZE - 1});
      HandOut({taken == offered.size() ? kLastSupply : kSupply, task_id,
               DocumentOf(RequiredText(sid)), offered.first(taken)},
              request);
      qvapi::Variant rest = ByteArray(offered.subspan(taken));
      VariantClear(data);
      *data = rest.release();
    });
  }

  HRESULT STDMETHODCALLTYPE DecodeReply(VARIANT reply, DWORD* task_id, DWORD* status, BSTR* text,
                                        VARIANT* data) override {
    return Serve({.name = "DecodeReply"}, [&] {
      const DubrexFrame frame = DubrexFrame::Decode(ViewBytesOf(reply));
      Required(task_id) = frame.task_id;
      Required(status) = frame.code;
      Required(text) = qvapi::Bstr(qvapi::FromLatin1(frame.text)).release();
      Required(data) = frame.data.empty() ? VARIANT() : ByteArray(frame.data).release();
    });
  }

  HRESULT STDMETHODCALLTYPE EncodeDocument(BSTR document, VARIANT* request) override {
    return Serve({.name = "EncodeDocument"}, [&] {
      HandOut({kDocument, 0, DocumentOf(RequiredText(document))}, request);
    });
  }

  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
};

const ComClass kCodec(CLSID_BackupTaskCodec, "BackupTaskCodec", MakeObject<Codec>);

}  // namespace
}  // namespace qvsim
