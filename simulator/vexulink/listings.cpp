// The two ways to see what a folder holds: a find, and a listing.
#include "simulator/vexulink/session.h"

using namespace qvsim;

namespace {

// What the folder held when the find began.
struct Find {
  struct Cursor {
    std::vector<FileEntry> entries;
    size_t next = 0;
  };

  std::shared_ptr<Session> session;
  String path;
  Cursor files;
  Cursor folders;
};

HandleTable<Find> g_finds("finds");

template <class Record, class Lend>
QVRESULT FindNext(const char* name, VEXU_FIND handle, Find::Cursor Find::*which, Record* record,
                  Lend lend) {
  return Answer([&] {
    const std::shared_ptr<Find> find = g_finds.Get(handle);
    Record& answer = Required(record);
    find->session->Run({.name = name, .path = find->path}, [&] {
      Find::Cursor& cursor = (*find).*which;
      if (cursor.next == cursor.entries.size()) Refuse(QV_ERR_NO_MORE_ITEMS);
      answer = lend(cursor.entries[cursor.next++]);
    });
  });
}

VEXUAPI_FOLDER_INFO LendFolderInfo(const FileEntry& folder) {
  return {.name = LendString(folder.name),
          .attributes = folder.attributes,
          .modified = folder.modified,
          .memory_type = LendStringOrNull(folder.memory_type)};
}

// Always read whole, since every folder record tells of all that lies below it.
struct Tree {
  FileEntry folder;
  std::vector<FileEntry> files;
  std::vector<Tree> sub_folders;
  DWORD file_count = 0;
  uint64_t bytes = 0;
};

Tree ReadTree(PhoneFiles& files, FileEntry folder) {
  Tree tree{std::move(folder)};
  for (FileEntry& entry : files.List(tree.folder.path)) {
    if (entry.is_folder) {
      const Tree& below = tree.sub_folders.emplace_back(ReadTree(files, std::move(entry)));
      tree.file_count += below.file_count;
      tree.bytes += below.bytes;
    } else {
      ++tree.file_count;
      tree.bytes += entry.size;
      tree.files.push_back(std::move(entry));
    }
  }
  return tree;
}

void Prune(Tree& tree, DWORD options) {
  if (options == VEXU_LIST_FILES) {
    tree.sub_folders.clear();
  } else if (options == VEXU_LIST_SUB_FOLDERS) {
    tree.files.clear();
    for (Tree& below : tree.sub_folders) {
      below.files.clear();
      below.sub_folders.clear();
    }
  } else if (options != VEXU_LIST_TREE && options != VEXU_LIST_TREE_WITH_FILES) {
    Refuse(QV_ERR_INVALID_PARAMETER);
  }
}

VEXUAPI_FOLDER_DETAILS* LendDetails(const Tree& tree) {
  auto* const details = LendArray<VEXUAPI_FOLDER_DETAILS>(1);
  *details = {.size = sizeof *details,
              .name = LendString(tree.folder.name),
              .location = LendString(tree.folder.location),
              .attributes = tree.folder.attributes,
              .modified = tree.folder.modified,
              .memory_type = LendStringOrNull(tree.folder.memory_type),
              .tree_file_count = tree.folder.reported_file_count.value_or(tree.file_count),
              .tree_bytes = tree.bytes};
  return details;
}

void LendListing(const Tree& tree, VEXUAPI_FOLDER_CONTENT* parent,
                 VEXUAPI_FOLDER_CONTENT& listing) {
  listing = {.size = sizeof listing,
             .folder = LendDetails(tree),
             .path = LendString(tree.folder.path),
             .file_count = static_cast<DWORD>(tree.files.size()),
             .files = LendArray<VEXUAPI_FILE_INFO>(tree.files.size()),
             .sub_folder_count = static_cast<DWORD>(tree.sub_folders.size()),
             .sub_folders = LendArray<VEXUAPI_FOLDER_CONTENT>(tree.sub_folders.size()),
             .parent = parent};
  std::ranges::transform(tree.files, listing.files, LendFileInfo);
  for (size_t i = 0; i < tree.sub_folders.size(); ++i) {
    LendListing(tree.sub_folders[i], &listing, listing.sub_folders[i]);
  }
}

void ReleaseListing(VEXUAPI_FOLDER_CONTENT& listing) {
  if (listing.folder) {
    ReleaseString(listing.folder->name);
    ReleaseString(listing.folder->location);
    ReleaseString(listing.folder->memory_type);
  }
  std::ranges::for_each(std::span(listing.files, listing.file_count), ReleaseFileInfo);
  std::ranges::for_each(std::span(listing.sub_folders, listing.sub_folder_count), ReleaseListing);
  ReleaseString(listing.path);
  ReleaseBuffer(listing.folder);
  ReleaseBuffer(listing.files);
  ReleaseBuffer(listing.sub_folders);
  listing = {.size = listing.size};
}

}  // namespace

