// The whole output of both writers for the sample inventory: every value
// (against the golden files), every optional value off, and values at their
// longest. One table, a row per writer and case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "export_test_support.h"

namespace ravelin::testing {
namespace {

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\" encoding=\"WINDOWS-1252\"?>";

std::string Repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Texts at the full length their width allows, made only of characters that
// grow six-fold in XML, and prices of the largest magnitude.
void WriteLongValues(ExportFolder& f) {
  f.WriteWorkingCopy({RecordBuilder()
                          .Number(1)
                          .Text("description", std::string(81, '\''))
                          .Text("location", std::string(199, '"'))
                          .Text("website", std::string(907, '&'))
                          .Price("cost_price", 1e300)
                          .Price("retail_price", -1e300)});
  f.ExcludeAll();
  for (int flag : {4, 6, 19, 20}) f.settings.ExcludeFlags[flag] = kFieldExported;
}

void EveryOptionalValueOff(ExportFolder& f) {
  WriteSampleInventory(f);
  f.ExcludeAll();
}

const std::string k300Digits = "10000000000000001" + std::string(284, '0');

struct OutputCase {
  const char* name;
  ExportFunction run;
  const char* file;
  std::function<void(ExportFolder&)> setup;
  std::function<std::string()> expected;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class ExportOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ExportOutput, IsExactlyTheExpectedBytes) {
  const OutputCase& c = GetParam();
  ExportFolder f;
  c.setup(f);
  ASSERT_TRUE(c.run(f.settings, f.paths, f.log));
  EXPECT_EQ(f.Output(c.file), c.expected());
  EXPECT_EQ(f.log.LineCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothWriters, ExportOutput,
    ::testing::Values(
        OutputCase{"XmlEveryValue", ExportXml, "inventor.xml", WriteSampleInventory,
                   [] { return ReadFile(RAVELIN_EXPORT_GOLDEN_DIR "/all_fields.xml"); }},
        OutputCase{"CsvEveryValue", ExportCsv, "inventor.csv", WriteSampleInventory,
                   [] { return ReadFile(RAVELIN_EXPORT_GOLDEN_DIR "/all_fields.csv"); }},
        OutputCase{"XmlEveryOptionalValueOff", ExportXml, "inventor.xml", EveryOptionalValueOff,
                   [] {
                     return CrLf(
                         {kDeclaration, "<document>", "<item>", "<number>1042</number>",
                          "<description>Tea &amp; &quot;Biscuits&quot; &lt;Caf\xE9&apos;s&gt;</description>",
                          "</item>", "<item>", "<number>4294967296</number>", "<description></description>",
                          "</item>", "</document>"});
                   }},
        OutputCase{"CsvEveryOptionalValueOff", ExportCsv, "inventor.csv", EveryOptionalValueOff,
                   [] { return std::string("1042,Tea & \"Biscuits\" <Caf\xE9's>\r\n4294967296,\r\n"); }},
        OutputCase{"XmlLongValues", ExportXml, "inventor.xml", WriteLongValues,
                   [] {
                     return CrLf({kDeclaration, "<document>", "<item>", "<number>1</number>",
                                  "<description>" + Repeat("&apos;", 81) + "</description>",
                                  "<cost_price>" + k300Digits + ".00</cost_price>",
                                  "<retail_price>-" + k300Digits + ".00</retail_price>",
                                  "<location>" + Repeat("&quot;", 199) + "</location>",
                                  "<website>" + Repeat("&amp;", 907) + "</website>", "</item>",
                                  "</document>"});
                   }},
        OutputCase{"CsvLongValues", ExportCsv, "inventor.csv", WriteLongValues,
                   [] {
                     return "1," + std::string(81, '\'') + "," + k300Digits + ".00,-" + k300Digits + ".00," +
                            std::string(199, '"') + "," + std::string(907, '&') + "\r\n";
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// Records of many shapes: texts full to their width (the last one reaching
// the record's end), texts cut by a zero byte, characters to escape next to
// the ends of fields and of 16-byte blocks, deleted items.
std::vector<RecordBuilder> Shapes() {
  std::vector<RecordBuilder> shapes;
  for (int i = 0; i < 23; ++i) {
    RecordBuilder r;
    r.Number(i % 5 == 4 ? -i : 1000 + i);
    int k = 0;
    for (const ExportValue& v : kExportValues) {
      ++k;
      if (v.kind == ValueKind::Text) {
        std::string text(static_cast<std::size_t>((i * 7 + k * 13) % (v.width + 1)),
                         static_cast<char>('a' + k));
        if (!text.empty()) text[(i + k) % text.size()] = "&<>\"'\t\x01\xE9"[(i + k) % 8];
        if (i % 6 == 0) text.assign(v.width, static_cast<char>(i % 2 ? '\xA0' : '&'));
        r.Text(v.name, text);
      } else if (v.kind == ValueKind::Price) {
        r.Price(v.name, (i * 1013 + k) / 8.0);
      } else if (v.kind == ValueKind::Int32) {
        r.Int(v.name, i * 100003 - k);
      }
    }
    shapes.push_back(r);
  }
  return shapes;
}

// A list that spans many blocks of the read and of the export file gives the
// bytes of its records written one by one: no record or piece of output is
// lost, doubled or torn where a block ends.
TEST(ExportOutputAcrossBlocks, IsTheRecordsWrittenOneByOne) {
  const std::vector<RecordBuilder> shapes = Shapes();
  const struct {
    ExportFunction run;
    const char* file;
  } writers[] = {{ExportXml, "inventor.xml"}, {ExportCsv, "inventor.csv"}};
  for (const auto& [run, file] : writers) {
    std::vector<std::string> alone;
    std::string head, tail;
    for (const RecordBuilder& r : shapes) {
      ExportFolder f;
      f.WriteWorkingCopy({r});
      ASSERT_TRUE(run(f.settings, f.paths, f.log));
      ExportFolder empty;
      empty.WriteWorkingCopy({});
      ASSERT_TRUE(run(empty.settings, empty.paths, empty.log));
      const std::string none = empty.Output(file);  // the declaration and the root element only
      head = none.substr(0, none.find("</document>"));
      tail = none.substr(head.size());
      const std::string one = f.Output(file);
      alone.push_back(one.substr(head.size(), one.size() - head.size() - tail.size()));
    }
    ExportFolder f;
    std::string bytes, expected = head;
    for (int i = 0; i < 2500; ++i) {
      bytes += shapes[static_cast<std::size_t>(i * 7 % 23)].bytes();
      expected += alone[static_cast<std::size_t>(i * 7 % 23)];
    }
    expected += tail;
    WriteFile(f.paths.WorkingCopyPath, bytes + "partial");
    ASSERT_TRUE(run(f.settings, f.paths, f.log));
    EXPECT_GT(expected.size(), 2 * AtomicFile::kBufferSize) << file;
    EXPECT_TRUE(f.Output(file) == expected) << file;
  }
}

}  // namespace
}  // namespace ravelin::testing
