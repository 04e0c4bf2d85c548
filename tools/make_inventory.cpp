// Writes a realistic inventory file for demos, benchmarks and tests.
//
//   make_inventory <out-file> <records> [seed]
//
// The same seed always gives the same bytes. About 85 in 100 records are live
// items; the others are empty (number 0) or deleted (negative number), as in a
// shop file that has seen years of use. Texts have shop-like lengths; a few
// web addresses and notes are long, some texts hold characters that XML must
// escape and some hold Windows-1252 letters beyond ASCII (é, £, ü, ...).
// Prices carry cents.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/export/inventory_record.h"

namespace {

using ravelin::ExportValue;
using ravelin::kExportValues;
using ravelin::kRecordSize;

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  // Each call to Next adds a fixed step to the state and mixes the sum. The state starts as the
  // seed itself, so one seed always yields the same sequence of 64-bit values.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n).
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  // Percent(p) is true when a draw from 0..99 falls below p, so it holds in about p calls out of
  // 100. Percent(0) is never true and Percent(100) always is.
  bool Percent(std::uint32_t p) { return Below(100) < p; }
  // N is deduced from the array itself, so the index from Below(N) always lies inside the list.
  // Every entry is equally likely, so repeated entries such as the empty extras weigh more.
  template <std::size_t N>
  const char* Pick(const char* const (&list)[N]) {
    return list[Below(N)];
  }

 private:
  std::uint64_t state_;
};

// Adjectives start each description, and the hex-escaped entries supply the letters beyond ASCII.
// One entry is split after its escape because a hex escape swallows every following hex digit, and
// a, d and e are hex digits.
constexpr const char* kAdjectives[] = {"Classic",
                                       "Vintage",
                                       "Deluxe",
                                       "Large",
                                       "Small",
                                       "Blue",
                                       "Red",
                                       "Green",
                                       "Antique",
                                       "Handmade",
                                       "Organic",
                                       "Signed",
                                       "First edition",
                                       "Limited",
                                       "Remastered",
                                       "Pocket",
                                       "Illustrated",
                                       "Boxed",
                                       "Caf\xE9",
                                       "Cr\xE8me",
                                       "Na\xEFve",
                                       "Gr\xFCn",
                                       "Se\xF1or",
                                       "Fa\xE7"
                                       "ade"};
constexpr const char* kNouns[] = {
    "Teapot",       "Guitar strings", "Atlas",       "Cookbook",  "Puzzle",      "Candle",
    "Notebook",     "Vinyl record",   "Chess set",   "Lamp",      "Scarf",       "Map of the coast",
    "Garden tools", "Jigsaw",         "Mug",         "Postcards", "Field guide", "Songbook",
    "Compass",      "Tin whistle",    "Biscuit tin", "Poster",    "Fountain pen"};
// Four of the seventeen suffixes are empty, so about 4 descriptions in 17 get none. Others carry
// &, <, > and quotes to exercise XML escaping. The two hex-escaped ones are split before 5 and 2
// for the same hex-digit reason as in kAdjectives.
constexpr const char* kExtras[] = {"",
                                   "",
                                   "",
                                   "",
                                   " & saucer",
                                   " (2nd copy)",
                                   " \"as new\"",
                                   " - shop's pick",
                                   " <damaged box>",
                                   " for 3+ years",
                                   " 50% off",
                                   " \x80"
                                   "5 voucher",
                                   " \xA3"
                                   "2 extra",
                                   " & more",
                                   " 'mint'"};
constexpr const char* kCategories[] = {"Books",        "Music",       "Kitchen & Home", "Garden",
                                       "Toys & Games", "Stationery",  "Gifts",          "Maps",
                                       "Crafts",       "Second-hand", "Local produce",  "Clothing"};
// The empty last entry leaves the format field empty in about 1 record in 10.
constexpr const char* kFormats[] = {"Paperback", "Hardback",  "CD",  "LP",  "DVD",
                                    "Each",      "Pack of 6", "Box", "Set", ""};
// These codes serve both the order_code field and the occasional supplier reference in sku4.
constexpr const char* kSuppliers[] = {"NORTHW", "BRKSTN", "HALEWD", "MERIDN", "OAKFLD", "RIVRSD"};
constexpr const char* kLocations[] = {"Front window", "Till counter", "Back room", "Stock room",
                                      "Upstairs",     "Basement",     "Cellar"};
constexpr const char* kNotes[] = {"Reorder before Christmas.",
                                  "Customer asked to hold one.",
                                  "Fragile: wrap twice.",
                                  "Price check with supplier.",
                                  "Seasonal item.",
                                  "Sells well at weekends.",
                                  "Do not discount < cost.",
                                  "Ask Jo about the \"special\" edition."};
// These are the parameter names for the long tracking addresses built in MakeRecord.
constexpr const char* kWords[] = {"colour",     "size",       "ref",     "page", "session", "lang",
                                  "utm_source", "utm_medium", "variant", "sort", "filter",  "view"};

