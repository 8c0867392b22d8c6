// The demo product's main program. "/install" (the setup's first run) notes its arguments in
// the program folder, in the empty "install-run.txt" the package carries (so the note is a file
// of the install, which its uninstaller removes), and exits 0; any other start, such as
// " --installmode" from the setup's finished page, runs until it is stopped (or for ten minutes
// at most).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string OwnFolder() {
    char path[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string text(path, length > 0 ? static_cast<std::size_t>(length) : 0);
    return text.substr(0, text.find_last_of('/'));
}

int RunInstall(int argc, char** argv) {
    const std::string notePath = OwnFolder() + "/install-run.txt";
    std::FILE* note = std::fopen(notePath.c_str(), "w");
    if (note == nullptr) {
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        std::fprintf(note, "%s%s", i > 1 ? " " : "", argv[i]);
    }
    std::fputc('\n', note);
    return std::fclose(note) == 0 ? 0 : 1;
}

int RunUntilStopped() {
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    std::printf("Norvik Zentaro Downloader is running (pid %d).\n", static_cast<int>(getpid()));
    std::fflush(stdout);
    const timespec limit{600, 0};
    sigtimedwait(&stopSignals, nullptr, &limit);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "/install") == 0) {
        return RunInstall(argc, argv);
    }
    return RunUntilStopped();
}
