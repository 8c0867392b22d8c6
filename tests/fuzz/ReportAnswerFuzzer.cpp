// The statistics service's answer decides whether a report is sent again; any bytes a service
// returns must give a plain yes or no.
#include <cstddef>
#include <cstdint>
#include <string>

#include "telemetry/ReportAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    // Whitespace around a JSON text does not change what it says.
    if (norvik::IsAcceptedAnswer(answer) != norvik::IsAcceptedAnswer(" \n" + answer + "\t ")) {
        __builtin_trap();
    }
    return 0;
}
