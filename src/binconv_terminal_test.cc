// At a terminal, where the answer line is edited: the tool run on a pseudo-terminal, keys typed
// as a person types them once the line editor has the terminal.
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pty_session_test_support.h"
#include "tmux_screen_test_support.h"
#include "tool_test.h"
#include "case_label_test_support.h"

namespace {

using ::PrintTo;

const std::string paste_on = "\033[?2004h";
const std::string paste_off = "\033[?2004l";

// What the screen shows of a line edited at a prompt and ended with Enter: pasted text is framed
// while the line is edited, and only then.
std::string edited(const std::string& prompt, const std::string& line)
{
    return paste_on + prompt + line + "\r\n" + paste_off;
}

bool paste_left_off(const std::string& screen)
{
    return screen.rfind(paste_off) != std::string::npos &&
           (screen.rfind(paste_on) == std::string::npos ||
            screen.rfind(paste_off) > screen.rfind(paste_on));
}

bool same_mode(const termios& a, const termios& b)
{
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

TEST_F(Binconv, AtATerminalThePlainRunReadsAsWithoutAnEditor)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "in.bin\n"},
                                                    {"Input Data Name   :", "NAME\n"},
                                                    {"Input Out FileName:", "out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.screen, edited("Input In-File Name:", "in.bin") + "\r\n" +
                              edited("Input Data Name   :", "NAME") + "\r\n" +
                              edited("Input Out FileName:", "out.bin") + "\r\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(same_mode(run.before, run.after));
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

TEST_F(Binconv, AtATerminalOneLineAnswersEveryPrompt)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run =
        run_at_terminal(work_, {{"Input In-File Name:", "in.bin NAME out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.screen, edited("Input In-File Name:", "in.bin NAME out.bin") +
                              "\r\nInput Data Name   :\r\n"
                              "Input Out FileName:\r\n");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

// The terminal stops echoing before a prompt is drawn, so keys typed the moment it shows are
// echoed once, by the editor. A race: the three answers typed as each prompt shows, the tool
// started by the launcher.
void keys_typed_as_the_prompt_shows_show_once(const fs::path& work,
                                              const std::vector<std::string>& launcher)
{
    const TerminalRun run = run_at_terminal(work,
                                            {{"Input In-File Name:", "in.bin\n"},
                                             {"Input Data Name   :", "NAME\n"},
                                             {"Input Out FileName:", "out.bin\n"}},
                                            {.editor = false, .launcher = launcher});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.screen, edited("Input In-File Name:", "in.bin") + "\r\n" +
                              edited("Input Data Name   :", "NAME") + "\r\n" +
                              edited("Input Out FileName:", "out.bin") + "\r\n")
        << (launcher.empty() ? "" : "with terminal calls held back");
}

// Run again and again, as typed.
TEST_F(Binconv, AtATerminalKeysTypedAsThePromptShowsShowOnce)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    constexpr int runs = 10;

    for (int i = 0; i < runs && !HasFailure(); ++i)
        keys_typed_as_the_prompt_shows_show_once(work_, {});
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

// Run once with every terminal call of the tool held back, which widens a gap between prompt and
// editing mode.
TEST_F(Binconv, AtATerminalKeysTypedAsThePromptShowsShowOnceWithTerminalCallsHeldBack)
{
    if (emulated() || !fs::exists("/usr/bin/strace"))
        GTEST_SKIP() << "holding back terminal calls needs strace and ptrace";
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    // LeakSanitizer cannot run under a tracer; the other runs look for leaks.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string no_leak_check =
        "ASAN_OPTIONS=" + std::string(sanitizer == nullptr ? "" : sanitizer) + ":detect_leaks=0";

    keys_typed_as_the_prompt_shows_show_once(
        work_, {"/usr/bin/strace", "-f", "-qq", "-o", "/dev/null", "-E", no_leak_check, "-e",
                "trace=ioctl", "-e", "inject=ioctl:delay_enter=100000"});
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

// Pasted text is taken as typed, without the markers that frame it.
TEST_F(Binconv, AtATerminalAPastedLineAnswersAsTyped)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "\033[200~in.bin NAME\033[201~ out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

struct PasteCase {
    std::string label;
    std::vector<Step> steps; // the answers, typed or pasted
};

class PastedAnswers : public Binconv, public testing::WithParamInterface<PasteCase> {};

// What reads the terminal after the tool, as a shell's next prompt would: whatever is left in
// its input, shown between brackets.
const std::string show_what_is_left =
    R"sh(stty -icanon -echo min 0 time 2; printf 'left[%s]\n' "$(cat)")sh";

// A paste that ends a line is the tool's whole, end marker included: later prompts take the rest
// of it, and nothing of it is left in the terminal for what runs after the tool.
TEST_P(PastedAnswers, LeaveNothingInTheTerminal)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(work_, GetParam().steps, {.then = show_what_is_left});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_TRUE(run.screen.ends_with("left[]\r\n")) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME")) << run.screen;
}

const std::string pasted_start = "\033[200~";
const std::string pasted_end = "\033[201~";

INSTANTIATE_TEST_SUITE_P(
    AtATerminal, PastedAnswers,
    testing::Values(
        PasteCase{"EndingTheLastAnswer",
                  {{"Input In-File Name:", "in.bin\n"},
                   {"Input Data Name   :", "NAME\n"},
                   {"Input Out FileName:", pasted_start + "out.bin\r" + pasted_end}}},
        PasteCase{"OfEveryAnswer",
                  {{"Input In-File Name:", pasted_start + "in.bin\rNAME\rout.bin\r" + pasted_end}}},
        // Lines that no prompt takes end with the tool.
        PasteCase{"OfMoreLinesThanPrompts",
                  {{"Input In-File Name:",
                    pasted_start + "in.bin\rNAME\rout.bin\rls\rmore\r" + pasted_end}}},
        // A tab, vertical tab or form feed separates words as a blank does, as
        // piped: a pasted Tab completes nothing.
        PasteCase{"TabsSeparateWords",
                  {{"Input In-File Name:", pasted_start + "in.bin\tNAME\tout.bin\r" + pasted_end}}},
        PasteCase{
            "VerticalTabAndFormFeedSeparateWords",
            {{"Input In-File Name:", pasted_start + "in.bin\x0bNAME\x0cout.bin\r" + pasted_end}}},
        // Esc just before the paste beeps alone.
        PasteCase{"AfterEsc",
                  {{"Input In-File Name:",
                    "\033" + pasted_start + "in.bin NAME\rout.bin\r" + pasted_end}}}),
    case_label);

TEST_F(Binconv, AtATerminalTabCompletesFileNamesAndFolders)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    fs::create_directory(file("sub"));

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "in.b\t\n"},
                                                    {"Input Data Name   :", "NAME\n"},
                                                    {"Input Out FileName:", "su\tout.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("sub/out.bin")), expected_out_file(in_file, "NAME"))
        << run.screen;
}

struct EditCase {
    std::string label;
    std::string keys; // typed at the first prompt; they leave "in.bin"
};

class EditedAnswer : public Binconv, public testing::WithParamInterface<EditCase> {};

TEST_P(EditedAnswer, IsTakenAsEdited)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", GetParam().keys + "\n"},
                                                    {"Input Data Name   :", "N out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

const std::string left = "\033[D";

INSTANTIATE_TEST_SUITE_P(
    Keys, EditedAnswer,
    testing::Values(
        EditCase{"Backspace", "inx\x7f.bin"},
        EditCase{"LeftArrowThenInsert", "i.bin" + left + left + left + left + "n"},
        EditCase{"Delete", "inx.bin" + left + left + left + left + left + "\033[3~"},
        EditCase{"CtrlAAndCtrlE", ".bin\x01in\x05"}, EditCase{"HomeAndEnd", ".bin\033[Hin\033[F"},
        EditCase{"CtrlU", "wrong\x15in.bin"}, EditCase{"CtrlW", "wrong\x17in.bin"},
        EditCase{"CtrlK", "in.binjunk" + left + left + left + left + "\x0b"},
        EditCase{"HomeAndEndAsVt220", ".bin\033[1~in\033[4~"},
        EditCase{"HomeAndEndAsRxvt", ".bin\033[7~in\033[8~"},
        EditCase{"HomeAndEndInApplicationMode", ".bin\033OHin\033OF"},
        EditCase{"InsertTogglesOverwrite",
                 "ix.bin" + left + left + left + left + left + "\033[2~n\033[2~"},
        EditCase{"CtrlLeftAndCtrlRight", "n.bi\033[1;5Di\033[1;5Cn"},
        EditCase{"AltLeftAndAltRight", "n.bi\033[1;3Di\033[1;3Cn"},
        EditCase{"CtrlDeleteDeletesTheNextWord", "junk in.bin\033[H\033[3;5~"},
        // rxvt-unicode's Ctrl and Alt with Left and Right, and its Ctrl-Delete.
        EditCase{"RxvtCtrlLeftAndCtrlRight", "n.bi\033Odi\033Ocn"},
        EditCase{"RxvtAltLeftAndAltRight", "n.bi\033\033[Di\033\033[Cn"},
        EditCase{"RxvtCtrlDelete", "junk in.bin\033[H\033[3^"},
        // Ctrl-W deletes back to the blank before the cursor, whatever the characters.
        EditCase{"CtrlWBackToThePreviousBlank", "in.bin caf\x65\xCC\x81/x.y-z\x17"},
        // The keys that bash users reach for.
        EditCase{"CtrlBAndCtrlF", "n.bi\x02\x02\x02\x02i\x06\x06\x06\x06n"},
        EditCase{"CtrlT", "ni\x14.bin"}, EditCase{"CtrlYAfterCtrlK", ".bin\x01\x0bin\x19"},
        EditCase{"AltBAndAltF", "n.bi\033b\033bi\033f\033fn"},
        EditCase{"AltBackspaceAndAltD", "xx in.bin.old\033\x7f\x7f\x01\033d\x04"},
        EditCase{"CtrlUnderscore", "in.bin\x17\x1f"}, EditCase{"CtrlXCtrlU", "in.bin\x15\x18\x15"},
        EditCase{"CtrlL", "in\x0c.bin"},
        // Esc just before Enter leaves the Enter.
        EditCase{"EscThenEnter", "in.bin\033"},
        // Every other key beeps and changes nothing.
        EditCase{"EscThenX", "in\033x.bin"},
        EditCase{"MetaKeys", "in\033x\033y\033.\033\x01\033\033[A\033\xC3\xA9.bin"},
        EditCase{"ControlKeysOutsideTheTable", "in\x0e\x10\x18\x18\x16\x07.bin"},
        EditCase{"C1Controls", "in\xC2\x88\xC2\x9B.bin"},
        EditCase{"UnboundSequences",
                 "in\033[3;2~\033[15~\033OP\033[1;2P\033[[A\033[Z\033[?1;2c.bin"},
        // A byte that breaks a sequence is the next key.
        EditCase{"BrokenSequence", "inn\033[1\x7f.bin"},
        EditCase{"BracketedPaste", "\033[200~in.bin\033[201~"},
        // Only the byte that is not UTF-8 is dropped.
        EditCase{"ByteNotUtf8", "in\xE9.bin"}, EditCase{"CharacterCutShort", "in\xF0\x9F.bin"},
        // Nothing that UTF-8 forbids reaches the line, and each byte of it is dropped alone.
        EditCase{"PastTheLastCodePoint", "i\xF4\x90\x80\x80n.bin"},
        EditCase{"LeadBytesPastF4", "i\xF5\x80\x80\x80\xF7\xBF\xBF\xBFn.bin"},
        EditCase{"FiveByteForm", "in\xF8\x88\x80\x80\x80.bin"},
        EditCase{"SurrogateAndOverlongForms", "in\xED\xA0\x80\xC0\xAE\xE0\x80\xAE.bin"}),
    case_label);

class KeysOutsideTheTable : public Binconv, public testing::WithParamInterface<EditCase> {};

// The beep of a key outside the table is heard as it is pressed, before any other key.
TEST_P(KeysOutsideTheTable, BeepWhenPressed)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "in" + GetParam().keys}, {"\a", ".bin N out.bin\n"}});

    EXPECT_TRUE(run.finished) << "no beep before the next key: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

