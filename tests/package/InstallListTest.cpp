// The list of what an install made, and the removal of exactly what a list names.
#include "package/InstallList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "package/InstallRemoval.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::PathExists;
using testing::ReadTextFile;
using testing::WriteTextFile;

// Covers all three entry kinds and a nested name. It also has names with a percent sequence, a
// line break, a tab and non-ASCII letters, which a round trip must bring back unchanged. The made
// folders are the program folder and its parent.
InstallList SampleList() {
    InstallList list;
    list.programFolder = "/opt/Norvik/Norvik Zentaro Downloader";
    list.madeFolders = {list.programFolder, "/opt/Norvik"};
    list.entries = {{ListedKind::Folder, "lang"},
                    {ListedKind::File, "lang/de.ini"},
                    {ListedKind::File, "odd %41 name\nwith\ta line break"},
                    {ListedKind::Link, "lib/libzentaro.so"},
                    {ListedKind::File, "Grüße.txt"}};
    return list;
}

// Formatting and then parsing must give back the same program folder, the same made folders and
// the same entries, in the same order. A list without entries must round-trip too.
TEST(InstallListTest, ReadsBackWhatItWroteWhateverTheNames) {
    InstallList read;
    ASSERT_TRUE(ParseInstallList(FormatInstallList(SampleList()), read));
    EXPECT_EQ(read.programFolder, SampleList().programFolder);
    EXPECT_EQ(read.madeFolders, SampleList().madeFolders);
    EXPECT_EQ(read.entries, SampleList().entries);
    InstallList empty{"/srv/tools", {}, {}};
    ASSERT_TRUE(ParseInstallList(FormatInstallList(empty), read));
    EXPECT_TRUE(read.entries.empty());
}

// A list cut short anywhere, or with any byte changed, is never taken for another list.
TEST(InstallListTest, EveryCutAndEveryChangedByteIsDamage) {
    const std::string text = FormatInstallList(SampleList());
    InstallList read;
    // Every proper prefix, from the empty text to one byte short, must fail to parse, so no
    // partial list passes for a complete one.
    for (std::size_t length = 0; length < text.size(); ++length) {
        EXPECT_FALSE(ParseInstallList(text.substr(0, length), read)) << "cut at " << length;
    }
    for (std::size_t at = 0; at < text.size(); ++at) {
        std::string changed = text;
        // Flipping the lowest bit changes each byte but keeps the length. For example 'a' (0x61)
        // becomes '`' (0x60). Every such change must be rejected.
        changed[at] = static_cast<char>(changed[at] ^ 0x01);
        EXPECT_FALSE(ParseInstallList(changed, read)) << "byte " << at;
    }
    // Extra text after a complete list is rejected as well.
    EXPECT_FALSE(ParseInstallList(text + "f extra\n", read));
}

// Sound digests do not make a list of places outside its program folder sound.
TEST(InstallListTest, NamesOutsideTheProgramFolderAreDamage) {
    // FormatInstallList is given the already spoiled list, so whatever check data it writes
    // matches the content; rejection can only come from checking the names. The program folder
    // must be absolute and must not be root. Made folders may only be the program folder or
    // folders above it, so a folder beside it (/srv), one below it, root, and /opt/Nor (a string
    // prefix of /opt/Norvik but not its parent) are all refused.
    const std::map<std::string, std::function<void(InstallList&)>> cases = {
        {"entry going up",
         [](InstallList& l) {
             // Entry names must be relative paths of plain components: no "..", no ".", no leading
             // slash, no empty component and no empty name.
             l.entries.push_back({ListedKind::File, "../x"});
         }},
        {"entry with a dot",
         [](InstallList& l) {
             l.entries.push_back({ListedKind::File, "a/./b"});
         }},
        {"absolute entry",
         [](InstallList& l) {
             l.entries.push_back({ListedKind::File, "/etc/x"});
         }},
        {"empty name",
         [](InstallList& l) {
             l.entries.push_back({ListedKind::File, "a//b"});
         }},
        {"empty entry",
         [](InstallList& l) {
             l.entries.push_back({ListedKind::Folder, ""});
         }},
        {"root as folder", [](InstallList& l) { l.programFolder = "/"; }},
        {"relative folder", [](InstallList& l) { l.programFolder = "opt/x"; }},
        {"made folder elsewhere", [](InstallList& l) { l.madeFolders.push_back("/srv"); }},
        {"made folder below",
         [](InstallList& l) { l.madeFolders.push_back(l.programFolder + "/lang"); }},
        {"made root", [](InstallList& l) { l.madeFolders.push_back("/"); }},
        {"made folder sharing a prefix",
         [](InstallList& l) { l.madeFolders.push_back("/opt/Nor"); }},
    };
    // Each case starts from a fresh sample list, so the spoils never add up.
    for (const auto& [name, spoil] : cases) {
        InstallList list = SampleList();
        spoil(list);
        InstallList read;
        EXPECT_FALSE(ParseInstallList(FormatInstallList(list), read)) << name;
    }
}

