#include "app/ProductInfo.h"

#include <mutex>

#include "app/ProductInfoQixX64.h"
#include "app/ProductInfoQixX86.h"

namespace norvik {

HRESULT CreateProductInfo(ProductInfoHolder& holder, int kind) {
    if (kind == 1) {
        holder = std::make_shared<ProductInfoQixX64>();
    } else {
        holder = std::make_shared<ProductInfoQixX86>();
    }
    return holder ? S_OK : E_POINTER;
}

ProductInfoHolder GetProductInfo() {
    // Never destroyed: worker threads may still ask for it while the process ends.
    struct Profile {
        std::mutex mutex;
        ProductInfoHolder holder;
    };
    static Profile* profile = new Profile;
    std::lock_guard<std::mutex> lock(profile->mutex);
    if (!profile->holder) {
        CreateProductInfo(profile->holder, 0);
    }
    return profile->holder;
}

}  // namespace norvik
