/*
 * Reads one integer from a small INI file fetched through ReadSmallFile. Lines are trimmed and ';'
 * or '#' lines skipped, and headers switch whether the keys below them count. The first matching
 * key in a matching section wins.
 */
#include "platform/files/IniFile.h"

#include <strings.h>

#include <cstdlib>
#include <sstream>

#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

// Far more than any settings file the setup reads; a larger one is not one of them.
constexpr std::size_t kMaxIniFileBytes = 64 * 1024;

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool SameText(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

int ParseLeadingInteger(const std::string& text) {
    const char* start = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(start, &end, 0);
    if (end == start) {
        return 0;
    }
    // Base 0 reads "0x1F" as 31 and "010" as 8, and "12abc" reads 12. Values outside int's range
    // are narrowed through unsigned int, not clamped.
    return static_cast<int>(static_cast<unsigned int>(value));
}

}  // namespace

int ReadIniInteger(const std::string& path, const std::string& section, const std::string& key,
                   int defaultValue) {
    std::string content;
    if (!ReadSmallFile(path, kMaxIniFileBytes, content)) {
        return defaultValue;
    }
    std::istringstream file(content);
    std::string line;
    // Keys before the first header never match, and a section named again later is searched again.
    bool inSection = false;
    while (std::getline(file, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // A header without ']', such as "[abc", matches no section, so the keys below it are
            // skipped.
            inSection =
                close != std::string::npos && SameText(Trim(line.substr(1, close - 1)), section);
            continue;
        }
        const std::size_t equals = line.find('=');
        if (inSection && equals != std::string::npos &&
            SameText(Trim(line.substr(0, equals)), key)) {
            return ParseLeadingInteger(Trim(line.substr(equals + 1)));
        }
    }
    return defaultValue;
}

}  // namespace norvik
