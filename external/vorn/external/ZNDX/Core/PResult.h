#pragma once
// The result code every scene-graph operation returns; 0 is success.

#include <cstdint>

namespace ZNDX {

using PResult = std::uint32_t;

enum : PResult {
    PRESULT_OK = 0,
    PRESULT_INVALID_ARGUMENT = 1,
    PRESULT_INVALID_INDEX = 3,
    PRESULT_INVALID_TYPE = 5,
    PRESULT_FORMAT_ERROR = 6,
    PRESULT_UNSUPPORTED = 7,
    PRESULT_FAILED = 9,
    PRESULT_FILE_NOT_OPENED = 10,
    PRESULT_NO_DATA = 11,
    PRESULT_READ_ONLY = 12,
    PRESULT_OUT_OF_MEMORY = 13,
    PRESULT_UNAVAILABLE = 14,
    PRESULT_BAD_DATA = 17,
    PRESULT_ALREADY_EXISTS = 18,
    PRESULT_NOT_FOUND = 19,
    PRESULT_NO_DATA_BLOCK = 21,
    PRESULT_NO_LINK_DATABASE = 25,
    PRESULT_DISCARD_OBJECT = 27,
};

}  // namespace ZNDX
