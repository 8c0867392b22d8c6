/*
 * Wraps one 7-Zip console, which is either an in-memory sealed image or a program at an absolute
 * path. Run picks the way to start it, and Probe checks it with the harmless "i" command.
 * ChooseSevenZipProgram tries the own copy first and then each machine path in order. It keeps the
 * own copy's refusal reason for the caller to log.
 */
#include "package/SevenZipProgram.h"

#include <cstring>

namespace norvik {
namespace {

constexpr char kOwnCopyName[] = "7zz";
constexpr std::size_t kProbeOutputKept = 4096;

}  // namespace

SevenZipProgram::SevenZipProgram(std::unique_ptr<SealedProgram> image, std::string path)
    : image_(std::move(image)), path_(std::move(path)) {}

std::unique_ptr<SevenZipProgram> SevenZipProgram::OwnCopy(const unsigned char* image,
                                                          std::size_t size, std::string& refusal) {
    auto sealed = std::make_unique<SealedProgram>(image, size, kOwnCopyName);
    if (!sealed->IsReady()) {
        refusal = std::string("no memory to start it from: ") + std::strerror(sealed->Error());
        return nullptr;
    }
    // The empty path goes with a set image_, which is what IsOwnCopy tests.
    return std::unique_ptr<SevenZipProgram>(new SevenZipProgram(std::move(sealed), {}));
}

std::unique_ptr<SevenZipProgram> SevenZipProgram::MachineProgram(const std::string& path) {
    return std::unique_ptr<SevenZipProgram>(new SevenZipProgram(nullptr, path));
}

int SevenZipProgram::Run(const std::vector<std::string>& arguments,
                         const OutputReceiver& receiver) const {
    if (image_ != nullptr) {
        // The sealed image is started through its descriptor, with kOwnCopyName as the program
        // name.
        return RunSealedProgramForOutput(image_->Descriptor(), kOwnCopyName, arguments, "",
                                         receiver);
    }
    return RunProgramForOutput(path_, arguments, "", receiver);
}

std::string SevenZipProgram::Probe() const {
    std::string output;
    const int exitCode = Run({"i"}, [&output](const char* bytes, std::size_t count) {
        // The test comes before the append, so one piece can push the size past the limit. For
        // example, at 4000 bytes a 500-byte piece makes 4500, and every later piece is dropped.
        if (output.size() < kProbeOutputKept) {
            output.append(bytes, count);
        }
    });
    // kProgramNotRun separates a console that never started from one that ran and failed.
    if (exitCode == kProgramNotRun) {
        return "it does not start";
    }
    if (exitCode != 0) {
        return "it ends with exit code " + std::to_string(exitCode);
    }
    return output.find("7-Zip") != std::string::npos ? "" : "it does not answer as 7-Zip";
}

std::unique_ptr<SevenZipProgram> ChooseSevenZipProgram(const SevenZipSources& sources,
                                                       std::string& ownCopyRefusal) {
    // This text stays when the build has no image.
    ownCopyRefusal = "not in this build";
    if (sources.image != nullptr && sources.imageSize > 0) {
        std::unique_ptr<SevenZipProgram> ownCopy =
            SevenZipProgram::OwnCopy(sources.image, sources.imageSize, ownCopyRefusal);
        if (ownCopy != nullptr) {
            // A copy that starts but fails its probe leaves the probe's reason here, while one
            // that passes leaves this empty.
            ownCopyRefusal = ownCopy->Probe();
            if (ownCopyRefusal.empty()) {
                return ownCopy;
            }
        }
    }
    for (const std::string& path : sources.machinePrograms) {
        std::unique_ptr<SevenZipProgram> machine = SevenZipProgram::MachineProgram(path);
        // Machine paths are not checked beforehand, so a missing one fails its probe and the next
        // is tried. The reasons from machine programs are dropped.
        if (machine->Probe().empty()) {
            return machine;
        }
    }
    return nullptr;
}

}  // namespace norvik
