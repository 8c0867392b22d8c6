/*
 * Implements the product profile interface as protected plain fields that each derived build
 * assigns in its constructor. The getters hand back only those values, so a profile stays fixed
 * once constructed, and callers reach it through the shared holder made by the factory.
 */
#pragma once

#include "system/ProductInfo.h"

namespace norvik {

// The profile as plain fields; each product build fills them in its constructor.
class ProductInfoBase : public IProductInfo {
  public:
    // Each getter returns its field by value, so a caller gets its own copy rather than a
    // reference into the shared profile.
    std::string GetGuid() const override { return guid_; }
    std::string GetPackageBaseName() const override { return packageBaseName_; }
    std::string GetConfigUrl() const override { return configUrl_; }
    std::string GetVersionUrl() const override { return versionUrl_; }
    bool Is64BitProduct() const override { return is64Bit_; }
    std::string GetProductName() const override { return productName_; }
    std::string GetFolderName() const override { return folderName_; }
    std::string GetDisplayName() const override { return displayName_; }
    std::string GetVersion() const override { return version_; }
    std::string GetPublisher() const override { return publisher_; }
    std::wstring GetExtraText() const override { return extraText_; }
    int GetTitleImageId() const override { return titleImageId_; }
    int GetTitleImageDarkId() const override { return titleImageDarkId_; }

  protected:
    std::string guid_;
    std::string packageBaseName_;
    std::string configUrl_;
    std::string versionUrl_;
    // These keep false and 0, and the strings stay empty, for any field a derived constructor
    // leaves unset.
    bool is64Bit_ = false;
    std::string productName_;
    std::string folderName_;
    std::string displayName_;
    std::string version_;
    std::string publisher_;
    std::wstring extraText_;
    int titleImageId_ = 0;
    int titleImageDarkId_ = 0;
};

}  // namespace norvik
