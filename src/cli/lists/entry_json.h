// An entry line as the lists' JSON object, written at once: {"name", "size"
// (null when OFFLINE), "date" (null when it is none), "description" (its
// lines)}, with "area" first for a search's hit. A list of a million
// entries writes a million of them, so each is put together in place
// rather than value by value.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "text/json_writer.h"

// Writes the entry's object as the next value of json. area_number 0 leaves
// "area" out; size is the entry's (EntryBytes), -1 for OFFLINE (the lists
// have it already for their counts). lines is room for the description's
// lines, reused. A long_name that is not empty goes out as "long_name"
// after the name, its bytes as the host spelled them.
void WriteEntryObject(JsonWriter& json, int area_number, std::string_view entry, int64_t size,
                      std::vector<std::string_view>& lines, std::string_view long_name = {});
