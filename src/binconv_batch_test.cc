// binconv-batch as its users meet it: file names as arguments, whole, one line for each file.
#include <string>
#include <vector>

#include "tool_test.h"

namespace {

// An error line as the batch tool writes it: its name, what failed and why, ended by the
// platform's line ending.
std::string batch_message(const std::string& what, const std::string& reason)
{
    return "binconv-batch: " + what + ": " + reason + line_end();
}

class Batch : public Binconv {
protected:
    // The names go to binconv-batch whole, as its arguments; an open_files_limit of 0 is passed on
    // as it is.
    [[nodiscard]] Result batch(const std::vector<std::string>& names,
                               unsigned open_files_limit = 0) const
    {
        return run(Launch{.args = names, .batch = true, .open_files_limit = open_files_limit});
    }
};

TEST_F(Batch, ConvertsEachNameWholeIntoItsStemBesideIt)
{
    // What a shell or cmd would split or expand, and what no code page but UTF-8 holds.
    const std::vector<std::string> stems = {"plain", "a b&c%OS%,d;e=f^g!(h)",
                                            "caf\xC3\xA9 \xE6\x97\xA5"};
    fs::create_directory(file("sub"));
    std::vector<std::string> names;
    std::string lines;
    for (const std::string& stem : stems) {
        write_file(file("sub/" + stem + ".bin"),
                   sample_bytes(40, static_cast<unsigned>(stem.size())));
        names.push_back("sub/" + stem + ".bin");
        lines.append("converted 'sub/").append(stem).append(".bin' into 'sub/").append(stem);
        lines.append(".out'").append(line_end());
    }
    // The out-file that already exists is replaced: the byte comparison below checks the new
    // content.
    write_file(file("sub/plain.out"), "old content, replaced");

    const Result r = batch(names);

    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, lines);
    EXPECT_EQ(r.err, "");
    for (const std::string& stem : stems)
        EXPECT_SAME_BYTES(read_file(file("sub/" + stem + ".out")),
                          expected_out_file(read_file(file("sub/" + stem + ".bin")), stem))
            << stem;
    // The folder sub, plus one .bin and one .out for each of the three stems, gives 7 entries; a
    // temporary file left behind would make 8.
    EXPECT_EQ(snapshot(work_).size(), 1 + 2 * stems.size()) << "no temporary file may be left";
}

TEST_F(Batch, SkipsWhatItCannotConvertWithItsReasonAndGoesOn)
{
    fs::create_directory(file("folder.bin"));
    write_file(file(".bin"), sample_bytes(20));
    write_file(file("done.out"), sample_bytes(20));
    write_file(file("short.bin"), "abc");
    write_file(file("good.bin"), sample_bytes(30));
    const auto before = snapshot(work_);

    // Each failure is reported in the order the names were given, and good.bin, given last, is
    // still converted. One failure is enough to make the status 1.
    const Result r =
        batch({"folder.bin", "missing.bin", "", ".bin", "done.out", "short.bin", "good.bin"});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "converted 'good.bin' into 'good.out'" + line_end());
    EXPECT_EQ(
        r.err,
        batch_message("cannot open in-file 'folder.bin'", fault_text(Fault::folder)) +
            batch_message("cannot open in-file 'missing.bin'", fault_text(Fault::missing_file)) +
            batch_message("cannot convert", "an empty argument names no file") +
            batch_message("cannot convert '.bin'",
                          "its name has nothing before the extension to name the out-file by") +
            batch_message("cannot convert 'done.out'",
                          "it is an out-file already, which would be replaced by its own "
                          "conversion") +
            batch_message("cannot convert in-file 'short.bin'",
                          "shorter than the 7-byte source header"));
    auto after = snapshot(work_);
    // erase returns 1 only if good.out was created; with it removed, the rest must match the
    // earlier snapshot exactly.
    EXPECT_TRUE(after.erase("good.out") == 1 && after == before) << "nothing else is written";
}

TEST_F(Batch, WithoutANameSaysHowToNameThem)
{
    // With no names, only the usage message is written, on standard error, and the status is 1.
    const Result r = batch({});

    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, batch_message("nothing to convert", "name the files: binconv-batch FILE..."));
}

} // namespace
