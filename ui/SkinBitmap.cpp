#include "ui/SkinBitmap.h"

#include <map>
#include <mutex>

#include "system/InstallLog.h"
#include "system/ResourceStore.h"

namespace norvik {
namespace {

struct PictureStore {
    std::mutex lock;
    std::map<int, std::unique_ptr<PixelSurface>> pictures;
};

// Never destroyed: drawing threads may still use the pictures while the process ends.
PictureStore& Store() {
    static auto* store = new PictureStore;
    return *store;
}

}  // namespace

std::unique_ptr<PixelSurface> DecodeSkinPicture(int id) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindResource("BITMAP", id, &data, &size)) {
        LogLine("LoadSkinBitmap : no picture %d.\n", id);
        return nullptr;
    }
    std::unique_ptr<PixelSurface> picture = PixelSurface::FromPng(data, size);
    if (!picture) {
        LogLine("LoadSkinBitmap : picture %d is not a readable PNG.\n", id);
    }
    return picture;
}

BitmapHandle LoadSkinBitmap(int id) {
    PictureStore& store = Store();
    std::lock_guard<std::mutex> lock(store.lock);
    auto found = store.pictures.find(id);
    if (found == store.pictures.end()) {
        found = store.pictures.emplace(id, DecodeSkinPicture(id)).first;
    }
    return found->second.get();
}

}  // namespace norvik
