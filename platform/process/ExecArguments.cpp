/*
 * Builds exec arguments: the program path, then its arguments, and a null-ended list of pointers
 * into those strings.
 */
#include "platform/process/ExecArguments.h"

namespace norvik {

std::vector<std::string> ProgramAndArguments(const std::string& program,
                                             const std::vector<std::string>& arguments) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    return texts;
}

std::vector<char*> PointersOf(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        // Points into the buffers of texts, so changing texts invalidates the list.
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace norvik
