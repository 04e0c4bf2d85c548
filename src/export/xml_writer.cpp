#include "export/xml_writer.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "export/export_pass.h"
#include "export/inventory_record.h"
#include "export/windows1252.h"
#include "export/xml_escape.h"

namespace ravelin {

namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>\r\n"
    "<document>\r\n";
constexpr std::string_view kTail = "</document>";

// One selected value with its opening tag "<name>", its closing tag
// "</name>" CR LF and the longest line it can give.
struct ValueLine {
  const ExportValue* value;
  std::string open;
  std::string close;
  std::size_t max_line;
};

// The element name of a TagNames entry, in the encoding the declaration names.
// It is written as it stands: not checked as an XML name, not escaped, and an
// empty entry gives tags with nothing between the angle brackets.
std::string ElementName(const SettingsBlock& settings, int index) {
  return Windows1252FromUtf16(SlotText(settings.TagNames[index]));
}

void Append(AtomicFile& out, std::string_view s) { out.Append(s.data(), s.size()); }

char* Put(char* p, const std::string& s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

}  // namespace

bool ExportXml(SettingsBlock& settings, const Paths& paths, SessionLog& log) {
  ExportPass pass;
  if (!pass.Begin(settings, paths, log, u"inventor.xml")) return false;

  // The element names are converted once per pass, not per record.
  const std::string item = ElementName(settings, 0);
  const std::string item_open = "<" + item + ">\r\n";
  const std::string item_close = "</" + item + ">\r\n";
  std::array<ValueLine, kExportValueCount> lines;
  int line_count = 0;
  for (const ExportValue& v : kExportValues) {
    if (!IsSelected(v, settings)) continue;
    const std::string name = ElementName(settings, v.tag_index);
    ValueLine& line = lines[line_count++];
    line.value = &v;
    line.open = "<" + name + ">";
    line.close = "</" + name + ">\r\n";
    const std::size_t max_value = v.kind == ValueKind::Text ? kXmlEscapeGrowth * v.room : kMaxPriceText;
    line.max_line = line.open.size() + max_value + line.close.size();
  }

  AtomicFile& out = pass.out();
  Append(out, kHead);
  while (const unsigned char* rec = pass.records().Next()) {
    if (!IsLiveRecord(rec)) continue;
    Append(out, item_open);
    for (int i = 0; i < line_count; ++i) {
      const ValueLine& line = lines[i];
      // Each line is built in place in the output buffer: no copy, no
      // allocation and no system call per line, and no length limit.
      char* const start = out.Reserve(line.max_line);
      char* p = Put(start, line.open);
      if (line.value->kind == ValueKind::Text) {
        // Every text is escaped, the two dates included: an ampersand in a
        // date would otherwise leave the whole file unparsable.
        p = EscapeXmlText(RecordText(rec, *line.value), p);
      } else {
        p = FormatNumberValue(p, rec, *line.value);
      }
      p = Put(p, line.close);
      out.Advance(static_cast<std::size_t>(p - start));
    }
    Append(out, item_close);
  }
  Append(out, kTail);
  return pass.Finish(log);
}

}  // namespace ravelin
