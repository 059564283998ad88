#pragma once

#include "orders/records/materialsModel.h"

#include <optional>
#include <string>
#include <vector>

// The goods-lines text "materials" of a goods order, in its two layouts. Neither parser fails: a malformed
// text gives whatever lines can be read from it.
class MaterialsText {
public:
    // "name:price:num[:special]" items joined by ",". Every item gives a line, its missing fields empty, so
    // that an order always keeps a row; an absent text gives one empty line.
    static std::vector<materialsModel> listLayout(const std::optional<std::string>& text);

    // A JSON array of flat objects keyed "goodsId", "goodsName", "numbers", "unitPrice", "goodsUrl",
    // "reviews", "asState". A text that is a valid JSON array of objects is read as JSON: each scalar by its
    // source text, null as absent, nested values skipped. Any other text is cut the way the server's older
    // writers expect (braces, commas and colons, nothing escaped). An absent text gives no lines.
    static std::vector<materialsModel> detailLayout(const std::optional<std::string>& text);

    // The JSON reading alone (nullopt for text that is not a JSON array of objects), and the same by the
    // general reader only, which gives the same lines for every text.
    static std::optional<std::vector<materialsModel>> detailLayoutAsJson(const std::string& text);
    static std::optional<std::vector<materialsModel>> detailLayoutAsAnyJson(const std::string& text);

private:
    static std::vector<materialsModel> detailLayoutByCutting(const std::string& text);
};
