#pragma once

#include <boost/property_tree/ptree.hpp>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/StatusCodes.h"

namespace norvik {

// Read results equal to these markers count as missing.
inline constexpr int kXmlIntNotFound = -9999999;
inline constexpr float kXmlFloatNotFound = -99999.9f;
inline constexpr char kXmlStringNotFound[] = "{__see_it_is_read_string_failed_}";

// One record of a table: column name -> value.
using XmlRecord = std::map<std::string, std::string>;
// A table: the record's key attribute -> its columns.
using XmlTable = std::map<std::string, XmlRecord>;

// Access to one XML document by '.'-separated element paths. For value operations the last
// component names an attribute; list operations read and write the "key" attribute of the
// element's "item" children. No operation throws: reads return 1 with the value or 0 (out then
// untouched), writes and loads return 1 on success and 0 on failure.
class IXMLParse {
  public:
    virtual ~IXMLParse() = default;

    // A new parser with a copy of the tree, the file path and the loaded flag.
    virtual std::shared_ptr<IXMLParse> Clone() const = 0;

    // Clear out, then append the key of every item child of the element.
    virtual int GetFloatList(const std::string& path, std::vector<float>& out) const = 0;
    virtual int GetIntList(const std::string& path, std::vector<int>& out) const = 0;
    virtual int GetStringList(const std::string& path, std::vector<std::string>& out) const = 0;

    // Read one attribute.
    virtual int GetFloat(const std::string& path, float& out) const = 0;
    virtual int GetInt(const std::string& path, int& out) const = 0;
    virtual int GetString(const std::string& path, std::string& out) const = 0;

    // Replace the element's item children by one item per value (the element is made if
    // missing).
    virtual int SetFloatList(const std::string& path, const std::vector<float>& values) = 0;
    virtual int SetIntList(const std::string& path, const std::vector<int>& values) = 0;
    virtual int SetStringList(const std::string& path, const std::vector<std::string>& values) = 0;

    // Write one attribute (made with its elements if missing).
    virtual int SetFloat(const std::string& path, float value) = 0;
    virtual int SetInt(const std::string& path, int value) = 0;
    virtual int SetString(const std::string& path, const std::string& value) = 0;

    // PutString(path, "") then SetFloatList.
    virtual int AddFloatList(const std::string& path, const std::vector<float>& values) = 0;
    // Writes nothing and returns 0.
    virtual int AddIntList(const std::string& path, const std::vector<int>& values) = 0;
    // PutNodeString(path, "") then SetStringList.
    virtual int AddStringList(const std::string& path, const std::vector<std::string>& values) = 0;

    // Overwrite the attribute when it exists, else add it.
    virtual int PutFloat(const std::string& path, float value) = 0;
    virtual int PutInt(const std::string& path, int value) = 0;
    virtual int PutString(const std::string& path, const std::string& value) = 0;

    // When the element exists, Set* with the same path; else add a new element holding the value.
    virtual int PutNodeFloat(const std::string& path, float value) = 0;
    virtual int PutNodeInt(const std::string& path, int value) = 0;
    virtual int PutNodeString(const std::string& path, const std::string& value) = 0;

    // Removes the attribute; 0 when it does not exist.
    virtual int RemoveAttribute(const std::string& path) = 0;
    // Removes the element from its parent; 1 also when it does not exist.
    virtual int RemoveNode(const std::string& path) = 0;

    // Parses the text up to its first NUL (at most length bytes), whitespace trimmed; on failure
    // the tree is empty. Elements nested more than 32 deep are refused before parsing.
    virtual int LoadFromString(const char* data, std::size_t length) = 0;
    // Reads the whole file and parses it; on success remembers the path and sets the loaded flag.
    virtual int LoadFromFile(const std::wstring& path) = 0;
    // Whether LoadFromFile has succeeded.
    virtual bool IsLoaded() const = 0;
    // SaveToFile to the remembered path; 0 when there is none.
    virtual int Save() = 0;
    // Writes the tree as UTF-8 XML, one tab of indent per level.
    virtual int SaveToFile(const std::wstring& path) = 0;

    // The underlying tree.
    virtual boost::property_tree::ptree& GetTree() = 0;

    // Every child of the element: its key attribute -> the named columns (default when missing).
    virtual int ReadTable(const std::string& path, const std::vector<std::string>& columns,
                          const std::string& defaultText, XmlTable& out) const = 0;
    // Replaces the element's item children by one item per record: key plus its columns.
    virtual int WriteTable(const std::string& path, const XmlTable& records) = 0;
};

// Makes an empty parser: S_OK, or E_FAIL when it cannot be made.
HRESULT CreateXMLParse(std::shared_ptr<IXMLParse>& parser);

}  // namespace norvik
