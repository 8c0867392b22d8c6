/*
 * Tests UnpackSetupFile end to end. Each test builds a package from a product folder with
 * MakePackage, often edits its header or raw bytes, then unpacks it. It checks the HRESULT, the
 * last error kept by GetUnpackError and GetUnpackErrorName, the progress events ProgressRecorder
 * receives, the lines LogCapture collects and what is left on disk. The last error is process-wide
 * state kept across calls, and UseSevenZipRunner swaps the program runner for every following
 * unpack until it is reset. UnpackForDesktopUserTest repeats the ownership cases beside a separate
 * desktop user; refusals are expected only when the tests run as root.
 */
#include "package/UnpackSetupFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "package/C7ZExtractor.h"
#include "package/I7zFileInfoCallback.h"
#include "package/InstallList.h"
#include "package/InstallReplacement.h"
#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::Bytes;
using testing::FolderNames;
using testing::HeaderOffsetOf;
using testing::LogCapture;
using testing::MakeFolders;
using testing::MakePackage;
using testing::MakeProductFolder;
using testing::PathExists;
using testing::ProgressRecorder;
using testing::ReadBytes;
using testing::ReadPackageHeader;
using testing::SameFiles;
using testing::WriteBytes;
using testing::WritePackageHeader;
using testing::WriteTextFile;
using Event = std::array<std::int32_t, 3>;

constexpr char kProductFolder[] = "Norvik Zentaro Downloader";
// A shell first line followed by zero and high bytes, so the installed uninstaller is compared as
// exact bytes rather than as text.
const Bytes kUninstaller = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 0, 1, 2, 0xff};

// Sorting both lists by path lets them be compared whatever order they were written in.
bool ByPath(const ListedEntry& a, const ListedEntry& b) {
    return a.path < b.path;
}

// Every path under folder with its content ("" for folders, the target for links) and mode.
std::map<std::string, std::string> Contents(const std::string& folder) {
    namespace fs = std::filesystem;
    // lstat's result is not checked. Each value starts with the mode, so a chmod shows up as a
    // difference. The default recursive_directory_iterator does not descend through linked
    // folders, so a link is recorded only by its target.
    std::map<std::string, std::string> contents;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = entry.path().string();
        struct stat info {};
        lstat(path.c_str(), &info);
        std::string& content = contents[path] = std::to_string(info.st_mode) + " ";
        if (entry.is_symlink()) {
            content += fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            content += testing::ReadTextFile(path);
        }
    }
    return contents;
}

class UnpackSetupFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFolders(temporaryFolder_);
        // TMPDIR is set through the user's environment, so run folders land in temporaryFolder_,
        // where tests can count them.
        user_.Environment().Set("TMPDIR", temporaryFolder_);
        MakeProductFolder(product_);
    }

    HRESULT Unpack(const std::string& packagePath, const std::string* programFolder,
                   bool removeTempFolder = true, bool writeUninstaller = true) {
        const std::wstring path = ToWide(packagePath);
        // A null programFolder is passed on as null, so the setup picks its default folder. Only
        // folder's c_str is handed over, so folder must stay alive for the whole call.
        const std::wstring folder = programFolder ? ToWide(*programFolder) : std::wstring();
        return UnpackSetupFile(path.c_str(), progress_.Callback(),
                               programFolder ? folder.c_str() : nullptr, removeTempFolder,
                               writeUninstaller);
    }

    // The package with its header moved to the end of the file, at offset end + delta.
    void MoveHeaderToEnd(std::int32_t delta) {
        Bytes bytes = ReadBytes(package_);
        const auto header = bytes.begin() + HeaderOffsetOf(bytes);
        const Bytes copy(header, header + kSetupFileHeaderSize);
        // The copy is appended, so it starts at the old size. With delta 0 it ends exactly at the
        // new end of the file; with delta 1 its last byte falls outside.
        const std::int32_t offset = static_cast<std::int32_t>(bytes.size()) + delta;
        bytes.insert(bytes.end(), copy.begin(), copy.end());
        // Only the offset field changes, written in native byte order; the original header bytes
        // stay in place but are no longer pointed at.
        std::memcpy(bytes.data() + kHeaderOffsetPosition, &offset, sizeof offset);
        WriteBytes(package_, bytes);
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_ / "user"};
    const std::string temporaryFolder_ = folder_ / "tmp";
    const std::string product_ = folder_ / "product";
    const std::string package_ = folder_ / "setup.exe";
    const std::string program_ = folder_ / "Program Files/Norvik Zentaro Downloader";
    ProgressRecorder progress_;
    LogCapture log_;
};

