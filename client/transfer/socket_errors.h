// Windows Sockets error codes as this client reports them, and the mapping from POSIX
// errno values onto them. The numbers are Windows' own and are never renumbered:
// they appear in the messages that reach the user ("Connect error 0x0000274d").
// Thread: any.
#pragma once

namespace nsSocket {

enum EWinsockError : int {
  kWsaNoError = 0,
  kWsaEINTR = 10004,
  kWsaEBADF = 10009,
  kWsaEACCES = 10013,
  kWsaEFAULT = 10014,
  kWsaEINVAL = 10022,
  kWsaEMFILE = 10024,
  kWsaEWOULDBLOCK = 10035,
  kWsaEINPROGRESS = 10036,
  kWsaEALREADY = 10037,
  kWsaENOTSOCK = 10038,
  kWsaEDESTADDRREQ = 10039,
  kWsaEMSGSIZE = 10040,
  kWsaEPROTOTYPE = 10041,
  kWsaENOPROTOOPT = 10042,
  kWsaEPROTONOSUPPORT = 10043,
  kWsaESOCKTNOSUPPORT = 10044,
  kWsaEOPNOTSUPP = 10045,
  kWsaEPFNOSUPPORT = 10046,
  kWsaEAFNOSUPPORT = 10047,
  kWsaEADDRINUSE = 10048,
  kWsaEADDRNOTAVAIL = 10049,
  kWsaENETDOWN = 10050,
  kWsaENETUNREACH = 10051,
  kWsaENETRESET = 10052,
  kWsaECONNABORTED = 10053,
  kWsaECONNRESET = 10054,
  kWsaENOBUFS = 10055,
  kWsaEISCONN = 10056,
  kWsaENOTCONN = 10057,
  kWsaESHUTDOWN = 10058,
  kWsaETOOMANYREFS = 10059,
  kWsaETIMEDOUT = 10060,
  kWsaECONNREFUSED = 10061,
  kWsaELOOP = 10062,
  kWsaENAMETOOLONG = 10063,
  kWsaEHOSTDOWN = 10064,
  kWsaEHOSTUNREACH = 10065,
  kWsaHOST_NOT_FOUND = 11001,
  kWsaTRY_AGAIN = 11002,
  kWsaNO_RECOVERY = 11003,
  kWsaNO_DATA = 11004,
};

// The Windows Sockets code for a POSIX errno value. A value without a Windows
// counterpart is passed through unchanged (all of them lie below 10000).
int WsaCodeFromErrno(int errnoValue);

// The Windows Sockets code for a getaddrinfo/getnameinfo result (EAI_...).
int WsaCodeFromResolverError(int eaiValue, int errnoValue);

}  // namespace nsSocket