INSTANTIATE_TEST_SUITE_P(
    AtATerminal, KeysOutsideTheTable,
    testing::Values(EditCase{"F1", "\033OP"}, EditCase{"CtrlV", "\x16"}, EditCase{"AltX", "\033x"},
                    // Ctrl-T at the line's start, Ctrl-Y with nothing killed,
                    // Ctrl-G outside a search, Ctrl-X with a key other than Ctrl-U.
                    EditCase{"CtrlTAtTheStart", "\x01\x14\x05"},
                    EditCase{"CtrlYWithNothingKilled", "\x19"}, EditCase{"CtrlG", "\x07"},
                    EditCase{"CtrlXThenX", "\x18x"},
                    // Esc alone beeps after a short wait; the next key then acts as usual.
                    EditCase{"EscAlone", "\033"}, EditCase{"AltLeftBracket", "\033["},
                    // A mouse click that a terminal reports: its bytes put nothing into the line.
                    EditCase{"MouseReport", "\033[M !!"}, EditCase{"C1Control", "\xC2\x88"},
                    // Bytes that can begin no UTF-8 character are refused as they come.
                    EditCase{"LeadByteF5", "\xF5"}, EditCase{"StrayContinuationByte", "\x80"}),
    case_label);

// The answers typed one at a prompt each: in.bin, the data name as the keys make it, out.bin.
TerminalRun run_typing_data_name(const fs::path& work, const std::string& keys)
{
    return run_at_terminal(work, {{"Input In-File Name:", "in.bin\n"},
                                  {"Input Data Name   :", keys + "\n"},
                                  {"Input Out FileName:", "out.bin\n"}});
}

