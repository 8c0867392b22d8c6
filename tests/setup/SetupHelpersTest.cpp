// The setup window's small helpers: client ids on web addresses, the program folder for a picked
// folder, the download's file name, the install id, the finish page and the guard over the old
// program folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "norvik/DeploymentSettings.h"
#include "package/SetupFileHeader.h"
#include "platform/TextCodec.h"
#include "setup/ClientIds.h"
#include "setup/DownloadTarget.h"
#include "setup/FinishPage.h"
#include "setup/FolderChoice.h"
#include "setup/InstallId.h"
#include "setup/ProgramFolderGuard.h"
#include "system/Identifiers.h"
#include "system/OldVersion.h"
#include "system/WebAddressOpener.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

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

TEST(DownloadTargetTest, VersionTextLongerThanEightCharactersNamesTheFile) {
    const std::string base = "NorvikZentaroDownloader_x86";
    EXPECT_EQ(DownloadFileName(base, "1.1.0.7 official (13/07/2021)"),
              "NorvikZentaroDownloader_x86(1.1.0.7 ).exe");
    EXPECT_EQ(DownloadFileName(base, "1.1.0.17"), "NorvikZentaroDownloader_x86.exe");
    EXPECT_EQ(DownloadFileName(base, "1.1.0.178"), "NorvikZentaroDownloader_x86(1.1.0.17).exe");
    EXPECT_EQ(DownloadFileName(base, ""), "NorvikZentaroDownloader_x86.exe");
}

TEST(InstallIdTest, EachIdIsNewAndLowerCaseHex) {
    const std::string first = MakeInstallId();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(MakeInstallId(), first);
}

// Opens pages through a stand-in opener that notes each address it is given.
class FinishPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() == 0) {
            environment_.Set("SUDO_UID", "65534");  // root opens pages only for a desktop user
        }
        chmod(folder_.Path().c_str(), 0777);
        testing::WriteTextFile(opener_,
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname "
                               "\"$0\")/opened\"\n");
        chmod(opener_.c_str(), 0755);
        SetWebOpenerProgram(opener_);
    }
    void TearDown() override {
        SetWebOpenerProgram("/usr/bin/xdg-open");
        oldVersionFound = false;
    }

    // The addresses opened so far; waits a little for an opener still running.
    std::string Opened(bool expectAny) {
        testing::WaitUntil([this] { return testing::PathExists(folder_ / "opened"); },
                           std::chrono::milliseconds(expectAny ? 5000 : 300),
                           std::chrono::milliseconds(10));
        return testing::PathExists(folder_ / "opened") ? testing::ReadTextFile(folder_ / "opened")
                                                       : std::string();
    }

    testing::TemporaryFolder folder_;
    testing::ScopedEnvironment environment_;
    testing::LogCapture log_;
    const std::string opener_ = folder_ / "opener";
};

