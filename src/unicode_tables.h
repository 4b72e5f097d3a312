// binconv: the Unicode tables that the line editor measures and splits text by, generated into
// unicode_tables.cc by tools/generate_unicode_tables.py.
#pragma once

#include <span>

// Code points first to last, in order, of a width other than 1 on a terminal.
struct width_range {
    char32_t first;
    char32_t last;
    int width;
};

// What a code point is to the rules that join code points into one character on screen (a
// grapheme cluster): everything not listed is "other".
enum class cluster_class : unsigned char {
    other,
    cr,
    lf,
    control,
    extend,
    zwj,
    regional_indicator,
    prepend,
    spacing_mark,
    hangul_l,
    hangul_v,
    hangul_t,
    hangul_lv,
    hangul_lvt,
    pictographic,
};

struct cluster_range {
    char32_t first;
    char32_t last;
    cluster_class kind;
};

extern const std::span<const width_range> width_ranges;
extern const std::span<const cluster_range> cluster_ranges;
