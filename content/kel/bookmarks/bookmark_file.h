// The bookmark files of feature phones: one WBXML document per bookmark, named "bm.bmk",
// "bm000.bmk", "bm001.bmk" and so on in its folder.
#pragma once

#include "content/core/items/records.h"
#include "frame/bytes.h"

namespace qvapi {

inline constexpr StringView kFirstBookmarkFileName = QVTEXT("bm.bmk");

// The name of the n-th further file of a folder: "bm000.bmk", ... "bm999.bmk", "bm1000.bmk".
String NumberedBookmarkFileName(WORD number);

// The document of a bookmark whose URL has been checked. A title that is null or empty is left
// out. Throws QV_ERR_INVALID_PARAMETER when the encoder fails.
Bytes EncodeBookmarkFile(const CA_DATA_BOOKMARK& bookmark);

// Fills an empty record with the title and the URL. A document that decodes but holds no bookmark
// leaves the record empty and succeeds. Answers the decoder's failure.
QVRESULT DecodeBookmarkFile(ByteView file, Owned<CA_DATA_BOOKMARK>& bookmark);

}  // namespace qvapi
