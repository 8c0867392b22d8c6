#include "platform/files/FileAccess.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "platform/files/DesktopUserIdentity.h"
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

// A setup run as root through sudo, working in the desktop user's home; run by a plain user the
// same steps show that a setup not run as root behaves as it always did.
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
        {"linked file replaced by the setup's own", WriteMode::TruncateOwned, false, false},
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
            // Only the setup's own file may take the link's name over.
            EXPECT_EQ(written, c.mode == WriteMode::TruncateOwned);
        } else {
            // A setup not run as root follows the user's own link, as it always did.
            EXPECT_TRUE(written);
            EXPECT_NE(ReadTextFile(secret_).find(kWritten), std::string::npos);
        }
        unlink(c.linkTheFolder ? place.c_str() : path.c_str());
    }
}

TEST_F(FileAccessTest, TheSetupsOwnFileInTheUsersFolderIsRootsAndReplacesTheName) {
    const std::string path = downloads_ + "/setup.exe";
    ASSERT_TRUE(user_.AsUser([&] { return Plant(secret_, path); }));
    const FileState before = MakeGuardedFile(secret_);
    const OpenedFile file = OpenForWriting(path, WriteMode::TruncateOwned);
    ASSERT_TRUE(file.fd.IsOpen()) << file.error;
    ASSERT_TRUE(WriteAll(file.fd.Get(), kWritten, sizeof kWritten - 1));
    if (!TestDesktopUser::RootRun()) {
        // Not run as root, the setup writes where the user's own link leads, as it always did.
        EXPECT_EQ(ReadTextFile(secret_), kWritten);
        return;
    }
    EXPECT_EQ(StateOf(secret_), before);
    struct stat info {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_uid, 0u);
    // The user may read the file but no program of the user can change its bytes.
    EXPECT_FALSE(user_.AsUser([&] { return open(path.c_str(), O_WRONLY) >= 0; }));
    HandToDesktopUser(file);
    EXPECT_EQ(OwnerOf(path), user_.Uid());
}

TEST_F(FileAccessTest, WhatTheSetupMakesInTheHomeIsTheUsersAndNothingOutsideIsTouched) {
    const std::string logFolder = user_.Home() + "/Documents/Norvik Zentaro Downloader/Log";
    ASSERT_EQ(MakeFolderTree(logFolder), 0);
    ASSERT_TRUE(WriteThrough(logFolder + "/install.log", WriteMode::Append));
    for (const std::string& made :
         {user_.Home() + "/Documents", logFolder, logFolder + "/install.log"}) {
        EXPECT_EQ(OwnerOf(made), user_.Uid()) << made;
    }

    // A folder on the way that leads out of the home, to a folder root keeps for itself.
    const std::string machineFolder = user_.SystemRootFolder() + "/var/lib/machine";
    testing::MakeFolders(machineFolder);
    ASSERT_TRUE(user_.AsUser([&] { return Plant(machineFolder, user_.Home() + "/Desktop"); }));
    const int made = MakeFolderTree(user_.Home() + "/Desktop/Norvik Zentaro Downloader");
    if (TestDesktopUser::RootRun()) {
        EXPECT_NE(made, 0);
        EXPECT_TRUE(IsEmptyFolder(machineFolder));
        EXPECT_EQ(OwnerOf(machineFolder), 0u);
    }

    // Root's own places stay root's.
    ASSERT_EQ(MakeFolderTree(user_.SystemRootFolder() + "/opt/Norvik"), 0);
    EXPECT_EQ(OwnerOf(user_.SystemRootFolder() + "/opt/Norvik"), geteuid());
}

TEST_F(FileAccessTest, UploadsTakeOnlyTheUsersOwnFilesAndNoLinks) {
    const std::string logFolder = user_.Home() + "/Documents";
    ASSERT_EQ(MakeFolderTree(logFolder), 0);
    ASSERT_TRUE(WriteThrough(logFolder + "/install.log", WriteMode::Append));
    EXPECT_TRUE(OpenOwnFileForUpload(logFolder + "/install.log").fd.IsOpen());

    MakeGuardedFile(secret_);
    ASSERT_TRUE(user_.AsUser([&] { return Plant(secret_, logFolder + "/linked.log"); }));
    // Not run as root, the setup reads where the user's own link leads, as it always did.
    EXPECT_EQ(OpenOwnFileForUpload(logFolder + "/linked.log").fd.IsOpen(),
              !TestDesktopUser::RootRun());
    if (TestDesktopUser::RootRun()) {
        // A file in the home that is not the user's was not written for the user.
        testing::WriteTextFile(logFolder + "/root.log", "root's\n");
        EXPECT_FALSE(OpenOwnFileForUpload(logFolder + "/root.log").fd.IsOpen());
    }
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

TEST_F(FileAccessTest, TheUsersIdentityHoldsForOneThreadOnly) {
    const std::string shared = folder_ / "shared";
    testing::MakeFolders(shared);
    chmod(shared.c_str(), 0777);
    std::mutex mutex;
    std::condition_variable changed;
    int step = 0;
    std::thread asUser([&] {
        DesktopUserIdentity identity(FindDesktopUser());
        EXPECT_TRUE(identity.Taken());
        {
            std::unique_lock<std::mutex> lock(mutex);
            step = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return step == 2; });
        }
        testing::WriteTextFile(shared + "/by-user", "u\n");
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return step == 1; });
        testing::WriteTextFile(shared + "/by-setup", "s\n");
        step = 2;
        changed.notify_all();
    }
    asUser.join();
    EXPECT_EQ(OwnerOf(shared + "/by-user"), user_.Uid());
    EXPECT_EQ(OwnerOf(shared + "/by-setup"), geteuid());
}

}  // namespace
}  // namespace norvik
