// WAP Binary XML, in the dialect of the feature phones' bookmark files. Strings are always UTF-8.
//
// Both classes start without token tables, and Reset loads them. One thread at a time may use one.
#pragma once

#include "frame/bytes.h"
#include "frame/codecs/wbxml_tokens.h"
#include "platform/xml.h"

namespace qvapi {

class CWBXMLDecoder {
 public:
  static constexpr unsigned kMaxDepth = 256;

  // Of one element. Setting an attribute searches all before it, so many would take minutes.
  static constexpr unsigned kMaxAttributes = 256;

  void Reset() { tables_.LoadTables(); }

  // The bytes stay the caller's, and must last until Parse has returned.
  void SetInput(ByteView bytes) { input_ = bytes; }

  // An element or attribute without a known name is dropped with all that it holds.
  //
  //   QV_ERR_BAD_FILE_FORMAT  the input ends too soon, or exceeds a limit
  //   QV_ERR_NOT_FOUND        the root is dropped, or a document without tables has a tag token
  //   QV_ERR_FAILED           a name that XML does not allow
  //   QV_ERR_NOT_INITIALIZED  no input
  QVRESULT Parse();

  // After a failed Parse, that failure and no document. Before any, QV_ERR_FAILED.
  QVRESULT GetDocument(XmlDocument& document) const;

 private:
  CWBXMLTokenTables tables_;
  std::optional<ByteView> input_;
  XmlDocument document_;
  QVRESULT result_ = QV_ERR_FAILED;
};

class CWBXMLEncoder {
 public:
  void Reset() { tables_.LoadTables(); }
  void SetDocument(XmlDocument document) { document_ = std::move(document); }

  // QV_ERR_NOT_INITIALIZED without a document, QV_ERR_FAILED for one without a root element.
  QVRESULT Encode();

  // Empty after a failure.
  ByteView GetOutput() const { return output_; }

 private:
  CWBXMLTokenTables tables_;
  XmlDocument document_;
  Bytes output_;
};

}  // namespace qvapi