// Appends printf-formatted text to a fixed field buffer.
class Text {
 public:
  // limit is the most characters the text may hold. MakeRecord passes Room(field), which is the
  // field width less one byte for the terminating zero.
  explicit Text(std::size_t limit) : limit_(limit) {}
  // Characters are copied one by one, and whatever would pass the limit is silently dropped. A
  // chain of Add and Format calls therefore never grows past the field, and a long text simply
  // ends mid-word.
  Text& Add(std::string_view s) {
    for (char c : s)
      if (text_.size() < limit_) text_ += c;
    return *this;
  }
  template <typename... A>
  Text& Format(const char* fmt, A... args) {
    // Output is formatted into a 256-byte buffer first, where snprintf cuts anything longer; Add
    // then applies the field limit.
    char buf[256];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return Add(buf);
  }
  // The loops that build long texts stop on this, so they end once the text holds exactly limit
  // characters.
  bool Full() const { return text_.size() >= limit_; }
  const std::string& str() const { return text_; }

 private:
  std::size_t limit_;
  std::string text_;
};

// The lookup is a linear search of kExportValues by name, repeated on every Put, PutNumber and
// Room call. An unknown name ends the program with status 2 on the first record that uses it.
const ExportValue& Field(std::string_view name) {
  for (const auto& v : kExportValues)
    if (v.name == name) return v;
  std::fprintf(stderr, "make_inventory: no field %.*s\n", static_cast<int>(name.size()), name.data());
  std::exit(2);
}

class RecordWriter {
 public:
  // rec must point at kRecordSize bytes that MakeRecord has already zeroed. The writer only fills
  // fields and relies on those zeros for terminators and for fields it leaves unset.
  explicit RecordWriter(unsigned char* rec) : rec_(rec) {}
  void Put(std::string_view field, const std::string& text) {
    const ExportValue& v = Field(field);
    // The text and its zero byte stay inside the field's width.
    const std::size_t n = text.size() < v.width ? text.size() : v.width - 1u;
    std::memcpy(rec_ + v.offset, text.data(), n);
  }
  template <typename T>
  void PutNumber(std::string_view field, T value) {
    // The value's raw sizeof(T) bytes are copied in host byte order, so the argument type sets the
    // stored width: int64 for number, double for prices, int32 for the counts.
    std::memcpy(rec_ + Field(field).offset, &value, sizeof value);
  }

 private:
  unsigned char* rec_;
};

std::size_t Room(std::string_view field) { return Field(field).width - 1u; }

