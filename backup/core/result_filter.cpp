#include "backup/core/result_filter.h"

#include <array>

#include "frame/pc_file.h"

namespace qvapi {
namespace {

struct ResultRow {
  QVRESULT code;
  std::array<Fate, kResultFilterCount> fates;  // By ResultFilter.
};

constexpr Fate __ = Fate::kReported;
constexpr Fate kE = Fate::kEnds;
constexpr Fate kL = Fate::kEndsLost;
constexpr Fate kM = Fate::kEndsNoMemory;

// A code in no row is only reported by every filter.
constexpr ResultRow kResultRows[] = {
    //                              step op  pass plat kel  ct-f ct-s
    {QV_ERR_INVALID_HANDLE, {kE, kE, kE, kE, kE, kL, __}},
    {QV_ERR_OUT_OF_MEMORY, {kE, kE, kE, kE, kE, kE, kE}},
    {QV_ERR_CANCELLED, {kE, kE, kE, kE, kE, kE, kE}},
    {QV_ERR_INVALID_STRING, {kE, kE, kE, kE, __, __, kE}},
    {QV_ERR_ACCESS_DENIED, {kE, kE, kE, kE, __, __, __}},
    {QV_ERR_BACKUP_SERVER_REFUSED, {kE, kE, kE, kE, __, __, __}},
    {QV_ERR_BACKUP_SERVER_FAILED, {kE, kE, kE, kE, __, __, __}},
    {QV_ERR_DEVICE_NOT_FOUND, {kL, kL, kL, kL, kL, kE, __}},
    {QV_ERR_CONNECTION_FAILED, {kL, kL, kL, kL, kL, kE, __}},
    {QV_ERR_DEVICE_DISCONNECTED, {kL, kL, kL, kL, kL, kE, kE}},
    {QV_ERR_DEVICE_MEMORY_LOW, {__, kE, kE, kE, __, __, __}},
    {QV_ERR_FILE_NOT_FOUND, {__, __, kE, kE, __, __, __}},
    {QV_ERR_PATH_NOT_FOUND, {__, __, kE, kE, __, __, __}},
    {QV_ERR_BAD_FILE_NAME, {__, __, __, kE, __, __, __}},
    {QV_ERR_FILE_NAME_TOO_LONG, {__, __, __, kE, __, __, __}},
    {QV_ERR_FILE_PROTECTED, {__, __, __, kE, __, __, __}},
    {SystemResult(ERROR_DISK_FULL), {__, __, __, kM, __, __, __}},
    {QV_ERR_UNKNOWN, {__, __, __, __, kE, __, __}},
    {QV_ERR_CONNECTION_REFUSED, {__, __, __, __, kE, __, __}},
    {QV_ERR_FILE_READ, {__, __, __, __, kE, __, __}},
    {QV_ERR_DEVICE_BLOCKED, {__, __, __, __, __, kE, kE}},
};

}  // namespace

Fate FateOf(ResultFilter filter, QVRESULT result) {
  for (const ResultRow& row : kResultRows) {
    if (row.code == result) return row.fates[static_cast<size_t>(filter)];
  }
  return Fate::kReported;
}

QVRESULT FilterResult(ResultFilter filter, QVRESULT result) {
  switch (FateOf(filter, result)) {
    case Fate::kReported:
      return QV_OK;
    case Fate::kEnds:
      return result;
    case Fate::kEndsLost:
      return QV_ERR_DEVICE_DISCONNECTED;
    case Fate::kEndsNoMemory:
      return QV_ERR_OUT_OF_MEMORY;
  }
  return result;
}

}  // namespace qvapi
