/*
 * Makes a private folder for each test and removes it with everything inside, including folders a
 * test left without rights. The free functions write, read and check files through binary streams,
 * so content comes back byte for byte.
 */
#include "tests/support/TemporaryFolder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace norvik::testing {

TemporaryFolder::TemporaryFolder() {
    // Not TMPDIR: tests change it to try the program's own temporary-folder handling.
    std::string pattern = "/tmp/norvik-test-XXXXXX";
    // mkdtemp replaces the X's in place and creates the folder with owner-only rights; without a
    // folder no test can run, so the process stops.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // Tests may leave folders without rights behind; give them back before deleting.
    for (auto it = std::filesystem::recursive_directory_iterator(
             path_, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Symlinks are skipped because permissions() would follow them and change a target outside
        // the folder.
        if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
        }
    }
    std::filesystem::remove_all(path_, ignored);
}

void WriteTextFile(const std::string& path, const std::string& content) {
    // Parent folders are made first, so a path deep inside a fresh folder can be written directly.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << content;
}

std::string PseudoRandomBytes(std::size_t size) {
    // Seeding with the size makes the bytes depend only on size: 10 bytes take two 8-byte words,
    // copying all 8 of the first and the first 2 of the second.
    std::mt19937_64 generator(size);
    std::string bytes(size, '\0');
    for (std::size_t offset = 0; offset < size; offset += sizeof(std::uint64_t)) {
        const std::uint64_t word = generator();
        std::memcpy(&bytes[offset], &word, std::min(sizeof word, size - offset));
    }
    return bytes;
}

std::string WritePseudoRandomFile(const std::string& path, std::size_t size) {
    const std::string content = PseudoRandomBytes(size);
    WriteTextFile(path, content);
    return content;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

bool PathExists(const std::string& path) {
    struct stat info {};
    // lstat makes a dangling symlink count as existing.
    return lstat(path.c_str(), &info) == 0;
}

void MakeFolders(const std::string& path) {
    std::filesystem::create_directories(path);
}

}  // namespace norvik::testing
