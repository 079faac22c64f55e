#include "simulator/core/phone_database/file_body.h"

#include <qvapi/content_items.h>

#include "peers/phone_database.h"
#include "simulator/core/octets.h"

namespace qvsim {
namespace {

// Each step writes the next values of its sort.
class BodyWriter {
 public:
  BodyWriter(const FileBody& body, DWORD record_size) : body_(body) {
    for (const DWORD word : {body.kind, DWORD{0}, record_size}) AppendLittleEndian(bytes_, word);
  }

  BodyWriter& Texts(size_t count) {
    for (; count > 0; --count, ++texts_) {
      Text(texts_ < body_.texts.size() ? body_.texts[texts_] : String());
    }
    return *this;
  }

  BodyWriter& Words(size_t count) {
    for (; count > 0; --count, ++words_) {
      AppendLittleEndian(bytes_, words_ < body_.words.size() ? body_.words[words_] : DWORD{0});
    }
    return *this;
  }

  BodyWriter& Wide() {
    AppendLittleEndian(bytes_, body_.wide);
    return *this;
  }

  BodyWriter& Data() {
    AppendLittleEndian(bytes_, static_cast<DWORD>(body_.data.size()));
    bytes_.insert(bytes_.end(), body_.data.begin(), body_.data.end());
    return *this;
  }

  BodyWriter& Entries() {
    AppendLittleEndian(bytes_, static_cast<DWORD>(body_.entries.size()));
    for (const auto& entry : body_.entries) {
      AppendLittleEndian(bytes_, DBFILE_SIZE_PLAYLIST_ENTRY);
      for (const String& text : entry) Text(text);
    }
    return *this;
  }

  Bytes Finish() { return std::move(bytes_); }

 private:
  void Text(const String& text) {
    for (const WCHAR unit : text + WCHAR{0}) AppendLittleEndian(bytes_, unit);
  }

  const FileBody& body_;
  size_t texts_ = 0;
  size_t words_ = 0;
  Bytes bytes_;
};

}  // namespace

Bytes EncodeFileBody(const FileBody& body) {
  switch (body.kind) {
    case CA_FILE_KIND_16:
      return BodyWriter(body, DBFILE_SIZE_KIND_16).Texts(18).Words(2).Data().Words(1).Finish();
    case CA_FILE_KIND_32:
      return BodyWriter(body, DBFILE_SIZE_KIND_32)
          .Texts(13)
          .Data()
          .Wide()
          .Words(49)
          .Texts(3)
          .Finish();
    case CA_FILE_KIND_48:
      return BodyWriter(body, DBFILE_SIZE_KIND_48).Texts(7).Data().Wide().Words(8).Finish();
    case CA_FILE_KIND_PLAYLIST:
    case CA_FILE_KIND_ALBUM:
      return BodyWriter(body, DBFILE_SIZE_PLAYLIST).Texts(1).Entries().Words(1).Texts(1).Finish();
    default:
      Refuse(QV_ERR_INVALID_PARAMETER);
  }
}

Bytes EncodeErrorBody(QVRESULT code) {
  return BodyWriter({.kind = DBFILE_KIND_ERROR, .words = {code}}, 0).Words(1).Finish();
}

}  // namespace qvsim
