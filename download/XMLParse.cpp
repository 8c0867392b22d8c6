#include "download/XMLParse.h"

#include <boost/property_tree/xml_parser.hpp>
#include <cstring>
#include <exception>
#include <sstream>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

using boost::property_tree::ptree;

constexpr char kAttributes[] = "<xmlattr>";
// A manifest lists one digest per MiB; a file this large is no manifest.
constexpr std::size_t kMaxXmlFileBytes = 16 * 1024 * 1024;

// "a.b.c" -> "a.b.<xmlattr>.c": the last component names an attribute.
std::string AttributePath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return std::string(kAttributes) + "." + path;
    }
    return path.substr(0, dot) + "." + kAttributes + path.substr(dot);
}

// The reader recurses once per element level, so a deep enough document would overflow the
// stack; no document of the program nests anywhere near this.
constexpr int kMaxElementDepth = 32;

// One past the first terminator at or after from; npos when there is none.
std::size_t EndAfter(const std::string& text, std::size_t from, const char* terminator) {
    const std::size_t end = text.find(terminator, from);
    return end == std::string::npos ? end : end + std::strlen(terminator);
}

bool IsXmlWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A document type's internal subset ("[...]", nested brackets counted) may hold '>'.
std::size_t EndOfDocumentType(const std::string& text, std::size_t from) {
    int brackets = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '[') {
            ++brackets;
        } else if (text[i] == ']' && brackets > 0) {
            --brackets;
        } else if (text[i] == '>' && brackets == 0) {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Quoted attribute values may hold '>'.
std::size_t EndOfTag(const std::string& text, std::size_t from) {
    char quote = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            return i + 1;
        }
    }
    return std::string::npos;
}

// Where the markup that starts at text[at] ("<...") ends, one past its last character; npos
// when it does not end. Each kind ends where the reader ends it: quotes count only in tags, so
// a quote in a comment-like or processing markup hides no elements from the depth count.
std::size_t EndOfMarkup(const std::string& text, std::size_t at) {
    if (text.compare(at, 4, "<!--") == 0) {
        return EndAfter(text, at + 4, "-->");
    }
    if (text.compare(at, 9, "<![CDATA[") == 0) {
        return EndAfter(text, at + 9, "]]>");
    }
    if (text.compare(at, 9, "<!DOCTYPE") == 0 && at + 9 < text.size() &&
        IsXmlWhitespace(text[at + 9])) {
        return EndOfDocumentType(text, at + 10);
    }
    if (text.compare(at, 2, "<!") == 0) {
        return EndAfter(text, at + 2, ">");
    }
    if (text.compare(at, 2, "<?") == 0) {
        return EndAfter(text, at + 2, "?>");
    }
    return EndOfTag(text, at + 1);
}

// Whether elements in text nest deeper than limit, judged from the markup alone.
bool NestsDeeperThan(const std::string& text, int limit) {
    int depth = 0;
    std::size_t at = text.find('<');
    while (at != std::string::npos) {
        const std::size_t end = EndOfMarkup(text, at);
        if (end == std::string::npos) {
            return false;  // unterminated: the reader refuses it without going deeper
        }
        const char kind = at + 1 < text.size() ? text[at + 1] : '\0';
        if (kind == '/') {
            depth = depth > 0 ? depth - 1 : 0;
        } else if (kind != '!' && kind != '?' && text[end - 2] != '/' && ++depth > limit) {
            return true;
        }
        at = text.find('<', end);
    }
    return false;
}

// A document must hold an element; an empty text parses to nothing without complaint.
bool HasRootElement(const ptree& tree) {
    for (const auto& child : tree) {
        if (child.first != "<xmlcomment>") {
            return true;
        }
    }
    return false;
}

}  // namespace

HRESULT CreateXMLParse(std::shared_ptr<IXMLParse>& parser) {
    try {
        parser = std::make_shared<XMLParse>();
        return S_OK;
    } catch (const std::exception&) {
        parser.reset();
        return E_FAIL;
    }
}

template <typename T>
int XMLParse::GetValue(const std::string& path, const T& marker, T& out) const {
    try {
        const T value = tree_.get<T>(AttributePath(path), marker);
        if (value == marker) {
            return 0;
        }
        out = value;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

template <typename T>
int XMLParse::SetValue(const std::string& path, const T& value) {
    try {
        tree_.put(AttributePath(path), value);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int XMLParse::GetInt(const std::string& path, int& out) const {
    return GetValue(path, kXmlIntNotFound, out);
}

int XMLParse::GetString(const std::string& path, std::string& out) const {
    return GetValue(path, std::string(kXmlStringNotFound), out);
}

int XMLParse::SetInt(const std::string& path, int value) {
    return SetValue(path, value);
}

int XMLParse::SetString(const std::string& path, const std::string& value) {
    return SetValue(path, value);
}

int XMLParse::LoadFromString(const char* data, std::size_t length) {
    try {
        tree_.clear();
        if (data == nullptr) {
            return 0;
        }
        const std::string document(data, strnlen(data, length));
        if (NestsDeeperThan(document, kMaxElementDepth)) {
            return 0;
        }
        std::istringstream text(document);
        ptree parsed;
        boost::property_tree::read_xml(text, parsed,
                                       boost::property_tree::xml_parser::trim_whitespace);
        if (!HasRootElement(parsed)) {
            return 0;
        }
        tree_.swap(parsed);
        return 1;
    } catch (const std::exception&) {
        tree_.clear();
        return 0;
    }
}

int XMLParse::LoadFromFile(const std::wstring& path) {
    try {
        std::string content;
        if (!ReadSmallFile(ToNarrow(path), kMaxXmlFileBytes, content) ||
            !LoadFromString(content.c_str(), content.size())) {
            return 0;
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int XMLParse::SaveToFile(const std::wstring& path) {
    try {
        boost::property_tree::write_xml(
            ToNarrow(path), tree_, std::locale(),
            boost::property_tree::xml_writer_make_settings<std::string>('\t', 1));
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace norvik
