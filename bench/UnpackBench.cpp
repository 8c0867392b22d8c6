// Times UnpackSetupFile against a plain `7zz x` of the same archive, alternating, and prints
// "unpack: ours=<s> 7zz=<s> ratio=<ours/7zz>" with the median of each.
// Usage: norvik_unpack_bench SETUP_FILE WORK_FOLDER [ROUNDS]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "platform/process/ProgramOutput.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Copies the archive embedded in the setup file, at the header's offset and size, into a
// standalone .7z so that 7-Zip extracts the same archive bytes. Returns false when the header
// cannot be read or the streams end in a bad state.
bool CopyArchiveRegion(const std::string& setupFile, const std::string& archivePath) {
    norvik::SetupFileHeader header;
    if (norvik::ReadSetupFileHeader(norvik::ToWide(setupFile).c_str(), header) != norvik::S_OK) {
        return false;
    }
    std::ifstream input(setupFile, std::ios::binary);
    // The whole archive region is held in memory at once, sized by the header.
    std::vector<char> archive(static_cast<std::size_t>(header.archiveSize));
    input.seekg(header.archiveOffset);
    input.read(archive.data(), header.archiveSize);
    std::ofstream output(archivePath, std::ios::binary | std::ios::trunc);
    output.write(archive.data(), header.archiveSize);
    // Checked only at the end: a failed seek or short read leaves the input not good, and a failed
    // write leaves the output not good. WORK_FOLDER must exist already, since nothing here creates
    // it.
    return input.good() && output.good();
}

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The clock starts after the path conversions, so only the UnpackSetupFile call is timed. A
// failure exits with status 1 instead of recording a time.
double TimeOurs(const std::string& setupFile, const std::string& folder) {
    const std::wstring setupPath = norvik::ToWide(setupFile);
    const std::wstring programPath = norvik::ToWide(folder);
    const Clock::time_point start = Clock::now();
    const norvik::HRESULT result =
        norvik::UnpackSetupFile(setupPath.c_str(), nullptr, programPath.c_str(), true, true);
    const double seconds = Seconds(start);
    if (result != norvik::S_OK) {
        std::fprintf(stderr, "UnpackSetupFile failed: %s\n", norvik::GetUnpackErrorName().c_str());
        std::exit(1);
    }
    return seconds;
}

double TimePlain(const std::string& archivePath, const std::string& folder) {
    const Clock::time_point start = Clock::now();
    // The empty callback discards 7-Zip's output. The timing includes starting the process. "-o"
    // joined to the folder is 7-Zip's output-directory switch.
    const int exitCode = norvik::RunProgramForOutput(norvik::FindSevenZipProgram(),
                                                     {"x", archivePath, "-o" + folder}, "",
                                                     [](const char*, std::size_t) {});
    const double seconds = Seconds(start);
    if (exitCode != 0) {
        std::fprintf(stderr, "7-Zip failed with exit code %d\n", exitCode);
        std::exit(1);
    }
    return seconds;
}

// Takes the values by copy because it sorts them. An odd count gives the middle value ({3,1,2}
// gives 2). An even count averages the two middle values ({1,2,3,4} gives 2.5). rounds is at least
// 1, so neither list is empty.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: norvik_unpack_bench SETUP_FILE WORK_FOLDER [ROUNDS]\n", stderr);
        return 2;
    }
    const std::string setupFile = argv[1];
    const std::string work = argv[2];
    // Defaults to 5 rounds. A ROUNDS that atoi reads as zero or negative, which includes
    // non-numeric text, becomes 1.
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    const std::string archivePath = work + "/plain.7z";
    if (!CopyArchiveRegion(setupFile, archivePath)) {
        std::fprintf(stderr, "cannot read the archive of %s\n", setupFile.c_str());
        return 1;
    }
    std::vector<double> ours;
    std::vector<double> plain;
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets the other's leftovers.
        for (int turn = 0; turn < 2; ++turn) {
            // Round 0 runs ours first, round 1 runs 7zz first, and so on.
            const bool oursNow = (round + turn) % 2 == 0;
            // Each run extracts into a fresh folder named by side and round, so no run writes over
            // another's files.
            const std::string folder =
                work + (oursNow ? "/ours-" : "/plain-") + std::to_string(round);
            // Each run starts with nothing of the one before left to write back; outputs are
            // deleted only at the end, so no run pays for freeing another's blocks.
            sync();
            if (oursNow) {
                ours.push_back(TimeOurs(setupFile, folder));
            } else {
                plain.push_back(TimePlain(archivePath, folder));
            }
        }
        // back() is each side's time from this round, since both sides ran in it.
        std::printf("round %d: ours=%.3f 7zz=%.3f\n", round + 1, ours.back(), plain.back());
        std::fflush(stdout);
    }
    for (int round = 0; round < rounds; ++round) {
        fs::remove_all(work + "/ours-" + std::to_string(round));
        fs::remove_all(work + "/plain-" + std::to_string(round));
    }
    const double oursMedian = Median(ours);
    const double plainMedian = Median(plain);
    // A ratio above 1 means ours was slower: 3.0 s against 2.0 s gives 1.5.
    std::printf("unpack: ours=%.3f 7zz=%.3f ratio=%.3f\n", oursMedian, plainMedian,
                oursMedian / plainMedian);
    return 0;
}
