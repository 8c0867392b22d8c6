#include "app/DesktopUserSplit.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/RootHelper.h"
#include "app/StartMode.h"
#include "platform/process/ExecArguments.h"
#include "platform/process/ProgramEnvironment.h"
#include "platform/process/RecordSocket.h"
#include "platform/process/UserDrop.h"

namespace norvik {
namespace {

constexpr int kSpareDescriptors = 100;

volatile sig_atomic_t windowSide = 0;

void PassOn(int signal) {
    if (windowSide > 0) {
        kill(static_cast<pid_t>(windowSide), signal);
    }
}

// The user's own environment, and the settings the setup's tests and its GTK windows read.
std::vector<std::string> WindowSideEnvironment(const DesktopUser& user) {
    std::vector<std::string> texts = ProgramEnvironment(user);
    for (const char* name : {"NORVIK_SYSTEM_ROOT", "GDK_BACKEND", "NO_AT_BRIDGE"}) {
        if (const char* value = std::getenv(name)) {
            texts.push_back(std::string(name) + "=" + value);
        }
    }
    return texts;
}

// Runs in the forked child: only system calls from here on.
[[noreturn]] void BecomeWindowSide(const UniqueFd& program, const UniqueFd& socket,
                                   const UniqueFd& ping, const DesktopUser& user,
                                   const std::vector<gid_t>& groups, char** arguments,
                                   char** environment) {
    setsid();
    const int nothing = open("/dev/null", O_RDONLY);
    if (nothing >= 0) {
        dup2(nothing, STDIN_FILENO);
    }
    // The socket on its agreed number, the program just above it, the ping socket above that,
    // everything else closed. All move out of the way first, as any may stand on another's
    // number.
    const int socketCopy = fcntl(socket.Get(), F_DUPFD_CLOEXEC, kSpareDescriptors);
    const int programCopy = fcntl(program.Get(), F_DUPFD_CLOEXEC, kSpareDescriptors);
    const int pingCopy = ping.IsOpen() ? fcntl(ping.Get(), F_DUPFD_CLOEXEC, kSpareDescriptors) : -1;
    if (socketCopy < 0 || programCopy < 0 || dup2(socketCopy, kWindowSideSocket) < 0 ||
        dup2(programCopy, kWindowSideSocket + 1) < 0 ||
        fcntl(kWindowSideSocket + 1, F_SETFD, FD_CLOEXEC) != 0) {
        _exit(126);
    }
    if (pingCopy >= 0 && dup2(pingCopy, kWindowSidePingSocket) < 0) {
        _exit(126);
    }
    close_range(kWindowSidePingSocket + (pingCopy >= 0 ? 1 : 0), ~0U, 0);
    if (!DropToUserForGood(user.uid, user.gid, groups)) {
        _exit(126);
    }
    // Root's working folder may be one the user cannot enter.
    if (chdir(user.home.c_str()) != 0 && chdir("/") != 0) {
        _exit(126);
    }
    execveat(kWindowSideSocket + 1, "", arguments, environment, AT_EMPTY_PATH);
    _exit(127);
}

int ExitCodeOf(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int SplitForDesktopUser(const DesktopUser& user) {
    UniqueFd helperEnd;
    UniqueFd windowEnd;
    // Opened now: the user may be unable to reach the program's folder.
    const UniqueFd program(open("/proc/self/exe", O_PATH | O_CLOEXEC));
    // Pings need a raw socket, which only root may open; the user's side keeps this one.
    const UniqueFd ping(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!program.IsOpen() || !MakeRecordSocketPair(helperEnd, windowEnd)) {
        std::fprintf(stderr, "norvik-setup: the setup could not split for the desktop user.\n");
        return 1;
    }
    const std::vector<gid_t> groups = GroupsOfUser(user);
    std::vector<std::string> argumentTexts = {"norvik-setup", kWindowSideSwitch};
    std::vector<std::string> environmentTexts = WindowSideEnvironment(user);
    std::vector<char*> arguments = PointersOf(argumentTexts);
    std::vector<char*> environment = PointersOf(environmentTexts);
    const pid_t child = fork();
    if (child == 0) {
        helperEnd.Reset();
        BecomeWindowSide(program, windowEnd, ping, user, groups, arguments.data(),
                         environment.data());
    }
    windowEnd.Reset();
    if (child < 0) {
        std::fprintf(stderr, "norvik-setup: the setup could not split for the desktop user.\n");
        return 1;
    }
    windowSide = child;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, PassOn);
    }
    ServeAsRootHelper(std::move(helperEnd));
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return ExitCodeOf(status);
}

}  // namespace norvik
