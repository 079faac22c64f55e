// The identity, memories and properties of the ready-made phones. A store or service adds its own
// values in its own file.
#include "peers/vexulink.h"
#include "simulator/core/phone/profile.h"

namespace qvsim {
namespace {

constexpr uint64_t kGiB = uint64_t{1} << 30;

const ProfileValues kPhone = {
    "phone",
    {
        {"manufacturer", "Qelvo"},
        {"language", "en"},
        {"features", VEXU_FEATURE_FILE_SYSTEM},
        {"media", QV_MEDIA_USB},
        {"memories", "C, E"},
        {"memory.C.type", "DEV"},
        {"memory.C.size", 1 * kGiB},
        {"memory.E.type", "MMC"},
        {"memory.E.size", 8 * kGiB},
        {"property.DMO_AptSupported", "1"},
        {"property.DMO_EveSupported", "1"},
        {"property.DMO_AnnSupported", "1"},
        {"property.DMO_TodoSupported", "1"},
    },
};

const ProfileValues kFeaturePhone = {
    "kel",
    {
        {"device_type", VEXU_DEVICE_KEL},
        {"property.BQAPI_CellularSystem", "GSM"},
        {"property.BQAPI_CalendarServer", "A"},
        {"property.DMO_NoteSupported", "1"},
        {"property.MMSMaxSize", "307200"},
        {"folder.SystemDrive", R"(C:\)"},
        {"folder.Applications", R"(C:\predefjava\predefcollections\)"},
        {"folder.Games", R"(C:\predefjava\predefgames\)"},
        {"folders.user", R"(C:\predefgallery)"},
        {"sample_folders", R"(C:\predefgallery, E:)"},
    },
};

const ProfileValues kMessagePhone = {
    "kel-messages",
    {
        {"friendly_name", "Qelvo K210"},
        {"type_code", "QK-21"},
        {"product_name", "K210"},
        {"software_version", "V 04.10"},
        {"platform_value", 400},
        {"property.Generation", "Vasp"},
        {"property.BQAPI_MSGServer", "0"},
    },
};

const ProfileValues kFilePhone = {
    "kel-files",
    {
        {"friendly_name", "Qelvo K530"},
        {"type_code", "QK-53"},
        {"product_name", "K530"},
        {"software_version", "V 05.30"},
        {"platform_value", 600},
        {"property.Generation", "3"},
        {"property.BQAPI_MSGServer", "1"},
        {"folder.Messages", R"(C:\predefmessages\)"},
        {"folder.Bookmarks", R"(C:\predefbookmarks\bookmarks\)"},
        // What its message store and its setting sets keep as files.
        {"folders.settings", R"(C:\predefhiddenfolder\umo_msg_platform\settings, C:\predefomadm)"},
        {R"(file.C:\predefhiddenfolder\umo_msg_platform\settings\store.cfg)", "store=1"},
        {R"(file.C:\predefomadm\account.cfg)", "account=1"},
    },
};

const ProfileValues kServerPhone = {
    "kel-server",
    {
        {"friendly_name", "Qelvo K750"},
        {"type_code", "QK-75"},
        {"product_name", "K750"},
        {"software_version", "V 07.50"},
        {"property.0x108004.Backup", "Backup"},
        {"property.0x308004.Backup", "application/vnd.qelvo-backup"},
        {"property.0x808004.Backup#BackupSettings",
         "Backup-Start=backup.start#Backup-Stop=backup.stop#"
         "Restore-Start=restore.start#Restore-Stop=restore.stop"},
        {"property.0x808004.Backup#BackupContent",
         "Contacts=contacts.obj#Calendar=calendar.obj#Messages=messages.obj#"
         "Bookmarks=bookmarks.obj#Settings=settings.obj#Applications=applications.obj"},
    },
};

const ProfileValues kSmartphone = {
    "mav",
    {
        {"property.PB_Sync", "28"},
        {"property.DMO_BkMkSupported", "1"},
        {"folders.system", R"(C:\System)"},
    },
};

const ProfileValues kListPhone = {
    "mav-list",
    {
        {"device_type", VEXU_DEVICE_MAV_LIST},
        {"friendly_name", "Qelvo M60"},
        {"type_code", "QM-60"},
        {"product_name", "M60"},
        {"software_version", "V 2.0.6"},
        {"platform_value", 30},
        {"property.Generation", "2.8"},
        {"folders.user", R"(C:\Qelvo)"},
        {"sample_folders", R"(C:\Qelvo, E:)"},
    },
};

const ProfileValues kSecurePhone = {
    "mav-secure",
    {
        {"device_type", VEXU_DEVICE_MAV_SECURE},
        {"friendly_name", "Qelvo M90"},
        {"type_code", "QM-90"},
        {"product_name", "M90"},
        {"software_version", "V 21.0.4"},
        {"platform_value", 520},
        {"property.Generation", "3.2"},
        {"property.DMO_EmailSupported", "1"},
        {"property.0x106004", "1003"},
        {"folders.user", R"(C:\Data)"},
        {"sample_folders", R"(C:\Data, E:)"},
    },
};

}  // namespace
}  // namespace qvsim
