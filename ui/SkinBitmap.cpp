/*
 * Decodes skin pictures from embedded PNG resources and caches them for the process.
 * DecodeSkinPicture returns a fresh surface; at scale 2 it prefers the doubled resource, and
 * otherwise it enlarges the plain one. LoadSkinBitmap decodes each id once under a lock into a
 * process-wide map, attaches the doubled picture, and hands out raw handles into the map.
 */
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

std::unique_ptr<PixelSurface> DecodeDoubledPicture(int id) {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    // A missing doubled resource returns null without a log line; only an unreadable one is
    // logged.
    if (!FindResource(kDoubledBitmapType, id, &data, &size)) {
        return nullptr;
    }
    std::unique_ptr<PixelSurface> picture = PixelSurface::FromPng(data, size, 2);
    if (!picture) {
        LogLine("LoadSkinBitmap : doubled picture %d is not a readable PNG of even size.\n", id);
    }
    return picture;
}

}  // namespace

std::unique_ptr<PixelSurface> DecodeSkinPicture(int id, int scale) {
    // Only scale 2 tries the doubled resource; any scale other than 1 ends up enlarging the plain
    // picture.
    if (scale == 2) {
        if (std::unique_ptr<PixelSurface> doubled = DecodeDoubledPicture(id)) {
            return doubled;
        }
    }
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    if (!FindResource("BITMAP", id, &data, &size)) {
        LogLine("LoadSkinBitmap : no picture %d.\n", id);
        return nullptr;
    }
    std::unique_ptr<PixelSurface> picture = PixelSurface::FromPng(data, size);
    if (!picture) {
        LogLine("LoadSkinBitmap : picture %d is not a readable PNG.\n", id);
        return nullptr;
    }
    if (scale == 1) {
        return picture;
    }
    LogLine("LoadSkinBitmap : no doubled picture %d, the plain one is enlarged.\n", id);
    auto enlarged = std::make_unique<PixelSurface>(picture->Width(), picture->Height(), scale);
    enlarged->CopyAreaFrom(*picture, {0, 0, picture->Width(), picture->Height()});
    return enlarged;
}

BitmapHandle LoadSkinBitmap(int id) {
    PictureStore& store = Store();
    std::lock_guard<std::mutex> lock(store.lock);
    auto found = store.pictures.find(id);
    // A failed decode is stored as null too, so a missing id is looked up and logged only once.
    if (found == store.pictures.end()) {
        std::unique_ptr<PixelSurface> picture = DecodeSkinPicture(id);
        if (picture) {
            picture->AddScaledCopy(DecodeDoubledPicture(id));
        }
        found = store.pictures.emplace(id, std::move(picture)).first;
    }
    // The map never drops entries and the store is never freed, so the returned pointer stays
    // valid.
    return found->second.get();
}

}  // namespace norvik
