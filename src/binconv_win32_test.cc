// What only Windows has: raw bytes through text streams, UTF-16 names, backslashes and drive
// letters, device names, the read-only attribute.
#include <windows.h>

#include <string>

#include "tool_test.h"

// The system's text for an error, as the tool gives it.
std::string system_message(unsigned long error);

namespace {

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
    EXPECT_TRUE(read_file(file("out.bin")) == expected_out_file(in_file, data_name));
    EXPECT_TRUE(read_file(file("in.bin")) == in_file);
}

struct NameCase {
    std::string label;
    std::string in_name;
    std::string out_name;
    std::string out_file; // where the out-file lands, with '/'
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.label;
}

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
    EXPECT_TRUE(read_file(file(c.out_file)) == expected_out_file(in_file, "N"));
    EXPECT_EQ(snapshot(work_).size(), 4U) << "no temporary file may be left";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    testing::Values(NameCase{"Unicode", "caf\xC3\xA9.bin", "\xE5\x90\x8D\xE5\x89\x8D.out",
                             "\xE5\x90\x8D\xE5\x89\x8D.out"},
                    NameCase{"Backslashes", "sub\\in.bin", "sub\\out.bin", "sub/out.bin"},
                    NameCase{"Slashes", "sub/in.bin", "sub/out.bin", "sub/out.bin"},
                    NameCase{"UpAFolder", "sub\\in.bin", "sub\\..\\x.out", "x.out"}),
    [](const testing::TestParamInfo<NameCase>& param_info) { return param_info.param.label; });

TEST_F(Binconv, AbsoluteNameWithADriveLetter)
{
    const std::string in_file = sample_bytes(50);
    write_file(file("in.bin"), in_file);
    const std::u8string absolute = file("abs.out").u8string();
    ASSERT_EQ(absolute.at(1), u8':');

    const Result r = run("in.bin N " + std::string(absolute.begin(), absolute.end()));

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file("abs.out")) == expected_out_file(in_file, "N"));
}

TEST_F(Binconv, DeviceNameIsWrittenThroughAndNothingIsCreated)
{
    write_file(file("in.bin"), sample_bytes(50));

    const Result r = run("in.bin N NUL");

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(snapshot(work_).size(), 1U);
}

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

// Answers as Windows programs write them: cmd's echo in the ANSI code page, editors with a
// byte-order mark.
struct AnswersCase {
    std::string label;
    std::string in_name; // UTF-8
    std::string input;
    std::string out_name; // UTF-8
};

void PrintTo(const AnswersCase& c, std::ostream* os)
{
    *os << c.label;
}

class WindowsAnswers : public Binconv, public testing::WithParamInterface<AnswersCase> {};

TEST_P(WindowsAnswers, NameTheFilesTyped)
{
    const AnswersCase& c = GetParam();
    const std::string in_file = sample_bytes(50);
    write_file(file(c.in_name), in_file);

    const Result r = run(c.input);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(read_file(file(c.out_name)) == expected_out_file(in_file, "N"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsAnswers,
    testing::Values(
        // "café.bin N café.out" as cmd's echo writes it into a pipe, in code page 1252.
        AnswersCase{"AnsiCodePage", "caf\xC3\xA9.bin", "caf\xE9.bin N caf\xE9.out\r\n",
                    "caf\xC3\xA9.out"},
        AnswersCase{"ByteOrderMark", "in.bin", "\xEF\xBB\xBFin.bin\r\nN\r\nout.bin\r\n",
                    "out.bin"}),
    [](const testing::TestParamInfo<AnswersCase>& param_info) { return param_info.param.label; });

TEST_F(Binconv, Utf16AnswersAreRefusedPlainly)
{
    const Result r = run(std::string("\xFF\xFEi\0n\0.\0b\0i\0n\0", 14));

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, message("cannot read standard input",
                             "the answers are UTF-16; save them as UTF-8 or ANSI"));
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
    EXPECT_TRUE(read_file(file("h.out")) == expected_out_file(in_file, "N"));
    EXPECT_NE(GetFileAttributesW(file("h.out").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0U);
    SetFileAttributesW(file("h.out").c_str(), FILE_ATTRIBUTE_NORMAL);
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

TEST_F(Binconv, NameThatIsNotUtf8IsShownEscaped)
{
    const Result r = run("no\x81such.bin N out.bin");

    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.starts_with("binconv: cannot open in-file 'no\\x81such.bin': ")) << r.err;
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
    FreeLibrary(module);
}

} // namespace
