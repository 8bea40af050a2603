// The page's files carried inside the executable.
//
// The table is generated at build time (embed/embed_ui.cpp) from the page's production
// build (ui/dist) or, when that folder has no index.html, from host/fallback-ui; each
// file is stored gzip-compressed. Thread-safety: immutable; safe from any thread.
#pragma once

#include <string_view>

#include "transport/asset_table.h"

namespace zelmora::host {

const transport::AssetTable& embeddedUi();
// The folder the table was built from (shown by the self-test).
std::string_view embeddedUiSource();

}  // namespace zelmora::host
