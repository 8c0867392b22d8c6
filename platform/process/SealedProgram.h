#pragma once

#include <cstddef>

#include "platform/files/UniqueFd.h"

namespace norvik {

// A program image held in anonymous memory of the kernel's (memfd), sealed so that nothing can
// change it once made: started from there, the program need not be a file anywhere. The
// descriptor is close-on-exec, so no program started later inherits it, while an exec from it
// still works (the image is a binary, not a script that would be reopened by name).
class SealedProgram {
  public:
    // Copies size bytes of image into new memory named name and seals it; IsReady() says whether
    // that worked, Error() why not (an errno value).
    SealedProgram(const unsigned char* image, std::size_t size, const char* name);

    // Whether the sealed image is there to start.
    bool IsReady() const { return fd_.IsOpen(); }
    // Why it is not (an errno value); 0 when it is.
    int Error() const { return error_; }
    // The descriptor to start the program from (RunSealedProgramForOutput); -1 when not ready.
    int Descriptor() const { return fd_.Get(); }

  private:
    UniqueFd fd_;
    int error_ = 0;
};

}  // namespace norvik
