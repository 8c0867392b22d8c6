/*
 * Writes a minidump of this process from a crash handler without allocating: PrepareMiniDump maps
 * and fills one DumpState ahead of time and publishes it through gDump, and WriteMiniDump uses it.
 * WriteDump first gathers the memory map, thread contexts, stacks, ELF modules and module data;
 * then it fixes every file offset with one DumpLayout, the fixed streams in PlanStreams and then
 * contexts, module names, build ids, stacks and data in PlanContents; only then does it write,
 * each writer putting bytes at offsets already chosen. Planning and writing count threads, stacks
 * and data regions through the same helpers, so list sizes and entries stay in step.
 */
#include "telemetry/MiniDump.h"

#include <cpuid.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "telemetry/DumpFile.h"
#include "telemetry/ElfModules.h"
#include "telemetry/MinidumpFormat.h"
#include "telemetry/ProcessMaps.h"
#include "telemetry/ThreadSnapshots.h"

namespace norvik {
namespace {

namespace md = minidump;

constexpr std::size_t kMaxModules = 1024;
constexpr std::size_t kMaxDataRegions = 2048;
// Bytes below the stack pointer that the x86-64 System V ABI lets a function use without moving
// it, so they may hold live data.
constexpr std::uint64_t kRedZoneBytes = 128;
// Per-thread cap on the stack bytes dumped, counted upward from the stack pointer.
constexpr std::uint64_t kMaxStackBytes = 1u << 20;
// Cap on the total size of all data regions together.
constexpr std::uint64_t kMaxDataBytes = 32u << 20;
// Must match the seven directory entries PlanStreams fills, indices 0 to 6.
constexpr std::uint32_t kStreamCount = 7;

// A span of process memory and the file offset its bytes go to; rva stays 0 until PlanContents
// sets it.
struct MemoryRegion {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint32_t rva = 0;
};

// Where a thread's pieces go in the file.
struct ThreadPlace {
    MemoryRegion stack;
    std::uint32_t contextRva = 0;
};

struct ModulePlace {
    std::uint32_t nameRva = 0;
    std::uint32_t cvRva = 0;
};

// File offsets of each fixed stream and the directory that points at them, all set by PlanStreams.
struct StreamPlaces {
    md::Directory directory[kStreamCount];
    std::uint32_t systemInfo, description, miscInfo, exception, threadList, moduleList, memoryList,
        maps;
};

// Everything a dump needs, made before any crash so that writing one allocates nothing.
struct DumpState {
    ProcessMaps maps;
    ThreadSnapshots threads;
    ThreadPlace threadPlaces[ThreadSnapshots::kMaxThreads];
    std::size_t threadCount = 0;
    ElfModule modules[kMaxModules];
    ModulePlace modulePlaces[kMaxModules];
    std::size_t moduleCount = 0;
    MemoryRegion dataRegions[kMaxDataRegions];
    std::size_t dataRegionCount = 0;
    md::SystemInfo systemInfo{};
    char description[512] = {};
    std::size_t descriptionLength = 0;
    unsigned char staging[DumpFile::kStagingBytes] = {};
};

// Null until PrepareMiniDump has built the state; the store comes after construction so a loader
// never sees a half-built state.
std::atomic<DumpState*> gDump{nullptr};

// Rounds up to a multiple of 8: 13 gives 16, 16 stays 16.
std::uint32_t AlignUp(std::uint64_t value) {
    return static_cast<std::uint32_t>((value + 7) & ~std::uint64_t{7});
}

// Hands out file offsets in order, each aligned to 8 bytes.
class DumpLayout {
  public:
    std::uint32_t Take(std::uint64_t size) {
        // Take(32) on a new layout gives 0, then Take(5) gives 32, then Take(8) gives 40 because
        // 37 rounds up.
        const std::uint32_t at = AlignUp(next_);
        next_ = at + size;
        return at;
    }

