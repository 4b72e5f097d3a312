/*
 * Tests the line model from outside: each test starts a line with new_line, feeds keys to
 * apply_key one at a time, and checks the text, the cursor, the key's outcome, or what line_shown
 * would display. A table of cases covers editing by whole characters, with combining marks kept
 * with their base, along with kills and Ctrl-Y, Ctrl-T and Ctrl-_. Separate tests cover outcomes,
 * Up and Down, Ctrl-R search, Tab completion against an in-memory map of folders, and the replies
 * to the listing questions. Within a test, every call gets the same answers vector, since the line
 * keeps positions in it.
 */
#include "line_model.h"
#include "case_label_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using ::PrintTo;

// One text key can carry a whole string, so one call types many characters at once;
// typed_one_by_one splits them where undo's run of typed characters matters.
key typed(const std::string& text)
{
    return {key_kind::text, text};
}

// Only the kind is given; the key's other fields keep their defaults.
key pressed(key_kind kind)
{
    return {kind};
}

// label names the instance through case_label; the outcome is checked only for cases that set
// last.
struct EditCase {
    std::string label;
    std::vector<key> keys;
    std::string text;
    std::size_t cursor;
    std::optional<key_outcome> last{}; // what the last key says, where it matters
};

class LineModel : public testing::TestWithParam<EditCase> {};

// An empty history, so Up, Down and Ctrl-R have nothing to show in these tests.
const std::vector<std::string> no_answers;

// No name source is passed, so Tab can only beep here, and only the last key's outcome is kept.
TEST_P(LineModel, EditsByWholeCharacters)
{
    line_state line = new_line(no_answers);
    key_outcome last = key_outcome::edited;
    for (const key& k : GetParam().keys)
        last = apply_key(line, k, no_answers, nullptr).outcome;
    EXPECT_EQ(line.text, GetParam().text);
    EXPECT_EQ(line.cursor, GetParam().cursor);
    if (GetParam().last) {
        EXPECT_EQ(last, *GetParam().last);
    }
}

// Keys typed one character at a time, as a terminal sends them.
std::vector<key> typed_one_by_one(const std::string& text)
{
    // Splits by byte, so a multi-byte character would become several keys; the cases that use it
    // type ASCII only.
    std::vector<key> keys;
    for (const char c : text)
        keys.push_back(typed(std::string(1, c)));
    return keys;
}

// keys is taken by value and returned with more appended, leaving the caller's vector untouched.
std::vector<key> then(std::vector<key> keys, const std::vector<key>& more)
{
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
}

// e followed by the combining acute U+0301: one character on screen, three bytes (1 + 2).
const std::string e_acute_nfd = "e\u0301";

