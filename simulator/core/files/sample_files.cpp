// Sample user files, spread over the folders that the profile names.
#include <random>

#include "simulator/core/files/phone_files.h"
#include "simulator/core/samples.h"

namespace qvsim {
namespace {

struct FileKind {
  StringView stem;
  StringView extension;
  StringView mime_type;
  size_t max_size;
};

constexpr FileKind kKinds[] = {
    {QVTEXT("Images\\Photo "), QVTEXT(".jpg"), QVTEXT("image/jpeg"), 8000},
    {QVTEXT("Sounds\\Tone "), QVTEXT(".mp3"), QVTEXT("audio/mpeg"), 6000},
    {QVTEXT("Documents\\Résumé "), QVTEXT(".txt"), QVTEXT("text/plain"), 500},
    {QVTEXT("Images\\Holidays\\写真 "), QVTEXT(".png"), QVTEXT("image/png"), 4000},
    {QVTEXT("Videos\\Clip "), QVTEXT(".3gp"), QVTEXT("video/3gpp"), 12000},
};

constexpr int64_t kFirstTime = 1'199'188'800;  // 2008-01-01 12:00 UTC.
constexpr int64_t kSecondsBetweenFiles = 3'607;

void AddSampleFiles(Phone& phone, size_t count) {
  std::vector<String> folders = phone.profile().List("sample_folders");
  std::erase_if(folders, [&](const String& folder) { return !phone.files().Exists(folder); });
  if (folders.empty()) return;

  std::minstd_rand random;
  for (size_t i = 0; i < count; ++i) {
    const FileKind& kind = kKinds[i % std::size(kKinds)];
    Bytes contents(1 + random() % kind.max_size);
    for (uint8_t& byte : contents) byte = static_cast<uint8_t>(random());
    const String path = Concat(folders[i % folders.size()], '\\', kind.stem,
                               qvapi::ToDecimal(i + 1, 4), kind.extension);
    const int64_t time = kFirstTime + static_cast<int64_t>(i) * kSecondsBetweenFiles;
    phone.files().Put(path, contents,
                      {.modified = ToFileTime(time), .mime_type = String(kind.mime_type)});
  }
}

const SampleMaker kFiles("files", AddSampleFiles);

}  // namespace
}  // namespace qvsim
