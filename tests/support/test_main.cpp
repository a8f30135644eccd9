#include <gtest/gtest.h>

#include <cstdio>

// ctest reports a test executable as skipped when it exits with this status
// (SKIP_RETURN_CODE), so that a case skipped for want of something (ptrace,
// a privilege) can never pass for one that checked.
constexpr int kSomeSkipped = 77;

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const testing::UnitTest& run = *testing::UnitTest::GetInstance();
  if (result != 0 || run.skipped_test_count() == 0) return result;
  std::printf("%d of %d tests skipped: the reasons are above\n", run.skipped_test_count(),
              run.test_to_run_count());
  return kSomeSkipped;
}