class DataNameKeys : public Binconv, public testing::WithParamInterface<EditCase> {};

// No key but the space bar puts a blank into the line: Tab at the data-name prompt, where nothing
// is completed, beeps, and quoted insert is no key of the table. (A pasted Tab is a blank, as
// piped: see PastedAnswers.)
TEST_P(DataNameKeys, PutNoBlankIntoTheLine)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_typing_data_name(work_, GetParam().keys);

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
    EXPECT_FALSE(fs::exists(file("ME")));
}

INSTANTIATE_TEST_SUITE_P(Keys, DataNameKeys,
                         testing::Values(EditCase{"Tab", "NA\tME"},
                                         EditCase{"QuotedInsertTab", "NA\x16\tME"}),
                         case_label);

TEST_F(Binconv, AtATerminalCtrlDOnAnEmptyLineEndsTheInput)
{
    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "\x04"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.screen.ends_with("binconv: no in-file name: standard input ended\r\n"))
        << run.screen;
    EXPECT_TRUE(same_mode(run.before, run.after));
}

TEST_F(Binconv, AtATerminalCtrlCEndsTheToolAndRestoresTheTerminal)
{
    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "in\x03"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 128 + SIGINT);
    EXPECT_TRUE(same_mode(run.before, run.after)) << "the terminal was left in the editor's mode";
    EXPECT_TRUE(paste_left_off(run.screen)) << run.screen;
}

// --- At a terminal: what a file name or a key may not do ---