// A program folder with an install's files, a link to a file outside, a folder the install made
// holding a file of someone else's, and files the install never made.
class ListedRemovalTest : public ::testing::Test {
  protected:
    // Besides the files the install made, list_ names three entries that no longer match.
    // was-a-file is now a folder, gone-already does not exist, and linked-folder/target.txt can
    // only be reached through a link to a folder outside.
    void SetUp() override {
        WriteTextFile(outside_ + "/target.txt", "outside");
        WriteTextFile(program_ + "/main.exe", "program");
        WriteTextFile(program_ + "/lang/de.ini", "[de]");
        WriteTextFile(program_ + "/lang/user.ini", "someone else's");
        WriteTextFile(program_ + "/data/blocks.bin", "data");
        WriteTextFile(program_ + "/tool-of-its-own", "not the install's");
        symlink((outside_ + "/target.txt").c_str(), (program_ + "/link").c_str());
        symlink(outside_.c_str(), (program_ + "/linked-folder").c_str());
        WriteTextFile(program_ + "/was-a-file/now-a-folder", "changed since");
        list_.programFolder = program_;
        // opt is the program folder's direct parent, listed as made by the install.
        list_.madeFolders = {program_, folder_ / "opt"};
        list_.entries = {{ListedKind::File, "main.exe"},
                         {ListedKind::Folder, "lang"},
                         {ListedKind::File, "lang/de.ini"},
                         {ListedKind::Folder, "data"},
                         {ListedKind::File, "data/blocks.bin"},
                         {ListedKind::Link, "link"},
                         {ListedKind::File, "linked-folder/target.txt"},
                         {ListedKind::File, "was-a-file"},
                         {ListedKind::File, "gone-already"}};
    }

    // folder_ is declared before outside_ and program_, and members are built in declaration
    // order, so both paths can be derived from it.
    testing::TemporaryFolder folder_;
    const std::string outside_ = folder_ / "outside";
    const std::string program_ = folder_ / "opt/Norvik Zentaro Downloader";
    InstallList list_;
};

TEST_F(ListedRemovalTest, RemovesExactlyWhatTheListNamesNeverThroughALink) {
    // Files go in list order, and the folder data comes after its contents, once it is empty. lang
    // is kept because user.ini still holds it. gone-already and linked-folder/target.txt appear in
    // neither removed nor failed. Only was-a-file, now a folder, is reported as failed.
    const RemovalReport report = RemoveListedEntries(program_, list_.entries);
    EXPECT_EQ(report.removed,
              (std::vector<std::string>{program_ + "/main.exe", program_ + "/lang/de.ini",
                                        program_ + "/data/blocks.bin", program_ + "/link",
                                        program_ + "/data"}));
    EXPECT_EQ(report.keptFolders, (std::vector<std::string>{program_ + "/lang"}));
    ASSERT_EQ(report.failed.size(), 1u);
    EXPECT_EQ(report.failed[0], program_ + "/was-a-file: no longer what the install made");
    EXPECT_EQ(ReadTextFile(outside_ + "/target.txt"), "outside") << "no link is followed";
    EXPECT_EQ(ReadTextFile(program_ + "/lang/user.ini"), "someone else's");
    EXPECT_EQ(ReadTextFile(program_ + "/tool-of-its-own"), "not the install's");
    EXPECT_EQ(ReadTextFile(program_ + "/was-a-file/now-a-folder"), "changed since");
    EXPECT_TRUE(PathExists(program_ + "/linked-folder"));
}

