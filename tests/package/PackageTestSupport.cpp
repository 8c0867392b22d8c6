/*
 * Gives the package tests the pieces they share. Files are read and written as raw bytes, and the
 * 7z console is run with its output kept for failure messages. There is a small sample product, a
 * comparison of file trees, and a setup file built with fixed header texts. The header is found
 * through the offset stored at kHeaderOffsetPosition, so ReadPackageHeader and WritePackageHeader
 * both go through HeaderOffsetOf and need a package long enough to hold that offset.
 * ProgressRecorder keeps every callback event so tests can check kinds and values afterwards.
 */
#include "tests/package/PackageTestSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "package/SevenZipConsole.h"
#include "platform/process/ProgramOutput.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/packager/SetupFileBuilder.h"

namespace norvik::testing {
namespace {

namespace fs = std::filesystem;

// Only the owner's execute bit counts. fs::status follows links.
bool IsExecutable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

}  // namespace

// Reads the whole file. A file that cannot be opened gives an empty result.
Bytes ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    // trunc replaces any earlier content. Write errors are not reported.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// The output of both streams is gathered only so that a nonzero exit can show it in the failure
// message. ADD_FAILURE does not stop the test, and the caller still gets the exit code.
int Run7z(const std::vector<std::string>& arguments, const std::string& folder) {
    std::string output;
    const int exitCode = RunProgramForOutput(
        FindSevenZipProgram(), arguments, folder,
        [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    if (exitCode != 0) {
        ADD_FAILURE() << "7-Zip exit code " << exitCode << ":\n" << output;
    }
    return exitCode;
}

void MakeArchive(const std::string& sourceFolder, const std::string& archivePath,
                 const std::vector<std::string>& switches) {
    // "a" adds to an archive of type 7z, and -bsp0 and -bso0 turn off progress and standard
    // output. "--" ends the switches so archivePath is never read as one, and "*" is matched in
    // sourceFolder because 7z runs there.
    std::vector<std::string> arguments{"a", "-t7z", "-bsp0", "-bso0"};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    arguments.insert(arguments.end(), {"--", archivePath, "*"});
    Run7z(arguments, sourceFolder);
}

void MakeProductFolder(const std::string& folder) {
    // A shell script that exits 0, made executable (0755) so that SameFiles can check the bit
    // survives packing.
    WriteTextFile(folder + "/Norvik Zentaro Downloader.exe", "#!/bin/sh\nexit 0\n");
    chmod((folder + "/Norvik Zentaro Downloader.exe").c_str(), 0755);
    WriteTextFile(folder + "/readme.txt", "Norvik Zentaro Downloader\n");
    std::string data;
    // 50000 bytes of (i*7919) mod 251. For example, i=1 gives 7919 - 31*251 = 138. A zero byte
    // comes at each multiple of 251, so the data is clearly not text.
    for (int i = 0; i < 50000; ++i) {
        data += static_cast<char>((i * 7919) % 251);
    }
    WriteTextFile(folder + "/data/blocks.bin", data);
    WriteTextFile(folder + "/data/lang/de.ini", "[texts]\nstart=Starten\n");
    WriteTextFile(folder + "/.settings", "hidden=1\n");
}

::testing::AssertionResult SameFiles(const std::string& expected, const std::string& actual) {
    // Walks only expected, so extra files in actual go unnoticed. Entries that are not regular
    // files, such as folders, are skipped.
    for (const auto& entry : fs::recursive_directory_iterator(expected)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path relative = fs::relative(entry.path(), expected);
        const fs::path other = fs::path(actual) / relative;
        if (!fs::exists(other)) {
            return ::testing::AssertionFailure() << relative << " is missing";
        }
        if (ReadBytes(entry.path()) != ReadBytes(other)) {
            return ::testing::AssertionFailure() << relative << " differs";
        }
        if (IsExecutable(entry.path()) != IsExecutable(other)) {
            return ::testing::AssertionFailure() << relative << " lost its executable bit";
        }
    }
    return ::testing::AssertionSuccess();
}

// Reads four bytes at kHeaderOffsetPosition in the machine's byte order. The package must be at
// least that position plus four bytes long.
std::int32_t HeaderOffsetOf(const Bytes& package) {
    std::int32_t offset = 0;
    std::memcpy(&offset, package.data() + kHeaderOffsetPosition, sizeof offset);
    return offset;
}

void MakePackage(const std::string& productFolder, const Bytes& uninstaller,
                 const std::string& packagePath, const std::vector<std::string>& switches) {
    // The uninstaller bytes go to a file next to the package for the builder to read, and are
    // deleted once the setup file is built. A failed ASSERT_TRUE returns early and leaves that
    // file behind.
    const std::string uninstallerPath = packagePath + ".uninstaller";
    WriteBytes(uninstallerPath, uninstaller);
    PackageDescription description;
    description.productFolder = productFolder;
    description.uninstallerFile = uninstallerPath;
    description.outputFile = packagePath;
    description.folderName = "Norvik Zentaro Downloader";
    description.displayName = "Norvik Zentaro Downloader";
    description.version = "1.1.0.7";
    description.productName = "Norvik Zentaro";
    description.releaseDate = "2024-05-20";
    description.webUrl = "https://www.zentaro.example/product";
    description.publisher = "Halvane Inc.";
    description.archiveSwitches = switches;
    std::string errorText;
    ASSERT_TRUE(BuildSetupFile(description, errorText)) << errorText;
    std::remove(uninstallerPath.c_str());
}

SetupFileHeader ReadPackageHeader(const std::string& packagePath) {
    const Bytes bytes = ReadBytes(packagePath);
    SetupFileHeader header = MakeSetupFileHeader();
    const std::size_t offset = static_cast<std::size_t>(HeaderOffsetOf(bytes));
    // If the header would run past the end of the file, the default header from
    // MakeSetupFileHeader is returned unchanged.
    if (offset + kSetupFileHeaderSize <= bytes.size()) {
        std::memcpy(&header, bytes.data() + offset, kSetupFileHeaderSize);
    }
    return header;
}

void WritePackageHeader(const std::string& packagePath, const SetupFileHeader& header) {
    Bytes bytes = ReadBytes(packagePath);
    const std::size_t offset = static_cast<std::size_t>(HeaderOffsetOf(bytes));
    // resize pads with zero bytes when the header slot lies past the end, so the header can always
    // be written at the stored offset.
    bytes.resize(std::max(bytes.size(), offset + kSetupFileHeaderSize));
    std::memcpy(bytes.data() + offset, &header, kSetupFileHeaderSize);
    WriteBytes(packagePath, bytes);
}

SetupProgressCallback ProgressRecorder::Callback() {
    // Each call appends (kind, value, extra) and returns 1. The lambda captures this, so the
    // recorder must outlive every use of the callback.
    return [this](std::int32_t kind, std::int32_t value, std::int32_t extra) {
        events_.push_back({kind, value, extra});
        return 1;
    };
}

// Only the value field, of events of the given kind, in arrival order.
std::vector<std::int32_t> ProgressRecorder::ValuesOf(std::int32_t kind) const {
    std::vector<std::int32_t> values;
    for (const auto& event : events_) {
        if (event[0] == kind) {
            values.push_back(event[1]);
        }
    }
    return values;
}

std::vector<std::int32_t> ProgressRecorder::Kinds() const {
    std::vector<std::int32_t> kinds;
    for (const auto& event : events_) {
        kinds.push_back(event[0]);
    }
    return kinds;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code form turns a missing or unreadable folder into an empty list instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    // Sorted so that tests can compare against a fixed vector.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace norvik::testing
