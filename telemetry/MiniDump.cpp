#include "telemetry/MiniDump.h"

#include <cpuid.h>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "telemetry/MinidumpFormat.h"
#include "telemetry/ProcessMaps.h"

#if !defined(__x86_64__)
#error "crash dumps carry x86-64 thread contexts only"
#endif

namespace norvik {
namespace {

namespace md = minidump;

constexpr std::size_t kMaxThreads = 512;
constexpr std::size_t kMaxModules = 1024;
constexpr std::size_t kMaxDataRegions = 2048;
constexpr std::size_t kMaxBuildIdBytes = 64;
constexpr std::uint64_t kRedZoneBytes = 128;
constexpr std::uint64_t kMaxStackBytes = 1u << 20;
constexpr std::uint64_t kMaxDataBytes = 32u << 20;
constexpr long kSnapshotWaitMilliseconds = 300;
constexpr std::uint32_t kStreamCount = 7;
constexpr std::size_t kStagingBytes = 64 * 1024;

struct ThreadSlot {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> captured{false};
    md::ContextAmd64 context{};
    std::uint64_t stackStart = 0;
    std::uint64_t stackSize = 0;
    std::uint32_t stackRva = 0;
    std::uint32_t contextRva = 0;
};

struct ModuleEntry {
    std::uint64_t base = 0;
    std::uint64_t end = 0;
    const MappedRange* range = nullptr;  // the mapping of its first page, which names it
    std::uint8_t buildId[kMaxBuildIdBytes] = {};
    std::uint32_t buildIdSize = 0;
    std::uint32_t nameRva = 0;
    std::uint32_t nameBytes = 0;  // UTF-16 bytes, without the final zero
    std::uint32_t cvRva = 0;
};

struct MemoryRegion {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    std::uint32_t rva = 0;
};

// Everything a dump needs, made before any crash so that the handler allocates nothing.
struct DumpState {
    ProcessMaps maps;
    ThreadSlot threads[kMaxThreads];
    std::atomic<std::size_t> threadCount{0};
    std::atomic<bool> releaseThreads{true};
    ModuleEntry modules[kMaxModules];
    std::size_t moduleCount = 0;
    MemoryRegion dataRegions[kMaxDataRegions];
    std::size_t dataRegionCount = 0;
    md::SystemInfo systemInfo{};
    char description[512] = {};
    std::size_t descriptionLength = 0;
    int snapshotSignal = 0;
    char listing[8192] = {};
    unsigned char staging[kStagingBytes] = {};
};

std::atomic<DumpState*> gDump{nullptr};

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void SleepMilliseconds(long milliseconds) {
    timespec pause{0, milliseconds * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

std::uint32_t AlignUp(std::uint64_t value) {
    return static_cast<std::uint32_t>((value + 7) & ~std::uint64_t{7});
}

void FillContext(const ucontext_t& source, md::ContextAmd64& context) {
    context = md::ContextAmd64{};
    const greg_t* registers = source.uc_mcontext.gregs;
    const auto at = [registers](int index) { return static_cast<std::uint64_t>(registers[index]); };
    context.contextFlags = md::kContextControl | md::kContextInteger | md::kContextSegments;
    context.rax = at(REG_RAX);
    context.rcx = at(REG_RCX);
    context.rdx = at(REG_RDX);
    context.rbx = at(REG_RBX);
    context.rsp = at(REG_RSP);
    context.rbp = at(REG_RBP);
    context.rsi = at(REG_RSI);
    context.rdi = at(REG_RDI);
    context.r8 = at(REG_R8);
    context.r9 = at(REG_R9);
    context.r10 = at(REG_R10);
    context.r11 = at(REG_R11);
    context.r12 = at(REG_R12);
    context.r13 = at(REG_R13);
    context.r14 = at(REG_R14);
    context.r15 = at(REG_R15);
    context.rip = at(REG_RIP);
    context.eFlags = static_cast<std::uint32_t>(at(REG_EFL));
    const std::uint64_t segments = at(REG_CSGSFS);  // cs, gs, fs in 16-bit fields
    context.segCs = static_cast<std::uint16_t>(segments);
    context.segGs = static_cast<std::uint16_t>(segments >> 16);
    context.segFs = static_cast<std::uint16_t>(segments >> 32);
    if (source.uc_mcontext.fpregs != nullptr) {
        static_assert(sizeof(*source.uc_mcontext.fpregs) == sizeof(context.fxsave));
        std::memcpy(context.fxsave, source.uc_mcontext.fpregs, sizeof(context.fxsave));
        context.mxCsr = source.uc_mcontext.fpregs->mxcsr;
        context.contextFlags |= md::kContextFloatingPoint;
    }
}

// Another thread's answer to the crashing thread: its registers, then it keeps still (its
// stack unchanged) until the dump is written.
void OnSnapshotSignal(int, siginfo_t* info, void* context) {
    DumpState* dump = gDump.load(std::memory_order_acquire);
    if (dump == nullptr || info->si_code != SI_TKILL || info->si_pid != getpid()) {
        return;
    }
    const int savedErrno = errno;
    const pid_t self = CurrentThreadId();
    const std::size_t count = dump->threadCount.load(std::memory_order_acquire);
    for (std::size_t index = 0; index < count; ++index) {
        ThreadSlot& slot = dump->threads[index];
        if (slot.tid.load(std::memory_order_acquire) != self ||
            dump->releaseThreads.load(std::memory_order_acquire)) {
            continue;
        }
        FillContext(*static_cast<const ucontext_t*>(context), slot.context);
        slot.captured.store(true, std::memory_order_release);
        while (!dump->releaseThreads.load(std::memory_order_acquire)) {
            SleepMilliseconds(1);
        }
        break;
    }
    errno = savedErrno;
}

// The numeric entries of /proc/self/task, in the kernel's order.
template <typename Visit>
void ForEachThread(DumpState& dump, Visit visit) {
    const int folder = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return;
    }
    for (;;) {
        const long got = syscall(SYS_getdents64, folder, dump.listing, sizeof(dump.listing));
        if (got <= 0) {
            break;
        }
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(dump.listing + at);
            pid_t tid = 0;
            for (const char* digit = entry->d_name; *digit >= '0' && *digit <= '9'; ++digit) {
                tid = tid * 10 + (*digit - '0');
            }
            if (tid > 0) {
                visit(tid);
            }
            at += entry->d_reclen;
        }
    }
    close(folder);
}

// Slot 0 is the crashing thread; every other thread is asked for its registers and waited for
// a short while. Returns the number of slots.
std::size_t CaptureThreads(DumpState& dump, const CrashInfo& crash) {
    dump.releaseThreads.store(false, std::memory_order_release);
    dump.threadCount.store(0, std::memory_order_release);
    ThreadSlot& crashing = dump.threads[0];
    crashing.tid.store(crash.threadId, std::memory_order_relaxed);
    FillContext(*crash.context, crashing.context);
    crashing.captured.store(true, std::memory_order_relaxed);
    std::size_t count = 1;
    dump.threadCount.store(count, std::memory_order_release);
    const pid_t process = getpid();
    ForEachThread(dump, [&](pid_t tid) {
        if (tid == crash.threadId || count >= kMaxThreads) {
            return;
        }
        ThreadSlot& slot = dump.threads[count];
        slot.captured.store(false, std::memory_order_relaxed);
        slot.tid.store(tid, std::memory_order_release);
        dump.threadCount.store(++count, std::memory_order_release);
        if (syscall(SYS_tgkill, process, tid, dump.snapshotSignal) != 0) {
            slot.tid.store(0, std::memory_order_release);  // gone already
        }
    });
    const long deadline = MonotonicMilliseconds() + kSnapshotWaitMilliseconds;
    for (std::size_t index = 1; index < count; ++index) {
        const ThreadSlot& slot = dump.threads[index];
        while (slot.tid.load(std::memory_order_acquire) != 0 &&
               !slot.captured.load(std::memory_order_acquire) &&
               MonotonicMilliseconds() < deadline) {
            SleepMilliseconds(1);
        }
    }
    return count;
}

bool Captured(const ThreadSlot& slot) {
    return slot.tid.load(std::memory_order_acquire) != 0 &&
           slot.captured.load(std::memory_order_acquire);
}

void PlanStack(const ProcessMaps& maps, ThreadSlot& slot) {
    slot.stackStart = 0;
    slot.stackSize = 0;
    const std::uint64_t sp = slot.context.rsp;
    const MappedRange* range = maps.Find(sp);
    if (range == nullptr || !range->readable) {
        return;
    }
    const std::uint64_t start =
        sp - range->start > kRedZoneBytes ? sp - kRedZoneBytes : range->start;
    const std::uint64_t end = range->end - sp > kMaxStackBytes ? sp + kMaxStackBytes : range->end;
    slot.stackStart = start;
    slot.stackSize = end - start;
}

template <typename T>
T LoadAt(const unsigned char* address) {
    T value;
    std::memcpy(&value, address, sizeof(value));
    return value;
}

bool IsElf64(const MappedRange& range) {
    if (range.end - range.start < sizeof(Elf64_Ehdr)) {
        return false;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(range.start);
    return std::memcmp(header, ELFMAG, SELFMAG) == 0 && header[EI_CLASS] == ELFCLASS64;
}

// The GNU build id in a note segment at [notes, notes + size), all inside readable memory.
void ReadBuildIdNote(const unsigned char* notes, std::uint64_t size, ModuleEntry& module) {
    const auto align = [](std::uint64_t value) { return (value + 3) & ~std::uint64_t{3}; };
    for (std::uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
        const auto note = LoadAt<Elf64_Nhdr>(notes + at);
        const std::uint64_t name = at + sizeof(Elf64_Nhdr);
        const std::uint64_t description = name + align(note.n_namesz);
        const std::uint64_t next = description + align(note.n_descsz);
        if (next > size) {
            return;
        }
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 &&
            std::memcmp(notes + name, "GNU", 4) == 0) {
            module.buildIdSize = static_cast<std::uint32_t>(
                note.n_descsz < kMaxBuildIdBytes ? note.n_descsz : kMaxBuildIdBytes);
            std::memcpy(module.buildId, notes + description, module.buildIdSize);
            return;
        }
        at = next;
    }
}

void ReadBuildId(const ProcessMaps& maps, ModuleEntry& module) {
    const auto* image = reinterpret_cast<const unsigned char*>(module.base);
    const std::uint64_t firstPage = module.range->end - module.range->start;
    const auto header = LoadAt<Elf64_Ehdr>(image);
    if (header.e_phentsize != sizeof(Elf64_Phdr) ||
        header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr) > firstPage) {
        return;
    }
    const unsigned char* programHeaders = image + header.e_phoff;
    std::uint64_t bias = 0;
    bool biasKnown = false;
    for (unsigned index = 0; index < header.e_phnum && !biasKnown; ++index) {
        const auto segment = LoadAt<Elf64_Phdr>(programHeaders + index * sizeof(Elf64_Phdr));
        if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
            bias = module.base - segment.p_vaddr;
            biasKnown = true;
        }
    }
    for (unsigned index = 0; index < header.e_phnum && biasKnown; ++index) {
        const auto segment = LoadAt<Elf64_Phdr>(programHeaders + index * sizeof(Elf64_Phdr));
        if (segment.p_type != PT_NOTE) {
            continue;
        }
        const std::uint64_t notes = bias + segment.p_vaddr;
        const MappedRange* range = maps.Find(notes);
        if (range != nullptr && range->readable && segment.p_filesz <= range->end - notes) {
            ReadBuildIdNote(reinterpret_cast<const unsigned char*>(notes), segment.p_filesz,
                            module);
            if (module.buildIdSize > 0) {
                return;
            }
        }
    }
}

