// QR encodes per second for a 100-byte input, beside libqrencode on the same input.
// Usage: qr_encode_bench [seconds per side, default 2]
#include <qrencode.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cadplugin/tools/barcode/qr_encoder.h"

namespace {

constexpr double kDefaultSeconds = 2;

// Runs the encode until the time is up, then divides by the time really elapsed, so a last call
// that overruns counts on both sides: 500 calls in 2.5 s give 200/s.
template <class F>
double RatePerSecond(double seconds, F encode) {
  using Clock = std::chrono::steady_clock;
  const auto duration = std::chrono::duration<double>(seconds);
  long count = 0;
  auto start = Clock::now();
  while (Clock::now() - start < duration) {
    encode();
    ++count;
  }
  return count / std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
  // atof gives 0 for text that is no number, so that ends here too.
  if (seconds <= 0) {
    std::fprintf(stderr, "usage: qr_encode_bench [seconds per side]\n");
    return 2;
  }
  const std::string source =
      "ATELION-2026-000123 stamp 0915 company text drawing A-101 floor plan, level 3; rev B/";
  // The text is 85 bytes, so 15 x's fill it up to 100; a text longer than 100 would wrap the
  // unsigned subtraction.
  std::string input = source + std::string(100 - source.size(), 'x');
  auto encoder = std::make_unique<QrEncoder>();
  double ours = RatePerSecond(seconds, [&] { encoder->EncodeData(1, 0, true, -1, input.c_str()); });
  // Each call allocates a new code, so freeing it belongs to the timed work and keeps memory from
  // growing with the count.
  double reference = RatePerSecond(seconds, [&] {
    QRcode* code = QRcode_encodeString8bit(input.c_str(), 0, QR_ECLEVEL_M);
    QRcode_free(code);
  });
  std::printf("QR encode, 100 bytes, level M, automatic version and mask (version %d)\n",
              encoder->m_nVersion);
  std::printf("  QrEncoder:   %10.0f encodes/s\n", ours);
  std::printf("  libqrencode: %10.0f encodes/s\n", reference);
  std::printf("  ratio:       %10.2f\n", ours / reference);
  return 0;
}
