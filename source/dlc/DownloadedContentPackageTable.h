#pragma once

// The package table built into the program for the downloaded-content
// handler: a u32 record count N, N archive records of 20 bytes, a
// terminating record whose byte 19 is the file-record count F, then F file
// records of 36 bytes. The game ships no downloadable content yet, so the
// table lists none (N = 0, F = 0).
extern "C" {
extern const unsigned char binary_dlc_info_ro_data[];
extern const unsigned int binary_dlc_info_ro_size;
}
