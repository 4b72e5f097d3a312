// What only Windows has: raw bytes through text streams, UTF-16 names, backslashes and drive
// letters, device names, the read-only attribute.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tool_test.h"
#include "case_label_test_support.h"

// The system's text for an error, as the tool gives it.
std::string system_message(unsigned long error);

namespace {

using ::PrintTo;

TEST_F(Binconv, EveryByteValueIsCarriedAsItIs)
{
    std::string in_file;
    for (int round = 0; round < 4; ++round)
        for (int byte = 0; byte < 256; ++byte)
            in_file += static_cast<char>(byte);
    write_file(file("in.bin"), in_file);
    const std::string data_name = "\x1A\x80\xFFname";

    const Result r = run("in.bin " + data_name + " out.bin\r\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, data_name));
    EXPECT_SAME_BYTES(read_file(file("in.bin")), in_file);
}

struct NameCase {
    std::string label;
    std::string in_name;
    std::string out_name;
    std::string out_file; // where the out-file lands, with '/'
};

class Names : public Binconv, public testing::WithParamInterface<NameCase> {};

TEST_P(Names, OpenTheFileOfThatName)
{
    const NameCase& c = GetParam();
    fs::create_directory(file("sub"));
    const std::string in_file = sample_bytes(300);
    write_file(file("sub/in.bin"), in_file);
    write_file(file("caf\xC3\xA9.bin"), in_file);

    const Result r = run(c.in_name + " N " + c.out_name + "\n");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file(c.out_file)), expected_out_file(in_file, "N"));
    EXPECT_EQ(GetFileAttributesW(file(c.out_file).c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U)
        << "the temporary file is hidden, its out-file is not";
    EXPECT_EQ(snapshot(work_).size(), 4U) << "no temporary file may be left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    testing::Values(NameCase{"Unicode", "caf\xC3\xA9.bin", "\xE5\x90\x8D\xE5\x89\x8D.out",
                             "\xE5\x90\x8D\xE5\x89\x8D.out"},
                    NameCase{"Backslashes", "sub\\in.bin", "sub\\out.bin", "sub/out.bin"},
                    NameCase{"Slashes", "sub/in.bin", "sub/out.bin", "sub/out.bin"},
                    NameCase{"UpAFolder", "sub\\in.bin", "sub\\..\\x.out", "x.out"}),
    case_label);

TEST_F(Binconv, AbsoluteNameWithADriveLetter)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    const std::u8string absolute = file("abs.out").u8string();
    ASSERT_EQ(absolute.at(1), u8':');

    const Result r = run("in.bin N " + std::string(absolute.begin(), absolute.end()));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("abs.out")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, DeviceNameIsWrittenThroughAndNothingIsCreated)
{
    write_file(file("in.bin"), sample_bytes(50));

    const Result r = run("in.bin N NUL");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(work_).size(), 1U);
}

// Windows says only "Access denied" for a folder opened as a file, however it is spelt.
INSTANTIATE_TEST_SUITE_P(
    WindowsCases, Refuses,
    testing::Values(FailureCase{"InFileIsAFolderWithABackslash", "folder\\ N out.bin\n", prompts(1),
                                message("cannot open in-file 'folder\\'", "it is a folder")},
                    FailureCase{"InFileIsTheCurrentFolder", ". N out.bin\n", prompts(1),
                                message("cannot open in-file '.'", "it is a folder")},
                    FailureCase{"OutFileIsADriveRoot", "in.bin N C:\\\n", prompts(),
                                message("cannot open out-file 'C:\\'", "it is a folder")}),
    case_label);