class TypedAtATerminal : public Binconv, public testing::WithParamInterface<const char*> {};

// Every byte of UTF-8 text reaches the answers, with the user's UTF-8 locale or with none: two
// and three bytes, four, and the last code point.
TEST_P(TypedAtATerminal, Utf8NamesReachTheAnswersWhole)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("caf\xC3\xA9.bin"), in_file);
    write_file(file("caf.out"), "unrelated");
    const std::string data_name = "\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF";

    const TerminalRun run =
        run_at_terminal(work_,
                        // Tab completes what café.bin and caf.out share, then café.bin.
                        {{"Input In-File Name:", "c\t\xC3\xA9\t\n"},
                         {"Input Data Name   :", data_name + "\n"},
                         {"Input Out FileName:", "caf\xC3\xA9.out\n"}},
                        {.lang = GetParam()});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("caf\xC3\xA9.out")), expected_out_file(in_file, data_name));
    EXPECT_EQ(read_file(file("caf.out")), "unrelated");
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedAtATerminal, testing::Values(nullptr, "C.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& param_info) {
                             return std::string(param_info.param == nullptr ? "NoLocale"
                                                                            : "Utf8Locale");
                         });

struct LocaleCase {
    std::string label;
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool editor; // whether the line editor starts
};

class UserLocale : public Binconv, public testing::WithParamInterface<LocaleCase> {};

// The editor starts in UTF-8 only: in the user's UTF-8 locale, or in C.UTF-8 where none is set, or
// C, or a UTF-8 locale that cannot be loaded. A locale of another character set leaves the
// terminal's own editing, which passes a byte such as ISO-8859-1's é; the editor drops it.
TEST_P(UserLocale, DecidesWhetherTheEditorStarts)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("caf\xE9.bin"), in_file);
    write_file(file("caf.bin"), "caf.bin's own bytes");
    const LocaleCase& c = GetParam();

    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "caf\xE9.bin N out.bin\n"}},
        {.lang = c.lang, .lc_ctype = c.lc_ctype, .lc_all = c.lc_all, .editor = c.editor});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.screen.starts_with(paste_on), c.editor) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")),
                      expected_out_file(c.editor ? "caf.bin's own bytes" : in_file, "N"));
}

// The locales named here are not installed on the test machines; where one is, the result is the
// same.
INSTANTIATE_TEST_SUITE_P(
    AtATerminal, UserLocale,
    testing::Values(
        LocaleCase{"AnotherCharacterSetNotInstalled", "de_DE.ISO-8859-1", nullptr, nullptr, false},
        LocaleCase{"NoCharacterSetNamedNotInstalled", nullptr, nullptr, "de_DE", false},
        LocaleCase{"Utf8NotInstalled", nullptr, nullptr, "de_DE.UTF-8", true},
        LocaleCase{"Utf8SpeltLowerCaseNotInstalled", nullptr, "de_DE.utf8@euro", nullptr, true},
        // LC_ALL comes before LC_CTYPE, which comes before LANG; an empty one counts as unset.
        LocaleCase{"LcCtypeBeforeLang", nullptr, "de_DE.ISO-8859-1", "C.UTF-8", false},
        LocaleCase{"LcAllBeforeLcCtype", "C", "de_DE.ISO-8859-1", nullptr, true},
        LocaleCase{"EmptyLcAll", "", nullptr, "de_DE.ISO-8859-1", false}),
    case_label);

