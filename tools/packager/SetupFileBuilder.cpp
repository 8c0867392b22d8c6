/*
 * Builds a setup file. It checks the inputs, has the 7-Zip console pack the product folder into a
 * private work folder, and measures the archive and the uninstaller. From those sizes it fills in
 * the header offsets, then writes stub, header, archive and uninstaller to a ".partial" file,
 * which it renames onto the output. The WorkFolder object deletes the temporary archive on every
 * return path of BuildSetupFile. The download manifest is written last, from the finished file.
 */
#include "tools/packager/SetupFileBuilder.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "download/ManifestWriter.h"
#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "platform/TextCodec.h"
#include "platform/machine/UserFolders.h"
#include "platform/process/ProgramOutput.h"

namespace norvik {
namespace {

namespace fs = std::filesystem;

// Placed at byte 64 of the stub, after the part that MakeStub fills with the signature and the
// header offset.
constexpr char kStubText[] = "Norvik Zentaro Downloader setup package.\n";

// A private folder for the archive while it is made, deleted with its contents.
class WorkFolder {
  public:
    WorkFolder() {
        // mkdtemp replaces the XXXXXX in place and creates the folder readable by its owner only.
        // On failure path_ stays empty, which the caller checks.
        std::string pattern = TempFolder() + "/norvik-package-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    // Removal errors are ignored because a destructor has no way to report them.
    ~WorkFolder() {
        std::error_code ignored;
        if (!path_.empty()) {
            fs::remove_all(path_, ignored);
        }
    }
    // Copying is deleted so that exactly one object deletes the folder.
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
};

bool MakeArchive(const PackageDescription& description, const std::string& archivePath,
                 std::string& errorText) {
    const std::string program = FindSevenZipProgram();
    if (program.empty()) {
        errorText = "no 7-Zip console program (install Debian's 7zip package)";
        return false;
    }
    // "a" adds to an archive, "-t7z" picks the 7z format, and "-bsp0" turns off progress output.
    // Extra switches go before "--", so 7-Zip reads them as switches while every argument after
    // "--" is a name.
    std::vector<std::string> arguments{"a", "-t7z", "-bsp0"};
    arguments.insert(arguments.end(), description.archiveSwitches.begin(),
                     description.archiveSwitches.end());
    // 7-Zip's own wildcard: every name in the product folder, recursively, hidden ones too.
    arguments.insert(arguments.end(), {"--", archivePath, "*"});
    std::string output;
    const int exitCode = RunProgramForOutput(
        program, arguments, description.productFolder,
        [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    if (exitCode != 0) {
        // The program's collected output is appended so the caller can see 7-Zip's own reason.
        errorText = "7-Zip could not make the archive (exit code " + std::to_string(exitCode) +
                    "):\n" + output;
        return false;
    }
    return true;
}

// size is set even when the call fails; only the returned flag tells whether it can be used.
bool FileSize(const std::string& path, std::int64_t& size) {
    std::error_code error;
    const std::uintmax_t length = fs::file_size(path, error);
    size = static_cast<std::int64_t>(length);
    return !error;
}

SetupFileHeader DescribeHeader(const PackageDescription& description, std::int32_t archiveSize,
                               std::int32_t uninstallSize) {
    SetupFileHeader header = MakeSetupFileHeader();
    // The archive follows the stub and header directly, and the uninstaller follows the archive.
    // With a 1000-byte archive, archiveOffset is 512 plus the header size and uninstallOffset is
    // 1000 bytes later.
    header.archiveOffset = kStubSize + kSetupFileHeaderSize;
    header.archiveSize = archiveSize;
    header.uninstallOffset = header.archiveOffset + archiveSize;
    header.uninstallSize = uninstallSize;
    SetHeaderText(header.folderName, description.folderName);
    SetHeaderText(header.displayName, description.displayName);
    SetHeaderText(header.version, description.version);
    SetHeaderText(header.productName, description.productName);
    SetHeaderText(header.releaseDate, description.releaseDate);
    SetHeaderText(header.webUrl, description.webUrl);
    SetHeaderText(header.publisher, description.publisher);
    header.isX64 = description.isX64 ? 1 : 0;
    return header;
}

std::string MakeStub() {
    std::string stub(kStubSize, '\0');
    stub[0] = 'M';
    stub[1] = 'Z';
    const std::int32_t headerOffset = kStubSize;
    // The offset is copied in host byte order at kHeaderOffsetPosition.
    std::memcpy(&stub[kHeaderOffsetPosition], &headerOffset, sizeof headerOffset);
    std::memcpy(&stub[64], kStubText, sizeof kStubText - 1);
    return stub;
}

bool AppendFile(std::ofstream& output, const std::string& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        return false;
    }
    // Copies the whole input through its stream buffer; a read error shows in the input's bad bit.
    output << input.rdbuf();
    return !input.bad();
}

bool WriteSetupFile(const std::string& path, const SetupFileHeader& header,
                    const std::string& archivePath, const std::string& uninstallerPath) {
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    const std::string stub = MakeStub();
    output.write(stub.data(), static_cast<std::streamsize>(stub.size()));
    output.write(reinterpret_cast<const char*>(&header), kSetupFileHeaderSize);
    // With an empty uninstaller, nothing is appended after the archive.
    const bool copied = AppendFile(output, archivePath) &&
                        (header.uninstallSize == 0 || AppendFile(output, uninstallerPath));
    // Closing before the check makes flush errors count in output.good().
    output.close();
    return copied && output.good();
}

}  // namespace

bool BuildSetupFile(const PackageDescription& description, std::string& errorText) {
    std::error_code error;
    if (!fs::is_directory(description.productFolder, error)) {
        errorText = "not a folder: " + description.productFolder;
        return false;
    }
    std::int64_t uninstallSize = 0;
    if (!fs::is_regular_file(description.uninstallerFile, error) ||
        !FileSize(description.uninstallerFile, uninstallSize)) {
        errorText = "not a file: " + description.uninstallerFile;
        return false;
    }
    WorkFolder work;
    if (work.Path().empty()) {
        errorText = "cannot make a work folder under " + TempFolder();
        return false;
    }
    const std::string archivePath = work.Path() + "/product.7z";
    std::int64_t archiveSize = 0;
    if (!MakeArchive(description, archivePath, errorText) || !FileSize(archivePath, archiveSize)) {
        return false;
    }
    // The sum is taken in 64 bits so the check cannot overflow; at most 2147483647 bytes fit the
    // 32-bit offsets.
    if (kStubSize + kSetupFileHeaderSize + archiveSize + uninstallSize >
        std::numeric_limits<std::int32_t>::max()) {
        errorText = "the setup file would pass the 2 GiB its 32-bit offsets reach";
        return false;
    }
    const SetupFileHeader header =
        DescribeHeader(description, static_cast<std::int32_t>(archiveSize),
                       static_cast<std::int32_t>(uninstallSize));
    // Writing to a side file and renaming means the output name never shows a half-written file.
    // On any failure the partial file is removed.
    const std::string partialPath = description.outputFile + ".partial";
    if (!WriteSetupFile(partialPath, header, archivePath, description.uninstallerFile) ||
        std::rename(partialPath.c_str(), description.outputFile.c_str()) != 0) {
        fs::remove(partialPath, error);
        errorText = "cannot write " + description.outputFile;
        return false;
    }
    // The manifest describes the setup file, so it comes after the rename. If it fails, the setup
    // file stays in place.
    if (!description.manifestFile.empty() &&
        !WriteDownloadManifest(ToWide(description.outputFile), description.mirrorUrls,
                               ToWide(description.manifestFile))) {
        errorText = "cannot write the manifest " + description.manifestFile;
        return false;
    }
    return true;
}

}  // namespace norvik
