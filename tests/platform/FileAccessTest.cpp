#include "platform/files/FileAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/files/FileChecks.h"
#include "platform/files/IniFile.h"
#include "platform/files/PathWalk.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::FileState;
using testing::MakeGuardedFile;
using testing::PathExists;
using testing::ReadTextFile;
using testing::StateOf;
using testing::TestDesktopUser;

constexpr char kWritten[] = "written by the setup\n";

uid_t OwnerOf(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_uid : static_cast<uid_t>(-1);
}

bool Plant(const std::string& target, const std::string& link) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

bool IsEmptyFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_empty(path, error) && !error;
}

// Root (the root helper, a root login) meeting paths that lead through a user's home; run by a
// plain user the same steps show that the window side works as any program of the user does.
class FileAccessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ready());
        ASSERT_TRUE(user_.AsUser([this] { return MakeFolderTree(downloads_) == 0; }));
    }

    bool WriteThrough(const std::string& path, WriteMode mode) {
        const OpenedFile file = OpenForWriting(path, mode);
        return file.fd.IsOpen() && WriteAll(file.fd.Get(), kWritten, sizeof kWritten - 1);
    }

    testing::TemporaryFolder folder_;
    TestDesktopUser user_{folder_.Path()};
    const std::string downloads_ = user_.Home() + "/Downloads/Norvik Zentaro Downloader";
    const std::string secret_ = user_.SystemRootFolder() + "/etc/secret";
};

TEST_F(FileAccessTest, PlantedLinksNeverLeadRootsWritesOutOfTheUsersReach) {
    struct Case {
        const char* what;
        WriteMode mode;
        bool linkTheFolder;      // else the file itself is the link
        bool groupRootWritable;  // root's groups must not count for the user
    };
    const Case cases[] = {
        {"linked file emptied", WriteMode::Truncate, false, false},
        {"linked file appended to", WriteMode::Append, false, true},
        {"linked folder on the way", WriteMode::Truncate, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FileState before = MakeGuardedFile(secret_, c.groupRootWritable);
        const std::string place = c.linkTheFolder ? downloads_ + "/linked" : downloads_;
        const std::string path = place + "/" + (c.linkTheFolder ? "secret" : "setup.exe");
        ASSERT_TRUE(user_.AsUser([&] {
            return c.linkTheFolder ? Plant(user_.SystemRootFolder() + "/etc", place)
                                   : Plant(secret_, path);
        }));

        const bool written = WriteThrough(path, c.mode);
        if (TestDesktopUser::RootRun()) {
            EXPECT_EQ(StateOf(secret_), before);
            EXPECT_FALSE(written);
        } else {
            // A setup not run as root follows the user's own link, as it always did.
            EXPECT_TRUE(written);
            EXPECT_NE(ReadTextFile(secret_).find(kWritten), std::string::npos);
        }
        unlink(c.linkTheFolder ? place.c_str() : path.c_str());
    }
}

// Root follows no link in a place someone else controls, so a folder of the user's that leads to
// one root keeps for itself gets nothing; root's own places stay root's.
TEST_F(FileAccessTest, RootFollowsNoLinkOutOfAPlaceSomeoneElseControls) {
    const std::string machineFolder = user_.SystemRootFolder() + "/var/lib/machine";
    testing::MakeFolders(machineFolder);
    ASSERT_TRUE(user_.AsUser([&] { return Plant(machineFolder, user_.Home() + "/Desktop"); }));
    const int made = MakeFolderTree(user_.Home() + "/Desktop/Norvik Zentaro Downloader");
    if (TestDesktopUser::RootRun()) {
        EXPECT_NE(made, 0);
        EXPECT_TRUE(IsEmptyFolder(machineFolder));
        EXPECT_EQ(OwnerOf(machineFolder), 0u);
    }
    ASSERT_EQ(MakeFolderTree(user_.SystemRootFolder() + "/opt/Norvik"), 0);
    EXPECT_EQ(OwnerOf(user_.SystemRootFolder() + "/opt/Norvik"), geteuid());
}

// What the window side makes in the home belongs to the user, as it runs as the user.
TEST_F(FileAccessTest, WhatTheUserMakesInTheHomeIsTheUsers) {
    const std::string logFolder = user_.Home() + "/Documents/Norvik Zentaro Downloader/Log";
    ASSERT_TRUE(user_.AsUser([&] {
        return MakeFolderTree(logFolder) == 0 &&
               WriteThrough(logFolder + "/install.log", WriteMode::Append);
    }));
    for (const std::string& made :
         {user_.Home() + "/Documents", logFolder, logFolder + "/install.log"}) {
        EXPECT_EQ(OwnerOf(made), user_.Uid()) << made;
    }
}

// Root sends away only files of its own, never through a link: not a file of the user's, not
// root's secret behind the user's link.
TEST_F(FileAccessTest, UploadsTakeOnlyTheProcesssOwnFilesAndNoLinks) {
    const std::string logFolder = user_.Home() + "/Documents";
    ASSERT_TRUE(user_.AsUser([&] {
        return MakeFolderTree(logFolder) == 0 &&
               WriteThrough(logFolder + "/install.log", WriteMode::Append);
    }));
    EXPECT_EQ(OpenOwnFileForUpload(logFolder + "/install.log").fd.IsOpen(),
              !TestDesktopUser::RootRun());
    const std::string rootsOwn = user_.SystemRootFolder() + "/install.log";
    testing::WriteTextFile(rootsOwn, "root's\n");
    EXPECT_TRUE(OpenOwnFileForUpload(rootsOwn).fd.IsOpen());

    MakeGuardedFile(secret_);
    ASSERT_TRUE(user_.AsUser([&] { return Plant(secret_, logFolder + "/linked.log"); }));
    // Not run as root, the setup reads where the user's own link leads, as any program does.
    EXPECT_EQ(OpenOwnFileForUpload(logFolder + "/linked.log").fd.IsOpen(),
              !TestDesktopUser::RootRun());
}

TEST_F(FileAccessTest, FifosFoldersAndOversizedFilesAreRefusedWithoutBlocking) {
    const std::string fifo = downloads_ + "/fifo";
    const std::string big = downloads_ + "/big.ini";
    ASSERT_TRUE(user_.AsUser([&] { return mkfifo(fifo.c_str(), 0666) == 0; }));
    ASSERT_TRUE(user_.AsUser([&] {
        testing::WriteTextFile(big, "[root]\nsetup_test_mode=1\n" + std::string(70000, ';'));
        return true;
    }));
    std::string content;
    for (const std::string& path : {fifo, big, downloads_}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ReadSmallFile(path, 64 * 1024, content));
        EXPECT_EQ(ReadIniInteger(path, "root", "setup_test_mode", 7), 7);
    }
    EXPECT_FALSE(OpenForWriting(fifo, WriteMode::Append).fd.IsOpen());
    EXPECT_FALSE(OpenForReading(fifo).fd.IsOpen());
}