  private:
    std::uint64_t next_ = 0;
};

// From just below the stack pointer (the red zone) up to the end of its mapping, capped.
MemoryRegion StackOf(const ProcessMaps& maps, const md::ContextAmd64& context) {
    const std::uint64_t sp = context.rsp;
    const MappedRange* range = maps.Find(sp);
    // An unknown or unreadable stack pointer yields an empty region, which HasStack later treats
    // as no stack.
    if (range == nullptr || !range->readable) {
        return MemoryRegion{};
    }
    // Starts 128 bytes below sp, or at the mapping start when sp is closer to it than that; it
    // ends 1 MiB above sp or at the mapping end, whichever comes first.
    const std::uint64_t start =
        sp - range->start > kRedZoneBytes ? sp - kRedZoneBytes : range->start;
    const std::uint64_t end = range->end - sp > kMaxStackBytes ? sp + kMaxStackBytes : range->end;
    return MemoryRegion{start, end - start, 0};
}

bool InsideModule(const DumpState& dump, const MappedRange& range) {
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        // Only a mapping wholly inside one module's span counts.
        if (dump.modules[index].base <= range.start && range.end <= dump.modules[index].end) {
            return true;
        }
    }
    return false;
}

bool HoldsAStack(const DumpState& dump, const MappedRange& range) {
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        // Only captured threads have a context worth checking.
        const std::uint64_t sp = dump.threads.Context(index).rsp;
        if (dump.threads.Captured(index) && range.start <= sp && sp < range.end) {
            return true;
        }
    }
    return false;
}

// The modules' writable data and the zero-filled data right behind it, within a total cap.
void FindDataSegments(DumpState& dump) {
    const ProcessMaps& maps = dump.maps;
    dump.dataRegionCount = 0;
    std::uint64_t total = 0;
    bool previousWasData = false;
    for (std::size_t index = 0; index < maps.Count(); ++index) {
        const MappedRange& range = maps.Range(index);
        const bool privateData = range.readable && range.writable && range.isPrivate;
        const bool moduleData = privateData && maps.MapsFile(range) && InsideModule(dump, range);
        // An unnamed private mapping right behind a module data mapping, such as zero-filled data
        // past the file's end, also counts. previousWasData tracks module data only, so a second
        // unnamed mapping in a row is not taken.
        const bool zeroData = privateData && range.pathLength == 0 && previousWasData &&
                              maps.Range(index - 1).end == range.start;
        previousWasData = moduleData;
        const std::uint64_t size = range.end - range.start;
        // Mappings holding a stack are left out because stacks are dumped per thread. A region
        // that would pass the total cap is skipped, while a smaller later one may still fit.
        if (!(moduleData || zeroData) || HoldsAStack(dump, range) || total + size > kMaxDataBytes ||
            dump.dataRegionCount >= kMaxDataRegions) {
            continue;
        }
        dump.dataRegions[dump.dataRegionCount++] = MemoryRegion{range.start, size, 0};
        total += size;
    }
}

std::size_t CapturedCount(const DumpState& dump) {
    std::size_t captured = 0;
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        captured += dump.threads.Captured(index) ? 1 : 0;
    }
    return captured;
}

bool HasStack(const DumpState& dump, std::size_t index) {
    return dump.threads.Captured(index) && dump.threadPlaces[index].stack.size > 0;
}

std::size_t StackCount(const DumpState& dump) {
    std::size_t stacks = 0;
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        stacks += HasStack(dump, index) ? 1 : 0;
    }
    return stacks;
}