TEST_F(Binconv, ReadOnlyOutFileIsRefusedAndLeftAlone)
{
    write_file(file("in.bin"), sample_bytes(50));
    write_file(file("ro.bin"), "read-only");
    ASSERT_NE(SetFileAttributesW(file("ro.bin").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    const auto before = snapshot(work_);

    const Result r = run("in.bin N ro.bin");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot open out-file 'ro.bin'", fault_text(Fault::not_writable)));
    EXPECT_EQ(snapshot(work_), before);
    SetFileAttributesW(file("ro.bin").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The text as UTF-16 with its byte-order mark, as Notepad and PowerShell 5's ">" save it:
// Windows' own wide characters, little-endian, or with the bytes of each swapped.
std::string utf16_with_mark(const std::wstring& text, bool little_endian)
{
    std::wstring marked = L"\uFEFF" + text;
    if (!little_endian) {
        std::wstring swapped(marked.size(), L'\0');
        const auto size = static_cast<int>(marked.size());
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_BYTEREV, marked.data(), size, swapped.data(),
                      size, nullptr, nullptr, 0);
        marked = swapped;
    }
    return {reinterpret_cast<const char*>(marked.data()), marked.size() * sizeof(wchar_t)};
}

// Answers as Windows programs write them: cmd's echo in the ANSI code page when there is no
// console, editors with a byte-order mark, in UTF-8 or UTF-16.
struct AnswersCase {
    std::string label;
    std::string in_name; // UTF-8
    std::string input;
    std::string out_name; // UTF-8
};

class WindowsAnswers : public Binconv, public testing::WithParamInterface<AnswersCase> {};

TEST_P(WindowsAnswers, NameTheFilesTyped)
{
    const AnswersCase& c = GetParam();
    const std::string in_file = sample_bytes(50);
    write_file(file(c.in_name), in_file);

    const Result r = run(c.input);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file(c.out_name)), expected_out_file(in_file, "N"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsAnswers,
    testing::Values(
        // "café.bin N café.out" as cmd's echo writes it into a pipe, in code page 1252.
        AnswersCase{"AnsiCodePage", "caf\xC3\xA9.bin", "caf\xE9.bin N caf\xE9.out\r\n",
                    "caf\xC3\xA9.out"},
        AnswersCase{"ByteOrderMark", "in.bin", "\xEF\xBB\xBFin.bin\r\nN\r\nout.bin\r\n", "out.bin"},
        AnswersCase{"Utf16LittleEndian", "\xE6\x97\xA5\xE6\x9C\xAC.bin",
                    utf16_with_mark(L"\u65E5\u672C.bin\r\nN\r\n\U0001F600.out\r\n", true),
                    "\xF0\x9F\x98\x80.out"},
        AnswersCase{"Utf16BigEndian", "caf\xC3\xA9.bin",
                    utf16_with_mark(L"caf\u00E9.bin N caf\u00E9.out", false), "caf\xC3\xA9.out"}),
    case_label);

TEST_F(Binconv, NamesCopiedAsPathsLoseTheirQuotes)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    const std::u8string absolute = file("out.bin").u8string();

    const Result r =
        run("\"in.bin\" \"N\" \"" + std::string(absolute.begin(), absolute.end()) + "\"");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "\"N\""))
        << "a data name is stored as typed";
}

TEST_F(Binconv, QuotedNameWithABlankIsRefusedNamingTheBatchConverter)
{
    write_file(file("my file.bin"), sample_bytes(50));
    const auto before = snapshot(work_);

    const Result r = run("\"my file.bin\" N out.bin");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, prompts(1));
    EXPECT_EQ(r.err, message("cannot use in-file name '\"my'",
                             "names with blanks cannot be answers: convert such a file with "
                             "binconv-batch"));
    EXPECT_EQ(snapshot(work_), before);
}

// Piped in the ANSI code page (1252), as cmd's echo writes without a console: shown as the
// characters of the name that was opened, not as its bytes.
TEST_F(Binconv, NamePipedInACodePageIsShownAsItsCharacters)
{
    const Result r = run("caf\xE9.bin N out.bin\r\n");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot open in-file 'caf\xC3\xA9.bin'",
                             system_message(ERROR_FILE_NOT_FOUND)));
}

// So are the names refused as answers: one in an unended quote, and one too long.
TEST_F(Binconv, RefusedAnswerPipedInACodePageIsShownAsItsCharacters)
{
    std::string long_name;
    std::string long_shown;
    for (int i = 0; i < 70; ++i) {
        long_name += "caf\xE9";
        if (i < 64)
            long_shown += "caf\xC3\xA9";
    }

    const Result quoted = run("\"caf\xE9 N out.bin\r\n");
    const Result too_long = run(long_name + " N out.bin\r\n");

    EXPECT_EQ(quoted.err, message("cannot use in-file name '\"caf\xC3\xA9'",
                                  "names with blanks cannot be answers: convert such a file with "
                                  "binconv-batch"));
    EXPECT_EQ(too_long.err,
              message("cannot use in-file name '" + long_shown + "'", "longer than 255 bytes"));
}

TEST_F(Binconv, Utf16AnswersWithoutAMarkAreRefused)
{
    const Result r = run(std::string("i\0n\0.\0b\0i\0n\0", 12));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot use in-file name 'i\\x00n\\x00.\\x00b\\x00i\\x00n\\x00'",
                             "it holds a 0 byte"));
}

