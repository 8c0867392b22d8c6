/*
 * Tests C7ZOperator extraction end to end. Each test builds a real archive with the 7z tool, often
 * damaging it or planting files and links, then hands its bytes to Extract with TMPDIR pointed at
 * a private folder. Each test then checks the returned flag, the error text, the progress events
 * the recorder caught, and what is left in the output and temporary folders.
 */
#include "package/C7ZOperator.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>

#include "package/C7ZExtractor.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::Bytes;
using testing::FolderNames;
using testing::MakeArchive;
using testing::MakeFolders;
using testing::MakeProductFolder;
using testing::PathExists;
using testing::ProgressRecorder;
using testing::ReadBytes;
using testing::ReadTextFile;
using testing::SameFiles;
using testing::WriteBytes;
using testing::WriteTextFile;

class ExtractionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFolders(temporaryFolder_);
        // Pointing TMPDIR here lets the tests list every run folder the extraction makes.
        environment_.Set("TMPDIR", temporaryFolder_);
    }

    // Reads the whole archive into memory because Extract takes a buffer, not a path. The error
    // text is cleared first so that each call's text is its own.
    bool Extract(const std::string& archivePath, const std::string& outputFolder,
                 const char* password = nullptr, bool removeTempFolder = true) {
        const Bytes archive = ReadBytes(archivePath);
        C7ZOperator extraction;
        extraction.SetCallback(progress_.Callback());
        errorText_.clear();
        return extraction.Extract(archive.data(), static_cast<std::int32_t>(archive.size()),
                                  outputFolder.c_str(), password, errorText_, removeTempFolder);
    }

    std::string MakeSampleArchive(const std::vector<std::string>& switches = {}) {
        MakeProductFolder(source_);
        const std::string archivePath = folder_ / "sample.7z";
        MakeArchive(source_, archivePath, switches);
        return archivePath;
    }

    testing::TemporaryFolder folder_;
    testing::ScopedEnvironment environment_;
    const std::string temporaryFolder_ = folder_ / "tmp";
    const std::string source_ = folder_ / "source";
    const std::string output_ = folder_ / "program";
    ProgressRecorder progress_;
    std::string errorText_;
};

// Each case packs the same source with one method or filter and must unpack to identical files.
// The 7zAES case also encrypts the headers, so the password is needed just to list the items.
TEST_F(ExtractionTest, EveryPackingMethodAndEncryptionExtracts) {
    struct Case {
        const char* name;
        std::vector<std::string> switches;
        const char* password;
    };
    const Case cases[] = {
        {"LZMA", {"-m0=LZMA"}, nullptr}, {"LZMA2", {"-m0=LZMA2"}, nullptr},
        {"PPMd", {"-m0=PPMd"}, nullptr}, {"BCJ", {"-mf=BCJ"}, nullptr},
        {"BCJ2", {"-mf=BCJ2"}, nullptr}, {"Delta", {"-mf=Delta:4"}, nullptr},
        {"Copy", {"-m0=Copy"}, nullptr}, {"7zAES", {"-pfjord#42", "-mhe=on"}, "fjord#42"},
    };
    MakeProductFolder(source_);
    for (const Case& c : cases) {
        const std::string archivePath = folder_ / (std::string(c.name) + ".7z");
        const std::string outputFolder = folder_ / (std::string("out-") + c.name);
        MakeArchive(source_, archivePath, c.switches);
        EXPECT_TRUE(Extract(archivePath, outputFolder, c.password)) << c.name << ": " << errorText_;
        EXPECT_TRUE(SameFiles(source_, outputFolder)) << c.name;
    }
    // progress_ collects events across all eight extractions, so this checks that none of them
    // raised an error.
    EXPECT_TRUE(progress_.ValuesOf(kProgressExtractError).empty());
}

TEST_F(ExtractionTest, EncryptedArchiveWithoutPasswordAsksOnceAndFails) {
    // Run once with plain item names and once with encrypted ones.
    for (const bool encryptedNames : {false, true}) {
        std::vector<std::string> switches{"-psecret"};
        if (encryptedNames) {
            switches.push_back("-mhe=on");
        }
        const std::string archivePath = MakeSampleArchive(switches);
        ProgressRecorder progress;
        // A fresh recorder for each pass, so the counts below cover one extraction only.
        progress_ = progress;
        EXPECT_FALSE(Extract(archivePath, output_));
        const std::vector<std::int32_t> errors = progress_.ValuesOf(kProgressExtractError);
        EXPECT_EQ(std::count(errors.begin(), errors.end(), k7zPasswordNeeded), 1);
        EXPECT_EQ(errors.back(), k7zDriverFailed);
        EXPECT_EQ(errorText_, "Read 7z file error");
    }
}

