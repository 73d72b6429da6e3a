#pragma once
// The process-wide stereo parameters the window settings and the renderers
// point at.

namespace vorn {

struct StereoRenderingParams {
    float separation = 0.0f;
    float convergence = 0.0f;
};

}  // namespace vorn
