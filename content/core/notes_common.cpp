#include "content/core/notes_common.h"

#include <qvapi/content.h>

#include "content/core/capability/document.h"

namespace qvapi {
namespace {

constexpr StringView kUnlimited = QVTEXT("unlimited");

String LimitText(std::optional<DWORD> limit) {
  return limit ? ToDecimal(*limit) : String(kUnlimited);
}

}  // namespace

void CheckNoteReadFormat(ItemData data) {
  if (!data.IsRecord()) ThrowError(QV_ERR_INVALID_PARAMETER);
  data.As<CA_DATA_NOTE>();
}

String BuildNotesCapability(std::optional<DWORD> max_length, std::optional<DWORD> max_item_count) {
  const CapabilityElement root =
      CapabilityElement::NewDocument({CA_CONTENT_NOTES, QVTEXT("CA_TARGET_NOTES")});
  const CapabilityElement text =
      root.Add(QVTEXT("field_data")).Add(QVTEXT("field_type"), {1, QVTEXT("TEXT")});
  text.AddFlag(QVTEXT("empty_field_allowed"), false);
  if (!max_length) text.AddComment(QVTEXT("maximum length is not defined"));
  text.Add(QVTEXT("max_length"), LimitText(max_length));
  root.Add(QVTEXT("content_capacity")).Add(QVTEXT("max_item_count"), LimitText(max_item_count));
  return root.DocumentText();
}

}  // namespace qvapi
