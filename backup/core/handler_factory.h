// How the session makes the classes that lie above it. backup/handler_factory.cpp defines these.
#pragma once

#include <memory>

#include "backup/core/item_find.h"
#include "backup/core/user_files_handler.h"

namespace qvapi {

enum class HandlerKind {
  kContentKel,
  kContentMav,
  kKel,           // Request messages and phone files.
  kBackupServer,  // Feature phones and older smartphones that have one.
  kMavList,
  kMavSecure,
};

// Throws QV_ERR_NOT_SUPPORTED for a kind that has no handler.
std::unique_ptr<CDEHandlerBase> CreateHandler(HandlerKind kind, const HandlerContext& context);

std::unique_ptr<UserFilesHandler> CreateUserFilesHandler(const HandlerContext& context);

// Makes a backup file of an older content file and answers its path. Throws the failure that
// stopped the conversion.
String ConvertOlderFile(const String& path, const HandlerContext& context);

// Opens the file and lists its items of the DE_CONTENT_ `kind`. Throws the failure to open, and
// QV_ERR_NOT_FOUND when it holds none.
std::shared_ptr<CDEItemFind> BeginItemFind(const String& path, DWORD kind, DWORD client_version);

}  // namespace qvapi
