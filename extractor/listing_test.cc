#include "extractor/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace extractor {
namespace {

using namespace std::string_literals;

TEST(ListingTest, TableColumns) {
  EXPECT_EQ(ListingHead(), "      Size      Packed  Saved  Name");
  EXPECT_EQ(ListingRule(), "----------  ----------  -----  ----");
  const struct {
    pak::TPAKItem item;
    const char* line;
  } cases[] = {
      {pak::MakeItem("readme.txt", 5, 1000, 250), "      1000         250    75%  readme.txt"},
      {pak::MakeItem("grew.bin", 5, 100, 111), "       100         111   -11%  grew.bin"},
      {pak::MakeItem("same.txt", 5, 17, 17), "        17          17     0%  same.txt"},
      {pak::MakeItem("rounded.lua", 5, 13, 21), "        13          21   -62%  rounded.lua"},
      {pak::MakeItem("data/", 0, 0, 0), "         0           0    dir  data/"},
      {pak::MakeItem("empty", 5, 0, 9), "         0           9    dir  empty"},
      {pak::MakeItem("huge", 5, 4294967295u, 1), "4294967295           1   100%  huge"},
  };
  for (const auto& c : cases) EXPECT_EQ(ListingLine(c.item, c.item.Name), c.line);
  EXPECT_EQ(ListingTotal(2000, 500, 3), "      2000         500    75%  3 entries");
  EXPECT_EQ(ListingTotal(61, 91, 5), "        61          91   -49%  5 entries");
  EXPECT_EQ(ListingTotal(0, 0, 1), "         0           0      -  1 entry");
}

TEST(ListingTest, JsonCarriesNamesThatAreNotUtf8AsHexToo) {
  const struct {
    std::string name;
    std::string fields;
  } cases[] = {
      {"data/a.txt", R"("name":"data/a.txt")"},
      {"caf\xC3\xA9 \"q\" \\", R"("name":"caf)"
                               "\xC3\xA9"
                               R"( \"q\" \\")"},
      {"tab\tnul\0"s, R"("name":"tab\u0009nul\u0000")"},
      {"caf\xE9", R"("name":"caf)"
                  "\xEF\xBF\xBD"
                  R"(","name_hex":"636166e9")"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNameFields(c.name), c.fields);
  EXPECT_EQ(JsonEntry(pak::MakeItem("d/", 0, 0, 0), "d/"),
            R"({"name":"d/","size":0,"packed_size":0,"offset":0,"folder":true})");
  EXPECT_EQ(JsonEntry(pak::MakeItem("f", 5, 10, 7), "f"),
            R"({"name":"f","size":10,"packed_size":7,"offset":5,"folder":false})");
}

// Every code point a terminal is not shown is escaped, so a name cannot turn
// a line around or hide itself on the terminal the document is read on; a
// code point above U+FFFF becomes its surrogate pair.
TEST(ListingTest, JsonEscapesEveryCodePointATerminalIsNotShown) {
  const struct {
    std::string name;
    std::string fields;
  } cases[] = {
      {"a\xE2\x80\xAE"
       "cod.exe",
       R"("name":"a\u202Ecod.exe")"},                              // right-to-left override
      {"\xE2\x81\xA6x\xE2\x81\xA9", R"("name":"\u2066x\u2069")"},  // isolates
      {"\xEF\xBB\xBF"
       "bom",
       R"("name":"\uFEFFbom")"},                               // zero width no-break space
      {"soft\xC2\xADhyphen", R"("name":"soft\u00ADhyphen")"},  // soft hyphen
      {"line\xE2\x80\xA8"
       "end",
       R"("name":"line\u2028end")"},                     // line separator
      {"\xCD\xB8", R"("name":"\u0378")"},                // unassigned
      {"\xEE\x80\x80", R"("name":"\uE000")"},            // private use
      {"\xF3\xB0\x80\x80", R"("name":"\uDB80\uDC00")"},  // private use, plane 15
      {"\xF4\x8F\xBF\xBD", R"("name":"\uDBFF\uDFFD")"},  // private use, plane 16
      {"\xC2\x9B", R"("name":"\u009B")"},                // C1 control
      {"\xF0\x9F\x98\x80 \xE4\xB8\xAD \xC3\xBC",
       "\"name\":\"\xF0\x9F\x98\x80 \xE4\xB8\xAD \xC3\xBC\""},  // shown
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNameFields(c.name), c.fields) << c.fields;
}

// A long hostile name goes out in pieces of bounded size that join to what
// its parts give one by one: nothing is lost or escaped twice where a
// piece ends, whatever falls there (an escape, a 4-byte sequence, a stray
// byte), and the hex form follows whole.
TEST(ListingTest, ALongNameIsWrittenInPiecesThatJoinToItsJsonForm) {
  // 12 bytes, 3 + 6 + 4 + 6 + 6 + 4 + 2 = 31 bytes of JSON (+ U+FFFD, 3).
  const std::string unit = "a\x01\xF0\x9F\x98\x80\"\xFF\xE2\x80\xAE\\"s;
  const std::string unit_json = "a\\u0001\xF0\x9F\x98\x80\\\"\xEF\xBF\xBD\\u202E\\\\";
  std::string unit_hex =
      "6101f09f9880"
      "22ffe280ae5c";
  const size_t repeats = 50000;  // 600 KB of name, 1.55 MB of JSON
  std::string name;
  std::string json_name;
  std::string hex;
  for (size_t i = 0; i < repeats; ++i) {
    name += unit;
    json_name += unit_json;
    hex += unit_hex;
  }
  const pak::TPAKItem item = pak::MakeItem(name, 5, 10, 7);
  std::string joined;
  size_t largest_piece = 0;
  WriteJsonEntry(item, name, [&](std::string_view piece) {
    joined.append(piece);
    largest_piece = std::max(largest_piece, piece.size());
  });
  EXPECT_EQ(joined, "{\"name\":\"" + json_name + "\",\"name_hex\":\"" + hex +
                        R"(","size":10,"packed_size":7,"offset":5,"folder":false})");
  EXPECT_EQ(joined, JsonEntry(item, name));
  EXPECT_LE(largest_piece, 65 * 1024u);
}

}  // namespace
}  // namespace extractor
