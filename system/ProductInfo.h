#pragma once

#include <memory>
#include <string>

#include "platform/StatusCodes.h"

namespace norvik {

// Everything that names the one product this setup installs.
class IProductInfo {
  public:
    virtual ~IProductInfo() = default;
    virtual std::string GetGuid() const = 0;
    virtual std::string GetPackageBaseName() const = 0;  // base name of the downloaded setup file
    virtual std::string GetConfigUrl() const = 0;        // the download manifest's address
    virtual std::string GetVersionUrl() const = 0;
    virtual bool Is64BitProduct() const = 0;
    virtual std::string GetProductName() const = 0;
    virtual std::string GetFolderName() const = 0;  // program folder and uninstall key name
    virtual std::string GetDisplayName() const = 0;
    virtual std::string GetVersion() const = 0;
    virtual std::string GetPublisher() const = 0;
    virtual std::wstring GetExtraText() const = 0;  // first text of the version label
    virtual int GetTitleImageId() const = 0;        // title picture on a light background
    virtual int GetTitleImageDarkId() const = 0;    // title picture on a dark background
};

using ProductInfoHolder = std::shared_ptr<IProductInfo>;

// Kind 1 makes the 64-bit product's profile, any other kind the 32-bit one; E_POINTER when
// nothing was made.
HRESULT CreateProductInfo(ProductInfoHolder& holder, int kind);

// The process-wide profile: the 32-bit product's, made on the first call that finds none.
ProductInfoHolder GetProductInfo();

}  // namespace norvik
