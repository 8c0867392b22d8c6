#include "system/ProductInfo.h"

#include "system/ProductInfoQixX64.h"
#include "system/ProductInfoQixX86.h"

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
    static const ProductInfoHolder* const profile = [] {
        auto* holder = new ProductInfoHolder;
        CreateProductInfo(*holder, 0);
        return holder;
    }();
    return *profile;
}

}  // namespace norvik
