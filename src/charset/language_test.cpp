// An ICU call that fails under --lang stops the run: for want of memory as exhausted
// memory does, otherwise with ICU's own name for the error. It never goes on with an
// empty key or a guessed heading.
#include "charset/language.h"

#include <gtest/gtest.h>

#include <unicode/utypes.h>

#include <new>

#include "base/fatal.h"

namespace idxfmt {
namespace {

TEST(LanguageOrder, IcuFailuresStopTheRun) {
  EXPECT_THROW(stop_for_icu_error(U_MEMORY_ALLOCATION_ERROR, "make a collation key"), std::bad_alloc);
  try {
    stop_for_icu_error(U_INVALID_FORMAT_ERROR, "find a key's heading");
    ADD_FAILURE() << "no stop";
  } catch (const fatal_error& e) {
    EXPECT_STREQ(e.what(), "ICU could not find a key's heading (U_INVALID_FORMAT_ERROR).\n");
  }
}

}  // namespace
}  // namespace idxfmt
