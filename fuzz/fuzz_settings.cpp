// The settings loader on any file content: the block holds the file's
// leading bytes, the default element names follow their one rule, every
// reader of a field copes with any value, and a save reads back byte for byte.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/common/utf.h"
#include "core/settings/settings_block.h"
#include "fuzz_support.h"

using namespace ravelin;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& folder = fuzz::ScratchFolder();
  const std::string path = folder + "/rv.cfg";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::WriteBytes(path, bytes);

  auto block = std::make_unique<SettingsBlock>();
  LoadSettings(*block, path);
  const auto* image = reinterpret_cast<const char*>(block.get());
  const std::size_t used = size < SETTINGS_BLOCK_SIZE ? size : SETTINGS_BLOCK_SIZE;
  const std::size_t first_name = offsetof(SettingsBlock, TagNames);
  const bool first_name_set =
      (used > first_name && data[first_name] != 0) || (used > first_name + 1 && data[first_name + 1] != 0);
  if (first_name_set) {
    // The first name is set: the whole image is the file's.
    RAVELIN_FUZZ_CHECK(std::memcmp(image, data, used) == 0);
  } else {
    // The first name was empty: the names are the defaults, the rest is the
    // file's.
    for (int i = 0; i < kTagNameCount; ++i)
      RAVELIN_FUZZ_CHECK(SlotText(block->TagNames[i]) == DefaultTagName(i));
    const std::size_t before_names = used < first_name ? used : first_name;
    RAVELIN_FUZZ_CHECK(std::memcmp(image, data, before_names) == 0);
  }
  for (std::size_t i = used; i < first_name; ++i) RAVELIN_FUZZ_CHECK(image[i] == 0);

  // Every reader of the fields copes with whatever the file held.
  RAVELIN_FUZZ_CHECK(!IntervalName(block->UploadInterval).empty());
  RAVELIN_FUZZ_CHECK(UploadPeriod(block->UploadInterval).count() >= 0);
  for (const TextSlot* slot : {&block->FtpServer, &block->UploadFileName, &block->FtpUserName,
                               &block->FtpPassword, &block->RemoteDirectory})
    RAVELIN_FUZZ_CHECK(SlotText(*slot).size() <= kTextSlotUnits);
  RAVELIN_FUZZ_CHECK(Utf8ToUtf16(Utf16ToUtf8(SlotText(block->UploadFileName))).size() <= 2 * kTextSlotUnits);

  const std::string saved = folder + "/saved.cfg";
  RAVELIN_FUZZ_CHECK(SaveSettings(*block, saved));
  RAVELIN_FUZZ_CHECK(fuzz::ReadBytes(saved) == std::string(image, SETTINGS_BLOCK_SIZE));
  return 0;
}
