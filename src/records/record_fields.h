// Reading the fields of the host's fixed 256-byte records: the record size
// and the length-prefixed text fields they hold.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/text.h"

// On-disk record size of SFFAREA.DAT, sfnode.dat and SFSYSTEM.DAT.
constexpr std::size_t kHostRecordSize = 256;

// The text stored at offset (a length byte, then the characters), at most
// max_length characters and never past the end of the record.
Text RecordText(const uint8_t* record, std::size_t offset, std::size_t max_length);
