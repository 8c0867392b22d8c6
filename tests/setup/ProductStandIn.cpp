// Stands in for the product's main program in the install tests' packages. Each run first appends
// "uid|argument|argument|…" to the file that "stand-in-record" beside the program names (the setup
// hands its programs no environment of the test's), then does what the file "stand-in-mode"
// beside the program says: "exit N" ends at once with exit code N, "never" runs until it is
// ended.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

std::string OwnFolder() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    const std::string program = length > 0 ? std::string(path, length) : std::string();
    return program.substr(0, program.find_last_of('/'));
}

void RecordRun(int argc, char** argv) {
    std::ifstream recordFile(OwnFolder() + "/stand-in-record");
    std::string record;
    if (!std::getline(recordFile, record) || record.empty()) {
        return;
    }
    std::string line = std::to_string(getuid());
    for (int i = 1; i < argc; ++i) {
        line += std::string("|") + argv[i];
    }
    line += "\n";
    const int fd = open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd >= 0) {
        (void)!write(fd, line.data(), line.size());
        close(fd);
    }
}

}  // namespace

int main(int argc, char** argv) {
    RecordRun(argc, argv);
    std::ifstream modeFile(OwnFolder() + "/stand-in-mode");
    std::string mode;
    int exitCode = 0;
    modeFile >> mode >> exitCode;
    if (mode == "never") {
        for (;;) {
            pause();
        }
    }
    return exitCode;
}