TEST_F(UnpackSetupFileTest, ExtractsProductAndWritesUninstallerWithHeaderCopy) {
    MakePackage(product_, kUninstaller, package_);
    // Bytes the setup does not interpret must still reach the header copy.
    SetupFileHeader header = ReadPackageHeader(package_);
    // Different fill values in the two reserved areas make a dropped, zeroed or swapped area show
    // up in the byte comparison.
    std::memset(header.reservedAfterRegions, 0xa5, sizeof header.reservedAfterRegions);
    std::memset(header.reservedAtEnd, 0x3c, sizeof header.reservedAtEnd);
    WritePackageHeader(package_, header);

    ASSERT_EQ(Unpack(package_, &program_), S_OK);
    EXPECT_TRUE(SameFiles(product_, program_));
    EXPECT_EQ(ReadBytes(program_ + "/uninstall.exe"), kUninstaller);
    // The uninstaller has to be executable, not merely present.
    EXPECT_EQ(access((program_ + "/uninstall.exe").c_str(), X_OK), 0);
    const Bytes headerCopy = ReadBytes(program_ + "/uninstall.exe.bin");
    ASSERT_EQ(headerCopy.size(), static_cast<std::size_t>(kSetupFileHeaderSize));
    // The whole header struct, both reserved areas included, must match the written copy byte for
    // byte.
    EXPECT_EQ(std::memcmp(headerCopy.data(), &header, kSetupFileHeaderSize), 0);

    EXPECT_EQ(progress_.Events().front(), (Event{kProgressUnpackStarted, 0, 0}));
    EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFinished, 0, 0}));
    EXPECT_TRUE(progress_.ValuesOf(kProgressUnpackFailed).empty());
    EXPECT_TRUE(progress_.ValuesOf(kProgressExtractError).empty());
    EXPECT_EQ(GetProgramPathValue(), ToWide(program_));
    const std::string lines[] = {"StrCpyW lpszProgram. \n", "lpszProgram path :" + program_ + " \n",
                                 "Begin unpack file.\n",    "Finish unpack file.\n",
                                 "Write uninstall file.\n", "Write uninstall bin.\n"};
    for (const std::string& line : lines) {
        EXPECT_TRUE(log_.Has(line)) << line;
    }
    // With removeTempFolder true, no run folder is left in the temporary folder.
    EXPECT_TRUE(FolderNames(temporaryFolder_).empty());
}

TEST_F(UnpackSetupFileTest, WithoutUninstallerWritesNeitherFileAndCanKeepTheArchiveCopy) {
    MakePackage(product_, kUninstaller, package_);
    // Both removeTempFolder and writeUninstaller are false here.
    ASSERT_EQ(Unpack(package_, &program_, false, false), S_OK);
    EXPECT_TRUE(SameFiles(product_, program_));
    EXPECT_FALSE(PathExists(program_ + "/uninstall.exe"));
    EXPECT_FALSE(PathExists(program_ + "/uninstall.exe.bin"));
    const std::vector<std::string> runFolders = FolderNames(temporaryFolder_);
    // Exactly one run folder is left, holding the archive copy; its path joins kArchiveFolderName
    // and kArchiveFileName with no separator added.
    ASSERT_EQ(runFolders.size(), 1u);
    EXPECT_TRUE(PathExists(temporaryFolder_ + "/" + runFolders[0] + "/" + kArchiveFolderName +
                           kArchiveFileName));
}

// A reinstall replaces the earlier install's files (read-only ones included) and removes those
// the new one lacks, by the earlier install's list; files it did not make stay where they are,
// in the program folder and in its folders alike.
TEST_F(UnpackSetupFileTest, ReinstallReplacesTheEarlierInstallByItsListAndKeepsOtherFiles) {
    // Longer than the later readme, so the reinstall's shorter file shows whether the old content
    // is fully replaced.
    WriteTextFile(product_ + "/readme.txt", "an older readme, longer than the new one\n");
    WriteTextFile(product_ + "/old-only/gone.txt", "only in the earlier install\n");
    MakePackage(product_, kUninstaller, package_);
    ASSERT_EQ(Unpack(package_, &program_), S_OK);
    // A read-only file of the earlier install still has to be replaced.
    chmod((program_ + "/data/lang/de.ini").c_str(), 0444);
    // Neither user file is on the earlier install's list, so both must survive, one in a
    // subfolder.
    WriteTextFile(program_ + "/user-notes.txt", "kept\n");
    WriteTextFile(program_ + "/data/lang/user.ini", "kept too\n");
    std::filesystem::remove_all(product_ + "/old-only");
    WriteTextFile(product_ + "/readme.txt", "new\n");
    WriteTextFile(product_ + "/data/lang/de.ini", "[texts]\nstart=Los\n");
    MakePackage(product_, kUninstaller, package_);

    ASSERT_EQ(Unpack(package_, &program_), S_OK) << "7-Zip must not stop at a question";
    EXPECT_TRUE(SameFiles(product_, program_));
    EXPECT_FALSE(PathExists(program_ + "/old-only"));
    EXPECT_EQ(testing::ReadTextFile(program_ + "/user-notes.txt"), "kept\n");
    EXPECT_EQ(testing::ReadTextFile(program_ + "/data/lang/user.ini"), "kept too\n");
    EXPECT_TRUE(progress_.ValuesOf(kProgressExtractError).empty());
    // Removal is driven by the earlier install's list, and here nothing it listed had to be kept
    // or left.
    EXPECT_TRUE(log_.Has("Earlier install by its list : 2 removed, 0 folders kept, 0 left.\n"));

    InstallList list;
    ASSERT_EQ(ReadInstallList(program_, list), ListState::Sound);
    std::vector<ListedEntry> expected = ListFolderTree(product_);
    // The list also holds the two uninstaller files, which are not part of the product tree.
    expected.push_back({ListedKind::File, "uninstall.exe"});
    expected.push_back({ListedKind::File, "uninstall.exe.bin"});
    std::sort(expected.begin(), expected.end(), ByPath);
    std::sort(list.entries.begin(), list.entries.end(), ByPath);
    EXPECT_EQ(list.entries, expected);
    // madeFolders names the program folder first and then Program Files, both made by the first
    // install.
    EXPECT_EQ(list.madeFolders, (std::vector<std::string>{program_, folder_ / "Program Files"}));
}