TEST_F(ListedRemovalTest, TheWholeInstallGoesWithTheFoldersItMadeOnlyWhenEmpty) {
    std::filesystem::remove_all(program_ + "/was-a-file");
    std::remove((program_ + "/lang/user.ini").c_str());
    WriteTextFile(program_ + "/uninstall.list", "the list");
    WriteTextFile(folder_ / "opt/Other Product/readme.txt", "another product");
    // With was-a-file and user.ini cleared away, the listed entries and uninstall.list go. The
    // program folder and opt still hold unlisted names, so both are kept.
    RemovalReport report = RemoveListedInstall(list_);
    EXPECT_TRUE(report.failed.empty());
    EXPECT_FALSE(PathExists(program_ + "/uninstall.list"));
    EXPECT_EQ(report.keptFolders, (std::vector<std::string>{program_, folder_ / "opt"}))
        << "they still hold the tool, the link to a folder and another product";
    std::remove((program_ + "/tool-of-its-own").c_str());
    std::remove((program_ + "/linked-folder").c_str());
    // The same list is used again. With the tool and the folder link gone, the program folder is
    // now empty and is removed, while opt still holds the other product.
    report = RemoveListedInstall(list_);
    EXPECT_EQ(report.removed, (std::vector<std::string>{program_}));
    EXPECT_EQ(report.keptFolders, (std::vector<std::string>{folder_ / "opt"}));
    // Removing linked-folder took away only the link, not what it pointed to.
    EXPECT_TRUE(PathExists(outside_ + "/target.txt"));
}

TEST_F(ListedRemovalTest, AFolderThatIsNoWholeRealPathRemovesNothing) {
    // typed is a link to the real program folder, so it reaches the same files by a path that is
    // not the real one.
    symlink(program_.c_str(), (folder_ / "typed").c_str());
    // The empty path, root, a relative path and the path through the link are each refused before
    // any entry is touched. Every entry is then reported as failed.
    for (const std::string& folder :
         {std::string(), std::string("/"), std::string("opt/Norvik Zentaro Downloader"),
          folder_ / "typed"}) {
        const RemovalReport report = RemoveListedEntries(folder, list_.entries);
        EXPECT_TRUE(report.removed.empty()) << folder;
        EXPECT_EQ(report.failed.size(), list_.entries.size()) << folder;
    }
    EXPECT_TRUE(PathExists(program_ + "/main.exe"));
}

// Only a list that nobody but root can have changed, in the folder it names, is read.
TEST(InstallListFileTest, OnlyASoundListOfItsOwnFolderIsRead) {
    testing::TemporaryFolder folder;
    const std::string program = folder / "Norvik Zentaro Downloader";
    const std::string other = folder / "copy";
    testing::MakeFolders(program);
    testing::MakeFolders(other);
    InstallList list = SampleList();
    list.programFolder = program;
    list.madeFolders = {program};
    InstallList read;
    // Before anything is written, reading gives Missing rather than Damaged.
    EXPECT_EQ(ReadInstallList(program, read), ListState::Missing);
    ASSERT_TRUE(WriteInstallList(list, program));
    ASSERT_EQ(ReadInstallList(program, read), ListState::Sound);
    EXPECT_EQ(read.entries, list.entries);
    // The written list must have mode 0644, belong to the user who wrote it, and leave no
    // uninstall.list.new behind.
    struct stat info {};
    ASSERT_EQ(stat((program + "/uninstall.list").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_uid, geteuid());
    EXPECT_FALSE(PathExists(program + "/uninstall.list.new"));

    // This list still names program but is written into other, so reading it there gives
    // OtherFolder.
    ASSERT_TRUE(WriteInstallList(list, other));
    EXPECT_EQ(ReadInstallList(other, read), ListState::OtherFolder);
    const std::string text = ReadTextFile(program + "/uninstall.list");
    // Cutting the last 10 bytes turns the same file into Damaged, which is reported instead of
    // OtherFolder.
    WriteTextFile(other + "/uninstall.list", text.substr(0, text.size() - 10));
    EXPECT_EQ(ReadInstallList(other, read), ListState::Damaged);

    // Group and others write bits (0666) make the list OpenToOthers. Setting 0644 again restores
    // it before the root-only cases.
    chmod((program + "/uninstall.list").c_str(), 0666);
    EXPECT_EQ(ReadInstallList(program, read), ListState::OpenToOthers);
    chmod((program + "/uninstall.list").c_str(), 0644);
    // Ownership can only be changed as root. A list owned by a user other than root is refused,
    // and so is a root-owned list whose folder's parent anyone can write to (0777).
    if (testing::TestDesktopUser::RootRun()) {
        ASSERT_EQ(chown((program + "/uninstall.list").c_str(), 65534, 65534), 0);
        EXPECT_EQ(ReadInstallList(program, read), ListState::OpenToOthers);
        ASSERT_EQ(chown((program + "/uninstall.list").c_str(), 0, 0), 0);
        chmod(folder.Path().c_str(), 0777);
        EXPECT_EQ(ReadInstallList(program, read), ListState::OpenToOthers)
            << "others can swap the folder's parent";
    }
}

}  // namespace
}  // namespace norvik