StreamPlaces PlanStreams(const DumpState& dump, DumpLayout& layout) {
    StreamPlaces places{};
    layout.Take(sizeof(md::Header));
    layout.Take(sizeof(md::Directory) * kStreamCount);
    places.systemInfo = layout.Take(sizeof(md::SystemInfo));
    // The description string sits right after the system info and is reached through its
    // csdVersionRva, not through a directory entry.
    places.description = layout.Take(DumpStringBytes(dump.description, dump.descriptionLength));
    places.miscInfo = layout.Take(sizeof(md::MiscInfo));
    places.exception = layout.Take(sizeof(md::ExceptionStream));
    // Each list stream is a 4-byte count followed by its entries.
    const std::uint64_t threadListSize = 4 + sizeof(md::Thread) * CapturedCount(dump);
    places.threadList = layout.Take(threadListSize);
    const std::uint64_t moduleListSize = 4 + sizeof(md::Module) * dump.moduleCount;
    places.moduleList = layout.Take(moduleListSize);
    const std::uint64_t memoryListSize =
        4 + sizeof(md::MemoryDescriptor) * (StackCount(dump) + dump.dataRegionCount);
    places.memoryList = layout.Take(memoryListSize);
    places.maps = layout.Take(dump.maps.TextSize());
    // Stream sizes are stored as 32 bits.
    const auto entry = [](std::uint32_t type, std::uint64_t size, std::uint32_t rva) {
        return md::Directory{type, {static_cast<std::uint32_t>(size), rva}};
    };
    places.directory[0] = entry(md::kSystemInfoStream, sizeof(md::SystemInfo), places.systemInfo);
    places.directory[1] = entry(md::kMiscInfoStream, sizeof(md::MiscInfo), places.miscInfo);
    places.directory[2] =
        entry(md::kExceptionStream, sizeof(md::ExceptionStream), places.exception);
    places.directory[3] = entry(md::kThreadListStream, threadListSize, places.threadList);
    places.directory[4] = entry(md::kModuleListStream, moduleListSize, places.moduleList);
    places.directory[5] = entry(md::kMemoryListStream, memoryListSize, places.memoryList);
    places.directory[6] = entry(md::kLinuxMapsStream, dump.maps.TextSize(), places.maps);
    return places;
}

// The order of Take calls here is the order of the data in the file; it must share the layout
// PlanStreams used so this data follows the streams.
void PlanContents(DumpState& dump, DumpLayout& layout) {
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        if (dump.threads.Captured(index)) {
            dump.threadPlaces[index].contextRva = layout.Take(sizeof(md::ContextAmd64));
        }
    }
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        const ElfModule& module = dump.modules[index];
        const MappedRange& range = *module.range;
        ModulePlace& place = dump.modulePlaces[index];
        place.nameRva = layout.Take(DumpStringBytes(dump.maps.Path(range), range.pathLength));
        // A build id takes a 4-byte signature plus its bytes; a module without one gets no space
        // and cvRva 0.
        place.cvRva = module.buildIdSize > 0 ? layout.Take(4 + module.buildIdSize) : 0;
    }
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        if (HasStack(dump, index)) {
            MemoryRegion& stack = dump.threadPlaces[index].stack;
            stack.rva = layout.Take(stack.size);
        }
    }
    for (std::size_t index = 0; index < dump.dataRegionCount; ++index) {
        dump.dataRegions[index].rva = layout.Take(dump.dataRegions[index].size);
    }
}

void WriteSystemStreams(const DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // The directory sits right after the header, matching the second Take in PlanStreams; the
    // checksum field is 0.
    const md::Header header{md::kSignature,
                            md::kVersion,
                            kStreamCount,
                            static_cast<std::uint32_t>(sizeof(md::Header)),
                            0,
                            static_cast<std::uint32_t>(now.tv_sec),
                            md::kWithDataSegments};
    file.Put(0, &header, sizeof(header));
    file.Put(sizeof(header), places.directory, sizeof(places.directory));
    // A copy, because the description's offset is only known from places.
    md::SystemInfo systemInfo = dump.systemInfo;
    systemInfo.csdVersionRva = places.description;
    file.Put(places.systemInfo, &systemInfo, sizeof(systemInfo));
    file.PutString(places.description, dump.description, dump.descriptionLength);
    const md::MiscInfo misc{
        sizeof(md::MiscInfo), md::kMiscProcessId, static_cast<std::uint32_t>(getpid()), 0, 0, 0};
    file.Put(places.miscInfo, &misc, sizeof(misc));
    file.Put(places.maps, dump.maps.Text(), dump.maps.TextSize());
}

void WriteException(const DumpState& dump, const CrashInfo& crash, const StreamPlaces& places,
                    DumpFile& file) {
    md::ExceptionStream exception{};
    // The signal number is stored as the exception code and the signal's code as the flags.
    exception.threadId = static_cast<std::uint32_t>(crash.threadId);
    exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(crash.signal);
    exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(crash.code);
    exception.exceptionRecord.exceptionAddress = crash.faultAddress;
    exception.threadContext = {sizeof(md::ContextAmd64), dump.threadPlaces[0].contextRva};
    file.Put(places.exception, &exception, sizeof(exception));
}

