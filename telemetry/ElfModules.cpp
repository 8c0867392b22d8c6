/*
 * Finds the ELF files mapped in this process and reads each one's GNU build id, touching memory
 * only through CopyOwnMemory so that a missing or short mapping makes a read fail instead of
 * faulting. FindElfModules takes each readable mapping that maps a file from offset 0 and begins
 * with a 64-bit ELF header, and stretches the module's end over the later mappings of the same
 * path. ReadBuildId then walks the program headers: FindLoadBias turns the PT_LOAD segment at file
 * offset 0 into the load bias, and each PT_NOTE segment, moved by that bias, is scanned by
 * ReadBuildIdNote until a build id is found.
 */
#include "telemetry/ElfModules.h"

#include <elf.h>

#include <cstring>

#include "telemetry/SignalSafe.h"

namespace norvik {
namespace {

// One structure of this process's memory, read through the kernel (see CopyOwnMemory).
template <typename T>
bool LoadAt(std::uint64_t address, T& value) {
    return CopyOwnMemory(address, &value, sizeof(value));
}

bool ReadElf64Header(const MappedRange& range, Elf64_Ehdr& header) {
    // The size test comes first so the header read stays inside the first mapping; only 64-bit ELF
    // files pass, other classes are skipped.
    return range.end - range.start >= sizeof(Elf64_Ehdr) && LoadAt(range.start, header) &&
           std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
           header.e_ident[EI_CLASS] == ELFCLASS64;
}

// The GNU build id among the notes at [notes, notes + size).
void ReadBuildIdNote(std::uint64_t notes, std::uint64_t size, ElfModule& module) {
    // Note names and descriptors are padded to 4 bytes: namesz 4 stays 4, descsz 20 stays 20,
    // descsz 5 becomes 8.
    const auto align = [](std::uint64_t value) { return (value + 3) & ~std::uint64_t{3}; };
    // at is an offset from notes; the scan stops when no whole note header fits in what is left.
    for (std::uint64_t at = 0; at + sizeof(Elf64_Nhdr) <= size;) {
        Elf64_Nhdr note{};
        char name[4] = {};
        if (!LoadAt(notes + at, note)) {
            return;
        }
        const std::uint64_t nameAt = at + sizeof(Elf64_Nhdr);
        const std::uint64_t description = nameAt + align(note.n_namesz);
        const std::uint64_t next = description + align(note.n_descsz);
        // A note whose padded end runs past the segment ends the scan, so no read goes beyond
        // p_filesz.
        if (next > size) {
            return;
        }
        // "GNU" with its terminating zero is exactly 4 bytes, so the 4-byte compare also checks
        // the zero.
        if (note.n_type == NT_GNU_BUILD_ID && note.n_namesz == 4 && LoadAt(notes + nameAt, name) &&
            std::memcmp(name, "GNU", 4) == 0) {
            // Longer ids are cut to kMaxBuildIdBytes; if the copy fails buildIdSize stays 0.
            const std::uint32_t kept = note.n_descsz < ElfModule::kMaxBuildIdBytes
                                           ? note.n_descsz
                                           : ElfModule::kMaxBuildIdBytes;
            if (CopyOwnMemory(notes + description, module.buildId, kept)) {
                module.buildIdSize = kept;
            }
            // The first GNU build-id note ends the search, whether or not its bytes could be
            // copied.
            return;
        }
        at = next;
    }
}

bool LoadProgramHeader(const ElfModule& module, const Elf64_Ehdr& header, unsigned index,
                       Elf64_Phdr& segment) {
    // e_phoff is a file offset; adding it to base holds because ReadBuildId has checked that all
    // program headers end inside the first mapping, which starts at file offset 0.
    return LoadAt(module.base + header.e_phoff + index * sizeof(Elf64_Phdr), segment);
}

// The load bias: where the segment that starts the file went, less its address in the file.
bool FindLoadBias(const ElfModule& module, const Elf64_Ehdr& header, std::uint64_t& bias) {
    for (unsigned index = 0; index < header.e_phnum; ++index) {
        Elf64_Phdr segment{};
        if (!LoadProgramHeader(module, header, index, segment)) {
            return false;
        }
        if (segment.p_type == PT_LOAD && segment.p_offset == 0) {
            // A shared object linked at p_vaddr 0 and mapped at 0x7f0000000000 gets that address
            // as its bias; a file mapped at the very address it was linked for gets bias 0.
            bias = module.base - segment.p_vaddr;
            return true;
        }
    }
    return false;
}

void ReadBuildId(const ProcessMaps& maps, const Elf64_Ehdr& header, ElfModule& module) {
    // Computed in 64 bits from the 16-bit e_phnum, so the product cannot wrap.
    const std::uint64_t headersEnd =
        header.e_phoff + std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    std::uint64_t bias = 0;
    // A foreign e_phentsize would make index * sizeof(Elf64_Phdr) miss the real entries, so such
    // files get no build id.
    if (header.e_phentsize != sizeof(Elf64_Phdr) ||
        headersEnd > module.range->end - module.range->start ||
        !FindLoadBias(module, header, bias)) {
        return;
    }
    for (unsigned index = 0; index < header.e_phnum && module.buildIdSize == 0; ++index) {
        Elf64_Phdr segment{};
        if (!LoadProgramHeader(module, header, index, segment)) {
            return;
        }
        const std::uint64_t notes = bias + segment.p_vaddr;
        // The segment's runtime address is bias + p_vaddr; it is read only when a readable mapping
        // holds all p_filesz bytes from there.
        const MappedRange* range = segment.p_type == PT_NOTE ? maps.Find(notes) : nullptr;
        if (range != nullptr && range->readable && segment.p_filesz <= range->end - notes) {
            ReadBuildIdNote(notes, segment.p_filesz, module);
        }
    }
}

}  // namespace

std::size_t FindElfModules(const ProcessMaps& maps, ElfModule* modules, std::size_t capacity) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < maps.Count() && count < capacity; ++index) {
        const MappedRange& range = maps.Range(index);
        Elf64_Ehdr header{};
        if (!range.readable || range.offset != 0 || !maps.MapsFile(range) ||
            !ReadElf64Header(range, header)) {
            continue;
        }
        ElfModule& module = modules[count++];
        // Reset so that nothing from an earlier call on the same array survives into this module.
        module = ElfModule{};
        module.base = range.start;
        module.end = range.end;
        // Points into maps, so it stays valid only until maps is read again.
        module.range = &range;
        // Later mappings with the same path extend the module; unnamed mappings between them are
        // passed over without ending it, and the first mapping of another file stops the stretch.
        for (std::size_t next = index + 1; next < maps.Count(); ++next) {
            const MappedRange& following = maps.Range(next);
            if (maps.SamePath(range, following)) {
                module.end = following.end;
            } else if (maps.MapsFile(following)) {
                break;
            }
        }
        ReadBuildId(maps, header, module);
    }
    return count;
}

}  // namespace norvik