// Every ELF file mapped from its start is a module, spanning its mappings that follow.
void FindModules(DumpState& dump) {
    const ProcessMaps& maps = dump.maps;
    dump.moduleCount = 0;
    for (std::size_t index = 0; index < maps.Count() && dump.moduleCount < kMaxModules; ++index) {
        const MappedRange& range = maps.Range(index);
        if (!range.readable || range.offset != 0 || !maps.MapsFile(range) || !IsElf64(range)) {
            continue;
        }
        ModuleEntry& module = dump.modules[dump.moduleCount++];
        module = ModuleEntry{};
        module.base = range.start;
        module.end = range.end;
        module.range = &range;
        for (std::size_t next = index + 1; next < maps.Count(); ++next) {
            const MappedRange& following = maps.Range(next);
            if (maps.SamePath(range, following)) {
                module.end = following.end;
            } else if (maps.MapsFile(following)) {
                break;
            }
        }
        ReadBuildId(maps, module);
    }
}

bool InsideModule(const DumpState& dump, const MappedRange& range) {
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        if (dump.modules[index].base <= range.start && range.end <= dump.modules[index].end) {
            return true;
        }
    }
    return false;
}

bool HoldsAStack(const DumpState& dump, std::size_t threads, const MappedRange& range) {
    for (std::size_t index = 0; index < threads; ++index) {
        const std::uint64_t sp = dump.threads[index].context.rsp;
        if (Captured(dump.threads[index]) && range.start <= sp && sp < range.end) {
            return true;
        }
    }
    return false;
}

