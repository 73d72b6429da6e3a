#include "System/Errno.h"

#include <cerrno>

namespace platform::system {
namespace {

struct Pair {
    int linuxValue;
    int bsdValue;
};

// Where Linux's numbering differs from BSD's; the rest of 1 to 34 is shared.
constexpr Pair kTable[] = {
    {EDEADLK, kBsdEDEADLK},       {EAGAIN, kBsdEAGAIN},
    {EINPROGRESS, kBsdEINPROGRESS}, {EALREADY, kBsdEALREADY},
    {ENOTSOCK, kBsdENOTSOCK},     {EDESTADDRREQ, kBsdEDESTADDRREQ},
    {EMSGSIZE, kBsdEMSGSIZE},     {EPROTOTYPE, kBsdEPROTOTYPE},
    {ENOPROTOOPT, kBsdENOPROTOOPT}, {EPROTONOSUPPORT, kBsdEPROTONOSUPPORT},
    {ESOCKTNOSUPPORT, kBsdESOCKTNOSUPPORT}, {EOPNOTSUPP, kBsdEOPNOTSUPP},
    {EPFNOSUPPORT, kBsdEPFNOSUPPORT}, {EAFNOSUPPORT, kBsdEAFNOSUPPORT},
    {EADDRINUSE, kBsdEADDRINUSE}, {EADDRNOTAVAIL, kBsdEADDRNOTAVAIL},
    {ENETDOWN, kBsdENETDOWN},     {ENETUNREACH, kBsdENETUNREACH},
    {ENETRESET, kBsdENETRESET},   {ECONNABORTED, kBsdECONNABORTED},
    {ECONNRESET, kBsdECONNRESET}, {ENOBUFS, kBsdENOBUFS},
    {EISCONN, kBsdEISCONN},       {ENOTCONN, kBsdENOTCONN},
    {ESHUTDOWN, kBsdESHUTDOWN},   {ETOOMANYREFS, kBsdETOOMANYREFS},
    {ETIMEDOUT, kBsdETIMEDOUT},   {ECONNREFUSED, kBsdECONNREFUSED},
    {ELOOP, kBsdELOOP},           {ENAMETOOLONG, kBsdENAMETOOLONG},
    {EHOSTDOWN, kBsdEHOSTDOWN},   {EHOSTUNREACH, kBsdEHOSTUNREACH},
    {ENOTEMPTY, kBsdENOTEMPTY},   {EUSERS, kBsdEUSERS},
    {EDQUOT, kBsdEDQUOT},         {ESTALE, kBsdESTALE},
    {EREMOTE, kBsdEREMOTE},       {ENOLCK, kBsdENOLCK},
    {ENOSYS, kBsdENOSYS},         {EOVERFLOW, kBsdEOVERFLOW},
    {ECANCELED, kBsdECANCELED},   {EIDRM, kBsdEIDRM},
    {ENOMSG, kBsdENOMSG},         {EILSEQ, kBsdEILSEQ},
    {EBADMSG, kBsdEBADMSG},       {EMULTIHOP, kBsdEMULTIHOP},
    {ENODATA, kBsdENODATA},       {ENOLINK, kBsdENOLINK},
    {ENOSR, kBsdENOSR},           {ENOSTR, kBsdENOSTR},
    {EPROTO, kBsdEPROTO},         {ETIME, kBsdETIME},
    {ENOTRECOVERABLE, kBsdENOTRECOVERABLE}, {EOWNERDEAD, kBsdEOWNERDEAD},
};

}  // namespace

int ToBsdErrno(int linuxErrno) {
    // The table first: 11 is EAGAIN on Linux but EDEADLK on BSD.
    for (const Pair& p : kTable)
        if (p.linuxValue == linuxErrno) return p.bsdValue;
    if (linuxErrno >= 0 && linuxErrno <= 34) return linuxErrno;
    return kBsdEIO;
}

int ToLinuxErrno(int bsdErrno) {
    if (bsdErrno == kBsdENOTSUP) return ENOTSUP;
    for (const Pair& p : kTable)
        if (p.bsdValue == bsdErrno) return p.linuxValue;
    if (bsdErrno >= 0 && bsdErrno <= 34) return bsdErrno;
    return EIO;
}

int ToWinsockError(int linuxErrno) {
    return 10000 + ToBsdErrno(linuxErrno);
}

}  // namespace platform::system
