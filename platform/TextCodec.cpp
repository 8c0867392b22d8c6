/*
 * Converts between wide strings, taking each wchar_t as one whole code point, and UTF-8 byte
 * strings. Neither direction fails: U+FFFD takes the place of anything that is not a valid scalar
 * value, and in ToWide also of stray, cut-short or overlong byte sequences.
 */
#include "platform/TextCodec.h"

namespace norvik {
namespace {

// Callers pass only valid code points, so the four-byte branch never sees more than 21 bits; e.g.
// U+00E9 gives 0xC3 0xA9.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

constexpr char32_t kReplacement = 0xFFFD;

bool IsValidCodePoint(char32_t code) {
    // Surrogate halves (0xD800 to 0xDFFF) and anything above 0x10FFFF are not scalar values.
    return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
}

}  // namespace

std::string ToNarrow(const std::wstring& wide) {
    std::string out;
    out.reserve(wide.size());
    for (wchar_t ch : wide) {
        const auto code = static_cast<char32_t>(ch);
        AppendUtf8(out, IsValidCodePoint(code) ? code : kReplacement);
    }
    return out;
}

std::wstring ToWide(const std::string& narrow) {
    std::wstring out;
    out.reserve(narrow.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(narrow.data());
    const std::size_t size = narrow.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        int extra = 0;
        char32_t code = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            code = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            code = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            code = lead & 0x07;
        } else {
            // A continuation byte (0x80 to 0xBF), or 0xF8 and above, cannot start a sequence, so
            // it gives one replacement for one byte.
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        std::size_t next = i + 1;
        bool complete = true;
        for (int k = 0; k < extra; ++k, ++next) {
            // On a missing or non-continuation byte, next stays on it, so that byte is read again
            // as a new lead; E2 82 41 gives U+FFFD then 'A'.
            if (next >= size || (bytes[next] & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            code = (code << 6) | (bytes[next] & 0x3F);
        }
        // This is the smallest value each length may carry: C0 80 decodes to 0, below 0x80, so
        // both bytes become one U+FFFD.
        static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
        if (!complete || code < kSmallest[extra] || !IsValidCodePoint(code)) {
            code = kReplacement;
        }
        out += static_cast<wchar_t>(code);
        i = next;
    }
    return out;
}

}  // namespace norvik
