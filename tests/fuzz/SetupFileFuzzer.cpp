// The setup file comes from the mirrors; its digests prove only that the mirrors agree, so its
// header and the regions it names are read as hostile bytes. The console stand-in receives the
// archive copy instead of extracting it.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "tests/fuzz/ScratchFolder.h"

namespace {

const norvik::fuzzing::ScratchFolder scratch;
const std::string setupFilePath = scratch / "NorvikSetup.exe";
const std::string programFolder = scratch / "program";
const std::string temporaryFolder = scratch / "tmp";
std::string handedArchive;
bool consoleRan = false;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int StandInConsole(int argc, const char* const* argv, void*, norvik::SevenZipErrorHook,
                   norvik::SevenZipProgressHook) {
    // The archive goes to a staging folder beside the program folder.
    const std::string staging = "-o" + scratch / ".program.staging-";
    if (argc < 4 || std::strcmp(argv[1], "x") != 0 ||
        std::string(argv[3]).compare(0, staging.size(), staging) != 0) {
        __builtin_trap();
    }
    handedArchive = ReadFile(argv[2]);
    consoleRan = true;
    return 0;
}

std::int32_t WordAt(const std::string& bytes, std::size_t offset) {
    std::int32_t word = 0;
    if (offset + sizeof word <= bytes.size()) {
        std::memcpy(&word, bytes.data() + offset, sizeof word);
    }
    return word;
}

std::string Region(const std::string& bytes, std::int32_t offset, std::int32_t size) {
    return norvik::RegionLiesInFile(offset, size, static_cast<std::int64_t>(bytes.size()))
               ? bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(size))
               : std::string();
}

bool IsEmptyFolder(const std::string& path) {
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) {
        return false;
    }
    int entries = 0;
    while (readdir(listing) != nullptr) {
        ++entries;
    }
    closedir(listing);
    return entries == 2;
}

// Whether a staging folder outlived its unpack beside the program folder.
bool StagingFolderLeft() {
    DIR* listing = opendir(scratch.Path().c_str());
    bool left = false;
    while (const dirent* entry = listing != nullptr ? readdir(listing) : nullptr) {
        left = left || std::strncmp(entry->d_name, ".program.staging-", 17) == 0;
    }
    if (listing != nullptr) {
        closedir(listing);
    }
    return left;
}

void Check(bool holds) {
    if (!holds) {
        __builtin_trap();
    }
}

void CheckHeaderRead(bool headerFits, const std::string& header) {
    norvik::SetupFileHeader read;
    const std::wstring path = norvik::ToWide(setupFilePath);
    const norvik::HRESULT result = norvik::ReadSetupFileHeader(path.c_str(), read);
    Check((result == norvik::S_OK) == headerFits);
    if (result == norvik::S_OK) {
        Check(std::memcmp(&read, header.data(), sizeof read) == 0);
        norvik::ProductFactsOf(read);
    }
}

void CheckUnpack(const std::string& bytes, bool headerFits, const std::string& header) {
    handedArchive.clear();
    consoleRan = false;
    const std::wstring path = norvik::ToWide(setupFilePath);
    const std::wstring folder = norvik::ToWide(programFolder);
    const norvik::HRESULT result =
        norvik::UnpackSetupFile(path.c_str(), {}, folder.c_str(), true, true);
    if (!headerFits) {
        Check(result == norvik::E_FAIL &&
              norvik::GetUnpackError() ==
                  static_cast<std::int32_t>(norvik::UnpackError::OffsetError));
        return;
    }
    norvik::SetupFileHeader fields;
    std::memcpy(&fields, header.data(), sizeof fields);
    const std::int64_t length = static_cast<std::int64_t>(bytes.size());
    const bool regionsFit =
        norvik::RegionLiesInFile(fields.archiveOffset, fields.archiveSize, length) &&
        norvik::RegionLiesInFile(fields.uninstallOffset, fields.uninstallSize, length);
    Check((result == norvik::S_OK) == regionsFit);
    if (result != norvik::S_OK) {
        Check(!consoleRan && norvik::GetUnpackError() ==
                                 static_cast<std::int32_t>(norvik::UnpackError::ReadFileError));
        return;
    }
    Check(consoleRan && handedArchive == Region(bytes, fields.archiveOffset, fields.archiveSize));
    Check(ReadFile(programFolder + "/uninstall.exe") ==
          Region(bytes, fields.uninstallOffset, fields.uninstallSize));
    Check(ReadFile(programFolder + "/uninstall.exe.bin") == header);
    // The archive copy never outlives a finished unpack.
    Check(IsEmptyFolder(temporaryFolder));
    Check(!StagingFolderLeft());
    std::remove((programFolder + "/uninstall.exe").c_str());
    std::remove((programFolder + "/uninstall.exe.bin").c_str());
    std::remove((programFolder + "/uninstall.list").c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    mkdir(temporaryFolder.c_str(), 0700);
    setenv("TMPDIR", temporaryFolder.c_str(), 1);
    setenv("NORVIK_SYSTEM_ROOT", (scratch / "root").c_str(), 1);
    norvik::UseSevenZipRunner(StandInConsole);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    norvik::fuzzing::WriteBytes(setupFilePath, data, size);
    const std::int32_t headerOffset = WordAt(bytes, norvik::kHeaderOffsetPosition);
    const bool headerFits = size >= norvik::kHeaderOffsetPosition + sizeof headerOffset &&
                            norvik::RegionLiesInFile(headerOffset, norvik::kSetupFileHeaderSize,
                                                     static_cast<std::int64_t>(size));
    const std::string header = Region(bytes, headerOffset, norvik::kSetupFileHeaderSize);
    CheckHeaderRead(headerFits, header);
    CheckUnpack(bytes, headerFits, header);
    return 0;
}