TEST_F(ExtractionTest, DamagedItemReportsItemAndArchiveErrorsAndFails) {
    WriteTextFile(source_ + "/intact.txt", "intact\n");
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += std::to_string(i * 7) + " damaged item line\n";
    }
    WriteTextFile(source_ + "/damaged.txt", text);
    const std::string archivePath = folder_ / "damaged.7z";
    // -ms=off turns off solid packing, so the two files are packed separately. The long text is
    // what the expected item data error relies on, with the flipped middle byte falling inside
    // this item's packed data.
    MakeArchive(source_, archivePath, {"-ms=off"});
    Bytes archive = ReadBytes(archivePath);
    archive[archive.size() / 2] ^= 0x5a;
    WriteBytes(archivePath, archive);

    EXPECT_FALSE(Extract(archivePath, output_));
    EXPECT_EQ(
        progress_.ValuesOf(kProgressExtractError),
        (std::vector<std::int32_t>{k7zItemDataError, k7zArchivesWithErrors, k7zDriverFailed}));
    EXPECT_EQ(errorText_, "Read 7z file error");
    // The whole run folder goes, archive copy and all.
    EXPECT_TRUE(FolderNames(temporaryFolder_).empty());
}

TEST_F(ExtractionTest, TruncatedArchiveFails) {
    const std::string archivePath = MakeSampleArchive();
    Bytes archive = ReadBytes(archivePath);
    // Cutting the last 100 bytes damages the end of the archive, where 7z keeps its header.
    archive.resize(archive.size() - 100);
    WriteBytes(archivePath, archive);

    EXPECT_FALSE(Extract(archivePath, output_));
    EXPECT_EQ(errorText_, "Read 7z file error");
    EXPECT_EQ(progress_.ValuesOf(kProgressExtractError).back(), k7zDriverFailed);
}

TEST_F(ExtractionTest, UnwritableTemporaryFolderGivesWriteError) {
    const std::string archivePath = MakeSampleArchive();
    WriteTextFile(folder_ / "plain-file", "not a folder");
    // A regular file stands where a folder would be, so the run folder cannot be created. Only the
    // driver failure is reported, and the program folder is never made.
    environment_.Set("TMPDIR", folder_ / "plain-file/tmp");

    EXPECT_FALSE(Extract(archivePath, output_));
    EXPECT_EQ(errorText_, "Write 7z file error");
    EXPECT_EQ(progress_.ValuesOf(kProgressExtractError),
              std::vector<std::int32_t>{k7zDriverFailed});
    EXPECT_FALSE(PathExists(output_));
}

// A null buffer or a null output folder is refused before any work: false, no text, no events.
TEST_F(ExtractionTest, MissingBufferOrFolderFailsWithoutEvents) {
    const unsigned char byte = 0;
    C7ZOperator extraction;
    extraction.SetCallback(progress_.Callback());
    EXPECT_FALSE(extraction.Extract(nullptr, 1, output_.c_str(), nullptr, errorText_, true));
    EXPECT_FALSE(extraction.Extract(&byte, 1, nullptr, nullptr, errorText_, true));
    EXPECT_TRUE(errorText_.empty());
    EXPECT_TRUE(progress_.Events().empty());
}

// A slow method and enough data that the engine redraws its percentage several times.
TEST_F(ExtractionTest, CleanExtractionReportsRisingPercentagesAndLeavesNoRunFolder) {
    // A fixed seed makes the 12 MiB text the same on every run. PPMd with 16 MB of memory at order
    // 4 unpacks slowly enough for several redraws.
    std::mt19937 words(7);
    std::string text;
    while (text.size() < 12u * 1024 * 1024) {
        text += std::to_string(words() % 5000) + (words() % 9 == 0 ? "\n" : " ");
    }
    WriteTextFile(source_ + "/words.txt", text);
    const std::string archivePath = folder_ / "words.7z";
    MakeArchive(source_, archivePath, {"-m0=PPMd:mem=16m:o=4"});

    ASSERT_TRUE(Extract(archivePath, output_)) << errorText_;
    const std::vector<std::int32_t> percents = progress_.ValuesOf(kProgressExtractPercent);
    ASSERT_FALSE(percents.empty());
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end(), std::less_equal<>()));
    // The first percentage reported is above zero, and none goes past 100.
    EXPECT_GT(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    EXPECT_TRUE(progress_.ValuesOf(kProgressExtractError).empty());
    EXPECT_TRUE(FolderNames(temporaryFolder_).empty());
}

