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
constexpr char kListItem[] = "item";
constexpr char kListItemKey[] = "<xmlattr>.key";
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

// Splits "a.b.c" into "a.b" and "c".
std::pair<std::string, std::string> SplitLast(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos) {
        return {std::string(), path};
    }
    return {path.substr(0, dot), path.substr(dot + 1)};
}

ptree* FindNode(ptree& tree, const std::string& path) {
    if (path.empty()) {
        return &tree;
    }
    auto node = tree.get_child_optional(path);
    return node ? &*node : nullptr;
}

const ptree* FindNode(const ptree& tree, const std::string& path) {
    if (path.empty()) {
        return &tree;
    }
    auto node = tree.get_child_optional(path);
    return node ? &*node : nullptr;
}

ptree& FindOrMakeNode(ptree& tree, const std::string& path) {
    if (ptree* node = FindNode(tree, path)) {
        return *node;
    }
    return tree.put_child(path, ptree());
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

std::shared_ptr<IXMLParse> XMLParse::Clone() const {
    try {
        return std::make_shared<XMLParse>(*this);
    } catch (const std::exception&) {
        return nullptr;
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
int XMLParse::GetList(const std::string& path, const T& marker, std::vector<T>& out) const {
    out.clear();
    try {
        const ptree* node = FindNode(tree_, path);
        if (node == nullptr) {
            return 0;
        }
        for (const auto& child : *node) {
            if (child.first != kListItem) {
                continue;
            }
            const T value = child.second.get<T>(kListItemKey, marker);
            if (value == marker) {
                out.clear();
                return 0;
            }
            out.push_back(value);
        }
        return 1;
    } catch (const std::exception&) {
        out.clear();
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

template <typename T>
int XMLParse::SetList(const std::string& path, const std::vector<T>& values) {
    try {
        ptree& node = FindOrMakeNode(tree_, path);
        node.erase(kListItem);
        for (const T& value : values) {
            ptree item;
            item.put(kListItemKey, value);
            node.push_back({kListItem, item});
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

template <typename T>
int XMLParse::PutValue(const std::string& path, const T& value) {
    try {
        const std::string attributePath = AttributePath(path);
        if (tree_.get_child_optional(attributePath)) {
            return SetValue(path, value);
        }
        tree_.add(attributePath, value);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

template <typename T>
int XMLParse::PutNode(const std::string& path, const T& value) {
    try {
        if (tree_.get_child_optional(path)) {
            return SetValue(path, value);
        }
        tree_.add(path, value);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int XMLParse::GetFloatList(const std::string& path, std::vector<float>& out) const {
    return GetList(path, kXmlFloatNotFound, out);
}

int XMLParse::GetIntList(const std::string& path, std::vector<int>& out) const {
    return GetList(path, kXmlIntNotFound, out);
}

int XMLParse::GetStringList(const std::string& path, std::vector<std::string>& out) const {
    return GetList(path, std::string(kXmlStringNotFound), out);
}

int XMLParse::GetFloat(const std::string& path, float& out) const {
    return GetValue(path, kXmlFloatNotFound, out);
}

int XMLParse::GetInt(const std::string& path, int& out) const {
    return GetValue(path, kXmlIntNotFound, out);
}

int XMLParse::GetString(const std::string& path, std::string& out) const {
    return GetValue(path, std::string(kXmlStringNotFound), out);
}

int XMLParse::SetFloatList(const std::string& path, const std::vector<float>& values) {
    return SetList(path, values);
}

int XMLParse::SetIntList(const std::string& path, const std::vector<int>& values) {
    return SetList(path, values);
}

int XMLParse::SetStringList(const std::string& path, const std::vector<std::string>& values) {
    return SetList(path, values);
}

int XMLParse::SetFloat(const std::string& path, float value) {
    return SetValue(path, value);
}

int XMLParse::SetInt(const std::string& path, int value) {
    return SetValue(path, value);
}

int XMLParse::SetString(const std::string& path, const std::string& value) {
    return SetValue(path, value);
}

int XMLParse::AddFloatList(const std::string& path, const std::vector<float>& values) {
    return PutString(path, std::string()) && SetFloatList(path, values) ? 1 : 0;
}

int XMLParse::AddIntList(const std::string&, const std::vector<int>&) {
    return 0;
}

int XMLParse::AddStringList(const std::string& path, const std::vector<std::string>& values) {
    return PutNodeString(path, std::string()) && SetStringList(path, values) ? 1 : 0;
}

int XMLParse::PutFloat(const std::string& path, float value) {
    return PutValue(path, value);
}

int XMLParse::PutInt(const std::string& path, int value) {
    return PutValue(path, value);
}

int XMLParse::PutString(const std::string& path, const std::string& value) {
    return PutValue(path, value);
}

int XMLParse::PutNodeFloat(const std::string& path, float value) {
    return PutNode(path, value);
}

int XMLParse::PutNodeInt(const std::string& path, int value) {
    return PutNode(path, value);
}

int XMLParse::PutNodeString(const std::string& path, const std::string& value) {
    return PutNode(path, value);
}

int XMLParse::RemoveAttribute(const std::string& path) {
    try {
        const auto [elementPath, name] = SplitLast(path);
        const std::string attributesPath =
            elementPath.empty() ? kAttributes : elementPath + "." + kAttributes;
        ptree* attributes = FindNode(tree_, attributesPath);
        if (attributes == nullptr || attributes->erase(name) == 0) {
            return 0;
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int XMLParse::RemoveNode(const std::string& path) {
    try {
        const auto [parentPath, name] = SplitLast(path);
        if (ptree* parent = FindNode(tree_, parentPath)) {
            parent->erase(name);
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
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
        filePath_ = path;
        loaded_ = true;
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int XMLParse::Save() {
    return filePath_.empty() ? 0 : SaveToFile(filePath_);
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

int XMLParse::ReadTable(const std::string& path, const std::vector<std::string>& columns,
                        const std::string& defaultText, XmlTable& out) const {
    out.clear();
    try {
        const ptree* node = FindNode(tree_, path);
        if (node == nullptr) {
            return 0;
        }
        for (const auto& child : *node) {
            const auto attributes = child.second.get_child_optional(kAttributes);
            if (!attributes) {
                continue;
            }
            const auto key = attributes->find("key");
            if (key == attributes->not_found()) {
                continue;
            }
            XmlRecord& record = out[key->second.data()];
            for (const std::string& column : columns) {
                const auto value = attributes->find(column);
                record[column] =
                    value == attributes->not_found() ? defaultText : value->second.data();
            }
        }
        return 1;
    } catch (const std::exception&) {
        out.clear();
        return 0;
    }
}

int XMLParse::WriteTable(const std::string& path, const XmlTable& records) {
    try {
        ptree& node = FindOrMakeNode(tree_, path);
        node.erase(kListItem);
        for (const auto& [key, record] : records) {
            ptree attributes;
            attributes.push_back({"key", ptree(key)});
            for (const auto& [column, value] : record) {
                if (column != "key") {
                    attributes.push_back({column, ptree(value)});
                }
            }
            ptree item;
            item.push_back({kAttributes, attributes});
            node.push_back({kListItem, item});
        }
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace norvik
