/*
 * Feeds the key decoder bytes in pieces and compares the keys it yields, each written as a short
 * string, and the bytes it leaves pending. Each parameterized case gets a new decoder. Each piece
 * is appended before the keys are drained, so a case shows how a key split across reads waits for
 * its last byte. A separate test covers the wait after Esc, which awaits_escape reports and
 * take_lone_escape resolves.
 */
#include "key_decoder.h"
#include "case_label_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::PrintTo;

// Each key as "kind" or "kind:text", "p" before a pasted one.
std::string describe(const key& k)
{
    // The kind's underlying value indexes this vector, so the names must stay in key_kind's order.
    // A kind added to the enum needs its name at the same place; a kind past the end makes at()
    // throw std::out_of_range.
    static const std::vector<std::string> kinds = {"text",
                                                   "enter",
                                                   "tab",
                                                   "backspace",
                                                   "delete_next",
                                                   "left",
                                                   "right",
                                                   "word_left",
                                                   "word_right",
                                                   "home",
                                                   "end",
                                                   "insert",
                                                   "up",
                                                   "down",
                                                   "kill_before",
                                                   "kill_after",
                                                   "kill_word_before",
                                                   "kill_word_after",
                                                   "search",
                                                   "end_or_delete",
                                                   "escape",
                                                   "refused",
                                                   "alnum_word_left",
                                                   "alnum_word_right",
                                                   "kill_alnum_word_before",
                                                   "kill_alnum_word_after",
                                                   "transpose",
                                                   "yank",
                                                   "undo",
                                                   "clear_screen",
                                                   "cancel"};
    // Example: a pasted text key holding "x" shows as "ptext:x". A typed Enter, whose text is
    // empty, shows as "enter" with no colon.
    std::string shown = (k.pasted ? "p" : "") + kinds.at(static_cast<std::size_t>(k.kind));
    return k.text.empty() ? shown : shown + ":" + k.text;
}

// Decodes the bytes fed in the pieces given; the keys, and what is left pending.
std::vector<std::string> decoded(const std::vector<std::string>& pieces, key_decoder& decoder)
{
    std::vector<std::string> keys;
    for (const std::string& piece : pieces) {
        // Each piece is appended as a terminal read would add it. The inner loop stops at the
        // first nothing, which next_key gives when the pending bytes are empty or only begin a
        // key, so the next piece can complete it. In SplitAcrossReads, "\033", "[" and "3" yield
        // nothing; "~" then yields delete_next.
        decoder.pending += piece;
        while (const std::optional<key> k = next_key(decoder))
            keys.push_back(describe(*k));
    }
    return keys;
}

// The label names the instantiated test. The keys are written as describe writes them.
struct DecodeCase {
    std::string label;
    std::vector<std::string> pieces;
    std::vector<std::string> keys;
    // Defaults to empty, so a case that sets nothing here also checks that every byte was taken.
    std::string left{}; // pending after them
};

class Decoder : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decoder, TakesWholeKeys)
{
    // A new decoder per case: no pending bytes, paste state or CR flag carries over from an
    // earlier case.
    key_decoder decoder;
    EXPECT_EQ(decoded(GetParam().pieces, decoder), GetParam().keys);
    EXPECT_EQ(decoder.pending, GetParam().left);
}

using keys = std::vector<std::string>;

