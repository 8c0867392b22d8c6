// Our MD5 against OpenSSL's on the same buffer.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "download/Md5.h"

namespace {

// Fills the 16 MiB buffer once, on first call, from a fixed-seed generator, so both benchmarks
// hash the same bytes and the fill happens before any timed loop.
const std::vector<std::uint8_t>& Buffer() {
    static const std::vector<std::uint8_t> buffer = [] {
        std::vector<std::uint8_t> bytes(16 << 20);
        std::mt19937 generator(1321);
        for (auto& byte : bytes) {
            // Only the low byte of each generator output is kept.
            byte = static_cast<std::uint8_t>(generator());
        }
        return bytes;
    }();
    return buffer;
}

void BM_Md5Ours(benchmark::State& state) {
    const auto& buffer = Buffer();
    for (auto _ : state) {
        // DoNotOptimize on the returned digest keeps the compiler from dropping the hash as
        // unused.
        benchmark::DoNotOptimize(norvik::Md5OfBuffer(buffer.data(), buffer.size()));
    }
    // Reporting bytes processed makes the library show throughput as well as time per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_Md5Openssl(benchmark::State& state) {
    const auto& buffer = Buffer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        EVP_Digest(buffer.data(), buffer.size(), digest, &size, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

BENCHMARK(BM_Md5Ours)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Md5Openssl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