// A reinstall whose unpack fails (here an archive the setup cannot open) leaves the earlier
// install as it was, its list included, and nothing staged behind.
TEST_F(UnpackSetupFileTest, FailedReinstallLeavesTheEarlierInstallWhole) {
    MakePackage(product_, kUninstaller, package_);
    ASSERT_EQ(Unpack(package_, &program_), S_OK);
    WriteTextFile(program_ + "/user-notes.txt", "kept\n");
    // The snapshot includes modes and link targets, so any change under Program Files, the user's
    // own file included, fails the comparison.
    const std::map<std::string, std::string> before = Contents(folder_ / "Program Files");
    WriteTextFile(product_ + "/readme.txt", "new\n");
    // -psecret makes an encrypted archive, which the unpack cannot open because it gives no
    // password.
    MakePackage(product_, kUninstaller, package_, {"-psecret"});

    EXPECT_EQ(Unpack(package_, &program_), E_FAIL);
    EXPECT_EQ(GetUnpackErrorName(), "UnzipFileError");
    EXPECT_EQ(Contents(folder_ / "Program Files"), before);
}

// Something the earlier install did not make, where the new install needs the name, stops the
// unpack before anything moves: the folder keeps what it held, the earlier install included.
TEST_F(UnpackSetupFileTest, ForeignFileInTheWayStopsTheUnpackAndChangesNothing) {
    // A folder the setup is pointed at directly, already holding files that no install made.
    const std::string typed = folder_ / "srv/tools";
    WriteTextFile(typed + "/own-tool", "#!/bin/sh\n");
    // Same name as a product file, so the new install needs exactly this path.
    WriteTextFile(typed + "/readme.txt", "the tool's own readme\n");
    const std::map<std::string, std::string> before = Contents(folder_ / "srv");
    MakePackage(product_, kUninstaller, package_);

    EXPECT_EQ(Unpack(package_, &typed), E_FAIL);
    // The kept error and the progress failure value differ, so each is checked on its own.
    EXPECT_EQ(GetUnpackError(), 10004);
    EXPECT_EQ(GetUnpackErrorName(), "InstallFileError");
    EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10001, 0}));
    EXPECT_TRUE(
        log_.Has("UnpackSetupFile : " + typed + "/readme.txt is not of an earlier install.\n"));
    EXPECT_EQ(Contents(folder_ / "srv"), before);
}

TEST_F(UnpackSetupFileTest, HeaderMayEndExactlyAtTheEndOfTheFile) {
    struct Case {
        std::int32_t delta;
        bool accepted;
    };
    // Case is taken by value, and each iteration rebuilds the package, so the header moves do not
    // add up.
    for (const Case c : {Case{0, true}, Case{1, false}}) {
        MakePackage(product_, kUninstaller, package_);
        MoveHeaderToEnd(c.delta);
        const std::int32_t length = static_cast<std::int32_t>(ReadBytes(package_).size());
        SetupFileHeader header;
        EXPECT_EQ(ReadSetupFileHeader(ToWide(package_).c_str(), header),
                  c.accepted ? S_OK : E_FAIL);
        // A distinct program folder per case keeps the first case's files from satisfying the
        // second.
        const std::string program = program_ + std::to_string(c.delta);
        // A fresh recorder, so only this case's events are compared.
        progress_ = ProgressRecorder();
        if (c.accepted) {
            EXPECT_EQ(Unpack(package_, &program), S_OK);
            EXPECT_TRUE(SameFiles(product_, program));
            continue;
        }
        EXPECT_EQ(Unpack(package_, &program), E_FAIL);
        EXPECT_EQ(GetUnpackError(), 10006);
        EXPECT_EQ(GetUnpackErrorName(), "OffsetError");
        // Only the start and the failure are reported; a bad offset stops the run before any
        // extraction.
        EXPECT_EQ(progress_.Events(), (std::vector<Event>{{kProgressUnpackStarted, 0, 0},
                                                          {kProgressUnpackFailed, 10001, 0}}));
        // The appended copy starts at the old size, so with delta 1 the logged offset is the old
        // size plus one. Here it is written relative to the new length, which the copy made
        // kSetupFileHeaderSize larger.
        EXPECT_TRUE(log_.Has("Offset error 10006  Offset - " + std::to_string(length - 4095) +
                             "  file length- " + std::to_string(length) + ".\n"));
    }
}

TEST_F(UnpackSetupFileTest, NegativeHeaderOffsetIsAnOffsetError) {
    MakePackage(product_, kUninstaller, package_);
    Bytes bytes = ReadBytes(package_);
    // A header offset that points before the start of the file.
    const std::int32_t offset = -4096;
    std::memcpy(bytes.data() + kHeaderOffsetPosition, &offset, sizeof offset);
    WriteBytes(package_, bytes);
    SetupFileHeader header;
    EXPECT_EQ(ReadSetupFileHeader(ToWide(package_).c_str(), header), E_FAIL);
    EXPECT_EQ(Unpack(package_, &program_), E_FAIL);
    EXPECT_EQ(GetUnpackErrorName(), "OffsetError");
}

