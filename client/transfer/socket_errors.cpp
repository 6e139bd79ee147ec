/*
 * Translates errno values and resolver results into Windows Sockets numbers by two switches, the
 * resolver one handing system errors on to the errno one. Neither reads errno itself, so the
 * caller passes in the value it saved right after the failed call.
 */
#include "client/transfer/socket_errors.h"

#include <netdb.h>

#include <cerrno>

namespace nsSocket {

int WsaCodeFromErrno(int e) {
  switch (e) {
    case 0:
      return kWsaNoError;
    case EINTR:
      return kWsaEINTR;
    case EBADF:
      return kWsaEBADF;
    case EACCES:
    case EPERM:
      return kWsaEACCES;
    case EFAULT:
      return kWsaEFAULT;
    case EINVAL:
      return kWsaEINVAL;
    // The limit of the process and that of the whole system share one Windows code.
    case EMFILE:
    case ENFILE:
      return kWsaEMFILE;
    // EWOULDBLOCK is the same number as EAGAIN on Linux, so a case of its own would not compile
    // there.
    case EAGAIN:
      return kWsaEWOULDBLOCK;
    case EINPROGRESS:
      return kWsaEINPROGRESS;
    case EALREADY:
      return kWsaEALREADY;
    case ENOTSOCK:
      return kWsaENOTSOCK;
    case EDESTADDRREQ:
      return kWsaEDESTADDRREQ;
    case EMSGSIZE:
      return kWsaEMSGSIZE;
    case EPROTOTYPE:
      return kWsaEPROTOTYPE;
    case ENOPROTOOPT:
      return kWsaENOPROTOOPT;
    case EPROTONOSUPPORT:
      return kWsaEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return kWsaESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return kWsaEOPNOTSUPP;
    case EPFNOSUPPORT:
      return kWsaEPFNOSUPPORT;
    case EAFNOSUPPORT:
      return kWsaEAFNOSUPPORT;
    case EADDRINUSE:
      return kWsaEADDRINUSE;
    case EADDRNOTAVAIL:
      return kWsaEADDRNOTAVAIL;
    case ENETDOWN:
      return kWsaENETDOWN;
    case ENETUNREACH:
      return kWsaENETUNREACH;
    case ENETRESET:
      return kWsaENETRESET;
    case ECONNABORTED:
      return kWsaECONNABORTED;
    // Windows reports a send on a connection the peer has reset as a reset.
    case ECONNRESET:
    case EPIPE:
      return kWsaECONNRESET;
    case ENOBUFS:
    case ENOMEM:
      return kWsaENOBUFS;
    case EISCONN:
      return kWsaEISCONN;
    case ENOTCONN:
      return kWsaENOTCONN;
    case ESHUTDOWN:
      return kWsaESHUTDOWN;
    case ETOOMANYREFS:
      return kWsaETOOMANYREFS;
    case ETIMEDOUT:
      return kWsaETIMEDOUT;
    case ECONNREFUSED:
      return kWsaECONNREFUSED;
    case ELOOP:
      return kWsaELOOP;
    case ENAMETOOLONG:
      return kWsaENAMETOOLONG;
    case EHOSTDOWN:
      return kWsaEHOSTDOWN;
    case EHOSTUNREACH:
      return kWsaEHOSTUNREACH;
    // ENOENT, for example, comes back as 2.
    default:
      return e;
  }
}

int WsaCodeFromResolverError(int eai, int errnoValue) {
  switch (eai) {
    case 0:
      return kWsaNoError;
    case EAI_NONAME:
#ifdef EAI_NODATA
    // Glibc declares this value only with its GNU extensions. A name that exists but has no
    // address is reported like an unknown name, not as kWsaNO_DATA.
    case EAI_NODATA:
#endif
      return kWsaHOST_NOT_FOUND;
    case EAI_AGAIN:
      return kWsaTRY_AGAIN;
    case EAI_FAIL:
      return kWsaNO_RECOVERY;
    case EAI_FAMILY:
      return kWsaEAFNOSUPPORT;
    case EAI_MEMORY:
      return kWsaENOBUFS;
    // Only here does errnoValue count: with ECONNREFUSED the result is 10061.
    case EAI_SYSTEM:
      return WsaCodeFromErrno(errnoValue);
    // Unlike an unknown errno value, an unknown resolver value is not passed through: glibc's are
    // negative (EAI_SERVICE is -8) and would not read as a socket error.
    default:
      return kWsaNO_RECOVERY;
  }
}

}  // namespace nsSocket
