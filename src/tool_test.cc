/*
 * Shared helpers for the end-to-end tests. The Binconv fixture gives each case a fresh temporary
 * folder with a work subfolder and removes it afterwards. run_tool writes the answers to a scratch
 * stdin file, hands the three stream paths to the platform's launch_tool, and reads standard
 * output and error back into a Result. The other helpers build expected bytes, prompts and error
 * lines, compare byte strings with a short failure message, poll for a state until a deadline, and
 * snapshot a folder so a case can check that nothing on disk changed.
 */
#include "tool_test.h"

#include <algorithm>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <random>
#include <sstream>
#include <string_view>
#include <thread>

std::vector<std::string> tool_command(const std::string& tool)
{
    if (!emulated())
        return {tool};
    // Under an emulator the emulator comes first and gets the tool's path as its argument.
    return {BINCONV_EMULATOR, tool};
}

bool emulated()
{
    // An empty BINCONV_EMULATOR means the tool runs natively.
    return !std::string_view(BINCONV_EMULATOR).empty();
}

fs::path make_temp_dir()
{
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path dir = fs::temp_directory_path() / ("binconv-test-" + std::to_string(random()));
        // create_directory returns false when the name already exists, so a clash just draws
        // another number; after 100 clashes the function throws.
        if (fs::create_directory(dir)) {
            // Set explicitly so the folder's mode does not depend on the process umask.
            fs::permissions(dir, fs::perms(0755));
            return dir;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes)
{
    // trunc replaces the whole file, so a shorter write leaves no old tail behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string sample_bytes(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    unsigned state = seed;
    for (char& b : bytes) {
        state = state * 1103515245U + 12345U;
        // Bits 16 to 23 of the state are used, because the low bits of this kind of generator
        // repeat with short periods.
        b = static_cast<char>(state >> 16U);
    }
    return bytes;
}

namespace {

// The byte at the offset in hex, or that the bytes end before it.
std::string byte_at(const std::string& bytes, std::size_t offset)
{
    if (offset >= bytes.size())
        return "the end";
    std::ostringstream hex;
    hex << "0x" << std::uppercase << std::hex << std::setw(2) << std::setfill('0')
        << static_cast<unsigned>(static_cast<unsigned char>(bytes[offset]));
    return hex.str();
}

} // namespace

testing::AssertionResult same_bytes(const char* actual_text, const char* expected_text,
                                    const std::string& actual, const std::string& expected)
{
    // With both ends given, mismatch stops at the shorter string's end, so a string that is a
    // prefix of the other is reported there, and byte_at prints "the end".
    const auto differ =
        std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
    if (differ.first == actual.end() && differ.second == expected.end())
        return testing::AssertionSuccess();
    const auto offset = static_cast<std::size_t>(differ.first - actual.begin());
    // For example, "abc" against "abd" gives "differ first at offset 2: 0x63 against 0x64; lengths
    // 3 and 3".
    return testing::AssertionFailure()
           << actual_text << " and " << expected_text << " differ first at offset " << offset
           << ": " << byte_at(actual, offset) << " against " << byte_at(expected, offset)
           << "; lengths " << actual.size() << " and " << expected.size();
}

std::chrono::steady_clock::time_point deadline_from_now(std::chrono::milliseconds wait)
{
    return std::chrono::steady_clock::now() + wait;
}

bool wait_until(const std::function<bool()>& holds, std::chrono::steady_clock::time_point deadline)
{
    // Short enough that a test hardly waits longer than the state takes, long enough that the
    // looking (a tmux client, a read of /proc) leaves the machine to what is looked at.
    constexpr std::chrono::milliseconds between_looks{5};
    for (;;) {
        // The state is looked at once more after the last sleep, even if the deadline passed
        // during it, before the wait gives up.
        if (holds())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(between_looks);
    }
}

// 0x01, the name field, 0D 00 0D, the payload length, source-header bytes 1 2 5 6, zeros, the
// source header, the payload.
std::string expected_out_file(const std::string& in_file, const std::string& data_name)
{
    // Only the first 65536 bytes of the in-file are used, and the caller must give at least 7 of
    // them.
    const std::string used = in_file.substr(0, 65536);
    // The payload is what follows the 7-byte source header.
    const std::size_t payload = used.size() - 7;
    std::string name_field = data_name.substr(0, 14);
    name_field.resize(14, '\0');
    std::string out(1, '\x01');
    out += name_field;
    out += std::string("\x0D\x00\x0D", 3);
    // Two bytes, low byte first: a 1000-byte in-file has a 993-byte payload, written as 0xE1 0x03.
    out += static_cast<char>(payload % 256);
    out += static_cast<char>(payload / 256);
    out += {used[1], used[2], used[5], used[6]};
    // Together the header fields take 1 + 14 + 3 + 2 + 4 + 97 = 121 bytes before the copy of the
    // in-file.
    out += std::string(97, '\0');
    out += used;
    return out;
}

namespace {

std::string utf8_of(const fs::path& path)
{
    const std::u8string name = path.u8string();
    return {name.begin(), name.end()};
}

} // namespace

std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        // Names are relative to dir, so snapshots taken of one folder at different times compare
        // equal.
        const std::string name = utf8_of(entry.path().lexically_relative(dir));
        // A link is recorded by its target and not followed.
        if (entry.is_symlink())
            files[name] = "link to " + utf8_of(fs::read_symlink(entry.path()));
        else if (entry.is_regular_file())
            files[name] = read_file(entry.path());
        else
            files[name] = "not a regular file";
    }
    return files;
}

std::string prompts(int count)
{
    // at() throws when count is over 3; a count of 0 gives an empty string.
    const std::vector<std::string> all = {
        "Input In-File Name:", "Input Data Name   :", "Input Out FileName:"};
    std::string shown;
    for (int i = 0; i < count; ++i)
        shown += all.at(static_cast<std::size_t>(i)) + line_end();
    return shown;
}

std::string message(const std::string& what, const std::string& reason)
{
    return "binconv: " + what + ": " + reason + line_end();
}

Result run_tool(const Launch& launch, const fs::path& scratch, const fs::path& work)
{
    // Without a test-given path, input comes through scratch/stdin and output goes to
    // scratch/stdout.
    const Streams streams{launch.stdin_path.empty() ? scratch / "stdin" : launch.stdin_path,
                          launch.stdout_path.empty() ? scratch / "stdout" : launch.stdout_path,
                          scratch / "stderr"};
    if (launch.stdin_path.empty())
        write_file(streams.in, launch.input);
    Result result;
    result.status = launch_tool(launch, streams, work, result.out);
    // For pipes, launch_tool has already filled result.out. With a test-given stdout_path, out
    // stays empty and the test reads that file itself.
    if (launch.stdout_path.empty() && launch.output == Output::file)
        result.out = read_file(streams.out);
    result.err = read_file(streams.err);
    return result;
}

void Binconv::SetUp()
{
    // The stream files go in root_, outside work_, so they do not show in a snapshot of the tool's
    // folder.
    root_ = make_temp_dir();
    work_ = root_ / "work";
    fs::create_directory(work_);
}

void Binconv::TearDown()
{
    fs::remove_all(root_);
}

fs::path Binconv::file(const std::string& name) const
{
    // The bytes are taken as UTF-8 so that non-ASCII names work on every platform.
    return work_ / fs::path(std::u8string(name.begin(), name.end()));
}
