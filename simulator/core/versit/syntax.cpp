// Between the tree of objects and its lines of text.
#include <algorithm>

#include "simulator/core/versit/encodings.h"
#include "simulator/core/versit/object.h"

namespace qvsim::versit {
namespace {

constexpr std::string_view kBody = "VBODY";
constexpr std::string_view kBodyEnd = "END:VBODY";
constexpr int kMaxDepth = 8;

// A line of a message's text that could be taken for the end of the body gets one slash more.
bool ResemblesBodyEnd(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of('/'), line.size()));
  return line.starts_with(kBodyEnd);
}

bool IsAscii(std::string_view bytes) {
  return std::ranges::none_of(bytes, [](char byte) { return (byte & 0x80) != 0; });
}

bool IsPrintable(std::string_view bytes) {
  return std::ranges::all_of(bytes, [](char byte) { return byte >= ' ' && byte <= '~'; });
}

class Writer {
 public:
  explicit Writer(std::string_view line_end) : line_end_(line_end) {}

  void WriteObject(const Object& object) {
    WriteLine("BEGIN:" + object.name);
    if (object.name == kBody) WriteBody(object.body);
    for (const Property& property : object.properties) WriteProperty(property);
    for (const Object& child : object.children) WriteObject(child);
    WriteLine("END:" + object.name);
  }

  std::string TakeText() { return std::move(text_); }

 private:
  void WriteLine(std::string_view line) { text_.append(line).append(line_end_); }

  void WriteBody(std::string_view body) {
    for (size_t begin = 0; begin <= body.size();) {
      const size_t end = std::min(body.find('\n', begin), body.size());
      const std::string_view line = body.substr(begin, end - begin);
      if (ResemblesBodyEnd(line)) text_ += '/';
      WriteLine(line);
      begin = end + 1;
    }
  }

  // Readers disagree on whether a fold keeps its blank, so long texts get soft breaks instead.
  void WriteProperty(const Property& property) {
    std::string head = property.name;
    for (const std::string& parameter : property.parameters) head.append(";").append(parameter);
    const std::string& value = property.value;
    if (property.binary) {
      WriteFolded(head + ";ENCODING=BASE64:", EncodeBase64(value));
    } else if (IsPrintable(value) && head.size() + value.size() < kMaxLine) {
      WriteLine(head + ":" + value);
    } else {
      if (!IsAscii(value)) head += ";CHARSET=UTF-8";
      head += ";ENCODING=QUOTED-PRINTABLE:";
      WriteLine(head + EncodeQuotedPrintable(value, head.size(), line_end_));
    }
  }

  void WriteFolded(std::string_view head, std::string_view digits) {
    constexpr size_t kDigitsPerLine = 72;
    WriteLine(head);
    for (size_t at = 0; at < digits.size(); at += kDigitsPerLine) {
      text_ += ' ';
      WriteLine(digits.substr(at, kDigitsPerLine));
    }
    WriteLine("");
  }

  const std::string_view line_end_;
  std::string text_;
};

// How a value travels, as the parameters of its line say.
struct Transfer {
  bool quoted_printable = false;
  bool base64 = false;
  bool latin1 = false;
};