// Expected cursors are byte offsets. In LeftStepsOverAMark, café.bin is 10 bytes: four Lefts pass
// .bin to byte 6, and the fifth passes all of é to byte 3, so X goes in there and the cursor ends
// at 4. In CtrlTSwapsTheCharactersAroundTheCursor, two Lefts from 6 stop at 2, b and é change
// places, and the cursor ends after both at 1 + 3 + 1 = 5. In CtrlYPutsBackOnlyTheLastRunOfKills,
// the typing of cd ends the first run, so Ctrl-Y inserts only d at 0, giving dc with the cursor at
// 1.
INSTANTIATE_TEST_SUITE_P(
    Keys, LineModel,
    testing::Values(
        EditCase{"BackspaceTakesAMarkWithItsBase",
                 {typed("caf"), typed("e"), typed("\u0301"), pressed(key_kind::backspace)},
                 "caf",
                 3},
        // 6 x Left from the end of NFD café.bin, then X: before é, not inside it.
        EditCase{"LeftStepsOverAMark",
                 {typed("caf" + e_acute_nfd + ".bin"), pressed(key_kind::left),
                  pressed(key_kind::left), pressed(key_kind::left), pressed(key_kind::left),
                  pressed(key_kind::left), typed("X")},
                 "cafX" + e_acute_nfd + ".bin",
                 4},
        EditCase{"MarkTypedAfterABaseJoinsIt",
                 {typed("ab"), pressed(key_kind::left), typed("\u0301")},
                 "a\u0301b",
                 3},
        EditCase{
            "CtrlWDeletesBackToThePreviousBlank",
            {typed("in.bin caf" + e_acute_nfd + ".out  "), pressed(key_kind::kill_word_before)},
            "in.bin ",
            7},
        EditCase{"CtrlWOnBlanksOnly", {typed("   "), pressed(key_kind::kill_word_before)}, "", 0},
        EditCase{"OverwriteReplacesWholeCharacters",
                 {typed(e_acute_nfd + "bc"), pressed(key_kind::home), pressed(key_kind::insert),
                  typed("x"), typed("y")},
                 "xyc",
                 2},
        EditCase{"WordLeftAndRightStopAtBlanksOnly",
                 {typed("a.b c.d"), pressed(key_kind::word_left), pressed(key_kind::word_left),
                  typed("<"), pressed(key_kind::word_right), typed(">")},
                 "<a.b> c.d",
                 5},
        EditCase{
            "CtrlDeleteDeletesTheNextWord",
            {typed("junk in.bin"), pressed(key_kind::home), pressed(key_kind::kill_word_after)},
            " in.bin",
            0},
        EditCase{"CtrlUAndCtrlK",
                 {typed("abcdef"), pressed(key_kind::left), pressed(key_kind::left),
                  pressed(key_kind::kill_after), pressed(key_kind::left),
                  pressed(key_kind::kill_before)},
                 "d",
                 0},
        EditCase{"CtrlDDeletesUnderTheCursor",
                 {typed("a" + e_acute_nfd + "b"), pressed(key_kind::home), pressed(key_kind::right),
                  pressed(key_kind::end_or_delete)},
                 "ab",
                 1},
        EditCase{"RefusedKeysChangeNothing",
                 {typed("ab"), pressed(key_kind::refused), pressed(key_kind::escape),
                  pressed(key_kind::tab)},
                 "ab",
                 2},
        EditCase{"CtrlGOutsideASearchBeeps",
                 {typed("ab"), pressed(key_kind::cancel)},
                 "ab",
                 2,
                 key_outcome::beep},
        // Ctrl-T: the character before the cursor and the one under it, whole, change places.
        EditCase{"CtrlTSwapsTheCharactersAroundTheCursor",
                 {typed("ab" + e_acute_nfd + "c"), pressed(key_kind::left), pressed(key_kind::left),
                  pressed(key_kind::transpose)},
                 "a" + e_acute_nfd + "bc",
                 5},
        EditCase{"CtrlTAtTheEndSwapsTheTwoBefore",
                 {typed("abc"), pressed(key_kind::transpose)},
                 "acb",
                 3},
        EditCase{"CtrlTAtTheStartBeeps",
                 {typed("ab"), pressed(key_kind::home), pressed(key_kind::transpose)},
                 "ab",
                 0,
                 key_outcome::beep},
        // Alt-b and Alt-f stop at letters and digits, where Ctrl-Left and Ctrl-Right go on.
        EditCase{"AltBAndAltFTakeWordsOfLettersAndDigits",
                 {typed("in.bin caf" + e_acute_nfd + ".out"), pressed(key_kind::alnum_word_left),
                  pressed(key_kind::alnum_word_left), typed("<"),
                  pressed(key_kind::alnum_word_right), typed(">")},
                 "in.bin <caf" + e_acute_nfd + ">.out",
                 15},
        EditCase{"AltDKillsToTheEndOfTheNextWord",
                 {typed("in.bin.old x"), pressed(key_kind::home),
                  pressed(key_kind::alnum_word_right), pressed(key_kind::kill_alnum_word_after)},
                 "in.old x",
                 2},
        EditCase{"AltBackspaceKillsBackToTheWordsStart",
                 {typed("sub/in.bin"), pressed(key_kind::kill_alnum_word_before)},
                 "sub/in.",
                 7},
        EditCase{"CtrlYPutsBackKillsInARowBackwards",
                 {typed("abc def"), pressed(key_kind::kill_word_before),
                  pressed(key_kind::kill_word_before), typed("x"), pressed(key_kind::yank)},
                 "xabc def",
                 8},
        EditCase{"CtrlYPutsBackKillsInARowForwards",
                 {typed("a b c"), pressed(key_kind::home), pressed(key_kind::kill_alnum_word_after),
                  pressed(key_kind::kill_alnum_word_after), pressed(key_kind::kill_after),
                  pressed(key_kind::yank)},
                 "a b c",
                 5},
        // A kill after another key starts the killed text again; Ctrl-Y inserts even in
        // overwrite mode.
        EditCase{"CtrlYPutsBackOnlyTheLastRunOfKills",
                 {typed("ab"), pressed(key_kind::kill_before), typed("cd"), pressed(key_kind::left),
                  pressed(key_kind::kill_after), pressed(key_kind::home), pressed(key_kind::insert),
                  pressed(key_kind::yank)},
                 "dc",
                 1},
        EditCase{"CtrlYWithNothingKilledBeeps",
                 {typed("ab"), pressed(key_kind::yank)},
                 "ab",
                 2,
                 key_outcome::beep},
        // Ctrl-_ takes back one change at a time, the cursor where it was before it; a run of
        // typed characters is one change.
        EditCase{
            "UndoTakesBackTheLastChange",
            then(typed_one_by_one("abc"),
                 {pressed(key_kind::left), pressed(key_kind::backspace), pressed(key_kind::undo)}),
            "abc", 2},
        EditCase{
            "UndoTakesBackATypedRunAtOnce",
            then(typed_one_by_one("abc"), {pressed(key_kind::left), pressed(key_kind::backspace),
                                           pressed(key_kind::undo), pressed(key_kind::undo)}),
            "", 0},
        EditCase{"UndoTakesBackAKillAndATranspose",
                 {typed("in.bin out"), pressed(key_kind::kill_word_before),
                  pressed(key_kind::transpose), pressed(key_kind::undo), pressed(key_kind::undo)},
                 "in.bin out",
                 10},
        EditCase{
            "UndoWithNothingToTakeBackBeeps", {pressed(key_kind::undo)}, "", 0, key_outcome::beep}),
    case_label);