TEST_F(UnpackSetupFileTest, RegionsMustLieInsideTheFile) {
    struct Case {
        const char* name;
        Bytes uninstaller;  // empty: the archive ends the file
        std::function<void(SetupFileHeader&)> change;
        bool accepted;
    };
    // An empty uninstaller leaves the archive as the last region, so one extra byte of archive
    // runs past the end. The accepted first case shows the bound is inclusive of the last byte.
    // The last case places the uninstaller far beyond the file, not just past it.
    const Case cases[] = {
        {"archive ends the file", {}, [](SetupFileHeader&) {}, true},
        {"archive one byte long", {}, [](SetupFileHeader& h) { ++h.archiveSize; }, false},
        {"archive at negative offset", kUninstaller,
         [](SetupFileHeader& h) { h.archiveOffset = -1; }, false},
        {"uninstaller one byte long", kUninstaller, [](SetupFileHeader& h) { ++h.uninstallSize; },
         false},
        {"uninstaller far beyond", kUninstaller,
         [](SetupFileHeader& h) { h.uninstallOffset = 0x7fffff00; }, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        MakePackage(product_, c.uninstaller, package_);
        SetupFileHeader header = ReadPackageHeader(package_);
        c.change(header);
        WritePackageHeader(package_, header);
        const std::string program = program_ + std::to_string(index++);
        progress_ = ProgressRecorder();
        if (c.accepted) {
            EXPECT_EQ(Unpack(package_, &program), S_OK) << c.name;
            EXPECT_TRUE(SameFiles(product_, program)) << c.name;
            continue;
        }
        EXPECT_EQ(Unpack(package_, &program), E_FAIL) << c.name;
        EXPECT_EQ(GetUnpackError(), 10007) << c.name;
        EXPECT_EQ(GetUnpackErrorName(), "ReadFileError") << c.name;
        EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10001, 0})) << c.name;
        // The region check comes before any extraction, so the program folder stays absent or
        // empty.
        EXPECT_TRUE(FolderNames(program).empty()) << c.name << ": nothing may be extracted";
    }
}

// With no temporary folder to write to, only an archive read where it lies can be extracted: one
// the console takes exactly as the header places it. Anything else goes the way of the copy.
TEST_F(UnpackSetupFileTest, ArchiveIsReadWhereItLiesOnlyWhenNothingElseCouldBeTakenForIt) {
    struct Case {
        const char* what;
        std::function<void(Bytes&, SetupFileHeader&)> change;
        bool removeTempFolder;
        bool inPlace;
    };
    // Inserting filler at the archive's start moves the archive and, when it lay after the
    // archive, the uninstaller too.
    const auto moveArchive = [](Bytes& bytes, SetupFileHeader& header, const Bytes& filler) {
        bytes.insert(bytes.begin() + header.archiveOffset, filler.begin(), filler.end());
        const auto moved = static_cast<std::int32_t>(filler.size());
        // This compares with the old archiveOffset, so it has to run before the archive is moved.
        // With the archive at 4096, the uninstaller at 9000 and 5000 filler bytes, they end at
        // 9096 and 14000.
        header.uninstallOffset += header.uninstallOffset >= header.archiveOffset ? moved : 0;
        header.archiveOffset += moved;
    };
    // 5000 filler bytes keep the archive inside the first MiB, while 1 << 20 zero bytes push its
    // start past it.
    const Case cases[] = {
        {"as packed", [](Bytes&, SetupFileHeader&) {}, true, true},
        {"further in", [&](Bytes& b, SetupFileHeader& h) { moveArchive(b, h, Bytes(5000, 'x')); },
         true, true},
        {"the copy kept", [](Bytes&, SetupFileHeader&) {}, false, false},
        {"a 7z signature before it",
         [&](Bytes& b, SetupFileHeader& h) {
             moveArchive(b, h, {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c, 0, 4});
         },
         true, false},
        {"beyond the first MiB",
         [&](Bytes& b, SetupFileHeader& h) { moveArchive(b, h, Bytes(1 << 20, 0)); }, true, false},
        {"region a byte short", [](Bytes&, SetupFileHeader& h) { --h.archiveSize; }, true, false},
        {"start header checksum wrong",
         [](Bytes& b, SetupFileHeader& h) {
             // Flips the low bit of the ninth byte of the archive region; the region itself still
             // lies inside the file.
             b[static_cast<std::size_t>(h.archiveOffset) + 8] ^= 1;
         },
         true, false},
    };
    // A plain file: a TMPDIR below it can never be made, so no temporary folder is available.
    WriteTextFile(folder_ / "plain-file", "not a folder");
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakePackage(product_, kUninstaller, package_);
        Bytes bytes = ReadBytes(package_);
        SetupFileHeader header = ReadPackageHeader(package_);
        c.change(bytes, header);
        // The bytes go first and the edited header after, so the header inside the written bytes
        // is replaced by the edited one.
        WriteBytes(package_, bytes);
        WritePackageHeader(package_, header);
        const std::string program = program_ + std::to_string(index++);
        // Counted before the run, so each refused case must add exactly one write error line.
        const int writeErrors = log_.Count("UnZip error :Write 7z file error.\n");
        user_.Environment().Set("TMPDIR", folder_ / "plain-file/tmp");
        const HRESULT result = Unpack(package_, &program, c.removeTempFolder);
        // Restored before any check, so later cases have a usable temporary folder again.
        user_.Environment().Set("TMPDIR", temporaryFolder_);
        if (c.inPlace) {
            ASSERT_EQ(result, S_OK);
            EXPECT_TRUE(SameFiles(product_, program));
            EXPECT_EQ(ReadBytes(program + "/uninstall.exe"), kUninstaller);
        } else {
            EXPECT_EQ(result, E_FAIL);
            // Cases that cannot be read in place need a copy, and with no temporary folder writing
            // it fails.
            EXPECT_EQ(log_.Count("UnZip error :Write 7z file error.\n"), writeErrors + 1);
        }
    }
}

