#pragma once
// The per-user log name a developer gives with "iam <name>"; empty when
// none was given.

namespace vorn {

extern const char* g_logForMeUsername;

}  // namespace vorn
