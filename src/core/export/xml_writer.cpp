#include "core/export/xml_writer.h"

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "core/common/windows1252.h"
#include "core/export/inventory_record.h"
#include "core/export/text_field.h"

namespace ravelin {

namespace {

constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>\r\n"
    "<document>\r\n";
constexpr std::string_view kTail = "</document>";

// A fixed piece of markup (a tag, a line of the wrapping element), stored
// padded to whole 16-byte blocks and copied block by block: a short copy of
// known block size costs a few vector moves where a call to memcpy would cost
// more than the copy. Up to kPieceSlack bytes past its end are written too;
// what follows overwrites them, and every reservation in the output buffer
// includes that slack.
constexpr std::size_t kPieceBlock = 16;
constexpr std::size_t kPieceSlack = kPieceBlock - 1;

class Piece {
 public:
  Piece() = default;
  explicit Piece(std::string text) : size_(text.size()), text_(std::move(text)) {
    text_.resize((size_ + kPieceBlock - 1) / kPieceBlock * kPieceBlock);
  }
  std::size_t size() const { return size_; }
  char* CopyTo(char* out) const {
    for (std::size_t i = 0; i < size_; i += kPieceBlock) std::memcpy(out + i, text_.data() + i, kPieceBlock);
    return out + size_;
  }

 private:
  std::size_t size_ = 0;
  std::string text_;
};

// One selected value with its opening tag "<name>", its closing tag
// "</name>" CR LF and the room its line may take in the output buffer.
struct ValueLine {
  const ExportValue* value;
  Piece open;
  Piece close;
  std::size_t max_line;
};

// The element name of a TagNames entry, in the encoding the declaration names.
// It is written as it stands: not checked as an XML name, not escaped, and an
// empty entry gives tags with nothing between the angle brackets.
std::string ElementName(const SettingsBlock& settings, int index) {
  return Windows1252FromUtf16(SlotText(settings.TagNames[index]));
}

void Append(AtomicFile& out, std::string_view s) { out.Append(s.data(), s.size()); }

void Append(AtomicFile& out, const Piece& piece) {
  char* const start = out.Reserve(piece.size() + kPieceSlack);
  out.Advance(static_cast<std::size_t>(piece.CopyTo(start) - start));
}

}  // namespace

std::uint64_t WriteXml(const SettingsBlock& settings, RecordReader& records, AtomicFile& out) {
  // The element names are converted once per pass, not per record.
  const std::string item = ElementName(settings, 0);
  const Piece item_open("<" + item + ">\r\n");
  const Piece item_close("</" + item + ">\r\n");
  std::array<ValueLine, kExportValueCount> lines;
  int line_count = 0;
  for (const ExportValue& v : kExportValues) {
    if (!IsSelected(v, settings)) continue;
    const std::string name = ElementName(settings, v.tag_index);
    ValueLine& line = lines[line_count++];
    line.value = &v;
    line.open = Piece("<" + name + ">");
    line.close = Piece("</" + name + ">\r\n");
    const std::size_t max_value = v.kind == ValueKind::Text ? kXmlEscapeGrowth * v.width : kMaxPriceText;
    // The value's own blocks reach at most kTextScanSlack past its end, where
    // the closing tag and its slack go.
    static_assert(kTextScanSlack <= kPieceSlack);
    line.max_line = line.open.size() + kPieceSlack + max_value + line.close.size() + kPieceSlack;
  }

  Append(out, kHead);
  std::uint64_t items = 0;
  while (const unsigned char* rec = records.Next()) {
    if (!IsLiveRecord(rec)) continue;
    ++items;
    Append(out, item_open);
    for (int i = 0; i < line_count; ++i) {
      const ValueLine& line = lines[i];
      // Each line is built in place in the output buffer: no copy, no
      // allocation and no system call per line, and no length limit.
      char* const start = out.Reserve(line.max_line);
      char* p = line.open.CopyTo(start);
      if (line.value->kind == ValueKind::Text) {
        // Every text is escaped, the two dates included: an ampersand in a
        // date would otherwise leave the whole file unparsable.
        p = EscapeXmlFieldText(rec + line.value->offset, line.value->width, p);
      } else {
        p = FormatNumberValue(p, rec, *line.value);
      }
      p = line.close.CopyTo(p);
      out.Advance(static_cast<std::size_t>(p - start));
    }
    Append(out, item_close);
  }
  Append(out, kTail);
  return items;
}

}  // namespace ravelin