TEST_F(UnpackSetupFileTest, MissingFileAndNullPathFailWithTheirCodes) {
    EXPECT_EQ(Unpack(folder_ / "missing.exe", &program_), E_FAIL);
    // A missing file leaves -1 as the error, and its name is that number as text.
    EXPECT_EQ(GetUnpackError(), -1);
    EXPECT_EQ(GetUnpackErrorName(), "-1");
    EXPECT_TRUE(log_.Has("Open file error -1.\n"));
    EXPECT_EQ(progress_.Events(), (std::vector<Event>{{kProgressUnpackStarted, 0, 0},
                                                      {kProgressUnpackFailed, 10001, 0}}));

    // A later success leaves the last error as it was.
    MakePackage(product_, kUninstaller, package_);
    ASSERT_EQ(Unpack(package_, &program_), S_OK);
    EXPECT_EQ(GetUnpackErrorName(), "-1");

    // A separate recorder, to show that the null call reports no events at all.
    ProgressRecorder progress;
    const std::size_t messages = log_.Messages().size();
    // A null path returns E_POINTER before any progress event or log line.
    EXPECT_EQ(UnpackSetupFile(nullptr, progress.Callback(), nullptr, true, true), E_POINTER);
    EXPECT_EQ(GetUnpackError(), 10000);
    EXPECT_EQ(GetUnpackErrorName(), "PointNull");
    EXPECT_TRUE(progress.Events().empty());
    EXPECT_EQ(log_.Messages().size(), messages);
}

TEST_F(UnpackSetupFileTest, ProgramFolderThatCannotBeMadeIsADirWriteError) {
    MakePackage(product_, kUninstaller, package_);
    WriteTextFile(folder_ / "plain-file", "not a folder");
    const std::string underFile = folder_ / "plain-file/program";
    // One name cannot be made under a plain file; the other is a single 260-character name. Both
    // must fail as a folder error.
    const std::string tooLong = folder_ / std::string(260, 'x');
    for (const std::string& program : {underFile, tooLong}) {
        progress_ = ProgressRecorder();
        EXPECT_EQ(Unpack(package_, &program), E_FAIL);
        EXPECT_EQ(GetUnpackErrorName(), "DirWriteError");
        EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10002, 0}));
    }
    // The refused long name must not have been created.
    EXPECT_FALSE(PathExists(tooLong));
}

TEST_F(UnpackSetupFileTest, FailedExtractionIsAnUnzipFileError) {
    // The unpack step gives no password, so an encrypted package cannot be extracted.
    MakePackage(product_, kUninstaller, package_, {"-psecret"});
    EXPECT_EQ(Unpack(package_, &program_), E_FAIL);
    EXPECT_EQ(GetUnpackError(), 10008);
    EXPECT_EQ(GetUnpackErrorName(), "UnzipFileError");
    const std::vector<std::int32_t> errors = progress_.ValuesOf(kProgressExtractError);
    ASSERT_FALSE(errors.empty());
    // The first extraction error reported is that a password is needed.
    EXPECT_EQ(errors.front(), k7zPasswordNeeded);
    EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10001, 0}));
    const std::string lines[] = {"Failed unpack file.\n", "Install path " + program_ + ".\n",
                                 "UnZip error :Read 7z file error.\n"};
    for (const std::string& line : lines) {
        EXPECT_TRUE(log_.Has(line)) << line;
    }
    // A failed extraction writes no uninstaller.
    EXPECT_FALSE(PathExists(program_ + "/uninstall.exe"));
}

