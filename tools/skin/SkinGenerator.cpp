// Draws the installer's skin and writes it as PNG files:
//   norvik-skin-generator OUTPUT_FOLDER [--preview PREVIEW_FOLDER]
// Pictures are bitmap_<id>.png and, drawn at twice the size for doubled screens,
// bitmap_<id>@2x.png (RGB, no alpha), and icon_107.png. With --preview it also renders the plain
// pictures in place (pages, animation frames, message box) and the small ones zoomed.
#include <cstdio>
#include <string>

#include "tools/skin/Preview.h"
#include "tools/skin/SkinSet.h"

namespace {

// Writes every bitmap of the set as bitmap_<id><suffix>.png; the number of files not written.
int WriteBitmaps(const norvik::skin::SkinSet& skin, const std::string& folder,
                 const std::string& suffix) {
    int failures = 0;
    for (const auto& [id, picture] : skin.bitmaps) {
        std::string path = folder + "/bitmap_" + std::to_string(id) + suffix + ".png";
        if (!picture.WritePng(path)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
        }
    }
    return failures;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--preview")) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER [--preview PREVIEW_FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    norvik::skin::SkinSet skin = norvik::skin::DrawSkin(1);
    int failures = WriteBitmaps(skin, folder, "");
    failures += WriteBitmaps(norvik::skin::DrawSkin(2), folder, "@2x");
    std::string iconPath = folder + "/icon_107.png";
    if (!skin.icon.WritePng(iconPath)) {
        std::fprintf(stderr, "cannot write %s\n", iconPath.c_str());
        ++failures;
    }
    if (argc == 4 && !norvik::skin::WritePreviews(skin, argv[3])) {
        std::fprintf(stderr, "cannot write the previews into %s\n", argv[3]);
        ++failures;
    }
    return failures == 0 ? 0 : 1;
}
