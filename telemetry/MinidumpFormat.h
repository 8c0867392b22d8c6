/*
 * Constants and packed record layouts for the minidump file format, which the crash dump writer
 * fills in and writes out byte for byte. The Header points at a Directory of streams. Each stream
 * is found through a LocationDescriptor (size and file offset), and larger records nest these
 * descriptors to point at their own data. The static_asserts at the end pin every record's size,
 * so a change in packing or field types fails the build instead of producing a file readers
 * misparse.
 */
#pragma once

#include <cstdint>

// The records of the public minidump ("MDMP") file format that the crash dump writes, laid out
// byte for byte as readers expect them (little-endian, 4-byte packing).
namespace norvik::minidump {

inline constexpr std::uint32_t kSignature = 0x504D444D;  // "MDMP"
inline constexpr std::uint32_t kVersion = 0xA793;
// A bit for Header::flags.
inline constexpr std::uint64_t kWithDataSegments = 0x1;

// Values for Directory::streamType, one per kind of stream placed in the file.
inline constexpr std::uint32_t kThreadListStream = 3;
inline constexpr std::uint32_t kModuleListStream = 4;
inline constexpr std::uint32_t kMemoryListStream = 5;
inline constexpr std::uint32_t kExceptionStream = 6;
inline constexpr std::uint32_t kSystemInfoStream = 7;
inline constexpr std::uint32_t kMiscInfoStream = 15;
inline constexpr std::uint32_t kLinuxMapsStream = 0x47670009;  // /proc/self/maps as text

inline constexpr std::uint16_t kProcessorAmd64 = 9;
inline constexpr std::uint32_t kPlatformLinux = 0x8201;
inline constexpr std::uint32_t kMiscProcessId = 0x1;
inline constexpr std::uint32_t kElfBuildIdSignature = 0x4270454C;  // "BpEL"

// Each part flag ORs the AMD64 bit with one part bit, so combining parts keeps that bit:
// kContextControl | kContextInteger gives 0x00100003.
inline constexpr std::uint32_t kContextAmd64 = 0x00100000;
inline constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;
inline constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;
inline constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;
inline constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;

#pragma pack(push, 4)

// dataSize bytes of data starting rva bytes from the start of the file.
struct LocationDescriptor {
    std::uint32_t dataSize;
    std::uint32_t rva;
};

// A block of process memory: its address in the process and where its copy lies in the file.
struct MemoryDescriptor {
    std::uint64_t startOfMemoryRange;
    LocationDescriptor memory;
};

// streamDirectoryRva locates numberOfStreams consecutive Directory entries.
struct Header {
    std::uint32_t signature;
    std::uint32_t version;
    std::uint32_t numberOfStreams;
    std::uint32_t streamDirectoryRva;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint64_t flags;
};

struct Directory {
    std::uint32_t streamType;
    LocationDescriptor location;
};

// Sizes: 8 bytes of 16- and 8-bit fields, five 32-bit fields (20), suiteMask and reserved (4),
// vendorId (12), three 32-bit words (12), which makes 56.
struct SystemInfo {
    std::uint16_t processorArchitecture;
    std::uint16_t processorLevel;
    std::uint16_t processorRevision;
    std::uint8_t numberOfProcessors;
    std::uint8_t productType;
    std::uint32_t majorVersion;
    std::uint32_t minorVersion;
    std::uint32_t buildNumber;
    std::uint32_t platformId;
    std::uint32_t csdVersionRva;
    std::uint16_t suiteMask;
    std::uint16_t reserved;
    std::uint32_t vendorId[3];
    std::uint32_t versionInformation;
    std::uint32_t featureInformation;
    std::uint32_t amdExtendedCpuFeatures;
};

// flags1 says which fields hold values; kMiscProcessId marks processId.
struct MiscInfo {
    std::uint32_t sizeOfInfo;
    std::uint32_t flags1;
    std::uint32_t processId;
    std::uint32_t processCreateTime;
    std::uint32_t processUserTime;
    std::uint32_t processKernelTime;
};

// stack points at the copied stack memory; threadContext locates the thread's ContextAmd64 in the
// file.
struct Thread {
    std::uint32_t threadId;
    std::uint32_t suspendCount;
    std::uint32_t priorityClass;
    std::uint32_t priority;
    std::uint64_t teb;
    MemoryDescriptor stack;
    LocationDescriptor threadContext;
};

struct ExceptionRecord {
    std::uint32_t exceptionCode;
    std::uint32_t exceptionFlags;
    std::uint64_t exceptionRecord;
    std::uint64_t exceptionAddress;
    std::uint32_t numberParameters;
    std::uint32_t unusedAlignment;
    // 15 slots of 8 bytes (120) plus 32 bytes of header fields make the 152 asserted below.
    std::uint64_t exceptionInformation[15];
};

struct ExceptionStream {
    std::uint32_t threadId;
    std::uint32_t alignment;
    ExceptionRecord exceptionRecord;
    LocationDescriptor threadContext;
};

// 13 words (52 bytes) kept raw, with no field names.
struct FixedFileInfo {
    std::uint32_t words[13];
};

struct Module {
    std::uint64_t baseOfImage;
    std::uint32_t sizeOfImage;
    std::uint32_t checkSum;
    std::uint32_t timeDateStamp;
    std::uint32_t moduleNameRva;
    FixedFileInfo versionInfo;
    LocationDescriptor cvRecord;
    LocationDescriptor miscRecord;
    std::uint64_t reserved0;
    std::uint64_t reserved1;
};

struct Uint128 {
    std::uint64_t low;
    std::uint64_t high;
};

// The x86-64 thread context; the floating-point area is the FXSAVE image.
struct ContextAmd64 {
    std::uint64_t homes[6];
    std::uint32_t contextFlags;
    std::uint32_t mxCsr;
    std::uint16_t segCs, segDs, segEs, segFs, segGs, segSs;
    std::uint32_t eFlags;
    std::uint64_t dr0, dr1, dr2, dr3, dr6, dr7;
    std::uint64_t rax, rcx, rdx, rbx, rsp, rbp, rsi, rdi;
    std::uint64_t r8, r9, r10, r11, r12, r13, r14, r15;
    std::uint64_t rip;
    std::uint8_t fxsave[512];
    Uint128 vectorRegister[26];
    std::uint64_t vectorControl;
    std::uint64_t debugControl;
    std::uint64_t lastBranchToRip;
    std::uint64_t lastBranchFromRip;
    std::uint64_t lastExceptionToRip;
    std::uint64_t lastExceptionFromRip;
};

#pragma pack(pop)

// These sizes are what readers of the format expect.
static_assert(sizeof(LocationDescriptor) == 8);
static_assert(sizeof(MemoryDescriptor) == 16);
static_assert(sizeof(Header) == 32);
static_assert(sizeof(Directory) == 12);
static_assert(sizeof(SystemInfo) == 56);
static_assert(sizeof(MiscInfo) == 24);
static_assert(sizeof(Thread) == 48);
static_assert(sizeof(ExceptionRecord) == 152);
static_assert(sizeof(ExceptionStream) == 168);
static_assert(sizeof(Module) == 108);
static_assert(sizeof(ContextAmd64) == 1232);

}  // namespace norvik::minidump
