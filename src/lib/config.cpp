/*
 * Assembles the AppContext from the product constants, fixed window settings, the grant, and the
 * page assets and icons from qav::generated.
 */
#include "lib/config.hpp"

namespace qav::generated {
// Declared here without a header, so their definitions elsewhere must have exactly these
// signatures.
std::span<const shell::Asset> page_assets();
extern const std::string_view icon_32;
extern const std::string_view icon_128;
extern const std::string_view icon_256;
}  // namespace qav::generated

namespace qav {

shell::AppContext application_context() {
    return shell::AppContext{
        .product = product_name,
        .version = product_version,
        .identifier = application_identifier,
        .window = {.label = "main", .title = "QAV", .width = 1280, .height = 800, .min_width = 360, .min_height = 560},
        .grant = application_grant(),
        .assets = generated::page_assets(),
        .icon_pngs = {std::string(generated::icon_32), std::string(generated::icon_128),
                      std::string(generated::icon_256)},
    };
}

}  // namespace qav
