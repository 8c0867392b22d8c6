#include "telemetry/ElfModules.h"

#include <elf.h>

#include <cstring>

namespace norvik {
namespace {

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

// The GNU build id among the notes at [notes, notes + size).
void ReadBuildIdNote(const unsigned char* notes, std::uint64_t size, ElfModule& module) {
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
                note.n_descsz < ElfModule::kMaxBuildIdBytes ? note.n_descsz
                                                            : ElfModule::kMaxBuildIdBytes);
            std::memcpy(module.buildId, notes + description, module.buildIdSize);
            return;
        }
        at = next;
    }
}

// The load bias: where the segment that starts the file went, less its address in the file.
bool FindLoadBias(const unsigned char* programHeaders, unsigned count, std::uint64_t base,
                  std::uint64_t& bias) {
    for (unsigned index = 0; index < count; ++index) {
        const auto segment = LoadAt<Elf64_Phdr>(programHeaders + index * sizeof(Elf64_Phdr));
        if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
            bias = base - segment.p_vaddr;
            return true;
        }
    }
    return false;
}

void ReadBuildId(const ProcessMaps& maps, ElfModule& module) {
    const auto* image = reinterpret_cast<const unsigned char*>(module.base);
    const auto header = LoadAt<Elf64_Ehdr>(image);
    const std::uint64_t headersEnd =
        header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    std::uint64_t bias = 0;
    if (header.e_phentsize != sizeof(Elf64_Phdr) ||
        headersEnd > module.range->end - module.range->start ||
        !FindLoadBias(image + header.e_phoff, header.e_phnum, module.base, bias)) {
        return;
    }
    for (unsigned index = 0; index < header.e_phnum && module.buildIdSize == 0; ++index) {
        const auto segment =
            LoadAt<Elf64_Phdr>(image + header.e_phoff + index * sizeof(Elf64_Phdr));
        const std::uint64_t notes = bias + segment.p_vaddr;
        const MappedRange* range = segment.p_type == PT_NOTE ? maps.Find(notes) : nullptr;
        if (range != nullptr && range->readable && segment.p_filesz <= range->end - notes) {
            ReadBuildIdNote(reinterpret_cast<const unsigned char*>(notes), segment.p_filesz,
                            module);
        }
    }
}

}  // namespace

std::size_t FindElfModules(const ProcessMaps& maps, ElfModule* modules, std::size_t capacity) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < maps.Count() && count < capacity; ++index) {
        const MappedRange& range = maps.Range(index);
        if (!range.readable || range.offset != 0 || !maps.MapsFile(range) || !IsElf64(range)) {
            continue;
        }
        ElfModule& module = modules[count++];
        module = ElfModule{};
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
    return count;
}

}  // namespace norvik
