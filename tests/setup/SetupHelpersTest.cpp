// The setup window's small helpers: client ids on web addresses, the program folder for a
// picked folder, and the reads of the product's uninstall key.
#include <gtest/gtest.h>

#include "platform/KeyStoreKey.h"
#include "platform/StatusCodes.h"
#include "setup/ClientIds.h"
#include "setup/FolderChoice.h"
#include "setup/UninstallKeyReads.h"
#include "system/CMyRegKey.h"
#include "system/Identifiers.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

TEST(ClientIdsTest, MachineIdComesFirstInEveryQuery) {
    const std::string id = Base64Encode("00-11-22-33-44-55");
    struct Case {
        std::string address;
        std::string decorated;
    };
    const Case cases[] = {
        {"https://www.zentaro.example/user-license-agreement?source=client",
         "https://www.zentaro.example/user-license-agreement?client_m=" + id + "&source=client"},
        {"https://www.zentaro.example/", "https://www.zentaro.example/?client_m=" + id},
        {"https://x.example/?a=1?b=2",
         "https://x.example/?client_m=" + id + "&a=1?client_m=" + id + "&b=2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppendClientIds(c.address, "00-11-22-33-44-55"), c.decorated) << c.address;
    }
    EXPECT_EQ(AppendClientIds("https://x.example/", ""), "https://x.example/?client_m=");
}

TEST(FolderChoiceTest, ProductFolderIsAppendedUnlessThePickHoldsIt) {
    const std::wstring name = L"Norvik Zentaro Downloader";
    EXPECT_EQ(ProgramFolderForPick(L"/Tools", name), L"/Tools/Norvik Zentaro Downloader");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/Norvik Zentaro Downloader", name),
              L"/opt/Norvik Zentaro Downloader");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/Norvik Zentaro Downloader 2/x", name),
              L"/opt/Norvik Zentaro Downloader 2/x");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/norvik zentaro downloader", name),
              L"/opt/norvik zentaro downloader/Norvik Zentaro Downloader")
        << "the name is matched case-sensitively";
}

TEST(UninstallKeyReadsTest, OptionFlagsAndOldFolderComeFromTheProductsUninstallKey) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    testing::LogCapture log;
    std::int32_t flags = -1;
    ReadSetupCfgFlag("Norvik Zentaro Downloader", flags);
    EXPECT_EQ(flags, -1) << "absent: both boxes start ticked";
    EXPECT_EQ(FindOldInstallPath("Norvik Zentaro Downloader"), "");
    EXPECT_TRUE(log.Has("Don't find install path for old version.\n"));

    CMyRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         "Norvik Zentaro Downloader"),
              ERROR_SUCCESS);
    key.SetValueDword("cfg_flag", 2);
    key.SetValueString("InstallLocation", "/opt/Norvik/Norvik Zentaro Downloader");
    ReadSetupCfgFlag("Norvik Zentaro Downloader", flags);
    EXPECT_EQ(flags, 2);
    EXPECT_TRUE(
        log.Has("Read Setup Cfg Flag : 2, root(Norvik Zentaro Downloader), "
                "key(cfg_flag).\n"));
    EXPECT_EQ(FindOldInstallPath("Norvik Zentaro Downloader"),
              "/opt/Norvik/Norvik Zentaro Downloader");
    EXPECT_TRUE(log.Has("Find install path: (/opt/Norvik/Norvik Zentaro Downloader)\n"));
}

}  // namespace
}  // namespace norvik