TEST_F(UnpackSetupFileTest, DefaultProgramFolderFollowsTheProductsWordSize) {
    const std::string programFiles = user_.SystemRootFolder() + "/opt";
    const std::string programFiles64 = folder_ / "Program Files";
    struct Case {
        bool isX64;
        const char* programW6432;
        std::string expected;
    };
    // A 32-bit product ignores ProgramW6432. A 64-bit product without it falls back to the same
    // folder; only a 64-bit product with ProgramW6432 set uses that value.
    const Case cases[] = {
        {false, nullptr, programFiles},
        {false, "/ignored", programFiles},
        {true, nullptr, programFiles},
        {true, programFiles64.c_str(), programFiles64},
    };
    for (const Case& c : cases) {
        if (c.programW6432) {
            user_.Environment().Set("ProgramW6432", c.programW6432);
        } else {
            user_.Environment().Unset("ProgramW6432");
        }
        MakePackage(product_, kUninstaller, package_, {});
        SetupFileHeader header = ReadPackageHeader(package_);
        header.isX64 = c.isX64 ? 1 : 0;
        WritePackageHeader(package_, header);
        const std::string expected = c.expected + "/Norvik Zentaro Downloader";

        std::wstring proposed;
        GetProgramPath(proposed, L"Norvik Zentaro Downloader", false, c.isX64);
        EXPECT_EQ(proposed, ToWide(expected));
        // GetProgramPath only proposes the path; the folder is made by the unpack.
        EXPECT_FALSE(PathExists(expected));
        // With no program folder given, the unpack derives the default from the header's word size
        // and folder name.
        ASSERT_EQ(Unpack(package_, nullptr), S_OK) << expected;
        EXPECT_EQ(GetProgramPathValue(), ToWide(expected));
        EXPECT_TRUE(SameFiles(product_, expected));
        EXPECT_TRUE(log_.Has("GetProgramPath lpszProgram. \n"));
        // The first three cases share one folder, so it is removed for the next case's check that
        // it does not exist.
        std::filesystem::remove_all(expected);
    }
}

TEST_F(UnpackSetupFileTest, ProgramFolderNameThatDoesNotFitGivesNoFolder) {
    std::wstring proposed = L"unchanged";
    // A name too long to fit empties the output rather than leaving its old value.
    GetProgramPath(proposed, std::wstring(260, L'n'), true, false);
    EXPECT_TRUE(proposed.empty());
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Left out under the address and thread sanitizers, which reserve more address space than the
// limit below allows.
TEST_F(UnpackSetupFileTest, ArchiveBufferThatCannotBeHadIsMallocBrror) {
    MakePackage(product_, kUninstaller, package_);
    SetupFileHeader header = ReadPackageHeader(package_);
    // A 1 GiB archive region; truncate lengthens the file so the region lies inside it and passes
    // the region check.
    header.archiveSize = 1 << 30;
    // With the file ending at the archive region, an uninstaller region would lie past the end;
    // size 0 keeps it out of the check.
    header.uninstallSize = 0;
    WritePackageHeader(package_, header);
    ASSERT_EQ(truncate(package_.c_str(), header.archiveOffset + header.archiveSize), 0);

    rlimit original{};
    getrlimit(RLIMIT_AS, &original);
    rlimit limited = original;
    // 512 MiB of address space cannot hold a 1 GiB buffer.
    limited.rlim_cur = 512u << 20;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    const HRESULT result = Unpack(package_, &program_);
    // The limit is restored before any check, so a failing expectation cannot leave the process
    // limited.
    setrlimit(RLIMIT_AS, &original);

    EXPECT_EQ(result, E_FAIL);
    EXPECT_EQ(GetUnpackError(), 10003);
    EXPECT_EQ(GetUnpackErrorName(), "MallocBrror");
    EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10001, 0}));
}
#endif

TEST_F(UnpackSetupFileTest, HeaderFolderNamesThatLeaveProgramFilesAreRefused) {
    const std::string programFiles = user_.SystemRootFolder() + "/opt";
    struct Case {
        std::string name;
        std::string logged;
    };
    // Each name is logged as given, except the tab, which is logged as '?'. "up.." is refused
    // along with the pure dot names.
    const Case cases[] = {
        {"../../escape", "../../escape"}, {"..", ".."},     {"a/b", "a/b"}, {"", ""}, {".", "."},
        {"tab\there", "tab?here"},        {"up..", "up.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        MakePackage(product_, kUninstaller, package_);
        SetupFileHeader header = ReadPackageHeader(package_);
        SetHeaderText(header.folderName, c.name);
        WritePackageHeader(package_, header);
        progress_ = ProgressRecorder();

        EXPECT_EQ(Unpack(package_, nullptr), E_FAIL);
        EXPECT_EQ(GetUnpackError(), 10006);
        EXPECT_EQ(GetUnpackErrorName(), "OffsetError");
        EXPECT_EQ(progress_.Events(), (std::vector<Event>{{kProgressUnpackStarted, 0, 0},
                                                          {kProgressUnpackFailed, 10001, 0}}));
        EXPECT_TRUE(log_.Has("Folder name error 10006  name - " + c.logged + ".\n"));
        // Nothing is made under the program files folder or at either place an escaping name could
        // reach.
        EXPECT_TRUE(FolderNames(programFiles).empty());
        EXPECT_FALSE(PathExists(user_.SystemRootFolder() + "/escape"));
        EXPECT_FALSE(PathExists(folder_ / "escape"));
        std::wstring proposed = L"unchanged";
        // GetProgramPath refuses the same names by leaving an empty proposal.
        GetProgramPath(proposed, ToWide(c.name), false, false);
        EXPECT_TRUE(proposed.empty());
    }
}

// "/", a home folder and a folder holding a home never become program folders, whoever runs the
// setup: nothing is extracted or written there.
TEST_F(UnpackSetupFileTest, RootAndHomeFoldersAreRefused) {
    // Static so the capture-less lambda can use it; cleared because it outlives one run of the
    // test.
    static std::vector<std::string> handedFolders;
    handedFolders.clear();
    UseSevenZipRunner(
        [](int argc, const char* const* argv, void*, SevenZipErrorHook, SevenZipProgressHook) {
            // Records argv[3] when there is one, so any run that reached 7-Zip leaves an entry.
            handedFolders.emplace_back(argc > 3 ? argv[3] : "");
            return 0;
        });
    MakePackage(product_, kUninstaller, package_);
    const std::string holdingTheHome = folder_ / "user";
    for (const std::string& program : {std::string("/"), user_.Home(), holdingTheHome}) {
        SCOPED_TRACE(program);
        progress_ = ProgressRecorder();
        // writeUninstaller is false, so a refusal cannot come from the uninstaller write.
        EXPECT_EQ(Unpack(package_, &program, true, false), E_FAIL);
        EXPECT_EQ(GetUnpackErrorName(), "DirWriteError");
        EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10002, 0}));
    }
    // Reset so later tests run the real program.
    UseSevenZipRunner(nullptr);
    // No call reached the runner, so the refusal comes before 7-Zip is started.
    EXPECT_TRUE(handedFolders.empty());
    EXPECT_TRUE(FolderNames(user_.Home()).empty());
    EXPECT_TRUE(log_.Has(
        "UnpackSetupFile : the program folder is \"/\", a home folder or one above a home.\n"));
}