// The modules' writable data and the zero-filled data right behind it, within a total cap.
void FindDataSegments(DumpState& dump, std::size_t threads) {
    const ProcessMaps& maps = dump.maps;
    dump.dataRegionCount = 0;
    std::uint64_t total = 0;
    bool previousWasData = false;
    for (std::size_t index = 0; index < maps.Count(); ++index) {
        const MappedRange& range = maps.Range(index);
        const bool privateData = range.readable && range.writable && range.isPrivate;
        const bool moduleData = privateData && maps.MapsFile(range) && InsideModule(dump, range);
        const bool zeroData = privateData && range.pathLength == 0 && previousWasData &&
                              maps.Range(index - 1).end == range.start;
        previousWasData = moduleData;
        const std::uint64_t size = range.end - range.start;
        if (!(moduleData || zeroData) || HoldsAStack(dump, threads, range) ||
            total + size > kMaxDataBytes || dump.dataRegionCount >= kMaxDataRegions) {
            continue;
        }
        dump.dataRegions[dump.dataRegionCount++] = MemoryRegion{range.start, size, 0};
        total += size;
    }
}

// The code point of the UTF-8 sequence at `at` and its length; 0 when it is not one.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t at, std::size_t length,
                       std::uint32_t& point) {
    const unsigned char lead = bytes[at];
    std::size_t size = 0;
    std::uint32_t smallest = 0;
    if (lead < 0x80) {
        point = lead;
        return 1;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        size = 2;
        point = lead & 0x1Fu;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        size = 3;
        point = lead & 0x0Fu;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead < 0xF5) {
        size = 4;
        point = lead & 0x07u;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (length - at < size) {
        return 0;
    }
    for (std::size_t next = 1; next < size; ++next) {
        if ((bytes[at + next] & 0xC0) != 0x80) {
            return 0;
        }
        point = point << 6 | (bytes[at + next] & 0x3Fu);
    }
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return point < smallest || surrogate || point > 0x10FFFF ? 0 : size;
}

// Decodes UTF-8 (each bad byte becomes U+FFFD) and hands each UTF-16 unit to emit.
template <typename Emit>
void ForEachUtf16Unit(const char* text, std::size_t length, Emit emit) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (std::size_t at = 0; at < length;) {
        std::uint32_t point = 0;
        const std::size_t size = DecodeUtf8(bytes, at, length, point);
        if (size == 0) {
            emit(0xFFFD);
            ++at;
        } else if (point >= 0x10000) {
            point -= 0x10000;
            emit(static_cast<std::uint16_t>(0xD800 | point >> 10));
            emit(static_cast<std::uint16_t>(0xDC00 | (point & 0x3FF)));
            at += size;
        } else {
            emit(static_cast<std::uint16_t>(point));
            at += size;
        }
    }
}