// The record's bytes depend only on the draws taken from rnd, in the order below. The same seed
// and item sequence therefore reproduce the file.
void MakeRecord(Random& rnd, std::int64_t item, unsigned char* rec) {
  std::memset(rec, 0, kRecordSize);
  RecordWriter w(rec);
  // One draw from 0..99 picks the kind: 0..7 (8 in 100) give an empty record, 8..14 (7 in 100) a
  // deleted one with the negated item number, and the rest a live item. Deleted records still get
  // every field below.
  const std::uint32_t kind = rnd.Below(100);
  std::int64_t number = item;
  if (kind < 8)
    number = 0;  // never used
  else if (kind < 15)
    number = -item;  // deleted
  w.PutNumber("number", number);
  // An empty record stays all zero apart from its number and takes no further draws.
  if (number == 0) return;

  Text desc(Room("description"));
  desc.Add(rnd.Pick(kAdjectives)).Add(" ").Add(rnd.Pick(kNouns)).Add(rnd.Pick(kExtras));
  if (rnd.Percent(20)) desc.Format(", volume %u", rnd.Below(12) + 1);
  w.Put("description", desc.str());

  // A draw of 42 gives "5000000000042": the prefix 50 plus 11 zero-padded digits, 13 characters in
  // all.
  w.Put("sku1", Text(Room("sku1")).Format("50%011" PRIu64, rnd.Next() % 100000000000ULL).str());
  w.Put("sku2", Text(Room("sku2")).Format("SKU-%06u", rnd.Below(1000000)).str());
  if (rnd.Percent(40))
    w.Put("sku3", Text(Room("sku3")).Format("ALT/%u/%c", rnd.Below(9999), 'A' + rnd.Below(26)).str());
  if (rnd.Percent(15))
    w.Put("sku4",
          Text(Room("sku4")).Format("Supplier ref %s-%u", rnd.Pick(kSuppliers), rnd.Below(100000)).str());

  // All three prices derive from one cost in whole cents, 50..20049. For a cost of 1234,
  // cost_price is 12.34, trade is 1234 + 308 = 1542, so 15.42, and retail is 2468 less 0..4 cents,
  // so 24.64 to 24.68.
  const std::uint32_t cost_cents = 50 + rnd.Below(20000);
  w.PutNumber("cost_price", cost_cents / 100.0);
  w.PutNumber("trade_price", (cost_cents + cost_cents / 4) / 100.0);
  w.PutNumber("retail_price", (cost_cents * 2 - rnd.Below(5)) / 100.0);
  // In 3 records in 100, 260 is subtracted from 0..249, giving -260..-11, a stock count below
  // zero.
  w.PutNumber("quantity", static_cast<std::int32_t>(rnd.Below(250)) - (rnd.Percent(3) ? 260 : 0));
  w.PutNumber("reorder_quantity", static_cast<std::int32_t>(rnd.Below(25)));
  w.PutNumber("tax", static_cast<std::int32_t>(rnd.Below(3)));
  w.PutNumber("display_category", static_cast<std::int32_t>(rnd.Below(40)));
  w.PutNumber("minimum_order", static_cast<std::int32_t>(1 + rnd.Below(12)));
  w.PutNumber("total_sold", static_cast<std::int32_t>(rnd.Below(6000)));

  w.Put("category", rnd.Pick(kCategories));
  w.Put("format", rnd.Pick(kFormats));
  // The day stays within 1..28 so every month accepts it, and the text orders day, month, then
  // year.
  w.Put("date_added",
        Text(Room("date_added"))
            .Format("%02u/%02u/%04u", 1 + rnd.Below(28), 1 + rnd.Below(12), 2005 + rnd.Below(20))
            .str());
  // last_used stays empty in 15 records in 100. When set, its hour is 8..18 and its minute 0..59.
  if (rnd.Percent(85))
    w.Put("last_used", Text(Room("last_used"))
                           .Format("%02u/%02u/%04u %02u:%02u", 1 + rnd.Below(28), 1 + rnd.Below(12),
                                   2020 + rnd.Below(6), 8 + rnd.Below(11), rnd.Below(60))
                           .str());
  w.Put("order_code",
        Text(Room("order_code")).Format("%s/%05u", rnd.Pick(kSuppliers), rnd.Below(100000)).str());

  Text location(Room("location"));
  location.Add(rnd.Pick(kLocations)).Format(", shelf %c%u", 'A' + rnd.Below(8), 1 + rnd.Below(20));
  // Each appended segment adds characters, so the loop ends with the location filling the field's
  // whole room.
  if (rnd.Percent(3))  // a long description of where the item is kept
    while (!location.Full()) location.Format("; then box %u behind the %s", rnd.Below(50), rnd.Pick(kNouns));
  w.Put("location", location.str());

  Text website(Room("website"));
  // 30 items in 100 get no website. Of the rest, 5 in 100 take the long form: a first
  // "?name=value", then "&name=value" pairs until the room is full, so the last pair is usually
  // cut.
  if (rnd.Percent(70)) {
    website.Format("https://shop.example.org/items/%" PRId64, item);
    if (rnd.Percent(5)) {  // a long tracking address, full of ampersands
      website.Format("?%s=%u", rnd.Pick(kWords), rnd.Below(1000));
      while (!website.Full()) website.Format("&%s=%u", rnd.Pick(kWords), rnd.Below(100000));
    }
  }
  w.Put("website", website.str());

  Text notes(Room("notes"));
  // Notes appear in 35 records in 100. One in ten of those repeats notes until the field is full.
  if (rnd.Percent(35)) {
    notes.Add(rnd.Pick(kNotes));
    if (rnd.Percent(10))
      while (!notes.Full()) notes.Add(" ").Add(rnd.Pick(kNotes));
  }
  w.Put("notes", notes.str());
}

// A leading digit is required, so empty text, signs and spaces fail; strtoull itself would accept
// "-1" and wrap it. Overflow sets ERANGE, and any trailing character fails the end check.
bool ParseCount(const char* s, std::uint64_t& out) {
  if (s == nullptr || *s < '0' || *s > '9') return false;
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(s, &end, 10);
  return errno == 0 && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t records = 0;
  // Without a seed argument the seed is 1, so runs without one give identical files.
  std::uint64_t seed = 1;
  if (argc < 3 || argc > 4 || !ParseCount(argv[2], records) || (argc == 4 && !ParseCount(argv[3], seed))) {
    std::fprintf(stderr, "usage: make_inventory <out-file> <records> [seed]\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "make_inventory: cannot create %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  // The 1 MiB buffer lets the stream gather many records per system write. Being static keeps it
  // off the stack and alive until fclose.
  static char out_buffer[1 << 20];
  std::setvbuf(out, out_buffer, _IOFBF, sizeof out_buffer);
  Random rnd(seed);
  unsigned char rec[kRecordSize];
  // Item numbers run from 1 to records. A short write stops the loop, and the error is then picked
  // up by ferror below.
  for (std::uint64_t i = 0; i < records; ++i) {
    MakeRecord(rnd, static_cast<std::int64_t>(i + 1), rec);
    if (std::fwrite(rec, 1, kRecordSize, out) != kRecordSize) break;
  }
  // ferror is read before fclose because the stream can't be queried once closed. fclose also
  // flushes the buffer, so a failure there is reported too.
  const bool write_failed = std::ferror(out) != 0;
  if (std::fclose(out) != 0 || write_failed) {
    std::fprintf(stderr, "make_inventory: cannot write %s: %s\n", argv[1], std::strerror(errno));
    return 1;
  }
  return 0;
}
