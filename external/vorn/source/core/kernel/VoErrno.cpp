#include "core/kernel/VoErrno.h"

#include "TovrashWindows.h"

namespace vorn {
namespace {

constexpr DWORD c_noSlot = 0xFFFFFFFFu;

// The head of each thread's catcher chain lives in one emulated TLS slot,
// allocated during static initialisation before any engine code runs.
struct ErrnoSlot {
    DWORD index = TlsAlloc();
    ~ErrnoSlot() {
        if (index != c_noSlot) TlsFree(index);
        index = c_noSlot;
    }
};

ErrnoSlot s_slot;
VoILog* s_globalErrnoLog = nullptr;

VoErrnoCatch* head() {
    return static_cast<VoErrnoCatch*>(TlsGetValue(s_slot.index));
}

bool setHead(VoErrnoCatch* catcher) {
    return TlsSetValue(s_slot.index, catcher) != FALSE;
}

constexpr const char* c_names[] = {
    "VO_EOK", "VO_EPERM", "VO_ENOENT", "VO_ESRCH", "VO_EINTR", "VO_EIO", "VO_ENXIO",
    "VO_E2BIG", "VO_ENOEXEC", "VO_EBADF", "VO_ECHILD", "VO_EDEADLK", "VO_ENOMEM",
    "VO_EACCES", "VO_EFAULT", "VO_ENOTBLK", "VO_EBUSY", "VO_EEXIST", "VO_EXDEV",
    "VO_ENODEV", "VO_ENOTDIR", "VO_EISDIR", "VO_EINVAL", "VO_ENFILE", "VO_EMFILE",
    "VO_ENOTTY", "VO_ETXTBSY", "VO_EFBIG", "VO_ENOSPC", "VO_ESPIPE", "VO_EROFS",
    "VO_EMLINK", "VO_EPIPE", "VO_EDOM", "VO_ERANGE", "VO_EAGAIN", "VO_EINPROGRESS",
    "VO_EALREADY", "VO_ENOTSOCK", "VO_EDESTADDRREQ", "VO_EMSGSIZE", "VO_EPROTOTYPE",
    "VO_ENOPROTOOPT", "VO_EPROTONOSUPPORT", "VO_ESOCKTNOSUPPORT", "VO_EOPNOTSUPP",
    "VO_EPFNOSUPPORT", "VO_EAFNOSUPPORT", "VO_EADDRINUSE", "VO_EADDRNOTAVAIL",
    "VO_ENETDOWN", "VO_ENETUNREACH", "VO_ENETRESET", "VO_ECONNABORTED", "VO_ECONNRESET",
    "VO_ENOBUFS", "VO_EISCONN", "VO_ENOTCONN", "VO_ESHUTDOWN", "VO_ETOOMANYREFS",
    "VO_ETIMEDOUT", "VO_ECONNREFUSED", "VO_ELOOP", "VO_ENAMETOOLONG", "VO_EHOSTDOWN",
    "VO_EHOSTUNREACH", "VO_ENOTEMPTY", "VO_EPROCLIM", "VO_EUSERS", "VO_EDQUOT",
    "VO_ESTALE", "VO_EREMOTE", "VO_EBADRPC", "VO_ERPCMISMATCH", "VO_EPROGUNAVAIL",
    "VO_EPROGMISMATCH", "VO_EPROCUNAVAIL", "VO_ENOLCK", "VO_ENOSYS", "VO_EFTYPE",
    "VO_EAUTH", "VO_ENEEDAUTH", "VO_EIDRM", "VO_ENOMSG", "VO_EOVERFLOW", "VO_ECANCELED",
    "VO_EILSEQ", "VO_ENOATTR", "VO_EDOOFUS",
};
static_assert(sizeof c_names / sizeof c_names[0] == VO_EDOOFUS + 1);

}  // namespace

VOerrno voErrnoSilent(VOerrno code) {
    if (s_slot.index == c_noSlot) return code;
    for (VoErrnoCatch* c = head(); c; c = c->m_next) c->m_errno = code;
    return code;
}

VoErrnoCatch::VoErrnoCatch() : m_errno(VO_EOK), m_next(nullptr) {
    if (s_slot.index == c_noSlot) return;
    m_next = head();
    if (!setHead(this)) {
        m_next = nullptr;
        voErrnoSilent(VO_EPERM);
    }
}

VoErrnoCatch::VoErrnoCatch(bool) : VoErrnoCatch() {}

VoErrnoCatch::~VoErrnoCatch() {
    if (s_slot.index == c_noSlot) return;
    VoErrnoCatch* first = head();
    if (first == this) {
        if (!setHead(m_next)) voErrnoSilent(VO_EPERM);
        return;
    }
    for (VoErrnoCatch* c = first; c; c = c->m_next) {
        if (c->m_next == this) {
            c->m_next = m_next;
            return;
        }
    }
}

VOerrno voErrnoPlatform(std::uint32_t windowsError) {
    VOerrno code;
    switch (windowsError) {
        case 0: return VO_EOK;
        case 2: case 3: case 123: code = VO_ENOENT; break;
        case 4: code = VO_EMFILE; break;
        case 5: code = VO_EPERM; break;
        case 6: code = VO_ENOATTR; break;
        case 8: code = VO_ENOMEM; break;
        case 16: code = VO_ENOTEMPTY; break;
        case 19: code = VO_EROFS; break;
        case 23: code = VO_EIO; break;
        case 25: code = VO_ESPIPE; break;
        case 26: code = VO_ENXIO; break;
        case 32: case 33: code = VO_EACCES; break;
        case 39: case 112: code = VO_ENOSPC; break;
        case 111: code = VO_ENAMETOOLONG; break;
        case 183: code = VO_EEXIST; break;
        default: code = VO_EDOOFUS; break;
    }
    return voErrnoSilent(code);
}

const char* voErrnoString(VOerrno code) {
    const auto index = static_cast<std::uint32_t>(code);
    return index <= VO_EDOOFUS ? c_names[index] : "Unknown";
}

void voSetGlobalErrnoLog(VoILog* log) { s_globalErrnoLog = log; }

VoILog* voGetGlobalErrnoLog() { return s_globalErrnoLog; }

}  // namespace vorn