TEST_F(Binconv, AtATerminalTheCandidateListCannotActOnTheScreen)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("eva.bin"), in_file);
    write_file(file("evil\033[2J\033[31mx"), "");
    write_file(file("evt\033]2;pwned\a.bin"), "");
    write_file(file("ev\u202Enib.exe"), "");
    fs::create_directory(file("evdir"));

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "ev\t\t"},
                                                    {"evdir/", "a\t\n"},
                                                    {"Input Data Name   :", "N\n"},
                                                    {"Input Out FileName:", "out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_NE(run.screen.find("eva.bin  evdir/\r"), std::string::npos) << run.screen;
    // Names that would act on the line are never offered, raw or escaped.
    for (const std::string chosen : {"\033[2J", "\033[31m", "\033]2;", "\u202E", "evil", "evt"})
        EXPECT_EQ(run.screen.find(chosen), std::string::npos) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

// As in shells: a Tab that completes as far as the candidates agree, then a Tab that lists them.
TEST_F(Binconv, AtATerminalTheTabAfterAPartCompletedLists)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    write_file(file("in.bak"), "");

    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "i\t\t"}, {"in.bak  in.bin\r", "in N out.bin\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, AtATerminalANameWithABlankIsNeverCompleted)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    write_file(file("with space.bin"), "kept");

    const TerminalRun run =
        run_at_terminal(work_, {{"Input In-File Name:", "in.bin N wi\t.out\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("wi.out")), expected_out_file(in_file, "N"));
    EXPECT_EQ(read_file(file("with space.bin")), "kept");
    EXPECT_FALSE(fs::exists(file("with")));
}

TEST_F(Binconv, AtATerminalUpRecallsTheInFileNameToConvertInPlace)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "in.bin\n"},
                                                    {"Input Data Name   :", "N\n"},
                                                    {"Input Out FileName:", "\033[A\033[A\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("in.bin")), expected_out_file(in_file, "N"));
}

// A key that ends Ctrl-R's search acts whole: End, an escape sequence, moves to the end of the
// line found, and none of its bytes are typed.
TEST_F(Binconv, AtATerminalASequenceEndsTheSearchWhole)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run =
        run_at_terminal(work_, {{"Input In-File Name:", "in.bin\n"},
                                {"Input Data Name   :", "N\n"},
                                {"Input Out FileName:", "\x12in\033[4~.out\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("in.bin.out")), expected_out_file(in_file, "N")) << run.screen;
}

// Ctrl-G gives up the search: the line typed before it stays, not the in-file name found.
TEST_F(Binconv, AtATerminalCtrlGPutsBackTheLineBeforeTheSearch)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_at_terminal(work_, {{"Input In-File Name:", "in.bin\n"},
                                                    {"Input Data Name   :", "N\n"},
                                                    {"Input Out FileName:", "o\x12"
                                                                            "b\x07.out\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_TRUE(read_file(file("o.out")) == expected_out_file(in_file, "N")) << run.screen;
    EXPECT_EQ(read_file(file("in.bin")), in_file);
}

// The caller's own terminal mode comes back exactly, however the tool ends.
struct ModeCase {
    std::string label;
    std::vector<Step> steps;
    int status;
};

class CallersMode : public Binconv, public testing::WithParamInterface<ModeCase> {};

TEST_P(CallersMode, IsPutBackExactlyOnEveryEnd)
{
    write_file(file("in.bin"), sample_bytes(64));
    const auto callers = [](termios& mode) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | ECHOCTL);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
    };

    const TerminalRun run = run_at_terminal(work_, GetParam().steps, {.caller_mode = callers});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, GetParam().status) << run.screen;
    EXPECT_EQ(run.before.c_lflag & (ECHO | ICANON | ISIG), 0U);
    EXPECT_TRUE(same_mode(run.before, run.after)) << "the caller's mode was not put back";
    EXPECT_TRUE(paste_left_off(run.screen)) << run.screen;
}

INSTANTIATE_TEST_SUITE_P(
    AtATerminal, CallersMode,
    testing::Values(
        ModeCase{"AfterTheLastAnswer", {{"Input In-File Name:", "in.bin N out.bin\n"}}, 0},
        ModeCase{"AfterCtrlD", {{"Input In-File Name:", "\x04"}}, 1},
        ModeCase{"AfterAFailure", {{"Input In-File Name:", "missing.bin\n"}}, 1},
        ModeCase{"AfterCtrlC", {{"Input In-File Name:", "in\x03"}}, 128 + SIGINT}),
    case_label);

// Opens a FIFO for writing once its reader has opened it, and writes the bytes.
bool feed_fifo(const fs::path& fifo, const std::string& bytes)
{
    int fd = -1;
    if (!wait_until([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
        return false;
    const bool written =
        write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    return close(fd) == 0 && written;
}

// The terminal stays in the editor's mode between prompts: keys typed while the in-file is read
// (a FIFO here) are not echoed by the terminal, and show once, at the next prompt.
TEST_F(Binconv, AtATerminalKeysTypedWhileTheInFileIsReadShowOnceAtTheNextPrompt)
{
    const std::string in_file = sample_bytes(64);
    ASSERT_EQ(mkfifo(file("in.fifo").c_str(), 0600), 0);
    bool fed = false;

    const TerminalRun run =
        run_at_terminal(work_, {{"Input In-File Name:", "in.fifo\n"},
                                {"in.fifo\r\n", "NAME\033[D\033[D\n", 0,
                                 [&] { fed = feed_fifo(file("in.fifo"), in_file); }},
                                {"Input Out FileName:", "out.bin\n"}});

    EXPECT_TRUE(fed);
    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_NE(run.screen.find(edited("Input Data Name   :", "NAME")), std::string::npos)
        << run.screen;
    EXPECT_EQ(run.screen.find("NAME"), run.screen.rfind("NAME")) << run.screen;
    EXPECT_EQ(run.screen.find("[D"), std::string::npos) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "NAME"));
}

class ShownAsTyped : public Binconv, public testing::WithParamInterface<EditCase> {};

// Every character of the line reaches the screen as typed: marks that combine, joiners, a
// byte-order mark and characters newer than the C library's tables.
TEST_P(ShownAsTyped, OnTheScreenAndInTheAnswer)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);

    const TerminalRun run = run_typing_data_name(work_, GetParam().keys);

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_NE(run.screen.find(edited("Input Data Name   :", GetParam().keys)), std::string::npos)
        << run.screen;
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, GetParam().keys));
}

INSTANTIATE_TEST_SUITE_P(AtATerminal, ShownAsTyped,
                         testing::Values(EditCase{"NewerThanTheCLibrary", "\xF0\x9F\xA9\xB7"},
                                         EditCase{"CombiningAccent", "cafe\xCC\x81"},
                                         EditCase{"ZwjSequence",
                                                  "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"},
                                         EditCase{"ByteOrderMark", "\xEF\xBB\xBFx"}),
                         case_label);

