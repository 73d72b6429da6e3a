#include "dlc/DownloadedContentPackageTable.h"

extern "C" {
// N = 0 and the terminating record with F = 0.
const unsigned char binary_dlc_info_ro_data[24] = {};
const unsigned int binary_dlc_info_ro_size = sizeof(binary_dlc_info_ro_data);
}
