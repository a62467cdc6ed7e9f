/*
 * Endings within soon of the last load count up; the third gives up.
 */
#include "host/framework/page_restarts.hpp"

namespace velmora {

bool PageRestarts::load_again(Clock::time_point now) {
  soon_in_a_row_ = now - loaded_at_ < soon ? soon_in_a_row_ + 1 : 0;
  return soon_in_a_row_ < most_in_a_row;
}

}  // namespace velmora