std::uint32_t Utf16Bytes(const char* text, std::size_t length) {
    std::uint32_t units = 0;
    ForEachUtf16Unit(text, length, [&units](std::uint16_t) { ++units; });
    return units * 2;
}

// Positioned writes into the dump file; the first failure sticks.
class DumpFile {
  public:
    DumpFile(int fd, unsigned char* staging) : fd_(fd), staging_(staging) {}
    bool Ok() const { return ok_; }

    void Put(std::uint32_t rva, const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::size_t done = 0;
        while (ok_ && done < size) {
            const ssize_t wrote = pwrite(fd_, bytes + done, size - done, rva + done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            ok_ = wrote > 0;
            done += wrote > 0 ? static_cast<std::size_t>(wrote) : 0;
        }
    }

    // Memory of this process; what cannot be read is written as zeros.
    void PutMemory(std::uint32_t rva, std::uint64_t address, std::uint64_t size) {
        std::uint64_t done = 0;
        while (ok_ && done < size) {
            const std::size_t chunk =
                static_cast<std::size_t>(size - done < kStagingBytes ? size - done : kStagingBytes);
            const ssize_t wrote =
                pwrite(fd_, reinterpret_cast<const void*>(address + done), chunk, rva + done);
            if (wrote < 0 && errno == EINTR) {
                continue;
            }
            if (wrote <= 0) {
                std::memset(staging_, 0, chunk);
                Put(static_cast<std::uint32_t>(rva + done), staging_, chunk);
                done += chunk;
            } else {
                done += static_cast<std::uint64_t>(wrote);
            }
        }
    }

    // A length-prefixed UTF-16 string with its final zero.
    void PutString(std::uint32_t rva, const char* text, std::size_t length, std::uint32_t bytes) {
        Put(rva, &bytes, sizeof(bytes));
        std::uint32_t at = rva + sizeof(bytes);
        std::size_t filled = 0;
        ForEachUtf16Unit(text, length, [&](std::uint16_t unit) {
            std::memcpy(staging_ + filled, &unit, sizeof(unit));
            filled += sizeof(unit);
            if (filled == kStagingBytes) {
                Put(at, staging_, filled);
                at += static_cast<std::uint32_t>(filled);
                filled = 0;
            }
        });
        const std::uint16_t end = 0;
        std::memcpy(staging_ + filled, &end, sizeof(end));
        Put(at, staging_, filled + sizeof(end));
    }

  private:
    int fd_;
    unsigned char* staging_;
    bool ok_ = true;
};

// Places every piece, then writes it.
class DumpLayout {
  public:
    std::uint32_t Take(std::uint64_t size) {
        const std::uint32_t at = AlignUp(next_);
        next_ = at + size;
        return at;
    }

