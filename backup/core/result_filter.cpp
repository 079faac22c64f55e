#include "backup/core/result_filter.h"

#include <array>

#include "frame/failure.h"
#include "frame/pc_file.h"

namespace qvapi {
namespace {

struct ResultRow {
  QVRESULT code;
  std::array<Fate, kResultFilterCount> fates;  // By ResultFilter.
};

// Only reported; ends the pass with the code; ends it as QV_ERR_DEVICE_DISCONNECTED; ends it as
// QV_ERR_OUT_OF_MEMORY.
constexpr Fate kR = Fate::kReported;
constexpr Fate kE = Fate::kEnds;
constexpr Fate kL = Fate::kEndsLost;
constexpr Fate kM = Fate::kEndsNoMemory;

// The columns are in the order of ResultFilter.
// clang-format off
constexpr ResultRow kResultRows[] = {
    //                                step  oper  pass  plat  kelb  kelr  ct-f  ct-s  file  set
    {QV_ERR_INVALID_HANDLE,          {kE,   kE,   kE,   kE,   kE,   kR,   kL,   kR,   kE,   kE}},
    {QV_ERR_OUT_OF_MEMORY,           {kE,   kE,   kE,   kE,   kE,   kR,   kE,   kE,   kE,   kE}},
    {QV_ERR_CANCELLED,               {kE,   kE,   kE,   kE,   kE,   kE,   kE,   kE,   kE,   kE}},
    {QV_ERR_INVALID_STRING,          {kE,   kE,   kE,   kE,   kR,   kR,   kR,   kE,   kE,   kE}},
    {QV_ERR_ACCESS_DENIED,           {kE,   kE,   kE,   kE,   kR,   kR,   kR,   kR,   kR,   kR}},
    {QV_ERR_BACKUP_SERVER_REFUSED,   {kE,   kE,   kE,   kE,   kR,   kR,   kR,   kR,   kE,   kE}},
    {QV_ERR_BACKUP_SERVER_FAILED,    {kE,   kE,   kE,   kE,   kR,   kR,   kR,   kR,   kE,   kE}},
    {QV_ERR_DEVICE_NOT_FOUND,        {kL,   kL,   kL,   kL,   kL,   kR,   kE,   kR,   kL,   kE}},
    {QV_ERR_CONNECTION_FAILED,       {kL,   kL,   kL,   kL,   kL,   kR,   kE,   kR,   kL,   kE}},
    {QV_ERR_DEVICE_DISCONNECTED,     {kL,   kL,   kL,   kL,   kL,   kE,   kE,   kE,   kL,   kE}},
    {QV_ERR_DEVICE_MEMORY_LOW,       {kR,   kE,   kE,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_FILE_NOT_FOUND,          {kR,   kR,   kE,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_PATH_NOT_FOUND,          {kR,   kR,   kE,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_BAD_FILE_NAME,           {kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_FILE_NAME_TOO_LONG,      {kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_FILE_PROTECTED,          {kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kR,   kE}},
    {SystemResult(ERROR_DISK_FULL),  {kR,   kR,   kR,   kM,   kR,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_UNKNOWN,                 {kR,   kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_CONNECTION_REFUSED,      {kR,   kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_FILE_READ,               {kR,   kR,   kR,   kR,   kE,   kR,   kR,   kR,   kR,   kE}},
    {QV_ERR_DEVICE_BLOCKED,          {kR,   kR,   kR,   kR,   kR,   kR,   kE,   kE,   kR,   kE}},
};

// What each filter does with a code in no row.
constexpr std::array<Fate, kResultFilterCount> kOtherCodes =
    {kR,   kR,   kR,   kR,   kR,   kR,   kR,   kR,   kR,   kE};
// clang-format on

}  // namespace

Fate FateOf(ResultFilter filter, QVRESULT result) {
  if (Succeeded(result)) return Fate::kReported;  // Nothing is left of it: QV_OK.
  const auto column = static_cast<size_t>(filter);
  for (const ResultRow& row : kResultRows) {
    if (row.code == result) return row.fates[column];
  }
  return kOtherCodes[column];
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