// One line goes through all these keys in order. Ctrl-D is pressed first, while the line is still
// empty, which is the case that gives end_of_input.
TEST(LineModelOutcome, SaysWhatTheEditorDoes)
{
    line_state line = new_line(no_answers);
    EXPECT_EQ(apply_key(line, pressed(key_kind::end_or_delete), no_answers, nullptr).outcome,
              key_outcome::end_of_input);
    // Backspace with nothing before the cursor changes nothing and beeps.
    EXPECT_EQ(apply_key(line, pressed(key_kind::backspace), no_answers, nullptr).outcome,
              key_outcome::beep);
    EXPECT_EQ(apply_key(line, typed("a"), no_answers, nullptr).outcome, key_outcome::edited);
    // With no name source, Tab beeps even though there is text before the cursor.
    EXPECT_EQ(apply_key(line, pressed(key_kind::tab), no_answers, nullptr).outcome,
              key_outcome::beep);
    EXPECT_EQ(apply_key(line, pressed(key_kind::enter), no_answers, nullptr).outcome,
              key_outcome::done);
}

TEST(History, UpAndDownRecallThisRunsAnswersAndTheLineTyped)
{
    // Answers are oldest first, so the first Up shows N.
    const std::vector<std::string> answers = {"in.bin", "N"};
    line_state line = new_line(answers);
    // Results are dropped with a cast to void where only the line is checked. Typing x first makes
    // it the typed line that Down returns to.
    static_cast<void>(apply_key(line, typed("x"), answers, nullptr));
    static_cast<void>(apply_key(line, pressed(key_kind::up), answers, nullptr));
    EXPECT_EQ(line.text, "N");
    static_cast<void>(apply_key(line, pressed(key_kind::up), answers, nullptr));
    EXPECT_EQ(line.text, "in.bin");
    // Up from the oldest answer has nowhere to go and beeps.
    EXPECT_EQ(apply_key(line, pressed(key_kind::up), answers, nullptr).outcome, key_outcome::beep);
    static_cast<void>(apply_key(line, pressed(key_kind::down), answers, nullptr));
    // Two Downs go from in.bin to N, then back to the typed line at index answers.size().
    static_cast<void>(apply_key(line, pressed(key_kind::down), answers, nullptr));
    EXPECT_EQ(line.text, "x");
    // The restored typed line has its cursor at the end, byte 1.
    EXPECT_EQ(line.cursor, 1U);
}

