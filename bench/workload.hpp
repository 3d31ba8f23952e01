#pragma once

#include <support/scans.hpp>

/// A million shots of a mirror wheel, with two echoes each.
const std::vector<beamio::test::raw_shot>& workload();
