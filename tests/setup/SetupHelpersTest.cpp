// The setup window's small helpers: client ids on web addresses and the program folder for a
// picked folder.
#include <gtest/gtest.h>

#include "setup/ClientIds.h"
#include "setup/FolderChoice.h"
#include "system/Identifiers.h"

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

}  // namespace
}  // namespace norvik
