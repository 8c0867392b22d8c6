#pragma once

#include "system/ProductInfoBase.h"

namespace norvik {

// The 32-bit build of the product.
class ProductInfoQixX86 : public ProductInfoBase {
  public:
    ProductInfoQixX86();
};

}  // namespace norvik
