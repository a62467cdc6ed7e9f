#pragma once

#include <string_view>

namespace velmora {

enum class Navigation {
  allow,      // a page of the application's own origin
  hand_over,  // a link clicked to another address: the desktop may open it elsewhere
  refuse,
};

// The application's windows show only its own pages: a page elsewhere would keep the message
// channel and could call the host. What a clicked link leads to elsewhere is handed over.
Navigation judge_navigation(std::string_view url, std::string_view own_origin, bool link_clicked);

}  // namespace velmora
