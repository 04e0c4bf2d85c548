#pragma once
// The settings block: every user setting in one fixed 40320-byte image whose
// memory layout is, byte for byte, the settings file "rv.cfg".
//
// Integers are 32-bit little-endian; texts are slots of 260 UTF-16LE units
// ending at their first NUL unit (units behind it are kept as they are); every
// byte not named here is reserved and passes unchanged from load to save.
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ravelin {

inline constexpr std::size_t SETTINGS_BLOCK_SIZE = 40320;
inline constexpr std::size_t kTextSlotUnits = 260;
inline constexpr int kExportFieldCount = 21;  // fields with an exclusion flag
inline constexpr int kTagNameCount = 24;

// Values of the switch-like settings.
inline constexpr std::int32_t kSwitchOff = 0;
inline constexpr std::int32_t kSwitchOn = 2;
inline constexpr std::int32_t kOutputXml = 0;
inline constexpr std::int32_t kOutputCsv = 2;
inline constexpr std::int32_t kFieldExported = 0;
inline constexpr std::int32_t kFieldLeftOut = 2;

using TextSlot = char16_t[kTextSlotUnits];

struct SettingsBlock {
  std::int32_t UploadInterval;  // 0 "Manual", 1..4 = 5..20 minutes
  std::uint8_t reserved4[4];
  std::int32_t LocalOnly;  // 0 upload, 2 local file only
  std::uint8_t reserved12[4];
  std::int32_t HelpShown;  // 0 help not yet opened, 2 opened
  std::uint8_t reserved20[12];
  std::int32_t OutputFormat;  // 0 XML, 2 CSV
  std::uint8_t reserved36[1012];
  std::int32_t ExcludeFlags[kExportFieldCount];  // 0 exported, 2 left out
  std::uint8_t reserved1132[3828];
  TextSlot FtpServer;
  TextSlot UploadFileName;
  std::uint8_t reserved6000[7280];
  TextSlot TagNames[kTagNameCount];
  std::uint8_t reserved25760[9360];
  TextSlot FtpUserName;
  TextSlot FtpPassword;
  TextSlot RemoteDirectory;
  std::uint8_t reserved36680[3640];
};

static_assert(std::endian::native == std::endian::little,
              "the settings block is the file image: a little-endian host is required");
static_assert(sizeof(char16_t) == 2);
static_assert(sizeof(SettingsBlock) == SETTINGS_BLOCK_SIZE);
static_assert(offsetof(SettingsBlock, UploadInterval) == 0);
static_assert(offsetof(SettingsBlock, LocalOnly) == 8);
static_assert(offsetof(SettingsBlock, HelpShown) == 16);
static_assert(offsetof(SettingsBlock, OutputFormat) == 32);
static_assert(offsetof(SettingsBlock, ExcludeFlags) == 1048);
static_assert(offsetof(SettingsBlock, FtpServer) == 4960);
static_assert(offsetof(SettingsBlock, UploadFileName) == 5480);
static_assert(offsetof(SettingsBlock, TagNames) == 13280);
static_assert(offsetof(SettingsBlock, FtpUserName) == 35120);
static_assert(offsetof(SettingsBlock, FtpPassword) == 35640);
static_assert(offsetof(SettingsBlock, RemoteDirectory) == 36160);

// The text of a slot: up to its first NUL unit, or the whole slot when a file
// not written by us holds none.
inline std::u16string_view SlotText(const TextSlot& slot) {
  std::size_t n = 0;
  while (n < kTextSlotUnits && slot[n] != u'\0') ++n;
  return {slot, n};
}

inline bool SlotEmpty(const TextSlot& slot) { return slot[0] == u'\0'; }

// Stores at most `max_units` (at most 259) units of `text` with a terminator.
// The units behind the terminator are left as they are, as the file format
// expects.
inline void SetSlotText(TextSlot& slot, std::u16string_view text,
                        std::size_t max_units = kTextSlotUnits - 1) {
  if (max_units > kTextSlotUnits - 1) max_units = kTextSlotUnits - 1;
  const std::size_t n = text.size() < max_units ? text.size() : max_units;
  for (std::size_t i = 0; i < n; ++i) slot[i] = text[i];
  slot[n] = u'\0';
}

// The same for the password: when the text changes, the units behind its
// terminator are cleared, so that no part of an older, longer password stays
// in the settings file. An unchanged text leaves the slot as it is.
inline void SetSecretSlotText(TextSlot& slot, std::u16string_view text,
                              std::size_t max_units = kTextSlotUnits - 1) {
  if (max_units > kTextSlotUnits - 1) max_units = kTextSlotUnits - 1;
  if (text.size() > max_units) text = text.substr(0, max_units);
  if (SlotText(slot) == text) return;
  SetSlotText(slot, text, max_units);
  for (std::size_t i = text.size() + 1; i < kTextSlotUnits; ++i) slot[i] = u'\0';
}

// The five interval names, indexed by UploadInterval; any value outside 1..4
// reads as "Manual".
std::u16string_view IntervalName(std::int32_t upload_interval);
inline constexpr int kIntervalCount = 5;
inline constexpr std::int64_t kIntervalUnitMs = 300000;

// The time between two timed passes: `upload_interval` times five minutes,
// formed in 64 bits, for every value above 0 (a settings file may hold more
// than 4); 0 for values <= 0, which run no timer. A period longer than the
// longest a timer counts in an int of milliseconds (about 24.8 days) gives
// that longest one instead.
std::chrono::milliseconds UploadPeriod(std::int32_t upload_interval);

// The default text of each TagNames entry, in TagNames order.
std::u16string_view DefaultTagName(int index);

// Overwrites all 24 TagNames with their defaults and touches nothing else.
void LoadDefaultTagNames(SettingsBlock& block);

// Reads the file at `path` into `block` as it stands: up to 40320 bytes, a
// shorter file filling the leading part only, no default applied. Returns
// false, leaving the block as it was, when the file cannot be opened.
bool ReadSettingsImage(SettingsBlock& block, const std::string& path);

// Fills `block` from the file at `path` (ReadSettingsImage; a missing or
// unreadable file fills nothing), then applies the default tag names when the
// first one is empty. Never fails visibly.
void LoadSettings(SettingsBlock& block, const std::string& path);

// Writes the whole block to `path`, replacing the file atomically: a crash or a
// full disk in the middle leaves the previous file intact. The file is created
// readable and writable by its owner only, since it holds the FTP password.
// Returns false when nothing could be written (the program says nothing).
bool SaveSettings(const SettingsBlock& block, const std::string& path);

}  // namespace ravelin