TEST_F(ExtractionTest, KeptRunFolderIsPrivateAndHoldsTheArchiveCopy) {
    const std::string archivePath = MakeSampleArchive();
    // Passing false keeps the run folder, so its name, mode and contents can be checked.
    ASSERT_TRUE(Extract(archivePath, output_, nullptr, false)) << errorText_;

    const std::vector<std::string> runFolders = FolderNames(temporaryFolder_);
    ASSERT_EQ(runFolders.size(), 1u);
    // A random name nobody can take in advance.
    EXPECT_EQ(runFolders[0].size(), 16u);
    EXPECT_EQ(runFolders[0].find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string runFolder = temporaryFolder_ + "/" + runFolders[0];
    struct stat info {};
    // lstat judges the entry itself, so a symbolic link put there would fail the mode check rather
    // than report its target's mode.
    ASSERT_EQ(lstat(runFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(ReadBytes(runFolder + "/" + kArchiveFolderName + kArchiveFileName),
              ReadBytes(archivePath));
}

TEST_F(ExtractionTest, PlantedRunFolderNamesAreNeverUsed) {
    const std::string archivePath = MakeSampleArchive();
    const std::string victim = folder_ / "victim";
    MakeFolders(victim);
    // Links (and a folder) for every tick name of the next 300 ms.
    const std::uint32_t now = CurrentTick();
    // Names are the tick in lower-case hex, at most eight characters, so they fit in 16 bytes.
    // Even ticks get a link to the victim folder and odd ticks get a real folder.
    for (std::uint32_t tick = now; tick < now + 300; ++tick) {
        char name[16];
        std::snprintf(name, sizeof name, "%x", tick);
        const std::string planted = temporaryFolder_ + "/" + name;
        if (tick % 2 == 0) {
            ASSERT_EQ(symlink(victim.c_str(), planted.c_str()), 0);
        } else {
            MakeFolders(planted);
        }
    }
    ASSERT_TRUE(Extract(archivePath, output_, nullptr, false)) << errorText_;
    EXPECT_TRUE(FolderNames(victim).empty());
    // 300 planted names plus exactly one new run folder: no planted name was reused, and nothing
    // was written through the links.
    EXPECT_EQ(FolderNames(temporaryFolder_).size(), 301u);
}

TEST_F(ExtractionTest, ItemsNamingOtherPlacesNeverLeaveTheOutputFolder) {
    const std::string outside = folder_ / "outside";
    const std::string absoluteItem = outside + "/absolute.txt";
    const std::string nested = folder_ / "a/b";
    WriteTextFile(absoluteItem, "absolute\n");
    WriteTextFile(folder_ / "a/parent.txt", "parent\n");
    WriteTextFile(nested + "/inside.txt", "inside\n");
    const std::string pathsArchive = folder_ / "paths.7z";
    // -spf stores the full paths as given, so the archive holds an absolute item, a
    // parent-relative item and a plain one.
    testing::Run7z({"a", "-bso0", "-bsp0", "-spf", "--", pathsArchive, absoluteItem,
                    "../parent.txt", "inside.txt"},
                   nested);

    // A link to a folder outside, then a file through that link.
    const std::string linkSource = folder_ / "links";
    MakeFolders(linkSource);
    WriteTextFile(folder_ / "through/escape/planted.txt", "planted\n");
    const std::string linksArchive = folder_ / "links.7z";
    ASSERT_EQ(symlink(outside.c_str(), (linkSource + "/escape").c_str()), 0);
    ASSERT_EQ(symlink("../../outside", (linkSource + "/up").c_str()), 0);
    // -snl stores the links themselves: one absolute and one relative link to the outside folder.
    // The next command adds a file under the link's name, so extracting it would write through the
    // link.
    testing::Run7z({"a", "-bso0", "-bsp0", "-snl", "--", linksArchive, "escape", "up"}, linkSource);
    testing::Run7z({"a", "-bso0", "-bsp0", "--", linksArchive, "escape/planted.txt"},
                   folder_ / "through");
    // The originals are removed so that any copy found later can only come from extraction.
    std::remove(absoluteItem.c_str());
    std::remove((folder_ / "a/parent.txt").c_str());

    // A program folder three levels deep; the checks below look at each parent that a "../" climb
    // could reach.
    const std::string programFolder = folder_ / "deep/er/program";
    // The results are not checked, since either archive may fail; only where files end up matters.
    Extract(pathsArchive, programFolder);
    Extract(linksArchive, programFolder);
    EXPECT_TRUE(FolderNames(outside).empty());
    EXPECT_FALSE(PathExists(folder_ / "a/parent.txt"));
    EXPECT_FALSE(PathExists(folder_ / "deep/parent.txt"));
    EXPECT_FALSE(PathExists(folder_ / "deep/er/parent.txt"));
    EXPECT_EQ(ReadTextFile(programFolder + "/inside.txt"), "inside\n");
}

TEST_F(ExtractionTest, OutputFolderWithWildcardIsRefused) {
    const std::string archivePath = MakeSampleArchive();
    // A star in the output path makes Extract fail with the read error text.
    EXPECT_FALSE(Extract(archivePath, folder_ / "a*b"));
    EXPECT_EQ(errorText_, "Read 7z file error");
    EXPECT_FALSE(PathExists(folder_ / "aQix7ZFileb"));
}

}  // namespace
}  // namespace norvik
