/*
 * Checks the profiles that CreateProductInfo fills into a ProductInfoHolder for selector 0 and
 * selector 1, and the shared instance that GetProductInfo hands out. The first test pins the
 * values that differ between the two profiles and then the values they share. The second test
 * checks that the accessor returns the 32-bit profile and the same object on every call.
 */
#include "system/ProductInfo.h"

#include <gtest/gtest.h>

#include "norvik/DeploymentSettings.h"

namespace norvik {
namespace {

TEST(ProductInfoTest, BothBuildsCarryTheirProfileValues) {
    ProductInfoHolder x86;
    ProductInfoHolder x64;
    // Selector 0 must give the 32-bit profile and 1 the 64-bit one, as the Is64BitProduct checks
    // below show.
    ASSERT_EQ(CreateProductInfo(x86, 0), S_OK);
    ASSERT_EQ(CreateProductInfo(x64, 1), S_OK);
    // Every config and version URL is built on this one folder under kDownloadHost, so changing
    // the host moves all of these expectations together.
    const std::string site = std::string("http://") + kDownloadHost + "/setup/downloader_norvik/";

    EXPECT_EQ(x86->GetGuid(), "{7A3C19E2-5B08-4E6D-9C41-2F8D0B6E7A15}");
    EXPECT_EQ(x86->GetPackageBaseName(), "NorvikZentaroDownloader_x86");
    EXPECT_EQ(x86->GetConfigUrl(), site + "norvik_zentaro_downloader.cfg");
    EXPECT_EQ(x86->GetVersionUrl(), site + "version_norvik_zentaro_downloader");
    EXPECT_FALSE(x86->Is64BitProduct());
    EXPECT_EQ(x86->GetDisplayName(), "Norvik Zentaro Downloader");
    EXPECT_EQ(x86->GetTitleImageId(), 138);
    EXPECT_EQ(x86->GetTitleImageDarkId(), 139);

    // The 64-bit profile keeps the same GUID; only its names, URLs, display name and image ids
    // differ.
    EXPECT_EQ(x64->GetGuid(), x86->GetGuid());
    EXPECT_EQ(x64->GetPackageBaseName(), "NorvikZentaroDownloader_x64");
    EXPECT_EQ(x64->GetConfigUrl(), site + "norvik_zentaro_downloader_x64.cfg");
    EXPECT_EQ(x64->GetVersionUrl(), site + "version_norvik_zentaro_downloader_X64");
    EXPECT_TRUE(x64->Is64BitProduct());
    EXPECT_EQ(x64->GetDisplayName(), "Norvik Zentaro Downloader (x64)");
    EXPECT_EQ(x64->GetTitleImageId(), 187);
    EXPECT_EQ(x64->GetTitleImageDarkId(), 188);

    // Values that must not depend on the word size.
    for (const ProductInfoHolder& profile : {x86, x64}) {
        EXPECT_EQ(profile->GetProductName(), "Norvik Zentaro Downloader");
        EXPECT_EQ(profile->GetFolderName(), "Norvik Zentaro Downloader");
        EXPECT_EQ(profile->GetVersion(), "1.0.0.0");
        EXPECT_EQ(profile->GetPublisher(), "Halvane Inc.");
        EXPECT_EQ(profile->GetExtraText(), L"");
    }
}

TEST(ProductInfoTest, AccessorAlwaysGivesTheSame32BitProfile) {
    const ProductInfoHolder first = GetProductInfo();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->Is64BitProduct());
    // Compares addresses rather than contents, so a second call must return the very same object.
    EXPECT_EQ(GetProductInfo().get(), first.get());
}

}  // namespace
}  // namespace norvik
