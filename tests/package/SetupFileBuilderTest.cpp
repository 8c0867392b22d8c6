/*
 * Tests the setup file builder both as a library call and as the packaging program. A setup file
 * is a stub, then a header whose offset is stored in the file, then a 7z archive of the product,
 * with the uninstaller at the end. The first test finds each region through the header's offsets
 * and sizes. The program tests check that texts left out are filled in by the program, that the
 * manifest gives the file's size, mirrors and digests, and that bad arguments or a failing
 * archiver leave no output file.
 */
#include "tools/packager/SetupFileBuilder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstring>
#include <ctime>

#include "download/Md5.h"
#include "download/XMLParse.h"
#include "package/SetupFileHeader.h"
#include "platform/TextCodec.h"
#include "platform/process/ProgramOutput.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::Bytes;
using testing::FolderNames;
using testing::MakeProductFolder;
using testing::ReadBytes;
using testing::SameFiles;
using testing::WriteBytes;

// Copies size bytes from offset. There is no range check, so both must lie within bytes.
Bytes Slice(const Bytes& bytes, std::int64_t offset, std::int64_t size) {
    return Bytes(bytes.begin() + offset, bytes.begin() + offset + size);
}

TEST(SetupFileBuilderTest, LaysOutStubHeaderArchiveAndUninstaller) {
    testing::TemporaryFolder folder;
    const std::string product = folder / "product";
    const std::string package = folder / "setup.exe";
    // A few fixed bytes, enough to tell whether the uninstaller region comes back unchanged.
    const Bytes uninstaller = {'M', 'Z', 0, 0, 7, 0xfe};
    MakeProductFolder(product);
    testing::MakePackage(product, uninstaller, package);

    const Bytes bytes = ReadBytes(package);
    // The header follows the stub directly, so its stored offset equals kStubSize.
    EXPECT_EQ(testing::HeaderOffsetOf(bytes), kStubSize);
    SetupFileHeader header;
    ASSERT_EQ(ReadSetupFileHeader(ToWide(package).c_str(), header), S_OK);
    EXPECT_EQ(std::string(header.signature, 8), "QVsealMM");
    EXPECT_EQ(HeaderText(header.folderName), "Norvik Zentaro Downloader");
    EXPECT_EQ(HeaderText(header.version), "1.1.0.7");
    EXPECT_EQ(HeaderText(header.productName), "Norvik Zentaro");
    EXPECT_EQ(HeaderText(header.releaseDate), "2024-05-20");
    EXPECT_EQ(HeaderText(header.webUrl), "https://www.zentaro.example/product");
    EXPECT_EQ(HeaderText(header.publisher), "Halvane Inc.");
    EXPECT_EQ(header.isX64, 0);
    // The uninstaller is the last region: its end is the file's size.
    EXPECT_EQ(static_cast<std::size_t>(header.uninstallOffset + header.uninstallSize),
              bytes.size());
    EXPECT_EQ(Slice(bytes, header.uninstallOffset, header.uninstallSize), uninstaller);

    // The archive region is a 7z archive of the whole product folder.
    const std::string archive = folder / "region.7z";
    WriteBytes(archive, Slice(bytes, header.archiveOffset, header.archiveSize));
    // Extracting the region on its own shows that it is a complete archive by itself.
    ASSERT_EQ(testing::Run7z({"x", "-bso0", "-bsp0", archive, "-o" + (folder / "out")}), 0);
    EXPECT_TRUE(SameFiles(product, folder / "out"));
}

TEST(SetupFileBuilderTest, TextsAreCutToKeepTheirSlotsTerminated) {
    // productName is filled with 'x' first, so a missing terminator or a leftover byte would show
    // up.
    SetupFileHeader header = MakeSetupFileHeader();
    std::memset(header.productName, 'x', sizeof header.productName);
    struct Case {
        std::string text;
        std::string stored;
    };
    // At most 15 characters are kept, before the terminating zero. "Sixteen chars..." loses its
    // last dot, and the 25-character name keeps only its first 15 characters, trailing space
    // included.
    const Case cases[] = {
        {"", ""},
        {"Fifteen chars..", "Fifteen chars.."},
        {"Sixteen chars...", "Sixteen chars.."},
        {"Norvik Zentaro Downloader", "Norvik Zentaro "},
    };
    for (const Case& c : cases) {
        SetHeaderText(header.productName, c.text);
        EXPECT_EQ(HeaderText(header.productName), c.stored);
        EXPECT_EQ(header.productName[sizeof header.productName - 1], '\0');
        EXPECT_EQ(header.releaseDate[0], '\0') << "the next slot stays untouched";
    }
}

class PackagerProgramTest : public ::testing::Test {
  protected:
    // Runs the built packaging program, keeps both output streams in output_ (cleared for each
    // run) and returns its exit code.
    int RunTool(const std::vector<std::string>& arguments) {
        output_.clear();
        return RunProgramForOutput(
            NORVIK_PACKAGE_TOOL, arguments, "",
            [this](const char* bytes, std::size_t count) { output_.append(bytes, count); });
    }

