#pragma once
// The Mac's errno numbering (the BSD one) as the porting layer reports it,
// translated from whatever Linux put in errno.

namespace platform::system {

// BSD errno numbers (most of 1 to 34 are the same on Linux; 11 and 35 are not).
enum BsdErrno : int {
    kBsdEPERM = 1, kBsdENOENT = 2, kBsdEINTR = 4, kBsdEIO = 5, kBsdEBADF = 9,
    kBsdEDEADLK = 11, kBsdENOMEM = 12, kBsdEACCES = 13, kBsdEBUSY = 16, kBsdEEXIST = 17,
    kBsdENOTDIR = 20, kBsdEISDIR = 21, kBsdEINVAL = 22, kBsdENOSPC = 28, kBsdERANGE = 34,
    kBsdEAGAIN = 35, kBsdEINPROGRESS = 36, kBsdEALREADY = 37, kBsdENOTSOCK = 38,
    kBsdEDESTADDRREQ = 39, kBsdEMSGSIZE = 40, kBsdEPROTOTYPE = 41, kBsdENOPROTOOPT = 42,
    kBsdEPROTONOSUPPORT = 43, kBsdESOCKTNOSUPPORT = 44, kBsdENOTSUP = 45, kBsdEPFNOSUPPORT = 46,
    kBsdEAFNOSUPPORT = 47, kBsdEADDRINUSE = 48, kBsdEADDRNOTAVAIL = 49, kBsdENETDOWN = 50,
    kBsdENETUNREACH = 51, kBsdENETRESET = 52, kBsdECONNABORTED = 53, kBsdECONNRESET = 54,
    kBsdENOBUFS = 55, kBsdEISCONN = 56, kBsdENOTCONN = 57, kBsdESHUTDOWN = 58,
    kBsdETOOMANYREFS = 59, kBsdETIMEDOUT = 60, kBsdECONNREFUSED = 61, kBsdELOOP = 62,
    kBsdENAMETOOLONG = 63, kBsdEHOSTDOWN = 64, kBsdEHOSTUNREACH = 65, kBsdENOTEMPTY = 66,
    kBsdEUSERS = 68, kBsdEDQUOT = 69, kBsdESTALE = 70, kBsdEREMOTE = 71, kBsdENOLCK = 77,
    kBsdENOSYS = 78, kBsdEOVERFLOW = 84, kBsdECANCELED = 89, kBsdEIDRM = 90, kBsdENOMSG = 91,
    kBsdEILSEQ = 92, kBsdEBADMSG = 94, kBsdEMULTIHOP = 95, kBsdENODATA = 96, kBsdENOLINK = 97,
    kBsdENOSR = 98, kBsdENOSTR = 99, kBsdEPROTO = 100, kBsdETIME = 101, kBsdEOPNOTSUPP = 102,
    kBsdENOTRECOVERABLE = 104, kBsdEOWNERDEAD = 105,
};

// The BSD number for a Linux errno value; values without a BSD twin map to EIO.
int ToBsdErrno(int linuxErrno);

// The Linux errno value for a BSD number (for code that hands a number back
// to libc); unknown numbers map to EIO.
int ToLinuxErrno(int bsdErrno);

// The Winsock error code for a socket errno (WSAEWOULDBLOCK is 10035 and so on:
// Winsock numbers its BSD-style errors 10000 plus the BSD number).
int ToWinsockError(int linuxErrno);

}  // namespace platform::system
