#pragma once
#include <cstdint>

namespace vorn {

class VoILog;

// The engine's error code, numbered as FreeBSD numbers errno. 0 is success;
// VO_EDOOFUS is the catch-all for failures without a closer code.
enum VOerrno : std::int32_t {
    VO_EOK = 0, VO_EPERM, VO_ENOENT, VO_ESRCH, VO_EINTR, VO_EIO, VO_ENXIO, VO_E2BIG,
    VO_ENOEXEC, VO_EBADF, VO_ECHILD, VO_EDEADLK, VO_ENOMEM, VO_EACCES, VO_EFAULT,
    VO_ENOTBLK, VO_EBUSY, VO_EEXIST, VO_EXDEV, VO_ENODEV, VO_ENOTDIR, VO_EISDIR,
    VO_EINVAL, VO_ENFILE, VO_EMFILE, VO_ENOTTY, VO_ETXTBSY, VO_EFBIG, VO_ENOSPC,
    VO_ESPIPE, VO_EROFS, VO_EMLINK, VO_EPIPE, VO_EDOM, VO_ERANGE, VO_EAGAIN,
    VO_EINPROGRESS, VO_EALREADY, VO_ENOTSOCK, VO_EDESTADDRREQ, VO_EMSGSIZE,
    VO_EPROTOTYPE, VO_ENOPROTOOPT, VO_EPROTONOSUPPORT, VO_ESOCKTNOSUPPORT,
    VO_EOPNOTSUPP, VO_EPFNOSUPPORT, VO_EAFNOSUPPORT, VO_EADDRINUSE, VO_EADDRNOTAVAIL,
    VO_ENETDOWN, VO_ENETUNREACH, VO_ENETRESET, VO_ECONNABORTED, VO_ECONNRESET,
    VO_ENOBUFS, VO_EISCONN, VO_ENOTCONN, VO_ESHUTDOWN, VO_ETOOMANYREFS, VO_ETIMEDOUT,
    VO_ECONNREFUSED, VO_ELOOP, VO_ENAMETOOLONG, VO_EHOSTDOWN, VO_EHOSTUNREACH,
    VO_ENOTEMPTY, VO_EPROCLIM, VO_EUSERS, VO_EDQUOT, VO_ESTALE, VO_EREMOTE, VO_EBADRPC,
    VO_ERPCMISMATCH, VO_EPROGUNAVAIL, VO_EPROGMISMATCH, VO_EPROCUNAVAIL, VO_ENOLCK,
    VO_ENOSYS, VO_EFTYPE, VO_EAUTH, VO_ENEEDAUTH, VO_EIDRM, VO_ENOMSG, VO_EOVERFLOW,
    VO_ECANCELED, VO_EILSEQ, VO_ENOATTR, VO_EDOOFUS,
};

// A catcher on the stack receives every code recorded on its thread while it
// lives. Catchers of one thread form a chain, innermost first.
struct VoErrnoCatch {
    VoErrnoCatch();
    explicit VoErrnoCatch(bool);
    ~VoErrnoCatch();
    VoErrnoCatch(const VoErrnoCatch&) = delete;
    VoErrnoCatch& operator=(const VoErrnoCatch&) = delete;

    VOerrno m_errno;
    VoErrnoCatch* m_next;
};

// Records the code in every live catcher of the calling thread; returns it.
VOerrno voErrnoSilent(VOerrno code);

// Translates a Windows error number and records the result (0 records nothing).
VOerrno voErrnoPlatform(std::uint32_t windowsError);

// The code's name, "Unknown" outside the table.
const char* voErrnoString(VOerrno code);

void voSetGlobalErrnoLog(VoILog* log);
VoILog* voGetGlobalErrnoLog();

}  // namespace vorn
