// Turns an older content file into a backup file beside it, whose sections the restore reads.
#pragma once

#include "backup/core/handler_base.h"

namespace qvapi {

// Reads the source and writes a backup file at `target`; a failed writing deletes the target.
// Reports the reading and the writing to `sink` as the conversion notifications of a restore.
// Throws the first failure.
void ConvertKpxFile(const String& source, const String& target, CHandlerNotify& sink);

// Converts, then moves the source to its ".old" name and the result to the source's name with
// ".qvk" for ".kpx". Answers the path to restore from.
String ConvertBeforeRestore(const String& source, CHandlerNotify& sink);

}  // namespace qvapi
