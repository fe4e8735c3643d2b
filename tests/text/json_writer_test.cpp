#include "text/json_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/cp437.h"
#include "support/host_builder.h"
#include "support/run_binary.h"

TEST(JsonWriter, StringsAreEscapedAndAlwaysValidUtf8) {
  struct Case {
    std::string text;
    std::string json;
  } const cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\" \\ there", "\"say \\\"hi\\\" \\\\ there\""},
      {std::string("\0\1\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\\u007f\""},
      {"\r\n\t", "\"\\u000d\\u000a\\u0009\""},
      {"caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80\""},
      // Bytes outside well-formed UTF-8: a lone high byte, a cut character,
      // an overlong slash, a surrogate.
      {"a\x82" "b", "\"a\xEF\xBF\xBD" "b\""},
      {"\xE2\x94", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.text;
  }
}

// A code page 437 text goes out as the JSON string of its UTF-8 glyphs.
TEST(JsonWriter, Cp437StringsAreTheStringsOfTheirGlyphs) {
  std::string text = "plain \"quoted\" back\\slash ";
  for (int c = 0; c < 256; ++c) {
    text += static_cast<char>(c);
    text += std::string(c % 18, 'x');
  }
  std::string utf8;
  AppendCp437AsUtf8(utf8, text);
  std::string want;
  AppendJsonString(want, utf8);
  TextOut out;
  AppendCp437JsonString(out, text);
  EXPECT_EQ(out.view(), want);
  char room[Cp437JsonRoom(3)];
  EXPECT_EQ(std::string_view(room, WriteCp437JsonString(room, "\x01\"\xFF") - room),
            "\"\xE2\x98\xBA\\\"\xC2\xA0\"");
}

// What a JSON parser makes of the writer's text.
TEST(JsonWriter, NestedValuesParseAsWritten) {
  TextOut text;
  JsonWriter json(text);
  json.BeginObject();
  json.Key("areas");
  json.BeginArray();
  for (int i = 1; i <= 2; ++i) {
    json.BeginObject();
    json.Key("number");
    json.Number(i);
    json.Key("size");
    if (i == 1) json.Null(); else json.Number(-12345678901LL);
    json.Key("lines");
    json.BeginArray();
    json.String("x\x01\"");
    json.String("\xE2\x94\x80\xFF");
    json.EndArray();
    json.Key("empty");
    json.BeginArray();
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.Key("none");
  json.BeginObject();
  json.EndObject();
  json.EndObject();
  const std::string out(text.view());
  HostBuilder host;
  host.WriteFile("out.json", out);
  BinaryOutcome parsed = RunBinary(
      "/usr/bin/python3", host.root(),
      {"-c", "import json,sys; print(json.dumps(json.load(open('out.json', encoding='utf-8')), "
             "sort_keys=True))"});
  ASSERT_EQ(parsed.status, 0) << parsed.err << out;
  EXPECT_EQ(parsed.out,
            "{\"areas\": [{\"empty\": [], \"lines\": [\"x\\u0001\\\"\", \"\\u2500\\ufffd\"], "
            "\"number\": 1, \"size\": null}, {\"empty\": [], \"lines\": [\"x\\u0001\\\"\", "
            "\"\\u2500\\ufffd\"], \"number\": 2, \"size\": -12345678901}], \"none\": {}}\n");
}
