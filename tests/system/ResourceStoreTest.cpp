/*
 * Checks LoadTextResource, which looks up text by numeric id and type name, and
 * LoadStringResource, which looks up strings by id, against the resources built into the program.
 */
#include "system/ResourceStore.h"

#include <gtest/gtest.h>

#include "norvik/DeploymentSettings.h"
#include "system/StringResources.h"

namespace norvik {
namespace {

TEST(ResourceStoreTest, VersionTextsOfBothProducts) {
    // Both ids carry the same version text.
    for (int id : {503, 504}) {
        std::string text;
        ASSERT_TRUE(LoadTextResource(id, "TXT", text)) << id;
        EXPECT_EQ(text, "1.1.0.7 official (13/07/2021)");
    }
}

TEST(ResourceStoreTest, ManifestOfTheLinkedBundleUnderBothIds) {
    std::string x86;
    std::string x64;
    ASSERT_TRUE(LoadTextResource(501, "XML", x86));
    ASSERT_TRUE(LoadTextResource(502, "XML", x64));
    // Both ids must hold an identical manifest.
    EXPECT_EQ(x86, x64);
    EXPECT_NE(x86.find("http://127.0.0.2/download/test.exe"), std::string::npos);
    // The setup asks for type "xml": type names match whatever their case.
    std::string lowerCase;
    ASSERT_TRUE(LoadTextResource(501, "xml", lowerCase));
    EXPECT_EQ(lowerCase, x86);
}

TEST(ResourceStoreTest, MissingResourcesAreRefused) {
    // A failed load must leave the output untouched, so a caller can keep a default value in it.
    std::string text = "unchanged";
    EXPECT_FALSE(LoadTextResource(505, "TXT", text));
    // An id that exists, asked for under the wrong type, counts as missing.
    EXPECT_FALSE(LoadTextResource(503, "XML", text));
    EXPECT_EQ(text, "unchanged");
}

TEST(ResourceStoreTest, StringResourcesHoldOnlyTheSourceTag) {
    std::string text;
    // Of the string ids, only the source tag is present; the what's-new URL id finds nothing.
    EXPECT_FALSE(LoadStringResource(kWhatsNewUrlStringId, text));
    ASSERT_TRUE(LoadStringResource(kSourceTagStringId, text));
    EXPECT_EQ(text, kSourceTag);
}

}  // namespace
}  // namespace norvik