// Root unpacking the copy of the setup file that the machine steps took into a folder of root's
// own, beside a desktop user who controls the Downloads folder; run by a plain user, the same
// steps show what a setup not run as root did all along.
class UnpackForDesktopUserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(user_.Ready());
        MakeProductFolder(product_);
        MakePackage(product_, kUninstaller, package_);
        testing::WriteTextFile(otherProduct_ + "/other.txt", "another product\n");
        MakePackage(otherProduct_, kUninstaller, otherPackage_);
        // The Downloads folder is made as the user, so the user owns it and controls its contents.
        ASSERT_TRUE(user_.AsUser([this] { return MakeFolderTree(downloads_) == 0; }));
    }

    // As the machine steps leave it: the copy they took, in a folder of the setup's own.
    void Download() {
        // EEXIST is accepted because a test may take the copy more than once.
        const int made = MakeFolderTree(folder_ / "taken");
        ASSERT_TRUE(made == 0 || made == EEXIST) << made;
        // Written with mode 0600, so only its owner can read or change the copy.
        const OpenedFile file = OpenForWriting(setupFile_, WriteMode::Truncate, 0600);
        ASSERT_TRUE(file.fd.IsOpen()) << file.error;
        const Bytes bytes = ReadBytes(package_);
        ASSERT_TRUE(WriteAll(file.fd.Get(), bytes.data(), bytes.size()));
    }

    HRESULT Unpack(const std::string& programFolder, bool removeTempFolder = true) {
        return UnpackSetupFile(ToWide(setupFile_).c_str(), progress_.Callback(),
                               ToWide(programFolder).c_str(), removeTempFolder, true);
    }

    testing::TemporaryFolder folder_;
    testing::TestDesktopUser user_{folder_.Path()};
    const std::string product_ = folder_ / "product";
    const std::string package_ = folder_ / "setup.exe";
    const std::string otherProduct_ = folder_ / "other";
    const std::string otherPackage_ = folder_ / "other.exe";
    const std::string downloads_ = user_.Home() + "/Downloads/Norvik Zentaro Downloader";
    const std::string setupFile_ = folder_ / "taken/NorvikZentaroDownloader_x86.exe";
    const std::string programFiles_ = user_.SystemRootFolder() + "/opt";
    ProgressRecorder progress_;
    LogCapture log_;
};

// Root unpacks only a setup file that nobody else can change: the taken copy, never the one in
// the user's Downloads folder, whose bytes the user may change after any check.
TEST_F(UnpackForDesktopUserTest, RootUnpacksOnlyASetupFileInItsOwnPlaces) {
    Download();
    const std::string program = programFiles_ + "/Norvik Zentaro Downloader";
    ASSERT_EQ(Unpack(program), S_OK);
    EXPECT_TRUE(SameFiles(product_, program));

    const std::string usersFile = downloads_ + "/NorvikZentaroDownloader_x86.exe";
    ASSERT_TRUE(user_.AsUser([&] {
        // After the first unpack, the user puts another product's package in the Downloads folder.
        WriteBytes(usersFile, ReadBytes(otherPackage_));
        return true;
    }));
    const std::string second = programFiles_ + "/Second";
    SetupFileHeader header;
    const HRESULT result = UnpackSetupFile(ToWide(usersFile).c_str(), progress_.Callback(),
                                           ToWide(second).c_str(), true, true);
    // Only a root run refuses the user's file; a plain user's run unpacks it and gets the other
    // product.
    if (testing::TestDesktopUser::RootRun()) {
        EXPECT_EQ(result, E_FAIL);
        // The refusal is kept as an EACCES open error.
        EXPECT_EQ(GetUnpackError(), EACCES);
        EXPECT_TRUE(log_.Has(
            "UnpackSetupFile : the setup file is not the one whose digest was checked.\n"));
        EXPECT_TRUE(log_.Has("Open file error " + std::to_string(EACCES) + ".\n"));
        EXPECT_FALSE(PathExists(second));
        EXPECT_EQ(ReadSetupFileHeader(ToWide(usersFile).c_str(), header), E_FAIL);
    } else {
        EXPECT_EQ(result, S_OK);
        EXPECT_TRUE(SameFiles(otherProduct_, second));
    }
}

