// Writes a settings file (rv.cfg) for demos, benchmarks and tests, through the
// program's own settings block, so that no script has to know its offsets.
//
//   make_settings <out-file> [options]
//
// Everything not set by an option is zero, as in a block that was never
// loaded: interval "Manual", upload enabled, help not yet shown, XML output,
// every value exported, empty texts and empty element names (which the
// program replaces by the defaults when it loads the file).
#include <getopt.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "core/common/utf.h"
#include "core/export/inventory_record.h"
#include "core/settings/settings_block.h"

namespace {

using namespace ravelin;

constexpr const char* kUsage =
    "usage: make_settings <out-file> [options]\n"
    "  --interval N          UploadInterval (0 Manual, 1..4 = 5..20 minutes)\n"
    "  --local-only          LocalOnly on\n"
    "  --help-shown          HelpShown on\n"
    "  --format xml|csv|N    OutputFormat (0 XML, 2 CSV, or the number given)\n"
    "  --export LIST         export only these values (comma-separated field names\n"
    "                        such as sku1,retail_price or flag numbers 0..20);\n"
    "                        'all' (the default) or 'none'\n"
    "  --server TEXT         FtpServer (host or host:port)\n"
    "  --user TEXT           FtpUserName\n"
    "  --password TEXT       FtpPassword\n"
    "  --directory TEXT      RemoteDirectory\n"
    "  --file-name TEXT      UploadFileName\n"
    "  --default-tag-names   the 24 default element names\n"
    "  --tag-name I=NAME     element name I (0..23); the others get their defaults\n"
    "Texts are given in UTF-8.\n";

// This accepts an optional sign and base-10 digits that fill the whole string, within [min, max];
// an empty string fails because end stays at s. out changes only on success, and the range check
// comes before the narrowing cast.
bool ParseInt(const char* s, long min, long max, std::int32_t& out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  if (errno != 0 || end == s || *end != '\0' || v < min || v > max) return false;
  out = static_cast<std::int32_t>(v);
  return true;
}

// The exclusion flag of a field name or flag number; -1 when there is none.
int FlagOf(std::string_view item) {
  std::int32_t n;
  // A number is tried first, so "5" means flag 5 directly. Only text that isn't an in-range number
  // is looked up as a field name, returning that value's exclude_flag.
  if (ParseInt(std::string(item).c_str(), 0, kExportFieldCount - 1, n)) return n;
  for (const ExportValue& v : kExportValues)
    if (v.name == item) return v.exclude_flag;
  return -1;
}

bool SetExport(SettingsBlock& block, std::string_view list) {
  const bool all = list == "all";
  // Every flag is reset first, so each --export replaces any earlier one. For "sku1,retail_price",
  // all flags are left out, then those two are marked exported.
  for (auto& flag : block.ExcludeFlags) flag = all ? kFieldExported : kFieldLeftOut;
  if (all || list == "none") return true;
  // Items are cut at each comma, and a trailing comma just ends the loop with an empty rest. An
  // unknown item returns false, leaving the items before it already set.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = list.substr(0, comma);
    const int flag = FlagOf(item);
    if (flag < 0) {
      std::fprintf(stderr, "make_settings: no value with a flag is called %.*s\n",
                   static_cast<int>(item.size()), item.data());
      return false;
    }
    block.ExcludeFlags[flag] = kFieldExported;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return true;
}

bool SetTagName(SettingsBlock& block, std::string_view arg) {
  // The argument splits at the first '=', so a name may itself contain '='. "3=" sets an empty
  // name for slot 3.
  const std::size_t eq = arg.find('=');
  std::int32_t index;
  if (eq == std::string_view::npos ||
      !ParseInt(std::string(arg.substr(0, eq)).c_str(), 0, kTagNameCount - 1, index))
    return false;
  // When slot 0 is empty, the defaults are loaded first, so naming one slot gives the others their
  // defaults. If slot 0 is already filled, by --default-tag-names or an earlier --tag-name, those
  // names are kept.
  if (SlotEmpty(block.TagNames[0])) LoadDefaultTagNames(block);
  SetSlotText(block.TagNames[index], Utf8ToUtf16(arg.substr(eq + 1)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Codes start at 1000 so they can't clash with the characters getopt_long returns, such as '?'
  // for an unknown option or missing argument, which the default case rejects.
  enum {
    kInterval = 1000,
    kLocalOnly,
    kHelpShown,
    kFormat,
    kExport,
    kServer,
    kUser,
    kPassword,
    kDirectory,
    kFileName,
    kDefaultTagNames,
    kTagName,
  };
  static const option kOptions[] = {
      {"interval", required_argument, nullptr, kInterval},
      {"local-only", no_argument, nullptr, kLocalOnly},
      {"help-shown", no_argument, nullptr, kHelpShown},
      {"format", required_argument, nullptr, kFormat},
      {"export", required_argument, nullptr, kExport},
      {"server", required_argument, nullptr, kServer},
      {"user", required_argument, nullptr, kUser},
      {"password", required_argument, nullptr, kPassword},
      {"directory", required_argument, nullptr, kDirectory},
      {"file-name", required_argument, nullptr, kFileName},
      {"default-tag-names", no_argument, nullptr, kDefaultTagNames},
      {"tag-name", required_argument, nullptr, kTagName},
      {nullptr, 0, nullptr, 0},
  };
  // make_unique value-initialises the block before any option changes it.
  auto block = std::make_unique<SettingsBlock>();
  bool ok = true;
  // The empty short-option string allows only long options, and the loop stops at the first option
  // that fails.
  for (int c; ok && (c = ::getopt_long(argc, argv, "", kOptions, nullptr)) != -1;) {
    switch (c) {
      case kInterval:
        // Any 32-bit value is stored as given, not only those the usage lists.
        ok = ParseInt(optarg, INT32_MIN, INT32_MAX, block->UploadInterval);
        break;
      case kLocalOnly:
        block->LocalOnly = kSwitchOn;
        break;
      case kHelpShown:
        block->HelpShown = kSwitchOn;
        break;
      case kFormat:
        if (std::strcmp(optarg, "xml") == 0)
          block->OutputFormat = kOutputXml;
        else if (std::strcmp(optarg, "csv") == 0)
          block->OutputFormat = kOutputCsv;
        else
          ok = ParseInt(optarg, INT32_MIN, INT32_MAX, block->OutputFormat);
        break;
      case kExport:
        ok = SetExport(*block, optarg);
        break;
      case kServer:
        SetSlotText(block->FtpServer, Utf8ToUtf16(optarg));
        break;
      case kUser:
        SetSlotText(block->FtpUserName, Utf8ToUtf16(optarg));
        break;
      case kPassword:
        SetSlotText(block->FtpPassword, Utf8ToUtf16(optarg));
        break;
      case kDirectory:
        SetSlotText(block->RemoteDirectory, Utf8ToUtf16(optarg));
        break;
      case kFileName:
        SetSlotText(block->UploadFileName, Utf8ToUtf16(optarg));
        break;
      case kDefaultTagNames:
        LoadDefaultTagNames(*block);
        break;
      case kTagName:
        ok = SetTagName(*block, optarg);
        break;
      default:
        ok = false;
    }
  }
  // Exactly one non-option argument, the output path, must remain. getopt_long moves non-options
  // after the options, so the path may stand anywhere on the command line.
  if (!ok || optind + 1 != argc) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // SaveSettings writes the file from the block itself, so this tool never handles offsets.
  if (!SaveSettings(*block, argv[optind])) {
    std::fprintf(stderr, "make_settings: cannot write %s\n", argv[optind]);
    return 1;
  }
  return 0;
}
