/*
 * Starts programs with fork and execve, and can drop a root-run setup to the desktop user.
 * StartProgram builds everything in the parent first (argument and environment texts, the user's
 * groups) because the child may only make system calls. The child then takes its input from
 * /dev/null, closes inherited descriptors, changes identity and folder, and execs. A close-on-exec
 * pipe carries the child's errno back, so the parent can tell a failed start from a running
 * program before it returns.
 */
#include "platform/ProcessLauncher.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/DesktopUser.h"
#include "platform/ExecArguments.h"

extern char** environ;

namespace norvik {
namespace {

struct ChildPlan {
    std::vector<std::string> argumentTexts;
    std::vector<std::string> environmentTexts;
    std::vector<gid_t> groups;
    std::optional<DesktopUser> user;
};

// With a desktop user, root's HOME, USER and LOGNAME and the sudo and pkexec variables are
// dropped, and HOME, USER and LOGNAME are set for that user. Without one, the environment passes
// through whole.
std::vector<std::string> EnvironmentFor(const std::optional<DesktopUser>& user) {
    std::vector<std::string> texts;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (user && (name == "HOME" || name == "USER" || name == "LOGNAME" || name == "SUDO_UID" ||
                     name == "SUDO_GID" || name == "SUDO_USER" || name == "SUDO_COMMAND" ||
                     name == "PKEXEC_UID")) {
            continue;
        }
        texts.push_back(text);
    }
    if (user) {
        texts.push_back("HOME=" + user->home);
        texts.push_back("USER=" + user->name);
        texts.push_back("LOGNAME=" + user->name);
    }
    return texts;
}

// Nothing the setup holds open (files, sockets, pipes of other threads, whether close-on-exec or
// not) may reach the program, least of all one started as the desktop user. The error pipe stays
// until exec closes it.
void CloseInheritedDescriptors(int errorPipe) {
    // Descriptors from 3 up to just below the pipe are closed, then everything above it. When the
    // pipe is itself 3, only the upper range applies.
    if (errorPipe > STDERR_FILENO + 1) {
        close_range(STDERR_FILENO + 1, static_cast<unsigned>(errorPipe) - 1, 0);
    }
    close_range(static_cast<unsigned>(errorPipe) + 1, ~0U, 0);
}

// Runs in the forked child: only system calls from here on.
[[noreturn]] void BecomeProgram(const std::string& program, char** arguments, char** environment,
                                const std::string& workingFolder, const ChildPlan& plan,
                                int errorPipe) {
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0) {
        dup2(input, STDIN_FILENO);
    }
    CloseInheritedDescriptors(errorPipe);
    bool ready = true;
    if (plan.user) {
        // Groups are set before the gid and the gid before the uid, because after setuid the
        // process no longer has the right to change either.
        ready = setgroups(plan.groups.size(), plan.groups.data()) == 0 &&
                setgid(plan.user->gid) == 0 && setuid(plan.user->uid) == 0;
    }
    if (ready && !workingFolder.empty()) {
        ready = chdir(workingFolder.c_str()) == 0;
    }
    if (ready) {
        execve(program.c_str(), arguments, environment);
    }
    // Reached only when a step or the exec failed. The errno goes to the parent, and 127 is the
    // exit status.
    const int error = errno;
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> words;
    std::size_t start = 0;
    // Runs of blanks give no empty words: "a  b " splits into "a" and "b".
    while ((start = parameters.find_first_not_of(' ', start)) != std::string::npos) {
        const std::size_t end = parameters.find(' ', start);
        // When no blank follows, the word runs to the end of the text.
        words.push_back(parameters.substr(start, end == std::string::npos ? end : end - start));
        start = end;
    }
    return words;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder, bool asDesktopUser) {
    // Only absolute paths are run, because execve does no PATH search.
    if (program.empty() || program[0] != '/') {
        return -1;
    }
    ChildPlan plan;
    plan.user = asDesktopUser ? FindDesktopUser() : std::nullopt;
    if (plan.user) {
        plan.groups = GroupsOfUser(*plan.user);
    }
    plan.argumentTexts = ProgramAndArguments(program, arguments);
    plan.environmentTexts = EnvironmentFor(plan.user);
    std::vector<char*> argumentPointers = PointersOf(plan.argumentTexts);
    std::vector<char*> environmentPointers = PointersOf(plan.environmentTexts);

    // The child reports a failed exec through a close-on-exec pipe; an empty read means it ran.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        BecomeProgram(program, argumentPointers.data(), environmentPointers.data(), workingFolder,
                      plan, errorPipe[1]);
    }
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return -1;
    }
    int childError = 0;
    ssize_t count = 0;
    do {
        count = read(errorPipe[0], &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    close(errorPipe[0]);
    // A nonzero count means the child wrote its errno and exited, so it is reaped here to leave no
    // zombie. A read error also ends in -1.
    if (count != 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

}  // namespace norvik
