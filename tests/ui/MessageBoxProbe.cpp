// Shows the real skinned two-button message box and prints how it was answered, for the test
// that drives it under a private X server.
#include <cstdio>

#include "platform/TextCodec.h"
#include "platform/WindowSystem.h"
#include "ui/SkinMessageBox.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s TITLE MESSAGE FIRST SECOND\n", argv[0]);
        return 2;
    }
    if (norvik::GetWindowSystem() == nullptr) {
        std::fprintf(stderr, "no display\n");
        return 3;
    }
    const int result =
        norvik::AskSkinMessageBox(nullptr, norvik::ToWide(argv[1]), norvik::ToWide(argv[2]),
                                  norvik::ToWide(argv[3]), norvik::ToWide(argv[4]));
    std::printf("result=%d\n", result);
    std::fflush(stdout);
    return 0;
}
