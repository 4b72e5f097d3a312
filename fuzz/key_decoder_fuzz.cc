// libFuzzer target: any bytes, fed in pieces, decode to whole keys without reading past the
// input, and every text key is UTF-8 without a control character (C0, DEL, C1), which would act
// as a key. Bidirectional controls and separators are characters a name may hold: the screen
// and the messages show them escaped.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "key_decoder.h"
#include "utf8.h"

namespace {

bool holds_control(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 =
            byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (byte < 0x20 || byte == 0x7F || c1)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    key_decoder decoder;
    // The first byte chooses how the rest is split between reads.
    const std::size_t piece = size == 0 ? 1 : (data[0] % 7U) + 1;
    for (std::size_t at = size == 0 ? 0 : 1; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        decoder.pending.append(reinterpret_cast<const char*>(data + at), n);
        while (const std::optional<key> k = next_key(decoder)) {
            if (k->kind == key_kind::text &&
                (k->text.empty() || !is_valid_utf8(k->text) || holds_control(k->text)))
                std::abort();
        }
        if (awaits_escape(decoder))
            static_cast<void>(take_lone_escape(decoder));
    }
    return 0;
}
