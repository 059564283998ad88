#pragma once

#include <memory>
#include <string>
#include <vector>

class WaresDetail;

// What the buy-now order page takes from the goods detail page. The page lives in a layer above the mall,
// so the detail page opens it through a maker and hands the goods over through this interface.
class WaresOrderSubmitting {
public:
    virtual ~WaresOrderSubmitting() = default;

    // The detail page's own record, with its chosen style; the order page writes the quantity into it.
    virtual void setWaresDetail(std::shared_ptr<WaresDetail> detail) = 0;
    virtual void setPaymentTypes(std::vector<std::string> paymentTypes) = 0;
    virtual void setRemainCount(std::string remainCount) = 0;
};