  private:
    std::uint64_t next_ = 0;
};

struct StreamPlaces {
    md::Directory directory[kStreamCount];
    std::uint32_t systemInfo, description, miscInfo, exception, threadList, moduleList, memoryList,
        maps;
};

std::size_t CapturedCount(const DumpState& dump, std::size_t threads) {
    std::size_t captured = 0;
    for (std::size_t index = 0; index < threads; ++index) {
        captured += Captured(dump.threads[index]) ? 1 : 0;
    }
    return captured;
}

std::size_t StackCount(const DumpState& dump, std::size_t threads) {
    std::size_t stacks = 0;
    for (std::size_t index = 0; index < threads; ++index) {
        stacks += Captured(dump.threads[index]) && dump.threads[index].stackSize > 0 ? 1 : 0;
    }
    return stacks;
}

StreamPlaces PlanStreams(DumpState& dump, std::size_t threads, DumpLayout& layout) {
    StreamPlaces places{};
    layout.Take(sizeof(md::Header));
    layout.Take(sizeof(md::Directory) * kStreamCount);
    places.systemInfo = layout.Take(sizeof(md::SystemInfo));
    places.description = layout.Take(4 + Utf16Bytes(dump.description, dump.descriptionLength) + 2);
    places.miscInfo = layout.Take(sizeof(md::MiscInfo));
    places.exception = layout.Take(sizeof(md::ExceptionStream));
    const std::uint32_t threadListSize =
        4 + static_cast<std::uint32_t>(sizeof(md::Thread) * CapturedCount(dump, threads));
    places.threadList = layout.Take(threadListSize);
    const std::uint32_t moduleListSize =
        4 + static_cast<std::uint32_t>(sizeof(md::Module) * dump.moduleCount);
    places.moduleList = layout.Take(moduleListSize);
    const std::uint32_t memoryListSize =
        4 + static_cast<std::uint32_t>(sizeof(md::MemoryDescriptor) *
                                       (StackCount(dump, threads) + dump.dataRegionCount));
    places.memoryList = layout.Take(memoryListSize);
    places.maps = layout.Take(dump.maps.TextSize());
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

void PlanContents(DumpState& dump, std::size_t threads, DumpLayout& layout) {
    for (std::size_t index = 0; index < threads; ++index) {
        ThreadSlot& slot = dump.threads[index];
        if (Captured(slot)) {
            slot.contextRva = layout.Take(sizeof(md::ContextAmd64));
        }
    }
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        ModuleEntry& module = dump.modules[index];
        const MappedRange& range = *module.range;
        module.nameBytes = Utf16Bytes(dump.maps.Path(range), range.pathLength);
        module.nameRva = layout.Take(4 + module.nameBytes + 2);
        if (module.buildIdSize > 0) {
            module.cvRva = layout.Take(4 + module.buildIdSize);
        }
    }
    for (std::size_t index = 0; index < threads; ++index) {
        ThreadSlot& slot = dump.threads[index];
        if (Captured(slot) && slot.stackSize > 0) {
            slot.stackRva = layout.Take(slot.stackSize);
        }
    }
    for (std::size_t index = 0; index < dump.dataRegionCount; ++index) {
        dump.dataRegions[index].rva = layout.Take(dump.dataRegions[index].size);
    }
}

void WriteSystemStreams(DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const md::Header header{md::kSignature,
                            md::kVersion,
                            kStreamCount,
                            static_cast<std::uint32_t>(sizeof(md::Header)),
                            0,
                            static_cast<std::uint32_t>(now.tv_sec),
                            md::kWithDataSegments};
    file.Put(0, &header, sizeof(header));
    file.Put(sizeof(header), places.directory, sizeof(places.directory));
    md::SystemInfo systemInfo = dump.systemInfo;
    systemInfo.csdVersionRva = places.description;
    file.Put(places.systemInfo, &systemInfo, sizeof(systemInfo));
    file.PutString(places.description, dump.description, dump.descriptionLength,
                   Utf16Bytes(dump.description, dump.descriptionLength));
    const md::MiscInfo misc{
        sizeof(md::MiscInfo), md::kMiscProcessId, static_cast<std::uint32_t>(getpid()), 0, 0, 0};
    file.Put(places.miscInfo, &misc, sizeof(misc));
    file.Put(places.maps, dump.maps.Text(), dump.maps.TextSize());
}

void WriteException(const DumpState& dump, const CrashInfo& crash, const StreamPlaces& places,
                    DumpFile& file) {
    md::ExceptionStream exception{};
    exception.threadId = static_cast<std::uint32_t>(crash.threadId);
    exception.exceptionRecord.exceptionCode = static_cast<std::uint32_t>(crash.signal);
    exception.exceptionRecord.exceptionFlags = static_cast<std::uint32_t>(crash.code);
    exception.exceptionRecord.exceptionAddress = crash.faultAddress;
    exception.threadContext = {sizeof(md::ContextAmd64), dump.threads[0].contextRva};
    file.Put(places.exception, &exception, sizeof(exception));
}

void WriteThreads(const DumpState& dump, std::size_t threads, const StreamPlaces& places,
                  DumpFile& file) {
    const auto count = static_cast<std::uint32_t>(CapturedCount(dump, threads));
    file.Put(places.threadList, &count, sizeof(count));
    std::uint32_t at = places.threadList + sizeof(count);
    for (std::size_t index = 0; index < threads; ++index) {
        const ThreadSlot& slot = dump.threads[index];
        if (!Captured(slot)) {
            continue;
        }
        md::Thread thread{};
        thread.threadId = static_cast<std::uint32_t>(slot.tid.load(std::memory_order_relaxed));
        thread.stack = {slot.stackStart,
                        {static_cast<std::uint32_t>(slot.stackSize), slot.stackRva}};
        thread.threadContext = {sizeof(md::ContextAmd64), slot.contextRva};
        file.Put(at, &thread, sizeof(thread));
        at += sizeof(thread);
        file.Put(slot.contextRva, &slot.context, sizeof(slot.context));
        file.PutMemory(slot.stackRva, slot.stackStart, slot.stackSize);
    }
}

void WriteModules(const DumpState& dump, const StreamPlaces& places, DumpFile& file) {
    const auto count = static_cast<std::uint32_t>(dump.moduleCount);
    file.Put(places.moduleList, &count, sizeof(count));
    std::uint32_t at = places.moduleList + sizeof(count);
    for (std::size_t index = 0; index < dump.moduleCount; ++index) {
        const ModuleEntry& module = dump.modules[index];
        md::Module record{};
        record.baseOfImage = module.base;
        record.sizeOfImage = static_cast<std::uint32_t>(module.end - module.base);
        record.moduleNameRva = module.nameRva;
        if (module.buildIdSize > 0) {
            record.cvRecord = {4 + module.buildIdSize, module.cvRva};
            file.Put(module.cvRva, &md::kElfBuildIdSignature, 4);
            file.Put(module.cvRva + 4, module.buildId, module.buildIdSize);
        }
        file.Put(at, &record, sizeof(record));
        at += sizeof(record);
        const MappedRange& range = *module.range;
        file.PutString(module.nameRva, dump.maps.Path(range), range.pathLength, module.nameBytes);
    }
}

void WriteMemoryList(const DumpState& dump, std::size_t threads, const StreamPlaces& places,
                     DumpFile& file) {
    const auto count = static_cast<std::uint32_t>(StackCount(dump, threads) + dump.dataRegionCount);
    file.Put(places.memoryList, &count, sizeof(count));
    std::uint32_t at = places.memoryList + sizeof(count);
    const auto describe = [&](std::uint64_t start, std::uint64_t size, std::uint32_t rva) {
        const md::MemoryDescriptor descriptor{start, {static_cast<std::uint32_t>(size), rva}};
        file.Put(at, &descriptor, sizeof(descriptor));
        at += sizeof(descriptor);
    };
    for (std::size_t index = 0; index < threads; ++index) {
        const ThreadSlot& slot = dump.threads[index];
        if (Captured(slot) && slot.stackSize > 0) {
            describe(slot.stackStart, slot.stackSize, slot.stackRva);
        }
    }
    for (std::size_t index = 0; index < dump.dataRegionCount; ++index) {
        const MemoryRegion& region = dump.dataRegions[index];
        describe(region.start, region.size, region.rva);
        file.PutMemory(region.rva, region.start, region.size);
    }
}

bool WriteDump(DumpState& dump, const CrashInfo& crash, int fd) {
    const std::size_t threads = CaptureThreads(dump, crash);
    for (std::size_t index = 0; index < threads; ++index) {
        if (Captured(dump.threads[index])) {
            PlanStack(dump.maps, dump.threads[index]);
        }
    }
    FindModules(dump);
    FindDataSegments(dump, threads);
    DumpLayout layout;
    const StreamPlaces places = PlanStreams(dump, threads, layout);
    PlanContents(dump, threads, layout);
    DumpFile file(fd, dump.staging);
    WriteSystemStreams(dump, places, file);
    WriteException(dump, crash, places, file);
    WriteThreads(dump, threads, places, file);
    WriteModules(dump, places, file);
    WriteMemoryList(dump, threads, places, file);
    return file.Ok();
}

void DescribeSystem(DumpState& dump) {
    md::SystemInfo& info = dump.systemInfo;
    info.processorArchitecture = md::kProcessorAmd64;
    info.platformId = md::kPlatformLinux;
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info.numberOfProcessors = static_cast<std::uint8_t>(processors > 255 ? 255 : processors);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) != 0) {
        info.vendorId[0] = ebx;
        info.vendorId[1] = edx;
        info.vendorId[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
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
    utsname system{};
    if (uname(&system) == 0) {
        unsigned numbers[3] = {0, 0, 0};
        const char* at = system.release;
        for (unsigned& number : numbers) {
            for (; *at >= '0' && *at <= '9'; ++at) {
                number = number * 10 + static_cast<unsigned>(*at - '0');
            }
            at += *at == '.' ? 1 : 0;
        }
        info.majorVersion = numbers[0];
        info.minorVersion = numbers[1];
        info.buildNumber = numbers[2];
        dump.descriptionLength = static_cast<std::size_t>(
            std::snprintf(dump.description, sizeof(dump.description), "%s %s %s %s", system.sysname,
                          system.release, system.version, system.machine));
        if (dump.descriptionLength >= sizeof(dump.description)) {
            dump.descriptionLength = sizeof(dump.description) - 1;
        }
    }
}

}  // namespace

void PrepareMiniDump() {
    if (gDump.load(std::memory_order_acquire) != nullptr) {
        return;
    }
    void* memory = mmap(nullptr, sizeof(DumpState), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    auto* dump = new (memory) DumpState;
    DescribeSystem(*dump);
    dump->snapshotSignal = SIGRTMIN + 3;
    struct sigaction action {};
    action.sa_sigaction = &OnSnapshotSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    sigaction(dump->snapshotSignal, &action, nullptr);
    gDump.store(dump, std::memory_order_release);
}

bool WriteMiniDump(const CrashInfo& crash, const char* dumpPath) {
    DumpState* dump = gDump.load(std::memory_order_acquire);
    if (dump == nullptr || crash.context == nullptr) {
        return false;
    }
    unlink(dumpPath);  // an old dump, or a link planted in its place: never followed
    const int fd = open(dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    dump->maps.Read();
    const bool written = WriteDump(*dump, crash, fd);
    dump->releaseThreads.store(true, std::memory_order_release);
    close(fd);
    return written;
}

}  // namespace norvik