TEST_F(FinishPageTest, PageFollowsNewAndOldVersion) {
    const std::string site = kWebsiteUrl;
    const std::string id = AppendClientIds("");
    struct Case {
        bool newInstall;
        bool hasOldVersion;
        bool oldVersionFound;
        std::string opened;  // empty: no page
    };
    const Case cases[] = {
        {true, false, false,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete&v=1.2.0.0"},
        {true, true, true,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete&v=1.2.0.0"},
        {false, false, false,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete"},
        {false, true, false, ""},
        {false, false, true, ""},
    };
    for (const Case& c : cases) {
        std::remove((folder_ / "opened").c_str());
        oldVersionFound = c.oldVersionFound;
        EXPECT_EQ(ShowFinishWebPage(c.newInstall, c.hasOldVersion, "1.2.0.0", "7788"),
                  c.newInstall);
        EXPECT_EQ(Opened(!c.opened.empty()), c.opened.empty() ? "" : c.opened + "\n")
            << c.newInstall << c.hasOldVersion << c.oldVersionFound;
    }
    EXPECT_TRUE(
        log_.Has("ShowFinishWebPage bHasOldVersion(0), bNewFlag(1), "
                 "g_updateOldVersion(0)"));
    EXPECT_TRUE(log_.Has("New flag : New New New, OldVersion : FALSE"));
    EXPECT_TRUE(log_.Has("New flag : friend, OldVersion : TRUE"));
    EXPECT_EQ(log_.Count("ShowFinishWebPage : bNewFlag.\n"), 2);
}

// The folder an install may empty, and every folder it must leave alone.
class ProgramFolderGuardTest : public ::testing::Test {
  protected:
    static constexpr char kProduct[] = "Norvik Zentaro Downloader";

    // An install of the product: files, a folder, its uninstaller and header copy, and links to
    // a file and a folder outside.
    void MakeInstall(const std::string& folder, const std::string& headerFolderName = kProduct,
                     const char* signature = kHeaderSignature) {
        testing::WriteTextFile(folder + "/Norvik Zentaro Downloader.exe", "program");
        testing::WriteTextFile(folder + "/lang/de.ini", "[de]");
        testing::WriteTextFile(folder + "/uninstall.exe", "uninstaller");
        SetupFileHeader header = MakeSetupFileHeader();
        std::memcpy(header.signature, signature, sizeof header.signature);
        SetHeaderText(header.folderName, headerFolderName);
        testing::WriteTextFile(folder + "/uninstall.exe.bin",
                               std::string(reinterpret_cast<const char*>(&header), sizeof header));
        symlink(outsideFile_.c_str(), (folder + "/linked-file").c_str());
        symlink(outsideFolder_.c_str(), (folder + "/linked-folder").c_str());
    }

    // Every path under folder with its content ("" for folders, the target for links).
    static std::map<std::string, std::string> Contents(const std::string& folder) {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> contents;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string path = entry.path().string();
            if (entry.is_symlink()) {
                contents[path] = "-> " + fs::read_symlink(entry.path()).string();
            } else if (entry.is_regular_file()) {
                contents[path] = testing::ReadTextFile(path);
            } else {
                contents[path] = "";
            }
        }
        return contents;
    }

    void SetUp() override {
        testing::WriteTextFile(outsideFile_, "outside");
        testing::WriteTextFile(outsideFolder_ + "/kept.txt", "kept");
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_ / "root"};
    testing::LogCapture log_;
    const std::string outsideFile_ = folder_ / "outside.txt";
    const std::string outsideFolder_ = folder_ / "outside";
};

TEST_F(ProgramFolderGuardTest, OnlyTheProductsOwnFolderIsEmptied) {
    const std::string own = user_.SystemRootFolder() + "/opt/Norvik/Norvik Zentaro Downloader";
    MakeInstall(own);
    EXPECT_TRUE(EmptyOwnProgramFolder(ToWide(own), kProduct));
    EXPECT_FALSE(testing::PathExists(own)) << "emptied and removed, made again by the unpack";
    EXPECT_EQ(testing::ReadTextFile(outsideFile_), "outside") << "links go as links";
    EXPECT_EQ(testing::ReadTextFile(outsideFolder_ + "/kept.txt"), "kept");

    struct Case {
        const char* name;
        std::function<std::string()> make;  // the folder
    };
    const Case cases[] = {
        {"the home folder, once installed into",
         [&] {
             testing::WriteTextFile(user_.Home() + "/Documents/letter.txt", "mine");
             MakeInstall(user_.Home());
             return user_.Home();
         }},
        {"a folder not named for the product",
         [&] {
             MakeInstall(folder_ / "srv/apps");
             return folder_ / "srv/apps";
         }},
        {"another product's header copy",
         [&] {
             MakeInstall(folder_ / "a/Norvik Zentaro Downloader", "Other Product");
             return folder_ / "a/Norvik Zentaro Downloader";
         }},
        {"a header copy without the signature",
         [&] {
             MakeInstall(folder_ / "b/Norvik Zentaro Downloader", kProduct, "QVsealXX");
             return folder_ / "b/Norvik Zentaro Downloader";
         }},
        {"no header copy",
         [&] {
             MakeInstall(folder_ / "c/Norvik Zentaro Downloader");
             std::remove((folder_ / "c/Norvik Zentaro Downloader/uninstall.exe.bin").c_str());
             return folder_ / "c/Norvik Zentaro Downloader";
         }},
        {"a link to the product's folder",
         [&] {
             MakeInstall(folder_ / "d/Norvik Zentaro Downloader");
             symlink((folder_ / "d/Norvik Zentaro Downloader").c_str(),
                     (folder_ / "e-Norvik Zentaro Downloader").c_str());
             return folder_ / "e-Norvik Zentaro Downloader";
         }},
    };
    for (const Case& c : cases) {
        const std::string folder = c.make();
        const std::map<std::string, std::string> before = Contents(folder_.Path());
        EXPECT_FALSE(IsOwnProgramFolder(folder, kProduct)) << c.name;
        EXPECT_FALSE(EmptyOwnProgramFolder(ToWide(folder), kProduct)) << c.name;
        EXPECT_EQ(Contents(folder_.Path()), before) << c.name;
        EXPECT_TRUE(log_.Has("Keep program folder, not the product's own.(" + folder + ")"))
            << c.name;
    }
    if (geteuid() == 0) {
        const std::string writable = folder_ / "open/Norvik Zentaro Downloader";
        MakeInstall(writable);
        chmod((folder_ / "open").c_str(), 0777);
        EXPECT_FALSE(IsOwnProgramFolder(writable, kProduct)) << "others can change it";
        EXPECT_FALSE(EmptyOwnProgramFolder(ToWide(writable), kProduct));
        EXPECT_TRUE(testing::PathExists(writable + "/uninstall.exe"));
    }
    EXPECT_FALSE(IsOwnProgramFolder("/", kProduct));
    EXPECT_FALSE(IsOwnProgramFolder(own + "-missing", kProduct));
}

}  // namespace
}  // namespace norvik
