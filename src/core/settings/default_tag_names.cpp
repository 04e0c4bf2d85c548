// The default XML element names.
#include <array>

#include "core/settings/settings_block.h"

namespace ravelin {

namespace {
// Entry i is the default for block.TagNames[i], so the order here must match the TagNames slots;
// kTagNameCount fixes the count.
constexpr std::array<std::u16string_view, kTagNameCount> kDefaultTagNames = {
    u"item",       u"number",           u"description", u"sku1",         u"sku2",       u"sku3",
    u"sku4",       u"cost_price",       u"trade_price", u"retail_price", u"quantity",   u"reorder_quantity",
    u"tax",        u"display_category", u"category",    u"format",       u"date_added", u"last_used",
    u"order_code", u"minimum_order",    u"total_sold",  u"location",     u"website",    u"notes",
};
}  // namespace

// at() throws std::out_of_range for an index outside 0..23; a negative index becomes a huge size_t
// and is caught the same way.
std::u16string_view DefaultTagName(int index) { return kDefaultTagNames.at(static_cast<std::size_t>(index)); }

void LoadDefaultTagNames(SettingsBlock& block) {
  for (int i = 0; i < kTagNameCount; ++i)
    SetSlotText(block.TagNames[i], kDefaultTagNames[static_cast<std::size_t>(i)]);
}

}  // namespace ravelin
