/*
 * Exercises the sockets over real loopback connections, with the kernel supplying the buffering,
 * refusals and resets. Listener and Pair build the endpoints, and ThrownMessage turns an exception
 * into its text, so a test can compare the operation and the code in one string. Ports are chosen
 * by the system, which keeps tests from colliding over a fixed number. Most of the tests run on
 * one thread; only the large transfer needs a second one to read while the first sends.
 */
#include "client/transfer/blocking_socket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "client/transfer/socket_errors.h"
#include "testkit/child_process.h"

namespace nsSocket {
namespace {

// A byte sent over loopback is readable at the other end within this, however loaded the
// machine.
constexpr int kDataArrivesMs = 10000;

// Port 0 asks the system for a free port when the address is bound.
sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

// A listening socket on 127.0.0.1 and a port the system chose.
struct Listener {
  CBlockingSocket socket;
  sockaddr_in address{};
  Listener() {
    socket.Create();
    socket.Bind(Loopback(0));
    socket.Listen();
    // Replaces the requested port 0 with the real one, so it has to come after Bind.
    socket.GetSockName(address);
  }
};

// A connected pair: `client` connected to `server` through a listener.
struct Pair {
  Listener listener;
  CBlockingSocket client;
  CBlockingSocket server;
  // Connecting before accepting works on one thread because the kernel completes the connection in
  // the listener's queue; Accept then only picks it up.
  Pair() {
    client.Create();
    client.Connect(listener.address);
    sockaddr_in peer{};
    EXPECT_TRUE(listener.socket.Accept(server, peer, 5));
  }
};

// The descriptor behind a handle (handles are descriptor + 1, so that 0 means closed).
int Descriptor(const CBlockingSocket& s) {
  return s.GetHandle() - 1;
}

// The fixed text for the case without an exception makes a missing failure show up in the
// comparison.
template <class F>
std::string ThrownMessage(F f) {
  try {
    f();
  } catch (const CBlockingSocketException& e) {
    return e.GetErrorMessage();
  }
  return "(nothing thrown)";
}

TEST(CBlockingSocketExceptionTest, FormatsOperationAndCode) {
  EXPECT_EQ(CBlockingSocketException("Connect", 10061).GetErrorMessage(),
            "Connect error 0x0000274d");
  EXPECT_EQ(CBlockingSocketException("Receive timeout", 0).GetErrorMessage(),
            "Receive timeout error");
  // Eight characters hold the seven of "Connect" and the terminator; the rest of the message is
  // cut.
  char small[8];
  EXPECT_TRUE(CBlockingSocketException("Connect", 10061).GetErrorMessage(small, sizeof small));
  EXPECT_STREQ(small, "Connect");
}

TEST(CBlockingSocketTest, ReceiveGivesZeroWhenThePeerClosed) {
  Pair pair;
  pair.server.Close();
  char buffer[16];
  EXPECT_EQ(pair.client.Receive(buffer, sizeof buffer, 5), 0);
}

TEST(CBlockingSocketTest, WaitsEndInTimeoutsWithCodeZero) {
  Pair pair;
  char buffer[16];
  // With a time-out of 0 the read is tried once, finds nothing and gives up without waiting.
  EXPECT_EQ(ThrownMessage([&] { pair.client.Receive(buffer, sizeof buffer, 0); }),
            "Receive timeout error");
  Listener idle;
  CBlockingSocket target;
  sockaddr_in peer{};
  EXPECT_EQ(ThrownMessage([&] { idle.socket.Accept(target, peer, 0); }), "Accept timeout error");
  // A timed-out accept must not touch its target.
  EXPECT_EQ(target.GetHandle(), kClosedHandle);

  // A peer that never reads: the buffers fill and Send gives up.
  int small = 4096;
  ::setsockopt(Descriptor(pair.server), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  // 8 MiB, meant to be more than the buffers of both ends hold, so that Send has to wait for room
  // and its one second runs out.
  std::vector<char> block(8 << 20, 'x');
  EXPECT_EQ(
      ThrownMessage([&] { pair.client.Send(block.data(), static_cast<int>(block.size()), 1); }),
      "Send timeout error");
}

TEST(CBlockingSocketTest, SendDeliversABlockLargerThanOneSystemCallTakes) {
  Pair pair;
  const int total = 4 << 20;
  std::vector<char> block(total);
  // The pattern repeats only every 256 bytes, so lost or reordered data shows up in the final
  // comparison unless it shifts by a multiple of that.
  for (int i = 0; i < total; ++i)
    block[i] = static_cast<char>(i * 7);
  std::vector<char> received;
  // Reading has to run alongside: otherwise the buffers would fill and the sender would time out.
  std::thread reader([&] {
    char buffer[65536];
    for (;;) {
      int n = pair.server.Receive(buffer, sizeof buffer, 10);
      if (n == 0)
        break;
      received.insert(received.end(), buffer, buffer + n);
    }
  });
  EXPECT_EQ(pair.client.Send(block.data(), total, 10), total);
  // Closing is what ends the reader's loop, through a Receive of 0, so it must come before the
  // join. `received` may be read only after the join.
  pair.client.Close();
  reader.join();
  EXPECT_EQ(received, block);
}

TEST(CBlockingSocketTest, SendToAResetPeerThrowsInsteadOfRaisingSigpipe) {
  Pair pair;
  linger hard{1, 0};  // close with a reset
  ::setsockopt(Descriptor(pair.server), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  pair.server.Close();
  std::vector<char> block(1 << 16, 'x');
  std::string message;
  for (int i = 0; i < 50 && message.empty(); ++i)
    message =
        ThrownMessage([&] { pair.client.Send(block.data(), static_cast<int>(block.size()), 1); });
  // A send after a reset can fail with ECONNRESET or EPIPE; both become 10054, which is 0x2746, so
  // the message is the same either way.
  EXPECT_EQ(message, "Send error 0x00002746");  // WSAECONNRESET
}

TEST(CBlockingSocketTest, CloseTwiceIsHarmlessAndDestructionReleasesTheSocket) {
  sockaddr_in address{};
  {
    Listener listener;
    address = listener.address;
    listener.socket.Close();
    listener.socket.Close();
    listener.socket.CloseQuietly();
    EXPECT_EQ(listener.socket.GetHandle(), kClosedHandle);
    // A second listener left to its destructor.
    Listener dropped;
    address = dropped.address;
  }
  CBlockingSocket client;
  client.Create();
  // The port belonged to the listener left to its destructor. Had that descriptor leaked, the
  // kernel would still accept the connection; a refusal, 10061 or 0x274d, shows it was released.
  EXPECT_EQ(ThrownMessage([&] { client.Connect(address); }), "Connect error 0x0000274d");
}

TEST(CBlockingSocketTest, DescriptorZeroIsAnOpenSocket) {
  // Standard input is copied so that it can be put back, and this is checked before descriptor 0
  // is closed. A new socket takes the lowest free number, here 0. The inner block ends before the
  // restore so that the listener has let go of 0 by then.
  int savedStdin = ::dup(0);
  ASSERT_GE(savedStdin, 0);
  ::close(0);
  {
    Listener listener;  // takes descriptor 0
    EXPECT_NE(listener.socket.GetHandle(), kClosedHandle);
    CBlockingSocket client;
    client.Create();
    client.Connect(listener.address);
    CBlockingSocket server;
    sockaddr_in peer{};
    EXPECT_TRUE(listener.socket.Accept(server, peer, 5));
    EXPECT_EQ(client.Send("hi", 2, 5), 2);
    char buffer[4];
    EXPECT_EQ(server.Receive(buffer, sizeof buffer, 5), 2);
  }
  ::dup2(savedStdin, 0);
  ::close(savedStdin);
}

TEST(CBlockingSocketTest, IsReadableReportsWaitingDataWithoutWaiting) {
  Pair pair;
  EXPECT_FALSE(pair.client.IsReadable());
  pair.server.Send("x", 1, 5);
  // Loopback delivers at once, but the byte may still be on its way when the first look is
  // taken; a socket that never says readable fails the wait.
  EXPECT_TRUE(testkit::WaitFor([&] { return pair.client.IsReadable(); }, kDataArrivesMs));
}

TEST(CBlockingSocketTest, ResolvesDottedAndLocalNames) {
  CBlockingSocket socket;
  sockaddr_in a = socket.GetHostByName("127.0.0.1", 2121);
  EXPECT_EQ(DottedAddress(a), "127.0.0.1");
  // The port is stored in network byte order and has to be converted back to compare.
  EXPECT_EQ(ntohs(a.sin_port), 2121);
  EXPECT_EQ(DottedAddress(socket.GetHostByName("localhost", 21)), "127.0.0.1");
  EXPECT_EQ(ThrownMessage([&] { socket.GetHostByName("", 21); }), "GetHostByName error 0x00002af9");
}

TEST(CBlockingSocketTest, OperationsOnAClosedSocketThrowNotASocket) {
  CBlockingSocket socket;
  char buffer[4];
  // 0x2736 is 10038, not a socket. The descriptor is checked before any waiting, so this is not
  // reported as a time-out even with 0 seconds.
  EXPECT_EQ(ThrownMessage([&] { socket.Receive(buffer, 4, 0); }), "Receive error 0x00002736");
}

TEST(CBlockingSocketTest, SmallReceivesHandOutWhatOneSystemCallRead) {
  Pair pair;
  pair.server.Send("abcdef", 6, 5);
  pair.server.Close();
  char buffer[2];
  std::string got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(pair.client.Receive(buffer, 2, 5), 2);
    got.append(buffer, 2);
    if (i < 2) {
      // Checked only while bytes are left: after the third read all six have been handed out.
      EXPECT_TRUE(pair.client.IsReadable());  // buffered bytes count as waiting
    }
  }
  EXPECT_EQ(got, "abcdef");
  // The peer's close is reported only after every byte sent before it has been delivered.
  EXPECT_EQ(pair.client.Receive(buffer, 2, 5), 0);
}

TEST(WsaCodeFromErrnoTest, KeepsTheWindowsNumbers) {
  EXPECT_EQ(WsaCodeFromErrno(ECONNREFUSED), 10061);
  EXPECT_EQ(WsaCodeFromErrno(ETIMEDOUT), 10060);
  EXPECT_EQ(WsaCodeFromErrno(ECONNRESET), 10054);
  // Windows Sockets code for a reset is used here too, so callers see one code for a peer that has
  // gone.
  EXPECT_EQ(WsaCodeFromErrno(EPIPE), 10054);
  EXPECT_EQ(WsaCodeFromErrno(EADDRINUSE), 10048);
  EXPECT_EQ(WsaCodeFromErrno(EINTR), 10004);
}

}  // namespace
}  // namespace nsSocket
