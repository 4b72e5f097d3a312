/*
 * Tests each path rule through tables of paths and expected results, naming the failing path as a
 * narrowed byte string, with extra cases for the long-path prefix and the choice of the opened
 * path.
 */
#include "windows_path.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The answer for paths with no drive colon.
constexpr std::size_t none = std::wstring::npos;

TEST(DriveColon, StandsAfterALetterAtTheStartOrAfterAPrefix)
{
    struct Case {
        std::wstring path;
        std::size_t colon;
    };
    // A prefix moves the colon from 1 to 5. A digit, two letters before the colon, a digit after a
    // prefix, a lone letter, empty text or a share path give none.
    const std::vector<Case> cases = {
        {L"C:", 1},
        {L"c:\\x.bin", 1},
        {L"z:x.bin", 1},
        {L"\\\\?\\C:\\x", 5},
        {L"\\\\.\\d:", 5},
        {L"x.bin", none},
        {L"1:x", none},
        {L"C", none},
        {L"", none},
        {L"ab:c", none},
        {L"\\\\?\\1:\\x", none},
        {L"\\\\server\\share\\c:", none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(drive_colon(c.path), c.colon) << std::string(c.path.begin(), c.path.end());
}

TEST(NamesAStream, AnyColonButADrivesNamesAStream)
{
    struct Case {
        std::wstring path;
        bool stream;
    };
    // Colons after a drive's, and any colon without a drive, name streams, "::$DATA" and a lone
    // ':' included. A share path has no colon.
    const std::vector<Case> cases = {
        {L"x.out", false},
        {L"C:\\d\\x.out", false},
        {L"C:x.out", false},
        {L"\\\\?\\C:\\x.out", false},
        {L"x.out:s", true},
        {L"C:\\x.out:s", true},
        {L"C:x.out::$DATA", true},
        {L"\\\\?\\C:\\x:s", true},
        {L"d\\C:x", true},
        {L":", true},
        {L"\\\\server\\share\\x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names_a_stream(c.path), c.stream) << std::string(c.path.begin(), c.path.end());
}

TEST(FolderOf, IsThePathUpToItsLastSeparatorOrPastItsDrive)
{
    struct Case {
        std::wstring path;
        std::wstring folder;
    };
    // Either separator counts, the last one decides, and it is kept at the end of the folder. A
    // drive with no separator keeps "C:".
    const std::vector<Case> cases = {
        {L"x.out", L""},
        {L"d\\x.out", L"d\\"},
        {L"d/e\\x.out", L"d/e\\"},
        {L"d\\e/x.out", L"d\\e/"},
        {L"C:x.out", L"C:"},
        {L"C:\\x.out", L"C:\\"},
        {L"\\x.out", L"\\"},
        {L"C:d\\x.out", L"C:d\\"},
        {L"\\\\server\\share\\x.out", L"\\\\server\\share\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folder_of(c.path), c.folder) << std::string(c.path.begin(), c.path.end());
}

TEST(NameBeside, IsTheFolderAsWrittenThenTheFilesOwnName)
{
    // The folder is used as written, even "C:" with no separator, while only the full path's last
    // part is kept, after whichever separator comes last.
    EXPECT_EQ(name_beside(L"d\\", L"C:\\work\\d\\.binconv-a1B2c3"), L"d\\.binconv-a1B2c3");
    EXPECT_EQ(name_beside(L"", L"C:\\work\\.binconv-a1B2c3"), L".binconv-a1B2c3");
    EXPECT_EQ(name_beside(L"C:", L"\\\\?\\C:\\work/.binconv-a1B2c3"), L"C:.binconv-a1B2c3");
    EXPECT_EQ(name_beside(L"d/", L".binconv-a1B2c3"), L"d/.binconv-a1B2c3");
}

TEST(BeyondMaxPath, PrefixesOnlyAPathThatDoesNotFit)
{
    // folder is 250 characters, so a share or prefix before it passes 260. fits is "C:\" plus 256
    // 'x', 259 characters; one more makes 260, and that gets the prefix.
    const std::wstring folder(max_path - 10, L'd');
    std::wstring fits = L"C:\\"; // 259 and its 0, built by appending: g++ 12 -O2 -Wrestrict
    fits.append(max_path - 4, L'x');
    EXPECT_EQ(beyond_max_path(fits), fits);
    EXPECT_EQ(beyond_max_path(fits + L"y"), L"\\\\?\\" + fits + L"y");
    // A share's two leading backslashes are replaced by "\\?\UNC\", keeping the single backslash
    // before "share".
    EXPECT_EQ(beyond_max_path(L"\\\\server\\share\\" + folder),
              L"\\\\?\\UNC\\server\\share\\" + folder);
    // Paths that already have a prefix are kept, however long they are.
    for (const std::wstring& prefixed : {L"\\\\?\\C:\\" + folder, L"\\\\.\\C:\\" + folder})
        EXPECT_EQ(beyond_max_path(prefixed), prefixed);
}

TEST(OpenedPath, IsAsTypedUnlessTheFullFormPassesMaxPath)
{
    // long_full is 264 characters, past max_path, so it replaces the typed name. A short or empty
    // full form leaves the name as typed.
    std::wstring long_full = L"\\\\?\\C:\\";
    long_full.append(max_path, L'x');
    EXPECT_EQ(opened_path(L"x.bin", L"C:\\work\\x.bin"), L"x.bin");
    EXPECT_EQ(opened_path(L"x.bin", L""), L"x.bin"); // the system could not give the full form
    EXPECT_EQ(opened_path(L"d\\x.bin", long_full), long_full);
}

} // namespace