TEST(Search, FindsAnswersByCharactersAndEndsAtAKeyThatActs)
{
    // č is U+010D, whose low byte is CR's: it is searched for, it does not end the search.
    const std::vector<std::string> answers = {"\xC4\x8D"
                                              "aj.bin",
                                              "other", "N"};
    line_state line = new_line(answers);
    // Ctrl-R starts the search, and the text key after it is added to the query rather than to the
    // line.
    static_cast<void>(apply_key(line, pressed(key_kind::search), answers, nullptr));
    static_cast<void>(apply_key(line, typed("\xC4\x8D"), answers, nullptr));
    EXPECT_TRUE(line.searching);
    // While searching, the prompt passed in is replaced by one that quotes the query, and the text
    // shown is the answer found.
    const shown_line shown = line_shown(line, "P:", answers);
    EXPECT_EQ(shown.prompt, "(reverse-i-search)`\xC4\x8D': ");
    EXPECT_EQ(shown.text, "\xC4\x8D"
                          "aj.bin");
    // End ends the search with the found answer as the line and then still acts as End, so the
    // cursor lands at byte 8, the end.
    static_cast<void>(apply_key(line, pressed(key_kind::end), answers, nullptr));
    EXPECT_FALSE(line.searching);
    EXPECT_EQ(line.text, "\xC4\x8D"
                         "aj.bin");
    EXPECT_EQ(line.cursor, line.text.size());
    // Once the search is over, the caller's own prompt is shown again.
    EXPECT_EQ(line_shown(line, "P:", answers).prompt, "P:");
}

TEST(Search, ReportsAFailureAndCtrlRGoesOlder)
{
    const std::vector<std::string> answers = {"a1", "a2"};
    line_state line = new_line(answers);
    static_cast<void>(apply_key(line, pressed(key_kind::search), answers, nullptr));
    // a matches both answers, and the newer one, a2, is found first.
    static_cast<void>(apply_key(line, typed("a"), answers, nullptr));
    EXPECT_EQ(line_shown(line, "", answers).text, "a2");
    // Ctrl-R pressed again inside the search moves on to the next older match, a1.
    static_cast<void>(apply_key(line, pressed(key_kind::search), answers, nullptr));
    EXPECT_EQ(line_shown(line, "", answers).text, "a1");
    // The query az is in no answer: the key beeps and the prompt says the search failed.
    EXPECT_EQ(apply_key(line, typed("z"), answers, nullptr).outcome, key_outcome::beep);
    EXPECT_TRUE(line_shown(line, "", answers).prompt.starts_with("(failed"));
    // The answer last found is taken, the cursor where the query last matched in it.
    EXPECT_EQ(apply_key(line, pressed(key_kind::enter), answers, nullptr).outcome,
              key_outcome::done);
    // The line is a1 with the cursor at 0, where a last matched.
    EXPECT_EQ(line.text, "a1");
    EXPECT_EQ(line.cursor, 0U);
}

