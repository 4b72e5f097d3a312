#include "shown_name.h"

#include "utf8.h"

namespace {

// Characters that act on a terminal or on how the line reads: the C0 and C1 controls, DEL, the
// bidirectional controls (the marks, embeddings, overrides and isolates, which turn the rest of a
// line around) and the line and paragraph separators, which break it.
bool acts_on_terminal(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
           (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The bytes at the start of a name that are shown together, and whether they are shown as typed:
// one character, or one byte of what is no valid UTF-8.
struct shown_piece {
    std::size_t length;
    bool as_typed;
};

shown_piece next_piece(std::string_view name)
{
    const utf8_character c = decode_utf8(name);
    if (c.length == 0)
        return {1, false};
    return {c.length, !acts_on_terminal(c.code)};
}

} // namespace

std::string shown_name(std::string_view name)
{
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const shown_piece piece = next_piece(name);
        if (piece.as_typed) {
            shown += name.substr(0, piece.length);
        } else {
            for (const char byte : name.substr(0, piece.length))
                shown += "\\x" + hex_byte(static_cast<unsigned char>(byte));
        }
        name.remove_prefix(piece.length);
    }
    return shown;
}

std::optional<std::size_t> first_shown_otherwise(std::string_view name)
{
    for (std::size_t at = 0; at < name.size();) {
        const shown_piece piece = next_piece(name.substr(at));
        if (!piece.as_typed)
            return at;
        at += piece.length;
    }
    return std::nullopt;
}

std::string told_start(std::string_view start, bool cut)
{
    return std::string(start) + (cut ? "\u2026" : "");
}

std::string message_text(std::string_view what, std::string_view name, std::string_view reason)
{
    std::string text(what);
    if (!name.empty()) {
        text += " '";
        text += shown_name(name);
        text += '\'';
    }
    text += ": ";
    text += reason;
    return text;
}