// Ctrl-R searches by characters: one whose low byte is a control's (U+010D, 0x0D) is searched
// for, and does not end the search.
TEST_F(Binconv, AtATerminalTheSearchTakesEveryCharacter)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("\xC4\x8D.bin"), in_file);

    const TerminalRun run =
        run_at_terminal(work_, {{"Input In-File Name:", "\xC4\x8D.bin\n"},
                                {"Input Data Name   :", "N\n"},
                                {"Input Out FileName:", "\x12\xC4\x8D\033[4~.out\n"}});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_SAME_BYTES(read_file(file("\xC4\x8D.bin.out")), expected_out_file(in_file, "N"));
}

TEST_F(Binconv, AtATerminalASignalEndsTheToolAloneAndRestoresTheTerminal)
{
    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "abc"}, {"abc", "", SIGTERM}}, {.then = "echo survived"});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_TRUE(run.screen.ends_with("survived\r\n")) << run.screen;
    EXPECT_EQ(run.status, 0) << "the shell that started the tool must go on";
    EXPECT_TRUE(same_mode(run.before, run.after)) << "the terminal was left in the editor's mode";
    EXPECT_TRUE(paste_left_off(run.screen)) << run.screen;
}

// No terminal description is needed: a terminal that the system does not know (one of today's,
// without ncurses-term) edits with the same keys, quietly.
TEST_F(Binconv, AtAnUnknownTerminalTheRunWorksQuietly)
{
    const std::string in_file = sample_bytes(64);
    write_file(file("in.bin"), in_file);
    const fs::path err = root_ / "stderr";

    const TerminalRun run = run_at_terminal(
        work_, {{"Input In-File Name:", "i.bin\033[D\033[D\033[D\033[Dn\033[F N out.bin\n"}},
        {.term = "unknown-term", .stderr_path = err});

    EXPECT_TRUE(run.finished) << "the screen stopped at: " << run.screen;
    EXPECT_EQ(run.status, 0) << run.screen;
    EXPECT_EQ(read_file(err), "");
    EXPECT_SAME_BYTES(read_file(file("out.bin")), expected_out_file(in_file, "N"));
}

// --- On a screen: what each row shows, as a person sees it ---

const std::string answer_typed = std::string(60, 'a') + std::string(60, 'b');

struct ScreenCase {
    std::string label;
    std::vector<std::vector<std::string>> after; // tmux commands after the answer is typed
    std::vector<std::string> rows; // the window's first rows after them; the rest are empty
    std::string cursor;
    int signal = 0; // then sent to the tool
};

class ScreenRows : public OnAScreen, public testing::WithParamInterface<ScreenCase> {
protected:
    [[nodiscard]] static std::vector<std::string> expected_rows()
    {
        std::vector<std::string> expected = GetParam().rows;
        expected.resize(window_rows);
        return expected;
    }
};

// A line of 120 characters wrapped in 60 columns, edited on after the window was made wider or
// narrower, or a signal sent with the cursor on an earlier row: the line is drawn whole where it
// belongs, nothing is left above or below it (in the scrollback neither), and what the shell
// prints next comes below it.
TEST_P(ScreenRows, ShowTheAnswerWholeInItsPlace)
{
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", answer_typed}));
    ASSERT_TRUE(wait_until([this] { return rows()[3] == std::string(19, 'b'); }));
    // "wait-cursor" waits until the tool has drawn the keys before: the cursor is at the place.
    for (const std::vector<std::string>& command : GetParam().after) {
        if (command.front() == "wait-cursor")
            ASSERT_TRUE(wait_until([&] { return cursor() == command.back() + "\n"; })) << cursor();
        else if (command.front() == "resize-window")
            ASSERT_TRUE(resize(command[2]));
        else
            static_cast<void>(tmux(command));
    }
    // A signal is sent once the keys before it have moved the cursor to the start of the line.
    if (GetParam().signal != 0) {
        ASSERT_TRUE(wait_until([this] { return cursor() == "19,1\n"; }));
        ASSERT_EQ(kill(tool(), GetParam().signal), 0);
    }

    EXPECT_TRUE(wait_until([this] { return rows() == expected_rows(); }));
    EXPECT_EQ(rows(), expected_rows());
    EXPECT_EQ(cursor(), GetParam().cursor + "\n");
}

const std::string first_row = "Input In-File Name:" + std::string(41, 'a');
const std::string second_row = std::string(19, 'a') + std::string(41, 'b');
const std::vector<std::string> wider = {"resize-window", "-x", "100", "-y",
                                        std::to_string(window_rows)};
const std::string wider_first_row =
    "Input In-File Name:" + std::string(60, 'a') + std::string(21, 'b');