void WriteThreads(const DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    // Only captured threads are listed, matching the size PlanStreams planned.
    const auto count = static_cast<std::uint32_t>(CapturedCount(dump));
    file.Put(places.threadList, &count, sizeof(count));
    std::uint32_t at = places.threadList + sizeof(count);
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        if (!dump.threads.Captured(index)) {
            continue;
        }
        const ThreadPlace& place = dump.threadPlaces[index];
        md::Thread thread{};
        thread.threadId = static_cast<std::uint32_t>(dump.threads.ThreadId(index));
        // A thread without a stack gets size 0 and rva 0, and PutMemory below then writes nothing.
        thread.stack = {place.stack.start,
                        {static_cast<std::uint32_t>(place.stack.size), place.stack.rva}};
        thread.threadContext = {sizeof(md::ContextAmd64), place.contextRva};
        file.Put(at, &thread, sizeof(thread));
        at += sizeof(thread);
        file.Put(place.contextRva, &dump.threads.Context(index), sizeof(md::ContextAmd64));
        // The stack bytes are written here; the memory list only points at them.
        file.PutMemory(place.stack.rva, place.stack.start, place.stack.size);
    }
}

void WriteModules(const DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    const auto count = static_cast<std::uint32_t>(dump.moduleCount);
    file.Put(places.moduleList, &count, sizeof(count));
    std::uint32_t at = places.moduleList + sizeof(count);
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        const ElfModule& module = dump.modules[index];
        const ModulePlace& place = dump.modulePlaces[index];
        md::Module record{};
        record.baseOfImage = module.base;
        // The module span is stored as 32 bits.
        record.sizeOfImage = static_cast<std::uint32_t>(module.end - module.base);
        record.moduleNameRva = place.nameRva;
        if (module.buildIdSize > 0) {
            record.cvRecord = {4 + module.buildIdSize, place.cvRva};
            // Signature then id, filling the 4 + buildIdSize bytes PlanContents set aside.
            file.Put(place.cvRva, &md::kElfBuildIdSignature, 4);
            file.Put(place.cvRva + 4, module.buildId, module.buildIdSize);
        }
        file.Put(at, &record, sizeof(record));
        at += sizeof(record);
        file.PutString(place.nameRva, dump.maps.Path(*module.range), module.range->pathLength);
    }
}

void WriteMemoryList(const DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    const auto count = static_cast<std::uint32_t>(StackCount(dump) + dump.dataRegionCount);
    file.Put(places.memoryList, &count, sizeof(count));
    std::uint32_t at = places.memoryList + sizeof(count);
    const auto describe = [&](const MemoryRegion& region) {
        const md::MemoryDescriptor descriptor{
            region.start, {static_cast<std::uint32_t>(region.size), region.rva}};
        file.Put(at, &descriptor, sizeof(descriptor));
        at += sizeof(descriptor);
    };
    // Stacks first, then data regions, so the entries match the count written above.
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        if (HasStack(dump, index)) {
            describe(dump.threadPlaces[index].stack);  // its bytes go with the thread
        }
    }
    for (std::size_t index = 0; index < dump.dataRegionCount; ++index) {
        const MemoryRegion& region = dump.dataRegions[index];
        describe(region);
        file.PutMemory(region.rva, region.start, region.size);
    }
}

bool WriteDump(DumpState& dump, const CrashInfo& crash, int fd) {
    // Everything after depends on this fresh read: stacks and modules look up its ranges, and
    // module ranges point into it. Threads and modules must be known before FindDataSegments,
    // which tests HoldsAStack and InsideModule.
    dump.maps.Read();
    dump.threadCount = dump.threads.Capture(crash.threadId, *crash.context);
    for (std::size_t index = 0; index < dump.threadCount; ++index) {
        dump.threadPlaces[index] = ThreadPlace{};
        if (dump.threads.Captured(index)) {
            dump.threadPlaces[index].stack = StackOf(dump.maps, dump.threads.Context(index));
        }
    }
    dump.moduleCount = FindElfModules(dump.maps, dump.modules, kMaxModules);
    FindDataSegments(dump);
    DumpLayout layout;
    // Streams are planned before contents so the fixed streams come first in the file.
    const StreamPlaces places = PlanStreams(dump, layout);
    PlanContents(dump, layout);
    DumpFile file(fd, dump.staging);
    WriteSystemStreams(dump, places, file);
    WriteException(dump, crash, places, file);
    WriteThreads(dump, places, file);
    WriteModules(dump, places, file);
    WriteMemoryList(dump, places, file);
    // Called after all writes, whether or not they succeeded.
    dump.threads.Release();
    return file.Ok();
}

