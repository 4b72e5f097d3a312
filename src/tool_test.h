// The tool as its users meet it: the real binary, a fresh folder per case, answers on standard
// input. Shared by the end-to-end tests of every platform; each platform has its own launcher.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "case_label_test_support.h"

namespace fs = std::filesystem;

// Where the tool's standard output goes.
enum class Output {
    file,        // a file that is read back
    pipe,        // a pipe that is read to its end
    closed_pipe, // a pipe whose reading end is already closed
    socket,      // a socket that is read to its end (POSIX only)
};

struct Launch {
    std::string input{};
    std::vector<std::string> args{};
    bool batch = false;     // binconv-batch runs instead of binconv
    fs::path stdin_path{};  // standard input from this file instead of from input
    fs::path stdout_path{}; // standard output to this file instead of as output says
    // What only POSIX systems have.
    bool unprivileged = false;            // as root the tool drops to nobody
    unsigned long long file_size_limit{}; // bytes; 0 for none
    unsigned open_files_limit = 0;        // the most descriptors the tool may have open; 0: as is
    unsigned umask = 022;
    Output output = Output::file;
    int signal_at_fsync = 0;  // sent when the tool is about to sync the written temporary file
    int signal_at_rename = 0; // sent when the tool is about to rename it over the out-file
    // Done when the tool is about to open this name, after it looked the name up, as another user
    // who may rename entries in the folder might do: what is opened is not what was looked at.
    std::string swap_at_open{};
    std::function<void()> swap{};
    unsigned supplementary_group = 0; // a group that the unprivileged user is also in; 0 for none
    bool append_stdout = false;       // stdout_path is opened to append, as ">>" opens it
    int descriptor_3 = -1;            // given to the tool as its descriptor 3
    int closed_stream = -1;       // this standard stream (0, 1 or 2) is closed, as "2>&-" closes it
    bool input_names_pid = false; // "{pid}" in input stands for the tool's process ID
};

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool once in the folder work; scratch is a folder of the test's own for its output.
Result run_tool(const Launch& launch, const fs::path& scratch, const fs::path& work);

// The files a run's standard streams come from and go to.
struct Streams {
    fs::path in;
    fs::path out;
    fs::path err;
};

// Each platform's launcher: starts the tool on the streams in the folder work and returns its
// exit status (128 + the signal that ended it, on POSIX). Where standard output is a pipe, what
// came through it is put in piped_out.
int launch_tool(const Launch& launch, const Streams& streams, const fs::path& work,
                std::string& piped_out);

// The failures the shared cases provoke, which each system words its own way.
enum class Fault {
    missing_file,
    missing_folder,
    folder,
    not_writable,
};

// What the system says for the fault.
std::string fault_text(Fault fault);

// The line end that the tool writes on standard output and standard error.
std::string line_end();

// The command that starts the tool at the path: through its emulator where the tool is built for
// another processor (qemu-user), as it is.
std::vector<std::string> tool_command(const std::string& tool);

// Whether the tool and the tests run under an emulator, which lacks what some cases need.
bool emulated();

fs::path make_temp_dir();
std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);

// Bytes that differ from their neighbours, so that a shifted or reordered copy shows.
std::string sample_bytes(std::size_t size, unsigned seed = 1);

// Whether two byte strings are the same; where they are not, the message names the first offset
// at which they differ, the byte each has there (in hex, or that it has ended) and both lengths,
// rather than printing kilobytes of binary.
testing::AssertionResult same_bytes(const char* actual_text, const char* expected_text,
                                    const std::string& actual, const std::string& expected);

#define EXPECT_SAME_BYTES(actual, expected) EXPECT_PRED_FORMAT2(same_bytes, actual, expected)
#define ASSERT_SAME_BYTES(actual, expected) ASSERT_PRED_FORMAT2(same_bytes, actual, expected)

// How long a test waits for a state before it gives up: long enough for a loaded two-core
// machine and for qemu, and only ever spent when the state never comes.
constexpr std::chrono::seconds state_timeout{10};

// The moment after which a wait begun now gives up.
std::chrono::steady_clock::time_point
deadline_from_now(std::chrono::milliseconds wait = state_timeout);

// Whether the state holds before the deadline: it is looked at again and again until then.
bool wait_until(const std::function<bool()>& holds,
                std::chrono::steady_clock::time_point deadline = deadline_from_now());

// The out-file written out by hand from its layout.
std::string expected_out_file(const std::string& in_file, const std::string& data_name);

// Every file below a folder with its content, or its kind when it is not a regular file.
std::map<std::string, std::string> snapshot(const fs::path& dir);

// The first count prompts, each with its line end, as standard output shows them.
std::string prompts(int count = 3);

// One message line on standard error: "binconv: what: reason" and the line end.
std::string message(const std::string& what, const std::string& reason);

class Binconv : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A file in the case's folder; the name is UTF-8.
    [[nodiscard]] fs::path file(const std::string& name) const;

    [[nodiscard]] Result run(const Launch& launch) const { return run_tool(launch, root_, work_); }
    [[nodiscard]] Result run(const std::string& input) const { return run(Launch{.input = input}); }

    fs::path root_;
    fs::path work_;
};

// A run that fails: one line on standard error, exit status 1, nothing on disk changed. The
// shared cases are in binconv_test.cc; a platform may add its own.
struct FailureCase {
    std::string label;
    std::string input;
    std::string out;
    std::string err;
};

class Refuses : public Binconv, public testing::WithParamInterface<FailureCase> {};