// Ctrl-G gives up the search: the line and cursor as they were before it, whatever was found.
TEST(Search, CtrlGPutsBackTheLineBeforeTheSearch)
{
    const std::vector<std::string> answers = {"in.bin"};
    line_state line = new_line(answers);
    // The cursor is at 5, the end of o.out, and Left puts it at 4; the search must give back both
    // the text and that cursor.
    static_cast<void>(apply_key(line, typed("o.out"), answers, nullptr));
    static_cast<void>(apply_key(line, pressed(key_kind::left), answers, nullptr));
    static_cast<void>(apply_key(line, pressed(key_kind::search), answers, nullptr));
    static_cast<void>(apply_key(line, typed("b"), answers, nullptr));
    // Inside a search, Ctrl-G reports edited, while outside one it only beeps, as
    // CtrlGOutsideASearchBeeps checks.
    EXPECT_EQ(apply_key(line, pressed(key_kind::cancel), answers, nullptr).outcome,
              key_outcome::edited);
    EXPECT_FALSE(line.searching);
    const shown_line shown = line_shown(line, "P:", answers);
    EXPECT_EQ(shown.prompt, "P:");
    EXPECT_EQ(shown.text, "o.out");
    // The cursor is back at 4 and not at the end of o.out.
    EXPECT_EQ(shown.cursor, 4U);
}

// A search's answer taken is a line of its own: Ctrl-_ there cannot reach the changes made
// before the search.
TEST(Search, UndoAfterAnAnswerFoundBeeps)
{
    const std::vector<std::string> answers = {"in.bin"};
    line_state line = new_line(answers);
    // The long text is typed as one key, a change that Ctrl-_ could otherwise take back.
    static_cast<void>(apply_key(line, typed("a.much.longer.line"), answers, nullptr));
    static_cast<void>(apply_key(line, pressed(key_kind::search), answers, nullptr));
    static_cast<void>(apply_key(line, typed("in"), answers, nullptr));
    // The query in finds in.bin, and that answer stays as the line while Ctrl-_ beeps: the typing
    // before the search is not taken back into it.
    EXPECT_EQ(apply_key(line, pressed(key_kind::undo), answers, nullptr).outcome,
              key_outcome::beep);
    EXPECT_EQ(line.text, "in.bin");
}

// A folder of names, as Tab sees it.
struct fake_folder {
    // Keys are folders as names_in receives them, with their trailing '/', and "" is the working
    // folder.
    std::map<std::string, std::vector<std::string>> folders;
    [[nodiscard]] name_source source() const
    {
        // Both lambdas capture this, so the name_source must not outlive its fake_folder; each
        // test keeps the two in the same scope.
        return {[this](const std::string& folder) {
                    const auto found = folders.find(folder);
                    // A folder not in the map has no names.
                    return found == folders.end() ? std::vector<std::string>{} : found->second;
                },
                [this](const std::string& path) {
                    // A path counts as a folder whether it is given with or without its trailing
                    // '/'.
                    return folders.contains(path + "/") || folders.contains(path);
                }};
    }
};

