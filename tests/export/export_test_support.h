#pragma once
// A data folder with a working copy, settings and a session log for the export
// writer tests.
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/app/paths.h"
#include "core/export/export_file.h"
#include "core/export/record_reader.h"
#include "core/log/session_log.h"
#include "core/platform/file.h"
#include "core/settings/settings_block.h"
#include "support/fixed_clock.h"
#include "support/log_lines.h"
#include "support/record_builder.h"
#include "support/temp_dir.h"

namespace ravelin::testing {

// Runs the export of the working copy in `format` as a pass does (ExportFile
// Begin, Write, Commit), with the settings' own OutputFormat left as it was.
// False when the working copy cannot be read or the export failed (logged as
// the pass logs it).
inline bool RunExport(SettingsBlock& settings, const Paths& paths, SessionLog& log, std::int32_t format) {
  const platform::File input = platform::OpenRegularFileForReading(paths.WorkingCopyPath);
  if (!input.is_open()) return false;
  const std::int32_t saved = settings.OutputFormat;
  settings.OutputFormat = format;
  RecordReader records(input);
  ExportFile out;
  bool ok = out.Begin(settings, paths, log);
  if (ok) {
    out.Write(settings, records);
    ok = out.Commit(log);
  }
  settings.OutputFormat = saved;
  return ok;
}
inline bool ExportXml(SettingsBlock& s, const Paths& p, SessionLog& l) {
  return RunExport(s, p, l, kOutputXml);
}
inline bool ExportCsv(SettingsBlock& s, const Paths& p, SessionLog& l) {
  return RunExport(s, p, l, kOutputCsv);
}

// The two writers share their signature, so most behaviours are tested for
// both from one table.
using ExportFunction = bool (*)(SettingsBlock&, const Paths&, SessionLog&);

struct ExportFolder {
  TempDir dir;
  Paths paths;
  SettingsBlock settings;
  SessionLog log;

  ExportFolder() {
    paths = PathsInDataFolder(dir.str());
    std::memset(&settings, 0, sizeof settings);
    LoadDefaultTagNames(settings);
    UseFixedTime(log);
  }

  void WriteWorkingCopy(std::initializer_list<RecordBuilder> records, std::string_view tail = {}) {
    std::string bytes;
    for (const RecordBuilder& r : records) bytes += r.bytes();
    bytes += tail;
    WriteFile(paths.WorkingCopyPath, bytes);
  }

  void SetFileName(std::u16string_view name) { SetSlotText(settings.UploadFileName, name); }
  void ExcludeAll() {
    for (auto& flag : settings.ExcludeFlags) flag = kFieldLeftOut;
  }
  std::string Output(std::string_view name) const { return ReadFile(dir / name); }

  // The log holds exactly one entry with `message`: time-stamp line, message,
  // four blanks.
  bool LoggedOnly(std::u16string_view message) const {
    return LogLines(log) == Entries({Utf16ToUtf8(message)});
  }
};

// Lines joined with CR LF, the last one without.
inline std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string out;
  bool first = true;
  for (std::string_view l : lines) {
    if (!first) out += "\r\n";
    first = false;
    out += l;
  }
  return out;
}

// The records behind the golden files: a fully filled item, an empty record,
// a deleted one, a sparse item whose number needs 64 bits, then a partial
// record that is ignored.
inline void WriteSampleInventory(ExportFolder& f) {
  RecordBuilder full;
  full.Number(1042)
      .Text("description", "Tea & \"Biscuits\" <Caf\xE9's>")
      .Text("sku1", "5012345678900")
      .Text("sku2", "SKU-000042")
      .Text("sku3",
            "ALT\x01"
            "7")
      .Text("sku4", "Supplier ref, NORTHW")
      .Price("cost_price", 2.5)
      .Price("trade_price", 0.125)
      .Price("retail_price", 1.115)
      .Int("quantity", -3)
      .Int("reorder_quantity", 12)
      .Int("tax", 2)
      .Int("display_category", 7)
      .Text("category", "Kitchen & Home")
      .Text("format", "Box")
      .Text("date_added", "14/03/2021")
      .Text("last_used", "02/11/2024 14:33")
      .Text("order_code", "NORTHW/00042")
      .Int("minimum_order", 6)
      .Int("total_sold", 123)
      .Text("location", "Front window, shelf B2")
      .Text("website", "https://shop.example.org/items/1042?a=1&b=2")
      .Text("notes", "Fragile:\twrap twice.");
  RecordBuilder sparse;
  sparse.Number(std::int64_t{1} << 32).Price("cost_price", -3);
  f.WriteWorkingCopy({full, RecordBuilder().Number(0).Text("description", "empty"),
                      RecordBuilder().Number(-7).Text("description", "deleted"), sparse},
                     std::string(500, 'x'));
}

}  // namespace ravelin::testing
