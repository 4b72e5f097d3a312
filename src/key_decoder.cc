#include "key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "utf8.h"

namespace {

constexpr char escape = '\033';
constexpr std::string_view paste_start = "\033[200~";
constexpr std::string_view paste_end = "\033[201~";
// A mouse click reported the oldest way, by a terminal that a program left reporting them:
// ESC [ M and three bytes (button, column, row), which are no typed text.
constexpr std::string_view mouse_report = "\033[M";
constexpr std::size_t mouse_report_length = mouse_report.size() + 3;

struct sequence_key {
    std::string_view bytes;
    key_kind kind;
};

// The escape sequences that act, as terminals send them whatever their description says.
constexpr auto sequences = std::to_array<sequence_key>({
    {"\033[3~", key_kind::delete_next},
    {"\033[D", key_kind::left},
    {"\033OD", key_kind::left},
    {"\033[C", key_kind::right},
    {"\033OC", key_kind::right},
    // Ctrl and Alt with Left and Right, as xterm, VT220 and rxvt send them.
    {"\033[1;5D", key_kind::word_left},
    {"\033[5D", key_kind::word_left},
    {"\033[1;3D", key_kind::word_left},
    {"\033Od", key_kind::word_left},
    {"\033\033[D", key_kind::word_left},
    {"\033[1;5C", key_kind::word_right},
    {"\033[5C", key_kind::word_right},
    {"\033[1;3C", key_kind::word_right},
    {"\033Oc", key_kind::word_right},
    {"\033\033[C", key_kind::word_right},
    // Home, End and Insert in their VT220, rxvt, xterm and application-mode forms.
    {"\033[1~", key_kind::home},
    {"\033[7~", key_kind::home},
    {"\033[H", key_kind::home},
    {"\033OH", key_kind::home},
    {"\033[4~", key_kind::end},
    {"\033[8~", key_kind::end},
    {"\033[F", key_kind::end},
    {"\033OF", key_kind::end},
    {"\033[2~", key_kind::insert},
    {"\033[A", key_kind::up},
    {"\033OA", key_kind::up},
    {"\033Oa", key_kind::up},
    {"\033[B", key_kind::down},
    {"\033OB", key_kind::down},
    {"\033Ob", key_kind::down},
    {"\033[3;5~", key_kind::kill_word_after},
    {"\033[3^", key_kind::kill_word_after},
    // Alt with a key, sent as Esc before it; Alt with a capital letter is the same key, and Esc
    // typed just before Enter leaves the Enter.
    {"\033b", key_kind::alnum_word_left},
    {"\033B", key_kind::alnum_word_left},
    {"\033f", key_kind::alnum_word_right},
    {"\033F", key_kind::alnum_word_right},
    {"\033d", key_kind::kill_alnum_word_after},
    {"\033D", key_kind::kill_alnum_word_after},
    {"\033\x7f", key_kind::kill_alnum_word_before},
    {"\033\x08", key_kind::kill_alnum_word_before},
    {"\033\r", key_kind::enter},
    {"\033\n", key_kind::enter},
    // Ctrl-X with the key after it.
    {"\x18\x15", key_kind::undo},
});

// Ctrl-X begins a key of two.
constexpr char prefix_key = '\x18';

key_kind control_key(char byte)
{
    switch (byte) {
    case '\r':
    case '\n':
        return key_kind::enter;
    case '\t':
        return key_kind::tab;
    case '\x7f':
    case '\x08':
        return key_kind::backspace;
    case '\x01':
        return key_kind::home;
    case '\x05':
        return key_kind::end;
    case '\x15':
        return key_kind::kill_before;
    case '\x0b':
        return key_kind::kill_after;
    case '\x17':
        return key_kind::kill_word_before;
    case '\x12':
        return key_kind::search;
    case '\x04':
        return key_kind::end_or_delete;
    case '\x02':
        return key_kind::left;
    case '\x06':
        return key_kind::right;
    case '\x14':
        return key_kind::transpose;
    case '\x19':
        return key_kind::yank;
    case '\x1f':
        return key_kind::undo;
    case '\x0c':
        return key_kind::clear_screen;
    case '\x07':
        return key_kind::cancel;
    default:
        return key_kind::refused;
    }
}

bool is_control_byte(unsigned char byte)
{
    constexpr unsigned char first_printable = 0x20;
    constexpr unsigned char delete_byte = 0x7F;
    return byte < first_printable || byte == delete_byte;
}

// How a UTF-8 character at the start of the bytes reads.
struct character_read {
    enum { whole, partial, broken } state;
    std::size_t length; // of the character, or of the broken bytes to drop
};

character_read read_character(std::string_view bytes)
{
    for (std::size_t length = 1; length <= bytes.size(); ++length) {
        const std::string_view begun = bytes.substr(0, length);
        if (is_valid_utf8(begun))
            return {character_read::whole, length};
        // A byte that cannot go on with the character begun drops that beginning, and starts
        // the next key; a byte that begins no character is dropped alone.
        if (!may_be_completed(begun))
            return {character_read::broken, length == 1 ? 1 : length - 1};
    }
    return {character_read::partial, 0};
}

// A C1 control (U+0080 to U+009F) written in UTF-8.
bool is_c1_control(std::string_view character)
{
    constexpr char32_t first_c1 = 0x80;
    constexpr char32_t last_c1 = 0x9F;
    const utf8_character c = decode_utf8(character);
    return c.length != 0 && c.code >= first_c1 && c.code <= last_c1;
}

// How an escape sequence after ESC [ or ESC O reads, by its grammar: parameter bytes (0x30 to
// 0x3F) and intermediate bytes (0x20 to 0x2F) up to one final byte (0x40 to 0x7E). The Linux
// console sends F1 to F5 as ESC [ [ and a letter. A byte outside them breaks the sequence, and
// starts the next key.
character_read read_sequence(std::string_view bytes, std::size_t from)
{
    constexpr unsigned char first_inner = 0x20;
    constexpr unsigned char last_inner = 0x3F;
    constexpr unsigned char last_final = 0x7E;
    for (std::size_t at = from; at < bytes.size(); ++at) {
        const auto b = static_cast<unsigned char>(bytes[at]);
        if (b < first_inner || b > last_final)
            return {character_read::broken, at};
        if (b > last_inner && bytes.substr(0, at + 1) != "\033[[")
            return {character_read::whole, at + 1};
    }
    return {character_read::partial, 0};
}

key sequence_as_key(std::string_view bytes)
{
    const auto* found = std::find_if(sequences.begin(), sequences.end(),
                                     [bytes](const sequence_key& s) { return s.bytes == bytes; });
    return {found == sequences.end() ? key_kind::refused : found->kind};
}

std::optional<key> take(key_decoder& decoder, std::size_t length, key taken)
{
    decoder.pending.erase(0, length);
    return taken;
}

// The key of the sequence after ESC [ or ESC O at the front of the bytes, and its length;
// nothing while it is incomplete.
std::optional<std::pair<key, std::size_t>> escape_sequence_key(std::string_view bytes)
{
    const character_read sequence = read_sequence(bytes, 2);
    if (sequence.state == character_read::partial)
        return std::nullopt;
    if (sequence.state == character_read::broken)
        return std::pair{key{}, sequence.length};
    if (bytes.substr(0, sequence.length) == mouse_report)
        return bytes.size() < mouse_report_length
                   ? std::nullopt
                   : std::optional{std::pair{key{}, mouse_report_length}};
    return std::pair{sequence_as_key(bytes.substr(0, sequence.length)), sequence.length};
}

std::optional<std::pair<key, std::size_t>> typed_key(std::string_view bytes);

// Esc or Ctrl-X and the key after it, as one key: one of the table, or refused as one. A prefix
// just before a paste is refused alone.
std::optional<std::pair<key, std::size_t>> prefixed_key(std::string_view bytes)
{
    const std::optional<std::pair<key, std::size_t>> after = typed_key(bytes.substr(1));
    if (!after)
        return std::nullopt;
    const std::string_view whole = bytes.substr(0, after->second + 1);
    if (whole.substr(1) == paste_start)
        return std::pair{key{}, std::size_t{1}};
    return std::pair{sequence_as_key(whole), whole.size()};
}

// One typed key at the front of the bytes, and its length; nothing while it is incomplete.
std::optional<std::pair<key, std::size_t>> typed_key(std::string_view bytes)
{
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (bytes[0] == escape) {
        if (bytes.size() < 2)
            return std::nullopt;
        if (bytes[1] == '[' || bytes[1] == 'O')
            return escape_sequence_key(bytes);
        // ESC before another key is that key with Alt, or typed after Esc.
        return prefixed_key(bytes);
    }
    if (bytes[0] == prefix_key)
        return bytes.size() < 2 ? std::nullopt : prefixed_key(bytes);
    if (is_control_byte(first))
        return std::pair{key{control_key(bytes[0])}, std::size_t{1}};
    const character_read character = read_character(bytes);
    if (character.state == character_read::partial)
        return std::nullopt;
    const std::string_view read = bytes.substr(0, character.length);
    if (character.state == character_read::broken || is_c1_control(read))
        return std::pair{key{}, character.length};
    return std::pair{key{key_kind::text, std::string(read)}, character.length};
}

// Adds what one pasted character adds to the text: a tab, vertical tab or form feed is a blank,
// as they separate words; other controls, an Esc that starts no end marker and bytes that are
// not UTF-8 are dropped. Returns the bytes taken, or 0 at the end marker or at a part of one
// or of a character that the next read completes.
std::size_t take_pasted(std::string_view bytes, std::string& text)
{
    const char byte = bytes[0];
    if (byte == escape)
        return bytes.starts_with(paste_end) || paste_end.starts_with(bytes) ? 0 : 1;
    if (byte == '\t' || byte == '\v' || byte == '\f') {
        text += ' ';
        return 1;
    }
    if (is_control_byte(static_cast<unsigned char>(byte)))
        return 1;
    const character_read character = read_character(bytes);
    if (character.state == character_read::partial)
        return 0;
    const std::string_view read = bytes.substr(0, character.length);
    if (character.state == character_read::whole && !is_c1_control(read))
        text += read;
    return character.length;
}

// Pasted text up to the next line end, which is a key of its own (a CR LF one), or up to the
// end marker.
std::optional<key> pasted_key(key_decoder& decoder)
{
    std::string text;
    std::size_t at = 0;
    const std::string_view bytes = decoder.pending;
    while (at < bytes.size()) {
        const char byte = bytes[at];
        if (byte == '\r' || byte == '\n') {
            if (!text.empty())
                return take(decoder, at, {key_kind::text, text, true});
            const bool after_cr = decoder.after_pasted_cr;
            decoder.after_pasted_cr = byte == '\r';
            if (byte == '\n' && after_cr) {
                ++at;
                continue;
            }
            return take(decoder, at + 1, {key_kind::enter, "", true});
        }
        decoder.after_pasted_cr = false;
        const std::size_t taken = take_pasted(bytes.substr(at), text);
        if (taken == 0)
            break;
        at += taken;
    }
    decoder.pending.erase(0, at);
    if (decoder.pending.starts_with(paste_end)) {
        decoder.pending.erase(0, paste_end.size());
        decoder.pasting = false;
        decoder.after_pasted_cr = false;
    }
    if (!text.empty())
        return key{key_kind::text, text, true};
    return decoder.pasting || decoder.pending.empty() ? std::nullopt : next_key(decoder);
}

} // namespace

std::optional<key> next_key(key_decoder& decoder)
{
    for (;;) {
        if (decoder.pasting)
            return pasted_key(decoder);
        if (decoder.pending.empty())
            return std::nullopt;
        // Markers come without a key; an end marker outside a paste is dropped.
        for (const std::string_view marker : {paste_start, paste_end}) {
            if (decoder.pending.starts_with(marker)) {
                decoder.pending.erase(0, marker.size());
                decoder.pasting = marker == paste_start;
                break;
            }
        }
        if (decoder.pasting || decoder.pending.empty())
            continue;
        const std::optional<std::pair<key, std::size_t>> typed = typed_key(decoder.pending);
        if (!typed)
            return std::nullopt;
        return take(decoder, typed->second, typed->first);
    }
}

bool awaits_escape(const key_decoder& decoder)
{
    return !decoder.pasting && decoder.pending.starts_with(escape) && !typed_key(decoder.pending);
}

key take_lone_escape(key_decoder& decoder)
{
    if (decoder.pending.find_first_not_of(escape) == std::string::npos) {
        decoder.pending.erase(0, 1);
        return {key_kind::escape};
    }
    decoder.pending.clear();
    return {};
}