// The last argument is gtest's name generator for the instantiated tests. In
// CtrlXWithTheKeyAfterIt, the first "\x18" waits alone; "\x15" completes undo; "\x18\033[D" is
// refused as one key; the final "\x18" has no key after it and stays pending.
INSTANTIATE_TEST_SUITE_P(
    Keys, Decoder,
    testing::Values(
        DecodeCase{"TextAndControls",
                   {"a\xC3\xA9\r\t\x7f\x08\x17\x12\x04\x15\x0b\x01\x05"},
                   keys{"text:a", "text:\xC3\xA9", "enter", "tab", "backspace", "backspace",
                        "kill_word_before", "search", "end_or_delete", "kill_before", "kill_after",
                        "home", "end"}},
        DecodeCase{"XtermAndApplicationArrows",
                   {"\033[D\033OC\033[A\033OB\033[1;5D\033[1;3C"},
                   keys{"left", "right", "up", "down", "word_left", "word_right"}},
        DecodeCase{"RxvtKeys",
                   {"\033Od\033Oc\033\033[D\033\033[C\033[3^\033Oa\033Ob"},
                   keys{"word_left", "word_right", "word_left", "word_right", "kill_word_after",
                        "up", "down"}},
        DecodeCase{"LinuxConsoleFunctionKeyIsOneKey", {"\033[[Ax"}, keys{"refused", "text:x"}},
        DecodeCase{"SplitAcrossReads",
                   {"\033", "[", "3", "~", "\xE6\x96", "\x87"},
                   keys{"delete_next", "text:\xE6\x96\x87"}},
        DecodeCase{"AltWithAKeyIsOneRefusal",
                   {"\033x\033\xC3\xA9\033\x01\033.y"},
                   keys{"refused", "refused", "refused", "refused", "text:y"}},
        // The keys shells edit lines with, one after another in each of their forms.
        DecodeCase{"ShellControlKeys",
                   {"\x02\x06\x14\x19\x1f\x0c\x07"},
                   keys{"left", "right", "transpose", "yank", "undo", "clear_screen", "cancel"}},
        DecodeCase{"ShellAltKeysInEitherCase",
                   {"\033b\033B\033f\033F\033d\033D\033\x7f\033\x08"},
                   keys{"alnum_word_left", "alnum_word_left", "alnum_word_right",
                        "alnum_word_right", "kill_alnum_word_after", "kill_alnum_word_after",
                        "kill_alnum_word_before", "kill_alnum_word_before"}},
        DecodeCase{"EscThenEnterIsEnter", {"\033", "\r\033\n"}, keys{"enter", "enter"}},
        // Ctrl-X waits for the key after it; with any key but Ctrl-U it is refused as one.
        DecodeCase{"CtrlXWithTheKeyAfterIt",
                   {"\x18", "\x15\x18\033[Dx\x18"},
                   keys{"undo", "refused", "text:x"},
                   "\x18"},
        DecodeCase{"CtrlXBeforeAPasteIsRefusedAlone",
                   {"\x18\033[200~x\033[201~"},
                   keys{"refused", "ptext:x"}},
        DecodeCase{
            "BrokenSequenceLeavesItsBreakerNext", {"\033[1\x7f"}, keys{"refused", "backspace"}},
        DecodeCase{"ByteNotUtf8IsDroppedAlone",
                   {"\xE9.\x80\xF5"},
                   keys{"refused", "text:.", "refused", "refused"}},
        DecodeCase{"ForbiddenFormsByteByByte",
                   {"\xF4\x90\x80\x80"},
                   keys{"refused", "refused", "refused", "refused"}},
        DecodeCase{"C1ControlRefused", {"\xC2\x88\xC2\xA0"}, keys{"refused", "text:\xC2\xA0"}},
        // A bidirectional control is a character a name may hold; the screen shows it escaped.
        DecodeCase{"BidiControlIsText", {"\xD8\x9C\xFE"}, keys{"text:\xD8\x9C", "refused"}},
        DecodeCase{"IncompleteWaits", {"a\033[20"}, keys{"text:a"}, "\033[20"},
        // A click reported by a terminal left reporting the mouse: its three bytes are no text.
        DecodeCase{"MouseReportIsOneKey", {"\033[M !", "!x"}, keys{"refused", "text:x"}},
        DecodeCase{"LoneEscWaits", {"\033"}, keys{}, "\033"},
        // A paste: tab, VT and FF separate words; a line end is a key; nothing else acts.
        DecodeCase{"PasteSeparatesWordsAndEndsLines",
                   {"\033[200~in.bin\tNAME\x0bx\x0cy\rtab.out\r\n\x01\033[D\033[201~"},
                   keys{"ptext:in.bin NAME x y", "penter", "ptext:tab.out", "penter", "ptext:[D"}},
        DecodeCase{"PasteEndSplit", {"\033[200~ab\033[2", "01~c"}, keys{"ptext:ab", "text:c"}},
        DecodeCase{"EscBeforeAPasteIsRefusedAlone",
                   {"\033\033[200~x\033[201~"},
                   keys{"refused", "ptext:x"}},
        DecodeCase{"PasteDropsBytesNotUtf8",
                   {"\033[200~a\xE9"
                    "b\xC2\x9B"
                    "c\033[201~"},
                   keys{"ptext:abc"}}),
    case_label);

// After the wait: Esc alone is the key Esc, one at a time; a sequence begun and never ended
// (Alt-[) is refused whole, so that the next key is not taken as its end.
TEST(LoneEscape, IsTakenAloneOnlyWhenNothingFollowed)
{
    key_decoder decoder;
    // Two Escs with nothing after: typed_key needs the key after the first Esc, so the decoder
    // waits.
    decoder.pending = "\033\033";
    ASSERT_TRUE(awaits_escape(decoder));
    // Every pending byte is Esc, so only the first is taken, as the key Esc, and one Esc stays for
    // the next wait.
    EXPECT_EQ(describe(take_lone_escape(decoder)), "escape");
    EXPECT_EQ(decoder.pending, "\033");
    // A sequence begun after ESC [ and never ended also waits for its final byte.
    decoder.pending = "\033[1;";
    ASSERT_TRUE(awaits_escape(decoder));
    // A byte other than Esc is pending, so everything pending is cleared. The default key's kind
    // is refused, so the next key typed is not read as the sequence's end.
    EXPECT_EQ(describe(take_lone_escape(decoder)), "refused");
    EXPECT_TRUE(decoder.pending.empty());
    // A whole sequence is a key typed_key takes at once, so there is no wait.
    decoder.pending = "\033[D";
    EXPECT_FALSE(awaits_escape(decoder));
    // Pending bytes that do not start with Esc never wait.
    decoder.pending = "a";
    EXPECT_FALSE(awaits_escape(decoder));
}

} // namespace
