#pragma once

#include "host/framework/app_settings.hpp"

#include <webkit/webkit.h>

namespace velmora {

// Answers the view's file choosers with the platform's own open dialog showing only the files
// that `filter` admits. WebKit hands a page's accept list on as MIME types only, so a list of
// file name extensions alone would let its own dialog show every file. `filter` must outlive
// the view.
void choose_files_natively(WebKitWebView* view, const FileFilter& filter);

}  // namespace velmora