TEST_F(FileAccessTest, OnlyFoldersNobodyElseCanChangeAreRootControlled) {
    const std::string root = user_.SystemRootFolder();
    struct Case {
        const char* folder;
        mode_t mode;
        bool userOwns;
        bool controlled;          // nobody but root adds names
        bool controlledIfSticky;  // others add names, but cannot touch root's
    };
    const Case cases[] = {
        {"opt", 0755, false, true, true},      {"open", 0777, false, false, false},
        {"sticky", 01777, false, false, true}, {"group", 0775, false, true, true},
        {"users", 0755, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string path = root + "/" + c.folder;
        testing::MakeFolders(path + "/inside");
        chmod(path.c_str(), c.mode);
        if (c.userOwns && chown(path.c_str(), user_.Uid(), user_.Gid()) != 0) {
            FAIL();
        }
        const bool rootRun = TestDesktopUser::RootRun();
        EXPECT_EQ(IsRootControlledFolder(path, false), !rootRun || c.controlled);
        EXPECT_EQ(IsRootControlledFolder(path, true), !rootRun || c.controlledIfSticky);
        // What lies inside can be no safer than the folder it lies in.
        EXPECT_EQ(IsRootControlledFolder(path + "/inside", false),
                  !rootRun || c.controlledIfSticky);
    }
    EXPECT_EQ(IsRootControlledFolder(user_.Home(), true), !TestDesktopUser::RootRun());
    // Root's own link in root's own folder leads on; the user's link in a sticky one does not.
    ASSERT_TRUE(Plant(root + "/opt", root + "/opt-link"));
    EXPECT_TRUE(IsRootControlledFolder(root + "/opt-link", false));
    ASSERT_TRUE(user_.AsUser([&] { return Plant(root + "/opt", root + "/sticky/user-link"); }));
    EXPECT_EQ(IsRootControlledFolder(root + "/sticky/user-link", false),
              !TestDesktopUser::RootRun());
    EXPECT_FALSE(IsRootControlledFolder(root + "/missing", true));
}

}  // namespace
}  // namespace norvik