void DescribeProcessor(md::SystemInfo& info) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid returns 0 for a leaf the processor lacks, and those fields then stay 0. The
    // vendor registers go in the order ebx, edx, ecx, the order CPUID spells the vendor name in.
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        info.vendorId[0] = ebx;
        info.vendorId[1] = edx;
        info.vendorId[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        // For eax 0x000906EA: family 6 + 0 = 6, model 0xE | 0x90 = 0x9E, and the revision is 0x9E
        // << 8 | 0xA = 0x9E0A.
        const unsigned family = (eax >> 8 & 0xF) + (eax >> 20 & 0xFF);
        const unsigned model = (eax >> 4 & 0xF) | (eax >> 12 & 0xF0);
        info.processorLevel = static_cast<std::uint16_t>(family);
        info.processorRevision = static_cast<std::uint16_t>(model << 8 | (eax & 0xF));
        info.versionInformation = eax;
        info.featureInformation = edx;
    }
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
        info.amdExtendedCpuFeatures = ecx;
    }
}

// The kernel's release numbers and a one-line description of it.
void DescribeKernel(DumpState& dump) {
    utsname system{};
    if (uname(&system) != 0) {
        return;
    }
    // Digits accumulate onto fields that start at 0: release "5.15.0-91" gives 5, 15 and 0, the
    // '-' ending the parse. Missing parts stay 0.
    std::uint32_t* numbers[] = {&dump.systemInfo.majorVersion, &dump.systemInfo.minorVersion,
                                &dump.systemInfo.buildNumber};
    const char* at = system.release;
    for (std::uint32_t* number : numbers) {
        for (; *at >= '0' && *at <= '9'; ++at) {
            *number = *number * 10 + static_cast<std::uint32_t>(*at - '0');
        }
        at += *at == '.' ? 1 : 0;
    }
    // snprintf returns the untruncated length, so it is clamped to what the 512-byte buffer holds:
    // a 600-character text gives 511.
    const int length =
        std::snprintf(dump.description, sizeof(dump.description), "%s %s %s %s", system.sysname,
                      system.release, system.version, system.machine);
    dump.descriptionLength =
        length < 0 ? 0 : std::min(static_cast<std::size_t>(length), sizeof(dump.description) - 1);
}

void DescribeSystem(DumpState& dump) {
    md::SystemInfo& info = dump.systemInfo;
    info.processorArchitecture = md::kProcessorAmd64;
    info.platformId = md::kPlatformLinux;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info.numberOfProcessors = static_cast<std::uint8_t>(processors > 255 ? 255 : processors);
    DescribeProcessor(info);
    DescribeKernel(dump);
}

}  // namespace

void PrepareMiniDump() {
    // A second call keeps the first state and does nothing.
    if (gDump.load() != nullptr) {
        return;
    }
    // Mapped rather than static, so only a process that can crash-report pays for it.
    void* memory = mmap(nullptr, sizeof(DumpState), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    // Placement new over the fresh mapping; no heap allocation is involved.
    auto* dump = new (memory) DumpState;
    // uname, sysconf and CPUID run here, once, not at crash time.
    DescribeSystem(*dump);
    dump->threads.Prepare();
    // Published only after the state is fully built.
    gDump.store(dump);
}

bool WriteMiniDump(const CrashInfo& crash, const PreparedFile& dumpFile) {
    DumpState* dump = gDump.load();
    // Without a prepared state or a crash context no file is created.
    if (dump == nullptr || crash.context == nullptr) {
        return false;
    }
    const int fd = dumpFile.Create();
    if (fd < 0) {
        return false;
    }
    const bool written = WriteDump(*dump, crash, fd);
    // The descriptor is closed whatever the write's outcome.
    close(fd);
    return written;
}

}  // namespace norvik
