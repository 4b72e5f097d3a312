// libFuzzer target: keys decoded from any bytes, applied to a line with answers to recall and a
// folder to complete from, keep the line UTF-8 with its cursor on a character's boundary, and
// lay it out and draw it in a small window.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "key_decoder.h"
#include "line_model.h"
#include "line_render.h"
#include "utf8.h"
#include "unicode_text.h"

namespace {

bool on_boundary(const std::string& text, std::size_t cursor)
{
    std::size_t at = 0;
    while (at < cursor)
        at = next_cluster(text, at);
    return at == cursor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> answers = {"in.bin", "caf\xC3\xA9", "\xE6\x96\x87.out"};
    const name_source names{
        [](const std::string& /*folder*/) {
            return std::vector<std::string>{"in.bin", "in.bak", "e\xCC\x81t\xC3\xA9", "sub"};
        },
        [](const std::string& path) { return path == "sub"; }};
    key_decoder decoder;
    decoder.pending.assign(reinterpret_cast<const char*>(data), size);
    line_state line = new_line(answers);
    drawn_line drawn;
    while (const std::optional<key> k = next_key(decoder)) {
        const key_result result = apply_key(line, *k, answers, &names);
        if (!is_valid_utf8(line.text) || line.cursor > line.text.size() ||
            !on_boundary(line.text, line.cursor))
            std::abort();
        const shown_line shown = line_shown(line, "P:", answers);
        const drawn_line now =
            lay_out(shown.prompt, shown.text, shown.cursor, 7, 3, drawn.first_row);
        static_cast<void>(redraw(drawn, now));
        drawn = now;
        if (result.outcome == key_outcome::done || result.outcome == key_outcome::end_of_input)
            line = new_line(answers);
    }
    return 0;
}