INSTANTIATE_TEST_SUITE_P(
    AtATerminal, ScreenRows,
    testing::Values(
        ScreenCase{"WiderWithTheCursorAtTheEnd",
                   {wider, {"send-keys", "c"}},
                   {"ABOVE", wider_first_row, std::string(39, 'b') + "c"},
                   "40,2"},
        // 50 characters back the cursor is on the middle row, and on the first once wider.
        ScreenCase{
            "WiderWithTheCursorOnAnEarlierRow",
            {{"send-keys", "-N", "50", "Left"}, {"wait-cursor", "29,2"}, wider, {"send-keys", "c"}},
            {"ABOVE",
             "Input In-File Name:" + std::string(60, 'a') + std::string(10, 'b') + "c" +
                 std::string(10, 'b'),
             std::string(40, 'b')},
            "90,1"},
        // tmux keeps the cursor's row and moves the rows above into its scrollback, where
        // "ABOVE" goes: the line starts on the window's top row.
        ScreenCase{
            "NarrowerWithTheLineOnTheTopRow",
            {{"resize-window", "-x", "40", "-y", std::to_string(window_rows)}, {"send-keys", "c"}},
            {"ABOVE", "Input In-File Name:" + std::string(21, 'a'), std::string(39, 'a') + "b",
             std::string(40, 'b'), std::string(19, 'b') + "c"},
            "20,3"},
        ScreenCase{"CtrlZOnAnEarlierRow",
                   {{"send-keys", "Home"}, {"send-keys", "C-z"}},
                   {"ABOVE", first_row, second_row, std::string(19, 'b'),
                    "[1]+  Stopped                 sh start.sh", "$"},
                   "2,5"},
        ScreenCase{"CtrlCOnAnEarlierRow",
                   {{"send-keys", "Home"}, {"send-keys", "C-c"}},
                   {"ABOVE", first_row, second_row, std::string(19, 'b'), "$"},
                   "2,4"},
        // The shell reports the signal where the cursor is.
        ScreenCase{"KillOnAnEarlierRow",
                   {{"send-keys", "Home"}},
                   {"ABOVE", first_row, second_row, std::string(19, 'b'), "Terminated", "$"},
                   "2,5",
                   SIGTERM}),
    case_label);

} // namespace

namespace {

// A row of the screen, from the window's top.
std::size_t row_showing(const std::vector<std::string>& rows, const std::string& text)
{
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i] == text)
            return i;
    return rows.size();
}

// NFD é is one character on screen: Left steps over it whole, and the line shows exactly what is
// in it.
TEST_F(OnAScreen, AMarkThatCombinesStaysWithItsBase)
{
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", "cafe\xCC\x81.bin"}));
    static_cast<void>(tmux({"send-keys", "-N", "5", "Left"}));
    static_cast<void>(tmux({"send-keys", "-l", "X"}));

    const std::string expected = "Input In-File Name:cafXe\xCC\x81.bin";
    EXPECT_TRUE(wait_until([&] { return rows(false)[1] == expected; })) << rows(false)[1];
    EXPECT_EQ(cursor(), "23,1\n");
}

// Ctrl-L clears the window, scrollback aside, and draws the line on its top row.
TEST_F(OnAScreen, CtrlLDrawsTheLineAtTheTop)
{
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", "in.bin"}));
    static_cast<void>(tmux({"send-keys", "Left"}));
    ASSERT_TRUE(wait_until([this] { return cursor() == "24,1\n"; })) << cursor();
    static_cast<void>(tmux({"send-keys", "C-l"}));

    std::vector<std::string> expected = {"Input In-File Name:in.bin"};
    expected.resize(window_rows);
    EXPECT_TRUE(wait_until([&] { return rows(false) == expected && cursor() == "24,0\n"; }))
        << rows(false)[0] << cursor();
}

// Esc then Enter, as tmux sends them together, answers the prompt.
TEST_F(OnAScreen, EscThenEnterIsEnter)
{
    write_file(file("in.bin"), sample_bytes(64));
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", "in.bin"}));
    static_cast<void>(tmux({"send-keys", "Escape", "Enter"}));

    EXPECT_TRUE(wait_until([this] {
        return row_showing(rows(false), "Input Data Name   :") < window_rows;
    })) << testing::PrintToString(rows(false));
}

// After Ctrl-Z, bg and fg the line is drawn once, where the shell left the cursor, and nothing
// while the tool is in the background.
TEST_F(OnAScreen, AfterStopBackgroundAndForegroundTheLineIsDrawnOnce)
{
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", "abc"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[1] == "Input In-File Name:abc"; }));
    static_cast<void>(tmux({"send-keys", "C-z"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[3] == "$"; })) << rows(false)[3];
    static_cast<void>(tmux({"send-keys", "-l", "bg"}));
    static_cast<void>(tmux({"send-keys", "Enter"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[5] == "$"; })) << rows(false)[5];
    static_cast<void>(tmux({"send-keys", "-l", "fg"}));
    static_cast<void>(tmux({"send-keys", "Enter"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[7] == "Input In-File Name:abc"; }))
        << rows(false)[7];
    static_cast<void>(tmux({"send-keys", "-l", "d"}));

    const std::vector<std::string> expected = {"ABOVE",
                                               "Input In-File Name:abc",
                                               "[1]+  Stopped                 sh start.sh",
                                               "$ bg",
                                               "[1]+ sh start.sh &",
                                               "$ fg",
                                               "sh start.sh",
                                               "Input In-File Name:abcd",
                                               "",
                                               "",
                                               "",
                                               ""};
    EXPECT_TRUE(wait_until([&] { return rows(false) == expected; }));
    EXPECT_EQ(rows(false), expected);
    EXPECT_EQ(cursor(), "23,7\n");
}

