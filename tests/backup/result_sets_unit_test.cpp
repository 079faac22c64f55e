// The named sets of codes beside the result table agree with its columns.
#include <gtest/gtest.h>

#include "backup/core/result_filter.h"

namespace qvtest {
namespace {

using qvapi::FilterResult;
using qvapi::ResultFilter;

constexpr QVRESULT kSomeCodes[] = {QV_ERR_DEVICE_NOT_FOUND,
                                   QV_ERR_CONNECTION_FAILED,
                                   QV_ERR_DEVICE_DISCONNECTED,
                                   QV_ERR_CONNECTION_BROKEN,
                                   QV_ERR_CANCELLED,
                                   QV_ERR_OUT_OF_MEMORY,
                                   QV_ERR_FAILED,
                                   QV_ERR_NOT_FOUND,
                                   QV_ERR_PATH_NOT_FOUND,
                                   QV_ERR_FOLDER_NOT_FOUND,
                                   QV_ERR_DEVICE_MEMORY_LOW,
                                   QV_ERR_ACCESS_DENIED,
                                   QV_ERR_INVALID_HANDLE,
                                   QV_ERR_UNKNOWN,
                                   QV_ERR_PARTLY_WRITTEN,
                                   QV_OK};

// A lost phone is what the step's filter turns into QV_ERR_DEVICE_DISCONNECTED, and nothing else.
TEST(ResultSets, ALostPhoneIsWhatTheStepFilterTakesForOne) {
  for (const QVRESULT code : kSomeCodes) {
    SCOPED_TRACE(code);
    EXPECT_EQ(qvapi::IsPhoneLost(code),
              FilterResult(ResultFilter::kStep, code) == QV_ERR_DEVICE_DISCONNECTED);
    EXPECT_EQ(qvapi::EndsContact(code), qvapi::IsPhoneLost(code) || code == QV_ERR_CANCELLED);
    EXPECT_EQ(qvapi::EndsWork(code), qvapi::EndsContact(code) || code == QV_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(qvapi::IsMissingContentFolder(code),
              qvapi::IsMissingFolder(code) || code == QV_ERR_NOT_FOUND);
  }
  // A broken transfer may be taken up again: it is reported, and ends nothing by itself.
  EXPECT_FALSE(qvapi::IsPhoneLost(QV_ERR_CONNECTION_BROKEN));
  EXPECT_EQ(FilterResult(ResultFilter::kStep, QV_ERR_CONNECTION_BROKEN), QV_OK);
}

}  // namespace
}  // namespace qvtest
