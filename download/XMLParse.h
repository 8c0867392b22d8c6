#pragma once

#include <string>

#include "download/IXMLParse.h"

namespace norvik {

// IXMLParse over a Boost.PropertyTree tree; the library's exceptions stop at each operation.
class XMLParse : public IXMLParse {
  public:
    std::shared_ptr<IXMLParse> Clone() const override;

    int GetFloatList(const std::string& path, std::vector<float>& out) const override;
    int GetIntList(const std::string& path, std::vector<int>& out) const override;
    int GetStringList(const std::string& path, std::vector<std::string>& out) const override;
    int GetFloat(const std::string& path, float& out) const override;
    int GetInt(const std::string& path, int& out) const override;
    int GetString(const std::string& path, std::string& out) const override;

    int SetFloatList(const std::string& path, const std::vector<float>& values) override;
    int SetIntList(const std::string& path, const std::vector<int>& values) override;
    int SetStringList(const std::string& path, const std::vector<std::string>& values) override;
    int SetFloat(const std::string& path, float value) override;
    int SetInt(const std::string& path, int value) override;
    int SetString(const std::string& path, const std::string& value) override;

    int AddFloatList(const std::string& path, const std::vector<float>& values) override;
    int AddIntList(const std::string& path, const std::vector<int>& values) override;
    int AddStringList(const std::string& path, const std::vector<std::string>& values) override;

    int PutFloat(const std::string& path, float value) override;
    int PutInt(const std::string& path, int value) override;
    int PutString(const std::string& path, const std::string& value) override;
    int PutNodeFloat(const std::string& path, float value) override;
    int PutNodeInt(const std::string& path, int value) override;
    int PutNodeString(const std::string& path, const std::string& value) override;

    int RemoveAttribute(const std::string& path) override;
    int RemoveNode(const std::string& path) override;

    int LoadFromString(const char* data, std::size_t length) override;
    int LoadFromFile(const std::wstring& path) override;
    bool IsLoaded() const override { return loaded_; }
    int Save() override;
    int SaveToFile(const std::wstring& path) override;

    boost::property_tree::ptree& GetTree() override { return tree_; }

    int ReadTable(const std::string& path, const std::vector<std::string>& columns,
                  const std::string& defaultText, XmlTable& out) const override;
    int WriteTable(const std::string& path, const XmlTable& records) override;

  private:
    template <typename T>
    int GetValue(const std::string& path, const T& marker, T& out) const;
    template <typename T>
    int GetList(const std::string& path, const T& marker, std::vector<T>& out) const;
    template <typename T>
    int SetValue(const std::string& path, const T& value);
    template <typename T>
    int SetList(const std::string& path, const std::vector<T>& values);
    template <typename T>
    int PutValue(const std::string& path, const T& value);
    template <typename T>
    int PutNode(const std::string& path, const T& value);

    boost::property_tree::ptree tree_;
    std::wstring filePath_;
    bool loaded_ = false;
};

}  // namespace norvik
