/*
 * Checks the exact command line that ComposeInstallArguments builds from its four inputs, and the
 * executable path that MainExecutablePath forms for either word size.
 */
#include "system/ProductPrograms.h"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(ProductProgramsTest, InstallArgumentsKeepTheirOrderAndBlanks) {
    struct Case {
        bool joinPlan;
        const char* installId;
        bool isNew;
        std::int32_t downloadSeconds;
        const char* arguments;
    };
    // The expectations pin the exact spacing. A bare "/install" has no trailing space, and each
    // added switch ends in a space. The double space between "/new" and "/time" appears only when
    // both are present, so any change to the joining shows up here.
    const Case cases[] = {
        {false, "", false, 0, "/install"},
        {true, "0123456789abcdef0123456789abcdef", true, 42,
         "/install /add_plan /ID:0123456789abcdef0123456789abcdef /new  /time:42 "},
        {false, "0123456789abcdef0123456789abcdef", false, 1,
         "/install /ID:0123456789abcdef0123456789abcdef /time:1 "},
        {true, "", true, 0, "/install /add_plan /new "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComposeInstallArguments(c.joinPlan, c.installId, c.isNew, c.downloadSeconds),
                  c.arguments);
    }
}

TEST(ProductProgramsTest, MainExecutableFollowsTheWordSize) {
    EXPECT_EQ(MainExecutablePath(L"/opt/Norvik Zentaro Downloader", false),
              L"/opt/Norvik Zentaro Downloader/Norvik Zentaro Downloader.exe");
    // A trailing separator on the folder must not double the slash, and true selects the file name
    // ending in "64".
    EXPECT_EQ(MainExecutablePath(L"/opt/Norvik Zentaro Downloader/", true),
              L"/opt/Norvik Zentaro Downloader/Norvik Zentaro Downloader64.exe");
}

}  // namespace
}  // namespace norvik