    testing::TemporaryFolder folder_;
    std::string output_;
};

TEST_F(PackagerProgramTest, FillsLeftOutTextsFromTheProfileAndWritesTheManifest) {
    const std::string product = folder_ / "product";
    const std::string package = folder_ / "setup64.exe";
    const std::string manifest = folder_ / "setup64.cfg";
    const std::string mirror1 = "http://127.0.0.2/download/setup64.exe";
    const std::string mirror2 = "https://127.0.0.3/download/setup64.exe";
    MakeProductFolder(product);
    // Incompressible, so that the setup file spans more than one manifest block.
    testing::WritePseudoRandomFile(product + "/media.bin", 1536 * 1024);
    testing::WriteTextFile(folder_ / "uninstall.exe", "uninstaller");
    // No display name or date is given, so the program fills them in. --x64 sets isX64 and adds "
    // (x64)" to the display name, and the publisher given replaces the one the program would use.
    ASSERT_EQ(RunTool({"--product", product, "--uninstaller", folder_ / "uninstall.exe", "--output",
                       package, "--x64", "--publisher", "Someone Else", "--manifest", manifest,
                       "--mirror", mirror1, "--mirror", mirror2}),
              0)
        << output_;

    SetupFileHeader header;
    ASSERT_EQ(ReadSetupFileHeader(ToWide(package).c_str(), header), S_OK);
    EXPECT_EQ(header.isX64, 1);
    EXPECT_EQ(HeaderText(header.displayName), "Norvik Zentaro Downloader (x64)");
    EXPECT_EQ(HeaderText(header.publisher), "Someone Else");
    char today[16];
    const std::time_t now = std::time(nullptr);
    // The release date the program fills in is today's UTC date, as year-month-day.
    std::strftime(today, sizeof today, "%Y-%m-%d", std::gmtime(&now));
    EXPECT_EQ(HeaderText(header.releaseDate), today);

    XMLParse parsed;
    ASSERT_EQ(parsed.LoadFromFile(ToWide(manifest)), 1);
    const Bytes bytes = ReadBytes(package);
    int size = 0;
    int blocks = 0;
    std::string url;
    std::string wholeFile;
    ASSERT_EQ(parsed.GetInt("download.size", size), 1);
    EXPECT_EQ(static_cast<std::size_t>(size), bytes.size());
    ASSERT_EQ(parsed.GetInt("download.hash.size", blocks), 1);
    // One digest per started MiB plus one for the whole file. For example, a 1.6 MiB file gives
    // (size + 1048575) / 1048576 = 2 blocks, so 3 entries in all. With more than 1.5 MiB of
    // incompressible data the file gives at least 3.
    EXPECT_EQ(blocks, 1 + static_cast<int>((bytes.size() + 1048575) / 1048576));
    EXPECT_GT(blocks, 2);
    // url item_1 holds the second mirror given on the command line.
    ASSERT_EQ(parsed.GetString("download.url.item_1.value", url), 1);
    EXPECT_EQ(url, mirror2);
    // hash item_0 is the MD5 of the whole setup file, in upper-case hex.
    ASSERT_EQ(parsed.GetString("download.hash.item_0.value", wholeFile), 1);
    EXPECT_EQ(wholeFile, Md5UpperHex(Md5OfBuffer(bytes.data(), bytes.size())));
}

TEST_F(PackagerProgramTest, BadInputLeavesNoFileBehind) {
    testing::WriteTextFile(folder_ / "uninstall.exe", "uninstaller");
    // Exit code 2 means the arguments were refused and the usage text was printed. Exit code 1
    // means the arguments were accepted but the build failed.
    EXPECT_EQ(RunTool({"--product", folder_ / "product"}), 2);
    EXPECT_NE(output_.find("usage: norvik-package"), std::string::npos);
    EXPECT_EQ(RunTool({"--product", folder_ / "product", "--uninstaller", folder_ / "uninstall.exe",
                       "--output", folder_ / "setup.exe", "--mirror",
                       "http://127.0.0.2/download/setup.exe"}),
              2)
        << "mirrors without a manifest";
    EXPECT_EQ(RunTool({"--product", folder_ / "missing", "--uninstaller", folder_ / "uninstall.exe",
                       "--output", folder_ / "setup.exe"}),
              1);
    EXPECT_NE(output_.find("not a folder"), std::string::npos);
    MakeProductFolder(folder_ / "product");
    EXPECT_EQ(RunTool({"--product", folder_ / "product", "--uninstaller", folder_ / "uninstall.exe",
                       "--output", folder_ / "setup.exe", "--7z-switch", "-m0=NoSuchMethod"}),
              1);
    EXPECT_NE(output_.find("7-Zip could not make the archive"), std::string::npos);
    // Only the two inputs remain, so none of the failing runs left a setup.exe or a partial file.
    EXPECT_EQ(FolderNames(folder_.Path()), (std::vector<std::string>{"product", "uninstall.exe"}));
}

}  // namespace
}  // namespace norvik
