#include "package/SetupFileHeader.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "system/JFile.h"

namespace norvik {

SetupFileHeader MakeSetupFileHeader() {
    SetupFileHeader header;
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.signature, kHeaderSignature, sizeof header.signature);
    return header;
}

ProductFacts ProductFactsOf(const SetupFileHeader& header) {
    ProductFacts facts;
    facts.folderName = HeaderText(header.folderName);
    facts.displayName = HeaderText(header.displayName);
    facts.version = HeaderText(header.version);
    facts.releaseDate = HeaderText(header.releaseDate);
    facts.webUrl = HeaderText(header.webUrl);
    facts.publisher = HeaderText(header.publisher);
    facts.isX64 = header.isX64 != 0;
    return facts;
}

bool RegionLiesInFile(std::int64_t offset, std::int64_t size, std::int64_t fileLength) {
    return offset >= 0 && size >= 0 && offset + size <= fileLength;
}

bool LocateSetupFileHeader(JFile& file, std::int32_t& headerOffset, std::int32_t& fileLength) {
    headerOffset = 0;
    fileLength = file.Length();
    if (file.Seek(kHeaderOffsetPosition, SEEK_SET) == 0) {
        file.Read(&headerOffset, sizeof headerOffset);
    }
    return RegionLiesInFile(headerOffset, kSetupFileHeaderSize, fileLength);
}

HRESULT ReadSetupFileHeader(const wchar_t* path, SetupFileHeader& out) {
    if (path == nullptr) {
        return E_POINTER;
    }
    JFile file;
    if (!file.Open(path, JFILE_READ | JFILE_BINARY)) {
        return E_FAIL;
    }
    std::int32_t headerOffset = 0;
    std::int32_t fileLength = 0;
    SetupFileHeader header;
    if (!LocateSetupFileHeader(file, headerOffset, fileLength) ||
        file.Seek(headerOffset, SEEK_SET) != 0 ||
        file.Read(&header, kSetupFileHeaderSize) != kSetupFileHeaderSize) {
        return E_FAIL;
    }
    out = header;
    return S_OK;
}

}  // namespace norvik
