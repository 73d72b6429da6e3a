// The storage device types' registrations, in the order they enter the
// process-wide chain.

#include "core/storage/VoStorageDeviceContent.h"
#include "core/storage/VoStorageDeviceFS.h"
#include "core/storage/VoStorageDeviceFSA.h"
#include "core/storage/VoStorageDeviceFileStream.h"
#include "core/storage/VoStorageDeviceRamDisc.h"
#include "core/storage/VoStorageDeviceVoFS.h"

namespace vorn {

VoStorageDeviceContentStorageReg1070 VoStorageDeviceContentStorageReg1070::m_registerThis;
VoStorageDeviceFileStreamStorageReg1045 VoStorageDeviceFileStreamStorageReg1045::m_registerThis;
VoStorageDeviceFSStorageReg1145 VoStorageDeviceFSStorageReg1145::m_registerThis;
VoStorageDeviceFSAStorageReg2018 VoStorageDeviceFSAStorageReg2018::m_registerThis;
VoStorageDeviceVoFSStorageReg794 VoStorageDeviceVoFSStorageReg794::m_registerThis;
VoStorageDeviceRamDiscStorageReg477 VoStorageDeviceRamDiscStorageReg477::m_registerThis;

}  // namespace vorn