TEST_F(UnpackForDesktopUserTest, ProgramFolderOthersCanChangeIsRefused) {
    Download();
    const std::string outside = user_.SystemRootFolder() + "/srv/outside";
    testing::MakeFolders(outside);
    const std::string secret = user_.SystemRootFolder() + "/etc/secret";
    struct Case {
        const char* what;
        std::string program;
        mode_t mode;  // of a root-owned folder; 0 for one the user makes
    };
    const Case cases[] = {
        {"the user's own folder", user_.Home() + "/Programs/Norvik", 0},
        {"a folder anyone may write", programFiles_ + "/Shared", 0777},
        {"a sticky folder", programFiles_ + "/Sticky", 01777},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The secret file's state is taken before anything is planted, for comparison after the
        // run.
        const testing::FileState before = testing::MakeGuardedFile(secret);
        if (c.mode == 0) {
            ASSERT_TRUE(user_.AsUser([&] { return MakeFolderTree(c.program) == 0; }));
        } else {
            testing::MakeFolders(c.program);
            // chmod widens the root-made folder to 0777, or to 01777 for the sticky form.
            chmod(c.program.c_str(), c.mode);
        }
        // Planted where the extraction and the uninstaller write would pass.
        ASSERT_TRUE(user_.AsUser([&] {
            return symlink(outside.c_str(), (c.program + "/data").c_str()) == 0 &&
                   symlink(secret.c_str(), (c.program + "/uninstall.exe").c_str()) == 0;
        }));
        progress_ = ProgressRecorder();
        const HRESULT result = Unpack(c.program);
        if (testing::TestDesktopUser::RootRun()) {
            EXPECT_EQ(result, E_FAIL);
            EXPECT_EQ(GetUnpackErrorName(), "DirWriteError");
            EXPECT_EQ(progress_.Events().back(), (Event{kProgressUnpackFailed, 10002, 0}));
            EXPECT_TRUE(log_.Has("UnpackSetupFile : other users can change the program folder.\n"));
            // Neither link was followed: nothing lands in outside, and secret keeps its state.
            EXPECT_TRUE(FolderNames(outside).empty());
            EXPECT_EQ(testing::StateOf(secret), before);
        } else {
            // Not run as root, the setup extracts into the user's own folder as it always did,
            // whatever 7-Zip then makes of the links.
            EXPECT_NE(GetUnpackErrorName(), "DirWriteError");
            EXPECT_TRUE(log_.Has("Begin unpack file.\n"));
        }
        // Each case starts over: the program folder goes, outside is made empty again and the
        // setup copy is taken again.
        std::filesystem::remove_all(c.program);
        std::filesystem::remove_all(outside);
        testing::MakeFolders(outside);
        Download();
    }
}

// As /tmp is: everyone may add names, nobody may touch root's.
TEST_F(UnpackForDesktopUserTest, RunFolderInASharedTemporaryFolderGoesAwayAfterUse) {
    Download();
    // Mode 01777 lets anyone add names, while only a name's owner may remove it.
    chmod(user_.TemporaryFolder().c_str(), 01777);
    ASSERT_EQ(Unpack(programFiles_ + "/" + kProductFolder), S_OK);
    const std::string program = programFiles_ + "/Again";
    // An archive the setup cannot open: 7-Zip fails.
    MakePackage(product_, kUninstaller, package_, {"-psecret"});
    Download();
    EXPECT_EQ(Unpack(program), E_FAIL);
    EXPECT_EQ(GetUnpackErrorName(), "UnzipFileError");
    // The failed run removes its run folder from the shared temporary folder too.
    EXPECT_TRUE(FolderNames(user_.TemporaryFolder()).empty());
    // Again stays from the failed run, but no staging folder is left beside it.
    EXPECT_EQ(FolderNames(programFiles_), (std::vector<std::string>{"Again", kProductFolder}))
        << "no staging folder is left";
}

// The archive read where it lies needs no temporary folder at all; a copy to be kept is never
// written where the user could reach it.
TEST_F(UnpackForDesktopUserTest, TemporaryFolderOthersControlIsNotUsed) {
    Download();
    const std::string temporary = user_.Home() + "/tmp";
    ASSERT_TRUE(user_.AsUser([&] { return MakeFolderTree(temporary) == 0; }));
    // TMPDIR now points at a folder the user owns.
    user_.Environment().Set("TMPDIR", temporary);
    // Read in place, the archive needs no temporary folder, so the user's folder stays empty.
    EXPECT_EQ(Unpack(programFiles_ + "/Norvik Zentaro Downloader"), S_OK);
    EXPECT_TRUE(FolderNames(temporary).empty());

    Download();
    const std::string program = programFiles_ + "/Kept Copy";
    if (testing::TestDesktopUser::RootRun()) {
        // Keeping the copy needs a temporary folder. As root, the user's folder is refused, so the
        // unpack fails with a write error and writes nothing there.
        EXPECT_EQ(Unpack(program, false), E_FAIL);
        EXPECT_TRUE(log_.Has("UnZip error :Write 7z file error.\n"));
        EXPECT_TRUE(FolderNames(temporary).empty());
    } else {
        EXPECT_EQ(Unpack(program, false), S_OK);
    }
}

}  // namespace
}  // namespace norvik
