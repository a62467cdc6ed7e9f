/*
 * A navigation within the application's origin is allowed; anything else is handed over if
 * clicked, else refused.
 */
#include "host/framework/page_guard.hpp"

#include "host/framework/ipc_protocol.hpp"

namespace velmora {

Navigation judge_navigation(std::string_view url, std::string_view own_origin, bool link_clicked) {
  if (!own_origin.empty() && ipc::origin_of(url) == own_origin) return Navigation::allow;
  return link_clicked ? Navigation::hand_over : Navigation::refuse;
}

}  // namespace velmora