TEST(Completion, CompletesAsFarAsCandidatesAgreeThenLists)
{
    // The working folder holds ., .., in.bin, in.bak and sub; sub/ holds x.bin.
    const fake_folder folder{{{"", {".", "..", "in.bin", "in.bak", "sub"}}, {"sub/", {"x.bin"}}}};
    const name_source names = folder.source();
    line_state line = new_line(no_answers);
    // i matches only in.bin and in.bak, so the first Tab completes up to their common prefix,
    // in.b.
    static_cast<void>(apply_key(line, typed("i"), no_answers, &names));
    EXPECT_EQ(apply_key(line, pressed(key_kind::tab), no_answers, &names).outcome,
              key_outcome::edited);
    EXPECT_EQ(line.text, "in.b");
    // A second Tab with the same line and cursor lists both. The list has in.bak first, though the
    // folder gives in.bin first.
    const key_result listed = apply_key(line, pressed(key_kind::tab), no_answers, &names);
    EXPECT_EQ(listed.outcome, key_outcome::list);
    EXPECT_EQ(listed.listed, (std::vector<std::string>{"in.bak", "in.bin"}));

    // A fresh line also clears what the last Tab remembered.
    line = new_line(no_answers);
    static_cast<void>(apply_key(line, typed("su"), no_answers, &names));
    // The first Tab completes su to sub, a folder, so it ends in '/' rather than a blank. The
    // second completes x.bin, the one name in sub/, and adds a blank.
    static_cast<void>(apply_key(line, pressed(key_kind::tab), no_answers, &names));
    static_cast<void>(apply_key(line, pressed(key_kind::tab), no_answers, &names));
    EXPECT_EQ(line.text, "sub/x.bin ");
    // A further Tab after that blank beeps.
    EXPECT_EQ(apply_key(line, pressed(key_kind::tab), no_answers, &names).outcome,
              key_outcome::beep);
}

TEST(Completion, DotDotCompletesToTheFolderAbove)
{
    // .. is the only name in the working folder that starts with .., and ../ exists, so is_folder
    // holds for it.
    const fake_folder folder{{{"", {".", "..", "in.bin"}}, {"../", {"in.bin"}}}};
    const name_source names = folder.source();
    line_state line = new_line(no_answers);
    static_cast<void>(apply_key(line, typed(".."), no_answers, &names));
    EXPECT_EQ(apply_key(line, pressed(key_kind::tab), no_answers, &names).outcome,
              key_outcome::edited);
    // The completed folder gets '/' and no blank, ready for a name inside it.
    EXPECT_EQ(line.text, "../");
}

TEST(Completion, NeverExpandsATilde)
{
    // Names exist under the literal key ~/, yet Tab beeps.
    const fake_folder folder{{{"~/", {"a"}}}};
    const name_source names = folder.source();
    line_state line = new_line(no_answers);
    static_cast<void>(apply_key(line, typed("~/"), no_answers, &names));
    EXPECT_EQ(apply_key(line, pressed(key_kind::tab), no_answers, &names).outcome,
              key_outcome::beep);
}

// A key together with what it answers to the question and to --More--.
struct ReplyCase {
    key pressed;
    list_reply question;
    list_reply more;
};

TEST(ListReplies, YesSpaceLineAndStop)
{
    // Its third field is set. Though its text is y, both replies are other, as the last row of the
    // table checks.
    const key pasted_y{key_kind::text, "y", true};
    // y and a blank mean yes, while n, N, q and Backspace mean no. Enter is other to the question
    // but line to --More--, and Left is other to both.
    for (const ReplyCase& c : {ReplyCase{typed("y"), list_reply::yes, list_reply::yes},
                               {typed(" "), list_reply::yes, list_reply::yes},
                               {typed("n"), list_reply::no, list_reply::no},
                               {typed("N"), list_reply::no, list_reply::no},
                               {typed("q"), list_reply::no, list_reply::no},
                               {pressed(key_kind::backspace), list_reply::no, list_reply::no},
                               {pressed(key_kind::enter), list_reply::other, list_reply::line},
                               {pressed(key_kind::left), list_reply::other, list_reply::other},
                               {pasted_y, list_reply::other, list_reply::other}}) {
        // The key's text is streamed so that a failure names the row it came from.
        EXPECT_EQ(reply_to_question(c.pressed), c.question) << c.pressed.text;
        EXPECT_EQ(reply_to_more(c.pressed), c.more) << c.pressed.text;
    }
}

} // namespace
