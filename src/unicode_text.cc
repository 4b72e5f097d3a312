#include "unicode_text.h"

#include <algorithm>

#include "unicode_tables.h"
#include "utf8.h"

namespace {

template <typename Range> const Range* find_range(std::span<const Range> ranges, char32_t code)
{
    const auto found = std::upper_bound(ranges.begin(), ranges.end(), code,
                                        [](char32_t c, const Range& r) { return c < r.first; });
    if (found == ranges.begin() || std::prev(found)->last < code)
        return nullptr;
    return &*std::prev(found);
}

cluster_class class_of(char32_t code)
{
    const cluster_range* range = find_range(cluster_ranges, code);
    return range == nullptr ? cluster_class::other : range->kind;
}

// The extending classes: marks, ZWJ and spacing marks never start a cluster of their own
// after another character.
bool extends(cluster_class kind)
{
    return kind == cluster_class::extend || kind == cluster_class::zwj ||
           kind == cluster_class::spacing_mark;
}

bool is_control(cluster_class kind)
{
    return kind == cluster_class::cr || kind == cluster_class::lf || kind == cluster_class::control;
}

// Whether Hangul jamo join: leading consonants with what follows them, vowels and syllables
// with the vowels and finals after them.
bool hangul_joins(cluster_class before, cluster_class after)
{
    using enum cluster_class;
    switch (before) {
    case hangul_l:
        return after == hangul_l || after == hangul_v || after == hangul_lv || after == hangul_lvt;
    case hangul_lv:
    case hangul_v:
        return after == hangul_v || after == hangul_t;
    case hangul_lvt:
    case hangul_t:
        return after == hangul_t;
    default:
        return false;
    }
}

// What has been seen of the cluster so far that the rules further on look back to.
struct cluster_state {
    cluster_class last = cluster_class::other;
    bool emoji_sequence = false; // a pictograph, then only marks: a ZWJ there joins the next
    bool after_emoji_zwj = false;
    int regional_indicators = 0;
};

// Whether there is no break between the cluster so far and the next code point.
bool joins(const cluster_state& state, cluster_class next)
{
    using enum cluster_class;
    if (state.last == cr && next == lf)
        return true;
    if (is_control(state.last) || is_control(next))
        return false;
    if (hangul_joins(state.last, next) || extends(next) || state.last == prepend)
        return true;
    if (state.after_emoji_zwj && next == pictographic)
        return true;
    return state.last == regional_indicator && next == regional_indicator &&
           state.regional_indicators % 2 == 1;
}

cluster_state after(cluster_state state, cluster_class next)
{
    using enum cluster_class;
    state.after_emoji_zwj = state.emoji_sequence && next == zwj;
    state.emoji_sequence = next == pictographic || (state.emoji_sequence && next == extend);
    state.regional_indicators = next == regional_indicator ? state.regional_indicators + 1 : 0;
    state.last = next;
    return state;
}

// U+FE0F, which asks for a symbol to be shown as an emoji, two columns wide.
constexpr std::string_view emoji_presentation = "\xEF\xB8\x8F";

} // namespace

decoded_char decode_char(std::string_view text, std::size_t at)
{
    const utf8_character c = decode_utf8(text.substr(at));
    if (c.length == 0)
        return {static_cast<unsigned char>(text[at]), 1};
    return {c.code, c.length};
}

int char_width(char32_t code)
{
    const width_range* range = find_range(width_ranges, code);
    return range == nullptr ? 1 : range->width;
}

std::size_t next_cluster(std::string_view text, std::size_t at)
{
    if (at >= text.size())
        return text.size();
    const decoded_char first = decode_char(text, at);
    cluster_state state = after({}, class_of(first.code));
    std::size_t end = at + first.length;
    while (end < text.size()) {
        const decoded_char next = decode_char(text, end);
        const cluster_class kind = class_of(next.code);
        if (!joins(state, kind))
            break;
        state = after(state, kind);
        end += next.length;
    }
    return end;
}

std::size_t previous_cluster(std::string_view text, std::size_t at)
{
    std::size_t start = 0;
    for (std::size_t end = 0; end < at; end = next_cluster(text, end))
        start = end;
    return start;
}

int cluster_width(std::string_view cluster)
{
    if (cluster.empty())
        return 0;
    const decoded_char base = decode_char(cluster, 0);
    int width = char_width(base.code);
    if (class_of(base.code) == cluster_class::pictographic) {
        if (width == 1 && cluster.find(emoji_presentation) != std::string_view::npos)
            width = 2;
        return width;
    }
    // After a base that is no emoji, a skin-tone modifier is drawn beside it, in its own two
    // columns, as terminals draw it.
    constexpr char32_t first_modifier = 0x1F3FB;
    constexpr char32_t last_modifier = 0x1F3FF;
    for (std::size_t at = base.length; at < cluster.size();) {
        const decoded_char next = decode_char(cluster, at);
        if (next.code >= first_modifier && next.code <= last_modifier)
            width += char_width(next.code);
        at += next.length;
    }
    return width;
}

std::size_t text_width(std::string_view text)
{
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = next_cluster(text, at);
        width += static_cast<std::size_t>(cluster_width(text.substr(at, end - at)));
        at = end;
    }
    return width;
}
