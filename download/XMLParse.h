/*
 * IXMLParse kept in one Boost property tree whose dotted paths end in an attribute name; the typed
 * getters and setters each go through one template.
 */
#pragma once

#include <boost/property_tree/ptree.hpp>
#include <string>

#include "download/IXMLParse.h"

namespace norvik {

// IXMLParse over a Boost.PropertyTree tree; the library's exceptions stop at each operation.
class XMLParse : public IXMLParse {
  public:
    int GetInt(const std::string& path, int& out) const override;
    int GetString(const std::string& path, std::string& out) const override;
    int SetInt(const std::string& path, int value) override;
    int SetString(const std::string& path, const std::string& value) override;
    int LoadFromString(const char* data, std::size_t length) override;
    int LoadFromFile(const std::wstring& path) override;
    int SaveToFile(const std::wstring& path) override;

  private:
    // Gives 1 and sets out only when the attribute is present and unlike marker; a value equal to
    // marker reads as missing.
    template <typename T>
    int GetValue(const std::string& path, const T& marker, T& out) const;
    template <typename T>
    int SetValue(const std::string& path, const T& value);

    boost::property_tree::ptree tree_;
};

}  // namespace norvik
