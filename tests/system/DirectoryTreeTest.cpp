/*
 * Exercises MakeDirectoryTree, MakeParentFolders and DeleteDirectoryTree on real temporary
 * folders. The tests cover creating every level of a path, a 260-character length limit checked
 * before anything is made, and recursive deletion that keeps read-only files along with their
 * folders. They also check that deletion removes symbolic links without entering them.
 */
#include "system/DirectoryTree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::PathExists;
using testing::TemporaryFolder;
using testing::WriteTextFile;

// A path under folder of exactly the given length.
std::string PathOfLength(const TemporaryFolder& folder, std::size_t length) {
    // The length must be at least that of this prefix. If the prefix is 40 characters, a length of
    // 261 appends 221 'x's.
    std::string path = folder / "a/b/";
    path += std::string(length - path.size(), 'x');
    return path;
}

TEST(DirectoryTreeTest, MakesEveryFolderAlongThePath) {
    TemporaryFolder folder;
    EXPECT_TRUE(MakeDirectoryTree(ToWide(folder / "one/two/three")));
    EXPECT_TRUE(PathExists(folder / "one/two/three"));
    EXPECT_TRUE(MakeDirectoryTree(ToWide(folder / "one/two/three")));  // existing: still true
    // MakeParentFolders creates only the folders before the last component, so file.txt itself
    // never appears.
    EXPECT_TRUE(MakeParentFolders(ToWide(folder / "p/q/file.txt")));
    EXPECT_TRUE(PathExists(folder / "p/q"));
    EXPECT_FALSE(PathExists(folder / "p/q/file.txt"));
}

TEST(DirectoryTreeTest, PathsOver260CharactersCreateNothing) {
    TemporaryFolder folder;
    // A 261-character path is refused before any level is made, so even the first folder "a" is
    // absent. At 260 characters the whole path is created.
    EXPECT_FALSE(MakeDirectoryTree(ToWide(PathOfLength(folder, 261))));
    EXPECT_FALSE(PathExists(folder / "a"));
    EXPECT_TRUE(MakeDirectoryTree(ToWide(PathOfLength(folder, 260))));
    EXPECT_TRUE(PathExists(PathOfLength(folder, 260)));
}

TEST(DirectoryTreeTest, DeletesFilesAndSubFolders) {
    TemporaryFolder folder;
    WriteTextFile(folder / "program/app.bin", "x");
    WriteTextFile(folder / "program/lib/deep/part.so", "y");
    // A trailing slash is accepted. Deleting a folder that is already gone returns false.
    EXPECT_TRUE(DeleteDirectoryTree(ToWide(folder / "program/")));
    EXPECT_FALSE(PathExists(folder / "program"));
    EXPECT_FALSE(DeleteDirectoryTree(ToWide(folder / "program")));
}

TEST(DirectoryTreeTest, ReadOnlyFileStaysWithItsFolders) {
    TemporaryFolder folder;
    WriteTextFile(folder / "program/sub/locked.dat", "keep");
    WriteTextFile(folder / "program/other.dat", "go");
    // A 0444 file is left in place while the call still returns true. Its folders program/sub and
    // program stay because they are not empty, and other.dat is removed.
    chmod((folder / "program/sub/locked.dat").c_str(), 0444);
    EXPECT_TRUE(DeleteDirectoryTree(ToWide(folder / "program")));
    EXPECT_TRUE(PathExists(folder / "program/sub/locked.dat"));
    EXPECT_FALSE(PathExists(folder / "program/other.dat"));
}

TEST(DirectoryTreeTest, LinksAreRemovedNeverFollowed) {
    TemporaryFolder folder;
    WriteTextFile(folder / "user-data/letters/precious.txt", "mine");
    WriteTextFile(folder / "program/app.bin", "x");
    // One link points to a folder and one to a file, both outside program. Deleting program must
    // remove the links and leave their targets untouched.
    ASSERT_EQ(symlink((folder / "user-data").c_str(), (folder / "program/data-link").c_str()), 0);
    ASSERT_EQ(symlink((folder / "user-data/letters/precious.txt").c_str(),
                      (folder / "program/file-link").c_str()),
              0);
    EXPECT_TRUE(DeleteDirectoryTree(ToWide(folder / "program")));
    EXPECT_FALSE(PathExists(folder / "program"));
    EXPECT_EQ(testing::ReadTextFile(folder / "user-data/letters/precious.txt"), "mine");

    // A program folder that is itself a link to the user's data is refused outright.
    ASSERT_EQ(symlink((folder / "user-data").c_str(), (folder / "linked-program").c_str()), 0);
    // When the top-level path is itself a link, DeleteDirectoryTree refuses it and returns false.
    EXPECT_FALSE(DeleteDirectoryTree(ToWide(folder / "linked-program")));
    EXPECT_EQ(testing::ReadTextFile(folder / "user-data/letters/precious.txt"), "mine");
}

}  // namespace
}  // namespace norvik
