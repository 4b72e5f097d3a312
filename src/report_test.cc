#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "report.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

// g++ says so by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

// A failed allocation ends the run with one line: nothing more may be allocated to say it.
TEST(DieForMemory, EndsAFailedAllocationWithOneLine)
{
    if (address_sanitizer)
        GTEST_SKIP() << "AddressSanitizer ends a failed allocation itself";
    const auto allocate_too_much = [] {
        std::set_new_handler([] { exit_for_memory(binconv_program); });
        // Called as a function, which the compiler may not drop as it may a new-expression.
        ::operator delete(::operator new(std::numeric_limits<std::size_t>::max() / 2));
    };
    EXPECT_EXIT(allocate_too_much(), testing::ExitedWithCode(1),
                "^binconv: cannot convert: " + errno_text(ENOMEM) + "\n$");
}

// The one line each program's top writes for a failure: its name first, the name given shown
// safely in quotes, left out with its quotes when there is none.
TEST(Report, WritesOneLineNamingTheProgram)
{
    const std::vector<std::pair<failure, std::string>> cases{
        {{"cannot open in-file", "a\x1B[2Jb.bin", "No such file or directory"},
         "binconv-batch: cannot open in-file 'a\\x1B[2Jb.bin': No such file or directory\n"},
        {{"no data name", "", "standard input ended"},
         "binconv-batch: no data name: standard input ended\n"}};
    for (const auto& [fault, line] : cases) {
        testing::internal::CaptureStderr();
        report(batch_program, fault);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
}

} // namespace