QVRESULT QVCALL VEXUFindBegin(VEXU_SESSION handle, DWORD options, VEXU_FIND* find_handle,
                              const WCHAR* folder) {
  return WithSession(handle, [&](Session& session) {
    VEXU_FIND& answer = Required(find_handle);
    const auto find = std::make_shared<Find>(Find{Session::Of(handle), session.FolderPath(folder)});
    session.Run({"VEXUFindBegin", {}, find->path, {{"options", options}}}, [&] {
      if (options != VEXU_FIND_FRESH && options != VEXU_FIND_CACHED) {
        Refuse(QV_ERR_INVALID_PARAMETER);
      }
      for (FileEntry& entry : session.files().List(find->path)) {
        (entry.is_folder ? find->folders : find->files).entries.push_back(std::move(entry));
      }
      answer = static_cast<VEXU_FIND>(g_finds.Add(find));
    });
  });
}

QVRESULT QVCALL VEXUFindNextFolder(VEXU_FIND find, VEXUAPI_FOLDER_INFO* info) {
  return FindNext("VEXUFindNextFolder", find, &Find::folders, info, LendFolderInfo);
}

QVRESULT QVCALL VEXUFindNextFile(VEXU_FIND find, VEXUAPI_FILE_INFO* info) {
  return FindNext("VEXUFindNextFile", find, &Find::files, info, LendFileInfo);
}

QVRESULT QVCALL VEXUFindEnd(VEXU_FIND find) {
  return ServeRelease("VEXUFindEnd", [&] { g_finds.Remove(find); });
}

QVRESULT QVCALL VEXUFreeFolderInfo(VEXUAPI_FOLDER_INFO* info) {
  return ServeRelease("VEXUFreeFolderInfo", [&] {
    ReleaseString(Required(info).name);
    ReleaseString(info->memory_type);
  });
}

QVRESULT QVCALL VEXUGetFolderListing(VEXU_SESSION handle, DWORD options, DWORD, const WCHAR* folder,
                                     VEXUAPI_FOLDER_CONTENT* listing, DWORD) {
  return WithSession(handle, [&](Session& session) {
    const String path = session.FolderPath(folder ? folder : QVTEXT(""));
    session.Run({"VEXUGetFolderListing", {}, path, {{"options", options}}}, [&] {
      if (Required(listing).size != sizeof *listing) Refuse(QV_ERR_INVALID_PARAMETER);
      Tree tree = ReadTree(session.files(), session.files().Folder(path));
      Prune(tree, options);
      session.ReportProgress(VEXU_OPERATION_LISTING);
      LendListing(tree, nullptr, *listing);
    });
  });
}

QVRESULT QVCALL VEXUFreeFolderListing(VEXUAPI_FOLDER_CONTENT* listing) {
  return ServeRelease("VEXUFreeFolderListing", [&] { ReleaseListing(Required(listing)); });
}
