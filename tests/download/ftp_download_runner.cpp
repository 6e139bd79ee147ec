// Downloads one file over FTP as the page's file functions do, through CFileClient and
// its download dialog, and prints "result <n>" when the dialog ends:
//   ftp_download_runner <server> <port> <user> <password> <remote> <local> <server time>
// Boxes take their default button (no terminal here). The test that starts it kills it in
// the middle of the transfer.
#include <cstdlib>
#include <iostream>
#include <string>

#include "client/download/progress_dlg.h"
#include "client/fileops/file_client.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::cerr << "usage: ftp_download_runner server port user password remote local time\n";
    return 2;
  }
  CFileClient client;
  client.SetServerFromFileInfo({.nTransferType = kTransferFtp,
                                .strServer = argv[1],
                                .strUser = argv[3],
                                .strPassword = argv[4],
                                .nPort = std::atoi(argv[2])});
  const int result = client.DownloadFile(argv[5], argv[6], argv[7]);
  std::cout << "result " << result << std::endl;
  return 0;
}
