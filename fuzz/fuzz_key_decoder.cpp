// The terminal's key decoder over any bytes, fed in chunks with escape
// delays between them as the fuzzer chooses, and over sequences a
// terminal's description may list: every key it gives is a PC key, nothing
// is left half read after the delay, a lone Escape is Escape, and how the
// bytes are cut into reads does not change the keys.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "terminal/key_map.h"

using namespace kalderun;

namespace {

// Codes that make whole PC keys: 1 to 255, or 0 and a scan code 1 to 255.
void CheckKeys(const std::vector<int>& codes) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == 0) {
      FUZZ_CHECK(++i < codes.size());
      FUZZ_CHECK(codes[i] >= 1 && codes[i] <= 255);
    } else {
      FUZZ_CHECK(codes[i] >= 1 && codes[i] <= 255);
    }
  }
}

// The escape delay after the last byte, then a lone Escape: everything is
// read, and the Escape is 27 whatever came before.
void EndAndCheck(KeyDecoder& decoder, std::vector<int>& codes) {
  decoder.Timeout(codes);
  FUZZ_CHECK(!decoder.Waiting());
  CheckKeys(codes);
  std::vector<int> escape;
  decoder.Feed("\x1b", escape);
  FUZZ_CHECK(escape.empty() && decoder.Waiting());
  decoder.Timeout(escape);
  FUZZ_CHECK(escape == std::vector<int>{27});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const TextEncoding encoding = in.ConsumeBool() ? TextEncoding::kLatin1 : TextEncoding::kUtf8;
  // Sequences as a terminal description could list them, for named keys.
  std::vector<KeySequence> listed;
  for (int n = in.ConsumeIntegralInRange(0, 3); n > 0; --n) {
    const auto key = static_cast<NamedKey>(
        in.ConsumeIntegralInRange<int>(0, static_cast<int>(NamedKey::kKeypadCentre)));
    const int modifiers = in.ConsumeIntegralInRange(0, 15);
    listed.push_back({in.ConsumeRandomLengthString(12), NamedKeyCodes(key, modifiers)});
  }
  const std::string bytes = in.ConsumeRandomLengthString(4096);

  // The bytes in one read, then one byte a read, then as the rest of the
  // input cuts them, first without a delay between the reads.
  std::vector<int> whole;
  KeyDecoder decoder(encoding, listed);
  decoder.Feed(bytes, whole);
  EndAndCheck(decoder, whole);

  std::vector<int> single;
  KeyDecoder byByte(encoding, listed);
  for (const char b : bytes) byByte.Feed(std::string_view(&b, 1), single);
  EndAndCheck(byByte, single);
  FUZZ_CHECK(single == whole);

  std::vector<std::size_t> cuts;
  std::vector<bool> delays;
  for (std::size_t at = 0; at < bytes.size();) {
    at += in.remaining_bytes() == 0 ? bytes.size() : in.ConsumeIntegralInRange<std::size_t>(1, 16);
    cuts.push_back(std::min(at, bytes.size()));
    delays.push_back(in.remaining_bytes() > 0 && in.ConsumeBool());
  }
  std::vector<int> chunked;
  std::vector<int> delayed;
  KeyDecoder inChunks(encoding, listed);
  KeyDecoder withDelays(encoding, listed);
  std::size_t from = 0;
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    const std::string_view chunk = std::string_view(bytes).substr(from, cuts[i] - from);
    from = cuts[i];
    inChunks.Feed(chunk, chunked);
    withDelays.Feed(chunk, delayed);
    if (delays[i]) {
      // A delay with nothing half read gives nothing.
      const bool waiting = withDelays.Waiting();
      const std::size_t before = delayed.size();
      withDelays.Timeout(delayed);
      FUZZ_CHECK(waiting || delayed.size() == before);
      FUZZ_CHECK(!withDelays.Waiting());
    }
  }
  EndAndCheck(inChunks, chunked);
  FUZZ_CHECK(chunked == whole);
  EndAndCheck(withDelays, delayed);

  // Reset forgets everything: the decoder then reads as a new one.
  std::vector<int> again;
  withDelays.Feed(bytes.substr(0, bytes.size() / 2), again);
  withDelays.Reset();
  again.clear();
  withDelays.Feed(bytes, again);
  EndAndCheck(withDelays, again);
  FUZZ_CHECK(again == whole);
  return 0;
}
