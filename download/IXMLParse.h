#pragma once

#include <memory>
#include <string>

#include "platform/StatusCodes.h"

namespace norvik {

// Read results equal to these markers count as missing.
inline constexpr int kXmlIntNotFound = -9999999;
inline constexpr char kXmlStringNotFound[] = "{__see_it_is_read_string_failed_}";

// Access to one XML document by '.'-separated element paths whose last component names an
// attribute: what the manifest reader and writer need. No operation throws: reads return 1 with
// the value or 0 (out then untouched), writes and loads return 1 on success and 0 on failure.
class IXMLParse {
  public:
    virtual ~IXMLParse() = default;

    // Reads one attribute; a value equal to its marker counts as missing.
    virtual int GetInt(const std::string& path, int& out) const = 0;
    virtual int GetString(const std::string& path, std::string& out) const = 0;

    // Writes one attribute, making it and its elements when missing.
    virtual int SetInt(const std::string& path, int value) = 0;
    virtual int SetString(const std::string& path, const std::string& value) = 0;

    // Parses the text up to its first NUL (at most length bytes), whitespace trimmed; on failure
    // the document is empty. Elements nested more than 32 deep are refused before parsing.
    virtual int LoadFromString(const char* data, std::size_t length) = 0;
    // Reads the whole file (at most 16 MiB) and parses it as LoadFromString does.
    virtual int LoadFromFile(const std::wstring& path) = 0;
    // Writes the document as UTF-8 XML, one tab of indent per level.
    virtual int SaveToFile(const std::wstring& path) = 0;
};

// Makes an empty parser: S_OK, or E_FAIL when it cannot be made.
HRESULT CreateXMLParse(std::shared_ptr<IXMLParse>& parser);

}  // namespace norvik
