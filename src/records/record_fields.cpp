/*
 * Decodes a length-prefixed text field from a raw 256-byte record.
 */
#include "records/record_fields.h"

#include <algorithm>
#include <string_view>

Text RecordText(const uint8_t* record, std::size_t offset, std::size_t max_length) {
  std::size_t length = record[offset];
  // At offset 250 a stored length of 40 is cut to 5.
  length = std::min({length, max_length, kHostRecordSize - offset - 1});
  return Text(std::string_view(reinterpret_cast<const char*>(record) + offset + 1, length));
}
