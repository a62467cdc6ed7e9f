// The record readers on any text: no crash and no hang, and whatever is accepted writes back
// to a text that reads as the same record and writes back the same again.
#include "host/fuzz/fuzz_input.hpp"
#include "plugins/plinket/fuzz/check.hpp"
#include "plugins/plinket/fuzz/record_writer.hpp"
#include "plugins/plinket/record_reader.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using namespace velmora::plinket;

template <class R>
void round_trip(std::string_view text) {
  const ReadResult<R> read = read_record_text<R>(text);
  const R* record = std::get_if<R>(&read);
  if (!record) return;
  const std::string written = fuzz::write(*record).dump();
  const ReadResult<R> again = read_record_text<R>(written);
  fuzz::check(std::holds_alternative<R>(again), "a written record reads back", written);
  fuzz::check(std::get<R>(again) == *record, "the record read back is the same", written);
  fuzz::check(fuzz::write(std::get<R>(again)).dump() == written, "it writes back the same", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // Expanded up to the host's limit on JSON arguments.
  const std::string expanded =
      velmora::fuzz::expand(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), std::size_t{1} << 20);
  const std::string_view text = expanded;
  switch (data[0] % 7) {
    case 0:
      round_trip<AdMobConfig>(text);
      break;
    case 1:
      round_trip<AdUnitIds>(text);
      break;
    case 2:
      round_trip<ConfigureOptions>(text);
      break;
    case 3:
      round_trip<LoadAdOptions>(text);
      break;
    case 4:
      round_trip<ShowBannerOptions>(text);
      break;
    case 5:
      round_trip<SetBannerPositionOptions>(text);
      break;
    default: {
      // The configuration section: a text that reads is taken as it reads, anything else gives
      // the defaults.
      const ReadResult<AdMobConfig> read = read_record_text<AdMobConfig>(text);
      const AdMobConfig* record = std::get_if<AdMobConfig>(&read);
      fuzz::check(read_config_text(text) == (record ? *record : AdMobConfig{}), "setup reads what the reader reads",
                  text);
    }
  }
  return 0;
}
