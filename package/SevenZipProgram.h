#pragma once

#include <memory>
#include <string>
#include <vector>

#include "package/SevenZipSources.h"
#include "platform/process/ProgramOutput.h"
#include "platform/process/SealedProgram.h"

namespace norvik {

// One 7-Zip console program: the setup's own copy, started from sealed memory, or one of the
// machine's, by its absolute path. Started without a shell, input from /dev/null, output and
// errors to a receiver, no descriptor of the setup above 2.
class SevenZipProgram {
  public:
    // The own copy made from image; null when no memory for it can be had, with why in refusal.
    static std::unique_ptr<SevenZipProgram> OwnCopy(const unsigned char* image, std::size_t size,
                                                    std::string& refusal);
    // The machine's program at path (which is not looked at here).
    static std::unique_ptr<SevenZipProgram> MachineProgram(const std::string& path);

    // Runs the console with the arguments; its exit code, or kProgramNotRun.
    int Run(const std::vector<std::string>& arguments, const OutputReceiver& receiver) const;
    // Runs it once with a command that changes nothing ("i", the list of formats). Empty when it
    // answered as 7-Zip does, else why not.
    std::string Probe() const;

    // Whether this is the setup's own copy rather than the machine's program.
    bool IsOwnCopy() const { return image_ != nullptr; }
    // The machine program's path; empty for the own copy.
    const std::string& Path() const { return path_; }

  private:
    SevenZipProgram(std::unique_ptr<SealedProgram> image, std::string path);

    std::unique_ptr<SealedProgram> image_;
    std::string path_;
};

// The first console of sources that passes its probe: the own copy, else the machine's programs
// in order. Null when none does; ownCopyRefusal says why the own copy was not taken (empty when
// it was).
std::unique_ptr<SevenZipProgram> ChooseSevenZipProgram(const SevenZipSources& sources,
                                                       std::string& ownCopyRefusal);

}  // namespace norvik
