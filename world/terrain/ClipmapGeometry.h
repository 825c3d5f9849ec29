#pragma once
// The clipmap's levels: one float height texture per level, the shared block,
// fix-up and trim meshes and their instance records. Built by the clipmap
// object's creation and deleted before every device reset.

namespace Ostrel {

class ClipmapGeometry {
public:
    ClipmapGeometry() = default;
    ~ClipmapGeometry() = default;
    ClipmapGeometry(const ClipmapGeometry&) = delete;
    ClipmapGeometry& operator=(const ClipmapGeometry&) = delete;
};

} // namespace Ostrel
