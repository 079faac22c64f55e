#include "simulator/core/backup/data_owners.h"

#include "peers/dubrex.h"
#include "simulator/core/backup/backed_up_store.h"
#include "simulator/core/octets.h"

namespace qvsim {
namespace {

namespace fs = std::filesystem;

constexpr WCHAR kStoreDrive[] = QVTEXT("C");

const ProfileValues kSecurePhone = {
    "mav-secure",
    {
        {"owners", "2000a001"},
        {"owner.2000a001.type", uint64_t{DUBREX_OWNER_PASSIVE}},
        {"owner.2000a001.package", "Photo album"},
        {"owner.2000a001.has_files", 1},
        {"owner.2000a001.public_folders", R"(C:\Data\Images)"},
    },
};

std::span<const BackedUpStore* const> OwningStores(Phone& phone) {
  if (!phone.profile().Flag("owners.stores", true)) return {};
  return BackedUpStore::All();
}

DataOwner FromProfile(const Profile& profile, const String& uid, DWORD default_type) {
  const std::string key = "owner." + ToUtf8(uid) + ".";
  std::vector<String> drives = profile.List(key + "drives");
  if (drives.empty()) drives = {kStoreDrive};
  return {uid,
          profile.Word(key + "type", default_type),
          profile.Word(key + "has_files"),
          profile.Word(key + "status", DUBREX_OWNER_READY),
          profile.Text(key + "package"),
          std::move(drives),
          profile.List(key + "public_folders")};
}

Bytes ReadHostFile(const fs::path& file) {
  Bytes bytes(fs::exists(file) ? static_cast<size_t>(fs::file_size(file)) : 0);
  std::ifstream(file, std::ios::binary)
      .read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes));
  return bytes;
}

}  // namespace

std::vector<DataOwner> ListedOwners(Phone& phone) {
  const Profile profile = phone.profile();
  std::vector<String> uids = profile.List("owners");
  for (const BackedUpStore* store : OwningStores(phone)) {
    uids.emplace_back(store->owner_uid);
  }
  std::vector<DataOwner> owners;
  for (const String& uid : uids) owners.push_back(FromProfile(profile, uid, DUBREX_OWNER_PASSIVE));
  return owners;
}

DataOwner DescribeOwner(Phone& phone, const String& uid) {
  return FromProfile(phone.profile(), uid, DUBREX_OWNER_ACTIVE);
}

OwnerData::OwnerData(Phone& phone, StringView uid, StringView drive, DWORD data_type)
    : phone_(phone) {
  const String name =
      Concat(uid, '-', qvapi::ToLowerAscii(drive), '-', qvapi::ToDecimal(data_type));
  if (!IsStorableName(name)) Refuse(QV_ERR_INVALID_PARAMETER);
  file_ = phone.folder() / "owners" / ToHostPath(name);
  fs::create_directories(file_.parent_path());
  if (data_type != DUBREX_DATA_PASSIVE || drive != kStoreDrive) return;
  for (const BackedUpStore* store : OwningStores(phone)) {
    if (store->owner_uid == uid) store_ = store;
  }
}

const fs::path& OwnerData::Prepare() const {
  if (store_) Put(store_->Save(phone_));
  return file_;
}

uint64_t OwnerData::Size() const { return fs::exists(Prepare()) ? fs::file_size(file_) : 0; }

void OwnerData::Install(const fs::path& staged) const {
  fs::remove(file_);
  fs::rename(staged, file_);
  if (store_) store_->Load(phone_, ReadHostFile(file_));
}

Bytes OwnerData::Get() const { return ReadHostFile(Prepare()); }

void OwnerData::Put(ByteView bytes) const {
  std::ofstream(file_, std::ios::binary) << AsChars(bytes);
}

}  // namespace qvsim
