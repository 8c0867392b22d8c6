// Stands in for pkexec at its own path, in a private mount namespace: installed
// setuid root, it starts the program it is given as root with the environment
// pkexec leaves (PKEXEC_UID, PATH) plus the test's system root, or, when its
// caller's environment says NORVIK_PKEXEC_ANSWER=refuse, ends as a dismissed
// password dialog does (126).
#include <grp.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const char* answer = std::getenv("NORVIK_PKEXEC_ANSWER");
    if (argc < 2 || argv[1][0] != '/' ||
        (answer != nullptr && std::strcmp(answer, "refuse") == 0)) {
        return 126;
    }
    const std::string caller = "PKEXEC_UID=" + std::to_string(getuid());
    const char* systemRoot = std::getenv("NORVIK_SYSTEM_ROOT");
    const std::string root = std::string("NORVIK_SYSTEM_ROOT=") + (systemRoot ? systemRoot : "/");
    if (setgroups(0, nullptr) != 0 || setresgid(0, 0, 0) != 0 || setresuid(0, 0, 0) != 0) {
        return 127;
    }
    std::vector<std::string> texts = {caller, root, "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> environment;
    for (std::string& text : texts) {
        environment.push_back(text.data());
    }
    environment.push_back(nullptr);
    execve(argv[1], argv + 1, environment.data());
    return 127;
}