// Whether the process has ended: gone, or a zombie that nobody reaps.
bool has_ended(pid_t pid)
{
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t name_end = stat.rfind(')');
    return name_end == std::string::npos || stat.compare(name_end, 3, ") Z") == 0;
}

// The terminal hangs up while the tool waits in the background and no hang-up signal reaches it
// (the shell was told to leave the job alone): the tool finds the terminal gone and ends.
TEST_F(OnAScreen, AHangUpWhileInTheBackgroundEndsTheTool)
{
    ASSERT_TRUE(start(60)) << "no prompt";
    const pid_t pid = tool();
    ASSERT_GT(pid, 0);
    static_cast<void>(tmux({"send-keys", "C-z"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[3] == "$"; })) << rows(false)[3];
    static_cast<void>(tmux({"send-keys", "-l", "bg; disown -h %1"}));
    static_cast<void>(tmux({"send-keys", "Enter"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[5] == "$"; })) << rows(false)[5];
    static_cast<void>(tmux({"kill-server"}));
    socket_.clear();

    EXPECT_TRUE(wait_until([pid] { return has_ended(pid); })) << "the tool still runs";
    if (!has_ended(pid))
        kill(pid, SIGKILL);
}

// More candidates than fit the window: the question, drawn again after a resize, then the list
// a page at a time with --More--, and the line below it.
TEST_F(OnAScreen, ALongListAsksAndPages)
{
    for (int i = 0; i < 200; ++i)
        write_file(file("f" + std::to_string(1000 + i)), "");
    ASSERT_TRUE(start(40)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", "f\t\t"}));
    const std::string question = "Display all 200 possibilities? (y or n)";
    ASSERT_TRUE(wait_until([&] { return rows(false)[2] == question; })) << rows(false)[2];
    ASSERT_TRUE(resize("50"));
    ASSERT_TRUE(wait_until([&] { return cursor() == "39,2\n" && rows(false)[2] == question; }))
        << cursor() << rows(false)[2];
    // Another key than y, n, Space or q beeps, and the question stays.
    static_cast<void>(tmux({"send-keys", "-l", "xy"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[window_rows - 1] == "--More--"; }));
    // Listed in the window's new width, 50 columns: 7 names a row, 29 rows; 11 rows a page.
    EXPECT_EQ(rows(false)[window_rows - 2], "f1010  f1039  f1068  f1097  f1126  f1155  f1184");
    static_cast<void>(tmux({"send-keys", "Space"}));
    ASSERT_TRUE(wait_until([this] {
        return rows(false)[window_rows - 2].starts_with("f1021") &&
               rows(false)[window_rows - 1] == "--More--";
    })) << rows(false)[window_rows - 2];
    static_cast<void>(tmux({"send-keys", "Enter"}));
    ASSERT_TRUE(wait_until([this] { return rows(false)[window_rows - 2].starts_with("f1022"); }));
    static_cast<void>(tmux({"send-keys", "-l", "q"}));
    EXPECT_TRUE(wait_until([this] {
        return rows(false)[window_rows - 2].starts_with("f1022") &&
               rows(false)[window_rows - 1] == "Input In-File Name:f1";
    })) << rows(false)[window_rows - 1];
}

std::string repeated(const std::string& text, std::size_t times)
{
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// A line of wide characters, one of which did not fit a row's last column, drawn again after
// the window is made narrower: each row counted as the terminal fills it, and no copy left.
TEST_F(OnAScreen, NarrowerWithWideCharactersLeavesNoCopy)
{
    const std::string wide = "\xE6\x96\x87";
    ASSERT_TRUE(start(60)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", repeated(wide, 30)}));
    ASSERT_TRUE(wait_until([&] { return rows()[2] == repeated(wide, 10); })) << rows()[2];
    ASSERT_TRUE(resize("41"));
    static_cast<void>(tmux({"send-keys", "-l", "c"}));

    std::vector<std::string> expected = {"ABOVE", "Input In-File Name:" + repeated(wide, 11),
                                         repeated(wide, 19) + "c"};
    expected.resize(window_rows);
    EXPECT_TRUE(wait_until([&] { return rows() == expected; }));
    EXPECT_EQ(rows(), expected);
    EXPECT_EQ(cursor(), "39,2\n");
}

// A line taller than the window: Home shows the line's start with the cursor on it, and what is
// typed there shows.
TEST_F(OnAScreen, ALineTallerThanTheWindowKeepsTheCursorInSight)
{
    ASSERT_TRUE(start(20)) << "no prompt";
    static_cast<void>(tmux({"send-keys", "-l", std::string(300, 'a')}));
    ASSERT_TRUE(wait_until([this] { return cursor() == "19,11\n"; })) << cursor();
    static_cast<void>(tmux({"send-keys", "Home"}));
    static_cast<void>(tmux({"send-keys", "-l", "X"}));

    EXPECT_TRUE(wait_until([this] {
        const std::vector<std::string> shown = rows(false);
        const std::size_t row = row_showing(shown, "Input In-File Name:X");
        return row < shown.size() && cursor() == "0," + std::to_string(row + 1) + "\n";
    })) << cursor();
}

} // namespace