TEST_F(Binconv, HiddenOutFileIsReplacedAndStaysHidden)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    write_file(file("h.out"), "old");
    ASSERT_NE(SetFileAttributesW(file("h.out").c_str(), FILE_ATTRIBUTE_HIDDEN), 0);

    const Result r = run("in.bin N h.out");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("h.out")), expected_out_file(in_file, "N"));
    EXPECT_NE(GetFileAttributesW(file("h.out").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
    SetFileAttributesW(file("h.out").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The out-file held as a virus scanner or an indexer holds a file: open to read, letting others
// read and write it but not delete or rename it.
HANDLE hold(const fs::path& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Whether one of the tool's temporary files is in the folder, and whether it is hidden.
struct TempSeen {
    bool any = false;
    bool hidden = false;
};

TempSeen look_for_temp(const fs::path& dir)
{
    TempSeen seen;
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((dir / ".binconv-*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return seen;
    do {
        seen.any = true;
        seen.hidden = seen.hidden || (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    } while (FindNextFileW(search, &found) != 0);
    FindClose(search);
    return seen;
}

TEST_F(Binconv, OutFileHeldForAMomentIsReplacedOnceLetGo)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    write_file(file("out.bin"), "old");
    HANDLE held = hold(file("out.bin"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Lets go a moment after the tool's temporary file shows, watching it meanwhile.
    std::atomic<bool> seen_hidden = false;
    std::thread scanner([&] {
        using std::chrono::steady_clock;
        auto let_go = steady_clock::now() + std::chrono::seconds(10);
        bool seen = false;
        while (steady_clock::now() < let_go) {
            const TempSeen temp = look_for_temp(work_);
            if (temp.any && !seen)
                let_go = steady_clock::now() + std::chrono::milliseconds(300);
            seen = seen || temp.any;
            seen_hidden = seen_hidden || temp.hidden;
            Sleep(5);
        }
        CloseHandle(held);
    });

    const Result r = run("in.bin N out.bin");
    scanner.join();

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
    EXPECT_TRUE(seen_hidden) << "the temporary file is hidden while it waits";
    EXPECT_EQ(GetFileAttributesW(file("out.bin").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
    EXPECT_EQ(snapshot(work_).size(), 2U) << "no temporary file or old content may be left";
}

TEST_F(Binconv, OutFileHeldTooLongIsLeftAsItWas)
{
    write_file(file("in.bin"), sample_bytes(50));
    write_file(file("out.bin"), "old");
    const auto before = snapshot(work_);
    HANDLE held = hold(file("out.bin"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Result r = run("in.bin N out.bin");
    CloseHandle(held);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot replace out-file 'out.bin'",
                             system_message(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(snapshot(work_), before);
}

// binconv-batch goes on after a file whose out-file it cannot write, whichever step of the
// replacement failed, as it does after one it cannot read: each leaves the folder as it was.
TEST_F(Binconv, BatchGoesOnAfterOutFilesItCannotReplace)
{
    const std::string in_file = sample_bytes(40);
    for (const char* stem : {"ro", "held", "good"})
        write_file(file(std::string(stem) + ".bin"), in_file);
    write_file(file("ro.out"), "read-only");
    ASSERT_NE(SetFileAttributesW(file("ro.out").c_str(), FILE_ATTRIBUTE_READONLY), 0);
    write_file(file("held.out"), "old");
    const auto before = snapshot(work_);
    HANDLE held = hold(file("held.out"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Result r = run(Launch{.args = {"ro.bin", "held.bin", "good.bin"}, .batch = true});
    CloseHandle(held);
    SetFileAttributesW(file("ro.out").c_str(), FILE_ATTRIBUTE_NORMAL);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "converted 'good.bin' into 'good.out'" + line_end());
    EXPECT_EQ(r.err,
              "binconv-batch: cannot open out-file 'ro.out': " + fault_text(Fault::not_writable) +
                  line_end() + "binconv-batch: cannot replace out-file 'held.out': " +
                  system_message(ERROR_SHARING_VIOLATION) + line_end());
    EXPECT_TRUE(read_file(file("good.out")) == expected_out_file(in_file, "good"));
    auto after = snapshot(work_);
    EXPECT_TRUE(after.erase("good.out") == 1 && after == before) << "nothing else is written";
}

// The out-file held as a program that reads it holds it: others may read it, not change it, so
// that even the tool's first open of it fails.
HANDLE hold_for_reading(const fs::path& path)
{
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

TEST_F(Binconv, OutFileHeldForReadingForAMomentIsConvertedOnceLetGo)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    write_file(file("out.bin"), "old");
    // Held from before the tool starts, let go 0.8 s later: within the second that it waits.
    HANDLE held = hold_for_reading(file("out.bin"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread holder([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        CloseHandle(held);
    });

    const Result r = run("in.bin N out.bin");
    holder.join();

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
    EXPECT_EQ(snapshot(work_).size(), 2U) << "no temporary file or old content may be left";
}

TEST_F(Binconv, OutFileHeldForReadingLongerThanTheToolWaitsIsLeftAsItWas)
{
    write_file(file("in.bin"), sample_bytes(50));
    write_file(file("out.bin"), "old");
    const auto before = snapshot(work_);
    // Held until the tool has ended, however long it takes to give up.
    HANDLE held = hold_for_reading(file("out.bin"));
    ASSERT_NE(held, INVALID_HANDLE_VALUE);

    const Result r = run("in.bin N out.bin");
    CloseHandle(held);

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              message("cannot open out-file 'out.bin'", system_message(ERROR_SHARING_VIOLATION)));
    EXPECT_EQ(snapshot(work_), before) << "old bytes kept, no temporary file left";
}

// An out-file whose own path just fits in MAX_PATH: its temporary file and the old content's
// backup, 15 characters longer, do not, and are made all the same.
TEST_F(Binconv, OutFileNearMaxPathIsReplaced)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    const std::wstring folder = work_.wstring() + L"\\" + std::wstring(100, L'd');
    const std::size_t length = 255 - folder.size() - 1;
    const std::wstring out_name = folder + L"\\" + std::wstring(length, L'o');
    ASSERT_NE(CreateDirectoryW(folder.c_str(), nullptr), 0);
    write_file(out_name, "old");
    const std::u8string typed = fs::path(out_name).u8string();

    const Result r = run("in.bin N " + std::string(typed.begin(), typed.end()));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_SAME_BYTES(read_file(out_name), expected_out_file(in_file, "N"));
    EXPECT_EQ(snapshot(work_).size(), 3U) << "no temporary file or old content may be left";
}

TEST_F(Binconv, StreamNameIsRefused)
{
    write_file(file("in.bin"), sample_bytes(50));
    write_file(file("x.bin"), "kept");
    const auto before = snapshot(work_);

    const Result r = run("in.bin N x.bin:stream");

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot open out-file 'x.bin:stream'", "it names a stream of a file"));
    EXPECT_EQ(snapshot(work_), before);
}

// Byte 0x81 is the C1 control U+0081 in code page 1252: the name opened holds it, and the
// message shows that character escaped.
TEST_F(Binconv, ControlCharacterPipedInACodePageIsShownEscaped)
{
    const Result r = run("no\x81such.bin N out.bin");

    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("binconv: cannot open in-file 'no\\xC2\\x81such.bin': "))
        << r.err;
}

TEST_F(Binconv, ClosedStandardOutputGivesTheSystemsReason)
{
    write_file(file("in.bin"), sample_bytes(50));

    const Result r = run(Launch{.input = "in.bin N out.bin", .output = Output::closed_pipe});

    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err == message("cannot write standard output", system_message(ERROR_NO_DATA)) ||
                r.err == message("cannot write standard output", system_message(ERROR_BROKEN_PIPE)))
        << r.err;
    EXPECT_FALSE(fs::exists(file("out.bin")));
}

// What Explorer shows of the program: its version resource, and the manifest that has it run as
// the invoking user.
TEST(Program, CarriesItsVersionAndManifest)
{
    const std::wstring tool = fs::path(BINCONV_PATH).wstring();
    DWORD ignored = 0;
    std::string info(GetFileVersionInfoSizeW(tool.c_str(), &ignored), '\0');
    ASSERT_FALSE(info.empty());
    ASSERT_NE(GetFileVersionInfoW(tool.c_str(), 0, static_cast<DWORD>(info.size()), info.data()),
              0);
    const auto value = [&](const wchar_t* name) {
        wchar_t* text = nullptr;
        UINT length = 0;
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (VerQueryValueW(info.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) == 0)
            return std::wstring();
        return std::wstring(text, length > 0 ? length - 1 : 0);
    };
    const std::string version = BINCONV_VERSION;
    EXPECT_EQ(value(L"FileVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_EQ(value(L"ProductVersion"), std::wstring(version.begin(), version.end()));
    EXPECT_EQ(value(L"ProductName"), L"binconv");
    EXPECT_EQ(value(L"OriginalFilename"), L"binconv.exe");
    EXPECT_EQ(value(L"LegalCopyright"), L"Copyright (c) 2026 the binconv authors");
    EXPECT_FALSE(value(L"FileDescription").empty());

    HMODULE module = LoadLibraryExW(tool.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const auto* manifest = static_cast<const char*>(LockResource(LoadResource(module, found)));
    const std::string text(manifest, SizeofResource(module, found));
    EXPECT_NE(text.find("level=\"asInvoker\""), std::string::npos);
    EXPECT_NE(text.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"), std::string::npos);
    EXPECT_NE(text.find("<ws2:longPathAware>true</ws2:longPathAware>"), std::string::npos);
    FreeLibrary(module);
}

} // namespace
