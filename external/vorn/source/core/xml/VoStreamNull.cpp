#include "core/xml/VoStreamNull.h"

#include "core/kernel/VoSingleton.h"

namespace vorn {

VOerrno VoStreamNull::read(void*, unsigned long) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::read(void*, unsigned long, unsigned long& got) {
    got = 0;
    return voErrnoSilent(VO_ENOSYS);
}
VOerrno VoStreamNull::readByte(unsigned char&) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::write(const void*, unsigned long) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::write(VoIStream&, unsigned long) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::writeByte(unsigned char) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::skip(unsigned long) { return voErrnoSilent(VO_ENOSYS); }
VOerrno VoStreamNull::reset() { return voErrnoSilent(VO_ENOSYS); }

VoStreamNull& VoStreamNull::instance() { return VoSingleton<VoStreamNull>::it(); }

}  // namespace vorn
