/*
 * Probes the 259/260-character boundary of beyond_max_path, a share path of 265 characters, and
 * paths that already carry either prefix.
 */
#include "long_path.h"

#include <gtest/gtest.h>

namespace {

TEST(BeyondMaxPath, PrefixesOnlyAPathThatDoesNotFit)
{
    const std::wstring folder(max_path - 10, L'd');
    std::wstring fits = L"C:\\"; // 259 and its 0, built by appending: g++ 12 -O2 -Wrestrict
    // 3 plus 256 gives 259 characters, the longest left as it is; the next check's one extra
    // character crosses the limit.
    fits.append(max_path - 4, L'x');
    EXPECT_EQ(beyond_max_path(fits), fits);
    EXPECT_EQ(beyond_max_path(fits + L"y"), L"\\\\?\\" + fits + L"y");
    EXPECT_EQ(beyond_max_path(L"\\\\server\\share\\" + folder),
              L"\\\\?\\UNC\\server\\share\\" + folder);
    for (const std::wstring& prefixed : {L"\\\\?\\C:\\" + folder, L"\\\\.\\C:\\" + folder})
        EXPECT_EQ(beyond_max_path(prefixed), prefixed);
}

} // namespace
