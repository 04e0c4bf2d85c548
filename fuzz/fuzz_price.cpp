// The price text against an exact reference, for any eight bytes of a price.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/export/inventory_record.h"
#include "fuzz_support.h"
#include "price_reference.h"

using namespace ravelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size != sizeof(double)) return -1;  // not a price: not kept in the corpus
  double value;
  std::memcpy(&value, data, sizeof value);
  char text[kMaxPriceText];
  const std::string ours(text, FormatPrice(text, value));
  const std::string exact = fuzz::ReferencePrice(value);
  if (ours != exact) {
    std::fprintf(stderr, "price %.17g (%a): FormatPrice %s, exact %s\n", value, value, ours.c_str(),
                 exact.c_str());
    std::abort();
  }
  return 0;
}
