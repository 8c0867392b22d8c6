#pragma once

#include "system/ProductInfoBase.h"

namespace norvik {

// The 64-bit build of the product.
class ProductInfoQixX64 : public ProductInfoBase {
  public:
    ProductInfoQixX64();
};

}  // namespace norvik
