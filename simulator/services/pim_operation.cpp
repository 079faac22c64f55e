#include "simulator/services/pim_operation.h"

#include "simulator/services/byte_array.h"

namespace qvsim {
namespace {

bool Suits(DWORD action, DWORD target) {
  switch (target) {
    case PIM_TARGET_NEW_ITEM:
      return action == PIM_ACTION_ADD_ITEM;
    case PIM_TARGET_ITEM:
      return action == PIM_ACTION_REPLACE_ITEM || action == PIM_ACTION_DELETE_ITEM;
    case PIM_TARGET_NEW_FOLDER:
      return action == PIM_ACTION_CREATE_FOLDER;
    default:
      return action == PIM_ACTION_DELETE_FOLDER || action == PIM_ACTION_RENAME_FOLDER;
  }
}

// It has one client, who makes one call at a time.
class Operation final : public ComObject<Offer<IRuqPIMOperation, IID_IRuqPIMOperation>,
                                         Offer<IOwnOperation, IID_IOwnOperation>> {
 public:
  Operation(Link link, DWORD content, PimStore& store, DWORD target, PimChange change)
      : ComObject("PIM operation"),
        link_(std::move(link)),
        content_(content),
        store_(store),
        target_(target),
        change_(std::move(change)) {}

  HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }

  HRESULT STDMETHODCALLTYPE Execute(DWORD action, BSTR argument, DWORD format,
                                    VARIANT payload) override {
    return Answer([&] {
      PimChange change = change_;
      change.action = action;
      change.argument = ViewOf(argument);
      change.format = format;
      const bool writes = action == PIM_ACTION_ADD_ITEM || action == PIM_ACTION_REPLACE_ITEM;
      if (writes && payload.vt == VT_EMPTY) Refuse(PIM_E_BAD_REQUEST);
      if (payload.vt != VT_EMPTY) change.payload = BytesOf(payload);
      Admit(Describe("Execute", change));
      if (change_.action != 0 || !Suits(action, target_)) Refuse(PIM_E_BAD_REQUEST);
      change_ = std::move(change);
    });
  }

  HRESULT STDMETHODCALLTYPE GetResult(DWORD* action, BSTR* id) override {
    return Answer([&] {
      Required(action) = change_.action;
      Required(id) = uid_ ? qvapi::Bstr(qvapi::ToDecimal(*uid_)).release() : nullptr;
      return result_;
    });
  }

  bool IsReadyFor(const PimStore& store) override {
    return &store == &store_ && change_.action != 0 && FAILED(result_);
  }

  void Run() override {
    result_ = Serve(Describe("RunOperation", change_), [&] {
      if (link_.lost()) Refuse(QV_ERR_DEVICE_DISCONNECTED);
      uid_ = store_.Apply(change_);
    });
  }

  void Skip(HRESULT reason) override { result_ = reason; }

 private:
  Call Describe(const char* name, const PimChange& change) const {
    return {.name = name,
            .device_id = link_.phone().id(),
            .arguments = {{"content", content_},
                          {"action", change.action},
                          {"uid", change.uid},
                          {"folder", change.path},
                          {"argument", change.argument},
                          {"format", change.format},
                          {"payload", change.payload}}};
  }

  const Link link_;
  const DWORD content_;
  PimStore& store_;
  const DWORD target_;
  PimChange change_;
  HRESULT result_ = QV_ERR_STORE_PENDING;
  std::optional<uint64_t> uid_;
};

}  // namespace

uint64_t ParseItemId(const WCHAR* id) {
  const std::optional<uint64_t> uid = qvapi::ParseUnsigned(ViewOf(id));
  if (!uid) Refuse(PIM_E_BAD_REQUEST);
  return *uid;
}

ComPtr<IUnknown> MakePimOperation(const Link& link, DWORD content, PimStore& store, DWORD target,
                                  const WCHAR* id) {
  PimChange change;
  if (target == PIM_TARGET_ITEM) {
    change.uid = ParseItemId(id);
    if (!store.Has(change.uid)) Refuse(PIM_E_NOT_FOUND);
  } else if (target == PIM_TARGET_FOLDER) {
    change.path = ViewOf(id);
    if (std::ranges::count(store.Folders(), change.path, &PimFolder::path) == 0) {
      Refuse(PIM_E_NOT_FOUND);
    }
  } else if ((target != PIM_TARGET_NEW_ITEM && target != PIM_TARGET_NEW_FOLDER) ||
             !ViewOf(id).empty()) {
    Refuse(PIM_E_BAD_REQUEST);
  }
  return MakeObject<Operation>(link, content, store, target, std::move(change));
}

}  // namespace qvsim
