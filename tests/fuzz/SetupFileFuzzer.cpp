// The setup file comes from the mirrors; its digests prove only that the mirrors agree, so its
// header and the regions it names are read as hostile bytes. The console stand-in receives the
// archive copy, or the whole setup file to find the archive in as the 7-Zip console does, instead
// of extracting it.
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "package/InPlaceArchive.h"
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
std::string handedCopy;
// Where the console found the archive in the whole setup file it was handed, and how long it is.
struct TakenArchive {
    bool found = false;
    std::uint64_t start = 0;
    std::uint64_t length = 0;
};
TakenArchive takenArchive;
bool handedWholeFile = false;
bool consoleRan = false;

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::uint64_t LittleEndianAt(const std::string& bytes, std::size_t offset, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    }
    return value;
}

// What the 7-Zip console, told that a file holds a 7z archive, takes for it: the first signature
// within the 8 MiB it searches whose start header's checksum matches, as long as that header
// says.
TakenArchive ArchiveTakenFrom(const std::string& file) {
    const std::size_t window = 8u << 20;
    for (std::size_t at = 0; at < window && at + norvik::k7zStartHeaderSize <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, norvik::k7zSignature, sizeof norvik::k7zSignature) != 0) {
            continue;
        }
        const auto* described = reinterpret_cast<const Bytef*>(file.data() + at + 12);
        if (crc32(0L, described, 20) != LittleEndianAt(file, at + 8, 4)) {
            continue;
        }
        const std::uint64_t endHeaderOffset = LittleEndianAt(file, at + 12, 8);
        const std::uint64_t endHeaderSize = LittleEndianAt(file, at + 20, 8);
        const std::uint64_t largest = std::uint64_t{1} << 62;
        const bool fits = endHeaderOffset < largest && endHeaderSize < largest;
        return {true, at, fits ? 32 + endHeaderOffset + endHeaderSize : UINT64_MAX};
    }
    return {};
}

int StandInConsole(int argc, const char* const* argv, void*, norvik::SevenZipErrorHook,
                   norvik::SevenZipProgressHook) {
    // The archive goes to a staging folder beside the program folder.
    const std::string staging = "-o" + scratch / ".program.staging-";
    if (argc < 4 || std::strcmp(argv[1], "x") != 0 ||
        std::string(argv[3]).compare(0, staging.size(), staging) != 0) {
        __builtin_trap();
    }
    handedWholeFile = std::strcmp(argv[argc - 1], "-t7z") == 0;
    if (handedWholeFile) {
        takenArchive = ArchiveTakenFrom(ReadFile(argv[2]));
    } else {
        handedCopy = ReadFile(argv[2]);
    }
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
    handedCopy.clear();
    takenArchive = {};
    handedWholeFile = false;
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
    // Handed a copy, the console gets the archive region byte for byte; handed the whole file,
    // it takes the archive at the region's start and reads nothing beyond the region.
    Check(consoleRan);
    if (handedWholeFile) {
        Check(takenArchive.found &&
              takenArchive.start == static_cast<std::uint64_t>(fields.archiveOffset) &&
              takenArchive.length <= static_cast<std::uint64_t>(fields.archiveSize));
    } else {
        Check(handedCopy == Region(bytes, fields.archiveOffset, fields.archiveSize));
    }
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
