/*
 * Judges an HTTP answer one header line at a time. Each status line resets the state, a
 * Content-Range field is parsed into a byte range, and the blank line that closes a header decides
 * whether that answer is final. Interim and redirect answers leave the state open for the header
 * that follows, so Taken compares only the final answer's status and range with the range asked.
 */
#include "download/BlockAnswer.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <string>

namespace norvik {
namespace {

constexpr int kOk = 200;
constexpr int kPartialContent = 206;

bool StartsWithNoCase(const char* text, std::size_t length, const char* prefix) {
    const std::size_t prefixLength = std::strlen(prefix);
    // The length check comes first so strncasecmp compares only bytes the line actually has.
    return length >= prefixLength && strncasecmp(text, prefix, prefixLength) == 0;
}

// Reads a decimal number at text[at ...] into value; the position after it, or npos when there
// is none or it does not fit 32 bits.
std::size_t ReadNumber(const std::string& text, std::size_t at, std::uint32_t& value) {
    std::uint64_t number = 0;
    std::size_t end = at;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
        number = number * 10 + static_cast<std::uint64_t>(text[end] - '0');
        // Checked after every digit so the sum never grows far: "4294967296" fails on its last
        // digit.
        if (number > UINT32_MAX) {
            return std::string::npos;
        }
        ++end;
    }
    if (end == at) {
        return std::string::npos;
    }
    value = static_cast<std::uint32_t>(number);
    return end;
}

}  // namespace

bool BlockAnswer::OnHeaderLine(const char* line, std::size_t length) {
    // Trailing CR and LF are stripped, so the line that ends a header arrives with length 0.
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
        --length;
    }
    if (StartsWithNoCase(line, length, "HTTP/")) {
        ReadStatusLine(line, length);
        return true;
    }
    if (StartsWithNoCase(line, length, "Content-Range:")) {
        const std::size_t name = std::strlen("Content-Range:");
        ReadContentRange(line + name, length - name);
        return true;
    }
    // Any other non-empty field is ignored.
    if (length > 0) {
        return true;
    }
    const bool interim = status_ >= 100 && status_ < 200;
    const bool redirect = status_ >= 300 && status_ < 400;
    if (interim || redirect) {
        return true;  // the answer that counts comes next
    }
    ended_ = true;
    return Taken();
}

bool BlockAnswer::Taken() const {
    if (!ended_) {
        return false;
    }
    if (!asked_) {
        return status_ == kOk;
    }
    return status_ == kPartialContent && contentRange_ && *contentRange_ == *asked_;
}

void BlockAnswer::ReadStatusLine(const char* line, std::size_t length) {
    // Resetting here keeps a Content-Range or end mark from an earlier interim or redirect answer
    // from counting for this one.
    status_ = 0;
    contentRange_.reset();
    ended_ = false;
    const char* space = static_cast<const char*>(std::memchr(line, ' ', length));
    if (space == nullptr) {
        return;
    }
    std::uint32_t status = 0;
    const std::string rest(space + 1, line + length);
    const std::size_t end = ReadNumber(rest, 0, status);
    // The status must be exactly three digits followed by a space or the end of the line.
    // "HTTP/1.1 206 Partial Content" gives 206 and "HTTP/2 200" gives 200, but "HTTP/1.1 2060"
    // leaves status 0.
    if (end == 3 && (rest.size() == 3 || rest[3] == ' ')) {
        status_ = static_cast<int>(status);
    }
}

// "bytes FIRST-LAST/SIZE" (SIZE may be "*"); anything else leaves no range.
void BlockAnswer::ReadContentRange(const char* value, std::size_t length) {
    // Cleared first, so a malformed later Content-Range cancels an earlier valid one.
    contentRange_.reset();
    std::string text(value, length);
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos ||
        !StartsWithNoCase(text.c_str() + begin, text.size() - begin, "bytes ")) {
        return;
    }
    ByteRange range;
    // begin + 6 skips "bytes ", then any extra spaces.
    std::size_t at = text.find_first_not_of(' ', begin + 6);
    at = at == std::string::npos ? at : ReadNumber(text, at, range.first);
    // "bytes 0-1048575/5000000" gives first 0 and last 1,048,575. A missing dash, a missing slash,
    // or a last below first leaves no range. What follows the slash is never read.
    if (at == std::string::npos || at >= text.size() || text[at] != '-') {
        return;
    }
    at = ReadNumber(text, at + 1, range.last);
    if (at == std::string::npos || at >= text.size() || text[at] != '/' ||
        range.last < range.first) {
        return;
    }
    contentRange_ = range;
}

}  // namespace norvik