Transfer ReadHead(std::string_view head, Property& property) {
  const std::vector<std::string_view> words = Tokens(head, ";");
  if (words.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
  property.name = ToUpper(words[0].substr(words[0].rfind('.') + 1));  // Without its group.

  Transfer transfer;
  for (const std::string_view written : std::span(words).subspan(1)) {
    const std::string word = ToUpper(written);
    if (word == "ENCODING=QUOTED-PRINTABLE" || word == "QUOTED-PRINTABLE") {
      transfer.quoted_printable = true;
    } else if (word == "ENCODING=BASE64" || word == "ENCODING=B" || word == "BASE64") {
      transfer.base64 = true;
    } else if (word.starts_with("CHARSET=")) {
      transfer.latin1 = word == "CHARSET=ISO-8859-1";
    } else if (const std::string_view key = "TYPE="; word.starts_with(key)) {
      for (const auto type : Tokens(std::string_view(word).substr(key.size()), ",\"")) {
        property.parameters.emplace_back(type);
      }
    } else {
      const size_t key_length = std::min(word.find('='), word.size());
      property.parameters.push_back(word.substr(0, key_length).append(written.substr(key_length)));
    }
  }
  return transfer;
}

class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(text) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (rest_.starts_with(kByteOrderMark)) rest_.remove_prefix(kByteOrderMark.size());
    while (rest_.ends_with('\0')) rest_.remove_suffix(1);
  }

  Object ReadDocument(std::string_view name) {
    const Property first = ReadProperty();
    if (first.name != "BEGIN" || ObjectName(first) != name) Refuse(QV_ERR_BAD_FILE_FORMAT);
    Object object = ReadObject(std::string(name), 1);
    if (rest_.find_first_not_of(" \t\r\n") != std::string_view::npos)
      Refuse(QV_ERR_BAD_FILE_FORMAT);
    return object;
  }

 private:
  static std::string ObjectName(const Property& delimiter) {
    const std::vector<std::string_view> words = Tokens(delimiter.value, " \t");
    if (words.size() != 1) Refuse(QV_ERR_BAD_FILE_FORMAT);
    return ToUpper(words[0]);
  }

  Object ReadObject(std::string name, int depth) {
    if (depth > kMaxDepth) Refuse(QV_ERR_BAD_FILE_FORMAT);
    Object object;
    object.name = std::move(name);
    if (object.name == kBody) {
      object.body = ReadBody();
      return object;
    }
    for (;;) {
      Property property = ReadProperty();
      if (property.name == "END") {
        if (ObjectName(property) != object.name) Refuse(QV_ERR_BAD_FILE_FORMAT);
        return object;
      }
      if (property.name == "BEGIN") {
        object.children.push_back(ReadObject(ObjectName(property), depth + 1));
      } else {
        if (property.name == "VERSION" && depth == 1) version_3_ = property.value == "3.0";
        object.properties.push_back(std::move(property));
      }
    }
  }

  std::string ReadBody() {
    const bool document_has_returns = had_return_;
    std::string body;
    for (std::string_view line; (line = ReadLine()) != kBodyEnd;) {
      if (line.starts_with('/') && ResemblesBodyEnd(line)) line.remove_prefix(1);
      body.append(line).append(had_return_ ? "\r\n" : "\n");
    }
    // The last line end is the document's own.
    if (body.ends_with('\n')) body.pop_back();
    if (document_has_returns && body.ends_with('\r')) body.pop_back();
    return body;
  }

  Property ReadProperty() {
    std::string line;
    while (line.find_first_not_of(" \t") == std::string::npos) line = ReadLine();
    size_t colon = line.find(':');
    while (colon == std::string::npos && AtFold()) {
      const size_t searched = line.size();
      line += ReadLine().substr(1);
      colon = line.find(':', searched);
    }
    if (colon == std::string::npos) Refuse(QV_ERR_BAD_FILE_FORMAT);

    Property property;
    const Transfer transfer = ReadHead(std::string_view(line).substr(0, colon), property);
    property.value = line.substr(colon + 1);
    // What follows BEGIN may be a message's text, where a leading blank is no fold.
    if (property.name != "BEGIN") ReadContinuations(transfer, property.value);

    if (transfer.quoted_printable) property.value = DecodeQuotedPrintable(property.value);
    if (transfer.base64) property.value = DecodeBase64(property.value);
    if (transfer.latin1) property.value = ToUtf8(qvapi::FromLatin1(property.value));
    property.binary = transfer.base64;
    property.escaped = version_3_;
    return property;
  }

  void ReadContinuations(const Transfer& transfer, std::string& value) {
    for (;;) {
      if (transfer.quoted_printable && value.ends_with('=')) {
        value.pop_back();
        value += ReadLine();
      } else if (AtFold()) {
        value += ReadLine().substr(version_3_ ? 1 : 0);  // Before 3.0 the blank is kept.
      } else if (transfer.base64 && AtBareDigits()) {
        value += ReadLine();
      } else {
        return;
      }
    }
  }

  bool AtFold() const { return rest_.starts_with(' ') || rest_.starts_with('\t'); }

  // Some programs do not indent the further lines of a base64 value.
  bool AtBareDigits() const {
    const size_t stop = rest_.find_first_of(":;\r\n");
    return stop != std::string_view::npos && stop > 0 && rest_[stop] != ':' && rest_[stop] != ';';
  }

  std::string_view ReadLine() {
    if (rest_.empty()) Refuse(QV_ERR_BAD_FILE_FORMAT);
    std::string_view line = rest_.substr(0, rest_.find('\n'));
    rest_.remove_prefix(std::min(line.size() + 1, rest_.size()));
    had_return_ = line.ends_with('\r');
    if (had_return_) line.remove_suffix(1);
    return line;
  }

  std::string_view rest_;
  bool had_return_ = false;  // Whether the last line ended in CR LF.
  bool version_3_ = false;
};

}  // namespace

std::string Write(const Object& object) {
  Writer writer(object.name == "VMSG" ? "\n" : "\r\n");
  writer.WriteObject(object);
  return writer.TakeText();
}

Object Parse(std::string_view text, std::string_view name) {
  return Parser(text).ReadDocument(name);
}

}  // namespace qvsim::versit
