// The long steps of a secure backup. Each throws only what ends the backup.
#pragma once

#include "backup/handlers/mav_secure/pass.h"

namespace qvapi {

// Asks every owner, and notes in each the files that it has named first.
std::vector<CSPPublicFile> ListPublicFiles(SecurePass& pass);

// Writes the sub-section of those files that the backup does not hold as user files, if any.
void StorePublicFiles(SecurePass& pass, std::vector<CSPPublicFile> files);

// Writes the sub-section of one type of data.
void RequestDataPass(SecurePass& pass, const DataPass& data);

}  // namespace qvapi
